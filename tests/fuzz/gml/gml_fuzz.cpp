// libFuzzer targets of the GML reader, one per product chosen when built
// (GML_FUZZ_VECTORMAP 0 MasterMap, 1 VectorMap). The bytes are either
// refused whole with a reason, or every feature read has coordinates in the
// map's range inside its own box. The reader runs on the UTF-8 tokenizer
// and must read what it reads through Qt's XML reader: the same features,
// or a refusal by both (Qt's reader alone refuses bytes that are not UTF-8
// after the collection's end, and alone reads names with nul bytes and a
// DOCTYPE inside an element). The tokenizer also reads the bytes as they are:
// its views lie in the bytes or its buffers, it stops, and a fault stays.
#include "editor/exchange/gml_reader.h"
#include "editor/exchange/xml_pull.h"

#include <QByteArrayView>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

std::vector<std::string> Dump(const TOSGMLFile &file)
{
    std::vector<std::string> out;
    for (const TOSFeature &f : file.Features) {
        std::string d = std::to_string(int(f.Kind)) + " " + std::to_string(f.Id) + " " +
                        std::to_string(f.FeatureCode) + " " + std::to_string(f.Groups) + " " +
                        std::to_string(f.Terms) + " [" + f.Text + "] " + std::to_string(double(f.Height)) +
                        " " + std::to_string(f.AnchorPosition) + " " + std::to_string(f.Orientation);
        for (const TOSCoords &list : f.Coords.Lists) {
            d += " |";
            for (const TOSCoord &p : list.Points)
                d += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        }
        out.push_back(d);
    }
    return out;
}

// Reads every byte of a view, so that the sanitizers see a view that
// reaches past its memory.
size_t Touch(std::string_view v)
{
    size_t sum = 0;
    for (char c : v)
        sum += uint8_t(c);
    return sum;
}

void Tokenize(std::string_view bytes)
{
    TXmlPullReader xml(bytes);
    size_t steps = 0, sum = 0;
    for (;;) {
        const TXmlPullReader::Token token = xml.Next();
        check(++steps <= bytes.size() + 2);
        if (token == TXmlPullReader::Token::Invalid) {
            check(xml.FaultKind() != TXmlPullReader::Fault::None && !xml.ErrorString().empty());
            check(xml.LineNumber() >= 1 && xml.ColumnNumber() >= 0);
            check(xml.Next() == TXmlPullReader::Token::Invalid);
            break;
        }
        if (token == TXmlPullReader::Token::EndDocument) {
            check(xml.FaultKind() == TXmlPullReader::Fault::None && xml.Offset() == bytes.size());
            break;
        }
        sum += Touch(xml.NamespaceUri()) + Touch(xml.Name()) + Touch(xml.QualifiedName()) + Touch(xml.Text());
        for (const TXmlAttribute &a : xml.Attributes())
            sum += Touch(a.NamespaceUri) + Touch(a.Name) + Touch(a.QualifiedName) + Touch(a.Value);
    }
    check(sum != size_t(-1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const bool vectorMap = GML_FUZZ_VECTORMAP != 0;
    Tokenize(std::string_view(reinterpret_cast<const char *>(data), size));
    // Whole documents (the seeds) are read as they are; other bytes follow
    // a collection's start tag and the product's mark.
    std::string text(reinterpret_cast<const char *>(data), size);
    if (!TOSGMLFile::IsMineText(text, vectorMap))
        text = std::string("<osgb:FeatureCollection "
                           "xmlns:osgb='http://www.ordnancesurvey.co.uk/xml/namespaces/osgb' "
                           "xmlns:gml='http://www.opengis.net/gml'>") +
               (vectorMap ? "<osgb:tileExtent>x</osgb:tileExtent>" : "<osgb:queryTime>x</osgb:queryTime>") +
               text;
    TOSGMLFile file({}, vectorMap);
    TOSGMLFile qt({}, vectorMap);
    qt.QtReader = true;
    const bool read = file.ReadMemory(text);
    const bool qtRead = qt.ReadMemory(text);
    // Qt's reader refuses bytes that are not UTF-8 wherever they lie, even
    // after the collection's end tag, where the reader stops; and it reads
    // over nul bytes inside a name and a DOCTYPE inside an element, which
    // the tokenizer refuses.
    const bool utf8 = QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8();
    const bool quirk = text.find('\0') != std::string::npos || text.find("<!DOCTYPE") != std::string::npos;
    check(read == qtRead || (!utf8 && read) || (quirk && !read));
    if (!read) {
        check(!file.Error.empty());
        check(file.Features.empty());
        return 0;
    }
    if (qtRead) {
        check(Dump(file) == Dump(qt));
        check(file.UnknownGroups == qt.UnknownGroups && file.UnknownTerms == qt.UnknownTerms);
        check(file.TagCount == qt.TagCount);
    }
    for (const TOSFeature &f : file.Features)
        for (const TOSCoords &list : f.Coords.Lists)
            for (const TOSCoord &p : list.Points)
                check(p.x >= list.Box.MinX && p.x <= list.Box.MaxX && p.y >= f.Coords.Box.MinY &&
                      p.y <= f.Coords.Box.MaxY);
    return 0;
}
