/*
 * Checks the tool catalogue from its table of positions up to the menus, buttons and customise
 * form built on it. A stored string is read as pairs of hexadecimal digits, each a position in the
 * table; the position gives a tool id, and the id or a glyph number finds the entry with the
 * caption, hint and glyph. Id 0 is both the separator and the answer when no tool is found. Tests
 * that look for a trace line empty the log first, so that earlier lines cannot answer for it.
 */
#include "editor/shell/catalogue/tool_button.h"
#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/catalogue/tool_panels.h"

#include "catalogue_fixture.h"

#include <QImage>
#include <QLabel>
#include <QMenu>

#include <set>

namespace {

// A separator is written as 0 without asking ToolIdOf, so the expected lists can hold separators
// and tools alike.
std::vector<uint8_t> IdsOfMenu(const QMenu &menu)
{
    std::vector<uint8_t> ids;
    for (QAction *action : menu.actions())
        ids.push_back(action->isSeparator() ? 0 : ToolIdOf(action));
    return ids;
}

TEST_F(CatalogueTest, IndexOfToolFindsTheFirstPositionOrTracesAProblem)
{
    struct Case {
        uint8_t id;
        int position;
        bool problem;
    };
    // Id 0 stands at positions 0 and 4, and the first is the answer. Id 8 is not in the table,
    // which gives -1 and a trace line; 162 is found although it has no catalogue entry, as only
    // the table counts here.
    const Case cases[] = {{50, 25, false}, {0, 0, false}, {8, -1, true}, {162, 60, false}, {144, 107, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.id));
        // Drops what the case before traced; otherwise its problem line could be taken for this
        // one's.
        TakeTrace();
        EXPECT_EQ(TfrmButtons::IndexOfTool(c.id), c.position);
        EXPECT_EQ(Traced(std::to_string(c.id) + " not in <TOOLSET>"), c.problem);
        if (c.position >= 0) {
            // The way back holds only for a position that was found: 50 gives 25, and 25 gives 50
            // again.
            EXPECT_EQ(TfrmButtons::ToolOfIndex(c.position), c.id);
        }
    }
}

TEST_F(CatalogueTest, ToolOfIndexReadsTheTableAndGivesNothingOutsideIt)
{
    // 107 is the last position, so 108 and -1 lie just outside on either side. Their 0 looks the
    // same as the 0 that position 4 really holds.
    const std::pair<int, uint8_t> cases[] = {{0x19, 50}, {0x1A, 51}, {0, 0}, {4, 0},
                                             {107, 144}, {108, 0},   {-1, 0}};
    for (const auto &[position, id] : cases)
        EXPECT_EQ(TfrmButtons::ToolOfIndex(position), id) << position;
}

TEST_F(CatalogueTest, StoredStringsNameTheirTools)
{
    // The stored menus and the default tool bar, read through the table.
    struct Case {
        std::string text;
        // Characters to pass over before the first pair: the default layout is read from 2, which
        // leaves out its leading pair.
        size_t from;
        std::vector<uint8_t> ids;
    };
    const Case cases[] = {
        {"0E1011141569121367", 0, {19, 20, 21, 25, 26, 28, 23, 24, 22}},
        {"292A302C2B24", 0, {75, 86, 129, 95, 92, 66}},
        {kDefaultToolbarLayout, 2, {10,  11,  12,  16,  0,   50,  51,  0,   54,  55,  0,   75,  86,
                                    95,  92,  129, 103, 126, 125, 137, 0,   167, 168, 188, 198, 199,
                                    70,  201, 200, 66,  0,   166, 182, 185, 174, 74,  68,  0,   169,
                                    170, 218, 177, 175, 176, 0,   119, 171, 172, 173, 208, 0}},
    };
    // The ids come in the order of the text, not of the table: in the first case 69 is position
    // 105, tool 28, and the 12 after it is position 18, tool 23.
    for (const Case &c : cases) {
        std::vector<uint8_t> ids;
        for (const int position : CataloguePositionsOfString(c.text, c.from))
            ids.push_back(TfrmButtons::ToolOfIndex(position));
        EXPECT_EQ(ids, c.ids) << c.text;
    }
}

