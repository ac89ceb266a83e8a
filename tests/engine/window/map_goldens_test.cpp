// Golden images of map painting: the fixture map of tests/data/display
// (made by make_fixture_map.py there) drawn by OnDstrPaint into an image
// context and into the window's retained surface. Both must equal each
// other, and the committed "golden_map.png" exactly, except inside the
// texts' rectangles, where fonts may render differently from one machine
// to another: there only the amount of ink is compared.
//
// To rewrite the golden image after an intended change of the drawing, run
// the test with MAP_UPDATE_GOLDENS=1 in the environment and review the new
// PNG before committing it.
#include "tests/engine/window/window_fixture.h"

#include "tests/engine/view/unit_view.h"
#include "tests/support/golden_image.h"

#include "engine/editing/display_pass.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"
#include "engine/view/text/text_object.h"
#include "engine/view/text/window_text.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/editing/window_level/map_painting.h"
#include "engine/editing/window_level/page.h"
#include "platform/dc.h"
#include "platform/window_dc.h"
#include "test_paths.h"

#include <QImage>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int W = 160, H = 120;
const std::string kDataDir = std::string(MAP_TEST_DATA_DIR) + "/display/";

// Turns "rrggbb" into a COLORREF, which keeps red in its low byte: "ff8000" is read as 0xFF8000,
// split into 255, 128 and 0, and becomes 0x000080FF. Only the first six characters are read, so a
// fill with a suffix such as ":h2" can be passed whole.
COLORREF colourOf(const std::string &hex)
{
    const unsigned long v = std::stoul(hex.substr(0, 6), nullptr, 16);
    return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
}

class MapGoldens : public AttachedMapWindowTest {
protected:
    void SetUp() override
    {
        MapLibraryStartup();
        AttachedMapWindowTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the record and the window are used.
        if (HasFatalFailure())
            return;
        SetUnitView(rec, window, W, H);
        loadFixture();
    }

