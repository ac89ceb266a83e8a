#include "tests/editor/shell/layers/layers_fixture.h"

#include "editor/shell/support/tracer_form.h"
#include "tests/support/map_groups.h"
#include "tests/support/saved_map_difference.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

bool Has(const std::vector<std::string> &rows, const std::string &text)
{
    return std::find(rows.begin(), rows.end(), text) != rows.end();
}

} // namespace

TEST(LayerRanges, DenominatorsAndTexts)
{
    const struct {
        double scale;
        int32_t denominator;
    } scales[] = {{0, 1}, {1.0 / 5000, 5000}, {1.0 / 2500.4, 2500}, {1.0 / 1e12, 2147483647}, {2.0, 1}};
    for (const auto &c : scales)
        EXPECT_EQ(ScaleDenominator(c.scale), c.denominator) << c.scale;
    const struct {
        int32_t from, to;
        const char *text;
    } texts[] = {{1, 1000000, "Visible at all Scales"},
                 {1, 5000, "1:1 - 1:5000"},
                 {3000, 1000000, "1:3000 to infinity"},
                 {5000, 10000, "1:5000 - 1:10000"}};
    for (const auto &c : texts)
        EXPECT_EQ(RangeText(c.from, c.to), c.text);
}

TEST_P(LayersTest, BuildPurgesBlankLayersQuietlyAndListsPrivateOnesOnlyInDebugOrOfficeMode)
{
    Layer("Roads");
    const IKrtObject blank = Layer(" ");
    Poly({{0, 0}, {100, 100}}, true, blank);
    Layer("_private");
    EventLog log;
    log.HearAll(*map);
    Bind();
    EXPECT_TRUE(map->GetLayerByName(" ").IsNone()) << "the blank layer is purged";
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), int(meObjectsRemoved)), 0);
    auto rows = RowTexts();
    EXPECT_TRUE(Has(rows, "Roads"));
    EXPECT_FALSE(Has(rows, "_private"));
    EXPECT_FALSE(Has(rows, " "));
    EXPECT_FALSE(Has(rows, "")) << "a layer without a name gives no row";

    Global().SetOfficeMode(true);
    model->Rebuild();
    EXPECT_TRUE(Has(RowTexts(), "_private"));
    Global().SetOfficeMode(false);
    model->Rebuild();
    EXPECT_FALSE(Has(RowTexts(), "_private"));
    Global().AppKey().WriteInteger("Debug", 581);
    Global().CheckDebugMode(true);
    model->Rebuild();
    EXPECT_TRUE(Has(RowTexts(), "_private"));
}

TEST_P(LayersTest, ActiveLayerFallsBackToPenParking)
{
    IKrtObject pen = map->GetLayerByNumber(kPenParkingLayer);
    if (!pen)
        pen = Layer("Pen\xA0Parking", kPenParkingLayer);
    const IKrtObject roads = Layer("Roads");
    // No layer active at all.
    for (const IKrtObject &o : {pen, roads, map->GetActiveLayer()})
        if (o) {
            const IKrtLayer l = o.Layer();
            l.PutActive(false);
            o.PutLayer(l);
        }
    Bind();
    ASSERT_TRUE(map->GetActiveLayer());
    EXPECT_EQ(map->GetActiveLayer().Layer().Number(), kPenParkingLayer);
}

TEST_P(LayersTest, ThemeAndRangeModesGroupTheLayers)
{
    const IKrtObject a = Layer("A");
    const IKrtObject b = Layer("B");
    const IKrtObject c = Layer("C");
    const IKrtObject water = AddThemeGroup(*map, "Water");
    ASSERT_TRUE(water);
    map->AddLayerToTheme(water, b);
    const IKrtLayer lc = c.Layer();
    lc.PutVisibleFromScale(1.0 / 5000);
    lc.PutVisibleToScale(1.0 / 10000);
    c.PutLayer(lc);

    Global().SettingsKey().WriteInteger("Options",
                                        (1 << kOptionLayersByTheme) | (1 << kOptionThemesExpanded));
    model = std::make_unique<TLayerListModel>();
    model->Bind(map.get(), &view);
    EXPECT_EQ(view.Mode, ldmThemes) << "the option chooses theme mode first";
    auto rows = RowTexts();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "[Root]");
    const int waterRow = RowOf("[Water]");
    ASSERT_GE(waterRow, 1);
    EXPECT_EQ(rows[size_t(waterRow) + 1], "B");
    EXPECT_LT(RowOf("A"), waterRow);

    // A click on a heading's glyph folds it.
    model->MouseDown(5, YOf(waterRow), true, false, false);
    model->MouseUp(5, YOf(waterRow));
    EXPECT_FALSE(Has(RowTexts(), "B"));

    model->SetMode(ldmRanges);
    rows = RowTexts();
    const int all = RowOf("[Visible at all Scales]");
    const int ranged = RowOf("[1:5000 - 1:10000]");
    EXPECT_GE(all, 0);
    EXPECT_GT(all, ranged) << "groups sorted by their upper scale";
    EXPECT_EQ(rows[size_t(ranged) + 1], "C");
}

