// Presentations through the bridge on a live control: each kind made from
// its columns as one undo step 7 with the object-added event, its settings
// in the engine's blocks, written back (a grid recomputed), read back as a
// new KrtPresentation, and bad presentations making nothing.
#include "tests/control/control_fixture.h"

#include "control/automation/engine_bridge.h"
#include "control/automation/krt_legend.h"
#include "control/automation/krt_presentation.h"
#include "engine/presentation/legend/legend.h"
#include "control/automation/library_objects.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/grid_block.h"
#include "engine/presentation/pres_dots_block.h"
#include "engine/presentation/pres_pie.h"
#include "engine/presentation/pres_pie_block.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols_block.h"
#include "engine/presentation/pres_texts.h"
#include "engine/presentation/pres_texts_block.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/range_sets.h"
#include "engine/window/undo_window.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_layers.h"
#include "platform/automation_bstr.h"
#include "platform/message_box.h"
#include "engine/presentation/data_links.h"
#include "engine/editing/window_level/map_painting.h"
#include "platform/dc.h"
#include "engine/presentation/spreadsheet_link.h"
#include "tests/support/dde_test_server.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using PresPtr = ComPtr<KrtPresentation>;

// Checks that presentations handed to a live control over automation become engine descriptors,
// and that their settings travel both ways. A test describes columns as specs, turns them into a
// library object, adds it by name through the map's object collection, then compares the engine's
// blocks, column records, undo steps and events with what went in. Writing back relies on the
// handle that Add stored in the object; reading back builds a new object from the handle. The
// fixture supplies four identified squares for the identifier columns to name, and records message
// boxes so that silent and reported failures can be told apart.
struct ColumnSpec {
    ColumnSpec(std::string name_, int32_t type_, std::vector<Variant> values_, std::string application_ = "",
               std::string item_ = "", int32_t colour_ = 0, double offset_ = 0.0, FontDescription font_ = {})
        : name(std::move(name_)), type(type_), values(std::move(values_)),
          application(std::move(application_)), item(std::move(item_)), colour(colour_), offset(offset_),
          font(std::move(font_))
    {
    }
    std::string name;
    int32_t type;
    // Row i of all columns belongs together: the identifier, or the X and Y, of that row says
    // where its data goes.
    std::vector<Variant> values;
    // Decides how the engine column is filled: empty binds it to the values above, "Excel" links
    // it to a spreadsheet over DDE, and a name such as "Lotus" leaves it unfilled.
    std::string application;
    // For a spreadsheet link, the column as a letter and a number counted from 1, so "C3" becomes
    // value column 2 in the engine.
    std::string item;
    int32_t colour;
    // Ends up as the explode value of the column's pie style, unchanged: 0.5 here is 0.5 there.
    double offset;
    FontDescription font;
};

std::vector<Variant> Texts(std::initializer_list<const char *> texts)
{
    std::vector<Variant> out;
    for (const char *t : texts)
        out.push_back(VariantFromString(t));
    return out;
}
std::vector<Variant> Numbers(std::initializer_list<double> numbers)
{
    std::vector<Variant> out;
    for (double n : numbers)
        out.push_back(VariantFromDouble(n));
    return out;
}

// Columns keep the order of the specs. With the identifiers first, columns().At(0) is the
// identifier column and engine column n is columns().At(n + 1); the tests lean on this offset when
// they compare the two sides.
PresPtr MakePresentation(int32_t type, const std::vector<ColumnSpec> &columns, const std::string &name = "P")
{
    // Adopt takes over the reference the new object starts with. The plain constructor would add
    // one more, and the object would outlive its last user.
    auto p = PresPtr::Adopt(new KrtPresentation);
    p->type = type;
    p->name = name;
    for (const ColumnSpec &spec : columns) {
        auto c = ComPtr<KrtColumn>::Adopt(new KrtColumn);
        c->name = spec.name;
        c->type = spec.type;
        c->linkApplication = spec.application;
        c->linkItem = spec.item;
        c->colour = spec.colour;
        c->offset = spec.offset;
        c->font = spec.font;
        for (const Variant &v : spec.values)
            c->dataSet().Add(v);
        p->columns().Add(*c.get());
    }
    return p;
}

// The four squares' identifiers and the columns every kind reads them by.
ColumnSpec Ids() { return ColumnSpec("ID", KrtColumn::kIdentifier, Texts({"A1", "A2", "A3", "A4"})); }
// Leaves application and item empty, so the column is read from its own values.
ColumnSpec Data(const char *name, std::initializer_list<double> values)
{
    return ColumnSpec(name, KrtColumn::kData, Numbers(values));
}

// Each test starts with the squares A1 to A4 and the map's object collection in hand. The helpers
// ask the engine through its kernel, so they show what was stored and not what the library object
// says about itself.
class PresentationBridge : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Boxes are answered at once with OK and their texts kept, so a test neither waits for a
        // user nor misses a report.
        previousHook = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        const char *ids[] = {"A1", "A2", "A3", "A4"};
        for (int i = 0; i < 4; ++i) {
            // Squares are 1000 wide at steps of 1500, which leaves gaps of 500: A3, with i = 2,
            // spans x 3000 to 4000, and A4 ends at 5500.
            const int32_t x = i * 1500;
            const OBJHANDLE h = Polygon({{x, 0}, {x + 1000, 0}, {x + 1000, 1000}, {x, 1000}});
            ASSERT_EQ(map_object_id_Set(editing(), h, ids[i], "", 0, 0, 0), 1);
        }
        Variant all = Get("MapObjects");
        ASSERT_EQ(all.vt, VT_DISPATCH);
        // The plain constructor takes a reference of its own, because the collection has to
        // outlast the local Variant it came in.
        objects = ComPtr<IDispatch>(all.pdispVal);
    }
    void TearDown() override
    {
        // The collection is let go and the earlier hook put back before the base teardown; the
        // fixture's lambda holds this object's address and must not stay installed after it.
        objects = ComPtr<IDispatch>();
        SetMessageBoxHook(previousHook);
        ControlTest::TearDown();
    }

    OBJectKernel *kernel() { return ctl->wndRes()->kernel; }
    int32_t steps() { return Undo_UndoStepsCount(hwnd()); }
    // The kind of the newest undo step: the tests expect 7 after a presentation is made and 6
    // after a legend.
    uint16_t lastStep() { return Undo_GetStepWithIndex(hwnd(), 0, 1); }
    OBJHANDLE presLayer() { return map_layer_Search(hwnd(), -1, "Pres_Layer"); }
    // Counts the map objects the presentation produced, by the result references that leave its
    // descriptor.
    uint32_t made(OBJHANDLE d) { return GetNumberOfReferencesFrom(kernel(), d, REF_PRES_RESULT); }
    // The order matters: a zero handle, then a handle no longer in the document, is ruled out
    // before the presentation list is asked about it.
    bool listed(OBJHANDLE d) { return d && IsOBJectInDocument(kernel(), d) && PresIsListed(kernel(), d); }

    // MapObjects.Add by dispatch: its result.
    OBJHANDLE Add(DispatchObject *p)
    {
        HRESULT hr = S_OK;
        // Goes by name through IDispatch, the way a host calls it. The call succeeds even when
        // nothing is made, which shows only as a result of 0, so S_OK is expected for bad
        // presentations as well.
        const Variant r = CallByName(objects.get(), "Add", DISPATCH_METHOD,
                                     std::vector<Variant>{VariantFromDispatch(p)}, &hr);
        EXPECT_EQ(hr, S_OK);
        return OBJHANDLE(r.lVal);
    }
    // The first argument of each object-added event in order of arrival: the new handle, or 0
    // after an Add that made nothing.
    std::vector<double> AddEvents()
    {
        std::vector<double> out;
        for (const RecordedEvent &e : sink->Of(EVENT_OBJECTADD))
            out.push_back(e.args.at(0));
        return out;
    }
    ComPtr<KrtPresentation> ReadBack(OBJHANDLE d)
    {
        IDispatch *read = KrtObjectReadEngine(*ctl, d);
        // held takes over the reference that came with the read and drops it on return. The result
        // gets a reference of its own before that, and is empty when the object read is no
        // presentation.
        auto held = ComPtr<IDispatch>::Adopt(read);
        KrtPresentation *p = LibraryObjectAs<KrtPresentation>(read);
        return p ? ComPtr<KrtPresentation>(p) : ComPtr<KrtPresentation>();
    }
    // Looks the column up by name, so it suits only presentations whose column names differ. A
    // missing column fails the test but still yields a zeroed record, on which the caller's checks
    // go on.
    PresColumnRecord ColumnRecord(OBJHANDLE d, const char *name)
    {
        PresColumnRecord r{};
        EXPECT_TRUE(PresColumnRead(kernel(), FindColName(kernel(), d, name), &r)) << name;
        return r;
    }

    ComPtr<IDispatch> objects;
    std::vector<std::string> boxes;
    MessageBoxHook previousHook;
};

