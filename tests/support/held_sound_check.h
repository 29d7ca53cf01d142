#pragma once
// The real sound player, wrapped so that a test tells without a clock whether a call held
// its caller until the sound it asked for had ended. A mark is queued on the GUI thread
// before and after each call; the sound thread's reports queue there too, in the order
// they were made. A sound of the call's file that both started and ended between the two
// marks of one call played while the caller waited (or the call took a whole sound's
// length, which holds the window as much).

#include "platform/sound.h"

#include <QObject>
#include <QStringList>

#include <utility>

namespace tabulim::testing {

class HeldSoundCheck final : public SoundPlayer {
 public:
  HeldSoundCheck() {
    real_.SetObserver([this](const QString& path, bool playing) {
      if (observer_) observer_(path, playing);
      if (!inCall_ || path != callPath_) return;
      if (playing) startedInCall_ = true;
      else if (startedInCall_) held_ << path;
    });
  }
  void Play(const QString& wavPath, SoundMode mode) override {
    ++calls_;
    QMetaObject::invokeMethod(
        &marks_,
        [this, wavPath] {
          inCall_ = true;
          callPath_ = wavPath;
          startedInCall_ = false;
        },
        Qt::QueuedConnection);
    real_.Play(wavPath, mode);
    QMetaObject::invokeMethod(
        &marks_,
        [this] {
          inCall_ = false;
          ++checked_;
        },
        Qt::QueuedConnection);
  }
  // Told as the real player tells.
  void SetObserver(SoundObserver observer) { observer_ = std::move(observer); }
  // The event loop has gone past the marks of every call so far.
  bool AllChecked() const { return checked_ == calls_; }
  // The files of the calls that held their caller, one entry for each.
  const QStringList& Held() const { return held_; }

 private:
  QObject marks_;
  SoundObserver observer_;
  bool inCall_ = false;
  QString callPath_;
  bool startedInCall_ = false;
  QStringList held_;
  int calls_ = 0;
  int checked_ = 0;
  QtSoundPlayer real_;
};

}  // namespace tabulim::testing
