// The data link: the table read from its file (names, rows, quoted values,
// damaged files and rows told), the row within 5 m of the pointer and the
// nearest of many equal to a search of them all, degrees placed where
// cs2cs puts them; the Data tab linking through its dialog, showing and
// locking the values under the pointer, relinking, a dialog closed without
// "Go", and the link kept in the saved document.
#include "tab_fixture.h"
#include "text_files.h"

#include "tests/editor/exchange/exchange_fixture.h"

#include "editor/tools/data_link.h"

#include "editor/shell/geo/geo_lib.h"

#include "platform/file_dialog.h"

#include <QDir>
#include <QLabel>
#include <QTimer>
#include <fstream>
#include <random>
#include <sstream>

namespace {

TEST(DataLinkFile, TablesAreReadAndDamagedOnesTold)
{
    const struct {
        std::string text;
        bool read;
        std::vector<std::string> names;
        int rows;
        const char *problem; // nullptr: none
    } cases[] = {
        {"x,y,Name,Height\r\n100,200,Oak,12\r\n300,400,Ash,7\r\n", true, {"Name", "Height"}, 2, nullptr},
        {"E, N ,\"Name, full\"\n100,200,\"Oak, old\"\n", true, {"Name, full"}, 1, nullptr},
        {"x,y,a,b\n100,200,1,2,3\n", true, {"a", "b"}, 1, "Line 2: more values than columns"},
        {"x,y,a,b\n100,200\n", true, {"a", "b"}, 1, nullptr},
        {"x,y,a\nabc,200,1\n100,,2\n5,6,3\n", true, {"a"}, 1, "Line 3: the position is not two numbers"},
        {"x,y,a\n3000000000,100,1\n", true, {"a"}, 0, "Line 2: the position cannot be placed"},
        {std::string("x,y,a\n1,2,") + std::string(1, '\0'), false, {}, 0, "binary data"},
        {"", false, {}, 0, "The file is empty."},
        {"\n\n  \n", false, {}, 0, "The file is empty."},
        {"100,200,5\n300,400,6\n", false, {}, 0, "Line 1: the first line holds numbers"},
        {"x,y\n1,2\n", false, {}, 0, "Line 1: the first line must name the columns"},
        {"x,y," + std::string(100000, 'n') + "\n1,2,3\n", false, {}, 0, "Line 1: longer than"},
        {"x,y,a\n1,2," + std::string(100000, 'v') + "\n3,4,5\n", true, {"a"}, 1, "Line 2: longer than"},
        {"x,y,a\n1,2,\"open\n3,4,5", true, {"a"}, 2, nullptr},
    };
    for (const auto &c : cases) {
        TDataBundle bundle;
        bundle.AddRow({1, 1}, {"left over"});
        std::vector<std::string> problems;
        EXPECT_EQ(ReadDataLinkText(c.text, 0, bundle, problems), c.read) << c.text.substr(0, 40);
        EXPECT_EQ(bundle.Names, c.names) << c.text.substr(0, 40);
        EXPECT_EQ(bundle.RowCount(), c.rows) << c.text.substr(0, 40);
        EXPECT_EQ(bundle.Count(), c.rows) << "nothing is kept from before";
        if (c.problem)
            EXPECT_TRUE(AnyHolds(problems, c.problem)) << c.text.substr(0, 40);
        else
            EXPECT_TRUE(problems.empty()) << c.text.substr(0, 40) << ": " << problems.front();
    }
    TDataBundle bundle;
    std::vector<std::string> problems;
    ASSERT_TRUE(ReadDataLinkText("x,y,Name\n100,200,\"Oak, old\"\n", 0, bundle, problems));
    const std::vector<std::string> *row = TDataBundle::RowOf(bundle.Nearest({0, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(*row, (std::vector<std::string>{"Oak, old"}));
    EXPECT_EQ(bundle.Nearest({0, 0})->Point, TPoint(10000, 20000)) << "metres become map units";
    EXPECT_FALSE(ReadDataLinkFile("/nonexistent/data.csv", 0, bundle, problems));
    EXPECT_TRUE(AnyHolds(problems, "cannot be found"));
}

TEST(DataLinkFile, TheRowShownIsWithinReachAndTheNearestOfAll)
{
    TDataBundle bundle;
    bundle.Names = {"n"};
    bundle.AddRow({1000, 1000}, {"here"});
    const struct {
        int32_t x, y;
        bool shown;
    } reach[] = {{1499, 1000, true},
                 {1500, 1000, false},
                 {1000, 501, true},
                 {1000, 500, false},
                 {1299, 1400, true},
                 {1300, 1400, false},
                 {-2147483647, 2147483647, false}};
    for (const auto &r : reach)
        EXPECT_EQ(RowWithinReach(bundle, r.x, r.y) != nullptr, r.shown) << r.x << "," << r.y;

    // Among 10^4 random points the row found is the one a search of all of
    // them finds (the first added of equally near ones).
    TDataBundle many;
    many.Names = {"index"};
    std::mt19937 random(59);
    std::uniform_int_distribution<int32_t> coordinate(0, 200000);
    std::vector<TPoint> points;
    for (int i = 0; i < 10000; ++i) {
        points.emplace_back(coordinate(random), coordinate(random));
        many.AddRow(points.back(), {std::to_string(i)});
    }
    for (int q = 0; q < 2000; ++q) {
        const TPoint at(coordinate(random), coordinate(random));
        size_t best = 0;
        int64_t bestDistance = -1;
        for (size_t i = 0; i < points.size(); ++i) {
            const int64_t dx = int64_t(points[i].x) - at.x, dy = int64_t(points[i].y) - at.y;
            if (bestDistance < 0 || dx * dx + dy * dy < bestDistance) {
                bestDistance = dx * dx + dy * dy;
                best = i;
            }
        }
        const std::vector<std::string> *row = TDataBundle::RowOf(many.Nearest(at));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->at(0), std::to_string(best)) << at.x << "," << at.y;
        EXPECT_EQ(RowWithinReach(many, at.x, at.y) != nullptr, bestDistance < 500 * 500);
    }
}

TEST(DataLinkFile, DegreesOnAUtmDocumentLandWhereCs2csPutsThem)
{
    TDataBundle bundle;
    std::vector<std::string> problems;
    ASSERT_TRUE(ReadDataLinkText("Lon,Lat,Name\n-3.1875,52.25,a\n-2.5,53.75,b\n", 30, bundle, problems));
    std::istringstream out(
        Cs2cs({"-f", "%.6f", "+proj=longlat", "+datum=WGS84", "+to", "+proj=utm", "+zone=30", "+datum=WGS84"},
              "-3.1875 52.25\n-2.5 53.75\n"));
    for (const char *name : {"a", "b"}) {
        double e = 0, n = 0, h = 0;
        out >> e >> n >> h;
        const TPointsTreeNode *node =
            bundle.Nearest(TPoint(int32_t(std::lround(e * 100)), int32_t(std::lround(n * 100))));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(TDataBundle::RowOf(node)->at(0), name);
        EXPECT_NEAR(node->Point.x, e * 100, 1) << name;
        EXPECT_NEAR(node->Point.y, n * 100, 1) << name;
    }
    // A "longitude" far beyond a half turn is no position in degrees, and
    // as metres it leaves the map.
    problems.clear();
    ASSERT_TRUE(ReadDataLinkText("Lon,Lat,Name\n412010000000,5,far\n", 30, bundle, problems));
    EXPECT_EQ(bundle.Count(), 0);
    EXPECT_TRUE(AnyHolds(problems, "Line 2: the position cannot be placed"));
    for (const auto &[longitude, zone] : std::initializer_list<std::pair<double, int>>{
             {-3.2, 30}, {179.9, 60}, {-180, 1}, {180.5, 0}, {-4.12e11, 0}, {4.12e11, 0}})
        EXPECT_EQ(TGeoLib::UTMZone(longitude), zone) << longitude;
}

class DataToolTest : public TabTest<TDataTool, kDataToolId> {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        if (IsSkipped())
            return;
        trees = WriteText(dir, "trees.csv",
                          "x,y,Name,Height,Note\r\n10,10,Oak,12,\"old, hollow\"\r\n"
                          "60,10,Ash,7,\r\n");
        oldHook = SetFileDialogHook([this](const FileDialogRequest &r) -> std::optional<std::string> {
            lastFilters = r.filters;
            if (chosen.empty())
                return std::nullopt;
            return chosen;
        });
    }
    void TearDown() override
    {
        SetFileDialogHook(oldHook);
        TabTest::TearDown();
    }
    // Links the file as the user does: Link to file, the file chosen, then
    // "Go" pressed in the dialog, or the dialog closed without it.
    void Link(const std::string &file, bool go = true)
    {
        chosen = file;
        TfrmDataLink *form = &TheTool().Form();
        // Answered once the dialog's own event loop runs.
        if (!file.empty())
            QTimer::singleShot(0, form, [form, go] {
                if (go)
                    form->GoButton()->click();
                else
                    form->reject();
            });
        mgr->ToolClick(nullptr, kLinkFileId);
    }
    std::vector<std::string> Texts(const std::vector<QPointer<QLineEdit>> &boxes) const
    {
        std::vector<std::string> texts;
        for (const QPointer<QLineEdit> &b : boxes)
            texts.push_back(b ? b->text().toStdString() : "<gone>");
        return texts;
    }
    bool AllColoured(QPalette::ColorRole role) const
    {
        for (const QPointer<QLineEdit> &b : TheTool().ValueBoxes())
            if (!b || b->palette().color(QPalette::Base) != QApplication::palette().color(role))
                return false;
        return !TheTool().ValueBoxes().empty();
    }
    TDataTool &TheTool() const { return dynamic_cast<TDataTool &>(*mgr->FindTool(kDataToolId)); }

    std::string trees;
    std::string chosen;
    std::vector<std::pair<std::string, std::string>> lastFilters;
    FileDialogHook oldHook;
};

TEST_P(DataToolTest, ALinkedFileShowsAndLocksTheValuesUnderThePointer)
{
    EXPECT_TRUE(mgr->GetState(kLinkFileId));
    EXPECT_FALSE(mgr->GetState(kUnlinkFileId));
    Link(trees);
    EXPECT_EQ(lastFilters,
              (std::vector<std::pair<std::string, std::string>>{{"Some Files (*.csv)", "*.csv"}}));
    EXPECT_EQ(Texts(TheTool().NameBoxes()), (std::vector<std::string>{"Name", "Height", "Note"}));
    EXPECT_EQ(map->GetLinkPath(), trees);
    EXPECT_EQ(TheTool().FileNameEdit()->text().toStdString(), trees);
    EXPECT_FALSE(mgr->GetState(kLinkFileId));
    EXPECT_TRUE(mgr->GetState(kUnlinkFileId));

    // 499 map units from a row shows it; 500 empties the boxes.
    Move(1000 + 499, 1000, false);
    EXPECT_EQ(Texts(TheTool().ValueBoxes()), (std::vector<std::string>{"Oak", "12", "old, hollow"}));
    EXPECT_FALSE(TheTool().Cleared());
    Move(6000, 1000 - 499, false);
    EXPECT_EQ(Texts(TheTool().ValueBoxes()), (std::vector<std::string>{"Ash", "7", ""}));
    Move(1000, 1000 + 500, false);
    EXPECT_EQ(Texts(TheTool().ValueBoxes()), (std::vector<std::string>{"", "", ""}));
    EXPECT_TRUE(TheTool().Cleared());

    // A double-click locks what shows, in the tooltip colour; the mouse
    // then changes nothing until a second double-click.
    Move(1000, 1000, false);
    map->MouseEvent(1000, 1000, kMouseLeftDouble, 0);
    EXPECT_TRUE(TheTool().Locked());
    EXPECT_TRUE(AllColoured(QPalette::ToolTipBase));
    Move(6000, 1000, false);
    Move(90000, 90000, false);
    EXPECT_EQ(Texts(TheTool().ValueBoxes()), (std::vector<std::string>{"Oak", "12", "old, hollow"}));
    map->MouseEvent(90000, 90000, kMouseLeftDouble, 0);
    EXPECT_FALSE(TheTool().Locked());
    EXPECT_TRUE(AllColoured(QPalette::Base));
    EXPECT_EQ(Texts(TheTool().ValueBoxes()), (std::vector<std::string>{"", "", ""}));
}

// The reach of 5 m holds whatever unit the document keeps its coordinates
// in: the pointer is read in the document's units, the rows in the grid's.
TEST_P(DataToolTest, TheReachIsFiveMetresInTheDocumentsUnits)
{
    Link(trees);
    const struct {
        int32_t unit; // millimetres, centimetres, metres
        int32_t perMetre;
    } cases[] = {{2, 1000}, {3, 100}, {4, 1}};
    for (const auto &c : cases) {
        map->Control().UnitsSet(1, c.unit);
        map->Control().UnitsSet(2, c.unit);
        const int32_t oak = 10 * c.perMetre; // the row at (10 m, 10 m)
        Move(oak + 4 * c.perMetre, oak, false);
        EXPECT_EQ(Texts(TheTool().ValueBoxes()), (std::vector<std::string>{"Oak", "12", "old, hollow"}))
            << c.unit;
        Move(oak, oak + 5 * c.perMetre, false);
        EXPECT_EQ(Texts(TheTool().ValueBoxes()), (std::vector<std::string>{"", "", ""})) << c.unit;
    }
}

// The tab under a font large enough that the hint is wider than the tab.
class DataToolLargeFontTest : public DataToolTest {
protected:
    void SetUp() override
    {
        QFont large = saved;
        large.setPointSizeF(saved.pointSizeF() * 1.8);
        QApplication::setFont(large);
        DataToolTest::SetUp();
    }
    void TearDown() override
    {
        DataToolTest::TearDown();
        QApplication::setFont(saved);
    }
    const QFont saved = QApplication::font();
};

TEST_P(DataToolLargeFontTest, TheHintShowsWholeAndTheRowsStartBelowIt)
{
    Link(trees);
    QWidget *tab = TheTool().FileNameEdit()->parentWidget()->parentWidget();
    const QLabel *hint = nullptr;
    for (const QLabel *label : tab->findChildren<QLabel *>())
        if (label->text() == "Double-click on map to lock/unlock data.")
            hint = label;
    ASSERT_NE(hint, nullptr);
    ASSERT_GT(hint->fontMetrics().horizontalAdvance(hint->text()), tab->width())
        << "the font is not large enough to show the fault";
    // Every line of the hint fits inside the tab, however narrow its font
    // makes room for it.
    const QRect needed =
        hint->fontMetrics().boundingRect(QRect(0, 0, hint->width(), 10000), Qt::TextWordWrap, hint->text());
    EXPECT_LE(hint->x() + hint->width(), tab->width());
    EXPECT_LE(needed.width(), hint->width());
    EXPECT_LE(needed.height(), hint->height());
    ASSERT_FALSE(TheTool().NameBoxes().empty());
    EXPECT_GE(TheTool().NameBoxes().front()->y(), hint->y() + hint->height());
}

TEST_P(DataToolTest, RelinkingReplacesTheRowsAndNoGoLinksNothing)
{
    Link(trees);
    ASSERT_EQ(TheTool().ValueBoxes().size(), 3u);
    const std::string wells = WriteText(dir, "wells.csv", "x,y,Depth\n500,500,30\n");
    mgr->ToolClick(nullptr, kUnlinkFileId);
    EXPECT_EQ(map->GetLinkPath(), "");
    EXPECT_TRUE(TheTool().ValueBoxes().empty());
    Link(wells);
    EXPECT_EQ(Texts(TheTool().NameBoxes()), (std::vector<std::string>{"Depth"}));
    EXPECT_EQ(TheTool().Bundle()->Count(), 1) << "the earlier file's points are gone";
    Move(1000, 1000, false);
    EXPECT_EQ(Texts(TheTool().ValueBoxes()), (std::vector<std::string>{""})) << "no row of the old file";
    Move(50000, 50000, false);
    EXPECT_EQ(Texts(TheTool().ValueBoxes()), (std::vector<std::string>{"30"}));

    // The dialog closed without "Go": no rows, and the document keeps its
    // link.
    const std::string before = SavedBytes();
    Link(trees, false);
    EXPECT_TRUE(TheTool().ValueBoxes().empty());
    EXPECT_EQ(TheTool().Bundle(), nullptr);
    EXPECT_EQ(map->GetLinkPath(), wells);
    EXPECT_TRUE(SameBytes(SavedBytes(), before));
    // The file dialog cancelled: nothing changes either.
    chosen.clear();
    mgr->ToolClick(nullptr, kUnlinkFileId);
    Link("");
    EXPECT_EQ(map->GetLinkPath(), "");
}

TEST_P(DataToolTest, DamagedFilesAreToldAndTheDocumentKeepsItsLink)
{
    const std::string before = SavedBytes();
    const std::pair<std::string, const char *> damaged[] = {
        {std::string("x,y,a\n1,2,") + std::string(1, '\0'), "binary data"},
        {"", "The file is empty."},
        {"1,2,3\n4,5,6\n", "the first line holds numbers"},
        {"x,y," + std::string(100000, 'n') + "\n", "longer than"},
    };
    int n = 0;
    for (const auto &[bytes, problem] : damaged) {
        MessageRecorder messages;
        Link(WriteText(dir, "damaged" + std::to_string(++n) + ".csv", bytes));
        ASSERT_EQ(messages.texts.size(), 1u) << problem;
        EXPECT_EQ(messages.texts[0].rfind("The data file could not be linked.", 0), 0u) << messages.texts[0];
        EXPECT_NE(messages.texts[0].find(problem), std::string::npos) << messages.texts[0];
        EXPECT_TRUE(TheTool().ValueBoxes().empty());
        EXPECT_TRUE(SameBytes(SavedBytes(), before)) << problem;
    }
    // Rows left out are told, and the rest linked.
    MessageRecorder messages;
    Link(WriteText(dir, "partly.csv", "x,y,a\n1,2,3\nq,r,4\n5,6,7,8\n"));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("Line 3: the position is not two numbers"), std::string::npos);
    EXPECT_NE(messages.texts[0].find("Line 4: more values than columns"), std::string::npos);
    EXPECT_EQ(TheTool().Bundle()->Count(), 2);
}

// The data file is Windows-1252 text, as the editor's other text files:
// names and values beyond ASCII show their letters.
TEST_P(DataToolTest, NamesAndValuesAreWindows1252Text)
{
    Link(WriteText(dir, "accents.csv", "x,y,Caf\xE9,Price\r\n10,10,Gr\xFCn,5 \x80\r\n"));
    ASSERT_EQ(TheTool().NameBoxes().size(), 2u);
    ASSERT_TRUE(TheTool().NameBoxes()[0]);
    EXPECT_EQ(TheTool().NameBoxes()[0]->text(), QString::fromUtf8("Caf\u00E9"));
    EXPECT_EQ(TheTool().NameBoxes()[0]->toolTip(), QString::fromUtf8("Caf\u00E9"));
    Move(1000, 1000, false);
    ASSERT_EQ(TheTool().ValueBoxes().size(), 2u);
    ASSERT_TRUE(TheTool().ValueBoxes()[0] && TheTool().ValueBoxes()[1]);
    EXPECT_EQ(TheTool().ValueBoxes()[0]->text(), QString::fromUtf8("Gr\u00FCn"));
    EXPECT_EQ(TheTool().ValueBoxes()[1]->text(), QString::fromUtf8("5 \u20AC"));
}

// Users keep data deep in their folders: folders of one name along the path
// are kept apart, and a folder name too long for the map is refused with a
// message, leaving the link that was there.
TEST_P(DataToolTest, PathsThroughFoldersOfOneNameLinkAndOverlongNamesAreRefused)
{
    const auto csvIn = [this](const QString &folder) {
        EXPECT_TRUE(QDir(dir.path()).mkpath(folder));
        return WriteText(dir, (folder + "/trees.csv").toStdString(), "x,y,Name\n10,10,Oak\n");
    };
    const std::string repeated = csvIn("maps/first.last/maps/first.last");
    Link(repeated);
    EXPECT_EQ(map->GetLinkPath(), repeated);
    ASSERT_NE(TheTool().Bundle(), nullptr);

    const std::string before = SavedBytes();
    MessageRecorder messages;
    const std::string overlong = csvIn("Survey of the northern district 2026.v2");
    Link(overlong);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("too long"), std::string::npos) << messages.texts[0];
    EXPECT_NE(messages.texts[0].find(overlong), std::string::npos) << messages.texts[0];
    EXPECT_EQ(map->GetLinkPath(), repeated) << "the link that was there stays";
    EXPECT_EQ(TheTool().Bundle(), nullptr);
    EXPECT_TRUE(SameBytes(SavedBytes(), before));
}