// The samples of a grid: a 3 x 3 lattice over the squares.
std::vector<ColumnSpec> GridColumns()
{
    // X runs fastest, then Y: the sixth sample is Z 6 at (5500, 500). The lattice reaches from x
    // 500 to 5500 and over the full height of the squares, 0 to 1000.
    return {{"X", KrtColumn::kX, Numbers({500, 3000, 5500, 500, 3000, 5500, 500, 3000, 5500})},
            {"Y", KrtColumn::kY, Numbers({0, 0, 0, 500, 500, 500, 1000, 1000, 1000})},
            Data("Z", {1, 2, 3, 4, 5, 6, 7, 8, 9})};
}

struct KindCase {
    int32_t type;
    std::vector<ColumnSpec> columns;
};

// The text kind's first data column is empty because Data takes numbers only; a caller must put
// strings into columns[1].values before using it. Pie and text have two data columns and the other
// kinds one, which the check of the engine's column count relies on.
std::vector<KindCase> EachKind()
{
    return {
        {KrtPresentation::kDotDensity, {Ids(), Data("Pop", {10, 20, 30, 40})}},
        {KrtPresentation::kRanges, {Ids(), Data("Pop", {10, 20, 30, 40})}},
        {KrtPresentation::kPieChart, {Ids(), Data("Men", {1, 2, 3, 4}), Data("Women", {4, 3, 2, 1})}},
        {KrtPresentation::kSymbols, {Ids(), Data("Pop", {10, 20, 30, 40})}},
        {KrtPresentation::kText, {Ids(), Data("Name", {}), Data("Pop", {10, 20, 30, 40})}},
        {KrtPresentation::kGrid, GridColumns()},
    };
}

TEST_F(PresentationBridge, EachKindIsMadeAsOneUndoStepAndUndoneWhole)
{
    std::vector<double> handles;
    for (KindCase &c : EachKind()) {
        SCOPED_TRACE(c.type);
        if (c.type == KrtPresentation::kText)
            c.columns[1].values = Texts({"north", "east", "south", "west"});
        PresPtr p = MakePresentation(c.type, c.columns);
        const int32_t before = steps();
        // The first kind's make creates the map's "Pres_Layer".
        const OBJHANDLE layerBefore = presLayer();
        // No presentation layer exists before the first make, and later kinds find the one already
        // there. The undo check below depends on it: only for the first kind does undoing bring
        // the layer back to 0.
        EXPECT_EQ(layerBefore != 0, !handles.empty());
        const OBJHANDLE d = Add(p.get());
        ASSERT_NE(d, 0u);
        handles.push_back(double(d));
        EXPECT_EQ(p->hObject, d);
        // The engine's id is the library type plus 0x400, so a pie chart, type 4, is stored as
        // 0x404.
        EXPECT_EQ(P_GetId(kernel(), d), uint16_t(c.type + 0x400));
        EXPECT_TRUE(listed(d));
        EXPECT_GT(made(d), 0u);
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(lastStep(), 7);
        EXPECT_EQ(AutomationObjectType(p.get()), 8);
        EXPECT_EQ(AutomationObjectHandle(p.get()), d);
        EXPECT_EQ(C_Count(kernel(), d),
                  c.type == KrtPresentation::kPieChart || c.type == KrtPresentation::kText ? 2 : 1)
            << "one engine column per data column";

        // The step is the presentation, whole: undone it is gone with its
        // objects and the layer its make created, redone it is back.
        const std::vector<OBJHANDLE> objectsMade = PresReferenced(kernel(), d, REF_PRES_RESULT);
        // The layer and the object handles are noted before the undo, since the references that
        // lead to the objects cannot be followed once the descriptor is gone.
        const OBJHANDLE layer = presLayer();
        ASSERT_NE(layer, 0u);
        // The drawing thread is stopped before undo and redo take objects out of the kernel and
        // put them back.
        ctl->StopDrawingThread();
        ASSERT_NE(Undo_Undo(kernel()), 0);
        EXPECT_FALSE(IsOBJectInDocument(kernel(), d));
        for (OBJHANDLE o : objectsMade)
            EXPECT_FALSE(IsOBJectInDocument(kernel(), o));
        EXPECT_EQ(presLayer(), layerBefore);
        ASSERT_NE(Undo_Redo(kernel()), 0);
        EXPECT_TRUE(listed(d));
        EXPECT_EQ(made(d), objectsMade.size());
        EXPECT_EQ(presLayer(), layer);
    }
    // One event for each Add, in the order made. The undos and redos in between must have added
    // none, or the lists would differ in length.
    EXPECT_EQ(AddEvents(), handles);
}

