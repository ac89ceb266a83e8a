// The XML element tree and the KML file: the written forms, the reading of
// well-formed and damaged documents, placemarks as outside tools read them,
// and the lines and polygons read back.
#include "exchange_fixture.h"

#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/kml_file.h"
#include "editor/exchange/shp_file.h"
#include "editor/exchange/text_fold.h"
#include "editor/exchange/xml_tree.h"
#include "editor/shell/geo/coordinator.h"
#include "tests/support/outside_data.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// The tree as one line: name[attributes](values){children}; without the
// values when asked.
std::string Dump(const TXMLElement &e, bool values = true)
{
    std::string s = e.Name;
    if (!e.Attributes.empty()) {
        s += "[";
        for (size_t i = 0; i < e.Attributes.size(); ++i)
            s += (i ? "," : "") + e.Attributes[i];
        s += "]";
    }
    if (values && !e.Values.empty()) {
        s += "(";
        for (size_t i = 0; i < e.Values.size(); ++i)
            s += (i ? "|" : "") + e.Values[i];
        s += ")";
    }
    if (e.Count() > 0) {
        s += "{";
        for (int i = 0; i < e.Count(); ++i)
            s += (i ? " " : "") + Dump(*e.Child(i), values);
        s += "}";
    }
    return s;
}

TEST(XMLTree, WrittenFormsPutChildrenBeforeValues)
{
    struct Case {
        const char *what;
        std::function<void(TXMLElement &)> build;
        std::string text;
    };
    const Case cases[] = {
        {"empty", [](TXMLElement &) {}, "<r/>\r\n"},
        {"one value", [](TXMLElement &r) { r.AddValue("v"); }, "<r>v</r>\r\n"},
        {"two values",
         [](TXMLElement &r) {
             r.AddValue("a");
             r.AddValue("b");
         },
         "<r>\r\na\r\nb\r\n</r>\r\n"},
        {"children before values",
         [](TXMLElement &r) {
             r.AddValue("x");
             r.AddChildValue("c", "1");
             r.AddChild("d")->AddAttribute("id", "D");
         },
         "<r>\r\n<c>1</c>\r\n<d id=\"D\"/>\r\nx\r\n</r>\r\n"},
        {"an empty value has no line",
         [](TXMLElement &r) {
             r.AddValue("");
             r.AddValue("y");
         },
         "<r>\r\ny\r\n</r>\r\n"},
        {"markup and non-ASCII text are escaped",
         [](TXMLElement &r) { r.AddChildValue("n", "A & B <C> \xA3"); },
         "<r>\r\n<n>A &amp; B &lt;C&gt; \xC2\xA3</n>\r\n</r>\r\n"},
    };
    for (const Case &c : cases) {
        TXMLRoot root("r");
        c.build(root);
        EXPECT_EQ(root.ToText(), kDecl + c.text) << c.what;
    }
}

TEST(XMLTree, AttributesAreSetOnlyWhenPresent)
{
    TXMLElement e("e");
    EXPECT_FALSE(e.SetAttribute("id", "x"));
    EXPECT_TRUE(e.Attributes.empty());
    e.AddAttribute("id", "");
    EXPECT_TRUE(e.SetAttribute("id", "Defaults"));
    EXPECT_EQ(e.Attribute("id"), "Defaults");
    EXPECT_EQ(e.Attributes.size(), 1u);
    // First and Next walk the children once each.
    e.AddChild("a");
    e.AddChild("b");
    std::string walked;
    for (TXMLElement *c = e.First(); c; c = e.Next())
        walked += c->Name;
    EXPECT_EQ(walked, "ab");
}

TEST(XMLTree, ReadingWellFormedDocuments)
{
    const std::string d = "<?xml version=\"1.0\"?>\n";
    struct Case {
        std::string text;
        std::string tree;
    };
    const Case cases[] = {
        {d + "<a><b>1</b>one two</a>", "a(one |two){b(1)}"},
        {d + "<a k=\"v w\"><c/></a>", "a[k=v w]{c}"},
        {d + "<a>&amp;<!-- note --><![CDATA[<b>]]>&#163;&lt;</a>", "a(&<b>\xA3<)"},
        // Text runs split by a child are values of their own.
        {d + "<a>x<b/>y</a>", "a(x|y){b}"},
        // A declaration sharing its line with the document element loses
        // nothing.
        {"<?xml version=\"1.0\"?><a>1</a>", "a(1)"},
        {d + "<k:a xmlns:k=\"urn:k\"><k:b/></k:a>", "k:a[xmlns:k=urn:k]{k:b}"},
        // UTF-8 letters without a Windows-1252 form keep their base letter.
        {d + "<a>Tŵr Ŷ</a>", "a(Twr |Y)"},
        // The declaration is optional, and a byte-order mark may lead.
        {"<a>1</a>", "a(1)"},
        {"\n  <a>1</a>", "a(1)"},
        {"\xEF\xBB\xBF" + d + "<a>1</a>", "a(1)"},
        {"\xEF\xBB\xBF<a>1</a>", "a(1)"},
        {"<!-- made by hand -->\n<a>1</a>", "a(1)"},
        {d + "<a xmlns:\xC3\xA9=\"urn:e\" \xC3\xA9:k=\"v\"/>", "a[\xE9:k=v,xmlns:\xE9=urn:e]"},
    };
    for (const Case &c : cases) {
        TXMLRoot root;
        ASSERT_TRUE(root.LoadFromText(c.text)) << c.text << ": " << root.Error;
        EXPECT_EQ(Dump(root), c.tree) << c.text;
        EXPECT_EQ(root.Declaration,
                  c.text.find("<?xml") == std::string::npos ? "" : "<?xml version=\"1.0\"?>")
            << c.text;
        // What is written reads back with the same names and attributes
        // (values written on lines of their own read back with a blank).
        TXMLRoot again;
        ASSERT_TRUE(again.LoadFromText(root.ToText())) << root.ToText() << ": " << again.Error;
        EXPECT_EQ(Dump(again, false), Dump(root, false)) << root.ToText();
    }
}

