#include "editor/exchange/xml_pull.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// Byte classes: a byte of a table stops the fast loop that reads over it.
enum : uint8_t { kStopText = 1, kStopAttribute = 2, kStopChar = 4, kNameStart = 8, kNameChar = 16 };

constexpr std::array<uint8_t, 256> MakeClasses()
{
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        uint8_t k = 0;
        const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
        if (control || c >= 0x80)
            k |= kStopText | kStopAttribute | kStopChar;
        if (c == '<' || c == '&' || c == ']' || c == '\r')
            k |= kStopText;
        if (c == '<' || c == '&' || c == '"' || c == '\'' || c == '\t' || c == '\n' || c == '\r')
            k |= kStopAttribute;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80)
            k |= kNameStart | kNameChar;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            k |= kNameChar;
        t[size_t(c)] = k;
    }
    return t;
}

constexpr std::array<uint8_t, 256> kClass = MakeClasses();

inline uint8_t ClassOf(char c) { return kClass[uint8_t(c)]; }

inline bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The code point of the UTF-8 sequence at p: its length, 0 for a damaged
// sequence, -1 for one that the data's end cuts.
int DecodeUtf8(const char *p, const char *e, uint32_t &cp)
{
    const auto b = [&](ptrdiff_t i) { return uint32_t(uint8_t(p[i])); };
    const uint32_t lead = b(0);
    int n;
    uint32_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (int i = 1; i < n; ++i) {
        if (p + i >= e)
            return -1;
        const uint32_t c = b(i);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return n;
}

bool IsXmlChar(uint32_t cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Letters and digits beyond ASCII in names, by their Unicode category as
// the first editions of XML 1.0 have them (and Qt's reader with them):
// letters start a name; marks, modifier letters, digits and the middle dots
// may follow. Characters beyond the Basic Multilingual Plane are none.
bool IsNameStart(uint32_t c)
{
    if (c > 0xFFFF)
        return false;
    switch (QChar::category(char32_t(c))) {
    case QChar::Letter_Lowercase:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Other:
    case QChar::Letter_Titlecase:
    case QChar::Number_Letter:
        return true;
    default:
        return false;
    }
}

bool IsNameChar(uint32_t c)
{
    if (IsNameStart(c) || c == 0xB7 || c == 0x387)
        return true;
    if (c > 0xFFFF)
        return false;
    switch (QChar::category(char32_t(c))) {
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Mark_NonSpacing:
    case QChar::Letter_Modifier:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

void AppendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool StartsWith(const char *p, const char *e, std::string_view s)
{
    return size_t(e - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

// The data ends inside s's first bytes: a cut, not a fault.
bool CutInside(const char *p, const char *e, std::string_view s)
{
    return size_t(e - p) < s.size() && std::memcmp(p, s.data(), size_t(e - p)) == 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

std::string Shown(std::string_view name) { return std::string(name.substr(0, 80)); }

} // namespace

TXmlPullReader::TXmlPullReader(std::string_view data)
    : begin_(data.data()), end_(data.data() + data.size()), pos_(data.data())
{
}

TXmlPullReader::~TXmlPullReader() = default;

const TXmlAttribute *TXmlPullReader::Attribute(std::string_view qualifiedName) const
{
    for (const TXmlAttribute &a : attributes_)
        if (a.QualifiedName == qualifiedName)
            return &a;
    return nullptr;
}

const TXmlAttribute *TXmlPullReader::Attribute(std::string_view namespaceUri, std::string_view name) const
{
    for (const TXmlAttribute &a : attributes_)
        if (a.Name == name && a.NamespaceUri == namespaceUri)
            return &a;
    return nullptr;
}

int64_t TXmlPullReader::LineNumber() const
{
    const char *at = faultAt_ ? faultAt_ : pos_;
    int64_t line = 1;
    for (const char *p = begin_; p < at; ++p)
        line += *p == '\n' || (*p == '\r' && (p + 1 == end_ || p[1] != '\n'));
    return line;
}

int64_t TXmlPullReader::ColumnNumber() const
{
    const char *at = faultAt_ ? faultAt_ : pos_;
    const char *start = at;
    while (start > begin_ && start[-1] != '\n' && start[-1] != '\r')
        --start;
    int64_t column = 0;
    for (const char *p = start; p < at; ++p) {
        const uint8_t c = uint8_t(*p);
        column += (c & 0xC0) != 0x80; // a character of two UTF-16 units counts twice
        column += c >= 0xF0;
    }
    return column;
}

TXmlPullReader::Token TXmlPullReader::Fail(const char *at, std::string reason)
{
    if (fault_ == Fault::None) {
        fault_ = Fault::NotWellFormed;
        faultAt_ = at;
        error_ = std::move(reason);
    }
    return Token::Invalid;
}

TXmlPullReader::Token TXmlPullReader::Cut(const char *at)
{
    if (fault_ == Fault::None) {
        fault_ = Fault::Premature;
        faultAt_ = at;
        error_ = "the document ends too early";
    }
    return Token::Invalid;
}

TXmlPullReader::Token TXmlPullReader::Unsupported(const char *at, std::string reason)
{
    if (fault_ == Fault::None) {
        fault_ = Fault::Unsupported;
        faultAt_ = at;
        error_ = std::move(reason);
    }
    return Token::Invalid;
}

bool TXmlPullReader::CheckChar(const char *&p)
{
    const uint8_t c = uint8_t(*p);
    if (c < 0x80) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            Fail(p, "the character " + std::to_string(c) + " is not allowed in XML");
            return false;
        }
        ++p;
        return true;
    }
    uint32_t cp = 0;
    const int n = DecodeUtf8(p, end_, cp);
    if (n < 0) {
        Cut(p);
        return false;
    }
    if (n == 0 || !IsXmlChar(cp)) {
        Fail(p, "the bytes are not UTF-8 characters that XML allows");
        return false;
    }
    p += n;
    return true;
}

bool TXmlPullReader::ScanName(const char *&p, std::string_view &name)
{
    const char *start = p;
    bool first = true;
    while (p < end_) {
        const uint8_t k = ClassOf(*p);
        if (!(k & (first ? kNameStart : kNameChar)))
            break;
        if (uint8_t(*p) < 0x80) {
            ++p;
        } else {
            uint32_t cp = 0;
            const int n = DecodeUtf8(p, end_, cp);
            if (n < 0) {
                Cut(p);
                return false;
            }
            if (n == 0 || !(first ? IsNameStart(cp) : IsNameChar(cp))) {
                Fail(p, "a name holds a character that XML names do not allow");
                return false;
            }
            p += n;
        }
        first = false;
    }
    if (p == end_) {
        Cut(p);
        return false;
    }
    if (first) {
        Fail(p, "a name was expected");
        return false;
    }
    name = {start, size_t(p - start)};
    return true;
}

bool TXmlPullReader::Entity(const char *&p, std::string &out)
{
    const char *amp = p++;
    if (p < end_ && *p == '#') {
        ++p;
        const bool hex = p < end_ && *p == 'x';
        p += hex ? 1 : 0;
        uint32_t cp = 0;
        const char *digits = p;
        for (; p < end_; ++p) {
            const char c = *p;
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                break;
            cp = std::min<uint32_t>(cp * (hex ? 16 : 10) + uint32_t(d), 0x110000);
        }
        if (p == end_) {
            Cut(p);
            return false;
        }
        if (p == digits || *p != ';') {
            Fail(amp, "a character reference is not of the form &#n; or &#xn;");
            return false;
        }
        if (!IsXmlChar(cp)) {
            Fail(amp, "a character reference gives a character that XML does not allow");
            return false;
        }
        ++p;
        AppendUtf8(out, cp);
        return true;
    }
    std::string_view name;
    if (!ScanName(p, name))
        return false;
    if (*p != ';') {
        Fail(amp, "an entity reference does not end with \";\"");
        return false;
    }
    ++p;
    if (name == "lt")
        out += '<';
    else if (name == "gt")
        out += '>';
    else if (name == "amp")
        out += '&';
    else if (name == "apos")
        out += '\'';
    else if (name == "quot")
        out += '"';
    else {
        Fail(amp, "the entity \"" + Shown(name) + "\" is not declared");
        return false;
    }
    return true;
}

bool TXmlPullReader::SkipUntil(std::string_view stop, const char *&p)
{
    for (;;) {
        while (p < end_ && !(ClassOf(*p) & kStopChar) && *p != stop[0])
            ++p;
        if (p == end_) {
            Cut(p);
            return false;
        }
        if (*p == stop[0]) {
            if (CutInside(p, end_, stop)) {
                Cut(end_);
                return false;
            }
            if (StartsWith(p, end_, stop)) {
                p += stop.size();
                return true;
            }
            ++p;
            continue;
        }
        if (!CheckChar(p))
            return false;
    }
}

bool TXmlPullReader::Comment()
{
    const char *p = pos_ + 4;
    if (!SkipUntil("--", p))
        return false;
    if (p == end_) {
        Cut(p);
        return false;
    }
    if (*p != '>') {
        Fail(p - 2, "\"--\" inside a comment");
        return false;
    }
    pos_ = p + 1;
    return true;
}

bool TXmlPullReader::ProcessingInstruction()
{
    const char *p = pos_ + 2;
    std::string_view target;
    if (!ScanName(p, target))
        return false;
    if (EqualsNoCase(target, "xml")) {
        Fail(pos_, "the XML declaration is not at the start of the document");
        return false;
    }
    if (target.find(':') != std::string_view::npos) {
        Fail(pos_, "a processing instruction's target holds \":\"");
        return false;
    }
    if (!StartsWith(p, end_, "?>") && !IsSpace(*p)) {
        if (CutInside(p, end_, "?>")) {
            Cut(end_);
            return false;
        }
        Fail(p, "a processing instruction's target is not followed by white space");
        return false;
    }
    if (!SkipUntil("?>", p))
        return false;
    pos_ = p;
    return true;
}

bool TXmlPullReader::Prolog()
{
    const char *p = pos_;
    if (StartsWith(p, end_, "\xEF\xBB\xBF"))
        p += 3;
    if (end_ - p >= 2) {
        const uint8_t a = uint8_t(p[0]), b = uint8_t(p[1]);
        if ((a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE) || a == 0 || (a == '<' && b == 0)) {
            Unsupported(p, "the document is not in UTF-8");
            return false;
        }
    }
    pos_ = p;
    if (!StartsWith(p, end_, "<?xml") || (end_ - p > 5 && (ClassOf(p[5]) & kNameChar))) {
        if (CutInside(p, end_, "<?xml ")) {
            Cut(end_);
            return false;
        }
        return true;
    }
    p += 5;
    // version, then encoding and standalone when given, in that order.
    static constexpr std::string_view kNames[] = {"version", "encoding", "standalone"};
    size_t next = 0;
    for (;;) {
        const char *ws = p;
        while (p < end_ && IsSpace(*p))
            ++p;
        if (p == end_ || CutInside(p, end_, "?>")) {
            Cut(end_);
            return false;
        }
        if (StartsWith(p, end_, "?>")) {
            if (next == 0) {
                Fail(p, "the XML declaration has no version");
                return false;
            }
            pos_ = p + 2;
            return true;
        }
        if (p == ws) {
            Fail(p, "white space was expected in the XML declaration");
            return false;
        }
        const char *nameStart = p;
        while (p < end_ && *p >= 'a' && *p <= 'z')
            ++p;
        const std::string_view name(nameStart, size_t(p - nameStart));
        while (next < 3 && name != kNames[next] && next > 0)
            ++next;
        if (next == 3 || name != kNames[next]) {
            Fail(nameStart, "the XML declaration holds \"" + Shown(name) + "\" where it was not expected");
            return false;
        }
        while (p < end_ && IsSpace(*p))
            ++p;
        if (p < end_ && *p == '=')
            ++p;
        else if (p < end_) {
            Fail(p, "\"=\" was expected in the XML declaration");
            return false;
        }
        while (p < end_ && IsSpace(*p))
            ++p;
        if (p == end_) {
            Cut(p);
            return false;
        }
        if (*p != '"' && *p != '\'') {
            Fail(p, "a value of the XML declaration is not quoted");
            return false;
        }
        const char quote = *p++;
        const char *value = p;
        while (p < end_ && *p != quote && (uint8_t(*p) >= 0x20 && uint8_t(*p) < 0x80) && *p != '<')
            ++p;
        if (p == end_) {
            Cut(p);
            return false;
        }
        if (*p != quote) {
            Fail(p, "a value of the XML declaration holds a character it may not");
            return false;
        }
        const std::string_view v(value, size_t(p - value));
        ++p;
        if (next == 0 && v != "1.0") {
            Unsupported(value, "XML version " + Shown(v));
            return false;
        }
        if (next == 1 && !EqualsNoCase(v, "UTF-8") && !EqualsNoCase(v, "US-ASCII")) {
            Unsupported(value, "the encoding " + Shown(v));
            return false;
        }
        if (next == 2 && v != "yes" && v != "no") {
            Fail(value, "standalone is neither \"yes\" nor \"no\"");
            return false;
        }
        ++next;
    }
}

bool TXmlPullReader::Resolve(std::string_view qname, bool element, std::string_view &uri,
                             std::string_view &local)
{
    const size_t colon = qname.find(':');
    if (colon == std::string_view::npos) {
        local = qname;
        uri = {};
        if (element)
            for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b)
                if (b->prefix.empty()) {
                    uri = b->uri;
                    break;
                }
        return true;
    }
    const std::string_view prefix = qname.substr(0, colon);
    local = qname.substr(colon + 1);
    if (prefix.empty() || local.empty() || local.find(':') != std::string_view::npos) {
        Fail(pos_, "\"" + Shown(qname) + "\" is not a qualified name");
        return false;
    }
    if (prefix == "xml") {
        uri = kXmlNamespace;
        return true;
    }
    for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b)
        if (b->prefix == prefix) {
            uri = b->uri;
            return true;
        }
    Fail(pos_, "the namespace prefix \"" + Shown(prefix) + "\" is not declared");
    return false;
}

TXmlPullReader::Token TXmlPullReader::StartTag()
{
    const char *p = pos_ + 1;
    std::string_view qname;
    if (!ScanName(p, qname))
        return Token::Invalid;
    raw_.clear();
    size_t decodedValues = 0;
    bool empty = false;
    for (;;) {
        const char *ws = p;
        while (p < end_ && IsSpace(*p))
            ++p;
        if (p == end_)
            return Cut(p);
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 == end_)
                return Cut(end_);
            if (p[1] != '>')
                return Fail(p, "\"/\" in a start tag is not followed by \">\"");
            p += 2;
            empty = true;
            break;
        }
        if (p == ws)
            return Fail(p, "white space was expected before an attribute");
        std::string_view name;
        if (!ScanName(p, name))
            return Token::Invalid;
        while (p < end_ && IsSpace(*p))
            ++p;
        if (p == end_)
            return Cut(p);
        if (*p != '=')
            return Fail(p, "the attribute \"" + Shown(name) + "\" has no value");
        ++p;
        while (p < end_ && IsSpace(*p))
            ++p;
        if (p == end_)
            return Cut(p);
        if (*p != '"' && *p != '\'')
            return Fail(p, "the value of the attribute \"" + Shown(name) + "\" is not quoted");
        const char quote = *p++;
        const char *value = p;
        const char *run = p;
        std::string *out = nullptr;
        int decoded = -1;
        for (;;) {
            while (p < end_ && !(ClassOf(*p) & kStopAttribute))
                ++p;
            if (p == end_)
                return Cut(p);
            const char c = *p;
            if (c == quote)
                break;
            if (c == '"' || c == '\'') {
                ++p;
                continue;
            }
            if (c == '<')
                return Fail(p, "\"<\" in the value of the attribute \"" + Shown(name) + "\"");
            if (c == '&' || c == '\t' || c == '\n' || c == '\r') {
                if (!out) {
                    if (values_.size() <= decodedValues)
                        values_.emplace_back();
                    decoded = int(decodedValues++);
                    out = &values_[size_t(decoded)];
                    out->assign(value, p);
                } else {
                    out->append(run, p);
                }
                if (c == '&') {
                    if (!Entity(p, *out))
                        return Token::Invalid;
                } else {
                    // White space in a value reads as spaces, a line end as one.
                    *out += ' ';
                    p += (c == '\r' && p + 1 < end_ && p[1] == '\n') ? 2 : 1;
                }
                run = p;
                continue;
            }
            if (!CheckChar(p))
                return Token::Invalid;
        }
        if (out)
            out->append(run, p);
        // A namespace declared twice on one element takes the later
        // value, as Qt's reader has it.
        for (const RawAttribute &a : raw_)
            if (a.qname == name && name != "xmlns" && name.substr(0, 6) != "xmlns:")
                return Fail(value, "the attribute \"" + Shown(name) + "\" is given twice");
        raw_.push_back({name, {value, size_t(p - value)}, decoded});
        ++p;
    }

    // Namespace declarations first: they hold for the element's own names.
    const size_t mark = bindings_.size();
    attributes_.clear();
    for (const RawAttribute &a : raw_) {
        const std::string_view v = a.decoded >= 0 ? std::string_view(values_[size_t(a.decoded)]) : a.raw;
        std::string_view prefix;
        if (a.qname == "xmlns") {
            if (v == kXmlNamespace || v == kXmlnsNamespace)
                return Fail(pos_, "the namespace \"" + Shown(v) + "\" cannot be the default one");
        } else if (a.qname.substr(0, 6) == "xmlns:") {
            prefix = a.qname.substr(6);
            if (prefix.empty() || prefix.find(':') != std::string_view::npos || prefix == "xmlns")
                return Fail(pos_, "\"" + Shown(a.qname) + "\" cannot be declared");
            if (v.empty())
                return Fail(pos_, "the namespace prefix \"" + Shown(prefix) + "\" is declared empty");
            if ((prefix == "xml") != (v == kXmlNamespace) || v == kXmlnsNamespace)
                return Fail(pos_, "the namespace prefix \"" + Shown(prefix) + "\" cannot take \"" + Shown(v) +
                                      "\"");
        } else {
            attributes_.push_back({{}, {}, a.qname, v});
            continue;
        }
        Binding b{prefix, v, nullptr};
        if (a.decoded >= 0) {
            b.owned = std::make_unique<std::string>(v);
            b.uri = *b.owned;
        }
        bindings_.push_back(std::move(b));
    }
    std::string_view uri, local;
    if (!Resolve(qname, true, uri, local))
        return Token::Invalid;
    for (size_t i = 0; i < attributes_.size(); ++i) {
        TXmlAttribute &a = attributes_[i];
        if (!Resolve(a.QualifiedName, false, a.NamespaceUri, a.Name))
            return Token::Invalid;
        if (a.NamespaceUri.empty())
            continue;
        for (size_t j = 0; j < i; ++j)
            if (attributes_[j].Name == a.Name && attributes_[j].NamespaceUri == a.NamespaceUri)
                return Fail(pos_, "the attribute \"" + Shown(a.QualifiedName) + "\" is given twice");
    }
    open_.push_back({qname, uri, local, mark});
    qname_ = qname;
    uri_ = uri;
    local_ = local;
    rootSeen_ = true;
    pendingEnd_ = empty;
    pos_ = p;
    return Token::StartElement;
}