// Headings chosen after the first row are let go only when layer rows are
// chosen with them: headings chosen alone stay chosen.
TEST_P(LayersTest, TidyingTheChoiceLetsHeadingsGoOnlyBesideLayers)
{
    Layer("A");
    const IKrtObject c = Layer("C");
    const IKrtLayer lc = c.Layer();
    lc.PutVisibleFromScale(1.0 / 5000);
    lc.PutVisibleToScale(1.0 / 10000);
    c.PutLayer(lc);
    Bind(ldmRanges);
    const int ranged = RowOf("[1:5000 - 1:10000]");
    const int all = RowOf("[Visible at all Scales]");
    ASSERT_LT(ranged, all);
    const int layerC = RowOf("C");

    model->SelectOnly(ranged);
    model->ClickSelect(all, true, false);
    model->TidySelection();
    EXPECT_EQ(model->SelectedRows(), (std::vector<int>{ranged, all})) << "two headings alone";

    model->SelectOnly(ranged);
    model->ClickSelect(layerC, true, false);
    model->ClickSelect(all, true, false);
    model->TidySelection();
    EXPECT_EQ(model->SelectedRows(), (std::vector<int>{ranged, layerC})) << "the heading beside a layer goes";

    // The same through the mouse: a Ctrl click on the second heading.
    model->SelectOnly(ranged);
    model->MouseDown(80, YOf(all), true, true, false);
    model->MouseUp(80, YOf(all));
    EXPECT_EQ(model->SelectedRows(), (std::vector<int>{ranged, all}));
}

// Deleting layers rebuilds the list, and rebuilding writes trace lines,
// which let pending events run: a paint or a read-out of the rows in
// between must meet only rows whose layers are there, in every mode.
TEST_P(LayersTest, RowsReadWhileDeletedLayersAreRebuiltAreAllThere)
{
    QTemporaryDir dir;
    Global().StartLog(dir.path().toStdString() + "/");
    for (const uint8_t mode : {ldmLayers, ldmThemes, ldmRanges}) {
        SCOPED_TRACE(int(mode));
        std::vector<IKrtObject> made;
        for (const char *name : {"Gone 1", "Kept", "Gone 2", "Gone 3"})
            made.push_back(Layer(name));
        // The list takes the themes' folding from the options when it first
        // chooses its mode, as on opening; then the mode is switched to.
        Global().SettingsKey().WriteInteger("Options", 1 << kOptionThemesExpanded);
        Bind(ldmNone);
        model->SetMode(mode);
        ASSERT_EQ(model->Mode(), mode);
        ASSERT_TRUE(Has(RowTexts(), "Gone 2"));
        model->SelectOnly(RowOf("Kept"));
        int reads = 0;
        std::string fault;
        Global().Tracer()->Model().SetMessagePump([&] {
            try {
                for (int i = 0; i < model->RowCount(); ++i) {
                    const TLayerRowLook look = model->LookOf(i);
                    reads += look.Swatch ? 1 : 0;
                }
            } catch (const std::exception &e) {
                fault = e.what();
            }
        });
        for (const IKrtObject &layer : made) {
            if (layer.Layer().Name() != "Kept") {
                EXPECT_TRUE(map->DeleteLayer(layer));
            }
        }
        Global().Tracer()->Model().SetMessagePump({});
        EXPECT_EQ(fault, "");
        EXPECT_GT(reads, 0);
        const auto rows = RowTexts();
        EXPECT_TRUE(Has(rows, "Kept"));
        EXPECT_FALSE(Has(rows, "Gone 1") || Has(rows, "Gone 2") || Has(rows, "Gone 3"));
        ASSERT_GE(RowOf("Kept"), 0);
        EXPECT_TRUE(model->IsSelected(RowOf("Kept"))) << "the selection stays with its row";
        map->DeleteLayer(ByName("Kept"));
    }
    Global().StopLog();
}

TEST_P(LayersTest, ThemeModeWithoutRootListsNothingAndAddThemeDoesNothing)
{
    Layer("A");
    Bind(ldmThemes);
    const IKrtObject root = map->GetRootGroup();
    if (!root)
        GTEST_SKIP() << "the control has no Root group";
    const IKrtGroup g = root.Group();
    g.PutName("NotRoot");
    root.PutGroup(g);
    model->Rebuild();
    EXPECT_TRUE(RowTexts().empty());
    EXPECT_FALSE(model->AddTheme());
    EXPECT_TRUE(RowTexts().empty());
}

struct GlyphCase {
    const char *name;
    int x;
    bool ctrl;
    bool visible, selectable;           // before
    bool otherVisible, otherSelectable; // the other selected layer after
    bool wantVisible, wantSelectable;
};