TEST(XMLTree, DamagedDocumentsAreRefusedWholeAndLeaveTheTree)
{
    const std::string d = "<?xml version=\"1.0\"?>\n";
    std::string deep = d, deepOk = d;
    for (int i = 0; i < TXMLRoot::kMaxDepth + 1; ++i)
        deep += "<e>";
    for (int i = 0; i < TXMLRoot::kMaxDepth + 1; ++i)
        deep += "</e>";
    for (int i = 0; i < TXMLRoot::kMaxDepth; ++i)
        deepOk += "<e>";
    for (int i = 0; i < TXMLRoot::kMaxDepth; ++i)
        deepOk += "</e>";
    std::string million = d;
    for (int i = 0; i < 1000000; ++i)
        million += "<e>";
    struct Case {
        std::string text;
        const char *error;
    };
    const Case cases[] = {
        {"", "damaged"},
        {"\xEF\xBB\xBF", "damaged"},
        {"plain text", "damaged"},
        {d + "<a><b></c></a>", "damaged"},
        {d + "<a><b>", "damaged"},
        {d + "<a>&nosuch;</a>", "damaged"},
        {deep, "more than 256 levels"},
        {million, "more than 256 levels"},
        {d, "damaged"},
        // Names the single-byte tree could not write back as names.
        {d + "<a k\xe5\xb4\xa1=\"v\"/>", "outside Windows-1252"},
        {d + "<\xe5\xb4\xa1/>", "outside Windows-1252"},
        // A namespace prefix is a name too: one the tree cannot keep would
        // be written back as a prefix no reader takes.
        {d + "<kml xmlns:\xe4\xb8\xad=\"u\"/>", "outside Windows-1252"},
        {d + "<a><b xmlns:\xe4\xb8\xad=\"u\" \xe4\xb8\xad:c=\"1\"/></a>", "outside Windows-1252"},
        // Namespace names that would fold alike.
        {d + "<e xmlns:a=\"\xe4\xb8\xad\" xmlns:b=\"\xe4\xb8\x81\" a:x=\"1\" b:x=\"2\"/>",
         "outside Windows-1252"},
    };
    for (const Case &c : cases) {
        TXMLRoot root("kept");
        root.AddChildValue("first", "1");
        EXPECT_FALSE(root.LoadFromText(c.text)) << c.text.substr(0, 60);
        EXPECT_NE(root.Error.find(c.error), std::string::npos) << root.Error;
        EXPECT_EQ(Dump(root), "kept{first(1)}");
    }
    TXMLRoot ok;
    EXPECT_TRUE(ok.LoadFromText(deepOk)) << ok.Error;
}

TEST(XMLTree, LoadingKeepsTheChildrenAlreadyHeldFirstAndListsTagsInDocumentOrder)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("a.xml").toStdString();
    WriteFile(file, "<?xml version=\"1.0\"?>\n<doc v=\"1\"><b><c/></b><d/></doc>\n");
    TXMLRoot root("x");
    root.AddChild("held");
    ASSERT_TRUE(root.LoadFromFile(file)) << root.Error;
    EXPECT_EQ(root.Declaration, "<?xml version=\"1.0\"?>");
    EXPECT_EQ(Dump(root), "doc[v=1]{held b{c} d}");
    std::string names;
    for (TXMLElement *e : root.Tags())
        names += e->Name + " ";
    EXPECT_EQ(names, "doc held b c d ");
    EXPECT_FALSE(root.LoadFromFile(dir.filePath("missing.xml").toStdString()));
    EXPECT_NE(root.Error.find("could not be opened"), std::string::npos);
}

TEST(TextFold, LettersWithoutAWindowsFormKeepTheirBase)
{
    EXPECT_EQ(FoldToWindows1252(QString::fromUtf8("\xC5\xB5\xC5\xB7 \xC5\xB6")), "wy Y");
    EXPECT_EQ(FoldToWindows1252(QString::fromUtf8("\xC2\xA3 \xE2\x82\xAC")), "\xA3 \x80");
    EXPECT_EQ(FoldToWindows1252(QString::fromUtf8("\xE4\xB8\xAD?")), "??");
    EXPECT_EQ(FoldToWindows1252(QString::fromUtf8("\xF0\x9F\x98\x80")), "?");
}

// --- KML ---

constexpr uint8_t kZone30 = 30;

TPoly Poly(std::initializer_list<std::pair<int32_t, int32_t>> points, bool closed)
{
    TPoly p(closed);
    for (auto [x, y] : points)
        p.AddXY(x, y);
    return p;
}

TEST(KMLFile, ANewFileHoldsTheStyleAndPlacemarksAreNumberedByKind)
{
    TKMLFile kml;
    const std::string bare = kml.Root.ToText();
    EXPECT_NE(bare.find("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"), std::string::npos);
    EXPECT_NE(
        bare.find("<Style id=\"Defaults\">\r\n<LineStyle>\r\n<color>FF00D0E0</color>\r\n<width>4</width>"),
        std::string::npos);
    EXPECT_NE(bare.find("<PolyStyle>\r\n<color>00000000</color>"), std::string::npos);
    EXPECT_NE(bare.find("<Icon>\r\n<href/>\r\n</Icon>"), std::string::npos);

    const TPoly line = Poly({{50000000, 570000000}, {50010000, 570000000}}, false);
    const TPoly square = Poly(
        {{50000000, 570000000}, {50010000, 570000000}, {50010000, 570010000}, {50000000, 570010000}}, true);
    EXPECT_FALSE(KMLAddPlacemark(kml.Document, nullptr, kZone30, ""));
    ASSERT_TRUE(KMLAddPlacemark(kml.Document, &line, kZone30, ""));
    ASSERT_TRUE(KMLAddPlacemark(kml.Document, &square, kZone30, ""));
    ASSERT_TRUE(KMLAddPlacemark(kml.Document, &square, kZone30, "Named"));
    ASSERT_EQ(kml.Document->Count(), 4);
    EXPECT_EQ(kml.Document->Child(1)->Child(0)->Values[0], "Polyline 2");
    EXPECT_EQ(kml.Document->Child(2)->Child(0)->Values[0], "Polygon 3");
    // The square writes five tuples, the last the first again.
    const TXMLElement *ring = kml.Document->Child(2)->Child(2)->Child(0)->Child(0)->Child(0);
    ASSERT_EQ(ring->Name, "coordinates");
    ASSERT_EQ(ring->Values.size(), 5u);
    EXPECT_EQ(ring->Values[4], ring->Values[0]);
    // A named placemark is a point at the first vertex, whatever the kind.
    const TXMLElement *named = kml.Document->Child(3);
    EXPECT_EQ(Dump(*named).rfind("Placemark{name(Named) styleUrl(#Defaults) Point{coordinates(", 0), 0u)
        << Dump(*named);
    EXPECT_EQ(named->Child(2)->Name, "Point");
    EXPECT_EQ(named->Child(2)->Child(0)->Values, std::vector<std::string>{ring->Values[0]});
}

