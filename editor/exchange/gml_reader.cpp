#include "editor/exchange/gml_reader.h"

#include "editor/exchange/text_fold.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// --- Descriptive group and term tables ---

constexpr unsigned Low5(char c) { return unsigned(uint8_t(c)) & 31u; }

// A key of a text: the rule's byte (c[0] for groups, c[3] for terms) and
// the length, then, for texts longer than ten bytes, their eleventh byte.
// A byte beyond the text counts as the "<" that ends it.
constexpr unsigned KeyOf(std::string_view c, size_t first)
{
    const auto at = [&](size_t i) { return i < c.size() ? c[i] : '<'; };
    unsigned key = Low5(at(first)) + 32u * unsigned(c.size());
    if (c.size() > 10)
        key = key * 8 + Low5(c[10]);
    return key;
}

struct TSlot {
    int number;
    unsigned key;
    const char *name;
};

// The published descriptive group names, by the number their slot gives;
// slots given by their key alone hold names this reader does not spell.
constexpr TSlot kGroupSlots[] = {
    {1, 193, nullptr},
    {6, 0, "Building"},
    {7, 0, "Buildings Or Structure"},
    {8, 0, "Built Environment"},
    {9, 1940, nullptr},
    {26, 4149, nullptr},
    {31, 0, "General Feature"},
    {32, 0, "General Surface"},
    {33, 0, "Glasshouse"},
    {36, 3668, nullptr},
    {37, 0, "Historic Interest"},
    {41, 0, "Inland Water"},
    {42, 4438, nullptr},
    {56, 0, "Landform"},
    {61, 269, nullptr},
    {71, 9072, nullptr},
    {72, 0, "Natural Environment"},
    {73, 334, nullptr},
    {74, 4734, nullptr},
    {81, 0, "Path"},
    {82, 0, "Political Or Administrative"},
    {91, 0, "Road Or Track"},
    {92, 0, "Roadside"},
    {93, 3487, nullptr},
    {94, 6302, nullptr},
    {95, 0, "Rail"},
    {101, 0, "Structure"},
    {106, 0, "Terrain And Height"},
    {107, 0, "Tidal Water"},
    {111, 0, "Unclassified"},
};

constexpr TSlot kTermSlots[] = {
    {1, 207, nullptr},
    {2, 165, nullptr},
    {3, 0, "Archway"},
    {4, 320, nullptr},
    {11, 0, "Bench Mark"},
    {12, 207, nullptr},
    {13, 0, "Bottom Of Slope"},
    {14, 0, "Bottom Of Cliff"},
    {15, 0, "Boundary Post Or Stone"},
    {16, 5489, nullptr},
    {17, 0, "Boulders"},
    {18, 0, "Boulders (Scattered)"},
    {19, 0, "Buffer"},
    {21, 0, "Coniferous Trees"},
    {22, 0, "Coniferous Trees (Scattered)"},
    {23, 0, "Culvert"},
    {24, 272, nullptr},
    {25, 4760, nullptr},
    {26, 0, "County"},
    {27, 0, "Cliff"},
    {28, 0, "Coppice Or Osiers"},
    {31, 265, nullptr},
    {32, 0, "Direction Of Flow"},
    {33, 0, "District"},
    {34, 0, "Disused Feature"},
    {41, 0, "Electoral"},
    {51, 0, "Foreshore"},
    {52, 178, nullptr},
    {71, 0, "Heath"},
    {81, 0, "Inferred Property Closing Link"},
    {111, 3085, nullptr},
    {112, 3880, nullptr},
    {121, 0, "Multi Surface"},
    {122, 335, nullptr},
    {123, 0, "Mean Low Water (Springs)"},
    {124, 0, "Mean High Water (Springs)"},
    {125, 0, "Marsh Reeds Or Saltmarsh"},
    {126, 271, nullptr},
    {131, 0, "Nonconiferous Trees"},
    {132, 0, "Nonconiferous Trees (Scattered)"},
    {133, 0, "Narrow Gauge"},
    {134, 5319, nullptr},
    {141, 0, "Outline"},
    {142, 0, "Overhead Construction"},
    {143, 0, "Orchard"},
    {151, 0, "Polygon Closing Link"},
    {152, 204, nullptr},
    {153, 0, "Pylon"},
    {154, 0, "Parish"},
    {155, 3425, nullptr},
    {156, 0, "Positioned Nonconiferous Tree"},
    {157, 0, "Positioned Coniferous Tree"},
    {158, 0, "Positioned Boulder"},
    {159, 5425, nullptr},
    {160, 8369, nullptr},
    {161, 8881, nullptr},
    {162, 3453, nullptr},
    {171, 132, nullptr},
    {172, 0, "Road Name Or Classification"},
    {173, 0, "Ridge Or Rock Line"},
    {174, 0, "Rough Grassland"},
    {175, 0, "Rock (Scattered)"},
    {176, 0, "Rock"},
    {177, 4389, nullptr},
    {181, 0, "Spot Height"},
    {182, 0, "Structure"},
    {183, 5233, nullptr},
    {184, 0, "Slope"},
    {185, 0, "Step"},
    {186, 4154, nullptr},
    {187, 0, "Scrub"},
    {188, 0, "Switch"},
    {189, 0, "Scree"},
    {191, 0, "Track"},
    {192, 0, "Tunnel Edge"},
    {193, 0, "Top Of Cliff"},
    {194, 0, "Top Of Slope"},
    {195, 0, "Triangulation Point Or Pillar"},
    {196, 334, nullptr},
    {197, 0, "Traffic Calming"},
    {201, 0, "Unmade Path Alignment"},
    {202, 0, "Upper Level Of Communication"},
};

