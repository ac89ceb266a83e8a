// The tree survey import without its window: which files are surveys, the
// delimiter and header found, the conversions of the column texts, the
// remembered layout, a template's format recognised and the records read.
#include "editor/exchange/exchange_widgets.h"
#include "editor/exchange/survey_defn.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/reg_link.h"
#include "editor/tools/tree_import.h"
#include "editor/tools/tree_import_form.h"

#include "platform/modal_dialog.h"

#include "tests/editor/exchange/exchange_fixture.h"
#include "tests/editor/shell/support/message_hook.h"

#include "test_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <array>
#include <fstream>

#include <gtest/gtest.h>

namespace {

class TreeImportTest : public ::testing::Test {
protected:
    std::string Write(const std::string &text)
    {
        const std::string path = dir.path().toStdString() + "/survey" + std::to_string(++files) + ".csv";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    QTemporaryDir dir;
    int files = 0;
    TTreeImportModel model;
};

TEST_F(TreeImportTest, FilesAreCheckedByTheirFirstLine)
{
    const struct {
        const char *name;
        std::string text;
        bool valid;
        char delimiter;
        bool header;
    } cases[] = {
        {"9 letters of 16", "abcdefghi,1234,5\n1,2,3\n", true, ',', true},
        {"8 letters of 16", "abcdefgh,12345,6\n1,2,3\n", true, ',', false},
        {"a tab over the others", "a;b,c\td\n", true, '\t', true},
        {"a semicolon over a comma", "a;b,c\n", true, ';', true},
        {"a comma", "1,2\n", true, ',', false},
        {"LF", "X,Y\n1,2\n", true, ',', true},
        {"CR LF", "X,Y\r\n1,2\r\n", true, ',', true},
        {"CR", "X,Y\r1,2\r", true, ',', true},
        {"a byte above z", "X,Y{\n1,2\n", false, 0, false},
        {"a byte above 127", "X,Y\xe9\n1,2\n", false, 0, false},
        {"a control byte", "X,\x01Y\n", false, 0, false},
        {"no delimiter", "Easting Northing\n1 2\n", false, 0, false},
        {"empty", "", false, 0, false},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), false, 0, false},
        {"a first line of 100000 bytes", std::string(100000, 'a') + ",b\n", false, 0, false},
        {"a bad byte past the checked part", "a," + std::string(300, 'a') + "\xff\n", true, ',', true},
        {"a delimiter past the checked part", std::string(300, 'a') + ",b\n", false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write(c.text);
        ASSERT_EQ(model.ScanFile(file), c.valid);
        if (!c.valid) {
            EXPECT_EQ(model.Error(),
                      "The file \"" + file +
                          "\" is not a valid Tree Survey file.\r\rThe file must be an ASCII file "
                          "with recognised column separators (commas, tabs or semicolons).");
            continue;
        }
        EXPECT_TRUE(model.Error().empty());
        EXPECT_EQ(model.Delimiter(), c.delimiter);
        EXPECT_EQ(model.HasHeader(), c.header);
    }
    EXPECT_FALSE(model.ScanFile(dir.path().toStdString() + "/missing.csv"));
}

TEST_F(TreeImportTest, ColumnTextsConvertToTheirFields)
{
    const struct {
        std::string text;
        int32_t stems;
        double radius;
        double height;
        int32_t category;
        double coordinate;
    } cases[] = {
        {"0", 1, 0, 0, 0, 0},
        {"25", 20, 25, 25, 0, 25},
        {"95", 20, 95, 80, 0, 95},
        {"-3", 1, 0, 0, 0, -3},
        {"150.5", 20, 100, 80, 0, 150.5},
        {"Cat B", 1, 0, 0, 3, 0},
        {"R", 1, 0, 0, 4, 0},
        {"u", 1, 0, 0, 4, 0},
        {"b2", 1, 0, 0, 2, 0},
        {"a", 1, 0, 0, 1, 0},
        {"", 1, 0, 0, 0, 0},
        {"1e5", 1, 0, 0, 0, 0},
        {"-200000000000", 1, 0, 0, 0, -1e11},
        {"3.", 3, 3, 3, 0, 3},
        // Numbers past a 32-bit whole number or a double are still numbers:
        // they take the bound they pass, and a tiny one is 0.
        {"3000000000", 20, 100, 80, 0, 3e9},
        {"-3000000000", 1, 0, 0, 0, -3e9},
        {std::string(400, '9'), 20, 100, 80, 0, 1e11},
        {"-" + std::string(400, '9'), 1, 0, 0, 0, -1e11},
        {"0." + std::string(400, '0') + "1", 1, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TTreeImportModel::ReadStems(c.text), c.stems);
        EXPECT_DOUBLE_EQ(TTreeImportModel::ReadRadius(c.text), c.radius);
        EXPECT_DOUBLE_EQ(TTreeImportModel::ReadHeight(c.text), c.height);
        EXPECT_EQ(TTreeImportModel::ReadCategory(c.text), c.category);
        EXPECT_DOUBLE_EQ(TTreeImportModel::ReadCoordinate(c.text), c.coordinate);
    }
    const struct {
        std::vector<std::string> texts;
        int32_t diameter;
    } diameters[] = {
        {{"300", "", "400", "25", "x"}, 500},
        {{"300"}, 300},
        {{"25", "-9", ""}, 0},
        {{"26"}, 26},
        {{"20000"}, 10000},
        {{"3000000000"}, 10000},
        {{std::string(400, '9'), "", "", "", ""}, 10000},
    };
    for (const auto &d : diameters)
        EXPECT_EQ(TTreeImportModel::CombineStemDiameters(d.texts), d.diameter) << d.texts.front();
}

TEST_F(TreeImportTest, MissingColumnsAreNamedOneAtATime)
{
    ASSERT_TRUE(model.ScanFile(Write("Ref,East,North,N,E,S,W\n")));
    EXPECT_EQ(model.CheckColumns(), "No Easting column has been selected.");
    model.SetColumn(tfX, 2);
    EXPECT_EQ(model.CheckColumns(), "No Northing column has been selected.");
    model.SetColumn(tfY, 3);
    EXPECT_EQ(model.CheckColumns(), "No radius column has been selected.");
    for (int field : {tfRadius1, tfRadius2, tfRadius3, tfRadius4}) {
        model.SetColumn(field, 4);
        EXPECT_EQ(model.CheckColumns(), "") << field;
        model.SetColumn(field, 0);
    }
    EXPECT_EQ(model.BoxText(tfX), "East");
    EXPECT_EQ(model.BoxText(tfRadius1), "");

    // A column the header leaves unnamed shows its number.
    ASSERT_TRUE(model.ScanFile(Write("Ref,,North,Radius\nT1,100,200,3\n")));
    ASSERT_TRUE(model.HasHeader());
    model.SetColumn(tfX, 2);
    model.SetColumn(tfY, 3);
    EXPECT_EQ(model.BoxText(tfX), "Column 2");
    EXPECT_EQ(model.BoxText(tfY), "North");
}

// Every line a record, each field converted, the diameter columns read
// together, and a header line left out.
TEST_F(TreeImportTest, RecordsAreReadFromEveryLine)
{
    ASSERT_TRUE(model.ScanFile(Write("Ref;East;North;N;S;Stems;D1;D2;D3;D4;D5;Cat;Height\r\n"
                                     "T1;1000.5;2000;4;;0;300;;400;25;;Cat B;95\r\n"
                                     "\"T;2\";1;2;-3;12;25;1;2;3;4;5;R;12.5\r\n\r\n"
                                     "T3;x;5\r\nT4;7;5\r\n")));
    EXPECT_TRUE(model.HasHeader());
    const int columns[] = {1, 2, 3, 4, 0, 5, 0, 6, 7, 12, 13, 0};
    for (int f = 0; f < kTreeFieldCount; ++f)
        model.SetColumn(f, columns[f]);
    EXPECT_EQ(model.BoxText(tfDiameter), "D1");
    TTreeSurvey survey;
    ASSERT_TRUE(model.ImportData(survey));
    // T3's easting is no number: that line is no tree, and is counted.
    ASSERT_EQ(survey.Count(), 3);
    EXPECT_EQ(model.RecordLines(), 4);
    EXPECT_EQ(model.SkippedLines(), 1);
    EXPECT_EQ(model.SkippedMessage(),
              "1 of 4 lines of the file give no easting or northing and were not read.");
    const TTreeData &a = *survey.Tree(0);
    EXPECT_EQ(
        std::tuple(a.Ident, a.HasIdent, a.Easting, a.Northing, a.Stems, a.StemDiameter, a.Category, a.Height),
        std::tuple(std::string("T1"), true, 1000.5, 2000.0, 1, 500, 3, 80.0));
    EXPECT_DOUBLE_EQ(a.Radius(1), 400);
    EXPECT_DOUBLE_EQ(a.Radius(3), 0);
    const TTreeData &b = *survey.Tree(1);
    EXPECT_EQ(std::tuple(b.Ident, b.Stems, b.StemDiameter, b.Category, b.Height, b.BS2005),
              std::tuple(std::string("T;2"), 20, 0, 4, 12.5, false));
    EXPECT_DOUBLE_EQ(b.Radius(1), 0);
    EXPECT_DOUBLE_EQ(b.Radius(3), 1200);
    // A line cut short after its position: the missing fields stay unset.
    const TTreeData &c = *survey.Tree(2);
    EXPECT_EQ(std::tuple(c.Ident, c.Easting, c.Northing, c.StemDiameter, c.Height),
              std::tuple(std::string("T4"), 7.0, 5.0, 0, 0.0));

    // 2005 data reads one diameter column; the next column is another field's.
    model.BS2005 = true;
    model.SetColumn(tfRetention, 8);
    ASSERT_TRUE(model.ImportData(survey));
    EXPECT_EQ(survey.Tree(0)->StemDiameter, 300);
    EXPECT_TRUE(survey.Tree(0)->BS2005);
    EXPECT_EQ(survey.Tree(0)->Category, 0); // the empty second diameter column
    EXPECT_EQ(survey.Tree(1)->Category, 0);

    // The canopy diameter in the south column gives half of it as radius.
    model.UseDiameter = true;
    ASSERT_TRUE(model.ImportData(survey));
    EXPECT_DOUBLE_EQ(survey.Tree(1)->Radius(3), 600);
    survey.Tree(1)->Normalise();
    EXPECT_DOUBLE_EQ(survey.Tree(1)->Radius(0), 600);
    // The hidden radius boxes' columns are not read in diameter mode (T1's
    // north column holds 4), nor do they stand for the diameter column.
    EXPECT_DOUBLE_EQ(survey.Tree(0)->Radius(1), 0);
    model.SetColumn(tfRadius3, 4);
    EXPECT_EQ(model.CheckColumns(), "");
    ASSERT_TRUE(model.ImportData(survey));
    EXPECT_DOUBLE_EQ(survey.Tree(0)->Radius(3), 200) << "the column the north box also holds";
    model.SetColumn(tfRadius3, 0);
    EXPECT_EQ(model.CheckColumns(), "No radius column has been selected.");
    model.UseDiameter = false;
    EXPECT_EQ(model.CheckColumns(), "");
}

TEST_F(TreeImportTest, FilesWithoutHeaderAndWithoutRecords)
{
    ASSERT_TRUE(model.ScanFile(Write("1,2,3\n4,5,6\n")));
    EXPECT_FALSE(model.HasHeader());
    model.SetColumn(tfX, 1);
    EXPECT_EQ(model.BoxText(tfX), "Column 1");
    TTreeSurvey survey;
    ASSERT_TRUE(model.ImportData(survey));
    EXPECT_EQ(survey.Count(), 2);
    EXPECT_DOUBLE_EQ(survey.Tree(1)->Easting, 4);
    ASSERT_TRUE(model.ScanFile(Write("East,North\n")));
    EXPECT_FALSE(model.ImportData(survey));
    EXPECT_EQ(survey.Count(), 0);
}

// "Remember this format": 26 hexadecimal digits, applied again only to a
// file of the same column count and only when every column is in it.
TEST_F(TreeImportTest, RememberedLayouts)
{
    const std::string nine = Write("a,b,c,d,e,f,g,h,i\n");
    ASSERT_TRUE(model.ScanFile(nine));
    model.SetColumn(tfX, 2);
    model.SetColumn(tfY, 3);
    model.SetColumn(tfRadius4, 9);
    const std::string saved = model.SaveSetup();
    EXPECT_EQ(saved, "09000203000000090000000000");

    ASSERT_TRUE(model.ScanFile(nine));
    EXPECT_EQ(model.Column(tfX), 0);
    ASSERT_TRUE(model.ApplyUserSetup(saved));
    EXPECT_EQ(model.SaveSetup(), saved);
    EXPECT_EQ(model.BoxText(tfRadius4), "i");

    const std::string bad[] = {
        "00",                         // the default: no layout
        "08000203000000090000000000", // made for 8 columns
        "090002030000000A0000000000", // a column past the file
        "0900020300000009000000000",  // too short
        "090002030000000900000000000",
        "090002030000000900000000zz",
    };
    for (const std::string &value : bad) {
        ASSERT_TRUE(model.ScanFile(nine));
        model.SetColumn(tfIdent, 1);
        EXPECT_FALSE(model.ApplyUserSetup(value)) << value;
        EXPECT_EQ(model.Column(tfIdent), 1) << value;
        EXPECT_EQ(model.Column(tfX), 0) << value;
    }

    std::string wide;
    for (int i = 0; i < 300; ++i)
        wide += (i ? ",c" : "c") + std::to_string(i);
    ASSERT_TRUE(model.ScanFile(Write(wide + "\n")));
    EXPECT_EQ(model.ColumnCount(), 300);
    EXPECT_EQ(model.SaveSetup(), "") << "300 columns do not fit the layout's digits";
}

// The shipped template's format, recognised by its title among the headers.
TEST_F(TreeImportTest, TemplateFormatsAreRecognised)
{
    TSurveyDefns templates;
    ASSERT_EQ(templates.LoadFolder(std::string(MAP_TEST_DATA_DIR) + "/../../resources/surveys"), 1);
    model.ReadFormats(templates);
    ASSERT_EQ(model.Formats.size(), 1u);
    ASSERT_TRUE(model.ScanFile(Write("Species,TREE REF,Easting,Northing,N,E,S,W,Height,Tree Ref\n")));
    ASSERT_TRUE(model.RecogniseFormat());
    EXPECT_EQ(model.Column(tfIdent), 10) << "the last header that matches exactly";
    EXPECT_EQ(model.Column(tfX), 3);
    EXPECT_EQ(model.Column(tfRadius4), 8);
    EXPECT_EQ(model.Column(tfStems), 0);
    EXPECT_EQ(model.BoxText(tfStems), "Stems") << "the format's header is shown even when missing";
    EXPECT_EQ(model.Column(tfDesc), 1);

    // The title's letters match in either case, accented ones too (past the
    // checked start of the first line).
    model.Formats = {{"Arbre \xC9t\xE9", {"X=Est", "Y=Nord", "Radius1=N"}}};
    ASSERT_TRUE(model.ScanFile(Write("Nord,Est,N," + std::string(300, 'x') + ",ARBRE \xC9T\xC9\n")));
    ASSERT_TRUE(model.RecogniseFormat());
    EXPECT_EQ(model.Column(tfX), 2);

    ASSERT_TRUE(model.ScanFile(Write("Species,Easting,Northing\n")));
    EXPECT_FALSE(model.RecogniseFormat());
    EXPECT_EQ(model.Column(tfX), 0);
}

// Surveys written by an outside tool with each separator: every tree is
// read where the tool put it.
TEST_F(TreeImportTest, SurveysWrittenByOutsideToolsAreReadWhereTheyLie)
{
    const struct {
        double x, y;
        const char *ref;
        double north;
        const char *category;
    } trees[] = {{530123.25, 180456.5, "T1", 4, "A"},
                 {530140, 180470.75, "T2", 2.5, "U"},
                 {530101.5, 180401, "T3", 6, "C"}};
    std::string json = R"({"type":"FeatureCollection","features":[)";
    for (size_t i = 0; i < std::size(trees); ++i)
        json += std::string(i ? "," : "") + R"({"type":"Feature","properties":{"Ref":")" + trees[i].ref +
                R"(","N":)" + std::to_string(trees[i].north) + R"(,"Cat":")" + trees[i].category +
                R"("},"geometry":{"type":"Point","coordinates":[)" + std::to_string(trees[i].x) + "," +
                std::to_string(trees[i].y) + "]}}";
    json += "]}";
    const std::string source = dir.path().toStdString() + "/trees.geojson";
    std::ofstream(source) << json;
    for (const char *separator : {"COMMA", "SEMICOLON", "TAB"}) {
        SCOPED_TRACE(separator);
        const std::string csv = dir.path().toStdString() + "/trees_" + separator + ".csv";
        ASSERT_EQ(Ogr2ogrCsv(source, csv, separator), "");
        ASSERT_TRUE(model.ScanFile(csv)) << model.Error();
        ASSERT_TRUE(model.HasHeader());
        const std::vector<std::string> &header = model.Sample().front();
        const auto columnOf = [&header](const std::string &name) {
            return int(std::find(header.begin(), header.end(), name) - header.begin()) + 1;
        };
        model.SetColumn(tfX, columnOf("X"));
        model.SetColumn(tfY, columnOf("Y"));
        model.SetColumn(tfIdent, columnOf("Ref"));
        model.SetColumn(tfRadius1, columnOf("N"));
        model.SetColumn(tfRetention, columnOf("Cat"));
        ASSERT_EQ(model.CheckColumns(), "");
        TTreeSurvey survey;
        ASSERT_TRUE(model.ImportData(survey));
        ASSERT_EQ(survey.Count(), int(std::size(trees)));
        for (int i = 0; i < survey.Count(); ++i) {
            const TTreeData &t = *survey.Tree(i);
            EXPECT_EQ(t.Ident, trees[i].ref);
            EXPECT_NEAR(t.Easting, trees[i].x, 1e-6);
            EXPECT_NEAR(t.Northing, trees[i].y, 1e-6);
            EXPECT_DOUBLE_EQ(t.Radius(1), trees[i].north * 100);
            EXPECT_EQ(t.Category, TTreeImportModel::ReadCategory(trees[i].category));
        }
    }
}

