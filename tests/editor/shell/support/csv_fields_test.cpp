// The CSV field writer and the list file written through a temporary file:
// fields read back as written by an outside reader, and a file that cannot
// be replaced keeps its content with the failure told.
#include "editor/shell/support/csv_fields.h"
#include "editor/shell/support/shell_routines.h"

#include "tests/editor/shell/support/csv_reader_py.h"
#include "tests/editor/shell/support/message_hook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Reads the whole file in binary, so CR LF pairs reach the comparisons as they are on disk. A file
// that cannot be opened gives an empty string.
std::string Bytes(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each pair holds a field and its expected written form. A comma, a double quote, a CR LF or a
// lone line feed calls for quotes, while blanks do not, even at either end. Inner quotes are
// doubled before the enclosing pair goes on, so a field of one quote comes out as four.
TEST(CsvFieldTest, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Roads  minor", "Roads  minor"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"\"", "\"\"\"\""},
        {" leading and trailing ", " leading and trailing "},
    };
    for (const auto &[text, field] : cases)
        EXPECT_EQ(CsvField(text), field) << text;
    // An empty field in the middle is just two commas in a row, and a line of no fields is an
    // empty string.
    EXPECT_EQ(CsvLine({"a", "", "b,c"}), "a,,\"b,c\"");
    EXPECT_EQ(CsvLine({}), "");
}

TEST(CsvFieldTest, AWrittenFileReadsBackFieldForFieldWithPython)
{
    // The rows differ in length on purpose, as nothing pads them. The byte E9 survives because the
    // Python script both decodes and encodes as Latin-1.
    const std::vector<std::vector<std::string>> rows = {
        {"Roads, minor", "101", "0000FF", "Theme \"A\""},
        {"", "only a description"},
        {"two\r\nlines", "line\nfeed", "\"", ",,"},
        {"caf\xe9", "plain"},
    };
    std::vector<std::string> lines;
    for (const auto &row : rows)
        lines.push_back(CsvLine(row));
    QTemporaryDir dir;
    const std::string file = dir.filePath("list.csv").toStdString();
    std::string error;
    ASSERT_TRUE(WriteCsvFile(file, lines, error)) << error;
    const std::string bytes = Bytes(file);
    // The last line ends in CR LF too, not only the lines between.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    const auto read = ReadCsvWithPython(file, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(read, rows);
}

TEST(CsvFieldTest, ATargetThatCannotBeReplacedIsLeftAsItWasAndNotOpened)
{
    // A folder where the list should go (root may write anywhere, so the
    // failure is one that no permission lifts); its file stays, and no
    // temporary file is left beside it.
    QTemporaryDir dir;
    const std::string file = dir.filePath("Scratch.csv").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file)));
    {
        std::ofstream out(file + "/kept.txt", std::ios::binary);
        out << "old\r\n";
    }
    std::vector<ShellLaunch> launches;
    // The hook holds a reference to the local vector, so the old hook must be back before this
    // test returns. Only EXPECT checks stand in between, since a failing ASSERT would return early
    // and skip that step.
    const ShellLaunchHook old = SetShellLaunchHook([&](const ShellLaunch &l) {
        launches.push_back(l);
        return true;
    });
    MessageRecorder messages;
    EXPECT_FALSE(WriteAndOpenCsvFile(file, {"new,list"}));
    SetShellLaunchHook(old);
    EXPECT_EQ(Bytes(file + "/kept.txt"), "old\r\n");
    EXPECT_TRUE(launches.empty());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find(file), std::string::npos) << messages.texts[0];
    // The one entry is the folder Scratch.csv itself. Hidden entries are listed too, so a leftover
    // temporary file would count even with a leading dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
}

TEST(CsvFieldTest, AMissingFolderIsToldAndAWrittenFileIsOpened)
{
    QTemporaryDir dir;
    std::vector<ShellLaunch> launches;
    const ShellLaunchHook old = SetShellLaunchHook([&](const ShellLaunch &l) {
        launches.push_back(l);
        return true;
    });
    {
        // This recorder has its own scope, apart from the one that must stay empty for the
        // successful write below.
        MessageRecorder messages;
        EXPECT_FALSE(WriteAndOpenCsvFile(dir.filePath("no such folder/Scratch.csv").toStdString(), {"a"}));
        EXPECT_EQ(messages.texts.size(), 1u);
    }
    EXPECT_TRUE(launches.empty());
    const std::string file = dir.filePath("Scratch.csv").toStdString();
    {
        std::ofstream out(file, std::ios::binary);
        // At 49 bytes this is longer than the 10 bytes written next, so writing over it without
        // cutting the file would leave a visible rest.
        out << "a much longer old content that must not survive\r\n";
    }
    MessageRecorder messages;
    EXPECT_TRUE(WriteAndOpenCsvFile(file, {"x,y", "1,2"}));
    SetShellLaunchHook(old);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(Bytes(file), "x,y\r\n1,2\r\n");
    ASSERT_EQ(launches.size(), 1u);
    // The launch must name the written file as its last argument.
    EXPECT_EQ(launches[0].arguments.back(), file);
}

} // namespace
