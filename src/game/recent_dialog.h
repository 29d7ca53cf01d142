#pragma once
// "Partidas recentes": the games that ended or were set aside, newest first, to step
// through or to play on.

#include "design/design_dialog.h"
#include "game/recent_games.h"

class QLabel;
class QTreeWidget;

namespace tabulim {

class WindowHost;
class ProgramFiles;
class GameOpening;

class TFrmRecentes : public DesignDialog {
  Q_OBJECT
 public:
  TFrmRecentes(WindowHost& host, ProgramFiles& programFiles, GameOpening& opening);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QTreeWidget* Lista = nullptr;
  QLabel* Vazia = nullptr;  // "Nenhuma partida recente."
  QPushButton* BtnAbrir = nullptr;
  QPushButton* BtnCancelar = nullptr;

  void FormShow();
  void BtnAbrirClick();

  WindowHost& host_;
  ProgramFiles& programFiles_;
  GameOpening& opening_;
  std::vector<RecentGames::Entry> entries_;
};

// The result column: "1-0 · xeque-mate", "½-½ · afogamento", "em andamento · deixada de lado".
QString RecentResultText(const RecentGames::Entry& entry);

}  // namespace tabulim
