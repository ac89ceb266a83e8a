#include "platform/font_object.h"
#include "platform/symbol_font.h"

#include "platform/dc.h"
#include "platform/dib_bits.h"
#include "platform/text_codec.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace gdi {

namespace {

// Qt renders a glyph bitmap per size: a height far beyond any screen would
// only cost memory.
constexpr int kMaxPixelSize = kFontPixelsMax;
constexpr int kDefaultCellHeight = 16;

} // namespace

QString FaceText(const LOGFONTA &lf, std::string_view text)
{
    return DecodeFontText(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)), text);
}

QFont ToQFont(const LOGFONTA &lf)
{
    const QString face = DrawingFamily(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
    QFont f(face);
    f.setStyleStrategy(QFont::NoAntialias);
    f.setWeight(lf.lfWeight <= 0 ? QFont::Normal : QFont::Weight(std::clamp<LONG>(lf.lfWeight, 1, 1000)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    const int64_t height = lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight;
    if (height < 0) {
        f.setPixelSize(int(std::min<int64_t>(-height, kMaxPixelSize)));
    } else {
        // A cell height: scale the character height so that ascent plus
        // descent come out at the height asked for.
        const int cell = int(std::min<int64_t>(height, kMaxPixelSize));
        f.setPixelSize(cell);
        const int measured = QFontMetrics(f).height();
        if (measured > 0)
            f.setPixelSize(std::max(1, int(std::lround(double(cell) * cell / measured))));
    }
    if (lf.lfWidth > 0) {
        const int average = QFontMetrics(f).averageCharWidth();
        if (average > 0)
            f.setStretch(std::clamp(int(std::lround(lf.lfWidth * 100.0 / average)), 1, 4000));
    }
    return f;
}

} // namespace gdi

namespace {

// Wingdings codes and their Unicode characters, ascending by code.
struct WingdingsCode {
    BYTE code;
    char32_t unicode;
};
constexpr WingdingsCode kWingdings[] = {
    {0x52, 0x263C}, {0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x75, 0x25C6}, {0x76, 0x2756}, {0x80, 0x24EA},
    {0x81, 0x2460}, {0x82, 0x2461}, {0x83, 0x2462}, {0x84, 0x2463}, {0x85, 0x2464}, {0x86, 0x2465},
    {0x87, 0x2466}, {0x88, 0x2467}, {0x89, 0x2468}, {0x8B, 0x24FF}, {0x8C, 0x2776}, {0x8D, 0x2777},
    {0x8E, 0x2778}, {0x8F, 0x2779}, {0x90, 0x277A}, {0x91, 0x277B}, {0x92, 0x277C}, {0x93, 0x277D},
    {0x94, 0x277E}, {0xA1, 0x25CB}, {0xA4, 0x25C9}, {0xA8, 0x25FB}, {0xAB, 0x2605}, {0xAC, 0x2736},
    {0xAD, 0x2734}, {0xAE, 0x2739}, {0xB0, 0x2BD0}, {0xB1, 0x2316}, {0xB2, 0x27E1}, {0xB3, 0x2311},
    {0xB4, 0x2BD1}, {0xB5, 0x272A}, {0xEF, 0x21E6}, {0xF0, 0x21E8}, {0xF1, 0x21E7}, {0xF2, 0x21E9},
    {0xF3, 0x2B04}, {0xF4, 0x21F3}, {0xF5, 0x2B00}, {0xF6, 0x2B01}, {0xF7, 0x2B03}, {0xF8, 0x2B02},
    {0xFD, 0x2612}, {0xFE, 0x2611},
};

const gdi::Font *selectedFont(const gdi::DeviceContext *dc)
{
    return gdi::FindAs<gdi::Font>(dc->font, gdi::Kind::Font);
}

bool hasTarget(const gdi::DeviceContext *dc) { return dc->target && !dc->target->isNull(); }

// A painter on the context's target that keeps to its clip region: the
// region's runs, rows of equal runs joined into one band.
void keepToClip(gdi::DeviceContext *dc, QPainter &painter)
{
    if (!dc->clipShape || !dc->Begin() || !dc->clip)
        return;
    const auto &rows = dc->clip->rows;
    QList<QRect> rects;
    for (size_t y = 0; y < rows.size();) {
        size_t end = y + 1;
        while (end < rows.size() && rows[end] == rows[y])
            ++end;
        for (const auto &[xa, xb] : rows[y])
            rects.push_back(QRect(xa, int(y), xb - xa, int(end - y)));
        y = end;
    }
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    painter.setClipRegion(region);
}

QColor toColor(COLORREF c, int alpha = 255)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
}

void preparePainter(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
}

// Fonts and measured texts, kept per thread: a map draws the same few fonts
// and short texts over and over, and making a Qt font, measuring and
// shaping a text cost far more than drawing it. A QFont caches its engine
// data as it is used, so the entries are not shared between threads.
class TextCache {
public:
    struct Metrics {
        int ascent = 0, height = 0, pixelSize = 0;
    };
    // Where a text's glyphs set pixels, relative to its cell's top-left
    // corner: runs of a row.
    struct Span {
        int y, x0, x1; // x0 <= x < x1
    };
    struct Run {
        int width = 0;
        bool traced = false; // spans made
        std::vector<Span> spans;
    };

    QFont Font(const LOGFONTA &lf, Metrics *metrics)
    {
        const FontEntry &e = entry(lf);
        if (metrics)
            *metrics = e.metrics;
        return e.font;
    }
    Metrics MetricsOf(const LOGFONTA &lf) { return entry(lf).metrics; }

    // The advance of a text given in the font's 8-bit code; with trace, also
    // its spans when the font is small enough to trace (else traced stays
    // false). Runs are kept by the font and the text's bytes, so a text met
    // before is neither decoded nor measured again. Good until the next
    // call.
    const Run &Text(const LOGFONTA &lf, std::string_view bytes, bool trace)
    {
        FontEntry &e = entry(lf);
        auto it = e.runs.find(bytes);
        if (it == e.runs.end()) {
            if (runCount_ >= kMaxRuns)
                clearRuns();
            Run r;
            r.width = QFontMetrics(e.font).horizontalAdvance(gdi::FaceText(lf, bytes));
            it = e.runs.emplace(std::string(bytes), std::move(r)).first;
            ++runCount_;
        }
        Run &r = it->second;
        // Each byte decodes to one UTF-16 unit (the symbol face's characters
        // all lie in the basic plane).
        if (trace && !r.traced && e.metrics.pixelSize > 0 && e.metrics.pixelSize <= kMaxTracedPixels &&
            bytes.size() <= kMaxTracedLength) {
            r.spans = spansOf(e.font, e.metrics, gdi::FaceText(lf, bytes), r.width);
            r.traced = true;
        }
        return r;
    }

private:
    static constexpr size_t kMaxFonts = 256, kMaxRuns = 8192;
    static constexpr int kMaxTracedPixels = 256;
    static constexpr size_t kMaxTracedLength = 512;

    // Fonts and texts looked up by their bytes without making a key string.
    struct BytesHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct FontEntry {
        QFont font;
        Metrics metrics;
        std::unordered_map<std::string, Run, BytesHash, std::equal_to<>> runs;
    };

    // The description with its face's name cleared past its end.
    static LOGFONTA normalised(const LOGFONTA &lf)
    {
        LOGFONTA k = lf;
        const size_t n = strnlen(k.lfFaceName, LF_FACESIZE);
        std::memset(k.lfFaceName + n, 0, LF_FACESIZE - n);
        return k;
    }
    // Whether a description asks for the font of a normalised one: the same
    // fields and the same face up to its end.
    static bool sameFont(const LOGFONTA &lf, const LOGFONTA &normal)
    {
        if (std::memcmp(&lf, &normal, offsetof(LOGFONTA, lfFaceName)) != 0)
            return false;
        for (size_t i = 0; i < LF_FACESIZE; ++i) {
            if (lf.lfFaceName[i] != normal.lfFaceName[i])
                return false;
            if (!lf.lfFaceName[i])
                break;
        }
        return true;
    }
    void clearRuns()
    {
        for (auto &[key, e] : fonts_)
            e.runs.clear();
        runCount_ = 0;
    }

    // The font of the description: the last few asked for answer without a
    // look-up, as a block of lines in alternating fonts asks for them.
    FontEntry &entry(const LOGFONTA &lf)
    {
        for (const Recent &r : recent_)
            if (r.entry && sameFont(lf, r.description))
                return *r.entry;
        const LOGFONTA k = normalised(lf);
        const std::string_view key(reinterpret_cast<const char *>(&k), sizeof k);
        auto it = fonts_.find(key);
        if (it == fonts_.end()) {
            if (fonts_.size() >= kMaxFonts) {
                fonts_.clear();
                runCount_ = 0;
                recent_ = {};
            }
            FontEntry e;
            e.font = gdi::ToQFont(lf);
            const QFontMetrics m(e.font);
            e.metrics = Metrics{m.ascent(), m.height(), e.font.pixelSize()};
            it = fonts_.emplace(std::string(key), std::move(e)).first;
        }
        // Elements of the map stay where they are until it is cleared.
        Recent &slot = recent_[nextRecent_];
        nextRecent_ = (nextRecent_ + 1) % recent_.size();
        slot.entry = &it->second;
        slot.description = k;
        return *slot.entry;
    }

    // Draws the text once, as the painter draws it on a context (one-bit
    // glyphs, no antialiasing), with room around its cell for glyphs that
    // reach out of it, and keeps the pixels it set.
    static std::vector<Span> spansOf(const QFont &font, const Metrics &m, const QString &text, int width)
    {
        const int pad = m.pixelSize + 2;
        QImage image(std::max(width, 0) + 2 * pad, m.height + 2 * pad, QImage::Format_ARGB32);
        image.fill(0);
        {
            QPainter painter(&image);
            preparePainter(painter);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(pad, pad + m.ascent), text);
        }
        std::vector<Span> spans;
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const uint32_t *>(image.constScanLine(y));
            for (int x = 0; x < image.width();) {
                if (!(row[x] >> 24)) {
                    ++x;
                    continue;
                }
                const int x0 = x;
                while (x < image.width() && (row[x] >> 24))
                    ++x;
                spans.push_back(Span{y - pad, x0 - pad, x - pad});
            }
        }
        return spans;
    }

    std::unordered_map<std::string, FontEntry, BytesHash, std::equal_to<>> fonts_;
    size_t runCount_ = 0;
    struct Recent {
        FontEntry *entry = nullptr;
        LOGFONTA description{};
    };
    std::array<Recent, 4> recent_{};
    size_t nextRecent_ = 0;
};

