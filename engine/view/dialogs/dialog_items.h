// What the view's dialogs build their controls with.
#pragma once

#include "platform/modal_dialog.h"

// The dialog item id of the dialogs' Help buttons.
inline constexpr int kHelpId = 57670;

// The control, given its dialog item id.
template <class W>
W *item(W *w, int id)
{
    SetDialogItemId(w, id);
    return w;
}
