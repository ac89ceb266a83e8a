// The converter file dialog: its model without a window, and the dialog
// itself shown and closed once on the offscreen screen.
#include "engine/kernel/kernel_types.h"
#include "engine/window/converters/converter_dialog.h"
#include "platform/beep.h"
#include "platform/modal_dialog.h"
#include "tests/engine/window/converters/converter_fixture.h"
#include "tests/support/dialog_owner_support.h"
#include "tests/support/temp_settings.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Calls CleanTypedFileName directly, without a dialog. The tests further down send the same kind
// of name through the real name field.
TEST(ConverterDialog, TypedAddressIsKeptFromItsScheme)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/home/user/maps/http://server/wms?x=1", "http://server/wms?x=1"},
        {"http://server/a", "http://server/a"},
        {"/home/user/maps/a.mif", "/home/user/maps/a.mif"},
        {"/data/https://x", "/data/https://x"},
    };
    for (const auto &[typed, kept] : cases)
        EXPECT_EQ(CleanTypedFileName(typed), kept) << typed;
}

// The name typed into the file dialog's field as a person would, then the
// file dialog's own OK (its check of the name): the dialog's result.
int TypeNameAndAccept(QDialog &dialog, QFileDialog *files, const std::string &typed)
{
    // The field is found by the object name Qt gives it in its own file dialog. If it is not
    // there, IDCANCEL makes the run count as cancelled, so the caller's check fails instead of a
    // null pointer being used.
    auto *name = files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name)
        return int(IDCANCEL);
    name->setText(QString::fromStdString(typed));
    // QFileDialog::accept is protected. Called through QDialog it is public, and being virtual it
    // still runs the file dialog's own version.
    static_cast<QDialog *>(files)->accept();
    // Events queued by the accept are handled before the result is read.
    QApplication::processEvents();
    return dialog.result();
}

// Two import converters over stub modules, with the settings in a temporary place. The table built
// in SetUp is a snapshot: a test that registers another converter has to build its own table to
// see it.
class ConverterDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conv.Install("full", "full.cnv");
        conv.Install("plain", "plain.cnv");
        // The value holds description, pattern and module file, parted by commas. The table keeps
        // the order of registration, so PLAIN is entry 0 and FULL entry 1; the tests use these
        // numbers.
        ConverterFolders::Register(ConverterKind::Import, "PLAIN", "Plain files,*.pla,plain.cnv");
        ConverterFolders::Register(ConverterKind::Import, "FULL", "Full files,*.ful,full.cnv");
        // The current converter is deliberately not the first entry, so a model that merely
        // started at 0 would be noticed.
        StoreCurrentConverter(ConverterKind::Import, "FULL");
        ASSERT_TRUE(BuildConverterTable(ConverterKind::Import, &table));
        ASSERT_EQ(table.entries.size(), 2u);
        previousBeep = SetBeepSink([this](UINT) { ++beeps; });
    }
    // The sink holds a pointer to this fixture, so it must be taken out before the fixture is
    // destroyed.
    void TearDown() override { SetBeepSink(previousBeep); }

    TempSettingsFolders settings;
    ConverterFolders conv;
    ConverterTable table;
    BeepSink previousBeep;
    int beeps = 0;
    // An arbitrary handle, easy to find again as "map=4242" in the stub's log.
    static constexpr HWND kMap = 4242;
};

TEST_F(ConverterDialogTest, ModelFollowsTheChosenFileType)
{
    ConverterDialogModel model(kMap, ConverterKind::Import, table);
    // Description and pattern are each closed by a bar, and one more bar ends the list, which
    // gives the double bar after "*.ful".
    EXPECT_EQ(model.FilterText(), "Plain files|*.pla|Full files|*.ful||");
    EXPECT_EQ(model.SelectedType(), 1u) << "starts at the current converter";
    EXPECT_TRUE(model.OptionEnabled());
    ASSERT_TRUE(model.SelectType(0));
    EXPECT_FALSE(model.OptionEnabled());
    EXPECT_EQ(model.PressOption(0), 0) << "no options entry to call";
    // With two entries, 2 is the first index out of range. It is refused with a beep, and the
    // choice made before, 0, stays.
    EXPECT_FALSE(model.SelectType(2));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(model.SelectedType(), 0u);
    EXPECT_TRUE(conv.Calls().empty());
}

