// The map cleaner: faulty objects repaired or deleted, duplicates removed
// as GEOS finds them, the summary texts, a cancelled scan that changes
// nothing, the run in one undo step that Undo takes back byte for byte, and
// the dialog that runs once per opening.
#include "editing_fixture.h"

#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/support/global.h"
#include "editor/tools/map_cleaner.h"
#include "tests/editor/tools/texts_beyond_ascii.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <functional>
#include <geos_c.h>
#include <set>

namespace {

class CleanerTest : public EditingTest {
protected:
    std::vector<IKrtObject> Objects() const
    {
        std::vector<IKrtObject> all;
        TMapEnumerator e(map->Control().MapObjects());
        for (IKrtObject o = e.Next(); o; o = e.Next())
            all.push_back(o);
        return all;
    }
    std::vector<IKrtObject> PolysOn(int32_t layerHandle) const
    {
        std::vector<IKrtObject> found;
        for (const IKrtObject &o : Objects())
            if ((o.ObjectType() == otPolyline || o.ObjectType() == otPolygon) && o.hLayer() == layerHandle)
                found.push_back(o);
        return found;
    }
    int CountOf(int32_t type) const
    {
        int n = 0;
        for (const IKrtObject &o : Objects())
            n += o.ObjectType() == type;
        return n;
    }
    // A polyline or polygon with too few points where the control takes
    // one (none otherwise).
    IKrtObject TooFew(std::initializer_list<std::pair<int32_t, int32_t>> points, bool polyline,
                      const IKrtObject &layer = {})
    {
        try {
            return Poly(points, polyline, layer);
        } catch (const ControlException &) {
            return {};
        }
    }
    bool Exists(int32_t handle) const
    {
        for (const IKrtObject &o : Objects())
            if (o.hObject() == handle)
                return true;
        return false;
    }
};

TEST(CleanerModel, SummaryTextsKeyAndKindTexts)
{
    struct Case {
        int errors, removed;
        std::string text;
    };
    const Case cases[] = {
        {0, 0, "No errors found"},
        {1, 0, "1 error fixed"},
        {2, 0, "2 errors fixed"},
        {0, 1, "1 duplicate object removed"},
        {0, 3, "3 duplicate objects removed"},
        {2, 1, "2 errors fixed; 1 duplicate object removed"},
        {1, 2, "1 error fixed; 2 duplicate objects removed"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMapCleaner::Summary(c.errors, c.removed), c.text) << c.errors << "/" << c.removed;
    // Low 12 bits of x and y, low 6 of the layer, negatives as bit patterns.
    EXPECT_EQ(TMapCleaner::DuplicateKey(4097, 2, 65), (1 << 18) | (2 << 6) | 1);
    EXPECT_EQ(TMapCleaner::DuplicateKey(-1, -1, -1), (0xFFF << 18) | (0xFFF << 6) | 0x3F);
    EXPECT_EQ(TMapError::KindText(1), "duplicate points");
    EXPECT_EQ(TMapError::KindText(7), "invalid polygon");
    EXPECT_EQ(TMapError::KindText(12), "Undefined error");
}

TEST_P(CleanerTest, FaultyObjectsAreRebuiltOrDeleted)
{
    const IKrtObject layer = map->NewLayer("Roads", 101);
    const int32_t lh = layer.hObject();
    // A 3-point polygon closing on itself, in a group.
    const IKrtObject closing = Poly({{0, 0}, {500, 0}, {0, 0}}, false, layer);
    const IKrtObject partner = Poly({{9000, 9000}, {9500, 9000}, {9500, 9600}}, false, layer);
    const IKrtObject group = map->NewGroup();
    map->AddToGroup(closing, group);
    map->AddToGroup(partner, group);
    const int32_t groupHandle = closing.hGroup();
    const IKrtObject single = TooFew({{100, 100}}, true, layer);              // goes
    const IKrtObject twoGon = TooFew({{200, 200}, {300, 300}}, false, layer); // 2-point line
    const IKrtObject loop =
        Poly({{0, 50}, {400, 50}, {400, 450}, {0, 50}}, true, layer); // a closed loop: no fault
    const IKrtObject repeats = Poly({{7, 7}, {7, 7}, {50, 7}, {50, 7}, {50, 90}}, true, layer);
    const IKrtObject named = Poly({{1, 1}, {1, 1}, {80, 1}}, true, layer);
    named.PutPrimaryID("KEEP1");
    const IKrtObject empty = Text("   ", 10, 10);
    const int32_t namedHandle = named.hObject(), loopHandle = loop.hObject();
    std::vector<int32_t> gone = {closing.hObject(), repeats.hObject(), empty.hObject()};
    for (const IKrtObject &o : {single, twoGon})
        if (o)
            gone.push_back(o.hObject());

    TraceLog log;
    TMapCleaner cleaner(map.get());
    const std::string summary = cleaner.Run();
    EXPECT_EQ(summary, std::to_string(gone.size() + 1) + " errors fixed") << "the named one counts too";
    // Handles of deleted objects go to new ones: what is left is checked by
    // its points.
    EXPECT_TRUE(Exists(namedHandle));
    EXPECT_TRUE(Exists(loopHandle)) << "a polyline whose ends meet is no fault";
    EXPECT_EQ(CountOf(otText), 0) << "the blank text went";
    EXPECT_TRUE(log.Has("  Cleaning for \"KEEP1\" ignored"));

    std::set<std::vector<std::pair<int32_t, int32_t>>> lines;
    for (const IKrtObject &o : PolysOn(lh)) {
        std::vector<std::pair<int32_t, int32_t>> pts;
        for (const TPoint &p : Vertices(o))
            pts.emplace_back(p.x, p.y);
        lines.insert(pts);
        if (pts == std::vector<std::pair<int32_t, int32_t>>{{500, 0}, {0, 0}}) {
            EXPECT_EQ(o.ObjectType(), otPolyline);
            EXPECT_EQ(o.hGroup(), groupHandle) << "the rebuilt object keeps its group";
        }
    }
    using L = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_TRUE(lines.count(L{{500, 0}, {0, 0}})) << "polygon closing on itself";
    EXPECT_EQ(lines.count(L{{200, 200}, {300, 300}}), twoGon ? 1u : 0u) << "2-point polygon";
    EXPECT_TRUE(lines.count(L{{1, 1}, {1, 1}, {80, 1}})) << "the named one is left as it was";
    EXPECT_TRUE(lines.count(L{{7, 7}, {50, 7}, {50, 90}})) << "consecutive repeats";
    EXPECT_TRUE(lines.count(L{{0, 50}, {400, 50}, {400, 450}, {0, 50}})) << "closed loop kept whole";
    EXPECT_EQ(lines.size(), twoGon ? 6u : 5u) << "the loop, the repaired ones, the named one and the partner";
}

TEST_P(CleanerTest, DuplicatesAreThoseGeosFindsAndTheLowerHandleStays)
{
    const IKrtObject a = map->NewLayer("A", 101);
    const IKrtObject b = map->NewLayer("B", 102);
    // Two copies on one layer; the same shape on another layer; a reversed
    // copy; three copies with the middle one identified.
    const IKrtObject p1 = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false, a);
    const IKrtObject p2 = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false, a);
    const IKrtObject onB = Poly({{0, 0}, {1000, 0}, {1000, 1000}}, false, b);
    const IKrtObject reversed = Poly({{1000, 1000}, {1000, 0}, {0, 0}}, false, a);
    const IKrtObject l1 = Poly({{5000, 5000}, {6000, 5000}}, true, b);
    const IKrtObject l2 = Poly({{5000, 5000}, {6000, 5000}}, true, b);
    const IKrtObject l3 = Poly({{5000, 5000}, {6000, 5000}}, true, b);
    l2.PutPrimaryID("MID");
    // The same key (low bits equal) but other points: no duplicate.
    const IKrtObject sameKey = Poly({{4096, 4096}, {7000, 4096}}, true, b);

