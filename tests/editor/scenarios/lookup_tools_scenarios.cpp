// The pitch, data, list and lookup tools as a person uses them. The tabs
// whose buttons are on no tool bar are opened by shortcuts the user gave
// them (Ctrl+1 Sport Pitch, Ctrl+2 Data, Ctrl+3 Streets, Ctrl+4 Schedule);
// the one-click tools come from the Office menu. A pitch is placed by a
// click and exported (GDAL reads it where cs2cs puts it), and one titled
// with an accented letter in the user's own definitions is drawn; a linked CSV
// file shows the values under the pointer; "Ha to Acre" rewrites a 2 ha
// description in one undo step; the layer, identifier and schedule lists
// open as CSV files that Python's csv module reads field for field; the
// schedule searches the layers chosen from the top of its list, whatever
// the order of the clicks; typing "mi" finds and zooms to a street. The
// spreadsheet is a stand-in opener that keeps what it was given.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <sstream>

namespace {

// The frame of the documents: 400 m by 300 m of UTM zone 30.
constexpr int32_t kLeft = 50000000, kBottom = 580000000, kWidth = 40000, kHeight = 30000;

class LookupTools : public VelkastScenario {
protected:
    // The user's shortcuts Ctrl+1 to Ctrl+4 for the tabs, and the stand-in
    // opener, stored before the program starts.
    void StartWithShortcuts(const QString &file)
    {
        const uint8_t tools[4] = {134, 147, 125, 126};
        std::vector<std::pair<std::string, uint32_t>> keys;
        for (int i = 0; i < 4; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "K%03X", 2 * 256 + '1' + i);
            keys.emplace_back(name, uint32_t(TfrmButtons::IndexOfTool(tools[i])));
        }
        StoreShortcuts(keys);
        const QString bin = Dir() + "/bin";
        ASSERT_TRUE(QDir().mkpath(bin));
        QFile opener(bin + "/xdg-open");
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QString("#!/bin/sh\ncp \"$1\" '%1.part' && mv '%1.part' '%1'\n").arg(Opened()).toUtf8());
        opener.close();
        ASSERT_TRUE(opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner));
        ExtraEnvironment.insert("PATH", bin + ":" + qEnvironmentVariable("PATH"));
        Start({file});
    }
    // What the stand-in spreadsheet was last given, copied.
    QString Opened() const { return Dir() + "/opened.csv"; }
    // Waits for the stand-in to be given a file (or for the file named to
    // be written) and reads it with Python's csv module; the copy is kept
    // until the next list is asked for.
    std::vector<std::vector<std::string>> OpenedRows(const QString &file = {})
    {
        const QString path = file.isEmpty() ? Opened() : file;
        WaitUntil("the list written", [&] { return QFileInfo(path).size() > 0; });
        QProcess python;
        python.start("python3", {"-c",
                                 "import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))\n",
                                 path});
        EXPECT_TRUE(python.waitForFinished(60000));
        std::vector<std::vector<std::string>> rows;
        for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
            rows.emplace_back();
            for (const QJsonValue &field : row.toArray())
                rows.back().push_back(field.toString().toStdString());
        }
        return rows;
    }
    // The frame of kLine drawn in the map, and the screen point of a map
    // point from it.
    void FindFrame()
    {
        const QRect map = Current().Map();
        WaitForScreen("document", "the frame drawn", [&](const QImage &shot) {
            frame_ = BoundsOf(shot, kLine, map);
            return frame_.width() > 100 &&
                   std::abs(double(frame_.width()) / frame_.height() - 4.0 / 3) < 0.05;
        });
        perPixel_ = double(kWidth) / (frame_.width() - 2);
    }
    QPoint ScreenOf(int32_t x, int32_t y) const
    {
        return QPointF(frame_.left() + 1 + (x - kLeft) / perPixel_,
                       frame_.bottom() - 1 - (y - kBottom) / perPixel_)
            .toPoint();
    }
    // The user's own "Pitches.txt" of the definitions given, the program
    // started on the document and its first pitch placed at the frame's
    // centre; the bounds of the saved document's pitch outlines.
    std::vector<QRect> PlaceOwnPitch(const QString &file, const QByteArray &definitions)
    {
        const QString folder = Dir() + "/folders/data/" + QString::fromUtf8(kEditorFolderTail);
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile f(folder + "/Pitches.txt");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(definitions);
        f.close();
        StartWithShortcuts(file);
        FindFrame();
        Key("ctrl+1");
        WaitFor("the Sport Pitch tab",
                [](const ReadOut &r) { return r.Button("Draw sports pitch outline").has_value(); });
        ClickButton("Draw sports pitch outline");
        Click(ScreenOf(kLeft + kWidth / 2, kBottom + kHeight / 2));
        ExpectUndo("Sport Pitch");
        SaveDocument(file);
        const Document saved = ReadDocument(file);
        std::vector<QRect> outlines;
        for (const DocumentObject &o : saved.objects)
            if (o.layer == "Sport Pitches" && o.type == otPolygon)
                outlines.push_back(o.bounds);
        return outlines;
    }
    static IKrtObject Frame(TPMap &map)
    {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer,
                  {{kLeft, kBottom},
                   {kLeft + kWidth, kBottom},
                   {kLeft + kWidth, kBottom + kHeight},
                   {kLeft, kBottom + kHeight},
                   {kLeft, kBottom}},
                  false);
        return layer;
    }
    static int Dark(const QImage &shot, const QRect &area)
    {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(shot.pixel(x, y)) < 80;
        return dark;
    }
    // A tab's origin from the Data tab's "Link to file" button (64 pixels
    // below the tab's top, 8 from its left: editor/tools/data_link.cpp).
    static QPoint TabOrigin(const ReadOut &r)
    {
        const QRect link = r.Button("Link to data source file")->rect;
        return {link.left() - 8, link.top() - 64};
    }
    // Starts the editor on the document with the shortcuts and opens the
    // Schedule tab once it lists the given layers (a click before that
    // finds an empty list); gives the tabs' origin.
    QPoint OpenScheduleListing(const QString &file, const QStringList &layers)
    {
        StartWithShortcuts(file);
        FindFrame();
        Key("ctrl+2");
        const QPoint origin = TabOrigin(WaitFor("the Data tab", [](const ReadOut &r) {
            return r.Button("Link to data source file").has_value();
        }));
        Key("ctrl+4");
        WaitFor("the Schedule tab listing the layers", [&layers](const ReadOut &r) {
            return r.Button("Open in spreadsheet").has_value() &&
                   r.TabListRows("lstScheduleLayers") == layers;
        });
        return origin;
    }
    static std::string Run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess p;
        p.start(program, arguments);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return "<" + program.toStdString() + " failed>";
        return p.readAllStandardOutput().toStdString();
    }

    QRect frame_;
    double perPixel_ = 1;
};

