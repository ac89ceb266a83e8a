// The page setup over a printer: the printer's papers, a new window's page
// from the default printer, choosing papers and the printer's device mode.
#include "page_set_fixture.h"

#include "engine/kernel/settings.h"
#include "engine/window/page_setup/page_setup_dialog_model.h"
#include "platform/registry.h"
#include "platform/printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char *kA4Name = kOfficeA4Name;

class PrinterPageSetTest : public PageSetTest {
protected:
    std::vector<FakePrinter> printers() const override { return {officePrinter()}; }

    DEVMODEA devMode() const
    {
        DEVMODEA dm{};
        const void *p = GlobalLock(rec.devMode);
        std::memcpy(&dm, p, sizeof dm);
        GlobalUnlock(rec.devMode);
        return dm;
    }
};

TEST_F(PrinterPageSetTest, ANewWindowTakesTheDefaultPrintersPaper)
{
    ASSERT_NE(rec.devNames, HGLOBAL(0));
    const VPSetup s = block();
    EXPECT_STREQ(s.paperName, kA4Name);
    EXPECT_EQ(s.paperWidth, 2100);
    EXPECT_EQ(s.paperHeight, 2970);
    EXPECT_EQ(s.paperNumber, DMPAPER_A4);
    EXPECT_EQ(s.orientation, VP_ORIENT_PORTRAIT);
    EXPECT_EQ(s.leftMargin, 127);
    EXPECT_EQ(s.bottomMargin, 127);
}

TEST_F(PrinterPageSetTest, ThePaperListIsThePrintersPapersThenTheCustomSize)
{
    auto set = makeSet();
    EXPECT_STREQ(set->DeviceName(), "Office");
    const CPaperTypesArr &papers = set->Papers();
    // The printer's own size 256 is left out.
    ASSERT_EQ(papers.size(), 5u);
    const int numbers[] = {9, 8, 1, 5, 256};
    for (size_t i = 0; i < papers.size(); ++i)
        EXPECT_EQ(papers[i].number, numbers[i]) << i;
    EXPECT_TRUE(papers.back().IsGormCustomFormat());
    EXPECT_FALSE(papers[0].IsGormCustomFormat());
    EXPECT_EQ(set->GetActivePaperIndex(), 0);
    EXPECT_EQ(set->GetPaperIndexByName("A3"), 1);
    EXPECT_EQ(set->GetCustomPaperIndex(), 4);
}

// A machine without printers of its own (the tests leave the machine's
// out): a new window's printer is the built-in PDF printer, and the page
// setup offers its standard papers besides the custom size, A4 first chosen.
class NoPrinterPageSetTest : public PageSetTest {
protected:
    void SetUp() override
    {
        SetFakePrinters(std::nullopt);
        AttachedMapWindowTest::SetUp();
    }
};

TEST_F(NoPrinterPageSetTest, TheBuiltInPdfPrinterOffersTheStandardPapers)
{
    ASSERT_NE(rec.devNames, HGLOBAL(0)) << "the PDF printer is the default";
    auto set = makeSet();
    EXPECT_STREQ(set->DeviceName(), kPdfPrinterName);
    const CPaperTypesArr &papers = set->Papers();
    ASSERT_GT(papers.size(), 3u);
    for (const char *name : {"A4", "A3", "Letter"}) {
        const int at = set->GetPaperIndexByName(name);
        ASSERT_GE(at, 0) << name;
        EXPECT_FALSE(papers[size_t(at)].IsGormCustomFormat()) << name;
    }
    const CPaperType &active = papers[size_t(set->GetActivePaperIndex())];
    EXPECT_EQ(active.number, DMPAPER_A4);
    EXPECT_EQ(active.width, 2100);
    EXPECT_EQ(active.height, 2970);
}

TEST_F(PrinterPageSetTest, AnUnknownPaperNumberGivesTheCustomEntry)
{
    VPSetup s = block();
    s.paperNumber = 77;
    setBlock(s);
    auto set = makeSet();
    EXPECT_EQ(set->GetActivePaperNum(), 256);
    EXPECT_EQ(set->GetActivePaperIndex(), 4);
    EXPECT_STREQ(set->Setup().paperName, "Custom Size...");
    EXPECT_EQ(set->Setup().paperWidth, 2100); // its size kept
}

TEST_F(PrinterPageSetTest, ChoosingAPaperKeepsTheScale)
{
    auto set = makeSet();
    POINT scale{1, 500};
    ASSERT_TRUE(set->ScaleSet(&scale));
    ASSERT_TRUE(set->SetPaperByNumber(8)); // A3
    EXPECT_EQ(set->Setup().paperWidth, 2970);
    EXPECT_EQ(set->Setup().paperHeight, 4200);
    EXPECT_STREQ(set->Setup().paperName, "A3, 297 x 420 mm");
    EXPECT_EQ(set->GetScaleMap(), 500);
    // Landscape A3 keeps it too, and the paper's sides stay short first.
    ASSERT_TRUE(set->SetLandscape());
    ASSERT_TRUE(set->SetPaperByNumber(9));
    EXPECT_EQ(set->Setup().paperWidth, 2100);
    EXPECT_EQ(set->GetPageXLenght(), 2970);
    EXPECT_EQ(set->GetScaleMap(), 500);

    // A standard paper has no custom size; a paper without size is refused.
    EXPECT_FALSE(set->SetPageXLenght(3000));
    EXPECT_FALSE(set->SetPaperByNumber(5));
    EXPECT_EQ(set->GetActivePaperNum(), 9);
}