TEST(KMLFile, HeaderTest)
{
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    struct Case {
        std::string header;
        bool kml;
    };
    const Case cases[] = {
        {decl + "<kml xmlns=\"x\">", true},
        // The declaration is optional; a byte-order mark and blanks may lead.
        {"<kml xmlns=\"x\">", true},
        {"\xEF\xBB\xBF" + decl + "<kml xmlns=\"x\">", true},
        {"\xEF\xBB\xBF<kml xmlns=\"x\">", true},
        {"\r\n <kml>", true},
        {"text before <kml>", false},
        {"\xEF\xBB\xBF" + decl + std::string(255 - decl.size() - 4, ' ') + "<kml", true},
        {"\xEF\xBB\xBF" + decl + std::string(255 - decl.size() - 3, ' ') + "<kml", false},
        {decl + std::string(255 - decl.size() - 3, ' ') + "<kml", false}, // "<kml" cut at byte 255
        {decl + std::string(255 - decl.size() - 4, ' ') + "<kml", true},
        {decl + "<gpx>", false},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        EXPECT_EQ(TKMLFile::IsKMLText(c.header), c.kml) << c.header.size();
        const std::string file = dir.filePath("h.kml").toStdString();
        WriteFile(file, c.header);
        EXPECT_EQ(TKMLFile::IsKMLFile(file), c.kml);
    }
    EXPECT_FALSE(TKMLFile::IsKMLFile(dir.filePath("none.kml").toStdString()));
}

TEST(KMLFile, WrittenFileReadsBackAsLinesAndPolygonsButNotPoints)
{
    TKMLFile out;
    const TPoly line = Poly({{50000000, 480000000}, {50010000, 480005000}}, false);
    const TPoly square = Poly(
        {{50000000, 480000000}, {50010000, 480000000}, {50010000, 480010000}, {50000000, 480010000}}, true);
    ASSERT_TRUE(KMLAddPlacemark(out.Document, &line, kZone30, ""));
    ASSERT_TRUE(KMLAddPlacemark(out.Document, &square, kZone30, ""));
    ASSERT_TRUE(KMLAddPlacemark(out.Document, &square, kZone30, "A point"));
    QTemporaryDir dir;
    const std::string file = dir.filePath("out.kml").toStdString();
    ASSERT_TRUE(out.SaveToFile(file));
    ASSERT_TRUE(TKMLFile::IsKMLFile(file));

    TKMLFile in;
    ASSERT_TRUE(in.LoadFromFile(file)) << in.Error;
    // The constructed Document stays first, ahead of what was read.
    EXPECT_EQ(in.Root.Child(0), in.Document);
    EXPECT_EQ(in.Root.Count(), 2);
    EXPECT_FALSE(in.SampleCoordinate().empty());
    MessageRecorder answers(IDNO);
    std::vector<TPoly> polys;
    ASSERT_TRUE(in.Prepare(kZone30, polys)) << in.Error;
    EXPECT_TRUE(answers.texts.empty());
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_FALSE(polys[0].Closed);
    EXPECT_TRUE(polys[1].Closed);
    ASSERT_EQ(polys[1].Count(), 4);
    // Back within a centimetre of where they were.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(polys[1].Get(i).x, square.Get(i).x, 1);
        EXPECT_NEAR(polys[1].Get(i).y, square.Get(i).y, 1);
    }
    EXPECT_NEAR(polys[0].Get(1).y, 480005000, 1);
}

// A ring's closing tuple, which repeats its first, is dropped; a ring its
// file leaves open keeps every tuple, its last corner too (an outer ring and
// an inner one alike).
TEST(KMLFile, ARingLeftOpenKeepsItsLastCorner)
{
    const auto ring = [](const char *tuples) {
        return std::string("<outerBoundaryIs><LinearRing><coordinates>") + tuples +
               "</coordinates></LinearRing></outerBoundaryIs>";
    };
    const char *square = "500000,5000000 500100,5000000 500100,5000100 500000,5000100";
    const char *closedSquare = "500000,5000000 500100,5000000 500100,5000100 500000,5000100 500000,5000000";
    const char *hole = "<innerBoundaryIs><LinearRing><coordinates>500010,5000010 500010,5000090 "
                       "500090,5000090 500090,5000010</coordinates></LinearRing></innerBoundaryIs>";
    const struct {
        std::string polygon;
        int vertices;
    } cases[] = {
        {ring(square), 4},
        {ring(closedSquare), 4},
        {ring("500000,5000000,12 500100,5000000,3 500100,5000100 500000,5000000,0"), 3},
        {ring(square) + hole, 4 + 4 + 2},
        {ring(closedSquare) + hole, 4 + 4 + 2},
    };
    for (const auto &c : cases) {
        TKMLFile in;
        ASSERT_TRUE(in.LoadFromText(kDecl + "<kml><Document><Placemark><Polygon>" + c.polygon +
                                    "</Polygon></Placemark></Document></kml>"))
            << in.Error;
        std::vector<TPoly> polys;
        ASSERT_TRUE(in.Prepare(kZone30, polys)) << in.Error;
        ASSERT_EQ(polys.size(), 1u) << c.polygon;
        EXPECT_TRUE(polys[0].Closed);
        EXPECT_EQ(polys[0].Count(), c.vertices) << c.polygon;
        EXPECT_EQ(polys[0].Get(0), TPoint(50000000, 500000000)) << c.polygon;
        EXPECT_TRUE(in.LeftOut.empty()) << c.polygon;
    }
}

