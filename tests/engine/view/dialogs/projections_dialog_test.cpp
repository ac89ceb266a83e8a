#include "projection_fixture.h"
#include "tests/support/dialog_focus_support.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/view/dialogs/list_with_edit.h"
#include "platform/global_memory.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace {

// A model over a work record of its own, for the rules without a window.
struct ModelBench {
    ProjectionTag work{};
    ProjectionDialogContext ctx;
    HGLOBAL list = ProjMan_GetProjectionList();
    ModelBench()
    {
        ProjMan_InitProjection(&work);
        ProjMan_SetDefaultUnits(&work);
        ctx.work = &work;
        ctx.projectionList = list ? static_cast<const char *>(GlobalLock(list)) : nullptr;
    }
    ~ModelBench()
    {
        ProjMan_FreeProjection(&work);
        if (list) {
            GlobalUnlock(list);
            GlobalFree(list);
        }
    }
};

using ProjectionsModelTest = ProjectionDialogTest;

TEST_F(ProjectionsModelTest, OkFollowsTheKindsOfBothSystemsAndOfTheModule)
{
    struct Case {
        int base, transformed;
        const char *module; // null: none
        bool ok;
    } cases[] = {
        {4, 4, nullptr, true},  {4, 4, "dlg_datum_shift", true}, {4, 4, "dlg_dansk", false},
        {4, 3, nullptr, false}, {4, 3, "dlg_spheric", true},     {4, 3, "dlg_dansk", false},
        {3, 3, nullptr, true},  {3, 3, "dlg_dansk", true},       {3, 3, "dlg_datum_shift", false},
    };
    for (const Case &c : cases) {
        ModelBench b;
        b.work.baseKind = c.base;
        b.work.transformedKind = c.transformed;
        if (c.module) {
            ASSERT_EQ(ProjMan_LoadProjection(modulePath(c.module).c_str(), &b.work), 1) << c.module;
        }
        ProjectionsModel m(b.ctx);
        EXPECT_EQ(m.CanAccept(), c.ok)
            << c.base << "/" << c.transformed << " " << (c.module ? c.module : "-");
    }
}

TEST_F(ProjectionsModelTest, TextsShowKindsUnitsModuleAndDatumShift)
{
    ModelBench b;
    b.work.baseKind = 4;
    b.work.baseDatum = 116;
    b.work.transformedDatum = 40;
    ProjectionsModel m(b.ctx);
    EXPECT_EQ(m.KindText(true), "Spheric");
    EXPECT_EQ(m.KindText(false), "Cartesian");
    EXPECT_EQ(m.ModuleText(), " < No Projection >");
    EXPECT_EQ(m.UnitName(false), "meter");
    EXPECT_EQ(m.DatumLines(), (std::pair<std::string, std::string>{}));
    ASSERT_EQ(ProjMan_LoadProjection(modulePath("dlg_datum_shift").c_str(), &b.work), 1);
    EXPECT_EQ(m.ModuleText(), "Datum Shift Test");
    const auto lines = m.DatumLines();
    EXPECT_EQ(lines.first.rfind("From ", 0), 0u);
    EXPECT_EQ(lines.first.size() > 5, true);
    EXPECT_EQ(lines.second.rfind("To ", 0), 0u);
    ProjMan_FreeProjection(&b.work);
    ASSERT_EQ(ProjMan_LoadProjection(modulePath("dlg_spheric").c_str(), &b.work), 1);
    EXPECT_EQ(m.DatumLines(), (std::pair<std::string, std::string>{})) << "only a spheric-to-spheric module";

    EXPECT_EQ(m.LengthUnitNames()[size_t(m.LengthUnitPosition())], "kilometer");
    m.LengthUnitChosen("meter");
    EXPECT_EQ(b.work.lengthUnit, 4);
    m.AreaUnitChosen("hectare");
    EXPECT_EQ(b.ctx.changeFlags, PROJCHANGE_LENGTH_UNIT | PROJCHANGE_AREA_UNIT);
    m.AreaUnitChosen("no such unit");
    EXPECT_EQ(b.ctx.changeFlags, PROJCHANGE_LENGTH_UNIT | PROJCHANGE_AREA_UNIT);
}

