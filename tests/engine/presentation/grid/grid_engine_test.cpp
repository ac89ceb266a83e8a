// A grid presentation made through the presentation driver over clipboard
// samples: the stored block and values, the painted cells blanked outside
// the area polygons (with a golden image), a polygon growing past the grid,
// save and reopen, cancel, failures and damaged blocks.
//
// To rewrite the golden image after an intended change of the drawing, run
// the test with MAP_UPDATE_GOLDENS=1 in the environment and review the new
// PNG before committing it.
#include "tests/engine/presentation/grid/grid_fixture.h"

#include "engine/kernel/groups.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/pres_failure.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "platform/region.h"
#include "platform/registry.h"
#include "platform/wait_cursor.h"
#include "tests/support/golden_image.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

TEST_F(GridPresTest, MakeStoresTheValuesAndPaintsClassesInsideThePolygons)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(kSamples));
    const OBJHANDLE d = gridDescr();
    ASSERT_EQ(MakePresentation(window, d), 1);
    EXPECT_TRUE(messages.empty()) << messages.front();
    const GridTypeBlock g = block(d);
    EXPECT_EQ(g.columns, 14);
    EXPECT_EQ(g.rows, 6);
    EXPECT_EQ(g.valuesPresent, 1u);
    EXPECT_EQ(g.engine, 0u);
    EXPECT_EQ(g.showAll, 0);
    EXPECT_EQ(g.extent.x1, 10);
    EXPECT_EQ(g.extent.y2, 70);
    std::vector<double> values;
    std::vector<OBJHANDLE> polygons;
    ASSERT_TRUE(GridStoredValues(kernel(), d, &values, &polygons));
    EXPECT_EQ(polygons, (std::vector<OBJHANDLE>{a, b}));
    const std::vector<GridSample> samples = {
        {20, 20, 1}, {60, 60, 5}, {100, 20, 2}, {140, 60, 4}, {80, 40, 3}};
    double lo = 1e300, hi = -1e300;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 14; ++i) {
            const double v = values[size_t(j * 14 + i)];
            ASSERT_EQ(v, InverseDistanceAll(samples, 15 + i * 10, 15 + j * 10, 2)) << i << "," << j;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    EXPECT_EQ(g.ranges.lowest, lo);
    EXPECT_EQ(g.ranges.highest, hi);

    const QImage image = paint();
    // Cells inside the polygons in their class colours; the gap between
    // the polygons is blanked.
    for (const auto &[i, j] : std::vector<std::pair<int, int>>{{0, 0}, {2, 3}, {5, 5}, {9, 1}, {13, 4}})
        EXPECT_EQ(image.pixel(at(15 + i * 10, 15 + j * 10)),
                  rgbOf(colourOf(values[size_t(j * 14 + i)], lo, hi)))
            << "cell " << i << "," << j;
    EXPECT_EQ(image.pixel(at(80, 40)), 0xFFFFFFFFu) << "outside the polygons";

    ExpectGoldenImage(image, std::string(MAP_TEST_DATA_DIR) + "/display/golden_grid.png");

    // Painting everything: the gap gets its cell's colour.
    GridTypeBlock all = block(d);
    all.showAll = 1;
    ASSERT_TRUE(GridBlockWrite(kernel(), d, all));
    EXPECT_EQ(paint().pixel(at(85, 45)), rgbOf(colourOf(values[size_t(3 * 14 + 7)], lo, hi)));
}

// A recomputation that no command wraps (a changed polygon, an actualize)
// shows the wait cursor while its progress window fills the nodes.
TEST_F(GridPresTest, TheNodeLoopRunsUnderTheWaitCursor)
{
    ClipboardContent clip;
    const OBJHANDLE d = madeGrid();
    ASSERT_NE(d, 0u);
    ASSERT_FALSE(WaitCursor::Showing());
    std::vector<bool> shown;
    SetGridProgressObserver([&](CProcessingDlg &) { shown.push_back(WaitCursor::Showing()); });
    FailureReport failure;
    ModifyGrid(d, window, &failure);
    SetGridProgressObserver({});
    EXPECT_FALSE(failure) << failure.text;
    ASSERT_FALSE(shown.empty()) << "the progress window was pumped";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), false), 0);
    EXPECT_FALSE(WaitCursor::Showing()) << "and put back afterwards";
}

// A cell's fill starts one pixel left of and above its box: painting all,
// the grid reaches one pixel beyond its extent's left and top edges, each
// in its edge cell's colour, and not onto its right and lower edges.
TEST_F(GridPresTest, CellsFillFromOnePixelLeftOfAndAboveTheirBoxes)
{
    ClipboardContent clip;
    const OBJHANDLE d = madeGridShowingAll();
    ASSERT_NE(d, 0u);
    std::vector<double> values;
    ASSERT_TRUE(GridStoredValues(kernel(), d, &values, nullptr));
    const QImage image = paint();
    const auto cell = [&](int i, int j) { return image.pixel(at(15 + i * 10, 15 + j * 10)); };
    const QPoint left = at(10, 15) - QPoint(1, 0);
    const QPoint top = at(15, 70) - QPoint(0, 1);
    const QPoint right = at(150, 15);
    const QPoint below = at(15, 10);
    EXPECT_EQ(image.pixel(left), cell(0, 0)) << "one pixel left of the first column";
    EXPECT_EQ(image.pixel(top), cell(0, 5)) << "one pixel above the top row";
    EXPECT_EQ(image.pixel(left - QPoint(1, 0)), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(top - QPoint(0, 1)), 0xFFFFFFFFu);
    // The right and lower edges keep what lies under them (the polygons'
    // outlines here).
    EXPECT_NE(image.pixel(right), cell(13, 0)) << "the right edge is not filled";
    EXPECT_NE(image.pixel(below), cell(0, 0)) << "the lower edge is not filled";
    EXPECT_EQ(image.pixel(right - QPoint(1, 0)), cell(13, 0));
    EXPECT_EQ(image.pixel(below - QPoint(0, 1)), cell(0, 0));
}

