/*
 * Draws a map legend on the tool's private layers and reads it back from the document later. Layer
 * 0 holds the outline and heading, layer 1 the labels, and the layers from 2 on hold one key
 * apiece; the loops over them stop at the first missing number, so keys are numbered without gaps.
 * DrawLegend sorts the chosen layers into boxes and markers or lines, lays them out from the page,
 * then removes the old legend and draws the new one in one undo step. Extract goes the other way,
 * rebuilding the objects, names, layer count, width and columns that the buttons and handlers work
 * from.
 */
#include "editor/tools/legend_tool.h"
#include "editor/tools/tab_support.h"

#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"

#include "platform/text_codec.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QScopeGuard>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr int32_t kLegendStep = 21;
constexpr int32_t kLegendRemovalStep = 22;
constexpr int32_t kWhite = 0xFFFFFF;
// AuditLayers tells the legend's own layers by this text in their names, so a layer made with
// number 1 or above must carry it. Layer 0 is named "Legend" without it, which is why the audit
// starts at 1.
const char *const kPrefix = "_Lgnd";
// Extract finds the outline and heading again by these primary IDs, so documents that hold a
// legend depend on them staying the same.
const char *const kOutlineId = "_LgndBox";
const char *const kHeadingId = "_LgndTitle";

// Rounds halves to even in the default rounding mode, so 16.5 gives 16 and 7.5 gives 8. The clamp
// comes before the cast because converting an out-of-range double to an integer is undefined.
int32_t R(double v) { return int32_t(std::clamp(std::nearbyint(v), double(INT32_MIN), double(INT32_MAX))); }

} // namespace

// --- Model -------------------------------------------------------------------------

int32_t TLegendLayout::ToMap(double centimetres) const { return R(centimetres * Scale); }

// Cells run left to right, then down, k starting at 0. With 2 columns, Scale 100, Factor 1, Width
// 20, Height 8, Heading 3 and Row 1.6, cell 3 is column 1 of row 1: X + 100 + 1000 and Y + 500 -
// 160. Height must be final before the first call, since the rows hang from the top edge.
std::pair<int32_t, int32_t> TLegendLayout::Cell(int k) const
{
    const int c = k % Columns, r = k / Columns;
    return {X + ToMap(Factor) + c * ToMap(Width / Columns), Y + ToMap(Height - Heading) - r * ToMap(Row)};
}

std::pair<double, int32_t> TLegendModel::SizeByPage(int aSize, bool portrait)
{
    static const double factors[] = {1.0, 0.775, 0.55, 0.4, 0.275, 0.2, 0.2};
    static const int32_t fonts[] = {16, 11, 8, 6, 4, 2, 2};
    const int i = std::clamp(aSize, 0, 6);
    const int32_t font = portrait ? R(fonts[i] * 1.2) : fonts[i];
    return {factors[i], font};
}

// Both groups start on a row of their own: 5 fills and 2 lines in 3 columns take 2 + 1 = 3 rows.
// Integer division drops the fraction, so an empty group still counts one row with 2 or 3 columns
// and none with 1. NextRow treats zero the same way, and the two must stay in agreement or the
// lines miss the rows reserved for them.
int TLegendModel::Rows(int fills, int lines, int columns)
{
    return ((fills - 1) / columns + 1) + ((lines - 1) / columns + 1);
}

// The first cell of the row after the last one used, index being the number of cells taken. In 3
// columns, 4 taken cells give 6, while 3 give 3 because the row is exactly full.
int TLegendModel::NextRow(int index, int columns) { return columns * ((index - 1) / columns + 1); }

// White counts as no fill. Extract uses this test as well as KeyOf, so a change here also alters
// how an existing legend is read back.
bool TLegendModel::IsFillLayer(bool noFillColor, int32_t fillColor)
{
    return !noFillColor && fillColor != kWhite;
}

// Contents decide first, and points beside areas or lines do not matter. A layer with both areas
// and lines, or with none of the three, falls through to its fill colour: 3 areas and 2 lines with
// a red fill give a box, the same without fill a line. The counts are tested against zero and
// nothing more, which lets ContentsOf stop early.
TLegendKey TLegendModel::KeyOf(const TLayerContents &c, bool noFillColor, int32_t fillColor)
{
    if (c.Areas > 0 && c.Lines == 0)
        return TLegendKey::Fill;
    if (c.Lines > 0 && c.Areas == 0)
        return TLegendKey::Line;
    if (c.Points > 0 && c.Areas == 0 && c.Lines == 0)
        return TLegendKey::Marker;
    return IsFillLayer(noFillColor, fillColor) ? TLegendKey::Fill : TLegendKey::Line;
}