    // GEOS's exact equality (tolerance 0, same order) within each layer
    // names what must go: every later equal of an earlier unidentified
    // object, the identified one kept.
    GEOSContextHandle_t ctx = GEOS_init_r();
    std::set<int32_t> expected;
    for (int32_t layer : {a.hObject(), b.hObject()}) {
        std::vector<IKrtObject> polys = PolysOn(layer);
        std::vector<GEOSGeometry *> geoms;
        for (const IKrtObject &o : polys) {
            std::vector<TPoint> v = Vertices(o);
            GEOSCoordSequence *seq = GEOSCoordSeq_create_r(ctx, unsigned(v.size()), 2);
            for (size_t i = 0; i < v.size(); ++i)
                GEOSCoordSeq_setXY_r(ctx, seq, unsigned(i), v[i].x, v[i].y);
            geoms.push_back(GEOSGeom_createLineString_r(ctx, seq));
        }
        std::vector<bool> taken(polys.size(), false);
        for (size_t i = 0; i < polys.size(); ++i) {
            if (taken[i])
                continue;
            std::vector<size_t> cls{i};
            for (size_t j = i + 1; j < polys.size(); ++j)
                if (!taken[j] && polys[i].ObjectType() == polys[j].ObjectType() &&
                    GEOSEqualsExact_r(ctx, geoms[i], geoms[j], 0) == 1) {
                    cls.push_back(j);
                    taken[j] = true;
                }
            // Keep an identified one, else the lowest handle.
            size_t keep = cls[0];
            for (size_t j : cls)
                if (!polys[j].PrimaryID().empty() ||
                    (polys[keep].PrimaryID().empty() && polys[j].hObject() < polys[keep].hObject()))
                    keep = j;
            for (size_t j : cls)
                if (j != keep && polys[j].PrimaryID().empty())
                    expected.insert(polys[j].hObject());
        }
        for (GEOSGeometry *g : geoms)
            GEOSGeom_destroy_r(ctx, g);
    }
    GEOS_finish_r(ctx);
    EXPECT_EQ(expected, (std::set<int32_t>{p2.hObject(), l1.hObject(), l3.hObject()}));