// A picture of the map larger than its window (an image export, a copy to
// the clipboard) is drawn through a view prepared for the picture: the
// grid's cells reach its far edges, not only the part the window's client
// area would show.
TEST_F(GridPresTest, CellsReachTheEdgesOfAPictureLargerThanTheWindow)
{
    ClipboardContent clip;
    const OBJHANDLE d = madeGridShowingAll();
    ASSERT_NE(d, 0u);
    const std::vector<OBJHANDLE> made = PresReferenced(kernel(), d, REF_PRES_RESULT);
    ASSERT_EQ(made.size(), 1u);
    std::vector<double> values;
    ASSERT_TRUE(GridStoredValues(kernel(), d, &values, nullptr));
    const GridTypeBlock b = block(d);
    // Three times the window each way: the map's 160 x 120 units on
    // 480 x 360 pixels, as the export prepares its view copy.
    PresentationManager copy{};
    PM_Copy(&copy, rec.displayView);
    PresentationManager *const windowView = rec.displayView;
    PresentationManager *view = &copy;
    rec.displayView = view;
    const auto restore = qScopeGuard([&] {
        rec.displayView = windowView;
        PM_Destructor(&copy);
    });
    const RECT picture{0, 0, 3 * W, 3 * H};
    const MAP_COORDRECT world = view->worldRect;
    ASSERT_EQ(PM_PrepareToClipboard(view, window, &picture, &world), 1);
    QImage image(3 * W, 3 * H, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    const HDC dc = CreateImageDC(&image);
    EXPECT_EQ(GridDisplay(window, dc, made.front()), 1);
    DeleteDC(dc);
    const struct {
        int i, j;
    } cells[] = {{0, 0}, {13, 0}, {0, 5}, {13, 5}, {7, 3}};
    for (const auto &c : cells) {
        MAP_COORDPT centre{15 + 10 * c.i, 15 + 10 * c.j};
        POINT p{};
        PM_MapToWindow(view, &centre, &p, 1);
        const double v = values[size_t(c.j) * size_t(b.columns) + size_t(c.i)];
        EXPECT_EQ(image.pixel(p.x, p.y), rgbOf(colourOf(v, b.ranges.lowest, b.ranges.highest)))
            << "cell " << c.i << ", " << c.j << " at pixel " << p.x << ", " << p.y;
    }
}

// The blanking is the context's clip while the cells are drawn: within a
// clip the context has already, which comes back afterwards.
TEST_F(GridPresTest, BlankingKeepsWithinTheContextsClipAndGivesItBack)
{
    ClipboardContent clip;
    const OBJHANDLE d = madeGrid();
    ASSERT_NE(d, 0u);
    const QImage whole = paint();
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    const HDC dc = CreateImageDC(&image);
    // The left polygon and the gap.
    const QPoint corner = at(85, 0);
    const HRGN band = CreateRectRgn(0, 0, corner.x(), H);
    SelectClipRgn(dc, band);
    const RECT client{0, 0, W, H};
    EXPECT_NE(OnDstrPaint(&rec, dc, &client, 0), -1);
    const HRGN after = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(dc, after), 1);
    DeleteDC(dc);
    EXPECT_TRUE(PtInRegion(after, corner.x() - 1, 5) && !PtInRegion(after, corner.x(), 5))
        << "the band again";
    for (const auto &[x, y] : std::vector<std::pair<int, int>>{{15, 15}, {45, 55}, {65, 25}})
        EXPECT_EQ(image.pixel(at(x, y)), whole.pixel(at(x, y))) << "inside both: " << x << "," << y;
    EXPECT_EQ(image.pixel(at(80, 40)), 0xFFFFFFFFu) << "the gap stays blank";
    EXPECT_NE(whole.pixel(at(120, 40)), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(at(120, 40)), 0xFFFFFFFFu) << "outside the band";
    DeleteObject(band);
    DeleteObject(after);
}

TEST_F(GridPresTest, APolygonGrowingPastTheGridAddsWholeCells)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(kSamples));
    const OBJHANDLE d = gridDescr();
    ASSERT_EQ(MakePresentation(window, d), 1);
    // Inside the extent: nothing changes.
    square(20, 20, 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(block(d).rows, 6);
    // Beyond it: the extent grows by whole cells, the cell size stays.
    ASSERT_EQ(ObjectMove(kernel(), b, 25, 10, CLASS_POLYGON, 0), 1);
    ASSERT_TRUE(waitFor([&] { return block(d).columns != 14; }));
    const GridTypeBlock g = block(d);
    EXPECT_EQ(g.extent.x2, 175);
    EXPECT_EQ(g.extent.y2, 80);
    EXPECT_EQ(g.columns, 16); // 165 / 10, truncated
    EXPECT_EQ(g.rows, 7);     // 70 / 10
    std::vector<double> values;
    std::vector<OBJHANDLE> polygons;
    ASSERT_TRUE(GridStoredValues(kernel(), d, &values, &polygons));
    EXPECT_EQ(values.size(), size_t(g.columns) * size_t(g.rows));
    EXPECT_EQ(polygons, (std::vector<OBJHANDLE>{a, b}));
}

