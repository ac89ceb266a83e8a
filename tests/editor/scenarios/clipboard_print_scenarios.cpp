// Copy, Paste and Print Page as a new user meets them. A copy reaches other
// programs: xclip, in a process of its own, reads the copied polygon's text
// from the display's clipboard, and what another program put there is what
// Paste takes. On a machine without printers (none of the machine's, no
// profile entry) Print Page writes the built-in PDF printer's file in the
// home folder at once, on A4, and a selected polygon is printed in its
// layer's colours, not in the selection's.
#include "tests/editor/scenarios/scenario.h"
#include "tests/support/pdf_tools.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/geometry/clip_box.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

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
    // The clipboard's picture as another program reads it (xclip, as PNG),
    // once it is one of the size the settings give (1000 pixels its longer
    // side); a null image until then.
    QImage CopiedPicture()
    {
        QImage picture;
        WaitUntil("a picture on the display's clipboard", [&] {
            picture = QImage::fromData(Clipboard("image/png"), "PNG");
            return !picture.isNull() && std::max(picture.width(), picture.height()) >= 900;
        });
        return picture;
    }
    // How thick the outline of BlankDocument's layer (3 pixels wide) shows
    // along each side of the picture: the rows or columns near the side that
    // are mostly of its colour. Left, top, right, bottom.
    static std::vector<int> SideWidths(const QImage &picture)
    {
        const int w = picture.width(), h = picture.height(), band = std::max(w, h) / 40;
        const auto column = [&](int x) { return CountNear(picture, kLine, QRect(x, 0, 1, h)) > h / 2; };
        const auto row = [&](int y) { return CountNear(picture, kLine, QRect(0, y, w, 1)) > w / 2; };
        const auto count = [band](const std::function<bool(int)> &line, int from, int step) {
            int n = 0;
            for (int k = 0; k < band; ++k)
                n += line(from + step * k);
            return n;
        };
        return {count(column, 0, 1), count(row, 0, 1), count(column, w - 1, -1), count(row, h - 1, -1)};
    }
};

// "Paste Here ..." chosen, then the polygon tool: the clicks draw the
// polygon and nothing is pasted.
TEST_F(ClipboardAndPrinting, AnotherToolChosenAfterPasteHereTakesTheClicks)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polygon", {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400)});
    KeyCommand("ctrl+c", kCopyTool);
    ChooseMenu("Edit", "Paste Here ...");
    DrawFigure("Draw a polygon", {MapPoint(500, 150), MapPoint(650, 150), MapPoint(650, 300)});
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    EXPECT_EQ(saved.Count(otPolygon), 2) << "the first polygon and the one drawn, nothing pasted";
    Screenshot("polygon-after-paste-here");
}

