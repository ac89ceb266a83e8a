// A raster resized by its corner as a person does it: the node tool chosen,
// the raster clicked, its north-east corner dragged outwards. The raster
// grows about its south-west corner, which stays where it was, keeping its
// proportions; the Edit menu offers to undo the step, and Undo and Redo
// take the raster back to its old rectangle and forward again, on the
// screen and in the saved document.
#include "tests/editor/scenarios/scenario.h"

#include <QImage>

#include <cmath>

namespace {

// The picture's colour on the screen, and the colour of the selected
// raster's corner marks, drawn inverting over it.
constexpr QRgb kCornerPictureColour = qRgb(230, 170, 30);
constexpr QRgb kCornerMarkColour = qRgb(255 - 230, 255 - 170, 255 - 30);

// The raster, 400 m by 300 m, inside a frame of lines that sets the view
// with room for the raster to grow.
const QRect kCornerRaster(QPoint(60000, 40000), QPoint(100000, 70000));
const QRect kCornerFrame(QPoint(0, 0), QPoint(160000, 110000));

// The control's undo code of a raster resized by a corner: the editor's
// table has no caption of its own for it.
const QString kResizeCaption = "Last Action (226)";

class RasterCorner : public VelkastScenario {
protected:
    // The map window less its edges and scroll bars.
    QRect MapArea() const { return Current().Map().adjusted(2, 2, -16, -16); }
    // Waits until the picture shows on a rectangle that satisfies the
    // condition; that rectangle.
    QRect WaitForPicture(const QString &name, const std::string &what,
                         const std::function<bool(const QRect &)> &condition)
    {
        QRect shown;
        WaitForScreen(name, what, [&](const QImage &shot) {
            shown = BoundsOf(shot, kCornerPictureColour, MapArea());
            return shown.width() > 20 && shown.height() > 20 && condition(shown);
        });
        return shown;
    }
    // The one raster of the saved document.
    static QRect SavedPlace(const QString &file, const std::string &when)
    {
        const std::vector<SavedRaster> saved = SavedRasters(file);
        EXPECT_EQ(saved.size(), 1u) << when;
        return saved.empty() ? QRect() : saved[0].place;
    }
    // The node tool, then the raster shown on `shown` clicked inside:
    // selected, it is drawn with a mark inside each corner, 7 pixels
    // square, one pixel in from the corner's edges; the paint that draws
    // them lets the tool take the corners. The point where the tool takes
    // the north-east corner.
    QPoint TakeNorthEastCorner(const QRect &shown)
    {
        ChooseTool("Drag node to new position");
        Click(shown.center());
        WaitFor("the raster selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
        const QRect northEast(QPoint(shown.center().x(), shown.top() - 4),
                              QPoint(shown.right() + 4, shown.center().y()));
        QRect mark;
        WaitForScreen("selected", "the selected raster's north-east corner mark", [&](const QImage &shot) {
            mark = BoundsOf(shot, kCornerMarkColour, northEast);
            return mark.width() == 7 && mark.height() == 7;
        });
        return QPoint(mark.right() + 2, mark.top() - 1);
    }
    static double Proportions(const QRect &r)
    {
        return double(int64_t(r.right()) - r.left()) / double(int64_t(r.bottom()) - r.top());
    }
};

TEST_F(RasterCorner, ARasterDraggedByItsCornerGrowsAboutTheOppositeCornerAndUndoesAndRedoes)
{
    const QString file = RasterDocument("corner.mpd", PicturePng("corner.png", kCornerPictureColour),
                                        kCornerRaster, kCornerFrame);
    Start({file});
    const QRect shown = WaitForPicture("opened", "the raster shown", [](const QRect &) { return true; });
    const QRect start = SavedPlace(file, "as made");
    ASSERT_EQ(start, kCornerRaster);

    const QPoint corner = TakeNorthEastCorner(shown);
    // The north-east corner dragged 60 pixels right and 45 up, the picture's
    // proportions.
    Drag(corner, corner + QPoint(60, -45));
    ExpectUndo(kResizeCaption);
    SaveDocument(file);
    const QRect resized = SavedPlace(file, "resized");
    EXPECT_EQ(resized.left(), start.left()) << "the west edge stays";
    EXPECT_EQ(resized.top(), start.top()) << "the south edge stays";
    EXPECT_GT(resized.right(), start.right()) << "to the east";
    EXPECT_GT(resized.bottom(), start.bottom()) << "to the north";
    EXPECT_NEAR(Proportions(resized), Proportions(start), 0.01) << "the proportions kept";
    // Grown by the drag: 60 pixels of the map's scale, to a pixel or two.
    const double unitsPerPixel = double(start.right() - start.left()) / double(corner.x() - shown.left());
    EXPECT_NEAR(double(resized.right() - start.right()), 60 * unitsPerPixel, 3 * unitsPerPixel);
    WaitForPicture("resized", "the raster shown larger", [&](const QRect &now) {
        return std::abs(now.width() - (shown.width() + 60)) <= 3 &&
               std::abs(now.bottom() - shown.bottom()) <= 2 && std::abs(now.left() - shown.left()) <= 2;
    });

    // Undo: the old rectangle, on the screen and in the document.
    ChooseMenu("Edit", "Undo " + kResizeCaption);
    WaitForPicture("undone", "the raster shown at its old size", [&](const QRect &now) {
        return std::abs(now.width() - shown.width()) <= 1 && std::abs(now.top() - shown.top()) <= 1;
    });
    SaveDocument(file);
    EXPECT_EQ(SavedPlace(file, "undone"), start);

    // Redo: the rectangle the drag gave.
    ChooseMenu("Edit", "Redo " + kResizeCaption);
    WaitForPicture("redone", "the raster shown larger again",
                   [&](const QRect &now) { return std::abs(now.width() - (shown.width() + 60)) <= 3; });
    SaveDocument(file);
    EXPECT_EQ(SavedPlace(file, "redone"), resized);
}

// The corner pressed a pixel beside its point (up and to the right, off the
// picture): the press lands on the corner all the same, and the drag grows
// the raster as from the corner itself.
TEST_F(RasterCorner, ACornerPressedAPixelOffIsTakenAllTheSame)
{
    const QString file =
        RasterDocument("near.mpd", PicturePng("near.png", kCornerPictureColour), kCornerRaster, kCornerFrame);
    Start({file});
    const QRect shown = WaitForPicture("opened", "the raster shown", [](const QRect &) { return true; });
    const QPoint press = TakeNorthEastCorner(shown) + QPoint(1, -1);
    Drag(press, press + QPoint(60, -45));
    ExpectUndo(kResizeCaption);
    SaveDocument(file);
    const QRect resized = SavedPlace(file, "resized");
    EXPECT_EQ(resized.left(), kCornerRaster.left()) << "the west edge stays";
    EXPECT_EQ(resized.top(), kCornerRaster.top()) << "the south edge stays";
    EXPECT_GT(resized.right(), kCornerRaster.right()) << "to the east";
    EXPECT_NEAR(Proportions(resized), Proportions(kCornerRaster), 0.01) << "the proportions kept";
}

// The corner pressed and let go where it was: nothing resized, so closing
// the program asks nothing about saving and the document stays as it was.
TEST_F(RasterCorner, ACornerClickedWithoutADragLeavesTheMapUnchanged)
{
    const QString file = RasterDocument("still.mpd", PicturePng("still.png", kCornerPictureColour),
                                        kCornerRaster, kCornerFrame);
    Start({file});
    const QRect shown = WaitForPicture("opened", "the raster shown", [](const QRect &) { return true; });
    Click(TakeNorthEastCorner(shown));
    EXPECT_FALSE(Quit()) << "a click on the corner is no change to save";
    EXPECT_EQ(SavedPlace(file, "after the click"), kCornerRaster);
}

// Close in, where a pixel is a fraction of a map unit: the corner pressed,
// carried a pixel aside and let go there lands on the corner's own point,
// so the raster keeps its rectangle, and closing the program asks nothing.
TEST_F(RasterCorner, ACornerLetGoAPixelAsideOnItsOwnPointLeavesTheMapUnchanged)
{
    const QRect raster(QPoint(60, 40), QPoint(100, 70));
    const QString file = RasterDocument("aside.mpd", PicturePng("aside.png", kCornerPictureColour), raster,
                                        QRect(QPoint(0, 0), QPoint(160, 110)));
    Start({file});
    const QRect shown = WaitForPicture("opened", "the raster shown", [](const QRect &) { return true; });
    ASSERT_GT(shown.width(), 4 * raster.width()) << "a map unit spans several pixels";
    const QPoint corner = TakeNorthEastCorner(shown);
    Drag(corner, corner + QPoint(1, 0));
    EXPECT_FALSE(Quit()) << "a corner let go on its own point is no change to save";
    EXPECT_EQ(SavedPlace(file, "after the drag"), raster);
}

} // namespace
