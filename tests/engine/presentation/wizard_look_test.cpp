// The first two pages of the presentation wizard as the engine's resources
// make them: their strings, pictures and popup menu, the topics page's
// layout and stored rectangle, and the host's data sheets as topics.
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/references.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/settings.h"
#include "engine/presentation/attr_set_models.h"
#include "engine/presentation/data_links.h"
#include "engine/presentation/kind_pages.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/ranges_dialogs.h"
#include "engine/presentation/sheet_topics.h"
#include "engine/presentation/wizard_pages.h"
#include "platform/global_memory.h"
#include "platform/menu.h"
#include "platform/modal_dialog.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/engine/presentation/presentation_window_fixture.h"
#include "tests/support/caption_fit.h"
#include "tests/support/dialog_help_support.h"
#include "tests/support/enter_button.h"
#include "tests/support/label_mnemonics.h"

#include "engine/presentation/topics_layout.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads a menu back as pairs of command number and caption, in the order the items stand, so one
// EXPECT_EQ compares commands, captions, order and count together. An empty menu gives an empty
// vector.
std::vector<std::pair<UINT, std::string>> itemsOf(HMENU menu)
{
    std::vector<std::pair<UINT, std::string>> items;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        char text[64];
        // MF_BYPOSITION makes i a place in the menu; by command, the same number would be looked
        // up as an item's id. The buffer has room for 63 characters and the terminator.
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        items.emplace_back(GetMenuItemID(menu, i), text);
    }
    return items;
}

TEST(WizardResources, StringsMenuAndPictures)
{
    // This is a plain TEST with no fixture behind it, so it starts the library itself before any
    // string, menu or picture is asked for.
    MapLibraryStartup();
    // The texts are compared byte for byte, so the leading and trailing spaces around the interval
    // captions count. The three scale names must have consecutive ids, as "Logarithmic" and
    // "Quantiles" are reached as kStrLinear + 1 and + 2.
    const std::map<unsigned, std::string> strings = {
        {kStrTooManyIntervals, kTooManyIntervalsText},
        {kStrMinimum, " Minimum : %s  "},
        {kStrMaximum, " Maximum : %s  "},
        {kStrIntervalCount, " No. of intervals: %u "},
        {kStrCurrentPresentations, "Current Presentations"},
        {kStrAvailableTopics, "Available Topics"},
        {kStrSecondRanges, kSecondRangesText},
        {kStrNext, "Next"},
        {kStrFinish, "Finish"},
        {kStrType, "Type"},
        {kStrLinear, "Linear"},
        {kStrLinear + 1, "Logarithmic"},
        {kStrLinear + 2, "Quantiles"},
    };
    for (const auto &[id, text] : strings) {
        char loaded[256];
        EXPECT_GT(LoadStringMap(id, loaded, sizeof loaded), 0) << id;
        EXPECT_EQ(std::string(loaded), text) << id;
    }

    // The resource is a menu bar whose first entry, at position 0, is the popup the tree shows.
    // Destroying the bar takes the popup with it, so the items are read before that.
    const HMENU bar = LoadMenuA(MapInstance(), kTopicsMenu);
    ASSERT_TRUE(IsMenu(bar));
    const std::vector<std::pair<UINT, std::string>> expected = {
        {kTopicsMenuDelete, "Delete"}, {kTopicsMenuSetId, "Set ID"}, {kTopicsMenuProperties, "Properties"}};
    EXPECT_EQ(itemsOf(GetSubMenu(bar, 0)), expected);
    DestroyMenu(bar);

    // Six pictures of one size, and one image for every image number the
    // tree uses (0 to 11), each of them drawn (not all background).
    const std::vector<QImage> pictures = KindPictures();
    ASSERT_EQ(pictures.size(), 6u);
    for (const QImage &p : pictures) {
        EXPECT_EQ(p.size(), pictures[0].size());
        EXPECT_GE(p.width(), 32);
    }
    const std::vector<QIcon> &images = TopicsImages();
    // Stops the test when there are too few images, since the loop below indexes 0 to 11 without
    // another check.
    ASSERT_GE(images.size(), 12u);
    for (size_t k = 0; k < 12; ++k) {
        const QImage image = images[k].pixmap(kTopicsImageSize, kTopicsImageSize).toImage();
        // Counts the pixels that are not fully transparent. An empty image would give 0, and one
        // whose background was left opaque would give kTopicsImageSize squared; a drawn image on a
        // clear ground lies between the two limits.
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(ink, 10) << "image " << k;
        EXPECT_LT(ink, kTopicsImageSize * kTopicsImageSize) << "image " << k << " keeps a background";
    }
}

