#include "editor/tools/transform_tool.h"
#include "editor/tools/tab_support.h"

#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/idents.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/text_routines.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"

#include "platform/text_codec.h"

#include <QGroupBox>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <set>

namespace {

constexpr uint8_t kViewAllId = 198;
constexpr int32_t kTransformCode = 39;
// The ids of the tab's own buttons.
constexpr uint8_t kTransformButtonIds[] = {kGridLabelId, kTransformMapId, kTransformSelectionId,
                                           kAdvancedTransformId};

double N(double v) { return RoundHalfEven(v); }

} // namespace

// --- The model ---

std::optional<TPoint> TTransformModel::PickedPoint(const std::string &text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::optional<int32_t> x = TORVUITool::TextToCenti(StripBlanks(text.substr(0, colon)));
    const std::optional<int32_t> y = TORVUITool::TextToCenti(StripBlanks(text.substr(colon + 1)));
    if (!x || !y)
        return std::nullopt;
    return TPoint(*x, *y);
}

double TTransformModel::ScaleFactor(double requiredMetres, int64_t length)
{
    return length > 0 ? requiredMetres * 100 / double(length) : 1.0;
}

double TTransformModel::Effective(double factor) { return std::fabs(factor - 1) > 0.01 ? factor : 1.0; }

std::optional<TRasterPlacement> TTransformModel::Raster(const TRasterPlacement &r, int32_t px, int32_t py,
                                                        double f, int64_t dx, int64_t dy)
{
    const double x = N(double(px) - (double(px) - r.OriginX) * f) + double(dx);
    const double y = N(double(py) - (double(py) - r.OriginY) * f) + double(dy);
    if (!geometry::FitsCoord(x) || !geometry::FitsCoord(y))
        return std::nullopt;
    return TRasterPlacement{int32_t(x), int32_t(y), r.Scale * f};
}

TPoint TTransformModel::Anchor(const TPoint &p, int32_t px, int32_t py, double f, int64_t dx, int64_t dy)
{
    return TPoint(int32_t(N(double(px) + (double(p.x) - px) * f) + double(dx)),
                  int32_t(N(double(py) + (double(p.y) - py) * f) + double(dy)));
}

bool TTransformModel::Fits(const TBounds &bounds, int32_t px, int32_t py, double f, int64_t dx, int64_t dy)
{
    for (int32_t x : {bounds.Min.x, bounds.Max.x})
        if (!geometry::FitsCoord(N(double(px) + (double(x) - px) * f) + double(dx)))
            return false;
    for (int32_t y : {bounds.Min.y, bounds.Max.y})
        if (!geometry::FitsCoord(N(double(py) + (double(y) - py) * f) + double(dy)))
            return false;
    return true;
}

// --- The tool ---

TTransformTool::TTransformTool(TToolMgr &mgr, uint8_t id) : TORVUITool(mgr, id) {}

