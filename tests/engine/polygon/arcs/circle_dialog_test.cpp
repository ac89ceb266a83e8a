#include "engine/polygon/arcs/circle_dialog.h"

#include "engine/geometry/point_set.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/polygon/arcs/arcs.h"
#include "engine/polygon/cutting/active_layers.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/kernel/layers.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "tests/engine/polygon/polygon_command_fixture.h"
#include "tests/support/confirm_typed_field.h"
#include "tests/support/dialog_focus_support.h"
#include "tests/support/dialog_help_support.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

class CircleDialogTest : public PolygonCommandTest {
protected:
    using PolygonCommandTest::select;
    void select(OBJHANDLE h) { select(std::vector<OBJHANDLE>{h}); }
    int32_t setting(const char *name)
    {
        uint32_t value = 0;
        EXPECT_EQ(rec.settingsKey->GetValue("Settings", name, &value, 0), 1) << name;
        return int32_t(value);
    }
    // Answers the dialog with the given field texts and OK.
    void answer(std::map<int, QString> fields, std::map<int, QString> *shown = nullptr)
    {
        SetModalDialogHook([fields, shown](QDialog &dialog, int id) {
            EXPECT_EQ(id, kCircleDialogTemplate);
            for (int field : {kCircleCentreXId, kCircleCentreYId, kCircleRadiusId, kCircleSegmentsId}) {
                auto *edit = DialogItemAs<QLineEdit>(&dialog, field);
                EXPECT_NE(edit, nullptr);
                if (!edit)
                    return IDCANCEL;
                if (shown)
                    (*shown)[field] = edit->text();
                if (auto it = fields.find(field); it != fields.end())
                    edit->setText(it->second);
            }
            DialogItemAs<QPushButton>(&dialog, IDOK)->click();
            return dialog.result();
        });
    }
};

TEST_F(CircleDialogTest, FirstUseShowsTheDefaultsAndStoresThem)
{
    std::map<int, QString> shown;
    answer({}, &shown);
    const int steps = Undo_KernelUndoStepsCount(kernel());
    EXPECT_EQ(DlgCircle(window, 0, {500, 700}), 1);
    EXPECT_EQ(shown[kCircleCentreXId], "500");
    EXPECT_EQ(shown[kCircleCentreYId], "700");
    EXPECT_EQ(shown[kCircleRadiusId], "100");
    EXPECT_EQ(shown[kCircleSegmentsId], "10");
    EXPECT_EQ(setting(kCircleRadiusSetting), 100);
    EXPECT_EQ(setting(kCircleSegmentsSetting), 10);
    const std::vector<OBJHANDLE> made = selected();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(points(made[0]).size(), 10u);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + 1);
    EXPECT_EQ(Undo_KernelStepWithIndex(kernel(), 0, 1), UNDO_CODE_CIRCLE);
}

TEST_F(CircleDialogTest, RedefiningReplacesTheCircleInOneUndoStep)
{
    const OBJHANDLE old = CirclePolygonCreate(window, 1000, 2000, 300, 10);
    ASSERT_NE(old, 0u);
    select(old);
    const std::vector<char> before = saved();
    const int steps = Undo_KernelUndoStepsCount(kernel());
    std::map<int, QString> shown;
    answer({{kCircleSegmentsId, "36"}}, &shown);
    ASSERT_EQ(ReDefCircle(window), 1);
    EXPECT_EQ(shown[kCircleRadiusId], "300");
    EXPECT_EQ(shown[kCircleSegmentsId], "10");
    // The circle takes its new vertices in place, selected.
    const std::vector<OBJHANDLE> made = selected();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], old);
    const std::vector<MAP_COORDPT> ring = points(made[0]);
    ASSERT_EQ(ring.size(), 36u);
    for (const MAP_COORDPT &p : ring)
        EXPECT_NEAR(std::hypot(p.x - 1000.0, p.y - 2000.0), 300, 1);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + 1);
    EXPECT_EQ(Undo_KernelStepWithIndex(kernel(), 0, 1), UNDO_CODE_CIRCLE);
    // Undo brings the old circle back, selected, as it was.
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(saved(), before);
}

