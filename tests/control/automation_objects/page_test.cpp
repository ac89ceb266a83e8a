// The page set-up objects: KrtPage over a copy of the map's page set-up,
// its papers, and the printer's physical areas.
#include "object_model_fixture.h"

#include "control/automation/krt_page.h"
#include "engine/editing/window_level/page.h"
#include "engine/window/page_setup/page_set.h"
#include "platform/global_memory.h"
#include "platform/printers.h"

namespace {

// The tests drive the page set-up objects through their automation properties, by name, as a
// script would. Each test starts with one fake printer selected into the window's record, so paper
// lists, sizes and physical areas have known values. A page read from the control is a copy: tests
// change it, put it back through the Page property, then read a fresh one to see what reached the
// map. Other tests go round the control and build a paper, a paper list or a page directly, to
// check defaults and lookups.
class PageTest : public ObjectModelTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below use the folder and the control's
        // window record.
        ObjectModelTest::SetUp();
        FakePrinter desk;
        desk.device = "Desk";
        desk.port = (folders.path() + "/desk.pdf").toStdString();
        // The three paper lists run in parallel: entry 0 is code 9, A4, 2100 by 2970, in tenths of
        // a millimetre. Their order also fixes the item numbers the tests expect: 0 for A4, 1 for
        // A3, 2 for Letter.
        desk.paperCodes = {9, 8, 1};
        desk.paperNames = {"A4", "A3", "Letter"};
        desk.paperSizes = {{2100, 2970}, {2970, 4200}, {2159, 2794}};
        desk.offset = {30, 40};
        desk.printable = {1180, 1674};
        SetFakePrinters(std::vector<FakePrinter>{desk});
        UsePrinter("Desk");
    }
    void TearDown() override
    {
        // The control is torn down while the fake printer is still installed; only then are the
        // fakes removed, so that none carries over into the next test.
        ObjectModelTest::TearDown();
        SetFakePrinters(std::nullopt);
    }
    void UsePrinter(const char *device)
    {
        _WNDRES *rec = ctl->wndRes();
        // The window record holds bare global handles, so the old blocks are freed before they are
        // overwritten. A null device leaves both handles zero, which is how a test gets a window
        // with no printer.
        GlobalFree(rec->devNames);
        GlobalFree(rec->devMode);
        rec->devNames = device ? CreateDevNamesBlock("fake", device, "desk.pdf", false) : 0;
        rec->devMode = device ? CreateDefaultDevModeBlock(device) : 0;
    }
    static std::string PaperName(IDispatch *paper) { return paper ? Text(On(paper, "Name")) : "<null>"; }
};

