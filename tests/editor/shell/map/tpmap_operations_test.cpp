// The wrapper's map operations: layer numbers, rasters, fills, page sizes,
// selection texts, the sector store and the link path, and bad input.
#include "map_fixture.h"

#include "editor/shell/support/global.h"
#include "editor/shell/support/tracer_form.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

namespace {

using Events = std::vector<int>;

// Checks what the wrapper adds on top of the control: how it picks layer numbers, orders raster
// formats, rounds scales and angles, and keeps its own data in layers whose names start with an
// underscore. A test makes its objects through the wrapper, runs one operation and reads the
// result back from the control, often with an EventLog to see which events came with it. Several
// tests need a failure or a record that only the fake control offers and skip or stop early on the
// other. The sector tests build on each other's rules: link paths are stored as sector values, and
// sector values as layers.
class Operations : public MapTest {
protected:
    std::vector<int32_t> LayerNumbers()
    {
        std::vector<int32_t> numbers;
        TMapEnumerator e(map->Control().MapLayers());
        for (IKrtObject o = e.Next(); o; o = e.Next())
            numbers.push_back(o.Layer().Number());
        return numbers;
    }
    static std::string MakeImage(const QString &path)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        EXPECT_TRUE(image.save(path));
        return path.toStdString();
    }
    // One byte is enough where a test needs a file to exist and its content isn't read, as for
    // link paths and for the fake control's rasters.
    static std::string MakeFile(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return path.toStdString();
    }
};

TEST_P(Operations, NextLayerNumberIsTheSmallestFreeFromOneHundred)
{
    EXPECT_EQ(map->NextLayerNumber(), 100) << "only the pen-parking layer 99";
    // The search starts at 100, so 5 and 99 don't count. With 100, 101 and 103 taken the gap at
    // 102 comes first; once that is filled, 104 is next.
    for (int32_t n : {103, 101, 100, 5})
        map->NewLayer("L" + std::to_string(n), n);
    EXPECT_EQ(map->NextLayerNumber(), 102);
    map->NewLayer("L102", 102);
    EXPECT_EQ(map->NextLayerNumber(), 104);
}

TEST_P(Operations, AddLayerKeepsOneAndReplacesTakenOrInvalidNumbers)
{
    struct Case {
        int32_t asked;
        int32_t given;
    };
    map->NewLayer("Hundred", 100);
    EXPECT_EQ(map->NewLayer("One", 1).Layer().Number(), 1) << "1 is not replaced";
    // Layer numbers are unique in a map (the control refuses a taken one):
    // a second 1 gets the number above the largest, and the free number
    // then moves on.
    for (const Case &c : {Case{1, 101}, Case{100, 102}, Case{0, 103}, Case{-7, 104}, Case{500, 500}}) {
        EventLog log;
        log.Hear(*map, std::integer_sequence<int, 3>());
        const IKrtObject layer = map->NewLayer("New", c.asked);
        ASSERT_TRUE(layer) << c.asked;
        EXPECT_EQ(layer.Layer().Number(), c.given) << c.asked;
        EXPECT_EQ(log.events, (Events{3})) << c.asked;
        // After event 3 the arguments still hold the number given, unlike after a deletion, which
        // resets them to -1.
        EXPECT_EQ(map->LayerArgs.Number, c.given);
    }
}

TEST_P(Operations, RastersTryTheFormatsInTheirFixedOrder)
{
    if (!IsFake())
        GTEST_SKIP() << "the order is seen through the fake control's record of tries";
    QTemporaryDir dir;
    // The tries are the format numbers in the order attempted, and the format is the one that was
    // accepted, or -1 when none was.
    struct Case {
        const char *name;
        const char *tries;
        int32_t format;
    };
    // A TIF goes straight to format 2, whatever the case of its extension. Other files try 0, then
    // 3, then 1 and stop at the first that is taken: the png ends at 3, the bmp at 0, and the gif
    // runs through the three and fails.
    for (const Case &c :
         {Case{"photo.TIF", "2", 2}, Case{"photo.png", "0,3", 3}, Case{"photo.jpg", "0,3,1", 1},
          Case{"photo.bmp", "0", 0}, Case{"photo.gif", "0,3,1", -1}}) {
        const std::string file = MakeFile(dir.filePath(c.name));
        // The record of tries and the modified mark outlast a round, so both are reset before the
        // next file.
        map->Control().PutString("FakeRasterTries", "");
        map->SetModified(false);
        const IKrtRaster r = IKrtRaster::New();
        r.PutFileName(file);
        const IKrtObject added = map->AddRaster(r);
        EXPECT_EQ(map->Control().GetString("FakeRasterTries"), c.tries) << c.name;
        if (c.format < 0) {
            EXPECT_FALSE(added) << c.name;
            // A raster that was not added must not leave the map marked as changed.
            EXPECT_FALSE(map->IsModified()) << c.name;
        } else {
            ASSERT_TRUE(added) << c.name;
            EXPECT_EQ(added.Raster().FileFormat(), c.format) << c.name;
            EXPECT_TRUE(map->IsModified()) << c.name;
        }
    }
}

TEST_P(Operations, ARasterTheControlRefusesWithAnErrorIsNotAdded)
{
    const int32_t before = map->Control().MapObjects().Count();
    const IKrtRaster r = IKrtRaster::New();
    r.PutFileName("/no/such/folder/photo.png");
    // The refusal comes back as an empty object and not as an exception; its reason is read
    // separately from RasterRefusal().
    EXPECT_FALSE(map->AddRaster(r));
    EXPECT_EQ(map->Control().MapObjects().Count(), before);
    // The reason is kept for the message, as the control gave it.
    if (!IsFake())
        EXPECT_NE(map->RasterRefusal().find("does not exist"), std::string::npos) << map->RasterRefusal();
}