// Over the sampled objects the area is the polygons holding a sample and a
// polygon's change never grows the grid; over the selected objects only a
// selected polygon beyond the extent grows it.
TEST_F(GridPresTest, AreaAndGrowthFollowTheApplyTo)
{
    ClipboardContent clip;
    const OBJHANDLE d = madeGrid();
    ASSERT_NE(d, 0u);
    GridEngine *e = GridEngineFind(window, d);
    ASSERT_NE(e, nullptr);
    const auto applyTo = [&](int32_t to) {
        e->applyTo = to;
        GridTypeBlock g = block(d);
        g.applyTo = to;
        ASSERT_TRUE(GridBlockWrite(kernel(), d, g));
    };
    applyTo(GRID_APPLY_SAMPLED);
    // No sample lies in c, which reaches past the grid's right edge.
    const OBJHANDLE c = square(170, 10, 20);
    QCoreApplication::processEvents();
    GridAreasCollect(*e);
    EXPECT_EQ(e->polygons.Handles(), (std::vector<OBJHANDLE>{a, b}));
    EXPECT_EQ(e->extent.x1, 10);
    EXPECT_EQ(e->extent.x2, 150);
    // Without a polygon holding a sample the extent stays as it was.
    const std::vector<MAP_COORDPT> positions = e->positions;
    e->positions = {{175, 15}};
    e->extent = MAP_COORDRECT{0, 0, 40, 30};
    GridAreasCollect(*e);
    EXPECT_EQ(e->polygons.Handles(), (std::vector<OBJHANDLE>{c}));
    EXPECT_EQ(e->extent.x1, 170);
    e->positions = {{300, 300}};
    e->extent = MAP_COORDRECT{0, 0, 40, 30};
    GridAreasCollect(*e);
    EXPECT_TRUE(e->polygons.Handles().empty());
    EXPECT_EQ(e->extent.x1, 0);
    EXPECT_EQ(e->extent.x2, 40);
    e->positions = positions;
    GridAreasCollect(*e);
    ASSERT_EQ(e->extent.x2, 150);

    const struct {
        int32_t applyTo;
        bool selected;
        int32_t columns; // after c's change
    } cases[] = {
        {GRID_APPLY_SAMPLED, false, 14},
        {GRID_APPLY_SAMPLED, true, 14},
        {GRID_APPLY_SELECTED, false, 14},
        {GRID_APPLY_SELECTED, true, 18}, // 10..190 in cells of 10
    };
    const OBJHANDLE selection = GetRootOBJect(window, CLASS_SELLIST);
    for (const auto &k : cases) {
        const std::string at = "apply to " + std::to_string(k.applyTo) + (k.selected ? ", selected" : "");
        applyTo(k.applyTo);
        if (k.selected)
            AddToSelectionWithoutRemoving(kernel(), selection, c);
        GridPresOnObjectChanged(window, kernel(), c, 0, 1);
        const GridTypeBlock g = block(d);
        EXPECT_EQ(g.columns, k.columns) << at;
        EXPECT_EQ(g.rows, 6) << at;
        EXPECT_EQ(g.extent.x2, k.columns == 14 ? 150 : 190) << at;
        std::vector<double> values;
        std::vector<OBJHANDLE> polygons;
        ASSERT_TRUE(GridStoredValues(kernel(), d, &values, &polygons)) << at;
        EXPECT_EQ(values.size(), size_t(g.columns) * 6u) << at;
        EXPECT_EQ(polygons.size(), k.columns == 14 ? 2u : 3u) << at;
        SelListClear(kernel(), selection);
    }
}

// A group chosen as a whole is selected with its polygons at every depth:
// over the selected objects the area takes them in, and a polygon of the
// group growing past the grid grows it.
TEST_F(GridPresTest, ASelectedGroupSelectsItsPolygonsAtEveryDepth)
{
    ClipboardContent clip;
    const OBJHANDLE d = madeGrid();
    ASSERT_NE(d, 0u);
    GridEngine *e = GridEngineFind(window, d);
    ASSERT_NE(e, nullptr);
    e->applyTo = GRID_APPLY_SELECTED;
    GridTypeBlock g = block(d);
    g.applyTo = GRID_APPLY_SELECTED;
    ASSERT_TRUE(GridBlockWrite(kernel(), d, g));
    // outer holds a and inner, inner holds c (beyond the grid) and a
    // polyline, which is no area.
    const OBJHANDLE c = square(170, 10, 20);
    MAP_COORDPT line[2] = {{0, 0}, {5, 5}};
    OBJHANDLE polyline = 0;
    ASSERT_EQ(map_polyline_Create(window, &polyline, line, 2, 0), 1);
    const OBJHANDLE outer = GroupCreate(&rec, "outer"), inner = GroupCreate(&rec, "inner");
    ASSERT_NE(outer, 0u);
    ASSERT_NE(inner, 0u);
    ASSERT_EQ(PutInGroup(kernel(), a, outer), 1);
    ASSERT_EQ(PutInGroup(kernel(), inner, outer), 1);
    ASSERT_EQ(PutInGroup(kernel(), c, inner), 1);
    ASSERT_EQ(PutInGroup(kernel(), polyline, inner), 1);
    QCoreApplication::processEvents();
    const OBJHANDLE selection = GetRootOBJect(window, CLASS_SELLIST);
    AddToSelectionWithoutRemoving(kernel(), selection, b);
    AddToSelectionWithoutRemoving(kernel(), selection, outer);

    // The grid as made lies over a and b (10..150), and c, not selected,
    // left it so; c selected through its groups grows it by whole cells.
    ASSERT_EQ(block(d).extent.x2, 150);
    GridPresOnObjectChanged(window, kernel(), c, 0, 1);
    EXPECT_EQ(block(d).columns, 18);
    EXPECT_EQ(block(d).extent.x2, 190);

    // The area: the selected polygons in selection order, the group's in
    // member order at every depth.
    e->extent = MAP_COORDRECT{0, 0, 40, 30};
    GridAreasCollect(*e);
    EXPECT_EQ(e->polygons.Handles(), (std::vector<OBJHANDLE>{b, a, c}));
    EXPECT_EQ(e->extent.x1, 10);
    EXPECT_EQ(e->extent.x2, 190);
    SelListClear(kernel(), selection);
}

