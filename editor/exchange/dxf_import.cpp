#include "editor/exchange/dxf_import.h"

#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/file_routines.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"

#include "platform/wait_cursor.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kOSGBGrid = 61;

std::string Fixed2(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

} // namespace

bool TDXFImportModel::Activate(const std::string &fileName, QProgressBar *progress)
{
    fileName_ = fileName;
    reason_.clear();
    hasPoints_ = false;
    origin_ = 0;
    symbolsBefore_.clear();
    Reader.SetProgressBar(progress);
    Reader.Read(fileName);
    Global().TraceText(std::to_string(Reader.Segments.size()) + " groups");
    readable_ = !Reader.Segments.empty();
    if (!readable_)
        reason_ = Reader.Error.empty() ? "The file holds no drawing." : Reader.Error;
    origin_ = Reader.DetectOrigin();
    for (const TDXFSegment &s : Reader.Segments)
        if (!s.empty() && s[0].Key == dxfkey::POINT)
            hasPoints_ = true;
    return readable_;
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
    // touched, so that a bad file changes nothing.
    const WaitCursor wait;
    const size_t count = Reader.Segments.size();
    for (size_t i = 0; i < count; ++i) {
        std::string error;
        std::unique_ptr<TDXFObject> object = BuildDXFObject(Reader.Segments[i], error);
        if (!error.empty())
            return fail(error);
        drawing.Add(std::move(object));
        if (progress && (i % 1024 == 0 || i + 1 == count))
            progress->setValue(int(std::lround(100.0 * double(i) / double(count))));
    }
    const double factor = UnitFactor(unitIndex);
    const IKrtPage page = map.GetPage();
    const double textFactor = page ? TDXFDrawing::TextFactor(page.IsPortrait(), page.Scale()) : 0;
    if (!drawing.Prepare(factor, textFactor, Reader.Utf8Texts()))
        return fail(drawing.Error);

    // One undo step holds the new layers, every object and the clean-up of
    // empty layers.
    map.BeginUndoStep();
    try {
        drawing.Draw(map);
        if (hasPoints_) {
            const int32_t size = map.PageRelativeSize(MarkerSize(ExtentWidth(), ExtentHeight(), factor));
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
            }
        }
        map.SetModified(true);
        map.NewLayer("Empty Layer", map.NextLayerNumber());
        map.PurgeEmptyLayers(true);
    } catch (...) {
        map.EndUndoStep(kUndoCode);
        Global().TraceExit("ImportDXF.ImportClick()");
        throw;
    }
    map.EndUndoStep(kUndoCode);
    Global().TraceExit("ImportDXF.ImportClick()");
    return true;
}
