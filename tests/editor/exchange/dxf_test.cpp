// The DXF reader, its objects and the drawing model on drawings written by
// the tests, and the import into a map of the real control: layers, texts,
// inserts and points as one undo step, and bad files that leave the map,
// its layers and its undo history as they were.
#include "exchange_fixture.h"

#include "exchange_map_test.h"
#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/dxf_drawing.h"
#include "editor/exchange/dxf_import.h"
#include "editor/exchange/dxf_reader.h"
#include "editor/shell/map/krt_list.h"
#include "tests/support/outside_data.h"
#include "tests/support/peak_memory.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>

namespace {

using TPairs = std::vector<std::pair<int, std::string>>;

std::string DxfText(const TPairs &pairs, const char *eol = "\n")
{
    std::string text;
    for (const auto &[code, value] : pairs)
        text += std::to_string(code) + eol + value + eol;
    return text;
}

// An entities section holding the pairs, with a header when given.
TPairs Drawing(const TPairs &entities, const TPairs &header = {}, const TPairs &tables = {})
{
    TPairs all;
    if (!header.empty()) {
        all.insert(all.end(), {{0, "SECTION"}, {2, "HEADER"}});
        all.insert(all.end(), header.begin(), header.end());
        all.push_back({0, "ENDSEC"});
    }
    if (!tables.empty()) {
        all.insert(all.end(), {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}});
        all.insert(all.end(), tables.begin(), tables.end());
        all.insert(all.end(), {{0, "ENDTAB"}, {0, "ENDSEC"}});
    }
    all.insert(all.end(), {{0, "SECTION"}, {2, "ENTITIES"}});
    all.insert(all.end(), entities.begin(), entities.end());
    all.insert(all.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return all;
}

class DxfFiles : public ::testing::Test {
protected:
    std::string Write(const std::string &text, const std::string &name = "drawing.dxf")
    {
        const std::string path = dir.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The drawing of the file built the way the import builds it.
    bool Build(const std::string &text, TDXFDrawing &drawing, std::string &error)
    {
        TDXFReader reader;
        reader.Read(Write(text));
        error = reader.Error;
        for (const TDXFSegment &s : reader.Segments) {
            std::unique_ptr<TDXFObject> object = BuildDXFObject(s, error);
            if (!error.empty())
                return false;
            drawing.Add(std::move(object));
        }
        return error.empty();
    }
    // The outlines of the drawing's layer, in drawing units.
    static std::vector<TDXFVertices> Outlines(const TDXFDrawing &drawing, size_t layer = 0)
    {
        std::vector<TDXFVertices> lists;
        for (const TDXFItem &item : drawing.Layers[layer].Items) {
            if (item.Kind == TDXFItem::diOutline)
                lists.push_back(item.Vertices);
            for (const TDXFVertices &l : item.Group.Lists)
                lists.push_back(l);
        }
        return lists;
    }
    QTemporaryDir dir;
};

TEST_F(DxfFiles, CodeZeroNamesStartSegmentsInAnyCaseAndOthersAreWarnedOf)
{
    const TPairs line = {{8, "A"}, {10, "0"}, {20, "0"}, {11, "5"}, {21, "0"}};
    for (const std::string name : {"LINE", "line", "Line"}) {
        TPairs entities = {{0, name}};
        entities.insert(entities.end(), line.begin(), line.end());
        entities.push_back({0, "BLOCK_RECORD"});
        entities.push_back({2, "X"});
        TDXFReader reader;
        ASSERT_GT(reader.Read(Write(DxfText(Drawing(entities)))), 0) << name;
        ASSERT_EQ(reader.Segments.size(), 1u) << name;
        EXPECT_EQ(reader.Segments[0][0].Key, dxfkey::LINE) << name;
        // BLOCK_RECORD counts as no name, so it joins the open segment.
        EXPECT_EQ(reader.Segments[0].size(), 8u) << name;
    }
    EXPECT_EQ(TDXFReader::NameKey("BLOCK_RECORD"), 0);
    EXPECT_EQ(TDXFReader::NameKey("block"), dxfkey::BLOCK);
    EXPECT_EQ(TDXFReader::NameKey("LWPOLYLINE"), dxfkey::LWPOLYLINE);
    EXPECT_EQ(TDXFReader::NameKey("SEQEND"), dxfkey::SEQEND);

    // Names the reader does not take are warned of by name inside the
    // entities section only; the SEQEND that ends an insert's attributes is
    // no entity.
    const TPairs entities = {
        {0, "SPLINE"}, {8, "A"},      {0, "INSERT"}, {66, "1"}, {2, "B"},      {0, "ATTRIB"},
        {1, "x"},      {0, "SEQEND"}, {0, "LINE"},   {8, "A"},  {0, "SPLINE"},
    };
    const TPairs tables = {{0, "LTYPE"}, {2, "DASHED"}, {0, "LAYER"}, {2, "A"}};
    TDXFReader warned;
    ASSERT_GT(warned.Read(Write(DxfText(Drawing(entities, {}, tables)))), 0);
    std::vector<std::pair<std::string, std::string>> warnings;
    for (const TDXFWarning &w : warned.Warnings)
        warnings.push_back({w.Name, w.Message});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"SPLINE", "Unsupported entity"}, {"ATTRIB", "Unsupported entity"}, {"SPLINE", "Unsupported entity"}};
    EXPECT_EQ(warnings, expected);
    EXPECT_EQ(warned.Unsupported.at("SPLINE"), 2);
    EXPECT_EQ(warned.Unsupported.count("SEQEND"), 0u);
    // The layer, the insert and the line are read.
    EXPECT_EQ(warned.Segments.size(), 3u);
}

// Outlines of single entities: the number of points, where they lie and
// whether they close.
TEST_F(DxfFiles, EntitiesExpandToOutlines)
{
    struct Case {
        const char *what;
        TPairs entity;
        size_t points;
        bool closed;
        double cx, cy, radius; // the circle the points lie on; radius 0: none
        std::vector<std::pair<double, double>> ends;
    };
    const std::vector<Case> cases = {
        {"an arc from 0 to 90 degrees: 6 segments",
         {{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "10"}, {50, "0"}, {51, "90"}},
         7,
         false,
         0,
         0,
         10,
         {{10, 0}, {0, 10}}},
        {"an arc from 350 to 10 degrees sweeps 20: 2 segments",
         {{0, "ARC"}, {10, "5"}, {20, "5"}, {40, "2"}, {50, "350"}, {51, "10"}},
         3,
         false,
         5,
         5,
         2,
         {}},
        {"a sweep of 10^300 degrees is taken modulo a turn",
         {{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "1e300"}},
         0,
         false,
         0,
         0,
         1,
         {}},
        {"a circle: 23 segments, not closed by identity",
         {{0, "CIRCLE"}, {10, "1"}, {20, "2"}, {40, "3"}},
         24,
         false,
         1,
         2,
         3,
         {{4, 2}, {4, 2}}},
        {"a bulge of 1 inserts 15 points of a half circle",
         {{0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "2"}, {20, "0"}},
         17,
         false,
         1,
         0,
         1,
         {{0, 0}, {2, 0}}},
        {"70 before 90 closes",
         {{0, "LWPOLYLINE"},
          {70, "1"},
          {90, "3"},
          {10, "0"},
          {20, "0"},
          {10, "4"},
          {20, "0"},
          {10, "4"},
          {20, "3"}},
         3,
         true,
         0,
         0,
         0,
         {{0, 0}, {4, 3}}},
        {"70 after 90 closes too: the groups of an LWPOLYLINE come in any order",
         {{0, "LWPOLYLINE"},
          {90, "3"},
          {70, "1"},
          {10, "0"},
          {20, "0"},
          {10, "4"},
          {20, "0"},
          {10, "4"},
          {20, "3"}},
         3,
         true,
         0,
         0,
         0,
         {{0, 0}, {4, 3}}},
        {"POLYLINE vertices; spline frame vertices are skipped",
         {{0, "POLYLINE"},
          {8, "A"},
          {66, "1"},
          {70, "1"},
          {0, "VERTEX"},
          {10, "1"},
          {20, "1"},
          {0, "VERTEX"},
          {10, "9"},
          {20, "9"},
          {70, "16"},
          {0, "VERTEX"},
          {10, "3"},
          {20, "1"},
          {0, "VERTEX"},
          {10, "3"},
          {20, "4"},
          {0, "SEQEND"}},
         3,
         true,
         0,
         0,
         0,
         {{1, 1}, {3, 4}}},
    };
    for (const Case &c : cases) {
        TDXFDrawing drawing;
        std::string error;
        ASSERT_TRUE(Build(DxfText(Drawing(c.entity)), drawing, error)) << c.what << ": " << error;
        const std::vector<TDXFVertices> lists = Outlines(drawing);
        ASSERT_EQ(lists.size(), 1u) << c.what;
        const TDXFVertices &l = lists[0];
        if (c.points) {
            EXPECT_EQ(l.Points.size(), c.points) << c.what;
        } else {
            EXPECT_LE(l.Points.size(), 24u) << c.what;
        }
        EXPECT_EQ(l.Closed, c.closed) << c.what;
        for (const TDXFVertex &v : l.Points) {
            if (c.radius > 0) {
                EXPECT_NEAR(std::hypot(v.x - c.cx, v.y - c.cy), c.radius, 1e-9) << c.what;
            }
        }
        if (!c.ends.empty()) {
            EXPECT_NEAR(l.Points.front().x, c.ends[0].first, 1e-9) << c.what;
            EXPECT_NEAR(l.Points.front().y, c.ends[0].second, 1e-9) << c.what;
            EXPECT_NEAR(l.Points.back().x, c.ends[1].first, 1e-9) << c.what;
            EXPECT_NEAR(l.Points.back().y, c.ends[1].second, 1e-9) << c.what;
        }
    }
}

