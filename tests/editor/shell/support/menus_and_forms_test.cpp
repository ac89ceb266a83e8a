/*
 * Checks the list of recent files in a menu, the message box helpers and the popup form's two ways
 * of living. The recent file tests add paths, then compare the stored list, the menu captions and
 * the registry, which change at different moments: adding alters list and menu, while the registry
 * waits for Save. The message tests replace the real boxes by a recorder that gives a fixed
 * answer. The window tests need real Qt windows, since the result depends on which one is active
 * or on top.
 */
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/popup_form.h"
#include "editor/shell/support/recent_file_menu.h"

#include "message_hook.h"
#include "support_fixture.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

const char *const kRecent = "\\Software\\Vorn Technology\\ORVPro\\Recent";

// The menu has to be declared before the recent list, which keeps its address and is destroyed
// first. The list is built for position 1 while the menu is still empty; the constructor body then
// adds "Open" and "Exit", and the files later appear between them.
class RecentFilesTest : public SupportTest {
protected:
    RecentFilesTest()
    {
        menu.addAction("Open");
        menu.addAction("Exit");
        recent.SetKey(HKEY_CURRENT_USER, kRecent);
        recent.SetMaxFiles(6);
        recent.SetCaptionWidth(36);
    }
    QStringList Captions() const
    {
        QStringList captions;
        // A separator has no text of its own to compare, so it is shown as "-".
        for (QAction *a : menu.actions())
            captions << (a->isSeparator() ? "-" : a->text());
        return captions;
    }
    QMenu menu;
    TRecentFileMenu recent{&menu, 1};
};

TEST_F(RecentFilesTest, TheSeventhFileDropsTheOldest)
{
    // Seven files with a limit of six push out map1, the first one added. The newest stands at
    // index 0, so map2 ends at index 5.
    for (int i = 1; i <= 7; ++i)
        recent.Add("/maps/map" + std::to_string(i) + ".mpd");
    ASSERT_EQ(recent.Files().size(), 6u);
    EXPECT_EQ(recent.GetFile(0), "/maps/map7.mpd");
    EXPECT_EQ(recent.GetFile(5), "/maps/map2.mpd");
    // An index past either end gives an empty text instead of failing.
    EXPECT_EQ(recent.GetFile(6), "");
    EXPECT_EQ(recent.GetFile(-1), "");
    EXPECT_EQ(Captions(), QStringList({"Open", "/maps/map7.mpd", "/maps/map6.mpd", "/maps/map5.mpd",
                                       "/maps/map4.mpd", "/maps/map3.mpd", "/maps/map2.mpd", "-", "Exit"}));

    // A listed file moves to the top; the others keep their order.
    recent.Add("/maps/map4.mpd");
    EXPECT_EQ(recent.Files(),
              (std::vector<std::string>{"/maps/map4.mpd", "/maps/map7.mpd", "/maps/map6.mpd",
                                        "/maps/map5.mpd", "/maps/map3.mpd", "/maps/map2.mpd"}));
    // Paths are compared exactly: another case is another file.
    recent.Add("/maps/MAP4.mpd");
    // The new spelling goes on top and moves the older one down to index 1.
    EXPECT_EQ(recent.GetFile(0), "/maps/MAP4.mpd");
    EXPECT_EQ(recent.GetFile(1), "/maps/map4.mpd");
}

TEST_F(RecentFilesTest, SavedLoadedAndRemoved)
{
    const TRegLink link(HKEY_CURRENT_USER, kRecent);
    recent.Add("/a/one.mpd");
    recent.Add("/a/two & three.mpd");
    EXPECT_TRUE(link.ValueNames().empty()); // nothing written before Save
    recent.Save();
    EXPECT_EQ(link.GetString("File0", ""), "/a/two & three.mpd");
    EXPECT_EQ(link.GetString("File1", ""), "/a/one.mpd");

    QMenu other;
    other.addAction("Exit");
    // The list asks for position 1 in a menu that holds a single action, so its items follow
    // "Exit".
    TRecentFileMenu loaded(&other, 1);
    loaded.SetKey(HKEY_CURRENT_USER, kRecent);
    link.WriteInteger("File2", 5); // a value of the wrong type is skipped
    loaded.Load();
    EXPECT_EQ(loaded.Files(), (std::vector<std::string>{"/a/two & three.mpd", "/a/one.mpd"}));
    ASSERT_EQ(loaded.Items().size(), 2u);
    // Qt reads a single "&" as the mark of a shortcut key, so the caption doubles it. The stored
    // path keeps one, and opening a file has to go through FileOfItem rather than the caption.
    EXPECT_EQ(loaded.Items()[0]->text(), "/a/two && three.mpd"); // not a shortcut letter
    EXPECT_EQ(loaded.FileOfItem(loaded.Items()[1]), "/a/one.mpd");
    // An action that is not one of the file items has no path, and an empty text says so.
    EXPECT_EQ(loaded.FileOfItem(other.actions().last()), "");

    std::vector<std::string> clicked;
    // The handler gets only the clicked action and turns it back into a path through the list.
    loaded.SetClickHandler([&](QAction *item) { clicked.push_back(loaded.FileOfItem(item)); });
    loaded.Items()[1]->trigger();
    EXPECT_EQ(clicked, std::vector<std::string>{"/a/one.mpd"});

    EXPECT_FALSE(loaded.Remove("/a/missing.mpd"));
    EXPECT_TRUE(loaded.Remove("/a/two & three.mpd"));
    EXPECT_EQ(loaded.Files(), std::vector<std::string>{"/a/one.mpd"});
    EXPECT_EQ(loaded.Items().size(), 1u);
    // Unlike Add, Remove writes the registry at once: the remaining file moves up to File0, and
    // the old File1 is deleted so that a later Load does not bring it back.
    EXPECT_EQ(link.GetString("File0", ""), "/a/one.mpd");
    EXPECT_EQ(link.GetString("File1", "gone"), "gone");
}

