// The UTF-8 pull tokenizer: the tokens of well-formed documents (namespaces
// declared and redeclared, entities, CDATA, comments, line ends), the fault
// and its line for malformed ones, the documents it leaves to Qt's reader;
// and the GML reader on it giving what it gives through Qt's reader.
#include "exchange_fixture.h"

#include "editor/exchange/gml_reader.h"
#include "editor/exchange/xml_pull.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Token = TXmlPullReader::Token;
using Fault = TXmlPullReader::Fault;

// The tokens of a document, one a line: "<{uri}name a={uri}b=value ...>",
// "</{uri}name>", "text", "[CDATA]", then "end" or "fault".
std::string Tokens(TXmlPullReader &xml)
{
    std::string out;
    for (;;) {
        switch (xml.Next()) {
        case Token::StartElement:
            out += "<{" + std::string(xml.NamespaceUri()) + "}" + std::string(xml.Name());
            for (const TXmlAttribute &a : xml.Attributes())
                out += " {" + std::string(a.NamespaceUri) + "}" + std::string(a.Name) + "=" +
                       std::string(a.Value);
            out += ">\n";
            break;
        case Token::EndElement:
            out += "</{" + std::string(xml.NamespaceUri()) + "}" + std::string(xml.Name()) + ">\n";
            break;
        case Token::Characters:
            out += (xml.IsCData() ? "[" + std::string(xml.Text()) + "]" : std::string(xml.Text())) + "\n";
            break;
        case Token::EndDocument:
            return out + "end";
        case Token::Invalid:
            return out + "fault";
        }
    }
}

TEST(XmlPull, WellFormedDocumentsGiveTheirTokens)
{
    struct Case {
        const char *name;
        std::string doc;
        std::string tokens;
    };
    const Case cases[] = {
        {"default namespace, redeclared and undeclared",
         "<a xmlns='urn:1'><b xmlns='urn:2'/><c xmlns=''/><d/></a>",
         "<{urn:1}a>\n<{urn:2}b>\n</{urn:2}b>\n<{}c>\n</{}c>\n<{urn:1}d>\n</{urn:1}d>\n</{urn:1}a>\nend"},
        {"prefix redeclared in a child, back in scope after it",
         "<p:a xmlns:p=\"urn:1\"><p:b xmlns:p=\"urn:2\" p:x=\"1\" y=\"2\"/><p:c/></p:a>",
         "<{urn:1}a>\n<{urn:2}b {urn:2}x=1 {}y=2>\n</{urn:2}b>\n<{urn:1}c>\n</{urn:1}c>\n</{urn:1}a>\nend"},
        {"the xml prefix and a namespace written with an entity",
         "<a xmlns:q='urn:&amp;x' xml:lang='en'><q:b/></a>",
         "<{}a {http://www.w3.org/XML/1998/namespace}lang=en>\n<{urn:&x}b>\n</{urn:&x}b>\n</{}a>\nend"},
        {"entities and character references in values and text",
         "<a t=\"x&amp;y &lt;&#65;&#x42;\">1 &lt; 2 &gt; 0 &quot;&apos;&#233;&#x1F600;</a>",
         "<{}a {}t=x&y <AB>\n1 < 2 > 0 \"'\xC3\xA9\xF0\x9F\x98\x80\n</{}a>\nend"},
        {"CDATA sections between texts", "<a>x<![CDATA[<&>]]]]>y<![CDATA[]]></a>",
         "<{}a>\nx\n[<&>]]]\ny\n[]\n</{}a>\nend"},
        {"comments and processing instructions skipped",
         "<?xml version='1.0' encoding='utf-8' standalone='yes'?>\n<!-- c --><?pi data?>"
         "<a>x<!-- <b> - -->y<?p d?></a>\n<!-- after -->\n<?after?>\n",
         "<{}a>\nx\ny\n</{}a>\nend"},
        {"attributes in both quotes, spaces around '='", "<a x='1\"2' y = \"3'4\" />",
         "<{}a {}x=1\"2 {}y=3'4>\n</{}a>\nend"},
        {"line ends and white space in values and text", "<a b='1\r\n2\t3\n4'>x\r\ny\rz&#13;</a>",
         "<{}a {}b=1 2 3 4>\nx\ny\nz\r\n</{}a>\nend"},
        {"a byte-order mark and names beyond ASCII", "\xEF\xBB\xBF<\xC3\xA9 \xC3\xBC='\xE2\x82\xAC'/>",
         "<{}\xC3\xA9 {}\xC3\xBC=\xE2\x82\xAC>\n</{}\xC3\xA9>\nend"},
        {"a namespace declared twice takes the later value", "<p:a xmlns:p='urn:1' xmlns:p='urn:2'/>",
         "<{urn:2}a>\n</{urn:2}a>\nend"},
        {"end tags with white space, text of ']' and '>'", "<a><b>]>]]</b ></a>",
         "<{}a>\n<{}b>\n]>]]\n</{}b>\n</{}a>\nend"},
    };
    for (const Case &c : cases) {
        TXmlPullReader xml(c.doc);
        EXPECT_EQ(Tokens(xml), c.tokens) << c.name;
        EXPECT_EQ(xml.FaultKind(), Fault::None) << c.name << ": " << xml.ErrorString();
    }
}

