// The property schedule: parcels by layer or by label, one row per
// identifier, twins under the identified polygon, the columns stored as a
// number, totals of rounded areas, and the file read back by Python's csv
// module with commas, quotes and line breaks in the data.
#include "tab_fixture.h"
#include "list_clicks.h"

#include "editor/shell/support/global.h"
#include "editor/shell/support/reg_link.h"
#include "editor/shell/support/shell_routines.h"
#include "editor/tools/schedule_tool.h"
#include "platform/file_dialog.h"
#include "tests/editor/shell/support/csv_reader_py.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

#include <map>

namespace {

class ScheduleTest : public TabTest<TScheduleTool, kScheduleToolId> {
protected:
    void SetUp() override
    {
        Global().SettingsKey().WriteInteger("ScheduleCols", 5);
        TabTest::SetUp();
    }
    // A square parcel of side metres at (x, y) metres on the layer.
    IKrtObject Parcel(const IKrtObject &layer, int32_t x, int32_t y, int32_t side, const char *id,
                      const char *description = "")
    {
        const int32_t cm = side * 100;
        const IKrtObject o = Poly({{x * 100, y * 100},
                                   {x * 100 + cm, y * 100},
                                   {x * 100 + cm, y * 100 + cm},
                                   {x * 100, y * 100 + cm}},
                                  false, layer);
        if (*id)
            o.PutPrimaryID(id);
        if (*description)
            o.PutSecondaryID(description);
        return o;
    }
    std::vector<std::string> Ids()
    {
        std::vector<std::string> ids;
        for (const TScheduleRow &r : TheTool().Rows())
            ids.push_back(r.parcel);
        return ids;
    }
};

TEST_P(ScheduleTest, ParcelsAreListedOncePerIdentifierWithTwinsAndRoundedTotals)
{
    map->Control().UnitsSet(4, 29); // hectares
    const IKrtObject fields = map->NewLayer("Fields, east", 101);
    const IKrtObject labels = map->NewLayer("Labels", 102);
    Parcel(fields, 0, 0, 100, "P1", "Meadow, \"long\"\nfield");     // 1 ha
    Parcel(fields, 200, 0, 100, "P1");                              // the same identifier again
    const IKrtObject identified = Parcel(labels, 400, 0, 50, "P2"); // 0.25 ha, not on the layer
    Parcel(fields, 400, 0, 50, "");                                 // its twin
    Parcel(fields, 600, 0, 10, "");                                 // no twin: not listed
    Text("P2", 420, 20, labels);
    Text("Nothing", 0, 0, labels);
    TheTool().Refresh();
    TheTool().SelectLayers({fields.hObject()});
    EXPECT_EQ(TheTool().Columns(), (std::vector<std::string>{"Parcel", "Layer", "Area"}));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"P1", "P2"}));
    ASSERT_EQ(TheTool().Rows().size(), 2u);
    EXPECT_EQ(TheTool().Rows()[0].cells, (std::vector<std::string>{"Fields, east", "1.00"}));
    EXPECT_EQ(TheTool().Rows()[1].cells, (std::vector<std::string>{"Fields, east", "0.25"}));
    EXPECT_NEAR(TheTool().Total(), 1.25, 1e-9);
    EXPECT_EQ(TheTool().TotalText().rfind("Total area of 2 parcels is 1.25 ", 0), 0u)
        << TheTool().TotalText();
    EXPECT_TRUE(identified);

    const QLabel *caption = TheTool().LayerCaption();
    EXPECT_EQ(caption->text().toStdString(), "List parcels on these layers : ");
    EXPECT_EQ(caption->backgroundRole(), QPalette::ToolTipBase);
    EXPECT_TRUE(caption->autoFillBackground());
    EXPECT_TRUE(caption->alignment() & Qt::AlignLeft);

    // By labels: only the label naming a polygon counts.
    TheTool().ApplyRule(1);
    EXPECT_EQ(caption->text().toStdString(), "List parcels with labels on these layers : ");
    TheTool().SelectLayers({labels.hObject()});
    EXPECT_EQ(Ids(), (std::vector<std::string>{"P2"}));

    // Layer, area and tile ticked: 1 + 4 + 8.
    TheTool().ApplyRule(0);
    TheTool().ColumnBox(3)->setChecked(true);
    TheTool().SetColumns();
    EXPECT_EQ(Global().SettingsKey().GetInteger("ScheduleCols", 0), 13);
    TheTool().ColumnBox(1)->setChecked(true);
    TheTool().SetColumns();
    EXPECT_EQ(TheTool().Columns(),
              (std::vector<std::string>{"Parcel", "Layer", "Description", "Area", "OS Tile"}));
    ASSERT_EQ(TheTool().ScheduleView()->columnCount(), 5);
    for (int c = 1; c < 5; ++c)
        EXPECT_EQ(TheTool().ScheduleView()->columnWidth(c), 60) << "data column " << c;
    TheTool().SelectLayers({fields.hObject()});
    ASSERT_TRUE(mgr->GetState(kScheduleOpenId));

    std::vector<std::string> opened;
    const ShellLaunchHook old = SetShellLaunchHook([&](const ShellLaunch &l) {
        opened.push_back(l.arguments.back());
        return true;
    });
    const std::string file = dir.filePath("schedule.csv").toStdString();
    EXPECT_TRUE(TheTool().OpenInSpreadsheet(file));
    SetShellLaunchHook(old);
    EXPECT_EQ(opened, std::vector<std::string>{file});
    std::string error;
    const auto rows = ReadCsvWithPython(file, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], TheTool().Columns());
    ASSERT_EQ(rows[1].size(), 5u);
    EXPECT_EQ(rows[1][1], "Fields  east") << "commas become blanks";
    EXPECT_EQ(rows[1][2], "Meadow  \"long\"\nfield") << "quotes and line breaks survive";
    EXPECT_EQ(rows[1][3], "1.00");
}