TEST_F(CatalogueTest, MakeButtonGlyphAddsTheDisabledFrame)
{
    struct Case {
        int channel;
        int disabled;
    };
    // The disabled frame adds 96 to a channel and stops at 196: 4 gives 100, 100 gives 196
    // exactly, and 101 is the first value held back.
    const Case cases[] = {{100, 196}, {101, 196}, {0, 96}, {255, 196}, {4, 100}};
    QImage image(int(std::size(cases)), 2, QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x) {
        const int c = cases[x].channel;
        // Green runs opposite to red, so each column tries two values: a red of 0 comes with a
        // green of 255, which must end at 196. The second row is the same grey but wholly
        // transparent.
        image.setPixel(x, 0, qRgba(c, 255 - c, c, 255));
        image.setPixel(x, 1, qRgba(c, c, c, 0));
    }
    const QImage frames = TfrmButtons::MakeButtonGlyph(QPixmap::fromImage(image)).toImage();
    // The frames lie side by side, the picture as it was on the left and the disabled one on the
    // right, hence twice the width and the offset of one image width below.
    ASSERT_EQ(frames.width(), 2 * image.width());
    ASSERT_EQ(frames.height(), image.height());
    const auto disabled = [](int c) { return c <= 100 ? c + 96 : 196; };
    for (int x = 0; x < image.width(); ++x) {
        SCOPED_TRACE(cases[x].channel);
        EXPECT_EQ(frames.pixel(x, 0), image.pixel(x, 0));
        const QRgb right = frames.pixel(image.width() + x, 0);
        EXPECT_EQ(qRed(right), cases[x].disabled);
        EXPECT_EQ(qGreen(right), disabled(255 - cases[x].channel));
        EXPECT_EQ(qAlpha(right), 255);
        EXPECT_EQ(qAlpha(frames.pixel(image.width() + x, 1)), 0); // transparency kept
    }
    EXPECT_TRUE(TfrmButtons::MakeButtonGlyph(QPixmap()).isNull());
}

TEST_F(CatalogueTest, EveryGlyphTheEditorNamesIsThere)
{
    const TButtons &buttons = form->Buttons();
    // Numbers checked besides those the entries carry. A set, because entries may share a glyph,
    // as two do with 202.
    std::set<int32_t> numbers = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1010, 1011, 1041};
    for (int i = 0; i < buttons.Count(); ++i) {
        const TToolData &entry = buttons.Item(i);
        // Number 0 means no glyph, and it must go with an empty pixmap in both directions: a
        // number whose picture fails to load is caught here too.
        EXPECT_EQ(entry.GlyphNumber == 0, entry.Glyph.isNull()) << int(entry.Id);
        if (entry.GlyphNumber != 0)
            numbers.insert(entry.GlyphNumber);
    }
    for (const int32_t number : numbers) {
        const QPixmap glyph = form->Glyph(number);
        EXPECT_EQ(glyph.size(), QSize(16, 16)) << number;
    }
    for (const uint8_t id : kLiteGlyphTools)
        EXPECT_EQ(form->LiteGlyph(id).size(), QSize(28, 28)) << int(id);
    EXPECT_TRUE(form->LiteGlyph(13).isNull()); // Save As has no lite glyph
    EXPECT_TRUE(form->Glyph(999).isNull());
    EXPECT_TRUE(form->Glyph(0).isNull());
    // The glyph list is sorted by number.
    const TIntList held = form->GlyphNumbers();
    EXPECT_TRUE(std::is_sorted(held.Items().begin(), held.Items().end()));
    // 302 is the glyph of tool 188; 999 is held by no tool, and a negative index says so.
    EXPECT_GE(held.IndexOf(302), 0);
    EXPECT_LT(held.IndexOf(999), 0);
}

