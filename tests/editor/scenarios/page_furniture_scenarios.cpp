// Page furniture as a person adds it: a title box from the shipped
// templates in the page's south-east corner (and a template name that the
// library cannot keep, refused), a box moved to another corner and saved as
// a template, a legend of two layers (and its layer removed in the layer
// list, then undone), spot markers placed by clicks, a parallel of a drawn
// line and a red-lining of a drawn polygon (and an inner buffer that makes
// nothing, which leaves the document as saved), each from its tab. Each is
// checked in the saved document and seen drawn in a screenshot.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

class PageFurniture : public VelkastScenario {
protected:
    // Clicks the button and waits until the condition shows what it did.
    void ClickAndWait(const QString &hint, const std::string &what,
                      const std::function<bool(const ReadOut &)> &condition)
    {
        ClickButton(hint);
        WaitFor(what, condition);
    }
    // A document in centimetres, as the editor keeps its documents, at
    // 1:1250, with BlankDocument's layer and whatever build adds.
    QString CentimetreDocument(const QString &name,
                               const std::function<void(TPMap &, const IKrtObject &)> &build = {})
    {
        return MakeDocument(name, [&build](TPMap &map) {
            map.Control().UnitsSet(1, kUnitCentimetre);
            map.Control().UnitsSet(2, kUnitCentimetre);
            map.SetPageScale(1250);
            const IKrtObject roads = AddRoadsLayer(map);
            if (build)
                build(map, roads);
        });
    }
    static constexpr int32_t kUnitCentimetre = 3;

    static constexpr QRgb kParks = qRgb(0x20, 0x60, 0xE0);
    static constexpr QRgb kPaths = qRgb(0xE0, 0x80, 0x10);
    static int32_t Bgr(QRgb c) { return int32_t(qRed(c) | qGreen(c) << 8 | qBlue(c) << 16); }
    // Roads, Parks' areas in their fill and Paths' lines in theirs, all far
    // off the page's lower left.
    QString ThreeLayerDocument(const QString &name)
    {
        return CentimetreDocument(name, [](TPMap &map, const IKrtObject &roads) {
            AddFigure(map, roads, {{0, 0}, {20000, 0}, {20000, 15000}}, false);
            const IKrtObject parks = map.NewLayer("Parks", 101);
            map.SetLayerFill(parks, uint32_t(Bgr(kParks)), 0, 1);
            AddFigure(map, parks, {{5000, 5000}, {9000, 5000}, {9000, 9000}, {5000, 9000}}, true);
            const IKrtObject paths = map.NewLayer("Paths", 102);
            map.SetLayerLineStyle(paths, 0, 3, Bgr(kPaths), 1);
            AddFigure(map, paths, {{1000, 12000}, {15000, 12000}}, false);
        });
    }
    // The Parks and Paths legend drawn from the Legend tab; the tab's
    // Remove button.
    QRect DrawParksAndPathsLegend()
    {
        ChooseLegendLayers(2); // Parks and Paths, after Roads
        ClickAndWait("Draw Legend block", "the legend drawn",
                     [](const ReadOut &r) { return r.Button("Remove Legend from map")->enabled; });
        return Current().Button("Remove Legend from map")->rect;
    }

    // The Parallels tab opened with the selection drawn from, and the
    // spacing typed.
    void OpenParallelsWithSpacing(const QString &spacing)
    {
        ClickButton("Draw parallel lines and buffers");
        const ReadOut tab = WaitFor("the Parallels tab", [](const ReadOut &r) {
            const auto draw = r.Button("Draw line parallel to selection");
            return draw && draw->enabled;
        });
        // The spacing edit lies half-way across the tab, 96 pixels down its
        // first box; the buttons 16 pixels below it; the red-lining button
        // runs from 8 pixels inside the tab's left edge to 8 inside its
        // right one (editor/tools/parallels_tool.cpp).
        const QRect draw = tab.Button("Draw line parallel to selection")->rect;
        const QRect lining = tab.Button("Highlight selected shape")->rect;
        const int tabLeft = draw.left() - 8, tabTop = draw.top() - 134 - 4;
        const int width = lining.left() + lining.width() + 8 - tabLeft;
        Click(QPoint(tabLeft + width / 2 + 24, tabTop + 4 + 96 + 11));
        Key("ctrl+a");
        Type(spacing);
    }

    // A click on the first row of the Title Box tab's template list, placed
    // from the tab's Remove button.
    void ClickFirstTemplate(const QRect &remove)
    {
        Click(QPoint(remove.center().x(), remove.top() - 8 - 136 + 10));
    }
    // From the template list back to the page scale box before it.
    void FocusPageScale(const QRect &remove)
    {
        ClickFirstTemplate(remove);
        Key("shift+Tab");
        WaitFor("the page scale box focused",
                [](const ReadOut &r) { return r.Line("focus").value(0) == "QComboBox"; });
    }
    // The scale typed over the focused box's text, and Enter.
    void EnterPageScale(const QString &scale)
    {
        Key("ctrl+a");
        Type(scale);
        Key("Return");
    }

