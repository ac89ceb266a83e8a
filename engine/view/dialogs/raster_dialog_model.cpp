#include "engine/view/dialogs/raster_dialog_model.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/number_format.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/raster_images.h"
#include "engine/kernel/window_access.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/raster/converter_table.h"
#include "engine/view/raster/raster_object.h"
#include "engine/view/viewrecord/unit_text.h"
#include "platform/decimal_number.h"
#include "platform/file_dialog.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"

#include <QDir>
#include <QFileInfo>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

namespace {

constexpr size_t kFieldMax = 47; // characters read from a placement field

std::string unitText(int unit, int64_t value)
{
    char text[200] = {};
    if (!PM_UnitValueToText(unit, truncToInt32(double(value)), text))
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

int32_t unitValue(int unit, const std::string &text)
{
    int32_t value = 0;
    PM_TextToUnitValue(unit, &value, text.substr(0, kFieldMax).c_str());
    return value;
}

// The scale field as a whole number, blanks around it allowed; 0, which no
// scale can be, for a slip such as "5OOO" or "1,5", rather than its leading
// digits.
// A whole number past what 64 bits hold counts as the largest, so that it
// is refused as too large rather than as no number.
int64_t typedScale(const std::string &text)
{
    int64_t value = 0;
    if (ParseWholeNumber(text, INT64_MIN, INT64_MAX, value))
        return value;
    const size_t from = text.find_first_not_of(' ');
    const size_t to = text.find_last_not_of(' ');
    if (from == std::string::npos)
        return 0;
    std::string_view digits(text.data() + from, to + 1 - from);
    if (digits.front() == '+')
        digits.remove_prefix(1);
    const bool whole = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    return whole ? INT64_MAX : 0;
}

constexpr const char *kRasterBeyondText =
    "The raster would reach past the largest map coordinate: move its origin or make it smaller.";

// A resolution as its field shows it: a number as a whole, "dpi" after it
// allowed. 0, which no resolution can be, for a slip such as "25O dpi" or
// "2,5".
double typedResolution(const std::string &text)
{
    std::string_view t = text;
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    if (t.size() >= 3 && t.substr(t.size() - 3) == "dpi")
        t.remove_suffix(3);
    double value = 0;
    return CNumberParse(t, &value) ? value : 0;
}

// A placement typed in the map's unit: a whole number, optionally followed
// by the unit's own short name ("1500  m"); in an angle unit, degrees,
// minutes and seconds written with digits, blanks, the marks of degrees,
// minutes and seconds and a decimal character. Anything else (a letter
// typed for a digit, another unit's name) is no placement.
bool placementTextValid(int unit, const std::string &text)
{
    const tagUnitInfo *u = FindUnitInfo(unit);
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return false;
    if (u && (u->kind & UNIT_ANGLE)) {
        if (text[i] != '-' && !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        const char decimal = PM_DegreesDecimalCharacter();
        const size_t sign = i;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (!std::isdigit(static_cast<unsigned char>(c)) && c != ' ' && c != '\t' && c != '\xB0' &&
                c != '\'' && c != '"' && c != '.' && c != decimal && !(c == '-' && i == sign))
                return false;
        }
        return true;
    }
    if (text[i] == '-' || text[i] == '+')
        ++i;
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == digits || i - digits > 10)
        return false;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    const size_t rest = text.find_first_not_of(" \t", i);
    if (rest == std::string::npos)
        return true;
    char name[11] = {};
    if (!u || !UnitStringGet(unit, 1, name, sizeof name))
        return false;
    const std::string shortName(name);
    const size_t from = shortName.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(" \t");
    return from != std::string::npos && text.compare(rest, end + 1 - rest, shortName, from) == 0;
}

// A pattern of a converter's filter ("*.png") matches the file name, in any
// case.
bool patternMatches(const std::string &pattern, const std::string &path)
{
    const QString name = QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName();
    for (const QString &p : QString::fromLocal8Bit(pattern.c_str()).split(' ', Qt::SkipEmptyParts))
        if (QDir::match(p, name))
            return true;
    return false;
}

} // namespace

std::string RasterDpiText(double dpi)
{
    if (!(dpi > 0))
        return "0 dpi";
    return CNumberFixed(dpi, 2) + " dpi";
}

