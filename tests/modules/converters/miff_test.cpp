// "miff.cnv": the interchange files it reads and refuses, and its export,
// checked by the system's own reader of the format and by importing it
// again.
#include "engine/geometry/ring_bridges.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/settings.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "modules/miff/mif_format.h"
#include "tests/support/comma_locale.h"
#include "tests/modules/converters/module_fixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// The shared head ends right after Data, so a test appends its objects directly. It declares two
// columns, so a row of the companion text needs two values: ",\n" is a complete row of two empty
// ones. A test that changes the column count must change its rows with it.
const char *kHeader = "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
                      "CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                      "Columns 2\n  Code Char(12)\n  Name Char(32)\nData\n";

TEST(MifFormat, ReadsEveryKindWithItsAttributes)
{
    // The clauses after an object (Symbol, Pen, Smooth, Brush, Center) have to be consumed as part
    // of it; one taken for an object would upset the count of six. After "Pline Multiple 2" each
    // part starts with its own point count, here 2 and then 3.
    const std::string mif =
        std::string(kHeader) +
        "Point 1 2\n    Symbol (35,0,12)\n"
        "Line 0 0 10 10\n"
        "Pline Multiple 2\n  2\n0 0\n1 1\n  3\n5 5\n6 6\n7 7\n    Pen (1,2,0)\n    Smooth\n"
        "Region 1\n  4\n0 0\n10 0\n10 10\n0 10\n    Pen (1,2,0)\n    Brush (2,0,16777215)\n"
        "    Center 5 5\n"
        "none\n"
        "Text\n    \"Say \"\"hi\"\"\"\n    1.5 2.5 9 4\n    Font (\"Arial\",1,10,255)\n"
        "    Angle 45\n";
    // Rows pair with objects by position, so there are six here as well. The second and fifth are
    // a lone delimiter, two empty values. In the last one the comma inside the quotes belongs to
    // the value, which leaves two values and not three.
    const std::string mid = "A1,\"Oak\"\n,\nX,\"\"\nR,Reg\n,\n\"T,1\",Text\n";
    MifDocument doc;
    std::string error;
    // An assertion that stops the test, as the checks below index into the features and would read
    // past the end of a shorter list.
    ASSERT_TRUE(ParseMif(mif, &mid, &doc, &error)) << error;
    ASSERT_EQ(doc.features.size(), 6u);
    // "Line" has no kind of its own: it comes out as a Pline, hence two of them in a row. "none"
    // in small letters is an object too, without a shape, and uses up a row of values.
    const MifKind kinds[] = {MifKind::Point,  MifKind::Pline, MifKind::Pline,
                             MifKind::Region, MifKind::None,  MifKind::Text};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(doc.features[i].kind, kinds[i]) << i;
    // The two parts stay apart instead of being joined into one line of five points.
    EXPECT_EQ(doc.features[2].parts.size(), 2u);
    EXPECT_EQ(doc.features[2].parts[1].size(), 3u);
    EXPECT_EQ(doc.features[3].parts[0].size(), 4u);
    const MifFeature &text = doc.features[5];
    // Inside a quoted text a doubled quote stands for one quote, so "Say ""hi""" in the file is
    // read as Say "hi".
    EXPECT_EQ(text.text, "Say \"hi\"");
    // A text keeps its place as the one point of its first part: 1.5 is the first of the four box
    // numbers "1.5 2.5 9 4".
    EXPECT_EQ(text.parts[0][0].x, 1.5);
    EXPECT_EQ(text.face, "Arial");
    EXPECT_EQ(text.fontStyle, 1);
    EXPECT_EQ(text.fontSize, 10);
    EXPECT_EQ(text.fontColour, 255u);
    EXPECT_EQ(text.angle, 45);
    EXPECT_EQ(text.values, (std::vector<std::string>{"T,1", "Text"}));
    EXPECT_EQ(doc.features[0].values, (std::vector<std::string>{"A1", "Oak"}));
    // Columns are found whatever the case of the letters: "name" finds "Name", the second column,
    // whose index counted from 0 is 1.
    EXPECT_EQ(doc.Column("name"), 1);
}