template <size_t N, size_t M>
std::array<unsigned, N> MakeTable(const TSlot (&entries)[M], size_t keyByte)
{
    std::array<unsigned, N> table{};
    for (const TSlot &s : entries)
        table[size_t(s.number - 1)] = s.name ? KeyOf(s.name, keyByte) : s.key;
    return table;
}

const std::array<unsigned, 120> &GroupTable()
{
    static const auto table = MakeTable<120>(kGroupSlots, 0);
    return table;
}

const std::array<unsigned, 210> &TermTable()
{
    static const auto table = MakeTable<210>(kTermSlots, 3);
    return table;
}

// The first equal key from the initial letter's first slot up to the last
// slot searched; the unknown number when the start lies outside the table.
template <size_t N>
int Search(const std::array<unsigned, N> &table, unsigned key, int start, int last, int unknown)
{
    if (start < 0 || start > last)
        return unknown;
    for (int slot = start; slot <= last; ++slot)
        if (table[size_t(slot)] == key)
            return slot + 1;
    return unknown;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(uint8_t(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(uint8_t(s.back())))
        s.remove_suffix(1);
    return s;
}

// The largest coordinate in centimetres that the map's 32 bits hold.
constexpr int64_t kMaxCentimetres = INT32_MAX;

} // namespace

// --- Boxes and features ---

void TOSBox::Extend(const TOSBox &other)
{
    if (other.Empty())
        return;
    Extend(other.MinX, other.MinY);
    Extend(other.MaxX, other.MaxY);
}

bool TOSBox::Meets(const TOSBox &other) const
{
    return !Empty() && !other.Empty() && MinX <= other.MaxX && other.MinX <= MaxX && MinY <= other.MaxY &&
           other.MinY <= MaxY;
}

std::string TOSFeature::DecodeEntities(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, amp - i);
        const size_t semi = text.find(';', amp);
        if (semi == std::string::npos) {
            out.append(text, amp, std::string::npos);
            break;
        }
        const std::string name = text.substr(amp + 1, semi - amp - 1);
        if (name == "apos")
            out += '\'';
        else if (name == "amp")
            out += "and";
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            uint32_t code = 0;
            const char *first = name.data() + (hex ? 2 : 1);
            const auto [end, ec] = std::from_chars(first, name.data() + name.size(), code, hex ? 16 : 10);
            if (ec == std::errc() && end == name.data() + name.size() && code > 0 && code <= 0x10FFFF)
                out += FoldToWindows1252(QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1));
        }
        i = semi + 1;
    }
    return out;
}