TEST(XmlPull, MalformedDocumentsStopAtTheirLine)
{
    struct Case {
        const char *name;
        std::string doc;
        Fault fault;
        int64_t line;
    };
    const Case cases[] = {
        {"an unclosed element", "<a>\n<b>\n</b>\n", Fault::Premature, 4},
        {"cut inside a tag", "<a>\n<b x='1'", Fault::Premature, 2},
        {"cut inside a text", "<a>\n\n<b>text", Fault::Premature, 3},
        {"cut inside a comment", "<a>\n<!-- never", Fault::Premature, 2},
        {"cut inside a CDATA section", "<a><![CDATA[x]]", Fault::Premature, 1},
        {"cut inside a character", "<a>\xC3", Fault::Premature, 1},
        {"no element at all", "<?xml version='1.0'?>\n<!-- c -->\n", Fault::Premature, 3},
        {"a mismatched end tag", "<a>\n<b>\n</a>", Fault::NotWellFormed, 3},
        {"an end tag of no element", "<a/>\n</a>", Fault::NotWellFormed, 2},
        {"an unquoted attribute", "<a>\n<b x=1/></a>", Fault::NotWellFormed, 2},
        {"an attribute without a value", "<a>\n\n<b x/></a>", Fault::NotWellFormed, 3},
        {"an attribute given twice", "<a x='1'\n x='2'/>", Fault::NotWellFormed, 2},
        {"an attribute given twice through two prefixes",
         "<a xmlns:p='urn:1' xmlns:q='urn:1'>\n<b p:x='1' q:x='2'/></a>", Fault::NotWellFormed, 2},
        {"'<' in a value", "<a x='<'/>", Fault::NotWellFormed, 1},
        {"an undeclared entity", "<a>\n\n&foo;</a>", Fault::NotWellFormed, 3},
        {"an entity without ';'", "<a>\n&amp </a>", Fault::NotWellFormed, 2},
        {"a reference to character 0", "<a>\n&#0;</a>", Fault::NotWellFormed, 2},
        {"a reference beyond Unicode", "<a>&#x110000;</a>", Fault::NotWellFormed, 1},
        {"a nul byte", std::string("<a>\n\n\nx\0y</a>", 13), Fault::NotWellFormed, 4},
        // Qt's reader reads over nul bytes inside a name.
        {"nul bytes inside a name", std::string("<a>\n<b c\0\0d='1'/></a>", 21), Fault::NotWellFormed, 2},
        {"bytes that are not UTF-8", "<a>\n\xC3\x28</a>", Fault::NotWellFormed, 2},
        {"an undeclared prefix", "<a>\n<p:b/></a>", Fault::NotWellFormed, 2},
        {"an undeclared attribute prefix", "<a\n p:x='1'/>", Fault::NotWellFormed, 1},
        {"a prefix declared empty", "<a xmlns:p=''/>", Fault::NotWellFormed, 1},
        {"']]>' in text", "<a>\r\n\r\n]]></a>", Fault::NotWellFormed, 3},
        {"'--' in a comment", "<a>\r<!-- a -- b --></a>", Fault::NotWellFormed, 2},
        {"text before the element", "x<a/>", Fault::NotWellFormed, 1},
        {"text after the element", "<a/>\n\nx", Fault::NotWellFormed, 3},
        {"a second element", "<a/>\n<b/>", Fault::NotWellFormed, 2},
        {"a declaration not at the start", "\n<?xml version='1.0'?><a/>", Fault::NotWellFormed, 2},
        {"a declaration without version", "<?xml encoding='UTF-8'?><a/>", Fault::NotWellFormed, 1},
        {"a processing instruction's target with a colon", "<a>\n<?p:i x?></a>", Fault::NotWellFormed, 2},
        // Qt's reader reads over a DOCTYPE inside an element.
        {"a DOCTYPE inside the element", "<a>\n<!DOCTYPE a></a>", Fault::NotWellFormed, 2},
        {"a name starting with a digit", "<a>\n<1b/></a>", Fault::NotWellFormed, 2},
        {"'<!' of nothing", "<a><!x></a>", Fault::NotWellFormed, 1},
    };
    for (const Case &c : cases) {
        TXmlPullReader xml(c.doc);
        Token token;
        do
            token = xml.Next();
        while (token != Token::Invalid && token != Token::EndDocument);
        EXPECT_EQ(token, Token::Invalid) << c.name;
        EXPECT_EQ(xml.FaultKind(), c.fault) << c.name << ": " << xml.ErrorString();
        EXPECT_EQ(xml.LineNumber(), c.line) << c.name << ": " << xml.ErrorString();
        EXPECT_FALSE(xml.ErrorString().empty()) << c.name;
        // A fault is final.
        EXPECT_EQ(xml.Next(), Token::Invalid) << c.name;
    }
}