TEST_F(ProjectionsModelTest, SelectingListsSortedModulesAndSetsTheFlagsOutright)
{
    ModelBench b;
    b.ctx.changeFlags = PROJCHANGE_SYSTEM;
    SelectProjectionModel s(b.ctx);
    EXPECT_EQ(s.Entries(),
              (std::vector<std::string>{" < No Projection >", "Dansk Cartesian Test", "Datum Shift Test",
                                        "No Inversion Test", "Spheric To Cartesian Test"}));
    EXPECT_EQ(s.Current(), " < No Projection >");
    EXPECT_FALSE(s.CanSetup());
    s.Choose("Datum Shift Test");
    EXPECT_EQ(s.Current(), "Datum Shift Test");
    EXPECT_TRUE(s.CanSetup());
    EXPECT_EQ(b.ctx.changeFlags, PROJCHANGE_MODULE) << "set to 1 outright";
    b.ctx.changeFlags = 0;
    s.Choose("A module that is not there");
    EXPECT_EQ(s.Current(), "Datum Shift Test") << "the record keeps its module";
    EXPECT_EQ(b.ctx.changeFlags, 0);
    s.Setup(window);
    EXPECT_EQ(b.ctx.changeFlags, PROJCHANGE_MODULE);
    s.Choose(" < No Projection >");
    EXPECT_EQ(b.work.hLib, 0u);

    ProjectionDialogContext none;
    none.work = &b.work;
    EXPECT_EQ(SelectProjectionModel(none).Entries(), (std::vector<std::string>{" < No Projection >"}))
        << "no projection list";
}

// The list sorts as a sorted list box does: accented letters (Windows-1252)
// with their base letters, case and hyphens aside.
TEST_F(ProjectionsModelTest, SelectingSortsAccentedNamesWithTheirLetters)
{
    ModelBench b;
    const char list[] = "Zeta\0z.so\0\xD6sterreich\0o.so\0Azimutal\0a.so\0\xE4quator\0q.so\0O-Test\0t.so\0";
    ProjectionDialogContext ctx;
    ctx.work = &b.work;
    ctx.projectionList = list;
    EXPECT_EQ(SelectProjectionModel(ctx).Entries(),
              (std::vector<std::string>{" < No Projection >", "\xE4quator", "Azimutal", "\xD6sterreich",
                                        "O-Test", "Zeta"}));
}

TEST_F(ProjectionsModelTest, ConfirmingWithoutChangesOrCancellingLeavesTheView)
{
    const ProjectionTag before = *view;
    answers[CProjectionsDlg::kTemplateId] = [](QDialog &d) { return click(d, IDOK); };
    EXPECT_EQ(ProjMan_SelectProjection(view, window), 0);
    answers[CProjectionsDlg::kTemplateId] = [](QDialog &d) { return click(d, IDCANCEL); };
    EXPECT_EQ(ProjMan_SelectProjection(view, window), 0);
    // A module tried (and set up) in "Select Projection" and left with
    // Cancel: OK in "Projections" then changes nothing either.
    answers[CSelectProjectionDlg::kTemplateId] = [](QDialog &d) {
        auto *list = DialogItemAs<QListWidget>(&d, 600);
        list->setCurrentItem(list->findItems("Datum Shift Test", Qt::MatchExactly).first());
        click(d, 603);
        return click(d, IDCANCEL);
    };
    answers[CProjectionsDlg::kTemplateId] = [](QDialog &d) {
        click(d, 610);
        return click(d, IDOK);
    };
    rec.flags = 0;
    EXPECT_EQ(ProjMan_SelectProjection(view, window), 0);
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED) << "closing the map does not ask to save";
    EXPECT_EQ(view->hLib, before.hLib);
    EXPECT_EQ(view->baseUnit, before.baseUnit);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), CProjectionsDlg::kTemplateId), 3);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), CSelectProjectionDlg::kTemplateId), 1);
}

