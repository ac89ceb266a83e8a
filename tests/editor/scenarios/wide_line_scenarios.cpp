// A wide line as the map window shows it: roads drawn 12 pixels wide that
// run out and turn exactly back on themselves lie on their own ways there
// and back, so they are no wider at their turns than anywhere else.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/tpmap.h"

#include <algorithm>

namespace {

using WideLines = VelkastScenario;

TEST_F(WideLines, ALineThatTurnsExactlyBackStaysOnItsWay)
{
    constexpr int kWidth = 12;
    const QString file = MakeDocument("reversal.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const int32_t bgr = int32_t(qRed(kLine) | qGreen(kLine) << 8 | qBlue(kLine) << 16);
        map.SetLayerLineStyle(layer, 0, kWidth, bgr, 1);
        // Steep enough that the span across them is a row of pixels, one
        // leaning each way.
        AddFigure(map, layer, {{50000, 10000}, {45000, 90000}, {50000, 10000}}, false);
        AddFigure(map, layer, {{60000, 10000}, {65000, 90000}, {60000, 10000}}, false);
    });
    Start({file});
    const QRect area = Current().Map().adjusted(2, 2, -16, -16);
    QImage last;
    // The picture once it is whole: the line's whole length, and the same
    // in two shots one after the other.
    const QImage screen = WaitForScreen("opened", "the line drawn whole", [&](const QImage &shot) {
        const bool whole = BoundsOf(shot, kLine, area).height() > area.height() / 2 && shot == last;
        last = shot;
        return whole;
    });
    const QRect both = BoundsOf(screen, kLine, area);
    const int middle = both.center().x();
    for (const QRect half : {QRect(QPoint(both.left(), both.top()), QPoint(middle, both.bottom())),
                             QRect(QPoint(middle + 1, both.top()), both.bottomRight())}) {
        int widest = 0;
        for (int y = half.top(); y <= half.bottom(); ++y)
            widest = std::max(widest, CountNear(screen, kLine, QRect(half.left(), y, half.width(), 1)));
        // A row across a line this steep holds its width and a pixel or two.
        EXPECT_LE(widest, kWidth + 3) << "the way back a width beside the way out, x from " << half.left();
        EXPECT_GE(widest, kWidth) << "the line at its width, x from " << half.left();
    }
}

} // namespace