TEST_P(LayersTest, GlyphClicks)
{
    const GlyphCase cases[] = {
        {"eye hides and locks", 5, false, true, true, true, true, false, false},
        {"eye shows", 5, false, false, false, true, true, true, false},
        {"lock frees and shows", 25, false, false, false, true, true, true, true},
        {"lock locks", 25, false, true, true, true, true, true, false},
        {"ctrl eye on the selection", 5, true, true, true, false, false, false, false},
        {"ctrl lock on the selection", 25, true, true, false, true, true, true, true},
        {"on the name nothing", 60, false, true, true, true, true, true, true},
    };
    const IKrtObject a = Layer("A");
    const IKrtObject b = Layer("B");
    map->SetActiveLayer(map->GetLayerByNumber(kPenParkingLayer));
    Bind();
    for (const GlyphCase &c : cases) {
        for (const IKrtObject &o : {a, b}) {
            const IKrtLayer l = o.Layer();
            l.PutVisible(o.hObject() == a.hObject() ? c.visible : true);
            l.PutSelectable(o.hObject() == a.hObject() ? c.selectable : true);
            l.PutActive(false);
            o.PutLayer(l);
        }
        model->Display();
        const int rowA = RowOf("A"), rowB = RowOf("B");
        model->SelectOnly(rowB);
        model->ClickSelect(rowA, true, false); // both selected
        model->MouseDown(c.x, YOf(rowA), true, c.ctrl, false);
        model->MouseUp(c.x, YOf(rowA));
        EXPECT_EQ(a.Layer().Visible(), c.wantVisible) << c.name;
        EXPECT_EQ(a.Layer().Selectable(), c.wantSelectable) << c.name;
        EXPECT_EQ(b.Layer().Visible(), c.otherVisible) << c.name;
        EXPECT_EQ(b.Layer().Selectable(), c.otherSelectable) << c.name;
    }
    // The active layer stays visible and selectable whatever is clicked.
    map->SetActiveLayer(a);
    model->Display();
    model->MouseDown(5, YOf(RowOf("A")), true, false, false);
    model->MouseUp(5, YOf(RowOf("A")));
    EXPECT_TRUE(a.Layer().Visible());
    EXPECT_TRUE(a.Layer().Selectable());
}

TEST_P(LayersTest, DoubleClickOnTheGlyphsMakesTheLayerActiveAndOnTheNameAsksForARename)
{
    const IKrtObject a = Layer("A");
    Bind();
    const int row = RowOf("A");
    model->MouseDown(20, YOf(row), true, false, false);
    model->DoubleClick();
    EXPECT_FALSE(model->MouseUp(20, YOf(row)));
    EXPECT_TRUE(a.Layer().Active());
    model->MouseDown(70, YOf(row), true, false, false);
    model->DoubleClick();
    EXPECT_TRUE(model->MouseUp(70, YOf(row)));
}

TEST_P(LayersTest, RenameRefusesBlankNamesAndKeepsTheLayer)
{
    const IKrtObject a = Layer("A");
    Poly({{0, 0}, {100, 100}}, true, a);
    Bind();
    const struct {
        const char *text;
        const char *want;
    } cases[] = {{" ", "A"},
                 {"", "A"},
                 {"  \t ", "A"},
                 {"Rivers", "Rivers"},
                 {" x ", " x "},
                 {"\x01\x1F", " x "},   // nothing but control characters
                 {"\tRoads", " Roads"}, // a leading tab would hide the layer
                 {"a\r\nb", "a  b"}};
    for (const auto &c : cases) {
        model->SelectOnly(RowOf(a.Layer().Name()));
        std::string text;
        int left = 0;
        ASSERT_TRUE(model->CanRename(model->Focused(), text, left));
        EXPECT_EQ(left, kLayerNameLeft);
        model->EndRename(c.text);
        model->Rebuild();
        ASSERT_TRUE(map->GetObject(a.hObject()).ObjectType() == otLayer ||
                    map->Control().MapLayers().Item(a.hObject()).ObjectType() == otLayer)
            << c.text;
        EXPECT_EQ(a.Layer().Name(), c.want) << "'" << c.text << "'";
        EXPECT_EQ(a.Layer().Objects().Count(), 1);
    }
}

