#pragma once
// A sound player for tests: plays nothing, remembers every request.

#include "platform/sound.h"

#include <QStringList>

#include <vector>

namespace tabulim {

class RecordingSoundPlayer final : public SoundPlayer {
 public:
  struct Played {
    QString wavPath;
    SoundMode mode;
  };

  void Play(const QString& wavPath, SoundMode mode) override { played_.push_back({wavPath, mode}); }

  const std::vector<Played>& PlayedSounds() const { return played_; }
  // File names (without folder) in the order played.
  QStringList FileNames() const {
    QStringList names;
    for (const Played& p : played_) names << p.wavPath.section(QLatin1Char('/'), -1);
    return names;
  }
  void Clear() { played_.clear(); }

 private:
  std::vector<Played> played_;
};

}  // namespace tabulim
