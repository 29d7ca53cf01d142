/*
 * Plays a whole game program through its menu, its save and open dialogs and scripted message
 * boxes, then checks the widgets, the boxes shown and the contents of tabulim.sav. A test builds
 * its own TestGame, often puts a prepared file into the folder, and does its clicks inside a
 * callback that runs while the dialog is open. A slot stores just a name; the game text and the
 * two player labels are filed under that name, so slots with equal names share one game. Several
 * tests rest on that sharing. SavedGamesStore reads the same folder directly, which checks the
 * result without going through the dialogs.
 */
#include "game_test_support.h"

#include "game/open_dialog.h"
#include "game/save_dialog.h"
#include "storage/saved_games.h"

#include <QComboBox>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

namespace tabulim {
namespace {

using testing::BoardOf;
using testing::Click;
using testing::ClickRow;
using testing::Control;
using testing::FromMenu;
using testing::OpenDialog;
using testing::RowCentre;
using testing::Rows;
using testing::SaveDialog;
using testing::TestGame;
using testing::WaitFor;
using testing::WaitForWorkerCheck;
using Kind = ScriptedMessageBoxes::Kind;

// The board part of a game text, which follows five header characters: computer plays white,
// computer plays black, white on top, white to move (T or F each), then the level digit. So
// "FTFT1" means the computer has black, white sits at the bottom and is to move, level 1.
const QString kStart = QString::fromLatin1(kStartPosition.data(), kStartPosition.size());

// Menu entry 4 opens the save dialog and entry 5 the open dialog. The checks in f run while the
// dialog is up, so f can see whether a click closed it.
void InSave(TestGame& g, const std::function<void(TFrmSalvar&)>& f) {
  FromMenu(g, 4, &SaveDialog(g), [&] { f(SaveDialog(g)); });
}
void InOpen(TestGame& g, const std::function<void(TFrmAbrir&)>& f) {
  FromMenu(g, 5, &OpenDialog(g), [&] { f(OpenDialog(g)); });
}

// The point is in viewport coordinates, so the events go to the list's viewport and not to the
// list itself.
void DoubleClickRow(QListWidget* list, int row) {
  const QPoint at = RowCentre(list, row);
  // The window system sends the first press and release before the double click.
  Click(list->viewport(), at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}
// Saves into `slot` under the name typed into the input box (nullopt: the box is cancelled).
void SaveAs(TFrmSalvar& d, int slot, const std::optional<QString>& name, TestGame& g) {
  // The answer must be queued before the click, because the input box asks for it while the click
  // is still being handled.
  g.boxes.inputAnswers.push_back(name);
  // The slot number serves as the row here because the save dialog lists all twenty slots, empty
  // ones too. In the open dialog rows and slots differ.
  ClickRow(Control<QListWidget>(d, "ListBox1"), slot);
  Click(Control<QPushButton>(d, "BtnSalvar"));
}

void StartAgainstComputer(TestGame& game) {
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 1); });
}

