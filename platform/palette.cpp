/*
 * Keeps palettes as GDI objects and works out colours from them. A context holds only a palette's
 * handle, and paletteOf turns it into the palette to use, falling back to the shared default when
 * there is none. The default is made from the first twenty colours of the index table, which also
 * serves colour values that name an index. Selecting changes the context alone; realising maps
 * nothing and only reports a count.
 */
#include "platform/palette.h"

#include "platform/dc.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The palette-index table (palette.h): the default palette's twenty colours,
// then twenty more.
constexpr COLORREF kIndexTable[kPaletteIndexColours] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
    RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
    RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
    RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255),
    RGB(230, 159, 0),   RGB(86, 180, 233),  RGB(0, 158, 115),   RGB(240, 228, 66),  RGB(0, 114, 178),
    RGB(213, 94, 0),    RGB(204, 121, 167), RGB(153, 153, 51),  RGB(136, 34, 85),   RGB(68, 170, 153),
    RGB(221, 204, 119), RGB(51, 34, 136),   RGB(170, 68, 153),  RGB(17, 119, 51),   RGB(102, 153, 204),
    RGB(238, 102, 119), RGB(34, 136, 51),   RGB(204, 187, 68),  RGB(102, 204, 238), RGB(170, 51, 119),
};

// Both lists have the same length and order: makePalette fills them together, and a change to one
// must be made in the other.
struct Palette : gdi::Object {
    Palette() : Object(gdi::Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
    std::vector<uint32_t> pixels; // the same as opaque pixels
};

Palette *findPalette(HPALETTE h) { return gdi::FindAs<Palette>(h, gdi::Kind::Palette); }

Palette *makePalette(const PALETTEENTRY *entries, UINT count)
{
    auto *p = new Palette;
    p->entries.assign(entries, entries + count);
    // Red goes to the high end here, the reverse of COLORREF: 230, 159, 0 becomes 0xFFE69F00.
    for (const PALETTEENTRY &e : p->entries)
        p->pixels.push_back(0xFF000000u | uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue);
    return p;
}

HPALETTE defaultPalette()
{
    static HPALETTE id = [] {
        PALETTEENTRY colours[20];
        for (int i = 0; i < 20; ++i)
            colours[i] = {GetRValue(kIndexTable[i]), GetGValue(kIndexTable[i]), GetBValue(kIndexTable[i]), 0};
        Palette *p = makePalette(colours, 20);
        p->stock = true;
        return gdi::Add(p);
    }();
    return id;
}

// The palette a context draws with: its own, or the default one.
Palette *paletteOf(const gdi::DeviceContext *dc)
{
    Palette *p = dc && dc->palette ? findPalette(dc->palette) : nullptr;
    return p ? p : findPalette(defaultPalette());
}

} // namespace

HPALETTE CreatePalette(const LOGPALETTE *palette)
{
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0)
        return 0;
    return gdi::Add(makePalette(palette->palPalEntry, palette->palNumEntries));
}

HPALETTE GetDefaultPalette() { return defaultPalette(); }

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    gdi::DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc || !findPalette(palette))
        return 0;
    // Gives the default's handle when the context has no palette or its palette is gone, as 0
    // would mean failure.
    const HPALETTE previous = dc->palette && findPalette(dc->palette) ? dc->palette : defaultPalette();
    // The default is stored as 0, which paletteOf resolves again.
    dc->palette = palette == defaultPalette() ? 0 : palette;
    return previous;
}

UINT RealizePalette(HDC hdc)
{
    gdi::DeviceContext *dc = gdi::FindDC(hdc);
    if (!dc)
        return GDI_ERROR;
    return UINT(paletteOf(dc)->entries.size());
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY *entries)
{
    const Palette *p = findPalette(palette);
    if (!p)
        return 0;
    if (!entries)
        return UINT(p->entries.size());
    // Checked before the subtraction below, which would wrap. With 20 entries, start 15 and count
    // 10 give 5.
    if (start >= p->entries.size())
        return 0;
    const UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
    std::copy_n(p->entries.begin() + start, n, entries);
    return n;
}

bool PaletteIndexColour(UINT index, COLORREF *rgb)
{
    const bool known = index < kPaletteIndexColours;
    if (rgb)
        *rgb = known ? kIndexTable[index] : kIndexTable[0];
    return known;
}

COLORREF ColorRefToRgb(COLORREF color)
{
    // Only a top byte equal to the flag means an index, read from the low 16 bits: the flag with
    // 13 gives RGB(255, 0, 0), and an index beyond the table gives black.
    if ((color & 0xFF000000u) != kPaletteIndexFlag)
        return color & 0xFFFFFF;
    COLORREF rgb = 0;
    PaletteIndexColour(color & 0xFFFF, &rgb);
    return rgb;
}

namespace gdi {
const uint32_t *PaletteColorsOf(HDC dc, UINT *count)
{
    // An unknown context gets the default palette's pixels. The pointer returned is into the
    // palette itself, so it must not be used once that palette is gone.
    const Palette *p = paletteOf(FindDC(dc));
    *count = UINT(p->pixels.size());
    return p->pixels.data();
}
} // namespace gdi