TEST_P(ScheduleTest, ARoundedAreaAddsItsTwoDecimalsAndAFailedOpenIsTold)
{
    map->Control().UnitsSet(4, 29); // hectares
    const IKrtObject fields = map->NewLayer("Fields", 101);
    // 123.45 m by 100 m: 1.2345 ha.
    Poly({{0, 0}, {12345, 0}, {12345, 10000}, {0, 10000}}, false, fields).PutPrimaryID("A");
    TheTool().Refresh();
    TheTool().SelectLayers({fields.hObject()});
    EXPECT_NEAR(TheTool().Total(), 1.23, 1e-9);
    const ShellLaunchHook old = SetShellLaunchHook([](const ShellLaunch &) { return false; });
    MessageRecorder messages;
    EXPECT_FALSE(TheTool().OpenInSpreadsheet(dir.filePath("s.csv").toStdString()));
    SetShellLaunchHook(old);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Unable to open a spreadsheet. Ensure that the \".csv\" file extension is "
                                 "associated with a suitable application.");
}

TEST_P(ScheduleTest, TheTabShowsWindowsCharactersAsTheyAre)
{
    // Windows-1252: 0x96 an en dash, 0x92 a typographic apostrophe.
    const IKrtObject fields = map->NewLayer("Smith\x92s fields", 101);
    Parcel(fields, 0, 0, 100,
           "P\x96"
           "1",
           "Lower \x96 meadow");
    TheTool().ColumnBox(1)->setChecked(true);
    TheTool().SetColumns();
    TheTool().Refresh();
    ASSERT_EQ(TheTool().LayerBox()->count(), 1);
    EXPECT_EQ(TheTool().LayerBox()->item(0)->text(), QString::fromUtf8("Smith\u2019s fields"));
    TheTool().SelectLayers({fields.hObject()});
    ASSERT_EQ(TheTool().ScheduleView()->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = TheTool().ScheduleView()->topLevelItem(0);
    EXPECT_EQ(row->text(0), QString::fromUtf8("P\u20131"));
    EXPECT_EQ(row->text(1), QString::fromUtf8("Smith\u2019s fields"));
    EXPECT_EQ(row->text(2), QString::fromUtf8("Lower \u2013 meadow"));
}

TEST_P(ScheduleTest, LayersAndRowsAreOrderedAsTheirListsSortTexts)
{
    // Layers without case; rows by the word rules (a hyphen does not count,
    // lower case goes first only on a tie), not by the bytes.
    const IKrtObject gamma = map->NewLayer("Gamma", 103);
    const IKrtObject beta = map->NewLayer("beta", 102);
    const IKrtObject alpha = map->NewLayer("Alpha", 101);
    Parcel(gamma, 0, 0, 10, "B2");
    Parcel(beta, 20, 0, 10, "a1");
    Parcel(alpha, 40, 0, 10, "P-9");
    Parcel(alpha, 60, 0, 10, "P1");
    TheTool().Refresh();
    std::vector<std::string> names;
    for (const auto &[name, handle] : TheTool().OfferedLayers())
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
    ASSERT_EQ(TheTool().LayerBox()->count(), 3);
    EXPECT_EQ(TheTool().LayerBox()->item(1)->text().toStdString(), "beta");
    TheTool().SelectLayers({gamma.hObject(), beta.hObject(), alpha.hObject()});
    EXPECT_EQ(Ids(), (std::vector<std::string>{"a1", "B2", "P1", "P-9"}));
    ASSERT_EQ(TheTool().ScheduleView()->topLevelItemCount(), 4);
    EXPECT_EQ(TheTool().ScheduleView()->topLevelItem(3)->text(0).toStdString(), "P-9");
}

// The list, its total and its buttons are anchored on every side: the
// list takes the height the tab leaves, the buttons keep to its bottom.
TEST_P(ScheduleTest, TheListFollowsTheTabsSizeWithItsTotalAndButtonsBelow)
{
    const QTreeWidget *list = TheTool().ScheduleView();
    const QWidget *panel = list->parentWidget();
    // The total is only read: it stands on the button face.
    auto *total = tab->findChild<QLabel *>("edtScheduleTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(ShownAt(total, total->width() - 2, total->height() / 2), ButtonFace());
    const int top = panel->y();
    tab->show();
    int previous = 0;
    for (const QSize size : {QSize(300, 900), QSize(240, 700), QSize(260, 1100)}) {
        tab->resize(size);
        EXPECT_EQ(panel->geometry(), QRect(0, top, size.width(), size.height() - top - 11)) << size.height();
        EXPECT_NE(list->height(), previous) << "the list takes the height left";
        previous = list->height();
        for (const QWidget *below : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (below != list)
                EXPECT_GT(below->y(), list->y() + list->height() - 1) << "below the list";
    }
}

// A click on the layer already chosen lists its parcels again, as they
// stand now.
TEST_P(ScheduleTest, AClickOnTheChosenLayerListsItsParcelsAsTheyStandNow)
{
    const IKrtObject fields = map->NewLayer("Fields", 101);
    Parcel(fields, 0, 0, 100, "P1");
    TheTool().Refresh();
    tab->show();
    ASSERT_EQ(TheTool().LayerBox()->count(), 1);
    ClickListItem(TheTool().LayerBox(), 0);
    EXPECT_EQ(Ids(), std::vector<std::string>{"P1"});
    Parcel(fields, 200, 0, 100, "P2");
    ClickListItem(TheTool().LayerBox(), 0);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"P1", "P2"}));
}