TEST_F(LookupTools, APitchIsPlacedByAClickAndExportedAsAShapefile)
{
    const QString file = MakeDocument("pitch.mpd", [](TPMap &map) {
        map.SetGridSystem(30);
        Frame(map);
    });
    StartWithShortcuts(file);
    FindFrame();
    const QRect map = Current().Map();
    const int darkBefore = Dark(Screenshot("before"), map);
    Key("ctrl+1");
    WaitFor("the Sport Pitch tab", [](const ReadOut &r) {
        return r.Button("Export pitch as shapefile").has_value() && r.Button("Draw sports pitch outline");
    });
    ClickButton("Draw sports pitch outline");
    const QPoint centre = ScreenOf(kLeft + kWidth / 2, kBottom + kHeight / 2);
    Click(centre);
    ExpectUndo("Sport Pitch");
    WaitForScreen("pitch", "the pitch's lines drawn",
                  [&](const QImage &shot) { return Dark(shot, map) > darkBefore + 200; });
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    std::vector<const DocumentObject *> outlines, solid;
    for (const DocumentObject &o : saved.objects) {
        if (o.layer == "Sport Pitches" && o.type == otPolygon)
            outlines.push_back(&o);
        if (o.layer == "_Pitches 1" && o.type == otPolyline)
            solid.push_back(&o);
    }
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(solid.size(), 4u) << "the halfway line, two areas and the centre circle";
    // The shipped football pitch, 100 m by 65 m, where the click was.
    EXPECT_EQ(outlines[0]->bounds.right() - outlines[0]->bounds.left(), 10000);
    EXPECT_EQ(outlines[0]->bounds.bottom() - outlines[0]->bounds.top(), 6500);
    EXPECT_NEAR(outlines[0]->bounds.center().x(), kLeft + kWidth / 2, 2 * perPixel_);
    EXPECT_NEAR(outlines[0]->bounds.center().y(), kBottom + kHeight / 2, 2 * perPixel_);

    // Selected (its layers made selectable first on the Layers tab, whose
    // header is left of the tab's, 228 pixels above the Draw button:
    // editor/tools/pitch_tool.cpp) and exported.
    const QRect drawButton = Current().Button("Draw sports pitch outline")->rect;
    Click(QPoint(drawButton.left() + 20, drawButton.top() - 228 - 12));
    ClickButton("Make all layers selectable");
    Key("ctrl+1");
    WaitFor("the Sport Pitch tab again",
            [](const ReadOut &r) { return r.Button("Export pitch as shapefile").has_value(); });
    Click(centre);
    WaitFor("the pitch selected and its export offered",
            [](const ReadOut &r) { return r.Button("Export pitch as shapefile")->enabled; });
    const QString shp = Dir() + "/pitch.shp";
    // The user's own files named like the export's temporary ones stay.
    const QStringList theirs = {"pitch.writing.shp", "pitch.writing.dbf", "pitch.writing.shx"};
    for (const QString &name : theirs) {
        QFile f(Dir() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("their " + name).toUtf8());
    }
    DialogsExpected = true;
    ClickButton("Export pitch as shapefile");
    TypeIntoFileDialog("File &name", shp);
    DialogsExpected = false;
    WaitUntil("the shapefile written",
              [&] { return QFile::exists(shp) && QFile::exists(Dir() + "/pitch.dbf"); });
    for (const QString &name : theirs) {
        QFile f(Dir() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(f.readAll().toStdString(), ("their " + name).toStdString());
    }
    const QString info = QString::fromStdString(Run("ogrinfo", {"-al", "-q", shp}));
    EXPECT_EQ(info.count("LINESTRING ("), 4) << info.toStdString();
    std::vector<int> serials;
    const QRegularExpression serial("Serial \\(Integer\\) = (\\d+)");
    for (auto m = serial.globalMatch(info); m.hasNext();)
        serials.push_back(m.next().captured(1).toInt());
    EXPECT_EQ(serials, (std::vector<int>{1, 2, 3, 4}));
    // The first line's first point, the halfway line's end, in cs2cs's
    // longitude and latitude.
    const QPoint end = solid[0]->points.front();
    std::istringstream out(
        Run("cs2cs",
            {"-f", "%.9f", "+proj=utm", "+zone=30", "+datum=WGS84", "+to", "+proj=longlat", "+datum=WGS84"},
            QString("%1 %2\n").arg(end.x() / 100.0, 0, 'f', 2).arg(end.y() / 100.0, 0, 'f', 2).toUtf8()));
    double lon = 0, lat = 0;
    out >> lon >> lat;
    const QRegularExpressionMatch first =
        QRegularExpression("LINESTRING \\(([-0-9.]+) ([-0-9.]+)").match(info);
    ASSERT_TRUE(first.hasMatch()) << info.toStdString();
    EXPECT_NEAR(first.captured(1).toDouble(), lon, 1e-7);
    EXPECT_NEAR(first.captured(2).toDouble(), lat, 1e-7);
    Screenshot("exported");
}

// Undoing the second of two pitches takes that one only: the first stays
// with its layers.
TEST_F(LookupTools, UndoingTheSecondPitchKeepsTheFirst)
{
    const QString file = MakeDocument("pitches.mpd", [](TPMap &map) {
        map.SetGridSystem(30);
        Frame(map);
    });
    StartWithShortcuts(file);
    FindFrame();
    Key("ctrl+1");
    WaitFor("the Sport Pitch tab",
            [](const ReadOut &r) { return r.Button("Draw sports pitch outline").has_value(); });
    const int32_t firstX = kLeft + kWidth / 4, secondX = kLeft + 3 * kWidth / 4, y = kBottom + kHeight / 2;
    for (const int32_t x : {firstX, secondX}) {
        ClickButton("Draw sports pitch outline");
        Click(ScreenOf(x, y));
        ExpectUndo("Sport Pitch");
    }
    Key("ctrl+z");
    ExpectRedo("Sport Pitch");
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    std::vector<const DocumentObject *> outlines;
    int solid = 0;
    for (const DocumentObject &o : saved.objects) {
        if (o.layer == "Sport Pitches" && o.type == otPolygon)
            outlines.push_back(&o);
        if (o.layer == "_Pitches 1" && o.type == otPolyline)
            ++solid;
    }
    ASSERT_EQ(outlines.size(), 1u) << "the first pitch stays";
    EXPECT_NEAR(outlines[0]->bounds.center().x(), firstX, 2 * perPixel_);
    EXPECT_EQ(solid, 4) << "with its lines";
    Screenshot("first pitch kept");
}

// The user's own "Pitches.txt" is a Windows-1252 text: a pitch whose title
// has an accented letter is listed, chosen and drawn at its size.
TEST_F(LookupTools, APitchTitledBeyondAsciiIsDrawn)
{
    const QString file = MakeDocument("petanque.mpd", [](TPMap &map) {
        map.SetGridSystem(30);
        Frame(map);
    });
    const std::vector<QRect> outlines = PlaceOwnPitch(file, "Title = P\xE9"
                                                            "tanque\r\nunits = metres\r\nx = 7\r\ny = 2\r\n");
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_NEAR(outlines[0].width(), 1400, 2) << "14 m long";
    EXPECT_NEAR(outlines[0].height(), 400, 2) << "4 m wide";
    Screenshot("accented pitch drawn");
}

// A document kept in metres takes a pitch in metres: the 14 m by 4 m pitch
// is 14 by 4 map units there, not the centimetres of the editor's own
// documents.
TEST_F(LookupTools, APitchInADocumentKeptInMetresIsDrawnAtItsSize)
{
    const QString file = MakeDocument("metres.mpd", [](TPMap &map) {
        map.SetGridSystem(30);
        map.Control().UnitsSet(1, 4);
        map.Control().UnitsSet(2, 4);
        Frame(map);
    });
    const std::vector<QRect> outlines =
        PlaceOwnPitch(file, "Title = Boules\r\nunits = metres\r\nx = 7\r\ny = 2\r\n");
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].right() - outlines[0].left(), 14) << "14 m long";
    EXPECT_EQ(outlines[0].bottom() - outlines[0].top(), 4) << "4 m wide";
    EXPECT_NEAR(outlines[0].center().x(), kLeft + kWidth / 2, 2 * perPixel_);
}