TEST_F(DxfFiles, APositiveBulgeRunsBelowTheChordAndANegativeOneAbove)
{
    for (const char *bulge : {"1", "-1"}) {
        TDXFDrawing drawing;
        std::string error;
        ASSERT_TRUE(Build(
            DxfText(Drawing(
                {{0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {42, bulge}, {10, "2"}, {20, "0"}})),
            drawing, error));
        const TDXFVertices l = Outlines(drawing)[0];
        ASSERT_EQ(l.Points.size(), 17u);
        for (size_t i = 1; i + 1 < l.Points.size(); ++i) {
            if (bulge[0] == '-') {
                EXPECT_GT(l.Points[i].y, 0) << i;
            } else {
                EXPECT_LT(l.Points[i].y, 0) << i;
            }
        }
        EXPECT_NEAR(l.Points[8].y, bulge[0] == '-' ? 1 : -1, 1e-9);
    }
}

TEST_F(DxfFiles, InsertsPlaceTheirBlockScaledAndRotated)
{
    const TPairs blocks = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"},  {2, "B1"},    {10, "0"}, {20, "0"},
                           {0, "LINE"},    {8, "0"},      {10, "1"},     {20, "0"},    {11, "2"}, {21, "0"},
                           {0, "TEXT"},    {1, "gone"},   {0, "ENDBLK"}, {0, "ENDSEC"}};
    struct Case {
        TPairs insert;
        double x1, y1, x2, y2;
        // The group is named by the insert's own values, defaults included.
        const char *group;
    };
    const std::vector<Case> cases = {
        {{{0, "INSERT"}, {8, "A"}, {2, "B1"}, {10, "10"}, {20, "10"}, {50, "90"}},
         10,
         11,
         10,
         12,
         "B1;10;10;1.0;1.0;90"},
        {{{0, "INSERT"}, {2, "B1"}, {10, "10"}, {20, "10"}, {41, "2"}, {42, "3"}},
         12,
         10,
         14,
         10,
         "B1;10;10;2;3;0.0"},
        // Scaled in the block's axes, then turned: the line keeps its x scale.
        {{{0, "INSERT"}, {2, "B1"}, {10, "0"}, {20, "0"}, {41, "2"}, {42, "3"}, {50, "90"}},
         0,
         2,
         0,
         4,
         "B1;0;0;2;3;90"},
    };
    for (const Case &c : cases) {
        TPairs all = blocks;
        const TPairs entities = Drawing(c.insert);
        all.insert(all.end(), entities.begin(), entities.end());
        TDXFDrawing drawing;
        std::string error;
        ASSERT_TRUE(Build(DxfText(all), drawing, error)) << error;
        ASSERT_EQ(drawing.Layers[0].Items.size(), 1u);
        const TDXFItem &item = drawing.Layers[0].Items[0];
        ASSERT_EQ(item.Kind, TDXFItem::diGroup);
        ASSERT_EQ(item.Group.Lists.size(), 1u); // the block's text is dropped
        const TDXFVertices &l = item.Group.Lists[0];
        EXPECT_NEAR(l.Points[0].x, c.x1, 1e-9);
        EXPECT_NEAR(l.Points[0].y, c.y1, 1e-9);
        EXPECT_NEAR(l.Points[1].x, c.x2, 1e-9);
        EXPECT_NEAR(l.Points[1].y, c.y2, 1e-9);
        EXPECT_EQ(item.Group.Name, c.group);
    }
    // An insert of an unknown block gives nothing.
    TPairs unknown = blocks;
    const TPairs e = Drawing({{0, "INSERT"}, {2, "B2"}});
    unknown.insert(unknown.end(), e.begin(), e.end());
    TDXFDrawing drawing;
    std::string error;
    ASSERT_TRUE(Build(DxfText(unknown), drawing, error));
    EXPECT_EQ(drawing.ItemCount(), 0u);
}

TEST_F(DxfFiles, HeaderVariablesGiveUnitsSizeAndOrigin)
{
    struct Case {
        const char *limmax;
        double guess;
        int index;
    };
    for (const Case &c : {Case{"500000", 100, 1}, Case{"800000", 100, 1}, Case{"800001", 1, 3},
                          Case{"80000000", 1, 3}, Case{"80000001", 0.1, 4}, Case{"100000000", 0.1, 4}}) {
        TDXFImportModel model;
        ASSERT_TRUE(
            model.Activate(Write(DxfText(Drawing({{0, "POINT"}, {10, "1"}, {20, "1"}}, {{9, "$LIMMAX"},
                                                                                        {10, c.limmax},
                                                                                        {20, "10"},
                                                                                        {9, "$EXTMIN"},
                                                                                        {10, "100"},
                                                                                        {20, "50"},
                                                                                        {9, "$EXTMAX"},
                                                                                        {10, "2100"},
                                                                                        {20, "1550"}})))));
        EXPECT_EQ(model.Reader.UnitGuess(), c.guess) << c.limmax;
        EXPECT_EQ(model.GuessedUnitIndex(), c.index) << c.limmax;
        EXPECT_TRUE(model.HasPoints());
        EXPECT_EQ(model.ExtentWidth(), 2000);
        EXPECT_EQ(model.ExtentHeight(), 1500);
    }
    EXPECT_EQ(TDXFImportModel::SizeText(2000, 1500, TDXFImportModel::UnitFactor(1)), "2.00 kms by 1.50 kms");
    EXPECT_EQ(TDXFImportModel::MarkerSize(2000, 1500, 100), 20);
    EXPECT_EQ(TDXFImportModel::MarkerSize(20, 15, 100), 3);

    struct Origin {
        TPairs header;
        std::vector<const char *> layers;
        int flags;
        const char *text;
    };
    const std::vector<Origin> origins = {
        {{}, {"G8010000", "0"}, dxoLandLine, "OSGB Land-Line\xAE File"},
        {{}, {"G8030000"}, dxoSuperPlan, "OSGB SuperPlan\xAE Data"},
        {{}, {"G8030000", "G8010000"}, dxoSuperPlan | dxoLandLine, "OSGB Land-Line\xAE File"},
        {{}, {"G8010000", "walls"}, dxoLandLine | dxoOther, "Modified OSGB Land-Line\xAE File"},
        {{}, {"walls"}, dxoOther, "CAD Application File"},
        {{{999, "Written by GORM"}}, {"walls"}, dxoGorm, "KRT GORM Export File"},
        {{{999, "Created by Orvane Digital Map Editor"}}, {"walls"}, dxoOrvane, "Orvane Export File"},
        {{}, {}, 0, "Unknown origin"},
    };
    for (const Origin &o : origins) {
        TPairs tables;
        for (const char *name : o.layers)
            tables.insert(tables.end(), {{0, "LAYER"}, {2, name}, {62, "7"}});
        TDXFReader reader;
        reader.Read(Write(DxfText(Drawing({{0, "LINE"}}, o.header, tables))));
        EXPECT_EQ(reader.DetectOrigin(), o.flags) << o.text;
        EXPECT_EQ(TDXFImportModel::OriginText(reader.DetectOrigin()), o.text);
    }
}