TEST_P(Operations, CopyRasterPlacesTheCopyWhereTheSourceIs)
{
    QTemporaryDir dir;
    const IKrtRaster r = IKrtRaster::New();
    r.PutFileName(MakeImage(dir.filePath("a.png")));
    const IKrtObject source = map->AddRaster(r);
    ASSERT_TRUE(source);
    const IKrtRaster placed = source.Raster();
    placed.PutOriginX(1200);
    placed.PutOriginY(-300);
    // The image is 8 by 8 pixels, so a copy of 4000 by 3000 can only have taken its size from the
    // placed source and not from the file.
    placed.PutWidth(4000);
    placed.PutHeight(3000);
    source.PutRaster(placed);
    const IKrtObject copy = map->CopyRaster(source);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.hObject(), source.hObject());
    const IKrtRaster c = copy.Raster();
    EXPECT_EQ(c.FileName(), r.FileName());
    EXPECT_EQ((std::vector<int32_t>{c.OriginX(), c.OriginY(), c.Width(), c.Height()}),
              (std::vector<int32_t>{1200, -300, 4000, 3000}));
}

TEST_P(Operations, LayerFillTakesTheAlphaByteAsPercent)
{
    const IKrtObject layer = map->NewLayer("Fill", 0);
    struct Case {
        uint32_t colour;
        int32_t transparency;
        int32_t fillFlag;
    };
    // The top byte runs from 0 to 255 and is scaled to percent: 0x80 is 128, and 128 * 100 / 255
    // is 50.2, kept as 50, while 0xFF gives 100. The flag decides on its own whether the layer is
    // filled, and 1 means it is.
    for (const Case &c : {Case{0x80123456u, 50, 1}, Case{0xFF123456u, 100, 1}, Case{0x00ABCDEFu, 0, 0}}) {
        map->SetLayerFill(layer, c.colour, 3, c.fillFlag);
        const IKrtLayer l = layer.Layer();
        EXPECT_EQ(l.Transparency(), c.transparency) << std::hex << c.colour;
        EXPECT_EQ(l.NoFillColor(), c.fillFlag != 1);
        if (c.fillFlag == 1) { // what an unfilled layer keeps of its fill is the control's
            // The colour is stored without its top byte: 0x80123456 becomes 0x123456.
            EXPECT_EQ(uint32_t(l.FillColor()), c.colour & 0xFFFFFFu);
            EXPECT_EQ(l.FillHatch(), 3);
        }
    }
}

TEST_P(Operations, LineStyleIsWrittenThroughTheLayer)
{
    const IKrtObject layer = map->NewLayer("Lines", 0);
    map->SetLayerLineStyle(layer, 4, 25, 0x0000FF, 0);
    const IKrtLineStyle s = layer.Layer().LineStyle();
    EXPECT_EQ(s.Style(), 4);
    EXPECT_EQ(s.Width(), 25);
    EXPECT_EQ(s.Color(), 0x0000FF);
    // The last argument of SetLayerLineStyle picks the measure of the width: 0 means map units and
    // 1 does not.
    EXPECT_TRUE(s.WidthInUnits());
    map->SetLayerLineStyle(layer, 0, 2, 0, 1);
    EXPECT_FALSE(layer.Layer().LineStyle().WidthInUnits());
}

TEST_P(Operations, PageASizeIsTheNearestIsoSizeAbove)
{
    // A page always has a paper (a null one is refused): its long side counts,
    // whatever the scale.
    const IKrtPage page = map->GetPage();
    EXPECT_THROW(page.PutPaper(IKrtPaper()), ControlException);
    std::vector<int> sizes;
    // The same paper covers 25 times the length at 1:2500 as at 1:100, so equal answers show that
    // the size is taken on paper and not on the map.
    for (double scale : {100.0, 2500.0}) {
        page.PutScale(scale);
        map->SetPage(page);
        sizes.push_back(map->PageASize());
    }
    EXPECT_EQ(sizes.front(), sizes.back());
    if (const IKrtPaper a4 = page.Papers().Item("A4")) {
        page.PutPaper(a4);
        map->SetPage(page);
        EXPECT_EQ(map->PageASize(), 4);
    }
    // Other long sides through the custom paper, which the paper list offers
    // where a printer gives one.
    const IKrtPaper custom = page.Papers().Item("Custom");
    if (!custom)
        GTEST_SKIP() << "no printer: the paper list has no custom paper";
    struct Case {
        int32_t longSide; // millimetres on paper
        int size;
    };
    // The step from A6 to A5 falls between 180 and 181 mm, so a side somewhat longer than A6's own
    // 148 mm still counts as A6. The answer stays within 0 to 6: 5000 mm gives 0 and 100 mm gives
    // 6.
    for (const Case &c : {Case{180, 6}, Case{181, 5}, Case{1189, 0}, Case{5000, 0}, Case{100, 6}}) {
        custom.PutSizeX(c.longSide * 10); // tenths of a millimetre
        // The other side is fixed at 100 mm and is never the longer one in these cases, so SizeX
        // decides.
        custom.PutSizeY(1000);
        page.PutPaper(custom);
        map->SetPage(page);
        EXPECT_EQ(map->PageASize(), c.size) << c.longSide;
    }
    // A long side of exactly 180.5 mm rounds to the even 180: still A6.
    page.PutScale(100);
    map->SetPage(page);
    custom.PutSizeX(1805);
    custom.PutSizeY(1000);
    page.PutPaper(custom);
    map->SetPage(page);
    const IKrtPage half = map->GetPage();
    ASSERT_EQ(half.Scale(), 100);
    // The tie is only tested if the control holds it exactly: 1805 map units at 1:100 are 180.5
    // mm. Rounding half up would give 181 and so A5.
    ASSERT_EQ(std::max(half.Width(), half.Height()), 1805) << "180.5 mm at 1:100";
    EXPECT_EQ(map->PageASize(), 6);
}