TEST_P(LayersTest, DropsInEachMode)
{
    const IKrtObject a = Layer("A");
    const IKrtObject b = Layer("B");
    const IKrtObject c = Layer("C");
    const IKrtObject d = Layer("D");
    map->SetLayerOrder(a, 1);
    map->SetLayerOrder(b, 2);
    map->SetLayerOrder(c, 3);
    map->SetLayerOrder(d, 4);
    Bind();
    // Two layers dragged onto one of higher order keep their order.
    model->SelectOnly(RowOf("A"));
    model->ClickSelect(RowOf("B"), true, false);
    const int target = RowOf("D");
    model->MouseDown(70, YOf(RowOf("A")), true, false, false);
    ASSERT_TRUE(model->MouseMove(YOf(target), true));
    EXPECT_EQ(model->DropLineY(YOf(target)), (YOf(target) / kLayerRowHeight + 1) * kLayerRowHeight);
    model->MouseUp(70, YOf(target));
    if (IsFake()) {
        // The fake keeps orders as given: both took the target's.
        EXPECT_EQ(a.Layer().Order(), 4);
        EXPECT_EQ(b.Layer().Order(), 4);
    } else {
        // The control shifts the others: A then B now lie above C and D.
        EXPECT_LT(a.Layer().Order(), b.Layer().Order());
        EXPECT_GT(a.Layer().Order(), c.Layer().Order());
        EXPECT_GT(a.Layer().Order(), d.Layer().Order());
    }

    // Range mode: the dragged layer takes the target's scales.
    const IKrtLayer ld = d.Layer();
    ld.PutVisibleFromScale(1.0 / 3000);
    ld.PutVisibleToScale(1.0 / 20000);
    d.PutLayer(ld);
    model->SetMode(ldmRanges);
    model->Rebuild();
    model->SelectOnly(RowOf("C"));
    model->DragDrop(YOf(RowOf("D")));
    EXPECT_EQ(ScaleDenominator(c.Layer().VisibleFromScale()), 3000);
    EXPECT_EQ(ScaleDenominator(c.Layer().VisibleToScale()), 20000);
    // ... and a range heading's pair.
    model->SelectOnly(RowOf("B"));
    model->DragDrop(YOf(RowOf("[1:3000 - 1:20000]")));
    EXPECT_EQ(ScaleDenominator(b.Layer().VisibleToScale()), 20000);

    // Theme mode: onto a heading the layer joins that theme.
    AddThemeGroup(*map, "Water");
    model->SetMode(ldmThemes);
    model->Rebuild();
    view.Themes.SetExpanded(true);
    model->Display();
    model->SelectOnly(RowOf("A"));
    model->DragDrop(YOf(RowOf("[Water]")));
    EXPECT_EQ(a.Layer().Theme().Name(), "Water");
    // ... and onto a layer, that layer's theme.
    model->SelectOnly(RowOf("C"));
    model->DragDrop(YOf(RowOf("A")));
    EXPECT_EQ(c.Layer().Theme().Name(), "Water");
}

TEST_P(LayersTest, MenuStates)
{
    Layer("A");
    Layer("B");
    Bind(ldmThemes);
    view.Themes.SetExpanded(true);
    model->Display();
    const int rootRow = RowOf("[Root]");
    const int a = RowOf("A"), b = RowOf("B");
    const struct {
        const char *name;
        std::vector<int> rows; // the last is focused
        bool insert, remove, properties, oneTheme;
    } cases[] = {
        {"one layer", {a}, true, true, true, false},
        {"two layers", {a, b}, false, true, true, false},
        {"one theme", {rootRow}, false, false, false, true},
        {"nothing", {}, false, false, false, false},
    };
    for (const auto &c : cases) {
        model->ClearSelection();
        model->SetFocused(-1);
        for (int row : c.rows)
            model->ClickSelect(row, true, false);
        const TLayerMenuStates s = model->MenuStates();
        EXPECT_EQ(s.InsertLayer, c.insert) << c.name;
        EXPECT_EQ(s.RemoveLayer, c.remove) << c.name;
        EXPECT_EQ(s.SelectObjects, c.remove) << c.name;
        EXPECT_EQ(s.Properties, c.properties) << c.name;
        EXPECT_EQ(s.OneTheme, c.oneTheme) << c.name;
        EXPECT_TRUE(s.ThemeEntriesShown);
    }
    model->SetMode(ldmLayers);
    EXPECT_FALSE(model->MenuStates().ThemeEntriesShown);
}

TEST_P(LayersTest, RemoveLayerIsOneUndoStepWithOneEvent)
{
    const IKrtObject a = Layer("A");
    const IKrtObject b = Layer("B");
    Poly({{0, 0}, {100, 100}}, true, a);
    Poly({{0, 0}, {100, 100}}, true, b);
    Bind();
    model->SelectOnly(RowOf("A"));
    model->ClickSelect(RowOf("B"), true, false);
    {
        MessageRecorder no(IDNO);
        EXPECT_FALSE(model->RemoveLayers());
        ASSERT_EQ(no.texts.size(), 1u);
        EXPECT_EQ(no.texts[0],
                  "The layers and all their contents will be removed.\r\rDo you want to continue?");
    }
    EXPECT_TRUE(ByName("A"));
    EventLog log;
    log.HearAll(*map);
    MessageRecorder yes(IDYES);
    EXPECT_TRUE(model->RemoveLayers());
    EXPECT_TRUE(ByName("A").IsNone());
    EXPECT_TRUE(ByName("B").IsNone());
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), int(meObjectsRemoved)), 1);
    EXPECT_EQ(map->NextUndoCode, 102);
    EXPECT_FALSE(Has(RowTexts(), "A"));
    // One undo brings both back.
    map->RunCommand(459);
    EXPECT_TRUE(ByName("A"));
    EXPECT_TRUE(ByName("B"));
}

// Removing only layers the map keeps (the pen parking and the page
// outline) removes nothing: no "Layer Removal" step is left for Undo and the
// document is not marked.
TEST_P(LayersTest, ARemovalTheMapRefusesLeavesNoStepAndNoMark)
{
    Layer("A");
    Bind();
    map->SetModified(false);
    const int32_t undoBefore = map->NextUndoCode;
    for (const char *kept : {"Pen Parking", "Page Outline"}) {
        if (!Has(RowTexts(), kept))
            continue;
        model->SelectOnly(RowOf(kept));
        MessageRecorder yes(IDYES);
        model->RemoveLayers();
        EXPECT_FALSE(map->IsModified()) << kept;
        EXPECT_EQ(map->NextUndoCode, undoBefore) << kept;
        EXPECT_GE(RowOf(kept), 0) << kept;
    }
}