// A polygon's change reaches the grids once the event loop runs; a store
// deleted before then (its map closed, another document opened in its
// window) takes its waiting notices along: nothing reads it afterwards
// (the sanitizer build sees a read of the deleted store), and the live
// map's notices still come through.
TEST_F(GridPresTest, NoticesOfAStoreDeletedBeforeTheEventLoopRanAreDropped)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(kSamples));
    const OBJHANDLE d = gridDescr();
    ASSERT_EQ(MakePresentation(window, d), 1);
    ASSERT_EQ(block(d).columns, 14);
    for (int round = 0; round < 3; ++round) {
        OBJectKernel *other = KernelNew(*rec.services);
        ASSERT_NE(other, nullptr);
        for (int k = 0; k < 8; ++k) {
            const OBJHANDLE p = CreateOBJect(other, CLASS_POLYGON);
            ASSERT_NE(p, 0u);
            GridPolygonChanged(other, p);
        }
        KernelDelete(other);
    }
    // b moves 25 units past the grid's extent: two more columns.
    ASSERT_EQ(ObjectMove(kernel(), b, 25, 0, CLASS_POLYGON, 0), 1);
    ASSERT_TRUE(waitFor([&] { return block(d).columns != 14; }));
    EXPECT_EQ(block(d).columns, 16);
}

TEST_F(GridPresTest, SaveAndReopenKeepTheBlockAndThePicture)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(kSamples));
    const OBJHANDLE d = gridDescr();
    ASSERT_EQ(MakePresentation(window, d), 1);
    const uint32_t size = DataSpaceSize(kernel(), d);
    const std::string bytes(DataSpaceBegin(OBJectLock(kernel(), d)), size);
    const QImage before = paint();
    const std::string file = (folders.path() + "/grid.mpd").toStdString();
    ASSERT_EQ(MapSave(window, file.c_str()), 1);
    KernelDelete(rec.kernel);
    rec.kernel = nullptr;
    OBJHANDLE root = 0;
    OBJectKernel *k = nullptr;
    ASSERT_EQ(ReadMapToKern(window, file.c_str(), &root, &k, 0), 1);
    ASSERT_EQ(SetRootOBJect(window, root), root);
    const OBJHANDLE d2 = P_GetNth(rec.kernel, GetRootOBJect(window, CLASS_PRESLIST), 0);
    ASSERT_EQ(P_GetId(rec.kernel, d2), PRES_GRID);
    ASSERT_EQ(DataSpaceSize(rec.kernel, d2), size);
    EXPECT_TRUE(std::memcmp(DataSpaceBegin(OBJectLock(rec.kernel, d2)), bytes.data(), size) == 0);
    EXPECT_TRUE(paint() == before);
    // The grid page's engine is made afresh from the block.
    EXPECT_EQ(GridEngineFind(window, d2), nullptr);
    const GridEngine *e = GridEngineFor(window, d2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->columns, 14);
    EXPECT_EQ(e->samples.size(), 5u);
    // Its cells keep their size: a polygon growing past the extent adds
    // cells of that size, never cells as wide as the whole grid.
    GridTypeBlock g{};
    ASSERT_TRUE(GridBlockRead(rec.kernel, d2, &g));
    EXPECT_EQ(e->dx, (double(g.extent.x2) - g.extent.x1) / g.columns);
    EXPECT_EQ(e->dy, (double(g.extent.y2) - g.extent.y1) / g.rows);
    EXPECT_EQ(e->applyTo, GRID_APPLY_SAMPLED);
    EXPECT_EQ(e->power, 1);
    EXPECT_EQ(e->limit, 0);
    EXPECT_EQ(e->duplicates, GRID_DUPLICATES_AVERAGE);
    EXPECT_EQ(e->model, GRID_VARIOGRAM_EXPONENTIAL);
}

