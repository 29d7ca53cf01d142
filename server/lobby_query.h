#pragma once
// The keys and values of a lobby request's query. Clients send names with only the
// blanks encoded, so values are read both percent-encoded and raw.

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tabulim::server {

class LobbyQuery {
 public:
  // Splits at "&" and at the first "=" of each item; "%XX" sequences are decoded and
  // anything else is kept as sent. Bytes that are not UTF-8 are read as Latin-1.
  static LobbyQuery Parse(QByteArrayView rawQuery);

  // The first value given for the key (keys are case-sensitive).
  std::optional<QString> Value(QStringView key) const;
  bool Has(QStringView key) const { return Value(key).has_value(); }

 private:
  std::vector<std::pair<QString, QString>> items_;
};

// Bytes to text: UTF-8 when they are valid UTF-8, else Latin-1 (which also keeps the
// accented letters of Windows-1252).
QString DecodeText(const QByteArray& bytes);

}  // namespace tabulim::server
