#include "splitter/OleColor.h"

namespace vexdal {

QColor oleColorToQColor(std::uint32_t oleColor, const QPalette& palette) {
    if ((oleColor & kSystemColorFlag) == 0)
        return QColor(int(oleColor & 0xFF), int((oleColor >> 8) & 0xFF), int((oleColor >> 16) & 0xFF));
    switch (oleColor & 0xFF) {
    case 0x05:
        return palette.color(QPalette::Base); // window
    case 0x08:
        return palette.color(QPalette::Text); // window text
    case 0x0D:
        return palette.color(QPalette::Highlight); // highlight
    case 0x0E:
        return palette.color(QPalette::HighlightedText); // highlighted text
    case 0x10:
        return palette.color(QPalette::Mid); // button shadow
    case 0x12:
        return palette.color(QPalette::ButtonText); // button text
    case 0x14:
        return palette.color(QPalette::Light); // button highlight
    case 0x15:
        return palette.color(QPalette::Shadow); // 3D dark shadow
    case 0x16:
        return palette.color(QPalette::Midlight); // 3D light
    default:
        return palette.color(QPalette::Button); // button face and the rest
    }
}

} // namespace vexdal
