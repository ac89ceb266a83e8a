#include "engine/kernel/undo.h"
#include "engine/window/undo_window.h"
#include "page_set_fixture.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void expectMargins(const CPageSet &s, LONG l, LONG t, LONG r, LONG b, const std::string &what = "")
{
    EXPECT_EQ(s.GetLeftMargin(), l) << what;
    EXPECT_EQ(s.GetTopMargin(), t) << what;
    EXPECT_EQ(s.GetRightMargin(), r) << what;
    EXPECT_EQ(s.GetBottomMargin(), b) << what;
}

TEST_F(PageSetTest, NeverSetBlockGivesTheCustomPage)
{
    setBlock(VPSetup{});
    auto set = makeSet();
    const VPSetup &s = set->Setup();
    EXPECT_EQ(s.paperWidth, 2101);
    EXPECT_EQ(s.paperHeight, 2969);
    expectMargins(*set, 127, 127, 127, 127);
    EXPECT_TRUE(set->IsPortrait());
    EXPECT_EQ(set->GetActivePaperNum(), 256);
    EXPECT_STREQ(s.paperName, "Custom Size...");
    ASSERT_EQ(set->Papers().size(), 1u);
    EXPECT_TRUE(set->Papers().back().IsGormCustomFormat());
    EXPECT_EQ(set->Papers().back().width, 2101);
    EXPECT_EQ(set->GetActivePaperIndex(), 0);
}

TEST_F(PageSetTest, DamagedBlocksAreReadAsTheCustomPage)
{
    struct Case {
        int32_t width, height, number, orientation;
    } cases[] = {
        {2100, 0, 9, 1},       // one side missing
        {-2100, 2970, 9, 1},   // negative side
        {2100, 2970, 9, 77},   // unknown paper, garbage orientation
        {2100, 2970, 9999, 2}, // the printer's physical page
    };
    for (const Case &c : cases) {
        VPSetup s = a4Custom();
        s.paperWidth = c.width;
        s.paperHeight = c.height;
        s.paperNumber = c.number;
        s.orientation = c.orientation;
        setBlock(s);
        auto set = makeSet();
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_GT(set->Setup().paperWidth, 0) << what;
        EXPECT_GT(set->Setup().paperHeight, 0) << what;
        EXPECT_TRUE(set->GetOrient() == 1 || set->GetOrient() == 2) << what;
        // No printer knows the number: the custom entry, numbered 256.
        EXPECT_EQ(set->GetActivePaperNum(), 256) << what;
        EXPECT_EQ(set->GetActivePaperIndex(), set->GetCustomPaperIndex()) << what;
    }
}

TEST_F(PageSetTest, MarginsRotateWithTheOrientationAndExtensionsSwap)
{
    setBlock(a4Custom());
    auto set = makeSet();
    RECT m{10, 20, 30, 40};
    ASSERT_TRUE(set->SetMargins(&m));
    ASSERT_TRUE(set->SetXExtension(2100));
    const LONG ex = set->GetXExtension(), ey = set->GetYExtension();

    EXPECT_TRUE(set->SetLandscape());
    EXPECT_TRUE(set->IsLandscape());
    expectMargins(*set, 40, 10, 20, 30, "landscape");
    EXPECT_EQ(set->GetXExtension(), ey);
    EXPECT_EQ(set->GetYExtension(), ex);
    EXPECT_EQ(set->GetPageXLenght(), 2970);

    EXPECT_TRUE(set->SetLandscape()); // already: nothing turns
    expectMargins(*set, 40, 10, 20, 30, "still landscape");

    EXPECT_TRUE(set->ChangeOrientation());
    EXPECT_TRUE(set->IsPortrait());
    expectMargins(*set, 10, 20, 30, 40, "back to portrait");
    EXPECT_EQ(set->GetXExtension(), ex);
    EXPECT_EQ(set->GetYExtension(), ey);
}

