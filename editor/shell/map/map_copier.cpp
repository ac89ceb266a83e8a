#include "editor/shell/map/map_copier.h"

#include "editor/shell/geometry/stencil.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/idents.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/trace_scope.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

bool IsLine(int32_t type) { return type == otPolyline || type == otPolygon; }

// The private layer that holds a map's grid system is numbered this plus
// the grid's id; 255 is a grid not decided yet.
constexpr int32_t kGridLayerBase = 130560;
constexpr int32_t kGridUndecided = 255;

// Adds the pieces on the layer (and into the group when its handle is
// above 0), then deletes the object they replace. When an add is refused or
// the object cannot be deleted, the pieces added go again and the object
// stays as it was; the error is raised.
std::vector<IKrtObject> ReplaceByPieces(TPMap &map, const IKrtObject &object, std::vector<TPoly> &pieces,
                                        const IKrtObject &layer, int32_t group, bool deleteNow)
{
    std::vector<IKrtObject> added;
    try {
        for (TPoly &piece : pieces) {
            const IKrtObject o = map.AddPolyGeometry(piece, layer);
            if (!o)
                throw std::runtime_error("the control refused a piece");
            added.push_back(o);
            if (group > 0)
                map.AddToGroupHandle(group, o);
        }
        if (deleteNow && !map.DeleteObject(object))
            throw std::runtime_error("the control kept the object");
    } catch (...) {
        for (const IKrtObject &o : added)
            map.DeleteObject(o);
        throw;
    }
    return added;
}

// An object's identifiers with the look and layer of their labels, read
// before the object goes, for the piece that replaces it.
class TCarriedIdentifiers {
public:
    TCarriedIdentifiers(const TPMap &map, const IKrtObject &object)
        : primary_(TCarriedIdentifier::Of(map, object, true)),
          secondary_(TCarriedIdentifier::Of(map, object, false))
    {
    }
    void GiveTo(TPMap &map, const IKrtObject &piece) const
    {
        primary_.GiveTo(map, piece, true);
        secondary_.GiveTo(map, piece, false);
    }

private:
    TCarriedIdentifier primary_;
    TCarriedIdentifier secondary_;
};

// The objects of one batch that failed: each goes to the trace log as an
// error, which shows no box, and the batch reports one problem for all of
// them at its end, so that many failing objects call up one box, not one
// each.
class TBatchFailures {
public:
    explicit TBatchFailures(const char *what) : what_(what) {}
    void Add(const IKrtObject &object, const std::exception &e)
    {
        int32_t handle = 0;
        try {
            handle = object.hObject();
        } catch (const std::exception &) {
            // the handle is only for the trace
        }
        Global().TraceError(what_ + " object " + std::to_string(handle) + " left as it was: " + e.what());
        ++count_;
    }
    void Add(const std::exception &e)
    {
        Global().TraceError(what_ + ": " + e.what());
        ++count_;
    }
    void Report() const
    {
        if (count_ > 0)
            Global().TraceProblem(what_ + " failed for " + std::to_string(count_) +
                                  (count_ == 1 ? " object" : " objects") + ", left as they were");
    }

private:
    std::string what_;
    int count_ = 0;
};

} // namespace

// Why a closed stencil cannot cut: no area, or edges crossing; empty when
// it can.
std::string StencilFault(const TPoly &stencil)
{
    TPoly ring(true);
    for (const TPoint &p : stencil.Points.Items())
        if (ring.Count() == 0 || !(*ring.Points.Last() == p))
            ring.AddPoint(p);
    if (ring.Count() > 1 && ring.Get(0) == *ring.Points.Last())
        ring.Points.Delete(ring.Count() - 1);
    if (ring.Count() < 3 || ring.Area() == 0)
        return "it has no area";
    TEdges edges;
    edges.AddPoly(ring);
    TCutDetector detector(edges);
    detector.FindCuts();
    return detector.SelfCrossing() ? "it crosses itself" : std::string();
}

// --- TMapCopier --------------------------------------------------------------------

void TMapCopier::Report(int32_t percent) const
{
    if (Progress)
        Progress(percent);
}

