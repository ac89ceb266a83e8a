/*
 * Converts between XML text and a tree of elements. Loading passes the bytes through Qt's stream
 * reader into a temporary element, and the root takes over its contents only after the whole
 * document has parsed. Saving walks the tree recursively through Qt's stream writer and hands the
 * finished text to SaveFileAtomically. Text changes encoding at this border, UTF-8 outside and
 * Windows-1252 in the tree. A failed load or save returns false and leaves the reason in the
 * root's Error.
 */
#include "editor/exchange/xml_tree.h"

#include "editor/exchange/text_fold.h"

#include "platform/file.h"
#include "platform/text_codec.h"

#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const char kLineEnd[] = "\r\n";
const char kByteOrderMark[] = "\xEF\xBB\xBF";

QString Q(const std::string &text) { return FromWindows1252(text); }

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// One run of text between tags, split at blanks and line ends: each piece
// that a blank or line end follows keeps one trailing blank, so a list of
// blank-separated tuples gives one value per tuple.
void SplitRun(const QString &run, std::vector<std::string> &values)
{
    qsizetype i = 0;
    const qsizetype n = run.size();
    while (i < n) {
        while (i < n && IsBlank(run[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !IsBlank(run[i]))
            ++i;
        // Only blanks were left, so the indentation and line ends between tags add no value.
        if (i == start)
            break;
        std::string piece = FoldToWindows1252(run.mid(start, i - start));
        // A piece that ends the run gets no blank: "1,2 3,4" becomes "1,2 " and "3,4".
        if (i < n)
            piece += ' ';
        values.push_back(std::move(piece));
    }
}

} // namespace

TXMLElement *TXMLElement::AddChild(const std::string &name)
{
    // Each element has its own heap allocation, so the pointer given out stays valid when
    // children_ grows or is moved to another parent.
    children_.push_back(std::make_unique<TXMLElement>(name));
    return children_.back().get();
}

TXMLElement *TXMLElement::AddChildValue(const std::string &name, const std::string &text)
{
    TXMLElement *child = AddChild(name);
    child->AddValue(text);
    return child;
}

void TXMLElement::AddAttribute(const std::string &name, const std::string &value)
{
    if (!SetAttribute(name, value))
        Attributes.push_back(name + "=" + value);
}

bool TXMLElement::SetAttribute(const std::string &name, const std::string &value)
{
    for (std::string &line : Attributes) {
        // The '=' must come right after the name, so "Width" does not match the line "WidthMax=3".
        // The size test comes first and keeps the index inside the line.
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
            line[name.size()] == '=') {
            line = name + "=" + value;
            return true;
        }
    }
    return false;
}

std::string TXMLElement::Attribute(const std::string &name) const
{
    for (const std::string &line : Attributes)
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == '=')
            return line.substr(name.size() + 1);
    return {};
}

void TXMLElement::Write(QXmlStreamWriter &writer) const
{
    const bool empty = children_.empty() && Values.empty();
    if (empty)
        writer.writeEmptyElement(Q(Name));
    else
        writer.writeStartElement(Q(Name));
    for (const std::string &line : Attributes) {
        const size_t eq = line.find('=');
        // A line without '=' is written as an attribute with an empty value, its whole text being
        // the name.
        writer.writeAttribute(Q(line.substr(0, eq)),
                              eq == std::string::npos ? QString() : Q(line.substr(eq + 1)));
    }
    // writeEmptyElement opens nothing that needs closing, so this path must return before
    // writeEndElement. The attributes have to be written before these characters, which end the
    // tag.
    if (empty) {
        writer.writeCharacters(kLineEnd);
        return;
    }
    // No line end goes inside the element here, so a lone value without blanks reads back exactly.
    // A value on a line of its own comes back with a trailing blank, because SplitRun sees the
    // line end after it.
    if (children_.empty() && Values.size() == 1) {
        writer.writeCharacters(Q(Values[0]));
        writer.writeEndElement();
        writer.writeCharacters(kLineEnd);
        return;
    }
    writer.writeCharacters(kLineEnd);
    // Children go out before the values, whatever their order was in a file that was read: the
    // tree does not record how text and child elements were interleaved.
    for (const auto &child : children_)
        child->Write(writer);
    // An empty value has no line of its own.
    for (const std::string &value : Values)
        if (!value.empty())
            writer.writeCharacters(Q(value) + kLineEnd);
    writer.writeEndElement();
    writer.writeCharacters(kLineEnd);
}

std::string TXMLRoot::ToText() const
{
    QByteArray bytes = QByteArray(kDeclaration) + kLineEnd;
    QBuffer buffer(&bytes);
    // Append keeps the declaration already in bytes; the writer's output follows it.
    buffer.open(QIODevice::Append);
    QXmlStreamWriter writer(&buffer);
    Write(writer);
    return bytes.toStdString();
}

bool TXMLRoot::SaveToFile(const std::string &fileName) const
{
    // The whole text is built before the file is touched. Error is mutable so that this const
    // method can set it.
    if (!SaveFileAtomically(fileName, ToText())) {
        Error = "The file could not be written: " + PathToWindows1252(fileName);
        return false;
    }
    return true;
}

