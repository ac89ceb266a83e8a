/*
 * Draws a button from pictures that are looked up by the button's text plus a state letter.
 * AutoLoadImages fills the pictures, CurrentImage picks one from the button's live state, and
 * paintEvent centres it over an optional bevel drawn by the style. The text is read only when
 * AutoLoadImages runs, so a later setText changes no picture until that is called again.
 */
#include "engine/view/dialogs/bitmap_push_button.h"

#include "engine/kernel/module_startup.h"
#include "platform/gdi_objects.h"
#include "platform/resources.h"
#include "platform/text_codec.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace {

QImage loadPicture(HINSTANCE module, const std::string &name)
{
    const HBITMAP bitmap = LoadBitmapA(module, name.c_str());
    if (!bitmap)
        return {};
    QImage image = GetBitmapImage(bitmap);
    // Each loaded bitmap is released here, so repeated reloads leave no handles behind.
    DeleteObject(bitmap);
    return image;
}

} // namespace

CBitmapPushButton::CBitmapPushButton(QWidget *parent) : CBitmapPushButton(QString(), parent, MapInstance()) {}

CBitmapPushButton::CBitmapPushButton(const QString &text, QWidget *parent, HINSTANCE module)
    : QAbstractButton(parent), module_(module)
{
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
}

bool CBitmapPushButton::AutoLoadImages()
{
    const std::string name = ToWindows1252(text());
    up_ = loadPicture(module_, name + "U");
    down_ = loadPicture(module_, name + "D");
    focused_ = loadPicture(module_, name + "F");
    disabled_ = loadPicture(module_, name + "X");
    update();
    // Only the up picture is required, as it sets the size: 32 by 20 with a border of 5 makes a
    // button of 42 by 30.
    if (up_.isNull())
        return false;
    setFixedSize(up_.width() + 2 * border_, up_.height() + 2 * border_);
    return true;
}

QImage CBitmapPushButton::CurrentImage() const
{
    const QImage *chosen = &up_;
    // Disabled is tested first, so it wins over pressed and focused.
    if (!isEnabled())
        chosen = &disabled_;
    else if (isDown())
        chosen = &down_;
    else if (hasFocus())
        chosen = &focused_;
    return chosen->isNull() ? up_ : *chosen;
}

QSize CBitmapPushButton::sizeHint() const
{
    // Without a picture a 16-pixel square stands in, 26 by 26 with the default border.
    if (up_.isNull())
        return {2 * border_ + 16, 2 * border_ + 16};
    return {up_.width() + 2 * border_, up_.height() + 2 * border_};
}

void CBitmapPushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (pushFrame_) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    }
    const QImage image = CurrentImage();
    if (image.isNull())
        return;
    // A pressed button's picture moves down and right by one pixel.
    const int shift = pushFrame_ && isDown() ? 1 : 0;
    painter.drawImage(QPoint((width() - image.width()) / 2 + shift, (height() - image.height()) / 2 + shift),
                      image);
}