TEST_P(LayersTest, AddedAndInsertedLayersAreOneUndoStepEach)
{
    const IKrtObject a = Layer("A");
    map->SetActiveLayer(a);
    Bind();
    struct Case {
        const char *name;
        std::function<bool()> add;
    };
    const Case cases[] = {
        {"Add Layer", [this] { return model->AddLayer(); }},
        {"Insert Layer",
         [this] {
             model->SelectOnly(RowOf("A"));
             return model->InsertLayer();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.add());
        EXPECT_EQ(map->NextUndoCode, kAddLayerUndoCode) << "its creation, number and activation together";
        const int32_t made = map->GetActiveLayer().hObject();
        EXPECT_NE(made, a.hObject());
        // One undo takes it all back: the layer goes, A is active again.
        map->RunCommand(459);
        model->Rebuild();
        EXPECT_EQ(map->Control().MapLayers().Item(made).ObjectType(), 0);
        EXPECT_EQ(map->GetActiveLayer().hObject(), a.hObject());
        EXPECT_EQ(map->NextRedoCode, kAddLayerUndoCode);
        map->RunCommand(461);
        EXPECT_EQ(map->GetActiveLayer().Layer().Name(), "New Layer");
        EXPECT_EQ(map->NextUndoCode, kAddLayerUndoCode);
        map->RunCommand(459);
        model->Rebuild();
    }
}

// A theme added by the list is one step under the list's caption, its
// group, keeper layer and place below "Root" together: one Undo takes it
// back, and Redo makes it again.
TEST_P(LayersTest, AnAddedThemeIsOneUndoStep)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no history";
    Layer("A");
    Bind();
    model->SetMode(ldmThemes);
    model->Rebuild();
    const std::vector<std::string> before = RowTexts();
    ASSERT_TRUE(model->AddTheme());
    const std::vector<std::string> after = RowTexts();
    EXPECT_TRUE(Has(after, "[New Theme]"));
    EXPECT_EQ(map->NextUndoCode, kAddThemeUndoCode);
    map->RunCommand(459);
    model->Rebuild();
    EXPECT_EQ(RowTexts(), before) << "the theme and its keeper layer went with one Undo";
    EXPECT_EQ(map->NextRedoCode, kAddThemeUndoCode);
    map->RunCommand(461);
    model->Rebuild();
    EXPECT_EQ(RowTexts(), after);
}

TEST_P(LayersTest, SixteenCustomColours)
{
    TLayerListModel m;
    for (int32_t c : {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF})
        m.RecordCustomColour(c);
    EXPECT_TRUE(m.CustomColours().empty()) << "basic colours are skipped";
    for (int32_t i = 1; i <= 20; ++i)
        m.RecordCustomColour(0x010101 * i);
    m.RecordCustomColour(0x030303); // already there
    ASSERT_EQ(m.CustomColours().size(), 16u);
    EXPECT_EQ(m.CustomColours()[0], "ColorA=010101");
    EXPECT_EQ(m.CustomColours()[14], "ColorO=0F0F0F");
    EXPECT_EQ(m.CustomColours()[15], "ColorP=141414") << "the last slot takes the newest";
}

TEST_P(LayersTest, AddInsertThemesAndSelectObjects)
{
    const IKrtObject a = Layer("A");
    Poly({{0, 0}, {100, 100}}, true, a);
    Poly({{0, 0}, {200, 100}, {0, 100}}, false, a);
    Bind();
    int shown = 0;
    model->Properties.Show = [&] { ++shown; };
    EXPECT_TRUE(model->AddLayer());
    EXPECT_EQ(shown, 1);
    const IKrtObject made = map->GetActiveLayer();
    EXPECT_EQ(made.Layer().Name(), "New Layer");
    EXPECT_TRUE(model->IsSelected(RowOf("New Layer")));

    model->SelectOnly(RowOf("A"));
    EXPECT_TRUE(model->SelectLayerObjects());
    EXPECT_EQ(map->SelectedCount(), 2);

    model->SetMode(ldmThemes);
    model->Rebuild();
    EXPECT_FALSE(model->AddLayer()) << "Add Layer acts in layer mode only";
    EXPECT_TRUE(model->AddTheme());
    EXPECT_TRUE(model->IsSelected(RowOf("[New Theme]")));
    std::string text;
    int left = 0;
    EXPECT_TRUE(model->CanRename(model->Focused(), text, left));
    EXPECT_EQ(left, 16);
    model->EndRename("Water");
    EXPECT_GE(RowOf("[Water]"), 1);
    EXPECT_FALSE(model->CanRename(RowOf("[Root]"), text, left));
    model->SelectOnly(RowOf("[Water]"));
    EXPECT_TRUE(model->InsertLayer());
    const IKrtObject inserted = map->GetActiveLayer();
    EXPECT_EQ(inserted.Layer().Theme().Name(), "Water");
    model->SelectOnly(RowOf("[Water]"));
    model->RemoveTheme();
    EXPECT_FALSE(Has(RowTexts(), "[Water]"));
    EXPECT_EQ(inserted.Layer().Theme().Name(), "Root") << "its layers stay, in Root";
    model->SelectOnly(RowOf("[Root]"));
    model->RemoveTheme();
    EXPECT_TRUE(Has(RowTexts(), "[Root]"));
}