TEST_F(LookupTools, ALinkedFileShowsTheValuesUnderThePointer)
{
    const QString file = MakeDocument("linked.mpd", [](TPMap &map) {
        map.SetGridSystem(30);
        Frame(map);
    });
    // Two trees: a third and two thirds across the frame.
    const QString csv = Dir() + "/trees.csv";
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Easting,Northing,Name,Height\r\n500133,5800150,\"Oak, old\",12\r\n500266,5800150,Ash,7\r\n");
    }
    StartWithShortcuts(file);
    FindFrame();
    Key("ctrl+2");
    WaitFor("the Data tab", [](const ReadOut &r) {
        return r.Button("Link to data source file").has_value() &&
               r.Button("Disconnect data file").has_value();
    });
    DialogsExpected = true;
    ClickButton("Link to data source file");
    TypeIntoFileDialog("File &name", csv);
    WaitForDialog("Link to Data File ...");
    Screenshot("dialog");
    AnswerDialog("Go");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    const ReadOut shown = WaitFor("linked", [](const ReadOut &r) {
        return r.Button("Disconnect data file")->enabled && r.Edits("txtDataValue").size() == 2;
    });
    // Every text of the tab shows whole (the hint above the rows wraps where
    // the tab is narrower than its line).
    EXPECT_EQ(shown.Cuts(), "");
    const std::vector<QRect> values = shown.Edits("txtDataValue");
    const auto valueBox = [&values](int row) { return values[row].center(); };
    // On the oak, a double-click locks its values; they stay while the
    // pointer moves on to the ash.
    const QPoint oak = ScreenOf(50013300, 580015000), ash = ScreenOf(50026600, 580015000);
    MoveTo(oak + QPoint(1, 0));
    DoubleClick(oak);
    MoveTo(ash);
    Screenshot("locked");
    Click(valueBox(0));
    WaitFor("the oak's name shown", [](const ReadOut &r) { return r.FocusText() == "Oak, old"; });
    Click(valueBox(1));
    WaitFor("the oak's height shown", [](const ReadOut &r) { return r.FocusText() == "12"; });

    // The link is kept in the saved document.
    SaveDocument(file);
    std::string linked;
    ForEachObject(file, [&linked](TPMap &map, const IKrtObject &) { linked = map.GetLinkPath(); });
    EXPECT_EQ(linked, csv.toStdString());
}

