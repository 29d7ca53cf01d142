#pragma once
// Private-profile INI files as the other copies of the program write them: sections
// and keys matched without regard to case, plain values, Windows-1252 text, CRLF line
// ends written and CRLF or LF read. Every call opens and closes the file; a write
// changes only the one key's line and keeps every other byte as it was.

#include <QString>

#include <functional>
#include <vector>

namespace tabulim {

class IniFile {
 public:
  // Longest value read back, as the Windows profile functions give it.
  static constexpr int kMaxValue = 2047;

  explicit IniFile(QString path) : path_(std::move(path)) {}
  const QString& Path() const { return path_; }

  // The value of the first such key in the first such section, or `def` when the file,
  // the section or the key is missing. Surrounding blanks and one pair of matching
  // quotes are dropped, as Windows reads them.
  QString Read(const QString& section, const QString& key, const QString& def) const;
  // Creates the file (never its folder) when missing. Raises TabulimError
  // "Unable to write to <path>" when the file cannot be written, and refuses a key or
  // value that would not read back as written (line breaks, "=" in the key).
  void Write(const QString& section, const QString& key, const QString& value) const;
  // Several keys at once: every one is checked as Write checks it before any is written,
  // so a refused one leaves the file as it was.
  struct Entry {
    QString section;
    QString key;
    QString value;
  };
  void WriteAll(const std::vector<Entry>& entries) const;
  // Removes the key's line; nothing when it is not there.
  void Remove(const QString& section, const QString& key) const;

  // Called with the path instead of raising when the file cannot be written (its folder
  // is missing or read-only); the write is then lost.
  using WriteFailure = std::function<void(const QString& path)>;
  void SetWriteFailureHandler(WriteFailure handler) { writeFailure_ = std::move(handler); }

  // Read and Write over a file's bytes held in memory; WithValue takes the key and value
  // as given, the checks of Write left to its caller.
  static QString ReadFrom(const QByteArray& bytes, const QString& section, const QString& key, const QString& def);
  static QByteArray WithValue(QByteArray bytes, const QString& section, const QString& key, const QString& value);

 private:
  void Store(const QByteArray& bytes) const;

  QString path_;
  WriteFailure writeFailure_;
};

}  // namespace tabulim
