#include "platform/message_box.h"

#include "platform/hook_slot.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QMessageBox>
#include <cstdio>
#include <vector>

namespace {

HookSlot<MessageBoxHook> &currentHook()
{
    static HookSlot<MessageBoxHook> hook;
    return hook;
}

// Buttons of each MB_ type, in the order they show.
std::vector<int> buttonsOf(UINT type)
{
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int showQtBox(const MessageBoxRequest &r)
{
    QMessageBox box;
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
    for (int id : buttonsOf(r.type))
        for (const Map &m : kMap)
            if (m.id == id) {
                box.addButton(m.button);
                if (id == def)
                    box.setDefaultButton(m.button);
            }
    const int chosen = box.exec();
    for (const Map &m : kMap)
        if (m.button == chosen)
            return m.id;
    return (r.type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
}

} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) { return currentHook().Exchange(std::move(hook)); }

int DefaultMessageBoxAnswer(UINT type)
{
    const std::vector<int> buttons = buttonsOf(type);
    size_t index = (type >> 8) & 0x0F;
    return buttons[index < buttons.size() ? index : 0];
}

std::string MessageBoxLines(const std::string &text)
{
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            lines += text[i];
            continue;
        }
        lines += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return lines;
}

int MessageBoxA(HWND owner, const char *text, const char *caption, UINT type)
{
    MessageBoxRequest r{owner, text ? text : "", caption ? caption : "Error", type};
    const MessageBoxHook hook = currentHook().Get();
    if (hook)
        return hook(r);
    if (CanShowDialogs())
        return showQtBox(r);
    std::fprintf(stderr, "[message box] %s: %s\n", r.caption.c_str(), MessageBoxLines(r.text).c_str());
    return DefaultMessageBoxAnswer(type);
}
