#pragma once
// Cutting the fields of a received text: the one rule shared by the peer messages,
// the lobby's replies and the settings' helpers.

#include <QString>

namespace tabulim {

// Field n (from 1) of the text cut at `separator`; a separator at either end makes no
// empty first or last field, and a field beyond the last is empty.
QString TakeField(const QString& text, const QString& separator, int n);

}  // namespace tabulim
