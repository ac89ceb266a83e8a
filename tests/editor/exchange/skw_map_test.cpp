// The mobile GIS map set writer on a map of the real control, with the
// datastore server registered as the editor registers it; the written map
// sets read back with sqlite3: classes per layer and kind (private and
// unnamed layers left out), symbols and colours, hollow areas, features
// and coordinates per class, text angles, raster tiles, and survey data
// sets made from templates. Templates that cannot be written are refused
// with their reason and write nothing.
#include "exchange_fixture.h"
#include "exchange_map_test.h"

#include "tests/editor/shell/support/message_hook.h"
#include "tests/modules/skw_datastore/store_client.h"
#include "tests/support/comma_locale.h"

#include "editor/exchange/skw_map.h"
#include "editor/exchange/skw_set_writer.h"
#include "editor/shell/map/krt_list.h"

#include "platform/text_codec.h"

#include <QDir>
#include <QImage>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <system_error>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

// The little-endian hex text of int32 pairs, as sqlite3's hex() prints it.
std::string HexPairs(const std::vector<std::pair<int32_t, int32_t>> &points)
{
    std::string hex;
    char b[3];
    for (const auto &[x, y] : points)
        for (const int32_t v : {x, y})
            for (int i = 0; i < 4; ++i) {
                std::snprintf(b, sizeof b, "%02X", unsigned(uint32_t(v) >> (8 * i)) & 0xFFu);
                hex += b;
            }
    return hex;
}

// A raster tile that cannot be copied is told with the system's reason in
// the user's language, as the Windows-1252 text a message box shows: its
// letters, not the bytes of the locale's character set.
TEST(SKWMapRules, ATileNotCopiedIsToldWithTheSystemsReasonInItsLetters)
{
    const GermanLocale german({LC_CTYPE, LC_MESSAGES});
    if (!german.active())
        GTEST_SKIP() << "no German locale";
    // "Invalid argument" has an umlaut in German.
    const QString reason = QString::fromUtf8(std::strerror(EINVAL));
    if (reason.toLatin1() == QByteArray(std::strerror(EINVAL)))
        GTEST_SKIP() << "no German messages";
    const std::string told =
        TSKWMap::TileNotCopiedText("/maps/Caf\u00e9.png", "/store/Skerrow Database/T Rasters",
                                   std::error_code(EINVAL, std::generic_category()));
    const QString expected =
        QString::fromUtf8("The raster \"/maps/Caf\u00e9.png\" cannot be copied to \"/store/Skerrow "
                          "Database/T Rasters\": ") +
        reason;
    EXPECT_EQ(FromWindows1252(told).toStdString(), expected.toStdString());
}

TEST(SKWMapRules, NearestColourClassKeyAndFieldTypes)
{
    struct Colour {
        int32_t bgr;
        int index;
    };
    for (const Colour c :
         {Colour{0x0000FF, 4}, Colour{0x000006, 1}, Colour{0x000008, 1}, Colour{0xFFFFFF, 16},
          Colour{0x00FF00, 8}, Colour{0x808000, 11}, Colour{0x7F7F7F, 3}, Colour{0x0000E0, 4},
          Colour{0x404040, 1}, Colour{0xC0C0C0, 2}})
        EXPECT_EQ(TSKWMap::NearestColour(c.bgr), c.index) << std::hex << c.bgr;
    EXPECT_EQ(TSKWMap::ClassKey(1, 0x10), "000101");
    EXPECT_EQ(TSKWMap::ClassKey(3, 0xABCDE), "ABCDE3");
    EXPECT_EQ(TSKWMap::ClassKey(2, 0x123456), "1234562"); // at least six digits
    EXPECT_EQ(TSKWMap::ClassKey(5, 0), "000005");
    const std::map<int, int32_t> types = {{1, 1}, {2, 2},  {3, 4},  {4, 7}, {5, 5},  {6, 6},
                                          {7, 1}, {8, 13}, {9, 15}, {0, 0}, {10, 0}, {-1, 0}};
    for (const auto &[varType, fieldType] : types)
        EXPECT_EQ(TSKWMap::FieldType(varType), fieldType) << varType;
}

