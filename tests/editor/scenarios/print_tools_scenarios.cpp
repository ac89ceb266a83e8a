// Print Page and Print View as a person uses them: the built-in PDF
// printer is the profile's default printer, the print dialog is answered,
// and the printed page is checked from outside with pdfinfo and pdftoppm:
// one page of the document's paper, the margin band white where a shape
// reaches into it, the dark grey outline on the printable edge, and for
// Print View each shape where the view showed it; the saved document is the
// same byte for byte but for the time of its save.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/geometry/clip_box.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// A saved document without the time of day it keeps ("hh:mm:ss : Version").
QByteArray Unstamped(const QByteArray &bytes)
{
    static const QRegularExpression stamp("[0-9]{2}:[0-9]{2}:[0-9]{2} : Version");
    QString text = QString::fromLatin1(bytes);
    text.replace(stamp, "hh:mm:ss : Version");
    return text.toLatin1();
}

// What a saved document holds besides its objects: its layers by name and
// number, and its page.
std::vector<std::string> LayersAndPage(const QString &file)
{
    std::vector<std::string> lines;
    QWidget tab;
    TPMap map(&tab);
    if (!map.Open(file.toStdString()))
        return lines;
    TMapEnumerator layers(map.Control().MapLayers());
    for (IKrtObject o = layers.Next(); o; o = layers.Next())
        lines.push_back("layer " + o.Layer().Name() + " " + std::to_string(o.Layer().Number()));
    const IKrtPage page = map.GetPage();
    lines.push_back("page " + std::to_string(page.OriginX()) + " " + std::to_string(page.OriginY()) + " " +
                    std::to_string(page.Width()) + " " + std::to_string(page.Height()) + " " +
                    std::to_string(page.Scale()) + " " + (page.IsPortrait() ? "portrait" : "landscape"));
    return lines;
}

