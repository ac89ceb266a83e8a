// The Legend tab: sizes by page, rows and cells, the legend drawn in the
// page's lower-left corner with a key per chosen layer copying its look,
// drawn again over an old one and removed, each one undo step, also when
// its legend layer is removed in the layer list; layers gone since they were
// chosen are skipped; the width control and the legend moving and hiding as
// one.
#include "layer_list_removal.h"
#include "tab_fixture.h"

#include "editor/tools/legend_tool.h"
#include "editor/tools/tab_support.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>

#include <cstring>
#include <map>

namespace {

TEST(LegendModel, SizesRowsCellsAndListedLayers)
{
    const struct {
        int aSize;
        bool portrait;
        double factor;
        int32_t font;
    } sizes[] = {{0, false, 1.0, 16}, {1, false, 0.775, 11}, {3, false, 0.4, 6}, {4, false, 0.275, 4},
                 {4, true, 0.275, 5}, {5, false, 0.2, 2},    {6, true, 0.2, 2},  {2, true, 0.55, 10}};
    for (const auto &s : sizes) {
        const auto [factor, font] = TLegendModel::SizeByPage(s.aSize, s.portrait);
        EXPECT_DOUBLE_EQ(factor, s.factor) << s.aSize;
        EXPECT_EQ(font, s.font) << s.aSize << s.portrait;
    }
    EXPECT_EQ(TLegendModel::Rows(3, 2, 2), 3);
    EXPECT_EQ(TLegendModel::Rows(0, 3, 2), 3);
    EXPECT_EQ(TLegendModel::Rows(1, 1, 3), 2);
    EXPECT_EQ(TLegendModel::NextRow(3, 2), 4);
    EXPECT_EQ(TLegendModel::NextRow(0, 2), 2) << "with no fill keys the first row stays empty";
    EXPECT_EQ(TLegendModel::NextRow(4, 2), 4);
    EXPECT_TRUE(TLegendModel::IsFillLayer(false, 0x00FF00));
    EXPECT_FALSE(TLegendModel::IsFillLayer(false, 0xFFFFFF));
    EXPECT_FALSE(TLegendModel::IsFillLayer(true, 0x00FF00));
    for (auto [number, os, listed] : {std::tuple{100, false, true},
                                      {65535, false, true},
                                      {99, true, false},
                                      {98, false, false},
                                      {98, true, true},
                                      {65536, true, false}})
        EXPECT_EQ(TLegendModel::Listed(number, os), listed) << number << os;

    // An A4 landscape page at 1:1250, margins of 10 mm, two columns.
    const TLegendLayout l = TLegendModel::Location(1000, 2000, 100, 100, 1250, 0.275, 20, 2, true);
    EXPECT_DOUBLE_EQ(l.Width, 5.5);
    EXPECT_DOUBLE_EQ(l.Heading, 0.825);
    EXPECT_NEAR(l.Row, 0.44, 1e-12);
    EXPECT_DOUBLE_EQ(l.Height, 2.2);
    EXPECT_EQ(l.X, 1000 + 1250 + 344);
    EXPECT_EQ(l.Y, 2000 + 1250 + 344);
    EXPECT_EQ(l.Cell(0), std::make_pair(l.X + 344, l.Y + 1719));
    EXPECT_EQ(l.Cell(3), std::make_pair(l.X + 344 + 3438, l.Y + 1719 - 550));
}

// The key a layer gets by what it holds; an empty or mixed layer by its fill.
TEST(LegendModel, KeysByWhatALayerHolds)
{
    constexpr int32_t kGreen = 0x00AA00, kWhite = 0xFFFFFF;
    const struct {
        const char *layer;
        TLayerContents contents;
        bool noFill;
        int32_t fill;
        TLegendKey key;
    } cases[] = {
        {"areas, filled white", {3, 0, 0, 0, 0}, false, kWhite, TLegendKey::Fill},
        {"areas without a fill", {3, 0, 0, 1, 0}, true, kGreen, TLegendKey::Fill},
        {"lines, filled green", {0, 2, 0, 0, 0}, false, kGreen, TLegendKey::Line},
        {"markers", {0, 0, 4, 0, 'H'}, false, kWhite, TLegendKey::Marker},
        {"markers and their names", {0, 0, 4, 4, 'H'}, true, kGreen, TLegendKey::Marker},
        {"markers and areas", {1, 0, 4, 0, 'H'}, false, kWhite, TLegendKey::Fill},
        {"areas and lines, filled", {1, 1, 0, 0, 0}, false, kGreen, TLegendKey::Fill},
        {"areas and lines, white", {1, 1, 0, 0, 0}, false, kWhite, TLegendKey::Line},
        {"empty, filled", {}, false, kGreen, TLegendKey::Fill},
        {"empty, not filled", {}, true, kGreen, TLegendKey::Line},
        {"names only, white", {0, 0, 0, 5, 0}, false, kWhite, TLegendKey::Line},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TLegendModel::KeyOf(c.contents, c.noFill, c.fill), c.key) << c.layer;
}

class LegendTest : public TabTest<TLegendTool, kLegendToolId> {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        if (IsSkipped())
            return;
        map->SetPageScale(1250);
        const IKrtPage page = map->GetPage();
        page.PutIsPortrait(false);
        map->SetPage(page);
    }
    IKrtObject FillLayer(const std::string &name, int32_t colour)
    {
        const IKrtObject layer = map->NewLayer(name, 0);
        map->SetLayerFill(layer, uint32_t(colour), 0, 1);
        return layer;
    }
    IKrtObject LineLayer(const std::string &name, int32_t colour)
    {
        const IKrtObject layer = map->NewLayer(name, 0);
        map->SetLayerLineStyle(layer, 0, 3, colour, 1);
        return layer;
    }
    void Choose(const std::vector<std::string> &names)
    {
        TheTool().Refresh();
        TheTool().SelectLayers(names);
    }
    // The label of the name and the cell it lies in.
    int CellOf(const std::string &name)
    {
        const TLegendLayout &l = TheTool().Layout();
        const int32_t e = l.ToMap(l.Factor);
        for (const IKrtObject &o : OfType(otText)) {
            if (o.Text().Text() != name)
                continue;
            const int32_t x = o.Text().Position().x(), y = o.Text().Position().y();
            for (int k = 0; k < 12; ++k) {
                const auto [cx, cy] = l.Cell(k);
                if (x == cx + l.ToMap(0.5 * l.Factor) + 2 * e && y == cy)
                    return k;
            }
        }
        return -1;
    }
};