    // The objects of a saved document on the layer of that name.
    static std::vector<DocumentObject> OnLayer(const Document &d, const QString &layer)
    {
        std::vector<DocumentObject> found;
        std::copy_if(d.objects.begin(), d.objects.end(), std::back_inserter(found),
                     [&layer](const DocumentObject &o) { return o.layer == layer; });
        return found;
    }
    static int Count(const std::vector<DocumentObject> &objects, int type)
    {
        return int(std::count_if(objects.begin(), objects.end(),
                                 [type](const DocumentObject &o) { return o.type == type; }));
    }
};

TEST_F(PageFurniture, DrawsATitleBoxFromTheShippedTemplatesInTheSouthEastCorner)
{
    const QString file = CentimetreDocument("blank.mpd");
    Start({file});
    const ReadOut tab = DrawFirstTitleBoxTemplate();
    const QRect remove = tab.Button("Remove Title Box template from list")->rect;
    // The box is zoomed to: its logo shows.
    const QRect map = Current().Map();
    WaitForScreen("title-box", "the title box's logo",
                  [&](const QImage &shot) { return CountNear(shot, qRgb(20, 80, 200), map) > 20; });
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    EXPECT_EQ(Count(OnLayer(saved, "Title Box"), otPolygon), 1);
    EXPECT_GE(Count(OnLayer(saved, "Title Text"), otText), 4);
    EXPECT_EQ(Count(OnLayer(saved, "Title Logo"), otRaster), 1);
    EXPECT_GE(Count(OnLayer(saved, "_Title Footer"), otPolyline), 3) << "the footer line and the bar";
    // In the page's south-east corner, inside its margins.
    QWidget host;
    TPMap doc(&host);
    ASSERT_TRUE(doc.Open(file.toStdString()));
    const IKrtPage page = doc.GetPage();
    const IKrtObject box = doc.FindObject("_TBoxBox");
    ASSERT_TRUE(box);
    const IKrtRect r = box.BoundingRectangle();
    const double s = page.Scale();
    EXPECT_NEAR(std::max(r.left(), r.right()),
                page.OriginX() + page.Width() - std::nearbyint(page.MarginRight() * s / 100), 1);
    EXPECT_NEAR(std::min(r.top(), r.bottom()), page.OriginY() + std::nearbyint(page.MarginBottom() * s / 100),
                1);

    // A page scale typed into the tab: the page grows about its centre and
    // the box keeps its size in its corner; one Undo takes it all back.
    FocusPageScale(remove);
    EnterPageScale("2500");
    SaveDocument(file);
    {
        TPMap scaled(&host);
        ASSERT_TRUE(scaled.Open(file.toStdString()));
        EXPECT_NEAR(scaled.GetPageScale(), 2500, 0.5);
        const IKrtPage p = scaled.GetPage();
        const IKrtObject moved = scaled.FindObject("_TBoxBox");
        ASSERT_TRUE(moved);
        const IKrtRect m = moved.BoundingRectangle();
        EXPECT_EQ(std::abs(m.right() - m.left()), std::abs(r.right() - r.left())) << "the box keeps its size";
        EXPECT_NEAR(std::max(m.left(), m.right()),
                    p.OriginX() + p.Width() - std::nearbyint(p.MarginRight() * p.Scale() / 100), 1);
    }
    ExpectUndo("Title Box");
    ChooseMenu("Edit", "Undo Title Box");
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file), saved) << "the box back where it was";
    struct Sheet {
        bool portrait;
        int32_t x, y, width, height, left, top, right, bottom;
        bool operator==(const Sheet &) const = default;
    };
    const auto sheetOf = [](const IKrtPage &p) {
        return Sheet{p.IsPortrait(), p.OriginX(),   p.OriginY(),     p.Width(),       p.Height(),
                     p.MarginLeft(), p.MarginTop(), p.MarginRight(), p.MarginBottom()};
    };
    Sheet before{};
    {
        TPMap undone(&host);
        ASSERT_TRUE(undone.Open(file.toStdString()));
        EXPECT_EQ(undone.GetPageScale(), s) << "and the page with it";
        before = sheetOf(undone.GetPage());
    }

    // The page turned on the tab: the box goes to the turned page's corner
    // in the same step, and one Undo from the Edit menu turns the page
    // back, sheet and all.
    const QString other = before.portrait ? "Landscape" : "Portrait";
    const std::optional<ReadOut::Control> turn = Current().PushButton(other);
    ASSERT_TRUE(turn) << "the tab's " << other.toStdString() << " button";
    const int64_t releases = Current().Releases();
    Click(turn->rect.center());
    WaitFor("the click taken", [releases](const ReadOut &r) { return r.Releases() > releases; });
    SaveDocument(file);
    {
        TPMap turned(&host);
        ASSERT_TRUE(turned.Open(file.toStdString()));
        const IKrtPage p = turned.GetPage();
        EXPECT_EQ(p.IsPortrait(), !before.portrait) << "the page turned";
        EXPECT_EQ(p.Width() > p.Height(), before.portrait) << "the sheet lies the other way";
        const IKrtObject moved = turned.FindObject("_TBoxBox");
        ASSERT_TRUE(moved);
        const IKrtRect m = moved.BoundingRectangle();
        EXPECT_NEAR(std::max(m.left(), m.right()),
                    p.OriginX() + p.Width() - std::nearbyint(p.MarginRight() * p.Scale() / 100), 1);
        EXPECT_NEAR(std::min(m.top(), m.bottom()),
                    p.OriginY() + std::nearbyint(p.MarginBottom() * p.Scale() / 100), 1);
    }
    ExpectUndo("Title Box");
    ChooseMenu("Edit", "Undo Title Box");
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file), saved) << "the box back where it was";
    TPMap back(&host);
    ASSERT_TRUE(back.Open(file.toStdString()));
    EXPECT_EQ(sheetOf(back.GetPage()), before) << "the page turned back with its margins";
    EXPECT_EQ(back.GetPageScale(), s);
}

