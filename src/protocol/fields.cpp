/*
 * Gives the text a separator at both ends, then steps from one to the next until field n lies
 * between two.
 */
#include "protocol/fields.h"

namespace tabulim {

QString TakeField(const QString& text, const QString& separator, int n) {
  if (separator.isEmpty()) return n == 1 ? text : QString();
  QString s = text;
  if (!s.startsWith(separator)) s.prepend(separator);
  // A lone separator cannot serve as both ends, so an empty text becomes two.
  if (!s.endsWith(separator) || s.size() == separator.size()) s.append(separator);
  qsizetype start = 0;  // at a separator
  for (int i = 1; i < n; ++i) {
    const qsizetype next = s.indexOf(separator, start + separator.size());
    if (next < 0) return QString();
    start = next;
  }
  const qsizetype from = start + separator.size();
  const qsizetype to = s.indexOf(separator, from);
  return to < 0 ? QString() : s.mid(from, to - from);
}

}  // namespace tabulim
