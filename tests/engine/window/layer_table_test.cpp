// Layer table files: the entry lines as the table reads them, the three
// look-ups with their marks, damaged and over-long lines, and where a file
// is looked for.
#include "engine/window/layer_table.h"

#include "platform/global_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives a test its own folder on disk: write() puts a table there and returns its path, and read()
// passes a path to ReadKMSIni and hands back plain records. The tests thus never hold a global
// memory handle, and the files vanish with the folder in TearDown.
class LayerTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests of one process share the name, which works because they run one after another and
        // TearDown empties it in between.
        dir = fs::temp_directory_path() / ("kms_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string write(const std::string &name, const std::string &text)
    {
        const fs::path p = dir / name;
        // Binary mode keeps CR LF and bytes above 0x7F exactly as the test spells them. The
        // unnamed stream closes at the end of this statement, so the file is complete before its
        // path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // Reads the file; the records are copied out and the block freed.
    std::vector<KMSIniEntry> read(const std::string &path, bool *ok = nullptr)
    {
        // An arbitrary start value: if the read fails it must still be there, which shows that the
        // caller's count is left alone.
        unsigned count = 12345;
        const HGLOBAL h = ReadKMSIni(path.c_str(), &count);
        if (ok)
            *ok = h != 0;
        if (!h) {
            EXPECT_EQ(count, 12345u) << "count not written on failure";
            return {};
        }
        const auto *p = static_cast<const KMSIniEntry *>(GlobalLock(h));
        // The copy has to be made while the block is locked, since the pointer is good only until
        // GlobalUnlock. The vector then outlives the freed block.
        std::vector<KMSIniEntry> out(p, p + count);
        GlobalUnlock(h);
        GlobalFree(h);
        return out;
    }

    fs::path dir;
};

// Four of these lines become records: 5 Roads, 6 Rivers, 7 Short and 5 Again. The line under
// [Other], the comment, the entry numbered 0 and the one with four fields are dropped. The second
// 5 stays, because reading does not remove duplicates; the look-up test relies on that.
const char kTable[] = "[Other]\n"
                      "9;ignored;before the section;FF0000;1;2;P;-1;x;3;text\n"
                      "[Layers]\n"
                      "5;Roads;Main roads;FF0000;10;70000;P;-1;R;7;highway\n"
                      "; a comment line\n"
                      "0;Zero;number zero;000000;0;0;L;-1;Z;0;skip\n"
                      "  6 ;\tRivers ;Water courses  ;00FF00;1;2;L;0000FF;W;3;\n"
                      "7;Short;no text;12345;1;2;p;-1;;4;last\n"
                      "8;Broken;too few fields;FF0000\n"
                      "5;Again;second five;000000;0;0;L;-1;A;0;dup\r\n";

TEST_F(LayerTableTest, EntryLinesAfterTheSectionAreRead)
{
    const std::vector<KMSIniEntry> t = read(write("layers.ini", kTable));
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].number, 5);
    EXPECT_STREQ(t[0].shortName, "Roads");
    EXPECT_STREQ(t[0].longName, "Main roads");
    // The file writes colours as RRGGBB, but the record holds red in the lowest byte, so FF0000
    // becomes 0x0000FF, which is 255.
    EXPECT_EQ(t[0].colour, 255) << "FF0000 is red";
    EXPECT_EQ(t[0].value1, 10);
    EXPECT_EQ(t[0].value2, 70000);
    // P and p both give kind 0, and L gives kind 1, as the next two records show.
    EXPECT_EQ(t[0].kind, 0);
    EXPECT_EQ(t[0].colour2, -1);
    EXPECT_EQ(t[0].code[0], 'R');
    EXPECT_EQ(t[0].value3, 7);
    EXPECT_STREQ(t[0].text, "highway");
    EXPECT_EQ(t[0].used, 0);

    EXPECT_EQ(t[1].number, 6);
    EXPECT_STREQ(t[1].shortName, "Rivers") << "blanks before a field skipped, trailing ones removed";
    EXPECT_STREQ(t[1].longName, "Water courses");
    EXPECT_EQ(t[1].colour, 65280) << "00FF00 is green";
    // 0000FF is blue, which lands in the third byte: 0xFF0000. Mixing up the byte order would turn
    // it into 255.
    EXPECT_EQ(t[1].colour2, 0xFF0000);
    EXPECT_EQ(t[1].kind, 1);
    EXPECT_STREQ(t[1].text, "") << "the line ends after the tenth field's ';'";

    EXPECT_EQ(t[2].number, 7);
    EXPECT_EQ(t[2].colour, -1) << "five hexadecimal digits";
    EXPECT_EQ(t[2].kind, 0);
    EXPECT_STREQ(t[2].text, "last") << "the last field may end the line";
    EXPECT_EQ(t[2].code[0], 0);
    EXPECT_STREQ(t[3].shortName, "Again");
    EXPECT_STREQ(t[3].text, "dup") << "CR LF ends the field";
}