TEST_P(LegendTest, KeysFillTheirCellsAndCopyTheirLayersLook)
{
    FillLayer("Woods", 0x00AA00);
    FillLayer("Water", 0xFF0000);
    FillLayer("Fields", 0x00FFFF);
    LineLayer("Roads", 0x0000FF);
    LineLayer("Paths", 0x333333);
    Choose({"Woods", "Water", "Fields", "Roads", "Paths"});
    TheTool().HeadingEdit()->setText("Key");
    const std::string before = SavedBytes();
    EXPECT_TRUE(mgr->GetState(kDrawLegendId));
    {
        // The trace shows the drawing's steps in their order: placing the
        // legend, its outline, then the keys.
        TraceLog trace;
        mgr->ToolClick(nullptr, kDrawLegendId);
        std::vector<std::string> steps;
        for (const std::string &line : trace.Lines())
            for (const char *name : {"Entry : TLegendTool.DrawLegend()", "TLegendTool.Location()",
                                     "TLegendTool.DrawOutline()", "TLegendTool.DrawFillKey(Woods)"})
                if (line.size() >= std::strlen(name) &&
                    line.compare(line.size() - std::strlen(name), std::strlen(name), name) == 0)
                    steps.push_back(name);
        EXPECT_EQ(steps,
                  (std::vector<std::string>{"Entry : TLegendTool.DrawLegend()", "TLegendTool.Location()",
                                            "TLegendTool.DrawOutline()", "TLegendTool.DrawFillKey(Woods)"}));
    }
    EXPECT_EQ(map->NextUndoCode, 21);
    EXPECT_EQ(map->PageASize(), 4);
    EXPECT_EQ(TheTool().Layout().Columns, 2);
    EXPECT_DOUBLE_EQ(TheTool().Layout().Width, 5.5);
    const std::vector<std::string> names = {"Woods", "Water", "Fields", "Roads", "Paths"};
    const int cells[] = {0, 1, 2, 4, 5};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(CellOf(names[i]), cells[i]) << names[i];
    // The frame in the lower-left corner inside the margins.
    const IKrtObject box = map->FindObject("_LgndBox");
    ASSERT_TRUE(box);
    const IKrtPage page = map->GetPage();
    const IKrtRect r = box.BoundingRectangle();
    EXPECT_EQ(std::min(r.left(), r.right()), TheTool().Layout().X);
    EXPECT_EQ(TheTool().Layout().X,
              page.OriginX() + int32_t(std::nearbyint((page.MarginLeft() / 100.0 + 0.275) * 1250)));
    EXPECT_TRUE(map->FindObject("_LgndTitle"));
    // Key layers copy the look: the second key layer is Water's fill.
    const IKrtObject waterKey = TheTool().GetLayer(3);
    ASSERT_TRUE(waterKey);
    EXPECT_EQ(waterKey.Layer().FillColor(), 0xFF0000);
    EXPECT_FALSE(waterKey.Layer().NoFillColor());
    const IKrtObject roadKey = TheTool().GetLayer(5);
    ASSERT_TRUE(roadKey);
    EXPECT_EQ(roadKey.Layer().LineStyle().Color(), 0x0000FF);
    EXPECT_EQ(roadKey.Layer().LineStyle().Width(), 3);

    // Drawn again over the old one: one step back to the first legend.
    const std::string first = SavedBytes();
    TheTool().SetColumnsItem(0);
    mgr->ToolClick(nullptr, kDrawLegendId);
    EXPECT_EQ(CellOf("Roads"), 3) << "one column: fills in rows 0-2, lines from row 3";
    EXPECT_EQ(CellOf("Paths"), 4);
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), first));
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), before));
}

