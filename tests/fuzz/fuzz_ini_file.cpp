// The bytes of an INI file written by anyone: values read from it, and one key written
// into it, which must read back as written and leave the other keys as they were.

#include "storage/ini_file.h"

#include <cstdint>
#include <cstdlib>

using namespace tabulim;

namespace {

const QString kSection = QStringLiteral("OPC");
const QString kKey = QStringLiteral("Som");
const QString kOther = QStringLiteral("Nivel");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString other = IniFile::ReadFrom(bytes, kSection, kOther, QStringLiteral("?"));
  IniFile::ReadFrom(bytes, QStringLiteral("Game"), QStringLiteral("Jogo 1"), {});
  if (IniFile::ReadFrom(bytes, kSection, kKey, {}).size() > IniFile::kMaxValue) std::abort();

  for (const QString& value : {QStringLiteral("0"), QStringLiteral("Peão € x")}) {
    const QByteArray written = IniFile::WithValue(bytes, kSection, kKey, value);
    if (IniFile::ReadFrom(written, kSection, kKey, QStringLiteral("?")) != value) std::abort();
    if (IniFile::ReadFrom(written, kSection, kOther, QStringLiteral("?")) != other) std::abort();
  }
  return 0;
}
