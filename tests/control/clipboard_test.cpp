// The control's copy commands announce the engine's formats and its window
// renders them when a reader asks; its paste command pastes them back.
#include "control_fixture.h"

#include "engine/window/clipboard/clipboard_copy.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/clipboard.h"
#include "platform/global_memory_refusal.h"
#include "platform/message_box.h"
#include "platform/window.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

class ControlClipboard : public ControlTest {
protected:
    void TearDown() override
    {
        const HWND other = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        if (OpenClipboard(other)) {
            EmptyClipboard();
            CloseClipboard();
        }
        DestroyWindow(other);
        ControlTest::TearDown();
    }
    int command(int32_t id) { return Call("Command", {VariantFromLong(id)}).lVal; }
};

TEST_F(ControlClipboard, CopyRendersOnRequestAndPasteBringsTheObjectBack)
{
    OBJHANDLE p = Polygon({{0, 0}, {100, 0}, {100, 50}});
    map_selection_Set(editing(), &p, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    command(mCmdObjectCopy);
    const UINT native = RegisterClipboardFormatA(kNativeClipboardFormat);
    EXPECT_TRUE(IsClipboardFormatAvailable(native));
    EXPECT_EQ(GetClipboardOwner(), hwnd());
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith("ObjClass:Polygon;")) << text.toStdString();
    command(mCmdObjectPaste);
    OBJHANDLE all[4] = {};
    int32_t count = 0;
    map_selection_Get(hwnd(), &count, all, 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, 0);
    EXPECT_EQ(count, 1) << "the pasted polygon is selected";
    EXPECT_NE(all[0], p);
}

// A clipboard another window holds: the engine reports it and the commands
// show the box, once each, all over the map's window (whose dialog owner,
// the control, stands in the editor's window); nothing is cut.
TEST_F(ControlClipboard, AHeldClipboardIsShownByTheCommands)
{
    OBJHANDLE p = Polygon({{0, 0}, {100, 0}, {100, 50}});
    map_selection_Set(editing(), &p, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    const HWND other = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    std::vector<MessageBoxRequest> shown;
    auto previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        shown.push_back(r);
        return IDOK;
    });
    ASSERT_TRUE(OpenClipboard(other));
    command(mCmdObjectCopy);
    command(mCmdObjectCut);
    command(mCmdObjectPaste);
    CloseClipboard();
    SetMessageBoxHook(previous);
    DestroyWindow(other);
    ASSERT_EQ(shown.size(), 3u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].text, "Another window has the clipboard open.!\n") << i;
        EXPECT_EQ(shown[i].caption, "Information !") << i;
        EXPECT_EQ(shown[i].type, UINT(MB_OK | MB_ICONINFORMATION)) << i;
        EXPECT_EQ(shown[i].owner, hwnd()) << i;
    }
    int32_t count = 0;
    map_selection_Get(hwnd(), &count, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, 0);
    EXPECT_EQ(count, 1) << "the cut deleted nothing";
}

// A text the map window cannot render for want of memory: the window shows
// why over the map's window when a reader asks, once, and the reader gets
// no text; asked again with the memory there, it gets the text.
TEST_F(ControlClipboard, ATextWithoutMemoryIsShownWhenAReaderAsks)
{
    OBJHANDLE p = Polygon({{0, 0}, {100, 0}, {100, 50}});
    map_selection_Set(editing(), &p, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    command(mCmdObjectCopy);
    std::vector<MessageBoxRequest> shown;
    auto previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        shown.push_back(r);
        return IDOK;
    });
    // The description's first block is 2,048 bytes.
    const GlobalAllocRefusal kept =
        SetGlobalAllocRefusalForTesting([](size_t bytes) { return bytes == 2048; });
    const QString none = QGuiApplication::clipboard()->text();
    SetGlobalAllocRefusalForTesting(kept);
    SetMessageBoxHook(previous);
    EXPECT_TRUE(none.isEmpty()) << none.toStdString();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Memory allocation problem.");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].type, UINT(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(shown[0].owner, hwnd());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("ObjClass:Polygon;"));
}

} // namespace