uint32_t PackNumber(uint32_t packed, uint32_t number)
{
    if (packed > 0xFFFFFF)
        return packed;
    for (int shift = 0; shift < 32; shift += 8)
        if (((packed >> shift) & 0xFF) == 0)
            return packed | ((number & 0xFF) << shift);
    return packed;
}

// --- Scanner ---

TOSGMLParser::~TOSGMLParser()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TOSGMLParser::Open(const std::string &fileName)
{
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        Error = "The file could not be opened: " + fileName;
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_size > 0)
        WindowCount = std::max<int64_t>(1, int64_t(st.st_size) / 262000);
    buf_.resize(kWindow);
    data_ = buf_.data();
    end_ = pos_ = 0;
    eof_ = false;
    WindowsRead = 0;
    return Fill() || eof_;
}

void TOSGMLParser::OpenMemory(std::string_view data)
{
    memory_ = data;
    fromMemory_ = true;
    data_ = reinterpret_cast<const unsigned char *>(data.data());
    end_ = data.size();
    pos_ = 0;
    eof_ = true;
    WindowsRead = WindowCount = 1;
}

bool TOSGMLParser::Fill()
{
    if (fromMemory_ || eof_)
        return false;
    bool got = false;
    while (end_ < buf_.size()) {
        const ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                Error = "The file could not be read";
            eof_ = true;
            break;
        }
        end_ += size_t(n);
        got = true;
    }
    ++WindowsRead;
    if (OnProgress)
        OnProgress(int(std::min<int64_t>(100, WindowsRead * 100 / WindowCount)));
    return got;
}

bool TOSGMLParser::Ensure(size_t &from, size_t need)
{
    while (from + need > end_) {
        if (eof_ || fromMemory_)
            return false;
        // What lies before `from` is done with: the kept bytes move to the
        // front, and the buffer grows when they and the need do not fit.
        const size_t kept = end_ - from;
        std::memmove(buf_.data(), buf_.data() + from, kept);
        const auto shift = [&](size_t &offset) { offset = offset >= from ? offset - from : 0; };
        shift(tagStart_);
        shift(tagEnd_);
        end_ = kept;
        pos_ = pos_ >= from ? pos_ - from : 0;
        from = 0;
        if (need + kWindow / 2 > buf_.size())
            buf_.resize(need + kWindow);
        data_ = buf_.data();
        Fill();
        if (!Error.empty())
            return false;
    }
    return true;
}

bool TOSGMLParser::SkipPast(size_t from, std::string_view marker)
{
    size_t at = from;
    for (;;) {
        const auto *begin = data_ + at;
        const auto *found =
            static_cast<const unsigned char *>(memmem(begin, end_ - at, marker.data(), marker.size()));
        if (found) {
            pos_ = size_t(found - data_) + marker.size();
            return true;
        }
        if (eof_ || fromMemory_) {
            pos_ = end_;
            return false;
        }
        // Only the bytes that may start the marker are kept.
        size_t keep = end_ >= at + marker.size() ? end_ - (marker.size() - 1) : at;
        const size_t have = end_ - keep;
        if (!Ensure(keep, have + 1)) {
            pos_ = end_;
            return false;
        }
        at = keep;
    }
}

int TOSGMLParser::MasterMapCode(const unsigned char *b, size_t n, size_t available)
{
    const auto at = [&](size_t i) -> unsigned { return i < available ? b[i] : 0u; };
    if (n >= 36)
        return int((at(18) & 31) + 100);
    unsigned code = ((at(3) & 3) + 4 * unsigned(n)) * 32 + (at(8) & 31);
    if (n > 12)
        code += at(12) & 31;
    if (n > 19)
        code += at(19) & 31;
    return int(code + 100);
}