// The dialog over the model, offscreen: columns dropped onto the field
// boxes (a double click empties one), the checks named one at a time, the
// layout remembered and found again for a file of the same width only, a
// template's format recognised, and refused files closing it at once.
class TreeImportDialogTest : public TreeImportTest {
protected:
    void SetUp() override
    {
        // The editor's folders under the test's own.
        saved = qgetenv(kEditorFoldersVariable);
        qputenv(kEditorFoldersVariable, dir.path().toUtf8());
        Global().SettingsKey().WriteString("TreeFormat", "00");
    }
    void TearDown() override
    {
        Global().SettingsKey().WriteString("TreeFormat", "00");
        qputenv(kEditorFoldersVariable, saved);
    }
    static void DoubleClick(QWidget *w)
    {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    QByteArray saved;
    MessageRecorder boxes;
};

TEST_F(TreeImportDialogTest, ColumnsAreDroppedCheckedAndRemembered)
{
    TfrmImportTrees form;
    form.FileName = Write("Ref,East,North,Rad,Cat,Ht\r\nT1,100,200,3,B,12\r\nT2,110,210,0,A,95\r\n");
    ASSERT_TRUE(form.FormActivate());
    EXPECT_EQ(form.sgrMain->columnCount(), 6);
    EXPECT_EQ(form.sgrMain->item(0, 1)->text(), "East");
    EXPECT_EQ(form.sgrMain->item(2, 0)->text(), "T2");

    // Each missing choice is named in turn and the dialog stays open.
    const struct {
        int field, column;
        const char *message;
    } steps[] = {{tfX, 1, "No Easting column has been selected."},
                 {tfY, 2, "No Northing column has been selected."},
                 {tfRadius1, 3, "No radius column has been selected."}};
    for (const auto &step : steps) {
        form.cmdImportClick();
        ASSERT_FALSE(boxes.texts.empty());
        EXPECT_EQ(boxes.texts.back(), step.message);
        EXPECT_NE(form.result(), QDialog::Accepted);
        form.DropColumn(step.field, step.column);
    }
    EXPECT_EQ(form.Boxes[tfX]->text(), "East");
    form.DropColumn(tfIdent, 0);
    form.DropColumn(tfRetention, 4);
    form.DropColumn(tfHeight, 5);
    form.DropColumn(tfStems, 6); // no such column: nothing changes
    EXPECT_EQ(form.Boxes[tfStems]->Tag(), 0);
    DoubleClick(form.Boxes[tfHeight]);
    EXPECT_TRUE(form.Boxes[tfHeight]->text().isEmpty());

    form.cmdSaveSetupClick();
    const std::string remembered = Global().SettingsKey().GetString("TreeFormat", "");
    ASSERT_EQ(remembered.size(), 26u);
    // Column count, then Ident, X, Y, Radius1 ... Retention (index 9).
    EXPECT_EQ(remembered.substr(0, 10), "0601020304");
    EXPECT_EQ(remembered.substr(2 + 2 * tfRetention, 2), "05");
    EXPECT_EQ(remembered.substr(2 + 2 * tfHeight, 2), "00") << "the emptied box gave up its column";

    const size_t messages = boxes.texts.size();
    form.cmdImportClick();
    EXPECT_EQ(boxes.texts.size(), messages);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_EQ(form.Survey.Count(), 2);
    EXPECT_EQ(form.Survey.Tree(0)->Ident, "T1");
    EXPECT_EQ(form.Survey.Tree(0)->Category, 2);
    EXPECT_EQ(form.Survey.Tree(1)->Height, 0) << "the height column was cleared";
    EXPECT_EQ(form.UnitsKind(), 0);

    // A file of the same width opens with the remembered columns, named by
    // number without a header row; a wider one does not.
    TfrmImportTrees same;
    same.FileName = Write("7,101,201,2,C,5\r\n8,102,202,2,A,5\r\n");
    ASSERT_TRUE(same.FormActivate());
    EXPECT_EQ(same.Boxes[tfX]->text(), "Column 2");
    EXPECT_EQ(same.Boxes[tfRetention]->Tag(), 5);
    TfrmImportTrees wider;
    wider.FileName = Write("7,101,201,2,C,5,x\r\n");
    ASSERT_TRUE(wider.FormActivate());
    EXPECT_EQ(wider.Boxes[tfX]->Tag(), 0);

    // Cancel leaves no survey behind.
    form.cmdCancelClick();
    EXPECT_EQ(form.Survey.Count(), 0);
}

// "Remember this format" into a registry whose file cannot be written says
// so, instead of the next start coming without the layout unannounced.
TEST_F(TreeImportDialogTest, AFormatTheRegistryCannotKeepIsTold)
{
    // The test's own registry folder, for as long as the test runs.
    struct OwnRegistry {
        explicit OwnRegistry(const QString &folder) { qputenv("MAP_REGISTRY_DIR", folder.toUtf8()); }
        ~OwnRegistry() { qputenv("MAP_REGISTRY_DIR", saved); }
        QByteArray saved = qgetenv("MAP_REGISTRY_DIR");
    } registry(dir.path() + "/registry");
    ASSERT_TRUE(Global().SettingsKey().WriteString("TreeFormat", "00"));
    const QString file = dir.path() + "/registry/HKEY_CURRENT_USER.reg";
    TfrmImportTrees form;
    form.FileName = Write("Ref,East,North,Rad\r\nT1,100,200,3\r\n");
    ASSERT_TRUE(form.FormActivate());
    form.DropColumn(tfX, 1);
    form.DropColumn(tfY, 2);

    // A folder where the registry's file should be: nothing can be kept.
    ASSERT_TRUE(QFile::remove(file) && QDir().mkpath(file));
    form.cmdSaveSetupClick();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"The format could not be remembered, so Orvane will not "
                                                    "have it at its next start."});

    // Once the file can be written again, the format is kept without a word.
    ASSERT_TRUE(QDir(file).removeRecursively());
    boxes.texts.clear();
    form.cmdSaveSetupClick();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(Global().SettingsKey().GetString("TreeFormat", ""), "04000203000000000000000000");
}