    // Builds the document from a text file with one item per line, the first word giving its kind;
    // a line of another kind is skipped. Order in the file matters: a layer must stand before the
    // objects that name it, because layerOf[] gives handle 0 for an unknown number, and a "select"
    // can only name a polygon or polyline already read.
    void loadFixture()
    {
        std::ifstream in(kDataDir + "fixture_map.txt");
        ASSERT_TRUE(in) << "fixture_map.txt: run make_fixture_map.py in tests/data/display";
        OBJectKernel *k = rec.kernel;
        const OBJHANDLE root = GetRootOBJKern(k, rec.rootObject, CLASS_LAYERS);
        std::map<int, OBJHANDLE> layerOf;
        std::vector<OBJHANDLE> pointSets;
        std::string line;
        while (std::getline(in, line)) {
            // A new stream for each line, so a read that fails at the end of one line does not
            // stop the reading of the next.
            std::istringstream s(line);
            std::string kind;
            s >> kind;
            if (kind == "layer") {
                int number, style, width, options, transparency;
                std::string colour, fill;
                s >> number >> colour >> style >> width >> fill >> options >> transparency;
                const OBJHANDLE l = CreateLayerOBJect(k, root, number, "fixture");
                char *p = OBJectLock(k, l);
                StoreField<COLORREF>(p, offsetof(Layer, lineColor), colourOf(colour));
                StoreField<uint8_t>(p, offsetof(Layer, lineStyle), uint8_t(style));
                StoreField<uint32_t>(p, offsetof(Layer, lineWidth), uint32_t(width));
                // "none" keeps LAYER_NO_FILL and a bare colour leaves the top byte 0. A number
                // after ":h" is stored there plus one, so that 0 still differs from a fill without
                // the suffix: "00ff00:h2" gives 0x0300FF00.
                uint32_t f = LAYER_NO_FILL;
                if (fill != "none") {
                    f = colourOf(fill);
                    if (const auto h = fill.find(":h"); h != std::string::npos)
                        f |= uint32_t(std::stoi(fill.substr(h + 2)) + 1) << 24;
                }
                StoreField<uint32_t>(p, offsetof(Layer, fill), f);
                StoreField<uint16_t>(p, offsetof(Layer, attrMask), uint16_t(0x1F));
                StoreField<uint8_t>(p, offsetof(Layer, lineOptions), uint8_t(options));
                LayerTrnsparencySet(k, l, transparency);
                layerOf[number] = l;
            } else if (kind == "polygon" || kind == "polyline") {
                int layer;
                s >> layer;
                std::vector<MAP_COORDPT> pts;
                int32_t x, y;
                // Reads pairs until the line runs out; a last x without its y is dropped.
                while (s >> x >> y)
                    pts.push_back({x, y});
                const OBJHANDLE h = CreateOBJect(k, kind == "polygon" ? CLASS_POLYGON : CLASS_POLYLINE);
                TransferOBJectData(k, h, pts.data(), uint32_t(pts.size() * sizeof(MAP_COORDPT)), 1);
                char *p = OBJectLock(k, h);
                StoreField<uint32_t>(p, PS_COUNT, uint32_t(pts.size()));
                // Starts inside out, so the first point replaces all four sides. Points (10, 20)
                // and (30, 5) end as {10, 5, 30, 20}.
                _COORDRECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
                for (const MAP_COORDPT &q : pts)
                    r = {std::min(r.x1, q.x), std::min(r.y1, q.y), std::max(r.x2, q.x), std::max(r.y2, q.y)};
                SendOBJectMessage(k, 0, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
                InsertLayerRef(k, h, layerOf[layer]);
                pointSets.push_back(h);
            } else if (kind == "text") {
                int layer, size;
                MAP_COORDPT at{};
                std::string text;
                // The text is read up to the next blank, so the fixture can hold single words
                // only.
                s >> layer >> at.x >> at.y >> size >> text;
                // Must come before the creation, as the call below is given no layer handle.
                LayersActiveLayerSet(k, root, layerOf[layer]);
                OBJHANDLE h = 0;
                map_text_CreateEx(window, &h, text.c_str(), &at, "Liberation Sans", size, 0, RGB(0, 0, 0), 0,
                                  0, TEXT_LOCK_SCREEN, 0, 0, 0);
                ASSERT_NE(h, 0u);
                texts.push_back(h);
            } else if (kind == "select") {
                size_t index;
                s >> index;
                // Counts from 0 over polygons and polylines together, in file order; texts are not
                // counted.
                ASSERT_LT(index, pointSets.size());
                SetSelection(window, &pointSets[index], 1, 1, 0);
            } else if (kind == "page") {
                MAP_COORDPT origin{}, extension{};
                s >> origin.x >> origin.y >> extension.x >> extension.y;
                PageSetOrgExtInWindow(window, &origin, &extension);
            }
        }
    }

    // The texts' window rectangles, a little widened.
    std::vector<QRect> textAreas() const
    {
        std::vector<QRect> out;
        for (const OBJHANDLE t : texts) {
            _COORDRECT b{};
            SendOBJectMessage(rec.kernel, 0, t, 0, GRM_GETBOUNDRECT, 0, LPARAM(&b));
            RECT r{};
            PM_MapToWindowRect(rec.displayView, &b, &r);
            // The mapping may turn the vertical axis over, so the corners are sorted first. A top
            // of 90 and a bottom of 70 give the rows 68 to 92, both included.
            out.push_back(QRect(QPoint(std::min(r.left, r.right) - 2, std::min(r.top, r.bottom) - 2),
                                QPoint(std::max(r.left, r.right) + 2, std::max(r.top, r.bottom) + 2)));
        }
        return out;
    }

    std::vector<OBJHANDLE> texts;
};

TEST_F(MapGoldens, ImageAndSurfaceMatchTheGolden)
{
    const RECT client{0, 0, W, H};
    QImage image(W, H, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the comparisons below also cover those that the paint
    // leaves alone.
    image.fill(0xFFFFFFFFu);
    const HDC dc = CreateImageDC(&image);
    EXPECT_EQ(OnDstrPaint(&rec, dc, &client, 0), 1);
    DeleteDC(dc);

    const HDC surfaceDc = GetDC(window);
    ASSERT_NE(surfaceDc, 0u);
    EXPECT_EQ(OnDstrPaint(&rec, surfaceDc, &client, 0), 1);
    ReleaseDC(window, surfaceDc);
    // QImage takes images of different formats as unequal, so the surface is brought to the
    // image's format before the two are compared.
    const QImage surface = GetWindowSurface(window).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(surface, image) << "the window's surface and an image draw alike";

    // Only the image is held against the file; the surface is covered by the comparison above.
    ExpectGoldenImage(image, kDataDir + "golden_map.png", textAreas(), TextInk::Compared);
    image.save("golden_map_drawn.png"); // beside the test, for a look when it fails
}

} // namespace