TEST_F(CatalogueTest, LookupsByIdAndGlyph)
{
    const TButtons &buttons = form->Buttons();
    EXPECT_EQ(buttons.FindData(188).Caption, "Pan Map");
    EXPECT_EQ(form->ToolCaption(67), "Web Map Viewer ...");
    EXPECT_EQ(form->ToolData(220).Caption, "Fit Page to Selection ");
    // Two entries share glyph 202: the first registered answers.
    EXPECT_EQ(buttons.ToolOfGlyph(202), 53);
    EXPECT_EQ(buttons.ToolOfGlyph(302), 188);
    // A glyph nobody has gives tool 0 from one lookup and a null pointer from the other, so
    // callers of FindByGlyph must test the result.
    EXPECT_EQ(buttons.ToolOfGlyph(9999), 0);
    EXPECT_EQ(buttons.FindByGlyph(9999), nullptr);
    // The text-format entries have glyphs but no captions.
    for (uint8_t id = 77; id <= 85; ++id) {
        EXPECT_TRUE(buttons.FindData(id).Caption.empty()) << int(id);
        EXPECT_FALSE(buttons.FindData(id).Glyph.isNull()) << int(id);
    }
    // Ids 60, 162 and 196 are in the table without an entry.
    for (const uint8_t id : {60, 162, 196})
        EXPECT_FALSE(buttons.HasData(id)) << int(id);
}

TEST_F(CatalogueTest, AnIdWithoutAnEntryYieldsTheLastOneWithATraceError)
{
    TakeTrace();
    const TToolData &entry = form->ToolData(7);
    // Id 7 has no entry, so the last one, 108, comes back in its place. The returned Id therefore
    // shows whether the lookup succeeded.
    EXPECT_EQ(entry.Id, 108);
    EXPECT_EQ(entry.Caption, "Change Grid Label");
    EXPECT_TRUE(Traced("** NOT FOUND ** TButtons.FindData(7)"));
    // An empty catalogue answers an empty entry rather than failing.
    TButtons empty;
    EXPECT_EQ(empty.FindData(10).Caption, "");
    EXPECT_EQ(empty.FindData(10).Id, 0);
}

TEST_F(CatalogueTest, MenusFromStoredStringsSkipBadPairs)
{
    struct Case {
        const char *text;
        std::vector<uint8_t> ids;
    };
    // Positions 0 and 4 both hold tool 0, yet only 00 makes a separator, so the position decides
    // and not the id. A bad pair is dropped whole: in the sixth case ZZ and 1G go, and 19 is still
    // read as a pair.
    const Case cases[] = {
        {"191A001B1E001C1D2223", {50, 51, 0, 52, 204, 0, 54, 55, 56, 58}},
        {"191A1", {50, 51}}, // odd length: the last character is ignored
        {"00", {0}},         // a separator
        {"0419", {50}},      // position 4 holds no tool
        {"6C6B", {144}},     // 108 is past the table, 107 its last position
        {"ZZ1G19", {50}},    // not hexadecimal
        {"1a", {51}},        // lower-case digits are hexadecimal too
        {"", {}},
    };
    for (const Case &c : cases) {
        QMenu menu;
        form->AddMenuItemsFromString(&menu, c.text);
        EXPECT_EQ(IdsOfMenu(menu), c.ids) << c.text;
    }
}

