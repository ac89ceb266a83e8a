/*
 * Passes the outcome through, so a caller can warn and return in one expression.
 */
#include "engine/kernel/dialogs/settings_not_kept.h"

#include "platform/message_box.h"

bool TellIfSettingsNotKept(bool kept, HWND owner, const char *caption)
{
    if (!kept)
        MessageBoxA(owner, kSettingsNotKept, caption, MB_OK | MB_ICONEXCLAMATION);
    return kept;
}