TEST_F(PrinterPageSetTest, MarginLimitsOnA4)
{
    auto set = makeSet();
    ASSERT_EQ(set->GetActivePaperNum(), DMPAPER_A4);
    ASSERT_TRUE(set->SetRightMargin(1100));
    EXPECT_FALSE(set->SetLeftMargin(1000));
    ASSERT_TRUE(set->SetRightMargin(1099));
    EXPECT_TRUE(set->SetLeftMargin(1000));
}

// On a landscape page the top and bottom margins lie along the paper's short
// side: together they leave some of it, whichever way they are set (one at
// a time, all four, a smaller paper chosen, the page turned back), and the
// printable rectangle never turns inside out.
TEST_F(PrinterPageSetTest, TopAndBottomMarginsLeaveSomeOfALandscapePage)
{
    struct Case {
        const char *what;
        std::function<bool(CPageSet &)> change;
        bool taken;
    } const cases[] = {
        {"top 1000 + bottom 1100 on landscape A4 (2100 high)",
         [](CPageSet &s) { return s.SetBottomMargin(1100) && s.SetTopMargin(1000); }, false},
        {"top 1000 + bottom 1099",
         [](CPageSet &s) { return s.SetBottomMargin(1099) && s.SetTopMargin(1000); }, true},
        {"bottom 1100 + top 1000",
         [](CPageSet &s) { return s.SetTopMargin(1000) && s.SetBottomMargin(1100); }, false},
        {"all four, top and bottom 2100",
         [](CPageSet &s) {
             const RECT m{10, 1000, 10, 1100};
             return s.SetMargins(&m);
         },
         false},
        {"all four, top and bottom 2099",
         [](CPageSet &s) {
             const RECT m{10, 1000, 10, 1099};
             return s.SetMargins(&m);
         },
         true},
        {"landscape A3 (2970 high) with 2500 of margins, then A4",
         [](CPageSet &s) {
             return s.SetPaperByNumber(8) && s.SetTopMargin(1250) && s.SetBottomMargin(1250) &&
                    s.SetPaperByNumber(9);
         },
         true},
    };
    for (const Case &c : cases) {
        auto set = makeSet();
        ASSERT_TRUE(set->SetLandscape()) << c.what;
        ASSERT_EQ(set->GetPageYLenght(), 2100) << c.what;
        RECT before{};
        set->GetMargins(&before);
        EXPECT_EQ(c.change(*set), c.taken) << c.what;
        RECT m{};
        set->GetMargins(&m);
        EXPECT_LT(m.top + m.bottom, set->GetPageYLenght()) << c.what;
        EXPECT_LT(set->Page().printable.y1, set->Page().printable.y2) << c.what;
        // Turned back to portrait, they become the left and right margins.
        ASSERT_TRUE(set->SetPortrait()) << c.what;
        EXPECT_LT(set->Page().printable.x1, set->Page().printable.x2) << c.what;
    }
}

TEST_F(PrinterPageSetTest, ApplyGivesThePrinterThePaperAndTheOrientation)
{
    auto set = makeSet();
    ASSERT_TRUE(set->SetPaperByNumber(8));
    ASSERT_TRUE(set->SetLandscape());
    set->Apply();
    DEVMODEA dm = devMode();
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_A3);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);

    // The page setup's own custom size leaves the printer's paper alone.
    auto custom = makeSet();
    ASSERT_TRUE(custom->SetPaperByIndex(custom->GetCustomPaperIndex()));
    ASSERT_TRUE(custom->SetPortrait());
    custom->Apply();
    dm = devMode();
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_A3);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
}

TEST_F(PrinterPageSetTest, RegistryPapersByNumberThenByName)
{
    auto writer = makeSet(0, 1);
    ASSERT_TRUE(writer->SetPaperByNumber(8));
    writer->Apply();
    auto byNumber = makeSet();
    ASSERT_TRUE(byNumber->SetPaperByNumber(9));
    byNumber->InitPaperSizeFromRegistry();
    EXPECT_EQ(byNumber->GetActivePaperNum(), 8);

    // A number this printer does not know: the name finds the paper.
    HKEY key = 0;
    const std::string path = std::string(GORM_REG_PATH) + "\\Settings\\Page";
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    const char number[] = "70";
    RegSetValueExA(key, "Page - Paper number", 0, REG_SZ, reinterpret_cast<const BYTE *>(number),
                   sizeof number);
    RegCloseKey(key);
    auto byName = makeSet();
    byName->InitPaperSizeFromRegistry();
    EXPECT_EQ(byName->GetActivePaperNum(), 8);
}

TEST_F(PrinterPageSetTest, TheDialogsSizeBoxesAreForTheCustomSize)
{
    PageSetupDialogModel model(&rec, makeSet());
    model.Open();
    EXPECT_FALSE(model.SizeBoxesEnabled()); // A4
    EXPECT_EQ(model.PaperNames().size(), 5u);
    model.ChoosePaper(4);
    EXPECT_TRUE(model.SizeBoxesEnabled());
    EXPECT_TRUE(model.ApplyEnabled());
    model.ChoosePaper(1);
    EXPECT_FALSE(model.SizeBoxesEnabled());
    EXPECT_EQ(model.PageSet().GetActivePaperNum(), 8);
}

} // namespace