TEST_F(PresentationBridge, SettingsGoIntoTheBlocksAndReadBack)
{
    // Dot density.
    PresPtr dots = MakePresentation(KrtPresentation::kDotDensity, {Ids(), Data("Pop", {10, 20, 30, 40})});
    // Becomes flag 2 in the dots block. A presentation that leaves it alone is stored with flag 1,
    // as the write-back test expects.
    dots->dotInUnits = true;
    dots->colour = RGB(200, 0, 0);
    dots->dotSize = 3;
    dots->dotValue = 2.5;
    const OBJHANDLE dd = Add(dots.get());
    ASSERT_NE(dd, 0u);
    DotDensityBlock db{};
    ASSERT_TRUE(PresBlockRead(kernel(), dd, PRES_DOTS, &db));
    EXPECT_EQ(db.flags, 2);
    EXPECT_EQ(db.colour, RGB(200, 0, 0));
    EXPECT_EQ(db.dotSize, 3);
    EXPECT_EQ(db.valuePerDot, 2.5);

    // Pie chart, with a face longer than its field.
    const std::string longFace(40, 'F');
    PresPtr pie =
        MakePresentation(KrtPresentation::kPieChart,
                         {Ids(),
                          {"Men", KrtColumn::kData, Numbers({1, 2, 3, 4}), "", "", RGB(1, 2, 3), 0.25},
                          {"Women", KrtColumn::kData, Numbers({4, 3, 2, 1}), "Data", "", RGB(4, 5, 6), 0.5}});
    // The pie keeps its limits as they are, fractions included, unlike the symbols below, whose
    // limits are cut to whole numbers.
    pie->minimum = 0.2;
    pie->maximum = 0.6;
    // Size, face, style and character set, in that order. The face has 40 letters and a LOGFONT
    // face 32 places, one of them for the closing zero, so 31 letters are left.
    pie->font = {12, longFace, 0, 161};
    pie->colour = RGB(9, 9, 9);
    const OBJHANDLE pd = Add(pie.get());
    ASSERT_NE(pd, 0u);
    PieBlock pb{};
    ASSERT_TRUE(PresBlockRead(kernel(), pd, PRES_PIE, &pb));
    EXPECT_EQ(pb.rHi, 0.6);
    EXPECT_EQ(pb.rLo, 0.2);
    EXPECT_EQ(pb.labelFont.lfHeight, 12);
    EXPECT_EQ(pb.labelFont.lfCharSet, 161);
    EXPECT_EQ(std::string(pb.labelFont.lfFaceName), std::string(31, 'F')) << "cut to its field";
    EXPECT_EQ(pb.labelColour, RGB(9, 9, 9));
    PieColumnStyle style{};
    // Colour and offset belong to the column and not to the pie, so they are read from the data
    // kept at the column's own object.
    ASSERT_TRUE(PresDataRead(kernel(), FindColName(kernel(), pd, "Women"), CLASS_PRESDESCRCOL, 0, &style,
                             sizeof style));
    EXPECT_EQ(style.colour, RGB(4, 5, 6));
    EXPECT_EQ(style.explode, 0.5);

    // Scaled symbols.
    PresPtr symbols = MakePresentation(KrtPresentation::kSymbols, {Ids(), Data("Pop", {10, 20, 30, 40})});
    symbols->font.face = "Liberation Sans";
    symbols->symbol = 'Q';
    // Sizes are kept as integers by dropping the fraction: 6.9 is stored as 6, not rounded to 7,
    // and 30.2 as 30. The read-back below expects 6 and 30, so the fractions do not return.
    symbols->minimum = 6.9;
    symbols->maximum = 30.2;
    symbols->colour = RGB(0, 0, 200);
    const OBJHANDLE sd = Add(symbols.get());
    ASSERT_NE(sd, 0u);
    SymbolsBlock sb{};
    ASSERT_TRUE(PresBlockRead(kernel(), sd, PRES_SYMBOLS, &sb));
    EXPECT_STREQ(sb.faceName, "Liberation Sans");
    EXPECT_EQ(sb.symbol, 'Q');
    EXPECT_EQ(sb.sizeMin, 6);
    EXPECT_EQ(sb.sizeMax, 30);
    EXPECT_EQ(sb.colour, RGB(0, 0, 200));
    EXPECT_EQ(sb.flags & SYMBOLS_GEOCODING, 0);

    // Texts: each column's font; style 6 makes bold italic.
    PresPtr texts = MakePresentation(KrtPresentation::kText, {Ids(),
                                                              {"Pop",
                                                               KrtColumn::kData,
                                                               Numbers({10, 20, 30, 40}),
                                                               "",
                                                               "",
                                                               RGB(0, 120, 0),
                                                               0,
                                                               {14, "Liberation Serif", 6, 0}}});
    const OBJHANDLE td = Add(texts.get());
    ASSERT_NE(td, 0u);
    TextsColumnFont tf{};
    // Engine columns are counted without the identifier column, so index 0 is Pop.
    ASSERT_TRUE(TextsColumnFontRead(kernel(), C_GetNth(kernel(), td, 0), &tf));
    EXPECT_EQ(tf.colour, RGB(0, 120, 0));
    EXPECT_STREQ(tf.font.lfFaceName, "Liberation Serif");
    EXPECT_EQ(tf.font.lfHeight, 14);
    EXPECT_EQ(tf.font.lfWeight, FW_BOLD);
    // The italic member of a LOGFONT is a byte in which any nonzero value means italic. The engine
    // stores 255, so a comparison with 1 would fail here.
    EXPECT_EQ(tf.font.lfItalic, 255);

    // Read back: the settings the blocks keep, an "ID" column before the
    // engine's columns, which read "Data".
    struct Back {
        OBJHANDLE d;
        int32_t type;
        int32_t colour;
        double minimum, maximum;
        std::vector<std::string> columns;
    };
    // This test sets no limits on the dots and the texts, and they read back as 0 and 100. The
    // texts show colour 0 because their colour was set on the column, where it is checked further
    // down.
    const Back backs[] = {
        {dd, 2, int32_t(RGB(200, 0, 0)), 0, 100, {"ID", "Pop"}},
        {pd, 4, int32_t(RGB(9, 9, 9)), 0.2, 0.6, {"ID", "Men", "Women"}},
        {sd, 5, int32_t(RGB(0, 0, 200)), 6, 30, {"ID", "Pop"}},
        {td, 6, 0, 0, 100, {"ID", "Pop"}},
    };
    for (const Back &b : backs) {
        SCOPED_TRACE(b.type);
        ComPtr<KrtPresentation> r = ReadBack(b.d);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->type, b.type);
        EXPECT_EQ(r->hObject, b.d);
        EXPECT_EQ(r->name, "P");
        EXPECT_EQ(r->colour, b.colour);
        EXPECT_EQ(r->minimum, b.minimum);
        EXPECT_EQ(r->maximum, b.maximum);
        std::vector<std::string> names;
        // The read puts the identifier column in front, as the engine's own columns hold data
        // only. Each data column comes back naming "Data" as its application, even where it was
        // made with none.
        for (int32_t i = 0; i < r->columns().Count(); ++i) {
            const KrtColumn &c = *r->columns().At(i);
            names.push_back(c.name);
            EXPECT_EQ(c.type, i == 0 ? KrtColumn::kIdentifier : KrtColumn::kData);
            EXPECT_EQ(c.linkApplication, i == 0 ? "" : "Data");
        }
        EXPECT_EQ(names, b.columns);
    }
    ComPtr<KrtPresentation> dotsBack = ReadBack(dd);
    EXPECT_EQ(dotsBack->dotSize, 3);
    EXPECT_EQ(dotsBack->dotValue, 2.5);
    EXPECT_TRUE(dotsBack->dotInUnits);
    ComPtr<KrtPresentation> pieBack = ReadBack(pd);
    EXPECT_EQ(pieBack->font.face, std::string(31, 'F'));
    EXPECT_EQ(pieBack->font.size, 12);
    EXPECT_EQ(pieBack->font.charSet, 161);
    // Women is At(2), since the identifier column is At(0) and Men is At(1).
    EXPECT_EQ(pieBack->columns().At(2)->colour, int32_t(RGB(4, 5, 6)));
    EXPECT_EQ(pieBack->columns().At(2)->offset, 0.5);
    ComPtr<KrtPresentation> symbolsBack = ReadBack(sd);
    EXPECT_EQ(symbolsBack->symbol, 'Q');
    EXPECT_EQ(symbolsBack->font.face, "Liberation Sans");
    ComPtr<KrtPresentation> textsBack = ReadBack(td);
    EXPECT_EQ(textsBack->columns().At(1)->colour, int32_t(RGB(0, 120, 0)));
    EXPECT_EQ(textsBack->columns().At(1)->font.face, "Liberation Serif");
    EXPECT_EQ(textsBack->columns().At(1)->font.size, 14);
}

