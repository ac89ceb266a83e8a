#include "editor/exchange/dxf_import.h"

#include "editor/exchange/import_report.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/file_routines.h"
#include "editor/shell/support/file_progress.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/paths.h"

#include "platform/wait_cursor.h"
#include "platform/leading_number.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr int32_t kOSGBGrid = 61;

std::string Fixed2(double v) { return FormatFixed(v, 2); }

// The copies that inserts of model space with columns and rows (an array
// insert: codes 70 and 71 above 1) would draw beside the one drawn.
int64_t DXFArrayCopiesLeftOut(const TDXFSegments &segments)
{
    int64_t copies = 0;
    for (const TDXFSegment &s : segments) {
        if (s.empty() || s[0].Key != dxfkey::INSERT)
            continue;
        int64_t columns = 1, rows = 1;
        bool paper = false;
        for (size_t i = 1; i < s.size() && s[i].Code != 0; ++i) {
            const TDXFGroup &g = s[i];
            const int64_t n = std::clamp<int64_t>(LeadingNumberHeld<int64_t>(g.Value), 1, 32767);
            if (g.Code == 70)
                columns = n;
            else if (g.Code == 71)
                rows = n;
            else if (g.Code == 67 && g.Value == "1")
                paper = true;
        }
        if (!paper)
            copies += columns * rows - 1;
    }
    return copies;
}

// The entities inside the blocks of model space that a block does not keep
// (only LINE, ARC, CIRCLE, POLYLINE and LWPOLYLINE are drawn at its
// inserts), by name.
std::map<std::string, int64_t> DXFBlockLeftOut(const TDXFSegments &segments)
{
    std::map<std::string, int64_t> left;
    for (const TDXFSegment &s : segments) {
        if (s.empty() || s[0].Key != dxfkey::BLOCK)
            continue;
        // Paper space layouts are no drawing of model space.
        bool paper = false;
        for (const TDXFGroup &g : s) {
            if (g.Code == 0 && &g != &s[0])
                break;
            if ((g.Code == 67 && g.Value == "1") || (g.Code == 2 && (g.Value.rfind("*Paper_Space", 0) == 0 ||
                                                                     g.Value.rfind("$PAPER_SPACE", 0) == 0)))
                paper = true;
        }
        if (paper)
            continue;
        for (size_t i = 1; i < s.size(); ++i) {
            const TDXFGroup &g = s[i];
            // An attribute's definition draws nothing at an insert, and an
            // attribute belongs to the nested insert before it.
            if (g.Code != 0 || g.Value.rfind("AcDb", 0) == 0 || g.Value == "ATTDEF" || g.Value == "ATTRIB")
                continue;
            switch (g.Key) {
            case dxfkey::LINE:
            case dxfkey::ARC:
            case dxfkey::CIRCLE:
            case dxfkey::POLYLINE:
            case dxfkey::LWPOLYLINE:
            case dxfkey::VERTEX:
            case dxfkey::SEQEND:
            case dxfkey::ENDBLK:
                break;
            default:
                ++left[g.Value];
                break;
            }
        }
    }
    return left;
}

} // namespace

bool TDXFImportModel::Activate(const std::string &fileName, QProgressBar *progress)
{
    fileName_ = fileName;
    reason_.clear();
    LastReport.clear();
    LastReportWorthShowing = false;
    hasPoints_ = false;
    origin_ = 0;
    symbolsBefore_.clear();
    Reader.SetProgressBar(progress);
    Reader.Read(fileName);
    Global().TraceText(std::to_string(Reader.Segments.size()) + " groups");
    // A drawing needs an entity of model space that the import takes; tables
    // and blocks alone draw nothing.
    int64_t drawable = 0, paperSpace = 0;
    for (const TDXFSegment &s : Reader.Segments) {
        if (s.empty() || s[0].Key == dxfkey::LAYER || s[0].Key == dxfkey::BLOCK)
            continue;
        if (std::any_of(s.begin(), s.end(),
                        [](const TDXFGroup &g) { return g.Code == 67 && g.Value == "1"; }))
            ++paperSpace;
        else
            ++drawable;
    }
    paperSpace_ = paperSpace;
    readable_ = Reader.Error.empty() && drawable > 0;
    if (!Reader.Error.empty())
        reason_ = Reader.Error;
    else if (!readable_)
        reason_ = NoDrawingText(paperSpace);
    skipped_ = SkippedText(Reader.Unsupported);
    if (!Reader.Cut.empty()) {
        skipped_ = Reader.Cut + (skipped_.empty() ? "" : " ") + skipped_;
        if (Reader.Error.empty() && !readable_)
            reason_ = Reader.Cut + " " + reason_;
    }
    if (const std::map<std::string, int64_t> left = DXFBlockLeftOut(Reader.Segments); !left.empty()) {
        std::string list;
        int64_t total = 0;
        for (const auto &[name, count] : left) {
            list += (list.empty() ? "" : ", ") + std::to_string(count) + " " + name;
            total += count;
        }
        skipped_ += std::string(skipped_.empty() ? "" : " ") + "Blocks hold " + std::to_string(total) +
                    (total == 1 ? " entity" : " entities") + " that their inserts leave out: " + list + ".";
    }
    origin_ = Reader.DetectOrigin();
    for (const TDXFSegment &s : Reader.Segments)
        if (!s.empty() && s[0].Key == dxfkey::POINT)
            hasPoints_ = true;
    ComputeExtent();
    return readable_;
}

