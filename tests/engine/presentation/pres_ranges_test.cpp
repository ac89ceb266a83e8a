// The ranges presentation and the presentation driver: make, actualize
// and the style the painters take; the wizard's walk over scripted pages;
// sheet changes; moving and drawing presentation objects.
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/identifiers.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/range_sets.h"
#include "engine/presentation/sheet_change.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "platform/dc.h"
#include "platform/window.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/editing/window_level/window_shapes.h"
#include "tests/engine/presentation/attr_dir_fixture.h"
#include "tests/engine/presentation/identified_square.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/engine/presentation/presentation_window_fixture.h"

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// COLORREF holds its bytes as 0x00BBGGRR, so kLow is red and kHigh is green. Both differ from the
// 0x123456 and 0x654321 that styleOf presets, so a colour read back tells which class was applied
// or that nothing touched it.
constexpr COLORREF kLow = 0x0000FF, kHigh = 0x00FF00;

// The tests share one pattern: objects are put on the map with identifiers, rows of key and value
// go on the clipboard, a descriptor is made over them, and styleOf reads back what the painters
// would use. Rows are matched to objects by identifier, so the text given to square or line must
// be the key used in the clipboard text.
class RangesPresTest : public AttachedPresentationWindowTest {
protected:
    // The base class comes first because it provides the window and rec used after it. Undo is
    // switched on since several tests count the recorded steps. A failed ASSERT here makes gtest
    // skip the test body.
    void SetUp() override
    {
        AttachedPresentationWindowTest::SetUp();
        rec.undoEnabled = 1;
        ASSERT_TRUE(attr.ok());
    }
    // madeOverTwoSquares puts text on the clipboard without a ClipboardContent of its own around
    // it, so the clearing is done here for each test, before the base class takes its part down.
    void TearDown() override
    {
        ClipboardContent::Clear();
        AttachedPresentationWindowTest::TearDown();
    }
    // Read from rec at each call, not kept in a member: the save and reopen test deletes the
    // kernel and goes on with another one, and a stored pointer would then dangle.
    OBJectKernel *kernel() const { return rec.kernel; }
    OBJHANDLE presList() const { return GetRootOBJect(window, CLASS_PRESLIST); }

    OBJHANDLE square(int32_t x, const char *id) { return IdentifiedSquare(window, x, id); }
    // A polyline of two points, from (x, 0) to (x + 100, 50). A null id leaves it without an
    // identifier, so that no row can match it directly, as the group test needs. The checks are
    // EXPECT because gtest's ASSERT can't be used in a function that returns a value.
    OBJHANDLE line(int32_t x, const char *id)
    {
        MAP_COORDPT pts[2] = {{x, 0}, {x + 100, 50}};
        OBJHANDLE h = 0;
        EXPECT_EQ(map_polyline_Create(window, &h, pts, 2, 0), 1);
        if (id) {
            EXPECT_EQ(map_object_id_Set(window, h, id, "", 0, 0, 0), 1);
        }
        return h;
    }

    // A ranges descriptor over clipboard columns 0 (keys) and 1 (values),
    // intervals [0, 10] solid and [10, 20] hatched.
    OBJHANDLE rangesDescr(const char *name = "pop")
    {
        const OBJHANDLE d = CreatePresDescr(kernel(), PRES_RANGES, name);
        const OBJHANDLE c = CreatePresCol(kernel(), d);
        FillPresCol(kernel(), c, 1, "value", 0, LINK_CLIPBOARD, "Clipboard", 0);
        // Value-initialised, so fields not set here are zero. The field to is the upper end of the
        // last interval: a test that appends an interval must raise it as well, as the repaint
        // test does when it goes from 20 to 40.
        RangeHeader h{};
        h.decimals = 1;
        h.to = 20;
        std::vector<RangeInterval> iv(2);
        // The intervals share the bound 10 on purpose: the first test checks that a value of
        // exactly 10 falls in this lower one. They also differ in both colour and hatch, so either
        // one identifies the class.
        iv[0] = RangeInterval{0, 10, kLow, kHatchSolid, {}, 0};
        iv[1] = RangeInterval{10, 20, kHigh, 2, {}, 0};
        EXPECT_TRUE(RangeBlockWrite(kernel(), d, h, iv));
        return d;
    }

    // Squares "A" at x 0 and "B" at x 200, classed by the clipboard's
    // values 1 and 15: the made presentation.
    OBJHANDLE madeOverTwoSquares()
    {
        square(0, "A");
        square(200, "B");
        EXPECT_TRUE(ClipboardContent::PutText("A\t1\r\nB\t15\r\n"));
        const OBJHANDLE d = rangesDescr();
        // EXPECT does not stop the caller, and the handle is returned even if the make went wrong.
        // Tests using this helper therefore follow it with ASSERT_FALSE(HasFailure()).
        EXPECT_EQ(MakePresentation(window, d), 2);
        return d;
    }

    // The style the painters get for the object: fill colour, pattern and
    // line colour; whether a class applied.
    struct Style {
        int applied;
        COLORREF fill;
        uint16_t pattern;
        COLORREF line;
    };
    Style styleOf(OBJHANDLE object)
    {
        GraphDispl a{};
        a.mask = GD_LINECOLOR | GD_FILLCOLOR;
        a.lineColor = 0x123456;
        a.fillColor = 0x654321;
        a.fillPattern = 0;
        const int applied = PresRangesObjectStyle(kernel(), object, &a);
        return {applied, a.fillColor, a.fillPattern, a.lineColor};
    }

    TempAttributeDir attr;
};

