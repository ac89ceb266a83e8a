// Where the engine's wizards appear: the presentation wizards and the
// projection wizard share one stored rectangle, so that each page opens where
// the user left the last one.
#pragma once

#include "platform/types.h"

class QWidget;

// The registry value (below the presentations' key) that places the
// wizard's dialogs.
inline constexpr char kWizardRectValue[] = "Wizard rectangle";

// The rectangle of "Wizard rectangle" when it holds exactly 16 bytes of a
// non-empty rectangle; false otherwise.
bool WizardRectGet(RECT *rect);

extern "C" {

// Moves the dialog to the stored rectangle's corner when that corner lies
// on a screen; 1 when moved.
int WizardWindowPlace(QWidget *dialog);
// From now on the dialog stores its rectangle (left, top, right, bottom of
// its geometry) as "Wizard rectangle" whenever it is hidden after showing.
void WizardRectStoreOnClose(QWidget *dialog);

} // extern "C"