// X and Y become map units here, while the other lengths stay in centimetres until ToMap scales
// them. With origin 0, left margin 100, factor 0.4 and scale 50, X is (1 + 0.4) * 50 = 70; 20
// width units make a Width of 8. Height is a starting value that DrawOutline raises when the rows
// need more. Clamping the columns keeps Cell from dividing by zero.
TLegendLayout TLegendModel::Location(int32_t originX, int32_t originY, int32_t marginLeft,
                                     int32_t marginBottom, double scale, double factor, int widthUnits,
                                     int columns, bool heading)
{
    TLegendLayout l;
    l.Scale = scale;
    l.Factor = factor;
    l.Columns = std::clamp(columns, 1, 3);
    l.X = R(originX + R((marginLeft / 100.0 + factor) * scale));
    l.Y = R(originY + R((marginBottom / 100.0 + factor) * scale));
    l.Width = widthUnits * factor;
    l.Height = 8 * factor;
    l.Heading = heading ? 3 * factor : factor;
    l.Row = 1.6 * factor;
    return l;
}

// Private layers are numbered from 65536 up, so the upper bound keeps the legend's own layers out
// of the list it is made from. Number 99 and negative numbers are left out whatever the check box
// says.
bool TLegendModel::Listed(int32_t number, bool withOSLayers)
{
    if (number >= 100 && number <= 65535)
        return true;
    return withOSLayers && number >= 0 && number < 99;
}

// --- Tool --------------------------------------------------------------------------

TLegendTool::TLegendTool(TToolMgr &mgr, uint8_t id) : TLayerTool(mgr, id) { GroupCode = 6; }

// The count and the object handles belong to the map being left, so they are dropped even when the
// new map is null. The handlers compare the map they are told of with map_, so an event from
// another map does nothing.
void TLegendTool::SetMap(TPMap *map)
{
    TLayerTool::SetMap(map);
    layerCount_ = 0;
    objects_.clear();
    if (!map)
        return;
    map->Subscribe<&TLegendTool::OnLayerDeleting>(meLayerDeleting, this);
    map->Subscribe<&TLegendTool::OnObjectsRemoved>(meObjectsRemoved, this);
    map->Subscribe<&TLegendTool::SyncVisibility>(meLayerListChanged, this);
}

void TLegendTool::BuildUI()
{
    TUIBuilder ui(tab_);
    const int width = tab_ ? tab_->width() : 240;

    auto *select = ui.New<QGroupBox>(nullptr, 0, 4, 0, 320, " Select Layers ");
    list_ = ui.Add<QListWidget>("lstLegendLayers", select, 0, 16, 0, 320 - 48);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QObject::connect(list_, &QListWidget::itemSelectionChanged, list_, [this] { UpdateButtons(); });
    showOS_ = ui.New<QCheckBox>(select, 0, TUIBuilder::Below(list_) + 8, 0, 20, "Include OS Layers in list");
    // Qt sends clicked for the user's action and not for setChecked, so setting the box from code
    // does not refresh the tab.
    QObject::connect(showOS_, &QCheckBox::clicked, showOS_, [this](bool on) {
        Global().TraceText(on ? "ShowOS is checked" : "ShowOS unchecked");
        RefreshIfActive();
    });

    auto *headingBox =
        ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(select) + 12, 0, 48, " Legend Heading ");
    heading_ = ui.Add<QLineEdit>("edtLegendHeading", headingBox, 8, 16, width - 16, 22);

    auto *format =
        ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(headingBox) + 12, 0, 120, " Legend Format ");
    // 64 pixels in from the box's right edge, its caption on its left.
    upDown_ = ui.Add<QWidget>("udLegendWidth", format, -64, 24, 36, 20);
    auto *narrower = new QToolButton(upDown_);
    narrower->setObjectName("btnLegendNarrower");
    narrower->setArrowType(Qt::LeftArrow);
    narrower->setGeometry(0, 0, 18, 20);
    auto *wider = new QToolButton(upDown_);
    wider->setObjectName("btnLegendWider");
    wider->setArrowType(Qt::RightArrow);
    wider->setGeometry(18, 0, 18, 20);
    QObject::connect(narrower, &QToolButton::pressed, narrower, [this] { WidthMouseDown(false); });
    QObject::connect(wider, &QToolButton::pressed, wider, [this] { WidthMouseDown(true); });
    // The tab is built while it is on the screen: buttons made inside a
    // shown control are shown by hand.
    narrower->show();
    wider->show();
    ui.AddCaption("Change legend width", upDown_, false);
    auto *columns = ui.New<QGroupBox>(format, 8, 56, width - 16, 56, " Number of Columns ");
    const char *const items[] = {"One", "Two", "Three"};
    for (int i = 0; i < 3; ++i) {
        columnItems_[size_t(i)] =
            ui.New<QRadioButton>(columns, 8 + i * (width - 32) / 3, 24, (width - 32) / 3 - 4, 20, items[i]);
        // A click on the number already chosen is no change: only a new
        // choice draws the legend again.
        QObject::connect(columnItems_[size_t(i)], &QRadioButton::toggled, columnItems_[size_t(i)],
                         [this](bool chosen) {
                             // The toggled signal comes from the button switched off as well as
                             // from the one switched on; reacting to both would draw the legend
                             // twice for one choice.
                             if (chosen)
                                 ColumnsChanged();
                         });
    }
    columnItems_[size_t(columns_ - 1)]->setChecked(true);

    auto *panel = ui.New<QFrame>(nullptr, 0, TUIBuilder::Below(format) + 12, 0, 42);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const int w = (width - 24) / 2;
    AddButton(ui, kRemoveLegendId, panel, 8, 12, w);
    AddButton(ui, kDrawLegendId, panel, w + 16, 12, w);

    TORVUITool::BuildUI();
}

