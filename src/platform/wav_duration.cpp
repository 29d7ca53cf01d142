/*
 * Walks the chunks of a RIFF file until the sound data and divides its size by the byte rate from
 * the format chunk, which must therefore come first.
 */
#include "platform/wav_duration.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace tabulim {

std::optional<int> WavDurationMs(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray head = file.read(12);
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return std::nullopt;
  quint32 byteRate = 0;
  // Chunks follow one another, each padded to an even size.
  while (!file.atEnd()) {
    const QByteArray chunk = file.read(8);
    if (chunk.size() < 8) break;
    const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
    const QByteArray id = chunk.left(4);
    if (id == "fmt ") {
      const QByteArray fmt = file.read(16);
      if (fmt.size() < 16) return std::nullopt;
      byteRate = qFromLittleEndian<quint32>(fmt.constData() + 8);
      // The 16 bytes read count towards size: an 18-byte chunk needs 2 more, and an odd size one
      // pad byte.
      if (!file.seek(file.pos() - 16 + size + (size & 1))) return std::nullopt;
    } else if (id == "data") {
      if (byteRate == 0) return std::nullopt;
      // Writers that stream leave the size open; the file's end bounds it.
      const qint64 bytes = std::min<qint64>(size, file.size() - file.pos());
      // In 64 bits, so the product cannot overflow: 88200 bytes at 176400 a second give 500.
      return static_cast<int>(bytes * 1000 / byteRate);
    } else if (!file.seek(file.pos() + size + (size & 1))) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace tabulim