class PrintTools : public VelkastScenario {
protected:
    // The built-in PDF printer, writing to the file, as the default printer.
    QString UsePdfPrinter(const QString &folder = {})
    {
        const QString pdf = Dir() + folder + "/printed.pdf";
        EXPECT_TRUE(QDir().mkpath(Dir() + folder));
        QDir().mkpath(Dir() + "/profiles");
        QFile ini(Dir() + "/profiles/WIN.INI");
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[windows]\ndevice=PDF,pdf," + pdf + "\n").toLocal8Bit());
        return pdf;
    }
    // A shape over the left part of the printable area that reaches far
    // into the page's left margin band.
    QString PageDocument()
    {
        return MakeDocument("page.mpd", [](TPMap &map) {
            map.Control().UnitsSet(1, 3);
            map.Control().UnitsSet(2, 3);
            map.SetPageScale(1250.0);
            const IKrtPage page = map.GetPage();
            page.PutOriginX(0);
            page.PutOriginY(0);
            page.PutMarginLeft(2000); // 20 mm
            page.PutMarginRight(2000);
            page.PutMarginTop(2000);
            page.PutMarginBottom(2000);
            map.SetPage(page);
            // Saved before, as a program's documents are: the stamp of the
            // last save on the pen parking layer, changed once already (its
            // first change links its identifier anew).
            if (const IKrtObject parking = map.GetLayerByNumber(kPenParkingLayer)) {
                parking.PutSecondaryID("11:59:58 : Version");
                parking.PutSecondaryID("11:59:59 : Version");
            }
            const IKrtObject roads = AddRoadsLayer(map);
            const TClipBox box = map.PrintArea(true);
            const int32_t w = box.Max.x - box.Min.x, h = box.Max.y - box.Min.y;
            AddFigure(map, roads,
                      {QPoint(box.Min.x - w / 5, box.Min.y + h / 3),
                       QPoint(box.Min.x + w / 3, box.Min.y + h / 3),
                       QPoint(box.Min.x + w / 3, box.Min.y + 2 * h / 3),
                       QPoint(box.Min.x - w / 5, box.Min.y + 2 * h / 3)},
                      true);
        });
    }
    // Three squares apart from one another, the page somewhere else.
    QString ViewDocument()
    {
        return MakeDocument("view.mpd", [](TPMap &map) {
            map.Control().UnitsSet(1, 3);
            map.Control().UnitsSet(2, 3);
            map.SetPageScale(1250.0);
            const IKrtObject roads = AddRoadsLayer(map);
            for (const QPoint corner : {QPoint(10000, 10000), QPoint(60000, 40000), QPoint(100000, 5000)})
                AddFigure(
                    map, roads,
                    {corner, corner + QPoint(8000, 0), corner + QPoint(8000, 8000), corner + QPoint(0, 8000)},
                    true);
        });
    }
    static QString Run(const QString &program, const QStringList &arguments)
    {
        QProcess p;
        p.start(program, arguments);
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return {};
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }
    // The printed PDF's one page at 72 dots per inch (a point per pixel),
    // kept among the screenshots under the name.
    QImage PrintedPage(const QString &pdf, const QString &name)
    {
        const QString info = Run("pdfinfo", {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
        Run("pdftoppm", {"-png", "-r", "72", "-singlefile", pdf, Dir() + "/printed"});
        const QImage printed(Dir() + "/printed.png");
        printed.save(QString(SCENARIO_SCREENS) + "/PrintTools." + name + "-printed.png");
        return printed;
    }
};

// Users keep their maps deep in folders with dots in their names: the PDF
// lands where the printer's output names it, not at a cut path.
TEST_F(PrintTools, PrintPageReachesAPdfDeepInDottedFolders)
{
    const QString pdf = UsePdfPrinter("/maps of firstname.lastname/Documents/Projects/"
                                      "Survey of the northern district 2026.v2/prints");
    ASSERT_GT(pdf.size(), 128);
    const QString file = PageDocument();
    Start({file});
    PrintWith([this] { ClickButton("Print current page"); }, pdf);
    const QString info = Run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
}

// Folder names may hold commas, the separator of the profile's printer
// entry, and letters beyond ASCII: the port is the whole rest of the entry,
// not its first piece, and the folder's own name, not a re-encoded one.
TEST_F(PrintTools, PrintPageReachesAPdfInFoldersWithCommasAndAccentsInTheirNames)
{
    const QString pdf = UsePdfPrinter(QString::fromUtf8("/Survey, north/M\u00fcller roads,rivers"));
    const QString file = PageDocument();
    Start({file});
    PrintWith([this] { ClickButton("Print current page"); }, pdf);
    const QString info = Run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Dir() + "/Survey")) << "nothing went to the cut path";
}

TEST_F(PrintTools, PrintPageGivesOnePageWithAWhiteMarginBandAndTheOutlineOnThePrintableEdge)
{
    const QString pdf = UsePdfPrinter();
    const QString file = PageDocument();
    Start({file});
    SaveDocument(file);
    const Document before = ReadDocument(file);
    const std::vector<std::string> layersBefore = LayersAndPage(file);
    const QByteArray bytesBefore = Unstamped(FileBytes(file));
    PrintWith([this] { ClickButton("Print current page"); }, pdf);

    const QString info = Run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    const QRegularExpressionMatch size =
        QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    const double width = size.captured(1).toDouble(), height = size.captured(2).toDouble();
    EXPECT_NEAR(width, 595.3, 2.0) << "A4, as the document's paper";
    EXPECT_NEAR(height, 841.9, 2.0) << "portrait";

    const QImage printed = PrintedPage(pdf, "PrintPage");
    ASSERT_FALSE(printed.isNull());
    // The shape reaches a fifth of the printable width into the left
    // margin band; on paper it ends at the dark grey outline of the
    // printable area, and the band left of it is white.
    const QRect outline = BoundsOf(printed, qRgb(64, 64, 64), printed.rect(), 40);
    ASSERT_FALSE(outline.isEmpty()) << "the margin outline";
    const QRect fill = BoundsOf(printed, kFill, printed.rect());
    ASSERT_FALSE(fill.isEmpty()) << "the shape inside prints";
    EXPECT_NEAR(fill.left(), outline.left(), 2) << "cut at the printable edge";
    const QRect band(0, fill.top(), outline.left() - 1, fill.height());
    EXPECT_EQ(CountNear(printed, kFill, band), 0) << "the matte covers the margin band";
    EXPECT_GT(outline.width(), printed.width() / 2);
    EXPECT_TRUE(printed.rect().contains(outline));

    // The document is as it was.
    SaveDocument(file);
    EXPECT_TRUE(ReadDocument(file) == before) << "the document is as it was";
    EXPECT_EQ(LayersAndPage(file), layersBefore) << "no matte layer is left";
    EXPECT_TRUE(Unstamped(FileBytes(file)) == bytesBefore) << "byte for byte, the save's time left out";
}

