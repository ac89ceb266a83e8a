// The DXF writer on a map of the real control, its files read by GDAL's
// ogrinfo and by our own reader: layer names, vertices in metres, closed
// polygons, texts and their alignment, points, colours, and writes that
// cannot happen.
#include "exchange_fixture.h"

#include "exchange_map_test.h"

#include "editor/exchange/dxf_drawing.h"
#include "editor/exchange/dxf_import.h"
#include "editor/exchange/dxf_reader.h"
#include "editor/exchange/dxf_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace {

TEST(DxfWriterRules, SafeNamesAndMetres)
{
    EXPECT_EQ(TDXFWriter::SafeName("Roads & Paths (old)"), "Roads___Paths__old_");
    EXPECT_EQ(TDXFWriter::SafeName(std::string(40, 'a')), std::string(31, 'a'));
    // Plain decimals whatever the size: round hundreds of metres as well,
    // whose shortest form of all is an exponent ("1e+05").
    const std::pair<int64_t, const char *> metres[] = {{12345, "123.45"},
                                                       {-50, "-0.5"},
                                                       {2147483647, "21474836.47"},
                                                       {0, "0"},
                                                       {1, "0.01"},
                                                       {100, "1"},
                                                       {10000000, "100000"},
                                                       {50000000, "500000"},
                                                       {-120000000, "-1200000"},
                                                       {130000000, "1300000"},
                                                       {1000000000, "10000000"}};
    for (const auto &[units, text] : metres)
        EXPECT_EQ(TDXFWriter::Metres(units), text) << units;
}

// The coordinates of every geometry of that kind that ogrinfo printed, in
// order.
std::vector<std::vector<double>> Geometries(const std::string &info, const std::string &kind)
{
    std::vector<std::vector<double>> found;
    for (size_t at = info.find(kind + " ("); at != std::string::npos; at = info.find(kind + " (", at + 1)) {
        const size_t open = info.find('(', at), close = info.find(')', at);
        std::string numbers = info.substr(open + 1, close - open - 1);
        std::replace(numbers.begin(), numbers.end(), ',', ' ');
        std::istringstream in(numbers);
        std::vector<double> values;
        for (double v; in >> v;)
            values.push_back(v);
        found.push_back(values);
    }
    return found;
}

class DxfWriter : public ExchangeMapTest {
protected:
    IKrtObject Layer(const std::string &name, int32_t colour)
    {
        const IKrtObject l = map->NewLayer(name, map->NextLayerNumber());
        map->SetLayerLineStyle(l, 0, 1, colour, 1);
        return l;
    }
    IKrtObject Text(const std::string &text, int32_t x, int32_t y, int32_t h, int32_t v,
                    const IKrtObject &layer)
    {
        TFontSpec font{"Arial", 10, 0};
        const IKrtObject t = map->NewText(text, x, y, &font, layer);
        map->SetTextStyle(t, 0, h, v, 0);
        return t;
    }
};