// Files that hold no drawing or a value that is no number: each says why,
// naming the line where there is one.
TEST_F(DxfFiles, BadFilesAreRefusedWithAClearReason)
{
    struct Case {
        const char *what;
        std::string text;
        const char *reason; // in the reader's error or the builder's
    };
    const std::string good = DxfText(Drawing({{0, "LINE"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}}));
    const std::vector<Case> cases = {
        {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0\x01\x02", 26), "binary"},
        {"a coordinate that is no number", DxfText(Drawing({{0, "LINE"}, {10, "1,5"}, {20, "2"}})),
         "Line 8 of the file holds \"1,5\""},
        {"a coordinate beyond doubles", DxfText(Drawing({{0, "LINE"}, {10, "1e999"}})), "Line 8"},
        {"a vertex that is no number",
         DxfText(Drawing({{0, "LWPOLYLINE"}, {90, "1"}, {10, "nan"}, {20, "2"}})), "\"nan\" where a number"},
        {"empty", "", "cannot be read"},
    };
    for (const Case &c : cases) {
        TDXFDrawing drawing;
        std::string error;
        EXPECT_FALSE(Build(c.text, drawing, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // Non-numeric code lines are warnings, and the reader goes on.
    TDXFReader reader;
    ASSERT_GT(reader.Read(Write("junk\n" + good)), 0);
    ASSERT_FALSE(reader.Warnings.empty());
    EXPECT_EQ(reader.Warnings[0].Message, "Non-numeric code token");
    EXPECT_EQ(reader.Segments.size(), 1u);
}

// A drawing whose lines end in carriage returns alone, padded with zeros
// past the first block the reader takes in, reads line by line as it does
// without the padding.
TEST_F(DxfFiles, ACarriageReturnDrawingPaddedWithZerosReadsByItsLines)
{
    const std::string text =
        DxfText(Drawing({{0, "LINE"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}}), "\r");
    for (const size_t padding : {size_t(0), size_t(5000)}) {
        SCOPED_TRACE(padding);
        TDXFReader reader;
        ASSERT_GT(reader.Read(Write(text + std::string(padding, '\0'))), 0) << reader.Error;
        EXPECT_EQ(reader.Segments.size(), 1u);
    }
}

TEST_F(DxfFiles, DrawingsBeyondTheMapsRangeAreRefused)
{
    TDXFDrawing drawing;
    std::string error;
    ASSERT_TRUE(Build(DxfText(Drawing({{0, "LINE"}, {10, "30000000"}, {20, "0"}, {11, "1"}, {21, "1"}})),
                      drawing, error));
    EXPECT_TRUE(drawing.Prepare(1, 1, false));
    EXPECT_FALSE(drawing.Prepare(100, 1, false));
    EXPECT_NE(drawing.Error.find("beyond"), std::string::npos);
    EXPECT_TRUE(drawing.Layers[0].MapItems.empty());
}

// DXF tells layers apart without regard to the case of their letters: an
// entity or a text naming "walls" belongs to the listed layer
// "WALLS", not to "Default"; a second entry "Walls" is the same layer.
TEST_F(DxfFiles, LayerNamesMatchWhateverTheCaseOfTheirLetters)
{
    TDXFDrawing drawing;
    std::string error;
    const TPairs tables = {{0, "LAYER"}, {2, "WALLS"}, {62, "1"}, {0, "LAYER"}, {2, "Walls"}, {62, "3"}};
    ASSERT_TRUE(Build(DxfText(Drawing({{0, "LINE"},
                                       {8, "walls"},
                                       {10, "0"},
                                       {20, "0"},
                                       {11, "1"},
                                       {21, "1"},
                                       {0, "TEXT"},
                                       {8, "Walls"},
                                       {1, "A"},
                                       {10, "0"},
                                       {20, "0"},
                                       {0, "POINT"},
                                       {8, "other"},
                                       {10, "0"},
                                       {20, "0"}},
                                      {}, tables)),
                      drawing, error))
        << error;
    ASSERT_EQ(drawing.Layers.size(), 2u);
    EXPECT_EQ(drawing.Layers[1].Name, "WALLS");
    EXPECT_EQ(drawing.Layers[1].Colour, 1);
    EXPECT_EQ(drawing.Layers[1].Items.size(), 2u);
    EXPECT_EQ(drawing.Layers[0].Items.size(), 1u) << "a layer not listed stays with \"Default\"";

    // The file's entry "DEFAULT" is the default layer, named and coloured as
    // the file says, and not a second layer beside it.
    TDXFDrawing listed;
    ASSERT_TRUE(Build(
        DxfText(Drawing({{0, "LINE"}, {8, "Default"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}, {},
                        {{0, "LAYER"}, {2, "DEFAULT"}, {62, "5"}, {0, "LAYER"}, {2, "default"}, {62, "6"}})),
        listed, error))
        << error;
    ASSERT_EQ(listed.Layers.size(), 1u);
    EXPECT_EQ(listed.Layers[0].Name, "DEFAULT");
    EXPECT_EQ(listed.Layers[0].Colour, 5);
    EXPECT_EQ(listed.Layers[0].Items.size(), 1u);
}

TEST(DxfColours, NumbersOutsideTheTableAndNearestNumbers)
{
    EXPECT_EQ(DXFMapColour(1), 0x0000FF);    // red, as a map colour
    EXPECT_EQ(DXFMapColour(-1), 0x0000FF);   // a layer that is off
    EXPECT_EQ(DXFMapColour(-300), 0x111111); // still out of range: 7
    EXPECT_EQ(DXFMapColour(256), 0x111111);
    EXPECT_EQ(DXFMapColour(11), 0xAAAAFF);  // (255,170,170)
    EXPECT_EQ(DXFMapColour(249), 0x3B354F); // (79,53,59)
    EXPECT_EQ(DXFMapColour(240), 0x3F00FF); // (255,0,63)
    EXPECT_EQ(DXFNearestColour(0xFFFFFF), 255);
    EXPECT_EQ(DXFNearestColour(0x000000), 7);
    EXPECT_EQ(DXFNearestColour(0x0000FF), 1);
    EXPECT_EQ(DXFNearestColour(0xFF0000), 5); // blue
}

TEST_F(DxfFiles, LayerRulesAndAMalformedRuleNamedByItsLine)
{
    TDXFAliasLayers rules;
    EXPECT_EQ(rules.Load(dir.path().toStdString() + "/missing.ini"), 0);
    ASSERT_EQ(rules.Load(Write(
                  "; comment\r\nG8010001;2001;Walls;$FF;1;0;$80FFFFFF\r\nG8030002;2002;Kerbs;255;0; 1 ;0\r\n",
                  "rules.ini")),
              2);
    EXPECT_EQ(rules.Rules[0].LineColour, 255);
    EXPECT_FALSE(rules.Rules[0].NoFill);
    EXPECT_EQ(rules.Rules[0].FillColour, 0x80FFFFFFu);
    EXPECT_TRUE(rules.Rules[1].NoFill);
    EXPECT_EQ(rules.Find("G8030002")->LayerName, "Kerbs");
    // A fill written as a signed 32-bit number is its bits; beyond 32 bits
    // it is no colour.
    ASSERT_EQ(rules.Load(Write("G8010001;2001;Walls;0;0;0;-2130706433\n", "signed.ini")), 1);
    EXPECT_EQ(rules.Rules[0].FillColour, 0x80FFFFFFu);
    for (const char *fill : {"-2147483649", "4294967296", "$100000000"})
        EXPECT_EQ(rules.Load(Write(std::string("G8010001;2001;Walls;0;0;0;") + fill + "\n", "wide.ini")), -1)
            << fill;
    EXPECT_EQ(rules.Load(Write("G8010001;2001;Walls;$FF;1;0;0\nG8010002;x20;Kerbs;0;0;0;0\n", "bad.ini")),
              -1);
    EXPECT_NE(rules.Error.find("Line 2 of \"OS DXF.ini\""), std::string::npos) << rules.Error;
    EXPECT_NE(rules.Error.find("G8010002;x20"), std::string::npos);
    EXPECT_TRUE(rules.Rules.empty());
}

TEST_F(DxfFiles, TextsFromAC1021AreUtf8)
{
    TDXFReader reader;
    reader.Read(Write(DxfText(Drawing({{0, "TEXT"}, {1, "caf\xC3\xA9"}}, {{9, "$ACADVER"}, {1, "AC1021"}}))));
    EXPECT_TRUE(reader.Utf8Texts());
    reader.Read(Write(DxfText(Drawing({{0, "TEXT"}, {1, "caf\xE9"}}, {{9, "$ACADVER"}, {1, "AC1015"}}))));
    EXPECT_FALSE(reader.Utf8Texts());
    TDXFDrawing drawing;
    std::string error;
    ASSERT_TRUE(Build(DxfText(Drawing({{0, "TEXT"}, {1, "caf\xC3\xA9"}})), drawing, error));
    ASSERT_TRUE(drawing.Prepare(100, 1, true));
    EXPECT_EQ(drawing.Layers[0].MapItems[0].Text.Text, "caf\xE9");
}

// A TEXT value's control codes come into the map as the letters they stand
// for; what is no code stays as it is written.
TEST_F(DxfFiles, TextControlCodesBecomeTheirLetters)
{
    const struct {
        const char *what;
        std::string value;
        bool utf8;
        std::string letters;
    } cases[] = {
        {"degrees, plus-minus, diameter in either case", "25%%dC %%P1 %%c10 %%D", false,
         "25\xB0"
         "C \xB1"
         "1 \xD8"
         "10 \xB0"},
        {"a percent sign and a number", "50%%% %%176", false, "50% \xB0"},
        {"underline and overline dropped", "%%uund%%u %%Oov", false, "und ov"},
        {"carets", "a^Jb^Ic x^ 2 y^2", false, "a\r\nb\tc x^2 y^2"},
        {"Unicode characters", "caf\\U+00E9 \\U+20AC \\U+0142", false, "caf\xE9 \x80 ?"},
        {"codes in a UTF-8 drawing", "\xC3\xA9 %%d", true, "\xE9 \xB0"},
        {"no codes", "100% ^x %%x \\U+12 %%17 %%", false, "100% ^x %%x \\U+12 %%17 %%"},
    };
    for (const auto &c : cases) {
        TDXFDrawing drawing;
        std::string error;
        ASSERT_TRUE(Build(DxfText(Drawing({{0, "TEXT"}, {1, c.value}})), drawing, error)) << c.what << error;
        ASSERT_TRUE(drawing.Prepare(100, 1, c.utf8)) << c.what;
        ASSERT_EQ(drawing.Layers[0].MapItems.size(), 1u) << c.what;
        EXPECT_EQ(drawing.Layers[0].MapItems[0].Text.Text, c.letters) << c.what;
    }
}

// The names a UTF-8 drawing gives the map (its layers' and its inserts'
// groups') are the map's Windows-1252 too, as its texts are; an older
// drawing's names are already so.
TEST_F(DxfFiles, LayerAndGroupNamesFromAC1021AreUtf8)
{
    struct Case {
        const char *layer, *block;
        bool utf8;
        const char *mapLayer, *mapBlock;
    };
    for (const Case &c : {Case{"B\xC3\xA4ume", "T\xC3\xBCr", true, "B\xE4ume", "T\xFCr"},
                          Case{"B\xE4ume", "T\xFCr", false, "B\xE4ume", "T\xFCr"}}) {
        const TPairs blocks = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"},  {2, c.block}, {10, "0"},
                               {20, "0"},      {0, "LINE"},   {8, "0"},      {10, "1"},    {20, "0"},
                               {11, "2"},      {21, "0"},     {0, "ENDBLK"}, {0, "ENDSEC"}};
        TPairs all = blocks;
        const TPairs entities = Drawing({{0, "INSERT"}, {8, c.layer}, {2, c.block}, {10, "10"}, {20, "10"}},
                                        {}, {{0, "LAYER"}, {2, c.layer}, {62, "1"}});
        all.insert(all.end(), entities.begin(), entities.end());
        TDXFDrawing drawing;
        std::string error;
        ASSERT_TRUE(Build(DxfText(all), drawing, error)) << error;
        ASSERT_TRUE(drawing.Prepare(100, 1, c.utf8));
        const auto layer = std::find_if(drawing.Layers.begin(), drawing.Layers.end(),
                                        [&](const TDXFDrawingLayer &l) { return l.Name == c.layer; });
        ASSERT_NE(layer, drawing.Layers.end()) << c.utf8;
        EXPECT_EQ(layer->MapName, c.mapLayer) << c.utf8;
        ASSERT_EQ(layer->MapItems.size(), 1u) << c.utf8;
        EXPECT_EQ(layer->MapItems[0].GroupName.substr(0, std::string(c.mapBlock).size() + 1),
                  std::string(c.mapBlock) + ";")
            << c.utf8;
    }
}

// --- Fixtures against GDAL's DXF driver -------------------------------------

struct TFeature {
    std::string Layer;
    std::vector<double> First, Last; // x, y of the first and last points
};

// The model-space features ogrinfo prints: layer, first and last points
// (of a multi-line's first part); MTEXT, which the editor does not read,
// left out.
std::vector<TFeature> GdalFeatures(const std::string &file)
{
    const std::string info =
        RunTool({"ogrinfo", "-al", "-q", "-where", "PaperSpace IS NULL OR PaperSpace = 0", file});
    std::vector<TFeature> features;
    std::istringstream in(info);
    std::string line, layer;
    bool mtext = false;
    while (std::getline(in, line)) {
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos)
            continue;
        line = line.substr(at);
        if (line.rfind("Layer (String) = ", 0) == 0) {
            layer = line.substr(17);
            mtext = false;
        } else if (line.find("AcDbMText") != std::string::npos) {
            mtext = true;
        } else if (!mtext && (line.rfind("POINT", 0) == 0 || line.rfind("LINESTRING", 0) == 0 ||
                              line.rfind("MULTILINESTRING", 0) == 0 || line.rfind("POLYGON", 0) == 0)) {
            const bool z = line.find(" Z ") != std::string::npos;
            size_t open = line.find('(');
            while (line[open + 1] == '(')
                ++open;
            std::string coords = line.substr(open + 1, line.find(')', open) - open - 1);
            std::replace(coords.begin(), coords.end(), ',', ' ');
            std::istringstream numbers(coords);
            std::vector<double> values;
            for (double v; numbers >> v;)
                values.push_back(v);
            const size_t stride = z ? 3 : 2;
            TFeature f{layer,
                       {values[0], values[1]},
                       {values[values.size() - stride], values[values.size() - stride + 1]}};
            features.push_back(f);
        }
    }
    return features;
}

std::string DxfFixture(const std::string &name) { return std::string(MAP_TEST_DATA_DIR) + "/dxf/" + name; }

TEST(DxfFixtures, OurReaderAgreesWithGdalOnLayersAndEndPoints)
{
    for (const char *name : {"roads.dxf", "drawing.dxf", "landline.dxf"}) {
        SCOPED_TRACE(name);
        TDXFReader reader;
        ASSERT_GT(reader.Read(DxfFixture(name)), 0) << reader.Error;
        TDXFDrawing drawing;
        for (const TDXFSegment &s : reader.Segments) {
            std::string error;
            drawing.Add(BuildDXFObject(s, error));
            ASSERT_EQ(error, "");
        }
        // Ours, by DXF layer, in file order per layer.
        std::map<std::string, std::vector<TFeature>> ours;
        for (const TDXFDrawingLayer &layer : drawing.Layers) {
            for (const TDXFItem &item : layer.Items) {
                TFeature f{layer.Name, {}, {}};
                if (item.Kind == TDXFItem::diText || item.Kind == TDXFItem::diPoint) {
                    const size_t x = item.Kind == TDXFItem::diText ? 3 : 1;
                    f.First = f.Last = {item.Object->Number(x), item.Object->Number(x + 1)};
                } else {
                    const TDXFVertices &l =
                        item.Kind == TDXFItem::diGroup ? item.Group.Lists[0] : item.Vertices;
                    const TDXFVertex &last = l.Closed ? l.Points.front() : l.Points.back();
                    f.First = {l.Points.front().x, l.Points.front().y};
                    f.Last = {last.x, last.y};
                }
                ours[layer.Name].push_back(f);
            }
        }
        std::map<std::string, std::vector<TFeature>> theirs;
        for (const TFeature &f : GdalFeatures(DxfFixture(name))) {
            // A layer missing from the layer table is the "Default" one.
            const bool listed = std::any_of(drawing.Layers.begin(), drawing.Layers.end(),
                                            [&](const TDXFDrawingLayer &l) { return l.Name == f.Layer; });
            theirs[listed ? f.Layer : "Default"].push_back(f);
        }
        ASSERT_FALSE(theirs.empty());
        for (const auto &[layer, features] : theirs) {
            ASSERT_EQ(ours[layer].size(), features.size()) << layer;
            // GDAL runs arcs the other way round: the ends are compared as a
            // pair.
            auto near = [](const std::vector<double> &a, const std::vector<double> &b) {
                return std::fabs(a[0] - b[0]) < 1e-6 && std::fabs(a[1] - b[1]) < 1e-6;
            };
            for (size_t i = 0; i < features.size(); ++i) {
                const TFeature &o = ours[layer][i], &g = features[i];
                EXPECT_TRUE((near(o.First, g.First) && near(o.Last, g.Last)) ||
                            (near(o.First, g.Last) && near(o.Last, g.First)))
                    << layer << " " << i << ": (" << o.First[0] << " " << o.First[1] << ")-(" << o.Last[0]
                    << " " << o.Last[1] << ") against (" << g.First[0] << " " << g.First[1] << ")-("
                    << g.Last[0] << " " << g.Last[1] << ")";
            }
        }
    }
}

TEST(DxfFixtures, ArcPointsLieOnTheirCirclesToTheMapUnit)
{
    TDXFReader reader;
    ASSERT_GT(reader.Read(DxfFixture("drawing.dxf")), 0);
    int arcs = 0;
    for (const TDXFSegment &s : reader.Segments) {
        std::string error;
        std::unique_ptr<TDXFObject> object = BuildDXFObject(s, error);
        if (!object || (object->Kind() != TDXFKind::Arc && object->Kind() != TDXFKind::Circle))
            continue;
        ++arcs;
        TDXFVertices list;
        object->ExpandPoints(list);
        const double cx = object->Number(1), cy = object->Number(2), r = object->Number(3);
        for (const TDXFVertex &v : list.Points) {
            // In map units of centimetres: 100 per metre.
            EXPECT_LE(std::fabs(std::hypot(v.x - cx, v.y - cy) - r) * 100, 1.0);
        }
    }
    EXPECT_EQ(arcs, 3);
}

// --- The import on a map ----------------------------------------------------

class DxfImport : public ExchangeMapTest {
protected:
    std::string Write(const std::string &text, const std::string &name = "drawing.dxf")
    {
        return ExchangeMapTest::Write(text, name);
    }
    IKrtObject LayerNamed(const std::string &name) const
    {
        TMapEnumerator layers(map->Control().MapLayers());
        while (const IKrtObject l = layers.Next())
            if (l.Layer().Name() == name)
                return l;
        return {};
    }
    TDXFImportModel model;
};

// A DXF layer named "_" alone keeps its name: with its underscore turned
// into a blank, as a longer name's is, it would be named by one blank, the
// name of a layer the layer list purges with everything on it.
TEST_P(DxfImport, ALoneUnderscoreLayerIsNotNamedByABlank)
{
    MessageRecorder answers(IDYES);
    const TPairs tables = {{0, "LAYER"}, {2, "_"}, {62, "1"}, {0, "LAYER"}, {2, "_x"}, {62, "2"}};
    const TPairs all = Drawing({{0, "LINE"},
                                {8, "_"},
                                {10, "0"},
                                {20, "0"},
                                {11, "10"},
                                {21, "0"},
                                {0, "LINE"},
                                {8, "_x"},
                                {10, "0"},
                                {20, "5"},
                                {11, "10"},
                                {21, "5"}},
                               {}, tables);
    ASSERT_TRUE(model.Activate(Write(DxfText(all, "\r\n"))));
    ASSERT_TRUE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, "")) << answers.texts.size();
    EXPECT_FALSE(LayerNamed(" ")) << "a layer named by one blank";
    const IKrtObject lone = LayerNamed("_");
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone.Layer().Objects().Count(), 1);
    EXPECT_TRUE(LayerNamed(" x")) << "a longer name's underscore is still a blank";
}