int TOSGMLParser::VectorMapCode(const unsigned char *b, size_t n, size_t available)
{
    const auto at = [&](size_t i) -> unsigned { return i < available ? b[i] : 0u; };
    unsigned code = ((at(7) & 63) + 32 * unsigned(n)) * 32 + at(2);
    if (n > 11)
        code += at(11) & 31;
    return int(code);
}

int TOSGMLParser::GroupNumber(std::string_view text)
{
    if (text.empty())
        return kUnknownGroup;
    const int start = int(Low5(text[0])) * 5 - 5;
    return Search(GroupTable(), KeyOf(text, 0), start, 118, kUnknownGroup);
}

int TOSGMLParser::TermNumber(std::string_view text)
{
    if (text.empty())
        return kUnknownTerm;
    const int start = int(Low5(text[0])) * 10 - 10;
    return Search(TermTable(), KeyOf(text, 3), start, 208, kUnknownTerm);
}

std::string_view TOSGMLParser::LastTag() const
{
    if (tagEnd_ < tagStart_ || tagEnd_ >= end_)
        return {};
    return {reinterpret_cast<const char *>(data_ + tagStart_), tagEnd_ - tagStart_ + 1};
}

int TOSGMLParser::NextTag()
{
    for (;;) {
        if (pos_ >= end_) {
            size_t from = end_;
            if (!Ensure(from, 1))
                return Error.empty() ? -1 : -2;
        }
        const auto *found = static_cast<const unsigned char *>(std::memchr(data_ + pos_, '<', end_ - pos_));
        if (!found) {
            pos_ = end_;
            continue;
        }
        size_t lt = size_t(found - data_);
        // The bytes the codes look at (the data may end sooner).
        if (lt + 21 > end_) {
            Ensure(lt, 21);
            if (!Error.empty())
                return -2;
        }
        const size_t avail = end_ - lt;
        const auto starts = [&](std::string_view s) {
            return avail >= s.size() && std::memcmp(data_ + lt, s.data(), s.size()) == 0;
        };
        if (avail >= 2 && (data_[lt + 1] == '!' || data_[lt + 1] == '?')) {
            bool closed;
            if (starts("<!--"))
                closed = SkipPast(lt + 4, "-->");
            else if (starts("<![CDATA["))
                closed = SkipPast(lt + 9, "]]>");
            else if (data_[lt + 1] == '?')
                closed = SkipPast(lt + 2, "?>");
            else
                closed = SkipPast(lt + 2, ">");
            if (!Error.empty())
                return -2;
            if (!closed)
                return -1;
            continue;
        }
        // The whole tag, carried into the next window when it crosses the
        // end of this one.
        size_t scan = lt + 1;
        const unsigned char *gt = nullptr;
        for (;;) {
            gt = static_cast<const unsigned char *>(std::memchr(data_ + scan, '>', end_ - scan));
            if (gt)
                break;
            const size_t have = end_ - lt;
            if (have > kMaxTag) {
                Error = "The file holds a tag longer than " + std::to_string(kMaxTag) + " bytes";
                return -2;
            }
            if (!Ensure(lt, have + 1))
                return Error.empty() ? -1 : -2;
            scan = lt + have;
        }
        const size_t n = size_t(gt - data_) - lt;
        tagStart_ = lt;
        tagEnd_ = size_t(gt - data_);
        pos_ = tagEnd_;
        // Coordinates of GML 3 come in elements this reader does not take.
        if (n >= 8 && std::memcmp(data_ + lt, "<gml:pos", 8) == 0) {
            Error = "The file holds GML 3 coordinates (gml:posList), which this reader does not take";
            return -2;
        }
        const size_t available = end_ - lt;
        ++TagsRead;
        return vectorMap_ ? VectorMapCode(data_ + lt, n, available) : MasterMapCode(data_ + lt, n, available);
    }
}

bool TOSGMLParser::SkipTo(int code)
{
    for (;;) {
        const int c = NextTag();
        if (c < 0)
            return false;
        if (c == code)
            return true;
    }
}

