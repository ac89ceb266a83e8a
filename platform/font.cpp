#include "platform/font_object.h"
#include "platform/symbol_font.h"

#include "platform/dc.h"
#include "platform/dib_bits.h"
#include "platform/text_codec.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gdi {

namespace {

// Qt renders a glyph bitmap per size: a height far beyond any screen would
// only cost memory.
constexpr int kMaxPixelSize = 8192;
constexpr int kDefaultCellHeight = 16;

} // namespace

QString FaceText(const LOGFONTA &lf, std::string_view text)
{
    return DecodeFontText(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)), text);
}

QFont ToQFont(const LOGFONTA &lf)
{
    const QString face = DrawingFamily(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
    QFont f(face.isEmpty() ? QStringLiteral("Liberation Sans") : face);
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

QColor toColor(COLORREF c, int alpha = 255)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
}

void preparePainter(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
}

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

QString DrawingFamily(std::string_view face)
{
    return IsWingdingsFace(face) ? QString::fromLatin1(kSymbolStandInFace) : FromWindows1252(face);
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
    const QFontMetrics metrics(gdi::ToQFont(font->description));
    const QString s = gdi::FaceText(font->description, std::string_view(text ? text : "", size_t(length)));
    size->cx = metrics.horizontalAdvance(s);
    size->cy = metrics.height();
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
    const QFont qfont = gdi::ToQFont(font->description);
    const QFontMetrics metrics(qfont);
    const QString s = gdi::FaceText(font->description, std::string_view(text, size_t(length)));
    QPainter painter(dc->target);
    preparePainter(painter);
    painter.translate(x, y);
    painter.rotate(-font->description.lfEscapement / 10.0);
    if (dc->bkMode == OPAQUE)
        painter.fillRect(QRect(0, 0, metrics.horizontalAdvance(s), metrics.height()), toColor(dc->bkColor));
    painter.setFont(qfont);
    painter.setPen(toColor(dc->textColor));
    painter.drawText(QPoint(0, metrics.ascent()), s);
    return TRUE;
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
