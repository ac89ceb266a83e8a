// What the shapefile import dialog does, without its controls: the file's
// table and its sample, the column choices, automatic identifiers, and the
// drawing of every shape into a map as one undo step. A file that fails a
// check draws nothing and leaves the map, its layers and its undo history
// as they were.
#pragma once

#include "editor/exchange/dbase_table.h"
#include "editor/exchange/shp_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IKrtObject;
class TCoordinator;
class TImportReport;
class TPMap;
class TPoly;

struct TShpImportOptions {
    // Table columns (from 0) of the identifiers and the descriptions; -1
    // for none.
    int IdentColumn = -1;
    int DescrColumn = -1;
    // The first of the automatic identifiers; empty for none.
    std::string FirstAutoID;
    // Put in front of every identifier.
    std::string Prefix;
    bool NewLayer = true;
    uint8_t MarkerCode = 0x6C;
    int MarkerSize = 3; // approximate height in map metres
};

class TShpImportModel {
public:
    static constexpr int32_t kUndoCode = 31;
    static constexpr int kHeldEvent = 7;

    // The table beside the file: loaded whole, its sample (per column: the
    // name, the first and the second value) and, when there is no usable
    // table, why.
    void Activate(const std::string &fileName);
    const std::vector<std::array<std::string, 3>> &Sample() const { return sample_; }
    const std::string &TableReason() const { return tableReason_; }
    const std::string &FileName() const { return fileName_; }

    // Draws the file into the map; False when nothing was drawn because
    // the file failed a check (the user was told why), the user declined,
    // the user cancelled, or the file holds no shapes (the user was told
    // so; that is no failure). Records without a shape are left out and
    // counted.
    bool Import(TPMap &map, const TShpImportOptions &options);

    // Told how many records of how many are drawn, after every batch of
    // kProgressBatch records and once at the end of the drawing; the
    // import stops when it answers False. A cancelled import takes back
    // its undo step: the map is as it was before (Cancelled() tells).
    static constexpr int kProgressBatch = 500;
    std::function<bool(int done, int total)> OnProgress;
    bool Cancelled() const { return cancelled_; }

    // The identifiers of the automatic sequence that starts with first.
    static std::vector<std::string> AutoIdentifiers(const std::string &first, size_t count);
    // A value in exponent form with "e+00" or "e-00" as a fixed-point number
    // with two decimals; any other value as it is.
    static std::string FixExponent(const std::string &value);
    // The new layer's name: the file name without its folder and without
    // everything from its first "." (the whole name when nothing but blanks
    // comes before that point).
    static std::string LayerBaseName(const std::string &fileName);
    // The identifier labels' layer of a base name: base + " Idents", the
    // base cut so that the suffix stays within the 47 bytes a layer keeps of
    // its name (cut by the map, the two layers of a long name read alike).
    static std::string IdentsLayerName(const std::string &base);
    // Outer rings with the rings they hold as holes, by containment depth:
    // a ring inside no other, or inside a hole, is an outer ring (an island
    // in a hole is a polygon of its own); a ring whose nearest enclosing
    // ring is an outer ring is its hole.
    static std::vector<TPoly> NestRings(std::vector<TPoly> rings);
    // Takes out the parts the map refuses (a line of fewer than two points,
    // a polygon ring of fewer than three), so that one such part neither
    // stops the drawing of the rest nor passes in silence; the number taken
    // out (TImportReport::FewPointParts reports it).
    static int DropFewPointParts(std::vector<TPoly> &parts);
    // The marker text size of a marker height in map metres on the page.
    static int32_t MarkerTextSize(int size, bool portrait, double pageScale);

    TShpFile Shp;
    TdBaseTable Table;
    std::string LastReport;

private:
    bool CheckValid(TPMap &map, TCoordinator &coordinator, TImportReport &report);
    bool Convert(std::vector<std::vector<TPoly>> &shapes, TCoordinator &coordinator);
    void Fail(const std::string &reason);
    void NothingToImport();
    void SetDescription(TPMap &map, const IKrtObject &object, const std::string &text);

    std::string fileName_;
    std::string tableReason_;
    std::vector<std::array<std::string, 3>> sample_;
    // Records of the last import left out as too far from the grid.
    int beyondGrid_ = 0;
    bool cancelled_ = false;
};