TEST_F(ConverterDialogTest, OptionEntryGetsTheDialogAndMapAndGivesTheFileName)
{
    ConverterDialogModel model(kMap, ConverterKind::Import, table);
    model.SetFileNames({"/maps/http://server/map"});
    // A dialog handle other than 0 is logged as "dialog=yes"; the export below passes 0 and logs
    // "dialog=no". The stub writes "picked.dat" into the buffer, and for an import that replaces
    // the file name.
    EXPECT_EQ(model.PressOption(77), 1);
    EXPECT_EQ(model.FileNames(), std::vector<std::string>{"picked.dat"});
    ASSERT_EQ(conv.Calls().size(), 1u);
    // The option entry receives the cleaned name: "/maps/" before the address is gone by the time
    // the buffer is filled.
    EXPECT_EQ(conv.Calls()[0], "import options dialog=yes map=4242 buffer=http://server/map size=" +
                                   std::to_string(ConverterDialogModel::kOptionBufferSize));

    // An export's options never change the file name.
    conv.Install("full", "efull.cnv");
    ConverterFolders::Register(ConverterKind::Export, "FULL", "Full files,*.ful,efull.cnv");
    ConverterTable exports;
    ASSERT_TRUE(BuildConverterTable(ConverterKind::Export, &exports));
    ConverterDialogModel exportModel(kMap, ConverterKind::Export, exports);
    exportModel.SetFileNames({"out.ful"});
    EXPECT_EQ(exportModel.PressOption(0), 1);
    EXPECT_EQ(exportModel.FileNames(), std::vector<std::string>{"out.ful"});
    // Finding the text at position 0 means the line starts with it; the buffer size after it is
    // left open.
    EXPECT_EQ(conv.Calls().back().rfind("export options dialog=no map=4242 buffer=out.ful", 0), 0u);
}

TEST_F(ConverterDialogTest, DialogOpensAndClosesOnTheScreen)
{
    ConverterDialogModel model(kMap, ConverterKind::Import, table);
    const std::string chosen = conv.Path("chosen.ful");
    bool shown = false, optionEnabled = false;
    // Start values that no successful run leaves behind, so a hook that was never called fails the
    // checks below.
    int templateSeen = -1;
    // The hook runs in place of the wait for a user, and what it returns becomes the dialog's
    // outcome.
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int templateId) {
        templateSeen = templateId;
        dialog.show();
        QApplication::processEvents();
        shown = dialog.isVisible();
        // The button is enabled because the model starts at FULL, whose module has an options
        // entry. The ampersand in the text marks the shortcut letter.
        auto *option = DialogItemAs<QPushButton>(&dialog, ConverterFileDialog::kOptionButtonId);
        optionEnabled = option && option->isEnabled() && option->text() == "O&ption";
        auto *files = dialog.findChild<QFileDialog *>();
        if (!files)
            return int(IDCANCEL);
        // Typed as a person would, then OK.
        auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name)
            return int(IDCANCEL);
        name->setText(QString::fromStdString(chosen));
        static_cast<QDialog *>(files)->accept(); // the file dialog's own check of the name
        QApplication::processEvents();
        return dialog.result();
    });
    const bool accepted = RunConverterDialog(model, "Gorm Import");
    // The hook refers to locals of this test, so the one before is put back as soon as the dialog
    // is done.
    SetModalDialogHook(previous);
    EXPECT_EQ(templateSeen, ConverterFileDialog::kTemplateId);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(optionEnabled);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(model.FileNames(), std::vector<std::string>{chosen});
}

TEST_F(ConverterDialogTest, AnAddressTypedIntoTheDialogIsTakenAsItStands)
{
    // Typed into the name field as a person would, alone or after a folder.
    const std::pair<std::string, std::string> cases[] = {
        {"http://server/wms?x=1", "http://server/wms?x=1"},
        {conv.Path("http://server/map"), "http://server/map"},
        // An ordinary name still takes the file type's extension.
        {conv.Path("plain"), conv.Path("plain.ful")},
    };
    // Every case gets a fresh model, which starts at FULL; that is why "plain" comes back as
    // "plain.ful". The two addresses get no extension.
    for (const auto &c : cases) {
        const std::string &typed = c.first, &kept = c.second;
        ConverterDialogModel model(kMap, ConverterKind::Import, table);
        const ModalDialogHook previous = SetModalDialogHook([&typed](QDialog &dialog, int) {
            return TypeNameAndAccept(dialog, dialog.findChild<QFileDialog *>(), typed);
        });
        const bool accepted = RunConverterDialog(model, "Gorm Import");
        SetModalDialogHook(previous);
        EXPECT_TRUE(accepted) << typed;
        EXPECT_EQ(model.FileNames(), std::vector<std::string>{kept}) << typed;
    }
}