TEST_F(RecentFilesTest, LongPathsAreShortenedInCaptions)
{
    recent.Add("/home/someone/Documents/Vorn Technology/Orvane/Projects/Parish.mpd");
    // The caption keeps 14 characters up to "someone/", then 4 for ".../" and 10 for the name, 28
    // in all. With "Documents/" it would be 38, over the width of 36.
    EXPECT_EQ(menu.actions()[1]->text().toStdString(), "/home/someone/.../Parish.mpd");
}

// The caption's width counts characters: 35 of them in 39 bytes fit 36.
TEST_F(RecentFilesTest, CaptionsCountCharactersBeyondAscii)
{
    const std::string fits = "/data/j\u00f6rg/Pl\u00e4ne/\u00dcbersicht/file.mpd";
    recent.Add(fits);
    EXPECT_EQ(menu.actions()[1]->text().toStdString(), fits);
    recent.Add("/data/j\u00f6rg/Pl\u00e4ne/\u00dcbersicht/Gemeinde/Stra\u00dfen.mpd");
    // The kept folders take 17 characters, ".../" 4 and the name 11, which makes 32. "Übersicht/"
    // would bring it to 42.
    EXPECT_EQ(menu.actions()[1]->text().toStdString(), "/data/j\u00f6rg/Pl\u00e4ne/.../Stra\u00dfen.mpd");
}

TEST(MessagesTest, KindsAndAnswers)
{
    MessageRecorder yes(IDYES);
    InfoMessage("info");
    ErrorMessage("error");
    EXPECT_TRUE(AskYesNo("sure?"));
    EXPECT_EQ(AskYesNoCancel("save?"), IDYES);
    ASSERT_EQ(yes.requests.size(), 4u);
    EXPECT_EQ(yes.requests[0].type, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(yes.requests[1].type, UINT(MB_OK | MB_ICONERROR));
    EXPECT_EQ(yes.requests[2].type, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(yes.requests[3].type, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
    // A later recorder takes over the boxes, so the first one keeps its four requests. Recorders
    // go in reverse order, each putting back the hook it found; ending them in another order would
    // leave a dead one in place.
    MessageRecorder no(IDNO);
    EXPECT_FALSE(AskYesNo("sure?"));
    MessageRecorder cancel(IDCANCEL);
    EXPECT_EQ(AskYesNoCancel("save?"), IDCANCEL);
}

// Every box stands over the window the user works in, and over a window
// that stays on top, so that it never opens hidden under that one.
TEST(MessagesTest, BoxesStandOverTheActiveWindowOrOneThatStaysOnTop)
{
    QWidget main;
    main.show();
    main.activateWindow();
    // A window system activates windows some time after the request, so the test waits before it
    // relies on the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    MessageRecorder yes(IDYES);
    InfoMessage("main");
    ASSERT_EQ(yes.requests.size(), 1u);
    EXPECT_EQ(yes.requests[0].ownerWindow, &main);

    // A tool window, as the layer properties are.
    QWidget onTop(&main, Qt::Tool | Qt::WindowStaysOnTopHint);
    onTop.show();
    onTop.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&onTop));
    InfoMessage("info");
    ErrorMessage("error");
    EXPECT_TRUE(AskYesNo("sure?"));
    EXPECT_EQ(AskYesNoCancel("save?"), IDYES);
    ASSERT_EQ(yes.requests.size(), 5u);
    // Request 0 came while main stood alone, so the check starts at 1.
    for (size_t i = 1; i < yes.requests.size(); ++i)
        EXPECT_EQ(yes.requests[i].ownerWindow, &onTop) << yes.requests[i].text;

    // Asked from the main window while the other stays on top beside it.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    InfoMessage("beside");
    // A visible window that stays on top wins even over the active one. Once it is hidden, the
    // active window is the owner again.
    EXPECT_EQ(yes.requests.back().ownerWindow, &onTop);
    onTop.hide();
    InfoMessage("alone");
    EXPECT_EQ(yes.requests.back().ownerWindow, &main);
}

TEST(PopupFormTest, OwnedWindowOrEmbeddedWidget)
{
    // The owner is declared first because the popup becomes its child: a Qt parent deletes the
    // children it still has, which must not happen to an object on the stack.
    QWidget owner;
    TPopupForm popup;
    EXPECT_TRUE(popup.isWindow());
    EXPECT_TRUE(popup.windowFlags() & Qt::WindowSystemMenuHint);
    popup.SetOwnerWindow(&owner);
    EXPECT_EQ(popup.OwnerWindow(), &owner);
    EXPECT_EQ(popup.parentWidget(), &owner);
    // Giving a QWidget a parent normally turns it into an embedded widget, so the form has to keep
    // its window flags when it gets an owner.
    EXPECT_TRUE(popup.isWindow());
    popup.show();
    EXPECT_TRUE(popup.isVisible());
    popup.close();

    QWidget host;
    TPopupForm embedded(&host);
    EXPECT_FALSE(embedded.isWindow());
    // A form built inside a host ignores the owner, or it would be torn out of its place.
    embedded.SetOwnerWindow(&owner); // stays where it is
    EXPECT_EQ(embedded.parentWidget(), &host);
}

} // namespace