TEST_F(PageSetTest, MarginLimitsOnA4)
{
    struct Case {
        const char *what;
        bool (CPageSet::*set)(LONG);
        LONG opposite; // set first through the opposite setter
        bool (CPageSet::*setOpposite)(LONG);
        LONG value;
        bool ok;
    } cases[] = {
        {"left 1000 + right 1100 = width", &CPageSet::SetLeftMargin, 1100, &CPageSet::SetRightMargin, 1000,
         false},
        {"left 1000 + right 1099", &CPageSet::SetLeftMargin, 1099, &CPageSet::SetRightMargin, 1000, true},
        {"right 1000 + left 1100", &CPageSet::SetRightMargin, 1100, &CPageSet::SetLeftMargin, 1000, false},
        {"negative left", &CPageSet::SetLeftMargin, 0, &CPageSet::SetRightMargin, -1, false},
        {"zero left", &CPageSet::SetLeftMargin, 0, &CPageSet::SetRightMargin, 0, true},
        {"top 1500 + bottom 1470 = height", &CPageSet::SetTopMargin, 1470, &CPageSet::SetBottomMargin, 1500,
         false},
        {"top 1500 + bottom 1469", &CPageSet::SetTopMargin, 1469, &CPageSet::SetBottomMargin, 1500, true},
        {"bottom 2970 alone", &CPageSet::SetBottomMargin, 0, &CPageSet::SetTopMargin, 2970, false},
    };
    for (const Case &c : cases) {
        setBlock(a4Custom());
        auto set = makeSet();
        ASSERT_TRUE(((*set).*c.setOpposite)(c.opposite)) << c.what;
        RECT before{};
        set->GetMargins(&before);
        EXPECT_EQ(((*set).*c.set)(c.value), c.ok) << c.what;
        if (!c.ok) {
            expectMargins(*set, before.left, before.top, before.right, before.bottom, c.what);
        }
    }

    // All four at once, in landscape too: compared with the stored
    // (short-side-first) width and height.
    setBlock(a4Custom());
    auto set = makeSet();
    RECT m{1000, 10, 1099, 10};
    EXPECT_TRUE(set->SetMargins(&m));
    m = {1000, 10, 1100, 10};
    EXPECT_FALSE(set->SetMargins(&m));
    m = {0, -1, 0, 0};
    EXPECT_FALSE(set->SetMargins(&m));
    EXPECT_FALSE(set->SetMargins(nullptr));
    EXPECT_FALSE(set->GetMargins(nullptr));
    set->SetLandscape();
    m = {1000, 10, 1100, 10};
    EXPECT_FALSE(set->SetMargins(&m));
}

TEST_F(PageSetTest, CustomSizeTurnsThePageAndKeepsItsSides)
{
    auto set = makeSet();
    ASSERT_TRUE(set->SetPageXLenght(3000));
    ASSERT_TRUE(set->SetPageYLenght(2000));
    EXPECT_TRUE(set->IsLandscape());
    const CPaperType &entry = set->Papers()[size_t(set->GetCustomPaperIndex())];
    EXPECT_EQ(entry.width, 3000);
    EXPECT_EQ(entry.height, 2000);
    EXPECT_EQ(set->Setup().paperWidth, 2000);
    EXPECT_EQ(set->Setup().paperHeight, 3000);
    EXPECT_EQ(set->GetPageXLenght(), 3000);
    EXPECT_EQ(set->GetPageYLenght(), 2000);
    // The page follows the paper's aspect (to a unit of rounding).
    EXPECT_NEAR(double(set->GetXExtension()) / set->GetYExtension(), 1.5, 1.0 / set->GetYExtension());

    EXPECT_FALSE(set->SetPageXLenght(49));
    EXPECT_FALSE(set->SetPageYLenght(-5));
    EXPECT_EQ(set->GetPageXLenght(), 3000);
    EXPECT_TRUE(set->SetPageXLenght(50));
    EXPECT_TRUE(set->IsPortrait()); // 50 x 2000 stands upright
}

