// The legend wizard: its walk over scripted pages, the legend page's model,
// and each dialog opened and closed through the modal-dialog hook.
#include "tests/engine/presentation/legend/legend_fixture.h"

#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/legend/legend_wizard.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/topics_layout.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/system_colors.h"
#include "platform/window.h"
#include "platform/window_dc.h"
#include "tests/support/caption_fit.h"
#include "tests/support/dialog_help_support.h"
#include "tests/support/enter_button.h"
#include "tests/support/label_mnemonics.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <tuple>

namespace {

// Pages that answer from a script and note what they were shown.
class ScriptedPages : public LegendWizardPages {
public:
    struct Answer {
        char page; // 'P' presentation, 'T' pie type, 'L' legend
        int result;
        OBJHANDLE chosen = 0; // presentation page
        int type = 0;         // pie type page
        std::function<void(OBJHANDLE)> act = nullptr;
    };
    std::deque<Answer> script;
    std::string shown; // the pages in order
    std::vector<OBJHANDLE> preselected;
    std::vector<OBJHANDLE> legends; // of the legend pages

    Answer next(char page)
    {
        shown += page;
        if (script.empty() || script.front().page != page) {
            ADD_FAILURE() << "unexpected page " << page << " after " << shown;
            return {page, WIZ_CANCEL};
        }
        Answer a = script.front();
        script.pop_front();
        return a;
    }
    int Presentation(OBJHANDLE preselect, OBJHANDLE *chosen) override
    {
        preselected.push_back(preselect);
        const Answer a = next('P');
        *chosen = a.chosen;
        return a.result;
    }
    int PieType(int *type) override
    {
        const Answer a = next('T');
        *type = a.type;
        return a.result;
    }
    int Legend(OBJHANDLE legend) override
    {
        legends.push_back(legend);
        const Answer a = next('L');
        if (a.act)
            a.act(legend);
        return a.result;
    }
};

class LegendWizardTest : public LegendTest {
protected:
    void SetUp() override
    {
        LegendTest::SetUp();
        if (HasFatalFailure())
            return;
        list = GetRootOBJect(window, CLASS_PRESLIST);
        ASSERT_NE(list, 0u);
    }
    // The model's preview painted on a w by h image first filled grey.
    static QImage preview(const LegendPageModel &m, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::gray);
        const HDC dc = CreateImageDC(&image);
        m.Paint(dc, w, h);
        DeleteDC(dc);
        return image;
    }
    OBJHANDLE listed(uint16_t type, const char *name)
    {
        const OBJHANDLE d = CreatePresDescr(kernel, type, name);
        InsertRefInPos(kernel, list, REF_PRES_DESCR, d, -1, -1);
        return d;
    }
    std::vector<OBJHANDLE> legendsOf(OBJHANDLE d) { return PresReferenced(kernel, d, REF_PRES_LEGEND); }
    OBJHANDLE run(OBJHANDLE legend, ScriptedPages &pages, MAP_COORDPT at = {5000, 70000})
    {
        const OBJHANDLE l = LegendWizardRun(window, legend, at, pages);
        EXPECT_TRUE(pages.script.empty())
            << "pages left: " << pages.script.size() << " after " << pages.shown;
        return l;
    }
    OBJHANDLE list = 0;
};

TEST_F(LegendWizardTest, NewLegendIsOneUndoStep)
{
    listed(PRES_RANGES, "First");
    const OBJHANDLE d = listed(PRES_RANGES, "Second");
    ScriptedPages pages;
    pages.script = {{'P', WIZ_NEXT, d}, {'L', WIZ_FINISH}};
    const int steps = Undo_KernelUndoStepsCount(kernel);
    const OBJHANDLE l = run(0, pages);
    ASSERT_NE(l, 0u);
    EXPECT_EQ(pages.shown, "PL");
    EXPECT_EQ(pages.legends, std::vector<OBJHANDLE>{l});
    EXPECT_EQ(legendsOf(d), std::vector<OBJHANDLE>{l});
    EXPECT_EQ(record(l).kind, PRES_RANGES);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel), steps + 1);
    EXPECT_EQ(Undo_CurrentStep(kernel).code, kUndoLegendCreate);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
    const RECT w = windowRect(l);
    const MAP_COORDPT corner = mapAt(w.left, w.top);
    EXPECT_NEAR(corner.x, 5000, 250) << "made at the position";
    EXPECT_NEAR(corner.y, 70000, 250);
    ASSERT_NE(Undo_Undo(kernel), 0);
    EXPECT_FALSE(IsOBJectInDocument(kernel, l)) << "undo removes the new legend";
}

// A new legend's step undone gives back the map as saved before, whether
// the legend went onto "Pres_Layer" or the map has none; redo gives back
// the map saved with it.
TEST_F(LegendWizardTest, UndoOfANewLegendGivesBackTheSavedMap)
{
    const OBJHANDLE d = listed(PRES_RANGES, "First");
    for (const bool layerThere : {false, true}) {
        SCOPED_TRACE(layerThere ? "on the presentation layer" : "no presentation layer");
        ASSERT_NO_FATAL_FAILURE(freshHistory(layerThere));
        const std::vector<char> before = savedBytes();
        ScriptedPages pages;
        pages.script = {{'P', WIZ_NEXT, d}, {'L', WIZ_FINISH}};
        const OBJHANDLE l = run(0, pages);
        ASSERT_NE(l, 0u);
        EXPECT_EQ(GetOBJectLayer(kernel, l) != 0, layerThere);
        const std::vector<char> after = savedBytes();
        EXPECT_NE(after, before);
        ASSERT_NE(Undo_Undo(kernel), 0);
        EXPECT_TRUE(savedBytes() == before) << "undo gives back the file saved before";
        ASSERT_NE(Undo_Redo(kernel), 0);
        EXPECT_TRUE(savedBytes() == after) << "redo gives back the file saved after";
        ASSERT_NE(Undo_Undo(kernel), 0);
        EXPECT_FALSE(IsOBJectInDocument(kernel, l));
    }
}