bool TOSGMLParser::ReadContent(std::string_view &content)
{
    // Offsets, not pointers: Ensure may move the buffer's bytes.
    size_t start = std::min(tagEnd_ + 1, end_);
    size_t scan = start;
    scratch_.clear();
    bool plain = true;
    const auto tooLong = [&]() {
        Error =
            "The file holds a text or coordinate list longer than " + std::to_string(kMaxContent) + " bytes";
        return false;
    };
    for (;;) {
        const void *hit = std::memchr(data_ + scan, '<', end_ - scan);
        if (!hit) {
            const size_t have = end_ - start;
            if (have + scratch_.size() > kMaxContent)
                return tooLong();
            if (!Ensure(start, have + 1)) {
                if (Error.empty())
                    Error = "The file ends inside a text";
                return false;
            }
            scan = start + have;
            continue;
        }
        const size_t offset = size_t(static_cast<const unsigned char *>(hit) - data_) - start;
        if (start + offset + 9 > end_) {
            Ensure(start, offset + 9);
            if (!Error.empty())
                return false;
        }
        const size_t lt = start + offset;
        const size_t avail = end_ - lt;
        const auto starts = [&](std::string_view s) {
            return avail >= s.size() && std::memcmp(data_ + lt, s.data(), s.size()) == 0;
        };
        const bool cdata = starts("<![CDATA[");
        if (cdata || starts("<!--")) {
            // CDATA sections give their text; comments give nothing.
            plain = false;
            scratch_.append(reinterpret_cast<const char *>(data_ + start), lt - start);
            const std::string_view marker = cdata ? "]]>" : "-->";
            size_t body = lt + (cdata ? 9 : 4);
            for (;;) {
                const auto *m = static_cast<const unsigned char *>(
                    memmem(data_ + body, end_ - body, marker.data(), marker.size()));
                if (m) {
                    const size_t at = size_t(m - data_);
                    if (cdata)
                        scratch_.append(reinterpret_cast<const char *>(data_ + body), at - body);
                    start = scan = at + marker.size();
                    break;
                }
                size_t keep = end_ >= body + marker.size() ? end_ - (marker.size() - 1) : body;
                if (cdata)
                    scratch_.append(reinterpret_cast<const char *>(data_ + body), keep - body);
                if (scratch_.size() > kMaxContent)
                    return tooLong();
                if (!Ensure(keep, end_ - keep + 1)) {
                    if (Error.empty())
                        Error = "The file ends inside a CDATA section or a comment";
                    return false;
                }
                body = keep;
            }
            continue;
        }
        pos_ = lt;
        if (plain) {
            content = {reinterpret_cast<const char *>(data_ + start), lt - start};
        } else {
            scratch_.append(reinterpret_cast<const char *>(data_ + start), lt - start);
            if (scratch_.size() > kMaxContent)
                return tooLong();
            content = scratch_;
        }
        return true;
    }
}

bool TOSGMLParser::ReadInteger(int32_t &value)
{
    std::string_view c;
    if (!ReadContent(c))
        return false;
    const std::string_view t = Trim(c);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
        Error = "\"" + std::string(t.substr(0, 40)) + "\" in " + std::string(LastTag().substr(0, 60)) +
                " is not a whole number within range";
        return false;
    }
    return true;
}

bool TOSGMLParser::ReadFloat(float &value)
{
    std::string_view c;
    if (!ReadContent(c))
        return false;
    const std::string_view t = Trim(c);
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !(std::abs(v) < 1e30)) {
        Error = "\"" + std::string(t.substr(0, 40)) + "\" is not a number";
        return false;
    }
    value = float(v);
    return true;
}

bool TOSGMLParser::ReadText(std::string &text)
{
    std::string_view c;
    if (!ReadContent(c))
        return false;
    text = Utf8ToWindows1252(std::string(c));
    return true;
}

