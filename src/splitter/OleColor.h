#pragma once
// OLE colours as the control's properties hold them: &HBBGGRR, or a system colour (high bit set,
// the low byte the system colour index) taken from the widget's palette.
#include <QColor>
#include <QPalette>
#include <cstdint>

namespace vexdal {

inline constexpr std::uint32_t kSystemColorFlag = 0x80000000u;
inline constexpr std::uint32_t kColorButtonFace = 0x8000000Fu; // the control's own background
inline constexpr std::uint32_t kColor3DLight = 0x80000016u;    // the bar's background while hovered

QColor oleColorToQColor(std::uint32_t oleColor, const QPalette& palette);

} // namespace vexdal
