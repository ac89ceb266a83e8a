#include "editor/exchange/gml_reader.h"

#include "editor/exchange/text_fold.h"

#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cctype>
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

// --- Contents ---

namespace {

bool IsWhite16(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// One number of a coordinate list in centimetres, from p on: an optional
// sign, whole digits, the decimal point and decimals (the first two count),
// or a number with an exponent; p is left on the first character after it.
// False for no number or one beyond the map's range.
bool GmlCentimetres(const char16_t *&p, const char16_t *e, char16_t decimal, int32_t &out)
{
    const char16_t *start = p;
    const bool negative = p < e && *p == u'-';
    p += (p < e && (*p == u'-' || *p == u'+')) ? 1 : 0;
    const char16_t *first = p;
    int64_t whole = 0;
    while (p < e && unsigned(*p - u'0') < 10 && p - first < 11) {
        whole = whole * 10 + (*p - u'0');
        ++p;
    }
    const ptrdiff_t digits = p - first;
    if (digits > 10)
        return false;
    int64_t cents = whole * 100;
    ptrdiff_t decimals = 0;
    if (p < e && *p == decimal) {
        ++p;
        const char16_t *fraction = p;
        while (p < e && unsigned(*p - u'0') < 10)
            ++p;
        decimals = p - fraction;
        if (decimals > 0)
            cents += (fraction[0] - u'0') * 10;
        if (decimals > 1)
            cents += fraction[1] - u'0';
    }
    if (digits + decimals == 0)
        return false;
    if (p < e && (*p == u'e' || *p == u'E')) {
        // Rare in these files: the whole number through the library.
        ++p;
        p += (p < e && (*p == u'-' || *p == u'+')) ? 1 : 0;
        const char16_t *exponent = p;
        while (p < e && unsigned(*p - u'0') < 10)
            ++p;
        if (p == exponent || p - start > 60)
            return false;
        char text[64];
        size_t n = 0;
        for (const char16_t *q = start; q < p; ++q)
            text[n++] = *q == decimal ? '.' : char(*q);
        double v = 0;
        const auto [end, ec] = std::from_chars(text, text + n, v);
        if (ec != std::errc() || end != text + n || !(std::abs(v) * 100 < double(kMaxCentimetres) + 1))
            return false;
        const double c = std::trunc(v * 100 + (v < 0 ? -1e-6 : 1e-6));
        if (std::abs(c) > double(kMaxCentimetres))
            return false;
        out = int32_t(c);
        return true;
    }
    if (cents > kMaxCentimetres)
        return false;
    out = int32_t(negative ? -cents : cents);
    return true;
}

bool GmlListFault(std::u16string_view text, const char16_t *at, std::string &error)
{
    const size_t offset = size_t(at - text.data());
    const size_t from = offset > 20 ? offset - 20 : 0;
    const std::u16string_view near = text.substr(from, 40);
    error = "The coordinate list is damaged or holds a number beyond the map's range near \"" +
            QString::fromUtf16(near.data(), qsizetype(near.size())).toStdString() + "\"";
    return false;
}

} // namespace

bool TOSGMLParser::ParseCoordinates(std::u16string_view text, const TOSTupleFormat &format, TOSCoords &coords,
                                    std::string &error)
{
    const char16_t *p = text.data();
    const char16_t *const e = p + text.size();
    const bool csWhite = IsWhite16(format.Cs);
    const bool tsWhite = IsWhite16(format.Ts);
    // A tuple takes some twenty characters.
    coords.Points.reserve(coords.Points.size() + text.size() / 16 + 1);
    int32_t values[3] = {0, 0, 0};
    int count = 0;
    while (p < e && IsWhite16(*p))
        ++p;
    while (p < e) {
        if (count == 3 || !GmlCentimetres(p, e, format.Decimal, values[count]))
            return GmlListFault(text, p, error);
        ++count;
        // The separator after the number: cs, ts, white space standing for
        // either, or the end.
        const char16_t *after = p;
        while (p < e && IsWhite16(*p))
            ++p;
        bool tupleEnds;
        if (p == e) {
            tupleEnds = true;
        } else if (!csWhite && *p == format.Cs) {
            tupleEnds = false;
            ++p;
        } else if (!tsWhite && *p == format.Ts) {
            tupleEnds = true;
            ++p;
        } else if (p != after && csWhite && !(tsWhite && count >= 2)) {
            tupleEnds = false;
        } else if (p != after && tsWhite) {
            tupleEnds = true;
        } else {
            return GmlListFault(text, p, error);
        }
        while (p < e && IsWhite16(*p))
            ++p;
        if (!tupleEnds)
            continue;
        if (count < 2)
            return GmlListFault(text, p, error);
        coords.Add(values[0], values[1]);
        count = 0;
    }
    if (count != 0)
        return GmlListFault(text, p, error);
    return true;
}

bool TOSGMLParser::ParsePositions(std::u16string_view text, int dimension, TOSCoords &coords,
                                  std::string &error)
{
    if (dimension < 2 || dimension > 3) {
        error = "The positions have " + std::to_string(dimension) + " numbers each; 2 or 3 are read";
        return false;
    }
    const char16_t *p = text.data();
    const char16_t *const e = p + text.size();
    int32_t values[3] = {0, 0, 0};
    int count = 0;
    while (p < e && IsWhite16(*p))
        ++p;
    while (p < e) {
        if (!GmlCentimetres(p, e, u'.', values[count]) || (p < e && !IsWhite16(*p)))
            return GmlListFault(text, p, error);
        if (++count == dimension) {
            coords.Add(values[0], values[1]);
            count = 0;
        }
        while (p < e && IsWhite16(*p))
            ++p;
    }
    if (count != 0)
        return GmlListFault(text, p, error);
    return true;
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

// --- Files ---

bool TOSGMLFile::IsMineText(std::string_view head, bool vectorMap)
{
    head = head.substr(0, 2048);
    // The mark element under any prefix (or none).
    const std::string_view mark = vectorMap ? "tileExtent" : "queryTime";
    for (size_t at = head.find(mark); at != std::string_view::npos; at = head.find(mark, at + 1)) {
        const size_t after = at + mark.size();
        if (after >= head.size() || (head[after] != '>' && head[after] != ' ' && head[after] != '/'))
            continue;
        size_t start = at;
        if (start > 0 && head[start - 1] == ':') {
            --start;
            while (start > 0 && (std::isalnum(uint8_t(head[start - 1])) || head[start - 1] == '_' ||
                                 head[start - 1] == '-' || head[start - 1] == '.'))
                --start;
        }
        if (start > 0 && head[start - 1] == '<')
            return true;
    }
    return false;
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
    TagCount = 0;
    if (!IsMine()) {
        Error = vectorMap_ ? "This is not a VectorMap GML file" : "This is not a MasterMap GML file";
        return false;
    }
    Status("Opening file ...");
    QFile file(QString::fromStdString(FileName));
    Status("Reading file ...");
    bool ok = file.open(QIODevice::ReadOnly);
    if (!ok) {
        Error = "The file could not be opened: " + FileName;
    } else {
        QXmlStreamReader xml(&file);
        ok = Scan(xml, file.size());
        if (!ok && file.error() != QFileDevice::NoError)
            Error = "The file could not be read: " + file.errorString().toStdString();
    }
    Status("Closed file");
    return ok;
}

bool TOSGMLFile::ReadMemory(std::string_view data)
{
    Features.clear();
    UnknownGroups.clear();
    UnknownTerms.clear();
    Error.clear();
    TagCount = 0;
    if (!IsMineText(data, vectorMap_)) {
        Error = vectorMap_ ? "This is not a VectorMap GML file" : "This is not a MasterMap GML file";
        return false;
    }
    const QByteArray bytes = QByteArray::fromRawData(data.data(), qsizetype(data.size()));
    QXmlStreamReader xml(bytes);
    return Scan(xml, 0);
}

bool TOSGMLFile::Scan(QXmlStreamReader &xml, int64_t size)
{
    if (ScanProduct(xml, size))
        return true;
    // Nothing of a damaged or cut file is kept.
    Features.clear();
    if (Error.empty()) {
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError || !xml.hasError())
            Error = "The file ends before the end tag of its feature collection: it may have been cut short";
        else
            Error = "The file is not well-formed XML (line " + std::to_string(xml.lineNumber()) +
                    ", column " + std::to_string(xml.columnNumber()) +
                    "): " + xml.errorString().toStdString();
    }
    return false;
}

namespace {

const QLatin1StringView kOsgbNamespace("http://www.ordnancesurvey.co.uk/xml/namespaces/osgb");
const QLatin1StringView kGmlNamespace("http://www.opengis.net/gml");
const QLatin1StringView kGml32Namespace("http://www.opengis.net/gml/3.2");

// What the reader does at an element.
enum class TGmlAct : uint8_t {
    None,
    Start,
    Code,
    Group,
    Term,
    Coordinates,
    PosList,
    Pos,
    Text,
    Height,
    Anchor,
    Orientation,
    Collection
};

struct TGmlElement {
    QLatin1StringView name;
    TGmlAct act;
    TOSKind kind = TOSKind::Line;
};

// The elements of the osgb namespace each product acts on.
const TGmlElement kMasterMapElements[] = {
    {QLatin1StringView("BoundaryLine"), TGmlAct::Start, TOSKind::Boundary},
    {QLatin1StringView("TopographicLine"), TGmlAct::Start, TOSKind::Line},
    {QLatin1StringView("TopographicPoint"), TGmlAct::Start, TOSKind::Point},
    {QLatin1StringView("TopographicArea"), TGmlAct::Start, TOSKind::Area},
    {QLatin1StringView("CartographicSymbol"), TGmlAct::Start, TOSKind::Symbol},
    {QLatin1StringView("CartographicText"), TGmlAct::Start, TOSKind::Text},
    {QLatin1StringView("featureCode"), TGmlAct::Code},
    {QLatin1StringView("descriptiveGroup"), TGmlAct::Group},
    {QLatin1StringView("descriptiveTerm"), TGmlAct::Term},
    {QLatin1StringView("textString"), TGmlAct::Text},
    {QLatin1StringView("height"), TGmlAct::Height},
    {QLatin1StringView("anchorPosition"), TGmlAct::Anchor},
    {QLatin1StringView("orientation"), TGmlAct::Orientation},
    {QLatin1StringView("FeatureCollection"), TGmlAct::Collection},
};

const TGmlElement kVectorMapElements[] = {
    {QLatin1StringView("textMember"), TGmlAct::Start, TOSKind::Text},
    {QLatin1StringView("lineMember"), TGmlAct::Start, TOSKind::Line},
    {QLatin1StringView("roadCLineMember"), TGmlAct::Start, TOSKind::Line},
    {QLatin1StringView("areaMember"), TGmlAct::Start, TOSKind::Area},
    {QLatin1StringView("pointMember"), TGmlAct::Start, TOSKind::Point},
    {QLatin1StringView("featureCode"), TGmlAct::Code},
    {QLatin1StringView("textString"), TGmlAct::Text},
    {QLatin1StringView("height"), TGmlAct::Height},
    {QLatin1StringView("anchorPosition"), TGmlAct::Anchor},
    {QLatin1StringView("orientation"), TGmlAct::Orientation},
    {QLatin1StringView("FeatureCollection"), TGmlAct::Collection},
};

const TGmlElement kGmlElements[] = {
    {QLatin1StringView("coordinates"), TGmlAct::Coordinates},
    {QLatin1StringView("posList"), TGmlAct::PosList},
    {QLatin1StringView("pos"), TGmlAct::Pos},
};

template <size_t N>
const TGmlElement *FindGmlElement(const TGmlElement (&table)[N], QStringView name)
{
    for (const TGmlElement &e : table)
        if (e.name.size() == name.size() && name == e.name)
            return &e;
    return nullptr;
}

std::u16string_view U16(QStringView v)
{
    return {reinterpret_cast<const char16_t *>(v.utf16()), size_t(v.size())};
}

// The number of an identifier: the digits after its letters
// ("osgb1000000347738391"); 0 for an identifier of another form.
bool GmlIdentifier(QStringView value, uint64_t &id, std::string &error)
{
    id = 0;
    qsizetype i = 0;
    while (i < value.size() && value[i].isLetter())
        ++i;
    const QStringView digits = value.mid(i);
    if (digits.isEmpty())
        return true;
    for (QChar c : digits)
        if (!c.isDigit() || c.unicode() > u'9')
            return true;
    bool ok = false;
    id = digits.toULongLong(&ok);
    if (!ok) {
        id = 0;
        error =
            "The identifier \"" + value.left(80).toString().toStdString() + "\" is not a number within range";
        return false;
    }
    return true;
}

// The reader's state between elements.
class TGmlScan {
public:
    TGmlScan(QXmlStreamReader &xml, TOSGMLFile &file, bool vectorMap)
        : xml_(xml), file_(file), vectorMap_(vectorMap)
    {
        text_.reserve(4096);
    }

