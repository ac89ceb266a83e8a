#include "editor/exchange/shp_import.h"

#include "editor/shell/map/map_scopes.h"
#include "editor/exchange/import_report.h"
#include "editor/exchange/shp_prj.h"

#include "editor/shell/geo/coordinator.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/trace_scope.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/paint_hold.h"
#include "editor/shell/support/paths.h"

#include "platform/wait_cursor.h"
#include "platform/text_codec.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

bool IsPointType(int32_t t) { return t == 1 || t == 11 || t == 21; }
bool IsLineType(int32_t t) { return t == 3 || t == 13 || t == 23; }
bool IsPolygonType(int32_t t) { return t == 5 || t == 15 || t == 25; }

} // namespace

void TShpImportModel::Activate(const std::string &fileName)
{
    fileName_ = fileName;
    sample_.clear();
    tableReason_.clear();
    // The table has the file's name up to its last "." and "dbf", found in
    // any case of that extension.
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.find_last_of("/\\");
    Table.Clear();
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        Table.FileName.clear();
        tableReason_ = "The file has no table";
        return;
    }
    std::string table = FindCompanion(fileName, "dbf");
    Table.FileName = table.empty() ? fileName.substr(0, dot + 1) + "dbf" : table;
    // The sample needs the header and the first two rows; the whole table
    // is read when an import takes values from it.
    const WaitCursor wait;
    Table.LoadFirstRows(2);
    if (Table.RowCount() == 0 || Table.FieldCount() == 0) {
        tableReason_ = Table.Reason.empty() ? "The table has no rows" : Table.Reason;
        Table.Clear();
        return;
    }
    for (int i = 0; i < Table.FieldCount(); ++i) {
        const TdBaseField &f = *Table.Field(i);
        sample_.push_back(
            {f.Name, f.Values.size() > 0 ? f.Values[0] : "", f.Values.size() > 1 ? f.Values[1] : ""});
    }
}

std::vector<std::string> TShpImportModel::AutoIdentifiers(const std::string &first, size_t count)
{
    std::vector<std::string> ids;
    if (first.empty() || count == 0)
        return ids;
    ids.reserve(count);
    std::string id = first;
    ids.push_back(id);
    while (ids.size() < count) {
        const char last = id.back();
        if (last < '0' || last > '9') {
            // The next code that Windows-1252 prints: no control code (DEL
            // after "~", NUL after the last code) or unassigned code goes
            // into an identifier. Past the last code, "\xFF", there is none:
            // a "1" behind it goes on as a number.
            const auto prints = [](uint8_t c) {
                return c >= 0x20 && c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 &&
                       c != 0x9D;
            };
            uint8_t next = uint8_t(last);
            do
                ++next;
            while (next != 0 && !prints(next));
            if (next == 0)
                id += '1';
            else
                id.back() = char(next);
        } else {
            size_t start = id.size();
            while (start > 0 && id[start - 1] >= '0' && id[start - 1] <= '9')
                --start;
            const std::string digits = id.substr(start);
            // A run too long for a number counts as 0, which stays.
            uint64_t n = digits.size() <= 18 ? std::stoull(digits) : 0;
            if (n > 0)
                ++n;
            std::string text = std::to_string(n);
            if (text.size() < digits.size())
                text.insert(0, digits.size() - text.size(), '0');
            id = id.substr(0, start) + text;
        }
        ids.push_back(id);
    }
    return ids;
}

std::string TShpImportModel::FixExponent(const std::string &value)
{
    if (value.find("e+00") == std::string::npos && value.find("e-00") == std::string::npos)
        return value;
    bool ok = false;
    const double v = QString::fromStdString(value).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return value;
    // Two decimals, an exact half to the even neighbour as every fixed
    // number the editor writes (1.125 gives 1.12).
    return FormatFixed(v, 2);
}

std::string TShpImportModel::LayerBaseName(const std::string &fileName)
{
    const std::string name = TImportReport::FileSource(fileName);
    // A name with nothing but blanks before its first "." keeps it whole:
    // cut there it would name the layers "" (a layer the layer list never
    // shows) or " " (one it purges, with everything on it).
    const size_t dot = name.find('.');
    if (dot == std::string::npos || name.find_first_not_of(' ') >= dot)
        return name;
    return name.substr(0, dot);
}