std::string TDXFImportModel::SkippedText(const std::map<std::string, int64_t> &unsupported)
{
    std::string list;
    int64_t total = 0;
    for (const auto &[name, count] : unsupported) {
        list += (list.empty() ? "" : ", ") + std::to_string(count) + " " + name;
        total += count;
    }
    if (total == 0)
        return {};
    return std::to_string(total) + (total == 1 ? " entity is" : " entities are") +
           " of a type the import does not take: " + list + ".";
}

std::string TDXFImportModel::NoDrawingText(int64_t paperSpace) const
{
    std::string text = "The file holds no drawing that can be imported.";
    if (const std::string skipped = SkippedText(Reader.Unsupported); !skipped.empty())
        text += " " + skipped;
    if (paperSpace > 0)
        text += " " + std::to_string(paperSpace) + (paperSpace == 1 ? " entity lies" : " entities lie") +
                " in paper space, which is not imported.";
    return text;
}

void TDXFImportModel::ComputeExtent()
{
    extentWidth_ = extentHeight_ = 0;
    if (Reader.HeaderExtentsSet()) {
        extentWidth_ = Reader.ExtentWidth();
        extentHeight_ = Reader.ExtentHeight();
        return;
    }
    if (!readable_)
        return;
    // The header holds no extent (or the unset defaults): the drawing's own
    // items give it.
    TDXFDrawing drawing;
    std::vector<std::unique_ptr<TDXFObject>> objects;
    for (const TDXFSegment &s : Reader.Segments) {
        std::string error;
        std::unique_ptr<TDXFObject> object = BuildDXFObject(s, error);
        if (object)
            objects.push_back(std::move(object));
    }
    if (!drawing.CheckExpansion(objects)) {
        // Too large to expand (the import refuses it): the extent is that
        // of the other items.
        for (auto &object : objects)
            if (object->Kind() == TDXFKind::Block)
                object.reset();
    }
    for (auto &object : objects)
        drawing.Add(std::move(object));
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (drawing.Bounds(minX, minY, maxX, maxY)) {
        extentWidth_ = maxX - minX;
        extentHeight_ = maxY - minY;
    }
}

void TDXFImportModel::RememberSymbols(TPMap &map)
{
    symbolsBefore_.clear();
    TMapEnumerator all(map.Control().MapObjects());
    while (const IKrtObject o = all.Next())
        if (map.IsSymbolText(o))
            symbolsBefore_.push_back(o.hObject());
    std::sort(symbolsBefore_.begin(), symbolsBefore_.end());
}

int TDXFImportModel::GuessedUnitIndex() const
{
    const double guess = Reader.UnitGuess();
    if (guess < 1)
        return 4; // Millimetres
    if (guess < 10)
        return 3; // Centimetres
    return 1;     // Metres
}

std::string TDXFImportModel::OriginText(int flags)
{
    std::string os;
    if (flags & dxoLandLine)
        os = "OSGB Land-Line\xAE File";
    else if (flags & dxoSuperPlan)
        os = "OSGB SuperPlan\xAE Data";
    if (flags & dxoOther)
        return os.empty() ? "CAD Application File" : "Modified " + os;
    if (!os.empty())
        return os;
    if (flags == dxoGorm)
        return "KRT GORM Export File";
    if (flags == dxoOrvane)
        return "Orvane Export File";
    return "Unknown origin";
}