// The chosen layers are searched in the order the list shows them, not in
// the order they were clicked: an identifier on two of them is listed
// under the upper layer whichever was chosen first.
TEST_P(ScheduleTest, ChosenLayersAreSearchedInTheListsOrder)
{
    map->Control().UnitsSet(4, 29); // hectares
    const IKrtObject north = map->NewLayer("North", 101);
    const IKrtObject east = map->NewLayer("East", 102);
    Parcel(north, 0, 0, 100, "P1", "north half");
    Parcel(east, 200, 0, 100, "P1", "east half");
    Parcel(east, 400, 0, 100, "P2");
    TheTool().ColumnBox(1)->setChecked(true);
    TheTool().SetColumns();
    TheTool().Refresh();
    tab->show();
    ASSERT_EQ(TheTool().LayerBox()->count(), 2);
    ASSERT_EQ(TheTool().LayerBox()->item(0)->text().toStdString(), "East");
    struct Case {
        std::vector<int> clicks; // list rows, the later ones with Ctrl held
        std::vector<int32_t> handles;
    };
    for (const Case &c : {Case{{1, 0}, {}}, Case{{0, 1}, {}}, Case{{}, {north.hObject(), east.hObject()}}}) {
        for (size_t i = 0; i < c.clicks.size(); ++i)
            ClickListItem(TheTool().LayerBox(), c.clicks[i], i ? Qt::ControlModifier : Qt::NoModifier);
        if (!c.handles.empty())
            TheTool().SelectLayers(c.handles);
        ASSERT_EQ(TheTool().LayerBox()->selectedItems().size(), 2);
        ASSERT_EQ(Ids(), (std::vector<std::string>{"P1", "P2"}));
        EXPECT_EQ(TheTool().Rows()[0].cells, (std::vector<std::string>{"East", "east half", "1.00"}))
            << "clicks " << c.clicks.size();
    }
}