// An export goes to a file in a folder that exists: a name typed into a
// missing folder is refused with a word and the dialog stays open for a
// better one. An import takes the name as typed, as does an export to an
// address.
TEST_F(ConverterDialogTest, AnExportNameInAMissingFolderIsRefusedAndTheDialogStaysOpen)
{
    conv.Install("full", "efull.cnv");
    ConverterFolders::Register(ConverterKind::Export, "FULL", "Full files,*.ful,efull.cnv");
    ConverterTable exports;
    ASSERT_TRUE(BuildConverterTable(ConverterKind::Export, &exports));
    const std::string better = conv.Path("better.ful");
    struct Case {
        ConverterKind kind;
        std::string typed;
        bool refused;
    };
    const Case cases[] = {
        {ConverterKind::Export, conv.Path("missing/out.ful"), true},
        {ConverterKind::Export, conv.Path("out.ful"), false},
        {ConverterKind::Export, "http://server/out", false},
        {ConverterKind::Import, conv.Path("missing/in.ful"), false},
    };
    for (const Case &c : cases) {
        ConverterDialogModel model(kMap, c.kind, c.kind == ConverterKind::Export ? exports : table);
        // The fixture's message box hook collects boxes across cases; emptied here, the list
        // counts this case alone.
        conv.messages.clear();
        bool openAfterFirst = false;
        size_t boxesAfterFirst = 0;
        const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
            dialog.show();
            auto *files = dialog.findChild<QFileDialog *>();
            auto *name = files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name)
                return int(IDCANCEL);
            name->setText(QString::fromStdString(c.typed));
            static_cast<QDialog *>(files)->accept();
            QApplication::processEvents();
            // A result of 0 is also what a rejected dialog has, so the dialog must still be
            // visible to count as open.
            openAfterFirst = dialog.isVisible() && dialog.result() == 0;
            // Counted before the second OK, so that a box shown for the better name could not be
            // mixed in.
            boxesAfterFirst = conv.messages.size();
            // A second OK makes sense only while the dialog is open; after a name that was taken
            // it has already closed.
            if (openAfterFirst) {
                // The name put right, OK again.
                name->setText(QString::fromStdString(better));
                static_cast<QDialog *>(files)->accept();
                QApplication::processEvents();
            }
            return dialog.result();
        });
        const bool accepted =
            RunConverterDialog(model, c.kind == ConverterKind::Export ? "Gorm Export" : "Gorm Import");
        SetModalDialogHook(previous);
        // Holds for the refused name too, since the better one is accepted at the second OK.
        EXPECT_TRUE(accepted) << c.typed;
        EXPECT_EQ(openAfterFirst, c.refused) << c.typed;
        // Stops the test on a wrong count, because the first message is read below.
        ASSERT_EQ(boxesAfterFirst, c.refused ? 1u : 0u) << c.typed;
        if (c.refused) {
            EXPECT_EQ(conv.messages[0].caption, "Gorm Export");
            EXPECT_NE(conv.messages[0].text.find("does not exist"), std::string::npos)
                << conv.messages[0].text;
            EXPECT_EQ(model.FileNames(), std::vector<std::string>{better});
        } else if (c.typed.rfind("http://", 0) != 0) {
            EXPECT_EQ(model.FileNames(), std::vector<std::string>{c.typed});
        }
    }
}