TEST(TopicsPageLayout, TreeAboveARowOfButtons)
{
    const QSize button(80, 24);
    const QSize smallest = TopicsPageMinimumSize(button);
    // The width is three buttons and four gaps of 10: 10+80+10+80+10+80+10 = 280. The height of 74
    // leaves a tree 30 high, a gap of 10, the button's 24 and 10 below it.
    EXPECT_EQ(smallest, QSize(3 * 80 + 40, 24 + 50));
    struct Case {
        QSize dialog;
        QSize laidOut; // the size the layout works in
    };
    // Width and height are raised to the minimum separately: 100x30 is laid out as 280x74, but
    // 100x500 as 280x500, keeping the height that was large enough.
    const Case cases[] = {{{400, 300}, {400, 300}},
                          {smallest, smallest},
                          {{100, 30}, smallest},
                          {{100, 500}, {smallest.width(), 500}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.dialog.width()) + "x" + std::to_string(c.dialog.height()));
        const TopicsGeometry g = TopicsPageGeometry(c.dialog, button);
        // For 400x300 the buttons' top is 300 - 10 - 24 = 266, their left edges are 10, 100 and
        // 190, and the tree takes the full width down to 256, 10 pixels above them.
        const int top = c.laidOut.height() - 10 - button.height();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(g.buttons[size_t(k)], QRect(10 + k * 90, top, 80, 24)) << k;
        EXPECT_EQ(g.tree, QRect(0, 0, c.laidOut.width(), top - 10));
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height,
        // hence the + 1: in a height of 300 it is 289, and 289 + 1 + 10 = 300.
        EXPECT_EQ(g.buttons[0].bottom() + 1 + 10, c.laidOut.height()) << "10 pixels from the bottom";
        EXPECT_GT(g.tree.height(), 0);
    }
}

