#include "editor/shell/tools/copy_paste_tool.h"

#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/krt_move.h"
#include "editor/shell/map/map_object_helpers.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/shell/tools/tool_manager.h"

#include "platform/clipboard.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The map control's clipboard format of map objects.
constexpr const char *kMapObjectsFormat = "KRT Gorm 5.0";

constexpr uint8_t kDiscardToolId = 185;
// The control's own copy of the selection to the clipboard, and its paste
// of what the clipboard holds.
constexpr uint8_t kControlCopyToolId = 181;
constexpr uint8_t kControlPasteToolId = 205;

constexpr int32_t kCutCode = 6;
constexpr int32_t kPasteCode = 7;
constexpr int32_t kPasteHereCode = 8;
constexpr int32_t kMoveToLayerCode = 25;
constexpr int32_t kCopyToLayerCode = 26;

TCopiedIdent Ident(const std::string &text, const IKrtObject &label)
{
    TCopiedIdent ident;
    ident.Text = text;
    if (label) {
        ident.Label = TLabelLook::Of(label.Text());
        ident.LabelLayer = label.hLayer();
    }
    return ident;
}

// A snapshot of one object of the source map.
TCopyEntry Snapshot(TPMap &map, const IKrtObject &object)
{
    TCopyEntry entry;
    entry.Type = object.ObjectType();
    entry.LayerHandle = object.hLayer();
    entry.Bounds = FromKrtRect(object.BoundingRectangle());
    switch (entry.Type) {
    case otPolyline:
    case otPolygon:
        entry.Poly = object.Poly();
        break;
    case otText:
        entry.Text = object.Text();
        entry.IsLabel = entry.Text && entry.Text.IsDerivedFromID();
        break;
    case otRaster:
        entry.Raster = object.Raster();
        break;
    case otGroup: {
        const IKrtGroup group = object.Group();
        entry.GroupName = group.Name();
        TMapEnumerator members(group.Objects());
        while (const IKrtObject member = members.Next())
            entry.Members.push_back(Snapshot(map, member));
        break;
    }
    default:
        break;
    }
    if (entry.Type != otGroup && !entry.IsLabel) {
        entry.Primary = Ident(object.PrimaryID(), map.Idents.PrimaryLabel(object));
        entry.Secondary = Ident(object.SecondaryID(), map.Idents.SecondaryLabel(object));
    } else {
        entry.Primary.Text = object.PrimaryID();
        entry.Secondary.Text = object.SecondaryID();
    }
    return entry;
}

// The layer handles the entries lie on, group members for groups.
void UsedLayers(const std::vector<TCopyEntry> &entries, std::vector<int32_t> &used)
{
    for (const TCopyEntry &e : entries) {
        if (e.Type == otGroup)
            UsedLayers(e.Members, used);
        else
            used.push_back(e.LayerHandle);
        for (const TCopiedIdent *ident : {&e.Primary, &e.Secondary})
            if (ident->Label)
                used.push_back(ident->LabelLayer);
    }
}

// The objects of the list, group members in place of their groups, those
// of a group inside a group too.
void MembersOf(const IKrtObjects &list, std::vector<IKrtObject> &objects)
{
    TMapEnumerator all(list);
    while (const IKrtObject o = all.Next()) {
        if (o.ObjectType() == otGroup)
            MembersOf(o.Group().Objects(), objects);
        else
            objects.push_back(o);
    }
}

std::vector<IKrtObject> SelectedObjects(TPMap &map)
{
    std::vector<IKrtObject> objects;
    MembersOf(map.GetSelected(), objects);
    return objects;
}

bool OnPrivateLayer(TPMap &map, const IKrtObject &object)
{
    const IKrtObject layer = map.GetObject(object.hLayer());
    return layer && IsPrivateLayer(layer, map.Control());
}

} // namespace

bool ClipboardHoldsMapObjects()
{
    const UINT format = RegisterClipboardFormatA(kMapObjectsFormat);
    return format && IsClipboardFormatAvailable(format);
}

bool ClipboardHoldsPasteable() { return ClipboardHoldsMapObjects() || IsClipboardFormatAvailable(CF_TEXT); }

// --- The copy source ---

void TCopySource::Clear()
{
    SourceMap = nullptr;
    WithLayers = false;
    Entries.clear();
    Layers.clear();
    SourceLayerCount = UsedLayerCount = 0;
}