// A document kept in metres: the pointer over a tree of the data file, in
// that document's units, shows the tree's values.
TEST_F(LookupTools, ALinkedFileShowsItsValuesInADocumentKeptInMetres)
{
    // The frame of the other documents, in metres.
    constexpr int32_t left = kLeft / 100, bottom = kBottom / 100, width = kWidth / 100,
                      height = kHeight / 100;
    const QString file = MakeDocument("linked-metres.mpd", [](TPMap &map) {
        map.SetGridSystem(30);
        map.Control().UnitsSet(1, 4);
        map.Control().UnitsSet(2, 4);
        AddFigure(map, AddRoadsLayer(map),
                  {{left, bottom},
                   {left + width, bottom},
                   {left + width, bottom + height},
                   {left, bottom + height},
                   {left, bottom}},
                  false);
    });
    const QString csv = Dir() + "/trees.csv";
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Easting,Northing,Name,Height\r\n500133,5800150,\"Oak, old\",12\r\n500266,5800150,Ash,7\r\n");
    }
    StartWithShortcuts(file);
    FindFrame();
    Key("ctrl+2");
    WaitFor("the Data tab",
            [](const ReadOut &r) { return r.Button("Link to data source file").has_value(); });
    DialogsExpected = true;
    ClickButton("Link to data source file");
    TypeIntoFileDialog("File &name", csv);
    WaitForDialog("Link to Data File ...");
    AnswerDialog("Go");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    const ReadOut shown = WaitFor("linked", [](const ReadOut &r) {
        return r.Button("Disconnect data file")->enabled && r.Edits("txtDataValue").size() == 2;
    });
    const QPoint name = shown.Edits("txtDataValue")[0].center();
    // The frame found on the screen is that of the other documents, a
    // hundred times smaller in its numbers: a metre here is 100 there.
    const QPoint ash = ScreenOf(kLeft + (500266 - left) * 100, kBottom + (5800150 - bottom) * 100);
    MoveTo(ash + QPoint(1, 0));
    DoubleClick(ash);
    MoveTo(ScreenOf(kLeft + kWidth / 2, kBottom + kHeight / 2));
    Click(name);
    WaitFor("the ash's name shown", [](const ReadOut &r) { return r.FocusText() == "Ash"; });
}