TXmlPullReader::Token TXmlPullReader::EndTag()
{
    const char *p = pos_ + 2;
    std::string_view qname;
    if (!ScanName(p, qname))
        return Token::Invalid;
    while (p < end_ && IsSpace(*p))
        ++p;
    if (p == end_)
        return Cut(p);
    if (*p != '>')
        return Fail(p, "the end tag </" + Shown(qname) + "> does not end with \">\"");
    if (open_.empty())
        return Fail(pos_, "the end tag </" + Shown(qname) + "> closes no element");
    if (qname != open_.back().qname)
        return Fail(pos_, "the end tag </" + Shown(qname) + "> does not match the start tag <" +
                              Shown(open_.back().qname) + ">");
    const Open &top = open_.back();
    qname_ = top.qname;
    uri_ = top.uri;
    local_ = top.local;
    closing_ = true;
    pos_ = p + 1;
    return Token::EndElement;
}

TXmlPullReader::Token TXmlPullReader::TextRun()
{
    const char *p = pos_;
    const char *run = p;
    bool decoding = false;
    for (;;) {
        while (p < end_ && !(ClassOf(*p) & kStopText))
            ++p;
        if (p == end_ || *p == '<')
            break;
        const char c = *p;
        if (c == '&' || c == '\r') {
            if (!decoding) {
                textBuffer_.assign(pos_, p);
                decoding = true;
            } else {
                textBuffer_.append(run, p);
            }
            if (c == '&') {
                if (!Entity(p, textBuffer_))
                    return Token::Invalid;
            } else {
                textBuffer_ += '\n';
                p += (p + 1 < end_ && p[1] == '\n') ? 2 : 1;
            }
            run = p;
            continue;
        }
        if (c == ']') {
            if (StartsWith(p, end_, "]]>"))
                return Fail(p, "\"]]>\" in text");
            ++p;
            continue;
        }
        if (!CheckChar(p))
            return Token::Invalid;
    }
    if (decoding) {
        textBuffer_.append(run, p);
        text_ = textBuffer_;
    } else {
        text_ = {pos_, size_t(p - pos_)};
    }
    cdata_ = false;
    pos_ = p;
    return Token::Characters;
}

