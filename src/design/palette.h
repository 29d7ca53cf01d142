#pragma once
// The colours of the program's design: walnut table, dark insets, brass and ivory. Every
// colour a player sees is one of these; style sheets name them through StyleSheet().

#include <QColor>

namespace tabulim::palette {

// The table.
inline const QColor kWalnut(0x1d, 0x15, 0x10);
inline const QColor kWalnutLight(0x2b, 0x1e, 0x15);
inline const QColor kWalnutShade(0x1a, 0x12, 0x0d);        // foot of a plaque's gradient
inline const QColor kWalnutRaised(0x3a, 0x2a, 0x1d);       // top of a raised plaque
inline const QColor kWalnutRaisedShade(0x24, 0x19, 0x10);  // foot of a raised plaque
// Insets: panels, lists and fields.
inline const QColor kInset(0x12, 0x0d, 0x0a);
inline const QColor kInsetEdge(0x4a, 0x37, 0x26);
inline const QColor kWell(0x06, 0x05, 0x04);  // the darkest inset, under a list or a field
// Brass.
inline const QColor kBrass(0xc9, 0xa3, 0x5b);
inline const QColor kBrassLight(0xe6, 0xc9, 0x87);
inline const QColor kBrassDark(0x8a, 0x6a, 0x32);
// Lettering.
inline const QColor kIvory(0xf3, 0xea, 0xd7);
inline const QColor kIvorySecondary(0xbf, 0xb2, 0x9a);
inline const QColor kIvoryDisabled(0xf3, 0xea, 0xd7, 102);  // 40 % over the table
inline const QColor kSilver(0xc0, 0xc0, 0xc0);              // captions of the game types
// Black panels: behind the menus and under the chat.
inline const QColor kPanelBlack(0x00, 0x00, 0x00);
inline const QColor kChatFlash(0x80, 0x00, 0x00);  // the chat flashes it when a message comes
// The board when it has no square pictures, and its frame, lines and coordinates.
inline const QColor kBoardLight(0xc0, 0xc0, 0xc0);
inline const QColor kBoardDark(0x80, 0x80, 0x80);
inline const QColor kBoardBorder(0x00, 0x00, 0x00);
inline const QColor kBoardPanel(0x18, 0x17, 0x17);  // the panel the board stands in
inline const QColor kBoardLines(0x00, 0x00, 0x00);
inline const QColor kBoardCoordinates(0xff, 0xff, 0xff);

}  // namespace tabulim::palette