// An area layer filled white, a layer of markers and a layer of lines: a box
// in the areas' fill and outline, the marker in the markers' colour, and a
// stepped line; found again from the map as they were drawn.
TEST_P(LegendTest, AreasGetABoxPointsTheirMarkerAndLinesALine)
{
    const auto figure = [this](const IKrtObject &layer, std::vector<std::pair<int32_t, int32_t>> points,
                               bool closed) {
        TPoly p(closed);
        for (auto [x, y] : points)
            p.AddXY(x, y);
        return map->AddPolyGeometry(p, layer);
    };
    const IKrtObject fields = FillLayer("Fields", 0xFFFFFF);
    map->SetLayerLineStyle(fields, 0, 2, 0x00AA00, 1);
    figure(fields, {{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}}, true);
    const IKrtObject wells = FillLayer("Wells", 0xFFFFFF);
    map->SetLayerLineStyle(wells, 0, 1, 0xFF0000, 1);
    for (int32_t x : {1000, 2000})
        ASSERT_TRUE(map->NewSymbol('H', x, 1000, 10, wells));
    const IKrtObject paths = LineLayer("Paths", 0x0000FF);
    figure(paths, {{0, 5000}, {6000, 5000}}, false);
    Choose({"Fields", "Wells", "Paths"});
    mgr->ToolClick(nullptr, kDrawLegendId);
    EXPECT_EQ(TheTool().FillNames(), (std::vector<std::string>{"Fields", "Wells"}));
    EXPECT_EQ(TheTool().LineNames(), std::vector<std::string>{"Paths"});
    EXPECT_EQ(CellOf("Fields"), 0);
    EXPECT_EQ(CellOf("Wells"), 1);
    EXPECT_EQ(CellOf("Paths"), 2);

    // Each key layer holds one sample, of the kind and look of its layer's.
    const auto sampleOf = [this](int n) {
        const IKrtObject key = TheTool().GetLayer(n);
        EXPECT_TRUE(key) << n;
        std::vector<IKrtObject> on;
        for (const int32_t type : {int32_t(otPolygon), int32_t(otPolyline), int32_t(otText)})
            for (const IKrtObject &o : OfType(type))
                if (key && o.hLayer() == key.hObject())
                    on.push_back(o);
        EXPECT_EQ(on.size(), 1u) << n;
        return std::make_pair(key, on.empty() ? IKrtObject() : on.front());
    };
    const auto [fieldsKey, box] = sampleOf(2);
    EXPECT_EQ(box.ObjectType(), otPolygon);
    EXPECT_FALSE(fieldsKey.Layer().NoFillColor());
    EXPECT_EQ(fieldsKey.Layer().FillColor(), 0xFFFFFF);
    EXPECT_EQ(fieldsKey.Layer().LineStyle().Color(), 0x00AA00);
    EXPECT_EQ(fieldsKey.Layer().LineStyle().Width(), 2);
    const auto [wellsKey, marker] = sampleOf(3);
    ASSERT_EQ(marker.ObjectType(), otText);
    EXPECT_TRUE(map->IsSymbolText(marker));
    EXPECT_EQ(marker.Text().Text(), "H");
    EXPECT_EQ(wellsKey.Layer().LineStyle().Color(), 0xFF0000);
    const auto [pathsKey, line] = sampleOf(4);
    EXPECT_EQ(line.ObjectType(), otPolyline);
    EXPECT_EQ(pathsKey.Layer().LineStyle().Color(), 0x0000FF);

    // The tab finds the legend again as drawn.
    ASSERT_TRUE(TheTool().Extract());
    EXPECT_EQ(TheTool().FillNames(), (std::vector<std::string>{"Fields", "Wells"}));
    EXPECT_EQ(TheTool().LineNames(), std::vector<std::string>{"Paths"});
    EXPECT_EQ(TheTool().Columns(), 2);
}

