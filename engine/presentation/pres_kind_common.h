// Pieces the pie, symbol and text presentations share: their settings in
// the window's settings key, the anchored presentation object of a place,
// the extremes of their values, the repaint of changed objects and the
// storing of a drawn object's rectangle from the drawing thread.
#pragma once

#include "engine/kernel/coords.h"
#include "engine/kernel/kernel_types.h"
#include "engine/presentation/pres_records.h"
#include "platform/font.h"
#include "platform/types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

inline constexpr char kPresSettingsSection[] = "Presentations";

// Settings values of the window's settings key, section "Presentations":
// false (value untouched) when missing or of another type.
bool PresSettingDword(HWND window, const char *name, int32_t *value);
bool PresSettingDouble(HWND window, const char *name, double *value);
bool PresSettingText(HWND window, const char *name, std::string *value);
// Each false when the value could not be written or kept on disk; a
// window without settings keeps none, which is no failure.
bool PresSettingDwordSet(HWND window, const char *name, int32_t value);
bool PresSettingDoubleSet(HWND window, const char *name, double value);
bool PresSettingTextSet(HWND window, const char *name, const std::string &value);

// The presentation object of the descriptor for a place: made when asked
// and missing, anchored at the anchor (both corners of its rectangle), of
// the descriptor's type, linked to the descriptor, the layer
// "Pres_Layer" and (when given) the map object. 0 when none.
OBJHANDLE PresAnchoredPresent(HWND window, OBJHANDLE descr, OBJHANDLE object, const MAP_COORDPT &anchor,
                              bool create);

// Repaints the changed presentation objects of the descriptor (their
// rectangles enlarged to twice their size about their centres) and clears
// their marks.
void PresInvalidateChanged(HWND window, OBJHANDLE descr);

// Stores in the kind's block the highest and the lowest value valueOf reads
// from the descriptor's presentation objects (one it gives nothing for does
// not count; none at all leaves -DBL_MAX and DBL_MAX); true when they
// changed.
template <class Block, class ValueOf>
bool PresStoreExtremes(OBJectKernel *kernel, OBJHANDLE descr, uint16_t type, ValueOf valueOf)
{
    Block b;
    if (!PresBlockRead(kernel, descr, type, &b))
        return false;
    double hi = -DBL_MAX, lo = DBL_MAX;
    for (OBJHANDLE p : PresReferenced(kernel, descr, REF_PRES_RESULT))
        if (const std::optional<double> v = valueOf(p)) {
            hi = std::max(hi, *v);
            lo = std::min(lo, *v);
        }
    const bool changed = hi != b.valueHigh || lo != b.valueLow;
    b.valueHigh = hi;
    b.valueLow = lo;
    PresBlockWrite(kernel, descr, type, b);
    return changed;
}

// The projection scheme name the block of a kind that geocodes keeps after
// its head of headSize bytes (kSchemeNameSize bytes, NUL-terminated); empty
// when the block holds none.
std::string PresSchemeName(OBJectKernel *kernel, OBJHANDLE descr, uint16_t type, size_t headSize);
// Grows the block to hold a scheme after its head and stores the name (cut
// to its field); false when the block cannot be read or grown.
bool PresSchemeNameSet(OBJectKernel *kernel, OBJHANDLE descr, uint16_t type, size_t headSize,
                       const std::string &name);
// Sets a presentation object's changed mark.
void PresMarkChanged(OBJectKernel *kernel, OBJHANDLE present);

// Stores a drawn presentation object's rectangle: at once on the window's
// thread, queued there from another (the control's drawing thread).
void PresStoreBound(HWND window, OBJHANDLE present, const MAP_COORDRECT &bound);

// A size in points as pixels of the window's screen at its page scale
// (TextHeightToWindow, points to window): the same for every object drawn
// in one display pass, so worked out once a pass for each size.
int32_t PresPointsToPixels(HWND window, int32_t points);

// A solid brush of the colour and a font of the description, made once on
// the calling thread and kept there (the thousands of objects of a pass
// share a few colours and faces). The caller selects them and neither
// deletes them nor holds them past its drawing: a later call may make room
// by deleting the kept ones that are not selected anywhere.
HBRUSH PresKeptBrush(COLORREF colour);
HFONT PresKeptFont(const LOGFONTA &font);

// The key of what a kind's painter keeps of a descriptor for the rest of a
// display pass. Stale: outside a pass, or kept for another pass, window or
// descriptor (the kept is then void until Keep, once worked out again).
struct PresPassKey {
    bool Stale(HWND window, OBJHANDLE descr);
    void Keep(HWND window, OBJHANDLE descr);

private:
    uint64_t pass_ = 0, next_ = 0;
    HWND window_ = 0;
    OBJHANDLE descr_ = 0;
};

// A double truncated toward zero into [lo, hi]; not-a-number gives lo.
int64_t PresTruncClamped(double v, int64_t lo, int64_t hi);
// The sum of two values of a place, held at the largest double (either
// sign) where two finite values would overflow it: a place named in several
// rows near the ends of the doubles keeps the largest value there is, not
// one that is no number at all.
inline double PresValueSum(double a, double b)
{
    const double sum = a + b;
    if (std::isfinite(sum) || !std::isfinite(a) || !std::isfinite(b))
        return sum;
    return std::copysign(std::numeric_limits<double>::max(), sum);
}
// A window coordinate worked out in 64 bits, held within 32.
inline int32_t PresClampCoord(int64_t v)
{
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}
