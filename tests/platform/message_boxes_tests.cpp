// The message-box interface: scripted answers, the error guard and the real boxes.

#include "platform/error_guard.h"
#include "platform/message_boxes.h"
#include "support/scripted_message_boxes.h"
#include "platform/tabulim_error.h"
#include "platform_test_support.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <utility>

namespace tabulim {
namespace {

using testing::App;
using testing::WaitFor;
using Kind = ScriptedMessageBoxes::Kind;

TEST(ScriptedMessageBoxesTest, AnswersFromItsQueuesAndReportsABoxWithoutAnswer) {
  ScriptedMessageBoxes boxes;
  QStringList unexpected;
  boxes.onUnexpected = [&](const QString& what) { unexpected << what; };
  // Answers are used up in order, a queue for each kind of box. In the input queue nullopt stands
  // for a cancelled dialog, which is a scripted answer and not a missing one.
  boxes.confirmAnswers = {true, false};
  boxes.inputAnswers = {QStringLiteral("Partida 3"), std::nullopt};

  boxes.Inform(QStringLiteral("Ana entregou o jogo."), QStringLiteral("Tabulim"));
  EXPECT_TRUE(boxes.Confirm(QStringLiteral("Deseja sair do jogo atual?"), QStringLiteral("Tabulim")));
  EXPECT_FALSE(boxes.Confirm(QStringLiteral("Você aceita um empate?"), QString()));
  EXPECT_EQ(boxes.Input(QStringLiteral("Salvar"), QStringLiteral("Nome"), QString()), QStringLiteral("Partida 3"));
  EXPECT_EQ(boxes.Input(QStringLiteral("Salvar"), QStringLiteral("Nome"), QString()), std::nullopt);
  EXPECT_TRUE(unexpected.isEmpty());

  // Both queues are empty from here on. Each call reports itself through onUnexpected and returns
  // the declining answer, false or nullopt, so the code under test can carry on.
  EXPECT_FALSE(boxes.Confirm(QStringLiteral("Mais uma?"), QString()));
  EXPECT_EQ(boxes.Input(QStringLiteral("Salvar"), QStringLiteral("Outro"), QString()), std::nullopt);
  EXPECT_EQ(unexpected.size(), 2);

  // Boxes without an answer are recorded too: one Inform, three Confirm and three Input make
  // seven.
  ASSERT_EQ(boxes.Boxes().size(), 7u);
  EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Tabulim"));
  EXPECT_EQ(boxes.Texts(Kind::Inform), QStringList{QStringLiteral("Ana entregou o jogo.")});
  EXPECT_EQ(boxes.Texts(Kind::Confirm).size(), 3);
}

TEST(RunGuardedTest, AnErrorEndsOnlyTheActionAndShowsItsText) {
  struct Case {
    const char* name;
    std::function<void()> action;
    QString shown;
  };
  // The two cases share no base that the test relies on: the guard has to take the text from
  // TabulimError's message and from what() of a standard exception, the latter read as UTF-8 to
  // keep its accent.
  const Case cases[] = {
      {"our error", [] { throw TabulimError(QStringLiteral("Cannot open URL http://x/")); },
       QStringLiteral("Cannot open URL http://x/")},
      {"standard error", [] { throw std::out_of_range("índice fora do intervalo"); },
       QStringLiteral("índice fora do intervalo")},
  };
  ScriptedMessageBoxes boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The boxes recorded in the previous case would otherwise add to the counts below.
    boxes.Clear();
    int after = 0;
    // The throw leaves the lambda before the increment, so `after` stays 0 and the guard returns
    // false.
    EXPECT_FALSE(RunGuarded(boxes, [&] {
      c.action();
      ++after;
    }));
    EXPECT_EQ(after, 0);
    EXPECT_EQ(boxes.Texts(Kind::Error), QStringList{c.shown});
    // The program goes on: the next action runs as usual.
    EXPECT_TRUE(RunGuarded(boxes, [&] { ++after; }));
    EXPECT_EQ(after, 1);
    // Still the error's box alone: an action that succeeds shows nothing.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
  }
}

// Runs `act` on the next modal box once it is open; closes a box left open so that a
// failing test cannot hang.
void WhenModalOpens(const std::function<void(QWidget&)>& act) {
  // Without a parent, the timer has to delete itself. It must be armed before the call that opens
  // the box, since that call does not return until the box closes.
  auto* poll = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, act] {
    QWidget* modal = QApplication::activeModalWidget();
    // Ticks come every 10 ms and the 300th without a box gives up, so the wait lasts about 3
    // seconds.
    if (!modal && ++*tries < 300) return;
    // Stopped before `act` runs, because `act` may turn the event loop itself and a further tick
    // would run it again on the same box. Deletion is deferred since the timer is still emitting
    // its signal.
    poll->deleteLater();
    poll->stop();
    if (!modal) {
      ADD_FAILURE() << "no box opened";
      return;
    }
    act(*modal);
    // Compares the pointer without following it, as `act` may have closed the box already.
    if (QApplication::activeModalWidget() == modal) {
      ADD_FAILURE() << "box left open";
      modal->close();
    }
  });
  poll->start(10);
}