// A circle redefined keeps what it carries: its layer (not the active one),
// its identifier and its handle. OK on the values as loaded touches nothing:
// the same bytes, no undo step, the map not modified.
TEST_F(CircleDialogTest, RedefiningKeepsTheCirclesLayerAndIdentifierAndOkAsLoadedTouchesNothing)
{
    const OBJHANDLE own = GetActiveLayer(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS));
    const OBJHANDLE old = CirclePolygonCreate(window, 1000, 2000, 300, 10);
    ASSERT_NE(old, 0u);
    ASSERT_EQ(map_object_id_Set(window, old, "C7", "Pond", 0, 0, 0), 1);
    OBJHANDLE other = 0;
    ASSERT_EQ(map_layer_Create(window, &other, nullptr, 0, 7, "Other", 0xFFFFFFFFu, -1, -1, -1, 0,
                               LAYER_FLAGS_KEEP, 0),
              1);
    ASSERT_EQ(SetActLayers(nullptr, 7, 0, window, 0), 1);
    select(old);

    const std::vector<char> before = saved();
    const int steps = Undo_KernelUndoStepsCount(kernel());
    rec.flags &= ~WNDRES_MODIFIED;
    answer({});
    ASSERT_EQ(ReDefCircle(window), 1);
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);

    answer({{kCircleRadiusId, "250"}});
    ASSERT_EQ(ReDefCircle(window), 1);
    EXPECT_EQ(selected(), std::vector<OBJHANDLE>{old});
    EXPECT_EQ(GetOBJectLayer(kernel(), old), own);
    char code[16] = {}, name[16] = {};
    ASSERT_EQ(map_object_id_Get(window, old, code, sizeof code, name, sizeof name, nullptr, nullptr), 1);
    EXPECT_STREQ(code, "C7");
    EXPECT_STREQ(name, "Pond");
    for (const MAP_COORDPT &p : points(old))
        EXPECT_NEAR(std::hypot(p.x - 1000.0, p.y - 2000.0), 250, 1);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + 1);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(saved(), before);
}

// A circle the user discarded (kept hidden for undo) is passed over: the
// dialog places a new circle at the centre with the stored radius and
// segments, and undoing both steps brings the discarded circle back as it
// was.
TEST_F(CircleDialogTest, ADiscardedCircleIsPassedOver)
{
    const OBJHANDLE gone = CirclePolygonCreate(window, 1000, 2000, 300, 10);
    ASSERT_NE(gone, 0u);
    const std::vector<MAP_COORDPT> ring = points(gone);
    const std::vector<char> before = saved();
    ASSERT_EQ(Undo_DeleteTree(kernel(), gone), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel(), UNDO_OP_DELETE), 1);
    const int steps = Undo_KernelUndoStepsCount(kernel());
    std::map<int, QString> shown;
    answer({{kCircleSegmentsId, "12"}}, &shown);
    EXPECT_EQ(DlgCircle(window, gone, {1000, 2000}), 1);
    EXPECT_EQ(shown[kCircleRadiusId], "100");
    EXPECT_EQ(shown[kCircleSegmentsId], "10");
    const std::vector<OBJHANDLE> made = selected();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made[0], gone);
    EXPECT_EQ(points(made[0]).size(), 12u);
    EXPECT_EQ(points(gone), ring);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + 1);
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    EXPECT_EQ(points(gone), ring);
    EXPECT_EQ(saved(), before);
}

