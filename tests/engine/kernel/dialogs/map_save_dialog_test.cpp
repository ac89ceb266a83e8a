// The map file's save dialog: the save form of the file dialog with the
// "Save Selection" check box, answered through the modal-dialog hook as a
// person would answer it.
#include "engine/kernel/dialogs/map_save_dialog.h"

#include "platform/message_box.h"
#include "platform/modal_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

// Gives each test its own folder and a way to answer the dialog from code. A test passes run() a
// function that plays the user, and checks both the returned path and the selection value.
class MapSaveDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::path(::testing::TempDir()) / "map_save_dialog";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // The hook that run() leaves installed refers to the fixture and to arguments of a call
        // that has returned, so it must be gone before another dialog could reach it.
        SetModalDialogHook({});
        std::filesystem::remove_all(folder);
    }
    // in() and path() name the same file: in() as the string type the dialog takes, path() as the
    // type the result comes back in.
    QString in(const char *name) const { return QString::fromStdString((folder / name).string()); }
    std::string path(const char *name) const { return (folder / name).string(); }

    // Runs the dialog; answer sees it as the hook does and gives the result.
    std::optional<std::string> run(const std::function<int(QFileDialog &)> &answer, int *selection)
    {
        // Capturing by reference works because the dialog is opened and answered before run()
        // returns.
        SetModalDialogHook([&](QDialog &dialog, int templateId) {
            ++shown;
            EXPECT_EQ(templateId, kMapSaveDialogTemplateId);
            EXPECT_EQ(dialog.objectName().toStdString(), kMapSaveDialogTemplate);
            auto *files = dynamic_cast<QFileDialog *>(&dialog);
            if (!files) {
                // The ASSERT macros return without a value and cannot stand in a function that
                // returns int, so the failure is recorded by hand and the dialog is cancelled.
                ADD_FAILURE() << "not a file dialog";
                return int(IDCANCEL);
            }
            return answer(*files);
        });
        FileDialogRequest request;
        // The label stands before the bar and the pattern after it, and the double bar ends the
        // list. This yields one filter, whose label is the "Map file (*.mpd)" checked below.
        request.filters = ParseFileFilter("Map file (*.mpd)|*.mpd||");
        return RunMapSaveDialog(request, selection);
    }

    std::filesystem::path folder;
    int shown = 0;
};

TEST_F(MapSaveDialogTest, ASaveFormWithTheUncheckedSaveSelectionBox)
{
    // Neither result of the box is -1, so the 0 checked at the end must have been written by the
    // call.
    int selection = -1;
    const std::optional<std::string> chosen = run(
        [&](QFileDialog &d) {
            EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite)) << "asks before overwriting";
            EXPECT_EQ(d.nameFilters(), QStringList{QStringLiteral("Map file (*.mpd)")});
            auto *box = DialogItemAs<QCheckBox>(&d, IDC_SAVE_SELECTION);
            if (!box) {
                ADD_FAILURE() << "no Save Selection box";
                return int(IDCANCEL);
            }
            EXPECT_EQ(box->text().toStdString(), "Save Selection");
            EXPECT_FALSE(box->isChecked());
            d.selectFile(in("roads.mpd"));
            return int(IDOK);
        },
        &selection);
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, path("roads.mpd"));
    EXPECT_EQ(selection, 0);
}

TEST_F(MapSaveDialogTest, ATickedBoxAsksForTheSelectionAndANameWithoutExtensionGetsMpd)
{
    int selection = 0;
    const std::optional<std::string> chosen = run(
        [&](QFileDialog &d) {
            // The box starts unticked, so a single click ticks it. The selection starts at 0 here,
            // so the 1 checked below can only come from that tick.
            if (auto *box = DialogItemAs<QCheckBox>(&d, IDC_SAVE_SELECTION))
                box->click();
            d.selectFile(in("part"));
            return int(IDOK);
        },
        &selection);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, path("part.mpd"));
    EXPECT_EQ(selection, 1);
}

TEST_F(MapSaveDialogTest, CancelGivesNothingAndLeavesTheSelectionUnasked)
{
    // The 7 shows that a cancelled dialog still writes the value: it ends at 0 although the box
    // was ticked, since the tick counts only together with OK.
    int selection = 7;
    const std::optional<std::string> chosen = run(
        [&](QFileDialog &d) {
            if (auto *box = DialogItemAs<QCheckBox>(&d, IDC_SAVE_SELECTION))
                box->click();
            d.selectFile(in("roads.mpd"));
            return int(IDCANCEL);
        },
        &selection);
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(selection, 0);
}

} // namespace
