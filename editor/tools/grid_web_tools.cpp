#include "editor/tools/grid_web_tools.h"

#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/idents.h"
#include "editor/exchange/kml_file.h"
#include "editor/exchange/text_fold.h"
#include "editor/shell/geo/coordinator.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/shell_routines.h"

#include "platform/file_dialog.h"
#include "platform/wait_cursor.h"
#include "platform/text_codec.h"

#include <QCoreApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QString>

#include <cmath>
#include <limits>

namespace {

constexpr int32_t kSilver = 0xC0C0C0;
constexpr int32_t kKilometreBlue = 0xC08000; // red 0, green 128, blue 192

int64_t FloorTo(int64_t v, int64_t s) { return (v >= 0 ? v / s : -((-v + s - 1) / s)) * s; }
int64_t CeilTo(int64_t v, int64_t s) { return -FloorTo(-v, s); }

bool Fits(int64_t v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Open two-point lines every step over the snapped bounds.
void DrawLines(TPMap &map, const TGridPlan &b, int64_t step, const IKrtObject &layer)
{
    for (int64_t x = b.MinX; x <= b.MaxX; x += step) {
        TPoly line(false);
        line.AddXY(int32_t(x), int32_t(b.MinY));
        line.AddXY(int32_t(x), int32_t(b.MaxY));
        map.AddPolyGeometry(line, layer);
    }
    for (int64_t y = b.MinY; y <= b.MaxY; y += step) {
        TPoly line(false);
        line.AddXY(int32_t(b.MinX), int32_t(y));
        line.AddXY(int32_t(b.MaxX), int32_t(y));
        map.AddPolyGeometry(line, layer);
    }
}

} // namespace

// --- Grid lines ---

TGridPlan TOSGridTool::Snap(const TBounds &bounds, int64_t step)
{
    TGridPlan p;
    p.MinX = FloorTo(std::min<int64_t>(bounds.Min.x, bounds.Max.x), step);
    p.MinY = FloorTo(std::min<int64_t>(bounds.Min.y, bounds.Max.y), step);
    p.MaxX = CeilTo(std::max<int64_t>(bounds.Min.x, bounds.Max.x), step);
    p.MaxY = CeilTo(std::max<int64_t>(bounds.Min.y, bounds.Max.y), step);
    p.Lines = (p.MaxX - p.MinX) / step + 1 + (p.MaxY - p.MinY) / step + 1;
    return p;
}

std::optional<TGridPlan> TOSGridTool::Plan(const TBounds &view)
{
    TGridPlan km = Snap(view, kKilometre);
    if (!Fits(km.MinX) || !Fits(km.MinY) || !Fits(km.MaxX) || !Fits(km.MaxY))
        return std::nullopt;
    // The 100 m lines cover the whole area snapped to kilometres.
    km.Lines += (km.MaxX - km.MinX) / kHundredMetres + 1 + (km.MaxY - km.MinY) / kHundredMetres + 1;
    return km;
}

void TOSGridTool::Run() { DrawGrid(map_->ViewBounds()); }

bool TOSGridTool::DrawGrid(const TBounds &view)
{
    TPMap &map = *map_;
    const std::optional<TGridPlan> plan = Plan(view);
    if (!plan || plan->Lines > kMaxLines) {
        const std::string lines = plan ? std::to_string(plan->Lines) : "too many";
        Global().TraceError("OS grid lines refused : " + lines + " lines");
        ErrorMessage("The view is too large for grid lines: it would need " + lines + " lines, and at most " +
                     std::to_string(kMaxLines) + " are drawn.\r\rZoom in and try again.");
        return false;
    }
    const WaitCursor wait;
    const TUndoStep step(map, kUndoCode);
    {
        const THeldEvent held(map, meContentChanged);
        const IKrtObject fine = map.NewLayer("100m Grid Lines", map.NextLayerNumber());
        const IKrtObject coarse = map.NewLayer("1km Grid Lines", map.NextLayerNumber());
        map.SetLayerLineStyle(fine, 0, 1, kSilver, 1);
        map.SetLayerLineStyle(coarse, 0, 1, kKilometreBlue, 1);
        DrawLines(map, *plan, kKilometre, coarse);
        DrawLines(map, *plan, kHundredMetres, fine);
        if (const IKrtObject furniture = map.FindGroup("Map Furniture")) {
            map.AddLayerToTheme(furniture, fine);
            map.AddLayerToTheme(furniture, coarse);
        }
    }
    map.FireEvent(meContentChanged);
    return true;
}

// --- Raster relocation ---

bool TLocateRasterTool::Enabled() const
{
    return map_ && map_->SelectedCount() == 1 && map_->SelectionHasType(otRaster);
}

void TLocateRasterTool::Run() { Locate(); }

void TLocateRasterTool::Locate()
{
    const TTraceSteps trace("TLocateRasterTool.Locate()");
    for (const IKrtObject &raster : SelectedMembers(*map_, {otRaster}))
        Reload(raster);
}

bool TLocateRasterTool::IsRasterPicture(const std::string &file)
{
    // The picture formats the map takes rasters in (bitmap, PNG, JPEG and
    // TIFF), told by the file's contents.
    const QByteArray format = QImageReader(QString::fromStdString(file)).format();
    return format == "bmp" || format == "png" || format == "jpeg" || format == "tiff";
}

bool TLocateRasterTool::Reload(const IKrtObject &object)
{
    Global().TraceEntry("TLocateRasterTool.Reload()");
    const IKrtRaster raster = object.Raster();
    const std::string original = raster.FileName();
    Global().TraceText("Original : " + original);
    FileDialogRequest request;
    request.initialPath = original;
    request.filters = ParseFileFilter(
        "BitMap files (*.bmp, *.tif, *.jpg, *.png)|*.bmp;*.tif;*.jpg;*.png|All files (*.*)|*.*");
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    const std::optional<std::string> chosen = ShowOpenFileDialog(request);
    bool done = false;
    // The file the raster already shows, however its path is spelt, is
    // nothing to relocate: the raster keeps its place in the drawing order
    // and the document stays as it is.
    const auto same = [&original](const std::string &file) {
        const QString a = QFileInfo(QString::fromStdString(file)).canonicalFilePath();
        return !a.isEmpty() && a == QFileInfo(QString::fromStdString(original)).canonicalFilePath();
    };
    if (chosen && QFileInfo(QString::fromStdString(*chosen)).isFile() && !same(*chosen)) {
        // The new object and the old one's deletion are one step: Undo gives
        // the raster back with its file and place, Redo points it anew. A
        // file that is no picture the map takes is refused before the map is
        // touched: the step would close with nothing in it, an Undo that
        // changes nothing.
        // A picture the map then cannot read adds nothing: no step either.
        if (IsRasterPicture(*chosen))
            InUndoStepIf(*map_, kUndoCode, [&] {
                done = bool(map_->ReplaceRasterFile(object, *chosen));
                return done;
            });
        if (!done) {
            Global().TraceError("Raster not reloaded : " + *chosen);
            const std::string why = map_->RasterRefusal();
            ErrorMessage("The file \"" + PathToWindows1252(*chosen) +
                         "\" could not be read as a raster image." +
                         (why.empty() ? std::string() : "\r\r" + why) + "\r\rThe raster keeps its file \"" +
                         PathToWindows1252(original) + "\".");
        }
    }
    // A cancelled dialog still holds the name it was opened with.
    Global().TraceText("Reloaded : " + chosen.value_or(original));
    Global().TraceExit("TLocateRasterTool.Reload()");
    return done;
}

// --- Globe viewer ---

bool TGoogleEarthTool::Enabled() const
{
    if (!map_)
        return false;
    const int32_t grid = map_->GridSystem();
    return grid != kGridNone && grid != kGridUnset && map_->SelectedCount() > 0;
}

void TGoogleEarthTool::Run()
{
    if (map_->SelectedCount() > 0)
        ShowSelection();
}

std::string TGoogleEarthTool::SelectionFileName()
{
    return PathJoin(Global().LocalDataFolder(), "Orvane Selection.kml");
}

std::string TGoogleEarthTool::ShowSelection()
{
    const std::string file = SelectionFileName();
    QFile::remove(QString::fromStdString(file));
    TKMLFile kml;
    const uint8_t grid = uint8_t(map_->GridSystem());
    TSelectionEnumerator selected(*map_);
    int unconverted = 0;
    while (const IKrtObject o = selected.Next()) {
        TPoly poly;
        std::string name;
        const int32_t type = o.ObjectType();
        if (type == otPolygon || type == otPolyline) {
            FromKrtPoly(poly, o.Poly());
            poly.Closed = type == otPolygon;
        } else if (type == otText) {
            const IKrtText text = o.Text();
            const IKrtPoint at = text.Position();
            poly.AddXY(at.x(), at.y());
            name = text.Text();
        }
        // An object with points that has no placemark lies too far from
        // the map's grid for latitude and longitude.
        if (!KMLAddPlacemark(kml.Document, &poly, grid, name) && poly.Count() > 0)
            ++unconverted;
    }
    static const std::string kUnable =
        "Unable to link to Google Earth.\r\rCheck that Google Earth is installed on this PC.";
    if (!kml.SaveToFile(file)) {
        Global().TraceError("Unable to link to GoogleEarth");
        ErrorMessage(kUnable + "\r\rThe selection could not be written to the file \"" +
                     PathToWindows1252(file) + "\".");
        return file;
    }
    // The user is told how many selected objects the file leaves out: the
    // viewer shows less than the selection.
    if (unconverted > 0) {
        const bool one = unconverted == 1;
        const std::string count = one ? "1 object" : std::to_string(unconverted) + " objects";
        Global().TraceText("Globe viewer : " + count + " without latitude and longitude left out of " + file);
        InfoMessage(count + (one ? " lies" : " lie") + " too far from the area of " +
                    TGeoLib::GridShortName(grid) + " to be converted to latitude and longitude, and " +
                    (one ? "was" : "were") + " left out of " + PathToWindows1252(file) + ".");
    }
    // xdg-open tells only when it ends whether a viewer showed the file:
    // the user is told then that the file is written and where, so that
    // it can be opened another way.
    ShellOpenFollowed(
        QCoreApplication::instance(), file,
        [file](const std::string &reason) {
            Global().TraceError("Unable to link to GoogleEarth");
            ErrorMessage(kUnable + "\r\rThe selection was written to the file \"" + PathToWindows1252(file) +
                         "\", but no viewer could be started: " + reason + ".");
        },
        "a globe viewer");
    return file;
}

// --- Web map viewer ---

bool TGoogleMapTool::Enabled() const { return map_ && map_->SelectedCount() > 0; }

void TGoogleMapTool::Run()
{
    if (map_->SelectedCount() == 0)
        return;
    const std::string link = Link();
    if (link.empty())
        return;
    if (!ShellOpen(0, link))
        ErrorMessage("Unable to open the web map viewer's page.");
}

std::string TGoogleMapTool::Fragment(double latitude, double longitude)
{
    // Six decimals as every fixed number the editor writes: an exact half
    // goes to the even neighbour.
    return "#" + FormatFixed(latitude, 6) + "," + FormatFixed(longitude, 6);
}

std::string TGoogleMapTool::Link()
{
    const std::string page = Global().AppKey().GetString(kLinkValue, "");
    if (page.empty()) {
        ErrorMessage("No address of the web map viewer's link page is set (application setting \"" +
                     std::string(kLinkValue) + "\").");
        return {};
    }
    const TPoint centre = map_->GetSelectionBounds().Centre();
    TGeoLib geo;
    double latitude = 0, longitude = 0;
    if (!geo.GridToLatLon(map_->GridSystem(), centre.x / 100.0, centre.y / 100.0, latitude, longitude)) {
        ErrorMessage("The selection's centre has no latitude and longitude in this map's grid system.");
        return {};
    }
    return page + Fragment(latitude, longitude);
}

// --- Paste KML ---

namespace {

constexpr const char *kNoKML = "No KML data was found on the Clipboard.";

std::string ClipboardText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text().toStdString() : std::string();
}

} // namespace

