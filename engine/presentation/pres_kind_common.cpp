/*
 * Gives the presentation kinds shared access to settings, anchored objects and values kept for
 * drawing. An object's fields travel as a PresentRecord copy that is read, altered and written
 * back, so a change takes effect only with PresentWrite. PresMarkChanged sets a mark that
 * PresInvalidateChanged later turns into a repaint and clears. Brushes and fonts are kept per
 * thread, pixel sizes per thread and display pass, and PresPassKey tells a caller whether its own
 * kept values still belong to the running pass.
 */
#include "engine/presentation/pres_kind_common.h"

#include "engine/editing/display_pass.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols_block.h"
#include "engine/view/text/text_object.h"
#include "platform/dc.h"
#include "platform/gdi_objects.h"
#include "platform/window.h"

#include <cstddef>
#include <cstring>
#include <unordered_map>

namespace {

const SettingsRegKey *settingsOf(HWND window)
{
    const _WNDRES *rec = GetWndRes(window);
    return rec ? rec->settingsKey : nullptr;
}

} // namespace

bool PresSettingDword(HWND window, const char *name, int32_t *value)
{
    const SettingsRegKey *key = settingsOf(window);
    int32_t v = 0;
    // Reads into a local, so that *value keeps its content on failure. The last argument goes with
    // the type behind the pointer: 0 for int32_t, 1 for double, in the setters as well.
    if (!key || !key->GetValue(kPresSettingsSection, name, &v, 0))
        return false;
    *value = v;
    return true;
}

bool PresSettingDouble(HWND window, const char *name, double *value)
{
    const SettingsRegKey *key = settingsOf(window);
    double v = 0;
    if (!key || !key->GetValue(kPresSettingsSection, name, &v, 1))
        return false;
    *value = v;
    return true;
}

bool PresSettingText(HWND window, const char *name, std::string *value)
{
    const SettingsRegKey *key = settingsOf(window);
    std::string v;
    if (!key || !SettingsStringGet(key, kPresSettingsSection, name, nullptr, 0, &v))
        return false;
    *value = v;
    return true;
}

bool PresSettingDwordSet(HWND window, const char *name, int32_t value)
{
    const SettingsRegKey *key = settingsOf(window);
    return !key || key->SetValue(kPresSettingsSection, name, &value, 0);
}

bool PresSettingDoubleSet(HWND window, const char *name, double value)
{
    const SettingsRegKey *key = settingsOf(window);
    return !key || key->SetValue(kPresSettingsSection, name, &value, 1);
}

bool PresSettingTextSet(HWND window, const char *name, const std::string &value)
{
    const SettingsRegKey *key = settingsOf(window);
    return !key || SettingsStringSet(key, kPresSettingsSection, name, value);
}

OBJHANDLE PresAnchoredPresent(HWND window, OBJHANDLE descr, OBJHANDLE object, const MAP_COORDPT &anchor,
                              bool create)
{
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel)
        return 0;
    // With an object the anchor plays no part in the search: an existing presentation is returned
    // as it stands, even if its rectangle lies elsewhere.
    OBJHANDLE p = object ? GetPresentOfObject(kernel, object, descr)
                         : GetPresentAtAnchor(window, anchor.x, anchor.y, descr);
    if (p || !create)
        return p;
    p = CreatePresentObject(kernel, descr);
    if (!p)
        return 0;
    PresentRecord r;
    if (!PresentRead(kernel, p, &r)) {
        // The new object is not linked to anything yet, so it is deleted here rather than left
        // behind without a descriptor.
        OBJectDelete(kernel, p);
        return 0;
    }
    r.bound[0] = r.bound[2] = anchor.x;
    r.bound[1] = r.bound[3] = anchor.y;
    r.type = P_GetId(kernel, descr);
    r.changed = 0;
    PresentWrite(kernel, p, r);
    PresDataWrite(kernel, p, CLASS_PRESENT, 0, &anchor, sizeof anchor);
    InsertRefInPos(kernel, descr, REF_PRES_RESULT, p, -1, -1);
    if (object)
        InsertRefInPos(kernel, object, REF_PRES_OBJECT, p, -1, -1);
    // A missing layer is no failure: the object is returned without that link.
    if (const OBJHANDLE layer = PresLayerOf(window))
        InsertLayerRef(kernel, p, layer);
    return p;
}