void TTransformTool::BuildUI()
{
    TToolTab *tab = tab_.data();
    if (!tab)
        return;
    TUIBuilder ui(tab);
    const int width = std::max(tab->width(), 220);
    auto *box = ui.AddBox(" Transform Map ", 0, width, 330);
    auto *info = ui.New<QLabel>(
        box, 0, 20, 0, 44, "To relocate the map, click a position on the map and enter new coordinates :");
    info->setWordWrap(true);
    info->setStyleSheet("background: #ffffe1");
    auto edit = [&](const char *caption, int top) {
        auto *e = ui.New<QLineEdit>(box, -136, top, 128, 22);
        ui.AddCaption(caption, e, false);
        return e;
    };
    current_ = edit("Current Coordinate", 70);
    current_->setReadOnly(true);
    TUIBuilder::ButtonFace(current_);
    easting_ = edit("New Easting (m)", 98);
    northing_ = edit("New Northing (m)", 126);
    auto *info2 = new QLabel("To change the map scale, draw or select a line of known length on the map and "
                             "enter its required real-world dimension :");
    info2->setWordWrap(true);
    info2->setStyleSheet("background: #ffffe1");
    ui.Place(info2, box, 0, 156, 0, 58);
    length_ = edit("Line Length (m)", 220);
    TToolBtn *go = AddButton(ui, kTransformMapId, box, 8, 250, (width - 24) / 2);
    bearing_ = ui.New<QLabel>(box, TUIBuilder::RightOf(go) + 8, 254, 0, 20);
    progress_ = ui.New<QProgressBar>(box, 0, 284, 0, 18);
    progress_->setRange(0, 100);
    for (QLineEdit *e : {easting_.data(), northing_.data(), length_.data()})
        QObject::connect(e, &QLineEdit::textEdited, e, [this, e] { OnEdit(e); });

    auto *gridBox = ui.AddBox(" Change Grid System Label ", ui.Below(box) + 8, width, 90);
    grid_ = new QComboBox;
    for (int g = 1; g <= 62; ++g)
        grid_->addItem(QString::fromStdString(TGeoLib::GridShortName(g)));
    ui.Place(grid_, gridBox, -136, 20, 128, 22);
    ui.AddCaption("New Grid Label", grid_, false);
    AddButton(ui, kGridLabelId, gridBox, 8, 52, width - 32);
    auto *selectionBox = ui.AddBox(" Transform Selection ", ui.Below(gridBox) + 8, width, 112);
    auto selectionEdit = [&](const char *caption, int top) {
        auto *e = ui.New<QLineEdit>(selectionBox, -136, top, 128, 22);
        ui.AddCaption(caption, e, false);
        return e;
    };
    factor_ = selectionEdit("Scale Factor", 20);
    rotation_ = selectionEdit("Rotation (degrees)", 48);
    AddButton(ui, kTransformSelectionId, selectionBox, 8, 78, width - 32);
    for (QLineEdit *e : {factor_.data(), rotation_.data()})
        QObject::connect(e, &QLineEdit::textEdited, e, [this, e] { OnEdit(e); });
    auto *advanced = ui.New<QWidget>(nullptr, 0, ui.Below(selectionBox) + 8, width, 34);
    AddButton(ui, kAdvancedTransformId, advanced, 8, 4, width - 16);
    TORVUITool::BuildUI();
}

void TTransformTool::Refresh()
{
    if (!RefreshTab() || !uiBuilt_)
        return;
    for (QLineEdit *e : {easting_.data(), northing_.data(), length_.data()})
        e->clear();
    bearing_->clear();
    UpdateButtons();
}

void TTransformTool::SetMap(TPMap *map)
{
    // A picked point is a point of the document it was clicked on: another
    // document's objects are not moved from it, and its map's next click
    // picks anew.
    if (map != map_ && picked_) {
        picked_ = false;
        if (current_) {
            current_->clear();
            current_->setStyleSheet("color: rgb(128, 128, 128)");
        }
    }
    TORVUITool::SetMap(map);
}

bool TTransformTool::GetState(uint8_t id, bool &owned)
{
    if (std::ranges::count(kTransformButtonIds, id) == 0)
        return TORVUITool::GetState(id, owned);
    owned = true;
    if (!shown_ || !map_ || !uiBuilt_)
        return false;
    switch (id) {
    case kGridLabelId:
        return map_->GridSystem() == 0;
    case kTransformMapId: {
        // Numbers as the transform reads them: a lone sign or point is none.
        const bool moved = picked_ && TextToCenti(easting_->text().toStdString()) &&
                           TextToCenti(northing_->text().toStdString());
        double length = 0;
        const bool scaled = map_->SelectedCount() == 1 &&
                            (map_->SelectionHasType(otPolyline) || map_->SelectionHasType(otPolygon)) &&
                            ValidFloat(length_->text().toStdString(), length) && length > 0;
        return moved || scaled;
    }
    case kAdvancedTransformId:
        return true;
    default: {
        // Something typed, all of it usable, and a selection to work on.
        const bool typed = !factor_->text().isEmpty() || !rotation_->text().isEmpty();
        return typed && SelectionInputs() && map_->SelectedCount() > 0;
    }
    }
}

void TTransformTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    // Advanced Transform is owned but left to the base.
    if (id == kAdvancedTransformId || std::ranges::count(kTransformButtonIds, id) == 0) {
        TORVUITool::ToolClick(sender, id, handled);
        return;
    }
    handled = true;
    if (id == kTransformMapId) {
        TransformMap();
    } else if (id == kTransformSelectionId) {
        TransformSelection();
    } else if (id == kGridLabelId && map_) {
        // The question answered No (or the label as it was) leaves no step.
        InUndoStepIfChanged(*map_, kTransformCode, [&] { SetGridLabel(255); });
    }
}

