// Input given to a widget as the window system gives it, for tests that
// work dialogs without a display of their own.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// A left-button press and release at a point of the widget.
inline void SendLeftClick(QWidget *widget, QPoint at)
{
    const QPointF local(at), global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}
