// A shapefile's coordinate system file (.prj, ESRI's well-known text): what
// the import reads of it (degrees or a projection, the projection's linear
// unit, which of the editor's grids it is) and what the export writes for
// a map's grid.
#pragma once

#include "editor/shell/geo/coordinator.h"

#include <cstdint>
#include <optional>
#include <string>

class TImportReport;
class TShpFile;

struct TPrjInfo {
    // A .prj was found and read.
    bool Present = false;
    // Its text named a geographic (degrees) or a projected system.
    bool Geographic = false;
    bool Projected = false;
    // The system's name as the file gives it.
    std::string Name;
    // A geographic system's datum as the file names it, and whether its
    // ellipsoid is that of WGS 84 (or GRS 1980, which differs from it by
    // less than a millimetre): degrees on another ellipsoid are another
    // datum's, some hundred metres away from WGS 84's. True when the file
    // gives no ellipsoid.
    std::string Datum;
    bool Wgs84Ellipsoid = true;
    // A projected system's linear unit and its length in metres.
    std::string UnitName = "Meter";
    double UnitMetres = 1.0;
    // The editor's grid the projection is (1-60 UTM zones north, 61 the
    // National Grid, 62 ITM), by its parameters; -1 for none of them.
    int Grid = -1;

    bool MetricUnit() const { return UnitMetres == 1.0; }
};

// The system of a well-known text (GEOGCS or PROJCS at its head).
TPrjInfo ParsePrj(const std::string &wkt);
// The .prj beside a .shp (its extension in any case); not Present when
// there is none or it cannot be read.
TPrjInfo ReadPrj(const std::string &shpName);
// ESRI's well-known text of a grid's system: WGS 84 degrees when latLon,
// else the grid's projection in metres (UTM zones north on WGS 84, the
// National Grid, ITM); empty when the grid has no known system.
std::string PrjText(int grid, bool latLon);
// Writes the .prj beside the .shp name; false when there is no text for the
// grid or the file cannot be written whole.
bool WritePrj(const std::string &shpName, int grid, bool latLon);
// The .prj name for a .shp name: its extension replaced.
std::string PrjName(const std::string &shpName);
// Follows the .prj beside the shapefile: a projected system in another
// unit than the metre has its numbers converted to metres; a system that is
// not the map's grid, and degrees of another datum than WGS 84, are warned
// of in the report (positions are placed without reprojection or datum
// shift); the hint for the coordinator's decision (degrees
// for a geographic system, projected metres, or none without a .prj).
TCoordinator::THint FollowPrj(const std::string &fileName, TShpFile &shp, int grid, TImportReport &report);
// Decides what the numbers of a shapefile just read are: a last record that
// breaks the sequence is dropped (the user is told), then the whole file is
// read once on FollowPrj's hint and the decision goes into the report.
// Whether the coordinator took the numbers; nullopt when the file has an
// error or no records.
std::optional<bool> DecideShpNumbers(const std::string &fileName, TShpFile &shp, int grid,
                                     TCoordinator &coordinator, TImportReport &report);