// The identified polygons an unidentified one stands for are those the
// document holds at the click: one deleted, or one identified, since the
// tab was last refreshed counts as it stands now.
TEST_P(ScheduleTest, TwinsAreFoundAmongThePolygonsIdentifiedAtTheClick)
{
    map->Control().UnitsSet(4, 29); // hectares
    const IKrtObject fields = map->NewLayer("Fields", 101);
    const IKrtObject parcels = map->NewLayer("Parcels", 102);
    const IKrtObject gone = Parcel(parcels, 0, 0, 100, "GONE");
    Parcel(fields, 0, 0, 100, "");
    const IKrtObject later = Parcel(parcels, 200, 0, 50, "");
    Parcel(fields, 200, 0, 50, "");
    TheTool().Refresh();
    tab->show();
    ASSERT_EQ(TheTool().LayerBox()->count(), 2);
    TheTool().SelectLayers({fields.hObject()});
    ASSERT_EQ(Ids(), std::vector<std::string>{"GONE"});
    map->DeleteObject(gone);
    later.PutPrimaryID("LATER");
    TheTool().SelectLayers({fields.hObject()});
    EXPECT_EQ(Ids(), std::vector<std::string>{"LATER"});
    EXPECT_NEAR(TheTool().Total(), 0.25, 1e-9);
}

// A click on the listing rule already chosen changes nothing: the layers
// chosen stay chosen and the schedule stays; a click on the other rule
// lists that rule's layers afresh.
TEST_P(ScheduleTest, AClickOnTheChosenRuleKeepsTheChosenLayers)
{
    const IKrtObject fields = map->NewLayer("Fields", 101);
    const IKrtObject labels = map->NewLayer("Labels", 102);
    Parcel(fields, 0, 0, 100, "P1");
    Text("P1", 20, 20, labels);
    TheTool().Refresh();
    tab->show();
    ASSERT_TRUE(TheTool().RuleButton(0)->isChecked());
    TheTool().SelectLayers({fields.hObject()});
    ASSERT_EQ(Ids(), std::vector<std::string>{"P1"});
    TheTool().RuleButton(0)->click();
    EXPECT_EQ(TheTool().Rule(), 0);
    EXPECT_EQ(Ids(), std::vector<std::string>{"P1"});
    EXPECT_EQ(TheTool().LayerBox()->selectedItems().size(), 1);
    EXPECT_TRUE(mgr->GetState(kScheduleOpenId));
    TheTool().RuleButton(1)->click();
    EXPECT_EQ(TheTool().Rule(), 1);
    EXPECT_EQ(TheTool().LayerCaption()->text().toStdString(), "List parcels with labels on these layers : ");
    EXPECT_TRUE(TheTool().LayerBox()->selectedItems().isEmpty());
    EXPECT_TRUE(Ids().empty());
}