TEST_F(CatalogueTest, MenuItemsTakeTheCatalogueAndReachTheClickTarget)
{
    std::vector<uint8_t> clicked;
    // The target gets the control that was clicked and reads the id from it at that moment, not
    // when the item was made.
    form->ClickTarget = [&clicked](QObject *sender) { clicked.push_back(ToolIdOf(sender)); };
    QMenu menu;
    form->AddMenuItems(&menu, {10, 0, 77});
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "New Map");
    EXPECT_EQ(actions[0]->statusTip(), "Open a new map document");
    EXPECT_FALSE(actions[0]->icon().isNull());
    EXPECT_TRUE(actions[1]->isSeparator());
    // A separator carries no caption: menu styles draw one as a title.
    EXPECT_EQ(actions[1]->text(), "");
    EXPECT_EQ(actions[2]->text(), ""); // a text-format entry: its glyph only
    EXPECT_FALSE(actions[2]->icon().isNull());
    actions[0]->trigger();
    actions[2]->trigger();
    EXPECT_EQ(clicked, (std::vector<uint8_t>{10, 77}));

    // Setting an item again replaces its click, it does not add one.
    auto *item = static_cast<TToolItem *>(actions[0]);
    form->SetMenuItem(item, 11);
    clicked.clear();
    item->trigger();
    // The item now carries id 11, so a click left over from the first setting would show as a
    // second 11 rather than as a 10.
    EXPECT_EQ(clicked, (std::vector<uint8_t>{11}));
    EXPECT_EQ(item->text(), "Open Map ...");
    form->SetMenuItem(nullptr, 11); // ignored
    form->AddMenuItems(nullptr, {10});
}

TEST_F(CatalogueTest, LatchedButtonsStayDownUntilReleased)
{
    TToolBtn button;
    button.Id = 167;
    button.click();
    EXPECT_FALSE(button.isChecked()); // an ordinary button never stays down
    // Latching checks the button and puts it in group 99 with all-up not allowed, which is why the
    // click below cannot release it. Only SetLatched(false) does, and it restores group 0.
    button.SetLatched(true);
    EXPECT_EQ(button.GroupIndex(), 99);
    EXPECT_FALSE(button.AllowAllUp());
    EXPECT_TRUE(button.isChecked());
    button.click();
    EXPECT_TRUE(button.isChecked());
    EXPECT_TRUE(button.Latched());
    button.SetLatched(false);
    EXPECT_EQ(button.GroupIndex(), 0);
    EXPECT_TRUE(button.AllowAllUp());
    EXPECT_FALSE(button.isChecked());
    button.click();
    EXPECT_FALSE(button.isChecked());
}

TEST_F(CatalogueTest, ToolIdOfKnowsTheToolControlsOnly)
{
    TToolBtn button;
    button.Id = 12;
    TToolBtnLite lite;
    lite.Id = 13;
    TToolItem item;
    item.Id = 14;
    // A plain object and a null pointer both give 0, so ToolIdOf can be asked about any sender.
    QObject other;
    EXPECT_EQ(ToolIdOf(&button), 12);
    EXPECT_EQ(ToolIdOf(&lite), 13);
    EXPECT_EQ(ToolIdOf(&item), 14);
    EXPECT_EQ(ToolIdOf(&other), 0);
    EXPECT_EQ(ToolIdOf(nullptr), 0);
}

TEST_F(CatalogueTest, SpacerHintAndEnabledStateFollowCustomising)
{
    TToolBtn spacer;
    spacer.Id = 1;
    // Disabled beforehand, so that customising has a state to override and then to give back.
    spacer.setEnabled(false);
    spacer.SetCustomise(true);
    EXPECT_TRUE(spacer.isEnabled());
    EXPECT_EQ(spacer.toolTip(), "Spacer");
    spacer.SetCustomise(false);
    EXPECT_FALSE(spacer.isEnabled());
    EXPECT_EQ(spacer.toolTip(), "");
}

// A command's state that changes while customising leaves the button
// enabled for dragging and shows when customising ends.
TEST_F(CatalogueTest, CommandStatesWaitForTheEndOfCustomising)
{
    struct Case {
        bool before, during;
    };
    // With true then false, a button that merely went back to its state from before customising
    // would end enabled and fail. The equal pairs show that customising by itself changes nothing
    // in the end.
    for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << c.before << " then " << c.during);
        TToolBtn button;
        button.Id = 54;
        button.SetCommandEnabled(c.before);
        EXPECT_EQ(button.isEnabled(), c.before);
        button.SetCustomise(true);
        button.SetCommandEnabled(c.during);
        EXPECT_TRUE(button.isEnabled()) << "a button being customised stays enabled";
        button.SetCustomise(false);
        EXPECT_EQ(button.isEnabled(), c.during);
    }
}

