#include "platform/dialog_presenters.h"
#include "platform/file_dialog.h"
#include "platform/folder_checking_file_dialog.h"
#include "platform/message_box.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(FileDialog, FilterPairs)
{
    const auto f = ParseFileFilter("Maps (*.mpd)|*.mpd|All|*.*;*|Dangling");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].first, "Maps (*.mpd)");
    EXPECT_EQ(f[0].second, "*.mpd");
    EXPECT_EQ(f[1].second, "*.*;*");
    EXPECT_TRUE(ParseFileFilter("").empty());
    EXPECT_TRUE(ParseFileFilter("|*.x").empty()) << "a pair without description is dropped";
}

TEST(FileDialog, HookAnswersAndExistenceIsChecked)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/a.ini";
    std::ofstream(file) << "x";
    std::optional<std::string> answer = file;
    int calls = 0;
    auto previous = SetFileDialogHook([&](const FileDialogRequest &r) {
        ++calls;
        EXPECT_EQ(r.title, "T");
        return answer;
    });
    FileDialogRequest r;
    r.title = "T";
    r.flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    EXPECT_EQ(ShowOpenFileDialog(r), file);
    answer = dir.path().toStdString() + "/missing.ini";
    EXPECT_EQ(ShowOpenFileDialog(r), std::nullopt);
    answer = "/no/such/folder/x.ini";
    r.flags = OFN_PATHMUSTEXIST;
    EXPECT_EQ(ShowOpenFileDialog(r), std::nullopt);
    r.flags = 0;
    EXPECT_EQ(ShowOpenFileDialog(r), answer) << "without the flags any name is taken";
    answer.reset();
    EXPECT_EQ(ShowOpenFileDialog(r), std::nullopt);
    EXPECT_EQ(calls, 5);
    SetFileDialogHook(previous);
}

// The open form completes a name typed without an extension, unless the
// name stands for a file as it is, and judges existence on the completed name.
TEST(FileDialog, TheOpenFormCompletesANameWithItsDefaultExtension)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    std::ofstream(base + "/town.mpd") << "x";
    std::ofstream(base + "/plain") << "x";
    std::string answer;
    auto previous =
        SetFileDialogHook([&](const FileDialogRequest &) { return std::optional<std::string>(answer); });
    const struct {
        std::string typed;
        DWORD flags;
        std::string extension;
        std::optional<std::string> chosen;
    } cases[] = {
        {"/town", OFN_FILEMUSTEXIST, "mpd", "/town.mpd"},
        {"/town", 0, "mpd", "/town.mpd"},
        {"/new", 0, "mpd", "/new.mpd"},
        {"/new", OFN_FILEMUSTEXIST, "mpd", std::nullopt},
        {"/plain", OFN_FILEMUSTEXIST, "mpd", "/plain"},
        {"/town.txt", 0, "mpd", "/town.txt"},
        {"/town", 0, "", "/town"},
        {"/town", OFN_FILEMUSTEXIST, "", std::nullopt},
    };
    for (const auto &c : cases) {
        answer = base + c.typed;
        FileDialogRequest r;
        r.flags = c.flags;
        const std::optional<std::string> expected =
            c.chosen ? std::optional<std::string>(base + *c.chosen) : std::nullopt;
        EXPECT_EQ(ShowOpenFileDialog(r, c.extension), expected) << c.typed << " ." << c.extension;
    }
    SetFileDialogHook(previous);
}

TEST(FileDialog, SeveralFilesComeThroughTheSameHookOneALine)
{
    QTemporaryDir dir;
    const std::string a = dir.path().toStdString() + "/a.tif", b = dir.path().toStdString() + "/b.png";
    std::ofstream(a) << "x";
    std::ofstream(b) << "x";
    std::optional<std::string> answer = a + "\n" + dir.path().toStdString() + "/missing.jpg\r\n" + b + "\n";
    DWORD seen = 0;
    auto previous = SetFileDialogHook([&](const FileDialogRequest &r) {
        seen = r.flags;
        return answer;
    });
    FileDialogRequest r;
    r.flags = OFN_FILEMUSTEXIST;
    EXPECT_EQ(ShowOpenFilesDialog(r), (std::vector<std::string>{a, b}));
    EXPECT_TRUE(seen & OFN_ALLOWMULTISELECT);
    EXPECT_FALSE(seen & OFN_SAVE_FORM);
    r.flags = 0;
    EXPECT_EQ(ShowOpenFilesDialog(r).size(), 3u) << "without the flag every path is taken";
    answer = a;
    EXPECT_EQ(ShowOpenFilesDialog(r), std::vector<std::string>{a});
    answer.reset();
    EXPECT_TRUE(ShowOpenFilesDialog(r).empty());
    SetFileDialogHook(previous);
}