TEST_F(CircleDialogTest, OnlyPolygonsWithVerticesRoundOneCentreCanBeRedefined)
{
    int dialogs = 0;
    SetModalDialogHook([&](QDialog &, int) {
        ++dialogs;
        return IDCANCEL;
    });
    struct Case {
        const char *name;
        OBJHANDLE object;
    } cases[] = {
        {"a plain polygon", polygon({{0, 0}, {100, 0}, {100, 100}})},
        // Their corners lie at one distance from their mean, as a circle's.
        {"a square", polygon({{100, 100}, {300, 100}, {300, 300}, {100, 300}})},
        {"a rectangle", polygon({{100, 100}, {500, 100}, {500, 300}, {100, 300}})},
        {"a circle's vertices clockwise",
         [&] {
             std::vector<MAP_COORDPT> points = CirclePolygonVertices(500, 500, 100, 12);
             std::reverse(points.begin() + 1, points.end());
             return polygon(points);
         }()},
        {"a centre with x = 0", CirclePolygonCreate(window, 0, 500, 100, 12)},
        {"a centre with y = 0", CirclePolygonCreate(window, 500, 0, 100, 12)},
        {"an arc", m_ArcCreate(window, 500, 500, 100, 0, 90, 8)},
        {"nothing selected", 0},
    };
    for (const Case &c : cases) {
        SetSelection(window, nullptr, 0, 0, 0);
        if (c.object)
            select(c.object);
        EXPECT_EQ(ReDefCircle(window), 0) << c.name;
    }
    // A circle whose vertex was dragged away is no longer one.
    const OBJHANDLE circle = CirclePolygonCreate(window, 500, 500, 100, 12);
    MAP_COORDPT far{900, 900};
    ASSERT_EQ(SetOfLinesegmentSetPoint(kernel(), circle, &far, 3), 1);
    select(circle);
    EXPECT_EQ(ReDefCircle(window), 0);
    EXPECT_EQ(dialogs, 0);
    // A circle moved, and one so fine that vertices fell together, still are.
    for (const std::vector<MAP_COORDPT> &points :
         {CirclePolygonVertices(500, 500, 100, 12), CirclePolygonVertices(700, 700, 100, 1000)}) {
        OBJHANDLE moved = polygon(points);
        std::vector<MAP_COORDPT> shifted = points;
        for (MAP_COORDPT &p : shifted)
            p = {p.x + 1000, p.y - 300};
        ASSERT_EQ(PointSetReplacePoints(kernel(), &moved, shifted.data(), uint32_t(shifted.size())), 1);
        select(moved);
        EXPECT_EQ(ReDefCircle(window), 1) << points.size();
    }
    EXPECT_EQ(dialogs, 2);
    dialogs = 0;
    // Cancel on a real circle changes nothing.
    const OBJHANDLE real = CirclePolygonCreate(window, 800, 800, 100, 12);
    select(real);
    const int steps = Undo_KernelUndoStepsCount(kernel());
    EXPECT_EQ(ReDefCircle(window), 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
    EXPECT_EQ(selected(), std::vector<OBJHANDLE>{real});
}

// Whole numbers that give no circle are refused on OK with the reason, on
// the field that gives none: the dialog stays, and neither the circle nor
// the stored radius and segments change (stored, a slip would open the
// next circle with it).
TEST_F(CircleDialogTest, NoCircleMeansNoUndoStepAndTheOldCircleStays)
{
    const OBJHANDLE old = CirclePolygonCreate(window, 1000, 2000, 300, 10);
    struct Case {
        const char *name;
        QString x, radius, segments;
        int field;
        const char *message;
    } cases[] = {
        {"two segments", "1000", "300", "2", kCircleSegmentsId, "A circle has 3 to 1000000 segments."},
        {"no segments", "1000", "300", "0", kCircleSegmentsId, "A circle has 3 to 1000000 segments."},
        {"text segments", "1000", "300", "many", kCircleSegmentsId,
         "The number of segments must be a whole number."},
        {"radius 0", "1000", "0", "12", kCircleRadiusId, "The radius must be greater than 0."},
        {"negative radius", "1000", "-5", "12", kCircleRadiusId, "The radius must be greater than 0."},
        {"huge segments", "1000", "300", "9999999", kCircleSegmentsId, "A circle has 3 to 1000000 segments."},
        {"off the map", "2147483000", "1000", "12", kCircleRadiusId,
         "A circle of this radius about this centre does not fit on the map."},
    };
    std::vector<MessageBoxRequest> boxes;
    SetMessageBoxHook([&boxes](const MessageBoxRequest &r) {
        boxes.push_back(r);
        return IDOK;
    });
    const uint32_t radiusStored = 300, segmentsStored = 10;
    rec.settingsKey->SetValue("Settings", kCircleRadiusSetting, &radiusStored, 0);
    rec.settingsKey->SetValue("Settings", kCircleSegmentsSetting, &segmentsStored, 0);
    for (const Case &c : cases) {
        select(old);
        boxes.clear();
        const std::vector<char> before = saved();
        const int steps = Undo_KernelUndoStepsCount(kernel());
        bool stayed = false;
        QWidget *focused = nullptr, *named = nullptr;
        SetModalDialogHook([&](QDialog &dialog, int) {
            DialogItemAs<QLineEdit>(&dialog, kCircleCentreXId)->setText(c.x);
            DialogItemAs<QLineEdit>(&dialog, kCircleRadiusId)->setText(c.radius);
            DialogItemAs<QLineEdit>(&dialog, kCircleSegmentsId)->setText(c.segments);
            DialogItemAs<QPushButton>(&dialog, IDOK)->click();
            stayed = dialog.result() == 0;
            focused = dialog.focusWidget();
            named = DialogItemAs<QLineEdit>(&dialog, c.field);
            return stayed ? IDCANCEL : dialog.result();
        });
        EXPECT_EQ(ReDefCircle(window), 1) << c.name;
        EXPECT_TRUE(stayed) << c.name;
        EXPECT_EQ(focused, named) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, c.message) << c.name;
        EXPECT_EQ(boxes[0].caption, "Circle");
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps) << c.name;
        EXPECT_EQ(selected(), std::vector<OBJHANDLE>{old}) << c.name;
        EXPECT_EQ(setting(kCircleRadiusSetting), int32_t(radiusStored)) << c.name;
        EXPECT_EQ(setting(kCircleSegmentsSetting), int32_t(segmentsStored)) << c.name;
        EXPECT_EQ(saved(), before) << c.name;
    }
    // A model given such values still makes nothing and records nothing.
    CircleDialogModel model;
    model.Load(window, old, {1000, 2000});
    model.segments = 2;
    select(old);
    const int steps = Undo_KernelUndoStepsCount(kernel());
    EXPECT_FALSE(model.Apply(window));
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
    EXPECT_EQ(points(old).size(), 10u);
}