TPoint TCopySource::Centre() const
{
    int64_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
    for (const TCopyEntry &e : Entries) {
        left = std::min<int64_t>(left, e.Bounds.Min.x);
        right = std::max<int64_t>(right, e.Bounds.Max.x);
        top = std::min<int64_t>(top, e.Bounds.Min.y);
        bottom = std::max<int64_t>(bottom, e.Bounds.Max.y);
    }
    if (Entries.empty())
        return {};
    return {int32_t(std::nearbyint(double(right) / 2 + double(left) / 2)),
            int32_t(std::nearbyint(double(bottom) / 2 + double(top) / 2))};
}

bool TCopySource::FitsMovedBy(int64_t dx, int64_t dy) const
{
    const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    for (const TCopyEntry &e : Entries)
        if (!fits(e.Bounds.Min.x + dx) || !fits(e.Bounds.Max.x + dx) || !fits(e.Bounds.Min.y + dy) ||
            !fits(e.Bounds.Max.y + dy))
            return false;
    return true;
}

// --- The copy and paste tool ---

void TCopyPasteTool::SetMap(TPMap *map)
{
    // A copy or paste reads and writes map_ after its trace lines: turned
    // to another map half-way, it pasted there what was meant here.
    if (HoldMapSwitch(map))
        return;
    // Paste Here waits for a click on the document it was asked in: the
    // first press in another is that document's own, and the first
    // document gets its Deselect command back in place of the paste-at-click
    // command, which would paste at each of its later clicks.
    if (map != map_ && Active() && map_) {
        SetActive(false);
        map_->SetCommand(mCmdDeselect);
    }
    if (map != map_) {
        SetActive(false);
        clickTaken_ = false;
    }
    TORVTool::SetMap(map);
    if (map) {
        map->Subscribe<&TCopyPasteTool::MapClosedEvent>(meClosing, this);
        map->Subscribe<&TCopyPasteTool::OnPasteHere>(mePasteHerePlaced, this);
        map->Subscribe<&TCopyPasteTool::OnCommandChanged>(meCommandChanged, this);
    }
}

void TCopyPasteTool::OnCommandChanged(TPMap &map)
{
    // A command chosen after the press (the control's own paste-at-click,
    // say) owns the next release.
    if (&map == map_)
        clickTaken_ = false;
    // The paste-at-click command is the wait's own.
    if (&map == map_ && Active() && map.Command != mCmdPasteHere)
        SetActive(false);
}

bool TCopyPasteTool::GetState(uint8_t id, bool &owned)
{
    owned = Owns(id);
    if (!owned || !map_)
        return false;
    switch (id) {
    case kCut:
    case kCopyObjects:
    case kCopy:
        return map_->SelectedCount() > 0;
    case kPasteToNew:
        // What pasting into a new map document should do is not settled:
        // the command stays disabled rather than doing nothing.
        return false;
    case kPaste:
        return source_.SourceMap != nullptr || ClipboardHoldsPasteable();
    default:
        return source_.SourceMap != nullptr;
    }
}

bool TCopyPasteTool::ClipboardHoldsOwnCopy() const
{
    return source_.SourceMap != nullptr && offered_ && GetClipboardSequenceNumber() == offeredSequence_;
}

void TCopyPasteTool::OfferToClipboard()
{
    // The control announces the selection's formats (its own and text) to
    // every program; they are made when one asks for them.
    map_->SetCommand(ToolIdToCommand(kControlCopyToolId));
    offeredSequence_ = GetClipboardSequenceNumber();
    offered_ = true;
}

void TCopyPasteTool::PasteClipboard()
{
    if (ClipboardHoldsOwnCopy()) {
        Paste(0, 0);
        return;
    }
    // Another copy took its place, maybe another program's: the control
    // pastes what is there now.
    map_->SetCommand(ToolIdToCommand(kControlPasteToolId));
    map_->FireEvent(meObjectsRemoved);
    mgr_.RefreshUITools();
}

void TCopyPasteTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    TORVTool::ToolClick(sender, id, handled);
    handled = Owns(id);
    if (!handled || !map_)
        return;
    const TCommandSpan span(*this);
    switch (id) {
    case kCut: {
        if (map_->SelectedCount() == 0 || map_->SelectionHasType(otPage))
            return;
        // Offered before the step, at the undo position where the objects
        // still are: the clipboard renders them from there on request.
        OfferToClipboard();
        const TUndoStep step(*map_, kCutCode);
        Copy(true);
        map_->SetCommand(ToolIdToCommand(kDiscardToolId));
        break;
    }
    case kCopyObjects:
        Copy(false);
        OfferToClipboard();
        break;
    case kCopy:
        Copy(true);
        OfferToClipboard();
        break;
    case kPaste:
        PasteClipboard();
        break;
    case kPasteHere:
        SetActive(true);
        map_->SetCommand(mCmdPasteHere);
        break;
    default:
        // Pasting into a new map document is not settled: nothing happens.
        break;
    }
}

void TCopyPasteTool::MapMouse(TPMap &map)
{
    TORVTool::MapMouse(map);
    // Only a press on the map that waits: one in a map behind another tab
    // (a command still working there) neither ends the wait, which left this
    // map in the paste-at-click command for its later clicks, nor takes that
    // map's command.
    if (&map == map_ && Active() && map.MouseArgs.EventId == kMouseLeftDown) {
        SetActive(false);
        clickTaken_ = true;
        map.RunCommand(mCmdDeselect);
    }
}

void TCopyPasteTool::Copy(bool withLayers)
{
    const TTraceSteps trace("TCopyPasteTool.Copy()");
    source_.Clear();
    if (!map_ || map_->SelectedCount() == 0)
        return;
    TPMap &map = *map_;
    source_.SourceMap = &map;
    TMapEnumerator selection(map.GetSelected());
    while (const IKrtObject o = selection.Next()) {
        const int32_t type = o.ObjectType();
        if (type == 0 || type == otPage)
            continue;
        source_.Entries.push_back(Snapshot(map, o));
        // The labels of the identifiers travel with the object: they count
        // for the centre, and are made anew by the identifiers on pasting.
        for (const IKrtObject &label : {map.Idents.PrimaryLabel(o), map.Idents.SecondaryLabel(o)})
            if (label)
                source_.Entries.push_back(Snapshot(map, label));
    }
    std::vector<int32_t> used;
    UsedLayers(source_.Entries, used);
    source_.UsedLayerCount = used.size();
    TMapEnumerator layers(map.Control().MapLayers());
    while (const IKrtObject l = layers.Next()) {
        ++source_.SourceLayerCount;
        if (std::find(used.begin(), used.end(), l.hObject()) == used.end())
            continue;
        const IKrtLayer layer = l.Layer();
        source_.Layers.push_back({l.hObject(), layer.Number(), layer.Transparency(), layer});
    }
    source_.WithLayers = withLayers;
    Global().TraceText("Copy count = " + std::to_string(source_.Entries.size()));
}

void TCopyPasteTool::MakeLayers()
{
    const TTraceSteps trace("TCopyPasteTool.MakeLayers()");
    lookup_.Clear();
    Global().TraceText("Ordered Handles = " + std::to_string(source_.SourceLayerCount));
    Global().TraceText("Selection Handles = " + std::to_string(source_.UsedLayerCount));
    for (const TCopiedLayer &copied : source_.Layers) {
        IKrtObject target;
        if (source_.SourceMap == map_) {
            // The same map: each layer is itself, while it is still there.
            const IKrtObject same = map_->GetObject(copied.Handle);
            if (same && same.ObjectType() == otLayer)
                target = same;
        }
        if (!target)
            target = map_->GetLayerByNumber(copied.Number);
        if (!target) {
            const IKrtLayer layer = copied.Layer;
            layer.PutOrder(map_->Control().MapLayers().Count());
            target = map_->AddLayer(layer, copied.Number);
            if (target) {
                const IKrtLayer added = target.Layer();
                added.PutTransparency(copied.Transparency);
                target.PutLayer(added);
            }
        }
        if (target)
            lookup_.Add(copied.Handle, target.hObject());
    }
}

bool TCopyPasteTool::NeedsSourceScale() const
{
    if (!source_.SourceMap || !map_ || source_.SourceMap == map_)
        return false;
    bool sized = false;
    for (const TCopyEntry &e : source_.Entries)
        sized = sized || e.Type == otText || !e.Primary.Text.empty();
    return sized && map_->GetPageScale() != source_.SourceMap->GetPageScale();
}