// Both sub-dialogs confirmed as they opened (the coordinate systems and the
// module with its set-up unchanged): OK in "Projections" answers 0 and the
// map is not marked; the module set up anew does count.
TEST_F(ProjectionsModelTest, SubDialogsConfirmedWithoutAChangeChangeNothing)
{
    ASSERT_EQ(ProjMan_LoadProjection(modulePath("dlg_dansk").c_str(), view), 1);
    const HMODULE module = view->hLib;
    answers[140] = [](QDialog &d) { return click(d, IDOK); };
    answers[CSelectProjectionDlg::kTemplateId] = [](QDialog &d) {
        EXPECT_EQ(DialogItemAs<QLabel>(&d, 605)->text(), "Dansk Cartesian Test");
        return click(d, IDOK);
    };
    answers[CProjectionsDlg::kTemplateId] = [](QDialog &d) {
        DialogItemAs<QAbstractButton>(&d, 624)->click();
        DialogItemAs<QAbstractButton>(&d, 625)->click();
        click(d, 610);
        return click(d, IDOK);
    };
    rec.flags = 0;
    EXPECT_EQ(ProjMan_SelectProjection(view, window), 0);
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED) << "closing the map does not ask to save";
    EXPECT_EQ(view->hLib, module) << "the view's module was not copied back";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 140), 2);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), CSelectProjectionDlg::kTemplateId), 1);

    // Another module tried and the first one chosen again before OK.
    answers[CSelectProjectionDlg::kTemplateId] = [](QDialog &d) {
        auto *list = DialogItemAs<QListWidget>(&d, 600);
        list->setCurrentItem(list->findItems("Datum Shift Test", Qt::MatchExactly).first());
        list->setCurrentItem(list->findItems("Dansk Cartesian Test", Qt::MatchExactly).first());
        return click(d, IDOK);
    };
    answers[CProjectionsDlg::kTemplateId] = [](QDialog &d) {
        click(d, 610);
        return click(d, IDOK);
    };
    EXPECT_EQ(ProjMan_SelectProjection(view, window), 0);
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
    EXPECT_EQ(view->hLib, module);

    // The same module, set up anew: a change.
    answers[CSelectProjectionDlg::kTemplateId] = [](QDialog &d) {
        click(d, 603);
        return click(d, IDOK);
    };
    answers[CProjectionsDlg::kTemplateId] = [](QDialog &d) {
        click(d, 610);
        return click(d, IDOK);
    };
    EXPECT_EQ(ProjMan_SelectProjection(view, window), PROJCHANGE_MODULE);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
    tagProjInfo info{};
    ProjMan_GetProjInfo(view, &info);
    EXPECT_STREQ(info.text, "after setup");
}

TEST_F(ProjectionsModelTest, ChangingOnlyACoordinateSystemReturnsEight)
{
    view->transformedUnit = 4;
    answers[140] = [](QDialog &d) {
        DialogItemAs<ListWithEdit>(&d, 625)->List()->setCurrentRow(0); // micrometer
        return click(d, IDOK);
    };
    answers[CProjectionsDlg::kTemplateId] = [](QDialog &d) {
        DialogItemAs<QAbstractButton>(&d, 625)->click();
        EXPECT_EQ(DialogItemAs<QLabel>(&d, 622)->text(), "micrometer");
        return click(d, IDOK);
    };
    rec.flags = 0;
    EXPECT_EQ(ProjMan_SelectProjection(view, window), PROJCHANGE_SYSTEM);
    EXPECT_EQ(view->transformedUnit, 1);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
}

TEST_F(ProjectionsModelTest, ASpheresModuleNeedsBothSystemsSphericBeforeOk)
{
    bool okBefore = true, okAfter = false;
    answers[CSelectProjectionDlg::kTemplateId] = [](QDialog &d) {
        auto *list = DialogItemAs<QListWidget>(&d, 600);
        list->setCurrentItem(list->findItems("Datum Shift Test", Qt::MatchExactly).first());
        EXPECT_EQ(DialogItemAs<QLabel>(&d, 605)->text(), "Datum Shift Test");
        EXPECT_TRUE(DialogItem(&d, 603)->isEnabled());
        return click(d, IDOK);
    };
    answers[140] = [](QDialog &d) {
        DialogItemAs<QAbstractButton>(&d, 601)->click(); // spheric
        DialogItemAs<ListWithEdit>(&d, 625)->List()->setCurrentRow(0);
        return click(d, IDOK);
    };
    QString from, to;
    answers[CProjectionsDlg::kTemplateId] = [&](QDialog &d) {
        click(d, 610);
        okBefore = DialogItem(&d, IDOK)->isEnabled();
        DialogItemAs<QAbstractButton>(&d, 624)->click();
        DialogItemAs<QAbstractButton>(&d, 625)->click();
        okAfter = DialogItem(&d, IDOK)->isEnabled();
        from = DialogItemAs<QLabel>(&d, 631)->text();
        to = DialogItemAs<QLabel>(&d, 632)->text();
        return click(d, IDOK);
    };
    EXPECT_EQ(ProjMan_SelectProjection(view, window), PROJCHANGE_MODULE | PROJCHANGE_SYSTEM);
    EXPECT_FALSE(okBefore);
    EXPECT_TRUE(okAfter);
    EXPECT_TRUE(from.startsWith("From "));
    EXPECT_TRUE(to.startsWith("To "));
    EXPECT_NE(view->hLib, 0u) << "the view has the module now";
    EXPECT_EQ(view->baseKind, 4);
}