void TTransformTool::OnEdit(QLineEdit *edit)
{
    // As the message box shows it: Windows-1252.
    const std::string text = ToWindows1252(edit->text());
    if (!text.empty() && !IsNumeric(text) && text != "-") {
        ErrorMessage("\"" + text + "\" is not a numeric value.");
        edit->setFocus();
    }
    UpdateButtons();
}

void TTransformTool::MapMouse(TPMap &map)
{
    TORVUITool::MapMouse(map);
    if (&map != map_ || !shown_ || !uiBuilt_)
        return;
    const TMouseEventArgs args = map.MouseArgs;
    if (args.EventId == kMouseRightDown) {
        picked_ = false;
    } else if (!picked_) {
        current_->setText(QString::fromStdString(CentiToText(args.X) + " : " + CentiToText(args.Y)));
        if (args.EventId == kMouseLeftDown)
            picked_ = true;
    }
    current_->setStyleSheet(picked_ ? "color: black" : "color: rgb(128, 128, 128)");
    if (args.EventId >= kMouseLeftDown && args.EventId <= kMouseRightDown)
        UpdateButtons();
}

IKrtObject TTransformTool::FirstSelected() const
{
    TMapEnumerator selected(map_->GetSelected());
    return selected.Next();
}

void TTransformTool::SelectionChanged(TPMap &map)
{
    if (&map != map_ || !shown_ || !uiBuilt_)
        return;
    bearing_->clear();
    const IKrtObject o = FirstSelected();
    if (o && o.ObjectType() == otPolyline) {
        TPoly line;
        FromKrtPoly(line, o.Poly());
        if (line.Count() == 2)
            bearing_->setText(QString::fromStdString(
                "Bearing = " + std::to_string(line.Get(0).BearingTo(line.Get(1))) + "\u00b0"));
    }
    UpdateButtons();
}

double TTransformTool::ScaleFactor() const
{
    double metres = 0;
    if (!map_ || !length_ || !ValidFloat(length_->text().toStdString(), metres))
        return 1;
    const IKrtObject o = FirstSelected();
    if (!o || (o.ObjectType() != otPolyline && o.ObjectType() != otPolygon))
        return 1;
    TPoly poly(o.ObjectType() == otPolygon);
    FromKrtPoly(poly, o.Poly());
    return TTransformModel::ScaleFactor(metres, poly.Length());
}