TEST_F(TreeImportDialogTest, PositionAndCanopyChoicesShowTheirBoxes)
{
    TfrmImportTrees form;
    form.FileName = Write("A,B,C\r\n1,2,3\r\n");
    ASSERT_TRUE(form.FormActivate());
    EXPECT_FALSE(form.rdoUnitsMetres->isVisibleTo(&form));
    form.chkGeoRefData->click();
    EXPECT_EQ(form.Labels[tfX]->text(), "X :");
    EXPECT_EQ(form.Labels[tfY]->text(), "Y :");
    EXPECT_TRUE(form.rdoUnitsMetres->isVisibleTo(&form));
    EXPECT_TRUE(form.rdoUnitsMetres->isChecked());
    EXPECT_EQ(form.UnitsKind(), 2);
    form.rdoUnitsCms->setChecked(true);
    EXPECT_EQ(form.UnitsKind(), 3);
    form.chkGeoRefData->click();
    EXPECT_EQ(form.Labels[tfX]->text(), "Easting :");
    EXPECT_EQ(form.UnitsKind(), 0);

    form.chkUseDiameter->click();
    for (int f : {tfRadius1, tfRadius2, tfRadius4})
        EXPECT_FALSE(form.Boxes[size_t(f)]->isVisibleTo(&form)) << f;
    EXPECT_FALSE(form.cmdSaveSetup->isVisibleTo(&form));
    EXPECT_EQ(form.Labels[tfRadius3]->text(), "Diameter :");
    EXPECT_EQ(form.lblRadii->text(), "Select column containing canopy diameter ...");
    // A diameter of 12 m gives a south radius of 6 m.
    form.FileName = Write("1,2,12\r\n");
    ASSERT_TRUE(form.FormActivate());
    form.DropColumn(tfX, 0);
    form.DropColumn(tfY, 1);
    form.DropColumn(tfRadius3, 2);
    form.cmdImportClick();
    ASSERT_EQ(form.Survey.Count(), 1);
    EXPECT_DOUBLE_EQ(form.Survey.Tree(0)->Radius(3), 600);
    EXPECT_EQ(form.Survey.Tree(0)->Radius(1), 0);
    form.chkUseDiameter->click();
    EXPECT_TRUE(form.Boxes[tfRadius1]->isVisibleTo(&form));
    EXPECT_EQ(form.Labels[tfRadius3]->text(), "(S) :");
}