    const std::vector<int32_t> none;
    const std::string before = SavedSelecting(none);
    map->BeginUndoStep();
    TMapCleaner cleaner(map.get());
    EXPECT_EQ(cleaner.Run(), "3 duplicate objects removed");
    map->EndUndoStep(40);
    for (const IKrtObject &o : {p1, onB, reversed, l2, sameKey})
        EXPECT_TRUE(Exists(o.hObject())) << o.hObject();
    for (int32_t h : expected)
        EXPECT_FALSE(Exists(h)) << h;
    if (IsFake())
        return; // the fake control keeps no history
    Undo();
    EXPECT_TRUE(SameBytes(SavedSelecting(none), before));
}

TEST_P(CleanerTest, ObjectsCleanedAwayAreNotComparedAsDuplicates)
{
    // Two equal polygons whose last point repeats the first: both are
    // rebuilt (as new 2-point lines), so the scan's buckets hold objects
    // that no longer exist.
    Poly({{0, 0}, {800, 0}, {0, 0}}, false);
    Poly({{0, 0}, {800, 0}, {0, 0}}, false);
    TMapCleaner cleaner(map.get());
    EXPECT_EQ(cleaner.Run(), "2 errors fixed");
    EXPECT_EQ(CountOf(otPolyline), 2) << "two rebuilt lines";
    EXPECT_EQ(CountOf(otPolygon), 0);
}

