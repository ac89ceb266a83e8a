// A document opened in the editor is brought into the shape the editor
// expects: a layer 99 whose name lacks the non-breaking space becomes a user
// layer and a pen-parking layer is made, the internal layers are kept,
// renamed, renumbered or removed by their numbers. The Layers list shows
// the renamed layer, and a save writes the layers so.
#include "tests/editor/scenarios/scenario.h"

#include "editor/main/install_checks.h"
#include "editor/shell/map/tpmap.h"

#include <map>
#include <optional>
#include <utility>

namespace {

constexpr int32_t kRasterInternal = 65536 + 8 * 256 + 1; // named "Raster Layer", renumbered
constexpr int32_t kKeptInternal = 65536 + 18 * 256 + 24; // accepted
constexpr int32_t kLateInternal = 65536 + 18 * 256 + 25; // renumbered
constexpr int32_t kFirstUserLayer = 100;

TEST_F(VelkastScenario, OpeningADocumentSortsItsLayersAsTheEditorExpects)
{
    const QString file = MakeDocument("layers.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {QPoint(0, 0), QPoint(5000, 0), QPoint(5000, 4000)}, false);
        // Layer 99 with an ordinary blank between the words.
        IKrtObject pen = map.GetLayerByNumber(kPenParkingLayer);
        if (!pen)
            pen = map.NewLayer("Pen Parking", kPenParkingLayer);
        const IKrtLayer pl = pen.Layer();
        pl.PutName("Pen Parking");
        pen.PutLayer(pl);
        map.NewLayer("_", 0);
        map.NewLayer("_x", 0);
        map.NewLayer("_Internal", kRasterInternal);
        map.NewLayer("_Kept", kKeptInternal);
        map.NewLayer("_Late", kLateInternal);
        map.NewLayer("Roads two", 0);
    });
    Start({file});
    // The list is built whole: once one layer is listed, all are.
    const ReadOut shown =
        WaitFor("the layers listed", [](const ReadOut &r) { return r.LayerRowAt("Roads two").has_value(); });
    EXPECT_TRUE(shown.LayerRowAt("Raster Layer").has_value()) << shown.Text().toStdString();
    SaveDocument(file);
    Quit();

    // The saved layers by name, with their numbers.
    std::map<std::string, int32_t> layers;
    bool read = false;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &) {
        if (std::exchange(read, true))
            return;
        TMapEnumerator e(map.Control().MapLayers());
        for (IKrtObject o = e.Next(); o; o = e.Next()) {
            const IKrtLayer l = o.Layer();
            layers[l.Name()] = l.Number();
        }
    }));
    ASSERT_TRUE(read);
    const auto number = [&](const std::string &name) -> std::optional<int32_t> {
        const auto it = layers.find(name);
        return it == layers.end() ? std::nullopt : std::optional(it->second);
    };
    EXPECT_EQ(number(kPenParkingName), kPenParkingLayer) << "a pen-parking layer made";
    ASSERT_TRUE(number("Pen Parking").has_value()) << "the old layer 99 kept as a user layer";
    EXPECT_GE(*number("Pen Parking"), kFirstUserLayer);
    EXPECT_LT(*number("Pen Parking"), 65536);
    EXPECT_FALSE(number("_").has_value()) << "the layer named \"_\" removed";
    EXPECT_TRUE(number("_x").has_value());
    EXPECT_FALSE(number("_Internal").has_value());
    ASSERT_TRUE(number("Raster Layer").has_value());
    EXPECT_GE(*number("Raster Layer"), kFirstUserLayer);
    EXPECT_LT(*number("Raster Layer"), 65536);
    EXPECT_EQ(number("_Kept"), kKeptInternal);
    ASSERT_TRUE(number("_Late").has_value());
    EXPECT_LT(*number("_Late"), 65536);
    EXPECT_EQ(number("_Do_Not_Remove"), 130816);
}

} // namespace
