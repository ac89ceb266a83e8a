#include "editor/exchange/csv_import.h"

#include "editor/exchange/import_report.h"
#include "editor/shell/geo/coordinator.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/text_routines.h"

#include "platform/wait_cursor.h"
#include "platform/text_codec.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <set>

namespace {

constexpr int kAskFromCategories = 9;

// A category or layer name as it is compared: either case of every letter,
// those beyond ASCII too (the names are Windows-1252 texts), is the same.
std::string CaseKey(const std::string &name) { return FromWindows1252(name).toCaseFolded().toStdString(); }

// A layer keeps 47 bytes of its name: a category is matched, counted and
// given its layer by the name that layer keeps, so that a longer category
// finds its layer again on the next import and two categories that the map
// cannot tell apart share one layer instead of making two of one name.
constexpr size_t kLayerNameKept = 47;
constexpr const char *kIdentsSuffix = " Idents";

std::string CategoryLayerName(const std::string &category)
{
    return category.empty() ? std::string("No Category") : category.substr(0, kLayerNameKept);
}

std::string CategoryKey(const std::string &category) { return CaseKey(CategoryLayerName(category)); }

} // namespace

bool TCSVImportModel::ReadRows(TPMap &map, const TCSVColumns &columns, TImportReport &report)
{
    std::vector<std::string> lines;
    if (!ReadLines(fileName_, lines)) {
        ErrorMessage("The file \"" + PathToWindows1252(fileName_) + "\" cannot be read.");
        return false;
    }
    std::vector<TCSVRow> rows;
    for (size_t i = header_ ? 1 : 0; i < lines.size(); ++i) {
        TCSVRow row;
        if (!RowValues(lines[i], separator_, columns, row))
            continue;
        if (!row.Positioned) {
            Global().TraceText("Invalid coordinates \"" + row.XText + " : " + row.YText +
                               "\" have been ignored.");
            report.LeftOut("row", "rows", "its position is no pair of numbers the map can take");
            continue;
        }
        rows.push_back(std::move(row));
    }
    // One reading of the positions for the whole file.
    TCoordinator coordinator(map.GridSystem());
    for (const TCSVRow &row : rows)
        coordinator.Observe(row.X, row.Y);
    if (!coordinator.Decide()) {
        Records.clear();
        return false;
    }
    if (coordinator.Kind == TCoordinator::kLatLon && coordinator.Fitting < coordinator.Observed)
        report.Warn(coordinator.Decision);
    else
        report.Note(coordinator.Decision);
    for (TCSVRow &row : rows) {
        coordinator.Convert(row.X, row.Y);
        if (coordinator.X == 0 && coordinator.Y == 0) {
            // The cells as the file has them: a rounded number would hide
            // which row it was.
            Global().TraceText("Invalid coordinates \"" + row.XText + " : " + row.YText +
                               "\" have been ignored.");
            report.LeftOut("row", "rows", "its position is no pair of numbers the map can take");
            continue;
        }
        TCSVRec rec;
        rec.X = coordinator.X;
        rec.Y = coordinator.Y;
        rec.HasIdentifier = columns[ccIdent] > 0;
        rec.Identifier = std::move(row.Identifier);
        rec.Description = std::move(row.Description);
        rec.HasCategory = columns[ccCategory] > 0;
        rec.Category = std::move(row.Category);
        Records.push_back(std::move(rec));
    }
    return true;
}

void TCSVImportModel::Draw(TPMap &map, const TCSVColumns &columns, char marker, int32_t markerSize)
{
    drawn_ = 0;
    // The layers by lower-case name, existing ones first.
    std::map<std::string, IKrtObject> layers;
    {
        TMapEnumerator all(map.Control().MapLayers());
        while (const IKrtObject l = all.Next())
            layers.emplace(CaseKey(l.Layer().Name()), l);
    }
    const std::string base = BaseName(fileName_);
    InUndoStep(map, kUndoCode, [&] {
        IKrtObject single;
        if (columns[ccCategory] > 0) {
            for (const TCSVRec &r : Records) {
                if (!layers.count(CategoryKey(r.Category)))
                    layers[CategoryKey(r.Category)] =
                        map.NewLayer(CategoryLayerName(r.Category), map.NextLayerNumber());
            }
        } else {
            single = map.NewLayer(base, map.NextLayerNumber());
        }
        IKrtObject identLayer;
        // The labels' layer keeps its " Idents" also after a long file name,
        // so that it never reads as the layer of the points.
        if (columns[ccIdent] > 0)
            identLayer = map.NewLayer(base.substr(0, kLayerNameKept - std::string(kIdentsSuffix).size()) +
                                          kIdentsSuffix,
                                      map.NextLayerNumber());
        map.Idents.Build();
        map.StoreIdentifierFont();
        const IKrtObject active = identLayer ? identLayer : map.GetLayerByNumber(kPenParkingLayer);
        if (active)
            map.SetActiveLayer(active);
        for (const TCSVRec &r : Records) {
            const IKrtObject &layer = columns[ccCategory] > 0 ? layers[CategoryKey(r.Category)] : single;
            const IKrtObject symbol = map.NewSymbol(marker, r.X, r.Y, markerSize, layer);
            if (!symbol)
                continue;
            map.SetTextStyle(symbol, 0, 1, 1, 0);
            ++drawn_;
            if (r.HasIdentifier) {
                map.Idents.AssignID(symbol, r.Identifier, true);
                // The row's description is shown also when its identifier
                // cell was empty: the point still carries what the file says.
                if (!r.Description.empty()) {
                    symbol.SetSecondaryIDEx(r.Description, true);
                    // A description cut short is reported as an identifier is.
                    if (const std::string kept = symbol.SecondaryID(); kept.size() < r.Description.size())
                        map.Idents.Logger.LogDescription(kept, r.Description);
                }
            }
        }
    });
}

bool TCSVImportModel::Import(TPMap &map, const TCSVColumns &columns, char marker, int32_t markerSize)
{
    Global().TraceEntry("ImportCSV.ImportClick()");
    Records.clear();
    auto done = [&](bool result) {
        Global().TraceExit("ImportCSV.ImportClick()");
        return result;
    };
    if (columns[ccEasting] <= 0) {
        ErrorMessage("No Easting column has been selected.");
        return done(false);
    }
    if (columns[ccNorthing] <= 0) {
        ErrorMessage("No Northing column has been selected.");
        return done(false);
    }
    TImportReport report(TImportReport::FileSource(fileName_));
    {
        const WaitCursor wait;
        if (!ReadRows(map, columns, report))
            return done(false);
    }
    map.Idents.Logger.Start(PathToWindows1252(fileName_));
    bool drawn = false;
    if (Records.empty()) {
        ErrorMessage("The file \"" + PathToWindows1252(fileName_) +
                     "\" holds no row with a valid position; nothing has been imported.");
    } else {
        std::set<std::string> categories;
        for (const TCSVRec &r : Records)
            categories.insert(CategoryKey(r.Category));
        const int n = int(categories.size());
        if (n < kAskFromCategories || AskYesNo("This data requires " + std::to_string(n) +
                                               " category layers.\r\rDo you want to continue?")) {
            Draw(map, columns, marker, markerSize);
            drawn = true;
        }
    }
    map.Idents.Logger.Stop();
    if (drawn) {
        report.Imported(drawn_);
        report.IdentifierProblems(map.Idents.Logger);
        LastReport = report.Finish();
        QCoreApplication::processEvents();
        if (map.Idents.Logger.AskForReport())
            map.Idents.Logger.WriteReport(TIDLogger::ReportFileName());
    }
    return done(drawn);
}
