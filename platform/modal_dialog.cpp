#include "platform/modal_dialog.h"

#include "platform/clipboard.h"
#include "platform/hook_slot.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>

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
    const ModalDialogHook hook = currentHook().Get();
    int result = IDCANCEL;
    // Nothing renders clipboard data behind the dialog's back.
    const ClipboardRenderBlock block;
    if (hook)
        result = hook(dialog, templateId);
    else if (CanShowDialogs())
        result = dialog.exec();
    return result == QDialog::Rejected ? IDCANCEL : result;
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
