#pragma once
// The real sound player, wrapped so that a test tells without a clock whether a call held
// its caller until the sound it asked for had ended. A mark is queued on the GUI thread
// before and after each call; the sound thread's reports queue there too, in the order
// they were made. A sound that both started and ended between the two marks of one call
// played while the caller waited.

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
      if (!inCall_) return;
      if (playing) startedInCall_ << path;
      else if (startedInCall_.contains(path)) held_ << path;
    });
  }
  void Play(const QString& wavPath, SoundMode mode) override {
    ++calls_;
    QMetaObject::invokeMethod(
        &marks_,
        [this] {
          inCall_ = true;
          startedInCall_.clear();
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
  // The sounds that started and ended within a call, one entry for each.
  const QStringList& Held() const { return held_; }

 private:
  QObject marks_;
  SoundObserver observer_;
  bool inCall_ = false;
  QStringList startedInCall_;
  QStringList held_;
  int calls_ = 0;
  int checked_ = 0;
  QtSoundPlayer real_;
};

}  // namespace tabulim::testing