// Shows a column count without acting on it: checking a button fires toggled, and filling_ makes
// ColumnsChanged ignore it. Without the flag, reading a legend back in Refresh could draw it
// again. Item is counted from 0, so callers pass columns_ - 1.
void TLegendTool::SetColumnsItem(int item)
{
    filling_ = true;
    if (columnItems_[0])
        columnItems_[size_t(std::clamp(item, 0, 2))]->setChecked(true);
    filling_ = false;
}

void TLegendTool::ListLayers()
{
    Global().TraceNote("TLegendTool.ListLayers()");
    if (!list_ || !map_)
        return;
    list_->clear();
    const bool os = showOS_ && showOS_->isChecked();
    TMapEnumerator e(map_->Control().MapLayers());
    for (IKrtObject o = e.Next(); o; o = e.Next()) {
        const IKrtLayer l = o.Layer();
        if (TLegendModel::Listed(l.Number(), os))
            list_->addItem(FromWindows1252(l.Name()));
    }
}

// Sets the whole selection: items whose names are missing from the list are deselected. Names are
// compared as Windows-1252 bytes, the form in which Extract reads them from the labels.
void TLegendTool::SelectLayers(const std::vector<std::string> &names)
{
    if (!list_)
        return;
    for (int i = 0; i < list_->count(); ++i) {
        const std::string name = ToWindows1252(list_->item(i)->text());
        list_->item(i)->setSelected(std::find(names.begin(), names.end(), name) != names.end());
    }
    UpdateButtons();
}

// The list is filled before the legend's layers are selected in it, since filling clears the
// items. When Extract finds no legend, the heading and the column choice stay as the user left
// them.
void TLegendTool::Refresh()
{
    TORVUITool::Refresh();
    if (!uiBuilt_ || !map_)
        return;
    ListLayers();
    if (Extract()) {
        const IKrtObject title = map_->FindObject(kHeadingId);
        heading_->setText(title ? FromWindows1252(title.Text().Text()) : QString());
        std::vector<std::string> names = fillNames_;
        names.insert(names.end(), lineNames_.begin(), lineNames_.end());
        SelectLayers(names);
        SetColumnsItem(columns_ - 1);
    }
}

// Draw depends on the list selection and Remove on layerCount_, so whatever changes either has to
// be followed by UpdateButtons.
bool TLegendTool::GetState(uint8_t id, bool &owned)
{
    if (id != kDrawLegendId && id != kRemoveLegendId)
        return TLayerTool::GetState(id, owned);
    owned = true;
    if (!uiBuilt_)
        return false;
    if (id == kDrawLegendId)
        return list_ && !list_->selectedItems().isEmpty();
    return layerCount_ > 0;
}

void TLegendTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    if (id != kDrawLegendId && id != kRemoveLegendId) {
        TLayerTool::ToolClick(sender, id, handled);
        return;
    }
    handled = true;
    if (id == kDrawLegendId)
        DrawLegend();
    else
        Remove();
    UpdateButtons();
}