TEST_F(LookupTools, AreasListsAndIdentifiersOpenAsCsvFiles)
{
    const QString file = MakeDocument("lists.mpd", [](TPMap &map) {
        Frame(map);
        const IKrtObject minor = map.NewLayer("Roads, minor", 101);
        map.NewLayer("Lane\nend", 102);
        map.SetLayerFill(minor, 0x000000FF, 0, 1);
        // A field of 2 ha (200 m by 100 m) with a shown description and an
        // identifier holding a comma and a quote.
        const IKrtObject field = AddFigure(map, minor,
                                           {{kLeft + 1000, kBottom + 1000},
                                            {kLeft + 21000, kBottom + 1000},
                                            {kLeft + 21000, kBottom + 11000},
                                            {kLeft + 1000, kBottom + 11000}},
                                           true);
        map.Idents.Build();
        map.Idents.SetID(field, "Lot \"A\", 1", false);
        map.Idents.SetDescription(field, "two hectares", true);
        const IKrtObject hidden = AddFigure(map, minor,
                                            {{kLeft + 30000, kBottom + 1000},
                                             {kLeft + 31000, kBottom + 1000},
                                             {kLeft + 31000, kBottom + 2000}},
                                            true);
        map.Idents.SetID(hidden, "_private", false);
    });
    StartWithShortcuts(file);
    FindFrame();
    Key("Pause");
    WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });

    DialogsExpected = true;
    ChooseMenu("Office", "Ha to Acre");
    WaitForDialog("will change the");
    AnswerDialog("Yes");
    WaitFor("the question answered", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    SaveDocument(file);
    std::vector<std::string> descriptions;
    ForEachObject(file, [&descriptions](TPMap &, const IKrtObject &o) {
        if (o.ObjectType() == otPolygon && !o.SecondaryID().empty())
            descriptions.push_back(o.SecondaryID());
    });
    EXPECT_EQ(descriptions, (std::vector<std::string>{"4.94"}));
    Screenshot("acres");
    // The new descriptions are one step, which Undo takes back and Redo
    // makes again.
    ExpectUndo("Object Edit");
    const auto savedDescriptions = [this, &file] {
        SaveDocument(file);
        std::vector<std::string> found;
        ForEachObject(file, [&found](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() == otPolygon && !o.SecondaryID().empty())
                found.push_back(o.SecondaryID());
        });
        return found;
    };
    // The label on the map shows the description of the step's state: how
    // many text objects of the saved document read each of the two.
    const auto labels = [&file](const std::string &text) {
        int found = 0;
        ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
            found += o.ObjectType() == otText && o.Text().Text() == text;
        });
        return found;
    };
    EXPECT_EQ(labels("4.94"), 1);
    EXPECT_EQ(labels("two hectares"), 0);
    ChooseMenu("Edit", "Undo Object Edit");
    EXPECT_EQ(savedDescriptions(), (std::vector<std::string>{"two hectares"}));
    EXPECT_EQ(labels("two hectares"), 1) << "Undo left the label showing the acres";
    EXPECT_EQ(labels("4.94"), 0);
    ChooseMenu("Edit", "Redo Object Edit");
    EXPECT_EQ(savedDescriptions(), (std::vector<std::string>{"4.94"}));
    EXPECT_EQ(labels("4.94"), 1);
    EXPECT_EQ(labels("two hectares"), 0);

    ChooseMenu("Office", "List Layer Data");
    const std::vector<std::vector<std::string>> layers = OpenedRows();
    bool minorListed = false;
    for (const std::vector<std::string> &row : layers) {
        EXPECT_EQ(row.size(), 4u);
        if (row.size() == 4 && row[1] == "101") {
            minorListed = true;
            EXPECT_EQ(row[0], "Roads  minor");
            EXPECT_EQ(row[2], "0000FF");
        }
    }
    EXPECT_TRUE(minorListed);
    bool laneListed = false;
    for (const std::vector<std::string> &row : layers)
        laneListed = laneListed || (row.size() == 4 && row[0] == "Lane end" && row[1] == "102");
    EXPECT_TRUE(laneListed) << "a line break given in a layer's name is taken as a blank, one field";

    QFile::remove(Opened());
    ChooseMenu("Office", "Open ID List");
    EXPECT_EQ(OpenedRows(), (std::vector<std::vector<std::string>>{{"Lot \"A\", 1", "4.94"}}))
        << "private identifiers are left out";
}

