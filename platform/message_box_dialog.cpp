// The message box shown to a person: a QMessageBox with the type's icon and
// buttons.
#include "platform/dialog_presenters.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <QMessageBox>

namespace {

int showQtBox(const MessageBoxRequest &r)
{
    // Over the window it was asked for (or the dialog showing over it).
    QWidget *owner = r.ownerWindow ? r.ownerWindow : DialogOwnerFor(r.owner);
    QMessageBox box(owner);
    // Over an owner that stays on top the box does too: the window manager
    // keeps such windows above all others, their own boxes included.
    if (owner && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowTitle(FromWindows1252(r.caption));
    box.setText(FromWindows1252(MessageBoxLines(r.text)));
    static constexpr std::pair<UINT, QMessageBox::Icon> kIcons[] = {
        {MB_ICONHAND, QMessageBox::Critical},
        {MB_ICONQUESTION, QMessageBox::Question},
        {MB_ICONEXCLAMATION, QMessageBox::Warning},
        {MB_ICONINFORMATION, QMessageBox::Information}};
    for (const auto &[type, icon] : kIcons)
        if ((r.type & 0xF0) == type)
            box.setIcon(icon);
    struct Map {
        int id;
        QMessageBox::StandardButton button;
    };
    static constexpr Map kMap[] = {
        {IDOK, QMessageBox::Ok},       {IDCANCEL, QMessageBox::Cancel}, {IDABORT, QMessageBox::Abort},
        {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}, {IDYES, QMessageBox::Yes},
        {IDNO, QMessageBox::No},
    };
    const int def = DefaultMessageBoxAnswer(r.type);
    for (int id : MessageBoxButtons(r.type))
        for (const Map &m : kMap)
            if (m.id == id) {
                box.addButton(m.button);
                if (id == def)
                    box.setDefaultButton(m.button);
            }
    const ArrowWhileAsking arrow;
    const int chosen = box.exec();
    for (const Map &m : kMap)
        if (m.button == chosen)
            return m.id;
    return (r.type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
}

} // namespace

std::optional<int> PresentMessageBox(const MessageBoxRequest &request)
{
    if (!CanShowDialogs())
        return std::nullopt;
    return showQtBox(request);
}