// Makes the legend select as one object. Extract puts the outline first in objects_ when there is
// one, and the rest follow its state; the second object stands for them in the test that nothing
// needs doing. The event is held while they change so that this handler is not called again for
// its own work.
void TLegendTool::SelectionChanged(TPMap &map)
{
    if (&map != map_ || !Extract() || objects_.size() < 2)
        return;
    const bool selected = objects_[0].IsSelected();
    if (objects_[1].IsSelected() == selected)
        return;
    map.HoldEvent(meSelectionChanged);
    for (size_t i = 1; i < objects_.size(); ++i)
        objects_[i].PutIsSelected(selected);
    map.HoldEvent(meNone);
}

// Acts when layer 0 is the one being deleted and the label layer still exists. RemoveLayers starts
// at number 1, so layer 0 itself is left to the deletion under way.
void TLegendTool::OnLayerDeleting(TPMap &map)
{
    // The layer list deletes layers with the removal event held and tells
    // it once when its undo step is closed: the keys and labels go here,
    // before that step closes, so that one Undo gives the legend back whole.
    if (&map != map_ || map.LayerArgs.Number != LayerCode(0) || !GetLayer(1))
        return;
    const IKrtObject named = map.LayerArgs.Layer;
    RemoveLayers();
    // The deletion under way goes on with its own layer's arguments.
    map.SetLayerArgs(named);
}

// Covers a legend layer that has already gone while its labels remain: the leftover keys and
// labels are removed too.
void TLegendTool::OnObjectsRemoved(TPMap &map)
{
    if (&map == map_ && !GetLayer(0) && GetLayer(1))
        RemoveLayers();
}

// Carries the visibility of layer 0 over to the other legend layers, with layer 1 standing for
// them in the test. Layer 1 is also the first one changed, so if the change is announced again,
// the nested call finds it equal and returns.
void TLegendTool::SyncVisibility(TPMap &map)
{
    if (&map != map_)
        return;
    const IKrtObject outline = GetLayer(0), labels = GetLayer(1);
    if (!outline || !labels)
        return;
    const bool visible = outline.Layer().Visible();
    if (labels.Layer().Visible() == visible)
        return;
    for (int n = 1; n < 256; ++n) {
        const IKrtObject layer = GetLayer(n);
        if (!layer)
            break;
        const IKrtLayer l = layer.Layer();
        l.PutVisible(visible);
        layer.PutLayer(l);
    }
}

// --- Drawing -----------------------------------------------------------------------

void TLegendTool::RemoveLayers()
{
    const TTraceSteps trace("TLegendTool.RemoveLayers()");
    // A caller's hold (the layer list's, deleting the legend layer) stays.
    const int held = map_->Registry.Held;
    // Holding the removal event keeps OnObjectsRemoved from starting this loop again from inside a
    // deletion.
    map_->HoldEvent(meObjectsRemoved);
    {
        // Given back also when a control call fails.
        const auto giveBack = qScopeGuard([&] { map_->HoldEvent(held); });
        // The number fills the low byte of the layer code, so 255 is the last one: LayerCode(256)
        // would fall under the next group code.
        for (int n = 1; n < 256; ++n) {
            const IKrtObject layer = GetLayer(n);
            if (!layer)
                break;
            map_->DeleteLayer(layer);
        }
    }
    UpdateButtons();
}

// Layers 1 and up go first. By the time layer 0 is deleted, OnLayerDeleting and OnObjectsRemoved
// find no layer 1 and leave the rest alone. No undo step is opened here; Remove and DrawLegend
// supply it.
void TLegendTool::RemoveBody()
{
    RemoveLayers();
    if (const IKrtObject layer = GetLayer(0))
        map_->DeleteObject(layer);
    layerCount_ = 0;
    objects_.clear();
}

void TLegendTool::Remove()
{
    const TTraceSteps trace("TLegendTool.Remove()");
    if (!map_)
        return;
    // Nothing to remove (a caller that skips the command's enabled state):
    // no step, as an empty one would wipe the Redo history.
    if (!GetLayer(0) && !GetLayer(1)) {
        layerCount_ = 0;
        objects_.clear();
        return;
    }
    InUndoStep(*map_, kLegendRemovalStep, [this] { RemoveBody(); });
}

