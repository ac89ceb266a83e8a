// The fixture first: the kernel's headers use a word that Qt makes a macro.
#include "tests/engine/editing/tools/tools_fixture.h"

#include "engine/editing/tools/map_expert_dialog.h"
#include "engine/view/text/window_text.h"
#include "platform/modal_dialog.h"
#include "platform/wait_cursor.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <string>
#include <vector>

namespace {

// Adds nothing to the shared fixture; the derived class gives these tests a suite name of their
// own.
class MapExpertDialogTest : public ToolsTest {};

// Opened once offscreen: each button shows its report in a box, the text
// mode and sort dialogs ask first, and closing discards the history.
TEST_F(MapExpertDialogTest, ButtonsReportAndClosingDiscardsTheHistory)
{
    const MAP_COORDPT a{0, 0}, b{100, 0}, c{100, 100};
    // The doubled first point and the closing one give the polygon test exactly one polygon to
    // correct, which the first box then counts.
    const OBJHANDLE p = polygon({a, a, b, c, a});
    Undo_AddNew(kernel(), p);
    // Without a closed step in the history the undo check at the end would hold even if closing
    // the dialog discarded nothing.
    Undo_SetNewStep(window, kernel(), 2);
    OBJHANDLE t = 0;
    ASSERT_EQ(map_text_CreateEx(window, &t, "x", &a, "Arial", 10, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_TRUE(Undo_HasUndoStep(kernel()));

    std::vector<std::string> statuses;
    std::vector<int> asked;
    // The hook takes the place of the user. It is entered again while the main dialog's call is
    // still running: a click on the texts or sort button opens a second dialog, which lands here
    // with its own id. That nesting gives the order checked in asked.
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &d, int id) {
        asked.push_back(id);
        if (id == ExpertTextModeDialog::kTemplateId) {
            // 1013 is the mode offered at opening. Choosing 1014 instead makes the run remove the
            // text, which is why the second box reports one removed text.
            EXPECT_TRUE(DialogItemAs<QRadioButton>(&d, 1013)->isChecked());
            DialogItemAs<QRadioButton>(&d, 1014)->setChecked(true);
            DialogItemAs<QPushButton>(&d, IDOK)->click();
            return d.result();
        }
        if (id == ExpertSortDialog::kTemplateId) {
            EXPECT_TRUE(DialogItemAs<QRadioButton>(&d, EXPERT_SORT_X)->isChecked());
            EXPECT_TRUE(DialogItemAs<QRadioButton>(&d, 1260)->isChecked());
            DialogItemAs<QRadioButton>(&d, EXPERT_SORT_AREA)->setChecked(true);
            DialogItemAs<QRadioButton>(&d, 1261)->setChecked(true);
            DialogItemAs<QPushButton>(&d, IDOK)->click();
            return d.result();
        }
        EXPECT_EQ(id, MapExpertDialog::kTemplateId);
        EXPECT_EQ(d.windowTitle(), "MAP Expert");
        // The label is read after click() returns, so statuses collects the finished texts and not
        // the running ones shown in between.
        auto *status = DialogItemAs<QLabel>(&d, EXPERT_STATUS);
        EXPECT_EQ(status->text(), "Ready to use");
        for (int button : {EXPERT_BUTTON_POLYGONS, EXPERT_BUTTON_TEXTS, EXPERT_BUTTON_SORT,
                           EXPERT_BUTTON_BOUNDS, EXPERT_BUTTON_ALL}) {
            DialogItemAs<QPushButton>(&d, button)->click();
            statuses.push_back(status->text().toStdString());
        }
        // The main dialog closes through Cancel, yet MapExpert still answers 1 and the history is
        // gone.
        DialogItemAs<QPushButton>(&d, IDCANCEL)->click();
        return d.result();
    });
    EXPECT_EQ(MapExpert(window), 1);
    // The lambda refers to locals of this test, so the earlier hook must be back before they go
    // out of scope.
    SetModalDialogHook(previous);

    EXPECT_EQ(asked, (std::vector<int>{MapExpertDialog::kTemplateId, ExpertTextModeDialog::kTemplateId,
                                       ExpertSortDialog::kTemplateId}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Polygons/Polylines Done!", "Text Done!", "Sorting Done!",
                                                  "Boundings Done!", "All Tests Done!"}));
    // Five clicks give three boxes, since sorting shows none either. The size is asserted because
    // the lines below index into the vector.
    ASSERT_EQ(boxes.size(), 3u) << "the bounds test shows no box";
    EXPECT_EQ(boxes[0].caption, "Polygon/Polyline Expert");
    // rfind with position 0 can match only at the very start, so this checks a prefix and leaves
    // the rest of the report open.
    EXPECT_EQ(
        boxes[0].text.rfind("POLYGONS/POLYLINES REPORT:\nNo. Polygons: 1.\nNo. corrected polygones: 1.", 0),
        0u);
    EXPECT_EQ(boxes[1].caption, "Text Expert");
    EXPECT_EQ(boxes[1].text, "TEXTS REPORT:\nNo. Texts: 1.\nNo. removed texts: 1.");
    EXPECT_EQ(boxes[2].caption, "Map Expert");
    EXPECT_NE(boxes[2].text.find("\n\nDOUGHNUTS REPORT:"), std::string::npos);
    EXPECT_FALSE(Undo_HasUndoStep(kernel()));
    EXPECT_FALSE(Undo_HasRedoStep(kernel()));
}