TXmlPullReader::Token TXmlPullReader::CData()
{
    const char *start = pos_ + 9;
    const char *p = start;
    const char *run = p;
    bool decoding = false;
    for (;;) {
        while (p < end_ && !(ClassOf(*p) & kStopChar) && *p != ']' && *p != '\r')
            ++p;
        if (p == end_)
            return Cut(p);
        if (*p == ']') {
            if (CutInside(p, end_, "]]>"))
                return Cut(end_);
            if (StartsWith(p, end_, "]]>"))
                break;
            ++p;
            continue;
        }
        if (*p == '\r') {
            if (!decoding) {
                textBuffer_.assign(start, p);
                decoding = true;
            } else {
                textBuffer_.append(run, p);
            }
            textBuffer_ += '\n';
            p += (p + 1 < end_ && p[1] == '\n') ? 2 : 1;
            run = p;
            continue;
        }
        if (!CheckChar(p))
            return Token::Invalid;
    }
    if (decoding) {
        textBuffer_.append(run, p);
        text_ = textBuffer_;
    } else {
        text_ = {start, size_t(p - start)};
    }
    cdata_ = true;
    pos_ = p + 3;
    return Token::Characters;
}

TXmlPullReader::Token TXmlPullReader::Next()
{
    if (fault_ != Fault::None)
        return Token::Invalid;
    if (closing_) {
        bindings_.resize(open_.back().bindings);
        open_.pop_back();
        closing_ = false;
    }
    if (pendingEnd_) {
        pendingEnd_ = false;
        closing_ = true;
        return Token::EndElement;
    }
    if (!prologDone_) {
        if (!Prolog())
            return Token::Invalid;
        prologDone_ = true;
    }
    for (;;) {
        if (open_.empty()) {
            // Outside the document element: white space, comments and
            // processing instructions only.
            while (pos_ < end_ && IsSpace(*pos_))
                ++pos_;
            if (pos_ == end_)
                return rootSeen_ ? Token::EndDocument : Cut(pos_);
            if (*pos_ != '<')
                return Fail(pos_, rootSeen_ ? "text after the document element"
                                            : "text before the document element");
        } else if (pos_ == end_) {
            return Cut(pos_);
        }
        if (*pos_ != '<')
            return TextRun();
        if (end_ - pos_ < 2)
            return Cut(end_);
        switch (pos_[1]) {
        case '/':
            return EndTag();
        case '?':
            if (!ProcessingInstruction())
                return Token::Invalid;
            continue;
        case '!':
            if (StartsWith(pos_, end_, "<!--")) {
                if (!Comment())
                    return Token::Invalid;
                continue;
            }
            if (StartsWith(pos_, end_, "<![CDATA[")) {
                if (open_.empty())
                    return Fail(pos_, "a CDATA section outside the document element");
                return CData();
            }
            if (StartsWith(pos_, end_, "<!DOCTYPE")) {
                if (!rootSeen_)
                    return Unsupported(pos_, "a DOCTYPE");
                return Fail(pos_, "a DOCTYPE inside or after the document element");
            }
            if (CutInside(pos_, end_, "<!--") || CutInside(pos_, end_, "<![CDATA[") ||
                CutInside(pos_, end_, "<!DOCTYPE"))
                return Cut(end_);
            return Fail(pos_, "\"<!\" starts no comment, CDATA section or DOCTYPE");
        default:
            if (rootSeen_ && open_.empty())
                return Fail(pos_, "a second document element");
            return StartTag();
        }
    }
}
