// A ranges presentation over the tests' spreadsheet: a changed cell reaches
// the map window and recolours the polygon of its row, and only that one.
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/range_sets.h"
#include "engine/presentation/sheet_change.h"
#include "engine/presentation/spreadsheet_link.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_points.h"
#include "tests/engine/presentation/attr_dir_fixture.h"
#include "tests/engine/presentation/identified_square.h"
#include "tests/engine/presentation/presentation_window_fixture.h"
#include "tests/support/dde_test_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryFile>

#include <memory>

namespace {

// A COLORREF keeps red in its low byte, so kLow is red and kHigh is blue.
constexpr COLORREF kLow = 0x0000FF, kHigh = 0xFF0000;

class RangesSpreadsheetTest : public AttachedPresentationWindowTest {
protected:
    void SetUp() override
    {
        AttachedPresentationWindowTest::SetUp();
        // Clears earlier records, since waitCalls compares the total number recorded with the
        // count it is given.
        PresSheetChangeCallsClear();
        ASSERT_TRUE(cells.open());
        // Tabs separate columns and line ends separate rows. With the header as row 1, alpha's
        // value 10 is at row 2, column 2.
        cells.write("Name\tValue\r\nalpha\t10\r\nbeta\t20\r\n");
        // Closing flushes the buffered text to disk before the server gets the file name. The file
        // itself stays until cells is destroyed.
        cells.close();
        DdeTestServer::Options o;
        o.cells = cells.fileName().toStdString();
        server = std::make_unique<DdeTestServer>(o, QString());
        ASSERT_TRUE(server->Ready());
    }
    void TearDown() override
    {
        // The columns are disconnected while the server and the window both still exist; the base
        // class's teardown comes last.
        const OBJHANDLE list = GetRootOBJect(window, CLASS_PRESLIST);
        for (int32_t i = 0, n = P_Count(rec.kernel, list); i < n; ++i)
            DisconnectPresColumns(rec.kernel, P_GetNth(rec.kernel, list, i));
        server.reset();
        AttachedPresentationWindowTest::TearDown();
    }
    OBJHANDLE square(int32_t x, const char *id) { return IdentifiedSquare(window, x, id); }
    COLORREF fillOf(OBJHANDLE object)
    {
        GraphDispl g{};
        // A marker that is neither class colour, so a fill the style call leaves unset cannot pass
        // for a class.
        g.fillColor = 0x123456;
        PresRangesObjectStyle(rec.kernel, object, &g);
        return g.fillColor;
    }
    bool waitCalls(size_t n)
    {
        // Pumps Qt events until n calls are recorded or 60 seconds have passed. The count is read
        // again at the end, so a call arriving in the last round still counts.
        QDeadlineTimer guard(60000);
        while (PresSheetChangeCalls().size() < n && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return PresSheetChangeCalls().size() >= n;
    }

    TempAttributeDir attr;
    QTemporaryFile cells;
    std::unique_ptr<DdeTestServer> server;
};

TEST_F(RangesSpreadsheetTest, AChangedCellRecoloursItsPolygon)
{
    const OBJHANDLE alpha = square(0, "alpha"), beta = square(200, "beta");
    const OBJHANDLE d = CreatePresDescr(rec.kernel, PRES_RANGES, "Sales");
    FillPresCol(rec.kernel, CreatePresCol(rec.kernel, d), 1, "Value", 0, LINK_DDE, "[Book1]Sheet1", 0);
    RangeHeader h{};
    h.to = 100;
    // Alpha's 10 falls in 0 to 15 and gets kLow; beta's 20 falls in 15 to 100 and gets kHigh.
    ASSERT_TRUE(RangeBlockWrite(rec.kernel, d, h,
                                {{0, 15, kLow, kHatchSolid, {}, 0}, {15, 100, kHigh, kHatchSolid, {}, 0}}));
    ASSERT_EQ(MakePresentation(window, d), 2);
    EXPECT_EQ(fillOf(alpha), kLow);
    EXPECT_EQ(fillOf(beta), kHigh);
    std::string advised;
    // The cell is changed only after the server has reported the advise, so the change has a link
    // to travel over.
    ASSERT_TRUE(server->WaitLine("advise C", &advised));
    EXPECT_EQ(advised, "advise C1:C2"); // the sheet's two columns

    // Raises alpha from 10 to 50, which moves it into the upper class. Beta keeps 20 and its
    // colour.
    server->Command("set 2 2 50");
    ASSERT_TRUE(server->WaitLine("advised 1"));
    ASSERT_TRUE(waitCalls(1));
    const std::vector<SheetChangeCall> calls = PresSheetChangeCalls();
    EXPECT_EQ(calls[0].actualized, std::vector<OBJHANDLE>{d});
    EXPECT_EQ(fillOf(alpha), kHigh);
    EXPECT_EQ(fillOf(beta), kHigh);
}

} // namespace