RasterDialogModel::RasterDialogModel(HWND owner, OBJHANDLE copy, ReportAsk ask)
    : owner_(owner), ask_(std::move(ask)), copy_(copy)
{
    const MapDoc doc(owner);
    if (!doc || !RasterObjectLock(doc.kernel, copy))
        return;
    kernel_ = doc.kernel;
    if (doc.rec->displayView)
        unit_ = doc.rec->displayView->projection.baseUnit;
    ready_ = false;
    const RasterObjectData d = RasterRecordLoad(RasterObjectLock(kernel_, copy_));
    scale_ = d.scale;
    hasImage_ = RasterObjectHeaderBlock(kernel_, copy_) != 0;
    const _COORDRECT r = d.bound;
    showPlacement(IDC_RASTERDLG_X, r.x1);
    showPlacement(IDC_RASTERDLG_Y, r.y1);
    showPlacement(IDC_RASTERDLG_WIDTH, int64_t(r.x2) - r.x1);
    showPlacement(IDC_RASTERDLG_HEIGHT, int64_t(r.y2) - r.y1);
    checks_[IDC_RASTERDLG_FRAME] = d.frameVisible != 0;
    checks_[IDC_RASTERDLG_IMAGE] = d.imageVisible != 0;
    checks_[IDC_RASTERDLG_CLIPPING] = d.clippingMode != 0;
    texts_[IDC_RASTERDLG_FILE] = std::string(d.fileName, strnlen(d.fileName, sizeof d.fileName));
    texts_[IDC_RASTERDLG_SCALE] = std::to_string(static_cast<unsigned long>(uint32_t(scale_)));
    // Without an image the resolutions stay empty (and disabled).
    if (hasImage_) {
        int32_t p = 0, q = 0;
        pixelSize(&p, &q);
        showResolutions(resOrDim(p, double(int64_t(r.x2) - r.x1)), resOrDim(q, double(int64_t(r.y2) - r.y1)));
    }
    ready_ = true;
}

void RasterDialogModel::showPlacement(int id, int64_t value)
{
    texts_[id] = unitText(unit_, value);
    shownPlacement_[id] = {texts_[id], value};
}

int64_t RasterDialogModel::placementValue(int id) const
{
    const std::string shown = text(id);
    if (const auto it = shownPlacement_.find(id); it != shownPlacement_.end() && it->second.first == shown)
        return it->second.second;
    return unitValue(unit_, shown);
}

std::string RasterDialogModel::text(int id) const
{
    const auto it = texts_.find(id);
    return it == texts_.end() ? std::string() : it->second;
}

bool RasterDialogModel::checked(int id) const
{
    const auto it = checks_.find(id);
    return it != checks_.end() && it->second;
}

_COORDRECT RasterDialogModel::bound() const
{
    const char *p = RasterObjectLock(kernel_, copy_);
    return p ? RasterRecordLoad(p).bound : _COORDRECT{};
}

void RasterDialogModel::setBound(const _COORDRECT &r)
{
    _COORDRECT copy = r;
    SendOBJectMessage(kernel_, 0, copy_, 0, GRM_SETBOUNDRECT, 0, LPARAM(&copy));
}

bool RasterDialogModel::pixelSize(int32_t *p, int32_t *q) const
{
    return RasterObjectPixelSize(kernel_, copy_, p, q);
}

double RasterDialogModel::resOrDim(long pixels, double value) const
{
    return ResOrDim(unit_, pixels, value, 1, scale_);
}

void RasterDialogModel::showResolutions(double rx, double ry)
{
    texts_[IDC_RASTERDLG_RES_X] = RasterDpiText(rx);
    texts_[IDC_RASTERDLG_RES_Y] = RasterDpiText(ry);
}

void RasterDialogModel::EditFocusLost(int id, bool modified)
{
    if (ready_ && modified && hasImage_)
        Recalc(id);
}