TEST_P(DxfWriter, GdalReadsLayersVerticesTextsAndPoints)
{
    const IKrtObject roads = Layer("Roads & Paths (old)", 0xFFFFFF);
    const IKrtObject black = Layer("Black", 0x000000);
    const IKrtObject red = Layer("Red", 0x0000FF);
    const IKrtObject hidden = Layer("Not exported", 0x00FF00);
    Poly({{1050, 2000}, {3000, 2000}, {3000, 5001}}, true, roads);
    Poly({{0, 0}, {1000, 0}, {1000, 1000}, {0, 0}}, false, black);
    Text("Centre", 500, 600, 1, 1, black);
    Text("A\r\nB", 700, 800, 0, 4, red);
    map->NewSymbol(char(108), 4000, 5000, 10, red);
    Poly({{0, 0}, {9999, 9999}}, true, hidden);

    TDXFWriter writer(*map);
    writer.AddLayer(roads.hObject());
    writer.AddLayer(black.hObject());
    writer.AddLayer(red.hObject());
    writer.AddLayer(red.hObject());
    EXPECT_EQ(writer.LayerCount(), 3);
    const std::string file = Path("out.dxf");
    ASSERT_GT(writer.Write(file), 0) << writer.Error;

    const std::string info = RunTool({"ogrinfo", "-al", "-q", file});
    EXPECT_NE(info.find("Layer (String) = Roads___Paths__old_"), std::string::npos) << info;
    using V = std::vector<std::vector<double>>;
    // The polygon comes back closed, its closing point written once.
    EXPECT_EQ(Geometries(info, "LINESTRING"), (V{{10.5, 20, 30, 20, 30, 50.01}, {0, 0, 10, 0, 10, 10, 0, 0}}))
        << info;
    EXPECT_EQ(Geometries(info, "POINT"), (V{{5, 6}, {7, 8}, {40, 50}})) << info;
    EXPECT_NE(info.find("Text (String) = Centre"), std::string::npos) << info;
    EXPECT_NE(info.find("Text (String) = A  B"), std::string::npos) << info;
    EXPECT_EQ(info.find("99.99"), std::string::npos) << info;

    // The raw groups: colours, alignment groups only for aligned texts, and
    // value lines written even when empty.
    const std::string raw = ReadBytes(file);
    EXPECT_NE(raw.find("  2\r\nRoads___Paths__old_\r\n  70\r\n0\r\n  6\r\nLINE_0\r\n  62\r\n255\r\n"),
              std::string::npos);
    EXPECT_NE(raw.find("  2\r\nBlack\r\n  70\r\n0\r\n  6\r\nLINE_0\r\n  62\r\n7\r\n"), std::string::npos);
    EXPECT_NE(raw.find("  2\r\nRed\r\n  70\r\n0\r\n  6\r\nLINE_0\r\n  62\r\n1\r\n"), std::string::npos);
    EXPECT_NE(raw.find("  11\r\n5\r\n  21\r\n6\r\n  72\r\n1\r\n  73\r\n2\r\n"), std::string::npos);
    const size_t ab = raw.find("A  B");
    ASSERT_NE(ab, std::string::npos);
    const std::string leftBottom = raw.substr(ab, raw.find("  0\r\n", ab) - ab);
    EXPECT_EQ(leftBottom.find("  72"), std::string::npos) << leftBottom;
    EXPECT_EQ(leftBottom.find("  11"), std::string::npos) << leftBottom;
    EXPECT_NE(raw.find("  999\r\nCreated by Orvane Digital Map Editor\r\n"), std::string::npos);
    // The layer table counts every layer of the document, exported or not.
    const int32_t layers = map->Control().MapLayers().Count();
    ASSERT_GT(layers, 3);
    EXPECT_NE(raw.find("  2\r\nLAYER\r\n  70\r\n" + std::to_string(layers) + "\r\n"), std::string::npos);

    // Our own reader knows the file and finds the same objects.
    TDXFImportModel model;
    ASSERT_TRUE(model.Activate(file));
    EXPECT_EQ(TDXFImportModel::OriginText(model.Origin()), "Orvane Export File");
    TDXFDrawing drawing;
    std::string error;
    for (const TDXFSegment &s : model.Reader.Segments)
        drawing.Add(BuildDXFObject(s, error));
    EXPECT_EQ(drawing.ItemCount(), 5u);
    // The extents hold every exported object (the texts' boxes too).
    EXPECT_GE(model.ExtentWidth(), 40);
    EXPECT_GE(model.ExtentHeight(), 50.01);
    EXPECT_LT(model.ExtentWidth(), 60);
}

// Texts that hold what a TEXT value takes as control codes ("%%d", "^J")
// are written so that they read back as they stand: by GDAL (the caret) and
// by our own import (both).
// Lines held by groups, one group inside another, are written as the lines
// of their layers, each once: a group is no entity of its own.
TEST_P(DxfWriter, GroupedLinesAreWrittenOnceEach)
{
    const IKrtObject roads = Layer("Roads", 0x000000);
    const IKrtObject a = Poly({{0, 0}, {1000, 0}}, true, roads);
    const IKrtObject b = Poly({{0, 100}, {1000, 100}}, true, roads);
    const IKrtObject c = Poly({{0, 200}, {1000, 200}}, true, roads);
    const IKrtObject inner = map->NewGroup();
    const IKrtObject outer = map->NewGroup();
    ASSERT_TRUE(inner);
    ASSERT_TRUE(outer);
    map->AddToGroup(a, inner);
    map->AddToGroup(b, inner);
    map->AddToGroup(inner, outer);
    map->AddToGroup(c, outer);

    TDXFWriter writer(*map);
    writer.AddLayer(roads.hObject());
    const std::string file = Path("grouped.dxf");
    ASSERT_GT(writer.Write(file), 0) << writer.Error;
    const std::string info = RunTool({"ogrinfo", "-al", "-q", file});
    using V = std::vector<std::vector<double>>;
    V lines = Geometries(info, "LINESTRING");
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (V{{0, 0, 10, 0}, {0, 1, 10, 1}, {0, 2, 10, 2}})) << info;
}

