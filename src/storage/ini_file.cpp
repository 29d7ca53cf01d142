#include "storage/ini_file.h"

#include "platform/windows1252.h"
#include "platform/tabulim_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <vector>

namespace tabulim {

namespace {

struct Line {
  qsizetype begin = 0;  // offsets into the file's bytes, the line end excluded
  qsizetype end = 0;
  qsizetype next = 0;  // start of the following line
};

std::vector<Line> SplitLines(const QByteArray& bytes) {
  std::vector<Line> lines;
  qsizetype pos = 0;
  while (pos < bytes.size()) {
    const qsizetype lf = bytes.indexOf('\n', pos);
    Line line;
    line.begin = pos;
    line.next = lf < 0 ? bytes.size() : lf + 1;
    line.end = lf < 0 ? bytes.size() : lf;
    if (line.end > line.begin && bytes[line.end - 1] == '\r') --line.end;
    lines.push_back(line);
    pos = line.next;
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

QString Trimmed(const QByteArray& bytes, qsizetype begin, qsizetype end) {
  while (begin < end && IsBlank(bytes[begin])) ++begin;
  while (end > begin && IsBlank(bytes[end - 1])) --end;
  return FromWindows1252(bytes.mid(begin, end - begin));
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The section a line opens, if it is a section header.
std::optional<QString> SectionName(const QByteArray& bytes, const Line& line) {
  qsizetype p = line.begin;
  while (p < line.end && IsBlank(bytes[p])) ++p;
  if (p >= line.end || bytes[p] != '[') return std::nullopt;
  const qsizetype close = bytes.indexOf(']', p);
  if (close < 0 || close >= line.end) return std::nullopt;  // read as a key line, as Windows does
  return Trimmed(bytes, p + 1, close);
}

struct KeyLine {
  QString name;
  qsizetype valueBegin = -1;  // -1: a line without "=", which holds no value
};

KeyLine ParseKey(const QByteArray& bytes, const Line& line) {
  const qsizetype eq = bytes.indexOf('=', line.begin);
  if (eq < 0 || eq >= line.end) return {Trimmed(bytes, line.begin, line.end), -1};
  return {Trimmed(bytes, line.begin, eq), eq + 1};
}

struct Location {
  std::optional<std::size_t> sectionHeader;  // index of the first matching section's header
  std::optional<std::size_t> key;            // index of the key's line in that section
  std::size_t lastContent = 0;               // last non-blank line of that section
};

Location Find(const QByteArray& bytes, const std::vector<Line>& lines, const QString& section, const QString& key) {
  Location at;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (auto name = SectionName(bytes, lines[i])) {
      if (at.sectionHeader) break;  // only the first section of that name counts
      if (SameName(*name, section)) at.sectionHeader = at.lastContent = i;
      continue;
    }
    if (!at.sectionHeader) continue;
    if (!Trimmed(bytes, lines[i].begin, lines[i].end).isEmpty()) at.lastContent = i;
    if (!at.key && SameName(ParseKey(bytes, lines[i]).name, key)) at.key = i;
  }
  return at;
}

std::optional<QByteArray> Load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool Stored(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  // Writing through a temporary file keeps the old settings whole if the write fails.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// What finishes the file's last line so that an added line stands on its own: nothing
// after a line feed, a line feed after a bare CR (which ends no line), else CRLF.
QByteArray LastLineEnd(const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.endsWith('\n')) return {};
  return bytes.endsWith('\r') ? QByteArray("\n") : QByteArray("\r\n");
}

QString Unquoted(QString value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.mid(1, value.size() - 2);
  return value;
}

}  // namespace

QString IniFile::WriteFailedMessage(const QString& path) {
  return QStringLiteral("Não foi possível gravar o arquivo %1.").arg(QDir::toNativeSeparators(path));
}

QString IniFile::RefusedMessage(const QString& path) {
  return QStringLiteral(
             "Não foi possível gravar no arquivo %1: um nome ou valor tem uma quebra de linha ou um "
             "caractere que o arquivo não aceita.")
      .arg(QDir::toNativeSeparators(path));
}

QString IniFile::Source() const {
  return fallback_.isEmpty() || QFileInfo::exists(path_) || !QFileInfo::exists(fallback_) ? path_ : fallback_;
}

void IniFile::Store(const QString& source, const QByteArray& bytes) const {
  if (Stored(path_, bytes)) {
    if (source != path_ && carriedOver_) carriedOver_(source, path_);
    return;
  }
  if (!writeFailure_) throw TabulimError(WriteFailedMessage(path_));
  writeFailure_(path_);
}

QString IniFile::Read(const QString& section, const QString& key, const QString& def) const {
  const auto bytes = Load(Source());
  return bytes ? ReadFrom(*bytes, section, key, def) : def;
}

QString IniFile::ReadFrom(const QByteArray& bytes, const QString& section, const QString& key, const QString& def) {
  const auto lines = SplitLines(bytes);
  const Location at = Find(bytes, lines, section, key);
  if (!at.key) return def;
  const Line& line = lines[*at.key];
  const KeyLine parsed = ParseKey(bytes, line);
  if (parsed.valueBegin < 0) return def;
  QString value = Unquoted(Trimmed(bytes, parsed.valueBegin, line.end)).left(kMaxValue);
  // A value ends at a NUL byte, as the profile functions read it; it can then be written back.
  if (const qsizetype nul = value.indexOf(QChar(0)); nul >= 0) value.truncate(nul);
  return value;
}

void IniFile::Write(const QString& section, const QString& key, const QString& value) const {
  WriteAll({{section, key, value}});
}

void IniFile::WriteAll(const std::vector<Entry>& entries) const {
  const auto breaks = [](const QString& s) { return s.contains('\r') || s.contains('\n') || s.contains(QChar(0)); };
  for (const Entry& e : entries) {
    if (breaks(e.value) || breaks(e.key) || breaks(e.section) || e.key.contains('=') || e.key.trimmed().isEmpty() ||
        e.key.trimmed().startsWith('[') || e.section.contains(']'))
      throw TabulimError(RefusedMessage(path_));
  }
  const QString source = Source();
  QByteArray bytes = Load(source).value_or(QByteArray());
  for (const Entry& e : entries) bytes = WithValue(std::move(bytes), e.section, e.key, e.value);
  Store(source, bytes);
}

QByteArray IniFile::WithValue(QByteArray bytes, const QString& section, const QString& key, const QString& value) {
  const auto lines = SplitLines(bytes);
  const Location at = Find(bytes, lines, section, key);
  const QByteArray entry = ToWindows1252(key) + '=' + ToWindows1252(value);
  if (at.key) {
    const Line& line = lines[*at.key];
    bytes.replace(line.begin, line.end - line.begin, entry);
  } else if (at.sectionHeader) {
    const Line& after = lines[at.lastContent];
    const QByteArray before = after.next == bytes.size() ? LastLineEnd(bytes) : QByteArray();
    bytes.insert(after.next, before + entry + "\r\n");
  } else {
    bytes += LastLineEnd(bytes) + '[' + ToWindows1252(section) + "]\r\n" + entry + "\r\n";
  }
  return bytes;
}

void IniFile::Remove(const QString& section, const QString& key) const {
  const QString source = Source();
  auto bytes = Load(source);
  if (!bytes) return;
  const auto lines = SplitLines(*bytes);
  const Location at = Find(*bytes, lines, section, key);
  if (!at.key) return;
  const Line& line = lines[*at.key];
  bytes->remove(line.begin, line.next - line.begin);
  Store(source, *bytes);
}

}  // namespace tabulim