std::string TShpImportModel::IdentsLayerName(const std::string &base)
{
    constexpr size_t kLayerNameKept = 47;
    constexpr std::string_view kSuffix = " Idents";
    return base.substr(0, kLayerNameKept - kSuffix.size()) + std::string(kSuffix);
}

int32_t TShpImportModel::MarkerTextSize(int size, bool portrait, double pageScale)
{
    if (!(pageScale > 0))
        return size;
    const double factor = (portrait ? 4460.0 : 3150.0) / pageScale;
    return int32_t(std::nearbyint(size * factor));
}

void TShpImportModel::Fail(const std::string &reason)
{
    Global().TraceError("SHP import failed : " + reason);
    ErrorMessage("File import failed with the following error message :\r\r" + reason + ".");
}

bool TShpImportModel::CheckValid(TPMap &map, TCoordinator &coordinator, TImportReport &report)
{
    const TTraceSteps trace("ImportSHP.CheckValid");
    const std::optional<bool> valid = DecideShpNumbers(fileName_, Shp, map.GridSystem(), coordinator, report);
    // A file the reader refused, and one whose numbers the user declined
    // for the map's grid, both end in the failure box.
    if (!valid.value_or(false))
        Fail(Shp.FailureText());
    return valid.value_or(false);
}

void TShpImportModel::NothingToImport()
{
    const std::string text = "The file " + PathToWindows1252(ExtractFileName(fileName_)) +
                             " holds no shapes.\r\rNothing has been imported.";
    Global().TraceText("SHP file holds no shapes : " + fileName_);
    InfoMessage(text);
}

void TShpImportModel::SetDescription(TPMap &map, const IKrtObject &object, const std::string &text)
{
    if (!map.Idents.SetDescription(object, text, true))
        return;
    // The map keeps descriptions of a limited length: one cut short is
    // reported as a cut identifier is.
    const std::string kept = object.SecondaryID();
    if (kept.size() < text.size())
        map.Idents.Logger.LogDescription(kept, text);
}

bool TShpImportModel::Convert(std::vector<std::vector<TPoly>> &shapes, TCoordinator &coordinator)
{
    beyondGrid_ = 0;
    shapes.assign(size_t(Shp.Count()), {});
    for (int i = 0; i < Shp.Count(); ++i) {
        TShpRec &rec = *Shp.GetRecord(i);
        if (rec.ShapeType != 0 && !IsPointType(rec.ShapeType) && !IsLineType(rec.ShapeType) &&
            !IsPolygonType(rec.ShapeType)) {
            // Nothing is drawn from a file with shapes the editor does not
            // take, so that the map stays as it was.
            Global().TraceError("Unsupported shapecode = " + std::to_string(rec.ShapeType));
            ErrorMessage("File contains currently unsupported shapes.");
            return false;
        }
        for (int k = 0; k < rec.PartCount(); ++k) {
            TPoly poly;
            if (!rec.GetPoly(k, poly, &coordinator)) {
                if (coordinator.Kind == TCoordinator::kLatLon) {
                    // A position too far from the grid for its projection:
                    // the record is left out and reported, the others come
                    // in.
                    shapes[size_t(i)].clear();
                    ++beyondGrid_;
                    break;
                }
                Fail("Record " + std::to_string(i + 1) + " has coordinates outside the range of the map");
                return false;
            }
            shapes[size_t(i)].push_back(std::move(poly));
        }
        // Converted, the record's coordinates are not asked for again: let
        // go at once, the file's copy of the shapes is never held beside the
        // converted one and the map's (the import's peak memory).
        std::vector<TShpCoords>().swap(rec.Parts);
    }
    return true;
}