TEST_F(MapExpertDialogTest, CancellingTheQuestionsRunsNothing)
{
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &d, int id) {
        // Both questions are answered with Cancel untouched; the main dialog is the one whose
        // buttons get pressed.
        if (id != MapExpertDialog::kTemplateId)
            return int(IDCANCEL);
        DialogItemAs<QPushButton>(&d, EXPERT_BUTTON_TEXTS)->click();
        DialogItemAs<QPushButton>(&d, EXPERT_BUTTON_SORT)->click();
        EXPECT_EQ(DialogItemAs<QLabel>(&d, EXPERT_STATUS)->text(), "Ready to use");
        return int(IDCANCEL);
    });
    EXPECT_EQ(MapExpert(window), 1);
    SetModalDialogHook(previous);
    EXPECT_TRUE(boxes.empty());
    MapExpertModel model(window);
    MapExpertModel::Outcome o;
    // The texts button needs a mode, so Run refuses it and the mode goes through RunTexts instead.
    // An id that belongs to no button, such as 12345, is refused in the same way.
    EXPECT_FALSE(model.Run(EXPERT_BUTTON_TEXTS, &o));
    EXPECT_FALSE(model.Run(12345, &o));
}

// Each run shows the wait cursor and puts each test's running text on the
// status line as the test begins: "All tests" one per test, in its order.
TEST_F(MapExpertDialogTest, RunsTellTheirRunningTextsUnderTheWaitCursor)
{
    // One way to start a run, with the running texts it must tell, in order.
    struct Case {
        const char *name;
        std::function<void(MapExpertModel &, const MapExpertModel::Status &)> run;
        std::vector<std::string> running;
    };
    // Builds a runner for one button. The id is captured by value because the runner is called
    // long after this lambda has returned.
    const auto button = [](int id) {
        return [id](MapExpertModel &m, const MapExpertModel::Status &s) {
            MapExpertModel::Outcome o;
            EXPECT_TRUE(m.Run(id, &o, s));
        };
    };
    // "All tests" tells seven texts; references, layers and sorting are not among them and have
    // cases of their own. Texts and sorting take a mode or an order, so they are started by
    // RunTexts and RunSort.
    const std::vector<Case> cases = {
        {"polygons", button(EXPERT_BUTTON_POLYGONS), {"Polygons/Polylines Operations..."}},
        {"identifiers", button(EXPERT_BUTTON_IDENTIFIERS), {"Identifires Operations..."}},
        {"bounds", button(EXPERT_BUTTON_BOUNDS), {"Boundings Setting..."}},
        {"references", button(EXPERT_BUTTON_REFERENCES), {"References Operations..."}},
        {"layers", button(EXPERT_BUTTON_LAYERS), {"Layers Operations..."}},
        {"all tests",
         button(EXPERT_BUTTON_ALL),
         {"Polygons/Polylines Operations...", "Identifires Operations...", "Text Calculations...",
          "Groups Operations...", "Kernel Operations...", "Boundings Setting...",
          "Removing doughnut flag..."}},
        {"recalculating texts",
         [](MapExpertModel &m, const MapExpertModel::Status &s) { m.RunTexts(1, s); },
         {"Text Calculations..."}},
        {"removing texts",
         [](MapExpertModel &m, const MapExpertModel::Status &s) { m.RunTexts(3, s); },
         {"Text Removing..."}},
        {"sorting",
         [this](MapExpertModel &m, const MapExpertModel::Status &s) {
             m.RunSort({window, 1, EXPERT_SORT_X}, s);
         },
         {"Objects Sorting..."}},
    };
    polygon({{0, 0}, {0, 0}, {100, 0}, {100, 100}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The model is new for each case, but the map is shared, so a later case sees what earlier
        // ones repaired.
        MapExpertModel model(window);
        std::vector<std::string> told;
        c.run(model, [&told](const std::string &running) {
            // Checked inside the callback: the cursor must already be up when the text is told,
            // not just at some time during the run.
            EXPECT_TRUE(WaitCursor::Showing()) << running;
            told.push_back(running);
        });
        EXPECT_EQ(told, c.running);
        EXPECT_FALSE(WaitCursor::Showing());
    }
}

} // namespace
