/*
 * Reads a MasterMap or VectorMap file and draws its lines, areas and texts on a map, on the layers
 * that a rules file names. Activate has to come first: it picks the reader, settles the question
 * of the grid and keeps the bounds of a selected polygon, and Import refuses to run without its
 * consent. Import then reads the features, makes the missing layers and draws feature by feature
 * inside one undo step. What stays out is counted on the way and told at the end. Status, progress
 * and report go through callbacks, so the import also works without a dialog.
 */
#include "editor/exchange/gml_import.h"

#include "editor/shell/map/map_scopes.h"
#include "editor/exchange/import_report.h"
#include "editor/exchange/shp_import.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"

#include "platform/file.h"
#include "platform/wait_cursor.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>

namespace {

// The grid system the files are in; a map with another one makes Activate ask before it goes on.
constexpr int kOSGB = 61;

// Puts a line break before each text, not between them, so that the list starts on a new line
// under the heading it is appended to.
std::string Listed(const std::vector<std::string> &texts)
{
    std::string list;
    for (const std::string &t : texts)
        list += "\r" + t;
    return list;
}

const char *GmlKindName(TOSKind kind, bool plural)
{
    switch (kind) {
    case TOSKind::Line:
        return plural ? "lines" : "line";
    case TOSKind::Boundary:
        return plural ? "boundary lines" : "boundary line";
    case TOSKind::Area:
        return plural ? "areas" : "area";
    case TOSKind::Point:
        return plural ? "points" : "point";
    case TOSKind::Symbol:
        return plural ? "symbols" : "symbol";
    default:
        return plural ? "texts" : "text";
    }
}

// Why a feature that reached the drawing was left out.
enum class TGmlLeftOut : uint8_t { NoRule, FastTrackText, NoCoordinates, PointsNotDrawn, Refused };

const char *GmlReason(TGmlLeftOut reason)
{
    switch (reason) {
    case TGmlLeftOut::NoRule:
        return "no layer rule for the feature code";
    case TGmlLeftOut::FastTrackText:
        return "texts are not drawn with the FastTrack filter";
    case TGmlLeftOut::NoCoordinates:
        return "no coordinates, or too few for the shape";
    case TGmlLeftOut::PointsNotDrawn:
        return "points and symbols are not drawn";
    default:
        return "the map did not take the object";
    }
}

// The features left out, counted by kind and reason, with the feature
// codes met (the first few), handed to the import's report.
class TGmlLeftOutList {
public:
    // Every feature is counted, but a code is listed once and only the first five different ones
    // are kept. Codes 7, 7 and 9 give a count of 3 and the list 7, 9; a sixth different code
    // merely sets more, which Report shows as dots.
    void Add(const TOSFeature &f, TGmlLeftOut reason)
    {
        Entry &e = entries_[{uint8_t(f.Kind), uint8_t(reason)}];
        ++e.count;
        if (std::find(e.codes.begin(), e.codes.end(), f.FeatureCode) != e.codes.end())
            return;
        if (e.codes.size() < 5)
            e.codes.push_back(f.FeatureCode);
        else
            e.more = true;
    }
    void Report(TImportReport &report) const
    {
        for (const auto &[key, e] : entries_) {
            std::string codes = e.codes.size() > 1 ? " (feature codes " : " (feature code ";
            for (size_t i = 0; i < e.codes.size(); ++i)
                codes += (i ? ", " : "") + std::to_string(e.codes[i]);
            codes += e.more ? ", ...)" : ")";
            const TOSKind kind = TOSKind(key.first);
            report.LeftOut(GmlKindName(kind, false), GmlKindName(kind, true),
                           GmlReason(TGmlLeftOut(key.second)) + codes, e.count);
        }
    }

private:
    struct Entry {
        int count = 0;
        std::vector<int32_t> codes;
        bool more = false;
    };
    // Kind and reason are kept as plain numbers to serve as the key, and Report casts them back.
    // The map's order makes the report run by kind, then by reason.
    std::map<std::pair<uint8_t, uint8_t>, Entry> entries_;
};

} // namespace