bool TShpImportModel::Import(TPMap &map, const TShpImportOptions &options)
{
    Global().TraceEntry("ImportSHP.ImportClick(" + fileName_ + ")");
    const IKrtObject remembered = map.GetActiveLayer();
    const THeldEvent held(map, kHeldEvent);
    const WaitCursor wait;
    Shp.GridId = uint8_t(map.GridSystem());
    const bool opened = Shp.LoadFromFile(fileName_);
    if (opened && Shp.Error == shpNoError && Shp.Count() == 0) {
        // A valid file without records: nothing to import, and nothing wrong.
        NothingToImport();
        Global().TraceExit("ImportSHP.ImportClick");
        return false;
    }
    TImportReport report(TImportReport::FileSource(fileName_));
    TCoordinator coordinator(map.GridSystem());
    bool valid = CheckValid(map, coordinator, report);
    std::vector<std::vector<TPoly>> shapes;
    if (valid)
        valid = Convert(shapes, coordinator);
    if (!valid) {
        Global().TraceExit("ImportSHP.ImportClick");
        return false;
    }
    Global().TraceText("Record count = " + std::to_string(Shp.Count()));
    // Null shapes (type 0, or a record without parts) are valid records
    // that draw nothing: they are counted and reported, never drawn.
    int nullShapes = -beyondGrid_;
    for (const std::vector<TPoly> &polys : shapes)
        nullShapes += polys.empty() ? 1 : 0;
    if (nullShapes + beyondGrid_ == Shp.Count()) {
        NothingToImport();
        Global().TraceExit("ImportSHP.ImportClick");
        return false;
    }

    // The identifiers and descriptions of the records, by row: the whole
    // table, of which the dialog read only a sample.
    if ((options.IdentColumn >= 0 || options.DescrColumn >= 0) && Table.FieldCount() > 0)
        Table.Load(false);
    const TdBaseField *identColumn = options.IdentColumn >= 0 ? Table.Field(options.IdentColumn) : nullptr;
    const TdBaseField *descrColumn = options.DescrColumn >= 0 ? Table.Field(options.DescrColumn) : nullptr;
    std::vector<std::string> autoIds;
    if (!identColumn)
        autoIds = AutoIdentifiers(options.FirstAutoID, size_t(Shp.Count()));
    const bool wantIdents = identColumn || !autoIds.empty();
    auto identOf = [&](int i, std::string &id) {
        if (identColumn) {
            if (!Table.HasRow(i))
                return false;
            id = identColumn->Values[size_t(i)];
        } else if (size_t(i) < autoIds.size()) {
            id = autoIds[size_t(i)];
        } else {
            return false;
        }
        id = options.Prefix + id;
        return true;
    };

    // One undo step holds the new layers and every shape. The map operations
    // called for each shape write no trace lines of their own (the import's
    // lines tell of it as a whole), and the map is painted once at the end,
    // not while it fills.
    const int total = Shp.Count();
    cancelled_ = false;
    const bool wasModified = map.IsModified();
    int fewPoints = 0;
    map.BeginUndoStep();
    try {
        const TTraceQuiet quiet;
        const TPaintHold paintHold(map.Widget());
        IKrtObject shapeLayer = remembered;
        IKrtObject identLayer = remembered;
        if (options.NewLayer) {
            const std::string base = LayerBaseName(fileName_);
            shapeLayer = map.NewLayer(base, map.NextLayerNumber());
            identLayer = wantIdents ? map.NewLayer(IdentsLayerName(base), map.NextLayerNumber()) : shapeLayer;
        }
        map.StoreIdentifierFont();
        map.Idents.Build();
        const IKrtPage page = map.GetPage();
        const int32_t markerSize =
            MarkerTextSize(options.MarkerSize, page && page.IsPortrait(), page ? page.Scale() : 0.0);
        // The map makes each new object in the active layer. With
        // identifiers their layer is active and each shape moves to its own;
        // without, the shapes' layer is active and no shape has to move.
        if (const IKrtObject active = wantIdents && identLayer ? identLayer : shapeLayer)
            map.SetActiveLayer(active);
        map.Idents.Logger.Start(PathToWindows1252(fileName_));
        for (int i = 0; i < total; ++i) {
            if (i > 0 && i % kProgressBatch == 0 && OnProgress && !OnProgress(i, total)) {
                cancelled_ = true;
                break;
            }
            const TShpRec &rec = *Shp.GetRecord(i);
            std::vector<TPoly> &polys = shapes[size_t(i)];
            IKrtObject drawn;
            if (IsPointType(rec.ShapeType) && !polys.empty() && polys[0].Count() > 0) {
                const TPoint &at = polys[0].Get(0);
                drawn = map.NewSymbol(char(options.MarkerCode), at.x, at.y, markerSize, shapeLayer);
            } else if (IsLineType(rec.ShapeType) || IsPolygonType(rec.ShapeType)) {
                fewPoints += DropFewPointParts(polys);
                if (IsPolygonType(rec.ShapeType) && polys.size() > 1)
                    polys = NestRings(std::move(polys));
                if (polys.size() == 1) {
                    drawn = map.AddPolyGeometry(polys[0], shapeLayer);
                } else if (polys.size() > 1) {
                    drawn = map.NewGroup();
                    for (const TPoly &poly : polys)
                        map.AddToGroup(map.AddPolyGeometry(poly, shapeLayer), drawn);
                }
            }
            // Drawn, the shape's converted copy goes: the map holds it now.
            std::vector<TPoly>().swap(polys);
            if (drawn.IsNone())
                continue;
            report.Imported();
            if (std::string id; wantIdents && identOf(i, id))
                map.Idents.AssignID(drawn, id, true);
            if (descrColumn && Table.HasRow(i))
                SetDescription(map, drawn, FixExponent(descrColumn->Values[size_t(i)]));
        }
        // The last batch's report: the drawing is complete (a Cancel that
        // comes now is too late to stop it).
        if (!cancelled_ && OnProgress)
            OnProgress(total, total);
        if (remembered)
            map.SetActiveLayer(remembered);
        // A cancelled import leaves the map as it was, nothing to undo or
        // redo and the modified mark as it stood: nothing to save.
        if (cancelled_) {
            map.DropUndoStep();
            map.SetModified(wasModified);
        } else
            map.EndUndoStep(kUndoCode);
    } catch (...) {
        map.EndUndoStep(kUndoCode);
        map.Idents.Logger.Stop();
        Global().TraceExit("ImportSHP.ImportClick");
        throw;
    }
    map.Idents.Logger.Stop();
    if (cancelled_) {
        Global().TraceText("Import cancelled: the " + std::to_string(report.ImportedCount()) +
                           " shapes drawn were taken back");
        Global().TraceExit("ImportSHP.ImportClick");
        return false;
    }
    Global().TraceText("Objects drawn = " + std::to_string(report.ImportedCount()));
    map.SetCommand(mCmdViewAllObjects);
    QCoreApplication::processEvents();
    report.LeftOut("null shape", "null shapes", "records without a shape", nullShapes);
    report.LeftOut("record beyond the grid", "records beyond the grid",
                   "too far from " + TGeoLib::GridShortName(map.GridSystem()) + " to be projected into it",
                   beyondGrid_);
    report.FewPointParts(fewPoints);
    report.IdentifierProblems(map.Idents.Logger);
    LastReport = report.Finish();
    if (map.Idents.Logger.AskForReport())
        map.Idents.Logger.WriteReport(TIDLogger::ReportFileName());
    Global().TraceExit("ImportSHP.ImportClick");
    return true;
}

