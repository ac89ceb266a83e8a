// A grid presentation in a picture of the map larger than the window: the
// image export draws every cell, not only those within the window's size.
#include "tests/engine/presentation/grid/grid_fixture.h"

#include "engine/window/image_export/map_image_render.h"
#include "platform/gdi_objects.h"

namespace {

TEST_F(GridPresTest, AnExportedPictureShowsTheWholeGrid)
{
    ClipboardContent clip;
    ASSERT_NE(madeGridShowingAll(), 0u);
    const QImage screen = paint();
    // The window's map, 160 x 120 units, on a picture three times as wide.
    const MAP_COORDRECT rect{0, 0, W, H};
    const HBITMAP bitmap = RenderMapRectToBitmap(window, &rect, 3 * W, 1);
    ASSERT_NE(bitmap, 0u);
    const QImage picture = GetBitmapImage(bitmap);
    DeleteObject(bitmap);
    ASSERT_EQ(picture.width(), 3 * W);
    // Every cell's centre shows its class colour, as on the screen; the
    // picture's pixel three times as far from its upper left corner.
    int compared = 0;
    for (int y = 15; y < 70; y += 10)
        for (int x = 15; x < 150; x += 10) {
            const QPoint s = at(x, y);
            const QRgb shown = screen.pixel(s);
            if (shown == 0xFFFFFFFFu || shown == 0xFF000000u)
                continue; // an outline, not a cell
            EXPECT_EQ(picture.pixel(3 * s.x() + 1, 3 * s.y() + 1), shown) << "the cell at " << x << "," << y;
            ++compared;
        }
    EXPECT_GT(compared, 60);
}

} // namespace
