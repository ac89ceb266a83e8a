// The Trees tab as a person uses it, opened at start as the settings ask:
// a tree typed in and placed with a click, a survey file chosen, read
// through the survey dialog by the user's template format and plotted in
// one step, and the tree legend drawn. The saved document is read back
// and the screen shows the canopies.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

#include "platform/registry.h"

#include "test_paths.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <map>
#include <set>

namespace {

class Trees : public VelkastScenario {
protected:
    // A trees tab at start (the settings' tab bits: 0x20 the Trees tab,
    // 0x40 its variant), and the user's
    // survey templates holding the shipped tree survey format.
    void PrepareUser(DWORD tabs = 0x20)
    {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vorn Technology\\ORVPro\\Settings", 0,
                                  nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Tabs", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&tabs), sizeof tabs);
        RegCloseKey(key);
        StoreShortcuts({});
        const QString surveys = Dir() + "/folders/documents/Vorn Technology/Orvane/Surveys";
        ASSERT_TRUE(QDir().mkpath(surveys));
        ASSERT_TRUE(QFile::copy(QString(MAP_SOURCE_DIR) + "/resources/surveys/Tree Survey.txt",
                                surveys + "/Tree Survey.txt"));
    }
    // The middle of the Trees tab's edit box of that name.
    static QPoint EditAt(const ReadOut &r, const QString &name)
    {
        const std::vector<QRect> edits = r.Edits(name);
        EXPECT_EQ(edits.size(), 1u) << name.toStdString();
        return edits.empty() ? QPoint() : edits.front().center();
    }
    // A 200 m square site at 412000 134000 on the National Grid.
    QString SiteDocument()
    {
        return MakeDocument("site.mpd", [](TPMap &map) {
            map.SetGridSystem(61);
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(
                map, layer,
                {{41200000, 13400000}, {41220000, 13400000}, {41220000, 13420000}, {41200000, 13420000}},
                true);
        });
    }
    // The document opened and its Trees tab shown, the tree "OAK1" with a
    // north radius of 8 m typed and Plot Tree clicked; the map window.
    QRect ArmOak(const QString &file)
    {
        Start({file});
        const QRect map = Current().Map();
        Click(QPoint(map.left() - 152, map.top() - 13));
        const ReadOut tab = WaitFor("the Trees tab", [](const ReadOut &r) {
            return r.Button("Click here then position on map").has_value();
        });
        TypeInto(EditAt(tab, "edtTreeIdent"), "OAK1");
        TypeInto(EditAt(tab, "edtRadiusN"), "8");
        ClickButton("Click here then position on map");
        return map;
    }
    // An oak plotted on the site, then `change` made in the tab's label
    // size box: one "Object Edit" step giving the labels `size`, which one
    // Undo takes back to 8, leaving the tree.
    void LabelSizeChangedAndUndone(const std::function<void()> &change, int size)
    {
        PrepareUser();
        const QString file = SiteDocument();
        const QRect map = ArmOak(file);
        Click(map.center());
        ExpectUndo("Plot Tree");
        // The label size box: the tab's one spin box shown.
        const std::vector<QRect> spins = Current().Edits("qt_spinbox_lineedit");
        ASSERT_EQ(spins.size(), 1u);
        Click(spins.front().center());
        change();
        ExpectUndo("Object Edit");
        // The labels' sizes of the saved document, identifier and category.
        const auto labelSizes = [&file] {
            std::vector<int> sizes;
            ForEachObject(file, [&sizes](TPMap &m, const IKrtObject &o) {
                if (o.ObjectType() == otText && m.LayerName(o.hLayer()) == "Tree Identifiers")
                    sizes.push_back(int(o.Text().Font().Size()));
            });
            return sizes;
        };
        SaveDocument(file);
        EXPECT_EQ(labelSizes(), (std::vector<int>{size, size}));
        ChooseMenu("Edit", "Undo Object Edit");
        ExpectUndo("Plot Tree");
        SaveDocument(file);
        EXPECT_EQ(labelSizes(), (std::vector<int>{8, 8})) << "one Undo gives the size back";
        EXPECT_EQ(PerLayer(file).at("Tree Stems"), 1) << "and leaves the tree";
    }
    // "TreeFormat" as the program left it in the registry's files (empty
    // when it has none).
    static std::string StoredTreeFormat()
    {
        RereadRegistry();
        HKEY key = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vorn Technology\\ORVPro\\Settings", 0, KEY_READ,
                          &key) != ERROR_SUCCESS)
            return {};
        char text[64] = {};
        DWORD size = sizeof text - 1, type = 0;
        const LONG read =
            RegQueryValueExA(key, "TreeFormat", nullptr, &type, reinterpret_cast<BYTE *>(text), &size);
        RegCloseKey(key);
        return read == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : std::string();
    }
    // Opens the survey file through the tab's button and waits until the
    // import dialog shows its sample and its boxes.
    ReadOut OpenSurvey(const QString &survey)
    {
        DialogsExpected = true;
        ClickButton("Open Tree Survey (CSV) file");
        TypeIntoFileDialog("File &name", survey);
        return WaitFor("the sample and the boxes shown", [](const ReadOut &r) {
            const auto cell = r.DialogCell("sgrMain", 1, 3);
            const auto box = r.DialogEdit("txtRadius1");
            return !r.Dialogs().empty() && r.Dialogs().front().exposed && cell && !cell->rect.isEmpty() &&
                   box && !box->rect.isEmpty();
        });
    }
    // Import clicked with a column still missing: the message that names
    // it, answered; the import dialog stays.
    void ImportRefused(const QString &message)
    {
        AnswerDialog("Import");
        WaitForDialog(message);
        AnswerDialog("OK");
        WaitFor("the import dialog kept",
                [](const ReadOut &r) { return r.Dialogs().size() == 1 && r.DialogEdit("txtX").has_value(); });
    }
    // The objects of a saved document on each layer, by layer name.
    static std::map<std::string, int> PerLayer(const QString &file)
    {
        std::map<std::string, int> count;
        ForEachObject(file, [&count](TPMap &map, const IKrtObject &o) {
            if (o.ObjectType() != otLayer)
                ++count[map.LayerName(o.hLayer())];
        });
        return count;
    }
    // A click on the map and a double click beside it, the document saved:
    // with nothing waiting for them they place no tree and draw no line.
    void ExpectClicksPlaceNothing(const QString &file, const QRect &map)
    {
        Click(map.center());
        DoubleClick(map.center() + QPoint(120, 80));
        SaveDocument(file);
        const Document saved = ReadDocument(file);
        EXPECT_EQ(saved.Count(otPolyline), 0) << "a line drawn";
        EXPECT_EQ(saved.Count(otPolygon), 1) << "only the site";
        EXPECT_EQ(PerLayer(file).count("Tree Stems"), 0u) << "a tree placed";
    }
};