// The map refuses a polygon of fewer than three corners and a line of one
// position: such a one is left out and counted, and the rest is given.
TEST(KMLFile, PolygonsOfFewerThanThreeCornersAndLinesOfOnePositionAreLeftOut)
{
    const auto polygon = KmlPolygonPlacemark;
    const auto line = KmlLinePlacemark;
    const std::string square = polygon("500000,5000000 500100,5000000 500100,5000100 500000,5000100");
    const struct {
        const char *what;
        std::string body;
        size_t given;
        std::map<std::string, int> leftOut;
        const char *text;
    } cases[] = {
        {"two corners and the closing one",
         polygon("500000,5000000 500100,5000000 500000,5000000") + square,
         1,
         {{TKMLFile::kKMLFewCorners, 1}},
         "Not imported, as the import takes lines and polygons only: 1 polygon of fewer than three corners."},
        {"two corners left open",
         square + polygon("500000,5000000 500100,5000000"),
         1,
         {{TKMLFile::kKMLFewCorners, 1}},
         nullptr},
        {"one position, and one twice",
         polygon("500000,5000000") + polygon("500000,5000000 500000,5000000"),
         0,
         {{TKMLFile::kKMLFewCorners, 2}},
         "Not imported, as the import takes lines and polygons only: 2 polygons of fewer than three "
         "corners."},
        {"a line of one position",
         line("500000,5000000") + line("500000,5000000 500100,5000000"),
         1,
         {{TKMLFile::kKMLOnePosition, 1}},
         nullptr},
        {"a line of one position twice: two positions",
         line("500000,5000000 500000,5000000"),
         1,
         {},
         nullptr},
        {"a hole of a refused polygon goes with it",
         "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>500000,5000000 500100,5000000"
         "</coordinates></LinearRing></outerBoundaryIs><innerBoundaryIs><LinearRing><coordinates>"
         "500010,5000010 500010,5000090 500090,5000090</coordinates></LinearRing></innerBoundaryIs>"
         "</Polygon></Placemark>",
         0,
         {{TKMLFile::kKMLFewCorners, 1}, {"inner boundary", 1}},
         nullptr},
    };
    for (const auto &c : cases) {
        TKMLFile in;
        ASSERT_TRUE(in.LoadFromText(kDecl + "<kml><Document>" + c.body + "</Document></kml>")) << in.Error;
        std::vector<TPoly> polys;
        ASSERT_TRUE(in.Prepare(kZone30, polys)) << c.what << ": " << in.Error;
        EXPECT_EQ(polys.size(), c.given) << c.what;
        for (const TPoly &p : polys)
            EXPECT_GE(p.Count(), p.Closed ? 3 : 2) << c.what;
        EXPECT_EQ(in.LeftOut, c.leftOut) << c.what;
        if (c.text)
            EXPECT_EQ(in.LeftOutText(), c.text) << c.what;
    }
}

TEST(KMLFile, ElementNamesAndBadNumbers)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document>";
    struct Case {
        std::string body;
        bool ok;
        size_t polys;
        const char *error;
    };
    const Case cases[] = {
        {"<Placemark><Point><coordinates>-3,43</coordinates></Point></Placemark>", true, 0, ""},
        {"<Placemark><polygon><coordinates>-3,43 -3.1,43 -3,43.1 -3,43</coordinates></polygon></Placemark>",
         true, 0, ""},
        {"<coordinates>-3,43 -3.1,43</coordinates>", true, 0, ""},
        {"<Placemark><LineString><coordinates>-3,43,0 -3.1,43,0</coordinates></LineString></Placemark>", true,
         1, ""},
        {"<Placemark><LineString><coordinates>-3,43 -3.1,4x3</coordinates></LineString></Placemark>", false,
         0, "-3.1,4x3"},
        {"<Placemark><LineString><coordinates>-3,43</coordinates></LineString></Placemark>"
         "<Placemark><LineString><coordinates>-3;43</coordinates></LineString></Placemark>",
         false, 0, "line or polygon 2"},
    };
    for (const Case &c : cases) {
        TKMLFile kml;
        ASSERT_TRUE(kml.LoadFromText(head + c.body + "</Document></kml>")) << kml.Error;
        MessageRecorder answers(IDNO);
        std::vector<TPoly> polys;
        EXPECT_EQ(kml.Prepare(kZone30, polys), c.ok) << c.body;
        EXPECT_EQ(polys.size(), c.polys) << c.body;
        EXPECT_NE(kml.Error.find(c.error), std::string::npos) << kml.Error;
        EXPECT_TRUE(answers.texts.empty());
    }
    // The sample is sought in any letter case: the middle tuple.
    TKMLFile kml;
    ASSERT_TRUE(kml.LoadFromText(head + "<COORDINATES>1,2 3,4 5,6</COORDINATES></Document></kml>"));
    EXPECT_EQ(kml.SampleCoordinate(), "3,4 ");
}

// Longitude and latitude as printed by the outside reader, in order.
std::vector<double> NumbersOf(const std::string &text)
{
    std::vector<double> numbers;
    static const QRegularExpression number("-?[0-9]+(?:\\.[0-9]+)?");
    auto it = number.globalMatch(QString::fromStdString(text));
    while (it.hasNext())
        numbers.push_back(it.next().captured().toDouble());
    return numbers;
}

// The geometry lines ogrinfo prints for a file, by their first word
// (POINT, LINESTRING, POLYGON), and the number of polygon rings beyond the
// first.
std::map<std::string, int> OutsideGeometries(const std::string &file, int *innerRings = nullptr)
{
    std::map<std::string, int> kinds;
    const std::string info = RunTool({"ogrinfo", "-ro", "-al", "-q", file});
    static const QRegularExpression geometry("^  ([A-Z]+)(?: Z| M| ZM)? \\((.*)$",
                                             QRegularExpression::MultilineOption);
    auto it = geometry.globalMatch(QString::fromStdString(info));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        ++kinds[m.captured(1).toStdString()];
        if (innerRings && m.captured(1) == "POLYGON")
            *innerRings += int(m.captured(2).count("),("));
    }
    return kinds;
}

// The rings a polygon joins by its doubled bridges, largest first.
std::vector<TPoly> RingsOf(const TPoly &poly)
{
    TPolys split;
    split.Add(poly).Closed = true;
    split.SplitHoles();
    return split.Items();
}

// The area a polygon with holes joined by bridges covers, in square metres:
// its outer rings' less its holes'.
double CoveredArea(const TPoly &poly)
{
    const TNestedRings nested = NestByDepth(RingsOf(poly));
    double area = 0;
    for (size_t i = 0; i < nested.Rings.size(); ++i) {
        TPoly ring = nested.Rings[i];
        area += nested.Hole[i] ? -ring.Area() : ring.Area();
    }
    return area;
}

std::string PolysText(const std::vector<TPoly> &polys)
{
    std::string text;
    for (const TPoly &p : polys) {
        text += p.Closed ? "polygon" : "line";
        for (int i = 0; i < p.Count(); ++i)
            text += " " + std::to_string(p.Get(i).x) + "," + std::to_string(p.Get(i).y);
        text += "\n";
    }
    return text;
}