// Stands in for the user on the topics page. One hook answers modal dialogs, passing the topics
// page to onTopics and cancelling others with 2; the other notes what a popup menu holds and
// answers with pick. Tests set onTopics and pick beforehand and read shown and checked afterwards,
// or put a dialog hook of their own in place of the first.
class TopicsLookTest : public AttachedPresentationWindowTest {
protected:
    void SetUp() override
    {
        AttachedPresentationWindowTest::SetUp();
        // The lambda looks up onTopics when a dialog opens, so a test can assign it after SetUp
        // has run.
        SetModalDialogHook(
            [this](QDialog &dialog, int id) { return id == kTopicsTemplate ? onTopics(dialog) : 2; });
        previousPopup = SetPopupMenuHook([this](HMENU menu, int, int) {
            shown = itemsOf(menu);
            // GetMenuState answers 0xFFFFFFFF for an item the menu lacks. That value has the
            // MF_CHECKED bit set too, so without the first comparison a menu with no Properties
            // item would count as checked.
            checked = GetMenuState(menu, kTopicsMenuProperties, MF_BYCOMMAND) != 0xFFFFFFFF &&
                      (GetMenuState(menu, kTopicsMenuProperties, MF_BYCOMMAND) & MF_CHECKED);
            return pick;
        });
    }
    void TearDown() override
    {
        // Both hooks hold a pointer to this fixture, so they are taken off before it goes away.
        SetModalDialogHook({});
        SetPopupMenuHook(previousPopup);
        AttachedPresentationWindowTest::TearDown();
    }
    // Gives the first item at any depth whose text begins with the given one, ignoring case, or
    // null when there is none. Where a text occurs twice, the later item has to be reached through
    // its parent.
    static QTreeWidgetItem *find(QTreeWidget &tree, const char *text)
    {
        const QList<QTreeWidgetItem *> found =
            tree.findItems(QString::fromLatin1(text), Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }

    std::function<int(QDialog &)> onTopics = [](QDialog &) { return 2; };
    PopupMenuHook previousPopup;
    // Written by the popup hook when a menu opens and left alone otherwise. A test that expects no
    // menu must clear it first, or it would see the items of the previous one.
    std::vector<std::pair<UINT, std::string>> shown;
    bool checked = false;
    // The command the hook answers with, whether or not the menu offers it; 0 stands for a menu
    // closed without a choice.
    UINT pick = 0;
};

TEST_F(TopicsLookTest, ThePageFollowsItsSizeAndTheStoredRectangle)
{
    // Left, top, right and bottom, not a size: 540 - 40 gives the width 500 and 450 - 50 the
    // height 400 expected below.
    const int32_t stored[4] = {40, 50, 540, 450};
    ASSERT_EQ(m_RegValueSet("Presentations", kWizardRectValue, stored, sizeof stored), 1);
    // The layout checks sit inside the callback and would be skipped without a failure if the page
    // never opened, so this flag shows that they ran.
    bool checkedLayout = false;
    onTopics = [&](QDialog &dialog) {
        EXPECT_EQ(dialog.geometry(), QRect(40, 50, 500, 400)) << "the whole stored rectangle";
        auto *tree = DialogItemAs<QTreeWidget>(&dialog, kTopicsTree);
        auto *cancel = DialogItemAs<QPushButton>(&dialog, IDCANCEL);
        EXPECT_EQ(dialog.minimumSize(), TopicsPageMinimumSize(cancel->sizeHint()));
        // Qt holds back the resize events of a hidden widget until it is shown, so the page must
        // be visible for its layout to follow the resizes below.
        dialog.show();
        for (const QSize size : {QSize(620, 480), QSize(10, 10)}) {
            dialog.resize(size);
            // The expected places are worked out from the size the dialog really has: 10x10 is
            // below its minimum, so Qt stops at the minimum size and the requested one would give
            // the wrong geometry.
            const TopicsGeometry g = TopicsPageGeometry(dialog.size(), cancel->sizeHint());
            EXPECT_EQ(tree->geometry(), g.tree);
            EXPECT_EQ(DialogItem(&dialog, kHelpButtonId)->geometry(), g.buttons[0]);
            EXPECT_EQ(cancel->geometry(), g.buttons[1]);
            EXPECT_EQ(DialogItem(&dialog, WIZ_NEXT)->geometry(), g.buttons[2]);
        }
        EXPECT_GE(dialog.width(), TopicsPageMinimumSize(cancel->sizeHint()).width());
        checkedLayout = true;
        dialog.hide();
        return 2;
    };
    TopicsPage page(window);
    OBJHANDLE d = 0;
    EXPECT_EQ(PresTopicsPageRun(window, &page, &d), WIZ_CANCEL);
    EXPECT_TRUE(checkedLayout);
}

TEST_F(TopicsLookTest, EachItemsMenuOffersItsCommands)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("ID\tpop\r\nA\t1\r\n"));
    const OBJHANDLE d = CreatePresDescr(rec.kernel, PRES_RANGES, "people");
    // The presentation gets a column named like the clipboard's second one, so the tree holds
    // "pop" under both roots and the two menus can be told apart.
    FillPresCol(rec.kernel, CreatePresCol(rec.kernel, d), 1, "pop", 0, LINK_CLIPBOARD, "", 0);
    // Hangs the presentation on the window's presentation list before the page fills its tree,
    // where the test then looks for "people".
    InsertRefInPos(rec.kernel, GetRootOBJect(window, CLASS_PRESLIST), REF_PRES_DESCR, d, -1, -1);
    TopicsPage page(window);
    QTreeWidget tree;
    page.Fill(&tree, 0);
    const std::vector<std::pair<UINT, std::string>> deleteOnly = {{kTopicsMenuDelete, "Delete"}};
    const std::vector<std::pair<UINT, std::string>> deleteProperties = {
        {kTopicsMenuDelete, "Delete"}, {kTopicsMenuProperties, "Properties"}};
    const std::vector<std::pair<UINT, std::string>> setIdProperties = {{kTopicsMenuSetId, "Set ID"},
                                                                       {kTopicsMenuProperties, "Properties"}};
    struct Case {
        const char *item;
        std::vector<std::pair<UINT, std::string>> offered;
    };
    // "pop" is both a presentation column (first) and a topic column.
    const Case cases[] = {{"people", deleteOnly}, {"pop", deleteProperties}, {"ID", setIdProperties}};
    int deletes = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        shown.clear();
        pick = 0;
        // The page leaves deleting to the callback it is given, so counting its calls is enough to
        // see whether Delete was carried out.
        page.PopupMenu(find(tree, c.item), QPoint(), [&] { ++deletes; });
        EXPECT_EQ(shown, c.offered);
        EXPECT_FALSE(checked);
    }
    // A root has no menu.
    shown.clear();
    page.PopupMenu(tree.topLevelItem(0), QPoint(), [&] { ++deletes; });
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(deletes, 0);

    // Picking: Properties toggles the details and then shows its check;
    // Set ID moves the key image; Delete reaches the page's delete; a
    // command the menu did not offer does nothing.
    QTreeWidgetItem *topicColumn = tree.topLevelItem(1)->child(0)->child(1);
    ASSERT_EQ(topicColumn->text(0), QStringLiteral("pop"));
    pick = kTopicsMenuProperties;
    page.PopupMenu(topicColumn, QPoint(), [&] { ++deletes; });
    EXPECT_TRUE(TopicsPage::ShowsDetails(topicColumn));
    // The menu is recorded as it opens, with the check left by the first pick; the same pick then
    // switches the details off again. So checked is true while ShowsDetails is already false.
    page.PopupMenu(topicColumn, QPoint(), [&] { ++deletes; });
    EXPECT_TRUE(checked);
    EXPECT_FALSE(TopicsPage::ShowsDetails(topicColumn));
    pick = kTopicsMenuSetId;
    page.PopupMenu(topicColumn, QPoint(), [&] { ++deletes; });
    // Image 11 marks the key column and 7 an ordinary one. The key has moved to "pop", so "ID",
    // the topic's first column, must have dropped back to 7.
    EXPECT_EQ(TopicsPage::ImageOf(topicColumn), 11);
    EXPECT_EQ(TopicsPage::ImageOf(topicColumn->parent()->child(0)), 7);
    pick = kTopicsMenuDelete;
    page.PopupMenu(topicColumn, QPoint(), [&] { ++deletes; });
    EXPECT_EQ(deletes, 0) << "a topic column offers no Delete";
    page.PopupMenu(find(tree, "people"), QPoint(), [&] { ++deletes; });
    EXPECT_EQ(deletes, 1);
}