TEST(FileDialog, TheSaveFormAddsItsExtensionAndChecksTheFolder)
{
    QTemporaryDir dir;
    std::optional<std::string> answer = dir.path().toStdString() + "/picture";
    bool sawSave = false;
    auto previous = SetFileDialogHook([&](const FileDialogRequest &r) {
        sawSave = (r.flags & OFN_SAVE_FORM) != 0;
        return answer;
    });
    FileDialogRequest r;
    r.flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    EXPECT_EQ(ShowSaveFileDialog(r, "bmp"), *answer + ".bmp") << "a file to be made need not exist";
    EXPECT_TRUE(sawSave);
    EXPECT_EQ(ShowOpenFileDialog(r), std::nullopt) << "the open form: it must exist";
    EXPECT_FALSE(sawSave);
    answer = dir.path().toStdString() + "/picture.dib";
    EXPECT_EQ(ShowSaveFileDialog(r, "bmp"), answer) << "a name with its own extension keeps it";
    answer = "/no/such/folder/picture";
    EXPECT_EQ(ShowSaveFileDialog(r, "bmp"), std::nullopt);
    answer.reset();
    EXPECT_EQ(ShowSaveFileDialog(r, "bmp"), std::nullopt);
    SetFileDialogHook(previous);
}

// A name typed into a folder that does not exist is refused with a word,
// and the dialog shown for the request stays open with the name in its
// field; where the request does not ask for the path to exist, or the
// folder exists, the name is taken.
TEST(FileDialog, ANameInAMissingFolderIsRefusedWhileTheDialogStaysOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString here = dir.path();
    ASSERT_TRUE(QDir(here).mkdir(QStringLiteral("maps")));
    std::ofstream((here + "/notes.txt").toStdString()) << "x";
    constexpr DWORD kSave = OFN_SAVE_FORM | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    struct Case {
        QString typed;
        DWORD flags;
        bool taken;
    };
    const Case cases[] = {
        {here + "/picture.bmp", kSave, true},
        {here + "/maps/picture.bmp", kSave, true},
        {here + "/missing/picture.bmp", kSave, false},
        {here + "/missing/deeper/picture.bmp", kSave, false},
        {here + "/notes.txt/inside.bmp", kSave, false},            // a file is no folder
        {here + "/missing/picture.bmp", OFN_PATHMUSTEXIST, false}, // the open form too
        {here + "/missing/picture.bmp", OFN_SAVE_FORM, true},      // no path check asked
    };
    for (const Case &c : cases) {
        std::vector<MessageBoxRequest> boxes;
        const MessageBoxHook previous = SetMessageBoxHook([&boxes](const MessageBoxRequest &r) {
            boxes.push_back(r);
            return IDOK;
        });
        FileDialogRequest request;
        request.title = "Save Picture";
        request.flags = c.flags;
        const std::unique_ptr<FolderCheckingFileDialog> dialog = FileDialogForRequest(request, "bmp");
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->show();
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(c.typed); // typed as a person would, then OK
        dialog->accept();
        SetMessageBoxHook(previous);
        const std::string typed = c.typed.toStdString();
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.taken) << typed;
        EXPECT_EQ(dialog->isVisible(), !c.taken) << typed;
        if (c.taken) {
            EXPECT_TRUE(boxes.empty()) << typed;
            EXPECT_EQ(dialog->selectedFiles(), QStringList{c.typed}) << typed;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << typed;
        EXPECT_EQ(boxes[0].caption, "Save Picture");
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(boxes[0].text.rfind(typed + "\n", 0), 0u) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("does not exist"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(name->text(), c.typed) << "the name stays for the user to correct";
        EXPECT_FALSE(QDir(here + "/missing").exists()) << "nothing is made on the way";
    }
}

TEST(FileDialog, TheMissingFolderOfAName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString here = dir.path();
    const std::pair<QString, QString> cases[] = {
        {here + "/a.txt", QString()},
        {here, QString()}, // a folder itself
        {here + "/gone/a.txt", here + "/gone"},
        {QString(), QString()},
    };
    for (const auto &[chosen, missing] : cases)
        EXPECT_EQ(FolderCheckingFileDialog::MissingFolder(chosen), missing) << chosen.toStdString();
}

TEST(FileDialog, WithoutHookOrScreenItIsCancelled)
{
    auto previous = SetFileDialogHook({});
    EXPECT_EQ(ShowOpenFileDialog(FileDialogRequest{}), std::nullopt);
    // The GUI part's presenter asks nobody without a screen.
    const FileDialogPresenter presenter = SetFileDialogPresenter(PresentFileDialog);
    EXPECT_EQ(ShowOpenFileDialog(FileDialogRequest{}), std::nullopt);
    EXPECT_EQ(ShowSaveFileDialog(FileDialogRequest{}, "mpd"), std::nullopt);
    // A presenter's answer is the dialog's, with the save form's extension.
    SetFileDialogPresenter(
        [](const FileDialogRequest &, const std::string &) { return std::optional<std::string>("chosen"); });
    EXPECT_EQ(ShowSaveFileDialog(FileDialogRequest{}, "mpd"), "chosen.mpd");
    SetFileDialogPresenter(presenter);
    SetFileDialogHook(previous);
}

} // namespace