TEST_F(LegendWizardTest, WalksOverThePages)
{
    const OBJHANDLE ranges = listed(PRES_RANGES, "Ranges");
    const OBJHANDLE pie = listed(PRES_PIE, "Pie");
    struct Case {
        const char *what;
        std::function<OBJHANDLE()> start; // the legend given
        std::deque<ScriptedPages::Answer> script;
        const char *shown;
    };
    OBJHANDLE pieLegend = 0, rangesLegend = 0;
    const std::vector<Case> cases = {
        {"a ranges legend given opens the legend page",
         [&] { return rangesLegend; },
         {{'L', WIZ_FINISH}},
         "L"},
        {"a pie legend given opens the type page first",
         [&] { return pieLegend; },
         {{'T', WIZ_NEXT, 0, 1}, {'L', WIZ_FINISH}},
         "TL"},
        {"Finish on the type page ends the wizard",
         [&] { return pieLegend; },
         {{'T', WIZ_FINISH, 0, 3}},
         "T"},
        {"Back on the legend page of a pie: the type page again",
         [&] { return pieLegend; },
         {{'T', WIZ_NEXT, 0, 2}, {'L', WIZ_BACK}, {'T', WIZ_CANCEL}},
         "TLT"},
        {"Back on the type page reaches the presentation page",
         [&] { return pieLegend; },
         {{'T', WIZ_BACK}, {'P', WIZ_CANCEL}},
         "TP"},
        {"Back on a ranges legend page: the presentation page",
         [&] { return rangesLegend; },
         {{'L', WIZ_BACK}, {'P', WIZ_NEXT, ranges}, {'L', WIZ_FINISH}},
         "LPL"},
        {"Enter on the presentation page acts as Next",
         [] { return OBJHANDLE(0); },
         {{'P', WIZ_FINISH, ranges}, {'L', WIZ_CANCEL}},
         "PL"},
        {"Next without a choice shows the page again",
         [] { return OBJHANDLE(0); },
         {{'P', WIZ_NEXT, 0}, {'P', WIZ_CANCEL}},
         "PP"},
    };
    // The legends the cases start with.
    {
        ScriptedPages make;
        make.script = {{'P', WIZ_NEXT, pie}, {'T', WIZ_NEXT, 0, 0}, {'L', WIZ_FINISH}};
        pieLegend = run(0, make);
        make.script = {{'P', WIZ_NEXT, ranges}, {'L', WIZ_FINISH}};
        rangesLegend = run(0, make);
        ASSERT_NE(pieLegend, 0u);
        ASSERT_NE(rangesLegend, 0u);
    }
    for (const Case &c : cases) {
        ScriptedPages pages;
        pages.script = c.script;
        run(c.start(), pages);
        EXPECT_EQ(pages.shown, c.shown) << c.what;
    }
    EXPECT_EQ(legendsOf(pie), std::vector<OBJHANDLE>{pieLegend}) << "no second legend was made";
    EXPECT_EQ(legendsOf(ranges), std::vector<OBJHANDLE>{rangesLegend});
    EXPECT_EQ(LegendPieType(record(pieLegend)), 2) << "the type chosen last with Next or Finish stays";
}

// Editing a legend on its pages (its title, options or fonts) makes the map
// modified, so that closing it asks to save; looking at it does not.
TEST_F(LegendWizardTest, AnEditedLegendMakesTheMapModified)
{
    const OBJHANDLE a = listed(PRES_RANGES, "A");
    ScriptedPages make;
    make.script = {{'P', WIZ_NEXT, a}, {'L', WIZ_FINISH}};
    const OBJHANDLE l = run(0, make);
    ASSERT_NE(l, 0u);
    const struct {
        const char *what;
        int result;
        std::function<void(OBJHANDLE)> act;
        bool modified;
    } cases[] = {
        {"nothing changed", WIZ_FINISH, nullptr, false},
        {"a new title", WIZ_FINISH,
         [this](OBJHANDLE legend) {
             LegendRecord r = record(legend);
             LegendTitleSet(r, "Changed");
             LegendWrite(kernel, legend, r);
         },
         true},
        {"options, then Cancel", WIZ_CANCEL,
         [this](OBJHANDLE legend) {
             LegendRecord r = record(legend);
             r.options ^= LEGEND_CONTINUOUS;
             LegendWrite(kernel, legend, r);
         },
         true},
    };
    for (const auto &c : cases) {
        rec.flags &= ~WNDRES_MODIFIED;
        ScriptedPages pages;
        pages.script = {{'L', c.result, 0, 0, c.act}};
        EXPECT_EQ(run(l, pages), l) << c.what;
        EXPECT_EQ((rec.flags & WNDRES_MODIFIED) != 0, c.modified) << c.what;
    }
}

// The legend pages change the legend at once; a change left by Cancel, or by
// Back and then Cancel on the presentation page, still sizes the legend to
// its content and repaints it: a longer title drawn in the old rectangle
// would spill past it (and past what the map repaints and finds), and the
// screen would keep the old title.
TEST_F(LegendWizardTest, ALegendChangedAndLeftIsSizedAndRepainted)
{
    const OBJHANDLE d = listed(PRES_RANGES, "A");
    const auto widerTitle = [this](OBJHANDLE legend) {
        LegendRecord r = record(legend);
        LegendTitleSet(r, "A title far wider than the key it stands over");
        LegendWrite(kernel, legend, r);
    };
    const auto redTitle = [this](OBJHANDLE legend) {
        LegendRecord r = record(legend);
        r.titleColour = RGB(255, 0, 0);
        LegendWrite(kernel, legend, r);
    };
    const struct {
        const char *what;
        std::deque<ScriptedPages::Answer> script;
        std::function<void(OBJHANDLE)> act;
        bool wider;
    } cases[] = {
        {"a wider title, Cancel", {{'L', WIZ_CANCEL}}, widerTitle, true},
        {"a wider title, Back, then Cancel", {{'L', WIZ_BACK}, {'P', WIZ_CANCEL}}, widerTitle, true},
        {"a red title, Cancel", {{'L', WIZ_CANCEL}}, redTitle, false},
    };
    for (const auto &c : cases) {
        const OBJHANDLE l = legendFor(d, 40, 40);
        const RECT shown = windowRect(l);
        ValidateRect(window, nullptr);
        ScriptedPages pages;
        pages.script = c.script;
        pages.script.front().act = c.act;
        EXPECT_EQ(run(l, pages), l) << c.what;
        const RECT left = windowRect(l);
        if (c.wider)
            EXPECT_GT(left.right - left.left, shown.right - shown.left)
                << c.what << ": the rectangle kept its width";
        LegendBR(window, l);
        const RECT measured = windowRect(l);
        EXPECT_EQ(std::tie(left.left, left.top, left.right, left.bottom),
                  std::tie(measured.left, measured.top, measured.right, measured.bottom))
            << c.what;
        RECT invalid{};
        EXPECT_TRUE(GetUpdateRect(window, &invalid, FALSE)) << c.what << ": nothing repainted";
        EXPECT_LE(invalid.left, left.left) << c.what;
        EXPECT_GE(invalid.right, left.right) << c.what;
    }
}

