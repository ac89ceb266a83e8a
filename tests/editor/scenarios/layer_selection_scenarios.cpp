// "Select layer objects" from the Layers list's menu on a layer without
// objects: the figure chosen before is chosen no more, and the status bar
// says so instead of still counting it.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/tpmap.h"

#include <optional>

namespace {

std::optional<QPoint> RowNameAt(const ReadOut &r, const QString &name)
{
    const QStringList list = r.Line("layers");
    for (const QStringList &line : r.Lines("layerrow"))
        if (line.value(2) == name)
            return QPoint(list.value(1).toInt() + 79, list.value(2).toInt() + line.value(0).toInt() * 15 + 7);
    return std::nullopt;
}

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
    const std::optional<QPoint> empty = RowNameAt(r, "Empty");
    ASSERT_TRUE(empty.has_value()) << r.Text().toStdString();
    const int64_t shown = r.SelectionsShown();
    Click(*empty, 3);
    const ReadOut menu = WaitFor(
        "the list's menu", [](const ReadOut &out) { return out.Item("Select layer objects").has_value(); });
    Click(menu.Item("Select layer objects")->rect.center());
    const ReadOut after = WaitFor("the selection shown gone", [shown](const ReadOut &out) {
        return out.SelectionsShown() > shown && !out.Status(1).endsWith("(1)");
    });
    EXPECT_FALSE(after.Status(1).contains("(")) << after.Status(1).toStdString();
    Quit();
}

} // namespace
