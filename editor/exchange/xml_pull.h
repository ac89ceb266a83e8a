// A pull reader of XML in UTF-8 over bytes held in memory, for documents of
// hundreds of megabytes read in one pass. Names, attribute values and text
// are views of the bytes themselves; only a value or a text with an entity,
// a character reference or a carriage return is decoded, into a buffer the
// reader reuses (views last until the next call of Next). Namespaces are
// resolved through the declarations in scope.
//
// It checks what a well-formed document needs: start and end tags that
// match, quoted attribute values without "<", attributes given once,
// characters that XML allows (in UTF-8), names of elements, entities and
// processing instructions as the first editions of XML 1.0 have them
// (attribute names, which the reader only compares, of any characters but
// those that end them, as Qt's reader has it), known entities and valid
// character references, declared namespace prefixes, one document element
// with only comments, processing instructions and white space around it.
// A document whose declaration names an encoding other than UTF-8 or
// US-ASCII, that starts in UTF-16 or UTF-32, or that has a DOCTYPE, is
// refused as Unsupported before its first element: another reader takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TXmlAttribute {
    std::string_view NamespaceUri;
    std::string_view Name;
    std::string_view QualifiedName;
    std::string_view Value;
};

class TXmlPullReader {
public:
    enum class Token : uint8_t { StartElement, EndElement, Characters, EndDocument, Invalid };
    // Why Next gave Invalid.
    enum class Fault : uint8_t { None, NotWellFormed, Premature, Unsupported };

    explicit TXmlPullReader(std::string_view data);
    ~TXmlPullReader();
    TXmlPullReader(const TXmlPullReader &) = delete;
    TXmlPullReader &operator=(const TXmlPullReader &) = delete;

    // The next start element, end element (an empty element gives both),
    // text or CDATA section; EndDocument after the document element's end;
    // Invalid from the first fault on.
    Token Next();

    // Start and end elements.
    std::string_view NamespaceUri() const { return uri_; }
    std::string_view Name() const { return local_; }
    std::string_view QualifiedName() const { return qname_; }
    // Start elements: the attributes other than namespace declarations.
    const std::vector<TXmlAttribute> &Attributes() const { return attributes_; }
    const TXmlAttribute *Attribute(std::string_view qualifiedName) const;
    const TXmlAttribute *Attribute(std::string_view namespaceUri, std::string_view name) const;

    // Characters: the text with its entities replaced and line ends as
    // "\n", or a CDATA section's contents.
    std::string_view Text() const { return text_; }
    bool IsCData() const { return cdata_; }

    // Bytes read so far.
    size_t Offset() const { return size_t(pos_ - begin_); }

    Fault FaultKind() const { return fault_; }
    // A short reason for the fault.
    const std::string &ErrorString() const { return error_; }
    // Where the fault lies: line from 1, column from 0 in characters.
    int64_t LineNumber() const;
    int64_t ColumnNumber() const;

private:
    struct Binding {
        std::string_view prefix;
        std::string_view uri;
        // The decoded URI, when its value held an entity.
        std::unique_ptr<std::string> owned;
    };
    struct Open {
        std::string_view qname;
        std::string_view uri;
        std::string_view local;
        size_t bindings;
    };
    struct RawAttribute {
        std::string_view qname;
        std::string_view raw;
        // Index of the decoded value in values_, or -1 for the raw bytes.
        int decoded;
    };

    Token Fail(const char *at, std::string reason);
    Token Cut(const char *at);
    Token Unsupported(const char *at, std::string reason);
    bool Prolog();
    Token StartTag();
    Token EndTag();
    Token TextRun();
    Token CData();
    // A text from start to p is a view of the file until it needs decoding
    // (an entity, a CR): from then on it is built in textBuffer_, the bytes
    // since run appended before each decoded piece.
    void Decoding(const char *start, const char *run, const char *p, bool &decoding);
    void SetText(const char *start, const char *run, const char *p, bool decoding);
    bool Comment();
    bool ProcessingInstruction();
    bool SkipUntil(std::string_view stop, const char *&p);
    bool CheckChar(const char *&p);
    bool ScanName(const char *&p, std::string_view &name);
    bool ScanAttributeName(const char *&p, std::string_view &name);
    bool Entity(const char *&p, std::string &out);
    bool Resolve(std::string_view qname, bool element, std::string_view &uri, std::string_view &local);

    const char *const begin_;
    const char *const end_;
    const char *pos_;
    const char *faultAt_ = nullptr;
    Fault fault_ = Fault::None;
    std::string error_;
    bool prologDone_ = false;
    bool rootSeen_ = false;
    // An empty element's end is still to come.
    bool pendingEnd_ = false;
    // The element just ended still has its scope until the next call.
    bool closing_ = false;
    bool cdata_ = false;

    std::string_view uri_;
    std::string_view local_;
    std::string_view qname_;
    std::string_view text_;
    std::string textBuffer_;
    std::vector<TXmlAttribute> attributes_;
    std::vector<RawAttribute> raw_;
    std::vector<std::string> values_;
    std::vector<Binding> bindings_;
    std::vector<Open> open_;
};
