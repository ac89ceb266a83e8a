/*
 * Imports land parcels from a shapefile, or from a zip file holding one, as boundaries with
 * identifier and area labels. Run unpacks a zip if needed and hands the shapefile to Import, which
 * loads the companion table, builds the label texts, checks the coordinates, converts every ring
 * it will draw and only then draws inside one undo step. Shape record i belongs to table row i
 * throughout, so skipped records keep an empty slot instead of moving the later ones up. Problems
 * go to the status line, a message or the final report.
 */
#include "editor/exchange/parcel_import.h"

#include "editor/exchange/import_report.h"
#include "editor/exchange/shp_prj.h"

#include "editor/shell/map/map_scopes.h"
#include "editor/exchange/shp_import.h"
#include "editor/exchange/text_lines.h"
#include "editor/shell/support/text_routines.h"
#include "editor/shell/geo/coordinator.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/paths.h"

#include "platform/automation_creation.h"
#include "platform/wait_cursor.h"
#include "platform/text_codec.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QString>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr const char *kZipProgId = "XceedSoftware.XceedZip.4";

// The shapefile codes for a plain polygon, one with Z values and one with measures.
bool IsPolygonType(int32_t t) { return t == 5 || t == 15 || t == 25; }

// The name must be given in capitals, because only the table's side is raised before comparing.
// The first match wins, and null means there is no such field.
const TdBaseField *FindField(const TdBaseTable &table, const char *name)
{
    for (int i = 0; i < table.FieldCount(); ++i)
        if (UpperAscii(table.Field(i)->Name) == name)
            return table.Field(i);
    return nullptr;
}

// Signed area of a ring in square map units, clockwise positive.
double SignedArea(const TPoly &ring)
{
    double twice = 0;
    const int n = ring.Count();
    // The modulo joins the last vertex to the first, so a ring needs no repeated end point, and a
    // repeated one adds nothing. The square (0,0), (0,10), (10,10), (10,0) sums to -200 and gives
    // 100, positive for clockwise with y upwards.
    for (int i = 0; i < n; ++i) {
        const TPoint &a = ring.Get(i), &b = ring.Get((i + 1) % n);
        twice += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    return -twice / 2;
}

} // namespace

// --- Zip server ---

TZipLib::TZipLib()
{
    CLSID clsid{};
    // If the server isn't registered, server_ stays empty and Unzip later fails with -1 and no
    // reason.
    if (FAILED(CLSIDFromProgID(kZipProgId, &clsid)))
        return;
    try {
        server_ = KrtDispatch(KrtDispatch::Create(kZipProgId));
    } catch (const std::exception &e) {
        Global().TraceError(std::string("The zip server could not be made: ") + e.what());
    }
}

bool TZipLib::Unzip(const std::string &zipFile, const std::string &folder)
{
    // Reset first, so that a call without a server doesn't show the result of an earlier one.
    LastResult = -1;
    LastReason.clear();
    if (server_.IsNone())
        return false;
    try {
        server_.PutString("ZipFilename", zipFile);
        server_.PutString("UnzipToFolder", folder);
        LastResult = VariantLong(server_.Call("Unzip"));
        LastReason = server_.GetString("LastReason");
    } catch (const std::exception &e) {
        // An exception may come after the server's code was stored, so the code is set back to -1
        // and can't pass for success.
        LastResult = -1;
        LastReason = e.what();
    }
    return LastResult == 0;
}

// --- Import ---

void TRPAImportModel::SetStatus(const std::string &text)
{
    Status = text;
    Global().TraceText(text);
    if (OnStatus)
        OnStatus(text);
}

// The trace gets the bare text, while Status and the listener get it with the "ERROR : " prefix.
// No message box is shown from here.
void TRPAImportModel::Error(const std::string &text)
{
    Status = "ERROR : " + text;
    Global().TraceError(text);
    if (OnStatus)
        OnStatus(Status);
}

