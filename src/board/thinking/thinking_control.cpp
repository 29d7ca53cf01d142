/*
 * Sets up and tears down the computer's side of a board and holds the settings that steer it. The
 * worker is given pointers to the model's position and to the atomic settings kept here, so it
 * reads changes directly, and its moves and idle steps come back through two callbacks. Changing
 * which colour the computer plays runs between a stop and a start, while depth and priority are
 * stored without stopping a search.
 */
#include "board/thinking/thinking_control.h"

#include "board/thinking/chess_thread.h"
#include "board/thinking/ponder.h"
#include "board/engine/search_depth_rule.h"
#include "platform/event_wait.h"

#include <algorithm>

namespace tabulim {

ThinkingControl::ThinkingControl(ChessModel& model, bool designMode, QObject* parent)
    : QObject(parent), model_(model), designMode_(designMode) {
  model_.SetThinkingHooks(this);
  heartbeat_.setInterval(500);
  connect(&heartbeat_, &QTimer::timeout, this, [this] {
    ++heartbeats_;
    CustomEngineCheck();
  });
  // Design mode leaves worker_ and ponderer_ null, which is why the methods below test them before
  // use.
  if (designMode_) return;
  WorkerLinks links;
  links.cells = model_.Cells();
  links.whiteToMove = &model_.WhiteToMoveRef();
  links.castling = &model_.CastlingRef();
  links.enPassant = &model_.EnPassantRef();
  links.searchDepth = &searchDepth_;
  links.priority = &priority_;
  links.computerPlaysWhite = &computerPlaysWhite_;
  links.computerPlaysBlack = &computerPlaysBlack_;
  links.performMove = [this](Square origin, Square destination) { DeliveredMove(origin, destination); };
  links.idleStep = [this] { IdleStep(); };
  // Built before the worker because the links carry a plain pointer to it; the destructor releases
  // the two in the opposite order.
  ponderer_ = std::make_unique<Ponderer>(PonderThreadCount(0));
  ponderer_->OnChange = WakeEventWaits;
  links.ponderer = ponderer_.get();
  worker_ = std::make_unique<TChessThread>(std::move(links));
}

ThinkingControl::~ThinkingControl() {
  heartbeat_.stop();
  if (worker_) {
    worker_->Terminate();
    worker_.reset();
  }
  ponderer_.reset();
  model_.SetThinkingHooks(nullptr);
}

bool ThinkingControl::ComputerPlaysWhite() const { return computerPlaysWhite_.load(); }

void ThinkingControl::SetComputerPlaysWhite(bool value) {
  StopThinking();
  computerPlaysWhite_.store(value);
  StartThinking();
}

bool ThinkingControl::ComputerPlaysBlack() const { return computerPlaysBlack_.load(); }

void ThinkingControl::SetComputerPlaysBlack(bool value) {
  StopThinking();
  computerPlaysBlack_.store(value);
  StartThinking();
}

int ThinkingControl::SearchDepth() const { return searchDepth_.load(); }

void ThinkingControl::SetSearchDepth(int value) { searchDepth_.store(ClampSearchDepth(value)); }

TThreadPriority ThinkingControl::ThinkingPriority() const { return priority_.load(); }

void ThinkingControl::SetThinkingPriority(TThreadPriority value) {
  priority_.store(value);
  if (worker_) worker_->setPriority(ToQtPriority(value));
}

bool ThinkingControl::CustomEngine() const { return customEngine_; }

// Switches the flag and nothing else: the next CustomEngineCheck asks the outside engine if it is
// to move, and AskCustomEngine parks a worker still running.
void ThinkingControl::SetCustomEngine(bool value) { customEngine_ = value; }

bool ThinkingControl::Thinking() const { return worker_ && worker_->ThinkingFlag(); }

bool ThinkingControl::HasWorker() const { return worker_ != nullptr; }

bool ThinkingControl::WorkerParked() const { return !worker_ || worker_->Parked(); }

std::uint64_t ThinkingControl::WorkerCycles() const { return worker_ ? worker_->Cycles() : 0; }

void ThinkingControl::SetLoading(bool value) { loading_ = value; }

void ThinkingControl::SetPonderingOn(bool value) {
  ponderOn_ = value;
  if (!value && ponderer_) {
    ponderer_->Stop();
    // Forgotten so that, once pondering is on again, StartPondering(false) does not take the same
    // position for one already searched and skip it.
    ponderedRoot_.reset();
  }
}

void ThinkingControl::SetPonderThreads(int setting) {
  if (ponderer_) ponderer_->SetThreads(PonderThreadCount(setting));
}

void ThinkingControl::StartHeartbeat() {
  // Started directly so that the first search does not wait 500 ms for a tick. The later ticks
  // matter to an outside engine alone, since CustomEngineCheck returns at once without one.
  StartThinking();
  heartbeat_.start();
}

}  // namespace tabulim