TEST_F(RangesPresTest, MakeClassifiesEachMatchedObject)
{
    const OBJHANDLE a = square(0, "A"), b = square(200, "B"), c = square(400, "C"), x = square(600, "X");
    const OBJHANDLE unlisted = square(800, "D");
    const OBJHANDLE l = line(0, "L");
    const OBJHANDLE g1 = square(1000, nullptr), g2 = line(1200, nullptr);
    // The two members have no identifiers of their own; only the group is named "G". The row for
    // "G" must therefore reach them through the group.
    OBJHANDLE members[2] = {g1, g2};
    OBJHANDLE g = 0;
    ASSERT_EQ(map_group_Create(window, &g, members, 2, 0), 1);
    ASSERT_EQ(map_object_id_Set(window, g, "G", "", 0, 0, 0), 1);

    ClipboardContent clip;
    // E names no object, Y has a key but no value, and the row holding 4 has no key, so these
    // three make nothing. B comes twice, the second time with a surplus column, and still counts
    // as one object. The square "D" is on the map but in no row.
    ASSERT_TRUE(
        ClipboardContent::PutText("A\t10\r\nB\t15\r\nC\t99\r\nL\t5\r\nG\t15\r\nE\t3\r\nX\tabc\r\nY\t\r\n"
                                  "\t4\r\nB\t12\tmore\r\n"));
    const OBJHANDLE d = rangesDescr();
    // MakePresentation by itself records no undo step, though it changes the map and marks it
    // modified. The step comes from the wizard around it, as the wizard tests check.
    const int32_t undoSteps = Undo_KernelUndoStepsCount(rec.kernel);
    ASSERT_EQ(MakePresentation(window, d), 7); // A, B, C, L, X and the group's two members
    EXPECT_EQ(Undo_KernelUndoStepsCount(rec.kernel), undoSteps);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
    EXPECT_EQ(P_Count(kernel(), presList()), 1);

    // Every present hangs on its object, the descriptor and "Pres_Layer".
    const OBJHANDLE layer = FindLayer(kernel(), GetRootOBJect(window, CLASS_LAYERS), -1, kPresLayerName);
    ASSERT_NE(layer, 0u);
    // The position starts before the first reference, and GetReference moves it on until it finds
    // no more. The count must equal what MakePresentation returned.
    int32_t pos = -1;
    int onLayer = 0;
    while (GetReference(kernel(), layer, REF_LAYER_MEMBER, &pos))
        ++onLayer;
    EXPECT_EQ(onLayer, 7);

    struct Want {
        OBJHANDLE object;
        double value;
        int applied;
        COLORREF fill, line;
        uint16_t pattern;
    };
    const Want wants[] = {
        {a, 10, 1, kLow, 0x123456, 0xFFFF},        // a shared bound goes to the lower interval
        {b, 12, 1, kHigh, 0x123456, 2},            // a repeated identifier: the later row
        {c, 99, 1, kRangeColourNone, 0x123456, 0}, // in no interval: unfilled
        {x, 0, 1, kLow, 0x123456, 0xFFFF},         // no digits: 0
        {l, 5, 1, 0x654321, kLow, 0},              // a polyline takes the colour as its line
        {g1, 15, 1, kHigh, 0x123456, 2},           // each member of a matched group
        {g2, 15, 1, 0x654321, kHigh, 0},
    };
    for (const Want &w : wants) {
        SCOPED_TRACE(w.object);
        const OBJHANDLE p = GetPresentOfObject(kernel(), w.object, d);
        ASSERT_NE(p, 0u);
        RangesPresentData data;
        ASSERT_TRUE(RangesPresentRead(kernel(), p, &data));
        EXPECT_EQ(data.value, w.value);
        const Style s = styleOf(w.object);
        EXPECT_EQ(s.applied, w.applied);
        EXPECT_EQ(s.fill, w.fill);
        EXPECT_EQ(s.line, w.line);
        // The hatch is compared just where a class filled a polygon. For the unfilled square and
        // for the polylines the 0 in the table is not an expectation.
        if (w.fill != kRangeColourNone && w.fill != 0x654321) {
            EXPECT_EQ(s.pattern, w.pattern);
        }
    }
    EXPECT_EQ(GetPresentOfObject(kernel(), unlisted, d), 0u);
    EXPECT_EQ(styleOf(unlisted).applied, 0);
    // The presents hang on the members, not on the group itself, which is why the row for "G"
    // added two to the count and not three.
    EXPECT_EQ(GetPresentOfObject(kernel(), g, d), 0u);

    RangeHeader h;
    ASSERT_TRUE(RangeHeaderRead(kernel(), d, &h));
    // The extremes cover the matched values even when they lie in no interval: 99 comes from C,
    // and 0 from X, whose text "abc" reads as 0.
    EXPECT_EQ(h.highest, 99);
    EXPECT_EQ(h.lowest, 0);

    // A hidden "Pres_Layer" shows no classes.
    Layer rec0;
    // The whole record is copied out, changed in one field and copied back, so that the layer's
    // other fields stay as they were.
    std::memcpy(&rec0, OBJectLock(kernel(), layer), sizeof rec0);
    rec0.visible = 0;
    std::memcpy(OBJectLock(kernel(), layer), &rec0, sizeof rec0);
    EXPECT_EQ(styleOf(a).applied, 0);
}