TEST_P(DxfWriter, TextsThatLookLikeControlCodesReadBackAsTheyStand)
{
    const IKrtObject layer = Layer("Notes", 0x000000);
    const std::vector<std::string> texts = {"x^2 a^Jb ^", "50%%d %%% 3%", "%%%"};
    for (size_t i = 0; i < texts.size(); ++i)
        Text(texts[i], int32_t(100 * i), 0, 0, 4, layer);
    TDXFWriter writer(*map);
    writer.AddLayer(layer.hObject());
    const std::string file = Path("codes.dxf");
    ASSERT_GT(writer.Write(file), 0) << writer.Error;

    const std::string info = RunTool({"ogrinfo", "-al", "-q", file});
    if (info.rfind("<", 0) != 0)
        EXPECT_NE(info.find("Text (String) = x^2 a^Jb ^\n"), std::string::npos) << info;

    TDXFImportModel model;
    ASSERT_TRUE(model.Activate(file));
    TDXFDrawing drawing;
    std::string error;
    for (const TDXFSegment &s : model.Reader.Segments)
        drawing.Add(BuildDXFObject(s, error));
    ASSERT_TRUE(drawing.Prepare(100, 1, false));
    std::vector<std::string> read;
    for (const TDXFDrawingLayer &l : drawing.Layers)
        for (const TDXFMapItem &item : l.MapItems)
            if (item.Kind == TDXFItem::diText)
                read.push_back(item.Text.Text);
    EXPECT_EQ(read, texts);
}

// Layers whose names read alike in the file (characters DXF does not take,
// a long shared beginning past the 31 characters, a difference of case
// alone) are written as layers of their own, each line on its own layer.
TEST_P(DxfWriter, LayersWhoseNamesReadAlikeStayApart)
{
    const std::string longName(35, 'L');
    const char *names[] = {"Roads & Paths", "Roads / Paths", "Water", "WATER"};
    TDXFWriter writer(*map);
    int32_t x = 0;
    std::vector<std::string> all(std::begin(names), std::end(names));
    all.push_back(longName + "A");
    all.push_back(longName + "B");
    for (const std::string &name : all) {
        const IKrtObject layer = Layer(name, 0x0000FF);
        Poly({{x, 0}, {x + 100, 100}}, true, layer);
        writer.AddLayer(layer.hObject());
        x += 1000;
    }
    const std::string file = Path("alike.dxf");
    ASSERT_GT(writer.Write(file), 0) << writer.Error;
    const std::string info = RunTool({"ogrinfo", "-al", "-q", file});
    std::vector<std::string> layers;
    const std::string key = "Layer (String) = ";
    for (size_t at = info.find(key); at != std::string::npos; at = info.find(key, at + 1)) {
        const size_t from = at + key.size();
        layers.push_back(info.substr(from, info.find('\n', from) - from));
    }
    const std::vector<std::string> expected = {
        "Roads___Paths", "Roads___Paths_2",    "Water",
        "WATER_2",       std::string(31, 'L'), std::string(29, 'L') + "_2"};
    EXPECT_EQ(layers, expected) << info;
    EXPECT_EQ(Geometries(info, "LINESTRING").size(), all.size()) << info;
}

