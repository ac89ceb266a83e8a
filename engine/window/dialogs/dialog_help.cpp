/*
 * Turns a plain F1 press into a help request for a window.
 */
#include "engine/window/dialogs/dialog_help.h"

#include "engine/kernel/map_notifications.h"

#include <QKeyEvent>

bool AskHelpOnF1(QKeyEvent *event, HWND window, int32_t topic)
{
    // Shift+F1 also ends here, its event left untouched for the caller.
    if (event->key() != Qt::Key_F1 || event->modifiers() != Qt::NoModifier)
        return false;
    GormF1Help(window, topic);
    event->accept();
    return true;
}
