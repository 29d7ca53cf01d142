#include "lobby_query.h"

#include <QList>
#include <QStringDecoder>

namespace tabulim::server {

QString DecodeText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes);
}

LobbyQuery LobbyQuery::Parse(QByteArrayView rawQuery) {
  LobbyQuery query;
  for (QByteArrayView item : rawQuery.toByteArray().split('&')) {
    if (item.isEmpty()) continue;
    const qsizetype eq = item.indexOf('=');
    const QByteArrayView key = eq < 0 ? item : item.first(eq);
    const QByteArrayView value = eq < 0 ? QByteArrayView() : item.sliced(eq + 1);
    query.items_.emplace_back(DecodeText(QByteArray::fromPercentEncoding(key.toByteArray())),
                              DecodeText(QByteArray::fromPercentEncoding(value.toByteArray())));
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