// "Select layer objects" on a layer without objects still takes the old
// selection away: the listeners hear that it went (the status bar and the
// commands that act on a selection), though nothing new is selected.
TEST_P(LayersTest, SelectingAnEmptyLayersObjectsTellsThatTheOldSelectionWent)
{
    const IKrtObject a = Layer("A");
    Layer("B");
    const IKrtObject drawn = Poly({{0, 0}, {100, 100}}, true, a);
    Bind();
    drawn.PutIsSelected(true);
    ASSERT_EQ(map->SelectedCount(), 1);
    int told = 0;
    map->Subscribe(
        meSelectionChanged, [](void *data, TPMap &) { ++*static_cast<int *>(data); }, &told);
    model->SelectOnly(RowOf("B"));
    EXPECT_FALSE(model->SelectLayerObjects());
    EXPECT_EQ(map->SelectedCount(), 0);
    EXPECT_EQ(told, 1) << "the selection went without a word";
    // Nothing selected before and nothing after: nothing to tell.
    told = 0;
    EXPECT_FALSE(model->SelectLayerObjects());
    EXPECT_EQ(told, 0);
    model->SelectOnly(RowOf("A"));
    EXPECT_TRUE(model->SelectLayerObjects());
    EXPECT_EQ(told, 1);
}

// The range heading "Visible at all Scales" stands for the layers without
// limits: a layer dragged onto it, or inserted under it, keeps no limit, so
// it is still drawn when the view is zoomed out past 1:1 000 000 or in past
// 1:1. A heading bounded on one side keeps that side.
TEST_P(LayersTest, TheAllScalesHeadingGivesNoLimits)
{
    const IKrtObject a = Layer("A");
    const IKrtObject b = Layer("B");
    const IKrtLayer lb = b.Layer();
    lb.PutVisibleFromScale(1.0 / 5000);
    lb.PutVisibleToScale(1.0 / 10000);
    b.PutLayer(lb);
    const IKrtObject c = Layer("C");
    const IKrtLayer lc = c.Layer();
    lc.PutVisibleToScale(1.0 / 25000);
    c.PutLayer(lc);
    (void)a;
    Bind(ldmRanges);
    model->SelectOnly(RowOf("B"));
    model->DragDrop(YOf(RowOf("[Visible at all Scales]")));
    EXPECT_EQ(b.Layer().VisibleFromScale(), 0.0);
    EXPECT_EQ(b.Layer().VisibleToScale(), 0.0);
    model->SelectOnly(RowOf("[Visible at all Scales]"));
    ASSERT_TRUE(model->InsertLayer());
    const IKrtObject made = map->GetActiveLayer();
    EXPECT_EQ(made.Layer().VisibleFromScale(), 0.0);
    EXPECT_EQ(made.Layer().VisibleToScale(), 0.0);
    // "1:1 - 1:25000": no lower limit, the upper one kept.
    model->SelectOnly(RowOf("B"));
    model->DragDrop(YOf(RowOf("[1:1 - 1:25000]")));
    EXPECT_EQ(b.Layer().VisibleFromScale(), 0.0);
    EXPECT_EQ(ScaleDenominator(b.Layer().VisibleToScale()), 25000);
}

// A second theme added while the first still has the default name: the
// rename that follows is the new theme's, not the older one of that name.
TEST_P(LayersTest, AddThemeRenamesTheThemeItMade)
{
    Layer("A");
    Bind(ldmThemes);
    if (!map->GetRootGroup())
        GTEST_SKIP() << "the control has no Root group";
    ASSERT_TRUE(model->AddTheme());
    const int first = model->Focused();
    ASSERT_GE(first, 0);
    const int32_t older = model->Rows()[size_t(first)].theme->Group.hObject();
    ASSERT_TRUE(model->AddTheme());
    const int second = model->Focused();
    ASSERT_GE(second, 0);
    EXPECT_NE(model->Rows()[size_t(second)].theme->Group.hObject(), older);
    EXPECT_TRUE(model->IsSelected(second));
    EXPECT_EQ(model->SelectedCount(), 1);
    model->EndRename("Water");
    EXPECT_EQ(map->GetObject(older).Group().Name(), "New Theme") << "the older theme was renamed";
    EXPECT_GE(RowOf("[Water]"), 1);
    EXPECT_GE(RowOf("[New Theme]"), 1);
}