TEST(XmlPull, OtherEncodingsAndDoctypesAreLeftToAnotherReader)
{
    const std::string cases[] = {
        "<?xml version='1.0' encoding='ISO-8859-1'?><a/>", "<?xml version=\"1.1\"?><a/>",
        "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>",        "<!-- c --><!DOCTYPE a SYSTEM 'a.dtd'><a/>",
        std::string("\xFF\xFE<\0a\0/\0>\0", 10),           std::string("<\0a\0/\0>\0", 8),
    };
    for (const std::string &doc : cases) {
        TXmlPullReader xml(doc);
        EXPECT_EQ(xml.Next(), Token::Invalid) << doc;
        EXPECT_EQ(xml.FaultKind(), Fault::Unsupported) << doc;
    }
}

// Every field of a feature.
std::string Dump(const TOSFeature &f)
{
    std::string d = std::to_string(int(f.Kind)) + " " + std::to_string(f.Id) + " " +
                    std::to_string(f.FeatureCode) + " " + std::to_string(f.Groups) + " " +
                    std::to_string(f.Terms) + " [" + f.Text + "] " + std::to_string(double(f.Height)) + " " +
                    std::to_string(f.AnchorPosition) + " " + std::to_string(f.Orientation);
    for (const TOSCoords &list : f.Coords.Lists) {
        d += " |";
        for (const TOSCoord &p : list.Points)
            d += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
    return d;
}

struct Outcome {
    bool ok = false;
    std::string error;
    std::vector<std::string> features;
    std::vector<std::string> unknown;
    int64_t tags = 0;
};

Outcome Read(TOSGMLFile &file, const std::string *memory, bool qt)
{
    file.QtReader = qt;
    Outcome o;
    o.ok = memory ? file.ReadMemory(*memory) : file.Read();
    o.error = file.Error;
    for (const TOSFeature &f : file.Features)
        o.features.push_back(Dump(f));
    o.unknown = file.UnknownGroups;
    o.unknown.insert(o.unknown.end(), file.UnknownTerms.begin(), file.UnknownTerms.end());
    o.tags = file.TagCount;
    return o;
}

const std::string kHead =
    "<osgb:FeatureCollection xmlns:osgb='http://www.ordnancesurvey.co.uk/xml/namespaces/osgb' "
    "xmlns:gml='http://www.opengis.net/gml'><osgb:queryTime>x</osgb:queryTime>";
const std::string kFoot = "</osgb:FeatureCollection>";

TEST(GMLTokenizer, ReadsWhatQtsReaderReads)
{
    // Every fixture, good and damaged: the same features, texts, unknown
    // terms and tags, or the same refusal.
    const std::pair<const char *, bool> files[] = {
        {"mastermap.gml", false}, {"mastermap_refill.gml", false}, {"vectormap.gml", true},
        {"fid_short.gml", false}, {"fid_none.gml", false},         {"attributes.gml", false},
        {"comma.gml", false},     {"poslist.gml", false},          {"pos.gml", false},
        {"bom.gml", false},       {"unassigned.gml", false},       {"kinds.gml", false},
        {"cut.gml", false},       {"odd_poslist.gml", false},      {"unclosed.gml", false},
        {"digits.gml", false},    {"letters.gml", false},
    };
    for (const auto &[name, vectorMap] : files) {
        TOSGMLFile own(GmlFixture(name), vectorMap), qt(GmlFixture(name), vectorMap);
        const Outcome a = Read(own, nullptr, false), b = Read(qt, nullptr, true);
        EXPECT_EQ(a.ok, b.ok) << name;
        EXPECT_EQ(a.features, b.features) << name;
        EXPECT_EQ(a.unknown, b.unknown) << name;
        EXPECT_EQ(a.tags, b.tags) << name;
        // Qt's reason of a malformed file is its own; the line is the same.
        if (a.error.find("not well-formed") == std::string::npos)
            EXPECT_EQ(a.error, b.error) << name;
        else
            EXPECT_EQ(a.error.substr(0, a.error.find(',')), b.error.substr(0, b.error.find(','))) << name;
    }

    // Texts through entities, references, CDATA, line ends and letters
    // beyond Windows-1252; numbers with spaces and signs; a separator
    // beyond ASCII; a value of a text too long for a whole number.
    const std::string text =
        kHead +
        "<osgb:CartographicText fid='osgb7'><osgb:textString>A &amp; B\r\n&#x175;&lt;<![CDATA[&amp;]]>"
        "\xC5\xB6</osgb:textString><osgb:height> 2.5e0 </osgb:height><osgb:anchorPosition>\n+4\n"
        "</osgb:anchorPosition><osgb:orientation>-0900</osgb:orientation><osgb:point><gml:Point>"
        "<gml:coordinates cs='\xC2\xB7' ts=';'>1\xC2\xB7"
        "2;3\xC2\xB7"
        "4</gml:coordinates></gml:Point>"
        "</osgb:point></osgb:CartographicText>" +
        kFoot;
    const std::string docs[] = {
        text,
        kHead +
            "<osgb:TopographicArea fid='osgb\xD9\xA1'><osgb:featureCode>\xC2\xA0"
            "1</osgb:featureCode>"
            "</osgb:TopographicArea>" +
            kFoot,
        kHead +
            "<osgb:TopographicArea fid='osgb12'><osgb:featureCode>99999999999</osgb:featureCode>"
            "</osgb:TopographicArea>" +
            kFoot,
        kHead + "<osgb:TopographicArea fid='osgb12'><osgb:featureCode>12</osgb:featureCode>\n\n</osgb:Other>",
    };
    for (const std::string &doc : docs) {
        TOSGMLFile own, qt;
        const Outcome a = Read(own, &doc, false), b = Read(qt, &doc, true);
        EXPECT_EQ(a.ok, b.ok) << doc << ": " << a.error << " / " << b.error;
        EXPECT_EQ(a.features, b.features) << doc;
        if (a.error.find("not well-formed") == std::string::npos)
            EXPECT_EQ(a.error, b.error) << doc;
    }
    TOSGMLFile file;
    ASSERT_TRUE(file.ReadMemory(text)) << file.Error;
    ASSERT_EQ(file.Features.size(), 1u);
    EXPECT_EQ(file.Features[0].Text, "A &amp; B\nw<&amp;Y");
    EXPECT_EQ(file.Features[0].AnchorPosition, 4);
    EXPECT_EQ(file.Features[0].Orientation, -900);
    EXPECT_EQ(Dump(file.Features[0]).substr(Dump(file.Features[0]).find('|')), "| 100,200 300,400");
}

TEST(GMLTokenizer, MalformedAndOtherEncodingsKeepTheReadersTexts)
{
    // The line of the fault in the reader's own message.
    TOSGMLFile bad;
    EXPECT_FALSE(
        bad.ReadMemory(kHead + "\n<osgb:TopographicArea fid='osgb1'>\n\n</osgb:TopographicLine>" + kFoot));
    EXPECT_TRUE(bad.Features.empty());
    EXPECT_EQ(bad.Error.rfind("The file is not well-formed XML (line 4, column ", 0), 0u) << bad.Error;

    // A document in Latin-1 goes through Qt's reader, whole.
    const std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?>\n" + kHead +
                               "<osgb:CartographicText fid='osgb9'><osgb:textString>Caf\xE9</osgb:textString>"
                               "</osgb:CartographicText>" +
                               kFoot;
    TOSGMLFile file;
    ASSERT_TRUE(file.ReadMemory(latin1)) << file.Error;
    ASSERT_EQ(file.Features.size(), 1u);
    EXPECT_EQ(file.Features[0].Text, "Caf\xE9");
    EXPECT_EQ(file.Features[0].Id, 9u);
    // And so does such a file, from its start.
    QTemporaryDir dir;
    const std::string path = dir.filePath("latin1.gml").toStdString();
    {
        QFile out(QString::fromStdString(path));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(latin1.data(), qint64(latin1.size())), qint64(latin1.size()));
    }
    TOSGMLFile onDisk(path);
    ASSERT_TRUE(onDisk.Read()) << onDisk.Error;
    ASSERT_EQ(onDisk.Features.size(), 1u);
    EXPECT_EQ(onDisk.Features[0].Text, "Caf\xE9");
}

