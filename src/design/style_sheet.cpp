/*
 * Puts palette colours into style sheet text and makes fonts of a fixed pixel size. Keeping the
 * names in one table lets a colour change in the palette reach each sheet passed through here.
 */
#include "design/style_sheet.h"

#include "design/palette.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tabulim {

namespace {

// An opaque colour becomes "#1d1510"; name() would drop the alpha, so kIvoryDisabled is written
// "rgba(243, 234, 215, 102)".
QString Css(const QColor& colour) {
  if (colour.alpha() == 255) return colour.name();
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(colour.red())
      .arg(colour.green())
      .arg(colour.blue())
      .arg(colour.alpha());
}

}  // namespace

// Works on its own copy of the text. A name missing from the table stays in the sheet as written,
// so a new palette colour needs a row here before sheets can use it.
QString StyleSheet(QString sheet) {
  using namespace palette;
  std::pair<QLatin1String, const QColor*> names[] = {
      {QLatin1String("@walnut"), &kWalnut},
      {QLatin1String("@walnutLight"), &kWalnutLight},
      {QLatin1String("@walnutShade"), &kWalnutShade},
      {QLatin1String("@walnutRaised"), &kWalnutRaised},
      {QLatin1String("@walnutRaisedShade"), &kWalnutRaisedShade},
      {QLatin1String("@inset"), &kInset},
      {QLatin1String("@insetEdge"), &kInsetEdge},
      {QLatin1String("@well"), &kWell},
      {QLatin1String("@brass"), &kBrass},
      {QLatin1String("@brassLight"), &kBrassLight},
      {QLatin1String("@brassDark"), &kBrassDark},
      {QLatin1String("@ivory"), &kIvory},
      {QLatin1String("@ivorySecondary"), &kIvorySecondary},
      {QLatin1String("@ivoryDisabled"), &kIvoryDisabled},
      {QLatin1String("@silver"), &kSilver},
      {QLatin1String("@panelBlack"), &kPanelBlack},
      {QLatin1String("@chatFlash"), &kChatFlash},
  };
  // Longer names first, so that "@walnut" does not eat the start of "@walnutLight".
  std::sort(std::begin(names), std::end(names),
            [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  // The values put in hold no "@", so a later pass cannot alter them.
  for (const auto& [name, colour] : names) sheet.replace(name, Css(*colour));
  return sheet;
}

QFont PixelFont(const QString& family, int px, bool bold) {
  QFont f(family);
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

}  // namespace tabulim