// Rings nested by containment depth (NestByDepth): each outer ring with
// its holes joined to it, largest first; an island in a hole is an outer
// ring of its own.
int TShpImportModel::DropFewPointParts(std::vector<TPoly> &parts)
{
    const size_t before = parts.size();
    std::erase_if(parts, [](const TPoly &part) { return part.Count() < (part.Closed ? 3 : 2); });
    return int(before - parts.size());
}

std::vector<TPoly> TShpImportModel::NestRings(std::vector<TPoly> rings)
{
    TNestedRings nested = NestByDepth(std::move(rings));
    const size_t n = nested.Rings.size();
    // Holes join their outer ring from the smallest upward.
    std::vector<std::vector<size_t>> holes(n);
    for (size_t i = n; i-- > 0;)
        if (nested.Hole[i])
            holes[size_t(nested.Parent[i])].push_back(i);
    std::vector<TPoly> result;
    for (size_t i = 0; i < n; ++i) {
        if (nested.Hole[i])
            continue;
        std::vector<TPoly> joined;
        joined.reserve(holes[i].size());
        for (size_t h : holes[i])
            joined.push_back(std::move(nested.Rings[h]));
        nested.Rings[i].AddHoles(joined);
        result.push_back(std::move(nested.Rings[i]));
    }
    return result;
}
