#include "editor/tools/centre_tools.h"

#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/map_copier.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/tools/krt_tool.h"

#include "platform/wait_cursor.h"

#include <algorithm>
#include <vector>

namespace {

// The control's view-page command, through its tool id.
constexpr uint8_t kViewPageToolId = 199;
constexpr int32_t kPageMoveStep = 280;
constexpr int32_t kReflectionStep = 18;
constexpr int32_t kStencilStep = 6;
constexpr int32_t kCopyOperation = 2;

// Moves the page's centre to the point in one undo step and shows the page.
void CentrePageAt(TPMap &map, const TPoint &centre)
{
    const WaitCursor hourglass;
    // A page already centred there leaves no step.
    InUndoStepIfChanged(map, kPageMoveStep, [&] { map.CentrePage(centre.x, centre.y); });
    map.SetCommand(ToolIdToCommand(kViewPageToolId));
}

// x mirrored about the line x = axis (or y about y = axis), checked.
int32_t Mirror(int32_t v, int32_t axis) { return geometry::CheckedCoord(2 * int64_t(axis) - v); }

// The selected lines and polygons, those of a group chosen as a whole at
// every depth included.
std::vector<IKrtObject> SelectedShapes(TPMap &map) { return SelectedMembers(map, {otPolyline, otPolygon}); }

} // namespace

// --- Centre page ---

void TCentrePageTool::Run() { CentrePageAt(*map_, map_->ViewCentre()); }

// --- Move page to selection ---

bool TCentreSelectionTool::Enabled() const { return map_ && map_->SelectedCount() > 0; }

void TCentreSelectionTool::Run()
{
    if (map_->SelectedCount() > 0)
        CentrePageAt(*map_, map_->SelectionCentre());
}

// --- Reflect ---

bool TReflectTool::GetState(uint8_t id, bool &owned)
{
    owned = id == kReflectEastToolId || id == kReflectNorthToolId;
    return owned && map_ &&
           (map_->SelectionHasType(otPolyline) || map_->SelectionHasType(otPolygon) ||
            (map_->SelectionHasType(otGroup) && !SelectedShapes(*map_).empty()));
}

void TReflectTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    TORVTool::ToolClick(sender, id, handled);
    handled = id == kReflectEastToolId || id == kReflectNorthToolId;
    if (!handled || !map_)
        return;
    try {
        Reflect(id == kReflectEastToolId);
    } catch (const EGeometryOverflow &) {
        ErrorMessage("The selection cannot be reflected: its mirror image would leave the map's range.");
    }
}

void TReflectTool::Reflect(bool toEast)
{
    if (!map_)
        return;
    const TBounds bounds = map_->GetSelectionBounds();
    const int32_t east = std::max(bounds.Min.x, bounds.Max.x);
    const int32_t north = std::max(bounds.Min.y, bounds.Max.y);
    // Every image is worked out first: one that cannot be made adds nothing.
    struct Image {
        TPoly poly;
        IKrtObject layer;
    };
    std::vector<Image> images;
    for (const IKrtObject &o : SelectedShapes(*map_)) {
        Image image;
        FromKrtPoly(image.poly, o.Poly());
        for (TPoint &p : image.poly.Points.Items()) {
            if (toEast)
                p.x = Mirror(p.x, east);
            else
                p.y = Mirror(p.y, north);
        }
        image.layer = map_->GetObject(o.hLayer());
        images.push_back(std::move(image));
    }
    if (images.empty())
        return;
    InUndoStep(*map_, kReflectionStep, [&] {
        for (const Image &image : images)
            map_->AddPolyGeometry(image.poly, image.layer);
    });
}

// --- Stencil ---

bool TStencilTool::Enabled() const
{
    return map_ && map_->SelectedCount() == 1 && map_->SelectionHasType(otPolygon);
}

void TStencilTool::Run() { CutStencil(); }

void TStencilTool::CutStencil()
{
    Global().TraceEntry("TStencilTool.CutStencil()");
    TPMap &map = *map_;
    IKrtObject stencil;
    TMapEnumerator selected(map.GetSelected());
    stencil = selected.Next();
    if (!stencil || stencil.ObjectType() != otPolygon) {
        Global().TraceExit("TStencilTool.CutStencil()");
        return;
    }
    TPoly outline(true);
    FromKrtPoly(outline, stencil.Poly());
    outline.Closed = true;
    if (const std::string fault = StencilFault(outline); !fault.empty()) {
        ErrorMessage("The map cannot be cut to this stencil: " + fault + ".");
        Global().TraceExit("TStencilTool.CutStencil()");
        return;
    }
    auto progress = [&map](int32_t value) {
        if (map.OnProgress)
            map.OnProgress(map, kCopyOperation, value);
    };
    progress(-1);
    // A stencil that holds the whole map cuts nothing: no step is left.
    try {
        InUndoStepIfChanged(map, kStencilStep, [&] { ClipMap(map, stencil); });
    } catch (...) {
        progress(-2);
        Global().TraceExit("TStencilTool.CutStencil()");
        map.FireEvent(meObjectsRemoved);
        throw;
    }
    progress(-2);
    map.FireEvent(meObjectsRemoved);
    Global().TraceExit("TStencilTool.CutStencil()");
}