// A map without a layer to take a new circle (a host removed them all)
// gets none on OK, and nothing else changes either: no step is kept that
// would undo nothing, the map is not marked, and what Redo held is still
// there.
TEST_F(CircleDialogTest, NoLayerForANewCircleChangesNothing)
{
    OBJectKernel *k = kernel();
    const OBJHANDLE first = CirclePolygonCreate(window, 5000, 5000, 300, 10);
    ASSERT_NE(first, 0u);
    Undo_AddNew(k, first);
    Undo_SetNewStep(window, k, UNDO_CODE_CIRCLE);
    ASSERT_EQ(Undo_Undo(k), 1); // the circle's making waits in Redo
    const OBJHANDLE layers = GetRootOBJKern(k, rec.rootObject, CLASS_LAYERS);
    const OBJHANDLE layer = GetActiveLayer(k, layers);
    ASSERT_NE(layer, 0u);
    ASSERT_EQ(map_objects_Delete(window, &layer, 1, 0), 1) << "the map's only layer";
    ASSERT_EQ(GetActiveLayer(k, layers), 0u);
    const int undoSteps = Undo_KernelUndoStepsCount(k), redoSteps = Undo_KernelRedoStepsCount(k);
    rec.flags = 0;
    answer({});
    EXPECT_EQ(DlgCircle(window, 0, MAP_COORDPT{1000, 1000}), 1);
    EXPECT_EQ(Undo_KernelUndoStepsCount(k), undoSteps);
    EXPECT_EQ(Undo_KernelRedoStepsCount(k), redoSteps);
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
}

TEST_F(CircleDialogTest, NonNumericTextReadsAsZero)
{
    CircleDialogModel model;
    model.Load(window, 0, {1, 2});
    model.setText(kCircleCentreXId, "abc");
    model.setText(kCircleRadiusId, "42xyz");
    EXPECT_EQ(model.centreX, 0);
    EXPECT_EQ(model.radius, 42);
    EXPECT_EQ(model.text(kCircleCentreYId), "2");
    // Past the 32-bit range a number stops at its end, not at its low bits.
    const struct {
        const char *text;
        int32_t value;
    } held[] = {{"4294967301", INT32_MAX}, {"-4294967301", INT32_MIN}, {"99999999999999999999x", INT32_MAX}};
    for (const auto &h : held) {
        model.setText(kCircleCentreXId, h.text);
        EXPECT_EQ(model.centreX, h.value) << h.text;
    }
}

