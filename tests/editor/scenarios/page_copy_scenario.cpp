// Copy Page as a person uses it: a document opened, its page copied into a
// new map through the user's own shortcut for the command (the menus the
// program writes at every start do not hold it), the new map saved under a
// name typed into the Save As dialog, and the saved file read back, with the
// source's grid system and its groups inside groups.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/geometry/clip_box.h"
#include "editor/main/main_rules.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/tpmap.h"

#include "platform/registry.h"

#include <QFile>
#include <algorithm>

namespace {

constexpr int kCopyPageTool = 59;

class PageCopy : public VelkastScenario {
protected:
    // The user's shortcut Ctrl+Shift+P for Copy Page, stored where the
    // program keeps shortcuts, with the program's version so that the
    // stored tool-bar settings are kept.
    void StoreCopyPageShortcut()
    {
        StoreShortcuts({{"K350", 31}}); // Copy Page in the tool catalogue
    }
    // Starts the program on the document, copies its page into a new map
    // and saves that under copy.mpd; the path of the saved copy.
    QString CopyPageAndSave(const QString &file)
    {
        StoreCopyPageShortcut();
        Start({file});
        const int64_t before = Current().CommandsDone();
        Key("ctrl+shift+p");
        // The new tab shows before the copy into it begins: the command's end
        // is what tells the copy done.
        WaitFor("the copy in a second tab", [before](const ReadOut &r) {
            return r.CommandsDone() > before && r.LastCommand() == kCopyPageTool && r.TabCount() == 2 &&
                   r.CurrentTab() == 1 && !r.Busy();
        });

        const QString copy = Dir() + "/documents/copy.mpd";
        DialogsExpected = true;
        ChooseMenu("File", "Save As");
        TypeIntoFileDialog("Save MPD File", copy);
        WaitUntil("the copy saved", [&] { return QFile::exists(copy) && Current().Dialogs().empty(); });
        DialogsExpected = false;
        WaitFor("the tab named after the file",
                [](const ReadOut &r) { return r.TabCaption(1).contains("copy"); });
        return copy;
    }
};

TEST_F(PageCopy, CopiesThePageIntoANewMapAndSavesTheClippedContent)
{
    TClipBox box;
    const QString file = MakeDocument("page.mpd", [&box](TPMap &map) {
        map.Control().UnitsSet(1, 3); // centimetres, as the program's templates
        map.Control().UnitsSet(2, 3);
        // An Irish document: the new map, made on the default National
        // Grid, must take the source's grid with its numbers.
        map.SetGridSystem(62);
        map.SetPageScale(2500.0);
        const IKrtPage page = map.GetPage();
        page.PutOriginX(100000);
        page.PutOriginY(200000);
        map.SetPage(page);
        box = map.PrintArea(true);
        const int32_t x0 = box.Min.x, y0 = box.Min.y, w = box.Max.x - x0, h = box.Max.y - y0;
        const IKrtObject roads = map.NewLayer("Roads", 120);
        TPoly half(true);
        for (TPoint p : {TPoint{x0 + w / 2, y0 + h / 4},
                         {x0 + w + w / 2, y0 + h / 4},
                         {x0 + w + w / 2, y0 + h / 2},
                         {x0 + w / 2, y0 + h / 2}})
            half.AddPoint(p);
        map.AddPolyGeometry(half, roads);
        TPoly line(false);
        for (TPoint p : {TPoint{x0 + w / 4, y0 + h * 3 / 4},
                         {x0 + w + 500, y0 + h * 3 / 4},
                         {x0 + w + 500, y0 + h * 2 / 3},
                         {x0 + w / 3, y0 + h * 2 / 3}})
            line.AddPoint(p);
        map.AddPolyGeometry(line, roads);
        // Two arms inside the page joined outside its right edge: the copy
        // holds each arm as a polygon of its own.
        TPoly arms(true);
        for (TPoint p : {TPoint{x0 + w * 7 / 10, y0 + h / 20},
                         {x0 + w * 13 / 10, y0 + h / 20},
                         {x0 + w * 13 / 10, y0 + h / 5},
                         {x0 + w * 7 / 10, y0 + h / 5},
                         {x0 + w * 7 / 10, y0 + h * 3 / 20},
                         {x0 + w * 11 / 10, y0 + h * 3 / 20},
                         {x0 + w * 11 / 10, y0 + h / 10},
                         {x0 + w * 7 / 10, y0 + h / 10}})
            arms.AddPoint(p);
        map.AddPolyGeometry(arms, roads);
        TPoly far(true);
        for (TPoint p : {TPoint{x0 - 5000, y0}, {x0 - 4000, y0}, {x0 - 4000, y0 + 900}})
            far.AddPoint(p);
        map.AddPolyGeometry(far, roads);
        map.SetActiveLayer(roads);
    });
    const QString copy = CopyPageAndSave(file);
    Screenshot("saved");
    const Document saved = ReadDocument(copy);
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.Count(otPolygon), 3)
        << "the half polygon, clipped, and the two arms apart; the far one stays behind";
    EXPECT_EQ(saved.Count(otPolyline), 2) << "the line's two runs inside the page";
    const QRect page(QPoint(box.Min.x, box.Min.y), QPoint(box.Max.x, box.Max.y));
    for (const DocumentObject &o : saved.objects) {
        EXPECT_EQ(o.layer, "Roads");
        for (const QPoint &p : o.points)
            EXPECT_TRUE(page.contains(p)) << p.x() << "," << p.y();
    }
    // Each arm is a rectangle of four corners: no edges along the page's
    // edge joining them.
    int arms = 0;
    for (const DocumentObject &o : saved.objects)
        if (o.type == otPolygon && std::all_of(o.points.begin(), o.points.end(), [&](QPoint p) {
                return p.y() <= box.Min.y + (box.Max.y - box.Min.y) / 5;
            })) {
            ++arms;
            EXPECT_EQ(o.points.size(), 4u) << "an arm of the clipped polygon";
        }
    EXPECT_EQ(arms, 2);
    const auto polygon =
        std::find_if(saved.objects.begin(), saved.objects.end(), [&](const DocumentObject &o) {
            return o.type == otPolygon && std::any_of(o.points.begin(), o.points.end(), [&](QPoint p) {
                       return p.y() > box.Min.y + (box.Max.y - box.Min.y) / 5;
                   });
        });
    ASSERT_NE(polygon, saved.objects.end());
    const int maxX = std::max_element(polygon->points.begin(), polygon->points.end(), [](QPoint a, QPoint b) {
                         return a.x() < b.x();
                     })->x();
    EXPECT_EQ(maxX, box.Max.x) << "clipped at the page's right edge";