// An existing legend opened on its real page and finished as shown, its
// Font dialog visited and confirmed or not: the record, the undo history and
// the modified mark are as they were, whatever the fonts' sizes and faces.
TEST_F(LegendWizardTest, AnExistingLegendFinishedAsShownStaysAsItWas)
{
    const OBJHANDLE d = listed(PRES_RANGES, "Classes");
    const struct {
        const char *what;
        int titlePoints, itemPoints;
        const char *face; // the title's; a face the system may lack
        bool visitFont;
    } cases[] = {
        {"Finish", 10, 8, "Liberation Sans", false},
        {"Font, OK, Finish", 10, 8, "Liberation Sans", true},
        {"Font, OK, Finish; odd sizes", 11, 7, "Liberation Sans", true},
        {"Font, OK, Finish; large sizes", 36, 19, "Liberation Sans", true},
        {"Font, OK, Finish; a face not installed", 12, 9, "Nowhere Grotesk", true},
    };
    for (const auto &c : cases) {
        const OBJHANDLE l = legendFor(d, 40, 40, c.titlePoints, c.itemPoints);
        LegendRecord given = record(l);
        std::strcpy(given.titleFont.lfFaceName, c.face);
        ASSERT_TRUE(LegendWrite(kernel, l, given)) << c.what;
        SelListClear(kernel, GetRootOBJect(window, CLASS_SELLIST));
        AddToSelectionWithoutRemoving(kernel, GetRootOBJect(window, CLASS_SELLIST), l);
        const LegendRecord before = record(l); // selected: its head marks it
        rec.flags &= ~WNDRES_MODIFIED;
        const int steps = Undo_KernelUndoStepsCount(kernel);
        std::vector<std::string> seen;
        const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int id) {
            seen.push_back(dialog.windowTitle().toStdString());
            if (id == kLegendTemplate) {
                if (c.visitFont)
                    DialogItemAs<QPushButton>(&dialog, kLegendFontButton)->click();
                DialogItemAs<QPushButton>(&dialog, WIZ_FINISH)->click();
            } else if (auto *ok = DialogItemAs<QPushButton>(&dialog, IDOK)) {
                ok->click(); // the Font dialog
            }
            return dialog.result() == 0 ? int(WIZ_CANCEL) : dialog.result();
        });
        EXPECT_EQ(ReDefLegend(window), 1) << c.what;
        SetModalDialogHook(previous);
        EXPECT_EQ(seen.size(), c.visitFont ? 2u : 1u) << c.what;
        const LegendRecord after = record(l);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0)
            << c.what << ": title font " << before.titleFont.lfFaceName << " " << before.titleFont.lfHeight
            << " became " << after.titleFont.lfFaceName << " " << after.titleFont.lfHeight << "; item font "
            << before.itemFont.lfHeight << " became " << after.itemFont.lfHeight << "; first byte apart "
            << std::ranges::mismatch(std::as_bytes(std::span(&before, 1)),
                                     std::as_bytes(std::span(&after, 1)))
                       .in1 -
                   std::as_bytes(std::span(&before, 1)).begin();
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED) << c.what << " marked the map modified";
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel), steps) << c.what << " made an undo step";
    }
}

// The legend page shows one, three or none of its option boxes by kind:
// Finish keeps the options the page has no box for (a text legend's
// "include", which every new legend has; bits a script or a file set).
TEST_F(LegendWizardTest, FinishKeepsTheOptionsThePageShowsNoBoxFor)
{
    const uint16_t all = LEGEND_INCLUDE | LEGEND_INCLUDE_TEXT | LEGEND_CONTINUOUS;
    const struct {
        uint16_t kind;
        uint16_t options;
    } cases[] = {
        {PRES_TEXT, LEGEND_INCLUDE},    {PRES_TEXT, all},   {PRES_DOTS, all}, {PRES_SYMBOLS, all},
        {PRES_DOTS, LEGEND_CONTINUOUS}, {PRES_RANGES, all},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " with options " + std::to_string(c.options));
        const OBJHANDLE d = listed(c.kind, "Shown");
        const OBJHANDLE l = legendFor(d, 40, 40, 10, 8, c.options);
        SelListClear(kernel, GetRootOBJect(window, CLASS_SELLIST));
        AddToSelectionWithoutRemoving(kernel, GetRootOBJect(window, CLASS_SELLIST), l);
        const LegendRecord before = record(l);
        rec.flags &= ~WNDRES_MODIFIED;
        const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
            DialogItemAs<QPushButton>(&dialog, WIZ_FINISH)->click();
            return dialog.result();
        });
        EXPECT_EQ(ReDefLegend(window), 1);
        SetModalDialogHook(previous);
        const LegendRecord after = record(l);
        EXPECT_EQ(after.options, c.options);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
    }
    // A box the page shows still sets its bit: "Include Values" of a dot
    // density legend turned off keeps the bits it has no box for.
    const OBJHANDLE d = listed(PRES_DOTS, "Boxed");
    const OBJHANDLE l = legendFor(d, 40, 40, 10, 8, all);
    SelListClear(kernel, GetRootOBJect(window, CLASS_SELLIST));
    AddToSelectionWithoutRemoving(kernel, GetRootOBJect(window, CLASS_SELLIST), l);
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
        DialogItemAs<QCheckBox>(&dialog, kLegendCheck1)->click();
        DialogItemAs<QPushButton>(&dialog, WIZ_FINISH)->click();
        return dialog.result();
    });
    EXPECT_EQ(ReDefLegend(window), 1);
    SetModalDialogHook(previous);
    EXPECT_EQ(record(l).options, LEGEND_INCLUDE_TEXT | LEGEND_CONTINUOUS);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
}

TEST_F(LegendWizardTest, BackPreselectsAndAnExistingLegendIsEdited)
{
    const OBJHANDLE a = listed(PRES_RANGES, "A");
    const OBJHANDLE b = listed(PRES_RANGES, "B");
    ScriptedPages pages;
    pages.script = {{'P', WIZ_NEXT, a}, {'L', WIZ_BACK},    {'P', WIZ_NEXT, b},
                    {'L', WIZ_BACK},    {'P', WIZ_NEXT, a}, {'L', WIZ_FINISH}};
    const OBJHANDLE l = run(0, pages);
    EXPECT_EQ(pages.preselected, (std::vector<OBJHANDLE>{0, a, b})) << "Back marks the presentation chosen";
    ASSERT_EQ(pages.legends.size(), 3u);
    EXPECT_EQ(pages.legends[2], pages.legends[0]) << "choosing A again edits its legend";
    EXPECT_NE(pages.legends[1], pages.legends[0]);
    EXPECT_EQ(l, pages.legends[0]);
    EXPECT_EQ(legendsOf(a).size(), 1u);
    EXPECT_EQ(legendsOf(b).size(), 1u);
}

// A legend made after Back in a run that started with a legend goes to the
// top-left corner of that legend.
TEST_F(LegendWizardTest, LegendAfterBackGoesWhereTheFirstWas)
{
    const OBJHANDLE a = listed(PRES_RANGES, "A");
    const OBJHANDLE b = listed(PRES_RANGES, "B");
    ScriptedPages make;
    make.script = {{'P', WIZ_NEXT, a}, {'L', WIZ_FINISH}};
    const OBJHANDLE first = run(0, make, mapAt(100, 150));
    ScriptedPages pages;
    pages.script = {{'L', WIZ_BACK}, {'P', WIZ_NEXT, b}, {'L', WIZ_FINISH}};
    const OBJHANDLE second = run(first, pages, MAP_COORDPT{0, 0});
    ASSERT_NE(second, first);
    EXPECT_EQ(windowRect(second).left, windowRect(first).left);
    EXPECT_EQ(windowRect(second).top, windowRect(first).top);
}

