// The dBase table reader and writer: fixtures of ogr2ogr in UTF-8 and
// Windows-1252, damaged headers, deleted rows, a long table made by GDAL,
// and written tables read back by GDAL.
#include "exchange_fixture.h"

#include "editor/exchange/dbase_table.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

std::vector<std::string> Column(const TdBaseTable &t, int i)
{
    const TdBaseField *f = t.Field(i);
    return f ? f->Values : std::vector<std::string>{"<no field>"};
}

TEST(dBaseTable, ReadsUtf8And1252TablesAsWindows1252)
{
    for (const char *name : {"polygons.dbf", "polygons1252.dbf"}) {
        TdBaseTable t;
        t.FileName = ShapeFixture(name);
        EXPECT_EQ(t.Load(false), 3) << name;
        ASSERT_EQ(t.FieldCount(), 4) << name << ": " << t.Reason;
        EXPECT_EQ(t.Field(0)->Name, "Ident");
        EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"P1", "P2", "P3"}));
        EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"2.5e+00", "1.25e+002", "3e+12"}));
        // "£ café" and "Crème" in Windows-1252 bytes.
        EXPECT_EQ(Column(t, 2), (std::vector<std::string>{"\xA3 caf\xE9", "Cr\xE8me", "plain"})) << name;
    }
}

TEST(dBaseTable, HeaderOnlyReadsNoRows)
{
    TdBaseTable t;
    t.FileName = ShapeFixture("polygons.dbf");
    EXPECT_EQ(t.Load(true), 3);
    EXPECT_EQ(t.FieldCount(), 4);
    EXPECT_EQ(t.RowCount(), 0);
}

TEST(dBaseTable, ADeletedRowKeepsItsPlace)
{
    TdBaseTable t;
    t.FileName = ShapeFixture("dbfdeleted.dbf");
    EXPECT_EQ(t.Load(false), 3);
    EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"P1", "", "P3"}));
    EXPECT_TRUE(t.HasRow(0));
    EXPECT_TRUE(t.IsDeleted(1));
    EXPECT_FALSE(t.HasRow(1));
    EXPECT_TRUE(t.HasRow(2));
    EXPECT_FALSE(t.HasRow(3));
}

struct BadTable {
    const char *file;
    int64_t result;
    const char *reason;
};

class dBaseBad : public ::testing::TestWithParam<BadTable> {};

TEST_P(dBaseBad, ReadsNoRowsAndSaysWhy)
{
    const BadTable &c = GetParam();
    TdBaseTable t;
    t.FileName = ShapeFixture(c.file);
    EXPECT_EQ(t.Load(false), c.result);
    EXPECT_EQ(t.RowCount(), 0);
    EXPECT_EQ(t.FieldCount(), 0);
    EXPECT_NE(t.Reason.find(c.reason), std::string::npos) << t.Reason;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, dBaseBad,
                         ::testing::Values(BadTable{"missing.dbf", -1, "no table"},
                                           BadTable{"dbfversion.dbf", 0, "not a dBase III table (version 4)"},
                                           BadTable{"dbfwidths.dbf", 3, "widths do not match"},
                                           BadTable{"polygons.shp", 0, "not a dBase III"}));

// A copy of the three rows' table in the folder cut short after the header
// and one and a half rows; its path.
std::string CutTable(const QTemporaryDir &dir)
{
    const std::string whole = ReadBytes(ShapeFixture("polygons1252.dbf"));
    const std::string cut = dir.filePath("cut.dbf").toStdString();
    const size_t header = uint8_t(whole[8]) | uint8_t(whole[9]) << 8;
    const size_t record = uint8_t(whole[10]) | uint8_t(whole[11]) << 8;
    WriteFile(cut, whole.substr(0, header + record + record / 2));
    return cut;
}

TEST(dBaseTable, ATableCutShortGivesTheRowsItHolds)
{
    QTemporaryDir dir;
    const std::string cut = CutTable(dir);
    TdBaseTable t;
    t.FileName = cut;
    EXPECT_EQ(t.Load(false), 3);
    EXPECT_EQ(t.RowCount(), 1);
    EXPECT_NE(t.Reason.find("fewer rows"), std::string::npos);
}

// The first rows alone, as a sample of the table is read: no more rows than
// asked for, deleted ones keeping their places, and a table shorter than
// its header says is told even when the rows asked for are all there.
TEST(dBaseTable, TheFirstRowsAloneAreReadForASample)
{
    QTemporaryDir dir;
    const std::string cut = CutTable(dir);
    struct Case {
        std::string file;
        int64_t rows;
        std::vector<std::string> first;
        bool shortTable;
    };
    for (const Case &c : {Case{ShapeFixture("polygons.dbf"), 2, {"P1", "P2"}, false},
                          Case{ShapeFixture("polygons.dbf"), 9, {"P1", "P2", "P3"}, false},
                          Case{ShapeFixture("dbfdeleted.dbf"), 2, {"P1", ""}, false},
                          Case{cut, 1, {"P1"}, true}, Case{cut, 2, {"P1"}, true}}) {
        TdBaseTable t;
        t.FileName = c.file;
        EXPECT_EQ(t.LoadFirstRows(c.rows), 3) << c.file;
        EXPECT_EQ(t.FieldCount(), 4) << c.file;
        EXPECT_EQ(Column(t, 0), c.first) << c.file << " " << c.rows;
        EXPECT_EQ(t.Reason.find("fewer rows") != std::string::npos, c.shortTable) << c.file << " " << c.rows;
    }
}

