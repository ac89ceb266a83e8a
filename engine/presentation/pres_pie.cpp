#include "engine/presentation/pres_pie.h"

#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/number_format.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/geo_text.h"
#include "engine/presentation/kind_pages.h"
#include "engine/presentation/pres_kind_common.h"
#include "engine/presentation/pres_kind_rows.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/kernel/put_if_asked.h"
#include "engine/editing/window_level/window_view.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/message_box.h"
#include "platform/palette.h"
#include "platform/sines.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <numeric>
#include <optional>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

constexpr double kPieTurn = 6.28; // not 2 pi: a full set of slices leaves a small gap

std::string colourValueName(int k) { return "Pie - Color" + std::to_string(k + 1); }

std::vector<double> readValues(OBJectKernel *kernel, OBJHANDLE present, int columns)
{
    std::vector<double> v(size_t(std::clamp(columns, 0, kPieMaxColumns)), 0.0);
    for (size_t c = 0; c < v.size(); ++c)
        if (!PresDataRead(kernel, present, CLASS_PRESENT, kPiePresentValuesOffset + 8 * c, &v[c], 8))
            v[c] = 0.0;
    return v;
}

// The total of a pie's values, held at the largest double where their sum
// passes it: such a pie keeps its size and its place.
double pieTotal(const std::vector<double> &values)
{
    double total = 0;
    for (double v : values)
        total = PresValueSum(total, v);
    return total;
}

// The extremes of the totals of the descriptor's objects into its block;
// true when they changed.
bool storeExtremes(OBJectKernel *kernel, OBJHANDLE descr)
{
    const int columns = C_Count(kernel, descr);
    return PresStoreExtremes<PieBlock>(kernel, descr, PRES_PIE, [&](OBJHANDLE p) {
        return std::optional<double>(pieTotal(readValues(kernel, p, columns)));
    });
}

// Adds each row's value to its object's pie; creating pies when asked.
// False when a column's lists could not be read and make must stop. An
// actualize sets a column's values back to 0 only once its rows are read: a
// column whose data cannot be read (a sheet closed, nothing on the
// clipboard) keeps the values it had.
bool walkColumns(HWND window, OBJHANDLE descr, bool create)
{
    const _WNDRES *rec = GetWndRes(window);
    OBJectKernel *kernel = rec->kernel;
    const int columns = std::min(C_Count(kernel, descr), kPieMaxColumns);
    for (int c = 0; c < columns; ++c) {
        std::vector<PresPlace> places;
        if (!PresReadKeyPlaces(window, C_GetNth(kernel, descr, c), create, PresValueGiven, &places)) {
            if (create)
                return false;
            continue;
        }
        if (!create)
            for (OBJHANDLE p : PresReferenced(kernel, descr, REF_PRES_RESULT)) {
                const double zero = 0;
                PresDataWrite(kernel, p, CLASS_PRESENT, kPiePresentValuesOffset + 8 * size_t(c), &zero, 8);
            }
        for (const PresPlace &place : places) {
            const OBJHANDLE p = PresAnchoredPresent(window, descr, place.object, place.anchor, create);
            if (!p)
                continue;
            double value = 0;
            if (!ParseNumber(place.value.c_str(), rec->decimalChar, &value) || !std::isfinite(value))
                value = 0;
            double before = 0;
            const size_t at = kPiePresentValuesOffset + 8 * size_t(c);
            if (!PresDataRead(kernel, p, CLASS_PRESENT, at, &before, 8))
                continue;
            const double after = PresValueSum(before, value);
            PresDataWrite(kernel, p, CLASS_PRESENT, at, &after, 8);
            if (!create && value != before)
                PresMarkChanged(kernel, p);
        }
    }
    return true;
}

} // namespace

int64_t PieRadius(uint16_t flags, double total, double valueHigh, double valueLow, double rHiMap,
                  double rLoMap)
{
    // A total of 0 or less has a radius all the same (a pie of no slices
    // still has its place and its selection marks); the square root of a
    // negative share has none.
    if (!std::isfinite(total))
        return -1;
    double r;
    if (!(flags & PIE_GRADUATED)) {
        r = rHiMap;
    } else if (flags & PIE_AREA_TRUE) {
        if (!(valueHigh > 0) || total < 0)
            return -1;
        r = std::sqrt(total / valueHigh) * rHiMap;
    } else {
        const double slope = valueHigh == valueLow ? 0.0 : (rHiMap - rLoMap) / (valueHigh - valueLow);
        r = (total - valueLow) * slope + rLoMap;
    }
    if (!(r >= 0) || r >= double(INT32_MAX))
        return -1;
    return int64_t(r);
}