// Copies of what the box showed, for use after it is gone. The defaults differ from the plain text
// format and critical icon the tests expect, so a box that was never read does not pass for a
// correct one.
struct SeenBox {
  QString text;
  QString title;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Reads the open message box, then presses `button`.
void PressOnNextBox(SeenBox& seen, QMessageBox::StandardButton button) {
  // `seen` is held by reference and must outlive the box. A failed ASSERT leaves only this lambda;
  // WhenModalOpens then closes the box, so the blocked caller returns.
  WhenModalOpens([&seen, button](QWidget& w) {
    auto* box = qobject_cast<QMessageBox*>(&w);
    ASSERT_NE(box, nullptr);
    seen = {box->text(), box->windowTitle(), box->textFormat(), box->icon()};
    ASSERT_NE(box->button(button), nullptr);
    box->button(button)->click();
  });
}

TEST(QtMessageBoxesTest, BoxesShowTheirTextLiterallyAndReturnTheAnswer) {
  App();
  QtMessageBoxes boxes;
  // The tags would vanish from view if the box took the text as rich text, and the carriage return
  // shows how line breaks are handled.
  const QString text = QStringLiteral("<b>Ana</b> está sugerindo um empate.\rVocê aceita um empate?");
  SeenBox seen;

  PressOnNextBox(seen, QMessageBox::Yes);
  EXPECT_TRUE(boxes.Confirm(text, QStringLiteral("Tabulim")));
  // Shown literally, the carriage return as a line break (long lines break at spaces).
  EXPECT_FALSE(seen.text.contains(QChar('\r')));
  // Breaks become spaces on both sides, so the place where the box wraps does not matter:
  // "empate.\rVocê" and "empate.\nVocê" both compare as "empate. Você".
  EXPECT_EQ(QString(seen.text).replace(QChar('\n'), QChar(' ')), QString(text).replace(QChar('\r'), QChar(' ')));
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.title, QStringLiteral("Tabulim"));

  PressOnNextBox(seen, QMessageBox::No);
  EXPECT_FALSE(boxes.Confirm(text, QStringLiteral("Tabulim")));

  PressOnNextBox(seen, QMessageBox::Ok);
  boxes.Inform(QStringLiteral("<i>Zé</i> saiu do jogo."), QStringLiteral("Tabulim"));
  EXPECT_EQ(seen.text, QStringLiteral("<i>Zé</i> saiu do jogo."));
  EXPECT_EQ(seen.format, Qt::PlainText);