// A custom paper kilometres long puts the page at its scale past the
// coordinates' end: it is refused whole, and the page keeps a paper whose
// shape it has, so that turning it turns its rectangles with its extension.
TEST_F(PageSetTest, APaperThePageCannotBePlacedOnIsRefused)
{
    setBlock(a4Custom());
    auto set = makeSet();
    const VPSetup setup = set->Setup();
    const PageRecord page = set->Page();
    const CPaperType entry = set->Papers()[size_t(set->GetCustomPaperIndex())];
    // At the page's scale 100000000 tenths of a millimetre (10 km) take far
    // more than 2^31 map units, however the extension is fitted.
    ASSERT_GT(double(page.extension.x) / set->GetPageXLenght() * 100000000.0, 2147483647.0);
    const struct Case {
        const char *name;
        bool (CPageSet::*set)(LONG);
    } cases[] = {{"X length", &CPageSet::SetPageXLenght}, {"Y length", &CPageSet::SetPageYLenght}};
    for (const Case &c : cases) {
        EXPECT_FALSE(((*set).*c.set)(100000000)) << c.name;
        EXPECT_EQ(std::memcmp(&set->Setup(), &setup, sizeof setup), 0) << c.name;
        EXPECT_EQ(std::memcmp(&set->Page(), &page, sizeof page), 0) << c.name;
        const CPaperType &now = set->Papers()[size_t(set->GetCustomPaperIndex())];
        EXPECT_EQ(now.width, entry.width) << c.name;
        EXPECT_EQ(now.height, entry.height) << c.name;
    }
    // A turn afterwards turns the page whole.
    ASSERT_TRUE(set->ChangeOrientation());
    const PageRecord turned = set->Page();
    // (to the paper's aspect, within its rounding)
    EXPECT_NEAR(turned.extension.x, page.extension.y, page.extension.y * 0.001);
    EXPECT_NEAR(turned.extension.y, page.extension.x, page.extension.x * 0.001);
    EXPECT_EQ(int64_t(turned.page.x2) - turned.page.x1, turned.extension.x);
    EXPECT_EQ(int64_t(turned.page.y2) - turned.page.y1, turned.extension.y);
    // A paper the page does fit on is still taken.
    EXPECT_TRUE(set->SetPageXLenght(4000));
    EXPECT_EQ(set->GetPageXLenght(), 4000);
}

TEST_F(PageSetTest, ShrinkingThePaperShrinksMarginsThatNoLongerFit)
{
    setBlock(a4Custom());
    auto set = makeSet();
    RECT m{800, 100, 1000, 100};
    ASSERT_TRUE(set->SetMargins(&m));
    // 1000 wide: 800 + 1000 no longer fits, scaled by 1000 / 2100.
    ASSERT_TRUE(set->SetPageXLenght(1000));
    expectMargins(*set, 380, 100, 476, 100);
    RECT tight{10, 100, 80, 100};
    ASSERT_TRUE(set->SetMargins(&tight));
    ASSERT_TRUE(set->SetPageXLenght(1200));
    ASSERT_TRUE(set->SetPageXLenght(50));
    expectMargins(*set, 0, 100, 3, 100);
}

TEST_F(PageSetTest, PaperLookups)
{
    auto set = makeSet();
    EXPECT_EQ(set->GetPaperIndexByNumber(256), 0);
    EXPECT_EQ(set->GetPaperIndexByNumber(-1), -1);
    EXPECT_EQ(set->GetPaperIndexByNumber(9), -1);
    EXPECT_EQ(set->GetPaperIndexByName("Size"), 0);
    EXPECT_EQ(set->GetPaperIndexByName("size"), -1); // case-sensitive
    EXPECT_EQ(set->GetPaperIndexByName("..."), -1);  // nothing alphanumeric
    EXPECT_EQ(set->GetPaperIndexByName(""), -1);
    EXPECT_FALSE(set->SetPaperByIndex(1));
    EXPECT_FALSE(set->SetPaperByIndex(-1));
    EXPECT_FALSE(set->SetPaperByNumber(-3));
    EXPECT_FALSE(set->SetPaperByNumber(9));
    EXPECT_TRUE(set->SetPaperByNumber(256));
}

// ---------------------------------------------------------------------------
// Texts

