// The land-parcel import: a polygon shapefile with its table, or a zip file
// that holds one, drawn into a map in one pass as one undo step: every
// parcel on "RPA Boundaries", labelled with its identifier on "RPA
// Identifiers" and its area in hectares on "RPA Field Areas". A zip file is
// unpacked by the zip server into an unpack folder that is emptied and
// removed afterwards, whatever the outcome; an archive that the server
// refuses stops the import with its reason, and nothing changes.
#pragma once

#include "editor/exchange/dbase_table.h"
#include "editor/exchange/shp_file.h"
#include "editor/shell/map/krt_control.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TCoordinator;
class TImportReport;
class TPMap;

// The zip server, reached through the registry by its ProgID.
class TZipLib {
public:
    TZipLib();
    bool Available() const { return !server_.IsNone(); }
    // Unpacks the zip file into the folder; true when the server answered
    // 0. LastResult and LastReason keep its answer.
    bool Unzip(const std::string &zipFile, const std::string &folder);

    int32_t LastResult = 0;
    std::string LastReason;

private:
    KrtDispatch server_;
};

class TRPAImportModel {
public:
    static constexpr int32_t kUndoCode = 34;
    static constexpr int32_t kLayerBase = 65536 + 15 * 256;

    // Unpacks (for a .zip), imports and removes the unpack folder. The
    // status line's text is in Status; the result is true when parcels were
    // drawn.
    bool Run(TPMap &map, const std::string &fileName);

    // The identifier and area texts, one per table row.
    void MakeIdentifiers();
    // An area text as it is shown: exponent texts as fixed numbers with two
    // decimals, an empty text as the hectares given, then "ha".
    static std::string AreaText(const std::string &value, double hectares);
    // The area of one parcel's rings in map units, as hectares: outer
    // rings add, holes (rings inside an outer ring, as the parcel is drawn)
    // take away, whichever way each ring runs.
    static double Hectares(const std::vector<TPoly> &rings);
    // Removes the folder and everything below it without following links;
    // refuses an empty, relative or root path.
    static bool RemoveFolder(const std::string &folder);

    // The folder a zip file is unpacked into; the local data folder's
    // "Unzip" unless set.
    std::string UnpackFolder;
    std::string Status;
    // The text of the last import's report (parcels added, what was left
    // out, how the numbers were read), and whether it tells more than the
    // count: the dialog then shows it below the status line.
    std::string LastReport;
    bool LastReportWorthShowing = false;
    std::vector<std::string> Identifiers;
    std::vector<std::string> Areas;
    bool IdentifiersFromNGC = false;
    TShpFile Shp;
    TdBaseTable Table;
    std::function<void(const std::string &)> OnStatus;

private:
    bool Unzip(std::string &shapeFile);
    bool Import(TPMap &map, const std::string &shapeFile);
    bool CheckValid(TPMap &map, const std::string &shapeFile, TCoordinator &coordinator,
                    TImportReport &report);
    void SetStatus(const std::string &text);
    void Error(const std::string &text);
};