// Layers are numbered from 0 without gaps, so the count is also the next free number: after
// DrawOutline it is 2 and the first key becomes "_Lgnd2". A failed creation leaves the count
// alone, so the next key takes the same number and no gap appears. Returns an empty object before
// an outline has been drawn.
IKrtObject TLegendTool::NewKeyLayer()
{
    if (layerCount_ <= 0)
        return {};
    const int n = layerCount_;
    const IKrtObject layer = MakeLayer(n, kPrefix + std::to_string(n));
    if (layer)
        ++layerCount_;
    return layer;
}

// Clears the old legend first, because MakeLayer does not look for an existing layer of the same
// number. It must run before the keys: it sets the count that numbers them, the label layer they
// write on and the final height that Cell measures from.
void TLegendTool::DrawOutline(int fills, int lines)
{
    Global().TraceNote("TLegendTool.DrawOutline()");
    RemoveBody();
    const IKrtObject frame = MakeLayer(0, "Legend");
    if (frame) {
        map_->SetLayerLineStyle(frame, 0, 2, 0, 1);
        map_->SetLayerFill(frame, kWhite, 0, 1);
        // MakeLayer leaves layers unselectable. The frame is the exception, so that picking the
        // outline can select the whole legend through SelectionChanged.
        map_->SetLayerSelectable(frame, true);
    }
    MakeLayer(1, std::string(kPrefix) + "Labels");
    layerCount_ = 2;
    const int rows = TLegendModel::Rows(fills, lines, layout_.Columns);
    // With factor 1, 6 rows and a heading need 6 * 1.6 + 3 = 12.6, more than the starting height
    // of 8, so the box grows; a short legend keeps the 8.
    if (rows * layout_.Row + layout_.Heading > layout_.Height)
        layout_.Height = rows * layout_.Row + layout_.Heading;
    const int32_t x = layout_.X, y = layout_.Y;
    // The sums are made in double and clamped by R, since adding the size to a corner near the end
    // of the coordinate range would overflow an int32_t.
    const IKrtObject outline =
        map_->AddPolyGeometry(GeometryFactory().Rectangle(x, y, R(double(x) + layout_.ToMap(layout_.Width)),
                                                          R(double(y) + layout_.ToMap(layout_.Height))),
                              frame);
    if (outline) {
        outline.PutPrimaryID(kOutlineId);
        objects_.push_back(outline);
    }
    if (!map_->FindObject(kOutlineId))
        Global().TraceProblem("Legend Outline identification failed");
    const std::string heading = heading_ ? ToWindows1252(heading_->text()) : std::string();
    if (!heading.empty()) {
        Global().TraceNote("TLegendTool.DrawHeading(" + heading + ")");
        // Half as large again as the labels: a label size of 6 gives 9.
        const TFontSpec font{"Arial", R(fontSize_ * 1.5), 0};
        const IKrtObject title =
            map_->NewText(heading, x + layout_.ToMap(layout_.Factor),
                          y + layout_.ToMap(layout_.Height - 0.8 * layout_.Factor), &font, frame);
        if (title) {
            const IKrtText t = title.Text();
            const IStdFont f = t.Font();
            f.PutBold(true);
            t.PutFont(f);
            title.PutText(t);
            title.PutPrimaryID(kHeadingId);
            objects_.push_back(title);
        }
    }
}

// Stops once an area and a line have both been seen, because KeyOf then goes by the fill colour.
// The counts can therefore be partial and serve for tests against zero, not as totals.
TLayerContents TLegendTool::ContentsOf(const IKrtObject &layer) const
{
    TLayerContents c;
    TMapEnumerator e(map_->GetLayerObjects(layer));
    for (IKrtObject o = e.Next(); o && !(c.Areas > 0 && c.Lines > 0); o = e.Next()) {
        switch (o.ObjectType()) {
        case otPolygon:
            ++c.Areas;
            break;
        case otPolyline:
            ++c.Lines;
            break;
        case otText:
            if (map_->IsSymbolText(o)) {
                // The first marker met gives the symbol for the key; later ones are counted but do
                // not replace it.
                if (c.Points++ == 0)
                    c.Symbol = o.Text().Text().front();
            } else {
                ++c.Others;
            }
            break;
        default:
            ++c.Others;
            break;
        }
    }
    return c;
}

IKrtObject TLegendTool::NewKeyLayerOf(const IKrtLayer &source, const char *what)
{
    Global().TraceNote(std::string("TLegendTool.Draw") + what + "Key(" + source.Name() + ")");
    const IKrtObject key = NewKeyLayer();
    if (!key)
        return key;
    const IKrtLineStyle style = source.LineStyle();
    // The last argument is 0 for a width in map units and 1 otherwise, so the sample's line keeps
    // the kind of width its source has.
    map_->SetLayerLineStyle(key, style.Style(), style.Width(), style.Color(), style.WidthInUnits() ? 0 : 1);
    return key;
}

