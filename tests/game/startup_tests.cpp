/*
 * Drives the game through its windows to check start-up, closing, the style sheets, the main
 * window's menu and Qt's Portuguese texts. A test builds its own TestGame, handing the constructor
 * settings text where settings matter. It then either looks at the windows as built or calls Start
 * with a callback that acts inside the new game dialog, for example by Play. The outcome is read
 * back from the shared game state, from widgets found by name, and from the recorded boxes, sounds
 * and exit code.
 */
#include "game_test_support.h"

#include "design/design_style.h"
#include "app/qt_translation.h"
#include "design/palette.h"
#include "design/style_sheet.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QAccessible>
#include <QRegularExpression>
#include <QWindow>

namespace tabulim {
namespace {

using testing::BoardOf;
using testing::Control;
using testing::MenuItem;
using testing::TestGame;

// Start is not called here, so these are the values the windows and the state hold before anybody
// has acted in the dialog.
TEST(StartUp, WithoutSettingsEveryDefaultHolds) {
  TestGame game;
  TForm1& main = game.Main();
  const GameControlState& s = game.State();
  EXPECT_EQ(s.VersionMajor, 5);
  EXPECT_EQ(s.VersionMinor, 9);
  EXPECT_EQ(s.VersionRelease, 1);
  EXPECT_TRUE(BoardOf(main)->WhiteOnTop());
  EXPECT_FALSE(s.CoordinatesOn);
  // The state flag and the board's own set have to agree: coordinates off means an empty CoordSet
  // on the board.
  EXPECT_EQ(BoardOf(main)->DisplayCoords(), CoordSet());
  EXPECT_TRUE(BoardOf(main)->BoardLines());
  EXPECT_TRUE(s.SoundOn);
  EXPECT_EQ(s.Level, 1);
  EXPECT_EQ(BoardOf(main)->SearchDepth(), 1);
  EXPECT_EQ(BoardOf(main)->AnimationDelay(), 1);
  EXPECT_EQ(s.IpNick, "Jogador");
  EXPECT_EQ(s.Player1Name, "Jogador 1");
  EXPECT_EQ(s.Player2Name, "Jogador 2");
  // isHidden asks about the widget itself. isVisible would also be false merely because the window
  // around it is not shown.
  EXPECT_TRUE(Control<PictureBox>(main, "ImgRamdom")->isHidden());
  EXPECT_EQ(Control<QLabel>(main, "LBPT_UP")->text(), "0");

  TFrmNovoJogo& dialog = game.NewGame();
  EXPECT_FALSE(Control<QFrame>(dialog, "SB1")->isHidden()) << "the first game type is chosen";
  EXPECT_EQ(Control<QLineEdit>(dialog, "Edit3")->text(), "Jogador");
  EXPECT_TRUE(Control<QCheckBox>(dialog, "ChkJogarcomasBrancas")->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(dialog, "ChkBrancasembaixo")->isChecked());
  EXPECT_EQ(Control<QComboBox>(dialog, "ComboBox4")->currentText(), "Principiante");
  // The port field is hidden but already filled, so showing it later needs no further step to give
  // it a value.
  EXPECT_TRUE(Control<QLineEdit>(dialog, "TxtPorta")->isHidden());
  EXPECT_EQ(Control<QLineEdit>(dialog, "TxtPorta")->text(), "2001");
  EXPECT_EQ(Control<QLabel>(dialog, "Label8")->text(), "Sair");
}

TEST(StartUp, SettingsAreReadAsTheyAreWritten) {
  struct Case {
    const char* ini;
    bool coords, lines, sound, imgRamdom;
  };
  // The value "x" turns the coordinates on but the lines and the sound off, so the keys do not
  // share one rule for odd values. RJ has to match in case as well: "kelP" shows the picture and
  // "KELP" does not. The last row leaves the three display keys out and gets their defaults.
  const Case cases[] = {
      {"[OPC]\r\nCoordenadas=x\r\nLinhas=x\r\nSom=x\r\n", true, false, false, false},
      {"[OPC]\r\nCoordenadas=0\r\nLinhas=1\r\nSom=1\r\nRJ=kelP\r\n", false, true, true, true},
      {"[OPC]\r\nRJ=KELP\r\n", false, true, true, false},
  };
  for (const auto& c : cases) {
    TestGame game(c.ini);
    EXPECT_EQ(game.State().CoordinatesOn, c.coords) << c.ini;
    // Compared with the empty set, so the row only says whether some coordinates show, not which
    // ones.
    EXPECT_EQ(BoardOf(game.Main())->DisplayCoords() != CoordSet(), c.coords) << c.ini;
    EXPECT_EQ(game.State().LinesOn, c.lines) << c.ini;
    EXPECT_EQ(game.State().SoundOn, c.sound) << c.ini;
    EXPECT_EQ(!Control<PictureBox>(game.Main(), "ImgRamdom")->isHidden(), c.imgRamdom) << c.ini;
  }
}

// Reading stops at the bad level. Jog1=Ana is therefore not taken, and the name is left empty
// instead of getting the default "Jogador 1".
TEST(StartUp, ALevelThatIsNoNumberShowsTheErrorBoxAndTheWindowStillOpens) {
  TestGame game("[OPC]\r\nNivel=dois\r\nJog1=Ana\r\n");
  // An ASSERT, because the next line indexes the list.
  ASSERT_EQ(game.boxes.Texts(ScriptedMessageBoxes::Kind::Error).size(), 1);
  EXPECT_TRUE(game.boxes.Texts(ScriptedMessageBoxes::Kind::Error)[0].contains("dois"));
  // The rest of the reading is not done.
  EXPECT_EQ(game.State().Player1Name, "");
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  EXPECT_TRUE(game.Main().isVisible());
}

// Leaving from the dialog gives exit code 1, while "Sair" on the main window gives 0 in the
// closing tests below.
TEST(StartUp, SairAtTheFirstShowingEndsWithCodeOneAndWritesNothing) {
  TestGame game;
  game.Start([&](TFrmNovoJogo& d) { testing::Click(Control<QLabel>(d, "Label8")); });
  EXPECT_EQ(game.exitCode, 1);
  EXPECT_TRUE(game.folder.Get("Config.ini").isEmpty());
}

TEST(StartUp, F5TwiceLeavesThePortFieldHidden) {
  TestGame game;
  game.Start([&](TFrmNovoJogo& d) {
    QTest::keyClick(&d, Qt::Key_F5);
    EXPECT_FALSE(Control<QLineEdit>(d, "TxtPorta")->isHidden());
    // Read inside the callback, between the two presses, because the second F5 overwrites the
    // value with "False".
    EXPECT_EQ(game.Main().Settings().ReadConfig("txtporta", ""), "True");
    QTest::keyClick(&d, Qt::Key_F5);
    EXPECT_TRUE(Control<QLineEdit>(d, "TxtPorta")->isHidden());
    TestGame::Play(d, 2);
  });
  EXPECT_EQ(game.Main().Settings().ReadConfig("txtporta", ""), "False");
}

// The sound log serves as the counter: a start plays Click.wav, so a second start by a repeated
// key would show as a second entry.
TEST(StartUp, AHeldEnterStartsTheGameOnce) {
  TestGame game("[OPC]\r\nT_J=2\r\n");
  game.Start([&](TFrmNovoJogo& d) {
    // A held key repeats; the repeats arrive while the first press is starting the game.
    for (int i = 0; i < 3; ++i)
      QCoreApplication::postEvent(&d, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true));
    // keyClick hands its event over directly, while the three posted repeats still wait in the
    // queue. The real press is thus handled first, and the repeats come in as soon as events are
    // processed.
    QTest::keyClick(&d, Qt::Key_Return);
  });
  EXPECT_EQ(game.sound.FileNames().count("Click.wav"), 1) << game.sound.FileNames().join(' ').toStdString();
}

// Three of the values go in and come out unchanged. Som goes in as 0, is switched on in the state
// and has to come out as 1, which shows that closing writes the current state and not the text
// once read.
TEST(StartUp, ClosingWritesTheFourDisplaySettings) {
  TestGame game("[OPC]\r\nAnimationDelay=9\r\nCoordenadas=1\r\nLinhas=0\r\nSom=0\r\nNivel=3\r\n");
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  game.State().SoundOn = true;
  // Item 6 is "Sair", the last of the six menu pictures.
  testing::Click(MenuItem(game.Main(), 6));
  EXPECT_EQ(game.exitCode, 0);
  const SettingsStore& s = game.Main().Settings();
  EXPECT_EQ(s.ReadConfig("AnimationDelay", ""), "9");
  EXPECT_EQ(s.ReadConfig("Coordenadas", ""), "1");
  EXPECT_EQ(s.ReadConfig("Linhas", ""), "0");
  EXPECT_EQ(s.ReadConfig("Som", ""), "1");
}

TEST(StartUp, AFailedWriteAtCloseIsToldInPortugueseAndTheProgramStillEnds) {
  // With false as the second argument the write at closing fails, which is what the message
  // checked below reports.
  TestGame game({}, false);
  game.Start([](TFrmNovoJogo& d) { testing::Click(Control<QLabel>(d, "Label8")); });  // "Sair" writes nothing
  // The first "Sair" has already left an exit code. Clearing it makes sure that the 0 below comes
  // from the second one.
  game.exitCode.reset();
  testing::Click(Control<PictureBox>(game.Main(), "Image9"));  // "Sair"
  EXPECT_EQ(game.exitCode, 0);
  EXPECT_TRUE(game.boxes.Texts(ScriptedMessageBoxes::Kind::Error).isEmpty());
  // The failed write is told as information, not as an error, and exactly once. The ASSERT also
  // guards the index that follows.
  ASSERT_EQ(game.boxes.Texts(ScriptedMessageBoxes::Kind::Inform).size(), 1);
  EXPECT_TRUE(game.boxes.Texts(ScriptedMessageBoxes::Kind::Inform)[0].startsWith(
      "Não foi possível gravar na pasta " +
      QDir::toNativeSeparators(QFileInfo(game.folder.UserFile("Config.ini")).absolutePath())));
}

// Replacement has to take the longest name: "@walnutLight" read as "@walnut" plus "Light" would
// leave a broken colour. The disabled ivory is expected as rgba text because it carries an alpha
// value, which the plain #rrggbb form cannot hold.
TEST(Design, StyleSheetsNameThePaletteColours) {
  // A longer name is not taken for a shorter one and the rest of a word.
  EXPECT_EQ(StyleSheet(QStringLiteral("a: @walnutLight; b: @walnut; c: @walnutRaisedShade; d: @ivoryDisabled;")),
            QStringLiteral("a: %1; b: %2; c: %3; d: rgba(243, 234, 215, 102);")
                .arg(palette::kWalnutLight.name(), palette::kWalnut.name(), palette::kWalnutRaisedShade.name()));

  // Every window's sheets, the program's own included, are left with no name unknown to the palette.
  TestGame game;
  CompanionWindows& w = game.Main().Windows();
  // Matches an @ followed by a letter, the shape of a name that was not replaced.
  const QRegularExpression unnamed(QStringLiteral("@[A-Za-z]"));
  ApplyDesignStyle(*qApp);
  const QString programSheet = qApp->styleSheet();
  qApp->setStyleSheet(QString());  // the other tests run without it
  EXPECT_FALSE(programSheet.isEmpty());
  EXPECT_FALSE(programSheet.contains(unnamed)) << programSheet.toStdString();
  // The list type is spelled out because the windows have different classes, and a bare braced
  // list would not settle on QWidget*.
  for (QWidget* window : std::initializer_list<QWidget*>{&game.Main(), &game.NewGame(), w.optionsDialog, w.saveDialog,
                                                         w.openDialog, w.ipWindow, w.lobbyWindow}) {
    ASSERT_NE(window, nullptr);
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren returns the descendants only, so the window is added by hand to have its own
    // sheet checked too.
    widgets << window;
    for (const QWidget* widget : widgets) {
      EXPECT_FALSE(widget->styleSheet().contains(unnamed))
          << widget->metaObject()->className() << ": " << widget->styleSheet().toStdString();
    }
  }
}

TEST(MainWindow, MenuHighlightingLeavesOneItemLit) {
  TestGame game;
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TForm1& main = game.Main();
  // The pointer's moves go in through the window, as the platform hands them over: a real
  // pointer moved on an X server is the window manager's and the server's to deliver.
  QWindow* window = main.windowHandle();
  // A widget has no window handle until its native window exists, so this has to come after Start.
  ASSERT_NE(window, nullptr);
  // mouseMove on a QWindow takes window coordinates, so the point inside the widget is mapped to
  // the main window first.
  const auto pointTo = [&](QWidget* w, QPoint at) { QTest::mouseMove(window, w->mapTo(&main, at)); };
  pointTo(MenuItem(main, 2), MenuItem(main, 2)->rect().center());
  // The move reaches the widget through the event loop, hence the wait of up to five seconds
  // instead of a direct check.
  EXPECT_TRUE(testing::WaitFor([&] { return main.HoverItem() == 2; }, 5000)) << main.HoverItem();
  pointTo(MenuItem(main, 5), MenuItem(main, 5)->rect().center());
  EXPECT_TRUE(testing::WaitFor([&] { return main.HoverItem() == 5; }, 5000)) << main.HoverItem();
  // Item 5 is the lit one, which is i == 4: its picture must end in "img_menu_5b.png". The other
  // five must not end in their own "b" name, so item 2 has to have gone dark again.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(MenuItem(main, i + 1)->PictureName().endsWith(QString("img_menu_%1b.png").arg(i + 1)), i == 4) << i;
  // A point away from the menu items; HoverItem goes back to 0, the value for no item.
  pointTo(Control<PictureBox>(main, "Image2"), {400, 590});
  EXPECT_TRUE(testing::WaitFor([&] { return main.HoverItem() == 0; }, 5000)) << main.HoverItem();
}

TEST(MainWindow, TheDragStripIncludesItsLastRow) {
  TestGame game;
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TForm1& main = game.Main();
  // InMoveStrip takes screen positions, so the window's corner is added to each offset. The four
  // checks sit on the two edges: row 85 and column 663 are still inside, 86 and 664 are not.
  const QPoint origin = main.geometry().topLeft();
  EXPECT_TRUE(main.InMoveStrip(origin + QPoint(300, 85)));
  EXPECT_FALSE(main.InMoveStrip(origin + QPoint(300, 86)));
  EXPECT_TRUE(main.InMoveStrip(origin + QPoint(663, 10)));
  EXPECT_FALSE(main.InMoveStrip(origin + QPoint(664, 10)));
}

TEST(MainWindow, ASecondActivationDoesNotOpenTheDialogAgain) {
  TestGame game;
  // Counts the runs of the callback, that is, how often the dialog was offered.
  int shown = 0;
  game.Start([&](TFrmNovoJogo& d) {
    ++shown;
    TestGame::Play(d, 2);
  });
  // Runs to its end in the call: a dialog it opened would be showing when it returns.
  QEvent activation(QEvent::WindowActivate);
  QApplication::sendEvent(&game.Main(), &activation);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(game.NewGame().isVisible());
}

}  // namespace
}  // namespace tabulim

