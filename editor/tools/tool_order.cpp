// Each tool takes its fixed place in the creation order; a new tool is one
// line at its place.
#include "editor/tools/tool_order.h"

#include "editor/tools/grid_web_tools.h"
#include "editor/tools/skerrow_tool.h"
#include "editor/shell/tools/copy_paste_tool.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/undo_redo_tools.h"
#include "editor/tools/adjust_tools.h"
#include "editor/tools/centre_tools.h"
#include "editor/tools/data_link.h"
#include "editor/tools/identifiers_tool.h"
#include "editor/tools/legend_tool.h"
#include "editor/tools/macro_tool.h"
#include "editor/tools/markers_tool.h"
#include "editor/tools/parallels_tool.h"
#include "editor/tools/pitch_tool.h"
#include "editor/tools/print_tools.h"
#include "editor/tools/schedule_tool.h"
#include "editor/tools/shapes_tool.h"
#include "editor/tools/spreadsheet_lists.h"
#include "editor/tools/streets_tool.h"
#include "editor/tools/text_tools.h"
#include "editor/tools/title_box_tool.h"
#include "editor/tools/transform_tool.h"
#include "editor/tools/trees_tool.h"

#include <array>

namespace {

template <class Tool>
std::unique_ptr<TORVTool> Make(TToolMgr &mgr, uint8_t id)
{
    return std::make_unique<Tool>(mgr, id);
}

// The order in which the tool manager makes the tools: the map-control tool, undo (50), redo (51), copy and paste
// (53), centre page (70), centre selection (71), text (75), identifiers
// (86), move to layer (68), copy to layer (69), print page (16), print view
// (17), slide (73), rotate (74), title box (95), legend (92), streets (125),
// schedule (126), shapes (103), markers (129), parallel lines (119), locate
// raster (29), globe viewer (66), paste KML (58), mobile GIS (137), sport
// pitch (134), data link (147), trees (142), second tree survey (146),
// transform (107), web map viewer (67), reflect (117), grid lines (118),
// hectares to acres (49), stencil (124), layer data (164), identifier list
// (91), justify text (115), macros (8).
constexpr std::array kOrder = {
    TToolEntry{0, Make<TKRTTool>},
    TToolEntry{kUndoToolId, Make<TUndoTool>},
    TToolEntry{kRedoToolId, Make<TRedoTool>},
    TToolEntry{kCopyPasteToolId, Make<TCopyPasteTool>},
    TToolEntry{kCentrePageToolId, Make<TCentrePageTool>},
    TToolEntry{kCentreSelectionToolId, Make<TCentreSelectionTool>},
    TToolEntry{kTextToolId, Make<TTextTool>},
    TToolEntry{kIdentifiersToolId, Make<TIdentifiersTool>},
    TToolEntry{kMoveToLayerToolId, Make<TMoveToLayerTool>},
    TToolEntry{kCopyToLayerToolId, Make<TCopyToLayerTool>},
    TToolEntry{kPrintPageToolId, Make<TPrintPageTool>},
    TToolEntry{kPrintViewToolId, Make<TPrintViewTool>},
    TToolEntry{kSlideToolId, Make<TSlideTool>},
    TToolEntry{kRotateToolId, Make<TRotateTool>},
    TToolEntry{kTitleBoxToolId, Make<TTitleBoxTool>},
    TToolEntry{kLegendToolId, Make<TLegendTool>},
    TToolEntry{kStreetsToolId, Make<TStreetsTool>},
    TToolEntry{kScheduleToolId, Make<TScheduleTool>},
    TToolEntry{kShapesToolId, Make<TShapesTool>},
    TToolEntry{kMarkersToolId, Make<TMarkersTool>},
    TToolEntry{kParallelToolId, Make<TParallelTool>},
    TToolEntry{kLocateRasterToolId, Make<TLocateRasterTool>},
    TToolEntry{kGlobeViewerToolId, Make<TGoogleEarthTool>},
    TToolEntry{kPasteKMLToolId, Make<TGooglePasteTool>},
    TToolEntry{kSkerrowToolId, Make<TSkerrowTool>},
    TToolEntry{kSportPitchToolId, Make<TSportPitchTool>},
    TToolEntry{kDataToolId, Make<TDataTool>},
    TToolEntry{kTreesToolId, Make<TTreesTool>},
    TToolEntry{kAusTreesToolId, Make<TAusTreesTool>},
    TToolEntry{kTransformToolId, Make<TTransformTool>},
    TToolEntry{kWebMapToolId, Make<TGoogleMapTool>},
    TToolEntry{kReflectNorthToolId, Make<TReflectTool>},
    TToolEntry{kOSGridToolId, Make<TOSGridTool>},
    TToolEntry{kHaToAcreToolId, Make<THaToAcreTool>},
    TToolEntry{kStencilToolId, Make<TStencilTool>},
    TToolEntry{kLayerDataToolId, Make<TLayerDataTool>},
    TToolEntry{kIDListToolId, Make<TIDListTool>},
    TToolEntry{kJustifyTextId, Make<TTextJustifyTool>},
    TToolEntry{kMacroToolId, Make<TMacroTool>},
};

} // namespace

std::span<const TToolEntry> ToolCreationOrder() { return kOrder; }
