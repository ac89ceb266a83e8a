#include "platform/colour_dialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QGuiApplication>
#include <mutex>

namespace {

std::mutex &hookMutex()
{
    static std::mutex m;
    return m;
}

ColourDialogHook &currentHook()
{
    static ColourDialogHook hook;
    return hook;
}

bool canShowWidgets()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

QColor qtColour(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

COLORREF colourRef(const QColor &c)
{
    return COLORREF(c.red()) | COLORREF(c.green()) << 8 | COLORREF(c.blue()) << 16;
}

} // namespace

ColourDialogHook SetColourDialogHook(ColourDialogHook hook)
{
    std::lock_guard lock(hookMutex());
    std::swap(currentHook(), hook);
    return hook;
}

std::optional<COLORREF> ShowColourDialog(ColourDialogRequest &request)
{
    ColourDialogHook hook;
    {
        std::lock_guard lock(hookMutex());
        hook = currentHook();
    }
    if (hook)
        return hook(request);
    if (!canShowWidgets())
        return std::nullopt;
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, request.custom[size_t(i)] == 0xFFFFFFFF
                                            ? QColor(Qt::white)
                                            : qtColour(request.custom[size_t(i)]));
    QColorDialog dialog(qtColour(request.initial));
    const bool chosen = dialog.exec() == QDialog::Accepted;
    for (int i = 0; i < 16; ++i)
        request.custom[size_t(i)] = colourRef(QColorDialog::customColor(i));
    if (!chosen)
        return std::nullopt;
    return colourRef(dialog.selectedColor());
}