TEST_P(CleanerTest, ARebuiltObjectKeepsItsPlaceInNestedGroupsAlsoAsTheirOnlyMember)
{
    // A polygon closing on itself, the only member of a group that is the
    // only member of another: the rebuilt line takes its place, and one undo
    // step takes the run back byte for byte.
    const IKrtObject layer = map->NewLayer("Roads", 101);
    const IKrtObject closing = Poly({{0, 0}, {600, 0}, {600, 600}, {0, 0}}, false, layer);
    const IKrtObject inner = map->NewGroup();
    map->AddToGroup(closing, inner);
    const IKrtObject outer = map->NewGroup();
    map->AddToGroup(inner, outer);
    const int32_t innerHandle = inner.hObject(), outerHandle = outer.hObject();
    const int groups = CountOf(otGroup);
    const std::vector<int32_t> none;
    const std::string before = SavedSelecting(none);

    map->BeginUndoStep();
    TMapCleaner cleaner(map.get());
    EXPECT_EQ(cleaner.Run(), "1 error fixed");
    map->EndUndoStep(40);
    const std::vector<IKrtObject> lines = PolysOn(layer.hObject());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].ObjectType(), otPolygon) << "three points left: still a polygon";
    EXPECT_EQ(Vertices(lines[0]), (std::vector<TPoint>{{600, 0}, {600, 600}, {0, 0}}));
    EXPECT_EQ(lines[0].hGroup(), innerHandle) << "back in its own group";
    EXPECT_EQ(CountOf(otGroup), groups) << "no group lost";
    EXPECT_TRUE(Exists(innerHandle));
    EXPECT_TRUE(Exists(outerHandle));
    if (IsFake())
        return; // the fake control keeps no history
    Undo();
    EXPECT_TRUE(SameBytes(SavedSelecting(none), before));
}

TEST_P(CleanerTest, AControlFailureInTheRunIsToldAndTheWindowStaysUsable)
{
    if (!IsFake())
        GTEST_SKIP() << "only the fake control can be made to fail a call";
    Text("", 5, 5);
    Poly({{3, 3}, {90, 3}}, true);
    MessageRecorder boxes;
    TfrmCleaner form;
    form.SetMap(map.get());
    // The control refuses the run's first change.
    form.OnChanging = [this] { FailNext(1001, "The object is locked"); };
    struct Seen {
        std::string status;
        bool running = true, closeEnabled = false;
        QString caption;
    } seen;
    form.OnFinished = [&](TfrmCleaner &f) {
        seen = {f.Status(), f.IsRunning(), f.CancelButton()->isEnabled(), f.CancelButton()->text()};
        f.CancelButton()->click();
    };
    EXPECT_EQ(form.Execute(), QDialog::Accepted);
    EXPECT_FALSE(seen.running);
    EXPECT_TRUE(seen.closeEnabled);
    EXPECT_EQ(seen.caption, "Close");
    EXPECT_TRUE(form.Failed());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "The map could not be cleaned completely: The object is locked");
    EXPECT_EQ(seen.status, "The map could not be cleaned completely");
    EXPECT_EQ(CountOf(otText), 1) << "the refused deletion left the text";

    // The next opening runs afresh and cleans the map.
    form.OnChanging = nullptr;
    form.OnFinished = [&](TfrmCleaner &f) {
        seen.status = f.Status();
        f.CancelButton()->click();
    };
    EXPECT_EQ(form.Execute(), QDialog::Accepted);
    EXPECT_EQ(form.Runs(), 2);
    EXPECT_FALSE(form.Failed());
    EXPECT_EQ(seen.status, "1 error fixed");
    EXPECT_EQ(CountOf(otText), 0);
    EXPECT_EQ(boxes.texts.size(), 1u) << "no message for a good run";
}

TEST_P(CleanerTest, NoMapAndCancelledScanChangeNothing)
{
    TMapCleaner none(nullptr);
    EXPECT_EQ(none.Run(), "No errors found");

    Poly({{0, 0}, {800, 0}, {0, 0}}, false);
    TooFew({{10, 10}}, true);
    Text("", 5, 5);
    Poly({{3, 3}, {90, 3}}, true);
    Poly({{3, 3}, {90, 3}}, true);
    const std::vector<int32_t> nothing;
    const std::string before = SavedSelecting(nothing);
    TMapCleaner cleaner(map.get());
    int seen = 0;
    cleaner.Pump = [&] {
        if (++seen == 2)
            cleaner.Cancel();
    };
    EXPECT_EQ(cleaner.Run(), "No errors found");
    EXPECT_FALSE(cleaner.Running());
    EXPECT_TRUE(SameBytes(SavedSelecting(nothing), before));
}

