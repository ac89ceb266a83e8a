/*
 * Answers a query from the hook if one is set, else from a modal dialog, else with nothing.
 */
#include "platform/input_box.h"

#include "platform/modal_dialog.h"
#include "platform/wait_cursor.h"

#include <QInputDialog>

namespace {

InputBoxHook &currentHook()
{
    static InputBoxHook hook;
    return hook;
}

} // namespace

InputBoxHook SetInputBoxHook(InputBoxHook hook) { return std::exchange(currentHook(), std::move(hook)); }

std::optional<std::string> InputQuery(const InputBoxRequest &request)
{
    // A copy is called, so the hook may replace itself while it runs.
    if (const InputBoxHook hook = currentHook())
        return hook(request);
    if (!CanShowDialogs())
        return std::nullopt;
    QInputDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(request.caption));
    dialog.setLabelText(QString::fromStdString(request.prompt));
    dialog.setTextValue(QString::fromStdString(request.text));
    const ArrowWhileAsking arrow;
    // Accepting an empty text gives an empty string, distinct from the nullopt of a cancel.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}