TEST_P(Operations, SettingThePageFiresScaleAndPaperEvents)
{
    EventLog log;
    log.Hear(*map, std::integer_sequence<int, 12, 13>());
    // Scales are compared after rounding: 2500.4 becomes 2500, which is what the new map's scale
    // rounds to as well.
    map->SetPageScale(2500.4);
    EXPECT_TRUE(log.events.empty()) << "the rounded scale did not change";
    map->SetPageScale(1250);
    EXPECT_EQ(log.events, (Events{12}));
    // The page keeps whole map units: the scale reads back within them.
    EXPECT_NEAR(map->GetPageScale(), 1250, 0.05);
    EXPECT_EQ(map->PageRelativeSize(1250), 4460) << "portrait";
    EXPECT_EQ(map->PageRelativeSize(0), 1) << "at least 1";
    log.events.clear();
    const IKrtPage page = map->GetPage();
    // Writing the page back with the paper it has must not count as a change of paper, so no 13 is
    // fired.
    page.PutPaper(page.Paper());
    map->SetPage(page);
    EXPECT_TRUE(log.events.empty()) << "the same paper";
    // Another paper where the list offers one (without a printer it holds
    // only the page's own).
    const IKrtPaper other = page.Papers().Item(1);
    if (!other)
        return;
    page.PutPaper(other);
    map->SetPage(page);
    EXPECT_EQ(log.events, (Events{13}));
}

// A map in kilometres holds page scales past the 32-bit integers: their
// changes are told like any other.
TEST_P(Operations, PageScalesPastTheIntegersAreComparedWhole)
{
    constexpr int32_t kUnitKilometre = 5;
    map->Control().UnitsSet(1, kUnitKilometre);
    map->Control().UnitsSet(2, kUnitKilometre);
    // At 1 : 10^6 a page is some 200 kilometres wide, the least it may be.
    map->SetPageScale(1e6);
    EventLog log;
    // The log starts after the first 1e6 is set, so the change away from the initial scale isn't
    // counted.
    log.Hear(*map, std::integer_sequence<int, 12>());
    const double scales[] = {5e9, 6e9, 6e9, 3e12, 1e6};
    Events expected;
    // The scale is read back and not taken as asked, because the page may hold a slightly
    // different one. The expected events follow from what the page really holds.
    double last = map->GetPageScale();
    for (double scale : scales) {
        map->SetPageScale(scale);
        const double now = map->GetPageScale();
        ASSERT_NEAR(now, scale, scale * 1e-3) << "the page holds the scale";
        // The rounded scales are compared as doubles. 5e9 and 6e9 both lie above 2147483647, the
        // largest 32-bit integer, so a comparison through int32_t could miss the step between
        // them.
        if (std::nearbyint(now) != std::nearbyint(last))
            expected.push_back(12);
        last = now;
    }
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(log.events.size(), 4u) << "the same scale twice is told once";
}

TEST_P(Operations, CentrePageMovesThePageAroundThePoint)
{
    struct Case {
        int32_t x, y;
    };
    for (const Case &c : {Case{50000, 70000}, Case{-123457, 99}, Case{0, 0}}) {
        map->CentrePage(c.x, c.y);
        const IKrtPage page = map->GetPage();
        // The half is a whole-number division, so an odd width loses its half unit here.
        // PageCentre() has to add back the same truncated half, or the centre would come out one
        // unit off.
        EXPECT_EQ(page.OriginX(), c.x - page.Width() / 2) << c.x;
        EXPECT_EQ(page.OriginY(), c.y - page.Height() / 2) << c.y;
        EXPECT_EQ(map->PageCentre(), (std::pair<int32_t, int32_t>{c.x, c.y}));
    }
}

TEST_P(Operations, ZoomToObjectShowsItAndStepsOutFromIt)
{
    const IKrtObject field = Poly({{100000, 200000}, {104000, 200000}, {104000, 203000}}, false);
    // The map point at the middle of the control's window.
    auto middle = [&] {
        const IKrtPoint window = IKrtPoint::New(), point = IKrtPoint::New();
        window.Putx(map->Widget()->width() / 2);
        window.Puty(map->Widget()->height() / 2);
        map->Control().WindowToMap(window, point);
        return std::pair<int32_t, int32_t>{point.x(), point.y()};
    };
    map->ZoomToObject(field, 0);
    // The sign of the units per pixel doesn't matter here, just their size.
    const double close = std::abs(map->MapUnitsPerPixel());
    auto [x, y] = middle();
    // The field spans 100000 to 104000 by 200000 to 203000, so its middle is (102000, 201500).
    EXPECT_NEAR(x, 102000, 500);
    EXPECT_NEAR(y, 201500, 500);
    map->ZoomToObject(field, 2);
    const double far = std::abs(map->MapUnitsPerPixel());
    // Out around a target as large as the view: 1.5 times, then 1.75 times.
    EXPECT_NEAR(far / close, 2.625, 0.15) << "two steps out";
    std::tie(x, y) = middle();
    // The allowance is 20 pixels at the new zoom, since one pixel covers more map units after
    // stepping out.
    EXPECT_NEAR(x, 102000, 20 * far) << "still about the object";
}