// The form is made once and reused. Each showing is sized and placed for
// what it shows as a new form's first showing is: after a showing with
// radii, whose "Remember this format" widens the button row, one with a
// diameter, without that button, does not keep its room; and the other way
// round it is not placed for the narrower form.
TEST_F(TreeImportDialogTest, TheReusedFormFitsEachShowingAsANewOne)
{
    const std::string file = Write("A,B,C\r\n1,2,3\r\n");
    struct Showing {
        bool geo, diameter;
    };
    // Where the form shows and how large (the modal run's hook shows it as
    // the run would), with its position and canopy choices set first.
    const auto showingOf = [&](TfrmImportTrees &form, Showing s) {
        // At a small font the button row sets the form's width.
        QFont small = form.font();
        small.setPixelSize(7);
        form.setFont(small);
        form.chkGeoRefData->setChecked(s.geo);
        form.chkUseDiameter->setChecked(s.diameter);
        form.FileName = file;
        QRect shown;
        const ModalDialogHook old = SetModalDialogHook([&](QDialog &dialog, int) {
            dialog.show();
            QApplication::processEvents();
            shown = dialog.geometry();
            dialog.hide();
            return IDCANCEL;
        });
        form.Execute();
        SetModalDialogHook(old);
        return std::array{shown.x(), shown.y(), shown.width(), shown.height()};
    };
    const auto fresh = [&](Showing s) {
        TfrmImportTrees form;
        return showingOf(form, s);
    };
    const Showing roomy{false, false}, slim{true, true};
    ASSERT_GT(fresh(roomy)[2], fresh(slim)[2]);
    const Showing showings[] = {roomy, slim, {false, true}, {true, false}, slim, roomy, slim};
    TfrmImportTrees reused;
    for (size_t i = 0; i < std::size(showings); ++i)
        EXPECT_EQ(showingOf(reused, showings[i]), fresh(showings[i]))
            << "showing " << i << ": georeferenced " << showings[i].geo << ", diameter "
            << showings[i].diameter;
}