// Written back: the blocks take the new settings without an undo step of
// their own, and a grid recomputes its cells at the new columns and rows.
TEST_F(PresentationBridge, WritingBackChangesTheBlocksAndRecomputesAGrid)
{
    PresPtr dots = MakePresentation(KrtPresentation::kDotDensity, {Ids(), Data("Pop", {10, 20, 30, 40})});
    const OBJHANDLE dd = Add(dots.get());
    ASSERT_NE(dd, 0u);
    PresPtr grid = MakePresentation(KrtPresentation::kGrid, GridColumns());
    const OBJHANDLE gd = Add(grid.get());
    ASSERT_NE(gd, 0u);
    GridTypeBlock before{};
    ASSERT_TRUE(GridBlockRead(kernel(), gd, &before));
    EXPECT_GT(before.columns, 0);
    ComPtr<KrtPresentation> gridBack = ReadBack(gd);
    // For a grid, minimum and maximum carry the number of cell columns and rows, not limits of the
    // data.
    EXPECT_EQ(gridBack->minimum, before.columns);
    EXPECT_EQ(gridBack->maximum, before.rows);
    // Three columns went in, but X and Y only place the samples; Z alone became an engine column.
    EXPECT_EQ(gridBack->columns().Count(), 2) << "an ID column and the one engine column";

    const int32_t stepsBefore = steps();
    // Cleared so that the flag checked after the two write-backs can only come from them.
    ctl->wndRes()->flags &= uint16_t(~WNDRES_MODIFIED);
    dots->colour = RGB(0, 0, 255);
    dots->dotValue = 5;
    // The object finds its descriptor through hObject, which Add filled in, and the update answers
    // with that handle.
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, dots.get()), dd);
    DotDensityBlock db{};
    ASSERT_TRUE(PresBlockRead(kernel(), dd, PRES_DOTS, &db));
    EXPECT_EQ(db.colour, RGB(0, 0, 255));
    EXPECT_EQ(db.valuePerDot, 5.0);
    EXPECT_EQ(db.flags, 1);

    grid->minimum = before.columns + 3;
    grid->maximum = before.rows + 2;
    grid->gridMethod = GRID_METHOD_KRIGING;
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, grid.get()), gd);
    GridTypeBlock after{};
    ASSERT_TRUE(GridBlockRead(kernel(), gd, &after));
    EXPECT_EQ(after.columns, before.columns + 3);
    EXPECT_EQ(after.rows, before.rows + 2);
    EXPECT_EQ(after.method, GRID_METHOD_KRIGING);
    std::vector<double> values;
    // The stored values must number columns times rows of the new size. Had only the header
    // changed, the old count would remain.
    ASSERT_TRUE(GridStoredValues(kernel(), gd, &values, nullptr));
    EXPECT_EQ(values.size(), size_t(after.columns) * size_t(after.rows)) << "recomputed at the new size";
    EXPECT_EQ(steps(), stepsBefore);
    EXPECT_TRUE(ctl->wndRes()->flags & WNDRES_MODIFIED);

    // Counts the grid cannot hold, or none, leave its size.
    for (auto [columns, rows] : {std::pair{0.0, 0.0}, std::pair{-4.0, 5.0}, std::pair{1e9, 1e9}}) {
        // Zero, negative and huge counts are tried in turn. In the pair -4 and 5 the row count is
        // a plain positive number, yet neither count is taken.
        grid->minimum = columns;
        grid->maximum = rows;
        EXPECT_EQ(KrtObjectUpdateEngine(*ctl, grid.get()), gd);
        GridTypeBlock kept{};
        ASSERT_TRUE(GridBlockRead(kernel(), gd, &kept));
        EXPECT_EQ(kept.columns, after.columns) << columns;
        EXPECT_EQ(kept.rows, after.rows) << rows;
    }

    // Through KrtObject.Presentation: read, changed, written back.
    HRESULT hr = S_OK;
    const Variant item = CallByName(objects.get(), "Item", DISPATCH_PROPERTYGET,
                                    std::vector<Variant>{VariantFromLong(int32_t(dd))}, &hr);
    ASSERT_EQ(item.vt, VT_DISPATCH);
    const Variant read = CallByName(item.pdispVal, "Presentation", DISPATCH_PROPERTYGET, {}, &hr);
    ASSERT_EQ(read.vt, VT_DISPATCH);
    // copy points to the very object that read holds, so changing it and putting read back sends
    // the change. The pointer is borrowed and lasts only as long as read does.
    KrtPresentation *copy = LibraryObjectAs<KrtPresentation>(read.pdispVal);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->colour, int32_t(RGB(0, 0, 255)));
    copy->dotSize = 4;
    EXPECT_EQ(PutByName(item.pdispVal, "Presentation", read), S_OK);
    ASSERT_TRUE(PresBlockRead(kernel(), dd, PRES_DOTS, &db));
    EXPECT_EQ(db.dotSize, 4);
    const Variant legend = CallByName(item.pdispVal, "Legend", DISPATCH_PROPERTYGET, {}, &hr);
    EXPECT_TRUE(LibraryObjectAs<KrtPresentation>(legend.pdispVal))
        << "the object's own class, whatever asked";
}