TEST_P(Operations, SetAlignKeepsTheControlInPlaceAsTheTabResizes)
{
    QWidget *w = map->Widget();
    // Qt holds back the resize events of a hidden widget until it is shown, so the tab has to be
    // visible for the control to follow it at once.
    tab->show();
    w->setGeometry(10, 10, 120, 80);
    struct Case {
        TPMap::TAlign align;
        QRect at400x300; // in the tab of 400 x 300
        QRect at500x200; // after the tab became 500 x 200
    };
    // A control aligned to an edge keeps its thickness and stretches along that edge. At the right
    // of the 400 wide tab the 120 wide control starts at 280, and after the resize to 500 at 380.
    for (const Case &c : {Case{TPMap::alClient, {0, 0, 400, 300}, {0, 0, 500, 200}},
                          Case{TPMap::alTop, {0, 0, 400, 80}, {0, 0, 500, 80}},
                          Case{TPMap::alBottom, {0, 220, 400, 80}, {0, 120, 500, 80}},
                          Case{TPMap::alLeft, {0, 0, 120, 300}, {0, 0, 120, 200}},
                          Case{TPMap::alRight, {280, 0, 120, 300}, {380, 0, 120, 200}}}) {
        tab->resize(400, 300);
        // The alignment of the previous round has just resized the control, so it gets its 120 by
        // 80 back; the kept width or height is taken from this.
        w->setGeometry(10, 10, 120, 80);
        map->SetAlign(c.align);
        EXPECT_EQ(w->geometry(), c.at400x300) << c.align;
        tab->resize(500, 200);
        EXPECT_EQ(w->geometry(), c.at500x200) << c.align;
    }
    map->SetAlign(TPMap::alNone);
    tab->resize(300, 300);
    // The last round left it aligned right in the 500 wide tab, at 380. It stays there although
    // the tab is now just 300 wide.
    EXPECT_EQ(w->geometry(), QRect(380, 0, 120, 200)) << "left where it was";
}

TEST_P(Operations, OperationsWriteEntryAndExitLines)
{
    QTemporaryDir dir;
    Global().StartLog(dir.path().toStdString() + "/");
    Global().Tracer()->Model().SetMessagePump({});
    const IKrtObject layer = map->NewLayer("Traced", 0);
    map->DeleteLayer(layer);
    // The lines are taken before the log is stopped, as the searches below run after that.
    std::vector<std::string> lines = Global().Tracer()->Model().Lines();
    Global().StopLog();
    // Gives the index of the first line that contains the text, or -1. An order check alone would
    // pass for a missing line, as -1 is less than any index, so the presence is checked first.
    auto indexOf = [&](const std::string &text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return int(i);
        return -1;
    };
    const int entry = indexOf("Entry : TPMap.DeleteLayer()");
    const int exit = indexOf("Exit  : TPMap.DeleteLayer()");
    ASSERT_GE(entry, 0);
    EXPECT_GT(exit, entry);
    EXPECT_GE(indexOf("Entry : TPMap.NewLayer()"), 0);
    EXPECT_LT(indexOf("Entry : TPMap.NewLayer()"), entry);
    // Without a log nothing is written and nothing breaks.
    EXPECT_TRUE(map->NewLayer("Untraced", 0));
}

TEST_P(Operations, SelectionIdTextNeedsAnIdentifier)
{
    const IKrtObject plain = Poly({{0, 0}, {10, 0}, {10, 10}}, false);
    plain.PutIsSelected(true);
    // A selected object without an identifier gives the same empty text as no selection at all.
    EXPECT_EQ(map->SelectionIDText(), "");
    map->RunCommand(471);
    EXPECT_EQ(map->SelectionIDText(), "") << "nothing selected";
    const IKrtObject named = Poly({{0, 0}, {10, 0}, {10, 10}}, false);
    named.PutPrimaryID("A1");
    named.PutSecondaryID("Oak");
    named.PutIsSelected(true);
    EXPECT_EQ(map->SelectionIDText(), "A1 : Oak");
}

TEST_P(Operations, SelectionLayerNameSaysWhenLayersDiffer)
{
    const IKrtObject a = map->NewLayer("Alpha", 0);
    const IKrtObject b = map->NewLayer("Beta", 0);
    const IKrtObject one = Poly({{0, 0}, {5, 5}}, true, a);
    const IKrtObject two = Poly({{0, 0}, {6, 6}}, true, a);
    const IKrtObject three = Poly({{0, 0}, {7, 7}}, true, b);
    EXPECT_EQ(map->SelectionLayerName(), "");
    one.PutIsSelected(true);
    two.PutIsSelected(true);
    // Two selected objects on one layer still give its name; the fixed text appears once a second
    // layer is involved.
    EXPECT_EQ(map->SelectionLayerName(), "Alpha");
    three.PutIsSelected(true);
    EXPECT_EQ(map->SelectionLayerName(), "Multiple layers");
}

TEST_P(Operations, ActiveLayerRefusesPrivateLayers)
{
    std::vector<std::string> messages;
    map->OnMessage = [&](TPMap &, const std::string &text) { messages.push_back(text); };
    const IKrtObject user = map->NewLayer("Trees", 0);
    const IKrtObject hidden = map->NewLayer("_Hidden", 0);
    EventLog log;
    log.Hear(*map, std::integer_sequence<int, 7>());
    map->SetActiveLayer(user);
    EXPECT_EQ(map->GetActiveLayer().hObject(), user.hObject());
    // The leading underscore marks the layer as private. The attempt is reported through
    // OnMessage, and the layer that was active stays so.
    map->SetActiveLayer(hidden);
    EXPECT_EQ(map->GetActiveLayer().hObject(), user.hObject());
    EXPECT_EQ(messages, (std::vector<std::string>{"Attempt to make _Hidden ACTIVE"}));
    map->SetActiveLayer(IKrtObject());
    // Three calls gave a single event: neither the refused private layer nor the empty object
    // fires 7.
    EXPECT_EQ(log.events, (Events{7}));
}