TEST_P(LegendTest, LineKeysAloneStartInTheSecondRowAndGoneLayersAreSkipped)
{
    LineLayer("A", 1);
    LineLayer("B", 2);
    const IKrtObject c = LineLayer("C", 3);
    const IKrtObject d = LineLayer("D", 4);
    Choose({"A", "B", "C", "D"});
    // Renamed and deleted after they were chosen.
    const IKrtLayer l = c.Layer();
    l.PutName("C renamed");
    c.PutLayer(l);
    map->DeleteLayer(d);
    mgr->ToolClick(nullptr, kDrawLegendId);
    EXPECT_EQ(TheTool().LineNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(CellOf("A"), 2);
    EXPECT_EQ(CellOf("B"), 3);
    EXPECT_EQ(CellOf("C"), -1);
    EXPECT_EQ(CellOf("C renamed"), -1);
}

// Layer names and the heading are the document's Windows-1252 texts: a name
// beyond ASCII gets its key, the typed heading lands as Windows-1252 and
// both come back to the tab as the user wrote them.
TEST_P(LegendTest, NamesAndTheHeadingBeyondAsciiKeepTheirLetters)
{
    const std::string cafe = "Caf\xE9", green = "Gr\xFCn";
    FillLayer(cafe, 0x00AA00);
    LineLayer(green, 0x0000FF);
    TheTool().Refresh();
    QStringList listed;
    for (int i = 0; i < TheTool().Layers()->count(); ++i)
        listed << TheTool().Layers()->item(i)->text();
    EXPECT_TRUE(listed.contains(QString::fromUtf8("Caf\u00E9"))) << listed.join('|').toStdString();
    TheTool().SelectLayers({cafe, green});
    TheTool().HeadingEdit()->setText(QString::fromUtf8("L\u00E9gende \u20AC"));
    mgr->ToolClick(nullptr, kDrawLegendId);
    EXPECT_EQ(TheTool().FillNames(), std::vector<std::string>{cafe});
    EXPECT_EQ(TheTool().LineNames(), std::vector<std::string>{green});
    EXPECT_EQ(CellOf(cafe), 0);
    EXPECT_EQ(CellOf(green), 2);
    const IKrtObject title = map->FindObject("_LgndTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title.Text().Text(), "L\xE9gende \x80");

    TheTool().HeadingEdit()->clear();
    TheTool().Refresh();
    EXPECT_EQ(TheTool().HeadingEdit()->text(), QString::fromUtf8("L\u00E9gende \u20AC"));
    QStringList chosen;
    for (const QListWidgetItem *item : TheTool().Layers()->selectedItems())
        chosen << item->text();
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{QString::fromUtf8("Caf\u00E9"), QString::fromUtf8("Gr\u00FCn")}));
}