// The table starts with room for 400 records and grows by 100: a file of
// more entries keeps every one of them, in file order.
TEST_F(LayerTableTest, ALongTableKeepsEveryEntryInOrder)
{
    std::string text = "[Layers]\n";
    // 650 entries outgrow the room at 400, 500 and 600, so the records must survive three
    // enlargements. Name and value1 are both derived from n, so a lost, repeated or shifted record
    // shows at once.
    for (int n = 1; n <= 650; ++n)
        text += std::to_string(n) + ";L" + std::to_string(n) + ";layer;-1;" + std::to_string(2 * n) +
                ";0;L;-1;c;0;t\n";
    const std::vector<KMSIniEntry> t = read(write("many.ini", text));
    ASSERT_EQ(t.size(), 650u);
    for (int n = 1; n <= 650; ++n) {
        const KMSIniEntry &e = t[size_t(n - 1)];
        ASSERT_EQ(e.number, n);
        ASSERT_EQ(std::string(e.shortName), "L" + std::to_string(n));
        ASSERT_EQ(e.value1, 2 * n);
    }
}

TEST_F(LayerTableTest, LongFieldsAndLinesAreCutToTheirRecords)
{
    // The fields are longer than their room in the record: 30 characters are cut to 24, 60 to 47
    // and 40 to 16. Entry 12 follows the 300-character line to show that reading picks up again at
    // the next proper line.
    const std::string longName(30, 'S'), huge(300, 'x');
    const std::vector<KMSIniEntry> t =
        read(write("long.ini", "[Layers]\n3;" + longName + ";" + std::string(60, 'L') + ";-1;1;2;L;-1;C;0;" +
                                   std::string(40, 'T') + "\n4;" + huge + "\n12;ok;ok;-1;0;0;L;-1;c;0;t\n"));
    ASSERT_EQ(t.size(), 2u) << "the 300-character line is read in pieces that do not parse";
    EXPECT_EQ(std::string(t[0].shortName), std::string(24, 'S'));
    EXPECT_EQ(std::string(t[0].longName), std::string(47, 'L'));
    EXPECT_EQ(std::string(t[0].text), std::string(16, 'T'));
    EXPECT_EQ(t[1].number, 12);
}