bool TOSGMLParser::ReadIdentifier(uint64_t &id)
{
    id = 0;
    const std::string_view tag = LastTag();
    if (tag.size() <= 22)
        return true;
    const size_t eq = tag.find('=', 22);
    if (eq == std::string_view::npos)
        return true;
    // The quote, then the value's four-letter prefix, then its digits up to
    // the closing quote.
    const size_t first = eq + 6;
    const size_t quote = tag.find_first_of("\"'", eq + 2);
    if (first > tag.size() || quote == std::string_view::npos || quote < first) {
        Error = "The identifier in " + std::string(tag.substr(0, 80)) + " is not a number";
        return false;
    }
    const std::string_view digits = tag.substr(first, quote - first);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        id = 0;
        Error = "The identifier in " + std::string(tag.substr(0, 80)) + " is not a number within range";
        return false;
    }
    return true;
}

bool TOSGMLParser::ReadCoordinates(TOSCoords &coords)
{
    std::string_view c;
    if (!ReadContent(c))
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(c.data());
    const auto *e = p + c.size();
    // A tuple takes some twenty bytes.
    coords.Points.reserve(coords.Points.size() + c.size() / 16 + 1);
    // A number into centimetres: its first two decimals count, the rest are
    // dropped; beyond the map's range it is refused. The content always
    // ends at a byte that is no digit ("<" in the window, or the end of the
    // gathered text), so the digit runs need no bound of their own.
    const auto number = [&](int32_t &out) {
        const bool negative = p < e && *p == '-';
        p += negative;
        const unsigned char *first = p;
        int64_t whole = 0;
        while (unsigned(*p - '0') < 10 && p - first < 11) {
            whole = whole * 10 + (*p - '0');
            ++p;
        }
        const ptrdiff_t digits = p - first;
        if (digits > 10)
            return false;
        int64_t cents = whole * 100;
        ptrdiff_t decimals = 0;
        if (p < e && *p == '.') {
            ++p;
            const unsigned char *fraction = p;
            while (unsigned(*p - '0') < 10)
                ++p;
            decimals = p - fraction;
            if (decimals > 0)
                cents += (fraction[0] - '0') * 10;
            if (decimals > 1)
                cents += fraction[1] - '0';
        }
        if (digits + decimals == 0 || cents > kMaxCentimetres || p > e)
            return false;
        out = int32_t(negative ? -cents : cents);
        return true;
    };
    const auto fail = [&]() {
        const size_t at = size_t(reinterpret_cast<const char *>(p) - c.data());
        Error = "The coordinate list is damaged or holds a number beyond the map's range near \"" +
                std::string(c.substr(at > 20 ? at - 20 : 0, 40)) + "\"";
        return false;
    };
    while (p < e && IsBlank(*p))
        ++p;
    while (p < e) {
        int32_t x = 0, y = 0;
        if (!number(x) || p >= e || *p != ',')
            return fail();
        ++p;
        if (!number(y))
            return fail();
        // A height is read and left aside.
        if (p < e && *p == ',') {
            ++p;
            int32_t z = 0;
            if (!number(z))
                return fail();
        }
        if (p < e && !IsBlank(*p))
            return fail();
        coords.Add(x, y);
        while (p < e && IsBlank(*p))
            ++p;
    }
    return true;
}

// --- Files ---

bool TOSGMLFile::IsMineText(std::string_view head, bool vectorMap)
{
    head = head.substr(0, 2048);
    return head.find(vectorMap ? "<osgb:tileExtent>" : "<osgb:queryTime>") != std::string_view::npos;
}

bool TOSGMLFile::IsMine() const
{
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string head(2048, '\0');
    size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    head.resize(got);
    return IsMineText(head, vectorMap_);
}

bool TOSGMLFile::Read()
{
    Features.clear();
    UnknownGroups.clear();
    UnknownTerms.clear();
    Error.clear();
    if (!IsMine()) {
        Error = vectorMap_ ? "This is not a VectorMap GML file" : "This is not a MasterMap GML file";
        return false;
    }
    Status("Opening file ...");
    TOSGMLParser parser(vectorMap_);
    parser.OnProgress = OnProgress;
    Status("Reading file ...");
    bool ok = parser.Open(FileName);
    if (!ok)
        Error = parser.Error;
    else
        ok = Scan(parser);
    Status("Closed file");
    return ok;
}