// A presentation written back as it stands, or its read-back copy, leaves
// the map unmodified and repaints nothing; a changed setting marks it.
TEST_F(PresentationBridge, WritingBackUnchangedLeavesTheMapUnmodified)
{
    // Both the object as made and a copy read from the engine are written back. The two differ in
    // form, the copy's data columns naming "Data" where the original names nothing, and still
    // neither may count as a change.
    for (KindCase &k : EachKind()) {
        if (k.type == KrtPresentation::kGrid)
            continue; // a grid is computed again from its data
        if (k.type == KrtPresentation::kText)
            k.columns[1].values = Texts({"north", "east", "south", "west"});
        PresPtr p = MakePresentation(k.type, k.columns);
        const OBJHANDLE d = Add(p.get());
        ASSERT_NE(d, 0u) << k.type;
        ComPtr<KrtPresentation> back = ReadBack(d);
        ASSERT_TRUE(back) << k.type;
        for (KrtPresentation *same : {p.get(), back.get()}) {
            // Cleared in each turn, as making the presentation would otherwise leave the flag set
            // and hide what the write-back does.
            ctl->wndRes()->flags &= uint16_t(~WNDRES_MODIFIED);
            EXPECT_EQ(KrtObjectUpdateEngine(*ctl, same), d) << k.type;
            EXPECT_FALSE(ctl->wndRes()->flags & WNDRES_MODIFIED)
                << k.type << (same == p.get() ? " as made" : " read back");
        }
        if (k.type == KrtPresentation::kRanges)
            continue; // without a named range set nothing of it is written
        // The text kind has its colours on the columns, so geocoding is the setting of the
        // presentation as a whole that is changed here.
        if (k.type == KrtPresentation::kText)
            p->geocoding = !p->geocoding;
        else
            p->colour = int32_t(RGB(1, 2, 3));
        EXPECT_EQ(KrtObjectUpdateEngine(*ctl, p.get()), d) << k.type;
        EXPECT_TRUE(ctl->wndRes()->flags & WNDRES_MODIFIED) << k.type;
    }
}

// A grid that the written-back settings send into a computation that fails
// goes; the control shows the engine's report over the map once, and a
// recomputation that works shows nothing.
TEST_F(PresentationBridge, AGridThatCannotBeRecomputedShowsWhyOverTheMap)
{
    PresPtr grid = MakePresentation(KrtPresentation::kGrid, GridColumns());
    const OBJHANDLE gd = Add(grid.get());
    ASSERT_NE(gd, 0u);
    std::vector<HWND> owners;
    // Takes the place of the fixture's hook to note the owner window and check the box type too.
    // It captures owners by reference, so the fixture's hook is put back within the test.
    const MessageBoxHook fixture = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        boxes.push_back(r.text);
        owners.push_back(r.owner);
        EXPECT_EQ(r.type, UINT(MB_OK | MB_ICONSTOP));
        return IDOK;
    });
    boxes.clear();
    grid->gridMethod = GRID_METHOD_KRIGING;
    // With all nine samples the kriging works. This run shows that a good recomputation stays
    // silent and keeps the grid, so the box further down belongs to the failure alone.
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, grid.get()), gd);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(listed(gd));
    // Kriging over one sample cannot be computed.
    GridEngine *e = GridEngineFind(hwnd(), gd);
    ASSERT_NE(e, nullptr);
    // Cuts the engine's own list of samples and leaves the nine rows of the presentation alone, so
    // the failure arises in the computation and not in the reading of the columns.
    e->samples.resize(1);
    e->recompute = 1;
    // The handle comes back even though the computation fails and the grid is removed. The result
    // alone does not tell a caller; the box and listed() do.
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, grid.get()), gd);
    SetMessageBoxHook(fixture);
    ASSERT_EQ(boxes.size(), 1u);
    // The wording is the engine's own and is matched exactly as spelled there, so a change to that
    // text has to be made here as well.
    EXPECT_NE(boxes[0].find("Couldnot Inverse Matrix"), std::string::npos) << boxes[0];
    EXPECT_EQ(owners, std::vector<HWND>{hwnd()});
    EXPECT_FALSE(listed(gd));
}

// The keys of the columns: an identifier or X column's values, or the
// spreadsheet column its item names; columns of other applications stay
// unfilled.
TEST_F(PresentationBridge, ColumnsAreKeyedAndFilledByTheirLinks)
{
    PresPtr p = MakePresentation(
        KrtPresentation::kPieChart,
        {Ids(), Data("Men", {1, 2, 3, 4}), {"Other", KrtColumn::kData, Numbers({1, 1, 1, 1}), "Lotus"}});
    const OBJHANDLE d = Add(p.get());
    ASSERT_NE(d, 0u);
    const PresColumnRecord men = ColumnRecord(d, "Men");
    EXPECT_EQ(men.linkType, LINK_VARIANT);
    EXPECT_EQ(men.link, p->columns().At(1)->dataSet().ValueArrayId());
    // With a variant link, keyColumn holds the id of the identifiers' value array; with a
    // spreadsheet link, further down, the same field holds a column index counted from 0. linkType
    // says which reading applies.
    EXPECT_EQ(uint32_t(men.keyColumn), p->columns().At(0)->dataSet().ValueArrayId());
    EXPECT_STREQ(men.topic, "Data");
    const PresColumnRecord other = ColumnRecord(d, "Other");
    EXPECT_EQ(other.link, 0u);
    EXPECT_EQ(other.topic[0], '\0') << "never filled";

    // A spreadsheet on the tests' server: the identifiers in columns 2 and
    // 12, the values in column 3. Column numbers take all the digits of the
    // item, less one; an item without digits leaves its column unfilled.
    QTemporaryFile cells;
    ASSERT_TRUE(cells.open());
    // Each line is x, the id, 14 (the id's length of 2 times 7), the numbers 4 to 11 and the id
    // again, which puts the second id in column 12.
    for (const char *id : {"A1", "A2", "A3", "A4"})
        cells.write((std::string("x\t") + id + "\t" + std::to_string(std::strlen(id) * 7) +
                     "\t4\t5\t6\t7\t8\t9\t10\t11\t" + id + "\r\n")
                        .c_str());
    // Closed before the server is set up, so that all lines have been written out when it reads
    // the file. The file itself stays until cells goes out of scope.
    cells.close();
    DdeTestServer::Options options;
    options.cells = cells.fileName().toStdString();
    DdeTestServer server(options);
    // The server's service folder is this test's only.
    struct UnsetAtEnd {
        // An environment variable belongs to the whole process and would carry over into later
        // tests. Clearing it in a destructor also covers an ASSERT that leaves the test early.
        ~UnsetAtEnd() { unsetenv("MAP_DDE_DIR"); }
    } unsetAtEnd;
    ASSERT_TRUE(server.Ready());
    struct Case {
        const char *idItem;
        int32_t key;
    };
    // C12 must give 11; a reading that stopped after the first digit would give 0. C2 gives 1 and
    // the values' C3 gives 2. Both key columns hold the same ids, so either way all four squares
    // are found.
    for (const Case &c : {Case{"C12", 11}, Case{"C2", 1}}) {
        SCOPED_TRACE(c.idItem);
        auto sheet = MakePresentation(KrtPresentation::kPieChart,
                                      {{"ID", KrtColumn::kIdentifier, {}, "Excel", c.idItem},
                                       {"V", KrtColumn::kData, {}, "Excel", "C3"},
                                       {"W", KrtColumn::kData, {}, "Excel", "Cx"}});
        // All three columns name the same topic, so the third stays unfilled because of its item
        // alone.
        for (int32_t i = 0; i < 3; ++i)
            sheet->columns().At(i)->linkTopic = options.topic;
        const OBJHANDLE descr = Add(sheet.get());
        ASSERT_NE(descr, 0u);
        EXPECT_EQ(made(descr), 4u) << "every square found by its identifier";
        const PresColumnRecord v = ColumnRecord(descr, "V");
        EXPECT_EQ(v.linkType, LINK_DDE);
        EXPECT_EQ(v.keyColumn, c.key);
        EXPECT_EQ(v.valueColumn, 2);
        // The link field is for value arrays, so a spreadsheet column leaves it 0 and is served
        // through its conversation instead.
        EXPECT_EQ(v.link, 0u);
        EXPECT_EQ(std::string(v.topic), options.topic);
        const PresColumnRecord w = ColumnRecord(descr, "W");
        EXPECT_EQ(w.topic[0], '\0') << "never filled";
        // Removed through the collection, it ends its conversation.
        ASSERT_TRUE(PresConversationServes(v.conversation, kernel(), descr));
        // The conversation was seen to serve this descriptor just before, so its end, checked on
        // the client's side and in the server's log, can be put down to the removal.
        HRESULT hr = S_OK;
        CallByName(objects.get(), "Remove", DISPATCH_METHOD,
                   std::vector<Variant>{VariantFromLong(int32_t(descr))}, &hr);
        EXPECT_FALSE(DdeConversationTopic(v.conversation, nullptr));
        EXPECT_TRUE(server.WaitLine("closed"));
    }
}