void TGMLImportModel::SetStatus(const std::string &text)
{
    Status = text;
    Global().TraceText("Status = " + text);
    if (OnStatus)
        OnStatus(text);
}

// The remainder of the anchor by 3 picks the alignment: anchors 1, 4 and 7 give 1, anchors 0, 3
// and 6 give 4. The rest, including a negative remainder, give 3.
int32_t TGMLImportModel::VerticalAlignment(int32_t anchor)
{
    switch (anchor % 3) {
    case 0:
        return 4;
    case 1:
        return 1;
    default:
        return 3;
    }
}

int32_t TGMLImportModel::TextSize(const TOSFeature &text)
{
    const double size = text.Height * (text.FeatureCode < 15001 ? 3.0 : 2.0);
    return std::isfinite(size) && std::abs(size) < 1e9 ? int32_t(std::nearbyint(size)) : 0;
}

// The bounds filter exists only while exactly one object, a polygon, is selected. Its box is what
// counts, not its outline, so a feature beside a slanting edge can still pass.
std::optional<TOSBox> TGMLImportModel::FindBounds(TPMap &map)
{
    if (map.SelectedCount() != 1 || !map.SelectionHasType(otPolygon))
        return std::nullopt;
    const TBounds b = map.GetSelectionBounds();
    TOSBox box;
    box.Extend(b.Min.x, b.Min.y);
    box.Extend(b.Max.x, b.Max.y);
    return box;
}

bool TGMLImportModel::Activate(const std::string &fileName, TPMap *map)
{
    const TTraceSteps trace("ImportGML.FormActivate()");
    fileName_ = fileName;
    // The previous file's reader and consent go first, so that a file that is not recognised
    // cannot be imported with what the last one left behind.
    file_.reset();
    ready_ = false;
    // A temporary reader does the recognising and a new one is kept for the import. The GML reader
    // is asked first, the VectorMap reader only when it declines.
    if (TOSGMLFile(fileName).IsMine())
        file_ = std::make_unique<TOSGMLFile>(fileName);
    else if (TOSVMapFile(fileName).IsMine())
        file_ = std::make_unique<TOSVMapFile>(fileName);
    if (file_) {
        SetStatus(file_->VectorMap() ? "VectorMap file ready ..." : "MasterMap file ready ...");
        bool grid = true;
        if (map && map->GridSystem() != kOSGB) {
            Global().TraceText("###This map does not use the OSGB National Grid system.###");
            grid =
                AskYesNo("This map does not use the OSGB National Grid system.\r\rAre you sure that you want "
                         "to proceed?");
        }
        // A No to the question keeps the reader but leaves ready_ false, and Import then returns
        // without touching the map.
        ready_ = grid;
    } else {
        SetStatus(TOSGMLFile::NotRecognisedText(fileName));
    }
    // Taken once for each file: selecting something else afterwards does not change the filter
    // until Activate runs again.
    Bounds = map ? FindBounds(*map) : std::nullopt;
    return ready_;
}

bool TGMLImportModel::FileStillThere()
{
    if (QFileInfo::exists(QString::fromStdString(fileName_)))
        return true;
    SetStatus(FileErrorText(FileOperation::Open, ENOENT, fileName_));
    return false;
}