TEST_F(GridPresTest, CancelAndFailuresLeaveNoPresentation)
{
    ClipboardContent clip;
    const OBJHANDLE list = GetRootOBJect(window, CLASS_PRESLIST);
    // A presentation layer that is there already keeps its rectangle.
    OBJHANDLE presLayer = 0;
    ASSERT_EQ(map_layer_Create(window, &presLayer, nullptr, 0, -1, "Pres_Layer", 0, -1, 0, 1, 3, 0, 1), 1);
    const MAP_COORDRECT layerBound = PresBoundsOf(kernel(), presLayer);
    const int position = Undo_GetPositionCurStep(kernel());
    // Kriging's limit: 15,001 distinct samples.
    std::string many;
    for (int k = 0; k < 15001; ++k)
        many += std::to_string(k % 150) + "\t" + std::to_string(k / 150) + "\t1\r\n";
    struct Case {
        const char *samples;
        const char *method;
        bool cancel;
        const char *message; // expected in the report, null for none
    } cases[] = {
        {kSamples, "InverseDistance", true, nullptr},
        {kSamples, "Kriging", true, nullptr},
        {"20\t20\t1\r\n", "Kriging", false, "Couldnot Inverse Matrix"},
        {"20\t20\t1\r\nabc\tdef\t3\r\n", "InverseDistance", false, "row 2"},
        {"x\ty\tvalue\r\n\r\n20\t20\t1\r\nabc\tdef\tghi\r\n", "InverseDistance", false, "row 4"},
        {"20\t20\t1\r\n30\t30\tx\r\n", "InverseDistance", false, "row 2"},
        {"", "InverseDistance", false, "no samples"},
        {many.c_str(), "Kriging", false, "not enough memory for this method"},
    };
    for (const Case &c : cases) {
        messages.clear();
        ASSERT_TRUE(ClipboardContent::PutText(c.samples));
        m_RegValueSet("Presentations", "Method", c.method);
        int pumped = 0;
        SetGridProgressObserver([&](CProcessingDlg &dialog) {
            ++pumped;
            if (c.cancel)
                dialog.OnCancelClicked();
        });
        const OBJHANDLE d = gridDescr();
        FailureReport report;
        EXPECT_EQ(MakePresentation(window, d, &report), 0) << c.samples << c.method;
        EXPECT_EQ(P_Count(kernel(), list), 0);
        EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position);
        if (c.cancel) {
            EXPECT_GT(pumped, 0);
        }
        // The make shows nothing: it reports the box for the wizard or the
        // control to show.
        EXPECT_TRUE(messages.empty()) << messages.front();
        if (c.message) {
            EXPECT_NE(report.text.find(c.message), std::string::npos) << report.text;
            EXPECT_EQ(report.caption, std::nullopt);
            EXPECT_EQ(report.style, UINT(MB_OK | MB_ICONSTOP));
        } else {
            EXPECT_FALSE(report) << report.text;
        }
        EXPECT_EQ(GetOBJectClassID(kernel(), a), CLASS_POLYGON);
        const MAP_COORDRECT now = PresBoundsOf(kernel(), presLayer);
        EXPECT_TRUE(now.x1 == layerBound.x1 && now.y1 == layerBound.y1 && now.x2 == layerBound.x2 &&
                    now.y2 == layerBound.y2);
    }
}

TEST_F(GridPresTest, ALaterFailureDeletesThePresentationAsOneUndoStep)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(kSamples));
    const OBJHANDLE d = gridDescr();
    ASSERT_EQ(MakePresentation(window, d), 1);
    const OBJHANDLE list = GetRootOBJect(window, CLASS_PRESLIST);
    ASSERT_EQ(P_Count(kernel(), list), 1);
    rec.flags &= uint16_t(~WNDRES_MODIFIED);
    GridTypeBlock g = block(d);
    g.method = GRID_METHOD_KRIGING;
    ASSERT_TRUE(GridBlockWrite(kernel(), d, g));
    ASSERT_TRUE(ClipboardContent::PutText("20\t20\t1\r\n"));
    FailureReport failure;
    ActualizePresentation(window, d, &failure);
    EXPECT_TRUE(messages.empty());
    EXPECT_NE(failure.text.find("Couldnot Inverse Matrix"), std::string::npos);
    EXPECT_EQ(P_Count(kernel(), list), 0);
    EXPECT_NE(rec.flags & WNDRES_MODIFIED, 0);
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(P_Count(kernel(), list), 1);
}

// Making a grid and undoing it gives back the map as it was saved before,
// whether the make created "Pres_Layer" or found it there: neither the
// layer nor its rectangle, which the grid widens, stays changed. Redo
// brings the saved grid back.
TEST_F(GridPresTest, UndoOfAMadeGridGivesBackTheSavedMap)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(kSamples));
    const OBJHANDLE list = GetRootOBJect(window, CLASS_PRESLIST);
    for (const bool layerThere : {false, true}) {
        SCOPED_TRACE(layerThere ? "layer there before" : "no layer before");
        ASSERT_NO_FATAL_FAILURE(freshHistory(layerThere));
        const OBJHANDLE layerBefore = PresLayerOf(window);
        ASSERT_EQ(layerBefore != 0, layerThere);
        const std::vector<char> before = savedBytes();
        // As the wizard makes it: the make, its step, the actualize.
        const OBJHANDLE d = gridDescr();
        OBJHANDLE madeLayer = 0;
        ASSERT_EQ(MakePresentation(window, d, nullptr, &madeLayer), 1);
        EXPECT_EQ(madeLayer != 0, !layerThere);
        PresUndoRecordMade(window, kernel(), d, madeLayer);
        ActualizePresentation(window, d);
        ASSERT_EQ(P_Count(kernel(), list), 1);
        ASSERT_NE(PresLayerOf(window), 0u);
        const std::vector<char> after = savedBytes();

        ASSERT_EQ(Undo_Undo(kernel()), 1);
        EXPECT_EQ(P_Count(kernel(), list), 0);
        EXPECT_EQ(PresLayerOf(window), layerBefore);
        EXPECT_TRUE(savedBytes() == before) << "undo gives back the file saved before";
        ASSERT_EQ(Undo_Redo(kernel()), 1);
        EXPECT_EQ(P_Count(kernel(), list), 1);
        EXPECT_TRUE(savedBytes() == after) << "redo gives back the file saved after";
        ASSERT_EQ(Undo_Undo(kernel()), 1);
        EXPECT_TRUE(savedBytes() == before) << "undo again";
    }
}