// Each Paste Here pastes once per click: "Paste Here ..." of the Edit menu
// the editor's own copy, the control's "Paste Here" (on a key the user gave
// it, Ctrl+9) what the clipboard holds, the same copy; never both.
TEST_F(ClipboardAndPrinting, EachPasteHereClickPastesOnce)
{
    constexpr int kControlPasteHere = 209;
    char ctrl9[8];
    std::snprintf(ctrl9, sizeof ctrl9, "K%03X", 2 * 256 + '9');
    StoreShortcuts({{ctrl9, uint32_t(TfrmButtons::IndexOfTool(kControlPasteHere))}});
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polygon", {MapPoint(200, 200), MapPoint(300, 200), MapPoint(300, 300)});
    KeyCommand("ctrl+c", kCopyTool);
    ChooseMenu("Edit", "Paste Here ...");
    Click(MapPoint(500, 200));
    ExpectUndo("Paste Here");
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file).Count(otPolygon), 2) << "one copy for the click";

    KeyCommand("ctrl+9", kControlPasteHere);
    Click(MapPoint(500, 400));
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file).Count(otPolygon), 3) << "one copy for the click";
}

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
    // Read by another program, the map's own format is the document stream
    // in its clipboard form: "O", the words 1, 1, 1, -1, -1, then records
    // to the end record, without the page set-up a file keeps.
    const QByteArray stream = Clipboard("application/x-map-format-KRT%20Gorm%205.0");
    ASSERT_GE(stream.size(), 120 + 12);
    const auto word = [&stream](qsizetype at) {
        int32_t w = 0;
        std::memcpy(&w, stream.constData() + at, 4);
        return w;
    };
    EXPECT_EQ(stream[0], 'O');
    EXPECT_EQ((std::vector<int32_t>{word(4), word(8), word(12), word(16), word(20)}),
              (std::vector<int32_t>{1, 1, 1, -1, -1}));
    std::vector<int32_t> documentTags;
    int objects = 0;
    bool ended = false;
    for (qsizetype at = 120; !ended && at + 12 <= stream.size(); at += 12 + word(at + 4)) {
        const char kind = stream[at];
        ended = kind == 3;
        if (kind == 2)
            documentTags.push_back(word(at + 8));
        objects += kind == 1;
    }
    EXPECT_TRUE(ended) << "the stream ends with its end record";
    EXPECT_EQ(documentTags, (std::vector<int32_t>{4, 1, 2}))
        << "bank, kernel and view records, in that order";
    EXPECT_GT(objects, 1) << "the roots, the layer and the polygon";

    // While the clipboard holds the copy, Paste takes it: a second polygon
    // where the first lies.
    KeyCommand("ctrl+v", kPasteTool);
    ExpectUndo("Paste");

    // Text that another program copied afterwards is what Paste takes: a
    // text object of its first 20 characters, and no third polygon; Undo
    // names the step.
    SetClipboardText("Text of another program, longer than twenty");
    KeyCommand("ctrl+v", kPasteTool);
    ExpectUndo("Paste Text");
    SaveDocument(file);
    std::vector<std::string> texts;
    int polygons = 0;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
        if (o.ObjectType() == otText && !o.Text().IsDerivedFromID())
            texts.push_back(o.Text().Text());
        polygons += o.ObjectType() == otPolygon;
    }));
    EXPECT_EQ(texts, std::vector<std::string>{"Text of another prog"});
    EXPECT_EQ(polygons, 2) << "the editor's own copy once, not again over the other program's text";
}