TEST_P(DxfImport, LayersTextsAndInsertsAreOneUndoStep)
{
    MessageRecorder answers(IDYES);
    // A user's empty layer that the clean-up takes away with the import's.
    map->NewLayer("Mine", map->NextLayerNumber());
    const State before = Now();
    const TPairs tables = {{0, "LAYER"}, {2, "_walls"}, {62, "1"}, {0, "LAYER"}, {2, "roads"}, {62, "-3"}};
    const TPairs blocks = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B1"}, {10, "0"},
                           {20, "0"},      {0, "LINE"},   {10, "1"},    {20, "0"}, {11, "2"},
                           {21, "0"},      {0, "ENDBLK"}, {0, "ENDSEC"}};
    TPairs all = Drawing({}, {}, tables);
    all.resize(all.size() - 4); // up to the tables' end
    all.insert(all.end(), blocks.begin(), blocks.end());
    const TPairs entities = Drawing({
        {0, "LINE"},
        {8, "_walls"},
        {10, "0"},
        {20, "0"},
        {11, "10"},
        {21, "0"},
        {0, "TEXT"},
        {8, "nowhere"},
        {1, "Hello"},
        {10, "5"},
        {20, "5"},
        {40, "2"},
        {0, "INSERT"},
        {8, "roads"},
        {2, "B1"},
        {10, "10"},
        {20, "10"},
        {50, "90"},
    });
    all.insert(all.end(), entities.begin(), entities.end());
    ASSERT_TRUE(model.Activate(Write(DxfText(all, "\r\n"))));
    model.RememberSymbols(*map);
    ASSERT_TRUE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, "")) << answers.texts.size();
    EXPECT_TRUE(answers.texts.empty());

    // _walls becomes " walls"; the text on an unlisted layer lands on the
    // "Default" drawing layer's map layer; the user's empty layer is gone.
    const IKrtObject walls = LayerNamed(" walls");
    ASSERT_TRUE(walls);
    EXPECT_EQ(walls.Layer().LineStyle().Color(), 0x0000FF);
    const IKrtObject roads = LayerNamed("roads");
    ASSERT_TRUE(roads);
    EXPECT_EQ(roads.Layer().LineStyle().Color(), DXFMapColour(3));
    const IKrtObject fallback = LayerNamed("Default");
    ASSERT_TRUE(fallback);
    EXPECT_FALSE(LayerNamed("Mine"));
    EXPECT_FALSE(LayerNamed("Empty Layer"));

    std::map<int32_t, int> perLayer;
    bool sawText = false, sawInsertLine = false;
    TMapEnumerator all2(map->Control().MapObjects());
    while (const IKrtObject o = all2.Next()) {
        ++perLayer[o.hLayer()];
        if (o.ObjectType() == otText && o.Text().Text() == "Hello") {
            sawText = true;
            EXPECT_EQ(o.hLayer(), fallback.hObject());
            EXPECT_EQ(o.Text().Position().x(), 500);
        }
        if (o.ObjectType() == otPolyline && o.hLayer() == roads.hObject()) {
            const IKrtPoints p = o.Poly().Points();
            ASSERT_EQ(p.Count(), 2);
            EXPECT_EQ(p.Item(0).x(), 1000);
            EXPECT_EQ(p.Item(0).y(), 1100);
            EXPECT_EQ(p.Item(1).y(), 1200);
            sawInsertLine = true;
        }
    }
    EXPECT_TRUE(sawText);
    EXPECT_TRUE(sawInsertLine);
    EXPECT_EQ(perLayer[walls.hObject()], 1);

    // One step, "DXF Import"; one Undo gives back objects and layers (the
    // purged "Mine" included).
    EXPECT_EQ(map->NextUndoCode, TDXFImportModel::kUndoCode);
    map->SetCommand(459);
    EXPECT_EQ(map->Control().MapObjects().Count(), before.objects);
    EXPECT_EQ(map->Control().MapLayers().Count(), before.layers);
    EXPECT_TRUE(LayerNamed("Mine"));
}

