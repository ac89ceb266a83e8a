/*
 * Checks the browser that walks from one kernel object to the next along their references. Most
 * tests drive ObjectBrowserModel directly and compare the text of its panes; the last two open the
 * real dialog through OBJectWalk, with a modal-dialog hook acting as the user. A model must first
 * be opened on an object, and a reference row must be selected before it can be followed or the
 * tree shown. Both steps add to the history: GoBack takes back a followed reference, and
 * ShowReferenceList drops the step of the tree. The kernel, the window and the starting objects
 * come from the shared fixture.
 */
#include "engine/kernel/dialogs/object_browser.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/visible_error.h"
#include "platform/modal_dialog.h"
#include "tests/engine/kernel/docmodel_fixture.h"

#include <QDialog>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>

namespace {

// Eight upper-case digits padded with zeros, so 0x1A gives "0000001A". The browser's lines spell
// handles the same way, which lets the tests search for them as text.
std::string hex8(OBJHANDLE h)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08X", h);
    return b;
}

class ObjectBrowserTest : public docmodeltest::DocModelTest {
protected:
    // A reference line ends with the handle it points to, so the end of the text is enough to find
    // it. The first match wins when several slots lead to the same object, and -1 means there is
    // none; callers that index with the result must rule that out first.
    int rowOf(const ObjectBrowserModel &m, OBJHANDLE target)
    {
        for (size_t i = 0; i < m.ReferenceLines().size(); ++i)
            if (m.ReferenceLines()[i].text.ends_with(hex8(target)))
                return int(i);
        return -1;
    }
};

