/*
 * Builds the main window first, then every other window around it, and records each in the main
 * window's table so that they can reach one another. The main window is the only one held by a
 * smart pointer.
 */
#include "app/tabulim_program.h"

#include "game/open_dialog.h"
#include "game/options_dialog.h"
#include "game/save_dialog.h"
#include "online/lobby_window.h"
#include "platform/inet.h"

namespace tabulim {

TabulimProgram::TabulimProgram(const QString& programFolder, Services services)
    : main_(std::make_unique<TForm1>(programFolder, services)) {
  // Each window's creation sees what the ones before it set up.
  about_ = new TFrmSobre(main_.get());
  main_->Windows().about = about_;
  main_->Windows().saveDialog = new TFrmSalvar(*main_, *main_, *main_);
  main_->Windows().openDialog = new TFrmAbrir(*main_, *main_, *main_, *main_);
  ipWindow_ = new TForm6(*main_, *main_, *main_);
  main_->Windows().ipWindow = ipWindow_;
  lobby_ = new TFrmConnect(*main_, *main_, *main_, *main_, *main_);
  main_->Windows().lobbyWindow = lobby_;
  // The lambda holds a copy of the lobby pointer, so it must not be called after the lobby is
  // destroyed.
  main_->Windows().cancelLobbyTransfer = [lobby = lobby_] { lobby->AbandonRequest(); };
  newGame_ = new TFrmNovoJogo(*main_);
  main_->Windows().newGame = newGame_;
  main_->Windows().optionsDialog = new TFrmOpc(*main_, *main_, *main_, *main_);
}

TabulimProgram::~TabulimProgram() = default;

}  // namespace tabulim
