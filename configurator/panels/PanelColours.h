#pragma once
// The colours the dialogs paint their own texts in, over the skin's pictures.

#include <QColor>

namespace kestrava {

inline constexpr QColor kPanelTextColor(0xFD, 0xFD, 0xFD);
inline constexpr QColor kPanelThemeColor(0xB2, 0x51, 0x0A);

}  // namespace kestrava