TEST(SaveDialog, SlotsProposedNamesReplacementsAndTheFileWritten) {
  TestGame game;
  StartAgainstComputer(game);
  SavedGamesStore store(game.Main().ExeFolder());

  // Both saves run in one opening of the dialog, which works only because cancelling the name
  // leaves it open.
  InSave(game, [&](TFrmSalvar& d) {
    EXPECT_EQ(Rows(Control<QListWidget>(d, "ListBox1")), QStringList(20, "Vazio"));
    SaveAs(d, 4, std::nullopt, game);  // cancelled: nothing written, the dialog stays
    EXPECT_TRUE(d.isVisible());
    SaveAs(d, 4, "Game5", game);
    EXPECT_FALSE(d.isVisible());
  });
  const auto& input = game.boxes.Boxes().back();
  EXPECT_EQ(input.caption, "Salvar");
  EXPECT_EQ(input.text, "Informe um nome descritivo:");
  // The proposed name counts from one while slots count from zero, so slot 4 proposes "Game5".
  EXPECT_EQ(input.initial, "Game5");
  EXPECT_EQ(store.SlotName(4, {}), "Game5");
  EXPECT_EQ(store.GameText("Game5"), "FTFT1" + kStart);
  // Label 1 belongs to the name above the board and label 2 to the one below it, whichever colour
  // sits there.
  EXPECT_EQ(store.NameLabel("Game5", 1), Control<QLabel>(game.Main(), "LbNome_UP")->text());
  EXPECT_EQ(store.NameLabel("Game5", 2), Control<QLabel>(game.Main(), "LbNome_Down")->text());

  // A used slot proposes its name; saving it under a new one asks nothing and leaves the
  // old name's data behind.
  InSave(game, [&](TFrmSalvar& d) {
    EXPECT_EQ(Control<QListWidget>(d, "ListBox1")->item(4)->text(), "Game5");
    SaveAs(d, 4, "Abertura", game);
  });
  EXPECT_EQ(game.boxes.Boxes().back().initial, "Game5");
  EXPECT_EQ(store.SlotName(4, {}), "Abertura");
  EXPECT_EQ(store.GameText("Game5"), "FTFT1" + kStart);
  EXPECT_TRUE(game.boxes.Texts(Kind::Confirm).isEmpty());

  // Saving under the slot's own name asks nothing; a double click saves too.
  game.boxes.inputAnswers.push_back(QStringLiteral("Abertura"));
  InSave(game, [&](TFrmSalvar& d) { DoubleClickRow(Control<QListWidget>(d, "ListBox1"), 4); });
  EXPECT_EQ(game.boxes.Boxes().back().kind, Kind::Input);
  // Four input boxes so far: the cancelled one, "Game5", "Abertura" and the double click's.
  EXPECT_EQ(game.boxes.Texts(Kind::Input).size(), 4);

  // The same name as another slot's, in any case, would replace that slot's game: asked first.
  game.boxes.confirmAnswers = {false, true};
  InSave(game, [&](TFrmSalvar& d) {
    SaveAs(d, 0, "ABERTURA", game);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(store.SlotName(0, "Vazio"), "Vazio");
    // The level changes between the refused and the accepted replacement, so the header digit
    // shows which save was written: 1 before, 4 after.
    game.State().Level = 4;
    SaveAs(d, 0, "ABERTURA", game);
  });
  EXPECT_EQ(game.boxes.Texts(Kind::Confirm), QStringList(2, "Já existe um jogo salvo com este nome. Substituir?"));
  EXPECT_EQ(store.SlotName(0, {}), "ABERTURA");
  EXPECT_EQ(store.SlotName(4, {}), "Abertura");
  // Names are looked up without regard to case, so the text saved as "ABERTURA" is also what slot
  // 4 finds under "Abertura".
  EXPECT_EQ(store.GameText("Abertura"), "FTFT4" + kStart);  // one text for both slots
}

// "Vazio" is the word shown for an empty slot. When saving, a slot really named so proposes the
// default "Game3" for slot 2; when opening, it is listed like any other name.
TEST(SaveDialog, ASlotNamedVazioLooksEmptyWhenSavingButIsListedWhenOpening) {
  TestGame game;
  game.folder.Put("tabulim.sav", "[Save]\r\nGame2=Vazio\r\n[Game]\r\nVazio=FFFT1" + kStart.toLatin1() + "\r\n");
  StartAgainstComputer(game);
  InSave(game, [&](TFrmSalvar& d) { SaveAs(d, 2, std::nullopt, game); });
  EXPECT_EQ(game.boxes.Boxes().back().initial, "Game3");
  InOpen(game, [&](TFrmAbrir& d) { EXPECT_EQ(Rows(Control<QListWidget>(d, "ListBox1")), QStringList{"Vazio"}); });
}

TEST(SaveDialog, NamesThatWouldNotReadBackAreRefusedAndTheDialogStaysOpen) {
  TestGame game;
  game.folder.Put("tabulim.sav", "[save]\r\nGame0=Jogo\r\n");
  StartAgainstComputer(game);
  const QByteArray before = game.folder.Get("tabulim.sav");
  // The last name is refused because of the game already saved: the labels of "Jogo" are stored
  // under its name plus N1 or N2, so a game called "JogoN1" would share a key with a label.
  const char* const refused[] = {"a=b", "[x", "x]", "linha\nquebrada", " x", "x ", "", "\"x\"", "日本", "JogoN1"};
  InSave(game, [&](TFrmSalvar& d) {
    for (const char* name : refused) {
      SaveAs(d, 3, QString::fromUtf8(name), game);
      EXPECT_TRUE(d.isVisible()) << name;
    }
    // Compared byte for byte: a refused name must not leave even a partial entry behind.
    EXPECT_EQ(game.folder.Get("tabulim.sav"), before);
    SaveAs(d, 3, "Final", game);
    EXPECT_FALSE(d.isVisible());
  });
  const QStringList informs = game.boxes.Texts(Kind::Inform);
  // One box for each refused name, in the order of the array, so the indexes below match: 0 is
  // "a=b" and 4 is " x".
  ASSERT_EQ(informs.size(), std::size(refused));
  EXPECT_EQ(informs[0], "O nome não pode conter os caracteres =, [ ou ].");
  EXPECT_EQ(informs[4], "O nome não pode começar nem terminar com espaço.");
  EXPECT_TRUE(informs.back().contains("\"Jogo\""));
  EXPECT_EQ(SavedGamesStore(game.Main().ExeFolder()).SlotName(3, {}), "Final");
}

