#include "platform/colour_dialog.h"

#include "platform/modal_dialog.h"
#include "platform/wait_cursor.h"

#include <QApplication>
#include <QColorDialog>

namespace {

ColourDialogHook &currentHook()
{
    static ColourDialogHook hook;
    return hook;
}

QColor qtColour(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

COLORREF colourRef(const QColor &c)
{
    return COLORREF(c.red()) | COLORREF(c.green()) << 8 | COLORREF(c.blue()) << 16;
}

} // namespace

ColourDialogHook SetColourDialogHook(ColourDialogHook hook)
{
    return std::exchange(currentHook(), std::move(hook));
}

std::optional<COLORREF> ShowColourDialog(ColourDialogRequest &request)
{
    // The dialog belongs to the user-interface thread, and so does its hook.
    if (const ColourDialogHook hook = currentHook())
        return hook(request);
    if (!CanShowDialogs())
        return std::nullopt;
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, request.custom[size_t(i)] == 0xFFFFFFFF
                                            ? QColor(Qt::white)
                                            : qtColour(request.custom[size_t(i)]));
    QWidget *parent = request.parent ? request.parent->window() : QApplication::activeWindow();
    QColorDialog dialog(qtColour(request.initial), parent);
    // Over a window kept on top (a tool window) the dialog must be kept
    // there too, or it opens behind it.
    if (parent && parent->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    const ArrowWhileAsking arrow;
    const bool chosen = dialog.exec() == QDialog::Accepted;
    for (int i = 0; i < 16; ++i)
        request.custom[size_t(i)] = colourRef(QColorDialog::customColor(i));
    if (!chosen)
        return std::nullopt;
    return colourRef(dialog.selectedColor());
}
