// The diagnostic, debug-output and message-box sinks that tests rely on.
#include "platform/debug_output.h"
#include "platform/dialog_presenters.h"
#include "platform/diagnostics.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Sinks, InternalErrorsReachTheInstalledSink)
{
    std::vector<std::string> got;
    // The setter hands back the sink that was in place. Putting it back before the second report
    // sends "dropped" there instead of into got, and leaves no sink holding a reference to this
    // local vector.
    auto old = SetInternalErrorSink([&](std::string_view t) { got.emplace_back(t); });
    ReportInternalError("Bad object class");
    SetInternalErrorSink(std::move(old));
    ReportInternalError("dropped");
    EXPECT_EQ(got, std::vector<std::string>{"Bad object class"});
}

TEST(Sinks, DebugOutputKeepsTheLastThousand)
{
    DebugOutputClear();
    OutputDebugStringA(nullptr);
    for (int i = 0; i < 1005; ++i)
        OutputDebugStringA(std::to_string(i).c_str());
    auto lines = DebugOutputLines();
    // The texts run from "0" to "1004", 1005 in all, so keeping 1000 drops the oldest five and "5"
    // becomes the first. This is an ASSERT because front() and back() on an empty vector are
    // undefined.
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.front(), "5");
    EXPECT_EQ(lines.back(), "1004");
    DebugOutputClear();
    EXPECT_TRUE(DebugOutputLines().empty());
}

TEST(Sinks, MessageBoxHookSeesTheRequestAndAnswers)
{
    MessageBoxRequest seen{};
    auto old = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        seen = r;
        return IDNO;
    });
    EXPECT_EQ(MessageBoxA(7, "Save changes?", "", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seen.owner, 7u);
    EXPECT_EQ(seen.text, "Save changes?");
    EXPECT_EQ(seen.caption, "");
    EXPECT_EQ(seen.type, MB_YESNOCANCEL | MB_ICONQUESTION);
    // A box asked for by handle carries no widget; the call over a QWidget below is the reverse,
    // with ownerWindow set and owner 0.
    EXPECT_EQ(seen.ownerWindow, nullptr);
    // Over a window of the program's own, which has no window handle; a
    // null caption is the default's.
    QWidget window;
    EXPECT_EQ(MessageBoxOver(&window, "Gone?", nullptr, MB_OK), IDNO);
    EXPECT_EQ(seen.ownerWindow, &window);
    EXPECT_EQ(seen.owner, 0u);
    EXPECT_EQ(seen.text, "Gone?");
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_EQ(seen.type, MB_OK);
    // The hook writes to seen by reference, so it must be taken out before that local goes out of
    // scope.
    SetMessageBoxHook(std::move(old));
}

TEST(Sinks, MessageBoxesBreakLinesWhereWindowsCallersDo)
{
    struct Case {
        const char *text, *shown;
    };
    // A carriage return with a line feed after it counts as one break, and either alone is also
    // one. The order matters: "\n\r" is not a pair, so it gives two breaks.
    const Case cases[] = {
        {"Map file a.mpd could not be opened.\r\rIt is not a map.",
         "Map file a.mpd could not be opened.\n\nIt is not a map."},
        {"One.\r\nTwo.", "One.\nTwo."},
        {"One.\nTwo.", "One.\nTwo."},
        {"\r\n\r\n", "\n\n"},
        {"\n\r", "\n\n"},
        {"ends with\r", "ends with\n"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessageBoxLines(c.text), c.shown) << c.text;
}

TEST(Sinks, WithoutAHookTheDefaultButtonAnswersOffscreen)
{
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY}, // past the last button: the first
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessageBoxA(0, "text", "caption", c.type), c.answer) << c.type;
    // The GUI part's presenter shows nothing without a screen: the same.
    InstallDialogPresenters();
    for (const Case &c : cases)
        EXPECT_EQ(MessageBoxA(0, "text", "caption", c.type), c.answer) << c.type;
    // The presenters live beyond this test, so empty functions take them out again.
    SetMessageBoxPresenter({});
    SetFileDialogPresenter({});
}

// Without a hook the presenter shows the box; a hook answers before it.
TEST(Sinks, TheHookAnswersBeforeThePresenter)
{
    std::vector<std::string> presented;
    // The presenter's optional carries the button to answer with; here it is IDRETRY, which
    // differs from the hook's IDCANCEL, so the result tells which of the two answered.
    const MessageBoxPresenter previous = SetMessageBoxPresenter([&](const MessageBoxRequest &r) {
        presented.push_back(r.text);
        return std::optional<int>(IDRETRY);
    });
    EXPECT_EQ(MessageBoxA(0, "shown", "caption", MB_RETRYCANCEL), IDRETRY);
    const MessageBoxHook hook = SetMessageBoxHook([](const MessageBoxRequest &) { return IDCANCEL; });
    EXPECT_EQ(MessageBoxA(0, "hooked", "caption", MB_RETRYCANCEL), IDCANCEL);
    SetMessageBoxHook(hook);
    SetMessageBoxPresenter(previous);
    // Only "shown" is listed: the hook's answer for "hooked" kept the presenter from being called
    // at all.
    EXPECT_EQ(presented, std::vector<std::string>{"shown"});
}

} // namespace