TEST_F(LegendWizardTest, WithoutPresentationsNothingIsShown)
{
    ScriptedPages pages;
    EXPECT_EQ(run(0, pages), 0u);
    EXPECT_EQ(pages.shown, "") << "the wizard ends instead of showing an empty page for ever";
    EXPECT_EQ(ReDefLegend(window), 1) << "no presentation at all: done";
}

// A legend whose presentation is gone (pasted alone, a damaged file) opens
// the wizard at the presentation page.
TEST_F(LegendWizardTest, OrphanLegendStartsAtThePresentationPage)
{
    const OBJHANDLE d = listed(PRES_RANGES, "A");
    const OBJHANDLE orphan = legendFor(0, 50, 50);
    ScriptedPages pages;
    pages.script = {{'P', WIZ_NEXT, d}, {'L', WIZ_FINISH}};
    const OBJHANDLE l = run(orphan, pages);
    EXPECT_EQ(pages.shown, "PL");
    EXPECT_NE(l, 0u);
    EXPECT_EQ(GetPresFromLegend(kernel, l), d);
    EXPECT_EQ(windowRect(l).left, windowRect(orphan).left) << "made where the orphan is";
}

// A legend the user deleted (kept hidden for its undo) is not edited by a
// wizard started with it: the wizard starts at the presentation page as
// for no legend, and the deletion undone gives the legend back as it was,
// which the wizard then edits.
TEST_F(LegendWizardTest, ADeletedLegendIsNotEdited)
{
    const OBJHANDLE d = listed(PRES_RANGES, "A");
    const OBJHANDLE l = legendFor(d, 50, 50);
    const LegendRecord before = record(l);
    ASSERT_TRUE(Undo_DeleteOBJect(kernel, l));
    Undo_SetNewStep(window, kernel, 1);
    ASSERT_FALSE(IsOBJectInDocument(kernel, l));
    ScriptedPages pages;
    pages.script = {{'P', WIZ_CANCEL}};
    EXPECT_EQ(run(l, pages), 0u);
    EXPECT_EQ(pages.shown, "P");
    EXPECT_TRUE(pages.legends.empty());

    ASSERT_EQ(Undo_Undo(kernel), 1);
    const LegendRecord back = record(l);
    EXPECT_EQ(std::memcmp(&back, &before, sizeof back), 0) << "the legend as it was deleted";
    ScriptedPages again;
    again.script = {{'L', WIZ_FINISH, 0, 0, [&](OBJHANDLE h) {
                         LegendRecord r = record(h);
                         LegendTitleSet(r, "Edited");
                         ASSERT_TRUE(LegendWrite(kernel, h, r));
                     }}};
    EXPECT_EQ(run(l, again), l);
    EXPECT_EQ(LegendTitle(record(l)), "Edited") << "edited once it is back";
}

TEST_F(LegendWizardTest, StoredFontsBecomeTheNextDefaults)
{
    const OBJHANDLE d = listed(PRES_RANGES, "A");
    ScriptedPages pages;
    pages.script = {{'P', WIZ_NEXT, d}, {'L', WIZ_FINISH, 0, 0, [&](OBJHANDLE l) {
                                             LegendPageModel m(window, l);
                                             LOGFONTA f{};
                                             f.lfHeight = 17;
                                             f.lfWeight = FW_BOLD;
                                             f.lfItalic = 255;
                                             std::strcpy(f.lfFaceName, "Liberation Mono");
                                             m.SetFont(f, RGB(1, 2, 3));
                                             m.Click(90, 100);
                                             f.lfHeight = 9;
                                             f.lfItalic = 0;
                                             m.SetFont(f, RGB(4, 5, 6));
                                         }}};
    run(0, pages);
    const OBJHANDLE next = CreateOBJect(kernel, CLASS_LEGEND);
    DefaultLegend(window, next, listed(PRES_RANGES, "B"), mapAt(10, 10));
    const LegendRecord r = record(next);
    EXPECT_STREQ(r.titleFont.lfFaceName, "Liberation Mono");
    EXPECT_EQ(r.titleFont.lfHeight, 17);
    EXPECT_EQ(r.titleFont.lfWeight, FW_BOLD);
    EXPECT_EQ(r.titleFont.lfItalic, 255);
    EXPECT_EQ(r.titleColour, RGB(1, 2, 3));
    EXPECT_EQ(r.itemFont.lfHeight, 9);
    EXPECT_EQ(r.itemFont.lfItalic, 0);
    EXPECT_EQ(r.itemColour, RGB(4, 5, 6));
}

// The fonts a run leaves become the next start's defaults: a settings file
// that cannot keep them is told once, and the legend stands all the same.
TEST_F(LegendWizardTest, FontsTheSettingsFileCannotKeepAreTold)
{
    std::vector<MessageBoxRequest> told;
    const MessageBoxHook previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        told.push_back(r);
        return IDOK;
    });
    const QString file = QString::fromLocal8Bit(qgetenv("MAP_REGISTRY_DIR")) + "/HKEY_CURRENT_USER.reg";
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    const OBJHANDLE d = listed(PRES_RANGES, "A");
    const auto finishWithFontSize = [&](int32_t height) {
        ScriptedPages pages;
        pages.script = {{'P', WIZ_NEXT, d}, {'L', WIZ_FINISH, 0, 0, [&](OBJHANDLE l) {
                                                 LegendPageModel m(window, l);
                                                 LOGFONTA f{};
                                                 f.lfHeight = height;
                                                 std::strcpy(f.lfFaceName, "Liberation Sans");
                                                 m.SetFont(f, RGB(1, 2, 3));
                                             }}};
        return run(0, pages);
    };
    EXPECT_NE(finishWithFontSize(17), 0u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, kSettingsNotKept);
    EXPECT_EQ(told[0].caption, "Legend Wizard");
    ASSERT_TRUE(QDir(file).removeRecursively());
    told.clear();
    EXPECT_NE(finishWithFontSize(19), 0u);
    EXPECT_TRUE(told.empty());
    SetMessageBoxHook(previous);
}

