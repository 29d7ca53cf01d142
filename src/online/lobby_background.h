#pragma once
// The lobby window's background: the design picture when the program carries one,
// otherwise the same table drawn here.

#include <QPixmap>
#include <QSize>

namespace tabulim {

QPixmap LobbyBackground(QSize size);

}  // namespace tabulim