// Keywords are read in any case of their ASCII letters whatever the locale:
// a Turkish locale's small letter of 'I' is a dotless i.
TEST(MifFormat, CapitalKeywordsReadAlikeInEveryLocale)
{
    // VERSION, DELIMITER, UNITS, POINT, PLINE and LINE hold the letter I, so a lowering of letters
    // that followed the locale would fail to recognise them. The values are small letters in
    // quotes, to keep the test on the keywords.
    const std::string mif =
        "VERSION 300\nDELIMITER \",\"\nCOORDSYS NONEARTH UNITS \"m\" BOUNDS (0, 0) (9, 9)\n"
        "COLUMNS 1\n  NAME CHAR(12)\nDATA\nPOINT 1 2\nPLINE 2\n0 0\n1 1\nLINE 0 0 4 4\n";
    const std::string mid = "\"a\"\n\"b\"\n\"c\"\n";
    // The same text is read in both locales, so a failure in the second run alone points at the
    // locale. An ASSERT in here leaves just the lambda: the test itself goes on to its next line.
    const auto check = [&](const char *locale) {
        MifDocument doc;
        std::string error;
        ASSERT_TRUE(ParseMif(mif, &mid, &doc, &error)) << error << " under " << locale;
        ASSERT_EQ(doc.features.size(), 3u) << locale;
        EXPECT_EQ(doc.features[0].kind, MifKind::Point) << locale;
        EXPECT_EQ(doc.features[1].kind, MifKind::Pline) << locale;
        EXPECT_EQ(doc.features[2].kind, MifKind::Pline) << locale;
        EXPECT_EQ(doc.features[2].values, std::vector<std::string>{"c"}) << locale;
    };
    check("C");
    // LC_CTYPE is the category that rules the case of letters, so it is enough to change that one.
    // The guard is made after the first check, which therefore runs before the change; where the
    // locale is not to be had, that first result still counts.
    const ScopedLocale turkish({LC_CTYPE}, "tr_TR", "ISO-8859-9");
    if (!turkish.active())
        GTEST_SKIP() << kNoTurkishLocale;
    check("tr_TR.ISO-8859-9");
}