int RasterDialogModel::Recalc(int id)
{
    if (!kernel_)
        return 1;
    int32_t p = 0, q = 0;
    if (!pixelSize(&p, &q))
        return 1;
    const bool sizeEdited = id == IDC_RASTERDLG_WIDTH || id == IDC_RASTERDLG_HEIGHT;
    if (!sizeEdited && id != IDC_RASTERDLG_SCALE && id != IDC_RASTERDLG_RES_X && id != IDC_RASTERDLG_RES_Y)
        return 1;
    // A width or height typed with a slip is left as typed: OK refuses it
    // and the user corrects it, rather than a leading number (or the old
    // size) being taken for it on the way.
    if (sizeEdited && (!placementTextValid(unit_, text(IDC_RASTERDLG_WIDTH)) ||
                       !placementTextValid(unit_, text(IDC_RASTERDLG_HEIGHT))))
        return 1;
    // A scale that is no whole number above 0 changes nothing; a slip is
    // left as typed for OK to refuse.
    // A scale past the largest the raster keeps changes nothing either:
    // taken, it would be cut to that largest without a word.
    const int64_t s = id == IDC_RASTERDLG_SCALE ? typedScale(text(IDC_RASTERDLG_SCALE)) : 1;
    if (s <= 0 || s > INT32_MAX)
        return 1;
    ready_ = false;
    if (id == IDC_RASTERDLG_SCALE) {
        scale_ = truncToInt32(double(s));
        if (char *rec = RasterObjectLock(kernel_, copy_)) {
            RasterObjectData d = RasterRecordLoad(rec);
            d.scale = scale_;
            RasterRecordStore(rec, d);
        }
    }
    // Each axis: the size edited gives the resolution, else the resolution
    // (the " dpi" behind the number is ignored) gives the size and then the
    // resolution of that size. A field that cannot be used falls back to
    // what the rectangle gives.
    _COORDRECT r = bound();
    double res[2] = {};
    const int sizeIds[2] = {IDC_RASTERDLG_WIDTH, IDC_RASTERDLG_HEIGHT};
    const int resIds[2] = {IDC_RASTERDLG_RES_X, IDC_RASTERDLG_RES_Y};
    const int32_t pixels[2] = {p, q};
    int32_t *low[2] = {&r.x1, &r.y1}, *high[2] = {&r.x2, &r.y2};
    bool beyond = false;
    for (int k = 0; k < 2; ++k) {
        int64_t size = 0;
        bool bad = false;
        if (sizeEdited) {
            // Read in the map's unit, as the field shows it (degrees too).
            size = placementValue(sizeIds[k]);
            bad = size <= 0;
        } else {
            res[k] = typedResolution(text(resIds[k]));
            bad = !(res[k] > 0);
            if (!bad) {
                // A resolution so fine (or a scale so large) that the far
                // edge passes the largest coordinate is refused, rather than
                // the edge cut to the range.
                const double wanted = resOrDim(pixels[k], res[k]);
                if (double(*low[k]) + wanted > double(INT32_MAX)) {
                    beyond = bad = true;
                } else {
                    size = truncToInt32(wanted);
                    bad = size <= 0;
                }
            }
        }
        if (!bad)
            bad = !((res[k] = resOrDim(pixels[k], double(size))) > 0);
        if (!bad) {
            *high[k] = truncToInt32(double(*low[k]) + double(size));
            showPlacement(sizeIds[k], size);
        } else {
            showPlacement(sizeIds[k], int64_t(*high[k]) - *low[k]);
            res[k] = resOrDim(pixels[k], double(int64_t(*high[k]) - *low[k]));
        }
    }
    setBound(r);
    showResolutions(res[0], res[1]);
    ready_ = true;
    if (beyond)
        ask_({kRasterBeyondText, "Raster Object", MB_OK | MB_ICONEXCLAMATION});
    return 1;
}

void RasterDialogModel::ClickVisibility(int id)
{
    if (checked(IDC_RASTERDLG_FRAME) || checked(IDC_RASTERDLG_IMAGE))
        return;
    checks_[id == IDC_RASTERDLG_FRAME ? IDC_RASTERDLG_IMAGE : IDC_RASTERDLG_FRAME] = true;
}

int RasterDialogModel::Browse(const RasterFileChooser &chooser)
{
    if (!kernel_)
        return 0;
    ConverterTable table;
    if (!BuildConverterTable(ConverterKind::Import, &table, "GormRasterBody"))
        return 0;
    const std::string title = LoadStringMapOr(IDS_RASTERDLG_BROWSE_TITLE, "Browse raster file");
    RasterBrowseRequest request{owner_, title, text(IDC_RASTERDLG_FILE), ConverterFilterText(table)};
    const std::optional<std::string> chosen = chooser(request);
    if (!chosen)
        return 0;
    const std::string path = *chosen;
    const auto fail = [&] {
        ask_({LoadStringMapOr(IDS_RASTERDLG_BROWSE_FAILED, "Could not open browsed file."),
              std::string("Browse raster file"), MB_OK});
        return 0;
    };
    // The file dialog tells the path, not the filter chosen: the converter
    // whose pattern matches the file reads it, else each in turn until one
    // can.
    std::vector<const ConverterEntry *> order;
    for (const ConverterEntry &e : table.entries)
        if (patternMatches(e.pattern, path))
            order.push_back(&e);
    if (order.empty())
        for (const ConverterEntry &e : table.entries)
            order.push_back(&e);
    // The copy never holds pixels while the dialog runs: the header alone
    // gives the resolutions.
    HGLOBAL header = 0;
    const ConverterEntry *used = nullptr;
    for (const ConverterEntry *e : order) {
        if (RasterImportByModule(e->modulePath, path.c_str(), &header, nullptr, nullptr, nullptr)) {
            used = e;
            break;
        }
    }
    if (!used || !header)
        return fail();
    // The raster's name fields keep at most 127 and 39 characters: a longer
    // path cannot be stored whole, so it is refused rather than cut.
    if (!RasterNamesFit(path.c_str(), used->name.c_str())) {
        GlobalFree(header);
        return fail();
    }
    RasterObjectSetImages(kernel_, copy_, header, 0);
    RasterObjectSetNames(kernel_, copy_, path.c_str(), used->name.c_str());
    if (!RasterObjectHeaderBlock(kernel_, copy_))
        return fail();
    int32_t p = 0, q = 0;
    pixelSize(&p, &q);
    const _COORDRECT r = bound();
    showResolutions(resOrDim(p, double(int64_t(r.x2) - r.x1)), resOrDim(q, double(int64_t(r.y2) - r.y1)));
    texts_[IDC_RASTERDLG_FILE] = path;
    hasImage_ = true;
    return 1;
}

