/*
 * Both classes push a cursor onto Qt's override stack when constructed and pop it when destroyed,
 * so nested objects must end in reverse order. shown_ keeps each pop paired with this object's own
 * push.
 */
#include "platform/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

#include <atomic>

namespace {

std::atomic<int> timesShown{0};

} // namespace

WaitCursor::WaitCursor()
{
    if (qGuiApp) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        shown_ = true;
        ++timesShown;
    }
}

WaitCursor::~WaitCursor()
{
    if (shown_ && qGuiApp)
        QGuiApplication::restoreOverrideCursor();
}

int WaitCursor::TimesShown() { return timesShown; }

bool WaitCursor::Showing()
{
    // Only the top of the stack is seen: under an arrow this is false, so a nested
    // ArrowWhileAsking pushes nothing.
    const QCursor *cursor = qGuiApp ? QGuiApplication::overrideCursor() : nullptr;
    return cursor && cursor->shape() == Qt::WaitCursor;
}

ArrowWhileAsking::ArrowWhileAsking()
{
    if (WaitCursor::Showing()) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        shown_ = true;
    }
}

ArrowWhileAsking::~ArrowWhileAsking()
{
    if (shown_ && qGuiApp)
        QGuiApplication::restoreOverrideCursor();
}