// The text has to be the layer's exact name, as Extract finds the source layer by it. The label
// starts half a factor to the right of the sample, which is 2 * e wide: with factor 0.4 and scale
// 50, e is 20 and the label begins at x + 50.
void TLegendTool::DrawKeyLabel(const std::string &name, int32_t x, int32_t y, int32_t e)
{
    const TFontSpec font{"Arial", fontSize_, 0};
    if (const IKrtObject label =
            map_->NewText(name, x + layout_.ToMap(0.5 * layout_.Factor) + 2 * e, y, &font, GetLayer(1)))
        objects_.push_back(label);
}

void TLegendTool::DrawFillKey(const IKrtObject &source)
{
    const IKrtLayer s = source.Layer();
    // The box is drawn as the layer's areas are: its outline and its fill.
    const IKrtObject key = NewKeyLayerOf(s, "Fill");
    if (!key)
        return;
    const IKrtLayer l = key.Layer();
    l.PutNoFillColor(s.NoFillColor());
    l.PutFillColor(s.FillColor());
    l.PutFillHatch(s.FillHatch());
    l.PutTransparency(s.Transparency());
    key.PutLayer(l);
    const auto [x, y] = layout_.Cell(cell_++);
    const int32_t e = layout_.ToMap(layout_.Factor);
    // At a very small scale e rounds to 0 and the box is left out, though the label is still
    // drawn. Widening to 64 bits keeps the doubling from overflowing.
    if (2 * int64_t(e) > 0)
        if (const IKrtObject box =
                map_->AddPolyGeometry(GeometryFactory().Rectangle(x, y, x + 2 * e, y - e), key))
            objects_.push_back(box);
    DrawKeyLabel(s.Name(), x, y, e);
}

// The sample steps down and then runs level: with e = 20 it goes from (x, y) through (x + 20, y -
// 10) to (x + 40, y - 10). Extract recognises a line key by finding a polyline on its layer, so
// the sample must stay one.
void TLegendTool::DrawLineKey(const IKrtObject &source)
{
    const IKrtLayer s = source.Layer();
    const IKrtObject key = NewKeyLayerOf(s, "Line");
    if (!key)
        return;
    const auto [x, y] = layout_.Cell(cell_++);
    const int32_t e = layout_.ToMap(layout_.Factor);
    TPoly sample(false);
    sample.AddXY(x, y);
    sample.AddXY(x + e, y - R(e / 2.0));
    sample.AddXY(x + 2 * e, y - R(e / 2.0));
    if (const IKrtObject line = map_->AddPolyGeometry(sample, key))
        objects_.push_back(line);
    DrawKeyLabel(s.Name(), x, y, e);
}

void TLegendTool::DrawMarkerKey(const IKrtObject &source, char symbol)
{
    const IKrtLayer s = source.Layer();
    // Markers take their layer's colour, which the key layer takes with the
    // source's line style; and its transparency.
    const IKrtObject key = NewKeyLayerOf(s, "Marker");
    if (!key)
        return;
    const IKrtLayer l = key.Layer();
    l.PutTransparency(s.Transparency());
    key.PutLayer(l);
    const auto [x, y] = layout_.Cell(cell_++);
    const int32_t e = layout_.ToMap(layout_.Factor);
    // The marker centred in the cell's sample box, twice the labels' size.
    if (const IKrtObject marker = map_->NewSymbol(symbol, x + e, y - R(e / 2.0), 2 * fontSize_, key))
        objects_.push_back(marker);
    DrawKeyLabel(s.Name(), x, y, e);
}