// OK (and Enter, which presses it) refuses a field that is no whole number:
// the message, the dialog stays on that field with its text selected, and
// neither the circle nor the stored radius and segments change until the
// field is corrected.
TEST_F(CircleDialogTest, OkRefusesAFieldThatIsNoWholeNumber)
{
    struct Case {
        int field;
        const char *typed, *message;
        bool enter;
    } cases[] = {
        {kCircleCentreXId, "1O00", "The centre's x must be a whole number.", false},
        {kCircleCentreXId, "", "The centre's x must be a whole number.", true},
        {kCircleCentreYId, "2000.5", "The centre's y must be a whole number.", false},
        {kCircleCentreYId, "-", "The centre's y must be a whole number.", true},
        {kCircleRadiusId, "3OO", "The radius must be a whole number.", false},
        {kCircleRadiusId, "9999999999", "The radius must be a whole number.", true},
        {kCircleSegmentsId, "36abc", "The number of segments must be a whole number.", false},
        {kCircleSegmentsId, "many", "The number of segments must be a whole number.", true},
    };
    std::vector<MessageBoxRequest> boxes;
    SetMessageBoxHook([&boxes](const MessageBoxRequest &r) {
        boxes.push_back(r);
        return IDOK;
    });
    const OBJHANDLE old = CirclePolygonCreate(window, 1000, 2000, 300, 10);
    for (const Case &c : cases) {
        boxes.clear();
        select(old);
        const std::vector<char> before = saved();
        const int steps = Undo_KernelUndoStepsCount(kernel());
        bool stayed = false, onField = false, selectedAll = false;
        SetModalDialogHook([&](QDialog &dialog, int) {
            const ConfirmedField r = ConfirmTypedField(dialog, DialogItemAs<QLineEdit>(&dialog, c.field),
                                                       QString::fromLatin1(c.typed), c.enter, IDOK);
            stayed = r.stayed;
            onField = r.onField;
            selectedAll = r.selectedAll;
            return stayed ? IDCANCEL : dialog.result();
        });
        EXPECT_EQ(ReDefCircle(window), 1) << c.typed;
        EXPECT_TRUE(stayed) << c.typed;
        EXPECT_TRUE(onField) << c.typed;
        EXPECT_TRUE(selectedAll) << c.typed;
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, "Circle");
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps) << c.typed;
        EXPECT_EQ(selected(), std::vector<OBJHANDLE>{old}) << c.typed;
        EXPECT_EQ(saved(), before) << c.typed;
    }
    // Blanks around a number and a sign are taken: the circle is changed.
    boxes.clear();
    select(old);
    answer({{kCircleCentreXId, " +1000 "}, {kCircleRadiusId, " 250"}, {kCircleSegmentsId, "12 "}});
    EXPECT_EQ(ReDefCircle(window), 1);
    EXPECT_TRUE(boxes.empty());
    const std::vector<OBJHANDLE> made = selected();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], old);
    EXPECT_EQ(points(made[0]).size(), 12u);
    EXPECT_EQ(setting(kCircleRadiusSetting), 250);
    EXPECT_EQ(setting(kCircleSegmentsSetting), 12);
}

// Help, from its button and from F1 in a field, asks the map window for the
// dialog's help; nothing is made.
TEST_F(CircleDialogTest, HelpAsksTheWindowFromTheButtonAndF1)
{
    const std::vector<LPARAM> topics = HelpTopicsAsked(window, kCircleHelpId, kCircleRadiusId, [&] {
        EXPECT_EQ(DlgCircle(window, 0, {500, 600}), 1);
    });
    EXPECT_EQ(topics, (std::vector<LPARAM>{kCircleHelpId, kCircleHelpId}));
    EXPECT_TRUE(selected().empty());
}

// Tab walks the controls in the template's order, from OK, which has the
// focus when the dialog opens.
TEST_F(CircleDialogTest, TabWalksTheTemplateOrderFromOk)
{
    std::vector<int> ring;
    SetModalDialogHook([&](QDialog &dialog, int) {
        ring = TabRingFromFocus(dialog);
        return IDCANCEL;
    });
    EXPECT_EQ(DlgCircle(window, 0, {500, 600}), 1);
    EXPECT_EQ(ring, (std::vector<int>{IDOK, IDCANCEL, kCircleCentreXId, kCircleCentreYId, kCircleRadiusId,
                                      kCircleSegmentsId, kCircleHelpId}));
}

TEST_F(CircleDialogTest, CircularSelectionKeepsTheRecordOnly)
{
    CCircularSelection a(&rec, {1, 2}, 30, 4, 5);
    CCircularSelection b(nullptr, {0, 0}, 0, 0, 0);
    b = a;
    EXPECT_EQ(b.record(), &rec);
}

} // namespace
