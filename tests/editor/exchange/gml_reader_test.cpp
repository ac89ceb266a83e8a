// The GML reader and the layer rules: coordinate lists, texts, descriptive
// groups and terms, both products read from fixtures in every form that an
// outside reader agrees with, and damaged files and rules refused whole.
#include "exchange_fixture.h"
#include "gml_outside.h"

#include "editor/exchange/gml_reader.h"
#include "editor/exchange/gml_rules.h"
#include "tests/support/outside_data.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// The parser takes UTF-16 text, so the UTF-8 literals of the cases are converted here before each
// call.
std::u16string U16(const char *text) { return QString::fromUtf8(text).toStdU16String(); }

// Flattens a coordinate list into plain pairs, which compare with == and which gtest prints in
// full when a case fails. The numbers stay in the centimetres the reader stores, so 12340 stands
// for 123.4 metres.
std::vector<std::pair<int32_t, int32_t>> Points(const TOSCoords &coords)
{
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const TOSCoord &p : coords.Points)
        got.emplace_back(p.x, p.y);
    return got;
}

TEST(GMLContents, CoordinateLists)
{
    // The three members are, in order, the decimal mark, the separator between the numbers of a
    // tuple and the separator between tuples. The default behaves as full stop, comma and space.
    // With the comma format, "531245,678;181234,5 1;2" is two tuples, the first being 531245.678
    // and 181234.5.
    const TOSTupleFormat plain;
    const TOSTupleFormat comma{u',', u';', u' '};
    const TOSTupleFormat tuples{u'.', u' ', u','};
    struct Case {
        const char *content;
        TOSTupleFormat format;
        bool ok;
        std::vector<std::pair<int32_t, int32_t>> points;
    };
    // Metres become whole centimetres by cutting off further digits, not by rounding: 5.678 gives
    // 567, not 568. The largest value accepted is 21474836.47, which is INT32_MAX centimetres, and
    // 21474836.48 is refused instead of wrapping round. A third number in a tuple is read and
    // dropped, a fourth refuses the list, and an empty list is valid with no points.
    const Case cases[] = {
        {"123.4,5.678 9,10", plain, true, {{12340, 567}, {900, 1000}}},
        {"531245.678,181234.5", plain, true, {{53124567, 18123450}}},
        {"\n  1,2\n\t3,4  ", plain, true, {{100, 200}, {300, 400}}},
        {"1,2,3 4,5,6", plain, true, {{100, 200}, {400, 500}}},
        {"-1.5,2", plain, true, {{-150, 200}}},
        {"21474836.47,0", plain, true, {{INT32_MAX, 0}}},
        {"5.3124567e5,1E2", plain, true, {{53124567, 10000}}},
        {"", plain, true, {}},
        {"531245,678;181234,5 1;2", comma, true, {{53124567, 18123450}, {100, 200}}},
        {"1 2,3 4", tuples, true, {{100, 200}, {300, 400}}},
        {"21474836.48,0", plain, false, {}},
        {"12345678901234567890,1", plain, false, {}},
        {"1,x", plain, false, {}},
        {"1;2", plain, false, {}},
        {"1,", plain, false, {}},
        {".,1", plain, false, {}},
        {"1,2a", plain, false, {}},
        {"1,2,3,4", plain, false, {}},
        {"1.5,2", comma, false, {}},
    };
    for (const Case &c : cases) {
        TOSCoords coords;
        std::string error;
        EXPECT_EQ(TOSGMLParser::ParseCoordinates(U16(c.content), c.format, coords, error), c.ok) << c.content;
        // A refused list is checked by its message only. What the parser leaves in coords after a
        // failure is not part of what this test fixes, so the case ends here.
        if (!c.ok) {
            EXPECT_NE(error.find("damaged or holds a number beyond"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(Points(coords), c.points) << c.content;
    }

    struct PositionCase {
        const char *content;
        int dimension;
        bool ok;
        std::vector<std::pair<int32_t, int32_t>> points;
    };
    // Positions have no tuple separator, so the dimension alone tells where a point ends. "1 2 3 4
    // 5 6" with dimension 3 gives (1, 2) and (4, 5) with each third number dropped, while "1 2 3"
    // with dimension 2 leaves one number over and is refused. Centimetres are cut here too:
    // 531100.456 gives 53110045.
    const PositionCase positions[] = {
        {"531000 181000 531100.456 181050", 2, true, {{53100000, 18100000}, {53110045, 18105000}}},
        {" 1 2 3\n4 5 6 ", 3, true, {{100, 200}, {400, 500}}},
        {"1 2 3", 2, false, {}},
        {"1,2", 2, false, {}},
        {"1 2", 4, false, {}},
    };
    for (const PositionCase &c : positions) {
        TOSCoords coords;
        std::string error;
        EXPECT_EQ(TOSGMLParser::ParsePositions(U16(c.content), c.dimension, coords, error), c.ok)
            << c.content;
        if (c.ok)
            EXPECT_EQ(Points(coords), c.points) << c.content;
        else
            EXPECT_FALSE(error.empty()) << c.content;
    }
}

// The opening of a collection, with the root element left open and both namespace prefixes
// declared. Tests append their features and then kFoot. Leaving kFoot out is how the refusal tests
// below make data that ends too early.
const std::string kHead =
    "<osgb:FeatureCollection xmlns:osgb='http://www.ordnancesurvey.co.uk/xml/namespaces/osgb' "
    "xmlns:gml='http://www.opengis.net/gml'><osgb:queryTime>x</osgb:queryTime>";
const std::string kFoot = "</osgb:FeatureCollection>";

TEST(GMLContents, TextsReadThroughCDATAAndComments)
{
    // The comment and the CDATA section break one text into several runs of characters: "A", "B",
    // "<&>" and "C &amp; D". The reader has to join them in order and leave out the comment's
    // content, including the "<b>" that looks like a tag.
    TOSGMLFile file;
    ASSERT_TRUE(
        file.ReadMemory(kHead +
                        "<osgb:CartographicText fid='osgb5'><osgb:textString>A<!-- <b> -->B<![CDATA[<&>]]>"
                        "C &amp; D</osgb:textString></osgb:CartographicText>" +
                        kFoot))
        << file.Error;
    ASSERT_EQ(file.Features.size(), 1u);
    EXPECT_EQ(file.Features[0].Id, 5u);
    // The ampersand of the character data keeps its entity for the drawing,
    // the one of the CDATA section stays as it is.
    EXPECT_EQ(file.Features[0].Text, "AB<&>C &amp; D");
}

TEST(GMLContents, GroupAndTermNumbers)
{
    // One table serves both lookups: group selects GroupNumber or TermNumber. The two have
    // separate numbers and separate values for an unknown text, so a case with the wrong flag
    // would fail.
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
    // Each number takes the next free byte, lowest first, so four fit into 32 bits. The fifth, 11,
    // finds no room and is dropped without disturbing the others: 3 + 1280 + 458752 + 150994944 =
    // 151454979.
    uint32_t packed = 0;
    for (uint32_t n : {3u, 5u, 7u, 9u, 11u})
        packed = PackNumber(packed, n);
    EXPECT_EQ(packed, 3u | 5u << 8 | 7u << 16 | 9u << 24);
}

TEST(GMLContents, Entities)
{
    // An ampersand entity becomes the word "and", while a bare ampersand stays as it is. Numeric
    // references, decimal 163 and hexadecimal A3 alike, give the single byte 0xA3, and an entity
    // that is not known disappears. The expected string is split after each \xA3 because a
    // hexadecimal escape would otherwise swallow the digit that follows.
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

// The names have to be spelt as ogrinfo prints them in its feature heads, since they are the keys
// by which both readings are matched. Text falls under the default, and so would a kind added
// later without a case of its own.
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

// Compares what the reader took from a file with what the outside reader
// reads: the features per class and every vertex to a centimetre.
void ExpectAgreesWithOutside(const std::string &file, const TOSFeatures &read)
{
    // Built in the same shape as the outside reading: per class, one flat list of numbers for each
    // feature in file order. The lists of a feature are run together, so this comparison sees the
    // vertices and their order but not where one ring ends and the next begins.
    std::map<std::string, std::vector<std::vector<double>>> ours;
    for (const TOSFeature &f : read) {
        std::vector<double> &v = ours[ClassName(f.Kind)].emplace_back();
        for (const TOSCoords &list : f.Coords.Lists)
            for (const TOSCoord &p : list.Points) {
                v.push_back(p.x / 100.0);
                v.push_back(p.y / 100.0);
            }
    }
    const auto outside = GmlOutsideFeatures(file);
    // Without this check, a file from which both readers got nothing would pass as agreement. A
    // failed ASSERT leaves only this function, so the calling test carries on after it.
    ASSERT_FALSE(outside.empty()) << file;
    std::map<std::string, size_t> ourCounts, outsideCounts;
    for (const auto &[name, list] : ours)
        ourCounts[name] = list.size();
    for (const auto &[name, list] : outside)
        outsideCounts[name] = list.size();
    // Comparing the counts first makes the indexing below valid: after it, each class name found
    // outside is also in ours, with a list of the same length. It also catches a class that only
    // one of the two readers saw.
    ASSERT_EQ(ourCounts, outsideCounts) << file;
    for (const auto &[name, list] : outside)
        for (size_t i = 0; i < list.size(); ++i) {
            const std::vector<double> &want = list[i];
            const std::vector<double> &got = ours[name][i];
            ASSERT_EQ(got.size(), want.size()) << file << " " << name << " " << i;
            // The tolerance has to cover the digits the reader cuts off, which come to less than a
            // centimetre. For example, 531100.456 is stored as 53110045 and compares as 531100.45,
            // which is 0.006 away.
            for (size_t k = 0; k < want.size(); ++k)
                EXPECT_NEAR(got[k], want[k], 0.01) << file << " " << name << " " << i << " number " << k;
        }
}

TEST(GMLFiles, EveryFormAgreesWithTheOutsideReader)
{
    // The same six features with fids of other lengths or none, with the
    // coordinates' decimal, cs and ts written out, a decimal comma, GML 3
    // positions, behind a byte-order mark, and across the first 256 KiB.
    for (const char *name : {"mastermap.gml", "fid_short.gml", "fid_none.gml", "attributes.gml", "comma.gml",
                             "poslist.gml", "pos.gml", "bom.gml", "mastermap_refill.gml"}) {
        SCOPED_TRACE(name);
        TOSGMLFile file(GmlFixture(name));
        std::vector<std::string> statuses;
        // The callback has to be in place before Read for the first status to be caught. The
        // comparison below covers the exact sequence, so a message added, lost or repeated in a
        // successful read fails the test.
        file.OnStatus = [&](const std::string &s) { statuses.push_back(s); };
        ASSERT_TRUE(file.IsMine());
        // Both classes are asked about the same file and only one may claim it. The VectorMap test
        // makes the same check the other way round.
        EXPECT_FALSE(TOSVMapFile(GmlFixture(name)).IsMine());
        ASSERT_TRUE(file.Read()) << file.Error;
        EXPECT_EQ(statuses,
                  (std::vector<std::string>{"Opening file ...", "Reading file ...", "Closed file"}));
        EXPECT_TRUE(file.UnknownGroups.empty());
        EXPECT_TRUE(file.UnknownTerms.empty());
        ExpectAgreesWithOutside(GmlFixture(name), file.Features);
        // At least six and not exactly six, because the refill fixture holds further features. The
        // checks by index below rely on the fixtures sharing the same features at 0, 1 and 5.
        ASSERT_GE(file.Features.size(), 6u);
        const TOSFeature &area = file.Features[0];
        EXPECT_EQ(area.FeatureCode, 10021);
        EXPECT_EQ(area.Groups, 6u);
        ASSERT_EQ(area.Coords.Lists.size(), 2u); // the outer ring and its hole
        // Boxes are in centimetres like the points, so this lower edge is 531200 metres and the
        // upper one in the next check is 181210 metres.
        EXPECT_EQ(area.Coords.Box.MinX, 53120000);
        EXPECT_EQ(area.Coords.Box.MaxY, 18121000);
        const TOSFeature &line = file.Features[1];
        // Terms are packed in the order they are read, the first in the lowest byte: 141 is
        // "Outline" and 151 "Polygon Closing Link", together 141 + 38656 = 38797. The order
        // matters to the layer rules, which look at the first term only.
        EXPECT_EQ(line.Terms, 141u | 151u << 8);
        EXPECT_EQ(line.Groups, 8u);
        const TOSFeature &text = file.Features[5];
        EXPECT_EQ(text.Kind, TOSKind::Text);
        EXPECT_EQ(TOSFeature::DecodeEntities(text.Text), "Fish and Chips 'R' Us & more");
        EXPECT_EQ(text.AnchorPosition, 4);
        EXPECT_FLOAT_EQ(text.Height, 1.75f);
        EXPECT_EQ(text.Orientation, 900);
    }

    struct Ids {
        const char *name;
        uint64_t first;
        uint64_t second;
    };
    // The identifier is the number that follows the letters of the fid, and 0 stands for a feature
    // without one. Identifiers like 1000000347615645 need more than 32 bits, hence the 64-bit
    // fields.
    for (const Ids &c : {Ids{"mastermap.gml", 1000000347615645u, 1000000347615646u},
                         Ids{"fid_short.gml", 7u, 70u}, Ids{"fid_none.gml", 0u, 0u}}) {
        TOSGMLFile file(GmlFixture(c.name));
        ASSERT_TRUE(file.Read()) << c.name << ": " << file.Error;
        EXPECT_EQ(file.Features[0].Id, c.first) << c.name;
        EXPECT_EQ(file.Features[1].Id, c.second) << c.name;
    }

    // The last feature's text repeats a phrase of 49 characters four times, so 196 characters are
    // expected, trailing space included. A character lost or read twice where the window is
    // refilled would change that size.
    TOSGMLFile refill(GmlFixture("mastermap_refill.gml"));
    ASSERT_TRUE(refill.Read());
    EXPECT_EQ(refill.Features.back().Id, 3000000000000001u);
    EXPECT_EQ(refill.Features.back().Text.size(),
              4 * std::string("A text that runs across the refill of the window ").size());
}

TEST(GMLFiles, SymbolsKeepTheirOrientation)
{
    TOSGMLFile file(GmlFixture("kinds.gml"));
    ASSERT_TRUE(file.Read()) << file.Error;
    ExpectAgreesWithOutside(GmlFixture("kinds.gml"), file.Features);
    std::vector<std::pair<int32_t, int32_t>> symbols;
    for (const TOSFeature &f : file.Features)
        if (f.Kind == TOSKind::Symbol)
            symbols.emplace_back(f.FeatureCode, f.Orientation);
    EXPECT_EQ(symbols, (std::vector<std::pair<int32_t, int32_t>>{{10066, 2230}, {10165, 3009}, {10091, 0}}));
}

// Delivered files, where they are at hand.
TEST(GMLFiles, SharedCasesAgreeWithTheOutsideReader)
{
    // Counts the files that were found, so that the test is skipped only if none was. One file
    // present is enough for a real result, and a missing one is passed over.
    int read = 0;
    for (const char *name : {"osmm-topo-small.gml", "bom.gml"}) {
        const std::string path = OutsideData(std::string("exchange-cases/gml/") + name);
        if (path.empty())
            continue;
        SCOPED_TRACE(name);
        TOSGMLFile file(path);
        ASSERT_TRUE(file.Read()) << file.Error;
        ExpectAgreesWithOutside(path, file.Features);
        ++read;
    }
    if (read == 0)
        GTEST_SKIP() << "the delivered cases are not at hand";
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
    // The pairs are in file order, which the checks by index below depend on: 3 is the text and 0
    // the area. The text still has its entity, since decoding is a separate step that the reader
    // does not take.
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

// Everything a feature holds, to compare features read in two ways.
std::string Described(const TOSFeature &f)
{
    // The fields are joined into one string, so a single comparison covers them all and a failure
    // shows both versions. The height goes through std::to_string and is therefore compared to six
    // decimals.
    std::string d = std::to_string(int(f.Kind)) + " " + std::to_string(f.Id) + " " +
                    std::to_string(f.FeatureCode) + " " + std::to_string(f.Groups) + " " +
                    std::to_string(f.Terms) + " [" + f.Text + "] " + std::to_string(f.Height) + " " +
                    std::to_string(f.AnchorPosition) + " " + std::to_string(f.Orientation);
    const auto box = [](const TOSBox &b) {
        return " box " + std::to_string(b.MinX) + " " + std::to_string(b.MinY) + " " +
               std::to_string(b.MaxX) + " " + std::to_string(b.MaxY);
    };
    d += box(f.Coords.Box);
    // Each list opens with a bar and its own box. Two short lists therefore never read the same as
    // one long list with the same points, and a box left over from an earlier feature shows up
    // even where the points are right.
    for (const TOSCoords &list : f.Coords.Lists) {
        d += " |" + box(list.Box) + ":";
        for (const TOSCoord &p : list.Points)
            d += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
    return d;
}

// A sink that takes each feature as it is read (the counting reader) sees
// the features the reader keeps otherwise: nothing of one feature's lists
// or texts carried into the next, whatever their number and length.
TEST(GMLFiles, ASinkSeesTheFeaturesTheReaderKeeps)
{
    // The first ring is written as the outer boundary and the others as holes, so the number of
    // strings passed in is the number of coordinate lists expected back.
    const auto area = [](int id, const std::vector<std::string> &rings) {
        std::string f = "<osgb:topographicMember><osgb:TopographicArea fid='osgb" + std::to_string(id) +
                        "'><osgb:featureCode>10021</osgb:featureCode><osgb:polygon><gml:Polygon>";
        for (size_t i = 0; i < rings.size(); ++i)
            f += std::string(i == 0 ? "<gml:outerBoundaryIs>" : "<gml:innerBoundaryIs>") +
                 "<gml:LinearRing><gml:coordinates>" + rings[i] + "</gml:coordinates></gml:LinearRing>" +
                 (i == 0 ? "</gml:outerBoundaryIs>" : "</gml:innerBoundaryIs>");
        return f + "</gml:Polygon></osgb:polygon></osgb:TopographicArea></osgb:topographicMember>";
    };
    // The features alternate between many lists and few: three rings, a line, one ring, a text,
    // two rings. Anything the reader reuses from one feature to the next has to shrink and grow
    // again, so a leftover ring, group or text would appear in a later feature.
    const std::string made =
        kHead + area(1, {"0,0 10,0 10,10 0,10 0,0", "2,2 3,2 3,3 2,2", "5,5 6,5 6,6 5,5"}) +
        "<osgb:topographicMember><osgb:TopographicLine fid='osgb2'><osgb:featureCode>10019</osgb:featureCode>"
        "<osgb:descriptiveGroup>Building</osgb:descriptiveGroup><osgb:polyline><gml:LineString>"
        "<gml:coordinates>5.3124567e5,1.8e5 -2.5E-1,7</gml:coordinates></gml:LineString></osgb:polyline>"
        "</osgb:TopographicLine></osgb:topographicMember>" +
        area(3, {"100,100 101,100 101,101 100,100"}) +
        "<osgb:topographicMember><osgb:CartographicText fid='osgb4'><osgb:textString>Mill</osgb:textString>"
        "<osgb:anchorPosition>4</osgb:anchorPosition><osgb:point><gml:Point><gml:coordinates>7,8"
        "</gml:coordinates></gml:Point></osgb:point></osgb:CartographicText></osgb:topographicMember>" +
        area(5, {"-1,-1 -2,-1 -2,-2 -1,-1", "-1.5,-1.5 -1.6,-1.5 -1.6,-1.6 -1.5,-1.5"}) + kFoot;
    const auto read = [](TOSGMLFile &file, const std::string *memory) {
        return memory ? file.ReadMemory(*memory) : file.Read();
    };
    struct Source {
        const char *name;
        const std::string *memory;
        bool vectorMap;
    };
    const Source sources[] = {{"made in memory", &made, false}, {"mastermap.gml", nullptr, false},
                              {"poslist.gml", nullptr, false},  {"pos.gml", nullptr, false},
                              {"kinds.gml", nullptr, false},    {"mastermap_refill.gml", nullptr, false},
                              {"vectormap.gml", nullptr, true}};
    // Each source is read twice by separate objects, once keeping the features and once handing
    // them to the callback. An in-memory source has an empty path, because ReadMemory is given the
    // text itself.
    for (const Source &source : sources) {
        SCOPED_TRACE(source.name);
        const std::string path = source.memory ? std::string() : GmlFixture(source.name);
        TOSGMLFile kept(path, source.vectorMap);
        ASSERT_TRUE(read(kept, source.memory)) << kept.Error;
        TOSGMLFile sunk(path, source.vectorMap);
        std::vector<std::string> seen;
        // The feature is turned into a string during the call and no reference to it is kept, so
        // the test does not depend on how long the reader leaves it intact.
        sunk.OnFeature = [&](TOSFeature &f) { seen.push_back(Described(f)); };
        ASSERT_TRUE(read(sunk, source.memory)) << sunk.Error;
        EXPECT_TRUE(sunk.Features.empty());
        std::vector<std::string> want;
        for (const TOSFeature &f : kept.Features)
            want.push_back(Described(f));
        EXPECT_EQ(seen, want);
        // Two empty readings would also be equal, so a minimum is required. Five is the number of
        // features in the made text and in the VectorMap fixture.
        ASSERT_GE(want.size(), 5u);
    }
    // The numbers with exponents, read to the centimetre.
    TOSGMLFile file;
    ASSERT_TRUE(file.ReadMemory(made)) << file.Error;
    ASSERT_EQ(file.Features.size(), 5u);
    EXPECT_EQ(file.Features[0].Coords.Lists.size(), 3u);
    // Exponents are applied before the cut to centimetres: 5.3124567e5 is 531245.67 metres and
    // gives 53124567, and -2.5E-1 is -0.25 metres and gives -25.
    EXPECT_EQ(Points(file.Features[1].Coords.Lists.at(0)),
              (std::vector<std::pair<int32_t, int32_t>>{{53124567, 18000000}, {-25, 700}}));
    EXPECT_EQ(file.Features[2].Coords.Lists.size(), 1u);
    // The outer ring reaches -2 metres, so the box starts at -200. The hole lies within it, at
    // -1.6 metres at the least, and must not narrow the box.
    EXPECT_EQ(file.Features[4].Coords.Box.MinX, -200);

    // A damaged list after features that were read leaves nothing, with
    // the reason.
    std::string damaged = made;
    // The text replaced is 15 characters long and first occurs in the third feature. The two
    // features before it are complete by then, which is why the callback is expected to have run
    // exactly twice.
    damaged.replace(damaged.find("100,100 101,100"), 15, "100,100 1x1,100");
    TOSGMLFile refused;
    int given = 0;
    refused.OnFeature = [&](TOSFeature &) { ++given; };
    EXPECT_FALSE(refused.ReadMemory(damaged));
    EXPECT_EQ(given, 2);
    EXPECT_TRUE(refused.Features.empty());
    EXPECT_NE(refused.Error.find("damaged or holds a number beyond the map's range near"), std::string::npos)
        << refused.Error;
}

TEST(GMLFiles, DamagedFilesAreRefusedWhole)
{
    const std::pair<const char *, const char *> cases[] = {
        {"cut.gml", "cut short"},
        {"odd_poslist.gml", "damaged"},
        {"digits.gml", "beyond the map's range"},
        {"letters.gml", "damaged"},
        {"unclosed.gml", "not well-formed XML"},
        {"vectormap.gml", "not a MasterMap"},
        {"missing.gml", "not a MasterMap"},
    };
    // Read has to refuse by itself, as IsMine is not asked first. A missing file and a file of the
    // other product give the same message, while the remaining cases are told apart by their
    // reasons.
    for (const auto &[name, error] : cases) {
        TOSGMLFile file(GmlFixture(name));
        EXPECT_FALSE(file.Read()) << name;
        EXPECT_TRUE(file.Features.empty()) << name;
        EXPECT_NE(file.Error.find(error), std::string::npos) << name << ": " << file.Error;
    }
}

TEST(GMLFiles, AFileCutShortWhileItIsReadIsRefusedAndTheProgramLives)
{
    // The fixture's features many times over, several megabytes: the file
    // is cut to its first page once the reader is under way, so that the
    // pages it has not read yet are gone.
    QFile good(QString::fromStdString(GmlFixture("mastermap.gml")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray text = good.readAll();
    const qsizetype first = text.indexOf("<osgb:topographicMember");
    const qsizetype last = text.lastIndexOf("</osgb:topographicMember>");
    ASSERT_GT(first, 0);
    ASSERT_GT(last, first);
    // Runs from the first member's start tag to the end of the last member's end tag. This piece
    // can be repeated between the unchanged head and tail and the document stays well formed.
    const QByteArray members = text.mid(first, last + qsizetype(strlen("</osgb:topographicMember>")) - first);
    QTemporaryDir dir;
    const QString path = dir.path() + "/large.gml";
    QFile large(path);
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    large.write(text.left(first));
    // The shift binds tighter than the comparison, so the limit is 16 MiB, or 16777216 bytes. The
    // file must be much larger than what the reader takes in before its first progress report, or
    // nothing would be left to cut away.
    while (large.size() < 16 << 20)
        large.write(members);
    large.write(text.mid(first + members.size()));
    // Closing writes out what QFile still buffers. Otherwise the reader could meet a file that is
    // already short before the test cuts it.
    large.close();

    TOSGMLFile file(path.toStdString());
    bool cut = false;
    // The cut is made from inside the progress callback, so that it happens while Read is running.
    // The flag stops further cuts once one has succeeded, and it shows afterwards that the
    // callback was reached at all.
    file.OnProgress = [&](int) {
        if (!cut)
            cut = QFile::resize(path, 4096);
    };
    EXPECT_FALSE(file.Read());
    EXPECT_TRUE(cut) << "the reader reported progress";
    EXPECT_TRUE(file.Features.empty()) << "nothing of a half-read file is kept";
    EXPECT_NE(file.Error.find("could not be read"), std::string::npos) << file.Error;
}

TEST(GMLContents, BoundedReadsAndUnknownTextsReportedOnce)
{
    const std::string feature =
        "<osgb:TopographicArea fid='osgb1000000000000001'><osgb:descriptiveGroup>Nonsense Group"
        "</osgb:descriptiveGroup><osgb:descriptiveTerm>Nonsense</osgb:descriptiveTerm>"
        "</osgb:TopographicArea>";
    TOSGMLFile file;
    // The same feature is given twice: both copies are kept although they share a fid, but each
    // unknown text is listed once. An unknown group still gets a number in the feature, in the
    // lowest byte like a known one.
    ASSERT_TRUE(file.ReadMemory(kHead + feature + feature + kFoot)) << file.Error;
    EXPECT_EQ(file.Features.size(), 2u);
    EXPECT_EQ(file.UnknownGroups, std::vector<std::string>{"Nonsense Group"});
    EXPECT_EQ(file.UnknownTerms, std::vector<std::string>{"Nonsense"});
    EXPECT_EQ(file.Features[0].Groups, uint32_t(TOSGMLParser::kUnknownGroup));

    // UTF-8 texts come to Windows-1252: letters without a form keep their
    // base letter.
    const std::string text = "<osgb:CartographicText fid='osgb1000000000000002'><osgb:textString>"
                             "Tŵr Bach \xC2\xA3 Ŷ</osgb:textString></osgb:CartographicText>";
    TOSGMLFile named;
    ASSERT_TRUE(named.ReadMemory(kHead + text + kFoot)) << named.Error;
    ASSERT_EQ(named.Features.size(), 1u);
    EXPECT_EQ(named.Features[0].Text, "Twr Bach \xA3 Y");

    // Elements of another namespace with the same local names are not
    // features.
    TOSGMLFile other;
    ASSERT_TRUE(other.ReadMemory(kHead + "<x:TopographicArea xmlns:x='urn:other'/>" + kFoot)) << other.Error;
    EXPECT_TRUE(other.Features.empty());

    // Data that ends inside a tag, a text or a comment, and an identifier
    // of more digits than 64 bits hold.
    const std::pair<std::string, const char *> cut[] = {
        {kHead + "<osgb:TopographicArea fid='osgb1000000000000001'", "cut short"},
        {kHead + "<osgb:TopographicArea fid='osgb1000000000000001'><osgb:featureCode>12", "cut short"},
        {kHead + "<!-- never closed", "cut short"},
        {kHead + "<osgb:TopographicArea fid='osgb123456789012345678901234'>", "not a number within range"},
        {kHead + "<osgb:TopographicArea fid='osgb1000000000000001'><osgb:featureCode>1x</osgb:featureCode>",
         "whole number"},
        {"<osgb:queryTime>x</osgb:queryTime>", "not well-formed XML"},
    };
    // None of these documents has the closing tag of the collection. Where a value is itself
    // damaged, that reason has to be reported and not that the data is cut short. The code "1x" is
    // refused and not read as 1, and the fid of 24 digits is beyond the 20 that an unsigned 64-bit
    // number can have.
    for (const auto &[doc, error] : cut) {
        TOSGMLFile bad;
        EXPECT_FALSE(bad.ReadMemory(doc));
        EXPECT_TRUE(bad.Features.empty());
        EXPECT_NE(bad.Error.find(error), std::string::npos) << doc << ": " << bad.Error;
    }
}

// A refusal quotes the file's text as the editor's messages hold texts, in
// Windows-1252 (0xE9 an e acute, 0x80 the euro sign, 0x96 an en dash).
TEST(GMLContents, RefusalsQuoteTheFilesTextInWindowsCharacters)
{
    const std::string area = "<osgb:TopographicArea fid='osgb1000000000000001'>";
    // The documents are in UTF-8 and the expected messages in single bytes, so each special
    // character also tests the conversion. The euro byte stands in a literal of its own because
    // the digits 12 after it would otherwise be read as part of the escape.
    const std::pair<std::string, const char *> cases[] = {
        {area + "<osgb:featureCode>1\u00e9</osgb:featureCode>",
         "\"1\xE9\" in <osgb:featureCode> is not a whole number within range"},
        {"<osgb:CartographicText fid='osgb1000000000000002'><osgb:height>\u20ac12</osgb:height>",
         "\"\x80"
         "12\" is not a number"},
        {area + "<osgb:polygon><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>"
                "1,1 2,\u2013 1,1</gml:coordinates>",
         "near \"1,1 2,\x96 1,1\""},
    };
    for (const auto &[doc, quoted] : cases) {
        TOSGMLFile bad;
        EXPECT_FALSE(bad.ReadMemory(kHead + doc));
        EXPECT_TRUE(bad.Features.empty());
        EXPECT_NE(bad.Error.find(quoted), std::string::npos) << doc << ": " << bad.Error;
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
    // The handles differ from the keys 1 to 3 in the rules, so the results below show that
    // LayerFor returns the map layer's handle and not the key of the rule.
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
    // A rule whose map layer could not be made places nothing: its features
    // are unassigned (and reported), not taken as ruled out.
    rules.Layers[0].Layer = 0;
    TOSFeature building;
    building.FeatureCode = 10021;
    EXPECT_EQ(rules.LayerOfKey(1), -1);
    EXPECT_EQ(rules.LayerFor(building), -1);
}

TEST(GMLRules, DamagedRulesAreRefusedWhole)
{
    // Rule A lines must ascend strictly, so a repeated code is refused as well as a smaller one.
    // In rule B, 300141 has group 300 and 101999 has term 999, and neither fits the byte that a
    // packed number has. One layer case has the letter O in place of a zero, which must not be
    // read as 1.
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
        {"[LAYERS]\n7=\n", "layer 7 has no name"},
        {"[LAYERS]\n7= ;Topo;0\n", "layer 7 has no name"},
        {"[LAYERS]\n7=;Topo\n", "layer 7 has no name"},
        {"[LAYERS]\n7=A;Topo;0;0;0;-2147483649\n", "out of range"},
        // Its size would not be a 32-bit width.
        {"[LAYERS]\n7=A;Topo;0;0;0;-2147483648\n", "\"-2147483648\" is out of range"},
    };
    for (const auto &[text, error] : cases) {
        TOSGMLLayers rules("r.ini");
        EXPECT_FALSE(rules.ReadRulesText(text)) << text;
        EXPECT_NE(rules.Error.find(error), std::string::npos) << text << ": " << rules.Error;
        // Several cases have a valid line before the damaged one, such as 10021=1 before 10019=2.
        // That line must not remain either, so that no import runs on half a set of rules.
        EXPECT_TRUE(rules.Layers.empty() && rules.RulesA.empty() && rules.RulesB.empty()) << text;
    }
    TOSGMLLayers widest("r.ini");
    // The lowest width accepted is one above the smallest 32-bit number, because its size,
    // 2147483647, still fits a signed 32-bit value.
    ASSERT_TRUE(widest.ReadRulesText("[LAYERS]\n7=A;Topo;0;0;0;-2147483647\n")) << widest.Error;
    EXPECT_EQ(widest.Layers[0].LineWidth, -2147483647);
    TOSGMLLayers missing("/nonexistent/MasterMap.ini");
    EXPECT_FALSE(missing.ReadRules());
    EXPECT_NE(missing.Error.find("could not be opened"), std::string::npos);
}

} // namespace
