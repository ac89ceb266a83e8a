/*
 * Sets the position, size and parent of controls on a tool tab, and makes their captions and
 * boxes. Place does the arithmetic for new controls and boxes alike. AddCaption reads the
 * control's geometry and parent, so the control must be placed before it gets its caption.
 */
#include "editor/shell/tools/ui_builder.h"

#include "editor/shell/tools/tool_base.h"

#include "platform/text_codec.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>

namespace {

void SetParentShown(QWidget *control, QWidget *parent)
{
    // Returning early keeps a control hidden on purpose from being shown when it is only moved;
    // after setParent Qt leaves a widget hidden, hence show().
    if (control->parentWidget() == parent)
        return;
    control->setParent(parent);
    control->show();
}

} // namespace

void TUIBuilder::Place(QWidget *control, QWidget *container, int left, int top, int width, int height)
{
    if (!control)
        return;
    int x = 0;
    if (container) {
        SetParentShown(control, container);
        // In a container 200 wide with margin 8, left -60 gives x 140, and width 0 then gives 200
        // - 140 - 8 = 52.
        x = left == 0 ? Margin : left < 0 ? container->width() + left : left;
        if (width == 0)
            width = container->width() - x - Margin;
    } else {
        SetParentShown(control, tab_.data());
        if (width == 0)
            width = tab_ ? tab_->width() : control->width();
    }
    control->setGeometry(x, top, width, height > 0 ? height : control->height());
}

int TUIBuilder::RightOf(const QWidget *control) { return control->x() + control->width(); }

int TUIBuilder::Below(const QWidget *control) { return control->y() + control->height(); }

QLabel *TUIBuilder::AddCaption(const std::string &text, QWidget *control, bool above)
{
    if (!control)
        return nullptr;
    auto *label = new QLabel(FromWindows1252(text + " :"), control->parentWidget());
    label->adjustSize();
    if (above) {
        label->move(control->x(), control->y() - 16);
    } else {
        // The caption keeps its whole text: where it does not fit left of
        // the control, the control gives up its left part, its right edge
        // staying where it was.
        const int x = Margin + label->width() + 4;
        // With a label 50 wide x is 62: a control at 40 with width 100 moves to 62 with width 78,
        // its right edge still at 140, and the label lands at 8, the margin.
        if (control->x() < x) {
            const int right = control->x() + control->width();
            control->setGeometry(x, control->y(), std::max(right - x, 0), control->height());
        }
        label->move(control->x() - label->width() - 4, control->y() + control->height() / 2 - Margin);
    }
    label->show();
    return label;
}

QLabel *TUIBuilder::NewLabel(const std::string &text)
{
    auto *label = new QLabel(FromWindows1252(text + " :"), tab_.data());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

void TUIBuilder::ButtonFace(QWidget *control, bool on)
{
    QPalette palette = control->palette();
    // Both colours come from the application's palette, so switching off does not depend on what
    // the control had before.
    palette.setColor(QPalette::Base, QApplication::palette().color(on ? QPalette::Button : QPalette::Base));
    control->setPalette(palette);
}

QGroupBox *TUIBuilder::AddBox(const QString &title, int top, int width, int height)
{
    auto *box = new QGroupBox(title);
    box->resize(width, height);
    Place(box, nullptr, 0, top, width, height);
    return box;
}
