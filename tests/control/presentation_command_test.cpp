// The control's presentation command runs the engine's presentation
// wizard; its help requests reach the host as help events.
#include "control_fixture.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/identifiers.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/wizard_pages.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "tests/engine/presentation/attr_dir_fixture.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/engine/presentation/topics_click.h"
#include "platform/modal_dialog.h"

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <vector>

namespace {

// Drives the presentation and sample-data commands on a live control without a user, by answering
// the dialogs from hooks. The modal dialog hook is handed each wizard page with its id, presses
// buttons or picks items there, and returns the page's result. The tests then look at what the
// commands left behind: the host's recorded events, the presentation list, the fill a range class
// gives an object, or the written file. A hook outlasts the test body that set it, so it has to be
// taken out again.
class PresentationCommand : public ControlTest {
protected:
    void TearDown() override
    {
        // The hook of a test may capture locals by reference, and those are gone by now, so it is
        // dropped before the base teardown runs.
        SetModalDialogHook({});
        ControlTest::TearDown();
    }
};

TEST_F(PresentationCommand, OpensTheWizardAndPassesHelpOn)
{
    std::vector<int> pages;
    SetModalDialogHook([&](QDialog &dialog, int id) {
        pages.push_back(id);
        if (auto *help = DialogItemAs<QPushButton>(&dialog, kHelpButtonId))
            help->click();
        // Cancelling on the first page ends the wizard, which is why exactly one page id is
        // expected and the presentation list must stay empty.
        return IDCANCEL;
    });
    sink->events.clear();
    EXPECT_EQ(Call("Command", {VariantFromLong(mCmdPresentation)}).lVal, 1);
    EXPECT_EQ(pages, std::vector<int>{kTopicsTemplate});
    const std::vector<RecordedEvent> help = sink->Of(EVENT_HELPCALL);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].args, std::vector<double>{double(kTopicsTemplate)});
    ASSERT_TRUE(ctl->wndRes());
    const OBJHANDLE list = GetRootOBJect(hwnd(), CLASS_PRESLIST);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(P_Count(ctl->wndRes()->kernel, list), 0);
}

TEST_F(PresentationCommand, ClipboardColumnsMakeClassesThatUndoAndSurviveSaving)
{
    TempAttributeDir attr;
    ctl->wndRes()->undoEnabled = 1;
    const OBJHANDLE a = Polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const OBJHANDLE b = Polygon({{200, 0}, {300, 0}, {300, 100}, {200, 100}});
    ASSERT_EQ(map_object_id_Set(editing(), a, "A", "", 0, 0, 0), 1);
    ASSERT_EQ(map_object_id_Set(editing(), b, "B", "", 0, 0, 0), 1);
    ClipboardContent clip;
    ASSERT_TRUE(ClipboardContent::PutText("ID\tpop\r\nA\t1\r\nB\t50\r\n"));
    // The path taken is topics, Next, kind, Next, and Finish on whatever page follows. The click
    // itself ends the dialog, so its result is handed on as the hook's answer.
    SetModalDialogHook([](QDialog &dialog, int id) {
        const int button = id == kTopicsTemplate || id == kKindTemplate ? WIZ_NEXT : WIZ_FINISH;
        if (id == kTopicsTemplate) {
            EXPECT_TRUE(clickItem(dialog, "pop"));
        }
        if (id == kKindTemplate)
            DialogItemAs<QPushButton>(&dialog, PRES_RANGES + kKindButtonOffset)->click();
        if (auto *b = DialogItemAs<QPushButton>(&dialog, button))
            b->click();
        return dialog.result();
    });
    // 0x123456 is a marker that stands for "no class": it comes back both when no object has the
    // id and when no presentation styles the object.
    auto fillOf = [&](const char *id) {
        GraphDispl g{};
        g.fillColor = 0x123456;
        const OBJHANDLE o = FindOBJectByIDText(hwnd(), id, nullptr);
        return PresRangesObjectStyle(ctl->wndRes()->kernel, o, &g) ? g.fillColor : COLORREF(0x123456);
    };
    EXPECT_EQ(Call("Command", {VariantFromLong(mCmdPresentation)}).lVal, 1);
    EXPECT_EQ(fillOf("A"), 0u);                 // gray64 adjusted to 1 .. 50: the darkest
    EXPECT_EQ(fillOf("B"), COLORREF(0xFCFCFC)); // and the lightest
    EXPECT_EQ(Call("Command", {VariantFromLong(mCmdUndo)}).lVal, 1);
    EXPECT_EQ(fillOf("B"), COLORREF(0x123456)) << "undo takes the classes away";
    EXPECT_EQ(Call("Command", {VariantFromLong(mCmdRedo)}).lVal, 1);
    EXPECT_EQ(fillOf("B"), COLORREF(0xFCFCFC));

    const std::string file = attr.dir + "/classes.mpd";
    ASSERT_EQ(Call("SAVE", {VariantFromString(file)}).lVal, 1);
    ASSERT_EQ(Call("Close").lVal, 1);
    // With the map closed the marker must return; otherwise the checks after Open could pass on
    // classes still in memory.
    EXPECT_EQ(fillOf("B"), COLORREF(0x123456));
    ASSERT_EQ(Call("Open", {VariantFromString(file)}).lVal, 1);
    EXPECT_EQ(fillOf("A"), 0u);
    EXPECT_EQ(fillOf("B"), COLORREF(0xFCFCFC));
    std::remove(file.c_str());
}

} // namespace

TEST_F(PresentationCommand, SampleDataCommandWritesTheFileItIsGiven)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("rows.csv").toStdString();
    const FileDialogHook old = SetFileDialogHook([&](const FileDialogRequest &) { return path; });
    EXPECT_EQ(Call("Command", {VariantFromLong(mCmdTestDataSheet)}).lVal, 1);
    SetFileDialogHook(old);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readLine(), QByteArray("code; country; inhabitants per square km\n"));
    // Row 0 takes 15 bytes, 12 plus its one digit three times. The size below sums this over rows
    // 0 to 599999, grouped by their number of digits, and adds 41 for the heading line.
    EXPECT_EQ(file.readLine(), QByteArray("C0R0;C1R0;C2R0\n"));
    // Each line: three fields of "C", "R" and the digits, two separators and
    // the line end.
    EXPECT_EQ(file.size(),
              41 + 600000 * 12 + 3 * (10 + 2 * 90 + 3 * 900 + 4 * 9000 + 5 * 90000 + 6 * 500000));
}