// Two data columns of one name (the default "NoName" left to both) and a
// name longer than the engine keeps each fill and style a column of their
// own, as made and as written back.
TEST_F(PresentationBridge, ColumnsOfOneNameOrALongNameEachHaveTheirOwn)
{
    const std::string longName(150, 'L');
    PresPtr p = MakePresentation(
        KrtPresentation::kPieChart,
        {Ids(), ColumnSpec("NoName", KrtColumn::kData, Numbers({1, 2, 3, 4}), "", "", int32_t(RGB(10, 0, 0))),
         ColumnSpec("NoName", KrtColumn::kData, Numbers({4, 3, 2, 1}), "", "", int32_t(RGB(20, 0, 0))),
         ColumnSpec(longName, KrtColumn::kData, Numbers({5, 5, 5, 5}), "", "", int32_t(RGB(30, 0, 0)))});
    const OBJHANDLE d = Add(p.get());
    ASSERT_NE(d, 0u);
    ASSERT_EQ(C_Count(kernel(), d), 3);
    // Columns are reached by index because two of them share a name. Green comes before red in the
    // parameters, and column i must hold i + 1 times each: with red 10 the third column is RGB(30,
    // 0, 0).
    auto expectColumns = [&](int green, int red) {
        for (int32_t i = 0; i < 3; ++i) {
            const OBJHANDLE column = C_GetNth(kernel(), d, i);
            PresColumnRecord r{};
            ASSERT_TRUE(PresColumnRead(kernel(), column, &r)) << i;
            EXPECT_EQ(r.linkType, LINK_VARIANT) << i;
            // Each engine column must point to the value array of its own library column. Two
            // columns merged by name would show one id twice.
            EXPECT_EQ(r.link, p->columns().At(i + 1)->dataSet().ValueArrayId()) << i;
            PieColumnStyle style{};
            ASSERT_TRUE(PresDataRead(kernel(), column, CLASS_PRESDESCRCOL, 0, &style, sizeof style)) << i;
            EXPECT_EQ(style.colour, COLORREF(RGB(red * (i + 1), green * (i + 1), 0))) << i;
        }
    };
    expectColumns(0, 10);
    // The colours move from red to green, so a column the write-back skipped would still show its
    // red.
    for (int32_t i = 1; i <= 3; ++i)
        p->columns().At(i)->colour = int32_t(RGB(0, 10 * i, 0));
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, p.get()), d);
    expectColumns(10, 0);
}

// What cannot be made makes nothing: no descriptor, no step, 0 from Add
// (whose event still comes), hObject left 0; other objects of the library
// are no presentations; odd settings are drawn or not, never a crash.
// A pie of more columns than a pie has slices: the engine reports it, the
// control shows the box once over the map and makes nothing.
TEST_F(PresentationBridge, APieOfTooManyColumnsShowsWhyAndMakesNothing)
{
    std::vector<ColumnSpec> columns{Ids()};
    for (int i = 0; i < 33; ++i)
        columns.push_back(Data("C", {1, 2, 3, 4}));
    PresPtr p = MakePresentation(KrtPresentation::kPieChart, columns);
    const int32_t before = steps();
    // Emptied so that the comparison at the end proves exactly one box with exactly that text.
    boxes.clear();
    EXPECT_EQ(Add(p.get()), 0u);
    EXPECT_EQ(p->hObject, 0u);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(boxes, std::vector<std::string>{kPieTooManyColumns});
}

