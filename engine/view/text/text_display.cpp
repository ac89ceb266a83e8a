/*
 * Draws text objects and their selection marks through a window's view, and notes corners and
 * anchors in the window's vertex bitmap. A draw refreshes the rectangle when the text asks for it,
 * places the origin, settles the colours, writes the lines one by one and adds the marks last.
 * Colours come from the text itself or the caller's attributes, and a registered presentation
 * procedure can override both. Font, colours and background mode selected into the context are put
 * back before the function returns.
 */
#include "engine/kernel/graph_object.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/window_record.h"
#include "engine/view/text/text_internal.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "platform/bitblt.h"
#include "platform/dc.h"
#include "platform/system_colors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// Drawing coordinates of the marks stay well inside 16 bits.
constexpr int64_t kBitmapCoordinateLimit = 32701;

// True for a raster display only, which keeps printers and metafiles from touching the window's
// vertex bitmap.
bool isDisplay(HDC dc) { return GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY; }

// The context's text colour and background, changed only where they differ
// and put back the same way.
class TextColours {
public:
    TextColours(HDC dc, COLORREF text, int mode, std::optional<COLORREF> background) : dc_(dc)
    {
        oldText_ = GetTextColor(dc);
        // The context reports a colour in 24 bits, so the top byte is masked off before comparing;
        // otherwise equal colours could look different.
        if (oldText_ != (text & 0xFFFFFF)) {
            SetTextColor(dc, text);
            textSet_ = true;
        }
        oldMode_ = GetBkMode(dc);
        if (oldMode_ != mode) {
            SetBkMode(dc, mode);
            modeSet_ = true;
        }
        oldBackground_ = GetBkColor(dc);
        // Without a background value the context's background colour is left as it is.
        if (background && oldBackground_ != (*background & 0xFFFFFF)) {
            SetBkColor(dc, *background);
            backgroundSet_ = true;
        }
    }
    ~TextColours()
    {
        if (textSet_)
            SetTextColor(dc_, oldText_);
        if (modeSet_)
            SetBkMode(dc_, oldMode_);
        if (backgroundSet_)
            SetBkColor(dc_, oldBackground_);
    }
    // A copy would put the old colours back a second time, at the wrong moment.
    TextColours(const TextColours &) = delete;
    TextColours &operator=(const TextColours &) = delete;

private:
    HDC dc_;
    COLORREF oldText_ = 0, oldBackground_ = 0;
    int oldMode_ = 0;
    bool textSet_ = false, modeSet_ = false, backgroundSet_ = false;
};

} // namespace

int TextOpacityFromTransparency(int transparency)
{
    // Transparency is a percentage and the result an alpha: 0 gives 255, 50 gives 127 (127.5 cut
    // down) and 100 gives 0.
    const float v = 255.0f - float(transparency) * 0.01f * 255.0f;
    return int(truncToInt32(double(v))) & 0xFF;
}

void BitmapDraw(HDC dc, HBITMAP bitmap, int width, int height, int x, int y, DWORD rop)
{
    if (!dc || !bitmap)
        return;
    // A bitmap too far out is left out whole. With a width of 6, x = 32694 is drawn and x = 32695
    // is not, as 32695 + 6 reaches the limit. Widening to 64 bits first keeps the absolute value
    // of the lowest int from overflowing.
    if (std::llabs(int64_t(x)) + width >= kBitmapCoordinateLimit ||
        std::llabs(int64_t(y)) + height >= kBitmapCoordinateLimit)
        return;
    const HDC memory = CreateCompatibleDC(dc);
    // Selecting can fail, for example while the bitmap is selected in another context; then
    // nothing is copied.
    const HGDIOBJ old = SelectObject(memory, bitmap);
    if (old)
        BitBlt(dc, x, y, width, height, memory, 0, 0, rop);
    // The bitmap is taken out again before its context is deleted, so that it is free for the next
    // use.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void RectCornersToVertexBitmap(HWND window, HDC dc, const RECT *rect, int clear)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rect || !isDisplay(dc))
        return;
    const POINT corners[4] = {{rect->left, rect->top},
                              {rect->right, rect->top},
                              {rect->right, rect->bottom},
                              {rect->left, rect->bottom}};
    for (const POINT &c : corners) {
        if (clear)
            VertexBitmapClear(rec, c.x, c.y);
        else
            VertexBitmapMark(rec, c.x, c.y);
    }
}

