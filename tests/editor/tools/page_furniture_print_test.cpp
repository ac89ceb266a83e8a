// Page furniture on paper: a title box and a legend printed by the print
// command to the built-in PDF printer and rendered by pdftoppm: the box in
// its corner of the printable area, its 150 m scale bar the length the
// page scale gives it, and each legend key's fill in its cell.
#include "editing_fixture.h"

#include "editor/tools/legend_tool.h"
#include "editor/tools/print_tools.h"
#include "editor/tools/title_box_tool.h"
#include "tests/support/pdf_tools.h"

#include "platform/modal_dialog.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kDpi = 150;

class PageFurniturePrint : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        if (IsSkipped())
            return;
        if (IsFake())
            GTEST_SKIP() << "the fake control does not print";
        for (uint8_t id : {kTitleBoxToolId, kLegendToolId}) {
            tabs.push_back(std::make_unique<TToolTab>());
            tabs.back()->resize(260, 700);
            ASSERT_NE(mgr->AttachTab(id, tabs.back().get()), nullptr);
            mgr->ActivateUITools(id);
        }
        auto &print = dynamic_cast<TPrintPageTool &>(*mgr->FindTool(kPrintPageToolId));
        print.SettleInterval = 0;
        print.PrintCommand = 444;
    }
    void TearDown() override
    {
        EditingTest::TearDown();
        tabs.clear();
    }
    // Makes the PDF printer the profile's default one, printing to the file.
    QString UsePdfPrinter()
    {
        const QString ini = QString::fromLocal8Bit(getenv("MAP_PROFILE_DIR")) + "/WIN.INI";
        QDir().mkpath(QFileInfo(ini).path());
        QFile profile(ini);
        EXPECT_TRUE(profile.open(QIODevice::WriteOnly));
        const QString pdf = dir.path() + "/furniture.pdf";
        profile.write(("[windows]\ndevice=PDF,pdf," + pdf + "\n").toLocal8Bit());
        return pdf;
    }
    struct TRun {
        int row, length, end;
    };
    // The runs of drawn pixels (thin lines print grey) along the rows whose
    // lengths lie within the bounds, top row first.
    static std::vector<TRun> DrawnRuns(const QImage &image, int shortest, int longest)
    {
        std::vector<TRun> runs;
        for (int y = 0; y < image.height(); ++y) {
            int run = 0;
            for (int x = 0; x <= image.width(); ++x) {
                if (x < image.width() && qGray(image.pixel(x, y)) < 160) {
                    ++run;
                    continue;
                }
                if (run >= shortest && run <= longest)
                    runs.push_back({y, run, x - 1});
                run = 0;
            }
        }
        return runs;
    }

    std::vector<std::unique_ptr<TToolTab>> tabs;
};

