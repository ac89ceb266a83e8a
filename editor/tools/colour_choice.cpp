#include "editor/tools/colour_choice.h"

#include "platform/modal_dialog.h"

#include <QColorDialog>
#include <QEvent>
#include <QMouseEvent>
#include <utility>

namespace {

TColourChooser &Chooser()
{
    static TColourChooser chooser;
    return chooser;
}

} // namespace

TColourChooser SetColourChooser(TColourChooser chooser)
{
    return std::exchange(Chooser(), std::move(chooser));
}

std::optional<int32_t> ChooseColour(int32_t initial)
{
    if (Chooser())
        return Chooser()(initial);
    if (!CanShowDialogs())
        return std::nullopt;
    const QColor chosen =
        QColorDialog::getColor(QColor(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF));
    if (!chosen.isValid())
        return std::nullopt;
    return int32_t(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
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
        return true;
    }
    return QObject::eventFilter(watched, event);
}
