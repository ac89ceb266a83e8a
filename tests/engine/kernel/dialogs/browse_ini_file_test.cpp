// The initialisation-file browser puts the chosen path into the owner's
// control when it is given one.
#include "engine/kernel/gui_helpers.h"

#include "platform/dialog_presenters.h"
#include "platform/file_dialog.h"
#include "platform/modal_dialog.h"
#include "platform/surface_widget.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

TEST(BrowseIniFileControl, TheChosenPathFillsTheOwnersControlOnlyOnAChoice)
{
    QTemporaryDir dir;
    const std::string ini = dir.path().toStdString() + "/engine.ini";
    std::ofstream(ini) << "[intl]\n";
    // The hook below reads this variable afresh on each call: while it is empty the file dialog
    // counts as cancelled, and assigning a path makes the next call a choice.
    std::optional<std::string> answer;
    // Both setters return what was installed before. The test puts these back at its end, because
    // the hook refers to a local variable that dies with the test body.
    const FileDialogHook previous =
        SetFileDialogHook([&](const FileDialogRequest &) -> std::optional<std::string> { return answer; });
    const DialogItemTextSetter previousSetter = SetDialogItemTextSetter(PresentDialogItemText);

    SurfaceWidget owner(nullptr);
    auto *path = WithItemId(new QLineEdit(QStringLiteral("before"), &owner), 1201);
    auto *other = WithItemId(new QLineEdit(QStringLiteral("other"), &owner), 1202);

    EXPECT_EQ(BrowseIniFile(owner.handle(), 1201, "", nullptr, nullptr, nullptr, 0), 0) << "cancelled";
    EXPECT_EQ(path->text(), "before");

    answer = ini;
    // Three letters and a terminator fill these four bytes, far too few for a path ending in
    // /engine.ini. The call therefore returns 0 although a file was chosen, so a 0 does not mean
    // that the control kept its text.
    char small[4] = "abc";
    EXPECT_EQ(BrowseIniFile(owner.handle(), 1201, "", nullptr, nullptr, small, sizeof small), 0)
        << "the path does not fit the buffer";
    EXPECT_EQ(path->text().toStdString(), ini) << "the control is filled before the buffer is tried";

    // Without this reset the next check would pass on the text that the failed call left behind.
    path->setText(QStringLiteral("before"));
    char out[512] = {};
    EXPECT_EQ(BrowseIniFile(owner.handle(), 1201, "", nullptr, nullptr, out, sizeof out), 1);
    EXPECT_EQ(path->text().toStdString(), ini);
    EXPECT_EQ(std::string(out), ini);
    EXPECT_EQ(other->text(), "other");

    // A null buffer of size 0 is accepted, and so are item id 0 and an id that no control has: the
    // result 1 stands for the choice alone.
    EXPECT_EQ(BrowseIniFile(owner.handle(), 0, "", nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(BrowseIniFile(owner.handle(), 1299, "", nullptr, nullptr, nullptr, 0), 1)
        << "a control that is not there does not undo the choice";
    SetFileDialogHook(previous);
    SetDialogItemTextSetter(previousSetter);
}

// A path beyond ASCII shows its letters in the control, and the buffer gets
// the path as the file system spells it.
TEST(BrowseIniFileControl, APathBeyondAsciiShowsItsLetters)
{
    QTemporaryDir dir;
    // The accented letter is one character but two bytes in UTF-8, so a control filled byte by
    // byte would show two wrong letters in its place.
    const QString folder = dir.path() + QString::fromUtf8("/P\u00e9tanque");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string ini = (folder + "/engine.ini").toStdString();
    std::ofstream(ini) << "[intl]\n";
    const FileDialogHook previous =
        SetFileDialogHook([&](const FileDialogRequest &) -> std::optional<std::string> { return ini; });
    const DialogItemTextSetter previousSetter = SetDialogItemTextSetter(PresentDialogItemText);

    SurfaceWidget owner(nullptr);
    auto *path = WithItemId(new QLineEdit(&owner), 1201);
    char out[512] = {};
    EXPECT_EQ(BrowseIniFile(owner.handle(), 1201, "", nullptr, nullptr, out, sizeof out), 1);
    // This compares decoded letters, while the next line compares the raw bytes.
    EXPECT_EQ(path->text(), QString::fromStdString(ini));
    EXPECT_EQ(std::string(out), ini);
    SetFileDialogHook(previous);
    SetDialogItemTextSetter(previousSetter);
}

} // namespace