// Returns false without a map or a list, and true once drawn, even if no listed layer was chosen.
// The order matters: the chosen layers are sorted and counted first, because the layout and the
// outline's height depend on the counts, and after that the old legend is removed.
bool TLegendTool::DrawLegend()
{
    const TTraceSteps trace("TLegendTool.DrawLegend()");
    if (!map_ || !list_)
        return false;
    if (upDown_)
        upDown_->setEnabled(false);
    // Enabled again however the drawing ends.
    const auto enable = qScopeGuard([this] {
        if (upDown_)
            upDown_->setEnabled(true);
    });
    const IKrtPage page = map_->GetPage();
    const auto [factor, font] = TLegendModel::SizeByPage(map_->PageASize(), page.IsPortrait());
    fontSize_ = font;
    // The chosen layers as they stand now: a layer renamed or deleted since
    // it was listed gets no key.
    // Boxes and markers come first, lines from the next row on.
    std::vector<std::pair<IKrtObject, TLayerContents>> fills;
    std::vector<IKrtObject> lines;
    fillNames_.clear();
    lineNames_.clear();
    for (int i = 0; i < list_->count(); ++i) {
        if (!list_->item(i)->isSelected())
            continue;
        const std::string name = ToWindows1252(list_->item(i)->text());
        const IKrtObject layer = map_->GetLayerByName(name);
        if (!layer) {
            Global().TraceText("No layer named " + name);
            continue;
        }
        const IKrtLayer l = layer.Layer();
        const TLayerContents contents = ContentsOf(layer);
        // Markers share the fills group and its names; the drawing loop below asks KeyOf again to
        // tell them from boxes.
        if (TLegendModel::KeyOf(contents, l.NoFillColor(), l.FillColor()) != TLegendKey::Line) {
            fills.emplace_back(layer, contents);
            fillNames_.push_back(name);
        } else {
            lines.push_back(layer);
            lineNames_.push_back(name);
        }
    }
    columns_ = ChosenColumns();
    // A width set by the user or read back from the legend is kept; without one, 10 units go to a
    // column, so 2 columns give 20.
    if (widthUnits_ < TLegendModel::kMinimumWidth)
        widthUnits_ = columns_ * 10;
    const bool heading = heading_ && !heading_->text().isEmpty();
    Global().TraceNote("TLegendTool.Location()");
    layout_ =
        TLegendModel::Location(page.OriginX(), page.OriginY(), page.MarginLeft(), page.MarginBottom(),
                               page.Scale() * UnitsPerCentimetre(), factor, widthUnits_, columns_, heading);
    cell_ = 0;
    // One step: the old legend's removal and the new one.
    // A control call that fails part-way still closes the step and lets
    // the content changes be heard again, before the failure goes on.
    const auto finish = [this] {
        try {
            map_->EndUndoStep(kLegendStep);
        } catch (...) {
            map_->HoldEvent(meNone);
            throw;
        }
        map_->HoldEvent(meNone);
        map_->FireEvent(meContentChanged);
    };
    map_->BeginUndoStep();
    try {
        DrawOutline(int(fills.size()), int(lines.size()));
        // From here until finish lets go, content changes are held, so listeners are told once for
        // the finished legend and not for its keys one by one.
        map_->HoldEvent(meContentChanged);
        for (const auto &[layer, contents] : fills) {
            const IKrtLayer l = layer.Layer();
            if (TLegendModel::KeyOf(contents, l.NoFillColor(), l.FillColor()) == TLegendKey::Marker)
                DrawMarkerKey(layer, contents.Symbol);
            else
                DrawFillKey(layer);
        }
        // Moves on to the row that Rows set aside for the lines: after 3 boxes in 2 columns, cell_
        // goes from 3 to 4.
        cell_ = TLegendModel::NextRow(cell_, layout_.Columns);
        for (const IKrtObject &layer : lines)
            DrawLineKey(layer);
        map_->RunCommand(mCmdViewRefresh);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    UpdateButtons();
    return true;
}

// A layer numbered in the legend's range whose name lacks the prefix is given another number.
// Extract calls this before it counts layers, so that such a layer is not taken for a key and
// deleted with the legend.
void TLegendTool::AuditLayers()
{
    const TTraceSteps trace("TLegendTool.AuditLayers()");
    for (int n = 1; n < 256; ++n) {
        const IKrtObject layer = GetLayer(n);
        if (!layer)
            break;
        const std::string name = layer.Layer().Name();
        if (name.find(kPrefix) == std::string::npos) {
            map_->RenumberLayer(layer);
            Global().TraceText(name + " : Renumbered");
        }
    }
}

// Rebuilds the tool's picture of the legend from the document, replacing what the fields held, and
// returns whether a legend object was found. The outline goes into objects_ ahead of the others
// because SelectionChanged takes its state from the first entry.
bool TLegendTool::Extract()
{
    if (!map_)
        return false;
    const TTraceSteps trace("TLegendTool.Extract()");
    AuditLayers();
    objects_.clear();
    fillNames_.clear();
    lineNames_.clear();
    layerCount_ = GetLayer(0) ? 1 : 0;
    const IKrtObject outline = map_->FindObject(kOutlineId);
    if (outline)
        objects_.push_back(outline);
    if (const IKrtObject title = map_->FindObject(kHeadingId))
        objects_.push_back(title);
    // The labels lie on layer 1, in the order of the key layers 2, 3, ...,
    // whose sample tells the key: a stepped line is a line key, a box or a
    // marker not.
    std::set<int32_t> labelXs;
    std::vector<std::string> labels;
    std::vector<bool> lineKeys;
    for (int n = 1; n < 256; ++n) {
        const IKrtObject layer = GetLayer(n);
        if (!layer)
            break;
        ++layerCount_;
        bool lineKey = false;
        for (const IKrtObject &o : ObjectsOf(map_->GetLayerObjects(layer))) {
            objects_.push_back(o);
            lineKey = lineKey || o.ObjectType() == otPolyline;
            if (n != 1 || o.ObjectType() != otText)
                continue;
            const IKrtText t = o.Text();
            // Labels in one column share an x position, so the number of different positions gives
            // the number of columns: five labels at two positions mean 2.
            labelXs.insert(t.Position().x());
            labels.push_back(t.Text());
        }
        if (n > 1)
            lineKeys.push_back(lineKey);
    }
    // Labels whose text no longer names a layer are passed over. Where labels and key layers are
    // equal in number they pair up by position; if one has been removed by hand the pairing cannot
    // be relied on, and the source's fill colour decides.
    for (size_t i = 0; i < labels.size(); ++i) {
        const IKrtObject source = map_->GetLayerByName(labels[i]);
        if (!source)
            continue;
        bool line = false;
        if (labels.size() == lineKeys.size()) {
            line = lineKeys[i];
        } else {
            const IKrtLayer l = source.Layer();
            line = !TLegendModel::IsFillLayer(l.NoFillColor(), l.FillColor());
        }
        (line ? lineNames_ : fillNames_).push_back(labels[i]);
    }
    const IKrtPage page = map_->GetPage();
    const double factor = TLegendModel::SizeByPage(map_->PageASize(), page.IsPortrait()).first;
    const double scale = page.Scale() * UnitsPerCentimetre();
    if (outline && scale > 0) {
        const IKrtRect r = outline.BoundingRectangle();
        // Reverses the layout's scaling: an outline 400 map units wide at scale 50 and factor 0.4
        // gives 400 / 50 / 0.4 = 20 width units. The scale test above prevents a division by zero.
        widthUnits_ = R(std::fabs(double(r.right()) - r.left()) / scale / factor);
    } else {
        widthUnits_ = 0;
    }
    columns_ = labelXs.empty() ? 2 : std::clamp(int(labelXs.size()), 1, 3);
    // Key layers left empty (the legend's objects deleted by hand) stay
    // until the legend is drawn again or removed: taken away here, on the
    // selection change or refresh that follows the deletion, each went as a
    // step of its own, and every Undo of the deletion brought an empty layer
    // back that the next selection change took away again, so the legend
    // never came back.
    return !objects_.empty();
}

// Serves both the column buttons and the width buttons. Before a legend exists nothing is drawn;
// the choice waits in the buttons until DrawLegend reads it.
void TLegendTool::ColumnsChanged()
{
    if (filling_)
        return;
    if (layerCount_ > 0 && widthUnits_ > TLegendModel::kMinimumWidth) {
        // The columns chosen keep the width the user gave.
        DrawLegend();
    }
}

// The buttons come before columns_, which holds the count last drawn or read back and is the
// answer when the tab has not been built.
int TLegendTool::ChosenColumns() const
{
    for (int i = 0; i < 3; ++i)
        if (columnItems_[size_t(i)] && columnItems_[size_t(i)]->isChecked())
            return i + 1;
    return columns_;
}

void TLegendTool::WidthMouseDown(bool right)
{
    // Before a legend has a width the steps start from the width one of the
    // chosen columns is drawn at: from nothing, the wider half gave the
    // next legend the narrowest width.
    if (widthUnits_ < TLegendModel::kMinimumWidth)
        widthUnits_ = ChosenColumns() * 10;
    const int before = widthUnits_;
    // A press moves the width by 2 units, 20 to 22 or 18, and stops at the minimum; a press that
    // changes nothing draws nothing.
    widthUnits_ = std::max(TLegendModel::kMinimumWidth, widthUnits_ + (right ? 2 : -2));
    if (widthUnits_ != before)
        ColumnsChanged();
}
