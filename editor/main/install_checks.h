// The checks every installed map document gets, in this order: the
// pen-parking layer, the internal layers (kept, renumbered or removed by
// their numbers), the grid system of a map that has none, the layers' line
// styles limited to those the editor offers, then the search for raster
// files that have moved (web map pictures, named by an address, are not
// searched).
#pragma once

#include "editor/shell/map/krt_control.h"

#include <cstdint>
#include <string>

class TPMap;

// What the internal-layer check does with a layer number above 65535.
enum class TSpecialLayerAction { Accept, Renumber, Remove, RenameRaster };

TSpecialLayerAction DecideSpecialLayer(int32_t number);

// "Pen" + no-break space + "Parking".
extern const char *const kPenParkingName;

class TInstallChecks {
public:
    explicit TInstallChecks(TPMap &map) : map_(map) {}

    // Everything, in order.
    void Run();
    void CheckMapContents();
    bool CheckPenParking();
    void CheckSpecialLayers();
    void CheckGridSystem();
    void ClampLineStyles();
    void ClampLayerLineStyle(const IKrtObject &layer);
    // Styles the layer 2147483647; a map without it is left as it is. Not
    // part of Run (see there).
    void SetupPageOutline();
    void RasterCheck();
    bool RasterFound(const IKrtObject &raster);
    void RasterReload(const IKrtObject &raster);
    bool ReplaceRaster(const IKrtObject &raster, const std::string &fileName);
    // Whether the user pointed a raster at its moved file: a change of the
    // user's that the document must keep, so the map stays modified after
    // the installation (the other checks change nothing the user asked for).
    bool UserChanged() const { return userChanged_; }

private:
    TPMap &map_;
    bool userChanged_ = false;
};

// The installation checks of a map on its tab; true when the user changed
// the document through them (see TInstallChecks::UserChanged).
bool RunInstallationChecks(TPMap &map);