// A host's data sheet: a window answering the sheet messages, and the
// template that lists it.
struct SheetHost : PresSheetTemplate {
    // Plain fields, read anew at each call or message, so a test can rename the document kind or a
    // column while the page is in use.
    std::string name = kSheetDocumentName;
    std::vector<std::string> columns = {"Town", "People", "Area"};
    int32_t idColumn = 0;
    // The positions received with SHEET_SET_ID_COLUMN. They are noted without changing idColumn,
    // so the sheet goes on reporting its old identifier and the tests can tell the page's choice
    // from the sheet's.
    std::vector<WPARAM> idsSet;
    HWND sheet = 0, stranger = 0;

    SheetHost()
    {
        // The handler holds a pointer to this object, so the host must stay where it is for as
        // long as the window exists.
        sheet = CreateHeadlessWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            switch (msg) {
            case SHEET_COLUMN_NAMES: {
                std::string text;
                for (const std::string &c : columns)
                    text += c + "\n";
                // The names travel as one text in a global memory block, each followed by a line
                // feed, with one byte more for the terminator. A moveable block has to be locked
                // to get its address. The host hands the handle over and does not free it.
                const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
                std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
                GlobalUnlock(block);
                return LRESULT(block);
            }
            case SHEET_ID_COLUMN:
                return idColumn;
            case SHEET_SET_ID_COLUMN:
                idsSet.push_back(w);
                return 0;
            case SHEET_COLUMN_OF_NAME:
                // The message carries a pointer to the column's name, compared as text; the answer
                // is its position from 0, or -1 for an unknown name.
                for (size_t i = 0; i < columns.size(); ++i)
                    if (columns[i] == reinterpret_cast<const char *>(l))
                        return LRESULT(i);
                return -1;
            default:
                return 0;
            }
        });
        // The first window is registered as a sheet and the second is not, though OpenDocuments
        // lists both.
        PresSheetWindowRegister(sheet);
        stranger = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    }
    ~SheetHost() override
    {
        PresSheetWindowUnregister(sheet);
        DestroyWindow(sheet);
        DestroyWindow(stranger);
    }
    std::string DocumentName() const override { return name; }
    std::vector<Document> OpenDocuments() const override
    {
        // An unregistered window is no sheet, whatever the host says.
        return {{"Towns", "/data/towns.sheet", sheet}, {"Other", "/data/other.sheet", stranger}};
    }
};

