// What the view's dialogs build their controls with: WithItemId, the Help
// buttons' id, and F1.
#pragma once

#include "platform/modal_dialog.h"

class QAbstractButton;
class QWidget;

// The dialog item id of the dialogs' Help buttons.
inline constexpr int kHelpId = 57670;

// F1, the framework's help command, clicks the dialog's Help button wherever
// the focus is in the dialog, so the key asks for the same help topic.
void HelpOnF1(QWidget *dialog, QAbstractButton *help);