TEST_F(PageTest, PapersByNumberByNameAndWhatFindsNothing)
{
    auto papers = Obj(On(Property("Page").get(), "Papers"));
    ASSERT_TRUE(papers);
    ASSERT_EQ(Long(On(papers.get(), "Count")), 4) << "three of the printer's and the custom size";
    const int32_t custom = Long(On(papers.get(), "Custom"));
    EXPECT_EQ(custom, 3);
    // The by-reference key below points at this variable, so it has to outlive the case table.
    Variant two = VariantFromLong(2);
    struct Case {
        Variant key;
        std::string name;
    };
    // Numbers count from 0, so with four entries 0 to 3 are valid, and -1 and 4 give a null object
    // instead of an error. Part of a name is enough, as "Lett" shows. A string without letters is
    // tried as a number: "1" gives item 1, A3, while blanks and dashes give nothing.
    const Case cases[] = {
        {VariantFromString("A4"), "A4"},         {VariantFromString("Lett"), "Letter"},
        {VariantFromString("a4"), "<null>"}, // names compare with case
        {VariantFromLong(2), "Letter"},          {VariantFromDouble(1.0), "A3"},
        {VariantFromString("1"), "A3"}, // a string that reads as a number
        {Variant(VariantRefTo(&two)), "Letter"}, {VariantFromLong(-1), "<null>"},
        {VariantFromLong(4), "<null>"}, // Count
        {VariantFromString("   "), "<null>"},    {VariantFromString(" -- "), "<null>"},
        {VariantFromString(""), "<null>"},       {Variant(), "A4"}, // empty converts to the number 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaperName(Obj(On(papers.get(), "Item", {c.key})).get()), c.name);
    }
    // Only the custom entry can be written, and only from a paper.
    auto paper = ComPtr<KrtPaper>::Adopt(new KrtPaper);
    paper->sizeX = 1500;
    paper->sizeY = 1000;
    const Variant customKey = VariantFromLong(custom);
    const Variant value = VariantFromDispatch(paper.get());
    ASSERT_EQ(PutItem(papers.get(), customKey, value), S_OK);
    EXPECT_EQ(Long(On(Obj(On(papers.get(), "Item", {customKey})).get(), "SizeX")), 1500);
    // Writing to a printer's paper reports success but changes nothing: A4 still reads 2100 wide,
    // not 1500.
    ASSERT_EQ(PutItem(papers.get(), VariantFromString("A4"), value), S_OK);
    EXPECT_EQ(Long(On(Obj(On(papers.get(), "Item", {VariantFromLong(0)})).get(), "SizeX")), 2100);
    EXCEPINFO info{};
    // A value that is no object at all raises an exception, unlike the silent refusal above. The
    // description has to be read before the record is cleared, since clearing releases its
    // strings.
    EXPECT_EQ(PutItem(papers.get(), customKey, VariantFromLong(5), &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, 1000);
    EXPECT_EQ(BstrToWindows1252(info.bstrDescription), "Bad OLE type");
    ClearExcepInfo(&info);

    // A collection of no papers counts -1.
    auto empty = ComPtr<KrtPapers>::Adopt(new KrtPapers);
    EXPECT_EQ(Long(On(empty.get(), "Count")), -1);
    EXPECT_EQ(On(empty.get(), "Item", {VariantFromLong(0)}).pdispVal, nullptr);
    EXPECT_EQ(PutOn(empty.get(), "Count", VariantFromLong(3)), S_OK) << "accepted and ignored";
}

// A name key's letters are those of the Windows-1252 code page: an accented
// letter alone finds its paper, a sign alone finds nothing.
TEST_F(PageTest, PaperNameKeysReadTheirLettersInTheCodePage)
{
    // The names are Windows-1252 bytes, so \xE9 is a single character.
    const CPaperTypesArr list = {CPaperType(9, "A4", 2100, 2970), CPaperType(300, "Carr\xE9 30", 3000, 3000),
                                 CPaperType(301, "Plan \xA7 2", 2000, 1000)};
    auto papers = ComPtr<KrtPapers>::Adopt(new KrtPapers(list));
    struct Case {
        const char *key;
        std::string name;
    };
    // The accented letter is the fifth character of its paper's name, so a key may match anywhere
    // in the name and not just at the start.
    const Case cases[] = {
        {"\xE9", "Carr\xE9 30"}, // e acute
        {"\xE9 3", "Carr\xE9 30"},
        {"\xA7", "<null>"}, // section sign: no letter
        {"\xA7 2", "Plan \xA7 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(PaperName(Obj(On(papers.get(), "Item", {VariantFromString(c.key)})).get()), c.name);
    }
}

TEST_F(PageTest, APaperNotListedBecomesTheCustomSize)
{
    auto page = Property("Page");
    auto a3 = Obj(On(Obj(On(page.get(), "Papers")).get(), "Item", {VariantFromString("A3")}));
    // A3 is in the printer's list, so it is kept as itself and reads back under its own name.
    ASSERT_EQ(PutOn(page.get(), "Paper", VariantFromDispatch(a3.get())), S_OK);
    EXPECT_EQ(PaperName(Obj(On(page.get(), "Paper")).get()), "A3");

    auto own = ComPtr<KrtPaper>::Adopt(new KrtPaper);
    // No listed paper has this number, so the page takes over only the size, 3000 by 5000, and
    // reports the custom paper number in place of 4711.
    own->identifier = 4711;
    own->name = "Poster";
    own->sizeX = 3000;
    own->sizeY = 5000;
    ASSERT_EQ(PutOn(page.get(), "Paper", VariantFromDispatch(own.get())), S_OK);
    auto now = Obj(On(page.get(), "Paper"));
    EXPECT_EQ(Long(On(now.get(), "Identifier")), PAPER_CUSTOM_NUMBER);
    EXPECT_EQ(Long(On(now.get(), "SizeX")), 3000);
    EXPECT_EQ(Long(On(now.get(), "SizeY")), 5000);

    EXCEPINFO info{};
    // A rectangle is a valid object but not a paper, so the assignment raises an exception.
    EXPECT_EQ(PutOn(page.get(), "Paper", VariantFromDispatch(Rect(0, 0, 1, 1).get()), &info),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, 1000);
    ClearExcepInfo(&info);
    // A paper's name changes only from a string.
    ASSERT_EQ(PutOn(own.get(), "Name", VariantFromLong(5)), S_OK);
    EXPECT_EQ(own->name, "Poster");
    ASSERT_EQ(PutOn(own.get(), "Name", VariantFromString("")), S_OK);
    EXPECT_EQ(Text(On(own.get(), "Name")), " ") << "an empty name reads as a blank";
}

TEST_F(PageTest, TheMapChangesOnlyWhenThePageIsAssigned)
{
    // Each read of the Page property hands out a separate copy, so this object and the ones read
    // later do not see each other's changes.
    auto page = Property("Page");
    ASSERT_TRUE(On(page.get(), "IsPortrait").boolVal);
    ASSERT_EQ(PutOn(page.get(), "IsPortrait", VariantFromBool(false)), S_OK);
    EXPECT_FALSE(On(page.get(), "IsPortrait").boolVal);
    EXPECT_TRUE(On(Property("Page").get(), "IsPortrait").boolVal) << "a copy";
    ASSERT_EQ(Put("Page", VariantFromDispatch(page.get())), S_OK);
    EXPECT_FALSE(On(Property("Page").get(), "IsPortrait").boolVal);
    EXPECT_TRUE(ctl->IsControlModified());
    EXCEPINFO info{};
    EXPECT_EQ(PutByName(disp(), "Page", VariantFromDispatch(Rect(0, 0, 1, 1).get()), &info),
              DISP_E_EXCEPTION);
    ClearExcepInfo(&info);

    // A page made by ProgID has no page set-up: defaults, and nothing to
    // apply.
    auto loose = ComPtr<KrtPage>::Adopt(new KrtPage);
    // Without a page set-up behind it, the lengths read -1, the origin and scale read 0, and the
    // paper is null.
    EXPECT_EQ(Long(On(loose.get(), "Width")), -1);
    EXPECT_EQ(Long(On(loose.get(), "MarginLeft")), -1);
    EXPECT_EQ(Long(On(loose.get(), "OriginX")), 0);
    EXPECT_EQ(On(loose.get(), "Scale").dblVal, 0.0);
    EXPECT_EQ(On(loose.get(), "Paper").pdispVal, nullptr);
    EXPECT_FALSE(On(loose.get(), "FitToObjects",
                    {VariantFromBool(false), VariantFromBool(false), VariantFromLong(0), VariantFromLong(0)})
                     .boolVal);
    // Both the write and the assignment report success, so only the map's orientation, still
    // landscape from the step above, shows that nothing was applied.
    ASSERT_EQ(PutOn(loose.get(), "Width", VariantFromLong(500)), S_OK);
    ASSERT_EQ(Put("Page", VariantFromDispatch(loose.get())), S_OK);
    EXPECT_FALSE(On(Property("Page").get(), "IsPortrait").boolVal) << "nothing applied";
}

// The sheet (the window's page set-up block and the printer's orientation)
// and the page object, byte for byte.
std::string SheetAndPage(CMapCtrl &ctl)
{
    _WNDRES *rec = ctl.wndRes();
    // Both records start zeroed, so that bytes a read leaves unset cannot make two equal states
    // compare as different.
    VPSetup setup{};
    PageRecord page{};
    EXPECT_TRUE(VPSetupRead(ctl.hwnd(), &setup));
    EXPECT_TRUE(PageRead(rec->kernel, PageGetFromWindow(ctl.hwnd()), &page));
    const auto *dm = static_cast<const DEVMODEA *>(GlobalLock(rec->devMode));
    // The orientation is copied out while the block is locked, as the pointer must not be used
    // after the unlock. With no printer block it becomes -1.
    const int16_t printer = dm ? dm->dmOrientation : -1;
    GlobalUnlock(rec->devMode);
    return std::string(reinterpret_cast<const char *>(&setup), sizeof setup) +
           std::string(reinterpret_cast<const char *>(&page), sizeof page) + std::to_string(printer);
}

TEST_F(PageTest, APageTurnedInsideTheHostsStepIsUndoneWithItsSheet)
{
    auto undo = Property("UndoRedo");
    // Margins of four sizes, so that one on the wrong edge shows.
    auto page = Property("Page");
    const char *margins[] = {"MarginLeft", "MarginTop", "MarginRight", "MarginBottom"};
    // This gives left 100, top 150, right 200 and bottom 250.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(PutOn(page.get(), margins[i], VariantFromLong(100 + 50 * i)), S_OK);
    ASSERT_EQ(Put("Page", VariantFromDispatch(page.get())), S_OK);
    // The count and the snapshot are taken after the margins are applied, so the comparisons below
    // measure the turn alone.
    const int32_t steps = Long(On(undo.get(), "UndoItemsCount"));
    const std::string portrait = SheetAndPage(*ctl);

    On(undo.get(), "BeginStep");
    auto turned = Property("Page");
    ASSERT_EQ(PutOn(turned.get(), "IsPortrait", VariantFromBool(false)), S_OK);
    ASSERT_EQ(Put("Page", VariantFromDispatch(turned.get())), S_OK);
    On(undo.get(), "EndStep", {VariantFromShort(19)});
    // Everything between BeginStep and EndStep counts as a single undo item.
    ASSERT_EQ(Long(On(undo.get(), "UndoItemsCount")), steps + 1);
    auto now = Property("Page");
    EXPECT_FALSE(On(now.get(), "IsPortrait").boolVal);
    // The sheet turned a quarter: the bottom edge is the left one now.
    EXPECT_EQ(Long(On(now.get(), "MarginLeft")), 250);
    // The old left margin of 100 has moved to the top, and the old bottom margin of 250 to the
    // left.
    EXPECT_EQ(Long(On(now.get(), "MarginTop")), 100);
    const std::string landscape = SheetAndPage(*ctl);

    On(undo.get(), "Undo", {VariantFromLong(1)});
    EXPECT_EQ(SheetAndPage(*ctl), portrait);
    EXPECT_TRUE(On(Property("Page").get(), "IsPortrait").boolVal);
    On(undo.get(), "Redo", {VariantFromLong(1)});
    EXPECT_EQ(SheetAndPage(*ctl), landscape);

    // Outside a step the turn is the sheet's alone, as the Page Setup's:
    // no step, and Undo leaves it.
    auto back = Property("Page");
    ASSERT_EQ(PutOn(back.get(), "IsPortrait", VariantFromBool(true)), S_OK);
    ASSERT_EQ(Put("Page", VariantFromDispatch(back.get())), S_OK);
    EXPECT_EQ(Long(On(undo.get(), "UndoItemsCount")), steps + 1);
    // Turning back restores the sheet byte for byte, so all four margins have returned to their
    // first edges.
    EXPECT_EQ(SheetAndPage(*ctl), portrait);
}

TEST_F(PageTest, AlignmentCodesOfTheEngine)
{
    struct Case {
        int32_t alignment, horizontal, vertical;
    };
    // Code 1 gives 0 on both axes, 2 changes only the horizontal result and 4 only the vertical
    // one. The others, -1 and 5 included, give 1 on both.
    for (const Case &c : {Case{0, 1, 1}, Case{1, 0, 0}, Case{2, 2, 1}, Case{3, 1, 1}, Case{4, 1, 2},
                          Case{5, 1, 1}, Case{-1, 1, 1}}) {
        SCOPED_TRACE(c.alignment);
        EXPECT_EQ(KrtPage::HorizontalCode(c.alignment), c.horizontal);
        EXPECT_EQ(KrtPage::VerticalCode(c.alignment), c.vertical);
    }
    // Fitting to objects works through them.
    Polygon({{0, 0}, {50000, 0}, {50000, 30000}});
    auto page = Property("Page");
    EXPECT_TRUE(On(page.get(), "FitToObjects",
                   {VariantFromBool(false), VariantFromBool(false), VariantFromLong(1), VariantFromLong(4)})
                    .boolVal);
    // Here an object of the wrong kind gives false, not the exception that assigning one to Page
    // or Paper raises.
    EXPECT_FALSE(On(page.get(), "FitPageToRect",
                    {VariantFromDispatch(Point(0, 0).get()), VariantFromLong(1), VariantFromLong(1)})
                     .boolVal)
        << "a point is not a rectangle";
}

TEST_F(PageTest, ThePrintersPhysicalAreas)
{
    auto page = Property("Page");
    auto margins = Obj(On(page.get(), "GetPrinterPhysicalMargins", {VariantFromBool(true)}));
    ASSERT_TRUE(margins);
    // The left and top margins are the fake printer's offset, 30 and 40.
    EXPECT_EQ(Long(On(margins.get(), "left")), 30);
    EXPECT_EQ(Long(On(margins.get(), "top")), 40);
    auto area = Obj(On(page.get(), "GetPrinterPhysicalPrintableArea", {VariantFromBool(true)}));
    ASSERT_TRUE(area);
    // The right edge is the printable width itself, 1180, and not 1210: the offset is not added
    // in.
    EXPECT_EQ(Long(On(area.get(), "right")), 1180);
    EXPECT_EQ(Long(On(area.get(), "bottom")), 1674);

    // The page object was read before the printer went away, yet it now returns null, so it looks
    // the printer up at each call and keeps no earlier areas.
    UsePrinter(nullptr);
    EXPECT_EQ(On(page.get(), "GetPrinterPhysicalMargins", {VariantFromBool(true)}).pdispVal, nullptr);
    EXPECT_EQ(On(page.get(), "GetPrinterPhysicalPrintableArea", {VariantFromBool(false)}).pdispVal, nullptr);
}

} // namespace
