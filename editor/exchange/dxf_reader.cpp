#include "editor/exchange/dxf_reader.h"

#include "editor/exchange/text_lines.h"
#include "editor/shell/support/text_routines.h"

#include "editor/shell/support/asc_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr const char *kBinarySentinel = "AutoCAD Binary DXF";

// A whole decimal integer with an optional sign.
bool ParseCode(const std::string &text, int &code)
{
    const char *first = text.data();
    const char *last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    const auto [end, ec] = std::from_chars(first, last, code);
    return ec == std::errc() && end == last;
}

} // namespace

bool DXFNumber(const std::string &text, double &value)
{
    size_t b = 0, e = text.size();
    while (b < e && uint8_t(text[b]) <= ' ')
        ++b;
    while (e > b && uint8_t(text[e - 1]) <= ' ')
        --e;
    const char *first = text.data() + b;
    const char *last = text.data() + e;
    if (first != last && *first == '+')
        ++first;
    if (first == last || *first == '+')
        return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

int32_t TDXFReader::NameKey(const std::string &value)
{
    const std::string upper = UpperAscii(value);
    if (upper.starts_with("BLOC") && upper != "BLOCK")
        return 0;
    int32_t key = 0;
    for (size_t i = 0; i < value.size() && i < 4; ++i)
        key = key * 32 + (uint8_t(value[i]) & 31);
    return key;
}

int64_t TDXFReader::Read(const std::string &fileName)
{
    Segments.clear();
    Header.clear();
    HasHeader = false;
    Warnings.clear();
    Unsupported.clear();
    GroupCount = 0;
    Error.clear();
    Cut.clear();

    TASCReader reader;
    reader.SetProgressBar(progress_);
    if (!reader.Open(fileName)) {
        Error = "The file cannot be read as a DXF drawing.";
        return 0;
    }
    if (reader.Header().starts_with(kBinarySentinel)) {
        Error = "The file is a binary DXF drawing; only ASCII DXF drawings can be read.";
        return 0;
    }

    int64_t line = 0;
    std::string text;
    auto next = [&](std::string &out) {
        reader.ReadLine(out);
        ++line;
    };
    auto atEnd = [&] { return reader.Eof(); };

    TDXFSegment open;
    // The section the file is in: a file that ends before its ENDSEC was
    // cut off. What is complete before the cut is kept; the entity open at
    // the cut is not, unless the end-of-file mark ended it.
    std::string section;
    bool endMark = false, cutInsideGroup = false;
    bool sectionOpen = false, sectionNamed = false;
    int64_t sectionLine = 0;
    bool segmentOpen = false;
    bool waitForEndBlock = false;
    bool headerSection = false;
    bool entitiesSection = false;
    auto closeSegment = [&] {
        if (!segmentOpen)
            return;
        if (headerSection) {
            Header = std::move(open);
            HasHeader = true;
        } else {
            Segments.push_back(std::move(open));
        }
        open = TDXFSegment();
        segmentOpen = false;
        waitForEndBlock = false;
    };

    while (!atEnd()) {
        // The code line; a line that is no code is reported and the next
        // line is tried as the code.
        TDXFGroup group;
        next(text);
        bool haveCode = ParseCode(text, group.Code);
        while (!haveCode) {
            if (atEnd()) {
                if (!text.empty())
                    Warnings.push_back({text, "Non-numeric code token"});
                break;
            }
            if (Warnings.size() < 10000)
                Warnings.push_back({text, "Non-numeric code token"});
            next(text);
            haveCode = ParseCode(text, group.Code);
        }
        if (!haveCode)
            break;
        if (atEnd()) {
            if (sectionOpen)
                cutInsideGroup = true;
            else
                Error = "The file ends inside a group at line " + std::to_string(line) + ".";
            break;
        }
        next(group.Value);
        group.Line = line;
        ++GroupCount;
        if (group.Code == 0)
            group.Key = NameKey(group.Value);
        if (group.Code == 0 && !waitForEndBlock) {
            if (group.Value == "SECTION") {
                sectionOpen = true;
                sectionNamed = false;
                section.clear();
                sectionLine = group.Line;
            } else if (group.Value == "ENDSEC") {
                sectionOpen = false;
            } else if (group.Value == "EOF") {
                endMark = true;
                break;
            }
        } else if (group.Code == 2 && sectionOpen && !sectionNamed) {
            section = group.Value;
            sectionNamed = true;
        }

        if (group.Key == 0) {
            if (segmentOpen) {
                open.push_back(std::move(group));
            } else if (group.Code == 2) {
                if (group.Value == "HEADER") {
                    headerSection = true;
                    open.push_back(std::move(group));
                    segmentOpen = true;
                } else if (group.Value == "ENTITIES") {
                    entitiesSection = true;
                }
            }
            continue;
        }
        if (segmentOpen) {
            if (group.Key == dxfkey::VERTEX || group.Key == dxfkey::SEQEND || waitForEndBlock) {
                if (group.Key == dxfkey::ENDBLK)
                    waitForEndBlock = false;
                open.push_back(std::move(group));
                continue;
            }
            closeSegment();
        }
        switch (group.Key) {
        case dxfkey::ARC:
        case dxfkey::CIRCLE:
        case dxfkey::INSERT:
        case dxfkey::LAYER:
        case dxfkey::LINE:
        case dxfkey::LWPOLYLINE:
        case dxfkey::POINT:
        case dxfkey::POLYLINE:
        case dxfkey::TEXT:
            open.push_back(std::move(group));
            segmentOpen = true;
            break;
        case dxfkey::BLOCK:
            open.push_back(std::move(group));
            segmentOpen = true;
            waitForEndBlock = true;
            break;
        case dxfkey::ENDSEC:
            headerSection = false;
            entitiesSection = false;
            break;
        default:
            // The SEQEND that ends an insert's attributes is no entity.
            if (entitiesSection && group.Key != dxfkey::SEQEND) {
                ++Unsupported[group.Value];
                if (Warnings.size() < 10000)
                    Warnings.push_back({group.Value, "Unsupported entity"});
            }
            break;
        }
    }
    if (Error.empty() && (sectionOpen || cutInsideGroup)) {
        // The groups of the entity open at the cut may go on past it.
        if (!endMark || cutInsideGroup) {
            open = TDXFSegment();
            segmentOpen = false;
        }
        const std::string name = section.empty() ? std::string("unnamed") : section;
        Cut = "The file is damaged: its " + name + " section (begun at line " + std::to_string(sectionLine) +
              ") is not closed, and the file ends at line " + std::to_string(line) +
              ". Only what is complete before that line is read.";
        Warnings.push_back({name, "Unclosed section"});
    }
    closeSegment();
    if (!Error.empty()) {
        Segments.clear();
        Header.clear();
        HasHeader = false;
        return 0;
    }
    return GroupCount;
}

int TDXFReader::DetectOrigin() const
{
    int flags = 0;
    for (const TDXFGroup &g : Header) {
        if (g.Code == 999) {
            if (g.Value.find("GORM") != std::string::npos)
                flags = dxoGorm;
            if (g.Value.find("Orva") != std::string::npos)
                flags = dxoOrvane;
            break;
        }
    }
    if (flags)
        return flags;
    for (const TDXFSegment &s : Segments) {
        if (s.empty() || s[0].Key != dxfkey::LAYER)
            continue;
        for (const TDXFGroup &g : s) {
            if (g.Code != 2)
                continue;
            if (g.Value.starts_with("G801"))
                flags |= dxoLandLine;
            else if (g.Value.starts_with("G803"))
                flags |= dxoSuperPlan;
            else if (g.Value != "0")
                flags |= dxoOther;
            break;
        }
    }
    return flags;
}

std::string TDXFReader::HeaderValue(const std::string &variable, int code) const
{
    for (size_t i = 0; i < Header.size(); ++i) {
        if (Header[i].Code != 9 || Header[i].Value != variable)
            continue;
        for (size_t j = i + 1; j < Header.size() && Header[j].Code != 9; ++j)
            if (Header[j].Code == code)
                return Header[j].Value;
        return {};
    }
    return {};
}

double TDXFReader::UnitGuess() const
{
    double x = 0;
    if (!DXFNumber(HeaderValue("$LIMMAX", 10), x))
        return 100;
    if (x > 80000000)
        return 0.1;
    if (x > 800000)
        return 1;
    return 100;
}

bool TDXFReader::HeaderExtentsSet() const
{
    // Drawings that never computed their extents keep the defaults
    // (1e20, 1e20) and (-1e20, -1e20): the minimum above the maximum. A
    // corner that no map reaches in any of the import's units (2^31 map
    // units at the smallest, 0.001 map units per drawing unit) is no extent
    // of a drawing either.
    constexpr double kBeyondAnyMap = 2147483648.0 / 0.001;
    for (int code : {10, 20}) {
        double low = 0, high = 0;
        if (!DXFNumber(HeaderValue("$EXTMIN", code), low) || !DXFNumber(HeaderValue("$EXTMAX", code), high))
            return false;
        if (low > high || std::fabs(low) > kBeyondAnyMap || std::fabs(high) > kBeyondAnyMap)
            return false;
    }
    return true;
}

double TDXFReader::Extent(int code) const
{
    double low = 0, high = 0;
    if (!DXFNumber(HeaderValue("$EXTMIN", code), low) || !DXFNumber(HeaderValue("$EXTMAX", code), high))
        return 0;
    const double size = high - low;
    return std::isfinite(size) ? size : 0;
}

bool TDXFReader::Utf8Texts() const
{
    const std::string version = HeaderValue("$ACADVER", 1);
    if (version.size() < 6 || (version[0] != 'A' && version[0] != 'a'))
        return false;
    int number = 0;
    const auto [end, ec] = std::from_chars(version.data() + 2, version.data() + version.size(), number);
    return ec == std::errc() && number >= 1021;
}

const std::array<uint32_t, 256> &DXFColourTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        const uint32_t first[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                    0x0000FF, 0xFF00FF, 0x111111, 0x414141, 0x808080};
        for (int i = 0; i < 10; ++i)
            t[size_t(i)] = first[i];
        // The hue rows: 24 hues of 15 degrees, each in five shades (255,
        // 189, 129, 104 and 79) of a pure and a pale colour. The full shade's
        // pure colour rises and falls with the hue; its pale colour lies a
        // third of the way back to white; darker shades scale the full one.
        const double shades[5] = {255, 189, 129, 104, 79};
        for (int hue = 0; hue < 24; ++hue) {
            const int sector = hue / 4;
            const double f = (hue % 4) / 4.0;
            const double up = std::trunc(255 * f), down = std::trunc(255 * (1 - f));
            double pure[3] = {};
            switch (sector) {
            case 0:
                pure[0] = 255, pure[1] = up;
                break;
            case 1:
                pure[0] = down, pure[1] = 255;
                break;
            case 2:
                pure[1] = 255, pure[2] = up;
                break;
            case 3:
                pure[1] = down, pure[2] = 255;
                break;
            case 4:
                pure[0] = up, pure[2] = 255;
                break;
            default:
                pure[0] = 255, pure[2] = down;
                break;
            }
            double pale[3];
            for (int c = 0; c < 3; ++c)
                pale[c] = std::nearbyint(255 - (255 - pure[c]) / 3);
            for (int shade = 0; shade < 5; ++shade) {
                for (int p = 0; p < 2; ++p) {
                    const double *full = p ? pale : pure;
                    uint32_t rgb = 0;
                    for (int c = 0; c < 3; ++c)
                        rgb = rgb << 8 | uint32_t(std::lround(full[c] * shades[shade] / 255));
                    t[size_t(10 + hue * 10 + shade * 2 + p)] = rgb;
                }
            }
        }
        const uint32_t greys[6] = {0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF};
        for (int i = 0; i < 6; ++i)
            t[size_t(250 + i)] = greys[i];
        return t;
    }();
    return table;
}

int32_t DXFMapColour(int64_t colourNumber)
{
    int64_t n = colourNumber < 0 ? -colourNumber : colourNumber;
    if (n > 255)
        n = 7;
    const uint32_t rgb = DXFColourTable()[size_t(n)];
    return int32_t((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF));
}

int DXFNearestColour(int32_t mapColour)
{
    const int r = mapColour & 0xFF, g = mapColour >> 8 & 0xFF, b = mapColour >> 16 & 0xFF;
    const auto &table = DXFColourTable();
    int best = 0;
    int64_t bestSum = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = table[size_t(i)];
        const int dr = r - int(c >> 16 & 0xFF), dg = g - int(c >> 8 & 0xFF), db = b - int(c & 0xFF);
        const int64_t sum = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
        if (sum < bestSum) {
            bestSum = sum;
            best = i;
        }
    }
    return best == 0 ? 7 : best;
}