TEST_F(LookupTools, TypingTheStartOfAStreetFindsAndZoomsToIt)
{
    const QString file = MakeDocument("streets.mpd", [](TPMap &map) {
        Frame(map);
        const IKrtObject names = map.NewLayer("Street names", 10);
        map.NewText("Hill Street", kLeft + 5000, kBottom + 25000, nullptr, names);
        map.NewText("Close", kLeft + 20000, kBottom + 25000, nullptr, names);
        map.NewText("Park Rd", kLeft + 30000, kBottom + 25000, nullptr, names);
        map.NewText("middle Row", kLeft + 35000, kBottom + 3000, nullptr, names);
    });
    StartWithShortcuts(file);
    FindFrame();
    const QRect map = Current().Map();
    Key("ctrl+2");
    const QPoint origin = TabOrigin(WaitFor("the Data tab", [](const ReadOut &r) {
        return r.Button("Link to data source file").has_value() && r.CurrentToolTab() == "Data";
    }));
    Key("ctrl+3");
    // The tab carries the caption its tool gives it, not the catalogue's
    // "Street Gazetteer".
    const ReadOut streets = WaitFor("the Streets tab", [](const ReadOut &r) {
        return !r.Button("Link to data source file").has_value() && r.CurrentToolTab() == "Streets";
    });
    // Every text of the tab shows whole ("Street :" left of the edit).
    EXPECT_EQ(streets.Cuts(), "");
    // The search edit: 40 pixels right and 28 down in the box at the tab's
    // top (editor/tools/streets_tool.cpp).
    Click(origin + QPoint(8 + 40 + 20, 4 + 24 + 11));
    Type("mi");
    WaitFor("\"mi\" typed", [](const ReadOut &r) { return r.FocusText() == "mi"; });
    // The box keeps the keys that edit its text: cut and pasted back, the
    // text goes through the clipboard, never into the map as objects.
    Key("ctrl+a");
    Key("ctrl+x");
    WaitFor("\"mi\" cut", [](const ReadOut &r) { return r.FocusText().isEmpty(); });
    Key("ctrl+v");
    WaitFor("\"mi\" pasted back", [](const ReadOut &r) { return r.FocusText() == "mi"; });
    // Zoomed to "middle Row" near the frame's bottom right corner: the
    // frame no longer shows whole as it did.
    WaitForScreen("found", "the view zoomed to the street", [&](const QImage &shot) {
        const QRect shown = BoundsOf(shot, kLine, map.adjusted(2, 2, -16, -16));
        return std::abs(shown.left() - frame_.left()) > 20 || std::abs(shown.width() - frame_.width()) > 20;
    });
    SaveDocument(file);
    int texts = 0;
    ForEachObject(file, [&texts](TPMap &, const IKrtObject &o) { texts += o.ObjectType() == otText; });
    EXPECT_EQ(texts, 4) << "nothing pasted into the map";
}

