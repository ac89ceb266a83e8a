// The Layers list's actions that reach beyond the list. "Select layer
// objects" from its menu on a layer without objects: the figure chosen
// before is chosen no more, and the status bar says so instead of still
// counting it. In Range Mode a layer dragged onto "Visible at all Scales"
// is saved without scale limits.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/tpmap.h"

#include <optional>

namespace {

TEST_F(VelkastScenario, SelectingTheObjectsOfAnEmptyLayerShowsTheSelectionGone)
{
    const QString file = MakeDocument("two.mpd", [](TPMap &map) {
        AddRoadsLayer(map);
        map.NewLayer("Empty", 0);
    });
    Start({file});
    DrawFigure("Draw a polygon",
               {MapPoint(100, 100), MapPoint(250, 100), MapPoint(250, 250), MapPoint(100, 250)});
    const ReadOut r = Current();
    const std::optional<QPoint> empty = r.LayerRowAt("Empty");
    ASSERT_TRUE(empty.has_value()) << r.Text().toStdString();
    const int64_t shown = r.SelectionsShown();
    Click(*empty, 3);
    WaitFor("the list's menu",
            [](const ReadOut &out) { return out.Item("Select layer objects").has_value(); });
    ClickItem("Select layer objects");
    const ReadOut after = WaitFor("the selection shown gone", [shown](const ReadOut &out) {
        return out.SelectionsShown() > shown && !out.Status(1).endsWith("(1)");
    });
    EXPECT_FALSE(after.Status(1).contains("(")) << after.Status(1).toStdString();
    Quit();
}

TEST_F(VelkastScenario, ALayerDraggedOntoTheAllScalesHeadingKeepsNoLimits)
{
    // Ctrl+3 for Range Mode.
    StoreShortcuts({{"K233", uint32_t(TfrmButtons::IndexOfTool(154))}});
    const QString file = MakeDocument("ranges.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {{1000, 1000}, {5000, 1000}, {5000, 5000}}, true);
        const IKrtObject rail = map.NewLayer("Rail", 0);
        const IKrtLayer l = rail.Layer();
        l.PutVisibleToScale(1.0 / 5000);
        rail.PutLayer(l);
    });
    Start({file});
    Key("ctrl+3");
    const auto rowOf = [](const ReadOut &out, const QString &text) {
        for (const QStringList &row : out.Lines("layerrow"))
            if (row.value(2) == text)
                return row.value(0).toInt();
        return -1;
    };
    const ReadOut ranges = WaitFor("Range Mode", [&](const ReadOut &out) {
        return out.Line("layers").value(0).toInt() == 3 && rowOf(out, "Visible at all Scales") >= 0 &&
               rowOf(out, "Rail") >= 0;
    });
    const std::optional<QPoint> rail = ranges.LayerRowAt("Rail");
    const std::optional<QPoint> heading = ranges.LayerRowAt("Visible at all Scales");
    ASSERT_TRUE(rail && heading) << ranges.Text().toStdString();
    Drag(*rail, *heading);
    WaitFor("Rail under the heading",
            [&](const ReadOut &out) { return rowOf(out, "Rail") > rowOf(out, "Visible at all Scales"); });
    SaveDocument(file);
    double from = -1, to = -1;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &) {
        const IKrtLayer l = map.GetLayerByName("Rail").Layer();
        from = l.VisibleFromScale();
        to = l.VisibleToScale();
    }));
    EXPECT_EQ(from, 0.0);
    EXPECT_EQ(to, 0.0) << "hidden past 1:" << (to > 0 ? 1 / to : 0);
    Quit();
}

} // namespace
