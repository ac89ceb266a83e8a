// The control's dialogs confirmed with OK and nothing touched: the map file
// saved before and after holds the same bytes, and the map is not marked
// modified.
#include "control_fixture.h"

#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/polygon/arcs/circle_dialog.h"
#include "engine/view/text/window_text.h"
#include "engine/window/dialogs/layers_dialog_model.h"
#include "engine/window/undo_window.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/window.h"
#include "tests/support/saved_map_difference.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// What a person does who opens a dialog and confirms it at once: OK, on
// every dialog the first one opens in turn. The titles of the dialogs seen
// and how each ended, in order; a dialog without OK is cancelled (-1).
struct OkEverything {
    std::vector<std::string> titles;
    std::vector<int> results;
    int operator()(QDialog &d, int)
    {
        titles.push_back(d.windowTitle().toStdString());
        QAbstractButton *ok = DialogItemAs<QAbstractButton>(&d, IDOK);
        if (auto *box = d.findChild<QDialogButtonBox *>(); !ok && box)
            ok = box->button(QDialogButtonBox::Ok);
        if (ok)
            ok->click();
        results.push_back(!ok ? -1 : d.result() == 0 ? int(IDCANCEL) : d.result());
        return results.back() == -1 ? int(IDCANCEL) : results.back();
    }
};

// A dialog whose sub-dialogs are visited before it ends: the buttons named
// by item id are pressed in turn on the first dialog, every dialog they
// open is confirmed with OK, and the first dialog then ends with OK or
// Cancel. The titles seen, and the ids of buttons the first dialog lacks.
struct VisitThenEnd {
    std::vector<int> visit;
    bool cancel = false;
    int depth = 0;
    std::vector<std::string> titles;
    std::vector<int> missing;
    int firstResult = 0;
    int operator()(QDialog &d, int)
    {
        titles.push_back(d.windowTitle().toStdString());
        const bool first = depth++ == 0;
        if (first)
            for (const int id : visit) {
                if (auto *b = DialogItemAs<QAbstractButton>(&d, id))
                    b->click();
                else
                    missing.push_back(id);
            }
        const int end = first && cancel ? int(IDCANCEL) : int(IDOK);
        QAbstractButton *button = DialogItemAs<QAbstractButton>(&d, end);
        if (auto *box = d.findChild<QDialogButtonBox *>(); !button && box)
            button = box->button(end == IDOK ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        if (button)
            button->click();
        const int result = !button || d.result() == 0 ? int(IDCANCEL) : d.result();
        if (first)
            firstResult = result;
        --depth;
        return result;
    }
};

class UnchangedOk : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        polygon = Polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
        polyline = Polyline({{-500, -500}, {0, -200}, {400, -300}, {900, -100}});
        // The polyline carries an identifier with its texts shown.
        ASSERT_EQ(map_object_id_Set(editing(), polyline, "RD-17", "Mill Lane", 1, 1, 0), 1);
        const MAP_COORDPT anchor{200, 1200};
        ASSERT_EQ(
            map_text_Create(editing(), &text, "Label", &anchor, "Arial", 10, 0, RGB(0, 0, 128), 0, 0, 0, 0),
            1);
        ASSERT_NE(text, 0u);
        const MAP_COORDPT below{200, -1200};
        ASSERT_EQ(map_text_Create(editing(), &secondText, "Second label", &below, "Arial", 14, 2,
                                  COLORREF(-1), 300, 0, 0, 0),
                  1);
        ASSERT_NE(secondText, 0u);
        // A circle, as its dialog makes one.
        OkEverything ok;
        const ModalDialogHook previous = SetModalDialogHook(std::ref(ok));
        DlgCircle(editing(), 0, MAP_COORDPT{3000, 3000});
        SetModalDialogHook(previous);
        circle = FirstSelected();
        ASSERT_NE(circle, 0u);
        ASSERT_NE(circle, text);
    }
    void Select(std::vector<OBJHANDLE> objects)
    {
        map_selection_Set(editing(), objects.data(), int32_t(objects.size()), 0, 0, 0, 0, 1, 0, 0, 1, 0);
    }

    // The map saved to a file of its own; its bytes.
    QByteArray Saved(const char *name) { return SavedTo(dir.filePath(QString::fromLatin1(name))); }

    QTemporaryDir dir;
    OBJHANDLE polygon = 0, polyline = 0, text = 0, secondText = 0, circle = 0;
};