// The debug report names the identifiers of the objects left alone, as the
// document holds them.
TEST_P(CleanerTest, TheReportShowsIdentifiersBeyondAscii)
{
    Global().AppKey().WriteInteger("Debug", 581);
    Global().CheckDebugMode(true);
    for (const TextBeyondAscii &c : kTextsBeyondAscii) {
        SCOPED_TRACE(c.shown);
        const IKrtObject named = Poly({{1, 1}, {1, 1}, {80, 1}}, true);
        named.PutPrimaryID(c.stored);
        TfrmCleaner form;
        form.SetMap(map.get());
        std::string report;
        QString shown;
        form.OnFinished = [&](TfrmCleaner &f) {
            report = f.Report();
            shown = f.findChild<QPlainTextEdit *>()->toPlainText();
            f.CancelButton()->click();
        };
        EXPECT_EQ(form.Execute(), QDialog::Accepted);
        EXPECT_NE(report.find(std::string("  Cleaning for \"") + c.stored + "\" ignored"), std::string::npos)
            << report;
        EXPECT_TRUE(
            shown.contains(QString::fromUtf8(std::string("Cleaning for \"") + c.shown + "\" ignored")))
            << shown.toStdString();
        map->DeleteObject(named);
    }
    Global().CheckDebugMode(false);
    Global().AppKey().WriteInteger("Debug", 0);
}

// Escape pressed on a dialog, as the keyboard sends it.
void PressEscape(QWidget &dialog)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
}

TEST_P(CleanerTest, TheDialogRunsOncePerOpeningAndCancelClosesIt)
{
    Text("", 5, 5);
    const int groups = CountOf(otGroup);
    map->NewGroup();
    Poly({{3, 3}, {90, 3}}, true);
    TfrmCleaner form;
    form.SetMap(map.get());
    // The report is only read: it stands on the button face.
    auto *report = form.findChild<QPlainTextEdit *>("memReport");
    ASSERT_NE(report, nullptr);
    report->resize(200, 100);
    QImage shown(report->size(), QImage::Format_ARGB32);
    shown.fill(Qt::black);
    report->render(&shown);
    EXPECT_EQ(shown.pixelColor(20, 50), QApplication::palette().color(QPalette::Button));
    std::string status;
    form.OnFinished = [&](TfrmCleaner &f) {
        status = f.Status();
        EXPECT_EQ(f.CancelButton()->text(), "Close");
        EXPECT_TRUE(f.CancelButton()->isEnabled());
        // A focus change after the run starts nothing.
        f.activateWindow();
        QCoreApplication::processEvents();
        f.CancelButton()->click();
    };
    EXPECT_EQ(form.Execute(), QDialog::Accepted);
    EXPECT_EQ(form.Runs(), 1);
    EXPECT_EQ(status, "2 errors fixed");
    EXPECT_EQ(CountOf(otText), 0) << "the empty text is gone";
    EXPECT_EQ(CountOf(otGroup), groups) << "the empty group is gone";
    EXPECT_EQ(CountOf(otPolyline), 1);

    // Cancelled mid-scan, by the button, Escape or the window's close
    // button: the dialog closes and nothing changes.
    Text("", 5, 5);
    Poly({{3, 3}, {90, 3}}, true);
    const std::vector<int32_t> nothing;
    const std::string before = SavedSelecting(nothing);
    const struct {
        const char *way;
        std::function<void(TfrmCleaner &)> cancel;
    } ways[] = {{"Cancel", [](TfrmCleaner &f) { f.CancelButton()->click(); }},
                {"Escape", [](TfrmCleaner &f) { PressEscape(f); }},
                {"close", [](TfrmCleaner &f) { f.close(); }}};
    for (const auto &w : ways) {
        TfrmCleaner second;
        second.SetMap(map.get());
        bool finished = false;
        second.OnFinished = [&](TfrmCleaner &) { finished = true; };
        QObject::connect(second.findChild<QProgressBar *>(), &QProgressBar::valueChanged, &second,
                         [&](int v) {
                             if (v > 0 && second.IsRunning())
                                 w.cancel(second);
                         });
        EXPECT_EQ(second.Execute(), QDialog::Rejected) << w.way;
        EXPECT_TRUE(finished) << w.way;
        EXPECT_TRUE(SameBytes(SavedSelecting(nothing), before)) << w.way;
    }

    // Once the changes are being made, Escape and the close button are
    // refused: the run ends in the open window, its summary shown.
    for (const auto &w : ways) {
        if (std::string(w.way) == "Cancel")
            continue;
        Text("", 5, 5);
        TfrmCleaner third;
        third.SetMap(map.get());
        third.OnChanging = [&] { w.cancel(third); };
        bool shown = false;
        std::string summary;
        third.OnFinished = [&](TfrmCleaner &f) {
            shown = f.isVisible();
            summary = f.Status();
            f.CancelButton()->click();
        };
        EXPECT_EQ(third.Execute(), QDialog::Accepted) << w.way;
        EXPECT_TRUE(shown) << w.way;
        EXPECT_NE(summary.find("fixed"), std::string::npos) << w.way << ": " << summary;
        EXPECT_EQ(CountOf(otText), 0) << w.way;
    }
}

