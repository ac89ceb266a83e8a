// The GML scanner and the layer rules: tag codes, numbers, descriptive
// groups and terms, both products read from fixtures that an outside
// reader agrees with, and damaged files and rules refused whole.
#include "exchange_fixture.h"

#include "editor/exchange/gml_reader.h"
#include "editor/exchange/gml_rules.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

int Code(const std::string &tag, bool vectorMap)
{
    const auto *b = reinterpret_cast<const unsigned char *>(tag.data());
    const size_t n = tag.find('>');
    return vectorMap ? TOSGMLParser::VectorMapCode(b, n, tag.size())
                     : TOSGMLParser::MasterMapCode(b, n, tag.size());
}

TEST(GMLScanner, TagCodes)
{
    EXPECT_EQ(Code("<osgb:TopographicArea fid='osgb1000000347615645'>", false), 118);
    EXPECT_EQ(Code("<gml:coordinates>", false), 2167);
    EXPECT_EQ(Code("<gml:coordinates>", true), 18011);
    EXPECT_EQ(Code("</osgb:FeatureCollection>", false), 3294);
    EXPECT_EQ(Code("</osgb:FeatureCollection>", true), 24900);
    // A short tag's code looks at bytes past it; the data's end counts as 0.
    EXPECT_EQ(Code("<a>", false),
              TOSGMLParser::MasterMapCode(reinterpret_cast<const unsigned char *>("<a>"), 2, 3));
}

TEST(GMLScanner, CoordinateLists)
{
    struct Case {
        const char *content;
        bool ok;
        std::vector<std::pair<int32_t, int32_t>> points;
    };
    const Case cases[] = {
        {"123.4,5.678 9,10", true, {{12340, 567}, {900, 1000}}},
        {"531245.678,181234.5", true, {{53124567, 18123450}}},
        {"\n  1,2\n\t3,4  ", true, {{100, 200}, {300, 400}}},
        {"1,2,3 4,5,6", true, {{100, 200}, {400, 500}}},
        {"-1.5,2", true, {{-150, 200}}},
        {"21474836.47,0", true, {{INT32_MAX, 0}}},
        {"", true, {}},
        {"21474836.48,0", false, {}},
        {"12345678901234567890,1", false, {}},
        {"1,x", false, {}},
        {"1;2", false, {}},
        {"1,", false, {}},
        {".,1", false, {}},
        {"1,2a", false, {}},
    };
    for (const Case &c : cases) {
        const std::string doc = std::string("<gml:coordinates>") + c.content + "</gml:coordinates>";
        TOSGMLParser parser(false);
        parser.OpenMemory(doc);
        ASSERT_EQ(parser.NextTag(), 2167);
        TOSCoords coords;
        EXPECT_EQ(parser.ReadCoordinates(coords), c.ok) << c.content;
        if (!c.ok) {
            EXPECT_NE(parser.Error.find("damaged or holds a number beyond"), std::string::npos)
                << parser.Error;
            continue;
        }
        std::vector<std::pair<int32_t, int32_t>> got;
        for (const TOSCoord &p : coords.Points)
            got.emplace_back(p.x, p.y);
        EXPECT_EQ(got, c.points) << c.content;
    }
}

TEST(GMLScanner, ContentsReadThroughCDATAAndComments)
{
    const std::string doc = "<osgb:textString>A<!-- <b> -->B<![CDATA[<&>]]>C</osgb:textString><x>";
    TOSGMLParser parser(false);
    parser.OpenMemory(doc);
    ASSERT_EQ(parser.NextTag(), 2286);
    std::string text;
    ASSERT_TRUE(parser.ReadText(text));
    EXPECT_EQ(text, "AB<&>C");
    // The next tag is the end tag: the comment's tag was not taken.
    EXPECT_NE(parser.NextTag(), -1);
    EXPECT_EQ(std::string(parser.LastTag()), "</osgb:textString>");
}

TEST(GMLScanner, GroupAndTermNumbers)
{
    struct Case {
        const char *text;
        bool group;
        int number;
    };
    const Case cases[] = {
        {"Building", true, 6},
        {"Built Environment", true, 8},
        {"Political Or Administrative", true, 82},
        {"Unclassified", true, 111},
        {"No Such Group", true, TOSGMLParser::kUnknownGroup},
        {"@", true, TOSGMLParser::kUnknownGroup},  // its letter's slots would start before the table
        {"_x", true, TOSGMLParser::kUnknownGroup}, // and past its end
        {"", true, TOSGMLParser::kUnknownGroup},
        {"Outline", false, 141},
        {"Spot Height", false, 181},
        {"Polygon Closing Link", false, 151},
        {"Upper Level Of Communication", false, 202},
        {"Nothing Known", false, TOSGMLParser::kUnknownTerm},
        {"~", false, TOSGMLParser::kUnknownTerm},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.group ? TOSGMLParser::GroupNumber(c.text) : TOSGMLParser::TermNumber(c.text), c.number)
            << c.text;
    uint32_t packed = 0;
    for (uint32_t n : {3u, 5u, 7u, 9u, 11u})
        packed = PackNumber(packed, n);
    EXPECT_EQ(packed, 3u | 5u << 8 | 7u << 16 | 9u << 24);
}