std::string PresSchemeName(OBJectKernel *kernel, OBJHANDLE descr, uint16_t type, size_t headSize)
{
    std::vector<char> b(headSize + kSchemeNameSize);
    if (!PresTypeBlockRead(kernel, descr, type, b.data(), b.size()))
        return std::string();
    // strnlen stops at the field's end, so a name that fills it without a NUL is not read past the
    // buffer.
    return std::string(b.data() + headSize, strnlen(b.data() + headSize, kSchemeNameSize));
}

bool PresSchemeNameSet(OBJectKernel *kernel, OBJHANDLE descr, uint16_t type, size_t headSize,
                       const std::string &name)
{
    // Zero-filled, so that a shorter name leaves nothing of the old one behind it. Only the head
    // is read back, which lets this work on a block that has no scheme field yet.
    std::vector<char> b(headSize + kSchemeNameSize, '\0');
    if (!PresTypeBlockRead(kernel, descr, type, b.data(), headSize))
        return false;
    // Grows by the shortfall only: with 100 bytes needed and 60 present, 40 are added.
    const uint32_t have = DataSpaceSize(kernel, descr);
    if (have < b.size() && !ReSizeOBJect(kernel, descr, int32_t(b.size() - have)))
        return false;
    // Copies at most kSchemeNameSize - 1 bytes, so the last byte of the field stays NUL.
    std::memcpy(b.data() + headSize, name.data(), std::min(name.size(), kSchemeNameSize - 1));
    return PresTypeBlockWrite(kernel, descr, type, b.data(), b.size());
}

void PresMarkChanged(OBJectKernel *kernel, OBJHANDLE present)
{
    PresentRecord r;
    if (PresentRead(kernel, present, &r)) {
        r.changed = 1;
        PresentWrite(kernel, present, r);
    }
}

void PresInvalidateChanged(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel)
        return;
    for (OBJHANDLE p : PresReferenced(kernel, descr, REF_PRES_RESULT)) {
        PresentRecord r;
        // An object that names another descriptor as its own is passed over and keeps its mark.
        if (!PresentRead(kernel, p, &r) || !r.changed || GetPresFromPresent(kernel, p) != descr)
            continue;
        // Half the width and height go on each side: x from 100 to 140 gives w = 20 and a repaint
        // from 80 to 160. The 64-bit arithmetic keeps far corners from overflowing before they are
        // clamped to 32 bits.
        const int64_t w = (int64_t(r.bound[2]) - r.bound[0]) / 2, h = (int64_t(r.bound[3]) - r.bound[1]) / 2;
        _COORDRECT b{int32_t(PresTruncClamped(double(r.bound[0] - w), INT32_MIN, INT32_MAX)),
                     int32_t(PresTruncClamped(double(r.bound[1] - h), INT32_MIN, INT32_MAX)),
                     int32_t(PresTruncClamped(double(r.bound[2] + w), INT32_MIN, INT32_MAX)),
                     int32_t(PresTruncClamped(double(r.bound[3] + h), INT32_MIN, INT32_MAX))};
        InvalidateGraphRect(window, &b, 0);
        r.changed = 0;
        PresentWrite(kernel, p, r);
    }
}

void PresStoreBound(HWND window, OBJHANDLE present, const MAP_COORDRECT &bound)
{
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel)
        return;
    // A block drawn where it was drawn before keeps its rectangle (most
    // blocks of a redraw): nothing to store. A store queued from the
    // drawing thread runs before the window thread takes the input that
    // could move the view back, so the rectangle read here is not older.
    PresentRecord stored;
    if (PresentRead(kernel, present, &stored) && stored.bound[0] == bound.x1 && stored.bound[1] == bound.y1 &&
        stored.bound[2] == bound.x2 && stored.bound[3] == bound.y2)
        return;
    // Captures by value, since the work may run after the caller has returned. The kernel pointer
    // is first compared with the window's present one and used only if they match.
    RunOnWindowThread(window, [window, kernel, present, bound] {
        const _WNDRES *now = GetWndRes(window);
        if (!now || now->kernel != kernel || IsOBJectDeleted(kernel, present) ||
            GetOBJectClassID(kernel, present) != CLASS_PRESENT)
            return; // the document or the object went meanwhile
        _COORDRECT b = bound;
        SendOBJectMessage(kernel, 0, present, 0, GRM_SETBOUNDRECT, 0, LPARAM(&b));
    });
}