TEST_P(CleanerTest, WhatToolsDrawOnTheirOwnLayersIsNeitherFaultNorDuplicate)
{
    // The title box's footer layer (a tool's layer, numbered above 65535)
    // with its scale bar: the edge of zero height whose points repeat, an
    // empty text and two equal ticks; a user layer with the same edge.
    const IKrtObject footer = map->NewLayer("_Title Footer", 65536 + 3 * 256 + 4);
    const IKrtObject roads = map->NewLayer("Roads", 101);
    const std::initializer_list<std::pair<int32_t, int32_t>> edge = {
        {100, 30}, {900, 30}, {900, 30}, {100, 30}};
    const IKrtObject barEdge = Poly(edge, false, footer);
    const IKrtObject tick1 = Poly({{100, 20}, {100, 40}}, true, footer);
    const IKrtObject tick2 = Poly({{100, 20}, {100, 40}}, true, footer);
    const IKrtObject blank = Text(" ", 100, 80, footer);
    Poly(edge, false, roads);
    const std::vector<int32_t> kept = {barEdge.hObject(), tick1.hObject(), tick2.hObject(), blank.hObject()};

    TMapCleaner cleaner(map.get());
    EXPECT_EQ(cleaner.Run(), "1 error fixed") << "only the user's edge is a fault";
    for (const int32_t handle : kept)
        EXPECT_TRUE(Exists(handle)) << handle;
    // The user's edge is rebuilt as the line it draws: a new object, which
    // the real control may give the handle the old one freed.
    std::vector<std::pair<int32_t, std::vector<TPoint>>> onRoads;
    for (const IKrtObject &o : Objects())
        if ((o.ObjectType() == otPolyline || o.ObjectType() == otPolygon) && o.hLayer() == roads.hObject())
            onRoads.emplace_back(o.ObjectType(), Vertices(o));
    const std::vector<std::pair<int32_t, std::vector<TPoint>>> rebuilt = {
        {otPolyline, {{900, 30}, {100, 30}}}};
    EXPECT_EQ(onRoads, rebuilt) << "the user's edge was rebuilt";
    EXPECT_EQ(Vertices(barEdge).size(), 4u) << "the bar's edge keeps its points";
}

