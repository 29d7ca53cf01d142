/*
 * Works the options dialog through its own controls and checks where each value lands: the game
 * state, the board, and the settings read after the program's exit click. Coordinates reach state
 * and board at once, lines reach only the board until OK, and sound, speed and thinking wait for
 * OK. Each test first starts a two-player game, and most then act inside the callback given to
 * InOptions and compare afterwards. The exit click comes last, since it ends the program. The last
 * test checks that no dialog opens while the link is on-line.
 */
#include "game_test_support.h"

#include "game/options_dialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>

namespace tabulim {
namespace {

using testing::BoardOf;
using testing::Click;
using testing::Control;
using testing::InOptions;
using testing::MenuItem;
using testing::TestGame;

const CoordSet kWestNorth = CoordSet(DisplayCoord::West) | DisplayCoord::North;

// Ends the program and reads "AnimationDelay", "Coordenadas", "Linhas" and "Som" as written.
QStringList WrittenAtExit(TestGame& game) {
  testing::Click(Control<PictureBox>(game.Main(), "Image9"));  // "Sair"
  QStringList values;
  // The fallback "-" keeps a missing key from passing for a stored "0" or "1". The order of the
  // keys is the order of the expected lists, with the speed at index 0.
  for (const char* key : {"AnimationDelay", "Coordenadas", "Linhas", "Som"})
    values << game.Main().Settings().ReadConfig(key, "-");
  return values;
}

void StartTwoPlayers(TestGame& game) {
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
}

TEST(OptionsDialog, CoordinatesAndLinesActAtOnceTheRestWaitsForOKAndTheCloseBoxKeepsWhatWasDone) {
  TestGame game;  // coordinates off, lines on, sound on, speed 1
  StartTwoPlayers(game);
  const GameControlState& s = game.State();
  TChessBrd& board = *BoardOf(game.Main());
  InOptions(game, [&](TFrmOpc& d) {
    EXPECT_EQ(d.windowTitle(), "Opções");
    EXPECT_EQ(Control<QSlider>(d, "TrackBar1")->value(), 1);
    EXPECT_FALSE(Control<QCheckBox>(d, "ChkCoordenadas")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(d, "ChkLinhas")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(d, "ChkSom")->isChecked());
    Click(Control<QCheckBox>(d, "ChkCoordenadas"));
    EXPECT_TRUE(s.CoordinatesOn);
    EXPECT_EQ(board.DisplayCoords(), kWestNorth);
    Click(Control<QCheckBox>(d, "ChkLinhas"));
    EXPECT_FALSE(board.BoardLines());
    // The board has already lost its lines, but the state keeps the old value until OK, and the
    // two differ from here on.
    EXPECT_TRUE(s.LinesOn);
    Click(Control<QCheckBox>(d, "ChkSom"));
    // The End key moves the slider to its maximum, from 1 to 4, without OK taking it.
    QTest::keyClick(Control<QSlider>(d, "TrackBar1"), Qt::Key_End);
    EXPECT_EQ(Control<QSlider>(d, "TrackBar1")->value(), 4);
    d.close();  // the close box
  });
  EXPECT_EQ(board.DisplayCoords(), kWestNorth);
  EXPECT_FALSE(board.BoardLines());
  EXPECT_TRUE(s.LinesOn);
  EXPECT_TRUE(s.SoundOn);
  EXPECT_EQ(s.AnimationSetting, 1);
  EXPECT_EQ(board.AnimationDelay(), 1);

  // The dialog is not made again: its controls show what was left in them.
  InOptions(game, [&](TFrmOpc& d) {
    EXPECT_FALSE(Control<QCheckBox>(d, "ChkLinhas")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(d, "ChkSom")->isChecked());
    EXPECT_EQ(Control<QSlider>(d, "TrackBar1")->value(), 4);
    d.close();
  });

  // Speed, coordinates, lines, sound: only the coordinates changed, from off to "1". The lines are
  // written as "1" although the board shows none, so the state is what gets saved.
  EXPECT_EQ(WrittenAtExit(game), (QStringList{"1", "1", "1", "1"}));
}

TEST(OptionsDialog, OKTakesEveryControlIntoTheStateAndTheBoard) {
  // Only the coordinates are given; lines and sound start on by default, so one click on each
  // below turns it off.
  TestGame game("[OPC]\r\nCoordenadas=1\r\n");
  StartTwoPlayers(game);
  const GameControlState& s = game.State();
  TChessBrd& board = *BoardOf(game.Main());
  InOptions(game, [&](TFrmOpc& d) {
    EXPECT_TRUE(Control<QCheckBox>(d, "ChkCoordenadas")->isChecked());
    Click(Control<QCheckBox>(d, "ChkLinhas"));
    Click(Control<QCheckBox>(d, "ChkSom"));
    QTest::keyClick(Control<QSlider>(d, "TrackBar1"), Qt::Key_Home);
    Click(Control<QPushButton>(d, "BtnOK"));
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_FALSE(s.LinesOn);
  EXPECT_FALSE(board.BoardLines());
  EXPECT_FALSE(s.SoundOn);
  EXPECT_EQ(s.AnimationSetting, 0);
  EXPECT_EQ(board.AnimationDelay(), 0);
  EXPECT_EQ(board.DisplayCoords(), kWestNorth);

  // The coordinates were not clicked, so their "1" has come from the settings through OK and back
  // unchanged.
  EXPECT_EQ(WrittenAtExit(game), (QStringList{"0", "1", "0", "0"}));
}

// "Pensar" (on when absent) is shown in its box, taken by OK into the state and the
// board's thinking, and written at exit.
TEST(OptionsDialog, ThinkingOnThePlayersTimeGoesFromTheSettingsToTheBoardAndBack) {
  for (const QByteArray& config : {QByteArray(), QByteArray("[OPC]\r\nPensar=0\r\n")}) {
    // An empty configuration stands for "on" and Pensar=0 for "off". The single click then flips
    // it, so each run must end and be saved as the opposite of `stored`.
    const bool stored = config.isEmpty();
    TestGame game(config);
    StartTwoPlayers(game);
    const ThinkingControl& thinker = BoardOf(game.Main())->Thinker();
    // Checked before the dialog opens: the setting must reach the board from the start of the
    // game, not only through OK.
    EXPECT_EQ(thinker.PonderingOn(), stored);
    InOptions(game, [&](TFrmOpc& d) {
      EXPECT_EQ(Control<QCheckBox>(d, "ChkPensar")->isChecked(), stored);
      EXPECT_EQ(Control<QCheckBox>(d, "ChkPensar")->text(), "Pensar durante a vez do jogador");
      Click(Control<QCheckBox>(d, "ChkPensar"));
      EXPECT_EQ(thinker.PonderingOn(), stored) << "only OK takes it";
      Click(Control<QPushButton>(d, "BtnOK"));
    });
    EXPECT_EQ(game.State().PonderOn, !stored);
    EXPECT_EQ(thinker.PonderingOn(), !stored);
    testing::Click(Control<PictureBox>(game.Main(), "Image9"));  // "Sair"
    EXPECT_EQ(game.Main().Settings().ReadConfig("Pensar", "-"), stored ? "0" : "1");
  }
}

TEST(OptionsDialog, AStoredSpeedOfNineShowsAtTheRightEndAndLastsUntilOK) {
  for (const bool ok : {false, true}) {
    TestGame game("[OPC]\r\nAnimationDelay=9\r\n");
    StartTwoPlayers(game);
    // The slider ends at 4, so a 9 is shown as 4 while the board still runs with 9.
    EXPECT_EQ(testing::Control<QSlider>(OptionsDialog(game), "TrackBar1")->value(), 4);
    EXPECT_EQ(BoardOf(game.Main())->AnimationDelay(), 9);
    InOptions(game, [&](TFrmOpc& d) {
      if (ok) Click(Control<QPushButton>(d, "BtnOK"));
      else d.close();
    });
    // OK takes the 4 the slider shows, and the stored 9 is lost even though nobody moved the
    // slider; the close box leaves the 9 in state, board and settings.
    const int expected = ok ? 4 : 9;
    EXPECT_EQ(BoardOf(game.Main())->AnimationDelay(), expected) << ok;
    EXPECT_EQ(game.State().AnimationSetting, expected) << ok;
    EXPECT_EQ(WrittenAtExit(game)[0], QString::number(expected)) << ok;
  }
}

TEST(OptionsDialog, TheMenuEntryDoesNothingAtAllWhileOnline) {
  TestGame game;
  StartTwoPlayers(game);
  TForm1& main = game.Main();
  // These two steps are enough to make the link read as on-line; no socket is involved.
  game.State().Link.Requested();
  game.State().Link.Started();
  main.AjeitaMenuOff(3);  // the pointer over "Opções"
  // Drops the sounds made so far, so the check for silence below covers the click alone.
  game.sound.Clear();
  // Posted before the click: it runs inside a dialog the click opened, or once the click is over.
  const auto shown = std::make_shared<std::optional<bool>>();
  // The lambda holds its own share of the result, which stays valid even if the test returns
  // early. The empty optional means the timer has not run yet, as distinct from having found no
  // dialog.
  QTimer::singleShot(0, [shown] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    *shown = modal != nullptr;
    // Dismissing an unexpected dialog lets its modal loop end, so the test fails at the check
    // below instead of hanging in the click.
    if (modal) modal->reject();
  });
  testing::Click(MenuItem(main, 3));
  ASSERT_TRUE(testing::WaitFor([&] { return shown->has_value(); })) << "the look for a dialog";
  EXPECT_FALSE(**shown);
  EXPECT_TRUE(game.sound.PlayedSounds().empty());
  // The entry was hovered before the click and must still be: the click may not even reset the
  // highlight.
  EXPECT_EQ(main.HoverItem(), 3);
  game.State().Link.Ended();
}

}  // namespace
}  // namespace tabulim
