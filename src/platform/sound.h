#pragma once
// Sound effects from WAV files.

#include <QString>

#include <functional>

namespace tabulim {

// Every mode returns at once. A synchronous sound is not cut short: the next sound
// starts when it has ended.
enum class SoundMode {
  Async,          // cut by the next sound; a missing file plays the default beep
  Sync,           // a missing file plays the default beep
  SyncNoDefault,  // a missing file plays nothing
};

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Never fails: no file or no sound device only means silence (or the beep).
  virtual void Play(const QString& wavPath, SoundMode mode) = 0;
};

// Told on the GUI thread when a sound starts (true) and when it ends or is cut (false).
using SoundObserver = std::function<void(const QString& wavPath, bool playing)>;

// Plays through Qt Multimedia, on a thread of its own.
class QtSoundPlayer final : public SoundPlayer {
 public:
  QtSoundPlayer();
  ~QtSoundPlayer() override;
  QtSoundPlayer(const QtSoundPlayer&) = delete;
  QtSoundPlayer& operator=(const QtSoundPlayer&) = delete;
  void Play(const QString& wavPath, SoundMode mode) override;
  void SetObserver(SoundObserver observer);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace tabulim