// Names keep the code page's letters at their end; a colour is six
// hexadecimal digits and nothing else.
TEST_F(LayerTableTest, NamesKeepTheirLettersAndColoursTakeOnlyHexDigits)
{
    // The rejected colours -10000, +F00FF, 0x1234 and "00 0FF" are all six characters long, so a
    // check of the length alone would let them through. A sign, an x or a blank makes the field
    // -1, the same value as a colour given as -1.
    const std::vector<KMSIniEntry> t =
        read(write("letters.ini", "[Layers]\n"
                                  "1;Caf\xe9;Rue du caf\xe9 \xa0;-10000;0;0;L;+F00FF;c;0;na\xefve\n"
                                  "2;x;y;0x1234;0;0;L;00 0FF;c;0;t\n"
                                  "3;x;y;a0B0c0;0;0;L;-1 ;c;0;t\n"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_STREQ(t[0].shortName, "Caf\xe9");
    EXPECT_STREQ(t[0].longName, "Rue du caf\xe9") << "a trailing no-break space goes with the blanks";
    EXPECT_STREQ(t[0].text, "na\xefve");
    const struct {
        size_t line;
        int32_t colour, colour2;
    } colours[] = {{0, -1, -1}, {1, -1, -1}, {2, 0xC0B0A0, -1}};
    for (const auto &c : colours) {
        EXPECT_EQ(t[c.line].colour, c.colour) << c.line;
        EXPECT_EQ(t[c.line].colour2, c.colour2) << c.line;
    }
}

// Numbers past the 32-bit range stop at its ends, as atoi takes them: none
// comes round to a small number (a layer 4294967301 is no layer 5).
TEST_F(LayerTableTest, NumbersPastTheirRangeStopAtTheEnds)
{
    // 4294967301 is 2^32 + 5 and would wrap to 5; 4294967296 is 2^32 and would wrap to 0, which
    // drops the line. Three records therefore already show that the second number did not wrap.
    // -2147483649 lies one below the smallest 32-bit value.
    const std::vector<KMSIniEntry> t =
        read(write("range.ini", "[Layers]\n"
                                "4294967301;far;far;4294967295;99999999999;-99999999999;L;-1;c;2147483648;t\n"
                                "4294967296;zero;wraps to 0;-1;0;0;L;-1;c;0;t\n"
                                "-2147483649;low;low;-1;-2147483648;2147483647;L;-1;c;-2147483649;t\n"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].number, INT32_MAX);
    EXPECT_EQ(t[0].colour, -1) << "ten digits are no colour";
    EXPECT_EQ(t[0].value1, INT32_MAX);
    EXPECT_EQ(t[0].value2, INT32_MIN);
    EXPECT_EQ(t[0].value3, INT32_MAX);
    EXPECT_EQ(t[1].number, INT32_MAX);
    EXPECT_EQ(t[2].number, INT32_MIN);
    EXPECT_EQ(t[2].value1, INT32_MIN);
    EXPECT_EQ(t[2].value2, INT32_MAX);
    EXPECT_EQ(t[2].value3, INT32_MIN);
    // The look-up takes a table it can mark, so it gets a copy that is not const.
    std::vector<KMSIniEntry> table = t;
    KMSIniEntry found{};
    EXPECT_EQ(FindKMSEntry(5, table.data(), &found, unsigned(table.size()), 0), 0);
}

TEST_F(LayerTableTest, FilesWithoutTheSectionOrMissingGiveNothing)
{
    // The section name is case-sensitive: [layers] does not open the section, although the entry
    // below it is well formed.
    const struct {
        const char *name, *text;
    } cases[] = {{"none.ini", "[layers]\n5;a;b;-1;0;0;L;-1;c;0;t\n"},
                 {"empty.ini", ""},
                 {"binary.ini", "\x01\x02\xff"}};
    for (const auto &c : cases) {
        // Starts as true so that the check passes only if read() really reported a failure.
        bool ok = true;
        read(write(c.name, c.text), &ok);
        EXPECT_FALSE(ok) << c.name;
    }
    bool ok = true;
    read((dir / "missing.ini").string(), &ok);
    EXPECT_FALSE(ok);
    read(dir.string(), &ok);
    EXPECT_FALSE(ok) << "a folder";
    unsigned count = 0;
    EXPECT_EQ(ReadKMSIni(nullptr, &count), 0u);
}

// The current folder and PATH belong to the whole process, so both are saved first and put back at
// the end. The checks in between are EXPECTs, not ASSERTs: a failed one must not leave the
// function before the restoring lines, or later tests would run in a deleted folder.
TEST_F(LayerTableTest, ABareNameIsSearchedOnThePathNeverInTheCurrentFolder)
{
    write("table.ini", kTable);
    const fs::path old = fs::current_path();
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::current_path(dir);
    setenv("PATH", "/nonexistent", 1);
    bool ok = true;
    read("table.ini", &ok);
    EXPECT_FALSE(ok) << "found in the current folder";
    // The folder that holds the table comes second, so the search has to go on past an entry that
    // yields nothing.
    setenv("PATH", ("/nonexistent:" + dir.string()).c_str(), 1);
    EXPECT_EQ(read("table.ini").size(), 4u);
    EXPECT_EQ(read("C:\\maps\\table.ini").size(), 4u) << "the last element of a name with a folder";
    setenv("PATH", oldPath.c_str(), 1);
    fs::current_path(old);
}

TEST_F(LayerTableTest, LookUpsFindTheFirstMatchAndMarkIt)
{
    std::vector<KMSIniEntry> t = read(write("layers.ini", kTable));
    ASSERT_EQ(t.size(), 4u);
    const unsigned n = unsigned(t.size());
    KMSIniEntry out{};
    // The last argument decides about the mark: 1 sets used in the table's record, 0 only looks.
    // The record is copied to out before the mark is set, so the caller can tell a first find from
    // a repeated one.
    ASSERT_EQ(FindKMSEntry(5, t.data(), &out, n, 1), 1);
    EXPECT_STREQ(out.shortName, "Roads");
    EXPECT_EQ(out.used, 0) << "the copy shows the byte as it was";
    EXPECT_EQ(t[0].used, 1);
    EXPECT_EQ(t[3].used, 0) << "only the first entry with the number";
    ASSERT_EQ(FindKMSEntry(5, t.data(), &out, n, 0), 1);
    EXPECT_EQ(out.used, 1) << "found again, now marked";
    EXPECT_EQ(FindKMSEntry(99, t.data(), &out, n, 1), 0);
    EXPECT_EQ(FindKMSEntry(5, nullptr, &out, n, 1), 0);
    EXPECT_EQ(FindKMSEntry(5, t.data(), &out, 0, 1), 0);

    EXPECT_EQ(FindKMSEntryShort("Rivers", t.data(), &out, n, 1), 1);
    EXPECT_EQ(out.number, 6);
    EXPECT_EQ(t[1].used, 1);
    EXPECT_EQ(FindKMSEntryShort("rivers", t.data(), &out, n, 0), 0) << "case-sensitive";
    EXPECT_EQ(FindKMSEntryShort("", t.data(), &out, n, 0), 0);

    // This variant returns a pointer into the table instead of filling a copy, so the result stays
    // valid only as long as the table does, and a miss is nullptr.
    EXPECT_EQ(FindKMSEntryShort2("Short", t.data(), n, 1), &t[2]);
    EXPECT_EQ(t[2].used, 1);
    EXPECT_EQ(FindKMSEntryShort2("Short", t.data(), 0, 1), nullptr);
    // 40 characters are more than the 24 a stored short name can keep, so no record can match.
    EXPECT_EQ(FindKMSEntryShort2(std::string(40, 'S').c_str(), t.data(), n, 1), nullptr);
}

} // namespace