// A text takes its class's colour as a polyline does; out of every interval
// both keep their own colour, while the class still applies.
TEST_F(RangesPresTest, TextsAndLinesOutsideEveryIntervalKeepTheirColour)
{
    const MAP_COORDPT at{300, 300};
    OBJHANDLE text = 0;
    ASSERT_EQ(map_text_Create(window, &text, "Mill", &at, "Arial", 36, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(map_object_id_Set(window, text, "T", "", 0, 0, 0), 1);
    OBJHANDLE outside = 0;
    ASSERT_EQ(map_text_Create(window, &outside, "Yard", &at, "Arial", 36, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(map_object_id_Set(window, outside, "U", "", 0, 0, 0), 1);
    const OBJHANDLE l = line(0, "L");
    ClipboardContent clip;
    // 15 lies in the second interval, -5 below the first and 25 above the last. All three objects
    // are still counted as made, because a value outside the intervals does not keep an object out
    // of the presentation.
    ASSERT_TRUE(ClipboardContent::PutText("T\t15\r\nU\t-5\r\nL\t25\r\n"));
    const OBJHANDLE d = rangesDescr();
    ASSERT_EQ(MakePresentation(window, d), 3);
    const struct {
        OBJHANDLE object;
        COLORREF line;
    } cases[] = {{text, kHigh}, {outside, 0x123456}, {l, 0x123456}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.object);
        const Style s = styleOf(c.object);
        EXPECT_EQ(s.applied, 1);
        EXPECT_EQ(s.line, c.line);
        EXPECT_EQ(s.fill, COLORREF(0x654321)) << "only a polygon's fill changes";
    }
}

TEST_F(RangesPresTest, ActualizeFollowsChangedValues)
{
    const OBJHANDLE a = square(0, "A"), b = square(200, "B");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\r\nB\t15\r\n"));
    const OBJHANDLE d = rangesDescr();
    ASSERT_EQ(MakePresentation(window, d), 2);
    EXPECT_EQ(styleOf(b).fill, kHigh);

    // B drops from 15 to 5 and so moves from the high class to the low one. NEW names no object,
    // so its 7 must not show in the extremes, which become 5 and 1.
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\r\nB\t5\r\nNEW\t7\r\n"));
    ActualizePresentation(window, d);
    EXPECT_EQ(styleOf(a).fill, kLow);
    EXPECT_EQ(styleOf(b).fill, kLow);
    RangeHeader h;
    ASSERT_TRUE(RangeHeaderRead(kernel(), d, &h));
    EXPECT_EQ(h.highest, 5);
    EXPECT_EQ(h.lowest, 1);

    ASSERT_TRUE(ClipboardContent::PutText("A\t30\r\nB\t12\r\n"));
    ActualizePresentation(window, d);
    EXPECT_EQ(styleOf(a).fill, kRangeColourNone);
    EXPECT_EQ(styleOf(b).fill, kHigh);
    // Still one present for each object after two rounds of actualizing: a repeat adds none, and A
    // keeps its present although 30 lies beyond the last interval.
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel(), d, REF_PRES_RESULT), 2u);
}

TEST_F(RangesPresTest, ActualizeRepaintsOnlyObjectsWhoseClassChanged)
{
    PresentationManager *v = rec.displayView;
    // One map unit is one pixel, and the world and display rectangles have the same size, so both
    // squares lie well inside the window and their update areas are not clipped away. Points still
    // go through PM_MapToWindow, which spares the test any assumption about the direction of the
    // axes.
    v->scale = 1.0;
    v->inverseScale = 1.0;
    v->worldRect = MAP_COORDRECT{0, 0, 400, 300};
    v->displayRect = RECT{0, 0, 400, 300};
    const OBJHANDLE d = madeOverTwoSquares();
    ASSERT_FALSE(HasFailure());
    auto centreOf = [&](int32_t x) {
        const MAP_COORDPT p{x + 50, 50};
        POINT w{};
        PM_MapToWindow(v, &p, &w, 1);
        return w;
    };
    // GetUpdateRect gives the rectangle bounding whatever waits to be painted, and zero when
    // nothing does. Testing the centre of each square tells the two apart: when just one is
    // repainted, the other's centre stays outside. Right and bottom are exclusive, as in any RECT.
    auto pending = [&](POINT p) {
        RECT r{};
        return GetUpdateRect(window, &r, FALSE) && p.x >= r.left && p.x < r.right && p.y >= r.top &&
               p.y < r.bottom;
    };
    struct Case {
        const char *clipboard;
        bool a, b;         // repainted
        uint16_t bPattern; // B's hatch afterwards
    };
    // The cases run in order and each starts from the classes the one before left. B, for example,
    // is low after the second case (5), stays so in the third, is high again in the fourth (15)
    // and enters the third class in the fifth (35).
    const Case cases[] = {{"A\t2\r\nB\t16\r\n", false, false, 2}, // new values, same classes
                          {"A\t3\r\nB\t5\r\n", false, true, 0xFFFF},
                          {"A\t50\r\nB\t5\r\n", true, false, 0xFFFF},
                          // A third class of the high colour, cross-hatched
                          // (written below): A takes it from none.
                          {"A\t25\r\nB\t15\r\n", true, true, 2},
                          // B's class changes its hatch only.
                          {"A\t25\r\nB\t35\r\n", false, true, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clipboard);
        // The fourth case is recognised by its address, which works because the loop variable is a
        // reference into the array; a copy would never match. The new interval must be written
        // before the actualizing below, or 25 would still lie in no class.
        if (&c == &cases[3]) {
            RangeHeader h;
            std::vector<RangeInterval> iv;
            ASSERT_TRUE(RangeBlockRead(kernel(), d, &h, &iv));
            iv.push_back(RangeInterval{20, 40, kHigh, 4, {}, 0});
            h.to = 40;
            ASSERT_TRUE(RangeBlockWrite(kernel(), d, h, iv));
        }
        ASSERT_TRUE(ClipboardContent::PutText(c.clipboard));
        // Marks the whole window as painted, so that what is pending afterwards comes from this
        // round's ActualizePresentation and not from the make or an earlier case.
        ValidateRect(window, nullptr);
        ActualizePresentation(window, d);
        EXPECT_EQ(pending(centreOf(0)), c.a);
        EXPECT_EQ(pending(centreOf(200)), c.b);
        EXPECT_EQ(styleOf(PresObjectOfKey(window, "B")).pattern, c.bPattern);
    }
}

TEST_F(RangesPresTest, ClassesSurviveSaveAndReopen)
{
    const OBJHANDLE a = square(0, "A"), b = square(200, "B");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\r\nB\t15\r\n"));
    ASSERT_EQ(MakePresentation(window, rangesDescr()), 2);
    const std::string file = (folders.path() + "/ranges.mpd").toStdString();
    ASSERT_EQ(MapSave(window, file.c_str()), 1);
    // The old kernel goes before the file is read, so the classes found below can come only from
    // the file. Every handle taken so far belongs to the deleted kernel, which is why the objects,
    // and the presentation further down, are looked up afresh.
    KernelDelete(rec.kernel);
    rec.kernel = nullptr;
    OBJHANDLE root = 0;
    OBJectKernel *k = nullptr;
    ASSERT_EQ(ReadMapToKern(window, file.c_str(), &root, &k, 0), 1);
    ASSERT_EQ(SetRootOBJect(window, root), root);
    // The objects are found again by their identifiers.
    const OBJHANDLE a2 = FindOBJectByIDText(window, "A", nullptr),
                    b2 = FindOBJectByIDText(window, "B", nullptr);
    ASSERT_NE(a2, 0u);
    ASSERT_NE(b2, 0u);
    EXPECT_EQ(styleOf(a2).fill, kLow);
    EXPECT_EQ(styleOf(b2).fill, kHigh);
    EXPECT_EQ(styleOf(b2).pattern, 2);
    // And the reopened presentation still follows its data.
    ASSERT_TRUE(ClipboardContent::PutText("A\t19\r\nB\t15\r\n"));
    ActualizePresentation(window, P_GetNth(rec.kernel, presList(), 0));
    EXPECT_EQ(styleOf(a2).fill, kHigh);
    (void)a;
    (void)b;
}

TEST_F(RangesPresTest, SelfAdjustingMakeDividesTheData)
{
    square(0, "A");
    square(200, "B");
    const OBJHANDLE c = square(400, "C");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t100\r\nB\t200\r\nC\t300\r\n"));
    const OBJHANDLE d = rangesDescr();
    RangeHeader h;
    ASSERT_TRUE(RangeHeaderRead(kernel(), d, &h));
    // With this flag the make replaces the fixed bounds 0, 10 and 20 by bounds taken from the
    // data. The values run from 100 to 300 over two intervals, giving 100 to 200 and on to 300.
    // The colours stay with their intervals, so C at 300 is kHigh.
    h.flags = RANGE_SELF_ADJUST;
    ASSERT_TRUE(RangeHeaderWrite(kernel(), d, h));
    ASSERT_EQ(MakePresentation(window, d), 3);
    std::vector<RangeInterval> iv;
    ASSERT_TRUE(RangeBlockRead(kernel(), d, &h, &iv));
    EXPECT_EQ(iv[0].lower, 100);
    EXPECT_EQ(iv[0].upper, 200);
    EXPECT_EQ(iv[1].upper, 300);
    EXPECT_EQ(styleOf(c).fill, kHigh);
}

// The values the quantiles divide: a ranges presentation's rows count when
// their key names an object; a grid's rows key positions, and each row that
// holds a key and a value counts.
TEST_F(RangesPresTest, CollectedValuesFollowTheKind)
{
    square(0, "A");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t7\r\n1250\t3\r\n1300\t\r\n\t9\r\n1400\t5\r\n"));
    // For ranges just the row keyed "A" counts. For a grid 1300 drops out for want of a value and
    // 9 for want of a key. The rows left read 7, 3, 5, so the expected 3, 5, 7 also fixes that the
    // values come back in ascending order.
    const struct {
        uint16_t type;
        std::vector<double> values;
    } cases[] = {{PRES_RANGES, {7}}, {PRES_GRID, {3, 5, 7}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const OBJHANDLE d = CreatePresDescr(kernel(), c.type, "values");
        FillPresCol(kernel(), CreatePresCol(kernel(), d), 1, "value", 0, LINK_CLIPBOARD, "Clipboard", 0);
        double *values = nullptr;
        const int32_t n = CollectPresValues(window, d, &values);
        EXPECT_EQ(std::vector<double>(values, values + n), c.values);
        // The array belongs to the caller and is released with free, not delete.
        std::free(values);
        DeletePresentation(kernel(), d);
    }
}

TEST_F(RangesPresTest, MakeWithoutMatchLeavesNothing)
{
    square(0, "A");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("Q\t1\r\nR\t2\r\n"));
    const OBJHANDLE d = rangesDescr();
    // Taken before the make, since afterwards the descriptor can no longer be asked for its
    // column.
    const OBJHANDLE column = C_GetNth(kernel(), d, 0);
    const int32_t undoPos = Undo_GetPositionCurStep(kernel());
    EXPECT_EQ(MakePresentation(window, d), 0);
    EXPECT_EQ(P_Count(kernel(), presList()), 0);
    // A make that matches nothing deletes the descriptor it was given together with its columns.
    // After a result of 0 the caller must not use the handle again, and the layer and undo
    // position are as they were too.
    EXPECT_NE(GetOBJectClassID(kernel(), d), CLASS_PRESDESCR);
    EXPECT_NE(GetOBJectClassID(kernel(), column), CLASS_PRESDESCRCOL);
    EXPECT_EQ(FindLayer(kernel(), GetRootOBJect(window, CLASS_LAYERS), -1, kPresLayerName), 0u);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel()), undoPos);
}

