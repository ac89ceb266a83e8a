#include "engine/presentation/pres_texts.h"

#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/kernel/graph_object.h"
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
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/gdi_objects.h"
#include "platform/wait_cursor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// The display mode bit that leaves the drawn rectangle unstored.
constexpr uint16_t kKeepBound = 0x1000;

int columnsUsed(OBJectKernel *kernel, OBJHANDLE descr)
{
    return std::clamp(C_Count(kernel, descr), 0, kTextsMaxColumns);
}

std::string cut(const char *text)
{
    return std::string(text ? text : "", text ? strnlen(text, kTextsMaxText) : 0);
}

// The lines of a descriptor's block: each column's font, pixel height and
// colour. The fonts are made here and kept by their description from block
// to block (a few dozen at the most), and let go only while lines are set
// up, so that no other drawing takes them away between measuring a block
// and drawing it, and a pass that turns from one text presentation to
// another and back makes no font again.
class TextsLines {
public:
    struct Line {
        int column;
        HFONT font;
        int height; // pixels, 0 or more
        COLORREF colour;
    };
    TextsLines() = default;
    TextsLines(const TextsLines &) = delete;
    TextsLines &operator=(const TextsLines &) = delete;
    ~TextsLines() { dropFonts(); }

    // Starts the lines of another block.
    void Clear()
    {
        lines_.clear();
        if (fonts_.size() > kKeptFonts)
            dropFonts();
    }
    // A column's line in the font (its height in pixels).
    void Add(int column, const LOGFONTA &font, COLORREF colour)
    {
        LOGFONTA key = font;
        const size_t n = strnlen(key.lfFaceName, LF_FACESIZE);
        std::memset(key.lfFaceName + n, 0, LF_FACESIZE - n);
        HFONT made = 0;
        for (const auto &[description, kept] : fonts_)
            if (std::memcmp(&description, &key, sizeof key) == 0) {
                made = kept;
                break;
            }
        if (!made && (made = CreateFontIndirectA(&key)) != 0)
            fonts_.emplace_back(key, made);
        // A height below zero asks for the characters without their
        // leading; the line is drawn as high downward all the same.
        if (made)
            lines_.push_back(Line{column, made, std::abs(int(font.lfHeight)), colour});
    }
    std::vector<Line>::const_iterator begin() const { return lines_.begin(); }
    std::vector<Line>::const_iterator end() const { return lines_.end(); }

private:
    static constexpr size_t kKeptFonts = 32;
    void dropFonts()
    {
        lines_.clear();
        for (const auto &entry : fonts_)
            DeleteObject(entry.second);
        fonts_.clear();
    }
    std::vector<Line> lines_;
    std::vector<std::pair<LOGFONTA, HFONT>> fonts_;
};

// The widths of a line's texts in its font, by text.
struct TextsWidthHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextsWidths = std::unordered_map<std::string, int, TextsWidthHash, std::equal_to<>>;

// Writes the list behind the anchor, growing the data space when it no
// longer fits (never shrinking) and clearing what follows.
void writeTexts(OBJectKernel *kernel, OBJHANDLE present, const std::vector<std::string> &texts)
{
    std::string bytes;
    for (const std::string &t : texts) {
        bytes += t.substr(0, kTextsMaxText);
        bytes += '\0';
    }
    const uint32_t need = uint32_t(kTextsPresentListOffset + bytes.size());
    uint32_t have = DataSpaceSize(kernel, present);
    if (have < need) {
        if (!ReSizeOBJect(kernel, present, int32_t(need - have)))
            return;
        have = DataSpaceSize(kernel, present);
    }
    bytes.resize(have - kTextsPresentListOffset, '\0');
    PresDataWrite(kernel, present, CLASS_PRESENT, kTextsPresentListOffset, bytes.data(), bytes.size());
}

