/*
 * Splits a raw query into decoded key and value pairs in the order sent, which Value then searches
 * from the front. Splitting comes before decoding, so an encoded "&" or "=" stays inside its
 * value.
 */
#include "lobby_query.h"

#include <QList>
#include <QStringDecoder>

namespace tabulim::server {

QString DecodeText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  // One bad sequence turns the whole text to Latin-1; the two readings are not mixed.
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes);
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" with two hex digits becomes its byte; any other "%" stays as it is, since raw
// values may hold one.
QByteArray PercentDecoded(QByteArrayView text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A "%" with fewer than two characters after it is kept. "%41" gives 4 * 16 + 1 = 65, the
    // letter "A".
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

LobbyQuery LobbyQuery::Parse(QByteArrayView rawQuery) {
  LobbyQuery query;
  for (QByteArrayView item : rawQuery.toByteArray().split('&')) {
    if (item.isEmpty()) continue;
    const qsizetype eq = item.indexOf('=');
    const QByteArrayView key = eq < 0 ? item : item.first(eq);
    // A key without "=" counts as present, with an empty value.
    const QByteArrayView value = eq < 0 ? QByteArrayView() : item.sliced(eq + 1);
    query.items_.emplace_back(DecodeText(PercentDecoded(key)), DecodeText(PercentDecoded(value)));
  }
  return query;
}

std::optional<QString> LobbyQuery::Value(QStringView key) const {
  for (const auto& [k, v] : items_) {
    if (k == key) return v;
  }
  return std::nullopt;
}

}  // namespace tabulim::server