// Pages that answer from scripts; each call takes the next answer.
class ScriptedPages : public PresWizardPages {
public:
    // These are functions, not plain answers, because a topics page hands over a descriptor, and a
    // new one has to be created at the moment the wizard asks, inside whatever undo step and
    // kernel state it has set up by then.
    std::vector<std::function<int(OBJHANDLE *)>> topics;
    std::vector<std::pair<int, uint16_t>> kinds;
    std::vector<int> kindPages;
    // One letter for each page shown, T, K or P, in order. The string is the path of the walk:
    // "TKPK" means topics, kind, the kind's own page and back to the kind page.
    std::string calls;

    int Topics(OBJHANDLE *d) override
    {
        calls += "T";
        // A script that has run out cancels, so a walk that takes more pages than expected ends
        // and shows up as a wrong calls string instead of looping for ever. Kind and KindPage do
        // the same.
        if (topics.empty())
            return WIZ_CANCEL;
        // Copied out before the erase, which destroys the element; a reference would dangle by the
        // time it is called.
        auto f = topics.front();
        topics.erase(topics.begin());
        return f(d);
    }
    // The type is stored whatever the answer is, so a cancelling or backing page also leaves a
    // chosen kind behind, and the wizard must cope with that.
    int Kind(OBJHANDLE, uint16_t *type) override
    {
        calls += "K";
        if (kinds.empty())
            return WIZ_CANCEL;
        const auto [r, t] = kinds.front();
        kinds.erase(kinds.begin());
        *type = t;
        return r;
    }
    int KindPage(OBJHANDLE) override
    {
        calls += "P";
        if (kindPages.empty())
            return WIZ_CANCEL;
        const int r = kindPages.front();
        kindPages.erase(kindPages.begin());
        return r;
    }
};