bool TGMLImportModel::MakeLayers(TPMap &map, TOSGMLLayers &rules, std::vector<IKrtObject> &made,
                                 std::vector<IKrtObject> &madeThemes)
{
    Global().TraceEntry("ImportGML.MakeLayers()");
    // Every group of the map may be a rule's theme, wherever it sits (also
    // inside another group): a theme found there is not made a second time.
    Global().TraceNote("ImportGML.ListThemes()");
    // Filled by name with emplace, so of several groups with the same name the first one met is
    // used.
    std::map<std::string, IKrtObject> themes;
    ForEachObject(map.Control().MapObjects(), [&](const IKrtObject &o) {
        if (o.ObjectType() == otGroup)
            themes.emplace(o.Group().Name(), o);
        return true;
    });
    const THeldEvent held(map, meContentChanged);
    for (TOSGMLLayerParms &rule : rules.Layers) {
        IKrtObject layer = map.GetLayerByNumber(rule.Key);
        // A layer the map already has is used as it stands. Its style, theme and visibility are
        // not set from the rule, and it is not listed in made, so Import will not delete it if it
        // stays empty.
        if (layer) {
            rule.Layer = layer.hObject();
            continue;
        }
        layer = map.NewLayer(rule.Name, rule.Key);
        if (layer.IsNone()) {
            Global().TraceError("GML import : layer " + std::to_string(rule.Key) + " could not be made");
            continue;
        }
        made.push_back(layer);
        // The sign of the width is a switch and its size the width: -2 passes a width of 2 with a
        // last argument of 0, while 2 passes the same width with 1.
        map.SetLayerLineStyle(layer, rule.LineStyle, std::abs(rule.LineWidth), rule.LineColour,
                              rule.LineWidth < 0 ? 0 : 1);
        map.SetLayerFill(layer, rule.FillColour, rule.Hatch, rule.NoFill ? 0 : 1);
        rule.Layer = layer.hObject();
        if (!rule.Theme.empty()) {
            // A reference into the map: looking up an unknown name inserts an empty object, and
            // filling it below lets the next rule with this theme find it instead of making a
            // second group.
            IKrtObject &theme = themes[rule.Theme];
            if (theme.IsNone()) {
                const IKrtGroup group = IKrtGroup::New();
                group.PutName(rule.Theme);
                theme = map.AddObject(group);
                madeThemes.push_back(theme);
            }
            if (theme)
                map.AddLayerToTheme(theme, layer);
        }
        const IKrtLayer l = layer.Layer();
        // The sign of Scale decides whether the layer is visible and its size the limit: -2500
        // hides the layer and sets a limit of 1 / 2500 = 0.0004, while sizes up to 99 set none.
        // The step to int64_t is needed because the lowest int32_t has no positive counterpart.
        l.PutVisible(rule.Scale >= 0);
        if (std::abs(int64_t(rule.Scale)) > 99)
            l.PutVisibleToScale(1.0 / double(std::abs(int64_t(rule.Scale))));
        layer.PutLayer(l);
    }
    Global().TraceExit("ImportGML.MakeLayers()");
    return true;
}

// Tested by Import before Draw, so that a feature with too little geometry is reported as such and
// not as refused by the map. A line needs two points, an area three corners in its outer ring,
// anything else one point.
bool TGMLImportModel::Drawable(const TOSFeature &f)
{
    if (f.Coords.Lists.empty() || f.Coords.Lists[0].Points.empty())
        return false;
    if (f.IsLine())
        return f.Coords.Lists[0].Points.size() >= 2;
    if (f.Kind == TOSKind::Area)
        return RingCorners(f.Coords.Lists[0]) >= 3;
    return true;
}

// Counts the corners without the repeated closing one: A B C A and A B C both have 3. A single
// point is not taken as closed and counts as 1.
size_t TGMLImportModel::RingCorners(const TOSCoords &ring)
{
    const std::vector<TOSCoord> &p = ring.Points;
    // The closing position repeats the first; a ring its file leaves open
    // has none, and its last position is a corner of its own.
    const bool closed = p.size() > 1 && p.back().x == p.front().x && p.back().y == p.front().y;
    return closed ? p.size() - 1 : p.size();
}

