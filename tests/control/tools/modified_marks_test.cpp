// The map's modified mark after each command and tool: a command that
// changes the document marks it, so that closing asks to save; one that
// only looks, selects or copies leaves it as it was.
#include "tools_fixture.h"

#include "platform/message_box.h"
#include "platform/modal_dialog.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPlainTextEdit>

#include <functional>
#include <string>

namespace {

// Runs a table of commands and tool gestures against one map and compares the modified flag after
// each with what the row expects. SetUp draws a square and an open line, and Choose selects among
// them for the rows that act on a selection. The document is not reset between rows, so each row
// starts from what the earlier ones drew, moved or discarded. Only the selection and the flag are
// cleared before a row, which ties the flag to that row alone.
class ModifiedMarks : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the drawing below would go on with a fixture half set up.
        if (HasFatalFailure())
            return;
        square = Polygon({{200, 200}, {500, 200}, {500, 500}, {200, 500}});
        line = Polyline({{600, 100}, {700, 300}, {800, 100}});
        Show();
    }
    void Choose(std::initializer_list<OBJHANDLE> objects)
    {
        const std::vector<OBJHANDLE> chosen(objects);
        map_selection_Set(editing(), chosen.data(), int32_t(chosen.size()), 0, COLORREF(-1), -1, -1, 1, 0, -1,
                          1, 0);
        Settle();
    }
    OBJHANDLE square = 0;
    OBJHANDLE line = 0;
};

TEST_F(ModifiedMarks, CommandsThatChangeTheDocumentMarkItAndOthersLeaveIt)
{
    // A dialog a tool opens is confirmed with a text typed where there is a
    // field for one.
    const ModalDialogHook previousDialog = SetModalDialogHook([](QDialog &d, int) {
        // Only a field that is enabled and still empty is filled, so a text the dialog brings with
        // it stays.
        for (QPlainTextEdit *edit : d.findChildren<QPlainTextEdit *>())
            if (edit->isEnabled() && edit->toPlainText().isEmpty())
                edit->setPlainText(QStringLiteral("typed"));
        if (auto *ok = DialogItemAs<QAbstractButton>(&d, IDOK)) {
            ok->click();
            // A QDialog's result is 0 when it is rejected or not yet closed, so an OK click that
            // did not accept the dialog reaches the tool as IDCANCEL.
            return d.result() == 0 ? int(IDCANCEL) : d.result();
        }
        return int(IDCANCEL);
    });
    const MessageBoxHook previousBox = SetMessageBoxHook([](const MessageBoxRequest &) { return IDOK; });
    struct Case {
        const char *what;
        std::function<void()> act;
        bool marks;
    } cases[] = {
        {"a polyline drawn",
         [&] {
             ctl->Command(mCmdPolyline);
             Click(W(100, 600));
             DoubleClick(W(300, 650));
         },
         true},
        {"a polygon drawn",
         [&] {
             ctl->Command(mCmdPolygon);
             Click(W(100, 600));
             Click(W(300, 600));
             DoubleClick(W(200, 700));
         },
         true},
        {"a nail placed",
         [&] {
             ctl->Command(mCmdNail);
             Click(W(600, 600));
         },
         true},
        {"a text placed",
         [&] {
             ctl->Command(mCmdText);
             Click(W(600, 650));
         },
         true},
        {"the selection moved",
         [&] {
             Choose({square});
             ctl->Command(mCmdObjectMove);
             Drag(W(350, 350), W(400, 400));
         },
         true},
        {"the selection discarded",
         [&] {
             Choose({line});
             ctl->Command(mCmdObjectDiscard);
         },
         true},
        {"the selection grouped",
         [&] {
             Choose({square, line});
             ctl->Command(mCmdMultiselectionGroup);
         },
         true},
        {"the last step undone",
         [&] {
             Choose({line});
             ctl->Command(mCmdObjectDiscard);
             // The discard marks the map by itself. Clearing the flag here leaves the undo as the
             // only thing that can set it again.
             ctl->SetIsModified(false);
             ctl->Command(mCmdUndo);
         },
         true},
        {"the selection copied",
         [&] {
             Choose({square});
             ctl->Command(mCmdObjectCopy);
         },
         false},
        {"zoomed in",
         [&] {
             ctl->Command(mCmdZoomIn);
             Click(W(500, 400));
         },
         false},
        {"panned",
         [&] {
             ctl->Command(mCmdPan);
             Drag(W(500, 400), W(450, 350));
         },
         false},
        {"every object viewed", [&] { ctl->Command(mCmdViewAllObjects); }, false},
        {"the page viewed", [&] { ctl->Command(mCmdViewPage); }, false},
        {"redrawn", [&] { ctl->Command(mCmdViewRefresh); }, false},
        {"the tool deselected", [&] { ctl->Command(mCmdDeselectTool); }, false},
    };
    for (const Case &c : cases) {
        // The deselect comes before the flag is cleared, so that a tool or selection left by the
        // last row cannot mark the map on this row's account.
        ctl->Command(mCmdDeselect);
        Settle();
        ctl->SetIsModified(false);
        c.act();
        ASSERT_TRUE(HandlePendingInput()) << c.what;
        EXPECT_EQ(ctl->GetIsModified(), c.marks) << c.what;
        ctl->Command(mCmdDeselect);
    }
    SetMessageBoxHook(previousBox);
    SetModalDialogHook(previousDialog);
}

} // namespace