TEST_P(LegendTest, RemovalWidthAndTheLegendActingAsOne)
{
    FillLayer("Woods", 0x00AA00);
    LineLayer("Roads", 0x0000FF);
    Choose({"Woods", "Roads"});
    mgr->ToolClick(nullptr, kDrawLegendId);
    EXPECT_EQ(TheTool().WidthUnits(), 20);
    // The width control's left half at the minimum keeps it.
    for (int i = 0; i < 10; ++i)
        TheTool().WidthMouseDown(false);
    EXPECT_EQ(TheTool().WidthUnits(), TLegendModel::kMinimumWidth);
    const std::string narrow = SavedBytes();
    TheTool().WidthMouseDown(false);
    EXPECT_TRUE(SameBytes(SavedBytes(), narrow)) << "not drawn again";
    TheTool().WidthMouseDown(true);
    EXPECT_EQ(TheTool().WidthUnits(), 8);

    // The state comes back from the map.
    EXPECT_TRUE(TheTool().Extract());
    EXPECT_EQ(TheTool().WidthUnits(), 8);
    EXPECT_EQ(TheTool().FillNames(), std::vector<std::string>{"Woods"});
    EXPECT_EQ(TheTool().LineNames(), std::vector<std::string>{"Roads"});

    // Selecting the frame selects the legend.
    const IKrtObject box = map->FindObject("_LgndBox");
    box.PutIsSelected(true);
    map->SelectionChanged(1);
    size_t selected = 0;
    for (const IKrtObject &o : Selected())
        selected += o.hObject() != 0;
    EXPECT_GE(selected, 5u) << "frame, two keys and two labels";
    DeselectAll();

    // Hiding the legend layer hides the keys and labels.
    const IKrtObject frame = TheTool().GetLayer(0);
    const IKrtLayer hidden = frame.Layer();
    hidden.PutVisible(false);
    frame.PutLayer(hidden);
    map->FireEvent(meLayerListChanged);
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(TheTool().GetLayer(n).Layer().Visible()) << n;

    const std::string drawn = SavedBytes();
    mgr->ToolClick(nullptr, kRemoveLegendId);
    EXPECT_EQ(map->NextUndoCode, 22);
    EXPECT_FALSE(map->FindObject("_LgndBox"));
    EXPECT_FALSE(TheTool().GetLayer(0));
    EXPECT_FALSE(TheTool().GetLayer(2));
    EXPECT_FALSE(mgr->GetState(kRemoveLegendId));
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), drawn));
}

