#pragma once
// One complete game: every window created once, in the program's order, sharing the
// main window's state. Two of them can live in one process.

#include "app/about_box.h"
#include "game/main_window.h"
#include "game/new_game_dialog.h"
#include "online/play_by_ip_window.h"

#include <memory>

namespace tabulim {

class TFrmConnect;

class TabulimProgram {
 public:
  // `programFolder` holds "Dados" and the sounds; empty means the executable's folder.
  explicit TabulimProgram(const QString& programFolder = {}, Services services = {});
  ~TabulimProgram();

  TForm1& Main() { return *main_; }
  TFrmNovoJogo& NewGame() { return *newGame_; }
  TFrmSobre& About() { return *about_; }
  TForm6& IpWindow() { return *ipWindow_; }
  TFrmConnect& Lobby() { return *lobby_; }

 private:
  std::unique_ptr<TForm1> main_;
  TFrmSobre* about_ = nullptr;    // owned by the main window
  TForm6* ipWindow_ = nullptr;    // owned by the main window
  TFrmConnect* lobby_ = nullptr;  // owned by the main window
  TFrmNovoJogo* newGame_ = nullptr;
};

}  // namespace tabulim