TextCache &textCache()
{
    thread_local TextCache cache;
    return cache;
}

// Sets the pixels of a traced text whose cell's top-left corner is at
// (x, y), in the colour, within the clip rectangle (right and bottom
// excluded) and the image.
void putSpans(gdi::DeviceContext *dc, const std::vector<TextCache::Span> &spans, int64_t x, int64_t y,
              COLORREF colour, const QRect &clip)
{
    // As the painter takes a COLORREF (toColor): its low three bytes.
    const uint32_t pixel = gdi::ToPixel(colour & 0xFFFFFF);
    const int64_t left = std::max<int64_t>(clip.left(), 0),
                  right = std::min<int64_t>(clip.right() + 1, dc->width);
    const int64_t top = std::max<int64_t>(clip.top(), 0),
                  bottom = std::min<int64_t>(clip.bottom() + 1, dc->height);
    for (const TextCache::Span &s : spans) {
        const int64_t row = y + s.y;
        if (row < top || row >= bottom)
            continue;
        const int64_t from = std::max(x + s.x0, left), to = std::min(x + s.x1, right);
        if (from >= to)
            continue;
        uint32_t *line = dc->Row(int(row));
        dc->ForVisible(int(row), int(from), int(to),
                       [&](int a, int b) { std::fill(line + a, line + b, pixel); });
    }
}