TEST(GMLTokenizer, RefusesWhatQtsReaderRefuses)
{
    // Namespace declarations, names, characters, comments, declarations and
    // attributes at the edges of XML, each read both ways: the same answer
    // and the same features.
    const std::string osgb = "http://www.ordnancesurvey.co.uk/xml/namespaces/osgb";
    const std::string text = "<osgb:CartographicText fid='osgb7'><osgb:textString>X</osgb:textString>"
                             "</osgb:CartographicText>";
    const std::string inside[] = {
        "<x:y xmlns:x='urn:a' xmlns:x='" + osgb + "'><x:CartographicText fid='osgb7'/></x:y>",
        "<x:y xmlns:x='" + osgb + "' xmlns:x='urn:a'><x:CartographicText fid='osgb7'/></x:y>",
        "<y xmlns='urn:a' xmlns='" + osgb + "'><CartographicText fid='osgb7'/></y>",
        "<x:y xmlns:x='urn:a' xmlns:x='urn:b' x:a='1' x:a='2'/>",
        "<a xmlns:p='urn:1' xmlns:q='urn:1' p:b='1' q:b='2'/>",
        "<a b='1' b='2'/>",
        "<a xmlns:p=''/>",
        "<a:b:c xmlns:a='urn:x'/>",
        "<a xmlns:xml='urn:x'/>",
        "<a xmlns='http://www.w3.org/XML/1998/namespace'/>",
        "<!-- a -- b -->",
        "<a>]]></a>",
        "<?xml version='1.0'?>",
        "<?XmL x?>",
        "<?pi?>",
        "<?p:i x?>",
        "<\xC3\x97/>",
        "<a\xCC\x80/>",
        "<\xE3\x80\x81/>",
        "<a\xE2\x80\xBF/>",
        "<\xF0\x90\x80\x80/>",
        "<a\xC2\xB7\xCB\x90/>",
        "&#xFFFE;",
        "\xEF\xBF\xBE",
        "<a>&#1;</a>",
        "<a/ >",
        "<a b='&#60;'/>",
        "<a b=\"\x7F\"/>",
        "<osgb:CartographicText fid='osgb7'><osgb:textString><![CDATA[a\r\nb\rc]]></osgb:textString>"
        "</osgb:CartographicText>",
        "<osgb:CartographicText fid='osgb7'><osgb:textString>a\xC2\x85"
        "b&#x85;</osgb:textString>"
        "</osgb:CartographicText>",
        "<osgb:TopographicLine fid='osgb7'><gml:coordinates cs='&#9;' ts='\t'>1\t2 3\t4</gml:coordinates>"
        "</osgb:TopographicLine>",
        "<osgb:TopographicLine fid='osgb7'><gml:coordinates cs='&#9;' ts='&#10;'>1\t2\n3\t4</gml:coordinates>"
        "</osgb:TopographicLine>",
    };
    std::vector<std::string> docs;
    for (const std::string &part : inside)
        docs.push_back(kHead + part + text + kFoot);
    for (const char *declaration :
         {"<?xml version='1.0' encoding='utf-8' ?>", "<?xml version='1.0' standalone='no'?>",
          "<?xml version='1.0' encoding='US-ASCII'?>", "<?xml version='1.0'encoding='UTF-8'?>",
          "<?xml  version = \"1.0\" ?>"})
        docs.push_back(declaration + kHead + text + kFoot);
    docs.push_back(kHead + text + kFoot + "after the end<<");
    for (const std::string &doc : docs) {
        TOSGMLFile own, qt;
        const Outcome a = Read(own, &doc, false), b = Read(qt, &doc, true);
        EXPECT_EQ(a.ok, b.ok) << doc << ": " << a.error << " / " << b.error;
        EXPECT_EQ(a.features, b.features) << doc;
        EXPECT_EQ(a.tags, b.tags) << doc;
    }
}