TEST_F(TopicsLookTest, DataSheetsOfTheHostAreTopics)
{
    SheetHost host;
    host.idColumn = 0;
    {
        PresTopicList none;
        EXPECT_EQ(ReadSheetTopics(window, &none), 0) << "no template named";
    }
    // The window now refers to a host that is local to this test, so the template is set back to
    // null at the end, before the host is destroyed.
    PresSetSheetTemplate(window, &host);
    host.name = "Sheets";
    {
        PresTopicList none;
        EXPECT_EQ(ReadSheetTopics(window, &none), 0) << "a template of other documents";
    }
    host.name = kSheetDocumentName;
    TopicsPage page(window);
    QTreeWidget tree;
    page.Fill(&tree, 0);
    // Of the two documents listed, the one with the unregistered window has been dropped.
    ASSERT_EQ(page.topics.topics.size(), 1u);
    const PresTopic &t = page.topics.topics[0];
    EXPECT_EQ(t.sheet, host.sheet);
    EXPECT_EQ(t.name, "Towns");
    EXPECT_EQ(t.detail, "/data/towns.sheet");
    EXPECT_EQ(t.columnNames, "Town\nPeople\nArea\n");
    QTreeWidgetItem *towns = find(tree, "Towns");
    ASSERT_NE(towns, nullptr);
    EXPECT_EQ(TopicsPage::ImageOf(towns), 8);
    ASSERT_EQ(towns->childCount(), 3);
    EXPECT_EQ(TopicsPage::ImageOf(towns->child(0)), 11) << "the sheet's identifier column";
    EXPECT_EQ(TopicsPage::ImageOf(towns->child(2)), 7);

    // "Area" becomes the identifier: the sheet is told its position.
    page.SetId(towns->child(2));
    // SetId sends the column's position among the sheet's columns, which for "Area" is 2.
    EXPECT_EQ(host.idsSet, std::vector<WPARAM>{2});
    OBJHANDLE d = 0;
    ASSERT_TRUE(page.Next({towns->child(1)}, &d));
    ASSERT_EQ(C_Count(rec.kernel, d), 1);
    PresColumnRecord r;
    ASSERT_TRUE(PresColumnRead(rec.kernel, C_GetNth(rec.kernel, d, 0), &r));
    EXPECT_EQ(r.linkType, LINK_SHEET);
    EXPECT_EQ(HWND(uint32_t(r.link)), host.sheet);
    EXPECT_EQ(r.valueColumn, 1);
    // The host still reports 0 as its identifier column, so the 2 can come only from the key
    // chosen on the page, "Area", found by its name. The value column 1 is "People", the item
    // passed to Next.
    EXPECT_EQ(r.keyColumn, 2);
    EXPECT_STREQ(r.topic, "/data/towns.sheet");
    // The next call of Next writes another handle into d, so this presentation is given up while d
    // still names it.
    PresRemoveUnrecorded(rec.kernel, d);

    // A key column the sheet does not know by name: its identifier column.
    host.columns[2] = "Renamed";
    host.idColumn = 0;
    ASSERT_TRUE(page.Next({towns->child(1)}, &d));
    ASSERT_TRUE(PresColumnRead(rec.kernel, C_GetNth(rec.kernel, d, 0), &r));
    EXPECT_EQ(r.keyColumn, 0);
    PresRemoveUnrecorded(rec.kernel, d);
    PresSetSheetTemplate(window, nullptr);
}