// The width control stands 64 pixels in from its box's right edge, its
// caption on its left; its halves make the legend narrower and wider.
TEST_P(LegendTest, TheWidthControlStandsInFromItsBoxsRightEdgeAndItsHalvesChangeTheWidth)
{
    auto *upDown = tab->findChild<QWidget *>("udLegendWidth");
    ASSERT_NE(upDown, nullptr);
    const QWidget *box = upDown->parentWidget();
    EXPECT_EQ(upDown->geometry(), QRect(box->width() - 64, 24, 36, 20));

    FillLayer("Woods", 0x00AA00);
    Choose({"Woods"});
    mgr->ToolClick(nullptr, kDrawLegendId);
    ASSERT_EQ(TheTool().WidthUnits(), 20);
    const std::pair<const char *, int> clicks[] = {
        {"btnLegendWider", 22}, {"btnLegendWider", 24}, {"btnLegendNarrower", 22}};
    for (const auto &[half, units] : clicks) {
        auto *button = upDown->findChild<QToolButton *>(half);
        ASSERT_NE(button, nullptr) << half;
        button->click();
        EXPECT_EQ(TheTool().WidthUnits(), units) << half;
        EXPECT_TRUE(TheTool().Extract());
        EXPECT_EQ(TheTool().WidthUnits(), units) << half << ": the legend was drawn at that width";
    }
}

// Before any legend the width control steps from the width a legend of the
// chosen columns is drawn at (ten units a column), and the legend drawn next
// takes the width it shows.
TEST_P(LegendTest, TheWidthChangedBeforeAnyLegendStepsFromTheColumnsWidth)
{
    FillLayer("Woods", 0x00AA00);
    std::map<std::string, QRadioButton *> items;
    for (QRadioButton *r : tab->findChildren<QRadioButton *>())
        items[r->text().toStdString()] = r;
    const struct {
        const char *columns;
        const char *half;
        int units;
    } cases[] = {
        {"Two", "btnLegendWider", 22}, {"Three", "btnLegendNarrower", 28}, {"One", "btnLegendWider", 12}};
    for (const auto &c : cases) {
        Choose({"Woods"});
        ASSERT_EQ(TheTool().WidthUnits(), 0) << "no legend, no width of its own";
        ASSERT_TRUE(items[c.columns]) << c.columns;
        items[c.columns]->setChecked(true);
        auto *button = tab->findChild<QToolButton *>(c.half);
        ASSERT_NE(button, nullptr) << c.half;
        button->click();
        EXPECT_EQ(TheTool().WidthUnits(), c.units) << c.columns << " " << c.half;
        EXPECT_EQ(TheTool().LayerCount(), 0) << "nothing drawn by the width";
        mgr->ToolClick(nullptr, kDrawLegendId);
        ASSERT_TRUE(TheTool().Extract());
        EXPECT_EQ(TheTool().WidthUnits(), c.units) << c.columns << ": the legend drawn at that width";
        mgr->ToolClick(nullptr, kRemoveLegendId);
        ASSERT_FALSE(map->FindObject("_LgndBox"));
    }
}

// A control call that fails while the legend is drawn ends the drawing, but
// its step is closed, the content change is told and the width control is
// usable again: the next drawing is a step of its own.
TEST_P(LegendTest, AFailedDrawingClosesItsStepAndTellsTheChange)
{
    if (!IsFake())
        GTEST_SKIP() << "only the fake control fails on request";
    FillLayer("Woods", 0x00AA00);
    Choose({"Woods"});
    int told = 0;
    // The first change told (a legend layer made) makes the next call fail,
    // inside the drawing's step.
    Listener changes{[&](TPMap &) {
        if (told++ == 0)
            FailNext(1001, "The control broke");
    }};
    map->Subscribe<&Listener::On>(meContentChanged, &changes);
    EXPECT_THROW(TheTool().DrawLegend(), std::exception);
    map->Registry.Unsubscribe(&changes);
    EXPECT_EQ(told, 2) << "the change is told once more after the failure";
    EXPECT_EQ(map->Registry.Held, meNone) << "no map event stays held";
    EXPECT_TRUE(tab->findChild<QWidget *>("udLegendWidth")->isEnabled());
    map->NextUndoCode = 0;
    mgr->ToolClick(nullptr, kDrawLegendId);
    EXPECT_EQ(map->NextUndoCode, 21) << "the step of the failed drawing was left open";
    EXPECT_TRUE(map->FindObject("_LgndBox"));
}