std::vector<TXMLElement *> TXMLRoot::Tags()
{
    std::vector<TXMLElement *> tags;
    std::vector<TXMLElement *> stack{this};
    while (!stack.empty()) {
        TXMLElement *e = stack.back();
        stack.pop_back();
        tags.push_back(e);
        // Children are pushed last to first, so the first one is popped next. A root with children
        // a and c, where a holds b, gives root, a, b, c. Child is used instead of First and Next,
        // which leaves an iteration in progress undisturbed.
        for (int i = e->Count(); i-- > 0;)
            stack.push_back(e->Child(i));
    }
    return tags;
}

bool TXMLRoot::LoadFromFile(const std::string &fileName)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        Error = "The file could not be opened: " + PathToWindows1252(fileName);
        return false;
    }
    return LoadFromText(file.readAll().toStdString());
}

bool TXMLRoot::LoadFromText(const std::string &utf8)
{
    Error.clear();
    const QByteArray bytes = QByteArray::fromStdString(utf8);
    // The declaration is optional, and a UTF-8 byte-order mark may come
    // ahead of it (the stream reader takes both as XML allows).
    const qsizetype start = bytes.startsWith(kByteOrderMark) ? qsizetype(sizeof kByteOrderMark - 1) : 0;
    const qsizetype lineEnd = bytes.indexOf('\n', start);
    const QByteArray firstLine = bytes.mid(start, (lineEnd < 0 ? bytes.size() : lineEnd) - start).trimmed();
    std::string declaration;
    // The root element may share the line with the declaration, so the text is cut after "?>". It
    // is kept for information only: ToText writes kDeclaration whatever was read.
    if (firstLine.startsWith("<?xml ")) {
        const qsizetype declEnd = firstLine.indexOf("?>");
        declaration = firstLine.left(declEnd < 0 ? firstLine.size() : declEnd + 2).toStdString();
    }

    // The elements are read into a holder first, with an explicit stack of
    // open elements and the text run of each, and join the tree only when
    // the whole document has been read.
    TXMLElement holder;
    // open and runs grow and shrink together, so runs.back() is always the pending text of
    // open.back().
    std::vector<TXMLElement *> open;
    std::vector<QString> runs;
    TXMLElement *document = nullptr;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The test runs before the push: with 256 elements open, the next start tag is
            // refused. This also bounds the recursion of Write for a loaded document.
            if (int(open.size()) >= kMaxDepth) {
                Error = "The file is damaged: its elements nest more than " + std::to_string(kMaxDepth) +
                        " levels deep";
                return false;
            }
            if (!open.empty()) {
                // Text before a child belongs to the parent and is split now, so "a<b/>c" gives
                // the parent the values "a" and "c" and not one joined "ac".
                SplitRun(runs.back(), open.back()->Values);
                runs.back().clear();
            }
            TXMLElement *element = open.empty() ? &holder : open.back()->AddChild({});
            if (open.empty())
                document = element;
            // The tree holds single-byte text: a name that would not keep
            // its characters there could not be written back as a name.
            const auto heldName = [&](const QString &name, std::string &held) {
                // The name is folded and converted back; any difference means that a character was
                // lost or replaced on the way.
                held = FoldToWindows1252(name);
                if (FromWindows1252(held) == name)
                    return true;
                Error = "The file is damaged at line " + std::to_string(reader.lineNumber()) +
                        ": a name holds characters outside Windows-1252";
                return false;
            };
            if (!heldName(reader.qualifiedName().toString(), element->Name))
                return false;
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                std::string name;
                if (!heldName(a.qualifiedName().toString(), name))
                    return false;
                // Only the name is checked. A value may change in folding, since altered text can
                // still be written as a value.
                element->Attributes.push_back(name + "=" + FoldToWindows1252(a.value().toString()));
            }
            // Namespace declarations come as attributes of the element too.
            // Their prefixes are names like any other, and so are the
            // namespace names: two that folded alike would make the
            // attributes they qualify clash when read back.
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
                const QString prefix = ns.prefix().toString();
                std::string name, uri;
                if (!heldName(prefix.isEmpty() ? QStringLiteral("xmlns") : "xmlns:" + prefix, name) ||
                    !heldName(ns.namespaceUri().toString(), uri))
                    return false;
                // A default namespace is stored as "xmlns=uri" and a prefixed one as
                // "xmlns:p=uri", after the ordinary attributes of the element.
                element->Attributes.push_back(name + "=" + uri);
            }
            open.push_back(element);
            runs.emplace_back();
        } else if (token == QXmlStreamReader::EndElement) {
            SplitRun(runs.back(), open.back()->Values);
            runs.pop_back();
            open.pop_back();
        } else if (token == QXmlStreamReader::Characters && !open.empty()) {
            // The reader may deliver one stretch of text in several tokens, for example around a
            // comment or CDATA section. Collecting them first keeps a word from being split where
            // two tokens meet.
            runs.back() += reader.text();
        }
    }
    // atEnd is also true after a parse error, so leaving the loop does not by itself mean success.
    if (reader.hasError()) {
        Error = "The file is damaged at line " + std::to_string(reader.lineNumber()) + ": " +
                FoldToWindows1252(reader.errorString());
        return false;
    }
    if (!document) {
        Error = "The file holds no element";
        return false;
    }
    // Nothing can be refused from here on, so the root is changed only now. The name and
    // attributes are replaced, while values and children are added to those already there.
    Declaration = declaration;
    Name = holder.Name;
    Attributes = holder.Attributes;
    for (std::string &value : holder.Values)
        Values.push_back(std::move(value));
    for (auto &child : holder.children_)
        children_.push_back(std::move(child));
    return true;
}