TEST_F(RangesPresTest, WizardWalks)
{
    square(0, "A");
    square(200, "B");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\r\nB\t15\r\n"));
    // A new topic descriptor of type 1024 with one clipboard column.
    auto newTopic = [this](OBJHANDLE *d) {
        *d = CreatePresDescr(kernel(), PRES_NONE, "topic");
        const OBJHANDLE c = CreatePresCol(kernel(), *d);
        FillPresCol(kernel(), c, 1, "value", 0, LINK_CLIPBOARD, "Clipboard", 0);
        return WIZ_NEXT;
    };
    // Like newTopic, but the key column is 5 where the rows have just two columns, so no key can
    // name an object and the make finds nothing.
    auto unmatchable = [this](OBJHANDLE *d) {
        *d = CreatePresDescr(kernel(), PRES_NONE, "nomatch");
        const OBJHANDLE c = CreatePresCol(kernel(), *d);
        FillPresCol(kernel(), c, 1, "value", 0, LINK_CLIPBOARD, "Clipboard", 5);
        return WIZ_NEXT;
    };

    struct Case {
        const char *what;
        std::vector<std::function<int(OBJHANDLE *)>> topics;
        std::vector<std::pair<int, uint16_t>> kinds;
        std::vector<int> kindPages;
        const char *calls;
        int presentations; // in the list afterwards
        int undoSteps;     // recorded
    };
    const std::vector<Case> cases = {
        {"finish on the kind page", {newTopic}, {{WIZ_FINISH, PRES_RANGES}}, {}, "TK", 1, 1},
        {"cancel on the kind page", {newTopic}, {{WIZ_CANCEL, PRES_RANGES}}, {}, "TK", 0, 0},
        {"cancel on the topics page", {[](OBJHANDLE *) { return WIZ_CANCEL; }}, {}, {}, "T", 0, 0},
        {"back from the kind page, then cancel",
         {newTopic, [](OBJHANDLE *) { return WIZ_CANCEL; }},
         {{WIZ_BACK, PRES_RANGES}},
         {},
         "TKT",
         0,
         0},
        {"kind page not built goes back to the topics",
         {newTopic, [](OBJHANDLE *) { return WIZ_CANCEL; }},
         {{WIZ_NEXT, PRES_RANGES}},
         {0},
         "TKPT",
         0,
         0},
        {"back from the kind's page returns to the kind page",
         {newTopic},
         {{WIZ_NEXT, PRES_RANGES}, {WIZ_FINISH, PRES_RANGES}},
         {WIZ_BACK},
         "TKPK",
         1,
         1},
        {"a make with no match leaves nothing", {unmatchable}, {{WIZ_FINISH, PRES_RANGES}}, {}, "TK", 0, 0},
        {"next without columns repeats the topics",
         {[this](OBJHANDLE *d) {
              *d = CreatePresDescr(kernel(), PRES_NONE, "empty");
              // The descriptor gets no column, so the wizard shows the topics again without
              // reaching the kind page. It must also dispose of this descriptor, as the object
              // count below would show one left over.
              return WIZ_NEXT;
          },
          [](OBJHANDLE *) { return WIZ_CANCEL; }},
         {},
         {},
         "TT",
         0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the steps of earlier rounds, so that the count afterwards is of this walk alone.
        // The objects are counted after this, just before the walk, for the same reason.
        ASSERT_EQ(map_UndoReset(window), 1);
        const uint32_t objectsBefore = KernGiveAllObjectsAmount(kernel());
        ScriptedPages pages;
        pages.topics = c.topics;
        pages.kinds = c.kinds;
        pages.kindPages = c.kindPages;
        PresWizardRun(window, pages);
        EXPECT_EQ(pages.calls, c.calls);
        EXPECT_EQ(P_Count(kernel(), presList()), c.presentations);
        EXPECT_EQ(Undo_KernelUndoStepsCount(rec.kernel), c.undoSteps);
        if (c.presentations == 0) { // nothing left behind but at most "Pres_Layer"
            EXPECT_LE(KernGiveAllObjectsAmount(kernel()), objectsBefore + 1);
        }
        // Undo takes the presentation away as one step.
        if (c.undoSteps) {
            EXPECT_EQ(Undo_KernelStepWithIndex(rec.kernel, 0, 1), kUndoPresentation);
            // Besides being checked itself, this undo empties the list again, so each round starts
            // from no presentation and the expected counts need not add up over the cases.
            ASSERT_EQ(Undo_Undo(rec.kernel), 1);
            EXPECT_EQ(P_Count(kernel(), presList()), 0);
        }
    }
}

// The first presentation of a map creates "Pres_Layer" for its objects:
// undoing it takes the layer away too, so that the map saves as it did
// before, and redo brings back the layer with the objects on it. A map
// that has the layer already keeps it through the undo.
TEST_F(RangesPresTest, UndoOfTheFirstPresentationTakesItsLayerAway)
{
    square(0, "A");
    square(200, "B");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\r\nB\t15\r\n"));
    // Goes through the wizard because MakePresentation alone records no undo step, and there would
    // be nothing to undo.
    const auto makeInWizard = [&] {
        ScriptedPages pages;
        pages.topics = {[this](OBJHANDLE *d) {
            *d = rangesDescr();
            return WIZ_NEXT;
        }};
        pages.kinds = {{WIZ_FINISH, PRES_RANGES}};
        PresWizardRun(window, pages);
    };

    for (const bool layerThere : {false, true}) {
        SCOPED_TRACE(layerThere ? "layer there before" : "no layer before");
        // A fatal failure inside a helper leaves just that helper. The wrapper turns it into a
        // failure that also stops this test.
        ASSERT_NO_FATAL_FAILURE(freshHistory(layerThere));
        const OBJHANDLE layerBefore = PresLayerOf(window);
        ASSERT_EQ(layerBefore != 0, layerThere);
        const std::vector<char> before = savedBytes();
        makeInWizard();
        ASSERT_EQ(P_Count(kernel(), presList()), 1);
        const OBJHANDLE layer = PresLayerOf(window);
        ASSERT_NE(layer, 0u);
        EXPECT_EQ(GetNumberOfReferencesFrom(kernel(), layer, REF_LAYER_MEMBER), 2u);
        const std::vector<char> after = savedBytes();
        ASSERT_EQ(Undo_KernelUndoStepsCount(rec.kernel), 1);

        ASSERT_EQ(Undo_Undo(rec.kernel), 1);
        EXPECT_EQ(P_Count(kernel(), presList()), 0);
        // In the first round layerBefore is 0, so the layer must be gone; in the second it is the
        // handle of the layer that was there, which must have survived.
        EXPECT_EQ(PresLayerOf(window), layerBefore);
        EXPECT_TRUE(savedBytes() == before) << "undo gives back the file saved before";

        ASSERT_EQ(Undo_Redo(rec.kernel), 1);
        EXPECT_EQ(P_Count(kernel(), presList()), 1);
        // Redo has to bring the layer back under the same handle, not as a new object, so that
        // handles held elsewhere still name it.
        EXPECT_EQ(PresLayerOf(window), layer);
        EXPECT_EQ(GetNumberOfReferencesFrom(kernel(), layer, REF_LAYER_MEMBER), 2u);
        EXPECT_TRUE(savedBytes() == after) << "redo gives back the file saved after";

        // Leave the map without the presentation for the next round.
        ASSERT_EQ(Undo_Undo(rec.kernel), 1);
        EXPECT_TRUE(savedBytes() == before) << "undo again";
    }
}

TEST_F(RangesPresTest, ExistingRangesPresentationGoesStraightToItsPage)
{
    square(0, "A");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\r\n"));
    const OBJHANDLE d = rangesDescr();
    ASSERT_EQ(MakePresentation(window, d), 1);
    ASSERT_EQ(map_UndoReset(window), 1);
    // Changed after the make, so that the class can become high only if Finish reads the data
    // again: with the 1 it was made from, the square would still be kLow.
    ASSERT_TRUE(ClipboardContent::PutText("A\t15\r\n"));
    ScriptedPages pages;
    pages.topics = {[d](OBJHANDLE *out) {
        *out = d;
        return WIZ_NEXT;
    }};
    pages.kindPages = {WIZ_FINISH};
    // MakePresentation set this flag, so it is cleared to see whether the walk sets it. The cast
    // is there because ~ works on an int, which does not fit back into 16 bits without narrowing.
    rec.flags &= uint16_t(~WNDRES_MODIFIED);
    PresWizardRun(window, pages);
    // No K: a presentation that is already listed has its kind, so the kind page is passed over.
    // Changing it this way also records no undo step, as the next checks show.
    EXPECT_EQ(pages.calls, "TP");
    EXPECT_EQ(P_Count(kernel(), presList()), 1);
    EXPECT_EQ(Undo_KernelUndoStepsCount(rec.kernel), 0);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED) << "what its page changed is saved";
    // Finish actualized it.
    EXPECT_EQ(styleOf(FindOBJectByIDText(window, "A", nullptr)).fill, kHigh);
}