void TMapCopier::CopyRect()
{
    const TTraceScope trace("TMapCopier.CopyRect()");
    Report(0);
    CopyLayers();
    CopyPageSetup();
    TRegroup regroup(target_);
    const std::vector<IKrtObject> objects = CollectionSnapshot(source_.Control().MapObjects());
    const size_t n = objects.size();
    Global().TraceText(std::to_string(n) + " source objects");
    TBatchFailures failures("Copying");
    for (size_t i = 0; i < n; i++) {
        try {
            CopyObject(objects[i], regroup.GroupFor(objects[i]));
        } catch (const std::exception &e) {
            failures.Add(objects[i], e);
        }
        Report(int32_t((i + 1) * 100 / n));
    }
    failures.Report();
    NestGroups(regroup);
    regroup.CopyGroupIDs(&source_);
    ClipRect();
    Global().TraceText("Purged empty layers = " + std::to_string(target_.PurgeEmptyLayers(true)));
    // A group that held only a group the clip emptied is empty in turn.
    int purged = 0;
    for (int round = target_.PurgeEmptyGroups(true); round > 0; round = target_.PurgeEmptyGroups(true))
        purged += round;
    Global().TraceText("Purged empty groups = " + std::to_string(purged));
    IKrtObject active = activeLayerNumber_ > 0 ? target_.GetLayerByNumber(activeLayerNumber_) : IKrtObject();
    if (!active)
        active = target_.GetLayerByNumber(kPenParkingLayer);
    target_.SetActiveLayer(active);
    Report(100);
}

void TMapCopier::CopyObject(const IKrtObject &object, const IKrtObject &newGroup)
{
    const int32_t type = object.ObjectType();
    if (!IsLine(type) && type != otText && type != otRaster)
        return;
    const int32_t layerHandle = lookup_.Lookup(object.hLayer());
    const IKrtObject layer = layerHandle > 0 ? target_.Control().MapLayers().Item(layerHandle) : IKrtObject();
    if (!layer || layer.ObjectType() != otLayer)
        return; // a private layer's objects stay behind
    if (!OverlapsKrtRect(ClipBox, object.BoundingRectangle()))
        return;
    IKrtObject copy;
    if (IsLine(type)) {
        copy = target_.AddPoly(object.Poly(), layer);
    } else if (type == otText) {
        const IKrtText text = object.Text();
        if (text.IsDerivedFromID())
            return; // labels come with their objects' identifiers
        copy = target_.AddText(text, layer);
    } else {
        if (const IKrtObject raster = target_.CopyRaster(object))
            raster.PuthLayer(layer.hObject());
        return;
    }
    if (!copy)
        throw std::runtime_error("the control refused the copy");
    TIdents idents(target_);
    if (const IKrtObject label = idents.CopyPrimaryLabel(copy, object, source_))
        lookup_.MapLayer(source_.GetObject(object.GetHPrimaryID()), label);
    if (const IKrtObject label = idents.CopySecondaryLabel(copy, object, source_))
        lookup_.MapLayer(source_.GetObject(object.GetHSecondaryID()), label);
    if (newGroup)
        target_.AddToGroup(copy, newGroup);
}

// The regrouper makes a group for the members it copies, not for a group
// held by another: each new group goes into the copy of the group that held
// its old one (made here when it holds groups only), or a group inside a
// group came out beside it and the outer group's identifiers were lost.
void TMapCopier::NestGroups(TRegroup &regroup)
{
    const IKrtObject root = source_.GetRootGroup();
    const int32_t rootHandle = root ? root.hObject() : 0;
    // The list grows as enclosing groups are made, and they are nested in
    // turn.
    for (int i = 0; i < regroup.OldHandles().Count(); ++i) {
        const IKrtObject old = source_.GetObject(regroup.OldHandles().Get(i));
        const int32_t outer = old ? old.hGroup() : 0;
        if (outer <= 0 || outer == rootHandle)
            continue;
        const IKrtObject around = source_.GetObject(outer);
        if (!around || around.ObjectType() != otGroup)
            continue;
        const IKrtObject inner = regroup.GetItem(i);
        if (const IKrtObject made = regroup.GroupForHandle(outer); made && inner)
            target_.AddToGroup(inner, made);
    }
}

