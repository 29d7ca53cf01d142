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

  // `fallback`, when given, is read while `path` does not exist; the first write then
  // creates `path` from it.
  explicit IniFile(QString path, QString fallback = {}) : path_(std::move(path)), fallback_(std::move(fallback)) {}
  const QString& Path() const { return path_; }

  // The value of the first such key in the first such section, or `def` when the file,
  // the section or the key is missing. Surrounding blanks and one pair of matching
  // quotes are dropped, as Windows reads them.
  QString Read(const QString& section, const QString& key, const QString& def) const;
  // Creates the file (never its folder) when missing. Raises TabulimError with
  // WriteFailedMessage when the file cannot be written, and with RefusedMessage for a
  // key or value that would not read back as written (line breaks, "=" in the key).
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
  // Called after a write created the file from its fallback.
  using CarriedOver = std::function<void(const QString& from, const QString& to)>;
  void SetCarriedOverHandler(CarriedOver handler) { carriedOver_ = std::move(handler); }

  static QString WriteFailedMessage(const QString& path);
  static QString RefusedMessage(const QString& path);

  // Read and Write over a file's bytes held in memory; WithValue takes the key and value
  // as given, the checks of Write left to its caller.
  static QString ReadFrom(const QByteArray& bytes, const QString& section, const QString& key, const QString& def);
  static QByteArray WithValue(QByteArray bytes, const QString& section, const QString& key, const QString& value);

 private:
  // The file read: the own one, or while it does not exist, the fallback.
  QString Source() const;
  void Store(const QString& source, const QByteArray& bytes) const;

  QString path_;
  QString fallback_;
  WriteFailure writeFailure_;
  CarriedOver carriedOver_;
};

}  // namespace tabulim