// The same for a removal that fails part-way: its step is closed and the
// removed objects are heard of again, so the next drawing is a step of its
// own.
TEST_P(LegendTest, AFailedRemovalClosesItsStepAndGivesTheHoldBack)
{
    if (!IsFake())
        GTEST_SKIP() << "only the fake control fails on request";
    FillLayer("Woods", 0x00AA00);
    Choose({"Woods"});
    mgr->ToolClick(nullptr, kDrawLegendId);
    ASSERT_TRUE(map->FindObject("_LgndBox"));
    bool failed = false;
    // The first legend layer about to go makes the next call fail.
    Listener deleting{[&](TPMap &) {
        if (!failed) {
            failed = true;
            FailNext(1001, "The control broke");
        }
    }};
    map->Subscribe<&Listener::On>(meLayerDeleting, &deleting);
    EXPECT_THROW(TheTool().Remove(), std::exception);
    map->Registry.Unsubscribe(&deleting);
    ASSERT_TRUE(failed);
    EXPECT_EQ(map->Registry.Held, meNone) << "the removed objects stay unheard of";
    map->NextUndoCode = 0;
    mgr->ToolClick(nullptr, kDrawLegendId);
    EXPECT_EQ(map->NextUndoCode, 21) << "the step of the failed removal was left open";
}

// A click on the number of columns already chosen changes nothing; another
// number draws the legend again in one step.
TEST_P(LegendTest, TheChosenNumberOfColumnsClickedAgainLeavesTheLegend)
{
    FillLayer("Woods", 0x00AA00);
    LineLayer("Roads", 0x0000FF);
    Choose({"Woods", "Roads"});
    mgr->ToolClick(nullptr, kDrawLegendId);
    TheTool().WidthMouseDown(true); // a width of the user's own: columns redraw
    ASSERT_EQ(TheTool().WidthUnits(), 22);
    std::map<std::string, QRadioButton *> items;
    for (QRadioButton *r : tab->findChildren<QRadioButton *>())
        items[r->text().toStdString()] = r;
    ASSERT_TRUE(items["Two"] && items["Three"]);
    ASSERT_TRUE(items["Two"]->isChecked());
    const struct {
        const char *item;
        bool redrawn;
    } clicks[] = {{"Two", false}, {"Three", true}, {"Three", false}};
    for (const auto &c : clicks) {
        const std::string before = SavedBytes();
        map->SetModified(false);
        map->NextUndoCode = 0;
        items[c.item]->click();
        EXPECT_EQ(map->IsModified(), c.redrawn) << c.item;
        EXPECT_EQ(map->NextUndoCode, c.redrawn ? 21 : 0) << c.item;
        if (!c.redrawn)
            EXPECT_TRUE(SameBytes(SavedBytes(), before)) << c.item;
    }
    EXPECT_EQ(TheTool().Columns(), 3);
}

// The legend layer removed in the layer list takes the key and label layers
// in the list's own undo step: one Undo gives every legend layer back with
// all its objects.
TEST_P(LegendTest, ItsLayerRemovedInTheLayerListComesBackWholeWithOneUndo)
{
    FillLayer("Woods", 0x00AA00);
    LineLayer("Roads", 0x0000FF);
    Choose({"Woods", "Roads"});
    TheTool().HeadingEdit()->setText("Key");
    mgr->ToolClick(nullptr, kDrawLegendId);
    const auto objectsPerLayer = [this] {
        std::vector<size_t> counts;
        for (int n = 0; n < 6; ++n)
            counts.push_back(
                TheTool().GetLayer(n) ? ObjectsOf(map->GetLayerObjects(TheTool().GetLayer(n))).size() : 0);
        return counts;
    };
    const std::vector<size_t> drawn = objectsPerLayer();
    ASSERT_EQ(drawn, (std::vector<size_t>{2, 2, 1, 1, 0, 0})) << "frame and heading, two labels, two keys";
    const std::string before = SavedBytes();

    ASSERT_TRUE(RemovedInLayerList(*map, "Legend"));
    EXPECT_EQ(objectsPerLayer(), std::vector<size_t>(6, 0)) << "every legend layer goes with it";
    EXPECT_EQ(map->NextUndoCode, 102);
    Undo();
    EXPECT_EQ(objectsPerLayer(), drawn);
    EXPECT_TRUE(SameBytes(SavedBytes(), before)) << "one Undo gives the legend back whole";
    EXPECT_TRUE(TheTool().Extract());
    EXPECT_EQ(TheTool().FillNames(), std::vector<std::string>{"Woods"});
    EXPECT_EQ(TheTool().LineNames(), std::vector<std::string>{"Roads"});

    // Removing another layer there leaves the legend alone.
    ASSERT_TRUE(RemovedInLayerList(*map, "Woods"));
    EXPECT_EQ(objectsPerLayer(), drawn);
}