// The user's library holds a template without a size: drawn after a box
// was removed it draws nothing, says so and leaves the removal the step
// that Undo takes back.
TEST_F(PageFurniture, ATemplateWithoutASizeLeavesTheRemovalToUndo)
{
    const QString file = CentimetreDocument("nosize.mpd");
    const QString folder = Dir() + "/folders/data/" + QString::fromUtf8(kEditorFolderTail);
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile f(folder + "/Titles.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Title = A\r\nSize = 400|200|0|0\r\nLine=0|100|400|100\r\n \r\n"
                "Title = B\r\nLine=0|0|400|400\r\n \r\n");
    }
    Start({file});
    DrawFirstTitleBoxTemplate();
    // The Remove button by its whole hint: the Delete Template button's
    // hint begins with the same words.
    const auto boxRemover = [](const ReadOut &r) -> std::optional<std::pair<QRect, bool>> {
        for (const QStringList &line : r.Lines("button"))
            if (line.value(1) == "Remove Title Box")
                return std::pair{QRect(line.value(2).toInt(), line.value(3).toInt(), line.value(4).toInt(),
                                       line.value(5).toInt()),
                                 line.value(6) == "1"};
        return std::nullopt;
    };
    const std::optional<std::pair<QRect, bool>> remover = boxRemover(Current());
    ASSERT_TRUE(remover && remover->second);
    Click(remover->first.center());
    WaitFor("the box removed", [&boxRemover](const ReadOut &r) { return !boxRemover(r)->second; });
    ExpectUndo("Title Box Removal");
    SaveDocument(file);
    const QByteArray removed = FileBytes(file);

    // The second template, one row down from the first.
    const QRect remove = Current().Button("Remove Title Box template from list")->rect;
    ClickFirstTemplate(remove);
    Key("Down");
    DialogsExpected = true;
    ClickButton("Draw Title Box at bottom right page corner");
    WaitForDialog("The Title Box template \"B\" has no size that can be drawn.");
    AnswerDialog("OK");
    WaitFor("the box left undrawn", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    ExpectUndo("Title Box Removal");
    SaveDocument(file);
    EXPECT_EQ(SavedDifference(FileBytes(file), removed), "");
}