TEST_F(PageSetTest, RegionalTexts)
{
    struct Case {
        const char *measure; // [intl] iMeasure, null: missing
        const char *decimal; // [intl] sDecimal
        LONG value;
        const char *text;
    } cases[] = {
        {"0", ".", 2100, "21.00  cm"}, {"0", ",", 2100, "21,00  cm"},
        {"0", "", 2100, "21,00  cm"}, // anything but a '.' gives a decimal comma
        {"1", ".", 2100, "8.27  \""},  {nullptr, ".", 254, "1.00  \""},
        {"0", ".", 127, "1.27  cm"},
    };
    for (const Case &c : cases) {
        WriteProfileStringA("intl", "iMeasure", c.measure);
        WriteProfileStringA("intl", "sDecimal", c.decimal);
        EXPECT_EQ(CPageSet::ConvToRegionalMeasure(c.value), c.text) << "sDecimal '" << c.decimal << "'";
    }

    WriteProfileStringA("intl", "iMeasure", "0");
    struct Back {
        const char *text;
        LONG value;
    } back[] = {
        {"21.00  cm", 2100},
        {"21,00  cm", 2100},
        {"8.27 \"", 2100},
        {"8,27 \"", 2100},
        {"21", 2100}, // metric by the regional setting
        {"", 0},      // empty: 0
        {"abc", -1},  // no number: refused by every setter
        {"1e99 cm", 100},
        {"99999999999 cm", -1}, // beyond any length
        {"-3 cm", -300},
    };
    for (const Back &b : back)
        EXPECT_EQ(CPageSet::ConvFromRegionalMeasure(b.text), b.value) << b.text;
    WriteProfileStringA("intl", "iMeasure", "1");
    EXPECT_EQ(CPageSet::ConvFromRegionalMeasure("21"), 5334); // inches by default
    EXPECT_EQ(CPageSet::IsMeticValue("3 cm"), 1);
    EXPECT_EQ(CPageSet::IsMeticValue("3 \""), 0);
}

// A paper length typed as the dialog shows it reads back as that length,
// to the tenth of a millimetre, in centimetres with either decimal mark
// (binary fractions put 0,57 x 100 a hair below 57); in inches, where the
// text keeps hundredths, the typed decimal is truncated.
TEST_F(PageSetTest, LengthsTypedAsShownReadBackWhole)
{
    WriteProfileStringA("intl", "iMeasure", "0");
    for (const char *decimal : {".", ","}) {
        WriteProfileStringA("intl", "sDecimal", decimal);
        std::vector<LONG> off;
        for (LONG v = 0; v <= 30000; ++v)
            if (CPageSet::ConvFromRegionalMeasure(CPageSet::ConvToRegionalMeasure(v)) != v)
                off.push_back(v);
        EXPECT_TRUE(off.empty()) << off.size() << " lengths read back otherwise, the first "
                                 << (off.empty() ? 0 : off.front()) << " with sDecimal '" << decimal << "'";
    }
    const struct {
        const char *text;
        LONG value;
    } typed[] = {{"0,57 cm", 57},   {"2.01", 201},   {"1,15 cm", 115}, {"0.576 cm", 57},
                 {"8.27 \"", 2100}, {"0.5 \"", 127}, {"0.57 \"", 144}};
    for (const auto &t : typed)
        EXPECT_EQ(CPageSet::ConvFromRegionalMeasure(t.text), t.value) << t.text;
}

TEST_F(PageSetTest, MapLengthsCarryTheViewsUnit)
{
    auto set = makeSet();
    EXPECT_EQ(set->ConvToGormUI(250), "250  cm");
    EXPECT_EQ(set->ConvToGormUI(-7), "-7  cm");
}

// ---------------------------------------------------------------------------
// Apply

TEST_F(PageSetTest, ApplyWritesBlockAndPageBack)
{
    auto set = makeSet();
    ASSERT_TRUE(set->SetPageXLenght(3000));
    ASSERT_TRUE(set->SetXOrigin(-500));
    set->Apply();
    const VPSetup s = block();
    EXPECT_EQ(s.paperWidth, set->Setup().paperWidth);
    EXPECT_EQ(s.orientation, 2);
    const PageRecord p = pageObject();
    EXPECT_EQ(p.origin.x, -500);
    EXPECT_EQ(p.page.x1, -500);
    EXPECT_EQ(p.extension.x, set->GetXExtension());
    // Without the save flag the map is not marked modified.
    EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0);
}

TEST_F(PageSetTest, ApplyTurnsThePrinterButKeepsItsPaperForTheCustomSize)
{
    rec.devMode = GlobalAlloc(GHND, sizeof(DEVMODEA));
    auto *dm = static_cast<DEVMODEA *>(GlobalLock(rec.devMode));
    dm->dmPaperSize = DMPAPER_A4;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    GlobalUnlock(rec.devMode);

    auto set = makeSet();
    ASSERT_TRUE(set->SetLandscape());
    set->Apply();
    dm = static_cast<DEVMODEA *>(GlobalLock(rec.devMode));
    EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(dm->dmFields, 0u);
    GlobalUnlock(rec.devMode);
}