// A declaration is optional in XML and a UTF-8 file may open with a
// byte-order mark: either way the file reads as it does with a plain
// declaration, and as the outside reader reads it.
TEST(KMLFile, NoDeclarationOrAByteOrderMarkReadsAsWithADeclaration)
{
    const std::string body =
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n"
        "<Placemark><name>Track</name><LineString><coordinates>-3,43 -3.01,43.005 -3.02,43"
        "</coordinates></LineString></Placemark>\n"
        "<Placemark><name>Yard</name><Polygon><outerBoundaryIs><LinearRing><coordinates>"
        "-3,43 -2.99,43 -2.99,43.01 -3,43.01 -3,43</coordinates></LinearRing></outerBoundaryIs>"
        "<innerBoundaryIs><LinearRing><coordinates>-2.996,43.004 -2.994,43.004 -2.994,43.006 -2.996,43.004"
        "</coordinates></LinearRing></innerBoundaryIs></Polygon></Placemark>\n"
        "<Placemark><name>Well</name><Point><coordinates>-3,43</coordinates></Point></Placemark>\n"
        "</Document></kml>\n";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char *what;
        std::string text;
    };
    const Case cases[] = {
        {"declaration", decl + body},
        {"no declaration", body},
        {"byte-order mark and declaration", bom + decl + body},
        {"byte-order mark alone", bom + body},
    };
    QTemporaryDir dir;
    std::string reference;
    for (const Case &c : cases) {
        const std::string file = dir.filePath("case.kml").toStdString();
        WriteFile(file, c.text);
        int innerRings = 0;
        const std::map<std::string, int> outside = OutsideGeometries(file, &innerRings);
        ASSERT_EQ(outside, (std::map<std::string, int>{{"LINESTRING", 1}, {"POINT", 1}, {"POLYGON", 1}}))
            << c.what;
        ASSERT_EQ(innerRings, 1) << c.what;

        ASSERT_TRUE(TKMLFile::IsKMLFile(file)) << c.what;
        TKMLFile kml;
        ASSERT_TRUE(kml.LoadFromFile(file)) << c.what << ": " << kml.Root.Error;
        EXPECT_EQ(kml.Root.Count(), 2) << c.what;
        MessageRecorder answers(IDNO);
        std::vector<TPoly> polys;
        ASSERT_TRUE(kml.Prepare(kZone30, polys)) << c.what << ": " << kml.Error;
        EXPECT_TRUE(answers.texts.empty()) << c.what;
        // The line and the polygon with its hole, where the outside reader
        // puts them; its point is named as left out.
        ASSERT_EQ(polys.size(), 2u) << c.what;
        EXPECT_EQ(kml.LeftOut, (std::map<std::string, int>{{"point", 1}})) << c.what;
        EXPECT_EQ(kml.LeftOutText(), "Not imported, as the import takes lines and polygons only: 1 point.");
        const std::vector<TPoly> rings = RingsOf(polys[1]);
        ASSERT_EQ(rings.size(), 2u) << c.what << "\n" << PolysText(polys);
        const std::string info = RunTool({"ogrinfo", "-ro", "-al", "-q", file});
        const size_t holeAt = info.find("),(");
        ASSERT_NE(holeAt, std::string::npos) << info;
        const std::vector<double> hole = NumbersOf(info.substr(holeAt, info.find(')', holeAt + 3) - holeAt));
        ASSERT_EQ(rings[1].Count(), int(hole.size() / 2) - 1) << c.what;
        for (const auto &[poly, word] :
             {std::pair<const TPoly *, const char *>{&polys[0], "LINESTRING"}, {&rings[0], "POLYGON"}}) {
            const size_t at = info.find(word);
            ASSERT_NE(at, std::string::npos) << info;
            const std::vector<double> numbers = NumbersOf(info.substr(at, info.find(')', at) - at));
            const int vertices = poly->Closed ? int(numbers.size() / 2) - 1 : int(numbers.size() / 2);
            ASSERT_EQ(poly->Count(), vertices) << c.what << " " << word;
            for (int i = 0; i < vertices; ++i) {
                TCoordinator grid(kZone30);
                ASSERT_TRUE(grid.Convert(numbers[2 * size_t(i)], numbers[2 * size_t(i) + 1]));
                EXPECT_NEAR(poly->Get(i).x, grid.X, 1) << c.what << " " << word << " " << i;
                EXPECT_NEAR(poly->Get(i).y, grid.Y, 1) << c.what << " " << word << " " << i;
            }
        }
        if (reference.empty())
            reference = PolysText(polys);
        EXPECT_EQ(PolysText(polys), reference) << c.what;
    }
}

// The outside sample file in its three forms (plain, without its
// declaration, behind a byte-order mark) gives the same lines and polygons,
// as many as the outside reader finds, and names its points.
TEST(KMLFile, OutsideSamplesReadAlikeInEveryForm)
{
    if (OutsideData("exchange-cases/kml/samples.kml").empty())
        GTEST_SKIP() << "no outside samples";
    const std::string folder = OutsideDataFolder() + "exchange-cases/kml/";
    constexpr uint8_t kZone10 = 10;
    std::string reference;
    for (const char *name : {"samples.kml", "samples_nodecl.kml", "samples_bom.kml"}) {
        const std::string file = folder + name;
        int innerRings = 0;
        std::map<std::string, int> outside = OutsideGeometries(file, &innerRings);
        ASSERT_TRUE(TKMLFile::IsKMLFile(file)) << name;
        TKMLFile kml;
        ASSERT_TRUE(kml.LoadFromFile(file)) << name << ": " << kml.Root.Error;
        MessageRecorder answers(IDYES);
        std::vector<TPoly> polys;
        ASSERT_TRUE(kml.Prepare(kZone10, polys)) << name << ": " << kml.Error;
        // One reading for the file: no question, as some of it lies in the
        // zone, and no vertex left at degree values.
        EXPECT_TRUE(answers.texts.empty()) << name << ": " << answers.texts.size();
        for (const TPoly &p : polys)
            for (int i = 0; i < p.Count(); ++i)
                EXPECT_GT(std::abs(p.Get(i).x) + std::abs(p.Get(i).y), 100000) << name;
        int lines = 0, polygons = 0;
        for (const TPoly &p : polys)
            ++(p.Closed ? polygons : lines);
        EXPECT_EQ(lines, outside["LINESTRING"]) << name;
        // The outside reader gives the box of a ground overlay as a polygon;
        // the import names it as left out.
        // A polygon too far from zone 10 for its projection is named too.
        EXPECT_EQ(polygons + kml.LeftOut["ground overlay"] + kml.LeftOut[TKMLFile::kKMLBeyondGrid],
                  outside["POLYGON"])
            << name;
        EXPECT_EQ(kml.LeftOut["ground overlay"], 1) << name;
        EXPECT_EQ(kml.LeftOut["point"], outside["POINT"]) << name;
        // Inner boundaries are the polygons' holes: the one polygon with a
        // hole lies beyond zone 10, and in its own zone it comes with it.
        EXPECT_EQ(kml.LeftOut.count("inner boundary"), 0u) << name;
        if (reference.empty())
            reference = PolysText(polys);
        EXPECT_EQ(PolysText(polys), reference) << name;
        constexpr uint8_t kZone18 = 18;
        ASSERT_TRUE(kml.Prepare(kZone18, polys)) << name << ": " << kml.Error;
        int holes = 0;
        for (const TPoly &p : polys)
            holes += p.Closed ? int(RingsOf(p).size()) - 1 : 0;
        EXPECT_EQ(holes, innerRings) << name;
        EXPECT_EQ(kml.LeftOut.count("inner boundary"), 0u) << name;
    }
}

