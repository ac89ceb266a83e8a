// The page moved as a person moves it: centred on the view, picked by its
// corner and dragged with the object-move tool. Its outline follows the
// drag, the move is one undo step, and closing asks to save it.
#include "tests/editor/scenarios/scenario.h"

namespace {

class PageMove : public VelkastScenario {};

TEST_F(PageMove, ThePagePickedByItsCornerMovesWithTheDrag)
{
    const QString file = BlankDocument();
    Start({file});
    ClickButton("Move Page centre to view centre");
    ExpectUndo("Fit to Page");
    SaveDocument(file);
    const QRect map = Current().Map().adjusted(2, 2, -16, -16);
    // The page's frame and its printable area are drawn in black.
    const QRgb black = qRgb(0, 0, 0);
    QRect page;
    WaitForScreen("centred", "the page outline", [&](const QImage &shot) {
        page = BoundsOf(shot, black, map);
        return page.width() > 40 && page.height() > 40 && page.left() > map.left() + 100;
    });
    // The page is picked by its handles: its upper right corner.
    const QPoint corner = page.topRight();
    Click(corner);
    WaitFor("the page selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    ChooseTool("Move Object");
    // Along the row: the frame stays in view.
    const QPoint by(-80, 0);
    Drag(corner, corner + by);
    ExpectUndo("Move");
    QRect moved;
    // Selected, the page is drawn in the selection's look.
    WaitForScreen("moved", "the page outline moved", [&](const QImage &shot) {
        moved = BoundsOf(shot, kSelection, map);
        return std::abs(moved.left() - (page.left() + by.x())) <= 2 &&
               std::abs(moved.right() - (page.right() + by.x())) <= 2;
    });
    EXPECT_NEAR(moved.width(), page.width(), 2);
    EXPECT_NEAR(moved.height(), page.height(), 2);
    Screenshot("moved");
    EXPECT_TRUE(Quit()) << "closing asked to save the moved page";
}

} // namespace