TEST_F(PageSetTest, UndoStepOnlyWhenThePageAloneChanged)
{
    struct Case {
        const char *what;
        int undo;
        bool changePaper, movePage;
        bool step;
        bool neverSet = false;
    } cases[] = {
        {"page moved", 1, false, true, true},
        {"page moved, no undo flag", 0, false, true, false},
        {"paper and page changed", 1, true, true, false},
        {"paper changed", 1, true, false, false},
        {"nothing changed", 1, false, false, false},
        // A never-set block written out as its sheet is no change of it.
        {"page moved from a never-set block", 1, false, true, true, true},
        {"paper changed from a never-set block", 1, true, false, false, true},
        {"nothing changed from a never-set block", 1, false, false, false, true},
    };
    for (const Case &c : cases) {
        setBlock(VPSetup{});
        if (!c.neverSet) {
            auto fresh = makeSet();
            fresh->Apply(); // the block as a page setup writes it
        }
        Undo_Reset(rec.kernel);
        auto set = makeSet(c.undo, 1);
        if (c.changePaper) {
            ASSERT_TRUE(set->SetPageYLenght(3333)) << c.what;
        }
        if (c.movePage) {
            ASSERT_TRUE(set->SetXOrigin(set->GetXOrigin() + 1000)) << c.what;
        }
        rec.flags = 0;
        set->Apply();
        EXPECT_EQ(Undo_HasUndoStep(rec.kernel), c.step) << c.what;
        if (c.step) {
            EXPECT_EQ(Undo_CurrentStep(rec.kernel).code, UNDO_OP_PAGE_SETUP) << c.what;
        }
        EXPECT_EQ((rec.flags & WNDRES_MODIFIED) != 0, c.changePaper || c.movePage || c.neverSet) << c.what;
    }
}

TEST_F(PageSetTest, UndoingThePageStepRestoresThePage)
{
    auto set = makeSet(1, 0);
    set->Apply();
    Undo_Reset(rec.kernel);
    const PageRecord before = pageObject();
    auto move = makeSet(1, 0);
    ASSERT_TRUE(move->SetYOrigin(before.origin.y - 4000));
    move->Apply();
    ASSERT_EQ(pageObject().origin.y, before.origin.y - 4000);
    ASSERT_EQ(Undo_Undo(rec.kernel), 1);
    EXPECT_EQ(pageObject().origin.y, before.origin.y);
}

