/*
 * Opens the platform's colour dialog with colours cut to their low 24 bits, and turns left presses
 * on a watched widget into a callback.
 */
#include "editor/tools/colour_choice.h"

#include "platform/colour_dialog.h"

#include <QEvent>
#include <QMouseEvent>
#include <array>
#include <utility>

std::optional<int32_t> ChooseColour(int32_t initial)
{
    // The custom colours the user left in the dialog, empty slots at first.
    static std::array<COLORREF, 16> custom = [] {
        std::array<COLORREF, 16> empty{};
        empty.fill(0xFFFFFFFF);
        return empty;
    }();
    ColourDialogRequest request;
    request.initial = COLORREF(initial) & 0x00FFFFFF;
    request.custom = custom;
    const std::optional<COLORREF> chosen = ShowColourDialog(request);
    // Taken back before the test for a cancel, so what the request holds then is kept whether or
    // not a colour was chosen.
    custom = request.custom;
    if (!chosen)
        return std::nullopt;
    return int32_t(*chosen & 0x00FFFFFF);
}

TColourClickFilter::TColourClickFilter(QObject *watched, std::function<void()> onClick)
    : QObject(watched), onClick_(std::move(onClick))
{
    watched->installEventFilter(this);
}

bool TColourClickFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (onClick_)
            onClick_();
        // The press is consumed even when no callback is set, so the widget itself does not see
        // it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