  PressOnNextBox(seen, QMessageBox::Ok);
  boxes.ShowError(QStringLiteral("<a href=\"x\">Cannot open URL</a>"));
  EXPECT_EQ(seen.text, QStringLiteral("<a href=\"x\">Cannot open URL</a>"));
  EXPECT_EQ(seen.format, Qt::PlainText);
  // The icon is what sets an error apart from the Inform box above, which is closed with the same
  // OK button.
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

TEST(QtMessageBoxesTest, AQuestionWithACheckBoxReturnsAtOnceAndAnswersWithTheBoxesState) {
  App();
  QtMessageBoxes boxes;
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Sim, checked" : "Não, unchecked");
    // Empty until the callback runs, which tells "not answered yet" from an answer of No with the
    // box unchecked.
    std::optional<std::pair<bool, bool>> answer;
    boxes.Ask(QStringLiteral("Abandonar a <b>partida</b> em andamento?"), QStringLiteral("Tabulim"),
              QStringLiteral("Não perguntar de novo"), [&](bool y, bool checked) {
                answer = {y, checked};
              });
    // No events have run since Ask, so an answer here could only come from a call that blocked or
    // answered by itself.
    EXPECT_FALSE(answer) << "nothing waits for the answer";
    QMessageBox* box = nullptr;
    // Looks through the top-level windows for a visible box; the visibility test passes over a box
    // from the previous round that is closed but not yet deleted.
    ASSERT_TRUE(WaitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
      return box != nullptr;
    })) << "the box on the screen";
    EXPECT_EQ(box->text(), QStringLiteral("Abandonar a <b>partida</b> em andamento?"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("Sim"));
    EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("Não"));
    ASSERT_NE(box->checkBox(), nullptr);
    EXPECT_EQ(box->checkBox()->text(), QStringLiteral("Não perguntar de novo"));
    box->checkBox()->setChecked(yes);
    box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    ASSERT_TRUE(WaitFor([&] { return answer.has_value(); })) << "the answer";
    // The first value is the button and the second the check box. The rounds expect {true, true}
    // and then {false, false}.
    EXPECT_EQ(*answer, std::make_pair(yes, yes));
  }
}

TEST(QtMessageBoxesTest, AWithdrawnQuestionClosesAsNoAndOnlyThatOne) {
  App();
  QtMessageBoxes boxes;
  // Withdraw finds its question by the text given to Confirm, carriage return included, although
  // the box displays that text with other line breaks.
  const QString asked = QStringLiteral("Bia está sugerindo um empate.\rVocê aceita um empate?");
  boxes.Withdraw(asked);  // none open: nothing
  WhenModalOpens([&](QWidget& w) {
    // Differs from the open question in the name alone, so a match on the common second line would
    // wrongly close the box.
    boxes.Withdraw(QStringLiteral("Caio está sugerindo um empate.\rVocê aceita um empate?"));
    EXPECT_TRUE(w.isVisible()) << "another question's withdrawal closed this one";
    boxes.Withdraw(asked);
    EXPECT_FALSE(w.isVisible());
  });
  // The withdrawal ends the blocked call with false, the same result as pressing No.
  EXPECT_FALSE(boxes.Confirm(asked, QStringLiteral("Tabulim")));
}

TEST(QtMessageBoxesTest, InputBoxGivesTheTextOrNothingWhenCancelled) {
  App();
  QtMessageBoxes boxes;
  Qt::TextFormat promptFormat = Qt::AutoText;
  bool fixedSize = false;
  WhenModalOpens([&promptFormat, &fixedSize](QWidget& w) {
    auto* dialog = qobject_cast<QInputDialog*>(&w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->textValue(), QStringLiteral("Partida"));
    promptFormat = dialog->findChild<QLabel*>()->textFormat();
    // Equal minimum and maximum sizes are how a Qt window is kept from being resized.
    fixedSize = dialog->minimumSize() == dialog->maximumSize();
    dialog->setTextValue(QStringLiteral("Partida de sábado"));
    dialog->accept();
  });
  EXPECT_EQ(boxes.Input(QStringLiteral("Salvar"), QStringLiteral("<b>Nome</b>"), QStringLiteral("Partida")),
            QStringLiteral("Partida de sábado"));
  EXPECT_EQ(promptFormat, Qt::PlainText);
  // A resizable box gets a window manager's light resize handle under it.
  EXPECT_TRUE(fixedSize);

  // Cancelling gives nullopt, which a caller can tell from an empty name that was accepted.
  WhenModalOpens([](QWidget& w) { qobject_cast<QDialog*>(&w)->reject(); });
  EXPECT_EQ(boxes.Input(QStringLiteral("Salvar"), QStringLiteral("Nome"), QString()), std::nullopt);
}