TEST_F(LegendWizardTest, LegendPageModel)
{
    const OBJHANDLE ranges = listed(PRES_RANGES, "R");
    const OBJHANDLE texts = listed(PRES_TEXT, "T");
    const OBJHANDLE dots = listed(PRES_DOTS, "D");
    const OBJHANDLE rangesLegend = legendFor(ranges, 10, 10);
    LegendPageModel m(window, rangesLegend);
    EXPECT_EQ(m.Caption(), "Legend Wizard - Ranges");
    EXPECT_EQ(m.HelpTopic(), 302);
    EXPECT_STREQ(m.CheckBox(0).text, "Include Ranges");
    EXPECT_TRUE(m.CheckBox(0).checked);
    EXPECT_STREQ(m.CheckBox(2).text, "Continuous");
    m.SetChecks(false, true, true);
    EXPECT_EQ(m.Record().options, LEGEND_INCLUDE_TEXT | LEGEND_CONTINUOUS);
    // The page opened again shows every option as stored, so that Finish
    // (which takes all three boxes) keeps them.
    const LegendPageModel again(window, rangesLegend);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again.CheckBox(i).checked, i > 0) << i;
    // Clicks: the key below the top quarter, else the title.
    struct Click {
        int y;
        LegendPageModel::Part part;
        bool changed;
    };
    for (const Click &c : {Click{10, LegendPageModel::TITLE, false}, Click{26, LegendPageModel::KEY, true},
                           Click{99, LegendPageModel::KEY, false}, Click{25, LegendPageModel::TITLE, true}}) {
        EXPECT_EQ(m.Click(c.y, 100), c.changed) << c.y;
        EXPECT_EQ(m.Selected(), c.part) << c.y;
    }
    m.SetTitle(std::string(300, 'x'));
    EXPECT_EQ(m.Title().size(), kLegendTitleSize - 1) << "cut to the field";

    LegendPageModel t(window, legendFor(texts, 10, 10));
    EXPECT_FALSE(t.Click(90, 100)) << "text legends select the title";
    EXPECT_EQ(t.Selected(), LegendPageModel::TITLE);
    EXPECT_EQ(t.CheckBox(0).text, nullptr);
    EXPECT_EQ(t.HelpTopic(), 301);

    LegendPageModel p(window, legendFor(dots, 10, 10));
    EXPECT_STREQ(p.CheckBox(0).text, "Include Values");
    EXPECT_EQ(p.CheckBox(1).text, nullptr);
    EXPECT_EQ(p.Caption(), "Legend Wizard - Dot Density");

    // Font heights through the dialog: -(points x ppi / 72), and back.
    EXPECT_EQ(LegendPointsToDialog(12, 96), -16);
    EXPECT_EQ(LegendDialogToPoints(-16, 96), 12);
    EXPECT_EQ(LegendDialogToPoints(-15, 96), 11);
    EXPECT_EQ(LegendDialogToPoints(-16, 0), 0);

    // The height the dialog was given, back unchanged, keeps the size at
    // every resolution; another height is read back.
    for (const int ppi : {72, 96, 110, 120, 125, 144, 150, 168, 192, 220, 300}) {
        for (int32_t points = 1; points <= 96; ++points)
            EXPECT_EQ(LegendDialogToPoints(LegendPointsToDialog(points, ppi), ppi, points), points)
                << ppi << " ppi, " << points << " pt";
        EXPECT_EQ(LegendDialogToPoints(-ppi / 3, ppi, 11), LegendDialogToPoints(-ppi / 3, ppi)) << ppi;
    }
    EXPECT_EQ(LegendDialogToPoints(LegendPointsToDialog(11, 110), 110), 10) << "the bare round trip shrinks";
}

// The preview: the title in its quarter, the key below in the classes'
// colours, the selected part framed.
// The legend page asks for its kind's help from its Help button and from
// F1 in its title field.
TEST_F(LegendWizardTest, TheLegendPageAsksItsHelpFromTheButtonAndF1)
{
    const struct {
        uint16_t type;
        LPARAM topic;
    } kinds[] = {{PRES_RANGES, 302}, {PRES_TEXT, 301}};
    for (const auto &k : kinds) {
        const OBJHANDLE l = legendFor(listed(k.type, "L"), 10, 10);
        const std::vector<LPARAM> topics = HelpTopicsAsked(
            window, kLegendHelp, kLegendTitleEdit, [&] { EXPECT_EQ(LegendPageRun(window, l), WIZ_CANCEL); });
        EXPECT_EQ(topics, (std::vector<LPARAM>{k.topic, k.topic}));
    }
}

// The title field takes no more than the legend keeps (127 characters and
// the terminator): what the field shows is the legend's title.
TEST_F(LegendWizardTest, TheTitleFieldTakesWhatIsKept)
{
    const OBJHANDLE l = legendFor(listed(PRES_RANGES, "L"), 10, 10);
    QString shown;
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
        auto *title = DialogItemAs<QLineEdit>(&dialog, kLegendTitleEdit);
        EXPECT_NE(title, nullptr);
        if (!title)
            return WIZ_CANCEL;
        title->setText(QString(140, QLatin1Char('t')));
        shown = title->text();
        DialogItemAs<QPushButton>(&dialog, WIZ_FINISH)->click();
        return dialog.result();
    });
    EXPECT_EQ(LegendPageRun(window, l), WIZ_FINISH);
    SetModalDialogHook(previous);
    EXPECT_EQ(shown.size(), 127);
    LegendRecord r;
    ASSERT_TRUE(LegendRead(kernel, l, &r));
    EXPECT_EQ(QString::fromLatin1(LegendTitle(r).c_str()), shown);
}

// The presentation page and the pie legend type page ask for their own
// help, from the Help button and from F1 wherever the focus is.
TEST_F(LegendWizardTest, TheChoosingPagesAskTheirHelpFromTheButtonAndF1)
{
    listed(PRES_PIE, "Shares");
    const struct {
        const char *what;
        int field;
        LPARAM topic;
        std::function<void()> open;
    } pages[] = {
        {"presentation page", kLegendPresTree, kLegendPresTemplate,
         [&] {
             OBJHANDLE chosen = 0;
             EXPECT_EQ(LegendPresPageRun(window, 0, &chosen), WIZ_CANCEL);
         }},
        {"pie legend type page", kLegendPieButton + 1, kLegendPieTemplate,
         [&] {
             int type = 1;
             EXPECT_EQ(LegendPiePageRun(window, &type), WIZ_CANCEL);
         }},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(HelpTopicsAsked(window, 1072, p.field, p.open), (std::vector<LPARAM>{p.topic, p.topic}));
    }
}

// Enter, from where each page puts the focus, presses the page's own OK:
// Next on the presentation page, Finish on the pie type and legend pages.
TEST_F(LegendWizardTest, EnterPressesEachPagesOwnOk)
{
    const OBJHANDLE pies = listed(PRES_PIE, "Pies");
    const OBJHANDLE l = legendFor(pies, 10, 10);
    const struct {
        int page, enterPresses;
        std::function<void()> open;
    } pages[] = {
        {kLegendPresTemplate, WIZ_NEXT,
         [&] {
             OBJHANDLE chosen = 0;
             LegendPresPageRun(window, pies, &chosen);
         }},
        {kLegendPieTemplate, WIZ_FINISH,
         [&] {
             int type = 1;
             LegendPiePageRun(window, &type);
         }},
        {kLegendTemplate, WIZ_FINISH, [&] { LegendPageRun(window, l); }},
    };
    for (const auto &p : pages) {
        int shown = 0, pressed = -1;
        QStringList cut, printing;
        const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int id) {
            shown = id;
            pressed = ItemEnterPresses(dialog);
            // No caption cut short, and none printing its ampersand.
            cut = CaptionsCutShort(dialog);
            printing = LabelsPrintingTheirAmpersand(dialog);
            return WIZ_CANCEL;
        });
        p.open();
        SetModalDialogHook(previous);
        EXPECT_EQ(shown, p.page);
        EXPECT_EQ(pressed, p.enterPresses) << p.page;
        EXPECT_TRUE(cut.isEmpty()) << p.page << ": " << cut.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(printing.isEmpty())
            << p.page << ": " << printing.join(QStringLiteral(", ")).toStdString();
    }
}