bool TRPAImportModel::RemoveFolder(const std::string &folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(folder);
    // The removal is recursive, so an empty, relative or root path is refused. Normalising also
    // catches a path such as "C:/data/..", which comes down to the root, and one with a trailing
    // separator, whose last name is empty.
    if (folder.empty() || !path.is_absolute() || path == path.root_path() ||
        path.lexically_normal().filename().empty())
        return false;
    // remove_all takes a link away without following it.
    fs::remove_all(path, ec);
    // A folder that doesn't exist counts as removed, which lets the first unpacking go ahead.
    return !ec;
}

// The table's own area text has precedence; the measured hectares are used only when it is empty.
std::string TRPAImportModel::AreaText(const std::string &value, double hectares)
{
    std::string text = value;
    if (text.empty())
        text = FormatFixed(hectares, 2); // as an area text in exponent form
    else
        text = TShpImportModel::FixExponent(text);
    return text + "ha";
}

double TRPAImportModel::Hectares(const std::vector<TPoly> &rings)
{
    // A ring's direction tells nothing here: deliveries with a hole running
    // the way of its outer ring, or an outer ring running backwards, are
    // common, and the sum of signed areas then added a hole or took one
    // part of a parcel from another. The rings are nested as the parcel is
    // drawn instead.
    double units = 0; // square centimetres
    if (rings.size() == 1) {
        units = std::abs(SignedArea(rings[0]));
    } else if (rings.size() > 1) {
        // Rings and Hole run in parallel. Areas are taken without sign, so the nesting alone
        // decides whether a ring is added or subtracted.
        const TNestedRings nested = NestByDepth(rings);
        for (size_t i = 0; i < nested.Rings.size(); ++i) {
            const double area = std::abs(SignedArea(nested.Rings[i]));
            units += nested.Hole[i] ? -area : area;
        }
    }
    // From square centimetres to square metres, then to hectares: an outer ring of 3e8 with a hole
    // of 1e8 leaves 2e8, which is 2 ha. No rings give 0.
    return std::abs(units) / 1e4 / 1e4;
}

// Fills Identifiers and Areas with one entry per table row, so Table must be loaded before. The
// flag set here tells Import whether to shorten the identifiers.
void TRPAImportModel::MakeIdentifiers()
{
    Global().TraceNote("ImportRPA.MakeIdentifiers()");
    Identifiers.clear();
    Areas.clear();
    const size_t rows = size_t(Table.RowCount());
    const TdBaseField *ident = FindField(Table, "NGC");
    IdentifiersFromNGC = ident != nullptr;
    if (!ident)
        ident = FindField(Table, "PARCEL_ID");
    // The second field is consulted only when the first is missing from the table, not when its
    // value is empty.
    const TdBaseField *area = FindField(Table, "AGREED_ARE");
    if (!area)
        area = FindField(Table, "SPS_ELIGIB");
    for (size_t i = 0; i < rows; ++i) {
        if (ident) {
            // A column with fewer values than the table has rows gives empty texts for the rest,
            // which keeps the row numbers aligned.
            Identifiers.push_back(i < ident->Values.size() ? ident->Values[i] : "");
        } else {
            // Without an identifier field the row number stands in, padded to four digits: row 7
            // becomes "0007", and row 12345 stays as it is.
            std::string number = std::to_string(i + 1);
            if (number.size() < 4)
                number.insert(0, 4 - number.size(), '0');
            Identifiers.push_back(number);
        }
        Areas.push_back(area && i < area->Values.size() ? area->Values[i] : "");
    }
}