void TextObjectDrawMarks(HWND window, HDC dc, OBJHANDLE text)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !dc || !rec->displayView)
        return;
    const char *p = TextObjectLock(rec->kernel, text);
    if (!p)
        return;
    const TextObjectData d = TextRecordLoad(p);
    RECT r{};
    PM_MapToWindowRect(rec->displayView, &d.bound, &r);
    RectCornersToVertexBitmap(window, dc, &r, 0);
    // The marks' places are taken in 64 bits: corners at the ends of the
    // window's range put them past it, where BitmapDraw leaves them out.
    const int64_t left = std::min(r.left, r.right), right = std::max(r.left, r.right);
    // Ordering the edges makes the squares lie inside the rectangle even when the view turns an
    // axis round.
    const int64_t top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
    const auto at = [](int64_t v) { return textobj::Clamp32(v); };
    constexpr int64_t kMark = SELECTION_MARK_SIZE;
    // For a monochrome bitmap the copy takes the colour of the 1 bits from the context's
    // background, so it is set for the marks and put back at the end.
    const COLORREF oldBackground = SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    const HBITMAP square = MarkerBitmap(MARKER_FULL_SQUARE);
    const bool unrotated = d.rotation == 0;
    // An unrotated text has its anchor (and the cross) on a corner for some
    // alignments: that corner keeps only the cross.
    if (!(unrotated && !(d.flags & TEXT_ALIGN_MASK)))
        BitmapDraw(dc, square, SELECTION_MARK_SIZE, SELECTION_MARK_SIZE, at(left), at(top), SRCINVERT);
    BitmapDraw(dc, square, SELECTION_MARK_SIZE, SELECTION_MARK_SIZE, at(right - kMark), at(top), SRCINVERT);
    // Right and bottom alignment puts the anchor on this corner. The marks are drawn by inversion,
    // so a square and a cross on the same pixels would cancel each other in part.
    if (!(unrotated && (d.flags & TEXT_ALIGN_RIGHT) && (d.flags & TEXT_ALIGN_BOTTOM)))
        BitmapDraw(dc, square, SELECTION_MARK_SIZE, SELECTION_MARK_SIZE, at(right - kMark),
                   at(bottom - kMark), SRCINVERT);
    BitmapDraw(dc, square, SELECTION_MARK_SIZE, SELECTION_MARK_SIZE, at(left), at(bottom - kMark), SRCINVERT);
    const MAP_COORDPT anchor{d.anchorX, d.anchorY};
    POINT a{};
    PM_MapToWindow(rec->displayView, &anchor, &a, 1);
    // The cross starts three pixels left of and above the anchor, to lie around it.
    BitmapDraw(dc, MarkerBitmap(MARKER_CROSS), SELECTION_MARK_SIZE, SELECTION_MARK_SIZE, at(int64_t(a.x) - 3),
               at(int64_t(a.y) - 3), SRCINVERT);
    SetBkColor(dc, oldBackground);
}

namespace {

// Null until a procedure is registered. It is atomic so that it can be set while another thread
// draws.
std::atomic<ObjectStyleProc> presentationStyle{nullptr};

} // namespace

void TextSetPresentationStyleProc(ObjectStyleProc proc) { presentationStyle = proc; }

ObjectStyleProc TextPresentationStyleProc() { return presentationStyle.load(); }