// A remembered layout's north column stays in its box, hidden in diameter
// mode: the import reads only the diameter, and without one it asks for a
// radius column.
TEST_F(TreeImportDialogTest, HiddenRadiusBoxesAreNotReadInDiameterMode)
{
    // Three columns: X 1, Y 2 and the north radius 3.
    Global().SettingsKey().WriteString("TreeFormat", "03000102030000000000000000");
    TfrmImportTrees form;
    form.FileName = Write("100,200,8\r\n");
    ASSERT_TRUE(form.FormActivate());
    ASSERT_EQ(form.Boxes[tfRadius1]->Tag(), 3);
    form.chkUseDiameter->click();
    ASSERT_FALSE(form.Boxes[tfRadius1]->isVisibleTo(&form));
    form.cmdImportClick();
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_EQ(boxes.texts.back(), "No radius column has been selected.");
    EXPECT_NE(form.result(), QDialog::Accepted);
    form.DropColumn(tfRadius3, 2);
    form.cmdImportClick();
    ASSERT_EQ(form.Survey.Count(), 1);
    EXPECT_DOUBLE_EQ(form.Survey.Tree(0)->Radius(3), 400) << "half the diameter of 8 m";
    EXPECT_DOUBLE_EQ(form.Survey.Tree(0)->Radius(1), 0) << "the hidden north box's column is not read";
    form.chkUseDiameter->click();
}

