// A wide line as the map window shows it: roads drawn 12 pixels wide that
// run out and turn exactly back on themselves lie on their own ways there
// and back, so they are no wider at their turns than anywhere else; and a
// layer's rounded or square corners and ends shape its lines' turns and
// ends.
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

// Two layers of 16-pixel lines, each an L: across, then down. One layer has
// rounded corners and ends, the other polygonal corners and square ends.
// Around each L the corners of its bounding box are its start, its turn and
// its end: the square ones reach into them, the rounded ones leave them.
TEST_F(WideLines, CornersAndEndsFollowTheLayersOptions)
{
    constexpr int kWidth = 16;
    constexpr QRgb kSquare = qRgb(0x20, 0x30, 0xC0);
    const QString file = MakeDocument("corners.mpd", [](TPMap &map) {
        const auto bgr = [](QRgb c) { return int32_t(qRed(c) | qGreen(c) << 8 | qBlue(c) << 16); };
        const auto styled = [&](const IKrtObject &layer, QRgb colour, bool rounded) {
            map.SetLayerLineStyle(layer, 0, kWidth, bgr(colour), 1);
            const IKrtLayer l = layer.Layer();
            const IKrtLineStyle s = l.LineStyle();
            s.PutBool("RoundedCorners", rounded);
            s.PutBool("RoundedEndings", rounded);
            l.PutLineStyle(s);
            layer.PutLayer(l);
        };
        const IKrtObject round = AddRoadsLayer(map);
        styled(round, kLine, true);
        AddFigure(map, round, {{10000, 80000}, {40000, 80000}, {40000, 20000}}, false);
        const IKrtObject square = map.NewLayer("Tracks", 101);
        styled(square, kSquare, false);
        AddFigure(map, square, {{60000, 80000}, {90000, 80000}, {90000, 20000}}, false);
        // A thin grey frame around both, so that the view, fitted to the
        // figures' points, leaves room for the lines' ends.
        const IKrtObject frame = map.NewLayer("Frame", 102);
        map.SetLayerLineStyle(frame, 0, 1, bgr(qRgb(0x80, 0x80, 0x80)), 1);
        AddFigure(map, frame, {{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}, {0, 0}}, false);
    });
    Start({file});
    const QRect area = Current().Map().adjusted(2, 2, -16, -16);
    QImage last;
    const QImage screen = WaitForScreen("opened", "both lines drawn whole", [&](const QImage &shot) {
        const bool whole = BoundsOf(shot, kLine, area).height() > area.height() / 3 &&
                           BoundsOf(shot, kSquare, area).height() > area.height() / 3 && shot == last;
        last = shot;
        return whole;
    });
    for (const auto &[colour, rounded] : {std::pair{kLine, true}, std::pair{kSquare, false}}) {
        const QRect box = BoundsOf(screen, colour, area);
        ASSERT_GT(box.width(), 3 * kWidth);
        // The legs at their width: a row across the down leg, a column
        // across the leg across.
        EXPECT_NEAR(CountNear(screen, colour, QRect(box.left(), box.center().y(), box.width(), 1)), kWidth,
                    1);
        EXPECT_NEAR(CountNear(screen, colour, QRect(box.center().x(), box.top(), 1, box.height())), kWidth,
                    1);
        const struct {
            const char *what;
            QPoint at;
        } corners[] = {{"start", box.topLeft()}, {"turn", box.topRight()}, {"end", box.bottomRight()}};
        for (const auto &c : corners) {
            // The 3 by 3 pixels at the box's corner.
            const int inCorner = CountNear(screen, colour, QRect(c.at - QPoint(1, 1), QSize(3, 3)) & box);
            if (rounded)
                EXPECT_EQ(inCorner, 0) << "a rounded " << c.what << " reaches into the box's corner";
            else
                EXPECT_EQ(inCorner, 4) << "a square " << c.what << " leaves the box's corner";
        }
    }
}

} // namespace