TEST(dBaseTable, SeventyThousandRowsFromGdal)
{
    QTemporaryDir dir;
    const std::string csv = dir.filePath("rows.csv").toStdString();
    std::string text = "Serial,Half\n";
    for (int i = 0; i < 70000; ++i)
        text += std::to_string(i) + "," + std::to_string(i / 2) + "\n";
    WriteFile(csv, text);
    const std::string dbf = dir.filePath("rows.dbf").toStdString();
    RunTool({"ogr2ogr", "-f", "ESRI Shapefile", dbf, csv, "-lco", "RESIZE=YES"});
    TdBaseTable t;
    t.FileName = dbf;
    ASSERT_EQ(t.Load(false), 70000) << t.Reason;
    ASSERT_EQ(t.RowCount(), 70000);
    EXPECT_EQ(t.Field(0)->Values[69999], "69999");
    EXPECT_EQ(t.Field(1)->Values[12345], "6172");
}

TEST(dBaseTable, WritesWhatGdalReadsBack)
{
    QTemporaryDir dir;
    TdBaseTable t;
    t.FileName = dir.filePath("out.dbf").toStdString();
    TdBaseField &serial = t.AddField("Serial");
    TdBaseField &name = t.AddField("AVeryLongFieldName");
    t.AddField("Empty").Values = {"", ""};
    TdBaseField &count = t.AddField("Count");
    count.Type = 'N';
    count.Decimals = 2;
    serial.Values = {"00000", "00001"};
    name.Values = {"\xA3 caf\xE9", std::string(300, 'x')};
    count.Values = {"7", "12.5"};
    ASSERT_TRUE(t.Save()) << t.Reason;
    EXPECT_TRUE(t.Written());
    // The empty column is gone, the long name cut to ten characters, the
    // long value to the widest a column can be.
    EXPECT_EQ(t.FieldCount(), 3);
    EXPECT_EQ(ReadBytes(dir.filePath("out.cpg").toStdString()), "1252");
    const std::string info = RunTool({"ogrinfo", "-al", t.FileName});
    EXPECT_NE(info.find("AVeryLongF (String) = \xC2\xA3 caf\xC3\xA9"), std::string::npos) << info;
    EXPECT_NE(info.find("AVeryLongF: String (254.0)"), std::string::npos) << info;
    EXPECT_NE(info.find("Count (Real) = 12.5"), std::string::npos) << info;
    EXPECT_NE(info.find("Serial (String) = 00001"), std::string::npos) << info;
    EXPECT_EQ(info.find("Empty"), std::string::npos) << info;
    // And we read our own values back, trimmed.
    TdBaseTable back;
    back.FileName = t.FileName;
    ASSERT_EQ(back.Load(false), 2);
    EXPECT_EQ(Column(back, 1)[0], "\xA3 caf\xE9");
    EXPECT_EQ(Column(back, 1)[1], std::string(254, 'x'));
    EXPECT_EQ(Column(back, 2), (std::vector<std::string>{"7.00", "12.50"}));
}

// Values padded with zero bytes, as some writers leave them, end at the
// first zero byte, as GDAL reads them: a padded empty value is empty.
TEST(dBaseTable, ValuesPaddedWithZeroBytesEndAtTheFirst)
{
    QTemporaryDir dir;
    const std::string name = dir.filePath("padded.dbf").toStdString();
    std::string bytes("\x03\x7C\x01\x01", 4);
    bytes += std::string("\x03\0\0\0", 4);   // three records
    bytes += std::string("\x41\0\x09\0", 4); // header 65 bytes, records 9
    bytes += std::string(20, '\0');
    bytes += std::string("NAME\0\0\0\0\0\0\0C\0\0\0\0\x08", 17) + std::string(15, '\0');
    bytes += '\r';
    bytes += std::string(" abc\0\0\0\0\0", 9) + std::string(" \0\0\0\0\0\0\0\0", 9) + " de f    ";
    bytes += '\x1A';
    {
        QFile f(QString::fromStdString(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    const std::string info = RunTool({"ogrinfo", "-al", name});
    EXPECT_NE(info.find("NAME (String) = abc\n"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = (null)\n"), std::string::npos) << info;
    TdBaseTable t;
    t.FileName = name;
    ASSERT_EQ(t.Load(false), 3) << t.Reason;
    EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"abc", "", "de f"}));
}

TEST(dBaseTable, NothingIsWrittenWithoutRows)
{
    QTemporaryDir dir;
    TdBaseTable t;
    t.FileName = dir.filePath("none.dbf").toStdString();
    t.AddField("Blank").Values = {"", ""};
    EXPECT_TRUE(t.Save());
    EXPECT_FALSE(t.Written());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(t.FileName)));
}

TEST(dBaseTable, AnUnwritableFileIsAFailureThatSaysSo)
{
    TdBaseTable t;
    t.FileName = "/nonexistent-folder/out.dbf";
    t.AddField("A").Values = {"1"};
    EXPECT_FALSE(t.Save());
    EXPECT_NE(t.Reason.find("/nonexistent-folder/out.dbf"), std::string::npos);
}

TEST(dBaseTable, RowsLongerThanTheBufferAreRefused)
{
    QTemporaryDir dir;
    TdBaseTable t;
    t.FileName = dir.filePath("wide.dbf").toStdString();
    for (int i = 0; i < 17; ++i)
        t.AddField("F" + std::to_string(i)).Values = {std::string(254, 'a')};
    EXPECT_FALSE(t.Save());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(t.FileName)));
}

} // namespace
