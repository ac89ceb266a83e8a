// A font chooser set inside a dialog of ours is a dialog of its own: left to
// itself, Escape in its fields and lists hid the font lists and left our
// dialog open, and Enter in a field did nothing. These keys are taken at
// each of its controls, before the chooser's own handling, and become the
// dialog's OK and Cancel.
#pragma once

#include <functional>

class QWidget;

// Enter (either key) calls ok, Escape calls cancel, both without modifiers;
// the filter lives as long as the chooser.
void TakeChooserKeys(QWidget *chooser, std::function<void()> ok, std::function<void()> cancel);