class SKWWriter : public ExchangeMapTest {
protected:
    void SetUp() override
    {
        ExchangeMapTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(RegisterStoreServer(), S_OK);
    }
    IKrtObject Layer(const std::string &name, int32_t colour, int32_t style = 0)
    {
        const IKrtObject l = map->NewLayer(name, map->NextLayerNumber());
        map->SetLayerLineStyle(l, style, 1, colour, 1);
        return l;
    }
    std::string Png(const std::string &sub, const std::string &name, Qt::GlobalColor colour)
    {
        QDir(dir.path()).mkpath(QString::fromStdString(sub));
        const std::string file = Path(sub + "/" + name);
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(colour);
        EXPECT_TRUE(picture.save(QString::fromStdString(file)));
        return file;
    }
    IKrtObject Raster(const std::string &file, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        const IKrtRaster r = IKrtRaster::New();
        r.PutFileName(file);
        const IKrtObject o = map->AddRaster(r);
        EXPECT_TRUE(o);
        if (!o)
            return o;
        const IKrtRaster placed = o.Raster();
        placed.PutOriginX(x);
        placed.PutOriginY(y);
        placed.PutWidth(w);
        placed.PutHeight(h);
        o.PutRaster(placed);
        return o;
    }
    // Writes the map as the set and saves it; the set's file.
    std::string WriteSet(const std::string &name, bool outlineOnly, std::vector<int> *progress = nullptr)
    {
        TSKWLink link(base());
        EXPECT_TRUE(link.HasDataStore()) << link.LastError;
        std::unique_ptr<TSKWMap> set = link.NewSet(name);
        EXPECT_TRUE(set) << link.LastError;
        if (!set)
            return {};
        set->OutlineOnly = outlineOnly;
        if (progress)
            set->OnProgress = [progress](TSKWMap &, int percent) { progress->push_back(percent); };
        EXPECT_TRUE(set->Write(map->Control())) << set->LastError;
        EXPECT_TRUE(set->Save()) << set->LastError;
        EXPECT_FALSE(link.NewSet(name)) << "a second set of one name";
        return base() + "/Skerrow Database/" + name + ".gdb";
    }
    std::string base() const { return dir.path().toStdString(); }
};