TEST_P(Operations, PurgeEmptyLayersFiresSixOnce)
{
    const IKrtObject used = map->NewLayer("Used", 0);
    Poly({{0, 0}, {1, 1}}, true, used);
    map->NewLayer("Empty1", 0);
    map->NewLayer("Empty2", 0);
    map->NewLayer("_Private", 0);
    ASSERT_TRUE(map->GetLayerByNumber(kPageOutlineLayer)) << "kept though it holds only the page";
    // With false the empty layers are counted and left in place, which is why the call with true
    // finds the same two again.
    EXPECT_EQ(map->PurgeEmptyLayers(false), 2);
    EventLog log;
    log.Hear(*map, std::integer_sequence<int, 4, 6>());
    EXPECT_EQ(map->PurgeEmptyLayers(true), 2);
    // Each layer announces its own deletion with 4, while 6 is held back during the loop and fired
    // once at the end.
    EXPECT_EQ(log.events, (Events{4, 4, 6}));
    EXPECT_FALSE(map->GetLayerByName("Empty1"));
    EXPECT_TRUE(map->GetLayerByName("_Private"));
    // A hold left behind would silence event 6 for later deletions too.
    EXPECT_EQ(map->Registry.Held, 0);
}

TEST_P(Operations, GridSystemLivesInAnInternalLayer)
{
    EXPECT_EQ(map->GridSystem(), 255);
    map->SetGridSystem(61);
    EXPECT_EQ(map->GridSystem(), 61);
    const IKrtObject layer = map->GetLayerByName("_Grid ID");
    ASSERT_TRUE(layer);
    // 130560 is 510 * 256, so its low byte is zero and the id can be read back from the low byte
    // of the layer number: 130621 gives 61.
    EXPECT_EQ(layer.Layer().Number(), 130560 + 61);
    EXPECT_FALSE(layer.Layer().Selectable());
    map->SetGridSystem(30);
    EXPECT_EQ(map->GridSystem(), 61) << "set once";

    // An id the layer cannot keep (its low byte, 255 being unset) makes no
    // layer: the map stays without a grid system.
    for (const int32_t id : {255, 256, 300, -1}) {
        SCOPED_TRACE(id);
        // A map takes its grid system once, so each id needs a map of its own.
        TPMap fresh(tab.get(), ClassOf(GetParam()));
        fresh.SetGridSystem(id);
        EXPECT_EQ(fresh.GridSystem(), 255);
        EXPECT_FALSE(fresh.GetLayerByName("_Grid ID"));
    }
}

TEST_P(Operations, ObjectsAreMadeFoundCopiedAndDeleted)
{
    const IKrtObject layer = map->NewLayer("Roads", 0);
    const IKrtObject line = Poly({{0, 0}, {100, 0}}, true, layer);
    ASSERT_TRUE(line);
    EXPECT_EQ(line.hLayer(), layer.hObject());
    line.PutPrimaryID("R1");
    EXPECT_EQ(map->FindObject("R1").hObject(), line.hObject());
    EXPECT_FALSE(map->FindObject("R2"));
    const IKrtObject copy = map->CopyObject(line);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.hLayer(), layer.hObject());
    EXPECT_EQ(copy.ObjectType(), otPolyline);
    // Groups are not copied; the result is an empty object.
    EXPECT_FALSE(map->CopyObject(map->NewGroup()));
    EXPECT_FALSE(map->IsBlank());
    // The bounds of all objects take in the page, which starts at (0, 0).
    const IKrtPage page = map->GetPage();
    EXPECT_TRUE(map->InMapBounds(50, 0));
    // The far corner belongs to the bounds, and one unit beyond it doesn't.
    EXPECT_TRUE(map->InMapBounds(page.Width(), page.Height()));
    EXPECT_FALSE(map->InMapBounds(page.Width() + 1, 0));
    EXPECT_FALSE(map->InMapBounds(-1, 0));
    EXPECT_TRUE(map->DeleteObject(copy));
    // The variable still holds the handle of the deleted object, which now answers otNone. That is
    // how these tests tell that something is gone.
    EXPECT_EQ(copy.ObjectType(), otNone);
    EXPECT_FALSE(map->DeleteObject(copy)) << "gone already";
    EXPECT_FALSE(map->DeleteObject(IKrtObject()));
    EXPECT_FALSE(map->GetObject(0));
    EXPECT_FALSE(map->GetObject(-4));
}

TEST_P(Operations, DeletingAnObjectTheControlKeepsIsNoSuccess)
{
    const IKrtObject root = map->GetRootGroup();
    ASSERT_TRUE(root);
    EXPECT_EQ(root.Group().Name(), "Root");
    const IKrtObject layer = map->NewLayer("Kept", 0);
    const int32_t layers = map->Control().MapLayers().Count();
    // The control keeps its root group, so DeleteObject must report failure and not take the call
    // having returned for success.
    EXPECT_FALSE(map->DeleteObject(root));
    EXPECT_EQ(root.ObjectType(), otGroup);
    // The themes' root holds every layer: deleting it would take them all.
    EXPECT_EQ(map->Control().MapLayers().Count(), layers);
    EXPECT_EQ(layer.ObjectType(), otLayer);
}

