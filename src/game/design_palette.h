#pragma once
// The colours of the program's design: walnut table, dark insets, brass and ivory.

#include <QColor>

namespace tabulim::palette {

inline const QColor kWalnut(0x1d, 0x15, 0x10);
inline const QColor kWalnutLight(0x2b, 0x1e, 0x15);
inline const QColor kInset(0x12, 0x0d, 0x0a);
inline const QColor kInsetEdge(0x4a, 0x37, 0x26);
inline const QColor kBrass(0xc9, 0xa3, 0x5b);
inline const QColor kBrassLight(0xe6, 0xc9, 0x87);
inline const QColor kBrassDark(0x8a, 0x6a, 0x32);
inline const QColor kIvory(0xf3, 0xea, 0xd7);
inline const QColor kIvorySecondary(0xbf, 0xb2, 0x9a);

}  // namespace tabulim::palette