// Each page's Help asks the map window for help on the page's number,
// which the control hands to its host as its help event; on the topics page
// F1 in the tree asks as well.
TEST_F(TopicsLookTest, HelpOfEachPageReachesTheMapWindow)
{
    std::vector<LPARAM> asked;
    // Notes the page number carried by each help request and passes the message on, so the
    // window's earlier handler still does its work.
    const WNDPROC previous = SetWindowHandler(window, [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == MAPN_HELP)
            asked.push_back(l);
        return previous ? previous(h, msg, w, l) : 0;
    });
    int shownId = -1;
    // Takes the place of the fixture's hook for this test, since it has to work on six different
    // dialogs, and cancels each of them with 2.
    SetModalDialogHook([&](QDialog &dialog, int id) {
        shownId = id;
        // The kinds' own pages carry the framework's help id.
        auto *help = dynamic_cast<QPushButton *>(
            DialogItem(&dialog, id == kDotDensityPageTemplate ? kPageHelp : kHelpButtonId));
        EXPECT_TRUE(help) << id;
        if (help)
            help->click();
        // F1 where the focus is: the topics page's tree, any other
        // dialog's first field.
        dialog.show();
        // A widget gets the keyboard focus only in the active window, so the dialog is made active
        // before setFocus.
        QApplication::setActiveWindow(&dialog);
        QWidget *field = DialogItemAs<QTreeWidget>(&dialog, kTopicsTree);
        if (!field)
            field = dialog.findChild<QLineEdit *>();
        // For a dialog with neither the tree nor a line edit, the key goes to whatever widget the
        // dialog has given its focus.
        if (!field)
            field = dialog.focusWidget();
        EXPECT_TRUE(field) << id;
        if (field) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_F1);
            EXPECT_TRUE(dialog.isVisible()) << "F1 does not close the page";
        }
        dialog.hide();
        return 2;
    });
    const OBJHANDLE pres = CreatePresDescr(rec.kernel, PRES_RANGES, "people");
    const OBJHANDLE dots = CreatePresDescr(rec.kernel, PRES_DOTS, "dots");
    PresDefault(window, dots);
    TopicsPage page(window);
    struct Case {
        int templateId;
        std::function<void()> run;
    };
    const Case cases[] = {
        {kTopicsTemplate,
         [&] {
             OBJHANDLE d = 0;
             PresTopicsPageRun(window, &page, &d);
         }},
        {kKindTemplate,
         [&] {
             uint16_t type = 0;
             PresKindPageRun(window, pres, &type);
         }},
        {kRangesPageTemplate,
         [&] {
             OBJHANDLE list = 0;
             RangesPageRun(window, pres, &list);
             // The page gives its list of sets to the caller, so it is freed here even though the
             // hook cancelled the page.
             AttrSetsFree(rec.kernel, list);
         }},
        {kAttrSetTemplate,
         [&] {
             RangeSet set;
             AttrSetDlgRun(nullptr, window, pres, &set, 1);
         }},
        {kIntervalTemplate,
         [&] {
             RangeInterval iv{};
             EditIntervalDlgRun(nullptr, &iv, 1, window);
         }},
        {kDotDensityPageTemplate, [&] { DotDensityPageRun(window, dots); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateId);
        asked.clear();
        c.run();
        // Shows that the page meant by the case was the one that opened; the help number alone
        // would not tell a wrong dialog from a wrong number.
        EXPECT_EQ(shownId, c.templateId);
        // Once from the Help button, once from F1.
        EXPECT_EQ(asked, std::vector<LPARAM>(2, c.templateId));
    }
    // The handler refers to the local list asked, so the earlier one is put back before the list
    // goes out of scope.
    SetWindowHandler(window, previous);
}