TEST_P(Operations, SymbolsAreOneWingdingsCharacter)
{
    const IKrtObject symbol = map->NewSymbol('J', 10, 20, 0, IKrtObject());
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(map->IsSymbolText(symbol));
    EXPECT_EQ(symbol.Text().Size(), 1);
    EXPECT_TRUE(symbol.Text().UseLayerColor());
    const TFontSpec font{"Arial", 12, 0x00FF00};
    // The same letter in an ordinary font is no symbol, so the character alone can't decide it.
    const IKrtObject text = map->NewText("J", 10, 20, &font, IKrtObject());
    EXPECT_FALSE(map->IsSymbolText(text));
    EXPECT_EQ(text.Text().Color(), 0x00FF00);
    EXPECT_EQ(text.Text().LockTo(), 1);
    EXPECT_EQ(map->GetTextFont(text).Size, 12);
    map->SetTextStyle(text, 0xFF, 2, 4, 45.25);
    // The angle is kept in whole tenths of a degree: 45.25 is 452.5 tenths and becomes 452.
    EXPECT_EQ(text.Text().Escapement(), 452);
    EXPECT_EQ(text.Text().HorizontalAlignment(), 2);
}

// An angle in tenths past the 32-bit integers comes to its direction by
// whole turns; one that is no number is no turn.
TEST_P(Operations, TextAnglesPastTheIntegersKeepTheirDirection)
{
    const IKrtObject text = map->NewText("J", 10, 20, nullptr, IKrtObject());
    ASSERT_TRUE(text);
    const struct {
        double degrees;
        int32_t tenths;
    } cases[] = {{3.6e9 + 45, 450},
                 {-3.6e9 - 90.5, -905},
                 {1e300, int32_t(std::fmod(1e301, 3600.0))},
                 {std::numeric_limits<double>::infinity(), 0},
                 {std::nan(""), 0},
                 {-12.25, -122}};
    for (const auto &c : cases) {
        map->SetTextStyle(text, 0, 1, 4, c.degrees);
        EXPECT_EQ(text.Text().Escapement(), c.tenths) << c.degrees;
    }
}