// Whether a text can be set from its traced pixels on this context: a
// transparent background on a 32-bit image.
bool tracedTextFits(const gdi::DeviceContext *dc)
{
    if (dc->bkMode == OPAQUE || !dc->target)
        return false;
    const QImage::Format f = dc->target->format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

const QRect kNoClip(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX, INT32_MAX);

} // namespace

char32_t WingdingsToUnicode(BYTE code)
{
    const auto it = std::lower_bound(std::begin(kWingdings), std::end(kWingdings), code,
                                     [](const WingdingsCode &entry, BYTE c) { return entry.code < c; });
    return it != std::end(kWingdings) && it->code == code ? it->unicode : 0;
}

bool IsWingdingsFace(std::string_view face)
{
    return QString::fromLatin1(face.data(), qsizetype(face.size()))
               .compare(QLatin1String(kWingdingsFace), Qt::CaseInsensitive) == 0;
}

QString DecodeFontText(std::string_view face, std::string_view text)
{
    if (!IsWingdingsFace(face))
        return FromWindows1252(text);
    QString out;
    for (const char c : text) {
        const char32_t u = WingdingsToUnicode(BYTE(c));
        out += u ? QString::fromUcs4(&u, 1) : FromWindows1252(std::string_view(&c, 1));
    }
    return out;
}