TEST(GMLScanner, Entities)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Fish &amp; Chips", "Fish and Chips"},
        {"St Mary&apos;s", "St Mary's"},
        {"a &lt;b&gt; &quot;c&quot;", "a <b> \"c\""},
        {"&#163;5 &#xA3;6", "\xA3"
                            "5 \xA3"
                            "6"},
        {"x&nbsp;y", "xy"},
        {"open & end", "open & end"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TOSFeature::DecodeEntities(in), out) << in;
}

// Features per class, as the outside reader counts them.
std::map<std::string, int> OutsideCounts(const std::string &file)
{
    std::map<std::string, int> counts;
    const std::string info = RunTool({"ogrinfo", "-ro", "-oo", "WRITE_GFS=NO", "-al", "-so", file});
    static const QRegularExpression re("Layer name: (\\w+)[\\s\\S]*?Feature Count: (\\d+)");
    auto it = re.globalMatch(QString::fromStdString(info));
    while (it.hasNext()) {
        const auto m = it.next();
        counts[m.captured(1).toStdString()] = m.captured(2).toInt();
    }
    return counts;
}

const char *ClassName(TOSKind kind)
{
    switch (kind) {
    case TOSKind::Line:
        return "TopographicLine";
    case TOSKind::Boundary:
        return "BoundaryLine";
    case TOSKind::Area:
        return "TopographicArea";
    case TOSKind::Point:
        return "TopographicPoint";
    case TOSKind::Symbol:
        return "CartographicSymbol";
    default:
        return "CartographicText";
    }
}

TEST(GMLFiles, MasterMapAgreesWithTheOutsideReader)
{
    for (const char *name : {"mastermap.gml", "mastermap_refill.gml"}) {
        TOSGMLFile file(GmlFixture(name));
        std::vector<std::string> statuses;
        file.OnStatus = [&](const std::string &s) { statuses.push_back(s); };
        ASSERT_TRUE(file.IsMine()) << name;
        EXPECT_FALSE(TOSVMapFile(GmlFixture(name)).IsMine());
        ASSERT_TRUE(file.Read()) << name << ": " << file.Error;
        EXPECT_EQ(statuses,
                  (std::vector<std::string>{"Opening file ...", "Reading file ...", "Closed file"}));
        std::map<std::string, int> counts;
        for (const TOSFeature &f : file.Features)
            ++counts[ClassName(f.Kind)];
        EXPECT_EQ(counts, OutsideCounts(GmlFixture(name))) << name;
        EXPECT_TRUE(file.UnknownGroups.empty());
        EXPECT_TRUE(file.UnknownTerms.empty());
    }

    TOSGMLFile file(GmlFixture("mastermap.gml"));
    ASSERT_TRUE(file.Read());
    ASSERT_EQ(file.Features.size(), 6u);
    const TOSFeature &area = file.Features[0];
    EXPECT_EQ(area.Id, 1000000347615645u);
    EXPECT_EQ(area.FeatureCode, 10021);
    EXPECT_EQ(area.Groups, 6u);
    ASSERT_EQ(area.Coords.Lists.size(), 2u); // the outer ring and its hole
    EXPECT_EQ(area.Coords.Box.MinX, 53120000);
    EXPECT_EQ(area.Coords.Box.MaxY, 18121000);
    const TOSFeature &line = file.Features[1];
    EXPECT_EQ(line.Terms, 141u | 151u << 8);
    EXPECT_EQ(line.Groups, 8u);
    ASSERT_EQ(line.Coords.Lists[0].Points.size(), 2u);
    // Every coordinate within a centimetre of the outside reader's.
    const std::string info = RunTool({"ogrinfo", "-ro", "-oo", "WRITE_GFS=NO", "-al", "-q",
                                      GmlFixture("mastermap.gml"), "TopographicLine"});
    static const QRegularExpression number("[0-9]+(?:\\.[0-9]+)?");
    const QString wkt = QString::fromStdString(info.substr(info.find("LINESTRING")));
    auto it = number.globalMatch(wkt);
    std::vector<double> outside;
    while (it.hasNext())
        outside.push_back(it.next().captured().toDouble());
    ASSERT_EQ(outside.size(), 4u) << info;
    EXPECT_NEAR(line.Coords.Lists[0].Points[0].x, outside[0] * 100, 1);
    EXPECT_NEAR(line.Coords.Lists[0].Points[0].y, outside[1] * 100, 1);
    EXPECT_NEAR(line.Coords.Lists[0].Points[1].x, outside[2] * 100, 1);
    EXPECT_NEAR(line.Coords.Lists[0].Points[1].y, outside[3] * 100, 1);
    const TOSFeature &text = file.Features[5];
    EXPECT_EQ(text.Kind, TOSKind::Text);
    EXPECT_EQ(TOSFeature::DecodeEntities(text.Text), "Fish and Chips 'R' Us & more");
    EXPECT_EQ(text.AnchorPosition, 4);
    EXPECT_FLOAT_EQ(text.Height, 1.75f);
    EXPECT_EQ(text.Orientation, 900);

    // The text read across the refill of the window is whole.
    TOSGMLFile refill(GmlFixture("mastermap_refill.gml"));
    ASSERT_TRUE(refill.Read());
    EXPECT_EQ(refill.Features.back().Id, 3000000000000001u);
    EXPECT_EQ(refill.Features.back().Text.size(),
              4 * std::string("A text that runs across the refill of the window ").size());
}