// A header row stands fixed above the sample's records: shaded and not
// selectable, across every column; without one every row is a record.
TEST_F(TreeImportDialogTest, AHeaderRowIsFixedInTheSample)
{
    const struct {
        const char *file;
        bool header;
    } cases[] = {{"Ref,East,North\r\nT1,100,200,3\r\n", true}, {"1,100,200\r\n2,110,210,3\r\n", false}};
    for (const auto &c : cases) {
        TfrmImportTrees form;
        form.FileName = Write(c.file);
        ASSERT_TRUE(form.FormActivate()) << c.file;
        ASSERT_EQ(form.sgrMain->columnCount(), 4) << c.file;
        for (int column = 0; column < 4; ++column) {
            const QTableWidgetItem *top = form.sgrMain->item(0, column);
            const bool fixed = top && !(top->flags() & Qt::ItemIsSelectable);
            EXPECT_EQ(fixed, c.header) << c.file << " column " << column;
            const QTableWidgetItem *record = form.sgrMain->item(1, column);
            EXPECT_TRUE(!record || (record->flags() & Qt::ItemIsSelectable))
                << c.file << " column " << column;
        }
        if (c.header) {
            EXPECT_EQ(form.sgrMain->item(0, 3)->background().color(),
                      form.sgrMain->palette().button().color());
            EXPECT_EQ(form.sgrMain->item(0, 1)->text(), "East");
        }
    }
}