// A theme's rename confirmed with the name unchanged (Enter, or the editor
// left) does not mark the document modified.
TEST_P(LayersTest, ThemeRenameConfirmedUnchangedChangesNothing)
{
    if (!WaterThemeChosen())
        GTEST_SKIP() << "the control has no Root group";
    model->EndRename("Water");
    EXPECT_FALSE(map->IsModified());
    EXPECT_GE(RowOf("[Water]"), 1);
    model->SelectOnly(RowOf("[Water]"));
    model->EndRename("Rivers");
    EXPECT_TRUE(map->IsModified());
    EXPECT_GE(RowOf("[Rivers]"), 1);
}

// A theme's name typed or pasted with tabs or line breaks keeps them as
// blanks, as layer names do: a line break split the theme's row and its
// entry in the properties dialog's theme box. One of control characters
// alone is refused.
TEST_P(LayersTest, ControlCharactersInAThemeNameBecomeBlanks)
{
    if (!WaterThemeChosen())
        GTEST_SKIP() << "the control has no Root group";
    model->EndRename("\x01\x1F");
    EXPECT_FALSE(map->IsModified());
    EXPECT_GE(RowOf("[Water]"), 1);
    model->SelectOnly(RowOf("[Water]"));
    model->EndRename("\tRiver\r\nbank");
    EXPECT_GE(RowOf("[ River  bank]"), 1);
    EXPECT_EQ(model->ThemeNames().back(), " River  bank");
}

// A theme renamed in place is one "Change Layer" step: Undo gives the old
// name back, Redo the new one.
TEST_P(LayersTest, AThemeRenameIsUndoneAndRedone)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no history";
    if (!WaterThemeChosen())
        GTEST_SKIP() << "the control has no Root group";
    const int32_t theme = model->Rows()[size_t(RowOf("[Water]"))].theme->Group.hObject();
    model->EndRename("Rivers");
    EXPECT_EQ(map->GetObject(theme).Group().Name(), "Rivers");
    EXPECT_EQ(map->NextUndoCode, 261);
    map->RunCommand(459);
    EXPECT_EQ(map->GetObject(theme).Group().Name(), "Water");
    EXPECT_EQ(map->NextRedoCode, 261);
    model->Rebuild();
    EXPECT_GE(RowOf("[Water]"), 1);
    map->RunCommand(461);
    EXPECT_EQ(map->GetObject(theme).Group().Name(), "Rivers");
    model->Rebuild();
    EXPECT_GE(RowOf("[Rivers]"), 1);
}

// A theme is not renamed "Root": the list takes that name for the top group,
// and a theme so named could then neither be renamed nor removed.
TEST_P(LayersTest, AThemeIsNotRenamedRoot)
{
    if (!WaterThemeChosen())
        GTEST_SKIP() << "the control has no Root group";
    model->EndRename("Root");
    EXPECT_FALSE(map->IsModified());
    const std::vector<std::string> rows = RowTexts();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "[Root]"), 1);
    const int water = RowOf("[Water]");
    ASSERT_GE(water, 1);
    std::string text;
    int left = 0;
    EXPECT_TRUE(model->CanRename(water, text, left)) << "the theme can still be renamed";
    model->SelectOnly(water);
    model->RemoveTheme();
    const std::vector<std::string> after = RowTexts();
    EXPECT_EQ(std::count(after.begin(), after.end(), "[Water]"), 0) << "and removed";
}

// Two themes of one name: removing one leaves the other as it was shown
// (opened, chosen), not taken for the removed one and built anew.
TEST_P(LayersTest, RemovingOneOfTwoThemesOfANameLeavesTheOther)
{
    if (!WaterThemeChosen())
        GTEST_SKIP() << "the control has no Root group";
    ASSERT_TRUE(model->AddTheme());
    model->EndRename("Water");
    std::vector<int> waters;
    for (int i = 0; i < model->RowCount(); ++i)
        if (RowTexts()[size_t(i)] == "[Water]")
            waters.push_back(i);
    ASSERT_EQ(waters.size(), 2u);
    TThemeList *kept = model->Rows()[size_t(waters[0])].theme;
    const int32_t keptGroup = kept->Group.hObject();
    kept->Expanded = true;
    model->SelectOnly(waters[1]);
    model->RemoveTheme();
    const std::vector<std::string> rows = RowTexts();
    ASSERT_EQ(std::count(rows.begin(), rows.end(), "[Water]"), 1);
    const int row = RowOf("[Water]");
    const TThemeList *left = model->Rows()[size_t(row)].theme;
    EXPECT_EQ(left->Group.hObject(), keptGroup);
    EXPECT_TRUE(left->Expanded) << "the other Water stays opened";
}

INSTANTIATE_TEST_SUITE_P(Controls, LayersTest, ::testing::ValuesIn(ControlKinds()), KindName);

