/*
 * Runs dialogs modally and gives callers Windows-style results, whether a person, a hook or nobody
 * answers. The overload with a window first finds the dialog an owner, then goes the common way:
 * the installed hook is asked, else the dialog's own event loop runs, else the answer is IDCANCEL.
 * Controls are found by their number, kept as the object name. The rest helps with refused fields,
 * F1, Tab stops among radio buttons, and repeated showings.
 */
#include "platform/modal_dialog.h"

#include "platform/child_window.h"
#include "platform/clipboard.h"
#include "platform/dialog_presenters.h"
#include "platform/hook_slot.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QVariant>

namespace {

HookSlot<ModalDialogHook> &currentHook()
{
    static HookSlot<ModalDialogHook> hook;
    return hook;
}

} // namespace

ModalDialogHook SetModalDialogHook(ModalDialogHook hook) { return currentHook().Exchange(std::move(hook)); }

bool CanShowDialogs()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

int RunModalDialog(QDialog &dialog, int templateId)
{
    // A copy of its own keeps the running hook alive even if it installs or removes a hook while
    // the dialog is up.
    const ModalDialogHook hook = currentHook().Get();
    int result = IDCANCEL;
    // Nothing renders clipboard data behind the dialog's back.
    const ClipboardRenderBlock block;
    if (hook)
        result = hook(dialog, templateId);
    else if (CanShowDialogs()) {
        const ArrowWhileAsking arrow;
        result = dialog.exec();
    }
    // A reject ends with 0, which becomes IDCANCEL for hooks too; accept ends with 1, the value of
    // IDOK, and passes unchanged.
    return result == QDialog::Rejected ? IDCANCEL : result;
}

QWidget *DialogOwnerFor(HWND owner)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        if (QWidget *modal = QApplication::activeModalWidget())
            return modal;
    return GetWindowDialogOwner(owner);
}

bool OwnDialogByWindow(QDialog &dialog, HWND owner)
{
    // Reparenting hides a widget, so this must come before the dialog shows; a dialog that has a
    // parent keeps it.
    if (!dialog.parentWidget())
        if (QWidget *widget = DialogOwnerFor(owner))
            // Still a window of its own (its flags are kept), now the owner's.
            dialog.setParent(widget, dialog.windowFlags() | Qt::Dialog);
    return dialog.parentWidget() != nullptr;
}

int RunModalDialog(QDialog &dialog, int templateId, HWND owner)
{
    OwnDialogByWindow(dialog, owner);
    return RunModalDialog(dialog, templateId);
}

void SetDialogItemId(QWidget *control, int id)
{
    if (control)
        control->setObjectName(QString::number(id));
}

QWidget *DialogItem(const QWidget *dialog, int id)
{
    if (!dialog)
        return nullptr;
    return dialog->findChild<QWidget *>(QString::number(id));
}

bool PresentDialogItemText(HWND window, int id, const std::string &text)
{
    // A control that is not found is null, fails each cast and gives false, as does a combo box
    // that is not editable.
    QWidget *control = DialogItem(GetWindowWidget(window), id);
    const QString value = FromWindows1252(text);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(value);
    else if (auto *list = qobject_cast<QComboBox *>(control); list && list->isEditable())
        list->setEditText(value);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(value);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(value);
    else
        return false;
    return true;
}

void HelpOnF1(QWidget *dialog, QAbstractButton *help)
{
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F1), dialog), &QShortcut::activated, help,
                     &QAbstractButton::click);
}

namespace {

// The field's property that keeps the text last refused in it.
constexpr char kRefusedText[] = "refusedText";

} // namespace

void RefuseTypedField(HWND owner, QLineEdit *field, const char *text, const char *caption)
{
    MessageBoxA(owner, text, caption, MB_OK | MB_ICONEXCLAMATION);
    FocusRefusedField(field);
}

void FocusRefusedField(QLineEdit *field)
{
    // RefusedInPlace compares with this copy, so one changed character makes the text count as
    // new.
    field->setProperty(kRefusedText, field->text());
    field->setFocus();
    field->selectAll();
}

bool RefusedInPlace(const QLineEdit *field)
{
    if (!field || !field->hasFocus())
        return false;
    // An unset property would read as an empty string and match an empty field; isValid tells
    // "never refused" from "refused while empty".
    const QVariant refused = field->property(kRefusedText);
    return refused.isValid() && refused.toString() == field->text();
}

void HelpOnF1(QWidget *dialog, std::function<void()> askHelp)
{
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F1), dialog), &QShortcut::activated, dialog,
                     std::move(askHelp));
}

void TabStopAtCheckedRadio(QButtonGroup *group)
{
    if (!group)
        return;
    // Works from the group's present state, so it may run any number of times. Only the Tab bit of
    // the policy changes: a button that took the focus by click still does.
    const auto placeStop = [group] {
        const QList<QAbstractButton *> buttons = group->buttons();
        QAbstractButton *stop = group->checkedButton();
        if (!stop && !buttons.isEmpty())
            stop = buttons.front();
        for (QAbstractButton *b : buttons)
            b->setFocusPolicy(b == stop ? Qt::FocusPolicy(b->focusPolicy() | Qt::TabFocus)
                                        : Qt::FocusPolicy(b->focusPolicy() & ~Qt::TabFocus));
    };
    placeStop();
    // A moved check signals twice, for the button losing it and for the one gaining it; the last
    // run settles the stop.
    QObject::connect(group, &QButtonGroup::buttonToggled, group, [placeStop] { placeStop(); });
}

void TabStopAtCheckedRadio(std::initializer_list<QAbstractButton *> radios)
{
    // The first button must be there, as it owns the new group; later null entries are skipped.
    if (radios.size() == 0 || !*radios.begin())
        return;
    auto *group = new QButtonGroup(*radios.begin());
    for (QAbstractButton *b : radios)
        if (b)
            group->addButton(b);
    TabStopAtCheckedRadio(group);
}

void LayOutAsNew(QDialog &dialog, bool &shownBefore)
{
    if (shownBefore) {
        // The layouts forget the sizes they keep from the last showing: their
        // items' size hints and their own geometry; without WA_Resized the
        // dialog takes the size its layout asks for, as a new one does.
        for (QWidget *widget : dialog.findChildren<QWidget *>())
            widget->updateGeometry();
        // The dialog's own layout is among these, along with those nested in its child widgets.
        for (QLayout *layout : dialog.findChildren<QLayout *>())
            layout->invalidate();
        dialog.setAttribute(Qt::WA_Resized, false);
    }
    shownBefore = true;
}