int TextObjectDisplay(HWND window, HDC dc, OBJHANDLE text, uint16_t mode, GraphDispl *attributes,
                      int transparency)
{
    _WNDRES *rec = GetWndRes(window);
    if (!dc || !rec || !rec->displayView)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    const char *p = TextObjectLock(kernel, text);
    if (!p)
        return 0;
    // Measuring on this very context may change the record and move it, so it is locked again and
    // its data are read only afterwards.
    if (TextRecordLoad(p).flags & TEXT_LOCK_SCREEN) {
        TextObjectRecalcRectOnDC(window, dc, text);
        if (!(p = TextObjectLock(kernel, text)))
            return 0;
    }
    const TextObjectData d = TextRecordLoad(p);
    const HFONT font = TextObjectFontGet(window, p);
    if (!font)
        return 0;
    const HGDIOBJ oldFont = SelectObject(dc, font);

    // The text starts at the anchor plus its offset; adding in 64 bits and clamping keeps a far
    // anchor from wrapping round.
    const MAP_COORDPT origin{textobj::Clamp32(int64_t(d.anchorX) + d.offsetX),
                             textobj::Clamp32(int64_t(d.anchorY) + d.offsetY)};
    POINT p0{};
    PM_MapToWindow(rec->displayView, &origin, &p0, 1);

    // Without attributes the text is black on no fill; a fill colour of 0xFFFFFFFF means none.
    GraphDispl a{};
    a.fillColor = 0xFFFFFFFFu;
    if (attributes)
        a = *attributes;
    COLORREF textColor;
    int bkMode;
    std::optional<COLORREF> background;
    // Mode 0 takes the caller's line and fill colours. Mode 1 is the text's own colour with no
    // background, other modes put it on the system's info colour. A nonzero answer to the
    // selectable message brings the line colour back in place of the own colour.
    if (d.colorMode != 0) {
        textColor = d.ownColor;
        if (SendOBJectMessage(kernel, text, text, 0, GRM_GETSELECTABLE, 0, 0) != 0)
            textColor = a.lineColor;
        bkMode = d.colorMode == 1 ? TRANSPARENT : OPAQUE;
        if (d.colorMode != 1)
            background = GetSysColor(COLOR_INFOBK);
    } else {
        textColor = a.lineColor;
        background = a.fillColor;
        bkMode = a.fillColor != 0xFFFFFFFFu ? OPAQUE : TRANSPARENT;
    }
    // The procedure is read once into a local, so the one tested is the one called. When it
    // answers nonzero its line colour wins and the background is not painted.
    if (const ObjectStyleProc style = TextPresentationStyleProc(); style && style(kernel, text, &a)) {
        textColor = a.lineColor;
        bkMode = TRANSPARENT;
    }
    // The caller gets back the record with whatever the presentation procedure changed in it.
    if (attributes)
        *attributes = a;

    {
        // Lives only to the end of this block, so the colours are back before the marks are drawn.
        const TextColours colours(dc, textColor, bkMode, background);
        LOGFONTA lf{};
        GetObjectA(font, sizeof lf, &lf);
        const std::string_view all = textobj::RecordText(p);
        const int64_t n = TextObjectLineCount(p);
        const double total = double(int64_t(lf.lfHeight) * n);
        // The rotation is in tenths of a degree. Each line is moved at right angles to the writing
        // direction: with a height of 20, three lines and a rotation of 300, total is 60 and the
        // second line starts 9 pixels to the right and 17 down.
        const double degrees = d.rotation * 0.1;
        double sx = 0, sy = total;
        if (degrees != 0) {
            sx = std::sin(degrees * 3.14 / 180) * total;
            sy = std::cos(degrees * 3.14 / 180) * total;
        }
        const int alpha = TextOpacityFromTransparency(transparency);
        size_t start = 0;
        // An empty text has no lines, so the divisions by n are not reached.
        for (int64_t i = 0; i < n; ++i) {
            size_t end = std::min(all.find('\n', start), all.size());
            std::string_view line = all.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // Held at the end of the text, so a final line feed yields an empty last line instead
            // of a start beyond it.
            start = std::min(end + 1, all.size());
            const int x = textobj::Clamp32(p0.x + int64_t(truncToInt32(double(i) * sx / double(n))));
            const int y = textobj::Clamp32(p0.y + int64_t(truncToInt32(double(i) * sy / double(n))));
            if (transparency <= 0)
                TextOutA(dc, x, y, line.data(), int(line.size()));
            else
                DrawTranslucentRotatedText(dc, x, y, line, textColor, alpha, degrees);
        }
    }
    SelectObject(dc, oldFont);

    // Printers get no marks. The vertex noted is the anchor without the offset, the same point the
    // cross shows.
    if ((mode & TEXT_DISPLAY_MARKS) && GetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER) {
        TextObjectDrawMarks(window, dc, text);
        const MAP_COORDPT anchor{d.anchorX, d.anchorY};
        POINT w{};
        PM_MapToWindow(rec->displayView, &anchor, &w, 1);
        VertexBitmapMark(rec, w.x, w.y);
    }
    return 1;
}
