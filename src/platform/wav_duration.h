#pragma once
// The playing time of a WAV file, read from its header.

#include <QString>

#include <optional>

namespace tabulim {

// Milliseconds of sound in the file; empty when it is missing or not a readable WAV.
std::optional<int> WavDurationMs(const QString& path);

}  // namespace tabulim
