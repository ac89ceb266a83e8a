#include "editor/exchange/kml_import.h"

#include "editor/exchange/import_report.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"

#include "platform/wait_cursor.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace {

std::string KMLPluralOf(const std::string &kind) { return TKMLFile::KindText(kind, 2); }

} // namespace

bool TKMLImportModel::Activate(const std::string &fileName, TPMap *map)
{
    Global().TraceEntry("ImportKML.FormActivate()");
    fileName_ = fileName;
    file_.reset();
    bool ready = false;
    if (TKMLFile::IsKMLFile(fileName)) {
        auto file = std::make_unique<TKMLFile>();
        SetStatus("Reading ...");
        if (file->LoadFromFile(fileName)) {
            file_ = std::move(file);
            ready = CheckCoordinate(map);
            SetStatus(ready ? "Ready ..." : "##  File data does not match Grid System  ##");
        } else {
            Global().TraceError("KML import : " + file->Root.Error);
            ErrorMessage("The KML file could not be read:\r\r" + file->Root.Error + ".");
            SetStatus("##  This is not a valid KML file  ##");
        }
    } else {
        SetStatus("##  This is not a valid KML file  ##");
    }
    Global().TraceExit("ImportKML.FormActivate()");
    ready_ = ready;
    return ready;
}

void TKMLImportModel::SetStatus(const std::string &text)
{
    Status = text;
    Global().TraceText("Status = " + text);
    if (OnStatus)
        OnStatus(text);
}

bool TKMLImportModel::CheckCoordinate(TPMap *map)
{
    Global().TraceNote("ImportKML.CheckCoordinate()");
    const std::string sample = file_->SampleCoordinate();
    Global().TraceText("Sample coordinate = " + sample);
    const QStringList fields = QString::fromLatin1(sample).trimmed().split(u',');
    bool okX = false, okY = false;
    if (fields.size() >= 2) {
        fields[0].toDouble(&okX);
        fields[1].toDouble(&okY);
    }
    if (sample.empty() || !okX || !okY) {
        const std::string text = "##  File does not contain a valid coordinate string  ##";
        Global().TraceError(text);
        ErrorMessage(text);
        return false;
    }
    // The question whether to import data outside the map's grid is asked
    // here, once for the whole file; the import does not ask again. A file
    // whose numbers are refused is refused at the import, with its reason.
    std::vector<TPoly> polys;
    if (!file_->Prepare(uint8_t(map ? map->GridSystem() : 0), polys, true) && file_->Declined) {
        Global().TraceText("### Inconsistent data warning ###");
        Global().TraceText("Data declined");
        return false;
    }
    return true;
}

bool TKMLImportModel::Import(TPMap &map, bool newLayer)
{
    Global().TraceEntry("ImportKML.ImportClick()");
    bool done = false;
    std::vector<TPoly> polys;
    // The file's name as the document's texts spell it: the layer made for
    // it and the report show its letters, not its bytes.
    const std::string name = TImportReport::FileSource(fileName_);
    TImportReport report(name);
    if (!file_ || !ready_ || !QFileInfo::exists(QString::fromStdString(fileName_))) {
        Global().TraceError("KML import : no file ready: " + fileName_);
    } else if (!file_->Prepare(uint8_t(map.GridSystem()), polys, false)) {
        Global().TraceError("KML import failed : " + file_->Error);
        ErrorMessage("File import failed with the following error message :\r\r" + file_->Error + ".");
    } else if (polys.empty()) {
        // Only points, stray inner boundaries or overlays: nothing is drawn, so no
        // layer is made for it and the map is neither marked nor given an
        // empty undo step; the report names what was left out.
        Global().TraceText("KML import : no line or polygon to draw in " + fileName_);
        done = true;
    } else {
        map.SetCommand(mCmdViewRefresh);
        const WaitCursor wait;
        // The step opens before the layer is made, so that Undo takes both.
        map.BeginUndoStep();
        IKrtObject remembered;
        try {
            if (newLayer) {
                remembered = map.GetActiveLayer();
                map.SetActiveLayer(map.NewLayer(name, map.NextLayerNumber()));
            }
            const IKrtObject layer = map.GetActiveLayer();
            for (const TPoly &poly : polys)
                if (!map.AddPolyGeometry(poly, layer).IsNone())
                    report.Imported();
            if (remembered)
                map.SetActiveLayer(remembered);
        } catch (...) {
            map.EndUndoStep(kUndoCode);
            Global().TraceExit("ImportKML.ImportClick()");
            throw;
        }
        map.EndUndoStep(kUndoCode);
        done = true;
    }
    if (done) {
        // What the file holds beyond lines and polygons is named, not lost
        // in silence, and so is how its numbers were read.
        for (const auto &[kind, count] : file_->LeftOut) {
            if (kind == TKMLFile::kKMLBeyondGrid)
                report.LeftOut(kind, "lines or polygons beyond the grid",
                               "too far from " + TGeoLib::GridShortName(map.GridSystem()) +
                                   " to be projected into it",
                               count);
            else if (kind == TKMLFile::kKMLFewCorners)
                report.LeftOut(kind, KMLPluralOf(kind),
                               "a polygon has an inside only with three corners or more", count);
            else if (kind == TKMLFile::kKMLOnePosition)
                report.LeftOut(kind, KMLPluralOf(kind), "a line runs between two positions or more", count);
            else if (kind == "inner boundary")
                report.LeftOut(kind, KMLPluralOf(kind),
                               "outside the outer boundary of its polygon, or without one", count);
            else
                report.LeftOut(kind, KMLPluralOf(kind), "the import takes lines and polygons only", count);
        }
        if (file_->OutsideGrid > 0)
            report.Warn(file_->Decision);
        else
            report.Note(file_->Decision);
        LastReport = report.Finish();
    }
    Global().TraceExit("ImportKML.ImportClick()");
    return done;
}