TEST_F(UnchangedOk, ConfirmingADialogWithoutAChangeChangesNothing)
{
    enum Chosen { nothing, thePolygon, thePolyline, theText, bothTexts, theCircle };
    struct Case {
        const char *what;
        int32_t command;
        Chosen selected;
    } cases[] = {
        {"Identifier", mCmdObjectIdentification, thePolygon},
        {"Identifier of an identified line", mCmdObjectIdentification, thePolyline},
        {"Settings", mCmdSettingsDialog, nothing},
        {"Projections", mCmdProjectionSetup, nothing},
        {"Page Setup", mCmdPageSetup, nothing},
        {"Layers", mCmdLayersSetup, nothing},
        {"Text properties", mCmdText, theText},
        {"Text properties of two texts", mCmdText, bothTexts},
        {"Circle", mCmdCircle, theCircle},
        {"Transformation", mCmdTransformation, thePolygon},
        {"Reducing", mCmdReducing, thePolygon},
    };
    std::vector<MessageBoxRequest> boxes;
    const MessageBoxHook previousBox = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        boxes.push_back(r);
        return IDOK;
    });
    for (const Case &c : cases) {
        Select(c.selected == thePolygon    ? std::vector<OBJHANDLE>{polygon}
               : c.selected == thePolyline ? std::vector<OBJHANDLE>{polyline}
               : c.selected == theText     ? std::vector<OBJHANDLE>{text}
               : c.selected == bothTexts   ? std::vector<OBJHANDLE>{text, secondText}
               : c.selected == theCircle   ? std::vector<OBJHANDLE>{circle}
                                           : std::vector<OBJHANDLE>{});
        // Painted first: what drawing works out and keeps with an object
        // (a text's extent) is in the file before as after.
        UpdateWindow(hwnd());
        ctl->WaitForDrawing();
        const QByteArray before = Saved("before.map");
        ASSERT_FALSE(before.isEmpty()) << c.what;
        ASSERT_FALSE(Get("IsModified").boolVal) << c.what;
        const int32_t steps = Undo_UndoStepsCount(editing());
        OkEverything ok;
        const ModalDialogHook previous = SetModalDialogHook(std::ref(ok));
        boxes.clear();
        Call("Command", {VariantFromLong(c.command)});
        SetModalDialogHook(previous);
        ASSERT_FALSE(ok.titles.empty()) << c.what << ": no dialog opened";
        EXPECT_EQ(ok.results[0], IDOK) << c.what << " (" << ok.titles[0] << ") was not confirmed";
        for (const MessageBoxRequest &box : boxes)
            ADD_FAILURE() << c.what << ": asked \"" << box.text << "\"";
        EXPECT_FALSE(Get("IsModified").boolVal)
            << c.what << " (" << ok.titles[0] << ") marked the map modified";
        EXPECT_EQ(Undo_UndoStepsCount(editing()), steps)
            << c.what << " (" << ok.titles[0] << ") made an undo step";
        EXPECT_EQ(SavedMapDifference(before, Saved("after.map")), "")
            << c.what << " (" << ok.titles[0] << ") changed the saved map";
    }
    SetMessageBoxHook(previousBox);
}

// The sub-dialogs a dialog opens, each confirmed without a change, and the
// dialog then confirmed or cancelled: the map is as it was, with no undo
// step and no modified mark.
TEST_F(UnchangedOk, SubDialogsConfirmedUnchangedChangeNothing)
{
    enum Chosen { nothing, theText };
    struct Case {
        const char *what;
        int32_t command;
        Chosen selected;
        std::vector<int> visit;
        size_t dialogs; // the first one and those its buttons open
    } cases[] = {
        {"Text properties: Font", mCmdText, theText, {151}, 2},
        {"Text properties: Orientation", mCmdText, theText, {152}, 2},
        {"Text properties: Font and Orientation", mCmdText, theText, {151, 152}, 3},
        {"Projections: Projection", mCmdProjectionSetup, nothing, {610}, 2},
        {"Projections: both coordinate systems", mCmdProjectionSetup, nothing, {624, 625}, 3},
        {"Layers: Options", mCmdLayersSetup, nothing, {IDC_LAYERS_OPTIONS}, 2},
        {"Page Setup: Apply", mCmdPageSetup, nothing, {1247}, 1},
        // The page's picture turns it; turned twice it is as it was.
        {"Page Setup: the page turned and turned back", mCmdPageSetup, nothing, {114, 114}, 1},
        {"Page Setup: the page turned and turned back, Apply", mCmdPageSetup, nothing, {114, 114, 1247}, 1},
        {"Settings: Select Projection", mCmdSettingsDialog, nothing, {1289}, 2},
        {"Settings: the GPS marker's font", mCmdSettingsDialog, nothing, {1291}, 2},
    };
    std::vector<MessageBoxRequest> boxes;
    const MessageBoxHook previousBox = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        boxes.push_back(r);
        return IDOK;
    });
    for (const Case &c : cases)
        for (const bool cancel : {false, true}) {
            const std::string what = std::string(c.what) + (cancel ? ", then Cancel" : ", then OK");
            Select(c.selected == theText ? std::vector<OBJHANDLE>{text} : std::vector<OBJHANDLE>{});
            UpdateWindow(hwnd());
            ctl->WaitForDrawing();
            const QByteArray before = Saved("before.map");
            ASSERT_FALSE(before.isEmpty()) << what;
            ASSERT_FALSE(Get("IsModified").boolVal) << what;
            const int32_t steps = Undo_UndoStepsCount(editing());
            VisitThenEnd visit;
            visit.visit = c.visit;
            visit.cancel = cancel;
            const ModalDialogHook previous = SetModalDialogHook(std::ref(visit));
            boxes.clear();
            Call("Command", {VariantFromLong(c.command)});
            SetModalDialogHook(previous);
            ASSERT_FALSE(visit.titles.empty()) << what << ": no dialog opened";
            EXPECT_EQ(visit.missing, std::vector<int>{}) << what << ": buttons not found";
            EXPECT_EQ(visit.titles.size(), c.dialogs) << what << ": the sub-dialogs did not open";
            EXPECT_EQ(visit.firstResult, cancel ? int(IDCANCEL) : int(IDOK)) << what;
            for (const MessageBoxRequest &box : boxes)
                ADD_FAILURE() << what << ": asked \"" << box.text << "\"";
            EXPECT_FALSE(Get("IsModified").boolVal) << what << " marked the map modified";
            EXPECT_EQ(Undo_UndoStepsCount(editing()), steps) << what << " made an undo step";
            EXPECT_EQ(SavedMapDifference(before, Saved("after.map")), "") << what << " changed the saved map";
        }
    SetMessageBoxHook(previousBox);
}

} // namespace
