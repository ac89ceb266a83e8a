#include "platform/system_colors.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <iterator>

namespace {

// Each colour: its fixed value, and the palette's role that gives it.
struct SystemColour {
    int index;
    COLORREF fixed;
    QPalette::ColorRole role;
};

constexpr SystemColour kColours[] = {
    {COLOR_WINDOW, RGB(255, 255, 255), QPalette::Base},
    {COLOR_WINDOWTEXT, RGB(0, 0, 0), QPalette::Text},
    {COLOR_HIGHLIGHT, RGB(0, 120, 215), QPalette::Highlight},
    {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255), QPalette::HighlightedText},
    {COLOR_BTNFACE, RGB(240, 240, 240), QPalette::Button},
    {COLOR_BTNSHADOW, RGB(160, 160, 160), QPalette::Dark},
    {COLOR_BTNTEXT, RGB(0, 0, 0), QPalette::ButtonText},
    {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255), QPalette::Light},
    {COLOR_INFOTEXT, RGB(0, 0, 0), QPalette::ToolTipText},
    {COLOR_INFOBK, RGB(255, 255, 225), QPalette::ToolTipBase},
};

COLORREF fromQt(const QColor &c) { return RGB(BYTE(c.red()), BYTE(c.green()), BYTE(c.blue())); }

} // namespace

COLORREF GetSysColor(int index)
{
    const auto colour = std::ranges::find(kColours, index, &SystemColour::index);
    if (colour == std::end(kColours))
        return RGB(0, 0, 0);
    // Without a real palette the fixed colours; no palette is built for
    // them, as drawing asks for these once or twice per object.
    const bool palette = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
                         QGuiApplication::platformName() != QLatin1String("offscreen");
    return palette ? fromQt(QGuiApplication::palette().color(colour->role)) : colour->fixed;
}