// The import ends with a report of what it drew and, by kind and count,
// what the file held that it left out: entities of types it does not take,
// an insert's attributes, paper space, what blocks hold besides lines, arcs,
// circles and polylines (counted at each insert, as GDAL expands them),
// inserts of blocks that are not defined and empty texts. GDAL reads the
// same file as the judge: every text it finds is one the report names.
// A drawing of AutoCAD 2007 or later keeps its names in UTF-8: its layer
// comes into the map under the same letters, as its texts do.
TEST_P(DxfImport, AUtf8DrawingsLayerKeepsItsLetters)
{
    MessageRecorder answers(IDYES);
    const TPairs all =
        Drawing({{0, "TEXT"}, {8, "B\xC3\xA4ume"}, {1, "caf\xC3\xA9"}, {10, "5"}, {20, "5"}, {40, "2"}},
                {{9, "$ACADVER"}, {1, "AC1021"}}, {{0, "LAYER"}, {2, "B\xC3\xA4ume"}, {62, "1"}});
    ASSERT_TRUE(model.Activate(Write(DxfText(all, "\r\n"))));
    model.RememberSymbols(*map);
    ASSERT_TRUE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, ""));
    const IKrtObject layer = LayerNamed("B\xE4ume");
    ASSERT_TRUE(layer);
    EXPECT_FALSE(LayerNamed("B\xC3\xA4ume"));
    TMapEnumerator objects(map->Control().MapObjects());
    int texts = 0;
    while (const IKrtObject o = objects.Next())
        if (o.ObjectType() == otText && o.hLayer() == layer.hObject()) {
            EXPECT_EQ(o.Text().Text(), "caf\xE9");
            ++texts;
        }
    EXPECT_EQ(texts, 1);
}