// A file's tuples are read one way: lines in three UTM zones on a zone 30
// map are all converted in zone 30 as cs2cs projects them, without a
// question; a file that lies wholly outside the zone asks once, whatever
// the number of its lines, and a No gives nothing.
TEST(KMLFile, AFilesTuplesAreConvertedOneWayWithOneQuestionAtMost)
{
    constexpr uint8_t kZone30Grid = 30;
    QTemporaryDir dir;
    auto kmlOf = [&](const std::string &name,
                     const std::vector<std::vector<std::pair<double, double>>> &lines) {
        std::string json = R"({"type":"FeatureCollection","features":[)";
        for (size_t i = 0; i < lines.size(); ++i) {
            json += std::string(i ? "," : "") +
                    R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[)";
            for (size_t k = 0; k < lines[i].size(); ++k)
                json += (k ? "," : "") + ("[" + std::to_string(lines[i][k].first) + "," +
                                          std::to_string(lines[i][k].second) + "]");
            json += "]}}";
        }
        json += "]}";
        const std::string source = dir.filePath(QString::fromStdString(name + ".geojson")).toStdString();
        WriteFile(source, json);
        const std::string kml = dir.filePath(QString::fromStdString(name + ".kml")).toStdString();
        RunTool({"ogr2ogr", "-f", "KML", kml, source});
        return kml;
    };
    struct Case {
        const char *what;
        std::vector<std::vector<std::pair<double, double>>> lines;
        int answer;
        bool prepared;
        int asked;
    };
    const std::vector<Case> cases = {
        {"zones 29 to 31",
         {{{-9.5, 43.0}, {-9.4, 43.1}}, {{-3.0, 43.0}, {-2.9, 43.1}}, {{1.5, 43.0}, {1.6, 43.1}}},
         IDNO,
         true,
         0},
        {"all in zone 31",
         {{{1.5, 43.0}, {1.6, 43.1}}, {{2.5, 44.0}, {2.6, 44.1}}, {{3.5, 45.0}, {3.6, 45.1}}},
         IDYES,
         true,
         1},
        {"all in zone 31, declined",
         {{{1.5, 43.0}, {1.6, 43.1}}, {{2.5, 44.0}, {2.6, 44.1}}},
         IDNO,
         false,
         1},
    };
    for (const Case &c : cases) {
        const std::string file = kmlOf("lines", c.lines);
        TKMLFile kml;
        ASSERT_TRUE(kml.LoadFromFile(file)) << c.what << ": " << kml.Root.Error;
        MessageRecorder answers(c.answer);
        std::vector<TPoly> polys;
        EXPECT_EQ(kml.Prepare(kZone30Grid, polys), c.prepared) << c.what << ": " << kml.Error;
        EXPECT_EQ(int(answers.texts.size()), c.asked) << c.what;
        if (!c.prepared) {
            EXPECT_TRUE(polys.empty()) << c.what;
            EXPECT_TRUE(kml.Declined) << c.what;
            continue;
        }
        ASSERT_EQ(polys.size(), c.lines.size()) << c.what;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const auto expected = Cs2csUtm30(c.lines[i]);
            ASSERT_EQ(expected.size(), c.lines[i].size()) << c.what;
            ASSERT_EQ(polys[i].Count(), int(expected.size())) << c.what;
            for (size_t k = 0; k < expected.size(); ++k) {
                // Within a metre of cs2cs, up to 7 degrees from the zone's
                // meridian.
                EXPECT_NEAR(polys[i].Get(int(k)).x, expected[k].first, 100) << c.what << " " << i;
                EXPECT_NEAR(polys[i].Get(int(k)).y, expected[k].second, 100) << c.what << " " << i;
            }
        }
        EXPECT_NE(kml.Decision.find("converted to UTM30"), std::string::npos) << kml.Decision;
    }
}

// A kilometre square in UTM zone 30 with up to two holes of 200 m, joined
// to it by doubled bridges as the editor keeps them, and an island of 100 m
// inside the first hole, joined as a hole is.
TPoly HoledSquare(int holes, int islands)
{
    TPoly poly = GeometryFactory().Rectangle(50000000, 570000000, 50100000, 570100000);
    if (holes > 0)
        poly.AddHole(GeometryFactory().Rectangle(50010000, 570010000, 50030000, 570030000));
    if (holes > 1)
        poly.AddHole(GeometryFactory().Rectangle(50060000, 570060000, 50080000, 570080000));
    if (islands > 0)
        poly.AddHole(GeometryFactory().Rectangle(50015000, 570015000, 50025000, 570025000));
    return poly;
}