bool TGooglePasteTool::ClipboardHasKML() { return IsKMLText(ClipboardText()); }

void TGooglePasteTool::Run()
{
    if (!ClipboardHasKML()) {
        InfoMessage(kNoKML);
        return;
    }
    // Read again, as a whole, for the paste.
    Paste(ClipboardText());
}

bool TGooglePasteTool::IsKMLText(const std::string &text)
{
    // Positions count characters, not UTF-8 bytes: a name with accents
    // before the root element must not shift it out of the window, nor
    // pull a root that starts earlier into it.
    // 47 characters take at most twice as many UTF-16 units.
    const std::u32string characters = QString::fromStdString(text).left(2 * 47).toStdU32String();
    if (characters.size() < 47)
        return false;
    std::u32string window;
    for (size_t i = 38; i < 47; ++i)
        if (characters[i] >= 32)
            window += characters[i];
    return window.find(U"<kml ") != std::u32string::npos;
}

bool TGooglePasteTool::Paste(const std::string &text)
{
    if (!IsKMLText(text)) {
        InfoMessage(kNoKML);
        return false;
    }
    // Characters as the window above counts them: one that takes two
    // UTF-16 units is still one.
    const size_t characters = QString::fromStdString(text).toStdU32String().size();
    if (characters > kBufferBytes - 2) {
        Global().TraceError("KML overflow; Size = " + std::to_string(characters) + " bytes");
        ErrorMessage("The data on the clipboard has overfilled the buffer.");
        return false;
    }
    const std::string scratch = PathJoin(Global().LocalDataFolder(), "Scratch.kml");
    // The paste reads the scratch file back: one that could not be written
    // whole would paste an earlier paste's data, or a piece of this one.
    QFile file(QString::fromStdString(scratch));
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(text.data(), qint64(text.size())) == qint64(text.size()) && file.flush();
    const QString reason = file.errorString();
    file.close();
    if (!written) {
        Global().TraceError("KML scratch file not written : " + scratch);
        ErrorMessage("The KML data on the Clipboard could not be written to the file \"" +
                     PathToWindows1252(scratch) + "\":\r\r" + ToWindows1252(reason) + ".");
        return false;
    }
    TKMLFile kml;
    if (!kml.LoadFromFile(scratch)) {
        ErrorMessage("The KML data on the Clipboard could not be read:\r\r" + kml.Root.Error + ".");
        return false;
    }
    const QStringList fields = QString::fromLatin1(kml.SampleCoordinate()).trimmed().split(u',');
    bool okX = false, okY = false;
    const double x = fields.size() >= 2 ? fields[0].toDouble(&okX) : 0;
    const double y = fields.size() >= 2 ? fields[1].toDouble(&okY) : 0;
    if (!okX || !okY) {
        ErrorMessage("The KML data on the Clipboard holds no usable coordinate.");
        return false;
    }
    TCoordinator coordinator(map_->GridSystem());
    if (!coordinator.CheckSample(x, y))
        return false;
    // The sample's check has asked whatever was to be asked: the reading
    // of the whole file asks no second time.
    std::vector<TPoly> polys;
    if (!kml.Prepare(uint8_t(map_->GridSystem()), polys, false)) {
        ErrorMessage("The KML data on the Clipboard could not be pasted:\r\r" + kml.Error + ".");
        return false;
    }
    // Places marked by points alone draw nothing: told, and no step.
    if (polys.empty()) {
        const std::string left = kml.LeftOutText();
        InfoMessage("The KML data on the Clipboard holds no line or polygon to paste." +
                    (left.empty() ? std::string() : "\r\r" + left));
        return false;
    }
    const WaitCursor wait;
    InUndoStep(*map_, kUndoCode, [&] {
        const IKrtObject layer = map_->GetActiveLayer();
        for (const TPoly &poly : polys)
            map_->AddPolyGeometry(poly, layer);
    });
    return true;
}
