#include "platform/dialog_item_text.h"

#include "platform/hook_slot.h"

namespace {

HookSlot<DialogItemTextSetter> &currentSetter()
{
    static HookSlot<DialogItemTextSetter> setter;
    return setter;
}

} // namespace

DialogItemTextSetter SetDialogItemTextSetter(DialogItemTextSetter setter)
{
    return currentSetter().Exchange(std::move(setter));
}

BOOL SetDlgItemTextA(HWND window, int id, const char *text)
{
    const DialogItemTextSetter setter = currentSetter().Get();
    return setter && setter(window, id, text ? text : "") ? TRUE : FALSE;
}
