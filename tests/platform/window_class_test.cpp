/*
 * Checks that windows can be found by a class name given to them after creation, and that the
 * debug viewer can be reached that way. A name set with SetWindowClassName is found by FindWindowA
 * until the window is renamed or destroyed. The viewer turns a text message into a line of the
 * debug output, which is cleared beforehand so that lines from elsewhere do not count.
 */
#include "platform/window_class.h"

#include "platform/debug_output.h"
#include "platform/debug_viewer_window.h"
#include "platform/window.h"

#include <gtest/gtest.h>

namespace {

HWND plainWindow()
{
    return CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
}

TEST(WindowClass, FindByClassNameWhileTheWindowLives)
{
    const HWND a = plainWindow(), b = plainWindow();
    EXPECT_EQ(FindWindowA("TestClassA", nullptr), 0u);
    ASSERT_TRUE(SetWindowClassName(a, "TestClassA"));
    ASSERT_TRUE(SetWindowClassName(b, "TestClassB"));
    EXPECT_EQ(FindWindowA("testclassa", nullptr), a) << "class names compare without case";
    EXPECT_EQ(FindWindowA("TestClassB", nullptr), b);
    EXPECT_EQ(FindWindowA("TestClassA", "a title"), 0u) << "records have no titles";

    // A window has one class name at a time: a new one replaces the old.
    ASSERT_TRUE(SetWindowClassName(a, "Renamed"));
    EXPECT_EQ(FindWindowA("TestClassA", nullptr), 0u);
    DestroyWindow(a);
    EXPECT_EQ(FindWindowA("Renamed", nullptr), 0u) << "a destroyed window is not found";
    DestroyWindow(b);
}

TEST(WindowClass, RefusesBadArguments)
{
    const HWND w = plainWindow();
    EXPECT_FALSE(SetWindowClassName(0, "X"));
    EXPECT_FALSE(SetWindowClassName(w, ""));
    EXPECT_FALSE(SetWindowClassName(w, nullptr));
    EXPECT_EQ(FindWindowA(nullptr, nullptr), 0u);
    DestroyWindow(w);
}

TEST(DebugViewerWindow, PassesTextsToTheDebugOutput)
{
    const HWND viewer = CreateDebugViewerWindow();
    ASSERT_NE(viewer, 0u);
    EXPECT_EQ(FindWindowA("DBWin", nullptr), viewer);
    DebugOutputClear();
    const char text[] = "fn: something\n";
    // The text travels as a bare pointer, which works because SendMessageA returns only after the
    // window has handled it.
    EXPECT_EQ(SendMessageA(viewer, DEBUG_VIEWER_TEXT_MESSAGE, 0, reinterpret_cast<LPARAM>(text)), 1);
    EXPECT_EQ(SendMessageA(viewer, DEBUG_VIEWER_TEXT_MESSAGE, 0, 0), 0) << "no text, nothing shown";
    ASSERT_EQ(DebugOutputLines().size(), 1u);
    EXPECT_EQ(DebugOutputLines()[0], text);
    DestroyWindow(viewer);
}

} // namespace