bool TOSGMLFile::ReadMemory(std::string_view data)
{
    Features.clear();
    UnknownGroups.clear();
    UnknownTerms.clear();
    Error.clear();
    if (!IsMineText(data, vectorMap_)) {
        Error = vectorMap_ ? "This is not a VectorMap GML file" : "This is not a MasterMap GML file";
        return false;
    }
    TOSGMLParser parser(vectorMap_);
    parser.OpenMemory(data);
    return Scan(parser);
}

bool TOSGMLFile::Scan(TOSGMLParser &parser)
{
    const bool complete = ScanProduct(parser);
    TagCount = parser.TagsRead;
    if (complete)
        return true;
    // Nothing of a damaged or cut file is kept.
    Features.clear();
    if (!parser.Error.empty())
        Error = parser.Error;
    else
        Error = "The file ends before the end tag of its feature collection: it may have been cut short";
    return false;
}

namespace {

// The content readers shared by both products; false on an error.
class TFeatureBuilder {
public:
    TFeatureBuilder(TOSGMLParser &parser, TOSGMLFile &file)
        : parser_(parser), features_(file.Features), unknownGroups_(file.UnknownGroups),
          unknownTerms_(file.UnknownTerms), sink_(file.OnFeature)
    {
    }

    bool Start(TOSKind kind, bool withId)
    {
        current_ = TOSFeature{};
        current_.Kind = kind;
        active_ = true;
        return !withId || parser_.ReadIdentifier(current_.Id);
    }
    void Finish()
    {
        if (active_ && sink_)
            sink_(current_);
        else if (active_)
            features_.push_back(std::move(current_));
        active_ = false;
    }
    bool Active() const { return active_; }
    bool IsText() const { return active_ && current_.Kind == TOSKind::Text; }

    bool FeatureCode() { return !active_ || parser_.ReadInteger(current_.FeatureCode); }
    bool Coordinates()
    {
        if (!active_)
            return true;
        TOSCoords coords;
        if (!parser_.ReadCoordinates(coords))
            return false;
        current_.Coords.Add(std::move(coords));
        return true;
    }
    bool Descriptive(bool group)
    {
        if (!active_)
            return true;
        std::string text;
        if (!parser_.ReadText(text))
            return false;
        const int number = group ? TOSGMLParser::GroupNumber(text) : TOSGMLParser::TermNumber(text);
        const bool unknown = number == (group ? TOSGMLParser::kUnknownGroup : TOSGMLParser::kUnknownTerm);
        auto &list = group ? unknownGroups_ : unknownTerms_;
        if (unknown && std::find(list.begin(), list.end(), text) == list.end())
            list.push_back(text);
        uint32_t &packed = group ? current_.Groups : current_.Terms;
        packed = PackNumber(packed, uint32_t(number));
        return true;
    }
    bool TextString() { return !IsText() || parser_.ReadText(current_.Text); }
    bool Height() { return !IsText() || parser_.ReadFloat(current_.Height); }
    bool Anchor() { return !IsText() || parser_.ReadInteger(current_.AnchorPosition); }
    bool Orientation() { return !IsText() || parser_.ReadInteger(current_.Orientation); }

private:
    TOSGMLParser &parser_;
    TOSFeatures &features_;
    std::vector<std::string> &unknownGroups_;
    std::vector<std::string> &unknownTerms_;
    const std::function<void(TOSFeature &)> &sink_;
    TOSFeature current_;
    bool active_ = false;
};

} // namespace

