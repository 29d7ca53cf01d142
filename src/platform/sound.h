#pragma once
// Sound effects from WAV files.

#include <QString>

namespace tabulim {

enum class SoundMode {
  Async,          // returns at once; a missing file plays the default beep
  Sync,           // returns when the sound has ended; a missing file plays the default beep
  SyncNoDefault,  // returns when the sound has ended; a missing file plays nothing
};

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Never fails: no file or no sound device only means silence (or the beep).
  virtual void Play(const QString& wavPath, SoundMode mode) = 0;
};

// Plays through Qt Multimedia.
class QtSoundPlayer final : public SoundPlayer {
 public:
  QtSoundPlayer();
  ~QtSoundPlayer() override;
  void Play(const QString& wavPath, SoundMode mode) override;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace tabulim
