/*
 * Passes a message box request to whoever can answer it. Both entry points build a
 * MessageBoxRequest for askBox, which tries the hook, then the presenter, and at last prints the
 * text and picks the default button. A counter is held up meanwhile, so code running inside a hook
 * or presenter sees MessageBoxShowing return true.
 */
#include "platform/message_box.h"

#include "platform/hook_slot.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace {

HookSlot<MessageBoxHook> &currentHook()
{
    static HookSlot<MessageBoxHook> hook;
    return hook;
}

HookSlot<MessageBoxPresenter> &currentPresenter()
{
    static HookSlot<MessageBoxPresenter> presenter;
    return presenter;
}

int g_boxesOpen = 0;

// Counts a box open for as long as it is.
class BoxOpen {
public:
    BoxOpen() { ++g_boxesOpen; }
    ~BoxOpen() { --g_boxesOpen; }
    BoxOpen(const BoxOpen &) = delete;
    BoxOpen &operator=(const BoxOpen &) = delete;
};

} // namespace

bool MessageBoxShowing() { return g_boxesOpen > 0; }

std::vector<int> MessageBoxButtons(UINT type)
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

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) { return currentHook().Exchange(std::move(hook)); }

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    return currentPresenter().Exchange(std::move(presenter));
}

int DefaultMessageBoxAnswer(UINT type)
{
    const std::vector<int> buttons = MessageBoxButtons(type);
    // Bits 8 to 11 count the default button from 0: MB_YESNO with MB_DEFBUTTON2 gives 1, so IDNO.
    // An index past the last button falls back to the first.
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
        // Swallows the second half of a pair: "a\r\nb" gets one break, "a\r\rb" two.
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return lines;
}

namespace {

int askBox(const MessageBoxRequest &r)
{
    // A local copy, so the function stays alive even if it installs another hook while running.
    const MessageBoxHook hook = currentHook().Get();
    const BoxOpen open;
    if (hook)
        return hook(r);
    if (const MessageBoxPresenter presenter = currentPresenter().Get())
        if (const std::optional<int> answer = presenter(r))
            return *answer;
    std::fprintf(stderr, "[message box] %s: %s\n", r.caption.c_str(), MessageBoxLines(r.text).c_str());
    return DefaultMessageBoxAnswer(r.type);
}

} // namespace

int MessageBoxA(HWND owner, const char *text, const char *caption, UINT type)
{
    return askBox({owner, text ? text : "", caption ? caption : "Error", type, nullptr});
}

int MessageBoxOver(QWidget *owner, const char *text, const char *caption, UINT type)
{
    return askBox({0, text ? text : "", caption ? caption : "Error", type, owner});
}
