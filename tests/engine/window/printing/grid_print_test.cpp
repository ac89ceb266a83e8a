// A grid presentation printed through the PDF printer (the window's
// printing) is blanked as the screen blanks it.
#include "tests/engine/presentation/grid/grid_fixture.h"

#include "engine/window/printing/print_map.h"
#include "tests/engine/window/printing/pdf_page.h"
#include "tests/support/pdf_tools.h"

#include <QTemporaryDir>

namespace {

// Printed through the PDF printer, the grid is blanked as the screen
// blanks it: the cells inside the polygons in their class colours, the gap
// between them white.
TEST_F(GridPresTest, APrintedPageBlanksTheGridAsTheScreenDoes)
{
    ClipboardContent clip;
    ASSERT_NE(madeGrid(), 0u);
    const QImage screen = paint();
    QTemporaryDir dir;
    const QString pdf = dir.path() + "/grid.pdf";
    UsePdfPrinterPage(rec, window, pdf.toStdString(), MAP_COORDPT{0, 0}, MAP_COORDPT{160, 226});
    PrintMap(window, 0);
    EXPECT_TRUE(messages.empty()) << messages.front();
    SetFakePrinters(std::nullopt);
    const QImage printed = RenderPdfPage(pdf, 1, 150);
    ASSERT_FALSE(printed.isNull());
    PresentationManager view{};
    PdfPageView(rec, window, &view);
    const auto onPaper = [&](int x, int y) {
        const MAP_COORDPT m{x, y};
        POINT p{};
        PM_MapToWindow(&view, &m, &p, 1);
        return printed.pixel(p.x, p.y);
    };
    for (const auto &[x, y] :
         std::vector<std::pair<int, int>>{{15, 15}, {45, 55}, {65, 25}, {95, 35}, {145, 65}})
        EXPECT_EQ(onPaper(x, y), screen.pixel(at(x, y))) << "a cell's class colour at " << x << "," << y;
    for (const auto &[x, y] : std::vector<std::pair<int, int>>{{80, 40}, {75, 15}, {85, 65}}) {
        EXPECT_EQ(screen.pixel(at(x, y)), 0xFFFFFFFFu);
        EXPECT_EQ(onPaper(x, y), 0xFFFFFFFFu) << "blank between the polygons at " << x << "," << y;
    }
    PM_Destructor(&view);
}

} // namespace