// A grid made again by ModifyGrid reports nothing when it is computed;
// one that a polygon's change sends into a failed computation goes, and the
// box comes over the map once, after the kernel's message has returned,
// through the way the window floor entered; with none entered nobody sees
// it.
TEST_F(GridPresTest, AFailureAfterAPolygonsChangeIsShownOverTheMap)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(kSamples));
    const OBJHANDLE list = GetRootOBJect(window, CLASS_PRESLIST);
    std::vector<HWND> owners;
    const MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        messages.push_back(r.text);
        owners.push_back(r.owner);
        return IDOK;
    });
    for (const bool entered : {true, false}) {
        messages.clear();
        owners.clear();
        const OBJHANDLE d = gridDescr();
        ASSERT_EQ(MakePresentation(window, d), 1);
        FailureReport failure;
        ModifyGrid(d, window, &failure);
        EXPECT_FALSE(failure) << failure.text;
        ASSERT_EQ(P_Count(kernel(), list), 1);
        // Kriging over one sample cannot be computed.
        GridTypeBlock g = block(d);
        g.method = GRID_METHOD_KRIGING;
        ASSERT_TRUE(GridBlockWrite(kernel(), d, g));
        GridEngineFind(window, d)->samples.resize(1);
        // Among the boxes of the window's record of services as the engine's
        // start-up puts it there, or not.
        EngineBoxServices boxes;
        if (entered)
            boxes.presNoticeFailureShow = [](HWND w, const FailureReport &report) { ShowFailure(w, report); };
        struct Kept {
            EngineServiceParts &services;
            const EngineBoxServices *boxes;
            ~Kept() { services.boxes = boxes; }
        } const kept{recordServices, std::exchange(recordServices.boxes, &boxes)};
        const int32_t x = entered ? 25 : 40;
        ASSERT_EQ(ObjectMove(kernel(), b, x, 10, CLASS_POLYGON, 0), 1);
        EXPECT_TRUE(messages.empty()); // not inside the kernel's message
        ASSERT_TRUE(waitFor([&] { return P_Count(kernel(), list) == 0; }));
        if (entered) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("Couldnot Inverse Matrix"), std::string::npos) << messages[0];
            EXPECT_EQ(owners, std::vector<HWND>{window});
        } else {
            EXPECT_TRUE(messages.empty()) << messages.front();
        }
    }
    SetMessageBoxHook(previous);
}

TEST_F(GridPresTest, DamagedBlocksDrawNothingAndCrashNothing)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(kSamples));
    const OBJHANDLE d = gridDescr();
    ASSERT_EQ(MakePresentation(window, d), 1);
    const QImage good = paint();
    // A garbage engine word is ignored.
    GridTypeBlock g = block(d);
    uint32_t garbage = 0xDEADBEEF;
    std::memcpy(DataSpaceBegin(OBJectLock(kernel(), d)) + offsetof(GridTypeBlock, engine), &garbage, 4);
    EXPECT_TRUE(paint() == good);
    EXPECT_NE(GridEngineFor(window, d), nullptr);
    // A polygon list naming a deleted object and a non-polygon.
    OBJectDelete(kernel(), b);
    std::vector<double> values;
    std::vector<OBJHANDLE> polygons;
    ASSERT_TRUE(GridStoredValues(kernel(), d, &values, &polygons));
    EXPECT_EQ(polygons.size(), 2u);
    const QImage partial = paint();
    EXPECT_EQ(partial.pixel(at(120, 40)), 0xFFFFFFFFu) << "the deleted polygon blanks its cells";
    EXPECT_EQ(partial.pixel(at(40, 40)), good.pixel(at(40, 40)));
    // More intervals than the data space holds.
    g = block(d);
    RangeHeader h = g.ranges;
    h.count = 60000;
    std::memcpy(DataSpaceBegin(OBJectLock(kernel(), d)), &h, sizeof h);
    EXPECT_FALSE(GridStoredValues(kernel(), d, &values, &polygons));
    const QImage none = paint();
    EXPECT_EQ(none.pixel(at(40, 40)), 0xFFFFFFFFu);
}

TEST_F(GridPresTest, AnEmptyPolygonListBlanksNothing)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(kSamples));
    const OBJHANDLE d = gridDescr();
    ASSERT_EQ(MakePresentation(window, d), 1);
    EXPECT_EQ(paint().pixel(at(85, 45)), 0xFFFFFFFFu) << "blanked between the polygons";
    const GridTypeBlock g = block(d);
    const size_t listAt =
        sizeof(GridTypeBlock) + 64 * size_t(g.ranges.count) + 8 * size_t(g.columns * g.rows);
    const uint32_t none = 0;
    std::memcpy(DataSpaceBegin(OBJectLock(kernel(), d)) + listAt, &none, 4);
    std::vector<OBJHANDLE> polygons;
    ASSERT_TRUE(GridStoredValues(kernel(), d, nullptr, &polygons));
    EXPECT_TRUE(polygons.empty());
    EXPECT_NE(paint().pixel(at(85, 45)), 0xFFFFFFFFu) << "no list: every cell painted";
}