// A small document: one polyline of two points, and an undo step.
class ProjectionsDocumentTest : public ProjectionDialogTest {
protected:
    OBJHANDLE addLineWithUndoStep()
    {
        rec.undoEnabled = 1;
        OBJectKernel *kernel = rec.kernel;
        const OBJHANDLE layer = GetActiveLayer(kernel, GetRootOBJKern(kernel, rec.rootObject, CLASS_LAYERS));
        const OBJHANDLE line = CreateOBJect(kernel, CLASS_POLYLINE);
        MAP_COORDPT pts[2] = {{10, 20}, {300, 400}};
        TransferOBJectData(kernel, line, pts, sizeof pts, 1);
        StoreField(OBJectLock(kernel, line), PS_COUNT, uint32_t(2));
        _COORDRECT r{10, 20, 300, 400};
        SendOBJectMessage(kernel, line, line, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
        EXPECT_NE(InsertLayerRef(kernel, line, layer), OBJ_INVALID);
        EXPECT_EQ(Undo_AddNew(kernel, line), 1);
        EXPECT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
        EXPECT_EQ(Undo_KernelUndoStepsCount(rec.kernel), 1);
        return line;
    }

    // Chooses the module that cannot be inverted, which forces "Permanent"
    // on, and confirms; tells whether the box was on and greyed.
    void answerNoInversionModule(bool *permanentLocked)
    {
        answers[CSelectProjectionDlg::kTemplateId] = [](QDialog &d) {
            auto *list = DialogItemAs<QListWidget>(&d, 600);
            list->setCurrentItem(list->findItems("No Inversion Test", Qt::MatchExactly).first());
            EXPECT_FALSE(DialogItem(&d, 603)->isEnabled()) << "no set-up";
            return click(d, IDOK);
        };
        answers[CProjectionsDlg::kTemplateId] = [permanentLocked](QDialog &d) {
            click(d, 610);
            auto *permanent = DialogItemAs<QCheckBox>(&d, 614);
            *permanentLocked = permanent->isChecked() && !permanent->isEnabled();
            return click(d, IDOK);
        };
    }

    std::vector<MAP_COORDPT> pointsOf(OBJHANDLE line)
    {
        std::vector<MAP_COORDPT> now(LoadField<uint32_t>(OBJectLock(rec.kernel, line), PS_COUNT));
        TransferOBJectData(rec.kernel, line, now.data(), uint32_t(now.size() * sizeof(MAP_COORDPT)), 0);
        return now;
    }
};

TEST_F(ProjectionsDocumentTest, ANoInversionModuleConvertsTheDocumentForGood)
{
    OBJectKernel *kernel = rec.kernel;
    const OBJHANDLE line = addLineWithUndoStep();
    view->transformedDatum = 40;

    bool permanentLocked = false;
    answerNoInversionModule(&permanentLocked);
    const int result = ProjMan_SelectProjection(view, window);
    EXPECT_TRUE(result & PROJCHANGE_MODULE);
    EXPECT_TRUE(permanentLocked) << "forced on and disabled";

    MAP_COORDPT now[2] = {};
    TransferOBJectData(kernel, line, now, sizeof now, 0);
    EXPECT_EQ(now[0].x, 1010);
    EXPECT_EQ(now[0].y, 2020);
    EXPECT_EQ(now[1].x, 1300);
    EXPECT_EQ(now[1].y, 2400);
    EXPECT_EQ(Undo_KernelUndoStepsCount(rec.kernel), 0) << "the history is reset";
    EXPECT_EQ(view->hLib, 0u) << "the view shows the converted coordinates unchanged";
    EXPECT_EQ(view->baseKind, view->transformedKind);
    EXPECT_EQ(view->baseUnit, view->transformedUnit);
    EXPECT_EQ(view->baseDatum, 40) << "the datum of the transformed system";
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
}

// A conversion for good that the projection cannot carry out whole (one
// point of a line lies outside the module's domain, where its Forward
// stops) is refused with a message: no object is cut short, and the map
// keeps its coordinates, its undo history, its unmodified state and its
// view without the module. Without the check the line lost its last points
// with the history already gone.
TEST_F(ProjectionsDocumentTest, AConversionForGoodThatWouldCutAnObjectIsRefused)
{
    OBJectKernel *kernel = rec.kernel;
    const OBJHANDLE line = addLineWithUndoStep();
    const OBJHANDLE layer = GetActiveLayer(kernel, GetRootOBJKern(kernel, rec.rootObject, CLASS_LAYERS));
    const std::vector<MAP_COORDPT> farPoints = {{10, 20}, {2000000, 30}, {40, 50}};
    const OBJHANDLE far = CreateOBJect(kernel, CLASS_POLYLINE);
    TransferOBJectData(kernel, far, const_cast<MAP_COORDPT *>(farPoints.data()),
                       uint32_t(farPoints.size() * sizeof(MAP_COORDPT)), 1);
    StoreField(OBJectLock(kernel, far), PS_COUNT, uint32_t(farPoints.size()));
    _COORDRECT r{10, 20, 2000000, 50};
    SendOBJectMessage(kernel, far, far, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
    ASSERT_NE(InsertLayerRef(kernel, far, layer), OBJ_INVALID);

    bool permanentLocked = false;
    answerNoInversionModule(&permanentLocked);
    rec.flags = 0;
    EXPECT_EQ(ProjMan_SelectProjection(view, window), 0);
    EXPECT_TRUE(permanentLocked);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Projections");
    EXPECT_NE(boxes[0].text.find("every point of 1 object."), std::string::npos) << boxes[0].text;

    const std::vector<MAP_COORDPT> now = pointsOf(far);
    ASSERT_EQ(now.size(), farPoints.size()) << "no point of the line is lost";
    for (size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].x, farPoints[i].x) << i;
        EXPECT_EQ(now[i].y, farPoints[i].y) << i;
    }
    const std::vector<MAP_COORDPT> other = pointsOf(line);
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[0].x, 10) << "no object is converted";
    EXPECT_EQ(Undo_KernelUndoStepsCount(rec.kernel), 1) << "the map's history is kept";
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
    EXPECT_EQ(view->hLib, 0u) << "the view keeps its projection";
}