bool TTransformTool::TransformMap()
{
    if (!map_ || !uiBuilt_)
        return false;
    Global().TraceEntry("TTransformTool.TransformMap()");
    TPoint origin;
    if (picked_)
        if (const std::optional<TPoint> p = TTransformModel::PickedPoint(current_->text().toStdString()))
            origin = *p;
    const std::optional<int32_t> ex = TextToCenti(easting_->text().toStdString());
    const std::optional<int32_t> ey = TextToCenti(northing_->text().toStdString());
    for (QLineEdit *e : {easting_.data(), northing_.data()}) {
        if (!e->text().isEmpty() && !TextToCenti(e->text().toStdString())) {
            ErrorMessage("\"" + ToWindows1252(e->text()) + "\" is not a numeric value.");
            Global().TraceExit("TTransformTool.TransformMap()");
            return false;
        }
    }
    const int64_t dx64 = ex && ey ? int64_t(*ex) - origin.x : 0;
    const int64_t dy64 = ex && ey ? int64_t(*ey) - origin.y : 0;
    double length = 0;
    const double f = TTransformModel::Effective(ScaleFactor());
    if (!length_->text().isEmpty() && (!ValidFloat(length_->text().toStdString(), length) || !(length > 0))) {
        // Nothing or less would fold every object onto the pick or mirror it.
        ErrorMessage("\"" + ToWindows1252(length_->text()) + "\"" +
                     (ValidFloat(length_->text().toStdString(), length) ? " is not a length above zero."
                                                                        : " is not a numeric value."));
        Global().TraceExit("TTransformTool.TransformMap()");
        return false;
    }

    std::vector<IKrtObject> objects;
    TBounds bounds{{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
                   {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()}};
    for (const IKrtObject &o : ObjectsOf(map_->Control().MapObjects())) {
        const int32_t type = o.ObjectType();
        if (type != otPolyline && type != otPolygon && type != otText && type != otRaster)
            continue;
        objects.push_back(o);
        const TBounds b = FromKrtRect(o.BoundingRectangle());
        bounds.Min = TPoint(std::min(bounds.Min.x, b.Min.x), std::min(bounds.Min.y, b.Min.y));
        bounds.Max = TPoint(std::max(bounds.Max.x, b.Max.x), std::max(bounds.Max.y, b.Max.y));
    }
    // The labels of the lines and polygons are shown again with the objects
    // rebuilt from them; those of rasters, which stay, move with them.
    std::set<size_t> rebuiltLabels, rasterLabels;
    {
        std::set<int32_t> rebuiltHandles, rasterHandles;
        for (const IKrtObject &o : objects) {
            const int32_t type = o.ObjectType();
            std::set<int32_t> *handles = type == otRaster ? &rasterHandles
                                         : type == otText ? nullptr
                                                          : &rebuiltHandles;
            if (handles)
                for (const int32_t h : {o.GetHPrimaryID(), o.GetHSecondaryID()})
                    if (h > 0)
                        handles->insert(h);
        }
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i].ObjectType() == otText) {
                const int32_t h = objects[i].hObject();
                if (rebuiltHandles.count(h))
                    rebuiltLabels.insert(i);
                else if (rasterHandles.count(h))
                    rasterLabels.insert(i);
            }
    }
    // Everything is checked before anything changes.
    // The shift itself may be wider than 32 bits (from one end of the
    // coordinates to the other): only where the objects land counts.
    if (!objects.empty() && !TTransformModel::Fits(bounds, origin.x, origin.y, f, dx64, dy64)) {
        ErrorMessage("The map cannot be transformed: its coordinates would leave the range of the map.");
        Global().TraceExit("TTransformTool.TransformMap()");
        return false;
    }
    const int64_t dx = dx64, dy = dy64;
    const int32_t px = origin.x, py = origin.y;

    // A transform that neither moves nor scales (a length typed within the
    // one per cent the transform passes over, the picked point typed as it
    // stands) leaves every object as it is: rebuilt, each would only lose
    // its place in the drawing order. The grid label still becomes none;
    // a document without a change keeps no step and no modified mark.
    if (f == 1 && dx == 0 && dy == 0) {
        InUndoStepIfChanged(*map_, kTransformCode, [&] { SetGridLabel(0); });
        map_->SetCommand(ToolIdToCommand(kViewAllId));
        picked_ = false;
        UpdateButtons();
        Global().TraceExit("TTransformTool.TransformMap()");
        return true;
    }

    map_->BeginUndoStep();
    try {
        TRegroup regroup(*map_, true);
        const size_t count = objects.size();
        for (size_t i = 0; i < count; ++i) {
            const IKrtObject &o = objects[i];
            const int32_t type = o.ObjectType();
            if (type == otPolyline || type == otPolygon) {
                const TCarriedIdentifier identifiers[2] = {TCarriedIdentifier::Of(*map_, o, true),
                                                           TCarriedIdentifier::Of(*map_, o, false)};
                const IKrtObject group = regroup.GroupFor(o);
                TPoly poly(type == otPolygon);
                FromKrtPoly(poly, o.Poly());
                // Each vertex scaled and moved at once: scaled alone, a
                // vertex may lie past the coordinates that a wide move
                // brings it back into.
                for (TPoint &p : poly.Points.Items())
                    p = TTransformModel::Anchor(p, px, py, f, dx, dy);
                const IKrtObject layer = map_->GetObject(o.hLayer());
                map_->DeleteObject(o);
                // Labels the control left behind go with their object, before
                // anything new can take their handles.
                for (const TCarriedIdentifier &c : identifiers)
                    c.DropOldLabel(*map_);
                const IKrtObject added = map_->AddPolyGeometry(poly, layer);
                if (added) {
                    // Each label goes through the transform as a text does:
                    // its anchor scaled and moved, its size scaled.
                    const auto transform = [&](TLabelLook &look) {
                        const TPoint at = TTransformModel::Anchor(TPoint(look.X, look.Y), px, py, f, dx, dy);
                        look.X = at.x;
                        look.Y = at.y;
                        look.Font.Size = std::max<int32_t>(1, int32_t(N(look.Font.Size * f)));
                    };
                    identifiers[0].GiveTo(*map_, added, true, transform);
                    identifiers[1].GiveTo(*map_, added, false, transform);
                    if (group)
                        map_->AddToGroup(added, group);
                }
            } else if (rebuiltLabels.count(i)) {
                // Shown again with its rebuilt object.
            } else if (type == otText) {
                const IKrtText source = o.Text();
                if (source.IsDerivedFromID() && rasterLabels.count(i)) {
                    // A raster stays: its label moves with it.
                    TPoint at(source.Position().x(), source.Position().y());
                    at = TTransformModel::Anchor(at, px, py, f, dx, dy);
                    const IKrtPoint p = source.Position();
                    p.Putx(at.x);
                    p.Puty(at.y);
                    source.PutPosition(p);
                    o.PutText(source);
                } else {
                    if (!source.IsDerivedFromID()) {
                        const IKrtObject group = regroup.GroupFor(o);
                        TText text;
                        FromKrtText(text, source);
                        const TPoint at = TTransformModel::Anchor(TPoint(text.x, text.y), px, py, f, dx, dy);
                        // About its own anchor only its size scales.
                        text.Transform(text.x, text.y, 0, 0, f, f, 0);
                        text.x = at.x;
                        text.y = at.y;
                        const IKrtObject added = map_->AddTextGeometry(text, map_->GetObject(o.hLayer()));
                        if (added && group)
                            map_->AddToGroup(added, group);
                    }
                    map_->DeleteObject(o);
                }
            } else {
                const IKrtRaster r = o.Raster();
                const TRasterPlacement from{r.OriginX(), r.OriginY(), r.GetDouble("RasterScale")};
                if (const std::optional<TRasterPlacement> to =
                        TTransformModel::Raster(from, px, py, f, dx, dy)) {
                    r.PutOriginX(to->OriginX);
                    r.PutOriginY(to->OriginY);
                    r.PutDouble("RasterScale", to->Scale);
                    o.PutRaster(r);
                }
            }
            progress_->setValue(int((i * 100 + 100) / count));
        }
        regroup.CopyGroupIDs(map_);
        SetGridLabel(0);
    } catch (...) {
        map_->EndUndoStep(kTransformCode);
        Global().TraceExit("TTransformTool.TransformMap()");
        throw;
    }
    map_->EndUndoStep(kTransformCode);
    map_->SetCommand(ToolIdToCommand(kViewAllId));
    picked_ = false;
    UpdateButtons();
    Global().TraceExit("TTransformTool.TransformMap()");
    return true;
}