TEST(GMLTokenizer, TakesEveryCharacterWhereQtsReaderTakesIt)
{
    // Each character below U+0800 (then a sample of the rest of the Basic
    // Multilingual Plane, and two beyond it) in a name, a text, a value, an
    // attribute name and a processing instruction: read or refused as Qt's
    // reader has it.
    const std::string text = "<osgb:CartographicText fid='osgb7'><osgb:textString>X</osgb:textString>"
                             "</osgb:CartographicText>";
    std::vector<char32_t> characters;
    for (char32_t c = 1; c < 0x10000; c += c < 0x800 ? 1 : 13)
        if (c < 0xD800 || c > 0xDFFF)
            characters.push_back(c);
    characters.insert(characters.end(), {0xFFFE, 0xFFFF, 0x10000, 0x1F600});
    std::string differences;
    for (const char32_t c : characters) {
        const std::string ch = QString::fromUcs4(&c, 1).toStdString();
        const std::string places[] = {"<a b" + ch + "c='1'/>", "<a" + ch + "b/>",      "<a>x" + ch + "y</a>",
                                      "<a b='x" + ch + "y'/>", "<a " + ch + "b='1'/>", "<a b" + ch + "='1'/>",
                                      "<" + ch + "a/>",        "<?a" + ch + " x?>"};
        for (size_t place = 0; place < std::size(places); ++place) {
            const std::string doc = kHead + places[place] + text + kFoot;
            TOSGMLFile own, qt;
            const Outcome a = Read(own, &doc, false), b = Read(qt, &doc, true);
            if (a.ok != b.ok && differences.size() < 400)
                differences += " U+" + QString::number(uint(c), 16).toStdString() + " in " + places[place];
        }
    }
    EXPECT_EQ(differences, "");
}

} // namespace
