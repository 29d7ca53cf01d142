// The computer's side against an outside engine: its settings, its start with each
// game against the computer, and the built-in engine taking over when it fails.

#include "game/engine_opponent.h"
#include "game/main_window.h"
#include "game/opponent_levels.h"
#include "game/scoreboard.h"
#include "platform/message_boxes.h"
#include "storage/text_helpers.h"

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
  state_.EngineProgram = settings_.ReadConfig("Motor", "");
  state_.EngineEloMin = IntSetting(settings_, "MotorEloMin", 0);
  state_.EngineEloMax = IntSetting(settings_, "MotorEloMax", 0);
  if (state_.EngineEloMin > state_.EngineEloMax) state_.EngineEloMin = state_.EngineEloMax = 0;
  state_.EngineElo = IntSetting(settings_, "MotorElo", state_.EngineEloMin);
  state_.EngineMoveTime = IntSetting(settings_, "MotorTempo", 1000);
}

void TForm1::WriteOpponentSettings() {
  settings_.WriteConfig("Motor", state_.EngineProgram);
  settings_.WriteConfig("MotorEloMin", QString::number(state_.EngineEloMin));
  settings_.WriteConfig("MotorEloMax", QString::number(state_.EngineEloMax));
  settings_.WriteConfig("MotorElo", QString::number(state_.EngineElo));
  settings_.WriteConfig("MotorTempo", QString::number(state_.EngineMoveTime));
}

void TForm1::UseChosenOpponent(bool computerGame) {
  if (computerGame && EngineChosen(state_)) opponent_->Use(EngineSetupFor(state_));
  else opponent_->Release();
}

void TForm1::StartComputer() {
  if (opponent_->InUse()) opponent_->Begin();
  else ChessBrd1->StartThinking();
}

void TForm1::ShowEngineOnScoreboard(Scoreboard& s) {
  if (!opponent_->InUse()) return;
  const LevelList levels = LevelListFor(state_);
  const QString name =
      QFileInfo(state_.EngineProgram).fileName() + QStringLiteral(" · ") + levels.names.value(levels.selected);
  const bool computerUp = s.markerUp == QStringLiteral("CPU");
  if (!computerUp && s.markerDown != QStringLiteral("CPU")) return;
  (computerUp ? s.nameUp : s.nameDown) = name;
  state_.OpponentName = QStringLiteral("CPU - ") + name;
}

// The game goes on at once against the built-in engine; the box only tells why.
void TForm1::EngineFailed(const QString& name, const QString& reason) {
  state_.Level = FallbackLevelFor(state_);
  ChessBrd1->SetSearchDepth(ChooseSearchDepth());
  ChessBrd1->StartThinking();
  const QString level = BuiltInLevelNames().value(state_.Level - 1);
  Label1->setText(QStringLiteral("Tabulim assumiu"));
  Platform().boxes->Inform(QStringLiteral("O adversário %1 %2 e foi encerrado.\r\rA partida continua contra o "
                                          "Tabulim, no nível %3.")
                               .arg(name, reason, level),
                           QStringLiteral("Tabulim"));
}

}  // namespace tabulim