TEST_P(DxfImport, WhatTheImportLeavesOutIsReportedByKind)
{
    const TPairs line = {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
    const TPairs mtext = {{0, "MTEXT"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "1"}, {1, "Note"}};
    auto join = [](std::initializer_list<TPairs> parts) {
        TPairs all;
        for (const TPairs &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // INNER holds a line; OUTER a line, a text, an MTEXT, an insert of
    // INNER, a point and an attribute definition. OUTER is inserted twice,
    // the second time with an attribute.
    const TPairs file = join({
        {{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}},
        {{0, "BLOCK"}, {8, "0"}, {2, "INNER"}, {70, "0"}, {10, "0"}, {20, "0"}},
        line,
        {{0, "ENDBLK"}, {0, "BLOCK"}, {8, "0"}, {2, "OUTER"}, {70, "2"}, {10, "0"}, {20, "0"}},
        line,
        {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "Label"}},
        mtext,
        {{0, "INSERT"}, {8, "0"}, {2, "INNER"}, {10, "5"}, {20, "5"}},
        {{0, "POINT"}, {8, "0"}, {10, "2"}, {20, "2"}},
        {{0, "ATTDEF"},
         {8, "0"},
         {10, "0"},
         {20, "0"},
         {40, "1"},
         {1, "x"},
         {3, "Tag?"},
         {2, "TAG"},
         {70, "0"}},
        {{0, "ENDBLK"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}},
        {{0, "INSERT"}, {8, "0"}, {2, "OUTER"}, {10, "100"}, {20, "0"}},
        {{0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "OUTER"}, {10, "200"}, {20, "0"}},
        {{0, "ATTRIB"}, {8, "0"}, {10, "200"}, {20, "0"}, {40, "1"}, {1, "Value"}, {2, "TAG"}, {70, "0"}},
        {{0, "SEQEND"}, {8, "0"}},
        line,
        mtext,
        mtext,
        {{0, "ELLIPSE"},
         {8, "0"},
         {10, "0"},
         {20, "0"},
         {11, "2"},
         {21, "0"},
         {40, "0.5"},
         {41, "0"},
         {42, "6.283185307179586"}},
        {{0, "LINE"}, {8, "0"}, {67, "1"}, {10, "0"}, {20, "0"}, {11, "3"}, {21, "3"}},
        {{0, "INSERT"}, {8, "0"}, {2, "GHOST"}, {10, "0"}, {20, "0"}},
        {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, ""}},
        {{0, "ENDSEC"}, {0, "EOF"}},
    });
    const std::string path = Write(DxfText(file), "left.dxf");
    MessageRecorder answers(IDOK);
    ASSERT_TRUE(model.Activate(path)) << model.Reason();
    ASSERT_TRUE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, ""));

    // The line and the line of each insert of OUTER.
    EXPECT_NE(model.LastReport.find("Imported from left.dxf: 3 objects."), std::string::npos)
        << model.LastReport;
    struct Kind {
        const char *line; // the report's line of that kind
        int texts;        // of them texts that GDAL reads
    };
    const std::vector<Kind> kinds = {
        {"2 MTEXT entities: a type the import does not take.", 2},
        {"1 ELLIPSE entity: a type the import does not take.", 0},
        {"1 attribute text of an insert: the import does not take the attributes (ATTRIB) of inserts.", 1},
        {"1 entity in paper space: only the drawing's model space is imported, not its page layouts.", 0},
        {"4 texts inside blocks: an insert draws only the lines, arcs, circles and polylines of its block.",
         4},
        {"2 inserts inside blocks (nested inserts): an insert draws only the lines, arcs, circles and "
         "polylines of its block.",
         0},
        {"2 POINT entities inside blocks: an insert draws only the lines, arcs, circles and polylines of its "
         "block.",
         0},
        {"1 insert of a block the file does not define: there is nothing to draw.", 0},
        {"1 empty text: a text without characters draws nothing.", 1},
    };
    int namedTexts = 0;
    for (const Kind &k : kinds) {
        EXPECT_NE(model.LastReport.find("\r  " + std::string(k.line)), std::string::npos) << k.line << "\n"
                                                                                          << model.LastReport;
        namedTexts += k.texts;
    }
    // The end of the insert's attributes and the attribute definition are
    // no entities left out.
    EXPECT_EQ(model.LastReport.find("SEQEND"), std::string::npos) << model.LastReport;
    EXPECT_EQ(model.LastReport.find("ATTDEF"), std::string::npos) << model.LastReport;
    // Shown once, after the step closed.
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0], model.LastReport);
    EXPECT_TRUE(model.LastReportWorthShowing);

    const std::string gdal = RunTool({"ogrinfo", "-ro", "-al", "-q", path});
    if (gdal.empty() || gdal[0] == '<')
        GTEST_SKIP() << "ogrinfo is missing: " << gdal;
    auto occurrences = [&](const std::string &what) {
        int n = 0;
        for (size_t at = gdal.find(what); at != std::string::npos; at = gdal.find(what, at + 1))
            ++n;
        return n;
    };
    // GDAL's texts are the ones the report names (the map got none); its
    // paper-space feature is the one left out; each insert of OUTER
    // carries the nested insert's line and the point beside its own line.
    EXPECT_EQ(occurrences("Text (String) ="), namedTexts);
    EXPECT_EQ(occurrences("PaperSpace (Integer(Boolean)) = 1"), 1);
    EXPECT_EQ(
        occurrences("GEOMETRYCOLLECTION (LINESTRING (100 0,101 1),LINESTRING (105 5,106 6),POINT (102 2))"),
        1);
}