// The usable rows of one column as places; false when its lists cannot be
// read.
bool columnPlaces(HWND window, OBJHANDLE descr, int c, bool geocoding, const std::vector<MAP_COORDPT> &points,
                  bool create, std::vector<PresPlace> *places)
{
    const OBJHANDLE column = C_GetNth(PresKernelOf(window), descr, c);
    if (!geocoding)
        return PresReadKeyPlaces(window, column, create, nullptr, places);
    std::vector<PresXYRow> rows;
    if (!PresReadXYRows(window, column, &rows))
        return false;
    *places = PresXYPlaces(rows, points, nullptr);
    return true;
}

// The geographic points of the first column in map coordinates.
bool geoPoints(HWND window, OBJHANDLE descr, std::vector<MAP_COORDPT> *points)
{
    OBJectKernel *kernel = PresKernelOf(window);
    std::vector<PresXYRow> rows;
    if (!PresReadXYRows(window, C_GetNth(kernel, descr, 0), &rows))
        return false;
    *points = PresGeoPoints(window, rows, TextsSchemeName(kernel, descr));
    return true;
}

void walk(HWND window, OBJHANDLE descr, bool create)
{
    OBJectKernel *kernel = PresKernelOf(window);
    TextsBlock b;
    if (!kernel || C_Count(kernel, descr) == 0 || !PresBlockRead(kernel, descr, PRES_TEXT, &b))
        return;
    const WaitCursor wait;
    const bool geocoding = (b.flags & TEXTS_GEOCODING) != 0;
    std::vector<MAP_COORDPT> points;
    if (geocoding && !geoPoints(window, descr, &points))
        return;
    for (int c = 0; c < columnsUsed(kernel, descr); ++c) {
        std::vector<PresPlace> places;
        if (!columnPlaces(window, descr, c, geocoding, points, create, &places)) {
            if (create)
                return;
            continue;
        }
        for (const PresPlace &place : places) {
            const OBJHANDLE p = PresAnchoredPresent(window, descr, place.object, place.anchor, create);
            if (!p)
                continue;
            if (create) {
                PresTextAppend(kernel, p, place.value.c_str(), c);
            } else if (PresTextCompare(kernel, p, place.value.c_str(), c) != 0) {
                PresTextSet(kernel, p, place.value.c_str(), c);
                PresMarkChanged(kernel, p);
            }
        }
    }
    if (!create)
        PresInvalidateChanged(window, descr);
}

} // namespace

size_t PresTextViews(OBJectKernel *kernel, OBJHANDLE present, std::string *bytes, TextsViews *texts)
{
    const uint32_t size = DataSpaceSize(kernel, present);
    if (GetOBJectClassID(kernel, present) != CLASS_PRESENT || size <= kTextsPresentListOffset)
        return 0;
    bytes->resize(size - kTextsPresentListOffset);
    if (!PresDataRead(kernel, present, CLASS_PRESENT, kTextsPresentListOffset, bytes->data(), bytes->size()))
        return 0;
    // Texts up to the last one ended within the data space; at most one per
    // column of a text presentation.
    const std::string_view all(*bytes);
    size_t n = 0, at = 0;
    while (at < all.size() && n < texts->size()) {
        const size_t end = all.find('\0', at);
        if (end == std::string_view::npos)
            break;
        (*texts)[n++] = all.substr(at, std::min(end - at, kTextsMaxText));
        at = end + 1;
    }
    // Trailing empty texts are the cleared room behind the list.
    while (n > 0 && (*texts)[n - 1].empty())
        --n;
    return n;
}

std::vector<std::string> PresTextsRead(OBJectKernel *kernel, OBJHANDLE present)
{
    std::string bytes;
    TextsViews views;
    const size_t n = PresTextViews(kernel, present, &bytes, &views);
    return std::vector<std::string>(views.begin(), views.begin() + std::ptrdiff_t(n));
}

std::string TextsSchemeName(OBJectKernel *kernel, OBJHANDLE descr)
{
    return PresSchemeName(kernel, descr, PRES_TEXT, sizeof(TextsBlock));
}

bool TextsSchemeNameSet(OBJectKernel *kernel, OBJHANDLE descr, const std::string &name)
{
    return PresSchemeNameSet(kernel, descr, PRES_TEXT, sizeof(TextsBlock), name);
}

