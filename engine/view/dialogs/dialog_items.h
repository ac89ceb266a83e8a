// What the view's dialogs build their controls with: WithItemId, HelpOnF1
// and the Help buttons' id.
#pragma once

#include "platform/modal_dialog.h"

// The dialog item id of the dialogs' Help buttons.
inline constexpr int kHelpId = 57670;