// A raster or legend whose placement rectangle reaches outside the module's
// domain would be placed by the part of its samples that converted: the
// conversion for good is refused, and the object keeps its rectangle, the
// map its history.
TEST_F(ProjectionsDocumentTest, AConversionForGoodThatWouldMisplaceARectangleIsRefused)
{
    OBJectKernel *kernel = rec.kernel;
    const OBJHANDLE line = addLineWithUndoStep();
    const OBJHANDLE layer = GetActiveLayer(kernel, GetRootOBJKern(kernel, rec.rootObject, CLASS_LAYERS));
    for (const uint16_t cls : {CLASS_BITMAP, CLASS_LEGEND}) {
        SCOPED_TRACE(cls);
        const OBJHANDLE placed = CreateOBJect(kernel, cls);
        ASSERT_NE(placed, 0u);
        const _COORDRECT reaching{100, 200, 1000500, 900};
        SendOBJectMessage(kernel, placed, placed, 0, GRM_SETBOUNDRECT, 0, LPARAM(&reaching));
        ASSERT_NE(InsertLayerRef(kernel, placed, layer), OBJ_INVALID);

        bool permanentLocked = false;
        answerNoInversionModule(&permanentLocked);
        rec.flags = 0;
        boxes.clear();
        EXPECT_EQ(ProjMan_SelectProjection(view, window), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("every point of 1 object."), std::string::npos) << boxes[0].text;
        _COORDRECT now{};
        SendOBJectMessage(kernel, placed, placed, 0, GRM_GETBOUNDRECT, 0, LPARAM(&now));
        EXPECT_TRUE(now.x1 == reaching.x1 && now.y1 == reaching.y1 && now.x2 == reaching.x2 &&
                    now.y2 == reaching.y2)
            << now.x1 << " " << now.y1 << " " << now.x2 << " " << now.y2;
        EXPECT_EQ(pointsOf(line)[0].x, 10) << "no object is converted";
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel), 1) << "the map's history is kept";
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
        EXPECT_EQ(view->hLib, 0u);
        OBJectDelete(kernel, placed);
    }
}