    bool Run(int64_t size, const std::function<void(int)> &progress)
    {
        int64_t tokens = 0;
        int lastPercent = -1;
        while (!xml_.atEnd()) {
            const QXmlStreamReader::TokenType token = xml_.readNext();
            if ((++tokens & 4095) == 0 && size > 0 && progress) {
                const int percent = int(std::min<int64_t>(100, xml_.characterOffset() * 100 / size));
                if (percent != lastPercent)
                    progress(lastPercent = percent);
            }
            switch (token) {
            case QXmlStreamReader::StartElement:
                ++file_.TagCount;
                ++depth_;
                if (!StartElement())
                    return false;
                break;
            case QXmlStreamReader::EndElement:
                ++file_.TagCount;
                if (!EndElement())
                    return false;
                if (done_)
                    return true;
                --depth_;
                break;
            case QXmlStreamReader::Characters:
                if (collecting_ != TGmlAct::None) {
                    if (text_.size() + xml_.text().size() > kMaxContent) {
                        file_.Error = "The file holds a text or coordinate list longer than " +
                                      std::to_string(kMaxContent) + " characters";
                        return false;
                    }
                    // Texts keep the entity of an ampersand written in
                    // the file's character data, as the drawing reads it.
                    if (collecting_ == TGmlAct::Text && !xml_.isCDATA())
                        AppendEscaped(xml_.text());
                    else
                        text_.append(xml_.text());
                }
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    static constexpr qsizetype kMaxContent = 16 * 1024 * 1024;

    void AppendEscaped(QStringView t)
    {
        qsizetype from = 0;
        for (qsizetype at = t.indexOf(u'&'); at >= 0; at = t.indexOf(u'&', from)) {
            text_.append(t.mid(from, at - from));
            text_.append(QLatin1StringView("&amp;"));
            from = at + 1;
        }
        text_.append(t.mid(from));
    }

    bool Active() const { return featureDepth_ > 0; }

    // A fresh feature. The coordinate lists of the last one, when it was
    // not kept (a sink that counts only), go to the spare lists with their
    // memory, and so does the list of lists: most features of a file have
    // as many lists of about as many points as the one before.
    void ResetCurrent()
    {
        std::vector<TOSCoords> lists = std::move(current_.Coords.Lists);
        for (TOSCoords &list : lists)
            if (list.Points.capacity() > 0 && spare_.size() < kMaxSpareLists)
                spare_.push_back(std::move(list));
        lists.clear();
        current_ = TOSFeature{};
        current_.Coords.Lists = std::move(lists);
    }

    // An empty list, with the memory of an earlier one when there is one.
    TOSCoords SpareCoords()
    {
        if (spare_.empty())
            return {};
        TOSCoords list = std::move(spare_.back());
        spare_.pop_back();
        list.Points.clear();
        list.Box = TOSBox{};
        return list;
    }

    bool StartElement()
    {
        const QStringView ns = xml_.namespaceUri();
        const TGmlElement *e = nullptr;
        if (ns == kOsgbNamespace)
            e = vectorMap_ ? FindGmlElement(kVectorMapElements, xml_.name())
                           : FindGmlElement(kMasterMapElements, xml_.name());
        else if (ns == kGmlNamespace || ns == kGml32Namespace)
            e = FindGmlElement(kGmlElements, xml_.name());
        if (Active() && (ns == kGmlNamespace || ns == kGml32Namespace)) {
            // A dimension given on a geometry holds for the positions in it.
            const QStringView dimension = xml_.attributes().value(QLatin1StringView("srsDimension"));
            if (!dimension.isEmpty())
                dimension_ = dimension.toInt();
        }
        if (!e)
            return true;
        switch (e->act) {
        case TGmlAct::Start: {
            // A new feature while one is open replaces it.
            ResetCurrent();
            current_.Kind = e->kind;
            featureDepth_ = depth_;
            dimension_ = 2;
            posDepth_ = 0;
            if (vectorMap_)
                return true;
            const QXmlStreamAttributes attributes = xml_.attributes();
            QStringView id = attributes.value(QLatin1StringView("fid"));
            if (id.isEmpty())
                id = attributes.value(kGmlNamespace, QLatin1StringView("id"));
            if (id.isEmpty())
                id = attributes.value(kGml32Namespace, QLatin1StringView("id"));
            return GmlIdentifier(id, current_.Id, file_.Error);
        }
        case TGmlAct::Collection:
            if (collectionDepth_ == 0)
                collectionDepth_ = depth_;
            return true;
        case TGmlAct::Text:
        case TGmlAct::Height:
        case TGmlAct::Anchor:
            if (!Active() || current_.Kind != TOSKind::Text)
                return true;
            break;
        case TGmlAct::Orientation:
            // Symbols are turned as texts are.
            if (!Active() || (current_.Kind != TOSKind::Text && current_.Kind != TOSKind::Symbol))
                return true;
            break;
        case TGmlAct::Group:
        case TGmlAct::Term:
            if (vectorMap_)
                return true;
            break;
        case TGmlAct::Coordinates: {
            const QXmlStreamAttributes attributes = xml_.attributes();
            format_ = TOSTupleFormat{};
            const auto one = [&](QLatin1StringView name, char16_t &out) {
                const QStringView v = attributes.value(name);
                if (v.size() == 1)
                    out = v[0].unicode();
                return v.isEmpty() || v.size() == 1;
            };
            if (!one(QLatin1StringView("decimal"), format_.Decimal) ||
                !one(QLatin1StringView("cs"), format_.Cs) || !one(QLatin1StringView("ts"), format_.Ts)) {
                file_.Error =
                    "The coordinate list's decimal, cs or ts attribute is longer than one character";
                return false;
            }
            break;
        }
        case TGmlAct::PosList:
        case TGmlAct::Pos: {
            const QStringView dimension = xml_.attributes().value(QLatin1StringView("srsDimension"));
            positionDimension_ = dimension.isEmpty() ? dimension_ : dimension.toInt();
            break;
        }
        default:
            break;
        }
        if (!Active())
            return true;
        collecting_ = e->act;
        collectDepth_ = depth_;
        // Emptied, not cleared: clear() would give the buffer back and every
        // coordinate list would allocate another.
        text_.resize(0);
        return true;
    }

    bool EndElement()
    {
        if (collecting_ != TGmlAct::None && depth_ == collectDepth_) {
            const TGmlAct act = collecting_;
            collecting_ = TGmlAct::None;
            if (!Content(act))
                return false;
        }
        if (posDepth_ > 0 && depth_ == posDepth_) {
            // The positions of one parent make one list.
            current_.Coords.Add(std::move(positions_));
            positions_ = TOSCoords{};
            posDepth_ = 0;
        }
        if (Active() && depth_ == featureDepth_) {
            featureDepth_ = 0;
            if (file_.OnFeature)
                file_.OnFeature(current_);
            else
                file_.Features.push_back(std::move(current_));
            ResetCurrent();
        }
        if (depth_ == collectionDepth_)
            done_ = true;
        return true;
    }

    bool Number(int32_t &value)
    {
        const QStringView t = QStringView(text_).trimmed();
        bool ok = false;
        value = t.toInt(&ok);
        if (!ok) {
            file_.Error = "\"" + t.left(40).toString().toStdString() + "\" in <" +
                          xml_.qualifiedName().toString().toStdString() +
                          "> is not a whole number within range";
            return false;
        }
        return true;
    }

    bool Content(TGmlAct act)
    {
        switch (act) {
        case TGmlAct::Code:
            return Number(current_.FeatureCode);
        case TGmlAct::Anchor:
            return Number(current_.AnchorPosition);
        case TGmlAct::Orientation:
            return Number(current_.Orientation);
        case TGmlAct::Height: {
            const QStringView t = QStringView(text_).trimmed();
            bool ok = false;
            const double v = t.toDouble(&ok);
            if (!ok || !(std::abs(v) < 1e30)) {
                file_.Error = "\"" + t.left(40).toString().toStdString() + "\" is not a number";
                return false;
            }
            current_.Height = float(v);
            return true;
        }
        case TGmlAct::Text:
            current_.Text = FoldToWindows1252(text_);
            return true;
        case TGmlAct::Group:
        case TGmlAct::Term: {
            const bool group = act == TGmlAct::Group;
            const std::string text = FoldToWindows1252(text_);
            const int number = group ? TOSGMLParser::GroupNumber(text) : TOSGMLParser::TermNumber(text);
            const bool unknown = number == (group ? TOSGMLParser::kUnknownGroup : TOSGMLParser::kUnknownTerm);
            auto &list = group ? file_.UnknownGroups : file_.UnknownTerms;
            if (unknown && std::find(list.begin(), list.end(), text) == list.end())
                list.push_back(text);
            uint32_t &packed = group ? current_.Groups : current_.Terms;
            packed = PackNumber(packed, uint32_t(number));
            return true;
        }
        case TGmlAct::Coordinates: {
            TOSCoords coords = SpareCoords();
            if (!TOSGMLParser::ParseCoordinates(U16(text_), format_, coords, file_.Error))
                return false;
            current_.Coords.Add(std::move(coords));
            return true;
        }
        case TGmlAct::PosList: {
            TOSCoords coords = SpareCoords();
            if (!TOSGMLParser::ParsePositions(U16(text_), positionDimension_, coords, file_.Error))
                return false;
            current_.Coords.Add(std::move(coords));
            return true;
        }
        case TGmlAct::Pos:
            if (posDepth_ == 0)
                posDepth_ = depth_ - 1;
            return TOSGMLParser::ParsePositions(U16(text_), positionDimension_, positions_, file_.Error);
        default:
            return true;
        }
    }

    QXmlStreamReader &xml_;
    TOSGMLFile &file_;
    bool vectorMap_;
    int depth_ = 0;
    int featureDepth_ = 0;
    int collectionDepth_ = 0;
    bool done_ = false;
    TGmlAct collecting_ = TGmlAct::None;
    int collectDepth_ = 0;
    QString text_;
    TOSFeature current_;
    TOSTupleFormat format_;
    int dimension_ = 2;
    int positionDimension_ = 2;
    // Emptied coordinate lists kept for their memory.
    static constexpr size_t kMaxSpareLists = 64;
    std::vector<TOSCoords> spare_;
    // The list gathered from gml:pos elements and the depth of their parent.
    TOSCoords positions_;
    int posDepth_ = 0;
};

} // namespace

bool TOSGMLFile::ScanProduct(QXmlStreamReader &xml, int64_t size)
{
    TGmlScan scan(xml, *this, vectorMap_);
    return scan.Run(size, OnProgress);
}