void TMapCopier::CopyLayers()
{
    const TTraceScope trace("TMapCopier.CopyLayers()");
    lookup_.Clear();
    int32_t outline = 0;
    int32_t parking = 0;
    for (const IKrtObject &l : CollectionSnapshot(target_.Control().MapLayers())) {
        if (target_.IsPageOutlineLayer(l))
            outline = l.hObject();
        else if (target_.IsPenParkingLayer(l))
            parking = l.hObject();
    }
    std::map<std::string, IKrtObject> themes;
    TBatchFailures failures("Copying layer");
    if (const IKrtObject root = target_.GetRootGroup())
        themes["Root"] = root;
    activeLayerNumber_ = 0;
    const THeldEvent hold(target_, meContentChanged, true);
    for (const IKrtObject &from : CollectionSnapshot(source_.Control().MapLayers())) {
        try {
            const IKrtLayer layer = from.Layer();
            const int32_t number = layer.Number();
            const std::string name = layer.Name();
            if (layer.Active())
                activeLayerNumber_ = number;
            if (number == kPageOutlineLayer) {
                if (outline > 0)
                    lookup_.Add(from.hObject(), outline);
                continue;
            }
            if (number == kPenParkingLayer) {
                if (parking > 0)
                    lookup_.Add(from.hObject(), parking);
                continue;
            }
            if (!name.empty() && name[0] == '_')
                continue; // private layers stay behind
            // Read before the add: the added layer answers for the target.
            const IKrtGroup theme = layer.Theme();
            const std::string themeName = theme ? theme.Name() : std::string();
            const int32_t transparency = layer.Transparency();
            const double fromScale = layer.VisibleFromScale();
            const double toScale = layer.VisibleToScale();
            const IKrtObject added = target_.AddLayer(layer, number);
            if (!added)
                throw std::runtime_error("the control refused the layer");
            lookup_.Add(from.hObject(), added.hObject());
            const IKrtLayer made = added.Layer();
            made.PutTransparency(transparency);
            made.PutVisibleFromScale(fromScale);
            made.PutVisibleToScale(toScale);
            added.PutLayer(made);
            if (!theme)
                continue;
            IKrtObject group;
            if (auto found = themes.find(themeName); found != themes.end()) {
                group = found->second;
            } else if ((group = target_.AddObject(IKrtGroup::New()))) {
                // The name is kept once the group is in the map; a theme is
                // one of the root group's members.
                const IKrtGroup view = group.Group();
                view.PutName(themeName);
                group.PutGroup(view);
                if (const IKrtObject root = themes["Root"])
                    root.Group().Objects().Add(group.Group());
                themes[themeName] = group;
            }
            if (group)
                target_.AddLayerToTheme(group, added);
        } catch (const std::exception &e) {
            failures.Add(from, e);
        }
    }
    failures.Report();
    CopyGridSystem();
}

void TMapCopier::CopyGridSystem()
{
    // The copy's numbers are the source's centimetres: its grid system goes
    // with them. The private layer that holds it stays behind with the other
    // private layers, and the new map took the default grid when it was
    // made, so a copy of an Irish map said it was on the National Grid (its
    // positions, exports and imports then taken in the wrong grid).
    const int32_t grid = source_.GridSystem();
    if (grid == kGridUndecided || target_.GridSystem() == grid)
        return;
    bool held = false;
    for (const IKrtObject &o : CollectionSnapshot(target_.Control().MapLayers())) {
        const IKrtLayer l = o.Layer();
        const int32_t n = l.Number();
        if (n >= 0 && n / 256 == kGridLayerBase / 256) {
            held = true;
            l.PutNumber(kGridLayerBase + grid);
            o.PutLayer(l);
        }
    }
    if (!held)
        target_.SetGridSystem(grid);
}

void TMapCopier::CopyPageSetup()
{
    const IKrtPage from = source_.GetPage();
    const IKrtPage to = target_.GetPage();
    to.PutPaper(from.Paper());
    to.PutIsPortrait(from.IsPortrait());
    to.PutOriginX(from.OriginX());
    to.PutOriginY(from.OriginY());
    to.PutScale(from.Scale());
    to.PutWidth(from.Width());
    // The page takes a margin only while it leaves paper between it and the
    // opposite one: set one at a time over the new map's own margins, a top
    // grown where the old bottom was large was dropped. Cleared first, the
    // source's four, which fit together, all go in.
    for (const auto put : {&IKrtPage::PutMarginLeft, &IKrtPage::PutMarginRight, &IKrtPage::PutMarginTop,
                           &IKrtPage::PutMarginBottom})
        (to.*put)(0);
    to.PutMarginLeft(from.MarginLeft());
    to.PutMarginRight(from.MarginRight());
    to.PutMarginTop(from.MarginTop());
    to.PutMarginBottom(from.MarginBottom());
    target_.SetPage(to);
}