// A projection record of a script's own, chosen over a map window, converts
// for good only itself: the map keeps its coordinates, its undo history and
// its unmodified state, and no placeholder of the view's empty projection
// is called.
TEST_F(ProjectionsDocumentTest, ARecordOfItsOwnLeavesTheParentWindowsDocumentAlone)
{
    const OBJHANDLE line = addLineWithUndoStep();
    ASSERT_EQ(view->hLib, 0u);
    ProjectionTag own{};
    ProjMan_InitProjection(&own);
    ProjMan_SetDefaultUnits(&own);
    own.transformedUnit = 2;

    bool permanentLocked = false;
    answerNoInversionModule(&permanentLocked);
    rec.flags = 0;
    const int result = ProjMan_SelectProjection(&own, window);
    EXPECT_TRUE(permanentLocked);
    EXPECT_TRUE(result & PROJCHANGE_MODULE);

    const std::vector<MAP_COORDPT> now = pointsOf(line);
    ASSERT_EQ(now.size(), 2u) << "no point of the map is lost";
    EXPECT_EQ(now[0].x, 10);
    EXPECT_EQ(now[0].y, 20);
    EXPECT_EQ(now[1].x, 300);
    EXPECT_EQ(now[1].y, 400);
    EXPECT_EQ(Undo_KernelUndoStepsCount(rec.kernel), 1) << "the map's history is kept";
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
    EXPECT_TRUE(boxes.empty()) << "no projection warning";
    EXPECT_EQ(own.baseUnit, 2) << "the record itself now stands in its transformed system";
    EXPECT_EQ(own.hLib, 0u);
    ProjMan_FreeProjection(&own);
}

// A view from a cartesian map to a spheric world converts with the module's
// entries exchanged. Confirming the dialog after a click on "Permanent"
// alone copies the record back into the view: the copy was bound afresh,
// unexchanged, so the view converted the wrong way round, and a conversion
// for good wrote the inverse coordinates into the map.
TEST_F(ProjectionsDocumentTest, AClickOnPermanentAloneKeepsTheDirectionOfConversion)
{
    view->baseKind = CS_CARTESIAN;
    view->transformedKind = CS_SPHERIC;
    ASSERT_EQ(ProjMan_LoadProjection(modulePath("dlg_spheric").c_str(), view), 1);
    ASSERT_EQ(ProjMan_SetBackwardAndForwardFunctions(view), 0) << "exchanged";
    ProjMan_UpdateScales(view, 0);
    const auto forwardOf = [this](MAP_COORDPT p) {
        view->Forward(view->hInstanceData, &p, &p, 1);
        return p;
    };
    ASSERT_EQ(forwardOf({10, 20}).x, -990) << "the module's Backward converts map to world";

    // "Permanent" on and off again: the view keeps converting as it did.
    answers[CProjectionsDlg::kTemplateId] = [](QDialog &d) {
        DialogItemAs<QCheckBox>(&d, 614)->click();
        DialogItemAs<QCheckBox>(&d, 614)->click();
        return click(d, IDOK);
    };
    EXPECT_EQ(ProjMan_SelectProjection(view, window), 0);
    EXPECT_EQ(forwardOf({10, 20}).x, -990);
    EXPECT_EQ(forwardOf({10, 20}).y, -1980);

    // "Permanent" on: the map takes the coordinates the view showed.
    const OBJHANDLE line = addLineWithUndoStep();
    answers[CProjectionsDlg::kTemplateId] = [](QDialog &d) {
        DialogItemAs<QCheckBox>(&d, 614)->click();
        return click(d, IDOK);
    };
    EXPECT_EQ(ProjMan_SelectProjection(view, window), PROJCHANGE_MODULE);
    const std::vector<MAP_COORDPT> now = pointsOf(line);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].x, 10 - 1000);
    EXPECT_EQ(now[0].y, 20 - 2000);
    EXPECT_EQ(now[1].x, 300 - 1000);
    EXPECT_EQ(now[1].y, 400 - 2000);
    EXPECT_EQ(view->hLib, 0u);
    EXPECT_EQ(view->baseKind, CS_SPHERIC);
}