TEST_F(TreeImportDialogTest, TemplateFormatsAreRecognisedFromTheUsersSurveys)
{
    const QString surveys = QString::fromStdString(Global().DocumentsFolder()) + "Surveys";
    ASSERT_TRUE(QDir().mkpath(surveys));
    ASSERT_TRUE(QFile::copy(QString(MAP_TEST_DATA_DIR) + "/../../resources/surveys/Tree Survey.txt",
                            surveys + "/Tree Survey.TXT"));
    // A damaged template beside it is skipped.
    std::ofstream((surveys + "/Broken.txt").toStdString()) << "[Survey]\nCapture=x\n[End]\n";
    TfrmImportTrees form;
    form.FileName = Write("Tree Ref;Easting;Northing;N;Category\r\nT9;412000;134000;4;A\r\n");
    ASSERT_TRUE(form.FormActivate());
    EXPECT_EQ(form.lblTip->text(), "Vorn Technology standard Tree Survey format recognised ...");
    EXPECT_FALSE(form.cmdSaveSetup->isEnabled());
    EXPECT_EQ(form.Boxes[tfY]->Tag(), 3);
    EXPECT_EQ(form.Boxes[tfRetention]->text(), "Category");
    EXPECT_EQ(form.Boxes[tfHeight]->Tag(), 0);
    EXPECT_EQ(form.Boxes[tfHeight]->text(), "Height") << "the format's name shows without a column";
    form.cmdImportClick();
    ASSERT_EQ(form.Survey.Count(), 1);
    EXPECT_EQ(form.Survey.Tree(0)->Ident, "T9");
}

TEST_F(TreeImportDialogTest, RefusedFilesCloseAtOnceWithTheirMessage)
{
    const std::string files[] = {Write(std::string("Ref,E\r\n\x01\x02,3\r\n").replace(0, 1, "\xff")),
                                 Write(""), Write("no separator here\r\n"), Write(std::string(100000, 'a'))};
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        TfrmImportTrees form;
        form.Survey.Add();
        form.FileName = file;
        boxes.texts.clear();
        EXPECT_EQ(form.Execute(), QDialog::Rejected);
        EXPECT_EQ(form.Survey.Count(), 0);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], "The file \"" + file +
                                      "\" is not a valid Tree Survey file.\r\rThe file must be an ASCII file "
                                      "with recognised column separators (commas, tabs or semicolons).");
    }
}

} // namespace