void TMapCopier::ClipRect()
{
    const TTraceScope trace("TMapCopier.ClipRect()");
    const std::vector<IKrtObject> objects = CollectionSnapshot(target_.Control().MapObjects());
    const size_t n = objects.size();
    Global().TraceText(std::to_string(n) + " destination objects");
    TBatchFailures failures("Clipping");
    for (size_t i = 0; i < n; i++) {
        try {
            ClipObject(objects[i]);
        } catch (const std::exception &e) {
            failures.Add(objects[i], e);
        }
        Report(int32_t((i + 1) * 100 / n));
    }
    failures.Report();
}

void TMapCopier::ClipObject(const IKrtObject &object)
{
    if (!IsLine(object.ObjectType()) || ContainsKrtRect(ClipBox, object.BoundingRectangle()))
        return;
    TPoly poly;
    FromKrtPoly(poly, object.Poly());
    const IKrtObject layer = target_.Control().MapLayers().Item(object.hLayer());
    const int32_t group = object.hGroup();
    // A polygon gives each of its parts inside the box; a polyline each of
    // its runs inside it.
    std::vector<TPoly> pieces;
    TPolys clipped = ClipBox.Clip(poly);
    for (TPoly &piece : clipped.Items())
        if (piece.Count() > (poly.Closed ? 2 : 1))
            pieces.push_back(std::move(piece));
    // The first piece keeps the object's identifiers and labels.
    const TCarriedIdentifiers identifiers(target_, object);
    const std::vector<IKrtObject> added = ReplaceByPieces(target_, object, pieces, layer, group, true);
    if (!added.empty())
        identifiers.GiveTo(target_, added.front());
}

// --- TMapClipper -------------------------------------------------------------------

void TMapClipper::Report(int32_t percent) const
{
    if (Progress)
        Progress(percent);
}

void TMapClipper::Clip(const IKrtObject &stencil)
{
    const TTraceScope trace("TMapClipper.Clip()");
    if (!stencil || stencil.ObjectType() != otPolygon)
        return;
    stencilHandle_ = stencil.hObject();
    FromKrtPoly(stencil_, stencil.Poly());
    stencil_.Closed = true;
    // Outside a stencil without area or crossing itself lies everything:
    // such a stencil cuts nothing, rather than deleting the map.
    if (const std::string fault = StencilFault(stencil_); !fault.empty()) {
        Global().TraceProblem("Stencil refused: " + fault);
        stencil_ = TPoly(true);
        return;
    }
    struct Release {
        TPoly &poly;
        ~Release() { poly = TPoly(true); }
    } release{stencil_};
    const IKrtObjects objects = map_.Control().MapObjects();
    Global().TraceText("Initial objects = " + std::to_string(objects.Count()));
    Triage();
    Global().TraceText("After Triage = " + std::to_string(objects.Count()));
    ClipObjects();
    Global().TraceText("After Clipping = " + std::to_string(objects.Count()));
}

void TMapClipper::DeleteListed()
{
    const int n = deleteList_.Count();
    TBatchFailures failures("Deleting");
    for (int i = 0; i < n; i++) {
        const IKrtObject o = deleteList_.GetItem(i);
        try {
            map_.DeleteObject(o);
        } catch (const std::exception &e) {
            failures.Add(o, e);
        }
        Report(int32_t((i + 1) * 100 / n));
    }
    failures.Report();
    deleteList_.Clear();
    // The pieces take the identifiers of the objects that went.
    TBatchFailures lost("Keeping the identifiers of a cut object");
    for (const std::function<void()> &give : carry_) {
        try {
            give();
        } catch (const std::exception &e) {
            lost.Add(e);
        }
    }
    lost.Report();
    carry_.clear();
}