namespace {

// The cosines and sines of a pie's angles. Pies of like values share their
// angles, so each thread keeps those it worked out in a small table by the
// angle's bits; the rest are worked out together (SinCosAll) and kept. The
// values are the library's own either way.
void pieSinCos(const double *angles, int count, double *cosines, double *sines)
{
    struct Kept {
        uint64_t bits = 0;
        bool used = false;
        double cosine = 0, sine = 0;
    };
    constexpr int kSlotBits = 8;
    thread_local Kept kept[1 << kSlotBits];
    const auto slotOf = [](uint64_t bits) {
        return size_t(((bits ^ (bits >> 32)) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    };
    int missing[2 * kPieMaxColumns];
    double missingAngles[2 * kPieMaxColumns], missingCosines[2 * kPieMaxColumns],
        missingSines[2 * kPieMaxColumns];
    int m = 0;
    for (int i = 0; i < count; ++i) {
        const uint64_t bits = std::bit_cast<uint64_t>(angles[i]);
        const Kept &k = kept[slotOf(bits)];
        if (k.used && k.bits == bits) {
            cosines[i] = k.cosine;
            sines[i] = k.sine;
        } else {
            missing[m] = i;
            missingAngles[m++] = angles[i];
        }
    }
    if (m == 0)
        return;
    SinCosAll(missingAngles, m, missingCosines, missingSines);
    for (int j = 0; j < m; ++j) {
        const int i = missing[j];
        cosines[i] = missingCosines[j];
        sines[i] = missingSines[j];
        const uint64_t bits = std::bit_cast<uint64_t>(angles[i]);
        kept[slotOf(bits)] = Kept{bits, true, cosines[i], sines[i]};
    }
}

void pieSlices(std::vector<PieSlice> *slices, const std::vector<double> &values, double total, int r, int cx,
               int cy, const std::vector<double> &explode, bool exploded, double *emax, bool labels)
{
    // The middles of the slices place the labels and the exploded slices.
    const bool middles = labels || exploded;
    std::vector<PieSlice> &out = *slices;
    out.clear();
    // First the sweeps and the angles of the slices' ends and middles, then
    // their sines and cosines all at once, then the points.
    struct Sweep {
        int column;
        double fraction, a;
    };
    Sweep sweeps[kPieMaxColumns];
    double angles[2 * kPieMaxColumns] = {}; // the ends, then the middles
    int n = 0;
    bool full = false;
    double e = 0, theta = 0;
    for (size_t c = 0; c < values.size() && c < size_t(kPieMaxColumns); ++c) {
        const double value = values[c];
        if (!(value > 0))
            continue;
        const double fraction = c < explode.size() && std::isfinite(explode[c]) ? explode[c] : 0.0;
        e = std::max(e, fraction);
        if (value == total) { // the column fills the pie and ends the slices
            sweeps[n] = Sweep{int(c), fraction, 0.0};
            full = true;
            break;
        }
        const double a = value * kPieTurn / total;
        sweeps[n] = Sweep{int(c), fraction, a};
        angles[n] = theta - a;
        angles[kPieMaxColumns + n] = theta - a / 2;
        theta -= a;
        ++n;
    }
    double cosines[2 * kPieMaxColumns], sines[2 * kPieMaxColumns];
    pieSinCos(angles, n, cosines, sines);
    if (middles)
        pieSinCos(angles + kPieMaxColumns, n, cosines + kPieMaxColumns, sines + kPieMaxColumns);
    // The point of the rim at theta: each slice's end is the next one's
    // start.
    double cosTheta = 1, sinTheta = 0;
    for (int k = 0; k < n; ++k) {
        const Sweep &w = sweeps[k];
        PieSlice s;
        s.column = w.column;
        s.sweep = w.a;
        const double cosEnd = cosines[k], sinEnd = sines[k];
        const double cosMiddle = middles ? cosines[kPieMaxColumns + k] : 0.0;
        const double sinMiddle = middles ? sines[kPieMaxColumns + k] : 0.0;
        s.start = POINT{LONG(PresTruncClamped(cx + r * cosTheta, INT32_MIN, INT32_MAX)),
                        LONG(PresTruncClamped(cy + r * sinTheta, INT32_MIN, INT32_MAX))};
        s.end = POINT{LONG(PresTruncClamped(cx + r * cosEnd, INT32_MIN, INT32_MAX)),
                      LONG(PresTruncClamped(cy + r * sinEnd, INT32_MIN, INT32_MAX))};
        s.label = middles ? POINT{LONG(PresTruncClamped(cx + r * cosMiddle, INT32_MIN, INT32_MAX)),
                                  LONG(PresTruncClamped(cy + r * sinMiddle, INT32_MIN, INT32_MAX))}
                          : POINT{cx, cy};
        cosTheta = cosEnd;
        sinTheta = sinEnd;
        if (exploded) {
            s.dx = int(PresTruncClamped(r * cosMiddle * w.fraction, INT32_MIN, INT32_MAX));
            s.dy = int(PresTruncClamped(r * sinMiddle * w.fraction, INT32_MIN, INT32_MAX));
            for (POINT *p : {&s.start, &s.end, &s.label}) {
                p->x = PresClampCoord(int64_t(p->x) + s.dx);
                p->y = PresClampCoord(int64_t(p->y) + s.dy);
            }
        }
        s.drawn = !(s.start.x == s.end.x && s.start.y == s.end.y && w.a <= 1.0);
        out.push_back(s);
    }
    if (full) {
        PieSlice s;
        s.column = sweeps[n].column;
        s.full = s.drawn = true;
        s.sweep = kPieTurn;
        s.label = POINT{cx, cy};
        out.push_back(s);
    }
    if (emax)
        *emax = e;
}

} // namespace

std::vector<PieSlice> PieSlices(const std::vector<double> &values, double total, int r, int cx, int cy,
                                const std::vector<double> &explode, bool exploded, double *emax, bool labels)
{
    std::vector<PieSlice> out;
    pieSlices(&out, values, total, r, cx, cy, explode, exploded, emax, labels);
    return out;
}

void PieSlicesDraw(HDC dc, const std::vector<PieSlice> &slices, int r, int cx, int cy,
                   const std::vector<COLORREF> &colours)
{
    // Consecutive slices of one box (not pulled apart from each other) are
    // drawn together, the box walked once for them.
    PieWedge run[kPieMaxColumns];
    int n = 0;
    int64_t runX = 0, runY = 0;
    const auto flush = [&] {
        if (n > 0)
            PieWedges(dc, PresClampCoord(runX - r + 1), PresClampCoord(runY - r + 1),
                      PresClampCoord(runX + r + 1), PresClampCoord(runY + r + 1), run, n);
        n = 0;
    };
    for (const PieSlice &s : slices) {
        if (!s.drawn || size_t(s.column) >= colours.size())
            continue;
        const COLORREF colour = colours[size_t(s.column)];
        if (s.full) {
            flush();
            const HGDIOBJ old = SelectObject(dc, PresKeptBrush(colour));
            Ellipse(dc, PresClampCoord(int64_t(cx) - r), PresClampCoord(int64_t(cy) - r),
                    PresClampCoord(int64_t(cx) + r), PresClampCoord(int64_t(cy) + r));
            if (old)
                SelectObject(dc, old);
            continue;
        }
        const int64_t x = int64_t(cx) + s.dx, y = int64_t(cy) + s.dy;
        if (n > 0 && (x != runX || y != runY || n == kPieMaxColumns))
            flush();
        runX = x;
        runY = y;
        run[n++] = PieWedge{s.start, s.end, colour};
    }
    flush();
}

bool PiePresentRead(OBJectKernel *kernel, OBJHANDLE present, MAP_COORDPT *anchor, std::vector<double> *values)
{
    if (!PresDataRead(kernel, present, CLASS_PRESENT, 0, anchor, sizeof *anchor))
        return false;
    const uint32_t held = (DataSpaceSize(kernel, present) - uint32_t(kPiePresentValuesOffset)) / 8;
    const OBJHANDLE descr = GetPresFromPresent(kernel, present);
    *values = readValues(kernel, present, int(std::min<int64_t>(C_Count(kernel, descr), held)));
    return true;
}

extern "C" {

void PieDefault(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    PieBlock b{};
    if (!PresBlockRead(kernel, descr, PRES_PIE, &b))
        return;
    b = PieBlock{};
    b.flags = PIE_GRADUATED;
    b.rHi = 0.5;
    b.rLo = 0.0;
    PresSettingDouble(window, "Pie - rHi", &b.rHi);
    PresSettingDouble(window, "Pie - rLo", &b.rLo);
    int32_t size = 12, colour = 0;
    PresSettingDword(window, "Pie - TextSize", &size);
    PresSettingDword(window, "Pie - TextColor", &colour);
    b.labelFont.lfHeight = size;
    b.labelColour = COLORREF(colour);
    std::string face = "Arial";
    PresSettingText(window, "Pie - FaceName", &face);
    std::strncpy(b.labelFont.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    PresBlockWrite(kernel, descr, PRES_PIE, b);
    const int columns = C_Count(kernel, descr);
    for (int k = 0; k < columns; ++k) {
        const OBJHANDLE column = C_GetNth(kernel, descr, k);
        const uint32_t have = DataSpaceSize(kernel, column);
        if (have < sizeof(PieColumnStyle) &&
            !ReSizeOBJect(kernel, column, int32_t(sizeof(PieColumnStyle) - have)))
            continue;
        int32_t stored = 0;
        PieColumnStyle style{0, k < kPieMaxColumns ? PALETTEINDEX(WORD(kPieMaxColumns - k)) : 0, 0.0};
        if (PresSettingDword(window, colourValueName(k).c_str(), &stored))
            style.colour = COLORREF(stored);
        PresDataWrite(kernel, column, CLASS_PRESDESCRCOL, 0, &style, sizeof style);
    }
}

int PieWizard(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    const int result = PiePageRun(window, descr);
    PieBlock b;
    if (!PresBlockRead(kernel, descr, PRES_PIE, &b))
        return result;
    bool kept = PresSettingDoubleSet(window, "Pie - rLo", b.rLo);
    kept = PresSettingDoubleSet(window, "Pie - rHi", b.rHi) && kept;
    kept = PresSettingTextSet(
               window, "Pie - FaceName",
               std::string(b.labelFont.lfFaceName, strnlen(b.labelFont.lfFaceName, LF_FACESIZE))) &&
           kept;
    kept = PresSettingDwordSet(window, "Pie - TextColor", int32_t(b.labelColour)) && kept;
    kept = PresSettingDwordSet(window, "Pie - TextSize", b.labelFont.lfHeight) && kept;
    const int columns = std::min(C_Count(kernel, descr), kPieMaxColumns);
    for (int k = 0; k < columns; ++k) {
        PieColumnStyle style;
        if (PresDataRead(kernel, C_GetNth(kernel, descr, k), CLASS_PRESDESCRCOL, 0, &style, sizeof style))
            kept = PresSettingDwordSet(window, colourValueName(k).c_str(), int32_t(style.colour)) && kept;
    }
    // Cancelled, the wizard stored what the presentation already had.
    if (result == WIZ_FINISH)
        TellIfSettingsNotKept(kept, window, "Presentation Wizard - Pie");
    return result;
}

int MakePie(HWND window, OBJHANDLE descr) { return MakePie(window, descr, nullptr); }

} // extern "C"

int MakePie(HWND window, OBJHANDLE descr, FailureReport *failure)
{
    PutIfAsked(failure, {});
    OBJectKernel *kernel = PresKernelOf(window);
    PieBlock b;
    if (!kernel || C_Count(kernel, descr) == 0 || !PresBlockRead(kernel, descr, PRES_PIE, &b))
        return 1;
    if (C_Count(kernel, descr) > kPieMaxColumns) {
        PutIfAsked(failure, {kPieTooManyColumns, "Presentation Wizard - Pie", MB_OK | MB_ICONEXCLAMATION});
        return 0;
    }
    const WaitCursor wait;
    if (walkColumns(window, descr, true))
        storeExtremes(kernel, descr);
    return 1;
}

extern "C" {

void ActualizePie(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    PieBlock b;
    if (!kernel || C_Count(kernel, descr) == 0 || !PresBlockRead(kernel, descr, PRES_PIE, &b))
        return;
    const WaitCursor wait;
    walkColumns(window, descr, false);
    if (storeExtremes(kernel, descr))
        InvalidateRect(window, nullptr, TRUE);
    PresInvalidateChanged(window, descr);
}

void PresPieDisplay(HWND window, HDC dc, OBJHANDLE present, uint16_t mode)
{
    const _WNDRES *rec = GetWndRes(window);
    OBJectKernel *kernel = rec ? rec->kernel : nullptr;
    const PresentationManager *view = rec ? rec->displayView : nullptr;
    if (!kernel || !view || !dc)
        return;
    const OBJHANDLE descr = GetPresFromPresent(kernel, present);
    // The descriptor's block, its columns' styles and the page's scale, kept
    // for the rest of a display pass, and the working lists of a pie.
    thread_local struct {
        PresPassKey key;
        PieBlock block{};
        size_t columns = 0;
        std::vector<double> explode;
        std::vector<COLORREF> colours;
        double k = 0; // the radii's centimetres on the page to map units; 0: no pies
        std::vector<double> values, shares;
        std::vector<PieSlice> slices;
    } look;
    if (look.key.Stale(window, descr)) {
        if (!PresBlockRead(kernel, descr, PRES_PIE, &look.block))
            return;
        look.columns = size_t(std::clamp(C_Count(kernel, descr), 0, kPieMaxColumns));
        look.explode.assign(look.columns, 0.0);
        look.colours.assign(look.columns, 0);
        for (size_t c = 0; c < look.columns; ++c) {
            PieColumnStyle style;
            if (PresDataRead(kernel, C_GetNth(kernel, descr, int32_t(c)), CLASS_PRESDESCRCOL, 0, &style,
                             sizeof style)) {
                look.explode[c] = std::clamp(std::isfinite(style.explode) ? style.explode : 0.0, 0.0, 1.0);
                look.colours[c] = style.colour;
            }
        }
        const double zoom = PageZoomFactorGet(window);
        const tagUnitInfo *unit = FindUnitInfo(view->projection.transformedUnit);
        look.k = zoom == 0 || !unit || !(unit->factor > 0) ? 0.0 : 100.0 / unit->factor * zoom;
        look.key.Keep(window, descr);
    }
    // The anchor and the column values, as many as the descriptor has
    // columns and the data space holds, in one read.
    struct {
        MAP_COORDPT anchor;
        double values[kPieMaxColumns];
    } data{};
    static_assert(offsetof(decltype(data), values) == kPiePresentValuesOffset);
    const uint32_t size = DataSpaceSize(kernel, present);
    if (size < kPiePresentValuesOffset)
        return;
    const size_t n = std::min<size_t>(look.columns, (size - kPiePresentValuesOffset) / 8);
    if (!PresDataRead(kernel, present, CLASS_PRESENT, 0, &data, kPiePresentValuesOffset + 8 * n))
        return;
    look.values.assign(data.values, data.values + n);
    const std::vector<double> &values = look.values;
    const double total = pieTotal(values);
    const PieBlock &b = look.block;
    if (look.k == 0)
        return;
    const int64_t rMap = PieRadius(b.flags, total, b.valueHigh, b.valueLow, b.rHi / look.k, b.rLo / look.k);
    if (rMap < 0)
        return;
    const MAP_COORDPT points[3] = {{0, 0}, {int32_t(rMap), 0}, data.anchor};
    POINT window3[3]{};
    PM_MapToWindow(view, points, window3, 3);
    // The radius is the length of a whole-pixel vector: its squares are
    // exact up to 2^26 across, where the length is beyond the clamp anyway,
    // so the square root truncates as the exact length does.
    const double dx = double(window3[1].x) - window3[0].x, dy = double(window3[1].y) - window3[0].y;
    const int r = int(PresTruncClamped(std::sqrt(dx * dx + dy * dy), 0, 1 << 24));
    const int cx = window3[2].x, cy = window3[2].y;

    // The columns' styles reach at least as far as the values (of the
    // descriptor's columns): the slices ask for no more.
    // A total of 0 or less gives no sweeps: no slice and no label, the
    // rectangle of the radius all the same.
    double emax = 0;
    std::vector<PieSlice> &slices = look.slices;
    slices.clear();
    if (total > 0) {
        // Values whose sum, or whose product with the turn, passes the
        // largest double give their sweeps from the values scaled by a power
        // of two: the same shares, where the sweeps were no numbers.
        const double largest = *std::max_element(values.begin(), values.end());
        const bool scaled = !std::isfinite(std::accumulate(values.begin(), values.end(), 0.0)) ||
                            !std::isfinite(largest * kPieTurn);
        if (scaled) {
            look.shares.resize(values.size());
            std::transform(values.begin(), values.end(), look.shares.begin(),
                           [](double v) { return v * 0x1p-8; });
        }
        const std::vector<double> &shares = scaled ? look.shares : values;
        pieSlices(&slices, shares, scaled ? std::accumulate(shares.begin(), shares.end(), 0.0) : total, r, cx,
                  cy, look.explode, (b.flags & PIE_EXPLODED) != 0, &emax, (b.flags & PIE_VALUES) != 0);
    }
    PieSlicesDraw(dc, slices, r, cx, cy, look.colours);
    const int64_t outer = int64_t(r) + PresTruncClamped(r * emax, 0, INT32_MAX);
    const RECT box{LONG(PresTruncClamped(double(cx - outer), INT32_MIN, INT32_MAX)),
                   LONG(PresTruncClamped(double(cy - outer), INT32_MIN, INT32_MAX)),
                   LONG(PresTruncClamped(double(cx + outer), INT32_MIN, INT32_MAX)),
                   LONG(PresTruncClamped(double(cy + outer), INT32_MIN, INT32_MAX))};
    MAP_COORDRECT bound{};
    PM_WindowToMapRect(view, &box, &bound);

    if (b.flags & PIE_VALUES) {
        LOGFONTA lf = b.labelFont;
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        lf.lfHeight = PresPointsToPixels(window, b.labelFont.lfHeight);
        lf.lfCharSet = DEFAULT_CHARSET;
        if (lf.lfHeight != 0) {
            const HGDIOBJ oldFont = SelectObject(dc, PresKeptFont(lf));
            const COLORREF oldColour = SetTextColor(dc, b.labelColour);
            const int oldMode = SetBkMode(dc, TRANSPARENT);
            const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
            size_t next = 0;
            for (size_t c = 0; c < values.size(); ++c) {
                if (values[c] < 0)
                    break;
                if (values[c] == 0)
                    continue;
                while (next < slices.size() && size_t(slices[next].column) < c)
                    ++next;
                if (next >= slices.size() || size_t(slices[next].column) != c)
                    break; // no slice placed for this column (after a full pie)
                // "%.1f" of any double: up to 309 digits before the point.
                char text[DBL_MAX_10_EXP + 8];
                if (!FloatPrintDigits(text, sizeof text, values[c], 1, '.', 0, 0))
                    continue;
                const int n = int(std::strlen(text));
                SIZE extent{};
                GetTextExtentPoint32A(dc, text, n, &extent);
                const POINT at = slices[next].label;
                const int64_t left = int64_t(at.x) - extent.cx / 2, top = int64_t(at.y) - extent.cy / 2;
                const POINT corners[2] = {
                    {PresClampCoord(left), PresClampCoord(top)},
                    {PresClampCoord(left + extent.cx), PresClampCoord(top + extent.cy)}};
                TextOutA(dc, corners[0].x, corners[0].y, text, n);
                MAP_COORDPT mapped[2];
                map_screen_to_map(window, mapped, corners, 2);
                _COORDRECT label{std::min(mapped[0].x, mapped[1].x), std::min(mapped[0].y, mapped[1].y),
                                 std::max(mapped[0].x, mapped[1].x), std::max(mapped[0].y, mapped[1].y)};
                SumBoundRect(&bound, &label);
            }
            SetTextAlign(dc, oldAlign);
            SetBkMode(dc, oldMode);
            SetTextColor(dc, oldColour);
            SelectObject(dc, oldFont);
        }
    }
    PresStoreBound(window, present, bound);
    if (mode & TEXT_DISPLAY_MARKS)
        PresSelectionMarks(window, dc, present);
}

} // extern "C"