// The box goes to the way of showing it that the floor above enters.
TEST_F(ObjectBrowserTest, WithoutAStartObjectTheInternalErrorBoxShowsAndNothingOpens)
{
    EnableInternalErrorMessages();
    // The previous way of showing the box is kept and put back as soon as Open has returned, so
    // the replacement serves this one call.
    const InternalErrorBoxShow previous =
        SetInternalErrorBoxShow([](HWND owner, const FailureReport &r) { ShowFailure(owner, r); });
    ObjectBrowserModel m(kernel);
    EXPECT_FALSE(m.Open(0));
    SetInternalErrorBoxShow(previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No object to start walk");
    EXPECT_EQ(OBJectWalk(kernel, window, 0), 0);
}

TEST_F(ObjectBrowserTest, PanesShowHandleClassInformationReferencesAndData)
{
    const OBJHANDLE line = makeObject(layer0);
    ObjectBrowserModel m(kernel);
    ASSERT_TRUE(m.Open(line));
    char handleText[32];
    std::snprintf(handleText, sizeof handleText, "%08X (%10u)", line, line);
    EXPECT_EQ(m.HandleText(), handleText);
    EXPECT_EQ(m.ClassText().substr(0, 6), "0009: ") << m.ClassText();
    EXPECT_NE(m.ClassText().find("<Polyline>"), std::string::npos) << m.ClassText();

    const std::vector<std::string> &info = m.InfoLines();
    // This also protects the subtraction below: with fewer than ten lines, size() - 10 would wrap
    // round to a huge index.
    ASSERT_GT(info.size(), 10u) << "the class procedure's own lines come first";
    EXPECT_EQ(info[0], "-- GRAPHICAL OBJECT INFORMATIONS -----------");
    // The kernel's block is always the last ten lines, while the number of class lines before it
    // varies, so it is counted from the end: heading at k, class heading at k + 5, totals at k +
    // 9.
    const size_t k = info.size() - 10;
    EXPECT_EQ(info[k], "-- KERNEL OBJECT INFORMATIONS: --");
    const OBJectHead *head = HeadLock(kernel, line);
    char expect[96];
    std::snprintf(expect, sizeof expect, "Flags / Size: \t%04X / %08X", head->flags, head->size);
    EXPECT_EQ(info[k + 1], expect);
    std::snprintf(expect, sizeof expect, "Ref. From / To: \t%4u / %4u", head->refsHeld, head->refsIncoming);
    EXPECT_EQ(info[k + 2], expect);
    EXPECT_EQ(info[k + 5], "-- KERNEL CLASS  INFORMATIONS: --");
    std::snprintf(expect, sizeof expect, "OBJects - All / Deleted: \t%6li / %6li", long(kernel->objects),
                  long(kernel->deleted));
    EXPECT_EQ(info.back(), expect);

    // The member's link to its layer runs backwards.
    const int row = rowOf(m, layer0);
    ASSERT_GE(row, 0);
    char refLine[64];
    std::snprintf(refLine, sizeof refLine, "%4X: <<Layer>> <- %08X", unsigned(REF_LAYER_BACK), layer0);
    EXPECT_EQ(m.ReferenceLines()[size_t(row)].text, refLine);

    // Data words: four a line, each line headed by its position.
    EXPECT_EQ(m.DataCaption(), std::string("Data:"));
    m.ShowStructFields(true);
    EXPECT_EQ(m.DataCaption(), std::string("Structure Fields:"));
    // The fixed fields lie between the object's head and its references. A line covers eight bytes
    // and a remainder takes a line of its own, so 12 bytes give (12 + 7) / 8 = 2 lines.
    const uint32_t fixedBytes = head->refOffset - OBJ_HEAD_SIZE;
    ASSERT_EQ(m.DataLines().size(), (fixedBytes + 7) / 8);
    EXPECT_EQ(m.DataLines()[0].substr(0, 5), "0000:");
    // The heading "0000:" takes five characters, and each of the four words a space and four
    // digits, which makes 25. The second line is headed 0008 because positions count bytes, not
    // words.
    EXPECT_EQ(m.DataLines()[0].size(), 5u + 4 * 5) << m.DataLines()[0];
    if (m.DataLines().size() > 1) {
        EXPECT_EQ(m.DataLines()[1].substr(0, 5), "0008:");
    }
}

TEST_F(ObjectBrowserTest, TheUndoListShowsItsSelectionThenTheGraphicalLinesOfANonList)
{
    ObjectBrowserModel m(kernel);
    ASSERT_TRUE(m.Open(undo));
    const std::vector<std::string> &info = m.InfoLines();
    // One selection line, the graphical heading, the rectangle, the flags and an empty line make
    // five, and the kernel's ten follow.
    ASSERT_EQ(info.size(), 15u);
    EXPECT_EQ(info[0], "Selected OBJect / point: \tFFFFFFFF (   -1) / (2147483647,2147483647)");
    EXPECT_EQ(info[1], "-- GRAPHICAL OBJECT INFORMATIONS -----------");
    // Finding the text at position 0 is a test for a prefix; the numbers of the rectangle are left
    // open.
    EXPECT_EQ(info[2].rfind("Bound.Rect: \t\t", 0), 0u) << info[2];
    EXPECT_EQ(info[3], "Graph. Flags:\t\t   7");
    EXPECT_EQ(info[4], "") << "no list lines: the Undo list has no list bit";
    EXPECT_EQ(info[5], "-- KERNEL OBJECT INFORMATIONS: --");
}

TEST_F(ObjectBrowserTest, AClassWithoutAProcedureShowsOnlyTheKernelLines)
{
    ASSERT_NE(RegisterOBJectClass(0x0077, 12, 2, 6, nullptr, nullptr, 0, "Bare"), 0);
    const OBJHANDLE bare = CreateOBJect(kernel, 0x0077);
    ASSERT_NE(bare, 0u);
    // Words are shown low byte first: 01 02 reads as 0201, 03 04 as 0403, and the single 05 is
    // filled up to 0005.
    uint8_t bytes[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    ASSERT_NE(ReSizeOBJectData(kernel, bare, sizeof bytes), 0u);
    TransferOBJectData(kernel, bare, bytes, sizeof bytes, 1);
    ObjectBrowserModel m(kernel);
    ASSERT_TRUE(m.Open(bare));
    // With no class procedure to add lines, the kernel's block starts at index 0 instead of behind
    // others.
    ASSERT_EQ(m.InfoLines().size(), 10u);
    EXPECT_EQ(m.InfoLines()[0], "-- KERNEL OBJECT INFORMATIONS: --");
    EXPECT_EQ(m.InfoLines()[5], "-- KERNEL CLASS  INFORMATIONS: --");
    EXPECT_EQ(m.InfoLines()[6], "Instances - All / Deleted: \t     1 /      0");
    EXPECT_TRUE(m.ReferenceLines().empty());
    ASSERT_EQ(m.DataLines().size(), 1u);
    EXPECT_EQ(m.DataLines()[0], "0000: 0201 0403 0005") << "a last odd byte is a word of its own";
}

TEST_F(ObjectBrowserTest, GoToFollowsAReferenceAndGoBackReturnsToTheSlotFollowed)
{
    const OBJHANDLE line = makeObject(layer0);
    ObjectBrowserModel m(kernel);
    ASSERT_TRUE(m.Open(line));
    EXPECT_FALSE(m.CanGoTo());
    EXPECT_FALSE(m.CanGoBack());
    const int row = rowOf(m, layer0);
    m.SelectRow(row);
    ASSERT_TRUE(m.CanGoTo());
    ASSERT_TRUE(m.GoTo());
    EXPECT_EQ(m.Current(), layer0);
    ASSERT_EQ(m.History().size(), 1u);
    EXPECT_EQ(m.History()[0].object, line);
    // In the layer's list, its first reference with the id just followed.
    int32_t pos = -1;
    // The row's data holds the slot position, so it can be compared with what the kernel finds for
    // the same id. If the layer has no such reference, no row may be selected.
    if (GetReference(kernel, layer0, REF_LAYER_BACK, &pos)) {
        ASSERT_GE(m.SelectedRow(), 0);
        EXPECT_EQ(int32_t(m.ReferenceLines()[size_t(m.SelectedRow())].data), pos);
    } else {
        EXPECT_EQ(m.SelectedRow(), -1);
    }
    EXPECT_TRUE(m.CanGoBack());
    ASSERT_TRUE(m.GoBack());
    EXPECT_EQ(m.Current(), line);
    EXPECT_EQ(m.SelectedRow(), row) << "the slot that was followed";
    EXPECT_TRUE(m.History().empty());
    EXPECT_FALSE(m.GoBack());
}

TEST_F(ObjectBrowserTest, TheHistoryKeepsFortySteps)
{
    const OBJHANDLE line = makeObject(layer0);
    ObjectBrowserModel m(kernel);
    ASSERT_TRUE(m.Open(line));
    // The walk goes back and forth between the line and its layer, 45 steps in all, five more than
    // the history holds. Every step must still succeed when the history is full.
    for (int i = 0; i < 45; ++i) {
        const OBJHANDLE other = m.Current() == line ? layer0 : line;
        m.SelectRow(rowOf(m, other));
        ASSERT_TRUE(m.GoTo()) << i;
        EXPECT_EQ(m.Current(), other);
    }
    EXPECT_EQ(m.History().size(), size_t(ObjectBrowserModel::kMaxHistory));
    int back = 0;
    while (m.GoBack())
        ++back;
    EXPECT_EQ(back, 40);
}

TEST_F(ObjectBrowserTest, TheTreeDrawsBranchesAndLeavesOutLinesOfEightyCharacters)
{
    // A chain of groups: aspect -> g1 -> g2 -> ... each with two members at
    // the bottom.
    std::vector<OBJHANDLE> chain;
    OBJHANDLE parent = aspect;
    for (int depth = 0; depth < 16; ++depth) {
        parent = makeGroup(parent, {});
        chain.push_back(parent);
    }
    const OBJHANDLE a = makeObject(), b = makeObject();
    // This group hangs beside chain[1] under chain[0], so the tree branches near its top as well
    // as running deep.
    makeGroup(chain[0], {a, b});

    ObjectBrowserModel m(kernel);
    ASSERT_TRUE(m.Open(aspect));
    const int row = rowOf(m, chain[0]);
    ASSERT_GE(row, 0);
    m.SelectRow(row);
    ASSERT_TRUE(m.ShowTree());
    EXPECT_TRUE(m.TreeShown());
    EXPECT_EQ(m.ReferenceCaption(), std::string("Tree:"));
    EXPECT_FALSE(m.CanGoTo());
    EXPECT_FALSE(m.CanGoBack());
    const auto &lines = m.ReferenceLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "[" + hex8(aspect) + "]");
    for (const auto &l : lines)
        EXPECT_LT(l.text.size(), 80u) << l.text;
    // The deep chain stops where the next line would reach 80 characters.
    const size_t shown = size_t(std::count_if(chain.begin(), chain.end(), [&](OBJHANDLE g) {
        return std::any_of(lines.begin(), lines.end(), [&](const auto &l) { return l.data == g; });
    }));
    EXPECT_GT(shown, 3u);
    EXPECT_LT(shown, chain.size());
    // Selecting a line shows that node above, the current object stays.
    m.SelectRow(1);
    EXPECT_NE(m.HandleText().find(hex8(lines[1].data)), std::string::npos);
    EXPECT_EQ(m.Current(), aspect);
    // A tree line is no reference slot of the current object: "Go To ..."
    // stays greyed and follows nothing.
    EXPECT_FALSE(m.CanGoTo());
    EXPECT_FALSE(m.GoTo());
    EXPECT_EQ(m.Current(), aspect);
    // The one step is the tree's own: the refused GoTo added nothing. CanGoBack is false all the
    // same while the tree is shown.
    EXPECT_EQ(m.History().size(), 1u);

    m.ShowReferenceList();
    EXPECT_FALSE(m.TreeShown());
    EXPECT_TRUE(m.History().empty()) << "the tree's own history step is dropped";
    EXPECT_EQ(m.ReferenceCaption(), std::string("References:"));
}

TEST_F(ObjectBrowserTest, TreeLinesMarkTheLastChild)
{
    const OBJHANDLE a = makeObject(), b = makeObject();
    const OBJHANDLE g = makeGroup(aspect, {a, b});
    ObjectBrowserModel m(kernel);
    ASSERT_TRUE(m.Open(aspect));
    m.SelectRow(rowOf(m, g));
    ASSERT_TRUE(m.ShowTree());
    std::vector<std::string> texts;
    for (const auto &l : m.ReferenceLines())
        texts.push_back(l.text);
    // The order of the members is read from the group itself instead of being assumed from the
    // order in which they were passed in.
    const std::vector<OBJHANDLE> members = targets(g, REF_GROUP_MEMBER);
    ASSERT_EQ(members.size(), 2u);
    const std::vector<OBJHANDLE> top = targets(aspect, REF_GROUP_MEMBER);
    // g's lines sit under the aspect; its members below it.
    const bool gLast = top.back() == g;
    const std::string childIndent = gLast ? "     " : "  |  ";
    auto at = std::find(texts.begin(), texts.end(), std::string(gLast ? "  *--[" : "  |--[") + hex8(g) + "]");
    ASSERT_NE(at, texts.end());
    // The tree is listed depth first, so g's members come directly after g, before any sibling.
    EXPECT_EQ(*(at + 1), childIndent + "  |--[" + hex8(members[0]) + "]");
    EXPECT_EQ(*(at + 2), childIndent + "  *--[" + hex8(members[1]) + "]");
}

TEST_F(ObjectBrowserTest, TheDialogOpensShowsTheModelAndCloses)
{
    const OBJHANDLE line = makeObject(layer0);
    bool seen = false;
    SetModalDialogHook([&](QDialog &d, int) {
        seen = true;
        EXPECT_EQ(d.objectName(), "OBJWalkDlg");
        auto *handle = DialogItemAs<QLabel>(&d, 118);
        auto *refs = DialogItemAs<QListWidget>(&d, 124);
        auto *goTo = DialogItemAs<QPushButton>(&d, 121);
        auto *goBack = DialogItemAs<QPushButton>(&d, 122);
        auto *tree = DialogItemAs<QRadioButton>(&d, 151);
        EXPECT_TRUE(handle && refs && goTo && goBack && tree);
        // The check above only records a failure and carries on, so this return keeps the code
        // below from using a null control.
        if (!(handle && refs && goTo && goBack && tree))
            return IDCANCEL;
        EXPECT_TRUE(handle->text().startsWith(QString::fromStdString(hex8(line))));
        EXPECT_FALSE(goTo->isEnabled());
        // The references list takes the focus, which makes its first line
        // current; only a line selected is chosen, so Go To and Tree stay
        // greyed and Go To goes nowhere.
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(refs, &focus);
        EXPECT_EQ(refs->currentRow(), 0) << "the focused list has a current line";
        EXPECT_TRUE(refs->selectedItems().isEmpty());
        EXPECT_FALSE(goTo->isEnabled()) << "no line is chosen yet";
        EXPECT_FALSE(tree->isEnabled());
        // A click on a disabled button has no effect in Qt, so the handle must still be that of
        // the starting object.
        goTo->click();
        EXPECT_TRUE(handle->text().startsWith(QString::fromStdString(hex8(line)))) << "Go To went somewhere";
        for (int i = 0; i < refs->count(); ++i)
            if (refs->item(i)->text().endsWith(QString::fromStdString(hex8(layer0))))
                refs->setCurrentRow(i);
        EXPECT_TRUE(goTo->isEnabled());
        EXPECT_TRUE(tree->isEnabled());
        goTo->click();
        EXPECT_TRUE(handle->text().startsWith(QString::fromStdString(hex8(layer0))));
        EXPECT_TRUE(goBack->isEnabled());
        DialogItemAs<QRadioButton>(&d, 153)->click();
        EXPECT_EQ(DialogItemAs<QGroupBox>(&d, 127)->title(), "Structure Fields:");
        DialogItemAs<QPushButton>(&d, 120)->click();
        return d.result();
    });
    EXPECT_EQ(OBJectWalk(kernel, window, line), 1);
    SetModalDialogHook({});
    // The checks inside the hook count only if it ran; without this the test would pass even if no
    // dialog had opened.
    EXPECT_TRUE(seen);
}

// Escape is no command of the browser: it stays open; the window's close box
// and Enter (Close is the default button) end it.
TEST_F(ObjectBrowserTest, EscapeLeavesTheBrowserOpen)
{
    const OBJHANDLE line = makeObject(layer0);
    // Key_unknown is never sent: it only marks the run that ends with the close box, while
    // Key_Return marks the one that ends with Enter.
    for (const Qt::Key ending : {Qt::Key_unknown, Qt::Key_Return}) {
        int seen = 0;
        SetModalDialogHook([&](QDialog &d, int) {
            ++seen;
            bool ended = false;
            QObject::connect(&d, &QDialog::finished, &d, [&] { ended = true; });
            // The dialog has to be visible before the key arrives, or the check that Escape leaves
            // it visible could not hold.
            d.show();
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&d, &escape);
            EXPECT_FALSE(ended);
            EXPECT_TRUE(d.isVisible());
            if (ending == Qt::Key_Return) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(&d, &enter);
            } else {
                // This raises the same close event as the close box of the window.
                d.close();
            }
            EXPECT_TRUE(ended) << (ending == Qt::Key_Return ? "Enter" : "close box");
            EXPECT_FALSE(d.isVisible());
            return d.result();
        });
        EXPECT_EQ(OBJectWalk(kernel, window, line), 1);
        // The hook refers to variables of this round of the loop, so it is removed before they go
        // out of scope.
        SetModalDialogHook({});
        EXPECT_EQ(seen, 1);
    }
}

} // namespace