// A polygon's holes, which the editor joins to its ring by doubled bridges,
// are written as inner boundaries of that ring, and a further island as a
// polygon of its own: GDAL reads the rings GEOS calls valid, not one ring
// running out along each bridge and back. A polygon without holes keeps its
// one boundary.
TEST(KMLFile, HolesAreWrittenAsInnerBoundaries)
{
    if (RunTool({"ogrinfo", "--version"}).rfind("<", 0) == 0)
        GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    struct Case {
        const char *what;
        int holes, islands;
        int polygons, innerRings;
    };
    const Case cases[] = {{"plain", 0, 0, 1, 0}, {"two holes", 2, 0, 1, 2}, {"hole and island", 1, 1, 2, 1}};
    for (const Case &c : cases) {
        const TPoly poly = HoledSquare(c.holes, c.islands);
        TKMLFile kml;
        ASSERT_TRUE(KMLAddPlacemark(kml.Document, &poly, kZone30, "")) << c.what;
        QTemporaryDir dir;
        const std::string file = dir.filePath("holes.kml").toStdString();
        ASSERT_TRUE(kml.SaveToFile(file));
        EXPECT_EQ(RunTool({"xmllint", "--noout", file}), "") << c.what;
        const std::string info = RunTool({"ogrinfo", "-ro", "-al", "-q", file});
        static const QRegularExpression geometry("^  (MULTIPOLYGON|POLYGON) (.*)$",
                                                 QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = geometry.match(QString::fromStdString(info));
        ASSERT_TRUE(m.hasMatch()) << c.what << "\n" << info;
        const QString rings = m.captured(2);
        const int between = int(rings.count(")),(("));
        EXPECT_EQ(m.captured(1) == "POLYGON" ? 1 : between + 1, c.polygons) << c.what << "\n" << info;
        EXPECT_EQ(int(rings.count("),(")) - between, c.innerRings) << c.what << "\n" << info;
        const std::string valid = RunTool({"ogrinfo", "-ro", "-q", "-dialect", "sqlite", "-sql",
                                           "SELECT ST_IsValid(geometry) AS v FROM holes", file});
        EXPECT_NE(valid.find("v (Integer) = 1"), std::string::npos) << c.what << "\n" << valid;
        EXPECT_NE(info.find("Polygon 2"), std::string::npos) << c.what << "\n" << info;
    }
}

// What GDAL reads from a file through GEOS: whether every geometry is
// valid, the area they cover together (square degrees) and the number of
// polygons and rings.
struct TOutsideArea {
    bool valid = false;
    double area = 0;
    int polygons = 0, rings = 0;
};

TOutsideArea OutsideArea(const std::string &file)
{
    TOutsideArea result;
    static const QRegularExpression listed("^1: (.*?)(?: \\(.*\\))?$", QRegularExpression::MultilineOption);
    const std::string layer = listed.match(QString::fromStdString(RunTool({"ogrinfo", "-ro", "-q", file})))
                                  .captured(1)
                                  .toStdString();
    const std::string info =
        RunTool({"ogrinfo", "-ro", "-q", "-dialect", "sqlite", "-sql",
                 "SELECT MIN(ST_IsValid(geometry)) AS v, ST_Area(ST_Union(geometry)) AS a, "
                 "SUM(ST_NumGeometries(ST_Multi(geometry))) AS p, "
                 "SUM(ST_NRings(geometry)) AS r FROM \"" +
                     layer + "\"",
                 file});
    static const QRegularExpression field("^  ([a-z]) \\([A-Za-z]+\\) = (.*)$",
                                          QRegularExpression::MultilineOption);
    auto it = field.globalMatch(QString::fromStdString(info));
    int found = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        ++found;
        if (m.captured(1) == "v")
            result.valid = m.captured(2).toInt() == 1;
        else if (m.captured(1) == "a")
            result.area = m.captured(2).toDouble();
        else if (m.captured(1) == "p")
            result.polygons = m.captured(2).toInt();
        else if (m.captured(1) == "r")
            result.rings = m.captured(2).toInt();
    }
    EXPECT_EQ(found, 4) << file << "\n" << info;
    return result;
}

// A polygon with holes goes out and comes back as the same region, both
// ways: the editor's own polygon written and read back covers the area it
// covered, with its holes; and a file made outside with holes read in and
// written again reads in GDAL as the same valid polygons.
TEST(KMLFile, PolygonsWithHolesComeBackWithTheirHoles)
{
    if (RunTool({"ogrinfo", "--version"}).rfind("<", 0) == 0)
        GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    QTemporaryDir dir;
    // Ours, out and in.
    struct Case {
        const char *what;
        int holes, islands;
        size_t polys;
        int polygons, rings;
    };
    const Case cases[] = {
        {"one hole", 1, 0, 1, 1, 2}, {"two holes", 2, 0, 1, 1, 3}, {"hole and island", 1, 1, 2, 2, 3}};
    for (const Case &c : cases) {
        const TPoly poly = HoledSquare(c.holes, c.islands);
        TKMLFile out;
        ASSERT_TRUE(KMLAddPlacemark(out.Document, &poly, kZone30, "")) << c.what;
        const std::string sent = dir.filePath("sent.kml").toStdString();
        ASSERT_TRUE(out.SaveToFile(sent));
        TKMLFile in;
        ASSERT_TRUE(in.LoadFromFile(sent)) << in.Root.Error;
        MessageRecorder answers(IDNO);
        std::vector<TPoly> polys;
        ASSERT_TRUE(in.Prepare(kZone30, polys)) << c.what << ": " << in.Error;
        EXPECT_TRUE(in.LeftOut.empty()) << c.what << ": " << in.LeftOutText();
        ASSERT_EQ(polys.size(), c.polys) << c.what << "\n" << PolysText(polys);
        double area = 0;
        for (const TPoly &p : polys)
            area += CoveredArea(p);
        // 1 km square less 200 m squares (plus the island): within the
        // centimetres the degrees round to.
        EXPECT_NEAR(area, CoveredArea(poly), 1.0) << c.what;
        EXPECT_NEAR(area, 1e6 - 40000.0 * c.holes + 10000.0 * c.islands, 1.0) << c.what;

        TKMLFile again;
        for (const TPoly &p : polys)
            ASSERT_TRUE(KMLAddPlacemark(again.Document, &p, kZone30, "")) << c.what;
        const std::string back = dir.filePath("back.kml").toStdString();
        ASSERT_TRUE(again.SaveToFile(back));
        const TOutsideArea before = OutsideArea(sent), after = OutsideArea(back);
        EXPECT_TRUE(before.valid && after.valid) << c.what;
        EXPECT_EQ(after.polygons, c.polygons) << c.what;
        EXPECT_EQ(after.rings, c.rings) << c.what;
        EXPECT_EQ(before.rings, after.rings) << c.what;
        EXPECT_NEAR(after.area, before.area, before.area * 1e-6) << c.what;
    }

    // An outside file, in and out.
    const std::string json =
        R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":)"
        R"({"type":"Polygon","coordinates":[[[-3,43],[-2.98,43],[-2.98,43.02],[-3,43.02],[-3,43]],)"
        R"([[-2.996,43.004],[-2.994,43.004],[-2.994,43.006],[-2.996,43.004]],)"
        R"([[-2.99,43.01],[-2.985,43.01],[-2.985,43.015],[-2.99,43.015],[-2.99,43.01]]]}}]})";
    const std::string source = dir.filePath("made.geojson").toStdString();
    WriteFile(source, json);
    const std::string made = dir.filePath("made.kml").toStdString();
    RunTool({"ogr2ogr", "-f", "KML", made, source});
    TKMLFile in;
    ASSERT_TRUE(in.LoadFromFile(made)) << in.Root.Error;
    MessageRecorder answers(IDNO);
    std::vector<TPoly> polys;
    ASSERT_TRUE(in.Prepare(kZone30, polys)) << in.Error;
    EXPECT_TRUE(in.LeftOut.empty()) << in.LeftOutText();
    ASSERT_EQ(polys.size(), 1u) << PolysText(polys);
    EXPECT_EQ(RingsOf(polys[0]).size(), 3u) << PolysText(polys);
    TKMLFile out;
    ASSERT_TRUE(KMLAddPlacemark(out.Document, &polys[0], kZone30, ""));
    const std::string back = dir.filePath("back.kml").toStdString();
    ASSERT_TRUE(out.SaveToFile(back));
    const TOutsideArea before = OutsideArea(made), after = OutsideArea(back);
    EXPECT_TRUE(before.valid && after.valid);
    EXPECT_EQ(before.polygons, 1);
    EXPECT_EQ(before.rings, 3);
    EXPECT_EQ(after.polygons, before.polygons);
    EXPECT_EQ(after.rings, before.rings);
    // Within the centimetres the degrees round to.
    EXPECT_NEAR(after.area, before.area, before.area * 2e-5);
}

