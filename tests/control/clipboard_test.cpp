// The control's copy commands announce the engine's formats and its window
// renders them when a reader asks; its paste command pastes them back.
#include "control_fixture.h"

#include "engine/window/clipboard/clipboard_copy.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/clipboard.h"
#include "platform/global_memory_refusal.h"
#include "platform/message_box.h"
#include "platform/window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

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

// A paste keeps every object's handle: a host holds handles, and had the
// paste renumbered the store to close its holes, an old handle would name
// another object (a write through it changing that one) or none.
TEST_F(ControlClipboard, APasteKeepsTheHandlesOfTheMapsObjects)
{
    const std::vector<OBJHANDLE> gone = {Polygon({{0, 0}, {100, 0}, {100, 50}}),
                                         Polygon({{0, 0}, {200, 0}, {200, 50}}),
                                         Polygon({{0, 0}, {300, 0}, {300, 50}})};
    const OBJHANDLE kept = Polygon({{1000, 1000}, {1300, 1000}, {1300, 1500}});
    const OBJHANDLE last = Polyline({{5000, 5000}, {6000, 6000}});
    map_objects_Delete(editing(), gone.data(), int32_t(gone.size()), 0);
    map_selection_Set(editing(), &kept, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    command(mCmdObjectCopy);
    ctl->wndRes()->flags &= uint16_t(~WNDRES_MODIFIED);
    command(mCmdObjectPaste);
    int32_t count = 0;
    OBJHANDLE pasted = 0;
    map_selection_Get(hwnd(), &count, &pasted, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, 0);
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(ctl->wndRes()->flags & WNDRES_MODIFIED);

    OBJectKernel *kernel = ctl->wndRes()->kernel;
    auto bound = [&](OBJHANDLE h) {
        MAP_COORDRECT r{};
        map_object_boundrect_Get(hwnd(), h, &r);
        return std::vector<int32_t>{r.x1, r.y1, r.x2, r.y2};
    };
    EXPECT_EQ(GetOBJectClassID(kernel, kept), CLASS_POLYGON);
    EXPECT_EQ(bound(kept), (std::vector<int32_t>{1000, 1000, 1300, 1500}));
    EXPECT_EQ(GetOBJectClassID(kernel, last), CLASS_POLYLINE);
    EXPECT_EQ(bound(last), (std::vector<int32_t>{5000, 5000, 6000, 6000}));
    // A write through the old handle reaches the object it named, and a
    // new object takes a handle of its own.
    const OBJHANDLE made = Polygon({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_NE(made, last);
    EXPECT_NE(made, kept);
    ASSERT_EQ(map_objects_Move(editing(), &last, 1, 10, 20, 0), 1);
    EXPECT_EQ(bound(last), (std::vector<int32_t>{5010, 5020, 6010, 6020}));
    EXPECT_EQ(bound(kept), (std::vector<int32_t>{1000, 1000, 1300, 1500}));
    EXPECT_EQ(bound(pasted), (std::vector<int32_t>{1000, 1000, 1300, 1500}));
}

// A copy still to be rendered goes with its document: opening another one
// into the control, or closing it, first puts the copy's formats on the
// clipboard, so a paste gives what was copied, never the objects of the
// next document under the copied handles.
TEST_F(ControlClipboard, ACopyOutlivesTheDocumentItWasTakenFrom)
{
    QTemporaryDir dir;
    const std::string other = (dir.path() + "/other.mpd").toStdString();
    const OBJHANDLE stranger = Polyline({{7000, 7000}, {9000, 9500}});
    ASSERT_NE(stranger, 0u);
    ASSERT_EQ(Call("Save", {VariantFromString(other)}).lVal, 1);
    map_objects_Delete(editing(), &stranger, 1, 0);
    const std::vector<std::string> ways = {"Open", "Close"};
    for (const std::string &way : ways) {
        OBJHANDLE p = Polygon({{0, 0}, {100, 0}, {100, 50}});
        map_selection_Set(editing(), &p, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0);
        command(mCmdObjectCopy);
        if (way == "Open")
            ASSERT_EQ(Call("Open", {VariantFromString(other)}).lVal, 1);
        else
            ASSERT_EQ(Call("Close").lVal, 1);
        const QString text = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(text.startsWith("ObjClass:Polygon;")) << way << ": " << text.toStdString();
        command(mCmdObjectPaste);
        OBJHANDLE pasted = 0;
        int32_t count = 0;
        map_selection_Get(hwnd(), &count, &pasted, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, 0);
        ASSERT_EQ(count, 1) << way;
        MAP_COORDRECT r{};
        map_object_boundrect_Get(hwnd(), pasted, &r);
        EXPECT_EQ((std::vector<int32_t>{r.x1, r.y1, r.x2, r.y2}), (std::vector<int32_t>{0, 0, 100, 50}))
            << way;
        EXPECT_EQ(GetOBJectClassID(ctl->wndRes()->kernel, pasted), CLASS_POLYGON) << way;
    }
}

} // namespace