// A map kept in angles (hundredths of a second of arc): its margins are
// lengths on paper all the same, so Print Page goes through to the print
// dialog and prints one page with the outline a margin's width inside the
// paper, where it used to stop saying the margins left nothing to print.
TEST_F(PrintTools, PrintPageOnAMapKeptInAnglesPrintsThePageWithItsOutline)
{
    const QString pdf = UsePdfPrinter();
    const QString file = MakeDocument("angles.mpd", [](TPMap &map) {
        map.Control().UnitsSet(1, 6);
        map.Control().UnitsSet(2, 6);
        const IKrtPage page = map.GetPage();
        page.PutOriginX(0);
        page.PutOriginY(0);
        page.PutWidth(36000); // a tenth of a degree across
        for (auto put : {&IKrtPage::PutMarginLeft, &IKrtPage::PutMarginRight, &IKrtPage::PutMarginTop,
                         &IKrtPage::PutMarginBottom})
            (page.*put)(2000);
        map.SetPage(page);
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {QPoint(9000, 9000), QPoint(18000, 9000), QPoint(18000, 18000)}, true);
    });
    Start({file});
    PrintWith([this] { ClickButton("Print current page"); }, pdf);

    const QImage printed = PrintedPage(pdf, "Angles");
    ASSERT_FALSE(printed.isNull());
    const QRect outline = BoundsOf(printed, qRgb(64, 64, 64), printed.rect(), 40);
    ASSERT_FALSE(outline.isEmpty()) << "the margin outline";
    EXPECT_GT(outline.width(), printed.width() / 2) << "margins of the paper, not of the map";
    EXPECT_GT(outline.left(), 2) << "a margin band on the left";
    EXPECT_LT(outline.right(), printed.width() - 3) << "and on the right";
    EXPECT_NEAR(outline.left(), printed.width() - 1 - outline.right(), 3) << "both as wide";
}

// Print View on a map kept in angles with a small page: the page's margins
// are lengths on paper, so the view prints (it used to stop saying the
// margins left nothing to print the view on), and the page is back where
// and as large as it was.
TEST_F(PrintTools, PrintViewOnAMapKeptInAnglesPrintsAndPutsTheSmallPageBack)
{
    const QString pdf = UsePdfPrinter();
    const QString file = MakeDocument("angles-view.mpd", [](TPMap &map) {
        map.Control().UnitsSet(1, 6);
        map.Control().UnitsSet(2, 6);
        const IKrtPage page = map.GetPage();
        page.PutOriginX(1000);
        page.PutOriginY(2000);
        page.PutWidth(9000);
        map.SetPage(page);
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {QPoint(3000, 3000), QPoint(6000, 3000), QPoint(6000, 6000)}, true);
    });
    Start({file});
    SaveDocument(file);
    const std::vector<std::string> before = LayersAndPage(file);
    PrintWith([this] { ChooseMenu("File", "Print View"); }, pdf);
    const QString info = Run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    SaveDocument(file);
    EXPECT_EQ(LayersAndPage(file), before) << "the page is back where and as large as it was";
}