// A hole is read only as a hole of the polygon whose inner boundary holds
// it: an inner boundary wholly outside its outer ring, or of a polygon
// without an outer ring, is named as left out and cuts nothing.
TEST(KMLFile, InnerBoundariesOutsideTheirPolygonAreLeftOut)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document>";
    const std::string outer =
        "<outerBoundaryIs><LinearRing><coordinates>-3,43 -2.99,43 -2.99,43.01 -3,43.01 -3,43"
        "</coordinates></LinearRing></outerBoundaryIs>";
    const auto inner = [](const std::string &tuples) {
        return "<innerBoundaryIs><LinearRing><coordinates>" + tuples +
               "</coordinates></LinearRing></innerBoundaryIs>";
    };
    const std::string inside = inner("-2.996,43.004 -2.994,43.004 -2.994,43.006 -2.996,43.004");
    const std::string outside = inner("-2.9,43.004 -2.89,43.004 -2.89,43.006 -2.9,43.004");
    struct Case {
        const char *what;
        std::string body;
        size_t polys;
        size_t rings;
        int leftOut;
    };
    const Case cases[] = {
        {"inner first", "<Placemark><Polygon>" + inside + outer + "</Polygon></Placemark>", 1, 2, 0},
        {"inner outside", "<Placemark><Polygon>" + outer + outside + "</Polygon></Placemark>", 1, 1, 1},
        {"no outer", "<Placemark><Polygon>" + inside + "</Polygon></Placemark>", 0, 0, 1},
        {"another polygon's",
         "<Placemark><Polygon>" + outer + "</Polygon></Placemark><Placemark><Polygon>" + inside +
             "</Polygon></Placemark>",
         1, 1, 1},
    };
    for (const Case &c : cases) {
        TKMLFile kml;
        ASSERT_TRUE(kml.LoadFromText(head + c.body + "</Document></kml>")) << c.what << kml.Root.Error;
        MessageRecorder answers(IDNO);
        std::vector<TPoly> polys;
        ASSERT_TRUE(kml.Prepare(kZone30, polys)) << c.what << ": " << kml.Error;
        ASSERT_EQ(polys.size(), c.polys) << c.what << "\n" << PolysText(polys);
        if (c.polys > 0)
            EXPECT_EQ(RingsOf(polys[0]).size(), c.rings) << c.what << "\n" << PolysText(polys);
        EXPECT_EQ(kml.LeftOut["inner boundary"], c.leftOut) << c.what;
    }
    // A bad number in an inner boundary refuses the file as one elsewhere.
    TKMLFile kml;
    ASSERT_TRUE(kml.LoadFromText(head + "<Placemark><Polygon>" + outer +
                                 inner("-2.996,43.004 x,43 -2.996,43.004") +
                                 "</Polygon></Placemark></Document></kml>"));
    std::vector<TPoly> polys;
    EXPECT_FALSE(kml.Prepare(kZone30, polys));
    EXPECT_TRUE(polys.empty());
    EXPECT_TRUE(kml.Error.starts_with("The coordinate \"x,43")) << kml.Error;
    EXPECT_TRUE(kml.Error.ends_with("\" of an inner boundary of a polygon is not a pair of numbers"))
        << kml.Error;
}

TEST(KMLFile, OutsideToolsReadTheSelectionFile)
{
    TKMLFile kml;
    const TPoly line = Poly({{50000000, 570000000}, {51234567, 571234567}}, false);
    const TPoly label = Poly({{50000000, 570000000}}, false);
    ASSERT_TRUE(KMLAddPlacemark(kml.Document, &line, kZone30, ""));
    ASSERT_TRUE(KMLAddPlacemark(kml.Document, &label, kZone30,
                                "Fish & Chips <\xA3"
                                "5>"));
    QTemporaryDir dir;
    const std::string file = dir.filePath("sel.kml").toStdString();
    ASSERT_TRUE(kml.SaveToFile(file));
    EXPECT_EQ(RunTool({"xmllint", "--noout", file}), "");

    const std::string info = RunTool({"ogrinfo", "-al", "-q", file});
    EXPECT_NE(info.find("Polyline 2"), std::string::npos) << info;
    EXPECT_NE(info.find("Fish & Chips <\xC2\xA3"
                        "5>"),
              std::string::npos)
        << info;
    const size_t lineAt = info.find("LINESTRING");
    ASSERT_NE(lineAt, std::string::npos) << info;
    const std::vector<double> got = NumbersOf(info.substr(lineAt, info.find(')', lineAt) - lineAt));
    ASSERT_EQ(got.size(), 4u) << info;

    QTemporaryDir work;
    const std::string points = work.filePath("p.txt").toStdString();
    WriteFile(points, "500000 5700000\n512345.67 5712345.67\n");
    const std::string reference = RunTool({"sh", "-c",
                                           "cs2cs -f %.10f +proj=utm +zone=30 +ellps=GRS80 +units=m +to "
                                           "+proj=longlat +ellps=GRS80 < " +
                                               points});
    const std::vector<double> want = NumbersOf(reference);
    ASSERT_EQ(want.size(), 6u) << reference; // longitude, latitude, height per line
    EXPECT_NEAR(got[0], want[0], 1e-7);
    EXPECT_NEAR(got[1], want[1], 1e-7);
    EXPECT_NEAR(got[2], want[3], 1e-7);
    EXPECT_NEAR(got[3], want[4], 1e-7);
}

} // namespace