TEST(SaveDialog, WithoutTheDadosFolderSlotsAreEmptyAndSavingSaysOnceThatNothingIsKept) {
  TestGame game({}, false);
  game.Start([](TFrmNovoJogo& d) { Click(Control<QLabel>(d, "Label8")); });  // any game's start would write settings
  for (const char* name : {"x", "y"}) {
    InSave(game, [&](TFrmSalvar& d) {
      // On the second pass this also shows that the first save left no trace, although its dialog
      // closed as if it had worked.
      EXPECT_EQ(Rows(Control<QListWidget>(d, "ListBox1")), QStringList(20, "Vazio"));
      SaveAs(d, 0, name, game);
      EXPECT_FALSE(d.isVisible());
    });
  }
  EXPECT_TRUE(game.boxes.Texts(Kind::Error).isEmpty());
  const QStringList informs = game.boxes.Texts(Kind::Inform);
  ASSERT_EQ(informs.size(), 1);
  EXPECT_TRUE(informs[0].contains(QStringLiteral("jogos não serão salvos")));
  InOpen(game, [&](TFrmAbrir& d) { EXPECT_EQ(Control<QListWidget>(d, "ListBox1")->count(), 0); });
}

// A copy on a read-only medium: its saved games and settings are still there, the first
// write goes to the user's data folder, and the player hears once where the files went.
TEST(OpenDialog, AReadOnlyDadosStillListsItsSavedGames) {
  TestGame game(TestGame::ReadOnlyDados{}, [](const testing::ProgramFolder& folder) {
    folder.Put("Config.ini", "[OPC]\r\nNivel=3\r\n");
    // "Outra" has a slot but no game text; the open list needs only the slot's name to show it.
    folder.Put("tabulim.sav",
               "[save]\r\nGame0=Antiga\r\nGame2=Outra\r\n[Game]\r\nAntiga=FFFT1" + kStart.toLatin1() + "\r\n");
  });
  StartAgainstComputer(game);
  EXPECT_EQ(game.State().Level, 3);
  InOpen(game, [&](TFrmAbrir& d) {
    EXPECT_EQ(Rows(Control<QListWidget>(d, "ListBox1")), QStringList({"Antiga", "Outra"}));
  });
  InSave(game, [&](TFrmSalvar& d) { SaveAs(d, 5, "Nova", game); });
  // After the first write the list must still hold the old games beside the new one, in slot order
  // 0, 2, 5.
  InOpen(game, [&](TFrmAbrir& d) {
    EXPECT_EQ(Rows(Control<QListWidget>(d, "ListBox1")), QStringList({"Antiga", "Outra", "Nova"}));
  });
  EXPECT_FALSE(game.folder.Get("tabulim.sav").contains("Nova"));
  EXPECT_TRUE(game.boxes.Texts(Kind::Error).isEmpty());
  const QStringList informs = game.boxes.Texts(Kind::Inform);
  ASSERT_EQ(informs.size(), 1);
  EXPECT_TRUE(informs[0].contains(QDir(game.folder.Dados({})).absolutePath())) << informs[0].toStdString();
  EXPECT_TRUE(informs[0].contains(game.folder.UserDataHome() + "/tabulim")) << informs[0].toStdString();
}

