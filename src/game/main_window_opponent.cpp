// The computer's side against an outside engine: its settings, its start with each
// game against the computer and with a game taken up again, and the built-in engine
// taking over when it fails or is gone.

#include "game/engine_opponent.h"
#include "game/main_window.h"
#include "game/opponent_levels.h"
#include "game/scoreboard.h"
#include "platform/message_boxes.h"
#include "storage/text_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace tabulim {

namespace {

int IntSetting(const SettingsStore& settings, const char* key, int fallback) {
  int value = fallback;
  if (!TrySettingToInt(settings.ReadConfig(key, QString::number(fallback)), value) || value < 0) value = fallback;
  return value;
}

}  // namespace

void TForm1::ReadOpponentSettings() {
  OpponentRecord o;
  o.program = settings_.ReadConfig("Motor", "");
  o.name = settings_.ReadConfig("MotorNome", "");
  o.eloMin = IntSetting(settings_, "MotorEloMin", 0);
  o.eloMax = IntSetting(settings_, "MotorEloMax", 0);
  o.elo = IntSetting(settings_, "MotorElo", o.eloMin);
  o.moveTimeMs = IntSetting(settings_, "MotorTempo", 1000);
  TakeOpponent(state_, Bounded(o));
}

void TForm1::WriteOpponentSettings() {
  settings_.WriteConfig("Motor", state_.EngineProgram);
  settings_.WriteConfig("MotorNome", state_.EngineName);
  settings_.WriteConfig("MotorEloMin", QString::number(state_.EngineEloMin));
  settings_.WriteConfig("MotorEloMax", QString::number(state_.EngineEloMax));
  settings_.WriteConfig("MotorElo", QString::number(state_.EngineElo));
  settings_.WriteConfig("MotorTempo", QString::number(state_.EngineMoveTime));
}

void TForm1::UseChosenOpponent(bool computerGame) {
  PlayAgainst(computerGame ? ChosenOpponent(state_) : OpponentRecord{});
}

// An engine that is no longer where it was is not started: the built-in level nearest
// to it plays, and the player is told why.
void TForm1::PlayAgainst(const OpponentRecord& opponent) {
  if (!opponent.Engine()) {
    opponent_->Release();
    gameOpponent_ = {};
    return;
  }
  gameOpponent_ = opponent;
  const QFileInfo program(opponent.program);
  if (program.isFile() && program.isExecutable()) {
    opponent_->Use(EngineSetupFor(opponent));
    return;
  }
  opponent_->Release();
  gameOpponent_ = {};
  state_.Level = FallbackLevelFor(opponent);
  ChessBrd1->SetSearchDepth(ChooseSearchDepth());
  ExibePlacar();
  Platform().boxes->Inform(QStringLiteral("O adversário %1 não foi encontrado em %2: o programa foi removido ou "
                                          "movido.\r\rA partida continua contra o Tabulim, no nível %3.")
                               .arg(EngineDisplayName(opponent), QDir::toNativeSeparators(opponent.program),
                                    BuiltInLevelNames().value(state_.Level - 1)),
                           QStringLiteral("Tabulim"));
}

void TForm1::StartComputer() {
  if (opponent_->InUse()) opponent_->Begin();
  else ChessBrd1->StartThinking();
}

// The engine's own name is known once it has answered: the scoreboard and the records
// take it, and so does the choice in the options when it is the same program.
void TForm1::EngineReady() {
  gameOpponent_.name = opponent_->Engine().Name();
  if (state_.EngineProgram == gameOpponent_.program) state_.EngineName = gameOpponent_.name;
  ExibePlacar();
}

void TForm1::ShowEngineOnScoreboard(Scoreboard& s) {
  if (!opponent_->InUse()) return;
  const QString name = ComputerPlayerName(gameOpponent_, state_.Level);
  const bool computerUp = s.markerUp == QStringLiteral("CPU");
  if (!computerUp && s.markerDown != QStringLiteral("CPU")) return;
  (computerUp ? s.nameUp : s.nameDown) = name;
  s.computerName = QStringLiteral("CPU - ") + name;
}

OpponentRecord TForm1::GameOpponent() const { return opponent_->InUse() ? gameOpponent_ : OpponentRecord{}; }

// The game goes on at once against the built-in engine; the box only tells why.
void TForm1::EngineFailed(const QString& name, const QString& reason) {
  state_.Level = FallbackLevelFor(gameOpponent_);
  gameOpponent_ = {};
  ChessBrd1->SetSearchDepth(ChooseSearchDepth());
  ChessBrd1->StartThinking();
  ExibePlacar();
  ScheduleAutosave();
  const QString level = BuiltInLevelNames().value(state_.Level - 1);
  Label1->setText(QStringLiteral("Tabulim assumiu"));
  Platform().boxes->Inform(QStringLiteral("O adversário %1 %2 e foi encerrado.\r\rA partida continua contra o "
                                          "Tabulim, no nível %3.")
                               .arg(name, reason, level),
                           QStringLiteral("Tabulim"));
}

}  // namespace tabulim