TEST(MifFormat, RefusesDamagedFiles)
{
    // A std::string copy of the head, since two character pointers cannot be joined with + in the
    // table below.
    const std::string h = kHeader;
    // Each row breaks one thing and names a piece of the expected message, so a file refused for
    // some other reason fails the test too. Most rows pair the broken object with ",\n", a good
    // row, to keep the fault in the first text. The last two turn this round: one row for two
    // points, then three values for two columns. "Pline 3" with two points ends too early, while
    // 1e999 is too large for a double and so does not count as a number.
    const struct {
        std::string mif;
        std::string mid;
        const char *reason;
    } cases[] = {
        {"Version 300\nColumns 1\n  A Char(5)\n", "", "\"Data\" is missing"},
        {"", "", "\"Data\" is missing"},
        {h + "Pline 3\n0 0\n1 1\n", ",\n", "the object claims more points"},
        {h + "Pline 99999999999\n0 0\n", ",\n", "out of range"},
        {h + "Region 1\n  2\n0 0\n1 1\n", ",\n", "fewer than three points"},
        {h + "Region 100000\n  3\n0 0\n1 1\n2 2\n", ",\n", "more rings"},
        {h + "Point abc 1\n", ",\n", "\"abc\" is not a number"},
        {h + "Point 1e999 1\n", ",\n", "is not a number"},
        {h + "Text\n \"unclosed\n", ",\n", "not closed"},
        {h + "Ellipse 0 0 1 1\n", ",\n", "\"Ellipse\" are not read"},
        {h + "Blob 1 2\n", ",\n", "\"Blob\" is not an object"},
        {h + "Point 1 2\n    Pen (1,2\n", ",\n", "\")\" is missing"},
        {h + "Point 1 2\nPoint 3 4\n", "A,B\n", "1 rows for 2 objects"},
        {h + "Point 1 2\n", "A,B,C\n", "3 values for 2 columns"},
    };
    // The document and the error text are new in each round, so no message is carried over from
    // the case before. The checks are EXPECTs, and one failing case does not hide the rest.
    for (const auto &c : cases) {
        MifDocument doc;
        std::string error;
        EXPECT_FALSE(ParseMif(c.mif, &c.mid, &doc, &error)) << c.mif;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(MifFormat, FontValuesOutOfTheirRangeRefuseTheFile)
{
    // The head stops inside the open bracket of Font. A case supplies the values, and the loop
    // closes the bracket and the line.
    const std::string h = std::string(kHeader) + "Text\n    \"T\"\n    0 0 1 1\n    Font (";
    // The last three fields matter just for the rows with an empty reason. The limits are met from
    // both sides: colour 16777215 (0xFFFFFF) is read and 16777216 refused, size 32767 is read and
    // 1e10 refused. 12.0 passes as a whole number where 10.5 does not, and a leading plus is
    // allowed. Style 257 comes out as 1, its 256 dropped, while 1e300 is refused. A font with a
    // name alone leaves style, size and colour at 0.
    const struct {
        const char *font;
        const char *reason; // empty: read
        int style, size;
        uint32_t colour;
    } cases[] = {
        {"\"Arial\",0,1e10,0", "the font size 1e10 is not a whole number from 0 to 32767", 0, 0, 0},
        {"\"Arial\",0,-4,0", "the font size -4 is not", 0, 0, 0},
        {"\"Arial\",0,10.5,0", "the font size 10.5 is not", 0, 0, 0},
        {"\"Arial\",0,10,16777216", "the font colour 16777216 is not", 0, 0, 0},
        {"\"Arial\",0,10,-1", "the font colour -1 is not", 0, 0, 0},
        {"\"Arial\",1e300,10,0", "the font style 1e300 is not", 0, 0, 0},
        {"\"Arial\",0,big,0", "the font size \"big\" is not a number", 0, 0, 0},
        {"\"Arial\",0,nan,0", "the font size \"nan\" is not a number", 0, 0, 0},
        {"\"Arial\",257,32767,16777215", "", 1, 32767, 0xFFFFFF},
        {"\"Arial\",+2,12.0,255", "", 2, 12, 255},
        {"\"Arial\"", "", 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font);
        const std::string mif = h + c.font + ")\n";
        const std::string mid = ",\n";
        MifDocument doc;
        std::string error;
        const bool read = ParseMif(mif, &mid, &doc, &error);
        // An empty reason starts with the closing zero character, so this is true for the rows
        // that must be refused.
        if (*c.reason) {
            EXPECT_FALSE(read);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            // A refusal leaves no half-read text in the document. The loop then goes on to the
            // next case, because the checks further down look at a first feature that does not
            // exist here.
            EXPECT_TRUE(doc.features.empty());
            continue;
        }
        ASSERT_TRUE(read) << error;
        ASSERT_EQ(doc.features.size(), 1u);
        EXPECT_EQ(doc.features[0].fontStyle, c.style);
        EXPECT_EQ(doc.features[0].fontSize, c.size);
        EXPECT_EQ(doc.features[0].fontColour, c.colour);
    }
}

TEST(MifFormat, NumbersAreReadAndWrittenWithAPointWhateverTheLocale)
{
    // The locale stays in force to the end of the test, so both the writing and the reading run
    // under it. Without such a locale the test would prove nothing, hence the skip.
    CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma could be made (localedef)";
    MifDocument doc;
    doc.delimiter = ',';
    doc.columns = {"A"};
    MifFeature line;
    line.kind = MifKind::Pline;
    // 530000.25, -1.5 and 0.125 have exact binary values, but 1e-7 has none. It comes back equal
    // just if enough digits are written for the reader to arrive at the same double.
    line.parts = {{{530000.25, -1.5}, {0.125, 1e-7}}};
    line.values = {"x"};
    doc.features.push_back(line);
    MifFeature text;
    text.kind = MifKind::Text;
    text.text = "T";
    text.face = "Arial";
    text.fontSize = 12;
    text.angle = 22.5;
    text.parts = {{{2.75, 3.5}}};
    // The box corner opposite the anchor. In the file the two stand together as the text's four
    // box numbers, so both have to survive the round trip.
    text.textCorner = {4.25, 5.5};
    text.values = {"y"};
    doc.features.push_back(text);
    // The four numbers are the bounds, smallest x and y and then largest x and y, and appear in
    // that order in the Bounds clause. They are handed in, not worked out from the features: the
    // lowest x here is 0.125, yet -0.5 is written.
    const std::string mif = WriteMif(doc, {{"A", "Char(4)"}}, -0.5, -2.5, 530001.5, 6.5);
    EXPECT_NE(mif.find("530000.25 -1.5\n0.125 1e-07\n"), std::string::npos) << mif;
    EXPECT_NE(mif.find("Bounds (-0.5, -2.5) (530001.5, 6.5)"), std::string::npos) << mif;
    // The rows of values are made separately from the same document. ParseMif needs both texts, as
    // it checks the number of rows against the number of objects.
    const std::string mid = WriteMid(doc);
    MifDocument back;
    std::string error;
    ASSERT_TRUE(ParseMif(mif, &mid, &back, &error)) << error;
    ASSERT_EQ(back.features.size(), 2u);
    ASSERT_EQ(back.features[0].parts.size(), 1u);
    ASSERT_EQ(back.features[0].parts[0].size(), 2u);
    // The points are compared for exact equality, with no tolerance, so a digit lost in the text
    // would show here.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.features[0].parts[0][i].x, line.parts[0][i].x) << i;
        EXPECT_EQ(back.features[0].parts[0][i].y, line.parts[0][i].y) << i;
    }
    EXPECT_EQ(back.features[1].parts[0][0].x, 2.75);
    EXPECT_EQ(back.features[1].textCorner.x, 4.25);
    EXPECT_EQ(back.features[1].angle, 22.5);
}

TEST(MifFormat, TheCoordinateSystemsUnitIsKept)
{
    // "metres" is the length of one file unit. The table covers a missing Units clause, which
    // counts as metres, a unit in capitals, and two refusals: a name that is not known and a name
    // without its quotes. The 0 in those two rows is not looked at.
    const struct {
        const char *units;
        double metres;
        const char *reason;
    } cases[] = {
        {"", 1, ""},
        {"Units \"m\"", 1, ""},
        {"Units \"CM\"", 0.01, ""},
        {"Units \"km\"", 1000, ""},
        {"Units \"ft\"", 0.3048, ""},
        {"Units \"parsec\"", 0, "the coordinates' unit \"parsec\" is not known"},
        {"Units m", 0, "a quoted text is missing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.units);
        const std::string mif = std::string("Version 300\nCoordSys NonEarth ") + c.units +
                                " Bounds (0, 0) (1, 1)\nColumns 1\n  A Char(1)\nData\nPoint 1 2\n";
        MifDocument doc;
        std::string error;
        if (*c.reason) {
            // The second text may be left out by passing null: the point is then read without a
            // row of values, although the file declares a column.
            EXPECT_FALSE(ParseMif(mif, nullptr, &doc, &error));
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(ParseMif(mif, nullptr, &doc, &error)) << error;
        EXPECT_DOUBLE_EQ(doc.unitMetres, c.metres);
    }
}

// Runs the module through its exported entries, against the map window of the base fixture.
// Members are destroyed in reverse order, so the message hook is taken down and the folder removed
// before the module is unloaded. The import and export pointers lead into the module and must not
// be called after that.
class MiffModuleTest : public AttachedMapWindowTest {
protected:
    void SetUp() override
    {
        AttachedMapWindowTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can call both
        // entries without checking them for null.
        ASSERT_TRUE(module.Loaded());
        import = module.Entry<GormImportFn>(kGormImportEntry);
        exportFile = module.Entry<GormExportFn>(kGormExportEntry);
        ASSERT_TRUE(import && exportFile);
    }
    std::string path(const std::string &name) const { return dir.path().toStdString() + "/" + name; }
    void write(const std::string &name, const std::string &text) const
    {
        // The stream is a temporary and is closed at the end of the statement, so the file is
        // complete before an import opens it. Binary mode keeps the line ends as they are given.
        std::ofstream(path(name), std::ios::binary) << text;
    }
    // A map of every kind the format carries, on two layers.
    void fillMap()
    {
        // The layers are filled in the order the tests expect: line, single point, parcel, text.
        // An ASSERT in here ends this helper but not the test that called it.
        const OBJHANDLE roads = MakeLayer(window, 3, "Roads");
        const OBJHANDLE parcels = MakeLayer(window, 5, "Parcels");
        OBJHANDLE h = 0;
        const MAP_COORDPT line[] = {{1000, 2000}, {3000, 2500}, {5000, 1000}};
        map_polyline_Create(window, &h, line, 3, 0);
        PutOn(window, roads, h);
        const MAP_COORDPT well{-700, 4200};
        h = 0;
        // The map has no separate kind for a point: it is a polyline of one point, and the export
        // has to write it as a point.
        map_polyline_Create(window, &h, &well, 1, 0);
        PutOn(window, roads, h);
        const MAP_COORDPT field[] = {{0, 0}, {2000, 0}, {2000, 1500}, {0, 1500}};
        h = 0;
        map_polygon_Create(window, &h, field, 4, 0);
        PutOn(window, parcels, h);
        ASSERT_EQ(map_object_id_Set(window, h, "A1", "Oak", 0, 0, 0), 1);
        const MAP_COORDPT anchor{1500, 3000};
        h = 0;
        // The string holds quotes, so the export has to double them and the import to undo that.
        // The handle is kept in the fixture because the size of the text is measured by the system
        // and has to be asked for later.
        map_text_CreateEx(window, &text, "North \"field\"", &anchor, "Arial", 12, 2, 0x0000FF, 300, 0, 0, 0,
                          0, 1);
        PutOn(window, parcels, text);
    }
    static std::string run(const std::string &command)
    {
        std::string out;
        // Reads until fread returns 0, in blocks of up to 4096 bytes, and keeps zero bytes too,
        // since the length is passed on. The commands end in 2>&1, so a complaint of the tool
        // lands in the returned text and is printed by the failing check. If no process can be
        // started the result is empty.
        if (FILE *p = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
                out.append(buffer, n);
            pclose(p);
        }
        return out;
    }

    OBJHANDLE text = 0; // the map's text, made by fillMap
    LoadedModule module{"miff.cnv"};
    GormImportFn import = nullptr;
    GormExportFn exportFile = nullptr;
    QTemporaryDir dir;
    MessageCatcher catcher;
};

TEST_F(MiffModuleTest, ExportIsReadByTheFormatsReferenceReaderAndImportsAgainUnchanged)
{
    fillMap();
    const std::vector<std::string> before = DescribeMap(window);
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(exportFile(window, path("map.mif").c_str(), nullptr, 0), 1) << module.LastError();

    // The reference reader sees our objects: their number, kinds and extent.
    const std::string summary = run("ogrinfo -ro -al -so '" + path("map.mif") + "' 2>&1");
    EXPECT_NE(summary.find("Feature Count: 4"), std::string::npos) << summary;
    // The four groups are the smallest x and y, then the largest x and y.
    const QRegularExpressionMatch m =
        QRegularExpression(R"(Extent: \(([-\d.]+), ([-\d.]+)\) - \(([-\d.]+), ([-\d.]+)\))")
            .match(QString::fromStdString(summary));
    ASSERT_TRUE(m.hasMatch()) << summary;
    // A text stands in the file with its box, from its anchor across its
    // measured size: the reader's extent takes the box in.
    MAP_COORDRECT box{};
    ASSERT_EQ(map_object_boundrect_Get(window, text, &box), 1);
    // The file is in metres, as its coordinate system says: map units are
    // centimetres.
    EXPECT_NE(summary.find("ENGCRS[\"Nonearth\""), std::string::npos) << summary;
    // The left edge comes from the single point: its x of -700 map units is -7 metres. The lower
    // edge is the parcel's side at y = 0.
    EXPECT_DOUBLE_EQ(m.captured(1).toDouble(), -7);
    EXPECT_DOUBLE_EQ(m.captured(2).toDouble(), 0);
    // The right edge is the line's end at 5000 or the text's far side, whichever lies further out:
    // the anchor's 1500 plus the measured width. The difference is taken in 64 bits so that it
    // cannot overflow. The top edge below works alike, with the point's 4200 against 3000 plus the
    // height.
    EXPECT_DOUBLE_EQ(m.captured(3).toDouble(),
                     std::max<int64_t>(5000, 1500 + int64_t(box.x2) - box.x1) / 100.0);
    EXPECT_DOUBLE_EQ(m.captured(4).toDouble(),
                     std::max<int64_t>(4200, 3000 + int64_t(box.y2) - box.y1) / 100.0);
    const std::string all = run("ogrinfo -ro -al '" + path("map.mif") + "' 2>&1");
    std::vector<std::string> kinds;
    // The multiline option lets ^ match at the start of each line and not just at the start of the
    // output. The reader shows a text as a POINT, which is why the expected list ends in a second
    // one.
    const QRegularExpression geometry(R"(^\s+(POLYGON|LINESTRING|POINT|MULTILINESTRING) )",
                                      QRegularExpression::MultilineOption);
    for (auto it = geometry.globalMatch(QString::fromStdString(all)); it.hasNext();)
        kinds.push_back(it.next().captured(1).toStdString());
    EXPECT_EQ(kinds, (std::vector<std::string>{"LINESTRING", "POINT", "POLYGON", "POINT"})) << all;
    EXPECT_NE(all.find("Code (String) = A1"), std::string::npos) << all;

    // The import goes into a second, fresh window, so its description can be compared with the
    // first map's as a whole, the order of objects included.
    ExtraWindow other;
    ASSERT_EQ(import(other.window, path("map.mif").c_str(), nullptr, 0), 1) << module.LastError();
    EXPECT_EQ(DescribeMap(other.window), before);
    EXPECT_TRUE(catcher.messages.empty());
}

TEST_F(MiffModuleTest, MultiplierScalesTheFilesCoordinates)
{
    // The multiplier is stored here as text. 1.5 becomes 150 and -2.25 becomes -225, and the
    // export further down has to give back 1.5 and -2.25.
    ASSERT_TRUE(RegStringSet("Converters\\Imports\\MIF", "Multiplier", "100"));
    write("m.mif", std::string(kHeader) + "Pline 2\n1.5 -2.25\n3 4\n");
    write("m.mid", "\"C\",\"N\"\n");
    // Starts at 0, so the 1 checked below must have been set by the import.
    int shared = 0;
    ASSERT_EQ(import(window, path("m.mif").c_str(), &shared, 0), 1) << module.LastError();
    EXPECT_EQ(shared, 1);
    const std::vector<std::string> lines = DescribeMap(window);
    ASSERT_EQ(lines.size(), 1u);
    // The row's values under the columns Code and Name become the object's identifier, shown as
    // C/N.
    EXPECT_NE(lines[0].find("polyline 150,-225 300,400 id C/N"), std::string::npos) << lines[0];

    ASSERT_EQ(exportFile(window, path("out.mif").c_str(), nullptr, 0), 1);
    std::ifstream in(path("out.mif"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Pline 2\n1.5 -2.25\n3 4\n"), std::string::npos) << text.str();
}

// The multiplier stored as a 32-bit number (as the editor writes it)
// scales as the same number in text does.
TEST_F(MiffModuleTest, AMultiplierStoredAsANumberScalesTheFilesCoordinates)
{
    write("n.mif", std::string(kHeader) + "Pline 2\n1.5 -2.25\n3 4\n");
    write("n.mid", "\"C\",\"N\"\n");
    // With 10, the -2.25 of the file gives -22.5 and ends up as -23: a half is rounded away from
    // zero. With 1000 the products are whole.
    const std::pair<int, const char *> cases[] = {
        {1000, "polyline 1500,-2250 3000,4000"},
        {10, "polyline 15,-23 30,40"},
    };
    for (const auto &[stored, expected] : cases) {
        SCOPED_TRACE(expected);
        // A new window for each round, so the map holds one object however many rounds went
        // before.
        ExtraWindow other;
        ASSERT_TRUE(m_RegValueSet("Converters\\Imports\\MIF", "Multiplier", stored));
        ASSERT_EQ(import(other.window, path("n.mif").c_str(), nullptr, 0), 1) << module.LastError();
        const std::vector<std::string> lines = DescribeMap(other.window);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(expected), std::string::npos) << lines[0];
    }
}

TEST_F(MiffModuleTest, ExportedCoordinatesAreInTheFilesMetresAtTheMapsPlace)
{
    // A square at 530 km east, 180 km north of a national grid, in map
    // centimetres.
    const MAP_COORDPT square[] = {
        {53000000, 18000000}, {53010000, 18000000}, {53010000, 18010050}, {53000000, 18010050}};
    OBJHANDLE h = 0;
    // The height of 10050 map units is 100.5 metres, so the file must carry a fraction beside a
    // six-digit whole part.
    ASSERT_EQ(map_polygon_Create(window, &h, square, 4, 0), 1);
    PutOn(window, MakeLayer(window, 3, "Parcels"), h);
    const std::vector<std::string> before = DescribeMap(window);
    // The import's multiplier, whatever a user stored for the files he
    // reads, does not change the metres written ("" leaves it unset).
    for (const char *stored : {"", "1", "1000", "100"}) {
        SCOPED_TRACE(std::string("multiplier \"") + stored + "\"");
        ASSERT_TRUE(RegStringSet("Converters\\Imports\\MIF", "Multiplier", stored));
        ASSERT_EQ(exportFile(window, path("place.mif").c_str(), nullptr, 0), 1) << module.LastError();
        const std::string all = run("ogrinfo -ro -al '" + path("place.mif") + "' 2>&1");
        const QRegularExpressionMatch polygon =
            QRegularExpression(R"(POLYGON \(\(([^)]*)\)\))").match(QString::fromStdString(all));
        ASSERT_TRUE(polygon.hasMatch()) << all;
        std::vector<double> numbers;
        // Splitting at spaces and commas turns the ring's text into a flat list of x and y. The
        // reader closes the ring by repeating its first corner, so four corners give ten numbers.
        for (const QString &n : polygon.captured(1).split(QRegularExpression("[ ,]+"), Qt::SkipEmptyParts))
            numbers.push_back(n.toDouble());
        EXPECT_EQ(numbers, (std::vector<double>{530000, 180000, 530100, 180000, 530100, 180100.5, 530000,
                                                180100.5, 530000, 180000}))
            << all;
        EXPECT_NE(all.find("Extent: (530000.000000, 180000.000000) - (530100.000000, 180100.500000)"),
                  std::string::npos)
            << all;
    }

    // Read back, also where the locale writes numbers with a comma.
    CommaLocale comma;
    // The last round of the loop left the multiplier at 100, so 530000 metres are read back as
    // 53000000 map units. This first import reads a file written before the locale was changed.
    ExtraWindow other;
    ASSERT_EQ(import(other.window, path("place.mif").c_str(), nullptr, 0), 1) << module.LastError();
    EXPECT_EQ(DescribeMap(other.window), before);
    // The check comes after the first import, which is therefore tested with or without the
    // locale. From here on the file is also written under the comma.
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma could be made (localedef)";
    ASSERT_EQ(exportFile(window, path("comma.mif").c_str(), nullptr, 0), 1) << module.LastError();
    ExtraWindow third;
    ASSERT_EQ(import(third.window, path("comma.mif").c_str(), nullptr, 0), 1) << module.LastError();
    EXPECT_EQ(DescribeMap(third.window), before);
    EXPECT_TRUE(catcher.messages.empty());
}

TEST_F(MiffModuleTest, ImportTakesTheFilesUnitAndAFontOutOfRangeImportsNothing)
{
    // In this file a unit is a centimetre, the same as a map unit, so 300 stays 300 and 1.5 is
    // rounded to 2.
    write("cm.mif", "Version 300\nDelimiter \",\"\nCoordSys NonEarth Units \"cm\" Bounds (0, 0) (9, 9)\n"
                    "Columns 2\n  Code Char(12)\n  Name Char(32)\nData\nPline 2\n1.5 -2\n300 4\n");
    write("cm.mid", "\"C\",\"N\"\n");
    ASSERT_EQ(import(window, path("cm.mif").c_str(), nullptr, 0), 1) << module.LastError();
    std::vector<std::string> lines = DescribeMap(window);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("polyline 2,-2 300,4 id C/N"), std::string::npos) << lines[0];

    // The point in front of the text is good by itself. It must not reach the map either, as the
    // whole file is refused for its font.
    write("font.mif", std::string(kHeader) + "Point 1 2\nText\n    \"T\"\n    0 0 1 1\n"
                                             "    Font (\"Arial\",0,1e10,0)\n");
    write("font.mid", "A,B\nC,D\n");
    EXPECT_EQ(import(window, path("font.mif").c_str(), nullptr, 0), 0);
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_NE(catcher.messages[0].text.find("the font size 1e10 is not a whole number"), std::string::npos)
        << catcher.messages[0].text;
    // The map still holds the line of the first import and nothing more.
    EXPECT_EQ(DescribeMap(window), lines);
}

TEST_F(MiffModuleTest, DamagedOrMissingFilesChangeNothing)
{
    fillMap();
    const std::vector<std::string> before = DescribeMap(window);
    // The count takes in what DescribeMap does not list, such as an object that was made and then
    // not put on a layer. An import that gave up halfway would show here.
    const uint32_t objects = KernGiveAllObjectsAmount(rec.kernel);
    // The region announces five points and has two. The good point before it shows whether an
    // import starts to add objects before it has checked the rest.
    write("cut.mif", std::string(kHeader) + "Point 1 2\nRegion 1\n  5\n0 0\n1 1\n");
    write("cut.mid", "A,B\nC,D\n");
    // 1e12 is a well-formed number, unlike the ones refused while parsing, and fails because the
    // map's coordinates do not reach that far.
    write("far.mif", std::string(kHeader) + "Point 1 2\nPoint 1e12 0\n");
    write("far.mid", "A,B\nC,D\n");
    write("rows.mif", std::string(kHeader) + "Point 1 2\nPoint 3 4\n");
    write("rows.mid", "A,B\n");
    write("empty.mif", "");
    const struct {
        std::string file;
        const char *says;
    } cases[] = {
        {"cut.mif", "is damaged"},   {"far.mif", "beyond the map's range"}, {"rows.mif", "1 rows for 2"},
        {"empty.mif", "is damaged"}, {"missing.mif", "cannot be read"},     {"", "cannot be read"},
    };
    for (const auto &c : cases) {
        catcher.messages.clear();
        // The empty name in the table stands for the folder itself, which exists but cannot be
        // read as a file.
        const std::string file = c.file.empty() ? dir.path().toStdString() : path(c.file);
        EXPECT_EQ(import(window, file.c_str(), nullptr, 0), 0) << c.file;
        ASSERT_EQ(catcher.messages.size(), 1u) << c.file;
        EXPECT_EQ(catcher.messages[0].caption, "Gorm Import");
        EXPECT_NE(catcher.messages[0].text.find(c.says), std::string::npos) << catcher.messages[0].text;
        // The reason is given twice, in the message box and through the module's last error, and
        // the two texts have to agree.
        EXPECT_EQ(module.LastError(), catcher.messages[0].text);
    }
    EXPECT_EQ(DescribeMap(window), before);
    EXPECT_EQ(KernGiveAllObjectsAmount(rec.kernel), objects);
}

TEST_F(MiffModuleTest, APolygonsHolesAreRingsOfItsRegionAndJoinItAgainOnImport)
{
    // A 100 m square with a 50 m hole, hung on its corner by a bridge, as the
    // map keeps a polygon with a hole.
    const OBJHANDLE parcels = MakeLayer(window, 5, "Parcels");
    // The ring leaves the outer corner (0, 0) for (2500, 2500), goes round the hole, comes back to
    // both points and then follows the outer square. The bridge is thus passed twice, once in each
    // direction, and encloses no area.
    const MAP_COORDPT ring[] = {{0, 0},       {2500, 2500}, {2500, 7500}, {7500, 7500},   {7500, 2500},
                                {2500, 2500}, {0, 0},       {10000, 0},   {10000, 10000}, {0, 10000}};
    OBJHANDLE h = 0;
    map_polygon_Create(window, &h, ring, 10, 0);
    PutOn(window, parcels, h);
    ASSERT_EQ(exportFile(window, path("holed.mif").c_str(), nullptr, 0), 1) << module.LastError();

    // The file's region has two rings of five corners each; GDAL reads one
    // polygon of 7500 square metres that GEOS finds valid.
    std::ifstream in(path("holed.mif"));
    std::stringstream text;
    text << in.rdbuf();
    // The first ring is written with a count of 4: its closing point is not repeated in the file.
    EXPECT_NE(text.str().find("Region 2\n  4\n"), std::string::npos) << text.str();
    // The table name "holed" is the file's name without its ending, so the two must change
    // together. The expected area is 100 x 100 less 50 x 50, which is 7500.
    const std::string read =
        run("ogrinfo -ro -q -dialect sqlite -sql \"SELECT ST_IsValid(geometry) AS valid, "
            "ST_Area(geometry) AS area, ST_NumInteriorRing(geometry) AS holes FROM holed\" '" +
            path("holed.mif") + "' 2>&1");
    EXPECT_NE(read.find("valid (Integer) = 1"), std::string::npos) << read;
    EXPECT_NE(read.find("area (Real) = 7500"), std::string::npos) << read;
    EXPECT_NE(read.find("holes (Integer) = 1"), std::string::npos) << read;

    // Imported again: one polygon whose rings are the two again, the hole
    // hung on the outer ring by a bridge.
    ExtraWindow other;
    ASSERT_EQ(import(other.window, path("holed.mif").c_str(), nullptr, 0), 1) << module.LastError();
    ASSERT_EQ(DescribeMap(other.window).size(), 1u);
    const OBJHANDLE layer = map_layer_Search(other.window, 5, nullptr);
    const std::vector<OBJHANDLE> objects = LayerObjects(other.window, layer);
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(map_object_type_Get(other.window, objects[0]), MOT_POLYGON);
    int32_t total = 0;
    // The first call asks for the number of points and the second fills a buffer of that size.
    map_polygon_Get(other.window, objects[0], &total, nullptr, 0);
    std::vector<MAP_COORDPT> points(size_t(std::max(total, 0)));
    map_polygon_Get(other.window, objects[0], &total, points.data(), total);
    const std::vector<MapRing> rings = SplitRingAtBridges(points);
    ASSERT_EQ(rings.size(), 2u) << DescribeMap(other.window)[0];
    // Adds up the signed trapezoids under the edges; the remainder lets the last point join the
    // first. The sign depends on the direction of the ring, so it is dropped.
    const auto area = [](const MapRing &r) {
        double a = 0;
        for (size_t i = 0; i < r.size(); ++i) {
            const MAP_COORDPT &p = r[i], &q = r[(i + 1) % r.size()];
            a += (double(q.x) - p.x) * (double(q.y) + p.y) / 2;
        }
        return std::fabs(a);
    };
    // Sum and difference together fix both areas without saying which ring comes first. The outer
    // square has 10000 x 10000 = 1e8 and the hole 5000 x 5000 = 0.25e8.
    EXPECT_EQ(area(rings[0]) + area(rings[1]), 1e8 + 0.25e8);
    EXPECT_EQ(std::fabs(area(rings[0]) - area(rings[1])), 0.75e8);
}

TEST_F(MiffModuleTest, ExportToAnUnwritablePlaceFails)
{
    // The map is filled so that the export cannot fail for want of objects, which leaves the
    // missing folder as the cause.
    fillMap();
    EXPECT_EQ(exportFile(window, path("no/such/folder/x.mif").c_str(), nullptr, 0), 0);
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_EQ(catcher.messages[0].caption, "Gorm Export");
}

} // namespace