TEST(OpenDialog, ARoundTripRestoresSidesOrientationLevelNamesAndMarkers) {
  TestGame game;
  game.Start([](TFrmNovoJogo& d) {
    // Index 2 of the level box is level 3, the value expected after reopening.
    Control<QComboBox>(d, "ComboBox4")->setCurrentIndex(2);
    Control<QCheckBox>(d, "ChkBrancasembaixo")->setChecked(false);
    TestGame::Play(d, 1);
  });
  TForm1& main = game.Main();
  TChessBrd& board = *BoardOf(main);
  ASSERT_TRUE(board.WhiteOnTop());
  testing::DragPiece(board, Square::E2, Square::E4);
  // White to move is also true before the drag takes effect, so the position must differ from the
  // start as well; together they mean that the computer has replied.
  ASSERT_TRUE(WaitFor([&] { return board.WhiteToMove() && board.Position() != kStartPosition; }));
  ASSERT_TRUE(WaitFor([&] { return !board.Thinking(); }));
  const std::string position = board.Position();
  const QString up = Control<QLabel>(main, "LbNome_UP")->text(), down = Control<QLabel>(main, "LbNome_Down")->text();
  ASSERT_FALSE(up.isEmpty());
  InSave(game, [&](TFrmSalvar& d) { SaveAs(d, 0, "Partida", game); });

  // Another game in between: two players, another level.
  FromMenu(game, 1, &game.NewGame(), [&] { TestGame::Play(game.NewGame(), 2); });
  // The level, the sides and the orientation all differ from the saved game now, so the checks
  // after opening cannot pass on leftovers.
  game.State().Level = 1;
  ASSERT_FALSE(board.ComputerPlaysBlack());
  ASSERT_FALSE(board.WhiteOnTop());

  InOpen(game, [&](TFrmAbrir& d) {
    EXPECT_FALSE(Control<QPushButton>(d, "BtnAbrir")->isEnabled());
    ClickRow(Control<QListWidget>(d, "ListBox1"), 0);
    EXPECT_EQ(Control<TChessBrd>(d, "ChessBrd1")->Position(), position);
    EXPECT_TRUE(Control<QPushButton>(d, "BtnAbrir")->isEnabled());
    Click(Control<QPushButton>(d, "BtnAbrir"));
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_FALSE(board.ComputerPlaysWhite());
  EXPECT_TRUE(board.ComputerPlaysBlack());
  EXPECT_TRUE(board.WhiteOnTop());
  EXPECT_TRUE(board.WhiteToMove());
  EXPECT_EQ(game.State().Level, 3);
  EXPECT_EQ(board.Position(), position);
  // The whole game comes back with it: move number, move list, take back.
  EXPECT_EQ(board.CurrentMove(), 2);
  EXPECT_EQ(Control<QListWidget>(main, "ListBox1")->count(), 2);
  EXPECT_EQ(Control<QLabel>(main, "LbNome_UP")->text(), up);
  EXPECT_EQ(Control<QLabel>(main, "LbNome_Down")->text(), down);
  EXPECT_EQ(Control<QLabel>(main, "LBST_UP")->text(), "");  // black, the computer, plays at the bottom
  EXPECT_EQ(Control<QLabel>(main, "LBST_Down")->text(), "CPU");
  EXPECT_TRUE(Control<PictureBox>(main, "Img_UP")->PictureName().endsWith("ImgBranca.png"));
  ASSERT_TRUE(WaitForWorkerCheck(board));
  EXPECT_EQ(board.Position(), position);  // the player's turn: the computer waits

  // Opened with the computer to move, it moves at once.
  game.folder.Put("tabulim.sav", "[Save]\r\nGame6=Vez do computador\r\n[Game]\r\nVez do computador=TFFT2" +
                                     kStart.toLatin1() + "\r\n");
  InOpen(game, [&](TFrmAbrir& d) { DoubleClickRow(Control<QListWidget>(d, "ListBox1"), 0); });
  // Written by a copy that keeps no record: the snapshot alone, as always.
  EXPECT_EQ(board.CastlingAllowed(), CastleSet::All());
  EXPECT_EQ(board.CurrentMove(), 1);
  EXPECT_EQ(Control<QLabel>(main, "LBST_Down")->text(), "CPU");
  EXPECT_EQ(Control<QLabel>(main, "LBST_UP")->text(), "");
  // The file holds no label for this game, so the name left by the previous game must be cleared.
  EXPECT_EQ(Control<QLabel>(main, "LbNome_UP")->text(), "");
  ASSERT_TRUE(WaitFor([&] { return !board.WhiteToMove(); }));
  EXPECT_NE(board.Position(), kStartPosition);
  EXPECT_GT(Control<QListWidget>(main, "ListBox1")->count(), 0);
}

// Rows 0 to 4 stand for slots 0, 3, 5, 7 and 9, and the rows shift after the deletion. "C" has no
// text and "Ruim" has a level that cannot be read.
TEST(OpenDialog, PreviewDeleteMissingTextsAndABadLevel) {
  TestGame game;
  QByteArray b = "FFFT1" + kStart.toLatin1();  // after 1.e4
  // The squares start after the five header characters and run row by row from the eighth rank: e2
  // is 6 * 8 + 4 = 52 and e4 is 4 * 8 + 4 = 36.
  b[5 + 52] = ' ';
  b[5 + 36] = 'P';
  game.folder.Put("tabulim.sav",
                  "[Save]\r\nGame0=A\r\nGame3=B\r\nGame5=C\r\nGame7=A\r\nGame9=Ruim\r\n"
                  "[Game]\r\nA=TFFF4" +
                      kStart.toLatin1() + "\r\nAN1=Cima\r\nAN2=Baixo\r\nB=" + b + "\r\nRuim=TTTFx" + kStart.toLatin1() +
                      "\r\n");
  StartAgainstComputer(game);
  TChessBrd& board = *BoardOf(game.Main());
  SavedGamesStore store(game.Main().ExeFolder());

  InOpen(game, [&](TFrmAbrir& d) {
    EXPECT_EQ(Rows(Control<QListWidget>(d, "ListBox1")), (QStringList{"A", "B", "C", "A", "Ruim"}));
    ClickRow(Control<QListWidget>(d, "ListBox1"), 1);
    EXPECT_EQ(Control<TChessBrd>(d, "ChessBrd1")->Position(), b.mid(5).toStdString());
    ClickRow(Control<QListWidget>(d, "ListBox1"), 2);  // no text: the preview stays, the buttons wake
    EXPECT_EQ(Control<TChessBrd>(d, "ChessBrd1")->Position(), b.mid(5).toStdString());
    EXPECT_TRUE(Control<QPushButton>(d, "BtnAbrir")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(d, "BtnExcluir")->isEnabled());

    // Deleting the second "A" empties the first slot of that name and drops the shared text.
    ClickRow(Control<QListWidget>(d, "ListBox1"), 3);
    Click(Control<QPushButton>(d, "BtnExcluir"));
    EXPECT_EQ(Rows(Control<QListWidget>(d, "ListBox1")), (QStringList{"B", "C", "A", "Ruim"}));
    EXPECT_FALSE(Control<QPushButton>(d, "BtnAbrir")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(d, "BtnExcluir")->isEnabled());
    EXPECT_EQ(store.SlotName(0, {}), "");
    EXPECT_EQ(store.SlotName(7, {}), "A");
    EXPECT_EQ(store.GameText("A"), "");
    // Deleting removes the game text but leaves the player labels filed under the name.
    EXPECT_EQ(store.NameLabel("A", 1), "Cima");

    // A level that is no digit: the error box, the board reset with the flags, the rest undone.
    game.State().Level = 5;
    // Row 3 is now "Ruim", since one "A" has left the list.
    ClickRow(Control<QListWidget>(d, "ListBox1"), 3);
    Click(Control<QPushButton>(d, "BtnAbrir"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(board.ComputerPlaysWhite());
    EXPECT_TRUE(board.ComputerPlaysBlack());
    EXPECT_FALSE(board.WhiteToMove());
    EXPECT_EQ(game.State().Level, 5);
    // Black is to move and the computer has just been given both sides; switched off here, it
    // cannot make a move that would upset the last check of the turn.
    board.SetComputerPlaysWhite(false);
    board.SetComputerPlaysBlack(false);

    // A name without its text only closes the dialog.
    ClickRow(Control<QListWidget>(d, "ListBox1"), 1);
    Click(Control<QPushButton>(d, "BtnAbrir"));
    EXPECT_FALSE(d.isVisible());
  });
  const QStringList errors = game.boxes.Texts(Kind::Error);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("'x'"));
  EXPECT_FALSE(board.WhiteToMove());  // untouched by the last "&Abrir"
}

TEST(SavedGamesDialogs, CentredOnTheMainWindowAndMovedByTheirTopStrip) {
  TestGame game;
  StartAgainstComputer(game);
  TForm1& main = game.Main();
  // Moving the window first shows that the dialogs are centred on where it is now, not on where it
  // started.
  main.move(main.pos() + QPoint(13, 7));
  // The casts give both entries one type, which the braced list needs in a range for.
  for (DesignDialog* d :
       {static_cast<DesignDialog*>(&SaveDialog(game)), static_cast<DesignDialog*>(&OpenDialog(game))}) {
    FromMenu(game, d == &SaveDialog(game) ? 4 : 5, d, [&] {
      EXPECT_EQ(d->pos(),
                QPoint(main.x() + main.width() / 2 - d->width() / 2, main.y() + main.height() / 2 - d->height() / 2));
      const QPoint origin = d->geometry().topLeft();
      // The strip is measured from the dialog's top edge: a point 48 pixels down still moves it,
      // 49 does not, and neither does a point left of the dialog.
      EXPECT_TRUE(d->InMoveStrip(origin + QPoint(d->width() / 2, 48)));
      EXPECT_FALSE(d->InMoveStrip(origin + QPoint(d->width() / 2, 49)));
      EXPECT_FALSE(d->InMoveStrip(origin + QPoint(-1, 10)));
    });
  }
}

}  // namespace
}  // namespace tabulim