// The literal is split after \xe9 because a hex escape takes in every hex digit that follows, and
// the "e" of "es" is one.
TEST_F(ConverterDialogTest, DescriptionsAndTitleAreWindowsCharacters)
{
    // A description with an e acute and an en dash, as the system's texts
    // code them (Windows-1252).
    ConverterFolders::Register(ConverterKind::Import, "ACCENT",
                               "Donn\xe9"
                               "es \x96 plain,*.pla,plain.cnv");
    // The fixture's table was built before ACCENT was registered, so a new one is needed.
    ConverterTable accented;
    ASSERT_TRUE(BuildConverterTable(ConverterKind::Import, &accented));
    ConverterDialogModel model(kMap, ConverterKind::Import, accented);
    QStringList filters;
    QString title;
    // Title and filters are read while the dialog exists, then it is cancelled; its result does
    // not matter here.
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
        title = dialog.windowTitle();
        if (auto *files = dialog.findChild<QFileDialog *>())
            filters = files->nameFilters();
        return int(IDCANCEL);
    });
    RunConverterDialog(model, "Gorm Import \x96 \xe9");
    SetModalDialogHook(previous);
    // Byte 0x96 tells the code pages apart: an en dash in Windows-1252, a control character in
    // Latin-1. Byte 0xe9 is the same letter in both.
    EXPECT_TRUE(filters.contains(QStringLiteral(u"Donn\u00e9es \u2013 plain (*.pla)")))
        << filters.join('|').toStdString();
    EXPECT_EQ(title.toStdString(), QStringLiteral(u"Gorm Import \u2013 \u00e9").toStdString());
}

// The file dialog stands over the map window it imports into, as its owner.
TEST_F(ConverterDialogTest, TheDialogIsOwnedByTheMapWindow)
{
    ConverterDialogModel model(kMap, ConverterKind::Import, table);
    // RunConverterDialog has no argument for an owner; the window can come only from the handle
    // given to the model.
    EXPECT_TRUE(DialogOwnedByMapWindow(kMap, [&] { RunConverterDialog(model, "Gorm Import"); }));
}

// Two converters whose file types read alike: the one whose line the user
// picks is the one used, whichever of them comes first.
TEST_F(ConverterDialogTest, ConvertersThatReadAlikeAreToldByTheirPlace)
{
    // Registered last, this becomes entry 2, so the two like descriptions stand at 0 and 2 with
    // FULL between them.
    ConverterFolders::Register(ConverterKind::Import, "PLAIN2", "Plain files,*.pla,full.cnv");
    ConverterTable alike;
    ASSERT_TRUE(BuildConverterTable(ConverterKind::Import, &alike));
    std::vector<size_t> plain;
    for (size_t i = 0; i < alike.entries.size(); ++i)
        if (alike.entries[i].description == "Plain files")
            plain.push_back(i);
    ASSERT_EQ(plain.size(), 2u);
    for (const size_t picked : plain) {
        SCOPED_TRACE(alike.entries[picked].name);
        ConverterDialogModel model(kMap, ConverterKind::Import, alike);
        const std::string chosen = conv.Path("chosen.pla");
        const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
            auto *files = dialog.findChild<QFileDialog *>();
            auto *types = files ? files->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")) : nullptr;
            if (!types)
                return int(IDCANCEL);
            // The user picks the line, as a click on it does.
            types->setCurrentIndex(int(picked));
            // Setting the index from code does not emit the activated signals, which Qt keeps for
            // a user's choice, so they are sent by hand. The text is the same for both lines; only
            // the index tells them apart.
            Q_EMIT types->activated(int(picked));
            Q_EMIT types->textActivated(types->itemText(int(picked)));
            return TypeNameAndAccept(dialog, files, chosen);
        });
        const bool accepted = RunConverterDialog(model, "Gorm Import");
        SetModalDialogHook(previous);
        ASSERT_TRUE(accepted);
        EXPECT_EQ(model.SelectedType(), picked);
        // The names differ, PLAIN and PLAIN2, so this fails if the first match by description were
        // taken for the second line.
        EXPECT_EQ(model.SelectedEntry().name, alike.entries[picked].name);
    }
}

TEST_F(ConverterDialogTest, CancelledDialogChoosesNothing)
{
    ConverterDialogModel model(kMap, ConverterKind::Import, table);
    const ModalDialogHook previous = SetModalDialogHook([](QDialog &dialog, int) {
        // The inner file dialog is cancelled, and the result is then read from the dialog around
        // it, which has to follow.
        if (auto *files = dialog.findChild<QFileDialog *>())
            files->reject();
        return dialog.result();
    });
    EXPECT_FALSE(RunConverterDialog(model, "Gorm Import"));
    SetModalDialogHook(previous);
    EXPECT_TRUE(model.FileNames().empty());
}

} // namespace