    QWidget tab;
    TPMap read(&tab);
    ASSERT_TRUE(read.Open(copy.toStdString()));
    EXPECT_EQ(read.GridSystem(), 62) << "the copy is on the source's grid, Irish Transverse Mercator";
}

// A parcel made of two groups, each grouped with its fields, inside a group
// that holds nothing else: the saved copy holds the same nesting, each group
// with its identifier.
TEST_F(PageCopy, KeepsGroupsInsideGroups)
{
    const QString file = MakeDocument("groups.mpd", [](TPMap &map) {
        map.Control().UnitsSet(1, 3);
        map.Control().UnitsSet(2, 3);
        map.SetPageScale(2500.0);
        const TClipBox box = map.PrintArea(true);
        const int32_t x0 = box.Min.x, y0 = box.Min.y, w = box.Max.x - x0, h = box.Max.y - y0;
        const IKrtObject fields = map.NewLayer("Fields", 120);
        const auto field = [&](int i) {
            TPoly ring(true);
            const int32_t x = x0 + w * (2 * i + 1) / 10, y = y0 + h / 3;
            for (TPoint p : {TPoint{x, y}, {x + w / 20, y}, {x + w / 20, y + h / 20}})
                ring.AddPoint(p);
            return map.AddPolyGeometry(ring, fields);
        };
        const auto group = [&](const std::string &id, std::initializer_list<IKrtObject> members) {
            const IKrtObject g = map.NewGroup();
            for (const IKrtObject &m : members)
                map.AddToGroup(m, g);
            g.PutPrimaryID(id);
            return g;
        };
        group("Holding", {group("North", {field(0), field(1)}), group("South", {field(2)})});
        map.SetActiveLayer(fields);
    });
    const QString copy = CopyPageAndSave(file);
    Screenshot("saved");

    QWidget tab;
    TPMap read(&tab);
    ASSERT_TRUE(read.Open(copy.toStdString()));
    const auto named = [&](const std::string &id) { return read.FindObject(id); };
    const IKrtObject holding = named("Holding");
    ASSERT_TRUE(holding) << "the group of groups is copied with its identifier";
    EXPECT_EQ(holding.Group().Objects().Count(), 2);
    for (const auto &[id, fieldCount] : {std::pair<std::string, int>{"North", 2}, {"South", 1}}) {
        SCOPED_TRACE(id);
        const IKrtObject g = named(id);
        ASSERT_TRUE(g);
        EXPECT_EQ(g.hGroup(), holding.hObject()) << "inside the copied holding";
        EXPECT_EQ(g.Group().Objects().Count(), fieldCount);
    }
}

} // namespace
