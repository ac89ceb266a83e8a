/*
 * Obtains one command id from a menu, either from the installed hook or from a QMenu built by
 * walking the menu recursively. The id then goes back to the caller or on to the owner as a
 * message, depending on the flags. The position is passed to the hook alone; the QMenu opens at
 * the cursor.
 */
#include "platform/popup_menu.h"

#include "platform/hook_slot.h"
#include "platform/menu.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"
#include "platform/window.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace {

HookSlot<PopupMenuHook> &hookRef()
{
    static HookSlot<PopupMenuHook> hook;
    return hook;
}

void fill(QMenu &target, HMENU menu)
{
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            target.addSeparator();
            continue;
        }
        char text[256] = {};
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        const QString caption = FromWindows1252(text);
        if (const HMENU sub = GetSubMenu(menu, i)) {
            fill(*target.addMenu(caption), sub);
            continue;
        }
        QAction *a = target.addAction(caption);
        // The id rides in the action's data, where TrackPopupMenu reads it back after exec.
        a->setData(GetMenuItemID(menu, i));
        // Comes before setChecked, which has no effect on an action that is not checkable.
        a->setCheckable(state & MF_CHECKED);
        a->setChecked(state & MF_CHECKED);
        a->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
    }
}

} // namespace

PopupMenuHook SetPopupMenuHook(PopupMenuHook hook) { return hookRef().Exchange(std::move(hook)); }

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    if (!IsMenu(menu))
        return FALSE;
    // A local copy, so a hook that installs another one does not destroy itself while it runs.
    const PopupMenuHook hook = hookRef().Get();
    UINT picked = 0;
    if (hook) {
        picked = hook(menu, x, y);
    } else if (CanShowDialogs()) {
        QMenu shown;
        fill(shown, menu);
        if (QAction *a = shown.exec(QCursor::pos()))
            picked = a->data().toUInt();
    }
    if (flags & TPM_RETURNCMD)
        return BOOL(picked);
    if (picked && owner)
        SendMessageA(owner, WM_COMMAND, picked, 0);
    return picked ? TRUE : FALSE;
}