// The outside drawings whose blocks hold inserts of other blocks or texts:
// the report names them, counted at each insert as GDAL expands them.
// A file named beyond ASCII is named in the report by its letters in the
// document's Windows-1252, not by the bytes of its path.
TEST_P(DxfImport, TheReportNamesAFileBeyondAsciiByItsLetters)
{
    const std::string path =
        Write(DxfText(Drawing({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "3"}, {21, "3"}})),
              "Caf\u00e9 \u2013 plan.dxf");
    MessageRecorder answers(IDOK);
    ASSERT_TRUE(model.Activate(path)) << model.Reason();
    ASSERT_TRUE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, ""));
    EXPECT_TRUE(model.LastReport.starts_with("Imported from Caf\xE9 \x96 plan.dxf: 1 object."))
        << model.LastReport;
}

TEST_P(DxfImport, OutsideDrawingsWithNestedInsertsAndBlockTextsSayWhatTheyLeaveOut)
{
    struct Case {
        const char *file;
        const char *line; // the report's line
    };
    const std::string reason = ": an insert draws only the lines, arcs, circles and polylines of its block.";
    const std::vector<Case> cases = {
        {"block-basepoint.dxf", "1 insert inside a block (nested insert)"},
        {"block-insert-order.dxf", "4 inserts inside blocks (nested inserts)"},
        {"frozen-off.dxf", "16 inserts inside blocks (nested inserts)"},
        {"text-block-transform.dxf", "2 texts inside blocks"},
    };
    int read = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = OutsideData(std::string("exchange-cases/dxf/") + c.file);
        if (path.empty())
            continue;
        ++read;
        MessageRecorder answers(IDOK);
        ASSERT_TRUE(model.Activate(path)) << model.Reason();
        ASSERT_TRUE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, ""));
        EXPECT_NE(model.LastReport.find("\r  " + std::string(c.line) + reason), std::string::npos)
            << model.LastReport;
        EXPECT_EQ(answers.texts.size(), 1u);
    }
    if (read == 0)
        GTEST_SKIP() << "the exchange cases are missing";
}

TEST_P(DxfImport, BadFilesLeaveTheMapAndItsHistoryAlone)
{
    const std::string rules =
        Write("G8010001;2001;Walls;$FF;1;0;0\nG8010002;twenty;Kerbs;0;0;0;0\n", "rules.ini");
    struct Case {
        const char *what;
        std::string text;
        std::string rules;
        const char *message; // empty: refused on opening
    };
    // A block of 3000 lines inserted 700 times: 2.1 million lines, past
    // the drawing's budget.
    TPairs manyInserts = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "DENSE"}, {10, "0"}, {20, "0"}};
    for (int i = 0; i < 3000; ++i)
        manyInserts.insert(
            manyInserts.end(),
            {{0, "LINE"}, {10, std::to_string(i)}, {20, "0"}, {11, std::to_string(i)}, {21, "1"}});
    manyInserts.insert(manyInserts.end(), {{0, "ENDBLK"}, {0, "ENDSEC"}});
    TPairs inserts;
    for (int i = 0; i < 700; ++i)
        inserts.insert(inserts.end(), {{0, "INSERT"}, {2, "DENSE"}, {10, "0"}, {20, std::to_string(i * 2)}});
    const TPairs insertSection = Drawing(inserts);
    manyInserts.insert(manyInserts.end(), insertSection.begin(), insertSection.end());
    const std::string whole =
        DxfText(Drawing({{0, "LINE"}, {8, "Mine"}, {11, "4"}, {0, "LINE"}, {8, "Mine"}}));
    const std::vector<Case> cases = {
        {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0", 24), "", ""},
        {"cut inside a group", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n", "", ""},
        {"cut between two entities", whole.substr(0, whole.rfind("0\nLINE")), "", ""},
        {"inserts past the budget", DxfText(manyInserts), "", "too large to import"},
        {"a coordinate that is no number", DxfText(Drawing({{0, "LINE"}, {10, "x"}})), "", "Line 8"},
        {"enormous coordinates", DxfText(Drawing({{0, "LINE"}, {10, "1e30"}})), "", "beyond the map"},
        {"a malformed rule",
         DxfText(Drawing({{0, "LINE"}, {8, "G8010001"}}, {}, {{0, "LAYER"}, {2, "G8010001"}})), rules,
         "Line 2 of \"OS DXF.ini\""},
    };
    map->NewLayer("Mine", map->NextLayerNumber());
    map->SetGridSystem(61);
    for (const Case &c : cases) {
        MessageRecorder answers(IDYES);
        const State before = Now();
        const bool readable = model.Activate(Write(c.text));
        if (!*c.message) {
            EXPECT_FALSE(readable) << c.what;
            EXPECT_FALSE(model.Reason().empty()) << c.what;
        }
        EXPECT_FALSE(model.Import(*map, 1, true, TDXFImportModel::kDefaultMarker, c.rules)) << c.what;
        ASSERT_EQ(answers.texts.size(), 1u) << c.what;
        EXPECT_NE(answers.texts[0].find(*c.message ? c.message : model.Reason().c_str()), std::string::npos)
            << c.what << ": " << answers.texts[0];
        EXPECT_EQ(Now(), before) << c.what;
        EXPECT_FALSE(model.Declined()) << c.what;
        EXPECT_TRUE(LayerNamed("Mine")) << c.what;
    }
}

// A fuzzed 35 KB file of 333 inserts of a block of 1000 circles: within the
// entity and point budgets, past what the expanded drawing may hold. It
// opens (its extent leaves the inserts out) and its import is refused with
// the reason, the map untouched, the peak memory of both within bounds.
TEST_P(DxfImport, AFuzzedFileOfInsertsIsRefusedWithinBounds)
{
    const std::string file = OutsideData("fuzz-cases/dxf_insert_within_budget_333x1000_circles_35k.dxf");
    if (file.empty())
        GTEST_SKIP() << "the fuzz cases are not at hand";
    MessageRecorder answers(IDYES);
    const State before = Now();
    const long peak = PeakKiB();
    ASSERT_TRUE(model.Activate(file)) << model.Reason();
    EXPECT_FALSE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, ""));
    EXPECT_LT(PeakKiB() - peak, 300L * 1000);
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("too large to import"), std::string::npos) << answers.texts[0];
    EXPECT_NE(answers.texts[0].find("MB of memory"), std::string::npos) << answers.texts[0];
    EXPECT_EQ(Now(), before);
}