TEST_P(SKWWriter, ClassesSymbolsFeaturesAndAngles)
{
    const IKrtObject roads = Layer("Roads", 0x0000FF);
    const IKrtObject parks = Layer("Parks", 0x000006, 1);
    map->SetLayerFill(parks, 0x00FF00, 0, 1);
    const IKrtObject grid = Layer("_Grid ID", 0);
    const IKrtObject unnamed = Layer("Unnamed", 0);
    {
        const IKrtLayer l = unnamed.Layer();
        l.PutName("");
        unnamed.PutLayer(l);
    }
    Poly({{100, 200}, {300, 400}, {-500, 600}}, true, roads);
    Poly({{0, 0}, {1000, 0}, {1000, 1000}, {0, 0}}, false, parks);
    Poly({{7, 7}, {8, 8}}, true, grid);
    Poly({{9, 9}, {10, 10}}, true, unnamed);
    TFontSpec font{"Arial", 10, 0};
    const IKrtObject text = map->NewText("High St", 250, 350, &font, roads);
    {
        const IKrtText t = text.Text();
        t.PutEscapement(455);
        text.PutText(t);
    }
    Poly({{-40, -50}, {60, 70}}, true, roads);

    std::vector<int> progress;
    const std::string db = WriteSet("Farm", false, &progress);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    const auto key = [](int kind, const IKrtObject &l) { return TSKWMap::ClassKey(kind, l.hObject()); };
    EXPECT_EQ(Sqlite(db, "SELECT name, alias, geometry FROM feature_classes ORDER BY name"),
              "Parks - Areas|" + key(2, parks) + "|8\nRoads - Lines|" + key(1, roads) + "|1\nRoads - Texts|" +
                  key(3, roads) + "|4");
    EXPECT_EQ(Sqlite(db, "SELECT name, flag FROM data_sets"), "Backdrop|-1");
    EXPECT_EQ(
        Sqlite(db,
               "SELECT c.name, s.colour, s.pattern, s.fill, s.fill_colour FROM symbols s JOIN scheme_items "
               "i ON i.id = s.item_id JOIN feature_classes c ON c.id = i.class_id ORDER BY c.name"),
        "Parks - Areas|1|2|1|8\nRoads - Lines|4|1||\nRoads - Texts||||");
    // Lines and areas show at both scale levels, texts only at the level 0.
    EXPECT_EQ(
        Sqlite(db,
               "SELECT c.name, group_concat(l.scale, ' ') FROM level_items li JOIN scale_levels l ON l.id "
               "= li.level_id JOIN scheme_items i ON i.id = li.item_id JOIN feature_classes c ON c.id = "
               "i.class_id GROUP BY c.name ORDER BY c.name"),
        "Parks - Areas|2500.0 0.0\nRoads - Lines|2500.0 0.0\nRoads - Texts|0.0");
    EXPECT_EQ(Sqlite(db, "SELECT name, type, setting, setting2 FROM fields ORDER BY position"),
              "Text|1|5|0\nAngle|3|3|0");

    // Features and coordinates per class, as the document holds them.
    std::map<std::string, std::string> expected;
    TMapEnumerator all(map->Control().MapObjects());
    while (const IKrtObject o = all.Next()) {
        const int32_t kind = o.ObjectType();
        if (o.hLayer() != roads.hObject() && o.hLayer() != parks.hObject())
            continue;
        std::vector<std::pair<int32_t, int32_t>> pts;
        if (kind == otText) {
            const IKrtPoint at = o.Text().Position();
            pts = {{at.x(), at.y()}, {at.x(), at.y()}};
        } else {
            const IKrtPoints p = o.Poly().Points();
            for (int32_t i = 0; i < p.Count(); ++i)
                pts.emplace_back(p.Item(i).x(), p.Item(i).y());
        }
        std::string &line = expected[key(kind, roads.hObject() == o.hLayer() ? roads : parks)];
        line += (line.empty() ? "" : ",") +
                std::to_string(kind == otText      ? 1
                               : kind == otPolygon ? 5
                                                   : 2) +
                ":" + HexPairs(pts);
    }
    for (const auto &[alias, features] : expected)
        EXPECT_EQ(
            Sqlite(db, "SELECT group_concat(f.geometry || ':' || hex(f.points), ',') FROM features f JOIN "
                       "feature_classes c ON c.id = f.class_id WHERE c.alias = '" +
                           alias + "' AND f.unit = 3 ORDER BY f.id"),
            features)
            << alias;
    EXPECT_EQ(Sqlite(db, "SELECT count(*) FROM features"), "4");
    EXPECT_EQ(Sqlite(db, "SELECT group_concat(value, '|') FROM feature_values ORDER BY position"),
              "High St|45.0");
    EXPECT_EQ(Sqlite(db, "PRAGMA integrity_check"), "ok");

    // The extent is the map's, in map units of the code 3.
    const IKrtRect r = map->Control().MapObjects().BoundingRectangle();
    EXPECT_EQ(
        Sqlite(db, "SELECT extent_unit, extent_left, extent_top, extent_right, extent_bottom FROM map_set"),
        "3|" + std::to_string(r.left()) + ".0|" + std::to_string(r.top()) + ".0|" +
            std::to_string(r.right()) + ".0|" + std::to_string(r.bottom()) + ".0");

    // Outline only: every area class hollow whatever its layer's fill.
    const std::string hollow = WriteSet("Hollow", true);
    EXPECT_EQ(Sqlite(hollow,
                     "SELECT s.fill, s.fill_colour FROM symbols s JOIN scheme_items i ON i.id = s.item_id "
                     "WHERE i.code = 8"),
              "2|");
}