const std::vector<std::string> &TDXFImportModel::UnitTexts()
{
    static const std::vector<std::string> texts = {"Metres x 10",      "Metres",      "Metres / 10",
                                                   "Centimetres",      "Millimetres", "Millimetres / 10",
                                                   "Millimetres / 100"};
    return texts;
}

double TDXFImportModel::UnitFactor(int index) { return std::pow(10.0, 3 - std::clamp(index, 0, 6)); }

std::string TDXFImportModel::SizeText(double width, double height, double factor)
{
    return Fixed2(width * factor / 100000) + " kms by " + Fixed2(height * factor / 100000) + " kms";
}

double TDXFImportModel::MarkerSize(double width, double height, double factor)
{
    const double size = std::max(width, height) * factor * 0.0001;
    return std::isfinite(size) ? std::max(size, 3.0) : 3.0;
}

bool TDXFImportModel::Import(TPMap &map, int unitIndex, bool replaceLayerCodes, char marker,
                             const std::string &rulesFile, QProgressBar *progress)
{
    Global().TraceEntry("ImportDXF.ImportClick()");
    declined_ = false;
    LastReport.clear();
    LastReportWorthShowing = false;
    auto fail = [&](const std::string &text) {
        if (!text.empty()) {
            Global().TraceError("DXF import failed : " + text);
            ErrorMessage(text);
        }
        Global().TraceExit("ImportDXF.ImportClick()");
        return false;
    };
    if (!readable_)
        return fail(reason_);
    Global().TraceText("<GeoGrid> = " + std::to_string(map.GridSystem()));
    if (PureOS() && map.GridSystem() != kOSGBGrid) {
        Global().TraceText("###This map does not use the OSGB National Grid system.###");
        if (!AskYesNo("This map does not use the OSGB National Grid system.\r\rAre you sure that you want to "
                      "proceed?")) {
            declined_ = true;
            return fail("");
        }
    }
    TDXFDrawing drawing;
    drawing.Progress = progress;
    TDXFAliasLayers rules;
    if (QFileInfo::exists(QString::fromStdString(rulesFile)) && (PureOS() || replaceLayerCodes)) {
        Global().TraceText("<IniFile> = " + rulesFile);
        if (rules.Load(rulesFile) < 0)
            return fail(rules.Error);
        drawing.Rules = &rules;
    }

    // Every object is built and turned into map units before the map is
    // touched, so that a bad file changes nothing; the inserts are counted
    // against the drawing's budget before any is expanded.
    const WaitCursor wait;
    const size_t count = Reader.Segments.size();
    std::vector<std::unique_ptr<TDXFObject>> objects;
    objects.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string error;
        objects.push_back(BuildDXFObject(Reader.Segments[i], error));
        if (!error.empty())
            return fail(error);
    }
    const auto told = [&](size_t added) {
        if (progress && (added % 1024 == 1 || added == count))
            ShowProgress(progress, int64_t(added - 1), int64_t(count));
    };
    if (!drawing.AddChecked(objects, told))
        return fail(drawing.Error);
    const double factor = UnitFactor(unitIndex);
    const IKrtPage page = map.GetPage();
    const double textFactor = page ? TDXFDrawing::TextFactor(page.IsPortrait(), page.Scale()) : 0;
    if (!drawing.Prepare(factor, textFactor, Reader.Utf8Texts()))
        return fail(drawing.Error);

    if (OnStatus)
        OnStatus("Drawing ...");
    // One undo step holds the new layers, every object and the clean-up of
    // empty layers. An import that draws nothing (empty texts, lines of one
    // vertex, inserts of missing blocks) leaves the map as it was: no step,
    // no modified mark, no layers made or cleaned away.
    int drawn = 0;
    int32_t askedMarkerSize = 0;
    int markers = 0;
    try {
        InUndoStepIf(map, kUndoCode, [&] {
            drawn = drawing.Draw(map);
            if (drawn == 0)
                return false;
            if (hasPoints_) {
                // A text keeps at most 32767 points: a larger marker is drawn
                // at that size and the report says so.
                askedMarkerSize = map.PageRelativeSize(MarkerSize(ExtentWidth(), ExtentHeight(), factor));
                const int32_t size = std::min(askedMarkerSize, TPMap::kLargestTextSize);
                TMapEnumerator all(map.Control().MapObjects());
                while (const IKrtObject o = all.Next()) {
                    if (!map.IsSymbolText(o) ||
                        std::binary_search(symbolsBefore_.begin(), symbolsBefore_.end(), o.hObject()))
                        continue;
                    const IKrtText t = o.Text();
                    const IStdFont font = t.Font();
                    font.PutSize(size);
                    t.PutFont(font);
                    t.PutSize(size);
                    if (marker != kDefaultMarker)
                        t.PutText(std::string(1, marker));
                    o.PutText(t);
                    ++markers;
                }
            }
            map.SetModified(true);
            map.NewLayer("Empty Layer", map.NextLayerNumber());
            map.PurgeEmptyLayers(true);
            return true;
        });
    } catch (...) {
        Global().TraceExit("ImportDXF.ImportClick()");
        throw;
    }
    // The import ends with what came in and what the file held that it left
    // out, so that nothing is lost unsaid.
    TImportReport report(TImportReport::FileSource(fileName_));
    report.Imported(drawn);
    ReportLeftOut(drawing, report);
    if (drawn == 0)
        report.Warn("Nothing in the file could be drawn: the map is unchanged.");
    if (markers > 0 && askedMarkerSize > TPMap::kLargestTextSize)
        report.Warn(std::string(markers == 1 ? "The point marker" : "The point markers") + " would be " +
                    (askedMarkerSize == INT32_MAX ? "at least " + std::to_string(INT32_MAX)
                                                  : std::to_string(askedMarkerSize)) +
                    " points high at the page's scale, more than a text keeps: " +
                    (markers == 1 ? "it was" : "they were") + " drawn at " +
                    std::to_string(TPMap::kLargestTextSize) + " points.");
    LastReportWorthShowing = report.WorthShowing();
    LastReport = report.Finish();
    Global().TraceExit("ImportDXF.ImportClick()");
    return true;
}