// The presentation page has the topics page's look at any size: the tree
// fills it down to 10 pixels above Help, Cancel and Next, which keep the
// Cancel button's size in a row 10 pixels from the left and bottom edges and
// 10 pixels apart; the page never gets smaller than the row needs.
TEST_F(LegendWizardTest, ThePresentationPageLaysOutLikeTheTopicsPage)
{
    listed(PRES_RANGES, "Classes");
    bool seen = false;
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int id) {
        EXPECT_EQ(id, kLegendPresTemplate);
        seen = true;
        auto *tree = DialogItemAs<QTreeWidget>(&dialog, kLegendPresTree);
        auto *help = DialogItemAs<QPushButton>(&dialog, 1072);
        auto *cancel = DialogItemAs<QPushButton>(&dialog, WIZ_CANCEL);
        auto *next = DialogItemAs<QPushButton>(&dialog, WIZ_NEXT);
        EXPECT_TRUE(tree && help && cancel && next);
        if (!tree || !help || !cancel || !next)
            return WIZ_CANCEL;
        const QSize button = cancel->sizeHint();
        EXPECT_GE(dialog.minimumWidth(), 3 * button.width() + 40);
        EXPECT_GE(dialog.minimumHeight(), button.height() + 50);
        dialog.show();
        for (const QSize size : {QSize(420, 330), QSize(700, 520)}) {
            dialog.resize(size);
            QApplication::processEvents();
            SCOPED_TRACE(size.width());
            const QSize now = dialog.size();
            int left = 10;
            for (QPushButton *b : {help, cancel, next}) {
                EXPECT_EQ(b->geometry(), QRect(QPoint(left, now.height() - 10 - button.height()), button));
                left += button.width() + 10;
            }
            EXPECT_EQ(tree->geometry(), QRect(0, 0, now.width(), help->y() - 10));
        }
        // Tab runs over the tree, Next, Cancel and Help.
        const auto tabFrom = [](QWidget *w) {
            do
                w = w->nextInFocusChain();
            while ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isVisibleTo(w->window()));
            return w;
        };
        EXPECT_EQ(tabFrom(tree), next);
        EXPECT_EQ(tabFrom(next), cancel);
        EXPECT_EQ(tabFrom(cancel), help);
        EXPECT_EQ(tabFrom(help), tree);
        EXPECT_TRUE(next->isDefault());
        dialog.hide();
        return WIZ_CANCEL;
    });
    OBJHANDLE chosen = 0;
    EXPECT_EQ(LegendPresPageRun(window, 0, &chosen), WIZ_CANCEL);
    SetModalDialogHook(previous);
    EXPECT_TRUE(seen);
}

TEST_F(LegendWizardTest, PreviewShowsTitleAndKey)
{
    const OBJHANDLE d = ranges({interval(0, 1, RGB(220, 0, 0)), interval(1, 2, RGB(0, 0, 200))});
    LegendPageModel m(window, legendFor(d, 10, 10, 12, 10));
    constexpr int w = 240, h = 200;
    auto paint = [&] { return preview(m, w, h); };
    QImage image = paint();
    EXPECT_GT(count(image, qRgb(0, 0, 0), QRect(0, 2, w, h / 4 - 4)), 10) << "the title";
    EXPECT_GT(count(image, qRgb(220, 0, 0), QRect(0, h / 4, w, h / 2)), 10) << "the first class";
    EXPECT_GT(count(image, qRgb(0, 0, 200), QRect(0, h / 4, w, h / 2)), 10) << "the second class";
    EXPECT_EQ(count(image, qRgb(128, 128, 128), QRect(0, 0, w, h)), 0) << "all filled";
    const QImage titleSelected = image;
    m.Click(3 * h / 4, h);
    image = paint();
    EXPECT_NE(image.copy(0, 0, w, 4), titleSelected.copy(0, 0, w, 4)) << "the frame left the title";
}

// Fonts of any size a script may give the legend: the title is scaled into
// its part and drawn there (the sanitizer build stops on an overflow).
TEST_F(LegendWizardTest, PreviewScalesTitlesOfAnySize)
{
    const OBJHANDLE d = ranges({interval(0, 1, RGB(220, 0, 0)), interval(1, 2, RGB(0, 0, 200))});
    constexpr int w = 240, h = 200;
    for (const int points : {100, 100000000, INT32_MAX}) {
        LegendPageModel m(window, legendFor(d, 10, 10, points, points));
        const QImage image = preview(m, w, h);
        EXPECT_GT(count(image, qRgb(0, 0, 0), QRect(0, 2, w, h / 4 - 4)), 10) << points << ": the title";
        EXPECT_GT(count(image, qRgb(220, 0, 0), QRect(0, h / 4, w, h / 2)), 10)
            << points << ": the first class";
    }
}

// A title too tall for its part, accents and descenders included, is drawn
// inside the part: nothing of it reaches the rows between the title and the
// key, nor the frame's edge above.
TEST_F(LegendWizardTest, PreviewKeepsATallTitleInsideItsPart)
{
    const OBJHANDLE d = ranges({interval(0, 1, RGB(220, 0, 0)), interval(1, 2, RGB(0, 0, 200))});
    constexpr int w = 400, h = 200;
    for (const int points : {36, 40, 60, 1000}) {
        const OBJHANDLE l = legendFor(d, 10, 10, points, 10);
        LegendRecord r = record(l);
        LegendTitleSet(r, "\xC5gjpy|Q");
        ASSERT_TRUE(LegendWrite(kernel, l, r));
        LegendPageModel m(window, l);
        m.Click(3 * h / 4, h); // the key's frame, not the title's
        const QImage image = preview(m, w, h);
        EXPECT_GT(count(image, qRgb(0, 0, 0), QRect(0, 2, w, h / 4 - 4)), 10) << points << ": the title";
        // Every shade of the title's ink counts, its smoothed edges too.
        const QRgb ground = image.pixel(w - 1, h - 1);
        const auto inked = [&](const QRect &rows) {
            return int(rows.width()) * rows.height() - count(image, ground, rows);
        };
        EXPECT_EQ(inked(QRect(0, h / 4 - 2, w, 2)), 0) << points << ": below its part";
        EXPECT_EQ(inked(QRect(0, 0, w, 2)), 0) << points << ": above its part";
    }
}

