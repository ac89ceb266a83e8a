// A click on an item of a list as the mouse gives it: a press and a release
// of the left button on the item, through the list's viewport, with the
// keys held (Ctrl lets a chosen item go).
#pragma once

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>

inline void ClickListItem(QListWidget *list, int row, Qt::KeyboardModifiers held = Qt::NoModifier)
{
    list->doItemsLayout();
    const QPointF at = list->visualItemRect(list->item(row)).center();
    const QPointF global = list->viewport()->mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, held);
        QApplication::sendEvent(list->viewport(), &event);
    }
}