// Each listed glyph has its caption beside it and its hint after that: in a
// wide font the hints move right, so no caption is cut and none runs under
// its hint.
TEST_F(CatalogueTest, CustomiseFormListsWholeCaptionsBeforeTheirHints)
{
    QFont wide = form->font();
    // Twice the point size makes captions outgrow the usual column, which forces the hints to
    // move.
    wide.setPointSize(wide.pointSize() * 2);
    form->setFont(wide);
    int listed = 0;
    for (QWidget *glyph : form->GlyphWidgets()) {
        const TToolData *entry = form->Buttons().FindByGlyph(TfrmButtons::GlyphNumberOf(glyph));
        if (!entry)
            continue;
        const QLabel *caption = nullptr;
        const QLabel *hint = nullptr;
        for (const QLabel *label :
             glyph->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            // The labels of a glyph's row are found by place: their top is 4 pixels below the
            // glyph's, and the caption starts 40 pixels to the right of the glyph's left edge.
            if (label->y() != glyph->y() + 4)
                continue;
            if (label->text() == QString::fromStdString(entry->Caption) && label->x() == glyph->x() + 40)
                caption = label;
            else if (label->text() == QString::fromStdString(entry->Hint))
                hint = label;
        }
        ASSERT_NE(caption, nullptr) << entry->Caption;
        ASSERT_NE(hint, nullptr) << entry->Caption;
        // A caption narrower than its size hint would be cut. The hint may touch the caption's
        // right edge but not start before it.
        EXPECT_GE(caption->width(), caption->sizeHint().width()) << entry->Caption;
        EXPECT_GE(hint->x(), caption->x() + caption->width()) << entry->Caption;
        // 184 is the least distance from the left for a hint, however short the captions are.
        EXPECT_GE(hint->x(), 184) << entry->Caption;
        ++listed;
    }
    // Glyphs without an entry are skipped above, so without this count the test would pass on a
    // form that lists nothing.
    EXPECT_GT(listed, 0);
}

} // namespace

// Needs neither the form nor the folders, so it does without the fixture. Ids in neither list,
// such as 0, 1 and 53, are not checked; a command that gains or loses its action has to change
// lists here.
TEST(BuiltToolsTest, TheCommandsWithoutAnActionAreKnownByTheirIds)
{
    // Every command has its action but the four that have none anywhere
    // (the device link, page set-up, Simplify and the survey tools), which
    // the main window disables.
    const uint8_t built[] = {2,   3,   4,   5,   7,   8,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,
                             20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  35,  36,
                             37,  38,  48,  49,  50,  51,  52,  54,  55,  56,  58,  59,  61,  62,  63,  64,
                             65,  66,  67,  68,  69,  70,  71,  73,  74,  75,  76,  80,  85,  86,  87,  90,
                             91,  92,  93,  94,  95,  96,  99,  100, 101, 102, 103, 106, 107, 108, 109, 110,
                             111, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 124, 125, 126, 127, 128,
                             129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 141, 142, 143, 144, 145,
                             146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 159, 160, 163, 164, 165, 166,
                             167, 168, 169, 170, 185, 188, 198, 199, 200, 201, 202, 204, 216, 218, 220, 224};
    const uint8_t unbuilt[] = {9, 72, 123, 140};
    for (uint8_t id : built)
        EXPECT_TRUE(IsToolBuilt(id)) << int(id);
    for (uint8_t id : unbuilt)
        EXPECT_FALSE(IsToolBuilt(id)) << int(id);
}