// A page that changes a listed presentation in place (as the colour and
// font buttons of some pages do) and is then left by Cancel or Back leaves
// the change in the map: closing it must ask to save. A page left without
// a change marks nothing.
TEST_F(RangesPresTest, PageLeftWithChangesInPlaceMarksTheMapModified)
{
    square(0, "A");
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("A\t1\r\n"));
    const OBJHANDLE d = rangesDescr();
    ASSERT_EQ(MakePresentation(window, d), 1);
    const OBJHANDLE column = C_GetNth(kernel(), d, 0);
    ASSERT_NE(column, 0u);

    // The change is made when the wizard opens the kind's page and before that page answers, which
    // is what a button pressed on an open page amounts to.
    class InPlacePages : public ScriptedPages {
    public:
        std::function<void()> change;
        int KindPage(OBJHANDLE d) override
        {
            if (change)
                change();
            return ScriptedPages::KindPage(d);
        }
    };
    struct Case {
        const char *what;
        bool changeColumn, changeBlock;
        std::vector<int> kindPages;
        bool modified;
        const char *name = nullptr; // the name a page writes, as the text page's Next > does
    };
    // The clipboard keeps the row "A 1" throughout, so the actualizing done by Finish finds
    // nothing new. Whatever marks the map here comes from the change made on the page.
    const Case cases[] = {
        {"cancel, nothing changed", false, false, {WIZ_CANCEL}, false},
        {"finish, nothing changed", false, false, {WIZ_FINISH}, false},
        {"finish after a column's style changed", true, false, {WIZ_FINISH}, true},
        {"finish after the name changed", false, false, {WIZ_FINISH}, true, "finished"},
        {"cancel after a column's style changed", true, false, {WIZ_CANCEL}, true},
        {"cancel after the type block changed", false, true, {WIZ_CANCEL}, true},
        {"back after a column's style changed, then cancel", true, false, {WIZ_BACK}, true},
        {"cancel after the name changed", false, false, {WIZ_CANCEL}, true, "renamed"},
        // The name the case before left.
        {"cancel after the same name was written", false, false, {WIZ_CANCEL}, false, "renamed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InPlacePages pages;
        pages.topics = {[d](OBJHANDLE *out) {
                            *out = d;
                            return WIZ_NEXT;
                        },
                        [](OBJHANDLE *) { return WIZ_CANCEL; }};
        pages.kindPages = c.kindPages;
        pages.change = [&] {
            if (c.changeColumn) {
                // The column's data grows by four bytes and the colour goes into the new space,
                // since size is still the old length. The colour is derived from the size, so each
                // case writes something that was not there before.
                const uint32_t size = DataSpaceSize(kernel(), column);
                ASSERT_TRUE(ReSizeOBJectData(kernel(), column, size + 4));
                const uint32_t colour = 0x123456u + size;
                ASSERT_TRUE(
                    PresDataWrite(kernel(), column, CLASS_PRESDESCRCOL, size, &colour, sizeof colour));
            }
            // Written even when the name is the same as before, and that case expects no mark:
            // what counts is whether the content differs, not whether a write took place.
            if (c.name)
                P_SetName(kernel(), d, c.name);
            if (c.changeBlock) {
                uint16_t decimals = 0;
                ASSERT_TRUE(PresDataRead(kernel(), d, CLASS_PRESDESCR, 2, &decimals, sizeof decimals));
                // Counted up from the stored number, so that the block is sure to differ from what
                // it held.
                decimals = uint16_t(decimals + 1);
                ASSERT_TRUE(PresDataWrite(kernel(), d, CLASS_PRESDESCR, 2, &decimals, sizeof decimals));
            }
        };
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        PresWizardRun(window, pages);
        EXPECT_EQ(P_Count(kernel(), presList()), 1);
        EXPECT_EQ(bool(rec.flags & WNDRES_MODIFIED), c.modified);
    }
}

