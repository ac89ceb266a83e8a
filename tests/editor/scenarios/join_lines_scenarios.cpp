// Join lines (by its shortcut) over a box selection in the middle of the
// view: two lines that meet end to end become one line, in one undo step
// "Join Lines"; two lines there and back between the same two points close
// no ring with an inside, so they stay as they were and no polygon of two
// points is made. Checked from the saved document.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <cstdio>

namespace {

class JoinLines : public VelkastScenario {
protected:
    // Two squares at the corners set the view; the lines lie in the middle.
    static inline const std::vector<QPoint> kThere{{110000, 100000}, {130000, 100000}};
    static inline const std::vector<QPoint> kBack{{130000, 100000}, {110000, 100000}};
    static inline const std::vector<QPoint> kFirst{{110000, 110000}, {120000, 112000}};
    static inline const std::vector<QPoint> kSecond{{120000, 112000}, {130000, 110000}};

    QString LinesDocument()
    {
        // Ctrl+1 runs Join lines, whose button is on no tool bar.
        char name[8];
        std::snprintf(name, sizeof name, "K%03X", 2 * 256 + '1');
        StoreShortcuts({{name, uint32_t(TfrmButtons::IndexOfTool(177))}});
        return MakeDocument("lines.mpd", [](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, {{40000, 60000}, {60000, 60000}, {60000, 70000}, {40000, 70000}}, true);
            AddFigure(map, layer, {{190000, 150000}, {210000, 150000}, {210000, 160000}, {190000, 160000}},
                      true);
            for (const std::vector<QPoint> &line : {kThere, kBack, kFirst, kSecond})
                AddFigure(map, layer, line, false);
        });
    }
};

TEST_F(JoinLines, LinesThereAndBackStayAndLinesEndToEndJoin)
{
    const QString file = LinesDocument();
    Start({file});
    const QRect map = Current().Map();
    Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
         QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
    WaitFor("the four lines selected", [](const ReadOut &r) { return r.Status(1).endsWith("(4)"); });
    Key("ctrl+1");
    // Only the joined line is selected afterwards (a polygon of the two
    // lines there and back would be selected beside it).
    const ReadOut done =
        WaitFor("the join done", [](const ReadOut &r) { return !r.Status(1).endsWith("(4)") && !r.Busy(); });
    EXPECT_TRUE(done.Status(1).endsWith("(1)")) << done.Status(1).toStdString();
    ExpectUndo("Join Lines");
    Screenshot("joined");
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    EXPECT_EQ(saved.Count(otPolygon), 2) << "only the two squares are polygons";
    int there = 0, back = 0, joined = 0;
    for (const DocumentObject &o : saved.objects) {
        if (o.type != otPolyline)
            continue;
        there += o.points == kThere;
        back += o.points == kBack;
        joined += o.points == std::vector<QPoint>{kFirst[0], kFirst[1], kSecond[1]} ||
                  o.points == std::vector<QPoint>{kSecond[1], kFirst[1], kFirst[0]};
    }
    EXPECT_EQ(there, 1);
    EXPECT_EQ(back, 1);
    EXPECT_EQ(joined, 1);
    EXPECT_EQ(saved.Count(otPolyline), 3);
}

} // namespace