// The preview labels the classes as the legend on the map does: with the
// map's decimal character.
TEST_F(LegendWizardTest, PreviewLabelsTheClassesWithTheMapsDecimalCharacter)
{
    const OBJHANDLE d = ranges({interval(0.5, 1.5, RGB(220, 0, 0)), interval(1.5, 2.5, RGB(0, 0, 200))});
    const OBJHANDLE l = legendFor(d, 10, 10, 12, 10);
    constexpr int w = 240, h = 200;
    const QRect labels(60, h / 4, w - 60, h / 2);
    const auto labelled = [&](char decimal) {
        rec.decimalChar = decimal;
        const LegendPageModel m(window, l);
        return preview(m, w, h).copy(labels);
    };
    const QImage points = labelled('.');
    EXPECT_GT(count(points, qRgb(0, 0, 0), QRect(QPoint(0, 0), labels.size())), 10) << "the labels";
    EXPECT_NE(labelled(','), points) << "the labels kept their points";
    rec.decimalChar = '.';
}

// Each dialog under the modal hook: the presentation page chooses by its
// tree, the type page by its buttons, the legend page's title and check
// boxes act on the legend.
TEST_F(LegendWizardTest, DialogsOpenAndClose)
{
    const OBJHANDLE d = listed(PRES_RANGES, "Classes");
    listed(PRES_PIE, "Pies");
    std::vector<int> templates;
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int id) {
        templates.push_back(id);
        switch (id) {
        case kLegendPresTemplate: {
            auto *tree = DialogItemAs<QTreeWidget>(&dialog, kLegendPresTree);
            EXPECT_NE(tree, nullptr);
            if (!tree)
                return WIZ_CANCEL;
            QTreeWidgetItem *root = tree->topLevelItem(0);
            EXPECT_EQ(root->text(0), QStringLiteral("Current Presentations"));
            EXPECT_EQ(root->childCount(), 2);
            tree->setCurrentItem(root);
            DialogItemAs<QPushButton>(&dialog, WIZ_NEXT)->click(); // the root is no choice
            EXPECT_TRUE(dialog.result() == 0);
            tree->setCurrentItem(root->child(0));
            DialogItemAs<QPushButton>(&dialog, WIZ_NEXT)->click();
            return dialog.result();
        }
        case kLegendTemplate: {
            auto *title = DialogItemAs<QLineEdit>(&dialog, kLegendTitleEdit);
            EXPECT_EQ(title->text(), QStringLiteral("Classes"));
            title->setText(QString::fromUtf8("Land use \u2013 2024")); // Windows-1252 0x96
            EXPECT_FALSE(DialogItem(&dialog, kLegendCheck2)->isHidden());
            DialogItemAs<QCheckBox>(&dialog, kLegendCheck3)->click();
            DialogItemAs<QPushButton>(&dialog, WIZ_FINISH)->click();
            return dialog.result();
        }
        default:
            ADD_FAILURE() << "template " << id;
            return WIZ_CANCEL;
        }
    });
    const OBJHANDLE l = LegendWizard(window, 0, nullptr);
    SetModalDialogHook(previous);
    EXPECT_EQ(templates, (std::vector<int>{kLegendPresTemplate, kLegendTemplate}));
    ASSERT_NE(l, 0u);
    EXPECT_EQ(GetPresFromLegend(kernel, l), d);
    EXPECT_EQ(LegendTitle(record(l)), "Land use \x96 2024");
    EXPECT_EQ(record(l).options, LEGEND_INCLUDE | LEGEND_CONTINUOUS);

    int type = 1;
    SetModalDialogHook([&](QDialog &dialog, int id) {
        EXPECT_EQ(id, kLegendPieTemplate);
        EXPECT_TRUE(DialogItemAs<QPushButton>(&dialog, kLegendPieButton + 1)->isChecked());
        DialogItemAs<QPushButton>(&dialog, kLegendPieButton + 3)->click();
        DialogItemAs<QPushButton>(&dialog, WIZ_FINISH)->click();
        return dialog.result();
    });
    EXPECT_EQ(LegendPiePageRun(window, &type), WIZ_FINISH);
    EXPECT_EQ(type, 3);
    SetModalDialogHook(previous);

    // ReDefLegend: the first selected legend; none selected gives 0.
    EXPECT_EQ(ReDefLegend(window), 0);
    AddToSelectionWithoutRemoving(kernel, GetRootOBJect(window, CLASS_SELLIST), l);
    templates.clear();
    SetModalDialogHook([&](QDialog &, int id) {
        templates.push_back(id);
        return WIZ_CANCEL;
    });
    EXPECT_EQ(ReDefLegend(window), 1);
    SetModalDialogHook(previous);
    EXPECT_EQ(templates, std::vector<int>{kLegendTemplate});
}

} // namespace

namespace {

// The stored "Wizard rectangle" as (left, top, right, bottom), or nothing.
std::optional<std::array<int32_t, 4>> storedWizardRect()
{
    std::array<int32_t, 4> v{};
    if (!m_RegValueGet("Presentations", kWizardRectValue, v.data(), DWORD(sizeof v), 1))
        return std::nullopt;
    return v;
}

} // namespace

// The preview of a pie legend: the pie of radius h / 5 centred in the
// preview, its sectors in the columns' colours.
TEST_F(LegendWizardTest, PreviewCentresThePie)
{
    const OBJHANDLE d = MakePie(kernel);
    LegendPageModel m(window, legendFor(d, 10, 10, 12, 10, uint16_t(8 * LEGEND_PIE_SECTORS)));
    constexpr int w = 240, h = 200;
    const QImage image = preview(m, w, h);
    QRect sectors;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            if (p == (qRgb(230, 120, 0) & 0xFFFFFF) || p == (qRgb(0, 150, 60) & 0xFFFFFF) ||
                p == (qRgb(90, 0, 160) & 0xFFFFFF))
                sectors |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(sectors.isEmpty());
    EXPECT_NEAR(sectors.center().x(), w / 2, 2);
    EXPECT_NEAR(sectors.center().y(), h / 2, 2);
    EXPECT_NEAR(sectors.height() / 2.0, h / 5, 2);
}

