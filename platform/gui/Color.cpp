/*
 * Turns the 32-bit colour numbers into QColor and back. ColorToQColor sorts a number into one of
 * three cases: no colour, a system index looked up in a palette, or a fixed colour whose bytes are
 * taken apart. ColorToRGB goes through the same path to replace a system index with the fixed
 * value it has at that moment.
 */
#include "platform/gui/Color.h"

#include <QGuiApplication>

namespace {

// Several indices share a palette role, so this mapping can't be reversed; an index without a case
// gets the window colour.
QColor SystemQColor(std::int32_t Index, const QPalette& P)
{
    switch (Index) {
    case 0:
        return P.color(QPalette::Button); // scroll bar
    case 1:
        return P.color(QPalette::Window); // desktop
    case 2:
        return P.color(QPalette::Highlight); // active caption
    case 3:
        return P.color(QPalette::Mid); // inactive caption
    case 4:
        return P.color(QPalette::Window); // menu
    case 5:
        return P.color(QPalette::Base); // window
    case 6:
        return P.color(QPalette::Shadow); // window frame
    case 7:
        return P.color(QPalette::WindowText); // menu text
    case 8:
        return P.color(QPalette::Text); // window text
    case 9:
        return P.color(QPalette::HighlightedText); // caption text
    case 10: // active border
    case 11: // inactive border
        return P.color(QPalette::Button);
    case 12:
        return P.color(QPalette::Dark); // application work space
    case 13:
        return P.color(QPalette::Highlight);
    case 14:
        return P.color(QPalette::HighlightedText);
    case 15:
        return P.color(QPalette::Button); // button face
    case 16:
        return P.color(QPalette::Dark); // button shadow
    case 17:
        return P.color(QPalette::Disabled, QPalette::Text);
    case 18:
        return P.color(QPalette::ButtonText);
    case 19:
        return P.color(QPalette::Inactive, QPalette::WindowText);
    case 20:
        return P.color(QPalette::Light); // button highlight
    case 21:
        return P.color(QPalette::Shadow); // 3D dark shadow
    case 22:
        return P.color(QPalette::Midlight); // 3D light
    case 23:
        return P.color(QPalette::ToolTipText);
    case 24:
        return P.color(QPalette::ToolTipBase);
    default:
        return P.color(QPalette::Window);
    }
}

} // namespace

QColor ColorToQColor(TColor Color, const QPalette& Palette)
{
    // These two must be tested first: neither counts as a system colour, so their low bytes would
    // be drawn, clNone as white and clDefault as black.
    if (Color == clNone || Color == clDefault)
        return QColor(Qt::transparent);
    // The low 16 bits are the index: clBtnFace is 0x8000000F, which gives 15 and so the Button
    // role.
    if (IsSystemColor(Color))
        return SystemQColor(static_cast<std::int32_t>(static_cast<std::uint32_t>(Color) & 0xFFFF), Palette);
    const auto V = static_cast<std::uint32_t>(Color);
    // Red is the lowest byte: clMaroon, 0x000080, gives red 128, green 0, blue 0.
    return QColor(static_cast<int>(V & 0xFF), static_cast<int>((V >> 8) & 0xFF),
                  static_cast<int>((V >> 16) & 0xFF));
}

QColor ColorToQColor(TColor Color)
{
    return ColorToQColor(Color, QGuiApplication::palette());
}

TColor ColorToRGB(TColor Color)
{
    // Only system colours are converted, so clNone and clDefault come back unchanged.
    if (IsSystemColor(Color))
        return QColorToColor(ColorToQColor(Color));
    return Color;
}

TColor QColorToColor(const QColor& Color)
{
    return RGBColor(Color.red(), Color.green(), Color.blue());
}