TEST_F(LookupTools, TheScheduleListsTheParcelsOfALayerAsACsvFile)
{
    const QString file = MakeDocument("schedule.mpd", [](TPMap &map) {
        Frame(map);
        const IKrtObject parcels = map.NewLayer("Parcels", 0);
        map.Idents.Build();
        // 1.2345 ha and 2 ha.
        const IKrtObject a = AddFigure(map, parcels,
                                       {{kLeft, kBottom},
                                        {kLeft + 12345, kBottom},
                                        {kLeft + 12345, kBottom + 10000},
                                        {kLeft, kBottom + 10000}},
                                       true);
        map.Idents.SetID(a, "P1 \"east\", x", false);
        map.Idents.SetDescription(a, "Says \"keep\"", false);
        const IKrtObject b = AddFigure(map, parcels,
                                       {{kLeft + 20000, kBottom},
                                        {kLeft + 40000, kBottom},
                                        {kLeft + 40000, kBottom + 10000},
                                        {kLeft + 20000, kBottom + 10000}},
                                       true);
        map.Idents.SetID(b, "P2", false);
    });
    const QPoint origin = OpenScheduleListing(file, {"Parcels"});
    // The first layer of the list, 96 pixels below the tab's top
    // (editor/tools/schedule_tool.cpp): the only one with polygons.
    Click(origin + QPoint(8 + 8 + 30, 96 + 9));
    const ReadOut built = WaitFor("the schedule built",
                                  [](const ReadOut &r) { return r.Button("Open in spreadsheet")->enabled; });
    Screenshot("schedule");
    EXPECT_EQ(built.Cuts(), "");
    ClickButton("Open in spreadsheet");
    const std::vector<std::vector<std::string>> rows = OpenedRows();
    // GDAL's CSV driver reads the same fields.
    const std::string info = Run("ogrinfo", {"-al", "-q", Opened()});
    EXPECT_NE(info.find("Parcel (String) = P1 \"east\"  x"), std::string::npos) << info;
    EXPECT_NE(info.find("Area (String) = 1.23"), std::string::npos) << info;
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"Parcel", "Layer", "Area"},
                                                           {"P1 \"east\"  x", "Parcels", "1.23"},
                                                           {"P2", "Parcels", "2.00"}}));
    // A click on the listing rule already chosen ("Parcel Layer", 20 pixels
    // into its box 4 pixels below the tab's top) keeps the layer chosen:
    // the schedule opens again as it was.
    QFile::remove(Opened());
    Click(origin + QPoint(8 + 8 + 10, 4 + 20 + 10));
    ClickButton("Open in spreadsheet");
    EXPECT_EQ(OpenedRows(), rows);

    // "File ..." saves the same schedule where the user says; the name
    // typed without an extension gets ".csv".
    DialogsExpected = true;
    ClickButton("Export as CSV file");
    TypeIntoFileDialog("File &name", Dir() + "/exported");
    EXPECT_EQ(OpenedRows(Dir() + "/exported.csv"), rows);
    WaitUntil("the dialog gone", [&] { return Current().Dialogs().empty(); });
    DialogsExpected = false;
}