// The link is part of the document: linking and unlinking are changes that
// closing asks to save.
TEST_P(DataToolTest, LinkingAndUnlinkingMarkTheDocumentModified)
{
    map->SetModified(false);
    Link(trees);
    ASSERT_EQ(map->GetLinkPath(), trees);
    EXPECT_TRUE(map->IsModified()) << "linked";
    map->SetModified(false);
    mgr->ToolClick(nullptr, kUnlinkFileId);
    ASSERT_EQ(map->GetLinkPath(), "");
    EXPECT_TRUE(map->IsModified()) << "unlinked";
}

// A new link, a link replaced and an unlink are each one step, "Data Link":
// one Undo gives back the document as it was saved before, one Redo as it
// was after. Linking the file already linked leaves no step.
TEST_P(DataToolTest, EachChangeOfTheLinkIsOneUndoStep)
{
    if (GetParam() == ControlKind::Fake)
        GTEST_SKIP() << "the fake control keeps no history";
    const std::string wells = WriteText(dir, "wells.csv", "x,y,Depth\r\n20,20,40\r\n");
    const auto steps = [this] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const struct {
        const char *what;
        std::string file; // empty: unlink
        std::string linkBefore;
    } cases[] = {{"linked", trees, ""}, {"replaced", wells, trees}, {"unlinked", "", wells}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(map->GetLinkPath(), c.linkBefore);
        const std::string before = SavedBytes();
        const int32_t stepsBefore = steps();
        if (c.file.empty())
            mgr->ToolClick(nullptr, kUnlinkFileId);
        else
            Link(c.file);
        ASSERT_EQ(map->GetLinkPath(), c.file);
        EXPECT_EQ(steps(), stepsBefore + 1);
        EXPECT_EQ(map->NextUndoCode, 48);
        const std::string after = SavedBytes();

        map->RunCommand(459);
        EXPECT_EQ(map->GetLinkPath(), c.linkBefore) << "the whole path back";
        EXPECT_TRUE(SameBytes(SavedBytes(), before));
        EXPECT_EQ(map->NextRedoCode, 48);
        map->RunCommand(461);
        EXPECT_EQ(map->GetLinkPath(), c.file);
        EXPECT_TRUE(SameBytes(SavedBytes(), after));
    }
    Link(wells);
    const int32_t stepsBefore = steps();
    Link(wells);
    EXPECT_EQ(map->GetLinkPath(), wells);
    EXPECT_EQ(steps(), stepsBefore) << "the same link again changes nothing";
}

TEST_P(DataToolTest, TheLinkSurvivesSavingAndReopening)
{
    if (GetParam() == ControlKind::Fake)
        GTEST_SKIP() << "the fake control reads no saved documents back";
    Link(trees);
    const std::string file = dir.path().toStdString() + "/linked.mpd";
    ASSERT_TRUE(map->Save(file));
    TheTool().UnlinkFile();
    ASSERT_TRUE(map->Open(file));
    TheTool().Refresh();
    EXPECT_EQ(map->GetLinkPath(), trees);
    EXPECT_EQ(TheTool().FileNameEdit()->text().toStdString(), trees);
    EXPECT_TRUE(mgr->GetState(kUnlinkFileId));
    EXPECT_FALSE(mgr->GetState(kCancelDataId)) << "no data updates to cancel";
    EXPECT_FALSE(mgr->GetState(kConfirmDataId));
}

INSTANTIATE_TEST_SUITE_P(Controls, DataToolTest, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Controls, DataToolLargeFontTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