TEST_F(GridPresTest, DuplicatedOrContainsComparesWithTheActiveLayer)
{
    // The fixture's squares a (10..70) and b (90..150) lie in the active
    // layer, and so does each polygon below once made: the answer never
    // comes from the polygon itself nor from an earlier case.
    const struct Case {
        std::vector<MAP_COORDPT> ring;
        bool expected;
        const char *why;
    } cases[] = {
        {{{10, 10}, {70, 10}, {70, 70}, {10, 70}}, true, "same ring as a"},
        {{{10, 10}, {70, 10}, {10, 70}}, true, "a triangle with a's rectangle"},
        {{{0, 0}, {80, 0}, {80, 80}, {0, 80}}, true, "around a"},
        {{{0, 0}, {200, 0}, {0, 200}}, true, "a triangle holding every vertex of a"},
        {{{80, 0}, {160, 0}, {160, 80}}, false, "b's rectangle within, b's corners outside"},
        {{{300, 300}, {305, 300}, {305, 305}, {300, 305}}, false, "apart: not itself"},
    };
    for (const Case &c : cases) {
        OBJHANDLE h = 0;
        ASSERT_EQ(map_polygon_Create(window, &h, c.ring.data(), int32_t(c.ring.size()), 0), 1) << c.why;
        EXPECT_EQ(DuplicatedOrContains(h, window), c.expected) << c.why;
    }
    EXPECT_FALSE(DuplicatedOrContains(0, window));
}

// A polygon of the active layer deleted by the user (kept hidden for its
// undo) is no longer there to be duplicated or contained; undone, it is.
TEST_F(GridPresTest, DuplicatedOrContainsPassesOverADeletedPolygon)
{
    const std::vector<MAP_COORDPT> ring{{10, 10}, {70, 10}, {70, 70}, {10, 70}};
    OBJHANDLE h = 0;
    ASSERT_EQ(map_polygon_Create(window, &h, ring.data(), int32_t(ring.size()), 0), 1);
    ASSERT_TRUE(DuplicatedOrContains(h, window)) << "a's ring";
    ASSERT_TRUE(Undo_DeleteOBJect(kernel(), a));
    Undo_SetNewStep(window, kernel(), 1);
    ASSERT_FALSE(IsOBJectInDocument(kernel(), a));
    EXPECT_FALSE(DuplicatedOrContains(h, window)) << "a deleted";
    ASSERT_TRUE(Undo_Undo(kernel()));
    ASSERT_TRUE(IsOBJectInDocument(kernel(), a));
    EXPECT_TRUE(DuplicatedOrContains(h, window)) << "a's deletion undone";
}

// A grid presentation the user deleted (kept hidden for its undo) is not
// computed again into its hidden block: the deletion undone gives the map
// back as it was, and ModifyGrid computes it once it is back.
TEST_F(GridPresTest, ModifyGridPassesOverADeletedPresentation)
{
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText(kSamples));
    const OBJHANDLE d = gridDescr();
    ASSERT_EQ(MakePresentation(window, d), 1);
    // Settings a host changed and has not had computed yet.
    GridTypeBlock g = block(d);
    ASSERT_EQ(g.columns, 14);
    g.columns = 7;
    ASSERT_TRUE(GridBlockWrite(kernel(), d, g));
    const std::vector<char> before = savedBytes();

    ASSERT_EQ(DeletePresentation(kernel(), d), 1);
    Undo_SetNewStep(window, kernel(), 101);
    ASSERT_FALSE(IsOBJectInDocument(kernel(), d));
    ModifyGrid(d, window);
    GridTypeBlock other = g;
    other.rows = 3;
    EXPECT_FALSE(GridBlockWrite(kernel(), d, other));
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    ASSERT_TRUE(IsOBJectInDocument(kernel(), d));
    EXPECT_TRUE(savedBytes() == before) << "the presentation comes back as it was deleted";

    ModifyGrid(d, window);
    std::vector<double> values;
    ASSERT_TRUE(GridStoredValues(kernel(), d, &values, nullptr));
    EXPECT_EQ(values.size(), size_t(7 * block(d).rows)) << "computed again once it is back";
}