// The set's file and its tiles' folder are named by the set's letters in
// UTF-8, the file system's spelling.
TEST_P(SKWWriter, RasterTilesGetNamesOfTheirOwn)
{
    const std::string first = Png("a", "tile.png", Qt::red);
    const std::string second = Png("b", "tile.png", Qt::blue);
    const std::string gone = Png("c", "gone.png", Qt::green);
    Raster(first, 100, 200, 50, 60);
    Raster(second, -10, -20, 5, 6);
    Raster(first, 0, 0, 1, 1); // the same file again shares its tile
    Raster(gone, 0, 0, 1, 1);
    std::filesystem::remove(gone);
    Poly({{0, 0}, {1, 1}}, true, Layer("Lines", 0));

    struct Case {
        std::string name;   // Windows-1252
        std::string onDisk; // UTF-8
    };
    for (const Case &c : {Case{"Pics", "Pics"}, Case{"Caf\xE9", "Caf\u00e9"}}) {
        WriteSet(c.name, false);
        const std::string db = base() + "/Skerrow Database/" + c.onDisk + ".gdb";
        EXPECT_EQ(Sqlite(db, "SELECT name, flag FROM data_sets ORDER BY id"), "Backdrop|-1\nRasters|-1");
        EXPECT_EQ(Sqlite(db, "SELECT name, alias, geometry FROM feature_classes WHERE name = 'Rasters'"),
                  "Rasters|Rasters|20");
        EXPECT_EQ(
            Sqlite(db, "SELECT f.geometry, hex(f.points), v.value FROM features f JOIN feature_values v "
                       "ON v.feature_id = f.id ORDER BY f.id"),
            "0|" + HexPairs({{100, 260}, {150, 200}}) + "|tile.png\n0|" + HexPairs({{-10, -14}, {-5, -20}}) +
                "|tile_2.png\n0|" + HexPairs({{0, 1}, {1, 0}}) + "|tile.png");
        const std::string tiles = base() + "/Skerrow Database/" + c.onDisk + " Rasters/";
        EXPECT_EQ(ReadBytes(tiles + "tile.png"), ReadBytes(first)) << c.onDisk;
        EXPECT_EQ(ReadBytes(tiles + "tile_2.png"), ReadBytes(second)) << c.onDisk;
        EXPECT_FALSE(std::filesystem::exists(tiles + "gone.png"));
        EXPECT_EQ(Sqlite(db, "PRAGMA integrity_check"), "ok");
    }
}

// Tiles whose names differ only in the case of a letter, an accented one
// too, are one name to the device's file system: the second gets a name of
// its own, so neither overwrites the other there.
TEST_P(SKWWriter, TileNamesInAnotherCaseGetNamesOfTheirOwn)
{
    struct Case {
        const char *set, *first, *second, *secondCopied; // names in UTF-8
    };
    const Case cases[] = {
        {"Plain", "TILE.png", "tile.png", "tile_2.png"},
        {"Acute", "CAF\u00c9.png", "caf\u00e9.png", "caf\u00e9_2.png"},
        {"Ligature", "\u0152IL.png", "\u0153il.png", "\u0153il_2.png"},
        {"Caron", "\u0160UM.png", "\u0161um.png", "\u0161um_2.png"},
    };
    int folder = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.second);
        const std::string first = Png("f" + std::to_string(++folder), c.first, Qt::red);
        const std::string second = Png("f" + std::to_string(++folder), c.second, Qt::blue);
        Raster(first, 0, 0, 10, 10);
        Raster(second, 20, 0, 10, 10);
        WriteSet(c.set, false);
        const std::string tiles = base() + "/Skerrow Database/" + c.set + " Rasters/";
        EXPECT_EQ(ReadBytes(tiles + c.first), ReadBytes(first));
        EXPECT_EQ(ReadBytes(tiles + c.secondCopied), ReadBytes(second));
        EXPECT_FALSE(std::filesystem::exists(tiles + c.second));
    }
}

// A tile named beyond ASCII is recorded by its letters, as the device copy
// names it, not by the bytes of its name on disk.
TEST_P(SKWWriter, ATileNamedBeyondAsciiIsRecordedByItsLetters)
{
    const std::string tile = Png("d", "Caf\u00e9.png", Qt::red);
    Raster(tile, 0, 0, 10, 10);
    const std::string db = WriteSet("Tiles", false);
    EXPECT_EQ(Sqlite(db, "SELECT v.value FROM features f JOIN feature_values v ON v.feature_id = f.id"),
              "Caf\u00e9.png");
    EXPECT_EQ(ReadBytes(base() + "/Skerrow Database/Tiles Rasters/Caf\u00e9.png"), ReadBytes(tile));
}