// "Permanent" is forced on only while the module that cannot be inverted is
// the chosen one: choosing another module afterwards gives the box back to
// the user as it was, so confirming keeps the map's coordinates and its
// undo history. The box stayed on and greyed before, and OK converted the
// map for good through a module that can be inverted.
TEST_F(ProjectionsDocumentTest, TheForcedPermanentBoxGoesWithTheModuleThatForcedIt)
{
    const OBJHANDLE line = addLineWithUndoStep();
    int visit = 0;
    answers[CSelectProjectionDlg::kTemplateId] = [&visit](QDialog &d) {
        auto *list = DialogItemAs<QListWidget>(&d, 600);
        const char *name = visit++ == 0 ? "No Inversion Test" : "Dansk Cartesian Test";
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly).first());
        return click(d, IDOK);
    };
    bool lockedFirst = false, checkedAfter = true, enabledAfter = false;
    answers[CProjectionsDlg::kTemplateId] = [&](QDialog &d) {
        auto *permanent = DialogItemAs<QCheckBox>(&d, 614);
        click(d, 610);
        lockedFirst = permanent->isChecked() && !permanent->isEnabled();
        click(d, 610);
        checkedAfter = permanent->isChecked();
        enabledAfter = permanent->isEnabled();
        return click(d, IDOK);
    };
    rec.flags = 0;
    EXPECT_EQ(ProjMan_SelectProjection(view, window), PROJCHANGE_MODULE);
    EXPECT_TRUE(lockedFirst);
    EXPECT_FALSE(checkedAfter) << "back to the user's own state";
    EXPECT_TRUE(enabledAfter);
    const std::vector<MAP_COORDPT> now = pointsOf(line);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].x, 10) << "the map is not converted";
    EXPECT_EQ(now[1].y, 400);
    EXPECT_EQ(Undo_KernelUndoStepsCount(rec.kernel), 1) << "the map's history is kept";
    EXPECT_NE(view->hLib, 0u) << "the view shows the map through the module chosen";
}

} // namespace

namespace {

// Enter in the module list confirms "Select Projection" with the module
// chosen, as its default "OK" does; Escape leaves the record as it was.
TEST_F(ProjectionsModelTest, EnterInTheModuleListConfirmsAndEscapeCancels)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        ModelBench b;
        SelectProjectionModel s(b.ctx);
        CSelectProjectionDlg dlg(s, window, nullptr);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        auto *list = DialogItemAs<QListWidget>(&dlg, 600);
        list->setFocus();
        list->setCurrentItem(list->findItems("Datum Shift Test", Qt::MatchExactly).first());
        QTest::keyClick(list, key);
        EXPECT_EQ(dlg.result(), key == Qt::Key_Return ? IDOK : 0) << key;
        EXPECT_FALSE(dlg.isVisible()) << key;
    }
}

} // namespace

namespace {

// Tab walks both dialogs as they are laid out: the systems and the
// "Permanent" box, then the buttons; the module list, then the buttons.
TEST_F(ProjectionsModelTest, TabFollowsTheLayoutOfBothDialogs)
{
    std::vector<int> projections, select;
    answers[CSelectProjectionDlg::kTemplateId] = [&](QDialog &d) {
        select = TabRingFromFocus(d);
        return click(d, IDCANCEL);
    };
    answers[CProjectionsDlg::kTemplateId] = [&](QDialog &d) {
        projections = TabRingFromFocus(d);
        click(d, 610);
        return click(d, IDCANCEL);
    };
    EXPECT_EQ(ProjMan_SelectProjection(view, window), 0);
    EXPECT_EQ(projections, (std::vector<int>{624, 614, 625, IDOK, IDCANCEL, 610, 57670}));
    // "Setup" is greyed while no module is chosen.
    EXPECT_EQ(select, (std::vector<int>{600, IDOK, IDCANCEL, 57670}));
}

} // namespace