// The argument goes in as the zip file's name and comes out as the shapefile's path; on failure it
// is unchanged and the reason is in Status.
bool TRPAImportModel::Unzip(std::string &shapeFile)
{
    TZipLib zip;
    if (!zip.Available()) {
        Error("The Unzip DLL is not registered. Only shapefile (*.shp) files can be imported.");
        return false;
    }
    SetStatus("Unzipping the file ...");
    // A folder set beforehand is kept. The chosen name stays in UnpackFolder, where Run finds it
    // for the clean-up.
    if (UnpackFolder.empty())
        UnpackFolder = PathJoin(Global().LocalDataFolder(), "Unzip");
    // Emptied before use, since a shapefile left from an earlier delivery would be found by the
    // search below.
    if (!RemoveFolder(UnpackFolder) || !QDir().mkpath(QString::fromStdString(UnpackFolder))) {
        Error("The unpack folder " + PathToWindows1252(UnpackFolder) + " could not be made.");
        return false;
    }
    if (!zip.Unzip(shapeFile, UnpackFolder)) {
        Error("The zip file could not be unpacked: " +
              (zip.LastReason.empty() ? "code " + std::to_string(zip.LastResult) : zip.LastReason) + ".");
        return false;
    }
    QStringList found;
    QDirIterator it(QString::fromStdString(UnpackFolder), {"*.shp", "*.SHP", "*.Shp"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    // Sorting makes the choice independent of the order in which the folder is listed. Of several
    // shapefiles only the first is imported.
    found.sort();
    if (found.isEmpty()) {
        Error("This file does not contain a shapefile.");
        return false;
    }
    shapeFile = found.first().toStdString();
    return true;
}

bool TRPAImportModel::CheckValid(TPMap &map, const std::string &shapeFile, TCoordinator &coordinator,
                                 TImportReport &report)
{
    const TTraceSteps trace("ImportRPA.CheckValid");
    // An empty result is a failure and is shown with the reader's reason. A plain false stops the
    // import as well, but without a message from here.
    const std::optional<bool> valid = DecideShpNumbers(shapeFile, Shp, map.GridSystem(), coordinator, report);
    if (!valid) {
        const std::string reason = Shp.FailureText();
        Global().TraceError("RPA import failed : " + reason + " (" + shapeFile + ")");
        ErrorMessage("File import failed with the following error message :\r\r" + reason + ".");
    }
    return valid.value_or(false);
}

bool TRPAImportModel::Import(TPMap &map, const std::string &shapeFile)
{
    Global().TraceEntry("ImportRPA.Import(" + shapeFile + ")");
    // Early and normal returns go through this, so that the trace entry gets its exit; the catch
    // block below writes its own.
    const auto leave = [&](bool result) {
        Global().TraceExit("ImportRPA.Import()");
        return result;
    };
    SetStatus("Processing the file ...");
    const size_t dot = shapeFile.rfind('.');
    // The model can be run again, and rows of an earlier file must not label this one.
    Table.Clear();
    if (dot != std::string::npos) {
        const std::string companion = FindCompanion(shapeFile, "dbf");
        // With no companion found the name is built from the shapefile's, "fields.shp" giving
        // "fields.dbf", so the table still has a file name to load.
        Table.FileName = companion.empty() ? shapeFile.substr(0, dot + 1) + "dbf" : companion;
        const WaitCursor wait;
        Table.Load(false);
    }
    // Also reached when the name has no dot, because the table was just cleared and not loaded.
    if (Table.RowCount() == 0) {
        Error("No data file (*.dbf) found for this file.");
        return leave(false);
    }
    const WaitCursor wait;
    MakeIdentifiers();
    Shp.GridId = uint8_t(map.GridSystem());
    Shp.LoadFromFile(shapeFile);
    TImportReport report(TImportReport::FileSource(shapeFile));
    // Cleared before the check, so that a file refused there doesn't leave an earlier import's
    // report on show.
    LastReport.clear();
    LastReportWorthShowing = false;
    TCoordinator coordinator(map.GridSystem());
    if (!CheckValid(map, shapeFile, coordinator, report))
        return leave(false);

    // The rings of every parcel, converted before anything is drawn.
    std::vector<std::vector<TPoly>> parcels(size_t(Shp.Count()));
    // The number of leading records to draw: all of them, unless a shape of another type cuts it
    // short.
    int records = Shp.Count();
    bool unexpected = false;
    for (int i = 0; i < Shp.Count(); ++i) {
        const TShpRec &rec = *Shp.GetRecord(i);
        // A null shape leaves its slot in parcels empty, and the records after it keep their table
        // rows.
        if (rec.ShapeType == 0)
            continue;
        if (!IsPolygonType(rec.ShapeType)) {
            Global().TraceError("Unexpected shapecode = " + std::to_string(rec.ShapeType));
            // The import keeps what came before and stops here. With types 5, 5, 3, 5 records
            // becomes 2, and the last two are reported as left out.
            records = i;
            unexpected = true;
            break;
        }
        for (int k = 0; k < rec.PartCount(); ++k) {
            TPoly poly;
            // A coordinate that can't be converted ends the whole import, and as nothing has been
            // drawn yet the map needs no undoing.
            if (!rec.GetPoly(k, poly, &coordinator)) {
                ErrorMessage("File import failed with the following error message :\r\rRecord " +
                             std::to_string(i + 1) + " has coordinates outside the range of the map.");
                return leave(false);
            }
            poly.Closed = true;
            parcels[size_t(i)].push_back(std::move(poly));
        }
    }
    if (unexpected)
        ErrorMessage("This RPA file contains unexpected shapes.");
    Global().TraceText("Record count = " + std::to_string(Shp.Count()));

    // One step holds the layers, the parcels and their labels; a delivery
    // that draws nothing on layers that stand already leaves none behind.
    std::vector<IKrtObject> objects(static_cast<size_t>(records));
    int added = 0;
    int fewPoints = 0;
    bool layerMade = false;
    try {
        InUndoStepIf(map, kUndoCode, [&] {
            IKrtObject layers[3];
            const char *names[3] = {"RPA Boundaries", "RPA Identifiers", "RPA Field Areas"};
            for (int n = 0; n < 3; ++n) {
                layers[n] = map.GetLayerByNumber(kLayerBase + n);
                // Layers are looked up by number, so a second import adds to those of the first.
                // Style and fill are set only on a boundaries layer made here, which leaves an
                // existing one's look alone.
                if (layers[n].IsNone()) {
                    layers[n] = map.NewLayer(names[n], kLayerBase + n);
                    layerMade = true;
                    if (n == 0 && layers[n]) {
                        map.SetLayerLineStyle(layers[n], 0, 1, 0x8000, 1);
                        map.SetLayerFill(layers[n], 0xFFFF, 4, 1);
                    }
                }
            }
            // The boundaries layer stays active after the labels are made.
            if (layers[0])
                map.SetActiveLayer(layers[0]);
            // Read after the switch, so what the label steps restore is the boundaries layer and
            // not the one active before the import.
            const IKrtObject remembered = map.GetActiveLayer();
            for (int i = 0; i < records; ++i) {
                std::vector<TPoly> &rings = parcels[size_t(i)];
                if (rings.empty())
                    continue; // a null shape stands for no parcel
                // Worked on as a copy, because the area labels and the count of null shapes below
                // need the rings as they were read.
                std::vector<TPoly> parts = rings;
                fewPoints += TShpImportModel::DropFewPointParts(parts);
                // Nesting can change the number of parts, so it is the count after it that decides
                // between a single polygon and a group. If dropping short parts left none, nothing
                // is drawn and the parcel gets no labels.
                if (parts.size() > 1)
                    parts = TShpImportModel::NestRings(std::move(parts));
                IKrtObject drawn;
                if (parts.size() == 1) {
                    drawn = map.AddPolyGeometry(parts[0], layers[0]);
                } else if (parts.size() > 1) {
                    drawn = map.NewGroup();
                    for (const TPoly &part : parts)
                        map.AddToGroup(map.AddPolyGeometry(part, layers[0]), drawn);
                }
                // Stored by record number, even when nothing was drawn, because the label loops
                // use the same index for the table's rows.
                objects[size_t(i)] = drawn;
                added += drawn.IsNone() ? 0 : 1;
            }
            // The labels: identifiers, then areas, each on its own layer; a
            // parcel past the table's end gets none.
            {
                Global().TraceNote("ImportRPA.MakeLabels()");
                // Lives to the end of this block and so spans the layer switches made for the
                // labels, including the return to the boundaries layer.
                const THeldEvent held(map, meActiveLayerChanged);
                map.SetActiveLayer(layers[1]);
                map.Idents.Build();
                // What is logged between Start and Stop is read after the undo step, for the
                // report's identifier problems.
                map.Idents.Logger.Start(PathToWindows1252(shapeFile));
                for (size_t i = 0; i < objects.size() && i < Identifiers.size(); ++i) {
                    if (objects[i].IsNone())
                        continue;
                    std::string id = Identifiers[i];
                    // Only identifiers from the NGC field are cut to their last four characters:
                    // "SX12345678" is labelled "5678". Those from the other field or from row
                    // numbers stay whole.
                    if (IdentifiersFromNGC && id.size() > 4)
                        id = id.substr(id.size() - 4);
                    map.Idents.AssignID(objects[i], id, true);
                }
                map.SetActiveLayer(layers[2]);
                for (size_t i = 0; i < objects.size() && i < Areas.size(); ++i)
                    if (!objects[i].IsNone())
                        objects[i].SetSecondaryIDEx(AreaText(Areas[i], Hectares(parcels[i])), true);
                if (remembered)
                    map.SetActiveLayer(remembered);
                map.Idents.Logger.Stop();
            }
            return added > 0 || layerMade;
        });
    } catch (...) {
        Global().TraceExit("ImportRPA.Import()");
        throw;
    }
    map.SetCommand(mCmdViewAllObjects);
    QCoreApplication::processEvents();
    report.Imported(added);
    int nullShapes = 0;
    // Only records before the cut are looked at, so none is counted both here and among the other
    // shapes. A polygon record without parts has an empty slot too and counts as null.
    for (int i = 0; i < records; ++i)
        nullShapes += parcels[size_t(i)].empty() ? 1 : 0;
    report.LeftOut("null shape", "null shapes", "records without a shape", nullShapes);
    report.LeftOut("record of another shape", "records of other shapes",
                   "the import takes polygons only and stopped at the first other", Shp.Count() - records);
    report.FewPointParts(fewPoints);
    report.IdentifierProblems(map.Idents.Logger);
    // The dialog shows the report below its status line.
    LastReport = report.Finish(false);
    LastReportWorthShowing = report.WorthShowing();
    // A report asked for and not written is told by the writer: the user
    // waits for it.
    if (map.Idents.Logger.AskForReport())
        map.Idents.Logger.WriteReport(TIDLogger::ReportFileName());
    SetStatus(added == 0   ? "No field boundaries have been added to the map."
              : added == 1 ? "One field boundary has been added to the map."
                           : std::to_string(added) + " field boundaries have been added to the map.");
    // Success means at least one parcel was drawn; layers made without one don't count.
    return leave(added > 0);
}

bool TRPAImportModel::Run(TPMap &map, const std::string &fileName)
{
    std::string shapeFile = fileName;
    // The file's extension alone decides, in any letter case. Other files go to Import under their
    // own name.
    const bool zipped = QString::fromStdString(fileName).endsWith(".zip", Qt::CaseInsensitive);
    bool imported = false;
    if (!zipped || Unzip(shapeFile))
        imported = Import(map, shapeFile);
    // The unpacked files are removed whether or not the import succeeded. The folder's name is
    // still empty if no zip server was available and none was set, and then there is nothing to
    // remove.
    if (zipped && !UnpackFolder.empty())
        RemoveFolder(UnpackFolder);
    return imported;
}