namespace {

// The face-substitution table: the faces documents name (the presentations'
// defaults among them) and the free faces that draw them, which
// scripts/setup.sh installs (fonts-liberation2, fonts-symbola). Names are
// compared without regard to case.
struct FaceSubstitute {
    const char *face;
    const char *freeFace;
};
constexpr const char *kDefaultFreeFace = "Liberation Sans";
constexpr FaceSubstitute kFaceSubstitutes[] = {
    {"Arial", "Liberation Sans"},         {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"}, {"Microsoft Sans Serif", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},        {"Verdana", "Liberation Sans"},
    {"System", "Liberation Sans"},        {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},        {"MS Serif", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},   {"Courier", "Liberation Mono"},
    {"Wingdings", kSymbolStandInFace},
};

std::mutex knownFacesLock;

// Whether a face is installed, asked of the font database once per name.
bool isInstalledFace(const QString &face)
{
    static std::unordered_map<QString, bool> known;
    std::lock_guard lock(knownFacesLock);
    const auto it = known.find(face);
    if (it != known.end())
        return it->second;
    const bool installed = QFontDatabase::hasFamily(face);
    known.emplace(face, installed);
    return installed;
}

} // namespace

QString DrawingFamily(std::string_view face)
{
    const QString name = FromWindows1252(face);
    for (const FaceSubstitute &entry : kFaceSubstitutes)
        if (name.compare(QLatin1String(entry.face), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(entry.freeFace);
    if (!name.isEmpty() && isInstalledFace(name))
        return name;
    return QString::fromLatin1(kDefaultFreeFace);
}

HFONT CreateFontIndirectA(const LOGFONTA *description)
{
    if (!description)
        return 0;
    auto *font = new gdi::Font;
    font->description = *description;
    font->description.lfFaceName[LF_FACESIZE - 1] = 0;
    return gdi::Add(font);
}

int GetObjectA(HGDIOBJ object, int size, void *buffer)
{
    if (GetObjectType(object) == OBJ_BITMAP)
        return GetBitmapObject(object, size, static_cast<BITMAP *>(buffer));
    const auto *font = gdi::FindAs<gdi::Font>(object, gdi::Kind::Font);
    if (!font)
        return 0;
    if (!buffer)
        return int(sizeof(LOGFONTA));
    if (size <= 0)
        return 0;
    const size_t n = std::min(size_t(size), sizeof(LOGFONTA));
    std::memcpy(buffer, &font->description, n);
    return int(n);
}

BOOL GetTextExtentPoint32A(HDC hdc, const char *text, int length, SIZE *size)
{
    const gdi::DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc || !size || length < 0 || (!text && length > 0))
        return FALSE;
    const gdi::Font *font = selectedFont(dc);
    if (!font)
        return FALSE;
    TextCache &cache = textCache();
    size->cy = cache.MetricsOf(font->description).height;
    size->cx = cache.Text(font->description, std::string_view(text ? text : "", size_t(length)), false).width;
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, const char *text, int length)
{
    gdi::DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc || length < 0 || (!text && length > 0))
        return FALSE;
    const gdi::Font *font = selectedFont(dc);
    if (!font)
        return FALSE;
    if (!hasTarget(dc) || length == 0)
        return TRUE;
    TextCache &cache = textCache();
    const std::string_view bytes(text, size_t(length));
    const TextCache::Metrics metrics = cache.MetricsOf(font->description);
    const bool traced = font->description.lfEscapement == 0 && tracedTextFits(dc);
    const TextCache::Run &run = cache.Text(font->description, bytes, traced);
    const int width = run.width;
    // The cell's top-left corner relative to the point, along the turned
    // text, by the context's alignment.
    const UINT horizontal = dc->textAlign & TA_CENTER, vertical = dc->textAlign & TA_BASELINE;
    const int ox = horizontal == TA_CENTER ? -(width / 2) : horizontal == TA_RIGHT ? -width : 0;
    const int oy = vertical == TA_BASELINE ? -metrics.ascent : vertical == TA_BOTTOM ? -metrics.height : 0;
    if (traced && run.traced) {
        if (dc->Begin())
            putSpans(dc, run.spans, int64_t(x) + ox, int64_t(y) + oy, dc->textColor, kNoClip);
        return TRUE;
    }
    QPainter painter(dc->target);
    preparePainter(painter);
    keepToClip(dc, painter);
    painter.translate(x, y);
    painter.rotate(-font->description.lfEscapement / 10.0);
    painter.translate(ox, oy);
    if (dc->bkMode == OPAQUE)
        painter.fillRect(QRect(0, 0, width, metrics.height), toColor(dc->bkColor));
    painter.setFont(cache.Font(font->description, nullptr));
    painter.setPen(toColor(dc->textColor));
    painter.drawText(QPoint(0, metrics.ascent), gdi::FaceText(font->description, bytes));
    return TRUE;
}

int DrawTextA(HDC hdc, const char *text, int length, RECT *rect, UINT format)
{
    constexpr UINT known =
        DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP | DT_CALCRECT;
    gdi::DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc || !rect || length < -1 || (!text && length != 0) || (format & ~known) != 0)
        return 0;
    const gdi::Font *font = selectedFont(dc);
    if (!font)
        return 0;
    const std::string_view all(text ? text : "", length == -1 ? std::strlen(text) : size_t(length));
    LOGFONTA unturned = font->description;
    unturned.lfEscapement = 0;
    TextCache::Metrics metrics;
    const QFont qfont = textCache().Font(unturned, &metrics);
    std::vector<std::string_view> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(all);
    } else {
        size_t from = 0;
        for (;;) {
            const size_t nl = all.find('\n', from);
            std::string_view line =
                all.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines.push_back(line);
            if (nl == std::string_view::npos)
                break;
            from = nl + 1;
        }
    }
    const int lineHeight = metrics.height;
    const int height = lineHeight * int(lines.size());
    if (format & DT_CALCRECT) {
        int width = 0;
        for (const std::string_view line : lines)
            width = std::max(width, textCache().Text(unturned, line, false).width);
        rect->right = LONG(int64_t(rect->left) + width);
        rect->bottom = LONG(int64_t(rect->top) + height);
        return height;
    }
    if (!hasTarget(dc) || all.empty())
        return height;
    const int64_t left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
    int64_t y = top;
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = top + (bottom - top - lineHeight) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        y = bottom - lineHeight;
    const QRect clip = (format & DT_NOCLIP)
                           ? kNoClip
                           : QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1));
    if (tracedTextFits(dc) && dc->Begin()) {
        std::vector<TextCache::Run> runs;
        for (const std::string_view line : lines) {
            runs.push_back(textCache().Text(unturned, line, true));
            if (!runs.back().traced)
                break;
        }
        if (runs.size() == lines.size() && (lines.empty() || runs.back().traced)) {
            for (const TextCache::Run &run : runs) {
                const int64_t x = (format & DT_CENTER)  ? left + (right - left - run.width) / 2
                                  : (format & DT_RIGHT) ? right - run.width
                                                        : left;
                putSpans(dc, run.spans, x, y, dc->textColor, clip);
                y += lineHeight;
            }
            return height;
        }
    }
    QPainter painter(dc->target);
    preparePainter(painter);
    keepToClip(dc, painter);
    if (!(format & DT_NOCLIP))
        painter.setClipRect(clip, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setFont(qfont);
    for (const std::string_view line : lines) {
        const int width = textCache().Text(unturned, line, false).width;
        const int64_t x = (format & DT_CENTER)  ? left + (right - left - width) / 2
                          : (format & DT_RIGHT) ? right - width
                                                : left;
        if (dc->bkMode == OPAQUE)
            painter.fillRect(QRect(int(x), int(y), width, lineHeight), toColor(dc->bkColor));
        painter.setPen(toColor(dc->textColor));
        painter.drawText(QPoint(int(x), int(y) + metrics.ascent), gdi::FaceText(unturned, line));
        y += lineHeight;
    }
    return height;
}

BOOL DrawTranslucentRotatedText(HDC hdc, int x, int y, std::string_view text, COLORREF color, int alpha,
                                double angleDegrees)
{
    gdi::DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc)
        return FALSE;
    const gdi::Font *font = selectedFont(dc);
    if (!font)
        return FALSE;
    alpha = std::clamp(alpha, 0, 255);
    if (!hasTarget(dc) || text.empty() || alpha == 0)
        return TRUE;
    LOGFONTA unturned = font->description;
    unturned.lfEscapement = 0;
    const QFont qfont = gdi::ToQFont(unturned);
    QPainter painter(dc->target);
    preparePainter(painter);
    keepToClip(dc, painter);
    painter.translate(x, y);
    painter.rotate(-angleDegrees);
    painter.setFont(qfont);
    painter.setPen(toColor(color));
    // The raster engine draws one-bit glyphs without the pen's alpha, so the
    // blending comes from the painter's opacity.
    painter.setOpacity(alpha / 255.0);
    painter.drawText(QPoint(0, QFontMetrics(qfont).ascent()), gdi::FaceText(unturned, text));
    return TRUE;
}