std::optional<std::pair<double, double>> TTransformTool::SelectionInputs() const
{
    if (!factor_ || !rotation_)
        return std::nullopt;
    double factor = 1, degrees = 0;
    const std::string factorText = factor_->text().toStdString();
    const std::string rotationText = rotation_->text().toStdString();
    if (!factorText.empty() && !ValidFloat(factorText, factor))
        return std::nullopt;
    if (!rotationText.empty() && !ValidFloat(rotationText, degrees))
        return std::nullopt;
    // Nothing or less would fold the selection onto its centre or mirror it.
    if (!std::isfinite(factor) || !std::isfinite(degrees) || !(factor > 0.05))
        return std::nullopt;
    // Degrees are typed clockwise, as bearings are.
    return std::pair(factor, -degrees * std::numbers::pi / 180);
}

namespace {

// One object of the selection and what it becomes.
struct TSelectionPiece {
    IKrtObject Object;
    int32_t Type = 0;
    int Group = -1; // index of its selected group, -1 for none
    TPoly Poly;
    TText Text;
    TCarriedIdentifier Ids[2];
    TRasterPlacement Raster;
    // A raster's labels stay its own: they move to these places.
    std::vector<std::pair<IKrtObject, TPoint>> RasterLabels;
};

// A group of the selection: chosen as a whole, or inside one that is.
struct TSelectedGroup {
    IKrtObject Old;
    int Parent = -1; // index of the group around it, -1 for none
    // The unselected group around a group chosen inside it, 0 for none.
    int32_t Around = 0;
    // Holds what is not rebuilt (a group, a raster, a legend): it stays and
    // takes the rebuilt members, since deleting it would take those along.
    bool Kept = false;
    IKrtObject New; // made for its rebuilt members when not kept
};

} // namespace