// A legend deleted by hand (its frame selects it whole) comes back whole
// with one Undo: its emptied layers stay until it is drawn again or
// removed, so the selection changes around the Undo take nothing away.
// The saved document is the one before the deletion, byte for byte, with
// the legend selected as Undo gives it back, and deselected afterwards.
// Selecting and deselecting leave their marks in the saved document (the
// selection list's last deselected object, the layers' selected members,
// the texts' selected points), with or without a deletion in between: the
// document to compare with is deselected the same way.
// Remove with no legend on the map (a macro skips the greyed command):
// nothing changes and the Redo stands.
TEST_P(LegendTest, RemovingNoLegendKeepsTheRedo)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no history";
    FillLayer("Woods", 0x00AA00);
    Choose({"Woods"});
    const std::string before = SavedBytes();
    mgr->ToolClick(nullptr, kDrawLegendId);
    ASSERT_TRUE(map->FindObject("_LgndBox"));
    Undo();
    ASSERT_TRUE(SameBytes(SavedBytes(), before));
    TheTool().Remove();
    EXPECT_TRUE(SameBytes(SavedBytes(), before));
    mgr->ToolClick(nullptr, 51); // Redo
    EXPECT_TRUE(map->FindObject("_LgndBox")) << "redone";
}

TEST_P(LegendTest, ALegendDeletedByHandComesBackWithOneUndo)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no history";
    FillLayer("Woods", 0x00AA00);
    LineLayer("Roads", 0x0000FF);
    Choose({"Woods", "Roads"});
    mgr->ToolClick(nullptr, kDrawLegendId);
    DeselectAll();
    const std::multiset<std::string> drawn = Summary(*map);
    const IKrtObject box = map->FindObject("_LgndBox");
    const auto selectLegend = [&] {
        box.PutIsSelected(true);
        map->SelectionChanged(1);
    };
    selectLegend();
    DeselectAll();
    const std::string deselected = SavedBytes();
    selectLegend();
    const std::string selected = SavedBytes();
    mgr->ToolClick(nullptr, 185);
    TheTool().Refresh();
    EXPECT_FALSE(map->FindObject("_LgndBox"));
    EXPECT_EQ(map->NextUndoCode, 100) << "the deletion is the last step";
    EXPECT_TRUE(mgr->GetState(kRemoveLegendId)) << "the empty layers can be removed";
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), selected)) << "Undo gives back the legend and its selection";
    TheTool().Refresh();
    DeselectAll();
    EXPECT_TRUE(map->FindObject("_LgndBox"));
    EXPECT_EQ(Summary(*map), drawn);
    EXPECT_TRUE(SameBytes(SavedBytes(), deselected));
    // Removing a legend deleted by hand takes its layers in one step.
    selectLegend();
    mgr->ToolClick(nullptr, 185);
    mgr->ToolClick(nullptr, kRemoveLegendId);
    EXPECT_FALSE(TheTool().GetLayer(0));
    EXPECT_FALSE(TheTool().GetLayer(1));
    EXPECT_EQ(map->NextUndoCode, 22);
}

INSTANTIATE_TEST_SUITE_P(Controls, LegendTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
