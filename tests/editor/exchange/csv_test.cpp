// The CSV point import: the check of the first line, the sample and the
// saved format as tables, and the import on a map of the real control with
// categories, identifiers and descriptions as one undo step, longitudes and
// latitudes placed where cs2cs puts them, and files that import nothing.
#include "exchange_fixture.h"

#include "exchange_map_test.h"
#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/csv_forms.h"
#include "editor/exchange/csv_import.h"
#include "editor/exchange/exchange_widgets.h"
#include "editor/shell/map/krt_list.h"
#include "tests/support/outside_data.h"
#include "platform/text_codec.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace {

class CsvFiles : public ::testing::Test {
protected:
    std::string Write(const std::string &text, const std::string &name = "points.csv")
    {
        const std::string path = dir.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(CsvFiles, TheFirstLineGivesSeparatorAndHeader)
{
    struct Case {
        const char *what;
        std::string text;
        bool valid;
        char separator;
        bool header;
        int columns;
        const char *column2; // what a box shows for column 2
    };
    const std::vector<Case> cases = {
        {"a header with commas", "Name,Easting,Northing\n1,2,3\n", true, ',', true, 3, "Easting"},
        {"tabs before commas", "Name\tEast,ing\tNorth\r\n", true, '\t', true, 3, "East,ing"},
        {"semicolons", "a;b\r1;2\r", true, ';', true, 2, "b"},
        {"no letters: no header", "1,2,3\r\n4,5,6\r\n", true, ',', false, 3, "Column 2"},
        {"half letters is no header", "ab,12\n", true, ',', false, 2, "Column 2"},
        {"a quoted field keeps its comma", "ident,\"x,y\",zed\n1,2,3\n", true, ',', true, 3, "x,y"},
        // Names that hold no letters: no numbers, or quoted, above a row of
        // numbers (as GDAL reads them).
        {"names of digits", "1 - 2,2-3\n1,2\n", true, ',', true, 2, "2-3"},
        {"quoted names", "\"test\",\"2000\",\"2000.12\"\n1,2,3\n", true, ',', true, 3, "2000"},
        {"identifiers and numbers are data", "P1,450000,200000\nP2,450100,200100\n", true, ',', false, 3,
         "Column 2"},
        {"names alone", "1 - 2,2-3\n", true, ',', false, 2, "Column 2"},
        // A column the header leaves unnamed shows its number.
        {"an unnamed column", "Name,,Northing\nA,1,2\n", true, ',', true, 3, "Column 2"},
        {"a column named by blanks", "Name;  ;Northing\nA;1;2\n", true, ';', true, 3, "Column 2"},
        {"binary bytes", std::string("ab,c\x01\x02\n", 7), false, 0, false, 0, ""},
        {"bytes above z", "Name,Caf\xE9\n", false, 0, false, 0, ""},
        {"no separator", "Name Easting Northing\n", false, 0, false, 0, ""},
        {"an empty file", "", false, 0, false, 0, ""},
    };
    for (const Case &c : cases) {
        TCSVImportModel model;
        MessageRecorder answers(IDOK);
        EXPECT_EQ(model.Activate(Write(c.text)), c.valid) << c.what;
        if (!c.valid) {
            ASSERT_EQ(answers.texts.size(), 1u) << c.what;
            EXPECT_NE(answers.texts[0].find("is not a valid CSV format file."), std::string::npos) << c.what;
            EXPECT_NE(answers.texts[0].find("(commas, tabs or semicolons)"), std::string::npos) << c.what;
            continue;
        }
        EXPECT_TRUE(answers.texts.empty()) << c.what;
        EXPECT_EQ(model.Separator(), c.separator) << c.what;
        EXPECT_EQ(model.HeaderRow(), c.header) << c.what;
        EXPECT_EQ(model.ColumnCount(), c.columns) << c.what;
        EXPECT_EQ(model.ColumnText(2), c.column2) << c.what;
    }
}

TEST_F(CsvFiles, TheSavedFormatAppliesToFilesOfItsColumnCount)
{
    EXPECT_EQ(TCSVImportModel::FormatText(5, {1, 2, 3, 0, 0}), "050102030000");
    EXPECT_EQ(TCSVImportModel::FormatText(12, {0, 10, 11, 12, 1}), "0C000A0B0C01");
    EXPECT_EQ(TCSVImportModel::FormatText(255, {255, 1, 2, 0, 0}), "FFFF01020000");
    // Two digits cannot hold these: cut to FF they would name a file of 255
    // columns and its last column.
    EXPECT_EQ(TCSVImportModel::FormatText(256, {1, 2, 3, 0, 0}), "");
    EXPECT_EQ(TCSVImportModel::FormatText(300, {0, 260, 261, 0, 0}), "");
    EXPECT_EQ(TCSVImportModel::FormatText(5, {-1, 2, 3, 0, 0}), "");
    TCSVImportModel model;
    ASSERT_TRUE(model.Activate(Write("a,b,c,d,e\n1,2,3,4,5\n")));
    TCSVColumns columns{};
    ASSERT_TRUE(model.ParseFormat("050102030000", columns));
    EXPECT_EQ(columns, (TCSVColumns{1, 2, 3, 0, 0}));
    for (const char *other : {"040102030000", "05010203", "0501020300zz", "050102030009", "00"})
        EXPECT_FALSE(model.ParseFormat(other, columns)) << other;
    EXPECT_EQ(TCSVImportModel::BaseName("/data/points.2024.csv"), "points");
    EXPECT_EQ(TCSVImportModel::BaseName("/data/.hidden.csv"), ".hidden.csv");
    // Blanks alone before the point would name the layer by blanks.
    EXPECT_EQ(TCSVImportModel::BaseName("/data/ .csv"), " .csv");
    EXPECT_EQ(TCSVImportModel::BaseName("/data/ points.csv"), " points");
    // A name beyond ASCII in the document's Windows-1252, not as UTF-8 bytes.
    EXPECT_EQ(TCSVImportModel::BaseName("/d\u00e9p\u00f4t/Caf\u00e9 \u2013 points.csv"),
              "Caf\xE9 \x96 points");
}

class CsvImport : public ExchangeMapTest {
protected:
    std::string Write(const std::string &text, const std::string &name = "points.csv")
    {
        return ExchangeMapTest::Write(text, name);
    }
    // Symbols by layer name.
    std::map<std::string, std::vector<IKrtObject>> SymbolsByLayer() const
    {
        std::map<std::string, std::vector<IKrtObject>> found;
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            if (map->IsSymbolText(o))
                found[map->LayerName(o.hLayer())].push_back(o);
        return found;
    }
    TCSVImportModel model;
};

TEST_P(CsvImport, CategoriesIdentifiersAndDescriptionsAreOneUndoStep)
{
    map->SetGridSystem(61);
    const IKrtObject trees = map->NewLayer("TREES", map->NextLayerNumber());
    const State before = Now();
    ASSERT_TRUE(model.Activate(Write("Id,East,North,Note,Kind\r\n"
                                     "P1,412000.5,134000.25,first,trees\r\n"
                                     "P2,412010,134010,,Lamps\r\n"
                                     "P3,412020,134020,third,\r\n")));
    MessageRecorder answers(IDNO);
    ASSERT_TRUE(model.Import(*map, {1, 2, 3, 4, 5}, char(0x6E), 4));
    EXPECT_TRUE(answers.texts.empty()) << answers.texts[0];
    const auto byLayer = SymbolsByLayer();
    ASSERT_EQ(byLayer.count("TREES"), 1u); // the existing layer, its name in any case
    ASSERT_EQ(byLayer.count("Lamps"), 1u);
    ASSERT_EQ(byLayer.count("No Category"), 1u);
    EXPECT_EQ(byLayer.at("TREES")[0].hLayer(), trees.hObject());
    const IKrtObject p1 = byLayer.at("TREES")[0];
    EXPECT_EQ(p1.PrimaryID(), "P1");
    EXPECT_EQ(p1.SecondaryID(), "first");
    EXPECT_EQ(p1.Text().Text(), std::string(1, char(0x6E)));
    EXPECT_EQ(p1.Text().Position().x(), 41200050);
    EXPECT_EQ(p1.Text().Position().y(), 13400025);
    EXPECT_EQ(p1.Text().HorizontalAlignment(), 1);
    EXPECT_EQ(p1.Text().VerticalAlignment(), 1);
    EXPECT_EQ(byLayer.at("Lamps")[0].SecondaryID(), "");
    EXPECT_TRUE(map->GetLayerByName("points Idents"));

    EXPECT_EQ(map->NextUndoCode, TCSVImportModel::kUndoCode);
    map->SetCommand(459);
    EXPECT_TRUE(SymbolsByLayer().empty());
    EXPECT_EQ(map->Control().MapLayers().Count(), before.layers);
}

// A row whose identifier cell is empty still gets its description; the
// missing identifier is logged.
TEST_P(CsvImport, ADescriptionStaysWithARowWithoutIdentifier)
{
    map->SetGridSystem(61);
    ASSERT_TRUE(model.Activate(Write("Id,East,North,Note\r\n"
                                     ",412000,134000,lone note\r\n"
                                     "P2,412010,134010,second\r\n")));
    MessageRecorder answers(IDNO);
    ASSERT_TRUE(model.Import(*map, {1, 2, 3, 4, 0}, char(0x6E), 4));
    ASSERT_FALSE(answers.texts.empty());
    EXPECT_EQ(answers.texts[0].rfind("No identifier found in record 1.", 0), 0u) << answers.texts[0];
    const auto symbols = SymbolsByLayer().at("points");
    ASSERT_EQ(symbols.size(), 2u);
    for (const IKrtObject &s : symbols) {
        const bool lone = s.Text().Position().x() == 41200000;
        EXPECT_EQ(s.PrimaryID(), lone ? "" : "P2");
        EXPECT_EQ(s.SecondaryID(), lone ? "lone note" : "second");
    }
}

// A position cell is read as a number only when all of it is one: a
// decimal comma, a unit after the number or an empty cell leaves the row
// out, told in the report, instead of placing the point at its leading
// digits or at 0.
TEST_P(CsvImport, PositionsThatAreNoNumbersLeaveTheirRowsOut)
{
    map->SetGridSystem(61);
    ASSERT_TRUE(model.Activate(Write("East;North\r\n"
                                     "412000;134000\r\n"
                                     "412010,5;134010,5\r\n"
                                     "412020,5;134020\r\n"
                                     ";134030\r\n"
                                     "412040 m;134040\r\n"
                                     "412050;\r\n"
                                     "\"412060\";134060\r\n")));
    MessageRecorder answers(IDNO);
    ASSERT_TRUE(model.Import(*map, {0, 1, 2, 0, 0}, char(0x6E), 4));
    std::vector<int32_t> eastings;
    const auto symbols = SymbolsByLayer();
    ASSERT_TRUE(symbols.count("points"));
    for (const IKrtObject &s : symbols.at("points"))
        eastings.push_back(s.Text().Position().x());
    std::sort(eastings.begin(), eastings.end());
    EXPECT_EQ(eastings, (std::vector<int32_t>{41200000, 41206000}));
    EXPECT_NE(model.LastReport.find("5 rows: its position is no pair of numbers the map can take"),
              std::string::npos)
        << model.LastReport;
}

// A row that lands on the map's origin is left out and traced with its
// cells as the file writes them, every digit kept, so that the row can be
// found in the file.
TEST_P(CsvImport, APositionAtTheOriginIsTracedAsWritten)
{
    map->SetGridSystem(61);
    ASSERT_TRUE(model.Activate(Write("East,North\r\n"
                                     "412000.25,134000.75\r\n"
                                     "0.001234567,-0.004567891\r\n")));
    MessageRecorder answers(IDYES);
    const std::vector<std::string> lines = TraceLinesOf([&] {
        ASSERT_TRUE(model.Import(*map, {0, 1, 2, 0, 0}, char(0x6E), 4));
    });
    EXPECT_TRUE(
        HasLineEnding(lines, "Invalid coordinates \"0.001234567 : -0.004567891\" have been ignored."));
    const auto symbols = SymbolsByLayer();
    ASSERT_TRUE(symbols.count("points"));
    ASSERT_EQ(symbols.at("points").size(), 1u);
    EXPECT_EQ(symbols.at("points")[0].Text().Position().x(), 41200025);
}

// The identifier report is a text of the system's: it names the file by
// its letters in Windows-1252, as it writes the identifiers.
TEST_P(CsvImport, TheIdentifierReportNamesTheFileInTheSystemsEncoding)
{
    map->SetGridSystem(61);
    const std::string file = Write("Id,East,North\r\n"
                                   "Caf\xE9,412000,134000\r\n"
                                   "Caf\xE9,412010,134010\r\n",
                                   "Caf\u00e9 \u2013 points.csv");
    ASSERT_TRUE(model.Activate(file));
    MessageRecorder answers(IDNO);
    ASSERT_TRUE(model.Import(*map, {1, 2, 3, 0, 0}, char(0x6E), 4));
    const std::vector<std::string> lines = map->Idents.Logger.ReportLines("today");
    ASSERT_GT(lines.size(), 9u);
    EXPECT_EQ(lines[1], PathToWindows1252(file));
    EXPECT_NE(lines[1].find("Caf\xE9 \x96 points.csv"), std::string::npos) << lines[1];
    EXPECT_NE(lines[9].find("Caf\xE9/1"), std::string::npos) << lines[9];
}

// Categories and layer names are compared whatever the case of their
// letters, those beyond ASCII too: "\xC9glise" goes to the existing layer
// "\xC9GLISE", "\xF6l" and "\xD6L" share one new layer, named as first met.
TEST_P(CsvImport, CategoriesMatchInEitherCaseBeyondAscii)
{
    map->SetGridSystem(61);
    const IKrtObject church = map->NewLayer("\xC9GLISE", map->NextLayerNumber());
    ASSERT_TRUE(church);
    ASSERT_TRUE(model.Activate(Write("E,N,Kind\r\n"
                                     "412000,134000,\xC9glise\r\n"
                                     "412010,134010,\xF6l\r\n"
                                     "412020,134020,\xD6L\r\n"
                                     "412030,134030,\xE9glise\r\n")));
    const int32_t layersBefore = map->Control().MapLayers().Count();
    MessageRecorder answers(IDNO);
    ASSERT_TRUE(model.Import(*map, {0, 1, 2, 0, 3}, char(108), 4));
    const auto byLayer = SymbolsByLayer();
    EXPECT_EQ(byLayer.size(), 2u);
    ASSERT_EQ(byLayer.count("\xC9GLISE"), 1u);
    EXPECT_EQ(byLayer.at("\xC9GLISE").size(), 2u);
    EXPECT_EQ(byLayer.at("\xC9GLISE")[0].hLayer(), church.hObject());
    ASSERT_EQ(byLayer.count("\xF6l"), 1u);
    EXPECT_EQ(byLayer.at("\xF6l").size(), 2u);
    EXPECT_EQ(map->Control().MapLayers().Count(), layersBefore + 1) << "one new layer for both spellings";
}

// A layer keeps 47 bytes of its name. Categories longer than that find the
// layer that keeps their first 47 bytes, on this import and the next, and
// are counted by it; an empty category and "No Category" are one layer; the
// labels' layer of a long file name still ends in " Idents".
TEST_P(CsvImport, LongCategoriesAndNamesFindTheLayersThatKeepThem)
{
    map->SetGridSystem(61);
    const std::string kept(47, 'a');
    const std::string file = Write("E,N,Id,Kind\r\n"
                                   "412000,134000,P1," +
                                       kept +
                                       "one\r\n"
                                       "412010,134010,P2," +
                                       std::string(47, 'A') +
                                       "two\r\n"
                                       "412020,134020,P3,\r\n"
                                       "412030,134030,P4,no category\r\n"
                                       "412040,134040,P5,k1\r\n"
                                       "412050,134050,P6,k2\r\n"
                                       "412060,134060,P7,k3\r\n"
                                       "412070,134070,P8,k4\r\n"
                                       "412080,134080,P9,k5\r\n"
                                       "412090,134090,P10,k6\r\n",
                                   std::string(50, 'f') + ".csv");
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(model.Activate(file));
        MessageRecorder answers(IDNO);
        const int32_t layersBefore = map->Control().MapLayers().Count();
        ASSERT_TRUE(model.Import(*map, {3, 1, 2, 0, 4}, char(108), 4)) << pass;
        for (const std::string &text : answers.texts)
            EXPECT_EQ(text.find("category layers"), std::string::npos) << "eight layers draw without asking";
        const auto byLayer = SymbolsByLayer();
        ASSERT_EQ(byLayer.count(kept), 1u) << pass;
        EXPECT_EQ(byLayer.at(kept).size(), 2u * (pass + 1));
        ASSERT_EQ(byLayer.count("No Category"), 1u) << pass;
        EXPECT_EQ(byLayer.at("No Category").size(), 2u * (pass + 1));
        // Eight category layers and the labels' layer, made once only.
        EXPECT_EQ(map->Control().MapLayers().Count(), layersBefore + (pass == 0 ? 9 : 1)) << pass;
    }
    EXPECT_TRUE(map->GetLayerByName(std::string(40, 'f') + " Idents"));
}

TEST_P(CsvImport, NineCategoriesAskFirstAndEightDoNot)
{
    map->SetGridSystem(61);
    for (int categories : {8, 9}) {
        std::ostringstream text;
        text << "E,N,Kind\n";
        for (int i = 0; i < categories; ++i)
            text << 412000 + i << "," << 134000 + i << ",kind" << i << "\n";
        ASSERT_TRUE(model.Activate(Write(text.str(), "c" + std::to_string(categories) + ".csv")));
        MessageRecorder answers(IDNO);
        const State before = Now();
        EXPECT_EQ(model.Import(*map, {0, 1, 2, 0, 3}, char(108), 4), categories < 9);
        if (categories < 9) {
            EXPECT_TRUE(answers.texts.empty());
        } else {
            ASSERT_EQ(answers.texts.size(), 1u);
            EXPECT_EQ(answers.texts[0], "This data requires 9 category layers.\r\rDo you want to continue?");
            EXPECT_EQ(Now(), before);
        }
    }
}

TEST_P(CsvImport, LongitudesAndLatitudesLandWhereCs2csPutsThem)
{
    map->SetGridSystem(30);
    const std::string wkt =
        Write("WKT,name\n\"POINT (-3.1875 52.25)\",a\n\"POINT (-2.5 53.75)\",b\n", "wkt.csv");
    const std::string csv = Path("lonlat.csv");
    Ogr2ogrCsv(wkt, csv);
    ASSERT_TRUE(model.Activate(csv));
    ASSERT_EQ(model.ColumnText(1), "X");
    ASSERT_EQ(model.ColumnText(4), "name");
    MessageRecorder answers(IDYES);
    ASSERT_TRUE(model.Import(*map, {4, 1, 2, 0, 0}, char(108), 4))
        << (answers.texts.empty() ? "" : answers.texts[0]);

    // cs2cs's metres of the same points.
    const auto units = Cs2csUtm30({{-3.1875, 52.25}, {-2.5, 53.75}});
    ASSERT_EQ(units.size(), 2u);
    const std::map<std::string, std::pair<int32_t, int32_t>> expected = {{"a", units[0]}, {"b", units[1]}};
    int seen = 0;
    for (const auto &[layer, symbols] : SymbolsByLayer()) {
        for (const IKrtObject &o : symbols) {
            const auto &want = expected.at(o.PrimaryID());
            EXPECT_NEAR(o.Text().Position().x(), want.first, 1) << o.PrimaryID();
            EXPECT_NEAR(o.Text().Position().y(), want.second, 1) << o.PrimaryID();
            ++seen;
        }
    }
    EXPECT_EQ(seen, 2);
}

// The outside files whose first row is names without letters read as GDAL
// reads them: the names are no point; the user may say otherwise, and the
// first row is then a point too.
TEST_P(CsvImport, TheFirstRowIsNamesAsGuessedOrAsTheUserSays)
{
    map->SetGridSystem(0);
    struct Case {
        std::string file;
        bool header;
        int points;
    };
    std::vector<Case> cases;
    for (const char *name : {"testnumheader1.csv", "testquoteheader1.csv"}) {
        const std::string outside = OutsideData("exchange-cases/csv/" + std::string(name));
        if (!outside.empty())
            cases.push_back({outside, true, 0});
    }
    cases.push_back({Write("\"E\",\"N\"\n450000,200000\n450010,200010\n", "quoted.csv"), true, 0});
    for (const Case &c : cases) {
        // GDAL's features: the rows below the names.
        int features = 0;
        std::istringstream info(RunTool({"ogrinfo", "-ro", "-al", c.file}));
        for (std::string line; std::getline(info, line);)
            features += line.rfind("OGRFeature(", 0) == 0 ? 1 : 0;
        for (bool header : {true, false}) {
            MessageRecorder answers(IDYES);
            ASSERT_TRUE(model.Activate(c.file)) << c.file;
            EXPECT_TRUE(model.HeaderGuess()) << c.file;
            model.SetHeaderRow(header);
            ASSERT_TRUE(model.Import(*map, {0, 1, 2, 0, 0}, char(108), 4)) << c.file;
            // Each import is a layer of its own named after the file.
            const auto layers = SymbolsByLayer();
            const std::string base = TCSVImportModel::BaseName(c.file);
            size_t drawn = 0;
            for (const auto &[name, symbols] : layers)
                drawn = name == base ? symbols.size() : drawn;
            // Without names, the first row is a row of data: drawn, or
            // named in the report when its cells are no position.
            const int firstRowLeftOut = !header && model.LastReport.find("  1 row: ") != std::string::npos;
            EXPECT_EQ(int(drawn) + firstRowLeftOut, header ? features : features + 1)
                << c.file << " header " << header << ": " << model.LastReport;
            map->SetCommand(459);
        }
    }
}

// The dialog's check box starts at the guess and changes what the boxes
// show.
TEST_P(CsvImport, TheHeaderCheckBoxStartsAtTheGuess)
{
    MessageRecorder answers(IDNO);
    TfrmImportCSV form;
    form.Map = map.get();
    form.FileName = Write("\"E\",\"N\"\n450000,200000\n", "quoted.csv");
    ASSERT_TRUE(form.FormActivate());
    EXPECT_TRUE(form.HeaderBox->isChecked());
    form.DropColumn(form.Boxes[ccEasting], 0);
    EXPECT_EQ(form.Boxes[ccEasting]->text().toStdString(), "E");
    form.HeaderBox->setChecked(false);
    EXPECT_FALSE(form.Model.HeaderRow());
    EXPECT_EQ(form.Boxes[ccEasting]->text().toStdString(), "Column 1");
    form.FileName = Write("1,2\n3,4\n", "plain.csv");
    ASSERT_TRUE(form.FormActivate());
    EXPECT_FALSE(form.HeaderBox->isChecked());
}

TEST_P(CsvImport, FilesThatImportNothingSayWhyAndChangeNothing)
{
    struct Case {
        const char *what;
        std::string text;
        TCSVColumns columns;
        const char *message;
    };
    map->SetGridSystem(61);
    const std::vector<Case> cases = {
        {"no easting column", "E,N\n1,2\n", {0, 0, 2, 0, 0}, "No Easting column has been selected."},
        {"no northing column", "E,N\n1,2\n", {0, 1, 0, 0, 0}, "No Northing column has been selected."},
        {"no columns at all", "E,N\n1,2\n", {0, 0, 0, 0, 0}, "No Easting column has been selected."},
        {"no valid row", "E,N\nx,y\n", {0, 1, 2, 0, 0}, "holds no row with a valid position"},
        {"a header alone", "Easting,Northing\n", {0, 1, 2, 0, 0}, "holds no row with a valid position"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(model.Activate(Write(c.text))) << c.what;
        const State before = Now();
        MessageRecorder answers(IDYES);
        EXPECT_FALSE(model.Import(*map, c.columns, char(108), 4)) << c.what;
        ASSERT_FALSE(answers.texts.empty()) << c.what;
        EXPECT_NE(answers.texts.back().find(c.message), std::string::npos)
            << c.what << ": " << answers.texts.back();
        EXPECT_EQ(Now(), before) << c.what;
    }
}

// Names beyond ASCII keep their letters whether the file is written in
// UTF-8 (with or without its mark) or in Windows-1252; a file whose bytes
// are not UTF-8 throughout is read as Windows-1252.
TEST_P(CsvImport, NamesKeepTheirLettersInUtf8AndWindows1252Files)
{
    struct Case {
        const char *what;
        std::string text;
        std::string ident, descr, category;
    };
    map->SetGridSystem(61);
    const std::vector<Case> cases = {
        {"UTF-8",
         "Id,East,North,Note,Kind\nM\xC3\xBCnchen,412000,134000,Stra\xC3\x9F"
         "e \xE2\x82\xAC,\xC3\x89glise\n",
         "M\xFCnchen",
         "Stra\xDF"
         "e \x80",
         "\xC9glise"},
        {"UTF-8 behind its mark",
         "\xEF\xBB\xBFId,East,North,Note,Kind\nK\xC3\xB6ln,412000,134000,\xC3\xA9t\xC3\xA9,Caf\xC3\xA9\n",
         "K\xF6ln", "\xE9t\xE9", "Caf\xE9"},
        {"Windows-1252",
         "Id,East,North,Note,Kind\nN\xFCrnberg,412000,134000,Gr\xFC\xDF"
         "e \x80,B\xE4ume\n",
         "N\xFCrnberg",
         "Gr\xFC\xDF"
         "e \x80",
         "B\xE4ume"},
        {"Windows-1252 whose first row could be UTF-8",
         "Id,East,North,Note,Kind\n\xC3\xA9,412000,134000,x,yard\nW\xFCrzburg,412010,134010,a,bench\n",
         "\xC3\xA9", "x", "yard"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(model.Activate(Write(c.text))) << c.what;
        EXPECT_TRUE(model.HeaderRow()) << c.what;
        EXPECT_EQ(model.ColumnText(1), "Id") << c.what;
        MessageRecorder answers(IDNO);
        ASSERT_TRUE(model.Import(*map, {1, 2, 3, 4, 5}, char(108), 4)) << c.what;
        ASSERT_FALSE(model.Records.empty()) << c.what;
        EXPECT_EQ(model.Records[0].Identifier, c.ident) << c.what;
        EXPECT_EQ(model.Records[0].Description, c.descr) << c.what;
        EXPECT_EQ(model.Records[0].Category, c.category) << c.what;
        const auto byLayer = SymbolsByLayer();
        ASSERT_EQ(byLayer.count(c.category), 1u) << c.what;
        EXPECT_EQ(byLayer.at(c.category)[0].PrimaryID(), c.ident) << c.what;
        EXPECT_EQ(byLayer.at(c.category)[0].SecondaryID(), c.descr) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, CsvImport, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