TEST_P(DxfImport, PointsBecomeMarkersSizedByTheDrawing)
{
    MessageRecorder answers(IDYES);
    ASSERT_TRUE(model.Activate(Write(DxfText(
        Drawing({{0, "POINT"}, {10, "10"}, {20, "20"}},
                {{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {9, "$EXTMAX"}, {10, "2000"}, {20, "100"}})))));
    ASSERT_TRUE(model.HasPoints());
    model.RememberSymbols(*map);
    ASSERT_TRUE(model.Import(*map, 1, false, char(0x6E), ""));
    int symbols = 0;
    TMapEnumerator all(map->Control().MapObjects());
    while (const IKrtObject o = all.Next()) {
        if (!map->IsSymbolText(o))
            continue;
        ++symbols;
        EXPECT_EQ(o.Text().Text(), std::string(1, char(0x6E)));
        EXPECT_EQ(o.Text().Font().Size(), map->PageRelativeSize(20));
        EXPECT_EQ(o.Text().Position().x(), 1000);
        EXPECT_EQ(o.Text().Position().y(), 2000);
    }
    EXPECT_EQ(symbols, 1);
}

// A text keeps at most 32767 points: markers of a drawing too wide for the
// page's scale are drawn at that size, and the report says so; a size that
// fits says nothing.
TEST_P(DxfImport, MarkersPastTheLargestTextAreToldInTheReport)
{
    const struct {
        const char *width; // of the drawing, in metres
        double scale;
        bool told;
    } cases[] = {
        {"2000000", 2500, true}, {"1000000", 1, true}, {"1000000000", 1, true}, {"2000", 2500, false}};
    int y = 20; // each case's points on a row of their own
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        ++y;
        MessageRecorder answers(IDYES);
        map->SetPageScale(c.scale);
        ASSERT_TRUE(model.Activate(Write(DxfText(
            Drawing({{0, "POINT"},
                     {10, "10"},
                     {20, std::to_string(y)},
                     {0, "POINT"},
                     {10, "30"},
                     {20, std::to_string(y)}},
                    {{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {9, "$EXTMAX"}, {10, c.width}, {20, "100"}})))));
        model.RememberSymbols(*map);
        ASSERT_TRUE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, ""));
        const int32_t asked =
            map->PageRelativeSize(TDXFImportModel::MarkerSize(QByteArray(c.width).toDouble(), 100, 100));
        ASSERT_EQ(asked > 32767, c.told) << asked;
        int markers = 0;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            if (map->IsSymbolText(o) && o.Text().Position().y() == y * 100) {
                ++markers;
                // A size the text keeps in map units reads back to the
                // nearest one at the page's scale.
                EXPECT_LE(o.Text().Size(), 32767);
                EXPECT_NEAR(o.Text().Size(), std::min(asked, 32767), 30);
            }
        EXPECT_EQ(markers, 2);
        const std::string line =
            "The point markers would be " +
            (asked == INT32_MAX ? "at least " + std::to_string(INT32_MAX) : std::to_string(asked)) +
            " points high at the page's scale, more than a text keeps: they were drawn at "
            "32767 points.";
        EXPECT_EQ(model.LastReport.find(line) != std::string::npos, c.told) << model.LastReport;
        EXPECT_EQ(model.LastReportWorthShowing, c.told) << model.LastReport;
        EXPECT_EQ(model.LastReport.find("point marker") != std::string::npos, c.told) << model.LastReport;
    }
}

// The progress bar shows the share drawn after each DXF layer, a half
// rounded to the even percent: 1 line of 8 drawn is 12 %, not 13 %.
TEST_P(DxfImport, DrawingProgressRoundsHalvesToEven)
{
    MessageRecorder answers(IDYES);
    TPairs entities;
    for (int i = 0; i < 8; ++i) {
        const std::string y = std::to_string(i * 10);
        entities.insert(entities.end(),
                        {{0, "LINE"}, {8, i == 0 ? "A" : "B"}, {10, "0"}, {20, y}, {11, "5"}, {21, y}});
    }
    const TPairs tables = {{0, "LAYER"}, {2, "A"}, {62, "1"}, {0, "LAYER"}, {2, "B"}, {62, "2"}};
    ASSERT_TRUE(model.Activate(Write(DxfText(Drawing(entities, {}, tables)))));
    model.RememberSymbols(*map);
    QProgressBar bar;
    bar.setRange(0, 100);
    std::vector<int> shown;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int value) { shown.push_back(value); });
    ASSERT_TRUE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, "", &bar));
    // The last values are the drawing's, layer by layer: the "Default"
    // layer holds nothing, A one line of the eight, B the other seven.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], 12);
    EXPECT_EQ(shown.back(), 100);
}

TEST_P(DxfImport, APureOSFileOnAnotherGridAsksFirst)
{
    const std::string file = Write(
        DxfText(Drawing({{0, "LINE"}, {8, "G8010001"}, {11, "4"}}, {}, {{0, "LAYER"}, {2, "G8010001"}})));
    ASSERT_TRUE(model.Activate(file));
    ASSERT_TRUE(model.PureOS());
    map->SetGridSystem(30);
    const State before = Now();
    {
        MessageRecorder answers(IDNO);
        EXPECT_FALSE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, ""));
        ASSERT_EQ(answers.texts.size(), 1u);
        EXPECT_NE(answers.texts[0].find("does not use the OSGB National Grid"), std::string::npos);
        EXPECT_TRUE(model.Declined());
        EXPECT_EQ(Now(), before);
    }
    const std::string rules = Write("G8010001;2001;Walls;$FF;1;0;$80FFFFFF\n", "rules.ini");
    MessageRecorder answers(IDYES);
    ASSERT_TRUE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, rules));
    const IKrtObject walls = map->GetLayerByNumber(2001);
    ASSERT_TRUE(walls) << [&] {
        std::string names;
        TMapEnumerator layers(map->Control().MapLayers());
        while (const IKrtObject l = layers.Next())
            names += l.Layer().Name() + "=" + std::to_string(l.Layer().Number()) + " ";
        return names;
    }();
    EXPECT_EQ(walls.Layer().Name(), "Walls");
    EXPECT_EQ(walls.Layer().LineStyle().Color(), 255);
    EXPECT_EQ(walls.Layer().FillColor(), 0xFFFFFF);
    EXPECT_EQ(walls.Layer().Transparency(), 50);
}

// Entities that draw nothing (a text without a string, a line of one
// vertex, an insert of a block the file lacks) make an import that changes
// nothing: the map is not marked modified and no undo step is left, so
// closing it does not ask to save a change that is not there.
TEST_P(DxfImport, AnImportThatDrawsNothingLeavesTheMapUnmarked)
{
    const TPairs nothing[] = {
        {{0, "TEXT"}, {8, "A"}, {10, "1"}, {20, "1"}, {40, "2"}},
        {{0, "LWPOLYLINE"}, {8, "A"}, {90, "1"}, {10, "1"}, {20, "1"}},
        {{0, "INSERT"}, {8, "A"}, {2, "NOBLOCK"}, {10, "1"}, {20, "1"}},
    };
    for (const TPairs &entities : nothing) {
        MessageRecorder answers(IDYES);
        map->SetModified(false);
        const State before = Now();
        ASSERT_TRUE(model.Activate(Write(DxfText(Drawing(entities)))));
        EXPECT_TRUE(model.Import(*map, 1, false, TDXFImportModel::kDefaultMarker, ""));
        EXPECT_FALSE(map->IsModified()) << entities[0].second;
        EXPECT_EQ(Now(), before) << entities[0].second;
        EXPECT_NE(model.LastReport.find("Nothing in the file could be drawn"), std::string::npos)
            << model.LastReport;
        EXPECT_TRUE(model.LastReportWorthShowing) << entities[0].second;
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, DxfImport, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