// Two layers chosen bottom one first, the top one with Ctrl: a parcel
// reached on both (identified on one, an unidentified copy drawn over it on
// the other) is listed under the layer the list shows first.
TEST_F(LookupTools, TheScheduleSearchesTheChosenLayersFromTheTop)
{
    const QString file = MakeDocument("two_layers.mpd", [](TPMap &map) {
        Frame(map);
        const IKrtObject north = map.NewLayer("North", 0);
        const IKrtObject east = map.NewLayer("East", 0);
        const auto square = [&map](const IKrtObject &layer) {
            return AddFigure(map, layer,
                             {{kLeft, kBottom},
                              {kLeft + 10000, kBottom},
                              {kLeft + 10000, kBottom + 10000},
                              {kLeft, kBottom + 10000}},
                             true);
        };
        map.Idents.Build();
        map.Idents.SetID(square(north), "P1", false);
        square(east);
    });
    const QPoint origin = OpenScheduleListing(file, {"East", "North"});
    // The rows are 14 pixels apart from 96 pixels below the tab's top: North
    // (the second) first, then East with Ctrl held.
    Click(origin + QPoint(8 + 8 + 30, 96 + 9 + 14));
    WaitFor("one layer chosen", [](const ReadOut &r) { return r.Button("Open in spreadsheet")->enabled; });
    HoldKey("ctrl");
    Click(origin + QPoint(8 + 8 + 30, 96 + 9));
    LetKeyGo("ctrl");
    ClickButton("Open in spreadsheet");
    EXPECT_EQ(OpenedRows(),
              (std::vector<std::vector<std::string>>{{"Parcel", "Layer", "Area"}, {"P1", "East", "1.00"}}));
}

} // namespace