void TCopyPasteTool::PasteIdent(const IKrtObject &created, const TCopiedIdent &ident, bool primary,
                                int64_t dx, int64_t dy)
{
    if (ident.Text.empty())
        return;
    const bool labelled = ident.Label.has_value();
    if (primary)
        map_->Idents.AssignID(created, ident.Text, labelled);
    else
        created.SetSecondaryIDEx(ident.Text, labelled);
    if (!labelled)
        return;
    const IKrtObject label =
        primary ? map_->Idents.PrimaryLabel(created) : map_->Idents.SecondaryLabel(created);
    if (!label)
        return;
    ident.Label->ApplyTo(label);
    if (source_.WithLayers)
        if (const int32_t layer = lookup_.Lookup(ident.LabelLayer); layer > 0)
            label.PuthLayer(layer);
    if (dx != 0 || dy != 0)
        MoveKrtObjectBy(label, dx, dy);
}

IKrtObject TCopyPasteTool::PasteObject(const TCopyEntry &entry, int64_t dx, int64_t dy)
{
    const IKrtObject layer =
        source_.WithLayers ? map_->GetObject(lookup_.Lookup(entry.LayerHandle)) : IKrtObject();
    IKrtObject created;
    switch (entry.Type) {
    case otPolyline:
    case otPolygon:
        if (entry.Poly)
            created = map_->AddPoly(entry.Poly, layer);
        break;
    case otText:
        if (entry.Text && !entry.IsLabel)
            created = map_->AddText(entry.Text, layer);
        break;
    case otRaster:
        if (entry.Raster) {
            const IKrtRaster r = IKrtRaster::New();
            r.PutFileName(entry.Raster.FileName());
            created = map_->AddRasterOnLayer(r, layer);
            if (created) {
                const IKrtRaster placed = created.Raster();
                placed.PutOriginX(entry.Raster.OriginX());
                placed.PutOriginY(entry.Raster.OriginY());
                placed.PutWidth(entry.Raster.Width());
                placed.PutHeight(entry.Raster.Height());
                created.PutRaster(placed);
            }
        }
        break;
    default:
        break;
    }
    if (!created)
        return created;
    if (entry.Type != otRaster) {
        PasteIdent(created, entry.Primary, true, dx, dy);
        PasteIdent(created, entry.Secondary, false, dx, dy);
    }
    if (dx != 0 || dy != 0)
        MoveKrtObjectBy(created, dx, dy);
    created.PutIsSelected(true);
    return created;
}

void TCopyPasteTool::Paste(int64_t dx, int64_t dy)
{
    Global().TraceEntry("TCopyPasteTool.Paste()");
    if (!map_ || !source_.SourceMap || source_.Entries.empty()) {
        Global().TraceNote("No material to paste");
        Global().TraceExit("TCopyPasteTool.Paste()");
        return;
    }
    TPMap &map = *map_;
    const bool wasModified = map.IsModified();
    const double scale = map.GetPageScale();
    const bool rescaled = NeedsSourceScale();
    if (rescaled)
        map.SetPageScale(source_.SourceMap->GetPageScale());
    // Material of which nothing is pasted (a legend, a nail, identifier
    // labels alone) leaves no step and the document as it was.
    bool kept = false;
    try {
        kept = InUndoStepIfChanged(map, dx != 0 || dy != 0 ? kPasteHereCode : kPasteCode,
                                   [&] { PasteEntries(dx, dy); });
    } catch (...) {
        if (rescaled)
            map.SetPageScale(scale);
        Global().TraceExit("TCopyPasteTool.Paste()");
        throw;
    }
    if (rescaled)
        map.SetPageScale(scale);
    if (!kept)
        map.SetModified(wasModified);
    // The pasted objects are the selection now: its listeners hear of it
    // once, after the hold.
    map.SelectionChanged(map.SelectedCount());
    Global().TraceExit("TCopyPasteTool.Paste()");
}

void TCopyPasteTool::PasteEntries(int64_t dx, int64_t dy)
{
    TPMap &map = *map_;
    lookup_.Clear();
    if (source_.WithLayers) {
        {
            const THeldEvent held(map, meContentChanged);
            MakeLayers();
        }
        map.FireEvent(meContentChanged);
    }
    const THeldEvent held(map, meSelectionChanged);
    map.RunCommand(mCmdDeselect);
    for (const TCopyEntry &entry : source_.Entries) {
        if (entry.Type == otGroup)
            PasteGroup(entry, dx, dy);
        else
            PasteObject(entry, dx, dy);
    }
}