// A page turned inside a step its host holds open is recorded with the
// step; Undo and Redo turn the sheet with the page they put back, block
// and printer byte for byte as they were. A block that was never set turns
// as the sheet it stands for: Undo gives that sheet back written out. Any
// other change of the block (a new paper with the turn) records no page,
// and outside a host's step a turn records nothing.
TEST_F(PageSetTest, APageTurnedInsideAHostsStepIsUndoneWithItsSheet)
{
    struct Case {
        const char *what;
        bool hostStep, changePaper, neverSet;
        bool recorded;
    } cases[] = {
        {"turned in a host's step", true, false, false, true},
        {"turned and a new paper, in a host's step", true, true, false, false},
        {"turned from a never-set block, in a host's step", true, false, true, true},
        {"turned and a new paper from a never-set block, in a host's step", true, true, true, false},
        {"turned outside a host's step", false, false, false, false},
    };
    rec.devMode = GlobalAlloc(GHND, sizeof(DEVMODEA));
    auto orientationOfPrinter = [this] {
        const auto *dm = static_cast<const DEVMODEA *>(GlobalLock(rec.devMode));
        const int16_t o = dm->dmOrientation;
        GlobalUnlock(rec.devMode);
        return o;
    };
    auto bytesOf = [](const auto &v) { return std::string(reinterpret_cast<const char *>(&v), sizeof v); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rec.undoEnabled = 1;
        // Margins of four sizes, so that a turn that put one on the wrong
        // edge shows.
        VPSetup start = a4Custom();
        start.leftMargin = 100;
        start.topMargin = 200;
        start.rightMargin = 300;
        start.bottomMargin = 400;
        // A case that recorded nothing left its page turned: the page is
        // put upright with its sheet first.
        if (PageShapeOrientation(pageObject()) == VP_ORIENT_LANDSCAPE) {
            setBlock(VPSetupTurned(start));
            auto upright = makeSet();
            ASSERT_TRUE(upright->SetPortrait());
            upright->Apply();
        }
        setBlock(start);
        makeSet()->Apply();
        ASSERT_EQ(PageShapeOrientation(pageObject()), VP_ORIENT_PORTRAIT);
        if (c.neverSet)
            setBlock(VPSetup{});
        Undo_Reset(rec.kernel);
        const std::string block0 = bytesOf(block()), page0 = bytesOf(pageObject());

        if (c.hostStep)
            rec.undoEnabled = 0;
        auto set = makeSet(1, 1);
        ASSERT_TRUE(set->SetLandscape());
        if (c.changePaper) {
            ASSERT_TRUE(set->SetPageXLenght(3333));
        }
        set->Apply();
        rec.undoEnabled = 1;
        Undo_SetNewStep(window, rec.kernel, 19);
        const std::string block1 = bytesOf(block()), page1 = bytesOf(pageObject());
        ASSERT_EQ(block().orientation, VP_ORIENT_LANDSCAPE);
        ASSERT_NE(page1, page0);
        EXPECT_EQ(orientationOfPrinter(), DMORIENT_LANDSCAPE);
        EXPECT_EQ(Undo_HasUndoStep(rec.kernel), c.recorded);
        if (!c.recorded)
            continue;

        ASSERT_EQ(map_Undo(window), 1);
        if (c.neverSet) {
            // The sheet a never-set block stands for, portrait.
            const VPSetup back = block();
            POINT paper{};
            RECT margins{};
            VPSetupPaperAndMargins(back, &paper, &margins);
            EXPECT_EQ(back.orientation, VP_ORIENT_PORTRAIT);
            EXPECT_EQ(back.paperNumber, 256);
            EXPECT_EQ((std::array{paper.x, paper.y}), (std::array<LONG, 2>{2101, 2969}));
            EXPECT_EQ((std::array{margins.left, margins.top, margins.right, margins.bottom}),
                      (std::array<LONG, 4>{127, 127, 127, 127}));
            auto reread = makeSet();
            VPSetup unset{};
            setBlock(unset);
            auto asNeverSet = makeSet();
            setBlock(back);
            EXPECT_EQ(bytesOf(reread->Setup()), bytesOf(asNeverSet->Setup()))
                << "read as the never-set block";
        } else {
            EXPECT_EQ(bytesOf(block()), block0);
        }
        EXPECT_EQ(bytesOf(pageObject()), page0);
        EXPECT_EQ(orientationOfPrinter(), DMORIENT_PORTRAIT);
        ASSERT_EQ(map_Redo(window), 1);
        EXPECT_EQ(bytesOf(block()), block1);
        EXPECT_EQ(bytesOf(pageObject()), page1);
        EXPECT_EQ(orientationOfPrinter(), DMORIENT_LANDSCAPE);
    }
}

// A page put back that lies the other way than the sheet (turned since by
// a change that records nothing) turns the sheet with it: block and page
// never disagree after Undo or Redo.
TEST_F(PageSetTest, UndoTurnsTheSheetToThePageItPutsBack)
{
    makeSet()->Apply();
    Undo_Reset(rec.kernel);
    const VPSetup portrait = block();
    ASSERT_EQ(portrait.orientation, VP_ORIENT_PORTRAIT);
    auto move = makeSet(1, 0);
    ASSERT_TRUE(move->SetXOrigin(move->GetXOrigin() + 700));
    move->Apply();
    ASSERT_TRUE(Undo_HasUndoStep(rec.kernel));
    // The Page Setup dialog's turn: block and page change, no step.
    auto turn = makeSet(1, 0);
    ASSERT_TRUE(turn->SetLandscape());
    turn->Apply();
    ASSERT_EQ(Undo_CurrentStep(rec.kernel).code, UNDO_OP_PAGE_SETUP) << "still the move's step";
    ASSERT_EQ(PageShapeOrientation(pageObject()), VP_ORIENT_LANDSCAPE);
    const VPSetup landscape = block();
    const PageRecord turnedPage = pageObject();

    ASSERT_EQ(map_Undo(window), 1);
    EXPECT_EQ(PageShapeOrientation(pageObject()), VP_ORIENT_PORTRAIT);
    EXPECT_EQ(VPSetupShapeOrientation(block()), VP_ORIENT_PORTRAIT);
    const VPSetup back = block();
    EXPECT_EQ(std::memcmp(&portrait, &back, sizeof back), 0) << "margins back on their edges";
    // Redo puts back the page Undo took away, the turned one, and the
    // sheet turns with it again.
    ASSERT_EQ(map_Redo(window), 1);
    const PageRecord again = pageObject();
    const VPSetup againBlock = block();
    EXPECT_EQ(std::memcmp(&again, &turnedPage, sizeof again), 0);
    EXPECT_EQ(std::memcmp(&againBlock, &landscape, sizeof againBlock), 0);
}