bool RasterDialogModel::ScaleAccepted()
{
    const int64_t scale = typedScale(text(IDC_RASTERDLG_SCALE));
    if (scale > INT32_MAX) {
        // The raster keeps its scale in 32 bits: a larger one is refused
        // rather than stored cut to the largest.
        ask_({"The raster scale must be at most 2147483647", "Raster Object", MB_OK | MB_ICONEXCLAMATION});
        return false;
    }
    if (scale > 0)
        return true;
    ask_({"The raster scale must be > 0", "Raster Object", MB_OK | MB_ICONEXCLAMATION});
    return false;
}

bool RasterDialogModel::placementAccepted(int id) const
{
    const std::string shown = text(id);
    if (const auto it = shownPlacement_.find(id); it != shownPlacement_.end() && it->second.first == shown)
        return true;
    if (!placementTextValid(unit_, shown))
        return false;
    return (id != IDC_RASTERDLG_WIDTH && id != IDC_RASTERDLG_HEIGHT) || unitValue(unit_, shown) > 0;
}

int RasterDialogModel::RefusedPlacementField()
{
    for (const int id : {IDC_RASTERDLG_X, IDC_RASTERDLG_Y, IDC_RASTERDLG_WIDTH, IDC_RASTERDLG_HEIGHT})
        if (!placementAccepted(id)) {
            ask_({"The origin, width and height must be whole numbers in the map's unit, the width and "
                  "height above 0.",
                  "Raster Object", MB_OK | MB_ICONEXCLAMATION});
            return id;
        }
    // The far edges must be map coordinates too: an origin near the end of
    // the range with its width or height would reach past it, and the edge
    // cut to the range would leave a raster narrower than typed.
    // The focus goes to the origin when it was typed over, else to the size.
    for (const auto &[origin, size] :
         {std::pair{IDC_RASTERDLG_X, IDC_RASTERDLG_WIDTH}, std::pair{IDC_RASTERDLG_Y, IDC_RASTERDLG_HEIGHT}})
        if (placementValue(origin) + placementValue(size) > INT32_MAX) {
            ask_({kRasterBeyondText, "Raster Object", MB_OK | MB_ICONEXCLAMATION});
            const auto shown = shownPlacement_.find(origin);
            const bool originTyped = shown == shownPlacement_.end() || shown->second.first != text(origin);
            return originTyped ? origin : size;
        }
    return 0;
}

int RasterDialogModel::Ok()
{
    if (!kernel_)
        return 1;
    // A field that cannot be taken keeps what the copy has.
    const _COORDRECT was = bound();
    const auto value = [this](int id, int64_t kept) {
        return placementAccepted(id) ? placementValue(id) : kept;
    };
    int64_t x = value(IDC_RASTERDLG_X, was.x1);
    int64_t y = value(IDC_RASTERDLG_Y, was.y1);
    int64_t w = value(IDC_RASTERDLG_WIDTH, int64_t(was.x2) - was.x1);
    int64_t h = value(IDC_RASTERDLG_HEIGHT, int64_t(was.y2) - was.y1);
    // An axis whose far edge would pass the largest coordinate keeps the
    // copy's placement, rather than an edge cut to the range.
    if (x + w > INT32_MAX) {
        x = was.x1;
        w = int64_t(was.x2) - was.x1;
    }
    if (y + h > INT32_MAX) {
        y = was.y1;
        h = int64_t(was.y2) - was.y1;
    }
    setBound(_COORDRECT{int32_t(x), int32_t(y), truncToInt32(double(x + w)), truncToInt32(double(y + h))});
    if (char *rec = RasterObjectLock(kernel_, copy_)) {
        RasterObjectData d = RasterRecordLoad(rec);
        if (hasImage_) {
            d.frameVisible = checked(IDC_RASTERDLG_FRAME) ? 1 : 0;
            d.imageVisible = checked(IDC_RASTERDLG_IMAGE) ? 1 : 0;
            d.clippingMode = checked(IDC_RASTERDLG_CLIPPING) ? 1 : 0;
        }
        if (const int64_t scale = typedScale(text(IDC_RASTERDLG_SCALE)); scale > 0 && scale <= INT32_MAX)
            d.scale = int32_t(scale);
        RasterRecordStore(rec, d);
    }
    return 1;
}