// The preview shows a pie's elements by its legend type as the map does:
// the names on the rim with type 0, and with types 1 and 3 a line from the
// top of the large circle out to the right, with its value above it.
TEST_F(LegendWizardTest, PreviewShowsThePiesNamesAndValueLinesByType)
{
    const OBJHANDLE d = MakePie(kernel);
    constexpr int w = 240, h = 200;
    const auto unlike = [](const QImage &image, QRgb background, const QRect &area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
        return n;
    };
    const auto shown = [&](int type) {
        const LegendPageModel m(window, legendFor(d, 10, 10, 12, 10, uint16_t(8 * type)));
        return preview(m, w, h);
    };
    const QImage sectors = shown(LEGEND_PIE_SECTORS);
    EXPECT_NE(shown(LEGEND_PIE_NAMES), sectors) << "no names on the rim";
    // The line at the top of the large circle, right of the circle.
    const int big = h / 5, cx = w / 2, top = h / 2 - big;
    const QRect line(cx + big + 3, top - 1, big / 2 - 6, 3);
    for (int type : {LEGEND_PIE_CIRCLES, LEGEND_PIE_MINMAX}) {
        const QImage image = shown(type);
        EXPECT_GE(count(image, qRgb(0, 0, 0), line), line.width()) << "type " << type << ": no value line";
        // Below the title's part, above the line, left of its end: the
        // value's pixels (smoothed, in the pie's text colour) are all that
        // is not the window's colour there.
        const QRect value(cx + big / 2, h / 4 + 2, big, top - 3 - (h / 4 + 2));
        EXPECT_GT(unlike(image, sectors.pixel(value.topLeft()), value), 5)
            << "type " << type << ": no value above the line";
        EXPECT_EQ(unlike(sectors, sectors.pixel(value.topLeft()), value), 0) << "a value with sectors only";
    }
    EXPECT_EQ(count(sectors, qRgb(0, 0, 0), line), 0) << "a line with sectors only";
}

// The pie legend type page: each type's picture on a framed button, the
// selected one sunken; a type becomes the selected one when its button gets
// the focus, and Next takes it.
TEST_F(LegendWizardTest, PieTypesArePicturesSelectedByTheFocus)
{
    const std::vector<QImage> pictures = StackedPictures(kLegendPiePictures, 4);
    ASSERT_EQ(pictures.size(), 4u);
    for (const QImage &p : pictures) {
        EXPECT_EQ(p.size(), pictures[0].size());
        std::set<QRgb> colours;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                colours.insert(p.pixel(x, y));
        EXPECT_GE(colours.size(), 2u) << "a picture is drawn";
    }
    EXPECT_NE(pictures[0], pictures[2]);

    const auto colourOf = [](int index) {
        const COLORREF c = GetSysColor(index);
        return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    int type = 2;
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int id) {
        EXPECT_EQ(id, kLegendPieTemplate);
        std::array<QImage, 4> looks;
        for (int t = 0; t < 4; ++t) {
            auto *b = DialogItemAs<QPushButton>(&dialog, kLegendPieButton + t);
            EXPECT_EQ(b->isChecked(), t == 2) << t;
            b->resize(b->minimumSize());
            looks[size_t(t)] = b->grab().toImage();
        }
        // Sunken: the top left edge in the shadow colour; raised: in the
        // highlight colour. The picture stands in the middle.
        EXPECT_EQ(looks[2].pixel(0, 0) & 0xFFFFFF, colourOf(COLOR_BTNSHADOW) & 0xFFFFFF);
        EXPECT_EQ(looks[1].pixel(0, 0) & 0xFFFFFF, colourOf(COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
        const QImage middle = looks[2].copy((looks[2].width() - pictures[2].width()) / 2,
                                            (looks[2].height() - pictures[2].height()) / 2,
                                            pictures[2].width(), pictures[2].height());
        EXPECT_EQ(middle.convertToFormat(QImage::Format_RGB32),
                  pictures[2].convertToFormat(QImage::Format_RGB32));

        QFocusEvent focusIn(QEvent::FocusIn);
        QCoreApplication::sendEvent(DialogItem(&dialog, kLegendPieButton + 0), &focusIn);
        EXPECT_TRUE(DialogItemAs<QPushButton>(&dialog, kLegendPieButton + 0)->isChecked());
        EXPECT_FALSE(DialogItemAs<QPushButton>(&dialog, kLegendPieButton + 2)->isChecked());
        DialogItemAs<QPushButton>(&dialog, WIZ_NEXT)->click();
        return dialog.result();
    });
    EXPECT_EQ(LegendPiePageRun(window, &type), WIZ_NEXT);
    SetModalDialogHook(previous);
    EXPECT_EQ(type, 0);

    // Enter on a type's button is the page's OK, Finish, with that type.
    SetModalDialogHook([](QDialog &dialog, int) {
        dialog.show();
        auto *circles = DialogItemAs<QPushButton>(&dialog, kLegendPieButton + 1);
        EXPECT_NE(circles, nullptr);
        if (!circles)
            return WIZ_CANCEL;
        circles->click();
        QTest::keyClick(circles, Qt::Key_Return);
        const int result = dialog.result();
        dialog.hide();
        return result;
    });
    EXPECT_EQ(LegendPiePageRun(window, &type), WIZ_FINISH);
    SetModalDialogHook(previous);
    EXPECT_EQ(type, 1);
}

// The presentation page stores its rectangle when it closes, by Next or by
// Cancel, once it was shown; the next opening is placed at its corner. A
// page closed without showing keeps what was stored.
TEST_F(LegendWizardTest, ThePresentationPageKeepsItsRectangle)
{
    listed(PRES_RANGES, "Classes");
    struct Case {
        const char *what;
        bool show;
        QRect moved; // where the user puts the page
        int button;
        std::array<int32_t, 4> stored;
    };
    const Case cases[] = {
        {"moved and resized, Next", true, QRect(60, 70, 420, 330), WIZ_NEXT, {60, 70, 480, 400}},
        {"moved again, Cancel", true, QRect(25, 35, 300, 260), WIZ_CANCEL, {25, 35, 325, 295}},
        {"never shown", false, QRect(200, 210, 300, 260), WIZ_CANCEL, {25, 35, 325, 295}},
    };
    std::optional<QPoint> expectedCorner;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool pageSeen = false;
        const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int id) {
            if (id != kLegendPresTemplate) {
                dialog.done(WIZ_CANCEL);
                return WIZ_CANCEL;
            }
            pageSeen = true;
            if (expectedCorner) {
                EXPECT_EQ(dialog.pos(), *expectedCorner) << "placed at the stored corner";
            }
            if (c.show)
                dialog.show();
            dialog.setGeometry(c.moved);
            if (c.button == WIZ_NEXT) {
                auto *tree = DialogItemAs<QTreeWidget>(&dialog, kLegendPresTree);
                EXPECT_NE(tree, nullptr);
                if (tree)
                    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
            }
            DialogItemAs<QPushButton>(&dialog, c.button)->click();
            EXPECT_FALSE(dialog.isVisible()) << "the page closed";
            return dialog.result();
        });
        LegendWizard(window, 0, nullptr);
        SetModalDialogHook(previous);
        EXPECT_TRUE(pageSeen);
        const auto stored = storedWizardRect();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(*stored, c.stored);
        expectedCorner = QPoint(c.stored[0], c.stored[1]);
    }
    // The presentation wizard's own pages open at the same place.
    RECT r;
    ASSERT_TRUE(WizardRectGet(&r));
    EXPECT_EQ(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)), QRect(25, 35, 300, 260));
    QDialog page;
    EXPECT_EQ(WizardWindowPlace(&page), 1);
    EXPECT_EQ(page.pos(), QPoint(25, 35));
}