// A document whose page set-up record lost its paper's height (a damaged
// file): the map shows its page on the sheet a record never set stands
// for, and Print Page prints that sheet with the shape on it, not an empty
// one.
TEST_F(PrintTools, APaperWithoutAHeightPrintsTheSheetThePageShows)
{
    const QString pdf = UsePdfPrinter();
    const QString file = PageDocument();
    QByteArray bytes = FileBytes(file);
    // The page set-up record: a document record (kind 2) of 96 bytes with
    // tag 5, after the file's 120-byte header; the paper's height at 68.
    const QByteArray head("\x02\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00", 12);
    const qsizetype at = bytes.indexOf(head, 120);
    ASSERT_GE(at, 120) << "the page set-up record";
    bytes.replace(at + 12 + 68, 4, QByteArray(4, '\0'));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    Start({file});
    PrintWith([this] { ClickButton("Print current page"); }, pdf);

    const QImage printed = PrintedPage(pdf, "DamagedPaper");
    ASSERT_FALSE(printed.isNull());
    const QRect outline = BoundsOf(printed, qRgb(64, 64, 64), printed.rect(), 40);
    ASSERT_FALSE(outline.isEmpty()) << "the outline of the printable area";
    EXPECT_GT(outline.height(), printed.height() / 2) << "the sheet's whole height";
    const QRect fill = BoundsOf(printed, kFill, printed.rect());
    ASSERT_FALSE(fill.isEmpty()) << "the shape prints";
    EXPECT_TRUE(outline.adjusted(-2, -2, 2, 2).contains(fill));
}

TEST_F(PrintTools, PrintViewPrintsEachShapeWhereTheViewShowsItAndPutsThePageBack)
{
    const QString pdf = UsePdfPrinter();
    const QString file = ViewDocument();
    Start({file});
    SaveDocument(file);
    const Document before = ReadDocument(file);
    const std::vector<std::string> layersBefore = LayersAndPage(file);
    const QByteArray bytesBefore = Unstamped(FileBytes(file));
    // Where the view shows the three squares: the map window less its
    // scroll bars.
    const QRect view = Current().Map().adjusted(0, 0, -14, -14);
    // The squares' centres lie 50000 and 40000 units apart across, the
    // second 30000 above the first: the three shown whole are where they
    // lie in the document.
    std::vector<QPointF> shown;
    WaitForScreen("view", "the three squares drawn", [&](const QImage &shot) {
        shown = PatchCentres(shot, kFill, view, 20);
        if (shown.size() != 3)
            return false;
        const QPointF a = shown[1] - shown[0], b = shown[2] - shown[1];
        return b.x() > 0 && std::abs(a.x() / b.x() - 50.0 / 40) < 0.03 &&
               std::abs(a.y() / a.x() + 30.0 / 50) < 0.03;
    });
    PrintWith([this] { ChooseMenu("File", "Print View"); }, pdf);
    const QString info = Run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();

    // On paper the view fills the printable area (the dark grey outline)
    // in one direction and is centred in the other: each square's centre
    // lies where the view showed it, within 1 % of the area's width.
    Run("pdftoppm", {"-png", "-r", "144", "-singlefile", pdf, Dir() + "/printed"});
    const QImage printed(Dir() + "/printed.png");
    ASSERT_FALSE(printed.isNull());
    printed.save(QString(SCENARIO_SCREENS) + "/PrintTools.PrintView-printed.png");
    const QRect outline = BoundsOf(printed, qRgb(64, 64, 64), printed.rect(), 40);
    ASSERT_FALSE(outline.isEmpty()) << "the margin outline";
    const std::vector<QPointF> onPaper = PatchCentres(printed, kFill, outline, 20);
    ASSERT_EQ(onPaper.size(), 3u);
    const double scale =
        std::min(double(outline.width()) / view.width(), double(outline.height()) / view.height());
    const QPointF paperCentre = QRectF(outline).center(), viewCentre = QRectF(view).center();
    for (size_t i = 0; i < 3; ++i) {
        const QPointF expected = paperCentre + (shown[i] - viewCentre) * scale;
        EXPECT_NEAR(onPaper[i].x(), expected.x(), outline.width() / 100.0) << "square " << i;
        EXPECT_NEAR(onPaper[i].y(), expected.y(), outline.width() / 100.0) << "square " << i;
    }
    Screenshot("after");
    SaveDocument(file);
    EXPECT_TRUE(ReadDocument(file) == before);
    EXPECT_EQ(LayersAndPage(file), layersBefore) << "the page is back where it was";
    EXPECT_TRUE(Unstamped(FileBytes(file)) == bytesBefore) << "byte for byte, the save's time left out";
}

} // namespace