// Gives true only when the map returned an object. The number of dropped holes is added to
// fewPoints after the area has been accepted, so a refused area adds nothing to the report.
bool TGMLImportModel::Draw(TPMap &map, const TOSFeature &f, const IKrtObject &layer, bool fastTrack,
                           int &fewPoints)
{
    if (f.Coords.Lists.empty() || f.Coords.Lists[0].Points.empty())
        return false;
    if (f.IsLine()) {
        TPoly poly(false);
        for (const TOSCoord &p : f.Coords.Lists[0].Points)
            poly.AddXY(p.x, p.y);
        return !map.AddPolyGeometry(poly, layer).IsNone();
    }
    if (f.Kind == TOSKind::Area) {
        // The outer ring runs clockwise and the inner rings the other way, so
        // that each joins the outer one as a hole.
        TPolys rings;
        // The first list is the outer ring and has to stay first, since the loop below turns ring
        // 0 clockwise and treats the others as holes. Drawable has made sure that it has three
        // corners and so is not dropped.
        for (const TOSCoords &list : f.Coords.Lists) {
            TPoly &ring = rings.Add(TPoly(true));
            for (size_t i = 0, n = RingCorners(list); i < n; ++i)
                ring.AddXY(list.Points[i].x, list.Points[i].y);
        }
        // A hole of fewer than three corners cannot be drawn: the area comes
        // in without it, and the report counts it as the other imports do.
        const int dropped = TShpImportModel::DropFewPointParts(rings.Items());
        if (rings.Count() == 0)
            return false;
        for (int i = 0; i < rings.Count(); ++i)
            rings.Get(i)->SetClockwise(i == 0);
        // Just ring 0 is handed to the map below, so the holes have to be merged into it before
        // that.
        if (rings.Count() > 1)
            rings.MergeHoles();
        if (map.AddPolyGeometry(*rings.Get(0), layer).IsNone())
            return false;
        fewPoints += dropped;
        return true;
    }
    if (f.Kind == TOSKind::Text && !fastTrack) {
        const IKrtText text = IKrtText::New();
        text.PutText(f.Text.find('&') != std::string::npos ? TOSFeature::DecodeEntities(f.Text) : f.Text);
        const IKrtPoint at = IKrtPoint::New();
        at.Putx(f.Coords.Lists[0].Points[0].x);
        at.Puty(f.Coords.Lists[0].Points[0].y);
        text.PutPosition(at);
        text.PutHorizontalAlignment(HorizontalAlignment(f.AnchorPosition));
        text.PutVerticalAlignment(VerticalAlignment(f.AnchorPosition));
        text.PutLockTo(0);
        text.PutSize(TextSize(f));
        text.PutLockTo(1);
        text.PutEscapement(f.Orientation);
        text.PutUseLayerColor(false);
        return !map.AddText(text, layer).IsNone();
    }
    // Reached by points, symbols and texts under the FastTrack filter. Import sorts these out
    // beforehand, so that they are reported with their own reasons.
    return false;
}

