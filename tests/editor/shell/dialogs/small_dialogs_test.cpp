/*
 * Checks the dialogs both through the free functions behind them and through the windows
 * themselves: version lines read from data files, symbol font lookup and cell geometry, and the
 * count and trial of the debug tools. The functions are tried with tables of inputs, then the
 * windows are driven by calling their handlers directly, without simulated mouse or key events. A
 * message box recorder stands in for the user where a count is refused, so a refusal shows as a
 * recorded text. The trials that need a map run on the fixture's map, once for each control kind.
 */
#include "editor/shell/dialogs/small_dialogs.h"
#include "editor/shell/map/tpmap.h"
#include "tests/editor/shell/map/map_fixture.h"
#include "tests/editor/shell/support/message_hook.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cmath>
#include <set>

TEST(AboutBox, VersionsOfTheDataFiles)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    auto versions = AboutVersions(folder);
    ASSERT_EQ(versions.size(), 5u);
    EXPECT_EQ(versions[0], (std::pair<std::string, std::string>{"Orvane Standard :", "Version 5.61"}));
    const char *items[] = {
        "Configuration File :", "OS DXF File :", "OS MasterMap File :", "OS VectorMap File :"};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(versions[size_t(i)].first, items[i - 1]);
        EXPECT_EQ(versions[size_t(i)].second, "Not present");
    }
    // The file closes when the lambda returns, so the text is on disk before AboutVersions reads
    // the folder again.
    auto write = [&](const char *name, const std::string &text) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    };
    // The version text starts at the word "Version" and runs to the end of the line; the comment
    // sign and the words before it are dropped.
    write("Config.ini", "; Orvane configuration Version 3.2 (May)\r\n[Main]\r\n");
    write("OS DXF.ini", "; no version here\r\nVersion 9\r\n");
    // "Version " and 200 digits make 208 characters, of which the list keeps 99.
    write("MasterMap.ini", "Version " + std::string(200, '7') + "\r\n");
    versions = AboutVersions(folder);
    EXPECT_EQ(versions[1].second, "Version 3.2 (May)");
    EXPECT_EQ(versions[2].second, "Not present") << "only the first line counts";
    EXPECT_EQ(versions[3].second.size(), 99u);
    EXPECT_EQ(versions[4].second, "Not present");

    TAboutBox box;
    box.FormShow();
    EXPECT_EQ(box.Versions()->topLevelItemCount(), 5);

    // The data files are the system's texts: a version line beyond ASCII
    // shows as written, not as stray characters.
    write("VectorMap.ini", "; Version 2.1 \x96 \xE9t\xE9\r\n");
    box.ShowVersions(AboutVersions(folder));
    ASSERT_EQ(box.Versions()->topLevelItemCount(), 5);
    EXPECT_EQ(box.Versions()->topLevelItem(4)->text(0), "OS VectorMap File :");
    // In Windows-1252 byte 0x96 is an en dash and 0xE9 is an e with an acute accent, so these
    // bytes are not valid UTF-8 and have to be decoded before they are shown.
    EXPECT_EQ(box.Versions()->topLevelItem(4)->text(1),
              QString::fromUtf8("Version 2.1 \u2013 \u00e9t\u00e9"));
    EXPECT_EQ(box.windowTitle(), "About Orvane Standard");
}