// A page scale typed on the tab that reads as a number but that the page
// does not take (its page would reach past the map's coordinates) is told,
// and the document is left as saved: nothing to undo, nothing to save.
TEST_F(PageFurniture, APageScaleThePageRefusesIsToldAndChangesNothing)
{
    const QString file = CentimetreDocument("refused-scale.mpd");
    Start({file});
    const ReadOut tab = DrawFirstTitleBoxTemplate();
    const QRect remove = tab.Button("Remove Title Box template from list")->rect;
    SaveDocument(file);
    const QByteArray saved = FileBytes(file);
    FocusPageScale(remove);
    DialogsExpected = true;
    EnterPageScale("1000000000");
    WaitForDialog("Page Scale value is not a valid number.");
    AnswerDialog("OK");
    WaitFor("the message gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_FALSE(Quit()) << "closing asked to save: the refused scale changed the document";
    EXPECT_EQ(FileBytes(file), saved);
}

// Deleting a template is asked, and answered No: the box keeps the corner
// its button chose, so a page scale typed afterwards leaves it in the
// south-east corner rather than sending it to the north-east.
TEST_F(PageFurniture, ABoxKeepsItsCornerAfterATemplateDeletionIsDeclined)
{
    const QString file = CentimetreDocument("declined.mpd");
    Start({file});
    const ReadOut tab = DrawFirstTitleBoxTemplate();
    const QRect remove = tab.Button("Remove Title Box template from list")->rect;
    DialogsExpected = true;
    ClickButton("Remove Title Box template from list");
    WaitForDialog("from the Template Library?");
    AnswerDialog("No");
    WaitFor("the question gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    FocusPageScale(remove);
    EnterPageScale("2500");
    SaveDocument(file);
    QWidget host;
    TPMap doc(&host);
    ASSERT_TRUE(doc.Open(file.toStdString()));
    EXPECT_NEAR(doc.GetPageScale(), 2500, 0.5);
    const IKrtPage p = doc.GetPage();
    const IKrtObject box = doc.FindObject("_TBoxBox");
    ASSERT_TRUE(box);
    const IKrtRect m = box.BoundingRectangle();
    EXPECT_NEAR(std::max(m.left(), m.right()),
                p.OriginX() + p.Width() - std::nearbyint(p.MarginRight() * p.Scale() / 100), 1);
    EXPECT_NEAR(std::min(m.top(), m.bottom()),
                p.OriginY() + std::nearbyint(p.MarginBottom() * p.Scale() / 100), 1)
        << "the box stays at the page's foot";
}

// A template name typed with a "|", which the library would read back as
// another name, is refused with a message; the library and the document
// stay as they were.
TEST_F(PageFurniture, ATemplateNameWithABarIsRefusedAndTheLibraryKept)
{
    const QString file = CentimetreDocument("bar.mpd");
    const QString folder = Dir() + "/folders/data/" + QString::fromUtf8(kEditorFolderTail);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString library = folder + "/Titles.txt";
    {
        QFile f(library);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Title = A\r\nSize = 400|200|0|0\r\nLine=0|100|400|100\r\n \r\n");
    }
    Start({file});
    DrawFirstTitleBoxTemplate();
    SaveDocument(file);
    const QByteArray saved = FileBytes(file);
    const QByteArray kept = FileBytes(library);
    DialogsExpected = true;
    ClickButton("Save current Title Box as a template");
    WaitForDialog("Template Name :");
    WaitFor("the name in focus", [](const ReadOut &r) { return r.FocusText() == "Untitled"; });
    Key("ctrl+a");
    Type("Site|A4");
    WaitFor("the name typed", [](const ReadOut &r) { return r.FocusText() == "Site|A4"; });
    Key("Return");
    WaitForDialog("The Template name \"Site|A4\" cannot hold \"|\".");
    AnswerDialog("OK");
    WaitFor("the message gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_EQ(FileBytes(library), kept) << "the library is left as it was";
    EXPECT_FALSE(Quit()) << "closing asked to save: the box was given the refused name";
    EXPECT_EQ(FileBytes(file), saved);
}

// A box drawn in the south-east corner goes to the north-west one with the
// Draw NW button, still one box; saved as a template it joins the library
// with the lines it was drawn from (the previous library kept as
// Titles.old), and the same name in other letters is refused, the library
// left as it was.
TEST_F(PageFurniture, ACornerButtonMovesTheBoxThatIsThenSavedAsATemplateOnce)
{
    const QString file = CentimetreDocument("corner.mpd");
    const QString folder = Dir() + "/folders/data/" + QString::fromUtf8(kEditorFolderTail);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString library = folder + "/Titles.txt";
    const QByteArray lines = "Size = 400|200|0|0\r\nLine=0|100|400|100\r\nFont=Arial|10|0\r\n"
                             "Text=Plan|200|150|4|$000000\r\n \r\n";
    const QByteArray kept = "Title = A\r\n" + lines;
    {
        QFile f(library);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kept);
    }
    Start({file});
    DrawFirstTitleBoxTemplate();
    // The tab's buttons act on their release; the save after it comes later.
    const int64_t releases = ClickButton("Draw Title Box at top left page corner").Releases();
    WaitFor("the click taken", [releases](const ReadOut &r) { return r.Releases() > releases; });
    SaveDocument(file);
    EXPECT_EQ(Count(OnLayer(ReadDocument(file), "Title Box"), otPolygon), 1) << "moved, not drawn again";
    QWidget host;
    {
        TPMap doc(&host);
        ASSERT_TRUE(doc.Open(file.toStdString()));
        const IKrtPage p = doc.GetPage();
        const IKrtObject box = doc.FindObject("_TBoxBox");
        ASSERT_TRUE(box);
        const IKrtRect m = box.BoundingRectangle();
        EXPECT_NEAR(std::min(m.left(), m.right()),
                    p.OriginX() + std::nearbyint(p.MarginLeft() * p.Scale() / 100), 1);
        EXPECT_NEAR(std::max(m.top(), m.bottom()),
                    p.OriginY() + p.Height() - std::nearbyint(p.MarginTop() * p.Scale() / 100), 1);
        EXPECT_EQ(std::abs(m.right() - m.left()), 5000) << "400 tenths of a millimetre at 1:1250";
    }

    // Saved under a new name: the library gains the box's own lines.
    const auto saveAs = [this](const QString &name) {
        DialogsExpected = true;
        ClickButton("Save current Title Box as a template");
        WaitForDialog("Template Name :");
        WaitFor("the name in focus", [](const ReadOut &r) { return r.FocusText() == "Untitled"; });
        Key("ctrl+a");
        Type(name);
        WaitFor("the name typed", [&name](const ReadOut &r) { return r.FocusText() == name; });
        Key("Return");
    };
    saveAs("Site plan");
    const QByteArray grown = kept + "Title = Site plan\r\n" + lines;
    WaitFor("the library written", [&](const ReadOut &r) {
        return r.Dialogs().empty() && QFileInfo::exists(folder + "/Titles.old") &&
               FileBytes(library) == grown;
    });
    DialogsExpected = false;
    EXPECT_EQ(FileBytes(folder + "/Titles.old"), kept) << "the previous library";
    SaveDocument(file);
    {
        TPMap doc(&host);
        ASSERT_TRUE(doc.Open(file.toStdString()));
        const IKrtObject box = doc.FindObject("_TBoxBox");
        ASSERT_TRUE(box);
        EXPECT_EQ(box.SecondaryID(), "Site plan") << "the box names its template";
    }

    // The same name again, in capitals: refused, nothing written.
    saveAs("SITE PLAN");
    WaitForDialog("The Template name \"SITE PLAN\" has already been used.");
    AnswerDialog("OK");
    WaitFor("the message gone", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    EXPECT_EQ(FileBytes(library), grown);
    EXPECT_EQ(FileBytes(folder + "/Titles.old"), kept);
}

TEST_F(PageFurniture, DrawsALegendOfTwoLayersInThePagesLowerLeftCorner)
{
    const QString file = ThreeLayerDocument("three layers.mpd");
    Start({file});
    DrawParksAndPathsLegend();
    SaveDocument(file);
    ClickButton("Zoom to show whole page");
    const QRect map = Current().Map();
    const QRect lowerLeft(map.left(), map.center().y(), map.width() / 2, map.height() / 2);
    WaitForScreen("legend", "both keys of the legend in the page's lower left", [&](const QImage &shot) {
        // Parks' fill key and Paths' line key; both layers' own objects lie
        // far off the page.
        return CountNear(shot, kParks, lowerLeft) > 10 && CountNear(shot, kPaths, lowerLeft) > 5;
    });
    const Document saved = ReadDocument(file);
    EXPECT_EQ(Count(OnLayer(saved, "Legend"), otPolygon), 1);
    EXPECT_EQ(Count(OnLayer(saved, "_LgndLabels"), otText), 2);
    EXPECT_EQ(Count(OnLayer(saved, "_Lgnd2"), otPolygon), 1) << "Parks' fill key first";
    EXPECT_EQ(Count(OnLayer(saved, "_Lgnd3"), otPolyline), 1) << "then Paths' line key";
}

// The width control's wider half pressed before any legend is drawn: the
// legend then drawn is two units wider than the twenty of its two columns,
// where it came out at the narrowest width of six.
TEST_F(PageFurniture, ALegendWidenedBeforeItIsDrawnIsWiderThanItsColumnsWidth)
{
    const QString file = ThreeLayerDocument("widened.mpd");
    Start({file});
    ChooseLegendLayers(2); // Parks and Paths, after Roads
    const ReadOut tab = Current();
    // The tab's edges from its panel's two buttons, (width - 24) / 2 wide,
    // 8 pixels in from either side, 528 pixels down the tab; the width
    // control 36 x 20, 64 pixels in from the right edge of the format box,
    // which lies 396 pixels down the tab; its right half widens
    // (editor/tools/legend_tool.cpp).
    const QRect remove = tab.Button("Remove Legend from map")->rect;
    const QRect draw = tab.Button("Draw Legend block")->rect;
    const int tabLeft = remove.left() - 8, tabTop = remove.top() - 12 - 528;
    const int tabWidth = draw.left() + draw.width() + 8 - tabLeft;
    const int64_t presses = tab.Presses();
    Click(QPoint(tabLeft + tabWidth - 64 + 27, tabTop + 396 + 24 + 10));
    WaitFor("the width control's click taken",
            [presses](const ReadOut &r) { return r.Releases() > presses; });
    ClickAndWait("Draw Legend block", "the legend drawn",
                 [](const ReadOut &r) { return r.Button("Remove Legend from map")->enabled; });
    SaveDocument(file);

    QWidget host;
    TPMap doc(&host);
    ASSERT_TRUE(doc.Open(file.toStdString()));
    ASSERT_EQ(doc.PageASize(), 4) << "an A4 page: the size factor is 0.275 cm";
    const double s = doc.GetPage().Scale(), f = 0.275;
    const IKrtObject legend = doc.FindObject("_LgndBox");
    ASSERT_TRUE(legend);
    const IKrtRect l = legend.BoundingRectangle();
    EXPECT_EQ(std::abs(l.right() - l.left()), std::nearbyint(22 * f * s));
}

// The "Legend" layer removed in the layer list (right-click, Remove Layer,
// Yes) takes the key and label layers with it; one Undo gives the whole
// legend back, every layer with its objects, as the saved document shows.
TEST_F(PageFurniture, ALegendLayerRemovedInTheLayerListComesBackWholeWithOneUndo)
{
    const QString file = ThreeLayerDocument("legend removed.mpd");
    Start({file});
    const QRect removeButton = DrawParksAndPathsLegend();
    SaveDocument(file);
    const Document drawn = ReadDocument(file);
    EXPECT_EQ(Count(OnLayer(drawn, "Legend"), otPolygon), 1);
    EXPECT_EQ(Count(OnLayer(drawn, "_LgndLabels"), otText), 2);
    EXPECT_EQ(Count(OnLayer(drawn, "_Lgnd2"), otPolygon), 1);
    EXPECT_EQ(Count(OnLayer(drawn, "_Lgnd3"), otPolyline), 1);

    // The Layers tab's header is left of the Legend tab's, above the tab's
    // top, which lies 528 + 12 pixels above the Remove button's top
    // (editor/tools/legend_tool.cpp).
    Click(QPoint(removeButton.left() - 8 + 20, removeButton.top() - 12 - 528 - 12));
    const auto rowOf = [](const ReadOut &r, const QString &name) {
        for (const QStringList &row : r.Lines("layerrow"))
            if (row.value(2) == name)
                return row.value(0).toInt();
        return -1;
    };
    const ReadOut listed =
        WaitFor("the Legend row", [&rowOf](const ReadOut &r) { return rowOf(r, "Legend") >= 0; });
    // A row's name, right of its glyph and swatch; rows 15 pixels high.
    const QStringList area = listed.Line("layers");
    const QPoint name(area.value(1).toInt() + 54 + 25,
                      area.value(2).toInt() + rowOf(listed, "Legend") * 15 + 7);
    Click(name, 3);
    WaitFor("the list's menu", [](const ReadOut &r) { return r.Item("Remove Layer").has_value(); });
    DialogsExpected = true;
    ClickItem("Remove Layer");
    WaitForDialog("The layer and all its contents will be removed.");
    AnswerDialog("Yes");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    WaitFor("the Legend row gone", [&rowOf](const ReadOut &r) { return rowOf(r, "Legend") < 0; });
    ExpectUndo("Layer Removal");
    SaveDocument(file);
    const Document removed = ReadDocument(file);
    for (const QString &layer : {"Legend", "_LgndLabels", "_Lgnd2", "_Lgnd3"})
        EXPECT_TRUE(OnLayer(removed, layer).empty()) << layer.toStdString();

    Key("ctrl+z");
    ExpectRedo("Layer Removal");
    SaveDocument(file);
    const Document undone = ReadDocument(file);
    for (const QString &layer : {"Legend", "_LgndLabels", "_Lgnd2", "_Lgnd3"})
        EXPECT_EQ(OnLayer(undone, layer), OnLayer(drawn, layer)) << layer.toStdString();
    EXPECT_EQ(undone, drawn) << "the document as it was with its legend";
    Screenshot("legend back");
}

// The legend goes to the page's lower-left corner inside its margins
// whatever else the page carries: with the A4 site plan's title box in the
// lower right of an A4 portrait page, the box reaches past the legend's
// right side, and the legend is drawn over the box's footer panels. The
// title box stays as it was.
TEST_F(PageFurniture, ALegendDrawnWithATitleBoxKeepsThePagesLowerLeftCorner)
{
    constexpr QRgb kParks = qRgb(0x20, 0x60, 0xE0);
    const auto bgr = [](QRgb c) { return int32_t(qRed(c) | qGreen(c) << 8 | qBlue(c) << 16); };
    const QString file = CentimetreDocument("titled.mpd", [&bgr](TPMap &map, const IKrtObject &roads) {
        AddFigure(map, roads, {{0, 0}, {20000, 0}, {20000, 15000}}, false);
        const IKrtObject parks = map.NewLayer("Parks", 101);
        map.SetLayerFill(parks, uint32_t(bgr(kParks)), 0, 1);
        AddFigure(map, parks, {{5000, 5000}, {9000, 5000}, {9000, 9000}, {5000, 9000}}, true);
    });
    Start({file});
    DrawFirstTitleBoxTemplate();
    SaveDocument(file);
    const Document titled = ReadDocument(file);
    ChooseLegendLayers(1); // Parks, after Roads
    ClickAndWait("Draw Legend block", "the legend drawn",
                 [](const ReadOut &r) { return r.Button("Remove Legend from map")->enabled; });
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    for (const QString &layer : {"Title Box", "Title Text", "Title Lines", "Title Logo", "_Title Footer"})
        EXPECT_EQ(OnLayer(saved, layer), OnLayer(titled, layer)) << layer.toStdString();

    QWidget host;
    TPMap doc(&host);
    ASSERT_TRUE(doc.Open(file.toStdString()));
    const IKrtPage page = doc.GetPage();
    ASSERT_TRUE(page.IsPortrait());
    const IKrtObject legend = doc.FindObject("_LgndBox");
    const IKrtObject box = doc.FindObject("_TBoxBox");
    ASSERT_TRUE(legend && box);
    // A4: the size factor f is 0.275 cm; the legend is 20 f wide, its corner
    // f inside the margins.
    const double s = page.Scale(), f = 0.275;
    const IKrtRect l = legend.BoundingRectangle(), b = box.BoundingRectangle();
    EXPECT_EQ(std::min(l.left(), l.right()),
              page.OriginX() + std::nearbyint((page.MarginLeft() / 100.0 + f) * s));
    EXPECT_EQ(std::min(l.top(), l.bottom()),
              page.OriginY() + std::nearbyint((page.MarginBottom() / 100.0 + f) * s));
    EXPECT_EQ(std::abs(l.right() - l.left()), std::nearbyint(20 * f * s));
    EXPECT_GT(std::max(l.left(), l.right()), std::min(b.left(), b.right())) << "the two meet";
}

TEST_F(PageFurniture, PlacesSpotMarkersByClicks)
{
    const QString file = CentimetreDocument("blank.mpd");
    Start({file});
    ClickButton("Manage spot markers");
    WaitFor("the Markers tab",
            [](const ReadOut &r) { return r.Button("Click map to draw markers").has_value(); });
    ClickButton("Click map to draw markers");
    WaitFor("the draw button down",
            [](const ReadOut &r) { return r.Button("Click map to draw markers")->checked; });
    for (const QPoint &p : {MapPoint(250, 200), MapPoint(400, 300)}) {
        const int64_t presses = Current().Presses();
        Click(p);
        WaitFor("the click taken", [presses](const ReadOut &r) { return r.Releases() > presses; });
    }
    Click(MapPoint(500, 400), 3);
    WaitFor("the draw button up",
            [](const ReadOut &r) { return !r.Button("Click map to draw markers")->checked; });
    const QRect map = Current().Map();
    WaitForScreen("markers", "both markers", [&](const QImage &shot) {
        return CountNear(shot, kLine, QRect(MapPoint(230, 180), QSize(40, 40))) > 5 &&
               CountNear(shot, kLine, QRect(MapPoint(380, 280), QSize(40, 40))) > 5 && !map.isEmpty();
    });
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    EXPECT_EQ(saved.Count(otText), 2);
    EXPECT_EQ(saved.Count(otPolyline), 0) << "the clicks started no line";
}

// A marker size of more points than a text keeps at the page's scale (1000
// km on the blank document's page) is told, the size box takes the focus and
// nothing is placed: closing asks nothing, the file is as saved.
TEST_F(PageFurniture, AMarkerSizePastTheLargestTextIsToldAndPlacesNothing)
{
    const QString file = CentimetreDocument("huge-marker.mpd");
    Start({file});
    SaveDocument(file);
    const QByteArray saved = FileBytes(file);
    ClickButton("Manage spot markers");
    const ReadOut tab = WaitFor("the Markers tab", [](const ReadOut &r) {
        return r.Button("Click map to draw markers").has_value();
    });
    // The size box stands right-aligned with the draw button, 8 pixels above
    // it (editor/tools/markers_tool.cpp).
    const QRect draw = tab.Button("Click map to draw markers")->rect;
    Click(QPoint(draw.right() - 30, draw.top() - 8 - 10));
    WaitFor("the size box focused", [](const ReadOut &r) { return r.Line("focus").value(0) == "QComboBox"; });
    Key("ctrl+a");
    Type("1000000");
    ClickButton("Click map to draw markers");
    WaitFor("the draw button down",
            [](const ReadOut &r) { return r.Button("Click map to draw markers")->checked; });
    DialogsExpected = true;
    Click(MapPoint(250, 200));
    WaitForDialog("\"1000000\" is too large a marker size for the page's scale.");
    AnswerDialog("OK");
    WaitFor("the message gone and the size box focused",
            [](const ReadOut &r) { return r.Dialogs().empty() && r.Line("focus").value(0) == "QComboBox"; });
    DialogsExpected = false;
    Click(MapPoint(500, 400), 3);
    WaitFor("the draw button up",
            [](const ReadOut &r) { return !r.Button("Click map to draw markers")->checked; });
    EXPECT_FALSE(Quit()) << "closing asked to save: the refused marker changed the document";
    EXPECT_EQ(FileBytes(file), saved);
}

// A marker placed, its placing undone and another placed: the Marker Types
// list still shows the kind the first one made. Increase size makes the
// marker that stands one size larger, not one step off a default size.
TEST_F(PageFurniture, AKindWhoseFirstMarkerIsUndoneResizesTheOneLeft)
{
    const QString file = CentimetreDocument("marker-kind.mpd");
    Start({file});
    ClickButton("Manage spot markers");
    WaitFor("the Markers tab",
            [](const ReadOut &r) { return r.Button("Click map to draw markers").has_value(); });
    const auto place = [this](const QPoint &at) {
        ClickButton("Click map to draw markers");
        WaitFor("the draw button down",
                [](const ReadOut &r) { return r.Button("Click map to draw markers")->checked; });
        const int64_t releases = Current().Releases();
        Click(at);
        WaitFor("the click taken", [releases](const ReadOut &r) { return r.Releases() > releases; });
        Click(MapPoint(500, 400), 3);
        WaitFor("the draw button up",
                [](const ReadOut &r) { return !r.Button("Click map to draw markers")->checked; });
        ExpectUndo("Marker");
    };
    place(MapPoint(250, 200));
    ChooseMenu("Edit", "Undo Marker");
    ExpectRedo("Marker");
    place(MapPoint(400, 300));
    SaveDocument(file);
    const Document placed = ReadDocument(file);
    ASSERT_EQ(placed.Count(otText), 1);

    // The kinds list ends 12 pixels above the resize buttons and is 176
    // pixels high (editor/tools/markers_tool.cpp): its first line.
    const QRect bigger = Current().Button("Increase symbol size")->rect;
    Click(QPoint(bigger.left() - 40, bigger.top() - 12 - 176 + 8));
    WaitFor("the kind chosen", [](const ReadOut &r) { return r.Button("Increase symbol size")->enabled; });
    ClickButton("Increase symbol size");
    SaveDocument(file);
    const Document resized = ReadDocument(file);
    ASSERT_EQ(resized.Count(otText), 1);
    const auto text = [](const Document &d) {
        return *std::find_if(d.objects.begin(), d.objects.end(),
                             [](const DocumentObject &o) { return o.type == otText; });
    };
    EXPECT_GT(text(resized).bounds.height(), text(placed).bounds.height()) << "grown, not shrunk";
    EXPECT_LT(text(resized).bounds.height(), text(placed).bounds.height() * 3 / 2) << "by one size";
}

TEST_F(PageFurniture, DrawsAParallelAndARedLining)
{
    const QString file = CentimetreDocument("blank.mpd");
    Start({file});
    DrawFigure("Draw a polyline", {MapPoint(150, 250), MapPoint(350, 250), MapPoint(550, 250)});
    OpenParallelsWithSpacing("30");
    ClickAndWait("Draw line parallel to selection", "the parallel drawn and selected",
                 [](const ReadOut &r) { return r.Button("Move line to other side")->enabled; });
    // The new parallel is the selection, drawn in the selection's colour: a
    // row of it lies below the line, which shows in the layer's colour.
    const QRect map = Current().Map();
    const QRect below(MapPoint(150, 260), MapPoint(550, 600));
    WaitForScreen("parallel", "the parallel below the line", [&](const QImage &shot) {
        for (int y = below.top(); y <= below.bottom(); ++y) {
            int dark = 0;
            for (int x = below.left(); x <= below.right(); ++x)
                dark += qGray(shot.pixel(x, y)) < 160;
            if (dark > 300)
                return CountNear(shot, kLine, map) > 100;
        }
        return false;
    });

    DrawFigure("Draw a polygon",
               {MapPoint(200, 400), MapPoint(500, 400), MapPoint(500, 600), MapPoint(200, 600)});
    ClickButton("Highlight selected shape");
    WaitForScreen("red-lining", "the red ring",
                  [&](const QImage &shot) { return CountNear(shot, qRgb(255, 0, 0), map) > 50; });
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    EXPECT_EQ(saved.Count(otPolyline), 2) << "the line and its parallel";
    EXPECT_EQ(OnLayer(saved, "Red Lining").size(), 1u);
    // The parallel of a line drawn west to east lies south of it.
    std::vector<DocumentObject> lines;
    for (const DocumentObject &o : saved.objects)
        if (o.type == otPolyline)
            lines.push_back(o);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(std::abs(lines[0].bounds.center().y() - lines[1].bounds.center().y()), 3000, 2);
}

// A buffer inside a polygon narrower than twice the spacing: the control
// makes nothing, and the document stays as saved (closing asks nothing).
TEST_F(PageFurniture, AnInnerBufferThatMakesNothingLeavesTheDocumentAsSaved)
{
    const QString file = CentimetreDocument("blank.mpd");
    Start({file});
    DrawFigure("Draw a polygon",
               {MapPoint(200, 400), MapPoint(260, 400), MapPoint(260, 460), MapPoint(200, 460)});
    SaveDocument(file);
    const QByteArray saved = FileBytes(file);
    OpenParallelsWithSpacing("5000");
    ClickButton("Draw line parallel to selection");
    Screenshot("nothing buffered");
    EXPECT_FALSE(Quit()) << "closing asked to save a buffer that made nothing";
    EXPECT_EQ(FileBytes(file), saved);
}

} // namespace