TEST(PageShapes, TurningKeepsEachMarginOnItsEdgeAndSquaresLieNoWay)
{
    VPSetup s{};
    s.paperWidth = 2100;
    s.paperHeight = 2970;
    s.leftMargin = 1;
    s.topMargin = 2;
    s.rightMargin = 3;
    s.bottomMargin = 4;
    s.orientation = VP_ORIENT_PORTRAIT;
    const VPSetup l = VPSetupTurned(s);
    // The sheet turned a quarter: the old bottom edge is the new left one.
    EXPECT_EQ(l.orientation, VP_ORIENT_LANDSCAPE);
    EXPECT_EQ((std::array{l.leftMargin, l.topMargin, l.rightMargin, l.bottomMargin}),
              (std::array{4, 1, 2, 3}));
    const VPSetup back = VPSetupTurned(l);
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
    EXPECT_EQ(VPSetupShapeOrientation(s), VP_ORIENT_PORTRAIT);
    EXPECT_EQ(VPSetupShapeOrientation(l), VP_ORIENT_LANDSCAPE);
    EXPECT_EQ(VPSetupShapeOrientation(VPSetup{}), VP_ORIENT_PORTRAIT) << "never set: the A4-like sheet";
    s.paperHeight = 2100;
    EXPECT_EQ(VPSetupShapeOrientation(s), 0);
    EXPECT_EQ(ShapeOrientation(5, 7), VP_ORIENT_PORTRAIT);
    EXPECT_EQ(ShapeOrientation(7, 5), VP_ORIENT_LANDSCAPE);
    EXPECT_EQ(ShapeOrientation(6, 6), 0);
}

} // namespace

// The page a page setup writes is the page the window draws: both take a
// margin's part of the page as margin x extent / paper length, truncated.
// Computed in floating point in two orders, they differed by a unit where
// the part is whole (150 / 2970 x 1089 is 55), so the next draw changed the
// page, and a margin set to its own value then closed a step and marked
// the map.
TEST_F(PageSetTest, APageSetupAndTheWindowAgreeOnThePrintableArea)
{
    struct Case {
        const char *what;
        int32_t VPSetup::*margin;
        int32_t value;
        MAP_COORDPT extension;
        bool (CPageSet::*set)(LONG);
        int32_t MAP_COORDRECT::*edge;
        int32_t part; // of the page's extent, from its edge
    } cases[] = {
        {"top", &VPSetup::topMargin, 150, {770, 1089}, &CPageSet::SetTopMargin, &MAP_COORDRECT::y2, 55},
        {"left", &VPSetup::leftMargin, 34, {3150, 4455}, &CPageSet::SetLeftMargin, &MAP_COORDRECT::x1, 51},
    };
    for (const Case &c : cases) {
        VPSetup s = a4Custom();
        s.*c.margin = c.value;
        setBlock(s);
        const OBJHANDLE page = PageGetFromWindow(window);
        const MAP_COORDPT origin{0, 0};
        ASSERT_EQ(PageSetOrgExtInWindow(window, &origin, &c.extension), 1);
        PageRecalcFromSetup(window, page);
        const PageRecord drawn = pageObject();
        EXPECT_EQ(std::abs(drawn.printable.*c.edge - drawn.page.*c.edge), c.part) << c.what;

        Undo_Reset(rec.kernel);
        rec.flags = 0;
        auto set = makeSet(1, 1);
        ASSERT_TRUE((set.get()->*c.set)(c.value)) << c.what;
        set->Apply();
        EXPECT_FALSE(Undo_HasUndoStep(rec.kernel)) << c.what << ": a margin set to its own value";
        EXPECT_EQ(rec.flags & WNDRES_MODIFIED, 0) << c.what;
        PageUpdateInWindow(window);
        const PageRecord after = pageObject();
        EXPECT_EQ(std::memcmp(&after.printable, &drawn.printable, sizeof drawn.printable), 0) << c.what;
    }
}