TEST(SupportForm, OpensAndCloses)
{
    TfrmSupport form;
    EXPECT_EQ(form.windowTitle(), "Vorn Support Software Installation");
    form.show();
    form.reject();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(SymbolPicker, RowsColumnsAndCodes)
{
    const struct {
        const char *name;
        const char *row; // null: none
    } finds[] = {
        {"Wingdings 2", "Wingdings 2"},   {"wingdings", "Wingdings"}, {"Win", nullptr}, {"Arial", nullptr},
        {"GORM Symbols", "GORM Symbols"}, {"webDINGS", "Webdings"}};
    // The whole name has to match, in either case: "webDINGS" finds its row, while the mere
    // beginning "Win" finds none.
    for (const auto &f : finds) {
        const auto row = FindSymbolFont(f.name);
        EXPECT_EQ(row.has_value(), f.row != nullptr) << f.name;
        if (row && f.row) {
            EXPECT_EQ(row->Name, f.row);
        }
    }
    const TSymbolFontRow wing = *FindSymbolFont("Wingdings");
    EXPECT_EQ(wing.First, 33);
    EXPECT_EQ(wing.Last, 254);
    EXPECT_EQ(wing.CellWidth, 36);
    // Seven columns of 36 pixels need 252, so at a width of 238 the seventh is partly cut off but
    // still counts.
    EXPECT_EQ(SymbolColumns(wing, 238), 7);
    // Codes 33 to 254 are 222 symbols; seven to a row they fill 32 rows, and 32 rows of 32 pixels
    // are 1024.
    EXPECT_EQ(SymbolHeight(wing, 7), 1024);
    // The code is 33 + 7 * row + column, with a column past the last taken as the last. At (144,
    // 992) that is 33 + 217 + 4 = 254, the last symbol; one cell further would be 255, so the
    // answer is -1.
    const struct {
        int x, y, code;
    } clicks[] = {
        {0, 0, 33},  {36, 0, 34},        {6 * 36 + 1, 0, 39},    {7 * 36 + 1, 0, 39}, // past the last column
        {0, 32, 40}, {35, 31 * 32, 250}, {4 * 36, 31 * 32, 254}, {5 * 36, 31 * 32, -1}};
    for (const auto &c : clicks)
        EXPECT_EQ(SymbolCodeAt(wing, 7, c.x, c.y), c.code) << c.x << "," << c.y;
    // Each position lies 4 pixels inside its cell. The eighth entry starts the second row, at y =
    // 4 + 32.
    const auto cells = SymbolCells(wing, 238);
    ASSERT_EQ(cells.size(), 222u);
    EXPECT_EQ(cells[0], (std::pair<int, int>{4, 4}));
    EXPECT_EQ(cells[6], (std::pair<int, int>{4 + 6 * 36, 4}));
    EXPECT_EQ(cells[7], (std::pair<int, int>{4, 36}));

    TfrmCharSet picker;
    QPlainTextEdit memo;
    memo.setPlainText("ab");
    memo.moveCursor(QTextCursor::End);
    picker.Target = &memo;
    picker.ShowFor("Arial");
    EXPECT_FALSE(picker.isVisible());
    picker.ShowFor("Wingdings");
    EXPECT_TRUE(picker.isVisible());
    // The clicks below count on seven columns, so the width is fixed here rather than left to the
    // layout.
    picker.PaintBox()->resize(238, picker.PaintBox()->height());
    EXPECT_EQ(picker.Columns(), 7);
    // x = 38 falls in column 1 of row 0, code 34, which is the double quote; it goes in at the
    // cursor, after "ab".
    picker.ClickAt(36 + 2, 2); // code 34
    EXPECT_EQ(memo.toPlainText(), "ab\"");
    // With this set, a pick replaces the memo's whole text instead of adding to it, and then hides
    // the picker.
    picker.CloseAfterPick = true;
    picker.ClickAt(0, 32); // code 40
    EXPECT_EQ(memo.toPlainText(), "(");
    EXPECT_FALSE(picker.isVisible());
}

TEST(DebugTools, BadCountsAreRefused)
{
    const struct {
        const char *text;
        int want; // 0: refused
    } cases[] = {{"10", 10}, {" 25 ", 25}, {"10000", 10000}, {"10001", 0}, {"abc", 0},
                 {"", 0},    {"-3", 0},    {"0", 0},         {"2.5", 0},   {"99999999999", 0}};
    for (const auto &c : cases) {
        MessageRecorder box;
        const auto n = DebugPointCount(c.text);
        EXPECT_EQ(n.value_or(0), c.want) << c.text;
        // A count of 0 that was accepted would look like a refusal in the check above; only the
        // missing box would tell them apart.
        EXPECT_EQ(box.texts.empty(), c.want != 0) << c.text;
    }
}

class DebugTrialTest : public MapTest {};

// A refused count adds nothing and takes the focus back, its text chosen
// for retyping; a good one runs the trial.
TEST_P(DebugTrialTest, ARefusedCountTakesTheFocus)
{
    TfrmDebug tools;
    tools.ShowForMap(map.get());
    auto *test = tools.findChild<QPushButton *>();
    ASSERT_TRUE(test);
    const struct {
        const char *text;
        bool refused;
    } cases[] = {{"1O", true}, {"0", true}, {"3", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        tools.Count()->setText(c.text);
        // Focus starts on the button, so finding it in the count field afterwards can only come
        // from the refusal.
        test->setFocus();
        const int32_t before = map->Control().MapObjects().Count();
        MessageRecorder box;
        tools.TestClick();
        EXPECT_EQ(box.texts.size(), c.refused ? 1u : 0u);
        EXPECT_EQ(map->Control().MapObjects().Count() - before, c.refused ? 0 : 3);
        EXPECT_EQ(tools.focusWidget() == tools.Count(), c.refused);
        if (c.refused)
            EXPECT_EQ(tools.Count()->selectedText(), QString(c.text));
    }
}

// The box that refuses a count may leave the keyboard with another window
// when it closes: the tools come back to the front with it.
TEST_P(DebugTrialTest, ARefusedCountBringsTheWindowBack)
{
    TfrmDebug tools;
    tools.ShowForMap(map.get());
    // The count's page, where its button is.
    auto *pages = tools.findChild<QTabWidget *>();
    ASSERT_TRUE(pages);
    pages->setCurrentIndex(1);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(tools.isActiveWindow());
    tools.Count()->setText("ten");
    MessageRecorder box;
    tools.TestClick();
    ASSERT_EQ(box.texts.size(), 1u);
    // The window system activates windows in its own time, so the test waits instead of asking at
    // once.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&tools));
    EXPECT_EQ(QApplication::focusWidget(), tools.Count());
}

TEST_P(DebugTrialTest, SelectsTheTrueNearestSquare)
{
    for (uint32_t seed : {1u, 7u, 12345u}) {
        map->RunCommand(400);
        const int32_t before = map->Control().MapObjects().Count();
        // Squares of earlier seeds stay on the map, so the handles present before the trial are
        // kept to leave them out of the search.
        std::set<int32_t> old;
        {
            TMapEnumerator all(map->Control().MapObjects());
            for (IKrtObject o = all.Next(); o; o = all.Next())
                old.insert(o.hObject());
        }
        const int32_t chosen = TestPointsTree(*map, 40, seed);
        ASSERT_NE(chosen, 0);
        // Brute force over the squares this trial added.
        TMapEnumerator e(map->Control().MapObjects());
        // Squared distances order the squares as the distances themselves would, so no root is
        // taken. The target is the point (4500000, 4500000), measured from the centre of each
        // square.
        double best = 1e300;
        int32_t bestHandle = 0;
        int added = 0;
        for (IKrtObject o = e.Next(); o; o = e.Next()) {
            if (o.ObjectType() != otPolygon || old.count(o.hObject()))
                continue;
            const IKrtRect r = o.BoundingRectangle();
            if (r.right() - r.left() != 2000)
                continue;
            ++added;
            const double cx = (r.left() + r.right()) / 2.0 - 4500000,
                         cy = (r.top() + r.bottom()) / 2.0 - 4500000;
            if (o.IsSelected() && o.hObject() != chosen)
                ADD_FAILURE() << "another object is selected";
            const double d = cx * cx + cy * cy;
            if (d < best) {
                best = d;
                bestHandle = o.hObject();
            }
        }
        EXPECT_EQ(map->Control().MapObjects().Count() - before, 40);
        // Shows that the filters above caught the whole trial; had they missed a square, the brute
        // force answer could be wrong.
        EXPECT_EQ(added, 40);
        EXPECT_EQ(chosen, bestHandle) << seed;
        EXPECT_TRUE(map->GetObject(chosen).IsSelected());
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, DebugTrialTest, ::testing::ValuesIn(ControlKinds()), KindName);