TEST(GMLFiles, VectorMap)
{
    TOSVMapFile file(GmlFixture("vectormap.gml"));
    ASSERT_TRUE(file.IsMine());
    EXPECT_FALSE(TOSGMLFile(GmlFixture("vectormap.gml")).IsMine());
    ASSERT_TRUE(file.Read()) << file.Error;
    std::vector<std::pair<TOSKind, int32_t>> got;
    for (const TOSFeature &f : file.Features)
        got.emplace_back(f.Kind, f.FeatureCode);
    const std::vector<std::pair<TOSKind, int32_t>> want = {{TOSKind::Area, 25999},
                                                           {TOSKind::Line, 25710},
                                                           {TOSKind::Line, 25723},
                                                           {TOSKind::Text, 25801},
                                                           {TOSKind::Point, 25900}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(file.Features[3].Text, "Bow &amp; Arrow");
    EXPECT_EQ(file.Features[3].AnchorPosition, 8);
    EXPECT_EQ(file.Features[3].Orientation, 450);
    EXPECT_EQ(file.Features[0].Coords.Lists[0].Points.size(), 5u);
}

TEST(GMLFiles, DamagedFilesAreRefusedWhole)
{
    const std::pair<const char *, const char *> cases[] = {
        {"cut.gml", "cut short"},
        {"posList.gml", "gml:posList"},
        {"digits.gml", "beyond the map's range"},
        {"letters.gml", "damaged"},
        {"vectormap.gml", "not a MasterMap"},
        {"missing.gml", "not a MasterMap"},
    };
    for (const auto &[name, error] : cases) {
        TOSGMLFile file(GmlFixture(name));
        EXPECT_FALSE(file.Read()) << name;
        EXPECT_TRUE(file.Features.empty()) << name;
        EXPECT_NE(file.Error.find(error), std::string::npos) << name << ": " << file.Error;
    }
}

TEST(GMLScanner, BoundedReadsAndUnknownTextsReportedOnce)
{
    const std::string head = "<osgb:queryTime>x</osgb:queryTime>";
    const std::string feature =
        "<osgb:TopographicArea fid='osgb1000000000000001'><osgb:descriptiveGroup>Nonsense Group"
        "</osgb:descriptiveGroup><osgb:descriptiveTerm>Nonsense</osgb:descriptiveTerm>"
        "</osgb:TopographicArea>";
    TOSGMLFile file;
    ASSERT_TRUE(file.ReadMemory(head + feature + feature + "</osgb:FeatureCollection>")) << file.Error;
    EXPECT_EQ(file.Features.size(), 2u);
    EXPECT_EQ(file.UnknownGroups, std::vector<std::string>{"Nonsense Group"});
    EXPECT_EQ(file.UnknownTerms, std::vector<std::string>{"Nonsense"});
    EXPECT_EQ(file.Features[0].Groups, uint32_t(TOSGMLParser::kUnknownGroup));

    // UTF-8 texts come to Windows-1252: letters without a form keep their
    // base letter.
    const std::string text = "<osgb:CartographicText fid='osgb1000000000000002'><osgb:textString>"
                             "Tŵr Bach \xC2\xA3 Ŷ</osgb:textString></osgb:CartographicText>";
    TOSGMLFile named;
    ASSERT_TRUE(named.ReadMemory(head + text + "</osgb:FeatureCollection>")) << named.Error;
    ASSERT_EQ(named.Features.size(), 1u);
    EXPECT_EQ(named.Features[0].Text, "Twr Bach \xA3 Y");

    // Data that ends inside a tag, a text or a comment, and an identifier
    // of more digits than 64 bits hold.
    const std::pair<std::string, const char *> cut[] = {
        {head + "<osgb:TopographicArea fid='osgb1000000000000001'", "cut short"},
        {head + "<osgb:TopographicArea fid='osgb1000000000000001'><osgb:featureCode>12",
         "ends inside a text"},
        {head + "<!-- never closed", "cut short"},
        {head + "<osgb:TopographicArea fid='osgb123456789012345678901234'>", "not a number within range"},
        {head + "<osgb:TopographicArea fid='osgb1000000000000001'><osgb:featureCode>1x</osgb:featureCode>",
         "whole number"},
    };
    for (const auto &[doc, error] : cut) {
        TOSGMLFile bad;
        EXPECT_FALSE(bad.ReadMemory(doc));
        EXPECT_TRUE(bad.Features.empty());
        EXPECT_NE(bad.Error.find(error), std::string::npos) << doc << ": " << bad.Error;
    }
}

// --- Rules ---

TEST(GMLRules, ChoosingALayer)
{
    TOSGMLLayers rules("test.ini");
    ASSERT_TRUE(rules.ReadRulesText("; comment\n[LAYERS]\n1=Buildings;Topo;0;255;0;1;16777215;F;0\n"
                                    "2=Water; Topo ;-1;0;0;-2;2164260863;T;4\n3=Parish;Admin\n"
                                    "[RULEA]\n10021=1\n10053=0\n10111=101\n10131=7\n"
                                    "[RULEB]\n101141=2\n101000=3\n1181=3\n"))
        << rules.Error;
    for (int i = 0; i < 3; ++i)
        rules.Layers[size_t(i)].Layer = 1000 + i; // the handles the import gives
    ASSERT_EQ(rules.Layers.size(), 3u);
    EXPECT_EQ(rules.Layers[1].Theme, "Topo");
    EXPECT_EQ(rules.Layers[1].LineWidth, -2);
    EXPECT_EQ(rules.Layers[1].FillColour, 2164260863u);
    EXPECT_FALSE(rules.Layers[0].NoFill);
    EXPECT_TRUE(rules.Layers[1].NoFill);
    EXPECT_FALSE(rules.Layers[2].NoFill); // missing fields stay 0

    struct Case {
        int32_t code;
        uint32_t terms;
        int32_t layer;
    };
    const Case cases[] = {
        {10021, 0, 1000},            // rule A to a layer key
        {10053, 141, 0},             // rule A 0: not imported
        {10111, 141, 1001},          // rule B group 101 by its term
        {10111, 7, 1002},            // rule B group 101, any term
        {10131, 0, -1},              // a key no layer has, then group 1 without a match
        {10131, 181, 1002},          // a key no layer has, then group 1 by term
        {99999, 181 | 5 << 8, 1002}, // no rule A line: group 1 by the first term
        {99999, 5 | 181 << 8, -1},   // only the first term counts
    };
    for (const Case &c : cases) {
        TOSFeature f;
        f.FeatureCode = c.code;
        f.Terms = c.terms;
        EXPECT_EQ(rules.LayerFor(f), c.layer) << c.code << " " << c.terms;
    }
    EXPECT_EQ(rules.LayerOfKey(0), -1);
    EXPECT_EQ(rules.LayerOfKey(42), -1);
}

TEST(GMLRules, DamagedRulesAreRefusedWhole)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "empty"},
        {"[RULEA]\n10021=1\n10019=2\n", "ascending order"},
        {"[RULEA]\n10021=1\n10021=2\n", "ascending order"},
        {"[RULEA]\n10021=x\n", "not a number"},
        {"[RULEA]\n10021=1024\n", "between 0 and 1023"},
        {"[LAYERS]\n1=A;B;1O\n", "not a number"},
        {"[LAYERS]\n100=A\n", "between 1 and 99"},
        {"[LAYERS]\n1A=B\n", "not a number"},
        {"[RULEB]\n300141=1\n", "above 255"},
        {"[RULEB]\n101999=1\n", "above 255"},
        {"[LAYERS]\n1 A\n", "no \"=\""},
    };
    for (const auto &[text, error] : cases) {
        TOSGMLLayers rules("r.ini");
        EXPECT_FALSE(rules.ReadRulesText(text)) << text;
        EXPECT_NE(rules.Error.find(error), std::string::npos) << text << ": " << rules.Error;
        EXPECT_TRUE(rules.Layers.empty() && rules.RulesA.empty() && rules.RulesB.empty()) << text;
    }
    TOSGMLLayers missing("/nonexistent/MasterMap.ini");
    EXPECT_FALSE(missing.ReadRules());
    EXPECT_NE(missing.Error.find("could not be opened"), std::string::npos);
}

} // namespace