bool TTransformTool::TransformSelection()
{
    if (!map_ || !uiBuilt_)
        return false;
    const TTraceSteps trace("TTransformTool.TransformSelection()");
    const std::optional<std::pair<double, double>> inputs = SelectionInputs();
    if (!inputs) {
        ErrorMessage(
            "The selection cannot be transformed: the scale factor must be a number above 0.05 and the "
            "rotation a number of degrees.");
        return false;
    }
    const double f = inputs->first;
    const double angle = inputs->second;
    // The thresholds below which the geometry passes a scale or a turn by.
    if (std::fabs(f - 1) <= 0.01 && std::fabs(angle) <= 0.035)
        return false;

    // Whole groups go through their group, members selected alone stay:
    // a group keeps every member or none of them changed.
    std::vector<TSelectionPiece> pieces;
    std::vector<TSelectedGroup> groups;
    const auto add = [&](const IKrtObject &o, int group) {
        const int32_t type = o.ObjectType();
        if (type == otText && o.Text().IsDerivedFromID())
            return;
        if (type == otPolyline || type == otPolygon || type == otText || type == otRaster) {
            TSelectionPiece piece;
            piece.Object = o;
            piece.Type = type;
            piece.Group = group;
            pieces.push_back(std::move(piece));
        }
    };
    // The groups inside a group at every depth, each member once.
    const std::function<void(const IKrtObject &, int)> addGroup = [&](const IKrtObject &g, int parent) {
        const int index = int(groups.size());
        groups.push_back({g, parent, parent < 0 ? g.hGroup() : 0, false, {}});
        TMapEnumerator members(g.Group().Objects());
        for (IKrtObject m = members.Next(); m; m = members.Next()) {
            const int32_t type = m.ObjectType();
            if (type != otPolyline && type != otPolygon && type != otText)
                groups[size_t(index)].Kept = true;
            if (type == otGroup)
                addGroup(m, index);
            else
                add(m, index);
        }
    };
    TMapEnumerator selected(map_->GetSelected());
    for (IKrtObject o = selected.Next(); o; o = selected.Next()) {
        if (o.ObjectType() == otGroup)
            addGroup(o, -1);
        else if (o.hGroup() == 0)
            add(o, -1);
    }
    // A raster does not turn: rasters alone with no scale change nothing.
    const bool scales = std::fabs(f - 1) > 0.01;
    if (std::ranges::all_of(pieces, [&](const TSelectionPiece &p) { return !scales && p.Type == otRaster; }))
        return false;

    // Everything is worked out before anything changes: a result that
    // leaves the coordinates is refused with the map as it was.
    const TPoint centre = map_->SelectionCentre();
    const auto place = [&](const TPoint &p) {
        TPoly one(false);
        one.AddXY(p.x, p.y);
        one.Transform(centre.x, centre.y, 0, 0, f, f, angle);
        return one.Points.Items().front();
    };
    const auto placeLabel = [&](TCarriedIdentifier &id) {
        if (!id.Label)
            return;
        const TPoint at = place(TPoint(id.Label->X, id.Label->Y));
        id.Label->X = at.x;
        id.Label->Y = at.y;
        id.Label->Font.Size = std::max<int32_t>(1, int32_t(N(id.Label->Font.Size * f)));
    };
    try {
        for (TSelectionPiece &p : pieces) {
            const IKrtObject &o = p.Object;
            if (p.Type == otRaster) {
                const IKrtRaster r = o.Raster();
                const TRasterPlacement from{r.OriginX(), r.OriginY(), r.GetDouble("RasterScale")};
                const std::optional<TRasterPlacement> to =
                    TTransformModel::Raster(from, centre.x, centre.y, f, 0, 0);
                if (!to)
                    throw EGeometryOverflow("raster origin");
                p.Raster = *to;
                for (const int32_t h : {o.GetHPrimaryID(), o.GetHSecondaryID()})
                    if (const IKrtObject label = h > 0 ? map_->GetObject(h) : IKrtObject();
                        label && label.ObjectType() == otText) {
                        const IKrtPoint at = label.Text().Position();
                        p.RasterLabels.emplace_back(label, place(TPoint(at.x(), at.y())));
                    }
                continue;
            }
            p.Ids[0] = TCarriedIdentifier::Of(*map_, o, true);
            p.Ids[1] = TCarriedIdentifier::Of(*map_, o, false);
            for (TCarriedIdentifier &id : p.Ids)
                placeLabel(id);
            if (p.Type == otText) {
                FromKrtText(p.Text, o.Text());
                p.Text.Transform(centre.x, centre.y, 0, 0, f, f, angle);
            } else {
                p.Poly = TPoly(p.Type == otPolygon);
                FromKrtPoly(p.Poly, o.Poly());
                p.Poly.Transform(centre.x, centre.y, 0, 0, f, f, angle);
            }
        }
    } catch (const EGeometryOverflow &) {
        ErrorMessage(
            "The selection cannot be transformed: its coordinates would leave the range of the map.");
        return false;
    }

    InUndoStep(*map_, kTransformCode, [&] {
        // The group a rebuilt member joins: its own when that stays, else
        // the one made for it (inside the group around it) on first use.
        const std::function<IKrtObject(int)> groupFor = [&](int i) -> IKrtObject {
            TSelectedGroup &g = groups[size_t(i)];
            if (g.Kept)
                return g.Old;
            if (!g.New) {
                const IKrtGroup made = IKrtGroup::New();
                made.PutName(g.Old.Group().Name());
                g.New = map_->AddObject(made);
                if (g.New && g.Parent >= 0) {
                    if (const IKrtObject around = groupFor(g.Parent))
                        map_->AddToGroup(g.New, around);
                } else if (g.New && g.Around) {
                    // Chosen inside a group: back into it (the old group
                    // is still there, deleted only at the end).
                    if (const IKrtObject around = map_->GetObject(g.Around);
                        around && around.ObjectType() == otGroup)
                        map_->AddToGroup(g.New, around);
                }
            }
            return g.New;
        };
        for (TSelectionPiece &p : pieces) {
            const IKrtObject &o = p.Object;
            if (p.Type == otRaster) {
                const IKrtRaster r = o.Raster();
                r.PutOriginX(p.Raster.OriginX);
                r.PutOriginY(p.Raster.OriginY);
                r.PutDouble("RasterScale", p.Raster.Scale);
                o.PutRaster(r);
                for (const auto &[label, at] : p.RasterLabels) {
                    const IKrtText t = label.Text();
                    t.PutPosition(ToKrtPoint(at));
                    label.PutText(t);
                }
                if (p.Group < 0)
                    o.PutIsSelected(false);
                continue;
            }
            const IKrtObject layer = map_->GetObject(o.hLayer());
            map_->DeleteObject(o);
            for (const TCarriedIdentifier &id : p.Ids)
                id.DropOldLabel(*map_);
            const IKrtObject added = p.Type == otText ? map_->AddTextGeometry(p.Text, layer)
                                                      : map_->AddPolyGeometry(p.Poly, layer);
            if (!added)
                continue;
            p.Ids[0].GiveTo(*map_, added, true);
            p.Ids[1].GiveTo(*map_, added, false);
            if (p.Group >= 0)
                if (const IKrtObject group = groupFor(p.Group))
                    map_->AddToGroup(added, group);
        }
        // The old groups that were made anew go (their members went) and
        // hand their identifiers on.
        for (const TSelectedGroup &g : groups) {
            if (g.Kept || !g.New)
                continue;
            const std::string primary = g.Old.PrimaryID();
            const std::string secondary = g.Old.SecondaryID();
            map_->DeleteObject(g.Old);
            g.New.PutPrimaryID(primary);
            g.New.PutSecondaryID(secondary);
        }
    });
    // The control reports no change of selection for objects deleted by
    // automation: the status bar and the tabs hear of it here.
    map_->UpdateSelectionTypes();
    map_->FireEvent(meSelectionChanged);
    UpdateButtons();
    return true;
}

bool TTransformTool::SetGridLabel(int32_t grid)
{
    if (!map_)
        return false;
    const IKrtObject layer = map_->GetLayerByNumber(kGridLabelLayerBase + (map_->GridSystem() & 0xFF));
    if (!layer)
        return false;
    if (grid == 255) {
        grid = (grid_ ? grid_->currentIndex() : 0) + 1;
        std::string name = TGeoLib::GridLongName(grid);
        if (grid <= 60)
            name += " Zone " + std::to_string(grid);
        if (!AskYesNoOnMap(
                "Usually this action is sensible only if the map has been transformed. The Grid System will "
                "be set to \"" +
                name + "\".\r\rDo you want to proceed?"))
            return false;
    }
    // A number another layer holds the map refuses (and the write raises).
    if (map_->LayerNumberTaken(kGridLabelLayerBase + grid, layer))
        return false;
    const IKrtLayer l = layer.Layer();
    l.PutNumber(kGridLabelLayerBase + grid);
    layer.PutLayer(l);
    UpdateButtons();
    return true;
}
