/*
 * Passes a help identifier to the map window and returns 1 whatever the window answers.
 */
#include "engine/kernel/map_notifications.h"

#include "engine/kernel/window_record.h"

int GormF1Help(HWND window, int32_t helpId)
{
    SendMessage(window, MAPN_HELP, 0, LPARAM(helpId));
    return 1;
}