// A sheet's change that changes the presentation is a change of the map:
// closing it asks to save. The same data again changes nothing and marks
// nothing.
TEST_F(RangesPresTest, SheetChangeThatChangesThePresentationMarksTheMapModified)
{
    const OBJHANDLE d = madeOverTwoSquares();
    ASSERT_FALSE(HasFailure());
    // Read over a conversation that answers nothing: its rows come from the
    // clipboard.
    for (int32_t i = 0; i < C_Count(kernel(), d); ++i) {
        PresColumnRecord r;
        ASSERT_TRUE(PresColumnRead(kernel(), C_GetNth(kernel(), d, i), &r));
        r.linkType = LINK_DDE;
        // The same number is passed to PresOnSheetChange below; a column with another conversation
        // would not be read again.
        r.conversation = 77;
        ASSERT_TRUE(PresColumnWrite(kernel(), C_GetNth(kernel(), d, i), r));
    }
    struct Case {
        const char *what;
        const char *data;
        bool modified;
    };
    // Each case is compared with the data the one before left. The second keeps A in its class and
    // so would repaint nothing, yet the map is modified, because the value stored in the present
    // goes from 1 to 2.
    const Case cases[] = {
        {"the same data", "A\t1\r\nB\t15\r\n", false},
        {"a value in the same class", "A\t2\r\nB\t15\r\n", true},
        {"a value in another class", "A\t2\r\nB\t5\r\n", true},
        {"that again", "A\t2\r\nB\t5\r\n", false},
        {"a value beyond every class", "A\t50\r\nB\t5\r\n", true},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(ClipboardContent::PutText(c.data)) << c.what;
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        ASSERT_EQ(PresOnSheetChange(window, 0, 77), 1) << c.what;
        EXPECT_EQ(bool(rec.flags & WNDRES_MODIFIED), c.modified) << c.what;
    }
}