TEST_F(ClipboardAndPrinting, PrintPageWithoutPrintersWritesAnA4PdfWithTheSelectionInItsOwnColours)
{
    // A machine without printers and a fresh user folder: no profile entry
    // names a printer.
    ExtraEnvironment.insert("MAP_SYSTEM_PRINTERS", "0");
    ASSERT_TRUE(QDir().mkpath(Dir() + "/home"));
    const QString pdf = Dir() + "/home/map.pdf";
    const QString file = MakeDocument("page.mpd", [](TPMap &map) {
        map.Control().UnitsSet(1, 3);
        map.Control().UnitsSet(2, 3);
        map.SetPageScale(1250.0);
        const IKrtPage page = map.GetPage();
        page.PutOriginX(0);
        page.PutOriginY(0);
        map.SetPage(page);
        const IKrtObject roads = AddRoadsLayer(map);
        const TClipBox box = map.PrintArea(true);
        const int32_t w = box.Max.x - box.Min.x, h = box.Max.y - box.Min.y;
        AddFigure(map, roads,
                  {QPoint(box.Min.x + w / 4, box.Min.y + h / 4),
                   QPoint(box.Min.x + 3 * w / 4, box.Min.y + h / 4),
                   QPoint(box.Min.x + 3 * w / 4, box.Min.y + 3 * h / 4),
                   QPoint(box.Min.x + w / 4, box.Min.y + 3 * h / 4)},
                  true);
    });
    Start({file});
    const QRect map = Current().Map();
    QRect shown;
    WaitForScreen("drawn", "the polygon", [&](const QImage &shot) {
        shown = BoundsOf(shot, kFill, map);
        return shown.width() > 40 && shown.height() > 40;
    });
    Click(shown.center());
    WaitFor("the polygon selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    // Opened, the view shows the document's objects whole: the polygon fills
    // the window, and the selection's outline lies on its edge, just outside
    // the filled pixels.
    const QRect edge = shown.adjusted(-4, -4, 4, 4);
    WaitForScreen("selected", "the polygon in the selection's look",
                  [&](const QImage &shot) { return CountNear(shot, kSelection, edge) > 100; });

    PrintWith([this] { ClickButton("Print current page"); }, pdf);

    const PdfInfo info = ReadPdfInfo(pdf);
    ASSERT_TRUE(info.ok) << "pdfinfo reads the file";
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.width, 595.3, 2.0) << "A4";
    EXPECT_NEAR(info.height, 841.9, 2.0) << "portrait";

    // At 72 dots per inch: a point per pixel.
    const QImage printed = RenderPdfPage(pdf, 1, 72);
    ASSERT_FALSE(printed.isNull());
    printed.save(QString(SCENARIO_SCREENS) + "/ClipboardAndPrinting.PrintPage-printed.png");
    // The polygon covers the middle half of the printable area (inside the
    // dark grey outline) each way, filled with its layer's colour; nothing
    // on the sheet has the selection's.
    const QRect outline = BoundsOf(printed, qRgb(64, 64, 64), printed.rect(), 40);
    ASSERT_FALSE(outline.isEmpty()) << "the outline of the printable area";
    const QRect fill = BoundsOf(printed, kFill, printed.rect());
    ASSERT_FALSE(fill.isEmpty()) << "the polygon in its own fill";
    EXPECT_NEAR(fill.center().x(), outline.center().x(), 3);
    EXPECT_NEAR(fill.center().y(), outline.center().y(), 3);
    EXPECT_NEAR(fill.width(), outline.width() / 2, 3);
    EXPECT_NEAR(fill.height(), outline.height() / 2, 3);
    EXPECT_GT(CountNear(printed, kFill, fill), fill.width() * fill.height() * 9 / 10);
    EXPECT_EQ(CountNear(printed, kSelection, printed.rect()), 0) << "no selection colour on paper";
}