// ENTER on a kind's picture finishes the kind page with that kind (Finish
// answers the dialog's OK); ENTER in the topics page's tree leaves the page
// open and asks for no help.
TEST_F(TopicsLookTest, EnterFinishesTheKindPageAndLeavesTheTopicsPageOpen)
{
    const HelpTopicRecorder help(window);
    bool topicsStayedOpen = false;
    SetModalDialogHook([&](QDialog &dialog, int id) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // A kind's picture is a button whose item id is the kind plus kKindButtonOffset. The
        // presentation is created as PRES_NONE, so a resulting PRES_PIE must come from the picture
        // that has the focus.
        QWidget *target = id == kTopicsTemplate ? DialogItem(&dialog, kTopicsTree)
                                                : DialogItem(&dialog, PRES_PIE + kKindButtonOffset);
        if (!target)
            return 2;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // Read before hide(), after which the dialog would look closed in either case. An open
        // page is then cancelled with 2, while one that ENTER closed keeps its own result.
        const bool open = dialog.isVisible();
        if (id == kTopicsTemplate)
            topicsStayedOpen = open;
        dialog.hide();
        return open ? 2 : dialog.result();
    });
    const OBJHANDLE d = CreatePresDescr(rec.kernel, PRES_NONE, "people");
    uint16_t type = 0;
    EXPECT_EQ(PresKindPageRun(window, d, &type), WIZ_FINISH);
    EXPECT_EQ(type, PRES_PIE);
    TopicsPage page(window);
    OBJHANDLE none = 0;
    EXPECT_EQ(PresTopicsPageRun(window, &page, &none), WIZ_CANCEL);
    EXPECT_TRUE(topicsStayedOpen);
    EXPECT_TRUE(help.topics.empty());
}

// Enter, from where each page puts the focus, presses the page's own OK:
// Finish on the wizard's pages, OK on the ranges' dialogs; never Help, Back,
// Edit... or a picture of the kind page. Each shows its captions whole,
// without a printed "&".
TEST_F(TopicsLookTest, EnterPressesEachPagesOwnOk)
{
    std::map<int, int> pressed;
    // Overwritten by each dialog that opens, so they are checked after each case, while they still
    // describe its page.
    QStringList cut, printing;
    SetModalDialogHook([&](QDialog &dialog, int id) {
        pressed[id] = ItemEnterPresses(dialog);
        cut = CaptionsCutShort(dialog);
        printing = LabelsPrintingTheirAmpersand(dialog);
        dialog.hide();
        return 2;
    });
    const OBJHANDLE pres = CreatePresDescr(rec.kernel, PRES_RANGES, "people");
    const OBJHANDLE dots = CreatePresDescr(rec.kernel, PRES_DOTS, "dots");
    const OBJHANDLE pies = CreatePresDescr(rec.kernel, PRES_PIE, "pies");
    const OBJHANDLE texts = CreatePresDescr(rec.kernel, PRES_TEXT, "texts");
    PresDefault(window, dots);
    struct Case {
        int templateId;
        std::function<void()> run;
        int enterPresses;
    };
    const Case cases[] = {
        {kKindTemplate,
         [&] {
             uint16_t type = 0;
             PresKindPageRun(window, pres, &type);
         },
         WIZ_FINISH},
        {kRangesPageTemplate,
         [&] {
             OBJHANDLE list = 0;
             RangesPageRun(window, pres, &list);
             AttrSetsFree(rec.kernel, list);
         },
         WIZ_FINISH},
        {kAttrSetTemplate,
         [&] {
             RangeSet set;
             AttrSetDlgRun(nullptr, window, pres, &set, 1);
         },
         IDOK},
        {kIntervalTemplate,
         [&] {
             RangeInterval iv{};
             EditIntervalDlgRun(nullptr, &iv, 1, window);
         },
         IDOK},
        {kDotDensityPageTemplate, [&] { DotDensityPageRun(window, dots); }, WIZ_FINISH},
        {kPiePageTemplate, [&] { PiePageRun(window, pies); }, WIZ_FINISH},
        {kSymbolPageTemplate,
         [&] {
             SymbolPage page;
             page.face = "Wingdings";
             page.symbol = 'A';
             page.sizeMax = 32;
             page.sizeMin = 16;
             SymbolPageRun(window, page);
         },
         WIZ_FINISH},
        {kTextPageTemplate,
         [&] {
             std::string scheme;
             TextPageRun(window, texts, &scheme);
         },
         WIZ_FINISH},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateId);
        pressed.clear();
        c.run();
        // Must come before the lookup below: operator[] on a map adds a missing entry as 0, which
        // would report a wrong button for a page that never opened. It also makes sure that cut
        // and printing were written by this case.
        ASSERT_EQ(pressed.count(c.templateId), 1u) << "the page did not open";
        EXPECT_EQ(pressed[c.templateId], c.enterPresses);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(printing.isEmpty()) << printing.join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace
