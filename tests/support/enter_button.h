// The button that Enter presses in a dialog, from where the focus is when
// it opens: a focused push button that takes Enter itself (auto-default),
// else the dialog's default button, which a dialog without one of its own
// picks when shown (the first push button after the focus).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>

// Shows the dialog, makes it active, and gives the button that Enter
// presses from the focus; null when none would be pressed.
inline QPushButton *ButtonEnterPresses(QDialog &dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto *focused = qobject_cast<QPushButton *>(dialog.focusWidget());
    if (focused && (focused->autoDefault() || focused->isDefault()))
        return focused;
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->isDefault() && b->isVisible() && b->isEnabled())
            return b;
    return nullptr;
}

// The dialog item id of the button that Enter presses; 0 for none.
inline int ItemEnterPresses(QDialog &dialog)
{
    const QPushButton *b = ButtonEnterPresses(dialog);
    return b ? b->objectName().toInt() : 0;
}