TEST_P(Operations, IdentifierFontIsStoredForTheEngine)
{
    map->StoreIdentifierFont(); // no label in the map: the default font
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\GORM 8.0\\Text", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char face[64] = {};
    DWORD type = 0, size = sizeof face;
    ASSERT_EQ(RegQueryValueExA(key, "FaceName", nullptr, &type, reinterpret_cast<BYTE *>(face), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(face, "Arial");
    DWORD points = 0;
    // The query writes the length it read into this variable, so it has to be set to the size of
    // the new buffer before the next call.
    size = sizeof points;
    ASSERT_EQ(RegQueryValueExA(key, "Size", nullptr, &type, reinterpret_cast<BYTE *>(&points), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(points, 8u);
    RegCloseKey(key);
}

TEST_P(Operations, IdentifierLabelsAreFoundAndGiveTheirFont)
{
    const IKrtObject field = Poly({{0, 0}, {400, 0}, {400, 300}}, false);
    EXPECT_FALSE(map->GetIdentifierTexts(field).first);
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\GORM 8.0\\Text", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char face[] = "Liberation Serif";
    // sizeof counts the closing zero, which the data of a REG_SZ value should include.
    RegSetValueExA(key, "FaceName", 0, REG_SZ, reinterpret_cast<const BYTE *>(face), sizeof face);
    const DWORD size = 14;
    RegSetValueExA(key, "Size", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&size), sizeof size);
    RegCloseKey(key);
    // The true asks for a visible label, which is the text found below. The secondary identifier
    // was never set, so its label is empty.
    field.SetPrimaryIDEx("F12", true);
    const auto [primary, secondary] = map->GetIdentifierTexts(field);
    ASSERT_TRUE(primary);
    EXPECT_FALSE(secondary);
    EXPECT_TRUE(map->IsIdentifierText(primary));
    EXPECT_FALSE(map->IsIdentifierText(field));
    EXPECT_EQ(primary.Text().Text(), "F12");
    // A label's font becomes the font of the next labels.
    const IKrtText t = primary.Text();
    t.PutFontName("Liberation Sans");
    primary.PutText(t);
    // The map now has a label, so its font is stored in place of the "Liberation Serif" written
    // above.
    map->StoreIdentifierFont();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\GORM 8.0\\Text", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char stored[64] = {};
    DWORD type = 0, length = sizeof stored;
    RegQueryValueExA(key, "FaceName", nullptr, &type, reinterpret_cast<BYTE *>(stored), &length);
    RegCloseKey(key);
    EXPECT_STREQ(stored, "Liberation Sans");
}

TEST_P(Operations, UnitsAndTheirTrimmedNames)
{
    map->SetUnits(30);
    EXPECT_EQ(map->GetUnits(4), 30);
    // SetUnits changes setting 4 and leaves setting 3 as the map was created with it.
    EXPECT_EQ(map->GetUnits(3), 4);
    map->SetUnits(29);
    const std::string length = map->LengthUnitName();
    const std::string area = map->AreaUnitName();
    EXPECT_FALSE(length.empty());
    EXPECT_NE(length.front(), ' ');
    EXPECT_NE(length.back(), ' ');
    EXPECT_NE(area.front(), ' ');
}

TEST_P(Operations, ImportFileTurnsAControlExceptionIntoMinusOne)
{
    EventLog log;
    log.Hear(*map, std::integer_sequence<int, 3>());
    // The fake takes every file; the real control has no DXF converter, and
    // a file that is not imported never gives 0.
    const int32_t result = map->ImportFile("/tmp/a.dxf", "DXF");
    if (IsFake())
        EXPECT_EQ(result, 0);
    else
        EXPECT_GT(result, 0);
    EXPECT_EQ(log.events, (Events{3}));
    if (!IsFake())
        return;
    const int32_t before = map->Control().MapObjects().Count();
    // Makes the fake control's next call throw this error, which ImportFile catches and turns into
    // -1.
    FailNext(1099, "converter broke");
    EXPECT_EQ(map->ImportFile("/tmp/a.dxf", "DXF"), -1);
    EXPECT_EQ(log.events, (Events{3, 3})) << "fired in every case";
    EXPECT_EQ(map->Control().MapObjects().Count(), before) << "nothing lost";
}

TEST_P(Operations, OtherOperationsLetControlExceptionsThrough)
{
    if (!IsFake())
        GTEST_SKIP() << "needs the fake control's injected failure";
    const IKrtObject line = Poly({{0, 0}, {9, 9}}, true);
    FailNext(1234, "refused");
    try {
        map->DeleteObject(line);
        FAIL() << "no exception";
    } catch (const ControlException &e) {
        // Unlike ImportFile, DeleteObject doesn't catch: the caller gets the control's own code
        // and text unchanged.
        EXPECT_EQ(e.code(), 1234);
        EXPECT_EQ(e.text(), "refused");
    }
    EXPECT_EQ(line.ObjectType(), otPolyline) << "nothing lost";
    // The injected failure holds for one call, so the same deletion now goes through.
    EXPECT_TRUE(map->DeleteObject(line));
}

TEST_P(Operations, SectorValuesLiveInHiddenLayers)
{
    map->SetSectorValue(2, 5, "five");
    EXPECT_EQ(map->GetSectorValue(2, 5), "five");
    EXPECT_EQ(map->GetSectorValue(2, 6), "");
    // A value's layer number is 65536 + sector * 16 + slot, here 65573. The layer's name ends in
    // the sector and the slot as one hexadecimal digit each, so sector 10 with slot 15 is
    // "_SectorAF".
    const IKrtObject layer = map->GetLayerByNumber(65536 + 2 * 16 + 5);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer.Layer().Name(), "_Sector25");
    map->SetSectorValue(10, 15, "last");
    EXPECT_EQ(map->GetLayerByNumber(65536 + 175).Layer().Name(), "_SectorAF");
    EventLog log;
    log.Hear(*map, std::integer_sequence<int, 6>());
    map->ClearSector(2);
    EXPECT_TRUE(log.events.empty()) << "the hold covers the clearing, and nothing is fired after";
    EXPECT_EQ(map->GetSectorValue(2, 5), "");
    EXPECT_EQ(map->GetSectorValue(10, 15), "last");
    // ClearSector holds event 6 while it deletes layers and has to release it again itself.
    EXPECT_EQ(map->Registry.Held, 0);
}

TEST_P(Operations, LinkPathRoundTripsAndMissingFilesGiveNothing)
{
    QTemporaryDir dir;
    // Folders of one name and dotted names, as users' home folders have.
    const struct {
        const char *folder;
    } cases[] = {{"maps/2024"}, {"tmp/first.last/tmp/first.last"}, {"a/a/a"}};
    // Repeated and dotted folder names would come back wrong if a part were found by its text or
    // cut at a dot, instead of by its place between slashes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        QDir(dir.path()).mkpath(c.folder);
        const std::string file = MakeFile(dir.filePath(QString(c.folder) + "/site plan.mpd"));
        EXPECT_TRUE(map->SetLinkPath(file));
        EXPECT_EQ(map->GetLinkPath(), file);
    }
    // A missing file counts as no link: the call succeeds, and slot 0 of sector 1, which holds the
    // number of path parts, becomes "0".
    EXPECT_TRUE(map->SetLinkPath(dir.filePath("missing.mpd").toStdString()));
    EXPECT_EQ(map->GetLinkPath(), "");
    EXPECT_EQ(map->GetSectorValue(1, 0), "0");
}

// Linking the file the map already links, or unlinking a map without a
// link, changes nothing: the sector's layers stay and the map is not marked.
TEST_P(Operations, TheLinkTheMapHoldsIsLeftAsItStands)
{
    QTemporaryDir dir;
    const std::string file = MakeFile(dir.filePath("site plan.mpd"));
    const std::string other = MakeFile(dir.filePath("other.mpd"));
    // Collects the handles of sector 1's layers, whose numbers start at 65536 + 16. Handles show a
    // rewrite that the values would hide: a layer deleted and made again with the same text has
    // another handle.
    const auto sectorLayers = [&] {
        std::vector<int32_t> handles;
        for (int slot = 0; slot < 16; ++slot)
            if (const IKrtObject layer = map->GetLayerByNumber(65536 + 16 + slot))
                handles.push_back(layer.hObject());
        return handles;
    };
    map->SetModified(false);
    EXPECT_TRUE(map->SetLinkPath(""));
    EXPECT_TRUE(sectorLayers().empty()) << "no link written where none was";
    EXPECT_FALSE(map->IsModified()) << "no link where none was";
    ASSERT_TRUE(map->SetLinkPath(file));
    EXPECT_TRUE(map->IsModified()) << "a new link";
    const std::vector<int32_t> layers = sectorLayers();
    ASSERT_FALSE(layers.empty());
    // The mark is cleared so that a link set again without need would show.
    map->SetModified(false);
    EXPECT_TRUE(map->SetLinkPath(file));
    EXPECT_EQ(map->GetLinkPath(), file);
    EXPECT_EQ(sectorLayers(), layers) << "the same link rewritten";
    EXPECT_FALSE(map->IsModified()) << "the same link";
    ASSERT_TRUE(map->SetLinkPath(other));
    EXPECT_EQ(map->GetLinkPath(), other);
    EXPECT_TRUE(map->IsModified()) << "another file";
    map->SetModified(false);
    ASSERT_TRUE(map->SetLinkPath(""));
    EXPECT_EQ(map->GetLinkPath(), "");
    EXPECT_TRUE(map->IsModified()) << "unlinked";
}

TEST_P(Operations, ADeepLinkPathStaysInItsSector)
{
    QTemporaryDir dir;
    // The deeper the temporary folder, the more of the folders a to p end up joined in the last
    // slot, and the length of a value is limited.
    const int baseParts = int(dir.path().count('/')) + 1;
    if (baseParts > 8)
        GTEST_SKIP() << "the temporary folder alone is too deep for this case";
    QString deep = "a";
    for (char c = 'b'; c <= 'p'; ++c)
        deep += "/" + QString(QChar(c));
    QDir(dir.path()).mkpath(deep);
    const std::string file = MakeFile(dir.path() + "/" + deep + "/f.mpd");
    ASSERT_GT(std::count(file.begin(), file.end(), '/'), 13) << "more parts than slots";
    // Slot 16 of sector 1 would have the number 65536 + 16 + 16, which is slot 0 of sector 2.
    // These two values show whether a long path runs over into the next sector.
    map->SetSectorValue(2, 0, "next sector");
    map->SetSectorValue(2, 1, "kept");
    // The parts beyond the twelfth are joined into the last slot, whole.
    ASSERT_TRUE(map->SetLinkPath(file));
    // Twelve parts have a slot each and the thirteenth takes the rest, so the count stays at 13
    // however deep the path is.
    EXPECT_EQ(map->GetSectorValue(1, 0), "13");
    EXPECT_EQ(map->GetLinkPath(), file);
    EXPECT_EQ(map->GetSectorValue(2, 0), "next sector");
    EXPECT_EQ(map->GetSectorValue(2, 1), "kept");

    // A part longer than a value (a folder name or the joined rest) would
    // be cut: the path is refused and the link that was there stays.
    const QString longName = "Survey of the northern district 2026.v2";
    QDir(dir.path()).mkpath(longName);
    const QString longTail = deep + "/" + QString(30, 'n');
    QDir(dir.path()).mkpath(longTail);
    // The first path has a single folder name of 39 characters, the second a joined rest with 30
    // letters n in it. Both must be refused before anything is written, or the old link would be
    // lost.
    for (const std::string &refused : {MakeFile(dir.path() + "/" + longName + "/f.mpd"),
                                       MakeFile(dir.path() + "/" + longTail + "/f.mpd")}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(map->SetLinkPath(refused));
        EXPECT_EQ(map->GetLinkPath(), file);
        EXPECT_EQ(map->GetSectorValue(2, 0), "next sector");
    }
}

TEST_P(Operations, ADamagedPartCountIsClamped)
{
    // The parts of a path lie in slots 3 to 15, which makes room for 13.
    for (int slot = 3; slot < 16; ++slot)
        map->SetSectorValue(1, slot, "p" + std::to_string(slot));
    map->SetSectorValue(2, 0, "not a part");
    map->SetSectorValue(1, 0, "40");
    const std::string path = map->GetLinkPath();
    // A count of 40 is cut to 13 parts, and 13 parts are joined by 12 slashes. Without the limit
    // the reading would go on into sector 2.
    EXPECT_EQ(std::count(path.begin(), path.end(), '/'), 12) << path;
    EXPECT_EQ(path.find("not a part"), std::string::npos);
    // A count that isn't wholly a number, or is negative, means no link. "2x" is here because a
    // lenient conversion would read it as 2.
    for (const char *bad : {"x", "", "-3", "2x"}) {
        map->SetSectorValue(1, 0, bad);
        EXPECT_EQ(map->GetLinkPath(), "") << bad;
    }
}

TEST_P(Operations, ThemesGroupsAndTheirMembers)
{
    const IKrtObject root = map->GetRootGroup();
    ASSERT_TRUE(root);
    EXPECT_EQ(map->FindGroup("Root").hObject(), root.hObject());
    const IKrtObject theme = map->NewGroup();
    const IKrtGroup g = theme.Group();
    g.PutName("Transport");
    theme.PutGroup(g);
    map->AddToGroup(theme, root); // a group is no view: nothing happens
    // The theme is added to the root's members directly, as AddToGroup above leaves it out.
    root.Group().Objects().Add(theme.Group());
    EXPECT_EQ(map->FindGroup("Transport").hObject(), theme.hObject());
    const IKrtObject layer = map->NewLayer("Rail", 0);
    EXPECT_TRUE(map->AddLayerToTheme(theme, layer));
    EXPECT_EQ(layer.Layer().Theme().hObject(), theme.hObject());
    const IKrtObject group = map->NewGroup();
    // Only the new group counts as empty; the root and the theme do not. With false it is counted
    // but kept, so it can take the line below.
    EXPECT_EQ(map->PurgeEmptyGroups(false), 1);
    const IKrtObject line = Poly({{0, 0}, {3, 3}}, true);
    map->AddToGroupHandle(group.hObject(), line);
    EXPECT_EQ(line.hGroup(), group.hObject());
    EXPECT_EQ(map->GetGroupObjects(group).Count(), 1);
    // With the line in it the group is no longer empty, so the purge removes nothing.
    EXPECT_EQ(map->PurgeEmptyGroups(true), 0);
}

INSTANTIATE_TEST_SUITE_P(Controls, Operations, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
