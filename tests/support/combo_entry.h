// A text typed into an editable combo box and entered, as a user does.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

// Types text into the box's edit and presses Enter; the number of entries
// its list holds then.
inline int EntriesAfterEntering(QComboBox &box, const QString &text)
{
    QLineEdit *edit = box.lineEdit();
    if (!edit)
        return -1;
    edit->selectAll();
    edit->insert(text);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(edit, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(edit, &up);
    return box.count();
}