TEST_F(ClipboardAndPrinting, TheCopiedPictureShowsTheOutlinesAtItsEdgesWhole)
{
    const QString file = BlankDocument();
    Start({file});
    ChooseTool("Draw a rectangle");
    for (QPoint p : {MapPoint(200, 200), MapPoint(500, 200), MapPoint(500, 400)})
        Click(p);
    WaitFor("the rectangle selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    const std::vector<int> whole{3, 3, 3, 3};

    // Copy: the picture of the selection is the rectangle, its four sides
    // near the picture's four edges, each drawn whole, as wide as its
    // layer's lines.
    KeyCommand("ctrl+c", kCopyTool);
    const QImage selection = CopiedPicture();
    selection.save(QString(SCENARIO_SCREENS) + "/ClipboardAndPrinting.copied-selection.png");
    EXPECT_EQ(SideWidths(selection), whole) << "left, top, right, bottom";

    // Copy All: the whole map, whose only object is the rectangle, the same.
    SetClipboardText("before Copy All");
    ChooseMenu("Edit", "Copy All");
    const QImage map = CopiedPicture();
    map.save(QString(SCENARIO_SCREENS) + "/ClipboardAndPrinting.copied-map.png");
    EXPECT_EQ(SideWidths(map), whole) << "left, top, right, bottom";
}

// Another program asks for the copied picture only after the selection
// changed, or after Cut took the rectangle out of the map: the picture is
// still the rectangle that was copied, its outline whole at its edges.
TEST_F(ClipboardAndPrinting, TheCopiedPictureIsWhatWasCopiedWhateverIsSelectedNow)
{
    const QString file = BlankDocument();
    Start({file});
    const auto drawRectangle = [&](QPoint a, QPoint b, QPoint c) {
        const int64_t shown = Current().SelectionsShown();
        ChooseTool("Draw a rectangle");
        for (QPoint p : {a, b, c})
            Click(p);
        WaitFor("the rectangle selected", [shown](const ReadOut &r) {
            return r.SelectionsShown() > shown && r.Status(1).endsWith("(1)");
        });
    };
    const std::vector<int> whole{3, 3, 3, 3};

    drawRectangle(MapPoint(200, 200), MapPoint(500, 200), MapPoint(500, 400));
    KeyCommand("ctrl+c", kCopyTool);
    Deselect();
    const QImage copied = CopiedPicture();
    copied.save(QString(SCENARIO_SCREENS) + "/ClipboardAndPrinting.copied-then-deselected.png");
    EXPECT_EQ(SideWidths(copied), whole) << "left, top, right, bottom";

    SetClipboardText("before the cut");
    drawRectangle(MapPoint(560, 100), MapPoint(700, 100), MapPoint(700, 250));
    ChooseMenu("Edit", "Cut");
    ExpectUndo("Cut");
    const QImage cut = CopiedPicture();
    cut.save(QString(SCENARIO_SCREENS) + "/ClipboardAndPrinting.cut.png");
    EXPECT_EQ(SideWidths(cut), whole) << "left, top, right, bottom";
}

// Another program left an empty text on the clipboard: Paste says there is
// no text and makes no text object.
TEST_F(ClipboardAndPrinting, PasteOfAnEmptyTextIsRefused)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polygon", {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400)});
    SetClipboardText("");
    DialogsExpected = true;
    Key("ctrl+v");
    WaitForDialog("Clipboard was changed. There is no text!");
    AnswerDialog("OK");
    WaitFor("the box closed", [](const ReadOut &r) { return r.Dialogs().empty() && !r.Busy(); });
    DialogsExpected = false;
    SaveDocument(file);
    int texts = 0, polygons = 0;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
        texts += o.ObjectType() == otText;
        polygons += o.ObjectType() == otPolygon;
    }));
    EXPECT_EQ(texts, 0);
    EXPECT_EQ(polygons, 1);
}

// A copy whose step was undone, then a new figure drawn: the history the
// copy would be rendered from is gone, so the clipboard is emptied for
// every program, and Paste says there is nothing of the map's to paste.
TEST_F(ClipboardAndPrinting, AFigureDrawnAfterTheCopiedStepWasUndoneEmptiesTheClipboard)
{
    const QString file = BlankDocument();
    Start({file});
    static const QByteArray kNative = "application/x-map-format-KRT%20Gorm%205.0";
    DrawFigure("Draw a polygon", {MapPoint(100, 100), MapPoint(250, 100), MapPoint(250, 250)});
    DrawFigure("Draw a polygon", {MapPoint(300, 100), MapPoint(450, 100), MapPoint(450, 250)});
    KeyCommand("ctrl+c", kCopyTool);
    WaitUntil("the copy on the display's clipboard", [&] { return Clipboard("TARGETS").contains(kNative); });
    ChooseMenu("Edit", "Undo");
    DrawFigure("Draw a polygon", {MapPoint(500, 300), MapPoint(650, 300), MapPoint(650, 450)});
    WaitUntil("the clipboard emptied", [&] { return !Clipboard("TARGETS").contains(kNative); });
    EXPECT_FALSE(QString::fromUtf8(Clipboard("UTF8_STRING")).startsWith("ObjClass:"));
    DialogsExpected = true;
    Key("ctrl+v");
    WaitForDialog("There are no any GORM Objects in clipboard!");
    AnswerDialog("OK");
    WaitFor("the box closed", [](const ReadOut &r) { return r.Dialogs().empty() && !r.Busy(); });
    DialogsExpected = false;
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.Count(otPolygon), 2) << "the first figure and the last one, nothing pasted";
}