TEST_P(PageFurniturePrint, TheBoxItsScaleBarAndTheLegendKeysPrintWhereTheyBelong)
{
    const QString pdf = UsePdfPrinter();
    // A document made with the PDF printer as its printer.
    QWidget otherTab;
    otherTab.resize(400, 300);
    TPMap m(&otherTab, ClassOf(GetParam()));
    m.Control().UnitsSet(1, kUnitCentimetre);
    m.Control().UnitsSet(2, kUnitCentimetre);
    mgr->SetMap(&m);
    TPMap *map = &m;
    map->SetPageScale(1250);
    IKrtPage page = map->GetPage();
    page.PutIsPortrait(false);
    page.PutOriginX(0);
    page.PutOriginY(0);
    for (auto put : {&IKrtPage::PutMarginLeft, &IKrtPage::PutMarginRight, &IKrtPage::PutMarginTop,
                     &IKrtPage::PutMarginBottom})
        (page.*put)(100);
    map->SetPage(page);

    auto &title = dynamic_cast<TTitleBoxTool &>(*mgr->FindTool(kTitleBoxToolId));
    title.SetCorner(tcBottomRight);
    ASSERT_TRUE(title.Build({"Title = Bar", "Size = 1600|400|1|100"}, "Bar"));
    const int32_t red = 0x0000FF, blue = 0xFF0000;
    for (auto [name, colour] : {std::pair{"Red", red}, {"Blue", blue}})
        map->SetLayerFill(map->NewLayer(name, 0), uint32_t(colour), 0, 1);
    map->SetLayerLineStyle(map->NewLayer("Track", 0), 0, 3, 0, 1);
    auto &legend = dynamic_cast<TLegendTool &>(*mgr->FindTool(kLegendToolId));
    legend.Refresh();
    legend.SelectLayers({"Red", "Blue", "Track"});
    ASSERT_TRUE(legend.DrawLegend());

    QFile::remove(pdf);
    const ModalDialogHook old = SetModalDialogHook([](QDialog &, int) { return IDOK; });
    EXPECT_TRUE(mgr->ToolClick(nullptr, kPrintPageToolId));
    SetModalDialogHook(old);
    ASSERT_GT(QFileInfo(pdf).size(), 0);
    const QImage printed = RenderPdfPage(pdf, 1, kDpi);
    ASSERT_FALSE(printed.isNull());
    printed.save(dir.path() + "/furniture.png");
    const double pxPerCm = kDpi / 2.54;

    // The 150 m bar of a 20000-unit box at 1:1250: 12 cm on paper, its
    // upper edge drawn whole (a line is a pixel or two longer at its caps).
    const std::vector<TRun> bar = DrawnRuns(printed, int(10 * pxPerCm), int(14 * pxPerCm));
    ASSERT_FALSE(bar.empty());
    EXPECT_NEAR(bar.front().length, 12 * pxPerCm, 2) << "row " << bar.front().row;
    // The box, 16 cm by 4 cm, in the south-east corner of the printable
    // area (the page less its 10 mm margins): its top edge 5 cm above the
    // paper's bottom, ending 1 cm from its right; the footer line 2 cm up.
    const std::vector<TRun> box = DrawnRuns(printed, int(15 * pxPerCm), int(17 * pxPerCm));
    ASSERT_FALSE(box.empty());
    const double bottom = printed.height() - 1, right = printed.width() - 1;
    EXPECT_NEAR(box.front().row, bottom - 5 * pxPerCm, 3);
    EXPECT_NEAR(box.front().end, right - 1 * pxPerCm, 3);
    EXPECT_NEAR(box.front().length, 16 * pxPerCm, 4);
    EXPECT_TRUE(std::any_of(box.begin(), box.end(), [&](const TRun &r) {
        return std::abs(r.row - (bottom - 2 * pxPerCm)) <= 3;
    })) << "the footer line";
    EXPECT_GT(bar.front().row, bottom - 2 * pxPerCm) << "the bar in the footer";
    EXPECT_LT(bar.front().row, bottom - 1 * pxPerCm);

    // Each fill key's colour inside its cell.
    const TLegendLayout &l = legend.Layout();
    const int32_t e = l.ToMap(l.Factor);
    const IKrtPage printedPage = map->GetPage();
    auto toPaper = [&](double x, double y) {
        return QPoint(int(std::lround((x - printedPage.OriginX()) / printedPage.Width() * printed.width())),
                      int(std::lround((printedPage.OriginY() + printedPage.Height() - y) /
                                      printedPage.Height() * printed.height())));
    };
    for (int k = 0; k < 2; ++k) {
        const auto [x, y] = l.Cell(k);
        const QPoint centre = toPaper(x + e, y - e / 2.0);
        const QRgb pixel = printed.pixel(centre);
        const QRgb expected = k == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
        EXPECT_LE(std::abs(qRed(pixel) - qRed(expected)) + std::abs(qGreen(pixel) - qGreen(expected)) +
                      std::abs(qBlue(pixel) - qBlue(expected)),
                  60)
            << "key " << k << " at " << centre.x() << "," << centre.y();
    }
    mgr->SetMap(this->map.get());
}

INSTANTIATE_TEST_SUITE_P(Controls, PageFurniturePrint, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