void TDXFImportModel::ReportLeftOut(const TDXFDrawing &drawing, TImportReport &report) const
{
    auto clip = [](int64_t n) { return int(std::min<int64_t>(n, std::numeric_limits<int>::max())); };
    for (const auto &[name, count] : Reader.Unsupported) {
        if (QString::fromStdString(name).compare("ATTRIB", Qt::CaseInsensitive) == 0)
            report.LeftOut("attribute text of an insert", "attribute texts of inserts",
                           "the import does not take the attributes (ATTRIB) of inserts", clip(count));
        else
            report.LeftOut(name + " entity", name + " entities", "a type the import does not take",
                           clip(count));
    }
    report.LeftOut("entity in paper space", "entities in paper space",
                   "only the drawing's model space is imported, not its page layouts", clip(paperSpace_));
    const std::string blockReason =
        "an insert draws only the lines, arcs, circles and polylines of its block";
    for (const auto &[name, count] : drawing.InsertsLeftOut) {
        if (name == "TEXT" || name == "MTEXT")
            report.LeftOut("text inside a block", "texts inside blocks", blockReason, clip(count));
        else if (name == "INSERT")
            report.LeftOut("insert inside a block (nested insert)", "inserts inside blocks (nested inserts)",
                           blockReason, clip(count));
        else
            report.LeftOut(name + " entity inside a block", name + " entities inside blocks", blockReason,
                           clip(count));
    }
    report.LeftOut("further copy of an array insert", "further copies of array inserts",
                   "an insert with columns and rows draws its block once, at its insertion point",
                   clip(DXFArrayCopiesLeftOut(Reader.Segments)));
    report.LeftOut("insert of a block the file does not define", "inserts of blocks the file does not define",
                   "there is nothing to draw", clip(drawing.MissingBlockInserts));
    report.LeftOut("outline of fewer than two points", "outlines of fewer than two points",
                   "a line needs two points", clip(drawing.ShortOutlines));
    report.LeftOut("empty text", "empty texts", "a text without characters draws nothing",
                   clip(drawing.EmptyTexts));
    if (!Reader.Cut.empty())
        report.Warn(Reader.Cut);
}