// The outer of two nested groups chosen as a whole and cut: the map keeps
// nothing of it, yet another program reads the group from the clipboard;
// Undo brings both groups back as they were, and Paste adds the same
// nesting once more, each group with its identifier in a unique form.
TEST_F(ClipboardAndPrinting, ACutOfNestedGroupsIsReadWholeAndUndoneOrPastedWithItsNesting)
{
    const QString file = MakeDocument("nested.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const IKrtObject plot = AddFigure(
            map, layer, {{100000, 100000}, {200000, 100000}, {200000, 200000}, {100000, 200000}}, true);
        plot.PutPrimaryID("PLOT");
        const IKrtObject yard =
            AddFigure(map, layer, {{220000, 100000}, {260000, 100000}, {260000, 140000}}, true);
        yard.PutPrimaryID("YARD");
        const IKrtObject inner = map.NewGroup();
        inner.PutPrimaryID("INNER");
        map.AddToGroup(plot, inner);
        const IKrtObject outer = map.NewGroup();
        outer.PutPrimaryID("OUTER");
        map.AddToGroup(inner, outer);
        map.AddToGroup(yard, outer);
    });
    // Each named group by its identifier and its members' identifiers, in
    // order.
    const auto nesting = [](const QString &saved) {
        std::vector<std::string> groups;
        EXPECT_TRUE(ForEachObject(saved, [&](TPMap &, const IKrtObject &o) {
            // (The page's own group has no identifier.)
            // (The page's own group has no identifier.)
            if (o.ObjectType() != otGroup || o.PrimaryID().empty())
                return;
            std::string line = o.PrimaryID() + ":";
            TMapEnumerator inside(o.Group().Objects());
            for (IKrtObject m = inside.Next(); m; m = inside.Next())
                line += " " + m.PrimaryID();
            groups.push_back(line);
        }));
        std::sort(groups.begin(), groups.end());
        return groups;
    };
    const std::vector<std::string> before = nesting(file);
    ASSERT_EQ(before, (std::vector<std::string>{"INNER: PLOT", "OUTER: INNER YARD"}));
    Start({file});
    Click(Current().Map().center());
    WaitFor("the outer group chosen", [](const ReadOut &r) { return r.Status(2).startsWith("OUTER :"); });

    ChooseMenu("Edit", "Cut");
    ExpectUndo("Cut");
    QString copied;
    WaitUntil("the group on the display's clipboard", [&] {
        copied = QString::fromUtf8(Clipboard("UTF8_STRING"));
        return copied.startsWith("ObjClass:");
    });
    EXPECT_TRUE(copied.startsWith("ObjClass:Group;Id:OUTER:;")) << copied.toStdString();
    EXPECT_TRUE(copied.endsWith("Group:Id:INNER:;Id:YARD:;")) << copied.toStdString();
    SaveDocument(file);
    EXPECT_TRUE(nesting(file).empty()) << "the cut groups left the map";
    EXPECT_EQ(ReadDocument(file).Count(otPolygon), 0);

    ChooseMenu("Edit", "Undo Cut");
    SaveDocument(file);
    EXPECT_EQ(nesting(file), before) << "Undo brings the nesting back";

    KeyCommand("ctrl+v", kPasteTool);
    SaveDocument(file);
    // The copy's identifiers are the map's already: the pasted ones take a
    // unique form.
    EXPECT_EQ(nesting(file), (std::vector<std::string>{"INNER/1: PLOT/1", "INNER: PLOT",
                                                       "OUTER/1: INNER/1 YARD/1", "OUTER: INNER YARD"}))
        << "the pasted copy keeps its nesting and its identifiers";
    EXPECT_EQ(ReadDocument(file).Count(otPolygon), 4);
}

} // namespace