bool TGMLImportModel::Import(TPMap &map, bool fastTrack)
{
    Global().TraceEntry("ImportGML.ImportClick()");
    Drawn = Unassigned = 0;
    LeftOut.clear();
    TGmlLeftOutList leftOut;
    // Each normal return goes through here, so that the trace entry above is matched by an exit.
    const auto leave = [&](bool result) {
        Global().TraceExit("ImportGML.ImportClick()");
        return result;
    };
    if (!file_ || !ready_ || !QFileInfo::exists(QString::fromStdString(fileName_)))
        return leave(false);
    map.SetCommand(mCmdViewRefresh);
    const WaitCursor wait;
    file_->OnStatus = [this](const std::string &s) { SetStatus(s); };
    file_->OnProgress = OnProgress;
    // Reading, the check for features and the layer rules all come before the undo step opens, so
    // a failure in them leaves no step behind.
    if (!file_->Read()) {
        Global().TraceError("GML import failed : " + file_->Error);
        ErrorMessage("File import failed with the following error message :\r\r" + file_->Error + ".");
        return leave(false);
    }
    // Texts that no table knows are told once each, after the reading.
    if (!file_->UnknownGroups.empty() || !file_->UnknownTerms.empty()) {
        // Unknown texts do not stop the import: both lists go into one message and the features
        // are drawn all the same.
        std::string text;
        if (!file_->UnknownGroups.empty())
            text += "Unknown Descriptive Group (ignored) -" + Listed(file_->UnknownGroups);
        if (!file_->UnknownTerms.empty())
            text += std::string(text.empty() ? "" : "\r\r") + "Unknown Descriptive Term (ignored) -" +
                    Listed(file_->UnknownTerms);
        Global().TraceError(text);
        ErrorMessage(text);
    }
    if (file_->Features.empty()) {
        ErrorMessage(
            "This file contains no topological features.\r\rThere is nothing to be imported into a map.");
        return leave(false);
    }
    rulesName_ = file_->VectorMap() ? "VectorMap.ini" : "MasterMap.ini";
    // A RulesFolder that has been set replaces the search for the program's own file. If that
    // search finds nothing, the bare name is passed on, and ReadRules decides whether it can be
    // read.
    const std::string rulesFile =
        RulesFolder.empty() ? FindProgramFile(rulesName_) : PathJoin(RulesFolder, rulesName_);
    TOSGMLLayers rules(rulesFile.empty() ? rulesName_ : rulesFile);
    if (!rules.ReadRules()) {
        Global().TraceError("GML import : " + rules.Error);
        ErrorMessage("The layer rules could not be read:\r\r" + rules.Error + ".");
        return leave(false);
    }
    if (fastTrack)
        Global().TraceText("Feature Filter selected");
    if (Bounds)
        Global().TraceText("Bounds Filter selected");

    // Features that the filters or a rule of 0 keep out were chosen to stay
    // out: they are noted beside the report, not reported as lost.
    int filtered = 0, ruledOut = 0;
    // Holes drawn without, too few corners to stand.
    int fewPoints = 0;
    // One step holds the page, the layers, the themes and the features; it
    // opens before the layers are made.
    Global().TraceEntry("ImportGML.DrawMap()");
    // Kept before the first change to the map, to be put back if nothing is drawn.
    const bool wasModified = map.IsModified();
    map.BeginUndoStep();
    const IKrtPage page = map.GetPage();
    const bool portrait = page && page.IsPortrait();
    const double scale = page ? page.Scale() : 0;
    try {
        SetStatus("Scaling Page ...");
        if (page) {
            // The page is landscape at a scale of 1000 while the layers and features are made; the
            // values kept above are put back after the drawing.
            page.PutIsPortrait(false);
            page.PutScale(1000);
            map.SetPage(page);
        }
        SetStatus("Assigning layers ...");
        std::vector<IKrtObject> made, madeThemes;
        MakeLayers(map, rules, made, madeThemes);
        SetStatus("Drawing map ...");
        std::map<int32_t, int> perLayer;
        {
            const THeldEvent held(map, meContentChanged);
            const size_t count = file_->Features.size();
            for (size_t i = 0; i < count; ++i) {
                const TOSFeature &f = file_->Features[i];
                // The number sorts the features: above 0 it is the layer to draw on, below 0 no
                // rule fits. A 0 has two sources, which passes tells apart: the filters stopped
                // the feature before any rule was asked, or a rule gave it 0.
                int32_t layer = 0;
                const bool passes = (!fastTrack || PassesFastTrack(f.FeatureCode)) &&
                                    (!Bounds || f.Coords.Box.Meets(*Bounds));
                if (passes)
                    layer = rules.LayerFor(f);
                if (layer > 0) {
                    if (f.Kind == TOSKind::Text && fastTrack) {
                        leftOut.Add(f, TGmlLeftOut::FastTrackText);
                    } else if (f.Kind == TOSKind::Point || f.Kind == TOSKind::Symbol) {
                        // The rules may place them, but the import draws
                        // lines, areas and texts only.
                        leftOut.Add(f, TGmlLeftOut::PointsNotDrawn);
                    } else if (!Drawable(f)) {
                        leftOut.Add(f, TGmlLeftOut::NoCoordinates);
                    } else if (Draw(map, f, map.GetObject(layer), fastTrack, fewPoints)) {
                        // The count is kept by layer so that the clean-up below can tell which new
                        // layers received something.
                        ++perLayer[layer];
                        ++Drawn;
                    } else {
                        leftOut.Add(f, TGmlLeftOut::Refused);
                    }
                } else if (layer < 0) {
                    ++Unassigned;
                    leftOut.Add(f, TGmlLeftOut::NoRule);
                    Global().TraceError("Unassigned FeatureCode : " + std::to_string(f.FeatureCode) +
                                        "; TOID = " + std::to_string(f.Id));
                } else {
                    ++(passes ? ruledOut : filtered);
                }
                // Counts the feature just handled, so the last one gives exactly 100: with 200
                // features the first gives 100 / 200 = 0 and the hundredth 50.
                if (OnProgress && count > 0)
                    OnProgress(int((i + 1) * 100 / count));
            }
        }
        // The layers this import made that received nothing go again, and
        // the themes it made that are left empty with them.
        for (const IKrtObject &layer : made)
            if (perLayer.find(layer.hObject()) == perLayer.end())
                map.DeleteLayer(layer);
        // Has to follow the deletion of the layers, since a new theme may become empty only
        // through it.
        for (const IKrtObject &theme : madeThemes)
            if (map.GetGroupObjects(theme).Count() == 0)
                map.DeleteObject(theme);
        if (page) {
            page.PutIsPortrait(portrait);
            page.PutScale(scale);
            map.SetPage(page);
        }
    } catch (...) {
        // The step is closed before the exception goes on, so what was already done stays one step
        // in the undo list, and both trace entries get their exits.
        map.EndUndoStep(kUndoCode);
        Global().TraceExit("ImportGML.DrawMap()");
        Global().TraceExit("ImportGML.ImportClick()");
        throw;
    }
    if (Drawn == 0) {
        // Nothing drawn: the page, layers and themes put back leave the map
        // as it was, with no step to undo and nothing to save.
        map.DropUndoStep();
        map.SetModified(wasModified);
    } else {
        map.EndUndoStep(kUndoCode);
    }
    // Sent after the undo step has been settled, whether or not anything was drawn.
    map.FireEvent(meContentChanged);
    Global().TraceExit("ImportGML.DrawMap()");

    TImportReport report(TImportReport::FileSource(fileName_));
    report.Imported(Drawn);
    leftOut.Report(report);
    report.FewPointParts(fewPoints);
    if (filtered > 0)
        report.Note(std::to_string(filtered) + (filtered == 1 ? " feature was" : " features were") +
                    " outside the filters chosen.");
    if (ruledOut > 0)
        report.Note(std::to_string(ruledOut) + (ruledOut == 1 ? " feature was" : " features were") +
                    " left out by the rules of " + rulesName_ + ".");
    if (Drawn == 0) {
        // A file whose features all stayed out is no import.
        LeftOut = report.Finish(false);
        SetStatus("Nothing was imported");
        // With nothing left out and nothing filtered, every feature must have met a rule of 0, so
        // the message names the rules file; otherwise it gives the list of what was left out.
        ErrorMessage("Nothing of this file was drawn on the map.\r\r" +
                     (report.LeftOutTotal() == 0 && filtered == 0
                          ? "No rule of " + rulesName_ + " gives its features a layer."
                          : LeftOut));
        return leave(false);
    }
    const std::string text = report.Finish(false);
    // LeftOut was emptied at the start and stays empty when there is nothing worth showing.
    // Without a listener for the report, a message box shows it instead.
    if (report.WorthShowing()) {
        LeftOut = text;
        if (OnReport)
            OnReport(LeftOut);
        else
            InfoMessage(LeftOut);
    }
    // Last: the dialog says it has finished once it shows what was left out.
    SetStatus("Finished");
    return leave(true);
}

// Runs both steps for a caller without the dialog. Import is skipped when Activate declines the
// file, and the question about the grid can still appear.
bool TGMLImportModel::ImportFile(TPMap &map, const std::string &fileName, bool fastTrack)
{
    Global().TraceEntry("ImportGML.ImportFile(" + fileName + ")");
    const bool imported = Activate(fileName, &map) && Import(map, fastTrack);
    Global().TraceExit("ImportGML.ImportFile()");
    return imported;
}
