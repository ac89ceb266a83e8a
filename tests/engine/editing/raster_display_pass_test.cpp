// Rasters in the editing floor's display pass: a layer's rasters are drawn
// with the layer, a missing image as a crossed frame in the layer's colour.
#include "tests/engine/view/raster/raster_fixture.h"

#include "engine/editing/display_pass.h"

namespace {

class RasterDisplayPassTest : public GreenRasterTest {};

TEST_F(RasterDisplayPassTest, TheDrawingLoopDrawsRastersWithTheirLayer)
{
    const OBJHANDLE h = makeRaster(green, "PNG", {10000, 10000, 20000, 20000});
    const OBJHANDLE missing = makeRaster(imagePath("nowhere.png"), "PNG", {25000, 10000, 35000, 20000});
    const HDC dc = GetDC(window);
    EXPECT_EQ(SetOfObjectsDisplay(&rec, dc, layer, 0, nullptr, nullptr, 0, 0), 1);
    ReleaseDC(window, dc);
    EXPECT_TRUE(loaded(h));
    EXPECT_FALSE(loaded(missing));
    const QImage s = surface();
    EXPECT_TRUE(isColour(s.pixel(150, 150), qRgb(0, 200, 0)));
    // The missing one is a frame with its diagonals in the layer's colour.
    EXPECT_EQ(s.pixel(300, 150), s.pixel(250, 150));
    EXPECT_NE(s.pixel(300, 150), s.pixel(280, 150));
}

} // namespace