TEST_P(CleanerTest, TheOpenerHearsOfTheFirstChangeOnlyWhenThereIsOne)
{
    struct Case {
        const char *name;
        std::function<void()> build;
        int changes; // calls of OnChanging
        std::string summary;
    };
    const Case cases[] = {
        {"a clean map", [] {}, 0, "No errors found"},
        {"clean objects",
         [this] {
             Poly({{0, 0}, {500, 0}, {500, 500}}, false);
             Poly({{0, 0}, {500, 900}}, true);
         },
         0, "No errors found"},
        {"a named object with repeats (reported, not changed)",
         [this] {
             Poly({{1, 1}, {1, 1}, {80, 1}}, true).PutPrimaryID("KEEP1");
         },
         0, "1 error fixed"},
        {"faults and duplicates",
         [this] {
             Text("", 5, 5);
             Poly({{3, 3}, {90, 3}}, true);
             Poly({{3, 3}, {90, 3}}, true);
         },
         1, "1 error fixed; 1 duplicate object removed"},
        {"duplicates only",
         [this] {
             Poly({{7, 3}, {90, 7}}, true);
             Poly({{7, 3}, {90, 7}}, true);
         },
         1, "1 duplicate object removed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const IKrtObject &o : Objects())
            if (o.ObjectType() == otPolyline || o.ObjectType() == otPolygon || o.ObjectType() == otText)
                map->DeleteObject(o);
        c.build();
        TMapCleaner cleaner(map.get());
        int changes = 0;
        const std::string before = SavedSelecting({});
        cleaner.OnChanging = [&] {
            ++changes;
            EXPECT_TRUE(SameBytes(SavedSelecting({}), before)) << "called before the first change";
        };
        EXPECT_EQ(cleaner.Run(), c.summary);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(cleaner.Changed(), c.changes > 0);
        if (c.changes == 0) {
            EXPECT_TRUE(SameBytes(SavedSelecting({}), before)) << "nothing changed";
        }
    }
}

TEST_P(CleanerTest, ALargeMapIsWorkedInBatchesWithProgressByWholePercents)
{
    // 600 lines, 40 of them with a repeated point and 60 copies of others:
    // enough for several batches in every phase.
    const IKrtObject layer = map->NewLayer("Parcels", 101);
    constexpr int kLines = 600, kFaulty = 40, kCopies = 60;
    const auto line = [&](int k, bool repeat) {
        TPoly p(false);
        p.AddXY(k * 1000, 0);
        if (repeat)
            p.AddXY(k * 1000, 0);
        p.AddXY(k * 1000 + 500, 700);
        return map->AddPolyGeometry(p, layer);
    };
    for (int k = 0; k < kLines - kCopies; ++k)
        line(k, k < kFaulty);
    for (int k = 0; k < kCopies; ++k)
        line(kFaulty + k, false); // a copy of a sound line
    map->ClearUndoHistory();

    TraceLog log;
    TMapCleaner cleaner(map.get());
    int pumps = 0;
    std::vector<int> progress;
    cleaner.Pump = [&] { ++pumps; };
    cleaner.OnProgress = [&](int percent) { progress.push_back(percent); };
    EXPECT_EQ(cleaner.Run(), std::to_string(kFaulty) + " errors fixed; " + std::to_string(kCopies) +
                                 " duplicate objects removed");
    EXPECT_EQ(CountOf(otPolyline), kLines - kCopies);
    // A turn of the event loop per batch of objects, not per object: the
    // scan, the clean and the removal each take a few, as do the status
    // lines.
    EXPECT_GE(pumps, 3);
    EXPECT_LE(pumps, 12) << "turns of the event loop for " << kLines << " objects";
    // Each phase counts up in whole percents, each told once, and ends at
    // 100.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_LE(progress.size(), 4u * 101u);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_NE(progress[i], progress[i - 1]) << "told twice at " << i;
    // The trace gets a line per kind, not per object.
    EXPECT_TRUE(log.Has("Cleaned " + std::to_string(kFaulty) + " objects for duplicate points"));
    EXPECT_TRUE(log.Has("Duplicates removed = " + std::to_string(kCopies)));
    EXPECT_LT(log.Lines().size(), size_t(kFaulty)) << "no line per object";
}

// The document closed while the cleaner runs (from a macro the window does
// not stop the user): the map goes at a turn of the event loop, mid-scan or
// while the changes are made, and the run touches it no more; it ends
// without a summary of changes it could not make.
TEST_P(CleanerTest, AMapClosedDuringTheRunIsTouchedNoMore)
{
    for (const bool changing : {false, true}) {
        QWidget otherTab;
        otherTab.resize(400, 300);
        auto other = std::make_unique<TPMap>(&otherTab, ClassOf(GetParam()));
        const IKrtObject layer = other->NewLayer("Parcels", 101);
        for (int k = 0; k < 600; ++k) {
            TPoly p(false);
            p.AddXY(k * 1000, 0);
            if (k % 2 == 0)
                p.AddXY(k * 1000, 0); // a repeated point
            p.AddXY(k * 1000 + 500, 700);
            other->AddPolyGeometry(p, layer);
            if (k % 3 == 0)
                other->AddPolyGeometry(p, layer); // a copy
        }
        TfrmCleaner form;
        form.SetMap(other.get());
        bool changes = false;
        form.OnChanging = [&] { changes = true; };
        const auto close = [&] {
            if (!other)
                return;
            // As the document's tab closes: the closing event, then the map
            // deleted.
            other->Closing();
            other.reset();
        };
        QObject::connect(form.findChild<QProgressBar *>(), &QProgressBar::valueChanged, &form, [&](int v) {
            if (v > 0 && v < 100 && form.IsRunning() && changes == changing)
                close();
        });
        std::string status;
        bool finished = false;
        form.OnFinished = [&](TfrmCleaner &f) {
            finished = true;
            status = f.Status();
            f.CancelButton()->click();
        };
        form.Execute();
        EXPECT_FALSE(other) << "closed " << (changing ? "while changing" : "mid-scan");
        EXPECT_TRUE(finished);
        EXPECT_FALSE(form.IsRunning());
        EXPECT_EQ(form.Map(), nullptr);
        EXPECT_EQ(status.find("fixed"), std::string::npos) << status;
    }
}

TEST_P(CleanerTest, ACancelAtTheEndOfABatchOfTheScanChangesNothing)
{
    const IKrtObject layer = map->NewLayer("Parcels", 101);
    for (int k = 0; k < 400; ++k) {
        TPoly p(false);
        p.AddXY(k * 100, 0);
        p.AddXY(k * 100, 0); // a fault on every line
        p.AddXY(k * 100 + 50, 90);
        map->AddPolyGeometry(p, layer);
    }
    const std::string before = SavedSelecting({});
    TMapCleaner cleaner(map.get());
    int pumps = 0;
    bool changing = false;
    cleaner.OnChanging = [&] { changing = true; };
    cleaner.OnProgress = [&](int percent) {
        // The first batch's progress, mid-scan: the user presses Cancel.
        if (percent > 0 && percent < 100 && !changing)
            cleaner.Cancel();
    };
    cleaner.Pump = [&] { ++pumps; };
    EXPECT_EQ(cleaner.Run(), "No errors found");
    EXPECT_FALSE(changing);
    EXPECT_EQ(pumps, 2) << "the status line's and the first batch's";
    EXPECT_TRUE(SameBytes(SavedSelecting({}), before));
}

TEST_P(CleanerTest, CopiesSharingABucketAreFoundBySortingNotByComparingEveryPair)
{
    // 400 lines starting at one point on one layer (one bucket), each
    // ending elsewhere; every fifth has a copy, one of those copies named.
    const IKrtObject layer = map->NewLayer("Rays", 101);
    constexpr int kRays = 400;
    std::vector<int32_t> originals, copies;
    for (int k = 0; k < kRays; ++k) {
        TPoly p(false);
        p.AddXY(0, 0);
        p.AddXY(1000 + k, 2000 - k);
        originals.push_back(map->AddPolyGeometry(p, layer).hObject());
    }
    for (int k = 0; k < kRays; k += 5) {
        TPoly p(false);
        p.AddXY(0, 0);
        p.AddXY(1000 + k, 2000 - k);
        copies.push_back(map->AddPolyGeometry(p, layer).hObject());
    }
    map->GetObject(copies[3]).PutPrimaryID("NAMED");
    TMapCleaner cleaner(map.get());
    const int removed = int(copies.size()); // the copies, and the original of the named one
    EXPECT_EQ(cleaner.Run(), std::to_string(removed) + " duplicate objects removed");
    EXPECT_EQ(cleaner.Comparisons() > 0, true);
    EXPECT_LT(cleaner.Comparisons(), int64_t(kRays) * kRays / 8)
        << "a bucket of " << kRays << " is sorted, not searched pair by pair";
    for (size_t i = 0; i < copies.size(); ++i) {
        const int32_t original = originals[i * 5];
        if (i == 3) {
            EXPECT_TRUE(Exists(copies[i])) << "the named copy stays";
            EXPECT_FALSE(Exists(original)) << "its unnamed original goes";
        } else {
            EXPECT_TRUE(Exists(original)) << "the lower handle stays";
            EXPECT_FALSE(Exists(copies[i]));
        }
    }
    EXPECT_EQ(CountOf(otPolyline), kRays);
}

INSTANTIATE_TEST_SUITE_P(Controls, CleanerTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