// The list's commands that write several layers are one step each, under
// the control's caption for a changed layer: one Undo gives back the
// document as saved before the command, one Redo as saved after it.
TEST_P(LayersTest, CommandsOverSeveralLayersAreOneStepEach)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no history";
    Layer("A");
    Layer("B");
    Layer("C");
    map->SetActiveLayer(map->GetLayerByNumber(kPenParkingLayer));
    QTemporaryDir dir;
    int saves = 0;
    const auto saved = [&] {
        const QString file = dir.filePath(QString::number(++saves) + ".mpd");
        EXPECT_TRUE(map->Save(file.toStdString()));
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto steps = [this] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const struct {
        const char *what;
        uint8_t mode;
        std::function<void()> act;
    } cases[] = {
        {"All Invisible", ldmLayers, [&] { model->SetLayers(TLayerFlag::Visible, false); }},
        {"Reset", ldmLayers, [&] { model->ResetLayers(); }},
        {"All Unselectable", ldmLayers, [&] { model->SetLayers(TLayerFlag::Selectable, false); }},
        {"two layers dropped on a third", ldmLayers,
         [&] {
             model->SelectOnly(RowOf("A"));
             model->ClickSelect(RowOf("B"), true, false);
             model->DragDrop(YOf(RowOf("C")));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Bind(c.mode);
        const QByteArray before = saved();
        const int32_t stepsBefore = steps();
        c.act();
        EXPECT_EQ(steps(), stepsBefore + 1);
        EXPECT_EQ(map->NextUndoCode, 261);
        const QByteArray after = saved();
        ASSERT_NE(SavedMapDifference(before, after), "") << "the command changed the document";
        map->RunCommand(459);
        EXPECT_EQ(SavedMapDifference(saved(), before), "") << "one Undo gives every layer back";
        map->RunCommand(461);
        EXPECT_EQ(SavedMapDifference(saved(), after), "") << "one Redo does it again";
    }
}

// What the list writes into a layer is saved with the map: a change marks
// the map modified, so that closing it asks; a gesture that leaves every
// layer as it was leaves the mark as it was.
TEST_P(LayersTest, OnlyALayerThatChangesMarksTheMap)
{
    const IKrtObject a = Layer("A");
    const IKrtObject b = Layer("B");
    map->SetActiveLayer(map->GetLayerByNumber(kPenParkingLayer));
    const auto property = [&](const char *row, uint8_t id, auto fill) {
        model->SelectOnly(RowOf(row));
        TLayerPropertyValue v;
        v.Id = id;
        fill(v);
        model->ApplyProperty(v);
    };
    const auto drop = [&](const char *from, const char *onto) {
        model->SelectOnly(RowOf(from));
        model->DragDrop(YOf(RowOf(onto)));
    };
    const struct {
        const char *what;
        uint8_t mode;
        std::function<void()> act;
        bool modified;
    } cases[] = {
        {"a layer renamed as it stands", ldmLayers,
         [&] {
             model->SelectOnly(RowOf("A"));
             model->EndRename("A");
         },
         false},
        {"a layer renamed", ldmLayers,
         [&] {
             model->SelectOnly(RowOf("A"));
             model->EndRename("A2");
         },
         true},
        {"All Visible on visible layers", ldmLayers, [&] { model->SetLayers(TLayerFlag::Visible, true); },
         false},
        {"All Selectable on selectable layers", ldmLayers,
         [&] { model->SetLayers(TLayerFlag::Selectable, true); }, false},
        {"All Invisible", ldmLayers, [&] { model->SetLayers(TLayerFlag::Visible, false); }, true},
        {"a click beside the glyphs", ldmLayers,
         [&] {
             model->MouseDown(60, YOf(RowOf("B")), true, false, false);
             model->MouseUp(60, YOf(RowOf("B")));
         },
         false},
        {"the eye of a layer", ldmLayers,
         [&] {
             model->MouseDown(5, YOf(RowOf("B")), true, false, false);
             model->MouseUp(5, YOf(RowOf("B")));
         },
         true},
        {"the transparency the layer has", ldmLayers,
         [&] { property("A", lpTransparency, [](TLayerPropertyValue &v) { v.Integer = 0; }); }, false},
        {"another transparency", ldmLayers,
         [&] { property("A", lpTransparency, [](TLayerPropertyValue &v) { v.Integer = 40; }); }, true},
        {"the theme the layer has", ldmLayers,
         [&] { property("A", lpTheme, [](TLayerPropertyValue &v) { v.Text = "Root"; }); }, false},
        {"a drop on a layer of the same scale range", ldmRanges, [&] { drop("A", "B"); }, false},
        {"a drop on a layer of the same theme", ldmThemes, [&] { drop("A", "B"); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const IKrtObject &o : {a, b}) {
            const IKrtLayer l = o.Layer();
            l.PutName(o.hObject() == a.hObject() ? "A" : "B");
            l.PutVisible(true);
            l.PutSelectable(true);
            l.PutTransparency(0);
            o.PutLayer(l);
        }
        Bind(c.mode);
        if (c.mode == ldmThemes) {
            if (!map->GetRootGroup())
                continue; // no themes on a control without the "Root" group
            for (int i = 0; i < model->RowCount(); ++i)
                if (model->Rows()[size_t(i)].kind == TLayerRow::Theme)
                    model->Rows()[size_t(i)].theme->Expanded = true;
            model->Display();
        }
        map->SetModified(false);
        c.act();
        EXPECT_EQ(map->IsModified(), c.modified);
    }
}
