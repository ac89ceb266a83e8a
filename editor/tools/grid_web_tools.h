// The one-click tools of grid lines, raster relocation and the outside
// viewers: 1 km and 100 m National Grid lines over the view, a raster
// pointed at its moved file, the selection sent to the globe viewer as KML
// and its centre to the web map viewer, and KML pasted from the clipboard.
#pragma once

#include "editor/shell/geometry/points.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/tools/tool_base.h"

#include <cstdint>
#include <optional>
#include <string>

inline constexpr uint8_t kOSGridToolId = 118;
inline constexpr uint8_t kLocateRasterToolId = 29;
inline constexpr uint8_t kGlobeViewerToolId = 66;
inline constexpr uint8_t kWebMapToolId = 67;
inline constexpr uint8_t kPasteKMLToolId = 58;

// The grid lines one use of the tool draws: the bounds snapped to 1 km and
// the number of lines of both steps.
struct TGridPlan {
    // Snapped outward to whole steps, in 64 bits.
    int64_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    int64_t Lines = 0;
};

class TOSGridTool : public TMapCommandTool {
public:
    static constexpr int64_t kKilometre = 100000;
    static constexpr int64_t kHundredMetres = 10000;
    // More lines than this are not drawn: the view is too large.
    static constexpr int64_t kMaxLines = 4000;
    static constexpr int32_t kUndoCode = 27;

    explicit TOSGridTool(TToolMgr &mgr, uint8_t id = kOSGridToolId) : TMapCommandTool(mgr, id) {}
    void Run() override;

    // The bounds snapped outward to the step (floor and ceiling).
    static TGridPlan Snap(const TBounds &bounds, int64_t step);
    // The plan of both steps over the view; none when the snapped bounds
    // leave the map's 32 bits.
    static std::optional<TGridPlan> Plan(const TBounds &view);
    // Two layers, both steps' lines over the view, one undo step; false
    // with a message and nothing changed when the view asks for too many
    // lines.
    bool DrawGrid(const TBounds &view);
};

class TLocateRasterTool : public TMapCommandTool {
public:
    // The step of a raster pointed at its moved file: the old object
    // replaced by a new one ("Object Edit").
    static constexpr int32_t kUndoCode = 15;

    explicit TLocateRasterTool(TToolMgr &mgr, uint8_t id = kLocateRasterToolId) : TMapCommandTool(mgr, id) {}
    bool Enabled() const override;
    void Run() override;
    void Locate();
    // Asks for the raster's file and adds the raster anew with it, deleting
    // the old object, as one undo step; true when the raster was re-pointed.
    // A cancelled dialog, a file that is not there and one that is no
    // picture the map takes change nothing and record no step.
    bool Reload(const IKrtObject &raster);
    // Whether the file's contents are a picture of a format the map takes
    // rasters in (bitmap, PNG, JPEG, TIFF).
    static bool IsRasterPicture(const std::string &file);
};

class TGoogleEarthTool : public TMapCommandTool {
public:
    explicit TGoogleEarthTool(TToolMgr &mgr, uint8_t id = kGlobeViewerToolId) : TMapCommandTool(mgr, id) {}
    bool Enabled() const override;
    void Run() override;
    // Writes the selection file and opens it; the file's name.
    std::string ShowSelection();
    static std::string SelectionFileName();
};

class TGoogleMapTool : public TMapCommandTool {
public:
    explicit TGoogleMapTool(TToolMgr &mgr, uint8_t id = kWebMapToolId) : TMapCommandTool(mgr, id) {}
    bool Enabled() const override;
    void Run() override;
    // The link page's address from the settings, "#", latitude and
    // longitude; empty when no address is set.
    std::string Link();
    // "#" + latitude + "," + longitude, each with six decimals.
    static std::string Fragment(double latitude, double longitude);
    static constexpr const char *kLinkValue = "WebMapLinkPage";
};

class TGooglePasteTool : public TMapCommandTool {
public:
    static constexpr int32_t kUndoCode = 9;
    static constexpr size_t kBufferBytes = 262144;

    explicit TGooglePasteTool(TToolMgr &mgr, uint8_t id = kPasteKMLToolId) : TMapCommandTool(mgr, id) {}
    void Run() override;
    // Whether the text is KML as the globe viewer puts it on the clipboard:
    // "<kml " among its characters 39 to 47, after a declaration line.
    static bool IsKMLText(const std::string &text);
    // Whether the clipboard holds such text; a clipboard that cannot be
    // read holds none.
    static bool ClipboardHasKML();
    // Pastes KML text into the map as one step; false, with the user told
    // why and the map unchanged, for text that is not KML, too long or
    // refused.
    bool Paste(const std::string &text);
};