// A long text wraps inside a box of moderate width, wholly shown, and the box opens
// centred on the window that raised it, with the keyboard's focus; at start-up, with no
// window active, it opens over a window that stays on top (the splash) and stays above it.
TEST(QtMessageBoxesTest, BoxesWrapTheirTextAndOpenCentredOnTheirWindow) {
  App();
  QtMessageBoxes boxes;
  // Holds exactly four line breaks of its own, two pairs of carriage returns; the check for
  // wrapping counts on that number.
  const QString text = QStringLiteral(
      "Suas peças são as Brancas\r\rPara jogar, clique na peça, arraste para o local desejado e então solte"
      "\r\rSerão aceitos somente movimentos válidos, e nenhuma jogada fora das regras será aceita pelo tabuleiro,"
      " nem mesmo quando a peça for solta fora do tabuleiro");
  // Client areas: Qt may read a window manager's frame while the manager is still building
  // it and keep that reading, so a frame geometry can be a pixel wide with the box in place.
  struct Seen {
    QRect area;
    bool wrapped = false, wholeText = false, active = false, onTop = false;
  };
  // The horizontal and vertical distances between the centres, added up: a box 10 pixels to the
  // right and 20 below gives 30, within the 40 allowed.
  const auto offCentre = [](const QRect& area, const QWidget& over) {
    return (area.center() - over.geometry().center()).manhattanLength();
  };
  const auto look = [offCentre](Seen& seen, const QWidget& over) {
    WhenModalOpens([&seen, &over, offCentre](QWidget& w) {
      // A window manager places and activates the box a little after it is shown: the box
      // is read once the last of its steps has come, or when the bound is over.
      WaitFor([&] { return w.isActiveWindow() && offCentre(w.geometry(), over) <= 40; }, 5000);
      auto* label = w.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(label, nullptr);
      // The room the text needs. A label that wraps by itself needs a height that depends on its
      // width; one whose text already carries its breaks is measured by its size hint.
      const QSize needed =
          label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width())) : label->sizeHint();
      // More than four breaks means the box added some of its own to the text's four. The whole
      // text shows only if the needed size fits the label both ways.
      seen = {w.geometry(), label->text().count(QChar('\n')) > 4,
              needed.width() <= label->width() && needed.height() <= label->height(), w.isActiveWindow(),
              w.windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
      qobject_cast<QMessageBox*>(&w)->button(QMessageBox::Ok)->click();
    });
  };

  QWidget window;
  window.setWindowTitle(QStringLiteral("Tabulim"));
  window.resize(800, 600);
  window.move(40, 60);
  window.show();
  window.activateWindow();
  // The box centres on the active window, so it must not be opened before the activation has taken
  // effect.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Seen seen;
  look(seen, window);
  boxes.Inform(text, QStringLiteral("Tabulim"));
  EXPECT_TRUE(seen.wrapped);
  EXPECT_TRUE(seen.wholeText) << "the text is cut";
  EXPECT_LE(seen.area.width(), 560);
  EXPECT_TRUE(seen.active) << "the box has the keyboard";
  EXPECT_LE(offCentre(seen.area, window), 40)
      << "box at " << seen.area.x() << "," << seen.area.y() << " " << seen.area.width() << "x" << seen.area.height();
  // Leaves no active window behind, as at start-up, so the next box has only the splash to go by.
  window.hide();

  QWidget splash(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  splash.resize(480, 300);
  splash.move(300, 200);
  splash.show();
  // Waits for the splash to be on the screen, not to be active: the case needs it shown without
  // the activation asked for above.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
  look(seen, splash);
  boxes.ShowError(QStringLiteral("'dois' não é um número inteiro válido"));
  EXPECT_TRUE(seen.onTop) << "the box would open behind the splash";
  EXPECT_LE(offCentre(seen.area, splash), 40) << "box at " << seen.area.x() << "," << seen.area.y();
}

}  // namespace
}  // namespace tabulim
