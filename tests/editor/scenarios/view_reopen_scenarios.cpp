// Documents opened again: a document made by another program, with its
// objects well away from the page, shows them all when opened and after View
// All; figures drawn with the mouse, saved, and the document closed and
// opened again, show wholly inside the window after View All.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"

namespace {

class ViewReopen : public VelkastScenario {
protected:
    // Nothing selected: the layer's own colours show.
    void Deselect()
    {
        ClickButton("Deselect tool and objects");
        WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    }

    // Waits until the map window shows the layer's figures wholly inside it
    // in the given proportions, and as the further condition (if any) asks;
    // the screenshot is kept under the name.
    QImage WaitShownWhole(const QString &name, double proportions,
                          const std::function<bool(const QImage &)> &also = {})
    {
        const QRect map = Current().Map();
        return WaitForScreen(name, "every object inside the window", [&](const QImage &image) {
            return ShownWhole(image, map, proportions) && (!also || also(image));
        });
    }
};

// The page of a document made by the control lies about the origin, a few
// hundred units across; these figures lie thousands of units away from it.
TEST_F(ViewReopen, ADocumentMadeElsewhereShowsObjectsAwayFromItsPage)
{
    const QString file = MakeDocument("elsewhere.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, {{1000, 1000}, {5000, 1000}, {5000, 5000}, {1000, 5000}}, true);
        AddFigure(map, layer, {{6000, 1000}, {9000, 3000}, {7000, 8000}}, false);
    });
    const Document written = ReadDocument(file);
    ASSERT_EQ(written.objects.size(), 2u);
    // All objects span 8000 x 7000 units.
    constexpr double kProportions = 8000.0 / 7000.0;

    // Opening shows all objects, each figure where it belongs: the
    // polygon's fill in the left half and the polyline from near the bottom
    // to the top in the right half.
    Start({file});
    const QRect map = Current().Map();
    const auto rightHalfOf = [&map](const QRect &opened) {
        return QRect(opened.center().x() + 8, map.top(), map.right() - opened.center().x(), map.height());
    };
    const auto placed = [&](const QImage &image) {
        const QRect opened = DrawnBounds(image, map), fill = BoundsOf(image, kFill, map);
        return !fill.isEmpty() && fill.right() < opened.center().x() + 3 &&
               fill.height() > opened.height() / 2 &&
               BoundsOf(image, kLine, rightHalfOf(opened)).height() > opened.height() * 3 / 4;
    };
    const QImage shot = WaitShownWhole("opened", kProportions, placed);
    const QRect opened = DrawnBounds(shot, map);
    const QRect fill = BoundsOf(shot, kFill, map);
    ASSERT_FALSE(fill.isEmpty());
    EXPECT_LT(fill.right(), opened.center().x() + 3) << "the polygon lies in the left half";
    EXPECT_GT(fill.height(), opened.height() / 2);
    EXPECT_GT(BoundsOf(shot, kLine, rightHalfOf(opened)).height(), opened.height() * 3 / 4)
        << "the polyline reaches from near the bottom to the top";

    // View All shows the same.
    ChooseMenu("View", "View All");
    const QRect viewAll = DrawnBounds(
        WaitShownWhole("view-all", kProportions,
                       [&](const QImage &image) {
                           return (DrawnBounds(image, map).center() - opened.center()).manhattanLength() <= 8;
                       }),
        map);
    EXPECT_LE((viewAll.center() - opened.center()).manhattanLength(), 8);
}

TEST_F(ViewReopen, ViewAllAfterSaveAndReopenShowsEveryObjectInsideTheWindow)
{
    const QString file = BlankDocument();
    Start({file});
    const double proportions = DrawSpreadFigures();
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_EQ(saved.objects.size(), 2u);
    Quit();

    Start({file});
    Deselect();
    ChooseMenu("View", "View All");
    WaitShownWhole("reopened-view-all", proportions);
    // The document is as it was saved.
    EXPECT_EQ(ReadDocument(file), saved);
}

} // namespace