bool TextsColumnFontRead(OBJectKernel *kernel, OBJHANDLE column, TextsColumnFont *out)
{
    if (!PresDataRead(kernel, column, CLASS_PRESDESCRCOL, 0, out, sizeof *out))
        return false;
    out->font.lfFaceName[LF_FACESIZE - 1] = 0;
    return true;
}

bool TextsColumnFontWrite(OBJectKernel *kernel, OBJHANDLE column, const TextsColumnFont &in)
{
    // The column of a presentation the user deleted (kept hidden for its
    // undo) takes no write.
    if (!IsOBJectInDocument(kernel, column))
        return false;
    return PresDataWrite(kernel, column, CLASS_PRESDESCRCOL, 0, &in, sizeof in);
}

TextsLayout TextsLineLayout(int alignment, int anchorX, int width)
{
    switch (alignment) {
    case TEXTS_CENTRE:
        return {anchorX, TA_CENTER};
    case TEXTS_RIGHT:
        return {PresClampCoord(int64_t(anchorX) + width / 2), TA_RIGHT};
    default:
        return {PresClampCoord(int64_t(anchorX) - width / 2), TA_LEFT};
    }
}

extern "C" {

void PresTextGet(OBJectKernel *kernel, OBJHANDLE present, char *text, int32_t index)
{
    if (!text)
        return;
    text[0] = 0;
    std::string bytes;
    TextsViews texts;
    const size_t n = PresTextViews(kernel, present, &bytes, &texts);
    if (index >= 0 && size_t(index) < n) {
        const std::string_view held = texts[size_t(index)];
        std::memcpy(text, held.data(), held.size());
        text[held.size()] = 0;
    }
}

void PresTextAppend(OBJectKernel *kernel, OBJHANDLE present, const char *text, int32_t index)
{
    if (index < 0 || index >= kTextsMaxColumns || GetOBJectClassID(kernel, present) != CLASS_PRESENT)
        return;
    std::vector<std::string> texts = PresTextsRead(kernel, present);
    if (texts.size() <= size_t(index))
        texts.resize(size_t(index) + 1);
    texts[size_t(index)] = cut(text);
    writeTexts(kernel, present, texts);
}

void PresTextSet(OBJectKernel *kernel, OBJHANDLE present, const char *text, int32_t index)
{
    const int n = columnsUsed(kernel, GetPresFromPresent(kernel, present));
    if (index < 0 || index >= n)
        return;
    std::vector<std::string> texts = PresTextsRead(kernel, present);
    texts.resize(size_t(n));
    texts[size_t(index)] = cut(text);
    writeTexts(kernel, present, texts);
}

int PresTextCompare(OBJectKernel *kernel, OBJHANDLE present, const char *text, int32_t index)
{
    char held[kTextsMaxText + 1];
    PresTextGet(kernel, present, held, index);
    return std::strncmp(held, text ? text : "", kTextsMaxText);
}

void TextPresDefault(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    TextsBlock b;
    if (!PresBlockRead(kernel, descr, PRES_TEXT, &b))
        return;
    int32_t flags = 0;
    PresSettingDword(window, "Text - Flag", &flags);
    b.flags = uint16_t(flags);
    PresBlockWrite(kernel, descr, PRES_TEXT, b);
    std::string face = "Arial";
    int32_t colour = 0, size = 12, style = 0;
    for (int k = 0; k < columnsUsed(kernel, descr); ++k) {
        const OBJHANDLE column = C_GetNth(kernel, descr, k);
        const uint32_t have = DataSpaceSize(kernel, column);
        if (have < sizeof(TextsColumnFont) &&
            !ReSizeOBJect(kernel, column, int32_t(sizeof(TextsColumnFont) - have)))
            continue;
        const std::string n = std::to_string(k + 1);
        PresSettingText(window, ("Text - FaceName" + n).c_str(), &face);
        PresSettingDword(window, ("Text - TextColor" + n).c_str(), &colour);
        PresSettingDword(window, ("Text - TextSize" + n).c_str(), &size);
        PresSettingDword(window, ("Text - TextStyle" + n).c_str(), &style);
        TextsColumnFont f{};
        f.font.lfHeight = size;
        f.font.lfWeight = (style & 2) ? FW_BOLD : 0;
        f.font.lfItalic = (style & 4) ? 255 : 0;
        std::memcpy(f.font.lfFaceName, face.data(), std::min(face.size(), size_t(LF_FACESIZE - 1)));
        f.colour = COLORREF(colour);
        TextsColumnFontWrite(kernel, column, f);
    }
}

int TextWizard(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    TextsBlock b;
    if (!PresBlockRead(kernel, descr, PRES_TEXT, &b))
        return WIZ_CANCEL;
    std::string scheme = TextsSchemeName(kernel, descr);
    int result;
    do
        result = TextPageRun(window, descr, &scheme);
    while (result == 0);
    if (result != WIZ_FINISH)
        return result;
    bool kept = true;
    if (!scheme.empty()) {
        TextsSchemeNameSet(kernel, descr, scheme);
        kept = PresSettingTextSet(window, "LastProjectionScheme", scheme);
    }
    PresBlockRead(kernel, descr, PRES_TEXT, &b);
    kept = PresSettingDwordSet(window, "Text - Flag", b.flags) && kept;
    for (int k = 0; k < columnsUsed(kernel, descr); ++k) {
        TextsColumnFont f;
        if (!TextsColumnFontRead(kernel, C_GetNth(kernel, descr, k), &f))
            continue;
        const std::string n = std::to_string(k + 1);
        kept = PresSettingTextSet(window, ("Text - FaceName" + n).c_str(), f.font.lfFaceName) && kept;
        kept = PresSettingDwordSet(window, ("Text - TextColor" + n).c_str(), int32_t(f.colour)) && kept;
        kept = PresSettingDwordSet(window, ("Text - TextSize" + n).c_str(), f.font.lfHeight) && kept;
        kept = PresSettingDwordSet(window, ("Text - TextStyle" + n).c_str(),
                                   (f.font.lfWeight == FW_BOLD ? 2 : 0) + (f.font.lfItalic ? 4 : 0)) &&
               kept;
    }
    TellIfSettingsNotKept(kept, window, "Presentation Wizard - Text");
    return result;
}

void MakeTexts(HWND window, OBJHANDLE descr) { walk(window, descr, true); }

void ActualizeTexts(HWND window, OBJHANDLE descr) { walk(window, descr, false); }

void PresTextDisplay(HWND window, HDC dc, OBJHANDLE present, uint16_t mode)
{
    const _WNDRES *rec = GetWndRes(window);
    OBJectKernel *kernel = rec ? rec->kernel : nullptr;
    const PresentationManager *view = rec ? rec->displayView : nullptr;
    MAP_COORDPT anchor{};
    const OBJHANDLE descr = GetPresFromPresent(kernel, present);
    if (!kernel || !view || !dc || !present ||
        !PresDataRead(kernel, present, CLASS_PRESENT, 0, &anchor, sizeof anchor))
        return;
    // The descriptor's block and its columns' fonts (those with a height on
    // the window), kept for the rest of a display pass; the text bytes read
    // into one buffer that keeps its room from object to object.
    // The widths of the texts measured in each line's font are kept with
    // them: blocks of a presentation often repeat their texts.
    thread_local struct Look {
        PresPassKey key;
        TextsBlock block{};
        TextsLines lines;
        std::vector<TextsWidths> widths; // by line
        std::string bytes;
    } look;
    if (look.key.Stale(window, descr)) {
        look.widths.clear();
        if (!PresBlockRead(kernel, descr, PRES_TEXT, &look.block))
            return;
        look.lines.Clear();
        const int n = columnsUsed(kernel, descr);
        for (int k = 0; k < n; ++k) {
            TextsColumnFont f;
            if (!TextsColumnFontRead(kernel, C_GetNth(kernel, descr, k), &f))
                continue;
            LOGFONTA lf = f.font;
            // A line is as high as its font is drawn, at most the largest
            // font there is (a script may set two thousand million points):
            // a block of the height asked for spread its lines that far
            // apart and took a rectangle over the whole map.
            lf.lfHeight =
                std::clamp(PresPointsToPixels(window, f.font.lfHeight), -kFontPixelsMax, kFontPixelsMax);
            lf.lfCharSet = DEFAULT_CHARSET;
            if (lf.lfHeight != 0)
                look.lines.Add(k, lf, f.colour);
        }
        look.widths.resize(size_t(std::distance(look.lines.begin(), look.lines.end())));
        look.key.Keep(window, descr);
    }
    const TextsBlock &b = look.block;
    TextsViews texts;
    const size_t count = PresTextViews(kernel, present, &look.bytes, &texts);
    POINT at{};
    PM_MapToWindow(view, &anchor, &at, 1);
    // A line's font stays selected for the lines after it (columns often
    // share one); the context's own comes back once they are drawn.
    HGDIOBJ oldFont = 0, current = 0;
    bool selected = false;
    const auto use = [&](HFONT font) {
        if (selected && font == current)
            return;
        const HGDIOBJ was = SelectObject(dc, font);
        if (!std::exchange(selected, true))
            oldFont = was;
        current = font;
    };
    int width = 0, height = 0;
    size_t index = 0;
    for (const TextsLines::Line &line : look.lines) {
        const std::string_view text = size_t(line.column) < count ? texts[size_t(line.column)] : "";
        TextsWidths &widths = look.widths[index++];
        auto it = widths.find(text);
        if (it == widths.end()) {
            use(line.font);
            SIZE extent{};
            GetTextExtentPoint32A(dc, text.data(), int(text.size()), &extent);
            it = widths.emplace(std::string(text), int(extent.cx)).first;
        }
        width = std::max(width, it->second);
        height = int(std::min<int64_t>(int64_t(height) + line.height, INT32_MAX));
    }
    if (width == 0) {
        PresentRecord r;
        if (PresentRead(kernel, present, &r)) {
            const MAP_COORDPT corners[2] = {{r.bound[0], r.bound[1]}, {r.bound[2], r.bound[3]}};
            POINT w[2];
            PM_MapToWindow(view, corners, w, 2);
            width = PresClampCoord(std::abs(int64_t(w[1].x) - w[0].x));
        }
    }
    const TextsLayout layout = TextsLineLayout(TextsAlignment(b.flags), at.x, width);
    const UINT oldAlign = SetTextAlign(dc, layout.align | TA_TOP);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // Lines of one colour set it once.
    const COLORREF oldColour = GetTextColor(dc);
    COLORREF colour = oldColour;
    int64_t y = int64_t(at.y) - height / 2;
    for (const TextsLines::Line &line : look.lines) {
        const std::string_view text = size_t(line.column) < count ? texts[size_t(line.column)] : "";
        use(line.font);
        if (line.colour != colour) {
            SetTextColor(dc, line.colour);
            colour = line.colour;
        }
        TextOutA(dc, layout.x, PresClampCoord(y), text.data(), int(text.size()));
        y += line.height;
    }
    if (selected)
        SelectObject(dc, oldFont);
    if (colour != oldColour)
        SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SetTextAlign(dc, oldAlign);
    if (!(mode & kKeepBound)) {
        const int64_t left = int64_t(at.x) - width / 2, top = int64_t(at.y) - height / 2;
        const POINT corners[2] = {{PresClampCoord(left), PresClampCoord(top)},
                                  {PresClampCoord(left + width), PresClampCoord(top + height)}};
        MAP_COORDPT mapped[2];
        PM_WindowToMap(view, corners, mapped, 2);
        const MAP_COORDRECT bound{std::min(mapped[0].x, mapped[1].x), std::min(mapped[0].y, mapped[1].y),
                                  std::max(mapped[0].x, mapped[1].x), std::max(mapped[0].y, mapped[1].y)};
        PresStoreBound(window, present, bound);
    }
    if (mode & TEXT_DISPLAY_MARKS)
        PresSelectionMarks(window, dc, present);
}

} // extern "C"
