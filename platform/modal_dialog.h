// Modal dialogs. Every modal dialog of the engine runs through
// RunModalDialog, behind one hook that tests (and any caller that must not
// block) set to fill in fields and answer in place of a person. Without a
// hook the dialog runs its own event loop when a screen is there; otherwise
// (offscreen, no application) it is cancelled at once.
//
// Dialog controls carry their numeric identifier as object name, so a hook
// finds them with DialogItem as a dialog procedure would with GetDlgItem.
#pragma once

#include "platform/types.h"

#include <functional>
#include <initializer_list>

class QAbstractButton;
class QButtonGroup;
class QDialog;
class QLineEdit;
class QWidget;

// The hook sees the dialog, already built and filled, and its template
// number; it returns the dialog's result (IDOK, IDCANCEL or a dialog's own
// code). It may change fields or click buttons first.
using ModalDialogHook = std::function<int(QDialog &dialog, int templateId)>;
// Installs a hook (an empty one removes it); returns the previous hook.
ModalDialogHook SetModalDialogHook(ModalDialogHook hook);

// Shows the dialog modally and returns its result: the code it was ended
// with (QDialog::done), where a plain reject (0) counts as IDCANCEL.
int RunModalDialog(QDialog &dialog, int templateId);
// The same for a dialog asked for a window: one made without a parent
// stands over the window's dialog owner (a window of its own, kept above
// the owner's and centred on it) before it shows.
int RunModalDialog(QDialog &dialog, int templateId, HWND owner);
// Makes the dialog, when it has no parent yet, a window owned by
// DialogOwnerFor(owner); true when it has an owner then.
bool OwnDialogByWindow(QDialog &dialog, HWND owner);
// The widget a modal dialog or box asked for the window stands over: the
// modal dialog already showing (the only window that takes input then),
// else the window's dialog owner; null for neither.
QWidget *DialogOwnerFor(HWND owner);

// Names a control by its identifier.
void SetDialogItemId(QWidget *control, int id);

// The control, given its dialog item id: a dialog's controls are made and
// numbered in one expression.
template <class W>
W *WithItemId(W *control, int id)
{
    SetDialogItemId(control, id);
    return control;
}
// The control of that identifier inside the dialog, or null.
QWidget *DialogItem(const QWidget *dialog, int id);
template <class W>
W *DialogItemAs(const QWidget *dialog, int id)
{
    return dynamic_cast<W *>(DialogItem(dialog, id));
}

// A dialog made once and shown many times calls this before each showing,
// with a flag of its own that starts false: each showing after the first is
// then sized and centred for what the dialog holds now, as a new dialog's
// first showing is. Left alone, its layouts would keep the sizes of the last
// showing (a group hidden since, a shorter text) and only ever grow it, and
// it would be placed for the last showing's size before it grows to this
// one's, off its centre.
void LayOutAsNew(QDialog &dialog, bool &shownBefore);

// True when a dialog can be shown to a person: a widget application on a
// real screen (not offscreen or minimal).
bool CanShowDialogs();

// F1, the help command, asks for the dialog's help wherever the focus is in
// the dialog: by clicking its Help button, or by the call given.
void HelpOnF1(QWidget *dialog, QAbstractButton *help);
void HelpOnF1(QWidget *dialog, std::function<void()> askHelp);

// Refuses a typed field: a box with the text and caption (exclamation, owned
// by owner), then the field takes the focus with its text chosen, for the
// user to correct it.
void RefuseTypedField(HWND owner, QLineEdit *field, const char *text, const char *caption);
// The same after a refusal told by a box of its own: the field takes the
// focus with its text chosen.
void FocusRefusedField(QLineEdit *field);
// Whether the field, still holding the focus, holds the very text it was last
// refused for: Enter refuses a field that works when it is left and then
// presses the dialog's default button, whose check of the same text is no
// second refusal (the dialog stays, on the field, without another box).
bool RefusedInPlace(const QLineEdit *field);

// A group of radio buttons is one Tab stop, entered at its checked button
// (at its first when none is checked), wherever the check moves: the other
// buttons of the group take no Tab focus. The arrow keys move within it.
void TabStopAtCheckedRadio(QButtonGroup *group);
// The same for radio buttons in no group yet: they become one exclusive
// group (an object of the first button's) with that one Tab stop.
void TabStopAtCheckedRadio(std::initializer_list<QAbstractButton *> radios);