TEST_F(Trees, ATreeIsPlacedASurveyImportedAndTheLegendDrawn)
{
    PrepareUser();
    const QString file = SiteDocument();
    const QString survey = Dir() + "/documents/trees.csv";
    {
        QFile f(survey);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The stem diameter last: the four columns after it are stems too.
        f.write("Tree Ref,Easting,Northing,N,E,S,W,Category,Height,Diameter\r\n"
                "T1,412050,134050,6,5,6,5,A,12,600\r\n"
                "T2,412150,134060,4,4,4,4,B,9,400\r\n"
                "T3,412100,134150,5,3,5,3,U,,300\r\n");
    }
    Start({file});
    // The tab stands beside the layer list, which shows first: the user
    // clicks it ("Trees", second of the tool pages above the list).
    const QRect map = Current().Map();
    Click(QPoint(map.left() - 152, map.top() - 13));
    const ReadOut tab = WaitFor("the Trees tab", [](const ReadOut &r) {
        return r.Button("Click here then position on map").has_value() &&
               r.Button("Open Tree Survey (CSV) file").has_value() && r.Button("Add a legend to the map");
    });
    EXPECT_TRUE(tab.Button("Open Tree Survey (CSV) file")->enabled);
    EXPECT_TRUE(tab.Button("Add a legend to the map")->enabled) << "the shipped legend templates";
    EXPECT_EQ(tab.Cuts(), "");

    // One tree typed in and placed with a click in the middle of the site.
    TypeInto(EditAt(tab, "edtTreeIdent"), "OAK1");
    TypeInto(EditAt(tab, "edtRadiusN"), "8");
    ClickButton("Click here then position on map");
    Click(map.center());
    ExpectUndo("Plot Tree");

    // "Tree has more than five stems" ticked from the keyboard (Tab from
    // the diameter edit, then Space): the stem count shows beside the
    // narrowed diameter edit, and the longer hint shows whole.
    const int wide = Current().Edits("edtStemDiameter").at(0).width();
    Click(EditAt(Current(), "edtStemDiameter"));
    Key("Tab");
    Key("space");
    const ReadOut ticked = WaitFor("the stem count shown", [wide](const ReadOut &r) {
        const std::vector<QRect> edits = r.Edits("edtStemDiameter");
        return !edits.empty() && edits.front().width() < wide;
    });
    EXPECT_EQ(ticked.Cuts(), "");

    // The survey through both dialogs: its columns recognised by the
    // template's format, Import.
    DialogsExpected = true;
    ClickButton("Open Tree Survey (CSV) file");
    TypeIntoFileDialog("File &name", survey);
    const ReadOut importing = WaitForDialog("Import Tree Survey Data ...");
    EXPECT_EQ(importing.Cuts(), "");
    AnswerDialog("Import");
    WaitFor("the survey dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    ExpectUndo("Survey Import");

    // The legend with a heading, in the page's lower left corner.
    TypeInto(EditAt(Current(), "edtLegendHeading"), "Site trees");
    ClickButton("Add a legend to the map");
    ExpectUndo("Tree Legend");

    SaveDocument(file);
    const std::map<std::string, int> layers = PerLayer(file);
    EXPECT_EQ(layers.at("Tree Stems"), 4);
    EXPECT_EQ(layers.at("Category A Trees"), 2) << "the placed tree (A by default) and T1";
    EXPECT_EQ(layers.at("Category B Trees"), 1);
    EXPECT_EQ(layers.at("Category U Trees"), 1);
    EXPECT_EQ(layers.at("Root Protection Areas"), 3);
    EXPECT_EQ(layers.at("Outline Tree Shadows"), 2);
    EXPECT_GE(layers.at("Tree Identifiers"), 8) << "identifier and category of each";
    EXPECT_EQ(layers.at("Tree Legend"), 2) << "the box and the sample of an uncategorised canopy";
    EXPECT_GE(layers.at("_Tree Lgnd Text"), 5);
    EXPECT_GE(layers.at("_Tree Lgnd Scale"), 4);
    bool head = false, oak = false;
    ForEachObject(file, [&](TPMap &, const IKrtObject &o) {
        head = head || (o.PrimaryID() == "_TreeHead" && o.Text().Text() == "Site trees");
        oak = oak || (o.PrimaryID() == "OAK1" && o.SecondaryID() == "A");
    });
    EXPECT_TRUE(head);
    EXPECT_TRUE(oak);

    // The canopies of category A show in their green.
    WaitForScreen("trees", "the category A canopies drawn",
                  [&map](const QImage &shot) { return CountNear(shot, qRgb(0, 255, 0), map, 40) > 50; });
}

// Plot Tree clicked again with an entry it refuses: after the message the
// map is no longer waiting, neither for the tree prepared before nor with
// the line command taken for the cursor, so the clicks that follow place
// no tree and draw no line.
TEST_F(Trees, ARefusedEntryEndsTheWaitOfAnEarlierPlotTree)
{
    PrepareUser();
    const QString file = SiteDocument();
    const QRect map = ArmOak(file);
    TypeInto(EditAt(Current(), "edtRadiusN"), "x");
    ClickOpeningDialog(Current().Button("Click here then position on map")->rect.center(), 1,
                       "is not a valid number.");
    AnswerDialog("OK");
    ExpectClicksPlaceNothing(file, map);
}

// A right press on the map while Plot Tree waits gives the placing up: the
// left clicks after it place no tree, and the line command taken for the
// cursor is gone with it, so they draw no line either; Plot Tree clicked
// again then places the tree with one click.
TEST_F(Trees, ARightPressGivesUpThePlacingClick)
{
    PrepareUser();
    const QString file = SiteDocument();
    const QRect map = ArmOak(file);
    Click(map.center() + QPoint(-90, 40), 3);
    ExpectClicksPlaceNothing(file, map);
    ClickButton("Click here then position on map");
    Click(map.center());
    ExpectUndo("Plot Tree");
    SaveDocument(file);
    EXPECT_EQ(PerLayer(file).at("Tree Stems"), 1);
}

// The labels' size changed in its box is one undo step of its own, whether
// stepped up by the arrow key or typed whole and confirmed with Enter: the
// labels take the new size, and one Undo gives them the size they had with
// the tree still placed.
TEST_F(Trees, TheLabelSizeIsUndoneAloneAndTheTreeStays)
{
    LabelSizeChangedAndUndone([this] { Key("Up"); }, 9);
}

TEST_F(Trees, ATypedLabelSizeIsOneStep)
{
    LabelSizeChangedAndUndone(
        [this] {
            Key("ctrl+a");
            Type("14");
            Key("Return");
        },
        14);
}

// The variant tab opened at start, built before the window has its size,
// shows every text whole, and its buttons are the tree tool's: a survey
// is imported from it (Plot Tree waits for the Trees tab's entries).
TEST_F(Trees, TheVariantTabOpenedAtStartShowsItsTextsWholeAndImportsASurvey)
{
    PrepareUser(0x40);
    const QString file = SiteDocument();
    Start({file});
    const QRect map = Current().Map();
    Click(QPoint(map.left() - 152, map.top() - 13));
    const ReadOut tab = WaitFor("the variant Trees tab", [](const ReadOut &r) {
        return r.Button("Click here then position on map").has_value() &&
               r.Button("Open Tree Survey (CSV) file").has_value() && !r.Button("Add a legend to the map") &&
               r.Button("Open Tree Survey (CSV) file")->enabled;
    });
    // Plot Tree reads the Trees tab's entries, and that tab was never
    // opened.
    EXPECT_FALSE(tab.Button("Click here then position on map")->enabled);
    Screenshot("variant-tab");
    EXPECT_EQ(tab.Cuts(), "");

    const QString survey = Dir() + "/documents/trees.csv";
    {
        QFile f(survey);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Tree Ref,Easting,Northing,N,E,S,W,Category,Height,Diameter\r\n"
                "T1,412050,134050,6,5,6,5,A,12,600\r\n"
                "T2,412150,134060,4,4,4,4,B,9,400\r\n");
    }
    DialogsExpected = true;
    ClickButton("Open Tree Survey (CSV) file");
    TypeIntoFileDialog("File &name", survey);
    WaitForDialog("Import Tree Survey Data ...");
    AnswerDialog("Import");
    WaitFor("the survey dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    ExpectUndo("Survey Import");
    SaveDocument(file);
    const std::map<std::string, int> layers = PerLayer(file);
    EXPECT_EQ(layers.at("Tree Stems"), 2);
    EXPECT_EQ(layers.at("Category A Trees"), 1);
    EXPECT_EQ(layers.at("Category B Trees"), 1);
}

// A survey whose columns no template's format knows: the user drags its
// columns from the sample onto the boxes, is told what is still missing,
// remembers the layout and imports. The next survey of as many columns
// opens with that layout in its boxes (shown by its own header texts) and
// imports without a drag.
TEST_F(Trees, DraggedColumnsAreRememberedForTheNextSurvey)
{
    PrepareUser();
    const QString file = SiteDocument();
    const QString first = Dir() + "/documents/plots.csv", second = Dir() + "/documents/more.csv";
    for (const auto &[path, text] :
         {std::pair{first, QByteArray("Ref;East;North;Spread\r\nP1;412050;134050;6\r\n"
                                      "P2;412150;134060;4\r\n")},
          std::pair{second, QByteArray("Id;E;N;Crown\r\nQ1;412100;134150;5\r\n")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    Start({file});
    const QRect map = Current().Map();
    Click(QPoint(map.left() - 152, map.top() - 13));
    WaitFor("the Trees tab", [](const ReadOut &r) {
        const auto open = r.Button("Open Tree Survey (CSV) file");
        return open && open->enabled;
    });

    const ReadOut shown = OpenSurvey(first);
    EXPECT_EQ(shown.DialogEdit("txtX")->text, "") << "no layout recognised or remembered";
    ImportRefused("No Easting column has been selected.");
    const struct {
        int column;
        const char *box, *shows;
    } drags[] = {{1, "txtX", "East"}, {2, "txtY", "North"}, {0, "txtIdent", "Ref"}};
    const auto drag = [this](int column, const char *box, const char *shows) {
        const ReadOut now = Current();
        DragAndDrop(now.DialogCell("sgrMain", 0, column)->rect.center(), now.DialogEdit(box)->rect.center());
        WaitFor(std::string("the column in ") + box,
                [&](const ReadOut &r) { return r.DialogEdit(box)->text == shows; });
    };
    for (const auto &d : drags)
        drag(d.column, d.box, d.shows);
    ImportRefused("No radius column has been selected.");
    drag(3, "txtRadius1", "Spread");

    // Remembered: four columns, then the column of each field in order.
    Click(Current().DialogButton("Remember this format")->rect.center());
    WaitUntil("the layout remembered", [] { return StoredTreeFormat() == "04010203040000000000000000"; });
    AnswerDialog("Import");
    WaitFor("the survey dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    ExpectUndo("Survey Import");

    // The next survey: the remembered layout, by the new file's headers.
    const ReadOut next = OpenSurvey(second);
    const struct {
        const char *box, *shows;
    } boxes[] = {
        {"txtIdent", "Id"}, {"txtX", "E"}, {"txtY", "N"}, {"txtRadius1", "Crown"}, {"txtRadius2", ""}};
    for (const auto &b : boxes)
        EXPECT_EQ(next.DialogEdit(b.box)->text.toStdString(), b.shows) << b.box;
    AnswerDialog("Import");
    WaitFor("the survey dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
    ExpectUndo("Survey Import");

    SaveDocument(file);
    EXPECT_EQ(PerLayer(file).at("Tree Stems"), 3);
    std::set<std::string> stems;
    ForEachObject(file, [&stems](TPMap &map, const IKrtObject &o) {
        if (map.LayerName(o.hLayer()) == "Tree Stems")
            stems.insert(o.PrimaryID());
    });
    EXPECT_EQ(stems, (std::set<std::string>{"P1", "P2", "Q1"})) << "each tree by its identifier";
}

} // namespace
