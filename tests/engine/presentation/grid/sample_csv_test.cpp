#include "engine/presentation/grid/sample_csv.h"

#include "engine/kernel/failure_report.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "tests/editor/shell/support/file_helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file as one formatted write per field would make it.
std::string PlainLoop()
{
    std::string all = "code; country; inhabitants per square km\n";
    char field[32];
    for (int r = 0; r < 600000; ++r) {
        std::snprintf(field, sizeof field, "C%dR%d", 0, r);
        all += field;
        for (int c = 1; c <= 2; ++c) {
            std::snprintf(field, sizeof field, ";C%dR%d", c, r);
            all += field;
        }
        all += "\n";
    }
    return all;
}

struct Hooks {
    std::optional<std::string> answer;
    std::vector<FileDialogRequest> dialogs;
    std::vector<MessageBoxRequest> messages;
    FileDialogHook oldDialog;
    MessageBoxHook oldMessage;
    Hooks()
    {
        oldDialog = SetFileDialogHook([this](const FileDialogRequest &r) {
            dialogs.push_back(r);
            return answer;
        });
        oldMessage = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            messages.push_back(r);
            return IDOK;
        });
    }
    ~Hooks()
    {
        SetFileDialogHook(oldDialog);
        SetMessageBoxHook(oldMessage);
    }
};

} // namespace

TEST(SampleCsv, BytesEqualThePlainLoopAndAnExistingFileIsReplaced)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("samples.csv").toStdString();
    {
        std::ofstream(path) << std::string(50'000'000 / 1000, 'x');
    }
    std::string error;
    ASSERT_TRUE(SampleCsvWrite(path, &error)) << error;
    const std::string bytes = ReadAll(path);
    EXPECT_EQ(bytes.substr(0, 41), "code; country; inhabitants per square km\n");
    EXPECT_EQ(bytes.substr(41, 15), "C0R0;C1R0;C2R0\n");
    EXPECT_TRUE(bytes == PlainLoop()) << "sizes " << bytes.size();
}

TEST(SampleCsv, CommandCancelledUnwritableAndWritten)
{
    QTemporaryDir dir;
    Hooks hooks;
    FailureReport failure;
    // Cancelled: 1, nothing written.
    EXPECT_EQ(genCSVfile(0, &failure), 1);
    ASSERT_EQ(hooks.dialogs.size(), 1u);
    EXPECT_NE(hooks.dialogs[0].flags & OFN_OVERWRITEPROMPT, 0u);
    EXPECT_EQ(hooks.dialogs[0].initialPath, "csv_try1");
    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_FALSE(failure);
    // A folder in the way of the file: 0 and a reason naming it for the
    // caller to show, the folder kept. The reason is Windows-1252, as the
    // message box reads it: the accented letter is one byte there.
    const std::string blocked = dir.filePath(QString::fromUtf8("bl\u00e9, blocked.csv")).toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(blocked)));
    hooks.answer = blocked;
    EXPECT_EQ(genCSVfile(0, &failure), 0);
    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_EQ(failure.text.rfind("The file " + ToWindows1252(dir.path()) +
                                     "/bl\xE9, blocked.csv could not be written:\n",
                                 0),
              0u)
        << failure.text;
    EXPECT_FALSE(failure.caption);
    EXPECT_EQ(failure.style, UINT(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(QDir(QString::fromStdString(blocked)).exists());
    // Written.
    hooks.answer = dir.filePath("made").toStdString();
    EXPECT_EQ(genCSVfile(0, &failure), 1);
    EXPECT_FALSE(failure);
    EXPECT_EQ(ReadAll(dir.filePath("made.csv").toStdString()).size(), PlainLoop().size());
}

TEST(SampleCsv, AWriteThatFailsKeepsTheFileItWasToReplace)
{
    // The disk fills up part of the way through the new file: the user's
    // file of that name is still there as it was, nothing is left beside
    // it, and the failure is told with the system's reason.
    QTemporaryDir dir;
    const std::string path = dir.filePath("samples.csv").toStdString();
    const std::string old = "code;value\nA;1\n";
    WriteFile(path, old);
    std::string error;
    {
        const FileSizeLimit limit(1 << 20);
        EXPECT_FALSE(SampleCsvWrite(path, &error));
    }
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("samples.csv")});
    // Through the command: 0, the reason for the caller to show, and the
    // file unchanged.
    Hooks hooks;
    hooks.answer = path;
    FailureReport failure;
    {
        const FileSizeLimit limit(1 << 20);
        EXPECT_EQ(genCSVfile(0, &failure), 0);
    }
    EXPECT_EQ(failure.text.rfind(
                  "The file " + ToWindows1252(QString::fromStdString(path)) + " could not be written:\n", 0),
              0u)
        << failure.text;
    EXPECT_EQ(ReadFile(path), old);
}