// Areas exactly halfway between two hundredths: each row shows its area
// with the half going to the even neighbour, and the total is the sum of
// the areas as the rows show them.
TEST_P(ScheduleTest, TheTotalIsTheSumOfTheAreasAsTheRowsShowThem)
{
    map->Control().UnitsSet(4, 29); // hectares
    const IKrtObject fields = map->NewLayer("Fields", 101);
    struct Case {
        const char *id;
        int32_t widthCm; // by 100 m: 0.0001 ha a centimetre
        const char *shown;
    };
    const Case cases[] = {
        {"A", 11250, "1.12"}, // 1.125 ha
        {"B", 13750, "1.38"}, // 1.375 ha
        {"C", 1250, "0.12"},  // 0.125 ha
        {"D", 6250, "0.62"},  // 0.625 ha
    };
    int32_t x = 0;
    for (const Case &c : cases) {
        Poly({{x, 0}, {x + c.widthCm, 0}, {x + c.widthCm, 10000}, {x, 10000}}, false, fields)
            .PutPrimaryID(c.id);
        x += c.widthCm + 1000;
    }
    TheTool().Refresh();
    TheTool().SelectLayers({fields.hObject()});
    ASSERT_EQ(TheTool().Rows().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(TheTool().Rows()[i].cells.back(), cases[i].shown) << cases[i].id;
    // 1.12 + 1.38 + 0.12 + 0.62; halves away from zero would give 3.26.
    EXPECT_NEAR(TheTool().Total(), 3.24, 1e-9);
    EXPECT_EQ(TheTool().TotalText().rfind("Total area of 4 parcels is 3.24 ", 0), 0u)
        << TheTool().TotalText();
}

// The tile column names the kilometre square of the centre of a parcel's
// bounds, whichever squares its corners lie in.
TEST_P(ScheduleTest, TheTileIsTheKilometreSquareOfTheParcelsCentre)
{
    const IKrtObject fields = map->NewLayer("Fields", 101);
    const struct {
        const char *id;
        int32_t x, y, side; // metres
        const char *tile;
    } cases[] = {
        {"inside", 530200, 180300, 100, "TQ3080"},
        {"across east", 530900, 180100, 400, "TQ3180"},  // centre 531100
        {"across north", 530100, 180700, 400, "TQ3080"}, // centre 180900
        {"across both", 530700, 180800, 600, "TQ3181"},  // centre 531000, 181100
        {"far west", 212300, 64500, 200, "SX1264"},
    };
    for (const auto &c : cases)
        Parcel(fields, c.x, c.y, c.side, c.id);
    Global().SettingsKey().WriteInteger("ScheduleCols", 8);
    TheTool().ColumnBox(0)->setChecked(false);
    TheTool().ColumnBox(2)->setChecked(false);
    TheTool().ColumnBox(3)->setChecked(true);
    TheTool().SetColumns();
    TheTool().Refresh();
    TheTool().SelectLayers({fields.hObject()});
    EXPECT_EQ(TheTool().Columns(), (std::vector<std::string>{"Parcel", "OS Tile"}));
    std::map<std::string, std::string> tiles;
    for (const TScheduleRow &r : TheTool().Rows())
        tiles[r.parcel] = r.cells.at(0);
    ASSERT_EQ(tiles.size(), std::size(cases));
    for (const auto &c : cases)
        EXPECT_EQ(tiles[c.id], c.tile) << c.id;
}

// "File ..." saves the schedule where the user says, starting in the folder
// of the last export and remembering the new one; a cancelled or refused
// save writes nothing and remembers nothing.
TEST_P(ScheduleTest, TheScheduleIsExportedWhereTheUserSaysAndTheFolderKept)
{
    map->Control().UnitsSet(4, 29); // hectares
    const IKrtObject fields = map->NewLayer("Fields", 101);
    Parcel(fields, 0, 0, 100, "P1");
    Parcel(fields, 200, 0, 50, "P2");
    TheTool().Refresh();
    TheTool().SelectLayers({fields.hObject()});
    ASSERT_TRUE(mgr->GetState(kScheduleFileId));

    ASSERT_TRUE(QDir(dir.path()).mkpath("last") && QDir(dir.path()).mkpath("new"));
    const std::string last = dir.filePath("last").toStdString();
    Global().AppKey().WriteString("CSVLib", last);
    std::vector<FileDialogRequest> requests;
    std::optional<std::string> answer;
    const FileDialogHook old = SetFileDialogHook([&](const FileDialogRequest &r) {
        requests.push_back(r);
        return answer;
    });
    const struct {
        const char *name;
        std::optional<std::string> answer;
        const char *written; // the file the schedule goes to, none when empty
        std::string kept;    // "CSVLib" afterwards
        size_t messages;
    } cases[] = {
        {"cancelled", std::nullopt, "", last, 0},
        {"a folder that is not there", dir.filePath("none/s.csv").toStdString(), "", last, 1},
        {"saved without an extension", dir.filePath("new/schedule").toStdString(), "new/schedule.csv",
         dir.filePath("new").toStdString(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MessageRecorder messages;
        requests.clear();
        answer = c.answer;
        mgr->ToolClick(nullptr, kScheduleFileId);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].title, "Export as CSV file");
        EXPECT_EQ(requests[0].initialPath, last) << "the last export's folder";
        EXPECT_TRUE(requests[0].flags & OFN_SAVE_FORM);
        EXPECT_EQ(messages.texts.size(), c.messages);
        EXPECT_EQ(Global().AppKey().GetString("CSVLib", ""), c.kept);
        EXPECT_FALSE(QFile::exists(dir.filePath("none/s.csv")));
        if (!*c.written)
            continue;
        std::string error;
        const auto rows = ReadCsvWithPython(dir.filePath(c.written).toStdString(), error);
        ASSERT_TRUE(error.empty()) << error;
        EXPECT_EQ(rows,
                  (std::vector<std::vector<std::string>>{
                      {"Parcel", "Layer", "Area"}, {"P1", "Fields", "1.00"}, {"P2", "Fields", "0.25"}}));
    }
    SetFileDialogHook(old);
    EXPECT_TRUE(QDir(dir.filePath("last")).isEmpty()) << "nothing written where the dialog started";
}

INSTANTIATE_TEST_SUITE_P(Controls, ScheduleTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