TEST_F(PresentationBridge, BadPresentationsMakeNothingAndOddSettingsDrawSafely)
{
    const OBJHANDLE list = GetRootOBJect(hwnd(), CLASS_PRESLIST);
    struct Case {
        const char *what;
        // Builds the presentation when its turn comes, so each case starts from a new object that
        // no earlier Add has touched.
        std::function<PresPtr()> make;
    };
    const Case cases[] = {
        // Added unchanged: a ranges presentation "NoName" without columns has
        // nothing to classify.
        {"unchanged", [] { return PresPtr::Adopt(new KrtPresentation); }},
        {"type 0",
         [] {
             return MakePresentation(0, {Ids(), Data("Pop", {1, 2, 3, 4})});
         }},
        {"type 1",
         [] {
             return MakePresentation(1, {Ids(), Data("Pop", {1, 2, 3, 4})});
         }},
        {"type 8",
         [] {
             return MakePresentation(8, {Ids(), Data("Pop", {1, 2, 3, 4})});
         }},
        {"type -3",
         [] {
             return MakePresentation(-3, {Ids(), Data("Pop", {1, 2, 3, 4})});
         }},
        {"unknown application only",
         [] {
             return MakePresentation(KrtPresentation::kSymbols,
                                     {Ids(), {"Pop", KrtColumn::kData, Numbers({1, 2}), "Lotus"}});
         }},
        {"identifiers of no object",
         [] {
             return MakePresentation(
                 KrtPresentation::kPieChart,
                 {{"ID", KrtColumn::kIdentifier, Texts({"Z1", "Z2"})}, Data("Pop", {1, 2})});
         }},
        {"no data column", [] { return MakePresentation(KrtPresentation::kDotDensity, {Ids()}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PresPtr p = c.make();
        const int32_t before = steps();
        // Counted before and after the Add: a descriptor left in the list by a failed make would
        // show here even though the result is 0.
        const uint32_t presentations = GetNumberOfReferencesFrom(kernel(), list, REF_PRES_DESCR);
        // Without this the events of earlier cases would enter the comparison, which expects the
        // single 0 of this Add.
        sink->events.clear();
        EXPECT_EQ(Add(p.get()), 0u);
        EXPECT_EQ(p->hObject, 0u);
        EXPECT_EQ(steps(), before);
        EXPECT_EQ(GetNumberOfReferencesFrom(kernel(), list, REF_PRES_DESCR), presentations);
        EXPECT_EQ(AddEvents(), std::vector<double>{0.0});
    }
    // Other classes of the library, and nothing at all.
    auto column = ComPtr<KrtColumn>::Adopt(new KrtColumn);
    auto data = ComPtr<KrtDataSet>::Adopt(new KrtDataSet);
    // A column and a data set are dispatch objects as well and get as far as Add, which must
    // refuse them by class. The engine functions are then called directly with the wrong class and
    // must answer 0 by themselves.
    EXPECT_EQ(Add(column.get()), 0u);
    EXPECT_EQ(Add(data.get()), 0u);
    EXPECT_EQ(KrtObjectFromAutomation(*ctl, nullptr), 0u);
    EXPECT_EQ(CreateEnginePresentation(*ctl, column.get()), 0u);
    EXPECT_EQ(UpdateEnginePresentation(*ctl, data.get()), 0u);
    PresPtr unbound = MakePresentation(KrtPresentation::kRanges, {});
    EXPECT_EQ(UpdateEnginePresentation(*ctl, unbound.get()), 0u) << "names no descriptor";
    EXPECT_EQ(ReadEnginePresentation(*ctl, 0), nullptr);
    // The refusals above are silent, unlike the pie of too many columns, which shows a box.
    EXPECT_TRUE(boxes.empty());

    // Odd settings and a long name: made, and drawn safely.
    const std::string longName(200, 'N');
    struct Odd {
        const char *what;
        std::function<void(KrtPresentation &)> set;
    };
    // Each entry changes one aspect of an otherwise good dot presentation, so a failure points
    // straight to it.
    const Odd odds[] = {
        {"DotValue 0", [](KrtPresentation &p) { p.dotValue = 0; }},
        {"DotValue -1", [](KrtPresentation &p) { p.dotValue = -1; }},
        {"DotSize -1", [](KrtPresentation &p) { p.dotSize = -1; }},
        {"long name", [&](KrtPresentation &p) { p.name = longName; }},
        {"empty names",
         [](KrtPresentation &p) {
             p.name.clear();
             p.columns().At(1)->name.clear();
         }},
    };
    for (const Odd &o : odds) {
        SCOPED_TRACE(o.what);
        PresPtr p = MakePresentation(KrtPresentation::kDotDensity, {Ids(), Data("Pop", {10, 20, 30, 40})});
        o.set(*p.get());
        const OBJHANDLE d = Add(p.get());
        ASSERT_NE(d, 0u);
        // The buffer is larger than any name the engine keeps, so a cut seen here is that of the
        // stored name: 200 letters come back as 127, and the empty name stays empty.
        char name[256] = {};
        P_GetName(kernel(), d, name, sizeof name);
        EXPECT_EQ(std::string(name), p->name.substr(0, 127));
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // The context draws into picture, so picture has to outlive it. It is deleted before
        // picture goes at the end of the turn.
        const HDC dc = CreateImageDC(&picture);
        RECT client{0, 0, 400, 300};
        EXPECT_NE(OnDstrPaint(ctl->wndRes(), dc, &client, 0), -1);
        DeleteDC(dc);
    }

    // A presentation whose objects are gone reads its columns as no data.
    PresPtr released = MakePresentation(KrtPresentation::kSymbols, {Ids(), Data("Pop", {10, 20, 30, 40})});
    const OBJHANDLE d = Add(released.get());
    ASSERT_NE(d, 0u);
    // The id is noted while the column exists. Once the presentation is released its value array
    // goes too, and asking for this id must give null.
    const uint32_t id = released->columns().At(1)->dataSet().ValueArrayId();
    released = PresPtr();
    int32_t rows = 0;
    EXPECT_EQ(ReadVariantColumn(id, &rows), nullptr);
    ctl->StopDrawingThread();
    // Bringing the presentation up to date without its source finds no rows, yet the descriptor
    // must stay in the document.
    ActualizePresentation(hwnd(), d);
    EXPECT_TRUE(IsOBJectInDocument(kernel(), d));
}

// A ranges presentation takes its classes from the attribute set its
// AttributeName names; read back it has its name and no AttributeName.
TEST_F(PresentationBridge, RangesTakeTheirNamedAttributeSet)
{
    // A named object, so that the folder lasts to the end of the test; the sets written below must
    // still be found by the write-backs.
    const TempAttributeFolder folder;
    RangeSet set;
    set.record.type = PRES_RANGES;
    std::strcpy(set.record.name, "Three");
    set.header.decimals = 1;
    set.header.from = 0;
    set.header.to = 60;
    // Three classes side by side cover the 0 to 60 of the header. Of the data, 10 falls into low,
    // 30 into mid and both 50s into high.
    set.intervals = {{0, 20, RGB(255, 0, 0), kHatchSolid, "low", 0},
                     {20, 40, RGB(0, 255, 0), kHatchSolid, "mid", 0},
                     {40, 60, RGB(0, 0, 255), kHatchSolid, "high", 0}};
    std::string message;
    ASSERT_TRUE(AttrSetsWriteFile({set}, "", &message)) << message;
    PresPtr p = MakePresentation(KrtPresentation::kRanges, {Ids(), Data("Pop", {10, 30, 50, 50})}, "Classes");
    // The set is looked for by this name when the presentation is made, so the file has to be
    // written first.
    p->attributeName = "Three";
    const OBJHANDLE d = Add(p.get());
    ASSERT_NE(d, 0u);
    RangeHeader h{};
    std::vector<RangeInterval> intervals;
    ASSERT_TRUE(RangeBlockRead(kernel(), d, &h, &intervals));
    ASSERT_EQ(intervals.size(), 3u);
    EXPECT_STREQ(intervals[2].legend, "high");
    ComPtr<KrtPresentation> back = ReadBack(d);
    EXPECT_EQ(back->name, "Classes");
    EXPECT_EQ(back->attributeName, "");

    // Written back naming a set the file lacks, it keeps its classes and
    // the map has no change to save; naming another set, it takes that
    // set's classes as a change.
    RangeSet two = set;
    std::strcpy(two.record.name, "Two");
    // Two keeps low and mid only, so the number of intervals tells which set is in force: 3 for
    // Three and 2 for Two.
    two.intervals.pop_back();
    ASSERT_TRUE(AttrSetsWriteFile({set, two}, "", &message)) << message;
    for (const auto &[name, count, modified] :
         {std::tuple{"Four", size_t(3), false}, std::tuple{"Two", size_t(2), true}}) {
        // The order of the names matters. Four is tried while the three classes are in place and
        // must leave them, then Two replaces them, and the last write-back of the test repeats Two
        // against its own classes.
        p->attributeName = name;
        ctl->wndRes()->flags &= uint16_t(~WNDRES_MODIFIED);
        EXPECT_EQ(KrtObjectUpdateEngine(*ctl, p.get()), d) << name;
        EXPECT_EQ((ctl->wndRes()->flags & WNDRES_MODIFIED) != 0, modified) << name;
        ASSERT_TRUE(RangeBlockRead(kernel(), d, &h, &intervals));
        EXPECT_EQ(intervals.size(), count) << name;
    }
    // The set it has, named again, changes nothing either.
    ctl->wndRes()->flags &= uint16_t(~WNDRES_MODIFIED);
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, p.get()), d);
    EXPECT_FALSE(ctl->wndRes()->flags & WNDRES_MODIFIED);
}

// A presentation removed through the collection goes with its objects and
// its legends, without an undo step of the bridge's own; the map draws
// throughout.
TEST_F(PresentationBridge, RemovingAPresentationTakesItsObjectsAndLegends)
{
    // Tells whether a paint went through, -1 being its failure result. Only that result is looked
    // at, so the picture is neither filled beforehand nor examined.
    auto paints = [&] {
        QImage picture(400, 300, QImage::Format_RGB32);
        const HDC dc = CreateImageDC(&picture);
        RECT client{0, 0, 400, 300};
        const long drawn = OnDstrPaint(ctl->wndRes(), dc, &client, 0);
        DeleteDC(dc);
        return drawn != -1;
    };
    // A grid is tried besides the ranges because it has a GridEngine next to its descriptor, so
    // there is more to clear away when it is removed.
    for (int32_t kind : {KrtPresentation::kRanges, KrtPresentation::kGrid}) {
        SCOPED_TRACE(kind);
        PresPtr p = kind == KrtPresentation::kGrid
                        ? MakePresentation(kind, GridColumns())
                        : MakePresentation(kind, {Ids(), Data("Pop", {10, 20, 30, 40})});
        const OBJHANDLE d = Add(p.get());
        ASSERT_NE(d, 0u);
        auto legend = ComPtr<KrtLegend>::Adopt(new KrtLegend);
        // Ties the legend to the presentation by handle, so the presentation has to be added
        // first.
        legend->hPresentation = d;
        legend->y = 3000;
        const OBJHANDLE l = Add(legend.get());
        ASSERT_NE(l, 0u);
        EXPECT_EQ(lastStep(), 6);
        const std::vector<OBJHANDLE> objectsMade = PresReferenced(kernel(), d, REF_PRES_RESULT);
        // Counted after both the presentation and the legend were made, so a difference later on
        // is the removal's.
        const int32_t before = steps();
        HRESULT hr = S_OK;
        CallByName(objects.get(), "Remove", DISPATCH_METHOD,
                   std::vector<Variant>{VariantFromLong(int32_t(d))}, &hr);
        EXPECT_EQ(hr, S_OK);
        // Painted right after the removal, before anything else touches the map, which is when a
        // leftover reference to the descriptor would be followed.
        EXPECT_TRUE(paints());
        EXPECT_FALSE(IsOBJectInDocument(kernel(), d));
        EXPECT_FALSE(IsOBJectInDocument(kernel(), l)) << "its legend goes with it";
        for (OBJHANDLE o : objectsMade)
            EXPECT_FALSE(IsOBJectInDocument(kernel(), o));
        EXPECT_EQ(steps(), before);
    }
    // A new grid gets a computation of its own and draws.
    PresPtr again = MakePresentation(KrtPresentation::kGrid, GridColumns());
    const OBJHANDLE g = Add(again.get());
    ASSERT_NE(g, 0u);
    // Result objects for the new grid show that the removed one left nothing behind that keeps
    // another from being computed.
    EXPECT_GT(made(g), 0u);
    EXPECT_TRUE(paints());
}

// A legend written back outside a host's undo step leaves nothing for the
// next undo, which takes the legend's creation back; inside a host's step
// its change is part of that step.
TEST_F(PresentationBridge, LegendWriteBacksBelongToTheHostsStepOnly)
{
    PresPtr p = MakePresentation(KrtPresentation::kRanges, {Ids(), Data("Pop", {10, 20, 30, 40})});
    const OBJHANDLE d = Add(p.get());
    ASSERT_NE(d, 0u);
    auto legend = ComPtr<KrtLegend>::Adopt(new KrtLegend);
    legend->hPresentation = d;
    legend->title = "One";
    const OBJHANDLE l = Add(legend.get());
    ASSERT_NE(l, 0u);
    auto title = [&] {
        LegendRecord r{};
        return LegendRead(kernel(), l, &r) ? LegendTitle(r) : std::string("<none>");
    };
    const Variant undoRedo = Get("UndoRedo");
    ASSERT_EQ(undoRedo.vt, VT_DISPATCH);
    // Calls the host's undo object by name. BeginStep goes without an argument, while EndStep is
    // given the kind of the step.
    auto hostStep = [&](const char *name, std::vector<Variant> args) {
        HRESULT hr = S_OK;
        CallByName(undoRedo.pdispVal, name, DISPATCH_METHOD, args, &hr);
        EXPECT_EQ(hr, S_OK) << name;
    };
    // Two is written inside the host's step and Three after it has ended. The first undo must
    // therefore go past both titles back to One, and the second must take the legend away. Had the
    // write of Three left undo records of its own, the first undo could stop at Two.
    hostStep("BeginStep", {});
    legend->title = "Two";
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, legend.get()), l);
    hostStep("EndStep", {VariantFromShort(6)});
    legend->title = "Three";
    const int32_t before = steps();
    EXPECT_EQ(KrtObjectUpdateEngine(*ctl, legend.get()), l);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(title(), "Three");
    ctl->StopDrawingThread();
    ASSERT_NE(Undo_Undo(kernel()), 0);
    EXPECT_EQ(title(), "One") << "the host's step undone";
    ASSERT_NE(Undo_Undo(kernel()), 0);
    EXPECT_FALSE(IsOBJectInDocument(kernel(), l)) << "then the legend's creation";
    // The presentation was made in a step older than the two undone, so it must still be there.
    EXPECT_TRUE(listed(d));
}

} // namespace