// A tile that cannot be copied (a file stands where its folder goes) ends
// the write with the reason: no object is written, what was written before
// stays in the store, and the file in the way is left as it was.
TEST_P(SKWWriter, ATileThatCannotBeCopiedEndsTheWriteWithItsReason)
{
    const std::string tile = Png("a", "tile.png", Qt::red);
    Raster(tile, 0, 0, 10, 10);
    Poly({{0, 0}, {100, 100}}, true, Layer("Hedges", 0));
    const std::string folder = base() + "/Skerrow Database/";
    std::filesystem::create_directories(folder);
    const std::string blocker = folder + "Blocked Rasters";
    {
        std::ofstream out(blocker, std::ios::binary);
        out << "not a folder";
    }

    TSKWLink link(base());
    ASSERT_TRUE(link.HasDataStore()) << link.LastError;
    std::unique_ptr<TSKWMap> set = link.NewSet("Blocked");
    ASSERT_TRUE(set) << link.LastError;
    EXPECT_FALSE(set->Write(map->Control()));
    EXPECT_EQ(
        set->LastError.rfind("The raster \"" + PathToWindows1252(tile) + "\" cannot be copied to \"", 0), 0u)
        << set->LastError;
    EXPECT_NE(set->LastError.find("Blocked Rasters"), std::string::npos) << set->LastError;
    EXPECT_TRUE(set->Save()) << set->LastError;
    const std::string db = folder + "Blocked.gdb";
    EXPECT_EQ(Sqlite(db, "SELECT name FROM data_sets ORDER BY id"), "Backdrop\nRasters");
    EXPECT_EQ(Sqlite(db, "SELECT count(*) FROM features"), "0");
    EXPECT_EQ(ReadBytes(blocker), "not a folder");
    EXPECT_TRUE(std::filesystem::is_regular_file(tile));
}

TEST_P(SKWWriter, WithoutTheServerNoSetIsMade)
{
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(kSKWDataStoreProgId, &clsid), S_OK);
    void *library = dlopen(MAP_MODULES_DIR "/skw_datastore.so", RTLD_NOW | RTLD_NODELETE);
    ASSERT_NE(library, nullptr);
    const auto unregister =
        reinterpret_cast<DllRegisterServerFunction>(dlsym(library, "DllUnregisterServer"));
    ASSERT_EQ(unregister(), S_OK);
    TSKWLink link(base());
    EXPECT_FALSE(link.HasDataStore());
    EXPECT_FALSE(link.NewSet("Farm"));
    EXPECT_FALSE(link.LastError.empty());
    ASSERT_EQ(RegisterStoreServer(), S_OK);
    TSKWLink absent(base() + "/no such folder");
    EXPECT_FALSE(absent.HasDataStore());
    EXPECT_NE(absent.LastError.find("does not exist"), std::string::npos) << absent.LastError;
}

TEST_P(SKWWriter, TheTabsWriterSavesSetsAndSaysWhyATemplateWasLeftOut)
{
    Poly({{0, 0}, {100, 100}}, true, Layer("Hedges", 0));
    const std::string bad =
        Write("[Survey]\nTitle=Bad\n[End]\n[Topic]\nTitle=A\nDependsOn=B\n[End]\n", "bad.txt");
    const std::string good = Write("[Survey]\nTitle=Good\nCapture=1\n[End]\n", "good.txt");
    MessageRecorder messages;
    std::vector<int> progress;
    {
        std::unique_ptr<TSKWSetWriter> writer = NewSKWDataStoreWriter(base());
        ASSERT_TRUE(writer);
        EXPECT_TRUE(writer->WriteMap("Field", *map, true, [&](int p) { progress.push_back(p); }));
        EXPECT_TRUE(writer->WriteSurvey("Field Good", *map, good));
        EXPECT_TRUE(writer->WriteSurvey("Field Bad", *map, bad));
        EXPECT_FALSE(writer->WriteMap("Field", *map, true, {})) << "the name is taken";
    }
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_NE(messages.texts[0].find("depends on \"B\""), std::string::npos) << messages.texts[0];
    EXPECT_NE(messages.texts[1].find("\"Field\" already exists"), std::string::npos) << messages.texts[1];
    EXPECT_FALSE(progress.empty());
    const std::string folder = base() + "/Skerrow Database/";
    EXPECT_EQ(Sqlite(folder + "Field.gdb", "SELECT name FROM feature_classes"), "Hedges - Lines");
    EXPECT_EQ(Sqlite(folder + "Field Good.gdb", "SELECT name, geometry FROM feature_classes"), "Good|1");
    EXPECT_EQ(Sqlite(folder + "Field Bad.gdb", "SELECT count(*) FROM data_sets"), "0");
    // The survey sets carry the map's extent.
    EXPECT_EQ(Sqlite(folder + "Field Bad.gdb", "SELECT extent_unit FROM map_set"), "3");
    EXPECT_EQ(NewSKWDataStoreWriter(base() + "/absent"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Controls, SKWWriter, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
