// The message-box interface: scripted answers, the error guard and the real boxes.

#include "platform/error_guard.h"
#include "platform/message_boxes.h"
#include "platform/scripted_message_boxes.h"
#include "platform/tabulim_error.h"
#include "platform_test_support.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tabulim {
namespace {

using testing::App;
using Kind = ScriptedMessageBoxes::Kind;

TEST(ScriptedMessageBoxesTest, AnswersFromItsQueuesAndReportsABoxWithoutAnswer) {
  ScriptedMessageBoxes boxes;
  QStringList unexpected;
  boxes.onUnexpected = [&](const QString& what) { unexpected << what; };
  boxes.confirmAnswers = {true, false};
  boxes.inputAnswers = {QStringLiteral("Partida 3"), std::nullopt};

  boxes.Inform(QStringLiteral("Ana entregou o jogo."), QStringLiteral("Tabulim"));
  EXPECT_TRUE(boxes.Confirm(QStringLiteral("Deseja sair do jogo atual?"), QStringLiteral("Tabulim")));
  EXPECT_FALSE(boxes.Confirm(QStringLiteral("Você aceita um empate?"), QString()));
  EXPECT_EQ(boxes.Input(QStringLiteral("Salvar"), QStringLiteral("Nome"), QString()), QStringLiteral("Partida 3"));
  EXPECT_EQ(boxes.Input(QStringLiteral("Salvar"), QStringLiteral("Nome"), QString()), std::nullopt);
  EXPECT_TRUE(unexpected.isEmpty());

  EXPECT_FALSE(boxes.Confirm(QStringLiteral("Mais uma?"), QString()));
  EXPECT_EQ(boxes.Input(QStringLiteral("Salvar"), QStringLiteral("Outro"), QString()), std::nullopt);
  EXPECT_EQ(unexpected.size(), 2);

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
  const Case cases[] = {
      {"our error", [] { throw TabulimError(QStringLiteral("Cannot open URL http://x/")); },
       QStringLiteral("Cannot open URL http://x/")},
      {"standard error", [] { throw std::out_of_range("índice fora do intervalo"); },
       QStringLiteral("índice fora do intervalo")},
  };
  ScriptedMessageBoxes boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    int after = 0;
    EXPECT_FALSE(RunGuarded(boxes, [&] {
      c.action();
      ++after;
    }));
    EXPECT_EQ(after, 0);
    EXPECT_EQ(boxes.Texts(Kind::Error), QStringList{c.shown});
    // The program goes on: the next action runs as usual.
    EXPECT_TRUE(RunGuarded(boxes, [&] { ++after; }));
    EXPECT_EQ(after, 1);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
  }
}

// Runs `act` on the next modal box once it is open; closes a box left open so that a
// failing test cannot hang.
void WhenModalOpens(const std::function<void(QWidget&)>& act) {
  auto* poll = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal && ++*tries < 300) return;
    poll->deleteLater();
    poll->stop();
    if (!modal) {
      ADD_FAILURE() << "no box opened";
      return;
    }
    act(*modal);
    if (QApplication::activeModalWidget() == modal) {
      ADD_FAILURE() << "box left open";
      modal->close();
    }
  });
  poll->start(10);
}

struct SeenBox {
  QString text;
  QString title;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Reads the open message box, then presses `button`.
void PressOnNextBox(SeenBox& seen, QMessageBox::StandardButton button) {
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
  const QString text = QStringLiteral("<b>Ana</b> está sugerindo um empate.\rVocê aceita um empate?");
  SeenBox seen;

  PressOnNextBox(seen, QMessageBox::Yes);
  EXPECT_TRUE(boxes.Confirm(text, QStringLiteral("Tabulim")));
  // Shown literally, the carriage return as a line break.
  EXPECT_EQ(seen.text, QString(text).replace(QChar('\r'), QChar('\n')));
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
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

TEST(QtMessageBoxesTest, InputBoxGivesTheTextOrNothingWhenCancelled) {
  App();
  QtMessageBoxes boxes;
  Qt::TextFormat promptFormat = Qt::AutoText;
  WhenModalOpens([&promptFormat](QWidget& w) {
    auto* dialog = qobject_cast<QInputDialog*>(&w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->textValue(), QStringLiteral("Partida"));
    promptFormat = dialog->findChild<QLabel*>()->textFormat();
    dialog->setTextValue(QStringLiteral("Partida de sábado"));
    dialog->accept();
  });
  EXPECT_EQ(boxes.Input(QStringLiteral("Salvar"), QStringLiteral("<b>Nome</b>"), QStringLiteral("Partida")),
            QStringLiteral("Partida de sábado"));
  EXPECT_EQ(promptFormat, Qt::PlainText);

  WhenModalOpens([](QWidget& w) { qobject_cast<QDialog*>(&w)->reject(); });
  EXPECT_EQ(boxes.Input(QStringLiteral("Salvar"), QStringLiteral("Nome"), QString()), std::nullopt);
}

}  // namespace
}  // namespace tabulim