IKrtObject TCopyPasteTool::PasteGroup(const TCopyEntry &entry, int64_t dx, int64_t dy)
{
    TPMap &map = *map_;
    // The group is made with its first pasted member: one whose members
    // all go unpasted (labels, legends) would be left empty, neither
    // selectable nor drawn. A group inside it is pasted as a group again,
    // with its own members.
    IKrtObject group;
    for (const TCopyEntry &member : entry.Members) {
        const IKrtObject pasted =
            member.Type == otGroup ? PasteGroup(member, dx, dy) : PasteObject(member, dx, dy);
        if (!pasted)
            continue;
        if (!group)
            group = map.NewGroup();
        if (group)
            map.AddToGroup(pasted, group);
    }
    if (group) {
        const IKrtGroup g = group.Group();
        g.PutName(entry.GroupName);
        group.PutGroup(g);
        // As an object's: an identifier the map has already is given a
        // unique form, so that the map still finds each by its identifier.
        PasteIdent(group, entry.Primary, true, dx, dy);
        PasteIdent(group, entry.Secondary, false, dx, dy);
    }
    return group;
}

void TCopyPasteTool::OnPasteHere(TPMap &map)
{
    // Only the click that "Paste Here ..." waited for: the control's own
    // paste-at-click command marks its click as well, and pastes the
    // clipboard there itself.
    if (&map != map_ || !clickTaken_)
        return;
    clickTaken_ = false;
    const TCommandSpan span(*this);
    const TPoint centre = source_.Centre();
    // In 64 bits: the click and the material can lie further apart than 32
    // bits hold. A shift that would carry any of it past the coordinate
    // range pastes nothing: wrapped round it pasted elsewhere, and objects
    // the control would not move stayed where they were copied.
    const int64_t dx = int64_t(map.MouseArgs.X) - centre.x, dy = int64_t(map.MouseArgs.Y) - centre.y;
    if (!source_.FitsMovedBy(dx, dy)) {
        Global().TraceError("Paste Here refused : the material would leave the coordinate range");
        ErrorMessage(
            "The copied objects cannot be pasted there: they would leave the map's coordinate range.");
        return;
    }
    Paste(dx, dy);
}

void TCopyPasteTool::MapClosedEvent(TPMap &map)
{
    if (source_.SourceMap != &map)
        return;
    Global().TraceNote("TCopyPasteTool.MapClosedEvent()");
    source_.Clear();
}

// --- Moving and copying to the active layer ---

bool TMoveToLayerTool::Enabled() const { return map_ && map_->SelectedCount() > 0; }

void TMoveToLayerTool::Run() { MoveSelection(); }

void TMoveToLayerTool::MoveSelection()
{
    const IKrtObject active = map_->GetActiveLayer();
    if (!active)
        return;
    // Objects already on the active layer, or on private layers, do not
    // move: a selection of only those leaves no step.
    InUndoStepIfChanged(*map_, kMoveToLayerCode, [&] {
        for (const IKrtObject &object : SelectedObjects(*map_))
            if (!OnPrivateLayer(*map_, object))
                object.PuthLayer(active.hObject());
    });
}

bool TCopyToLayerTool::Enabled() const { return map_ && map_->SelectedCount() > 0; }

void TCopyToLayerTool::Run() { CopySelection(); }

void TCopyToLayerTool::CopySelection()
{
    const IKrtObject active = map_->GetActiveLayer();
    if (!active)
        return;
    const std::vector<IKrtObject> objects = SelectedObjects(*map_);
    // A selection on private layers alone copies nothing and leaves no step.
    InUndoStepIfChanged(*map_, kCopyToLayerCode, [&] { CopyObjects(objects, active); });
}

void TCopyToLayerTool::CopyObjects(const std::vector<IKrtObject> &objects, const IKrtObject &active)
{
    map_->RunCommand(mCmdDeselect);
    for (const IKrtObject &object : objects) {
        if (OnPrivateLayer(*map_, object))
            continue;
        IKrtObject created;
        switch (object.ObjectType()) {
        case otPolyline:
        case otPolygon: {
            TPoly poly;
            FromKrtPoly(poly, object.Poly());
            created = map_->AddPolyGeometry(poly, active);
            break;
        }
        case otText: {
            TText text;
            FromKrtText(text, object.Text());
            created = map_->AddTextGeometry(text, active);
            break;
        }
        default:
            break;
        }
        if (created)
            created.PutIsSelected(true);
    }
}