// A drawing where national grids put it, hundreds of kilometres from the
// origin on round metres: every number of the file is a plain decimal, and
// GDAL reads the vertices, the extents and the texts' places as written.
TEST_P(DxfWriter, FarCoordinatesAreWrittenAsPlainDecimals)
{
    const IKrtObject layer = Layer("Far", 0x000000);
    Poly({{50000000, 10000000}, {60000000, 100000000}, {70000000, 120000000}}, true, layer);
    Text("Far text", 60000000, 110000000, 1, 1, layer);
    map->NewSymbol(char(108), 65000000, 100000000, 10, layer);
    TDXFWriter writer(*map);
    writer.AddLayer(layer.hObject());
    const std::string file = Path("far.dxf");
    ASSERT_GT(writer.Write(file), 0) << writer.Error;

    // Each value that follows a coordinate, extent, angle or height code.
    const std::string raw = ReadBytes(file);
    std::istringstream lines(raw);
    int values = 0;
    for (std::string code, value; std::getline(lines, code) && std::getline(lines, value);) {
        const int number = std::stoi(code);
        if (number >= 10 && number <= 59) {
            ++values;
            EXPECT_EQ(value.find_first_not_of("-.0123456789\r"), std::string::npos)
                << "group " << number << ": " << value;
        }
    }
    EXPECT_GT(values, 10);
    EXPECT_NE(raw.find("  9\r\n$EXTMIN\r\n  10\r\n500000\r\n  20\r\n100000\r\n"), std::string::npos);
    EXPECT_NE(raw.find("  9\r\n$EXTMAX\r\n  10\r\n700000\r\n  20\r\n1200000\r\n"), std::string::npos);

    const std::string info = RunTool({"ogrinfo", "-al", "-q", file});
    using V = std::vector<std::vector<double>>;
    EXPECT_EQ(Geometries(info, "LINESTRING"), (V{{500000, 100000, 600000, 1000000, 700000, 1200000}}))
        << info;
    EXPECT_EQ(Geometries(info, "POINT"), (V{{600000, 1100000}, {650000, 1000000}})) << info;
}

// The bar follows the objects one by one (those of other layers count as
// visited too): it shows every whole percent the objects pass, in order,
// and ends at 100.
TEST_P(DxfWriter, ProgressFollowsEveryObject)
{
    const IKrtObject layer = Layer("Lines", 0x000000);
    const IKrtObject other = Layer("Other", 0x000000);
    for (int32_t i = 0; i < 30; ++i)
        Poly({{i * 100, 0}, {i * 100 + 50, 50}}, true, i % 3 == 0 ? other : layer);
    const int32_t objects = map->Control().MapObjects().Count();
    ASSERT_GE(objects, 30);
    // Each visited object's percent, rounded to the nearest (a half to the
    // even one), as the bar shows it when it changes.
    std::vector<int> expected;
    for (int32_t i = 1; i <= objects; ++i) {
        const int percent = int(std::nearbyint(100.0 * i / objects));
        if (expected.empty() || expected.back() != percent)
            expected.push_back(percent);
    }
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(0);
    std::vector<int> shown;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int value) { shown.push_back(value); });
    TDXFWriter writer(*map, &bar);
    writer.AddLayer(layer.hObject());
    ASSERT_GT(writer.Write(Path("progress.dxf")), 0) << writer.Error;
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(bar.value(), 100);
}

TEST_P(DxfWriter, NoLayerNoFileAndAFailedWriteSaysSo)
{
    const IKrtObject layer = Layer("L", 0);
    Poly({{0, 0}, {100, 100}}, true, layer);
    TDXFWriter writer(*map);
    EXPECT_EQ(writer.Write(Path("none.dxf")), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("none.dxf"))));
    writer.AddLayer(layer.hObject());
    writer.AddLayer(0); // empties the list
    EXPECT_EQ(writer.LayerCount(), 0);

    writer.AddLayer(layer.hObject());
    const std::string bad = Path("missing/folder/out.dxf");
    EXPECT_EQ(writer.Write(bad), 0);
    EXPECT_NE(writer.Error.find(bad), std::string::npos) << writer.Error;

    // A name the file cannot take (a folder's) is refused, the folder left.
    const std::string folder = Path("folder.dxf");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    EXPECT_EQ(writer.Write(folder), 0);
    EXPECT_NE(writer.Error.find(folder), std::string::npos) << writer.Error;
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
}

INSTANTIATE_TEST_SUITE_P(Controls, DxfWriter, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