namespace {

enum TAct : uint8_t {
    aNone,
    aStart,
    aCode,
    aGroup,
    aTerm,
    aCoordinates,
    aText,
    aHeight,
    aAnchor,
    aOrientation,
    aFinish,
    aEnd,
    aSkip
};

struct TAction {
    int code;
    TAct act;
    TOSKind kind = TOSKind::Line;
    int skipTo = 0;
};

// What each product's reader does at a tag, by the tag's code.
const TAction kMasterMapActions[] = {
    {100, aStart, TOSKind::Boundary},
    {109, aStart, TOSKind::Line},
    {115, aStart, TOSKind::Point},
    {118, aStart, TOSKind::Area},
    {119, aStart, TOSKind::Symbol},
    {120, aStart, TOSKind::Text},
    {2378, aCode},
    {3062, aGroup},
    {2937, aTerm},
    {2167, aCoordinates},
    {2286, aText},
    {1741, aHeight},
    {2789, aAnchor},
    {2382, aOrientation},
    {2644, aFinish},
    {3054, aFinish},
    {3063, aFinish},
    {3168, aFinish},
    {3188, aFinish},
    {3423, aFinish},
    {2258, aSkip, TOSKind::Line, 2392},
    {2659, aSkip, TOSKind::Line, 2797},
    {3296, aSkip, TOSKind::Line, 3432},
    {3674, aSkip, TOSKind::Line, 3818},
    {3294, aEnd},
};

const TAction kVectorMapActions[] = {
    {17688, aStart, TOSKind::Text},
    {17816, aStart, TOSKind::Line},
    {23135, aStart, TOSKind::Line},
    {18104, aStart, TOSKind::Area},
    {19040, aStart, TOSKind::Point},
    {18725, aCode},
    {18011, aCoordinates},
    {17703, aText},
    {13607, aHeight},
    {22085, aAnchor},
    {19143, aOrientation},
    {19196, aFinish},
    {18940, aFinish},
    {24242, aFinish},
    {18588, aFinish},
    {20099, aFinish},
    {24900, aEnd},
};

// The action of each code, found by a table of the codes' slots.
class TActionTable {
public:
    template <size_t N>
    explicit TActionTable(const TAction (&actions)[N]) : actions_(actions, actions + N)
    {
        for (size_t i = 0; i < N; ++i) {
            if (size_t(actions[i].code) >= slots_.size())
                slots_.resize(size_t(actions[i].code) + 1, 0);
            slots_[size_t(actions[i].code)] = uint8_t(i + 1);
        }
    }
    const TAction *Find(int code) const
    {
        if (code < 0 || size_t(code) >= slots_.size() || slots_[size_t(code)] == 0)
            return nullptr;
        return &actions_[slots_[size_t(code)] - 1u];
    }

private:
    std::vector<TAction> actions_;
    std::vector<uint8_t> slots_;
};

} // namespace

bool TOSGMLFile::ScanProduct(TOSGMLParser &parser)
{
    static const TActionTable masterMap(kMasterMapActions);
    static const TActionTable vectorMap(kVectorMapActions);
    const TActionTable &table = vectorMap_ ? vectorMap : masterMap;
    TFeatureBuilder b(parser, *this);
    for (;;) {
        const int code = parser.NextTag();
        if (code < 0)
            return false;
        const TAction *action = table.Find(code);
        if (!action)
            continue;
        bool ok = true;
        switch (action->act) {
        case aStart:
            ok = b.Start(action->kind, !vectorMap_);
            break;
        case aCode:
            ok = b.FeatureCode();
            break;
        case aGroup:
            ok = b.Descriptive(true);
            break;
        case aTerm:
            ok = b.Descriptive(false);
            break;
        case aCoordinates:
            ok = b.Coordinates();
            break;
        case aText:
            ok = b.TextString();
            break;
        case aHeight:
            ok = b.Height();
            break;
        case aAnchor:
            ok = b.Anchor();
            break;
        case aOrientation:
            ok = b.Orientation();
            break;
        case aFinish:
            b.Finish();
            break;
        case aSkip:
            ok = parser.SkipTo(action->skipTo);
            break;
        case aEnd:
            return true;
        case aNone:
            break;
        }
        if (!ok)
            return false;
    }
}
