// The node tool with the widest snap radius the settings sheet offers: a press a
// few pixels beside a selected box's corner, where the cursor snaps to the
// corner, drags that corner. Checked from the saved document.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "platform/registry.h"

#include <algorithm>

namespace {

const std::vector<QPoint> kBox = {{60000, 40000}, {100000, 40000}, {100000, 70000}, {60000, 70000}};
const std::vector<QPoint> kFrame = {{0, 0}, {160000, 0}, {160000, 110000}, {0, 110000}, {0, 0}};

class VertexSnap : public VelkastScenario {
protected:
    // The settings value the Selection page of the settings sheet keeps.
    static void StoreSnapRadius(DWORD pixels)
    {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Settings", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, "Sensible Region Radius", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE *>(&pixels), sizeof pixels),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(VertexSnap, APressBesideACornerWithinTheStoredRadiusDragsThatCorner)
{
    StoreSnapRadius(10);
    const QString file = MakeDocument("box.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, kFrame, false);
        AddFigure(map, layer, kBox, true);
    });
    Start({file});
    const QRect map = Current().Map().adjusted(2, 2, -16, -16);
    QRect box;
    WaitForScreen("opened", "the box filled", [&](const QImage &screen) {
        box = BoundsOf(screen, kFill, map);
        return box.width() > 20 && box.height() > 20;
    });
    Drag(box.topLeft() - QPoint(10, 10), box.bottomRight() + QPoint(10, 10));
    WaitFor("the box selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });

    ChooseTool("Drag node to new position");
    // Eight pixels right of and above the fill's north-east corner, which
    // stands inside the box's outline, two pixels at most from the vertex:
    // beyond the vertex search's own 3 pixels, within the 10 stored.
    const QPoint corner(box.right(), box.top());
    const QPoint press = corner + QPoint(8, -8);
    const QPoint moved = corner + QPoint(-30, -25);
    MoveTo(press);
    Press();
    MoveTo(press + QPoint(-15, -10));
    MoveTo(moved);
    Release();
    WaitFor("the corner moved", [](const ReadOut &r) { return !r.Busy(); });
    Screenshot("corner moved");
    SaveDocument(file);

    const Document saved = ReadDocument(file);
    ASSERT_EQ(saved.Count(otPolygon), 1);
    std::vector<QPoint> points;
    for (const DocumentObject &o : saved.objects)
        if (o.type == otPolygon)
            points = o.points;
    // The north-east corner went left and up; the other three stayed.
    int kept = 0, movedCorners = 0;
    for (const QPoint &p : points) {
        if (std::find(kBox.begin(), kBox.end(), p) != kBox.end())
            ++kept;
        else if (p.x() < 100000 && p.y() > 70000)
            ++movedCorners;
    }
    EXPECT_EQ(std::count(points.begin(), points.end(), QPoint(100000, 70000)), 0)
        << "the north-east corner moved";
    EXPECT_GE(kept, 3) << "the other corners stayed";
    EXPECT_GE(movedCorners, 1) << "the corner went where it was dragged";
}

} // namespace