void TMapClipper::Triage()
{
    const TBounds bounds = TBounds::FromPoly(stencil_);
    Report(0);
    deleteList_.Clear();
    const std::vector<IKrtObject> objects = CollectionSnapshot(map_.Control().MapObjects());
    TBatchFailures failures("Sorting");
    for (size_t i = 0; i < objects.size(); i++) {
        const IKrtObject &o = objects[i];
        try {
            const int32_t type = o.ObjectType();
            if ((IsLine(type) || type == otText) && o.hObject() != stencilHandle_) {
                if (!OverlapsKrtRect(bounds, o.BoundingRectangle()))
                    deleteList_.AddItem(o);
                else if (type == otText && !ContainsKrtPoint(stencil_, o.Text().Position()))
                    deleteList_.AddItem(o);
            }
        } catch (const std::exception &e) {
            failures.Add(o, e);
        }
        Report(int32_t((i + 1) * 100 / objects.size()));
    }
    failures.Report();
    DeleteListed();
}

void TMapClipper::ClipObjects()
{
    stencil_.SetClockwise(false);
    deleteList_.Clear();
    const std::vector<IKrtObject> objects = CollectionSnapshot(map_.Control().MapObjects());
    TBatchFailures failures("Cutting");
    for (size_t i = 0; i < objects.size(); i++) {
        try {
            ClipObject(objects[i]);
        } catch (const std::exception &e) {
            failures.Add(objects[i], e);
        }
        Report(int32_t((i + 1) * 100 / objects.size()));
    }
    failures.Report();
    DeleteListed();
}

void TMapClipper::ClipObject(const IKrtObject &object)
{
    if (!IsLine(object.ObjectType()) || object.hObject() == stencilHandle_)
        return;
    TPoly poly;
    FromKrtPoly(poly, object.Poly());
    const IKrtObject layer = map_.Control().MapLayers().Item(object.hLayer());
    TPoly stencil = stencil_;
    TPoly cut = poly;
    TStencil cutter;
    // A polygon is cut by the stencil; a line is the open stencil of a cut
    // of the stencil polygon, which gives its pieces inside.
    const TCutResult result = poly.Closed ? cutter.Cut(cut, stencil) : cutter.Cut(stencil, cut);
    switch (result.Outcome) {
    case TCutResult::Failed:
        throw std::runtime_error(result.Reason);
    case TCutResult::NoCrossing:
        ClipWhole(object, poly, layer);
        return;
    case TCutResult::Pieces: {
        std::vector<TPoly> pieces;
        TPolys polys = result.Polys;
        for (TPoly &piece : polys.Items())
            if (piece.Count() > (poly.Closed ? 2 : 1))
                pieces.push_back(piece);
        Replace(object, pieces, layer);
        return;
    }
    }
}

void TMapClipper::ClipWhole(const IKrtObject &object, const TPoly &poly, const IKrtObject &layer)
{
    if (poly.Count() == 0 || stencil_.ContainsPoint(poly.Get(0)))
        return; // inside: it stays as it is
    if (poly.ContainsPoly(stencil_)) {
        std::vector<TPoly> shape{stencil_};
        Replace(object, shape, layer);
        return;
    }
    deleteList_.AddItem(object);
}

void TMapClipper::Replace(const IKrtObject &object, std::vector<TPoly> &pieces, const IKrtObject &layer)
{
    const auto identifiers = std::make_shared<TCarriedIdentifiers>(map_, object);
    // The pieces take the object's place in its group, as a page copy's
    // clipped pieces do: a member of a parcel cut by the stencil went out of
    // its group, which was left empty of it (or empty, with its identifier).
    const std::vector<IKrtObject> added =
        ReplaceByPieces(map_, object, pieces, layer, object.hGroup(), false);
    deleteList_.AddItem(object);
    if (!added.empty())
        carry_.push_back([this, identifiers, piece = added.front()] { identifiers->GiveTo(map_, piece); });
}

void ClipMap(TPMap &map, const IKrtObject &stencil)
{
    const TTraceScope trace("ClipMap()");
    TMapClipper clipper(map);
    clipper.Progress = [&map](int32_t percent) { map.CopyProgress(percent); };
    clipper.Clip(stencil);
}