// The settings a new grid starts from: each value counts as absent when it
// is missing or names nothing known, and the page's closing writes the
// names the loading reads.
TEST_F(GridPresTest, SettingsLoadDefaultsAndSaveTheNamesTheyRead)
{
    const auto remove = [](const char *name) {
        HKEY key = 0;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Presentations", 0,
                                KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    };
    const char *const names[] = {"Method",     "Duplicates", "m_dDX",         "m_dDY",   "minNeighbours",
                                 "Dist_power", "Show All",   "Save To Sheet", "Apply To"};
    const struct Case {
        const char *method, *duplicates;   // null: absent
        int showAll, saveToSheet, applyTo; // -1: absent
        int32_t wantMethod, wantDuplicates;
        uint8_t wantShowAll, wantSave;
        int32_t wantApplyTo;
    } cases[] = {
        {nullptr, nullptr, -1, -1, -1, GRID_METHOD_KRIGING, GRID_DUPLICATES_DISCARD, 1, 1, 0},
        {"InverseDistance", "Average", 0, 0, 2, GRID_METHOD_INVERSE_DISTANCE, GRID_DUPLICATES_AVERAGE, 0, 0,
         2},
        {"Kriging", "Don't care", 1, 1, 1, GRID_METHOD_KRIGING, GRID_DUPLICATES_DONT_CARE, 1, 1, 1},
        {"inversedistance", "discard", 2, 2, -1, GRID_METHOD_KRIGING, GRID_DUPLICATES_DISCARD, 0, 0, 0},
        {"Nearest", "Keep", 0, 1, -1, GRID_METHOD_KRIGING, GRID_DUPLICATES_DISCARD, 0, 1, 0},
    };
    for (const Case &c : cases) {
        for (const char *name : names)
            remove(name);
        if (c.method)
            m_RegValueSet("Presentations", "Method", c.method);
        if (c.duplicates)
            m_RegValueSet("Presentations", "Duplicates", c.duplicates);
        if (c.showAll >= 0)
            m_RegValueSet("Presentations", "Show All", c.showAll);
        if (c.saveToSheet >= 0)
            m_RegValueSet("Presentations", "Save To Sheet", c.saveToSheet);
        if (c.applyTo >= 0)
            m_RegValueSet("Presentations", "Apply To", c.applyTo);
        GridEngine e;
        e.columns = e.rows = 7;
        e.acquired = 1;
        GridSettingsLoad(e);
        const std::string at =
            std::string(c.method ? c.method : "-") + "/" + (c.duplicates ? c.duplicates : "-");
        EXPECT_EQ(e.method, c.wantMethod) << at;
        EXPECT_EQ(e.duplicates, c.wantDuplicates) << at;
        EXPECT_EQ(e.showAll, c.wantShowAll) << at;
        EXPECT_EQ(e.saveToSheet, c.wantSave) << at;
        EXPECT_EQ(e.applyTo, c.wantApplyTo) << at;
        EXPECT_EQ(e.dx, 10.0) << at;
        EXPECT_EQ(e.dy, 10.0) << at;
        EXPECT_EQ(e.limit, 10) << at;
        EXPECT_EQ(e.power, 2) << at;
        EXPECT_EQ(e.columns, 0) << at;
        EXPECT_EQ(e.rows, 0) << at;
        EXPECT_EQ(e.acquired, 0) << at;
    }

    // Saved and loaded again: the same settings; "Apply To" is never written.
    for (const char *name : names)
        remove(name);
    GridEngine saved;
    saved.method = GRID_METHOD_INVERSE_DISTANCE;
    saved.duplicates = GRID_DUPLICATES_DONT_CARE;
    saved.dx = 2.5;
    saved.dy = 40.0;
    saved.limit = 17;
    saved.power = 4;
    saved.showAll = 0;
    saved.saveToSheet = 0;
    saved.applyTo = 2;
    GridSettingsSave(saved);
    char text[64] = {};
    ASSERT_TRUE(m_RegValueGet("Presentations", "Method", text, sizeof text));
    EXPECT_STREQ(text, "InverseDistance");
    ASSERT_TRUE(m_RegValueGet("Presentations", "Duplicates", text, sizeof text));
    EXPECT_STREQ(text, "Don't care");
    int applyTo = -1;
    EXPECT_FALSE(m_RegValueGet("Presentations", "Apply To", &applyTo));
    GridEngine loaded;
    GridSettingsLoad(loaded);
    EXPECT_EQ(loaded.method, saved.method);
    EXPECT_EQ(loaded.duplicates, saved.duplicates);
    EXPECT_EQ(loaded.dx, saved.dx);
    EXPECT_EQ(loaded.dy, saved.dy);
    EXPECT_EQ(loaded.limit, saved.limit);
    EXPECT_EQ(loaded.power, saved.power);
    EXPECT_EQ(loaded.showAll, 0);
    EXPECT_EQ(loaded.saveToSheet, 0) << "written as \"Save to Sheet\", read as \"Save To Sheet\"";
    EXPECT_EQ(loaded.applyTo, 0);
}

// Zoomed in so far that a cell's edges lie past the ends of the pixel
// coordinates, the cell under the view still fills it in its class's
// colour, as it does zoomed in less.
TEST_F(GridPresTest, ACellWhoseEdgesPassThePixelCoordinatesStillFillsTheView)
{
    ClipboardContent clip;
    ASSERT_NE(madeGridShowingAll(), 0u);
    PresentationManager *v = rec.displayView;
    // The view's top left corner inside a cell, a map unit wide.
    v->worldRect = MAP_COORDRECT{15, 14, 16, 15};
    std::vector<QRgb> centre;
    for (const double scale : {1e6, 1e9}) {
        v->scale = scale;
        v->inverseScale = 1 / scale;
        const QImage image = paint();
        centre.push_back(image.pixel(image.width() / 2, image.height() / 2));
    }
    ASSERT_EQ(at(10, 10).x(), INT32_MIN) << "the cell's edge past the coordinates' end";
    EXPECT_NE(centre[0], 0xFFFFFFFFu) << "the cell fills the view";
    EXPECT_EQ(centre[1], centre[0]);
}

} // namespace