namespace {

// Objects kept under a key: at most kKeptObjects, the lot deleted to make
// room (those still selected somewhere stay alive with their holder).
template <typename Key>
class KeptObjects {
public:
    // Runs at thread exit for the thread_local holders below, deleting what that thread still
    // keeps.
    ~KeptObjects() { clear(); }
    template <typename Make>
    HGDIOBJ find(const Key &key, Make make)
    {
        for (const auto &[k, object] : kept_)
            if (k == key)
                return object;
        // Makes room before make(), so the new object is never among those deleted: the 65th
        // different key clears 64 objects and leaves one kept.
        if (kept_.size() >= kKeptObjects)
            clear();
        const HGDIOBJ object = make();
        // A failed make is not kept, so the next call for the key tries again.
        if (object)
            kept_.emplace_back(key, object);
        return object;
    }

private:
    static constexpr size_t kKeptObjects = 64;
    void clear()
    {
        for (const auto &entry : kept_)
            DeleteObject(entry.second);
        kept_.clear();
    }
    std::vector<std::pair<Key, HGDIOBJ>> kept_;
};

// A font description compared by its fields and its face up to the end of
// the name.
struct FontKey {
    // Must start zeroed: operator== compares the whole structure bytewise, and whatever follows
    // the face name's NUL in the caller's copy must not make equal fonts differ.
    LOGFONTA font{};
    explicit FontKey(const LOGFONTA &f)
    {
        std::memcpy(&font, &f, offsetof(LOGFONTA, lfFaceName));
        std::memcpy(font.lfFaceName, f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE - 1));
    }
    bool operator==(const FontKey &o) const { return std::memcmp(&font, &o.font, sizeof font) == 0; }
};

} // namespace

HBRUSH PresKeptBrush(COLORREF colour)
{
    thread_local KeptObjects<COLORREF> brushes;
    return HBRUSH(brushes.find(colour, [&] { return HGDIOBJ(CreateSolidBrush(colour)); }));
}

HFONT PresKeptFont(const LOGFONTA &font)
{
    thread_local KeptObjects<FontKey> fonts;
    const FontKey key(font);
    return HFONT(fonts.find(key, [&] { return HGDIOBJ(CreateFontIndirectA(&key.font)); }));
}

// Call order is Stale, then the work, then Keep. Stale notes the current pass serial in next_ and
// voids the old key at once, so if the work fails and Keep is not called, the next Stale is true
// again.
bool PresPassKey::Stale(HWND window, OBJHANDLE descr)
{
    next_ = DisplayPassSerial();
    if (next_ && next_ == pass_ && window == window_ && descr == descr_)
        return false;
    pass_ = 0;
    return true;
}

void PresPassKey::Keep(HWND window, OBJHANDLE descr)
{
    // Takes the serial noted by Stale instead of asking again, so values begun in one pass are not
    // credited to a later one. Outside a pass it is 0, which Stale does not accept as a match.
    pass_ = next_;
    window_ = window;
    descr_ = descr;
}

int32_t PresPointsToPixels(HWND window, int32_t points)
{
    thread_local struct {
        uint64_t pass = 0;
        HWND window = 0;
        std::unordered_map<int32_t, int32_t> pixels;
    } kept;
    const uint64_t pass = DisplayPassSerial();
    if (!pass)
        return TextHeightToWindow(window, points, TEXT_UNITS_POINTS_TO_PIXELS);
    // Holds the sizes of one window in one pass; a change of either drops them all, since the
    // scale may differ.
    if (kept.pass != pass || kept.window != window) {
        kept.pass = pass;
        kept.window = window;
        kept.pixels.clear();
    }
    // Inserts a placeholder 0 and reports whether the size is new, so one look-up serves both
    // cases.
    const auto [it, added] = kept.pixels.try_emplace(points, 0);
    if (added)
        it->second = TextHeightToWindow(window, points, TEXT_UNITS_POINTS_TO_PIXELS);
    return it->second;
}

int64_t PresTruncClamped(double v, int64_t lo, int64_t hi)
{
    // Written as a negated >= so that not-a-number, which fails every comparison, also ends here.
    if (!(v >= double(lo)))
        return lo;
    // Must be >= and come before the cast: double(INT64_MAX) rounds up to 2^63, which int64_t
    // cannot hold. Within the range the cast drops the fraction, so -2.7 gives -2.
    if (v >= double(hi))
        return hi;
    return int64_t(v);
}