TEST_F(RangesPresTest, SheetChangeActualizesEachReaderOnce)
{
    // Puts a descriptor straight into the list without making it, so it has no presents. Both its
    // columns read the same conversation: if the sheet change went by columns, the descriptor
    // would turn up twice. The conversation is set through the record, as FillPresCol takes no
    // argument for it.
    auto listed = [&](const char *name, uint32_t conversation, uint16_t linkType, uint32_t link,
                      int32_t value) {
        const OBJHANDLE d = CreatePresDescr(kernel(), PRES_RANGES, name);
        for (int i = 0; i < 2; ++i) {
            const OBJHANDLE c = CreatePresCol(kernel(), d);
            FillPresCol(kernel(), c, value, "col", int32_t(link), linkType, "", 0);
            PresColumnRecord r;
            PresColumnRead(kernel(), c, &r);
            r.conversation = conversation;
            PresColumnWrite(kernel(), c, r);
        }
        InsertRefInPos(kernel(), presList(), REF_PRES_DESCR, d, -1, -1);
        return d;
    };
    const OBJHANDLE d1 = listed("one", 77, LINK_DDE, 0, 1);
    listed("other", 78, LINK_DDE, 0, 1);
    const OBJHANDLE d3 = listed("three", 77, LINK_DDE, 0, 2);
    // The record of calls carries over from one call to the next, so it is emptied first; the
    // second call below then makes it two long.
    PresSheetChangeCallsClear();
    ASSERT_EQ(PresOnSheetChange(window, 0, 77), 1);
    std::vector<SheetChangeCall> calls = PresSheetChangeCalls();
    ASSERT_EQ(calls.size(), 1u);
    // In the order of the list, each once. The descriptor on conversation 78 is not touched.
    EXPECT_EQ(calls[0].actualized, (std::vector<OBJHANDLE>{d1, d3}));

    // A sheet window with a null record changes nothing.
    ASSERT_EQ(PresOnSheetChange(window, 1234, 0), 1);
    calls = PresSheetChangeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[1].actualized.empty());
    EXPECT_EQ(PresOnSheetChange(0, 0, 77), 0);
}

TEST_F(RangesPresTest, MovingAndDrawingPresentationObjects)
{
    struct Case {
        uint16_t type;
        bool moves;
    };
    for (const Case c : {Case{PRES_PIE, true}, Case{PRES_SYMBOLS, true}, Case{PRES_TEXT, true},
                         Case{PRES_RANGES, false}, Case{PRES_DOTS, false}, Case{PRES_GRID, false}}) {
        SCOPED_TRACE(c.type);
        const OBJHANDLE p = CreateOBJect(kernel(), CLASS_PRESENT);
        // Room behind the fixed record for the anchor point, which is written at the start of the
        // data space below. A move has to shift both the record's bounds and this anchor.
        ASSERT_TRUE(ReSizeOBJectData(kernel(), p, 16));
        PresentRecord r{};
        r.bound[0] = 10;
        r.bound[1] = 20;
        r.bound[2] = 30;
        r.bound[3] = 40;
        r.type = c.type;
        std::memcpy(OBJectLock(kernel(), p), &r, sizeof r);
        const MAP_COORDPT anchor{15, 25};
        std::memcpy(DataSpaceBegin(OBJectLock(kernel(), p)), &anchor, sizeof anchor);
        // The answer is 1 for the kinds that stay in place too: it means the move was accepted,
        // not that anything shifted.
        EXPECT_EQ(PresObjectMove(kernel(), p, 5, -7), 1);
        std::memcpy(&r, OBJectLock(kernel(), p), sizeof r);
        MAP_COORDPT moved;
        std::memcpy(&moved, DataSpaceBegin(OBJectLock(kernel(), p)), sizeof moved);
        const int32_t dx = c.moves ? 5 : 0, dy = c.moves ? -7 : 0;
        EXPECT_EQ(r.bound[0], 10 + dx);
        EXPECT_EQ(r.bound[3], 40 + dy);
        EXPECT_EQ(moved.x, 15 + dx);
        EXPECT_EQ(moved.y, 25 + dy);
        EXPECT_EQ(PresObjectDisplay(window, 0, p, 0, nullptr), 0);
        // With a device context the answer is 1, whether the kind drew
        // anything (none of these has a presentation to draw for).
        QImage image(8, 8, QImage::Format_RGB32);
        const HDC dc = CreateImageDC(&image);
        EXPECT_EQ(PresObjectDisplay(window, dc, p, 0, nullptr), 1);
        DeleteDC(dc);
        if (!c.moves) {
            // Staying with their objects, they take any shift.
            EXPECT_EQ(PresObjectMoveFits(kernel(), p, INT32_MAX, INT32_MAX), 1);
            continue;
        }
        // Past the ends of the coordinates it is not moved at all, as the
        // objects moved with it are not, rather than piling up at the edge
        // or wrapping round to the far side.
        EXPECT_EQ(PresObjectMoveFits(kernel(), p, INT32_MAX, INT32_MAX), 0);
        // Refused as a whole: neither the bounds nor the anchor may have moved in part, so both
        // are read again and compared with the place after the first move.
        EXPECT_EQ(PresObjectMove(kernel(), p, INT32_MAX, INT32_MAX), 0);
        std::memcpy(&r, OBJectLock(kernel(), p), sizeof r);
        std::memcpy(&moved, DataSpaceBegin(OBJectLock(kernel(), p)), sizeof moved);
        EXPECT_EQ(r.bound[0], 10 + dx);
        EXPECT_EQ(r.bound[3], 40 + dy);
        EXPECT_EQ(moved.x, 15 + dx);
        EXPECT_EQ(moved.y, 25 + dy);
        // The largest x is bound[2], 30 + dx after the first move. With dx 5 the edge stands at
        // 35, and a shift of INT32_MAX - 35 brings it exactly to INT32_MAX, which still fits; one
        // more would overflow.
        EXPECT_EQ(PresObjectMoveFits(kernel(), p, INT32_MAX - 30 - dx, 0), 1) << "to the very end";
        EXPECT_EQ(PresObjectMoveFits(kernel(), p, INT32_MAX - 29 - dx, 0), 0) << "one past it";
    }
    // An object that is not a present, here a plain square, is refused with 0.
    EXPECT_EQ(PresObjectMove(kernel(), square(0, nullptr), 1, 1), 0);
}

} // namespace