namespace tabulim {
namespace {

TEST(MainWindow, KeyboardReachesTheMenuAndTheBoardAndEverythingHasAName) {
  testing::TestGame game("[OPC]\r\nAnimationDelay=0\r\n");
  game.Start([](TFrmNovoJogo& d) { TestGame::Play(d, 2); });
  TForm1& main = game.Main();
  // In menu order, so captions[i] belongs to item i + 1.
  const QStringList captions = {"Novo Jogo", "Reiniciar", "Opções", "Salvar", "Abrir", "Sair"};
  for (int i = 0; i < 6; ++i) {
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(MenuItem(main, i + 1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(QAccessible::Name), captions[i]);
  }
  for (QWidget* w :
       std::initializer_list<QWidget*>{Control<QLabel>(main, "Label1"), Control<QLabel>(main, "LbNome_UP"),
                                       Control<QLabel>(main, "LbNome_Down"), Control<QListWidget>(main, "ListBox1")})
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty());

  // Tab lands on the board; the keyboard plays there.
  QApplication::setActiveWindow(&main);
  // Keyboard focus takes effect only in the active window, so the focus checks below wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  MenuItem(main, 1)->setFocus();
  // Focus and the pointer share HoverItem, so a keyboard user sees the same highlight as a mouse
  // user.
  EXPECT_EQ(main.HoverItem(), 1) << "a focused menu picture lights up";
  // Each Tab goes to whichever widget has the focus at that moment. The limit of 30 ends the loop
  // if the board is not reached, and the check for a focus widget keeps keyClick from getting a
  // null pointer.
  for (int i = 0; i < 30 && !BoardOf(main)->hasFocus() && QApplication::focusWidget(); ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(BoardOf(main)->hasFocus());
  // Enter on a focused menu picture acts: "Reiniciar" restarts.
  MenuItem(main, 2)->setFocus();
  QTest::keyClick(MenuItem(main, 2), Qt::Key_Return);
  EXPECT_EQ(Control<QLabel>(main, "Label1")->text(), "Jogo Reiniciado");
}

// Qt's own texts follow the game's language: the right-click menus of the text fields
// and of the chat say Portuguese words, as the program loads them at its start.
TEST(QtTexts, TheRightClickMenusOfTheTextFieldsSpeakPortuguese) {
  TestGame game;
  // A local translator: Qt drops it when it is destroyed, so the texts of other tests stay as they
  // were. The menus are created after the installation and therefore pick up its words.
  QTranslator translator;
  ASSERT_TRUE(InstallQtTranslation(translator)) << "Qt's pt_BR catalogue (qt6-translations-l10n)";
  // Reduces an entry to its bare words: "&Copiar\tCtrl+C" becomes "Copiar". The menu is deleted
  // here because createStandardContextMenu leaves ownership with the caller.
  const auto words = [](QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) texts << action->text().remove('&').section('\t', 0, 0);
    delete menu;
    return texts;
  };
  QLineEdit* chatLine = nullptr;
  // The chat line is found by its accessible name, so changing "Mensagem" in the window breaks
  // this search.
  for (QLineEdit* field : game.Main().findChildren<QLineEdit*>())
    if (field->accessibleName() == QStringLiteral("Mensagem")) chatLine = field;
  ASSERT_NE(chatLine, nullptr);
  chatLine->setText(QStringLiteral("bom jogo"));
  auto* chat = game.Main().findChild<QPlainTextEdit*>();
  ASSERT_NE(chat, nullptr);
  QLineEdit* name = Control<QLineEdit>(game.NewGame(), "Edit3");
  ASSERT_NE(name, nullptr);
  const struct {
    const char* what;
    QStringList texts;
    QStringList expected;
  } cases[] = {
      {"the chat line",
       words(chatLine->createStandardContextMenu()),
       {"Desfazer", "Recortar", "Copiar", "Colar", "Selecionar tudo"}},
      {"the new game's name field",
       words(name->createStandardContextMenu()),
       {"Desfazer", "Recortar", "Copiar", "Colar", "Selecionar tudo"}},
      {"the chat", words(chat->createStandardContextMenu()), {"Copiar", "Selecionar tudo"}},
  };
  // Only the listed words have to be present; further entries in a menu do no harm, and case is
  // ignored.
  for (const auto& c : cases) {
    for (const QString& word : c.expected)
      EXPECT_TRUE(c.texts.contains(word, Qt::CaseInsensitive)) << c.what << ": " << c.texts.join('|').toStdString();
  }
}

}  // namespace
}  // namespace tabulim
