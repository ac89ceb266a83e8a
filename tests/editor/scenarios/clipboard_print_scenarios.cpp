// Copy and Paste as a new user meets them. A copy reaches other
// programs: xclip, in a process of its own, reads the copied polygon's text
// from the display's clipboard, and what another program put there is what
// Paste takes.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

namespace {

constexpr int kCopyTool = 54;  // Ctrl+C
constexpr int kPasteTool = 55; // Ctrl+V

class ClipboardAndPrinting : public VelkastScenario {
protected:
    // Presses the keys and waits until the program has run the tool.
    void KeyCommand(const QString &keys, int tool)
    {
        const int64_t before = Current().CommandsDone();
        Key(keys);
        WaitFor("the command done", [&](const ReadOut &r) {
            return r.CommandsDone() > before && r.LastCommand() == tool && !r.Busy();
        });
    }
    // The points a copied object's text lists after "Points: ".
    static std::vector<QPoint> TextPoints(const QString &text)
    {
        std::vector<QPoint> points;
        const int at = text.indexOf("Points: ", text.indexOf("Number of Points:") + 17);
        if (at < 0)
            return points;
        for (const QString &pair : text.mid(at + 8).split(',')) {
            const QStringList xy = pair.trimmed().split(':');
            if (xy.size() == 2)
                points.emplace_back(xy[0].toInt(), xy[1].toInt());
        }
        return points;
    }
};

TEST_F(ClipboardAndPrinting, CopyReachesOtherProgramsAndPasteTakesTheirText)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polygon", {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400)});
    SaveDocument(file);
    const Document drawn = ReadDocument(file);
    ASSERT_EQ(drawn.Count(otPolygon), 1);

    // Another program's text is on the clipboard; the copy takes its place
    // for every program.
    SetClipboardText("before the copy");
    KeyCommand("ctrl+c", kCopyTool);
    QString copied;
    WaitUntil("the copy on the display's clipboard", [&] {
        copied = QString::fromUtf8(Clipboard("UTF8_STRING"));
        return copied.startsWith("ObjClass:");
    });
    EXPECT_TRUE(copied.startsWith("ObjClass:Polygon;")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("Roads;")) << "its layer: " << copied.toStdString();
    EXPECT_EQ(TextPoints(copied), drawn.objects[0].points) << copied.toStdString();
    EXPECT_TRUE(Clipboard("TARGETS").contains("application/x-map-format-KRT%20Gorm%205.0"))
        << "the map's own format is offered too";

    // Text that another program copied afterwards is what Paste takes: a
    // text object of its first 20 characters, and no second polygon.
    SetClipboardText("Text of another program, longer than twenty");
    KeyCommand("ctrl+v", kPasteTool);
    SaveDocument(file);
    std::vector<std::string> texts;
    int polygons = 0;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
        if (o.ObjectType() == otText && !o.Text().IsDerivedFromID())
            texts.push_back(o.Text().Text());
        polygons += o.ObjectType() == otPolygon;
    }));
    EXPECT_EQ(texts, std::vector<std::string>{"Text of another prog"});
    EXPECT_EQ(polygons, 1) << "the editor's own copy is not pasted over the other program's text";
}

} // namespace
