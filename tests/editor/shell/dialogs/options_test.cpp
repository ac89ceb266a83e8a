#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/dialogs/options.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/reg_link.h"
#include "tests/editor/shell/map/map_fixture.h"
#include "tests/editor/shell/support/message_hook.h"
#include "tests/support/combo_entry.h"
#include "tests/support/dialog_focus_support.h"
#include "tests/support/enter_button.h"
#include "tests/support/saved_map_difference.h"

#include "platform/wait_cursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

TfrmButtons &Catalogue()
{
    static TfrmButtons *form = new TfrmButtons();
    return *form;
}

} // namespace

class OptionsTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        if (IsSkipped())
            return;
        Global().SettingsKey().DeleteValue("Options");
        model = std::make_unique<TOptionsModel>(Catalogue(), map.get());
    }
    void TearDown() override
    {
        model.reset();
        MapTest::TearDown();
    }
    std::unique_ptr<TOptionsModel> model;
};

TEST_P(OptionsTest, GeneralBitsAndTheirDependentBoxes)
{
    model->Current = opGeneral;
    model->Activate();
    // The default 10: bits 1 and 3.
    EXPECT_TRUE(model->BoxOf(1)->Checked);
    EXPECT_TRUE(model->BoxOf(3)->Checked);
    EXPECT_FALSE(model->BoxOf(10)->Visible) << "shown only while bit 2 is ticked";
    for (auto &b : model->Boxes)
        b.Checked = b.Bit == 2 || b.Bit == 10;
    model->ValueChanged();
    EXPECT_TRUE(model->BoxOf(10)->Visible);
    EXPECT_EQ(model->BoxOf(10)->Left, 24);
    EXPECT_EQ(model->BoxOf(2)->Left, 12);
    EXPECT_EQ(model->BoxOf(10)->Top, model->BoxOf(2)->Top + 20);
    EXPECT_TRUE(model->Dirty);
    ASSERT_TRUE(model->Apply());
    EXPECT_EQ(Global().SettingsKey().GetInteger("Options", 0), 1028);
    EXPECT_FALSE(model->Dirty);
    // Unticking bit 2 hides the dependent box; its tick is still written.
    model->BoxOf(2)->Checked = false;
    model->ValueChanged();
    EXPECT_FALSE(model->BoxOf(10)->Visible);
    ASSERT_TRUE(model->Apply());
    EXPECT_EQ(Global().SettingsKey().GetInteger("Options", 0), 1024);
}

TEST_P(OptionsTest, GeneralPageKeepsTheBitsItHasNoBoxFor)
{
    // Bits 8 and 9 are the mobile GIS tool's desktop mode and folder choice.
    Global().SetOption(kOptionMobileDesktopLow, true);
    Global().SetOption(kOptionMobileDesktopHigh, true);
    model->Current = opGeneral;
    model->Activate();
    for (auto &b : model->Boxes)
        b.Checked = b.Bit == 4;
    model->ValueChanged();
    ASSERT_TRUE(model->Apply());
    EXPECT_EQ(Global().SettingsKey().GetInteger("Options", 0), (1 << 4) | (1 << 8) | (1 << 9));
    EXPECT_TRUE(Global().GetOption(kOptionMobileDesktopLow));
    EXPECT_FALSE(Global().GetOption(kOptionShowGridReference));
}

TEST_P(OptionsTest, PageSetupReadsAndWritesThePage)
{
    // The test sets all it reads, whatever page an earlier test left:
    // margins of four different sizes among them, so that a margin that
    // lands on another side shows.
    const IKrtPage page = map->GetPage();
    page.PutIsPortrait(true);
    page.PutMarginTop(150);
    page.PutMarginBottom(200);
    page.PutMarginLeft(250);
    page.PutMarginRight(300);
    page.PutScale(1254);
    map->SetPage(page);
    model->Current = opPageSetup;
    model->Activate();
    EXPECT_EQ(model->Page.Top, "1.50");
    EXPECT_EQ(model->Page.Scale, "1250");
    ASSERT_GE(model->Page.Paper, 0);
    const auto centre = map->PageCentre();
    model->Page.Top = "1.234";
    model->Page.Scale = "2500";
    const bool portrait = model->Page.Portrait;
    model->Page.Portrait = !portrait;
    model->ValueChanged();
    ASSERT_TRUE(model->Apply());
    EXPECT_EQ(map->GetPage().IsPortrait(), !portrait);
    // 1.234 cm is 123 tenths of a millimetre; the control keeps margins to
    // its own step.
    // The typed margin stays on its side when the sheet is turned with it,
    // and so do the others.
    const int32_t top = map->GetPage().MarginTop();
    if (IsFake())
        EXPECT_EQ(top, 123);
    else
        EXPECT_NEAR(top, 123, 6);
    EXPECT_NEAR(map->GetPage().MarginBottom(), 200, IsFake() ? 0 : 6);
    EXPECT_NEAR(map->GetPage().MarginLeft(), 250, IsFake() ? 0 : 6);
    EXPECT_NEAR(map->GetPage().MarginRight(), 300, IsFake() ? 0 : 6);
    EXPECT_EQ(map->GetPage().Scale(), 2500);
    const auto now = map->PageCentre();
    EXPECT_NEAR(now.first, centre.first, 1);
    EXPECT_NEAR(now.second, centre.second, 1);

    // Bad numbers: the error box, and the page as it was.
    const struct {
        const char *top, *scale, *error;
    } bad[] = {{"x", "2500", "Page Margin values contain an invalid number."},
               {"1", "abc", "Page Scale value is not a valid number."},
               {"1", "0", "Page Scale value is not a valid number."}};
    for (const auto &b : bad) {
        model->Activate();
        model->Page.Top = b.top;
        model->Page.Scale = b.scale;
        model->ValueChanged();
        MessageRecorder box;
        EXPECT_FALSE(model->Apply());
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_EQ(box.texts[0], b.error);
        EXPECT_EQ(map->GetPage().MarginTop(), top);
        EXPECT_EQ(map->GetPage().Scale(), 2500);
    }
}

// A page kept centred through a change of its size near the plane's edge:
// the origin that keeps the centre would lie past the edge, and the page
// goes as far towards it as the plane allows instead of wrapping round to
// the other side of the plane.
TEST_P(OptionsTest, PageGrownAtThePlanesEdgeStaysOnThePlane)
{
    struct Case {
        const char *edge;
        int32_t originX, originY;
    };
    const Case cases[] = {
        {"low x and y", INT32_MIN + 1000, INT32_MIN + 1000},
        {"low x", INT32_MIN + 1000, 0},
        {"low y", 0, INT32_MIN + 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edge);
        const IKrtPage page = map->GetPage();
        page.PutScale(1250);
        page.PutOriginX(c.originX);
        page.PutOriginY(c.originY);
        map->SetPage(page);
        const IKrtPage before = map->GetPage();
        ASSERT_EQ(before.OriginX(), c.originX);
        ASSERT_EQ(before.OriginY(), c.originY);
        const auto centre = map->PageCentre();
        model->Current = opPageSetup;
        model->Activate();
        model->Page.Scale = "50000";
        model->Page.ScaleEdited = true;
        model->ValueChanged();
        MessageRecorder box;
        ASSERT_TRUE(model->Apply());
        EXPECT_TRUE(box.texts.empty());
        const IKrtPage after = map->GetPage();
        EXPECT_EQ(after.Scale(), 50000);
        const int64_t left = after.OriginX(), bottom = after.OriginY();
        const int64_t right = left + after.Width(), top = bottom + after.Height();
        EXPECT_GE(std::min(left, bottom), int64_t(INT32_MIN));
        EXPECT_LE(std::max(right, top), int64_t(INT32_MAX));
        // Along an axis away from the edge the centre stays; at the edge
        // the page lies against it.
        const auto now = map->PageCentre();
        if (c.originX == 0)
            EXPECT_NEAR(now.first, centre.first, 1);
        else
            EXPECT_EQ(left, int64_t(INT32_MIN));
        if (c.originY == 0)
            EXPECT_NEAR(now.second, centre.second, 1);
        else
            EXPECT_EQ(bottom, int64_t(INT32_MIN));
    }
}

TEST_P(OptionsTest, PageSetupMarksTheMapModifiedOnlyWhenThePageChanges)
{
    // The page is saved with the map: a change applied here is a change to
    // save, and closing must ask; an apply that leaves the page as it was
    // (a margin retyped as it stood, a refused value) is none.
    const struct {
        const char *what;
        const char *top, *scale;
        bool portraitFlipped;
        bool applied, modified;
    } cases[] = {
        {"a margin changed", "2.75", nullptr, false, true, true},
        {"the scale changed", nullptr, "5000", false, true, true},
        {"the orientation turned", nullptr, nullptr, true, true, true},
        {"a margin retyped as it stood", "1.5", nullptr, false, true, false},
        {"a refused margin", "x", nullptr, false, false, false},
        {"a refused scale", nullptr, "0", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same page, whatever the case or test
        // before left.
        const IKrtPage page = map->GetPage();
        page.PutIsPortrait(true);
        page.PutMarginTop(150);
        page.PutMarginBottom(200);
        page.PutMarginLeft(250);
        page.PutMarginRight(300);
        page.PutScale(2500);
        map->SetPage(page);
        map->SetModified(false);
        model->Current = opPageSetup;
        model->Activate();
        if (c.top)
            model->Page.Top = c.top;
        if (c.scale) {
            model->Page.Scale = c.scale;
            model->Page.ScaleEdited = true;
        }
        if (c.portraitFlipped)
            model->Page.Portrait = !model->Page.Portrait;
        model->ValueChanged();
        MessageRecorder box;
        EXPECT_EQ(model->Apply(), c.applied);
        EXPECT_EQ(map->IsModified(), c.modified);
    }
}

// A new scale applied is one step of the page ("Fit to Page"): Undo gives
// back the page as it was saved before and Redo the one after. The control
// keeps the paper, the margins and the orientation outside its history: an
// apply that changes those, or leaves the page as it was, leaves no step
// that an Undo would find empty.
TEST_P(OptionsTest, AnAppliedPageSetupIsOneUndoStep)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no history";
    QTemporaryDir dir;
    int saves = 0;
    const auto saved = [&] {
        const QString file = dir.filePath(QString::number(++saves) + ".mpd");
        EXPECT_TRUE(map->Save(file.toStdString()));
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto steps = [this] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    const struct {
        const char *what;
        const char *top, *scale;
        bool portraitFlipped;
        bool stepped;
    } cases[] = {
        {"the scale changed", nullptr, "5000", false, true},
        {"a margin changed", "2.75", nullptr, false, false},
        {"the orientation turned", nullptr, nullptr, true, false},
        {"a margin retyped as it stood", "1.5", nullptr, false, false},
        {"a refused scale", nullptr, "0", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const IKrtPage page = map->GetPage();
        page.PutIsPortrait(true);
        page.PutMarginTop(150);
        page.PutScale(2500);
        map->SetPage(page);
        const QByteArray before = saved();
        const int32_t stepsBefore = steps();
        model->Current = opPageSetup;
        model->Activate();
        if (c.top)
            model->Page.Top = c.top;
        if (c.scale) {
            model->Page.Scale = c.scale;
            model->Page.ScaleEdited = true;
        }
        if (c.portraitFlipped)
            model->Page.Portrait = !model->Page.Portrait;
        model->ValueChanged();
        MessageRecorder box;
        model->Apply();
        if (!c.stepped) {
            EXPECT_EQ(steps(), stepsBefore);
            continue;
        }
        EXPECT_EQ(steps(), stepsBefore + 1);
        EXPECT_EQ(map->NextUndoCode, 280);
        const QByteArray after = saved();
        ASSERT_NE(SavedMapDifference(after, before), "") << "the page changed";
        map->RunCommand(459);
        EXPECT_EQ(SavedMapDifference(saved(), before), "") << "Undo gives the page back";
        map->RunCommand(461);
        EXPECT_EQ(SavedMapDifference(saved(), after), "") << "Redo sets it again";
    }
}

TEST_P(OptionsTest, PageSetupLoadsAndAppliesUnderTheWaitCursor)
{
    // Loading lets pending events run: a call posted before it sees the
    // cursor the load shows.
    std::vector<bool> duringLoad;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { duringLoad.push_back(WaitCursor::Showing()); },
        Qt::QueuedConnection);
    model->Current = opPageSetup;
    model->Activate();
    ASSERT_EQ(duringLoad.size(), 1u) << "the load lets pending events run";
    EXPECT_TRUE(duringLoad[0]);
    EXPECT_FALSE(WaitCursor::Showing());

    // The error box of a refused apply comes while the apply runs.
    model->Page.Scale = "abc";
    model->ValueChanged();
    std::vector<bool> duringApply;
    const MessageBoxHook old = SetMessageBoxHook([&](const MessageBoxRequest &) {
        duringApply.push_back(WaitCursor::Showing());
        return IDOK;
    });
    EXPECT_FALSE(model->Apply());
    SetMessageBoxHook(old);
    ASSERT_EQ(duringApply.size(), 1u);
    EXPECT_TRUE(duringApply[0]);
    EXPECT_FALSE(WaitCursor::Showing());
}

TEST_P(OptionsTest, TheSixCustomPapers)
{
    model->Current = opPageSetup;
    model->Activate();
    int custom = -1;
    for (size_t i = 0; i < model->Page.Papers.size(); ++i)
        if (model->Page.Papers[i].find("Custom") != std::string::npos)
            custom = int(i);
    if (custom < 0)
        GTEST_SKIP() << "the control offers no custom paper";
    const struct {
        int index;
        int32_t x, y;
    } sizes[] = {{0, 2100, 2970}, {1, 2970, 4200},  {2, 4200, 5940},
                 {3, 5940, 8410}, {4, 8410, 11890}, {5, 10000, 14000}};
    for (const auto &s : sizes) {
        model->Activate();
        model->Page.Paper = custom;
        model->ValueChanged();
        EXPECT_TRUE(model->Page.CustomEnabled);
        model->Page.Custom = s.index;
        ASSERT_TRUE(model->Apply());
        const IKrtPaper paper = map->GetPage().Paper();
        EXPECT_EQ(paper.SizeX(), s.x) << kCustomPaperSizes[size_t(s.index)];
        EXPECT_EQ(paper.SizeY(), s.y) << kCustomPaperSizes[size_t(s.index)];
    }
}

TEST_P(OptionsTest, FieldsLeftAsShownKeepThePageAsItWas)
{
    // A page with a custom paper and a scale off the 10s: a change of one
    // margin changes that margin only.
    int32_t customPaper = -1;
    {
        const IKrtPapers papers = map->GetPage().Papers();
        for (int32_t i = 0; i < papers.Count() && customPaper < 0; ++i)
            if (papers.Item(i).Name().find("Custom") != std::string::npos)
                customPaper = i;
    }
    const struct {
        const char *what;
        bool customPaper;
        int32_t sizeX, sizeY; // of the custom paper
        double scale;
        const char *shownScale;
    } cases[] = {{"a custom paper of a listed size", true, 10000, 14000, 1254, "1250"},
                 {"a custom paper of a size not listed", true, 5000, 7000, 2495, "2500"},
                 {"a standard paper", false, 0, 0, 1256, "1260"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.customPaper && customPaper < 0)
            continue; // the control offers no custom paper
        const IKrtPage page = map->GetPage();
        if (c.customPaper) {
            const IKrtPaper paper = page.Papers().Item(customPaper);
            paper.PutSizeX(c.sizeX);
            paper.PutSizeY(c.sizeY);
            page.PutPaper(paper);
        }
        page.PutMarginTop(150);
        page.PutScale(c.scale);
        map->SetPage(page);
        const IKrtPage before = map->GetPage();

        model->Current = opPageSetup;
        model->Activate();
        EXPECT_EQ(model->Page.Scale, c.shownScale);
        model->Page.Top = "2.00";
        model->ValueChanged();
        ASSERT_TRUE(model->Apply());

        const IKrtPage after = map->GetPage();
        EXPECT_EQ(after.MarginTop(), 200);
        EXPECT_EQ(after.Scale(), before.Scale()) << "the scale was left as shown";
        EXPECT_EQ(after.Paper().Identifier(), before.Paper().Identifier());
        EXPECT_EQ(after.Paper().SizeX(), before.Paper().SizeX()) << "no custom size was chosen";
        EXPECT_EQ(after.Paper().SizeY(), before.Paper().SizeY());
    }
    {
        // The same through the dialog: a margin typed and confirmed with Ok.
        map->SetPageScale(1254);
        TfrmOptions dialog(Catalogue());
        dialog.SetMap(map.get());
        dialog.Prepare(2);
        dialog.show();
        EXPECT_EQ(dialog.cboScale->currentText(), "1250");
        dialog.txtTop->selectAll();
        QTest::keyClicks(dialog.txtTop, "1.25");
        ASSERT_TRUE(dialog.cmdApply->isEnabled());
        QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
        EXPECT_EQ(map->GetPage().MarginTop(), 125);
        EXPECT_EQ(map->GetPage().Scale(), 1254);
        // The shown scale chosen from the list is the scale asked for.
        dialog.Prepare(2);
        dialog.show();
        const int shown = dialog.cboScale->findText("1250");
        ASSERT_GE(shown, 0);
        Q_EMIT dialog.cboScale->activated(shown); // as the list does when it is chosen
        ASSERT_TRUE(dialog.cmdApply->isEnabled());
        QTest::mouseClick(dialog.cmdOk, Qt::LeftButton);
        EXPECT_EQ(map->GetPage().Scale(), 1250);
    }
    if (customPaper < 0)
        return;
    // Choosing the custom paper from another shows and applies the first
    // size; a typed scale is taken as typed.
    const IKrtPage page = map->GetPage();
    page.PutPaper(page.Papers().Item(customPaper == 0 ? 1 : 0));
    map->SetPage(page);
    model->Activate();
    model->Page.Paper = customPaper;
    model->Page.Scale = "1254";
    model->ValueChanged();
    EXPECT_EQ(model->Page.Custom, 0);
    ASSERT_TRUE(model->Apply());
    EXPECT_EQ(map->GetPage().Paper().SizeX(), 2100);
    EXPECT_EQ(map->GetPage().Paper().SizeY(), 2970);
    EXPECT_EQ(map->GetPage().Scale(), 1254);
}

TEST_P(OptionsTest, LayoutPageReadsAndWritesTheToolbarSettings)
{
    // Stored values, what the page shows of them, and what applying the
    // page unchanged writes back.
    const struct {
        int32_t overflow, alignment, panelWidth, maxTabs; // stored; -1 = none
        bool space, left, align, widen;
        int amount, tabs;
        int32_t overflowOut, alignmentOut, panelWidthOut;
    } cases[] = {
        {-1, -1, -1, -1, false, false, false, false, 0, 4, 0, 0, 0},
        {1, 0, 30, 6, true, false, false, true, 30, 6, 1, 0, 30},
        {2, 1, 50, 8, true, true, true, true, 50, 8, 2, 1, 50},
        // The amount to the nearest 10, an exact half to the even ten.
        {0, 0, 25, 5, false, false, false, true, 20, 5, 0, 0, 20},
        {0, 0, 35, 5, false, false, false, true, 40, 5, 0, 0, 40},
        {0, 0, 34, 5, false, false, false, true, 30, 5, 0, 0, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "OverflowBar " << c.overflow << ", PanelWidth " << c.panelWidth);
        const auto store = [](const TRegLink &key, const char *name, int32_t value) {
            if (value < 0)
                key.DeleteValue(name);
            else
                key.WriteInteger(name, value);
        };
        store(Global().ToolbarsKey(), "OverflowBar", c.overflow);
        store(Global().ToolbarsKey(), "Alignment", c.alignment);
        store(Global().SettingsKey(), "PanelWidth", c.panelWidth);
        store(Global().SettingsKey(), "MaxTabs", c.maxTabs);
        model->LoadLayout();
        EXPECT_EQ(model->Layout.Space, c.space);
        EXPECT_EQ(model->Layout.ChoicesEnabled, c.space);
        EXPECT_EQ(model->Layout.Left, c.left);
        EXPECT_EQ(model->Layout.Align, c.align);
        EXPECT_EQ(model->Layout.Widen, c.widen);
        EXPECT_EQ(model->Layout.Amount, c.amount);
        EXPECT_EQ(model->Layout.MaxTabs, c.tabs);
        model->ApplyLayout();
        EXPECT_EQ(Global().ToolbarsKey().GetInteger("OverflowBar", -1), c.overflowOut);
        EXPECT_EQ(Global().ToolbarsKey().GetInteger("Alignment", -1), c.alignmentOut);
        EXPECT_EQ(Global().SettingsKey().GetInteger("PanelWidth", -1), c.panelWidthOut);
        EXPECT_EQ(Global().SettingsKey().GetInteger("MaxTabs", -1), c.tabs);
    }
    // The width box ticked with an amount of 0 writes no width.
    model->Layout.Widen = true;
    model->Layout.Amount = 0;
    model->ApplyLayout();
    EXPECT_EQ(Global().SettingsKey().GetInteger("PanelWidth", -1), 0);
}

// A registry whose file cannot be written keeps nothing for the next
// start: each settings page still applies, and the user is told instead of
// the dialog carrying on as if the settings had been saved.
TEST_P(OptionsTest, SettingsTheRegistryCannotKeepAreTold)
{
    // Each page's change must differ from what the registry holds: a value
    // written as it stands is no write at all.
    TShortcuts defaults;
    defaults.ResetAll();
    Global().SettingsKey().DeleteValue("MaxTabs");
    ASSERT_TRUE(Global().ToolbarsKey().WriteString("Toolbar0", "000708"));
    const QString file = QString::fromLocal8Bit(qgetenv("MAP_REGISTRY_DIR")) + "/HKEY_CURRENT_USER.reg";
    ASSERT_TRUE(QFileInfo(file).isFile());
    struct Case {
        const char *page;
        std::function<void()> change;
        std::function<bool()> applied;
    };
    const Case cases[] = {
        {"General",
         [&] {
             model->Current = opGeneral;
             model->Activate();
             model->BoxOf(0)->Checked = true;
             model->ValueChanged();
         },
         [] { return Global().GetOption(0); }},
        {"Layout",
         [&] {
             model->Current = opLayout;
             model->Activate();
             model->Layout.MaxTabs = 7;
             model->ValueChanged();
         },
         [] { return Global().SettingsKey().GetInteger("MaxTabs", 4) == 7; }},
        {"Shortcuts",
         [&] {
             model->Current = opShortcuts;
             model->Activate();
             model->SelectFunction(0);
             model->KeyPressed(Qt::AltModifier, kVkF1 + 6);
         },
         [&] { return model->FunctionLine(0).second == "[Alt+F7]"; }},
    };
    for (const bool writable : {false, true}) {
        // A folder in the file's place: keys open, no write reaches the disk.
        if (!writable) {
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QDir().mkpath(file));
        } else {
            ASSERT_TRUE(QDir(file).removeRecursively());
            TShortcuts().ResetAll();
            Global().SettingsKey().DeleteValue("Options");
            Global().SettingsKey().DeleteValue("MaxTabs");
        }
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.page << (writable ? ", registry writable" : ""));
            c.change();
            ASSERT_EQ(model->Current, c.page == std::string("General")  ? opGeneral
                                      : c.page == std::string("Layout") ? opLayout
                                                                        : opShortcuts);
            ASSERT_TRUE(model->Dirty);
            MessageRecorder box;
            EXPECT_TRUE(model->Apply());
            EXPECT_EQ(box.texts,
                      writable ? std::vector<std::string>{} : std::vector<std::string>{kSettingsNotStored});
            if (writable)
                EXPECT_TRUE(c.applied());
            EXPECT_FALSE(model->Dirty);
        }
        // Clear and Clear All change the registry at once: told the same way.
        const std::vector<std::string> told =
            writable ? std::vector<std::string>{} : std::vector<std::string>{kSettingsNotStored};
        ASSERT_EQ(model->Current, opShortcuts);
        model->SelectFunction(0);
        {
            MessageRecorder box;
            model->ClearShortcut();
            EXPECT_EQ(box.texts, told);
            EXPECT_EQ(model->FunctionLine(0).second, "");
        }
        {
            MessageRecorder box(IDYES);
            model->ClearAll();
            std::vector<std::string> asked = {"Are you sure? All shortcuts will be removed."};
            asked.insert(asked.end(), told.begin(), told.end());
            EXPECT_EQ(box.texts, asked);
            EXPECT_NE(model->Shortcuts.Find("K244"), nullptr) << "the defaults are back";
        }
    }
    EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST_P(OptionsTest, LeavingAPageAsksThreeWays)
{
    const struct {
        int answer;
        bool leaves;
        int32_t stored;
    } cases[] = {{IDYES, true, 1 << 0 | 10}, {IDNO, true, 10}, {IDCANCEL, false, 10}};
    for (const auto &c : cases) {
        Global().SettingsKey().DeleteValue("Options");
        model->Current = opGeneral;
        model->Activate();
        model->BoxOf(0)->Checked = true;
        model->ValueChanged();
        MessageRecorder box(c.answer);
        EXPECT_EQ(model->CanLeave(), c.leaves);
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_EQ(box.texts[0], "Some option settings have been changed but not confirmed.\r\rDo you want to "
                                "confirm these changes?");
        EXPECT_EQ(Global().SettingsKey().GetInteger("Options", 10), c.stored);
        EXPECT_EQ(model->BoxOf(0)->Checked, c.answer != IDNO);
    }
}

TEST_P(OptionsTest, ShortcutsTakenAndNew)
{
    TShortcuts defaults;
    defaults.ResetAll();
    model->Current = opShortcuts;
    model->Activate();
    EXPECT_EQ(model->Label, "Select a function and press shortcut key(s) ...");
    ASSERT_FALSE(model->Functions.empty());
    model->SelectFunction(0);
    const std::string hint = Catalogue().ToolData(model->Functions[0]).Hint;
    model->KeyPressed(Qt::AltModifier | Qt::ControlModifier, kVkF1 + 4);
    EXPECT_EQ(model->Label, "Use [Alt+Ctrl+F5] to " + hint);
    EXPECT_TRUE(model->Dirty);
    ASSERT_TRUE(model->Apply());
    EXPECT_EQ(model->FunctionLine(0).second, "[Alt+Ctrl+F5]");
    EXPECT_TRUE(model->ClearEnabled());
    // Ctrl+D is Toggle Debug's: refused, nothing changes.
    model->SelectFunction(1);
    model->KeyPressed(Qt::ControlModifier, 'D');
    MessageRecorder box;
    EXPECT_FALSE(model->Apply());
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_EQ(box.texts[0], "Shortcut [Ctrl+D] is already used.");
    EXPECT_EQ(model->FunctionLine(1).second, "");
    EXPECT_EQ(Global().ToolbarsKey().GetInteger("K244", 0), TfrmButtons::IndexOfTool(2));
    // Clear removes the first function's shortcut.
    model->SelectFunction(0);
    model->ClearShortcut();
    EXPECT_EQ(model->FunctionLine(0).second, "");
}

// Tab enters each radio group of the pages once, at its checked button:
// the orientation, the toolbar's place and the function groups.
TEST_P(OptionsTest, EachRadioGroupIsOneTabStopAtItsCheckedButton)
{
    TfrmOptions dialog(Catalogue());
    dialog.SetMap(map.get());
    dialog.Prepare(2);
    for (const std::string &group : RadioGroupsWithoutOneTabStop(dialog))
        ADD_FAILURE() << group;
}

TEST_P(OptionsTest, DialogHidesPageSetupWithoutAMap)
{
    TfrmOptions dialog(Catalogue());
    dialog.SetMap(nullptr);
    dialog.Prepare(2);
    EXPECT_FALSE(dialog.Pages->isTabVisible(opPageSetup));
    EXPECT_EQ(dialog.Pages->currentIndex(), opGeneral);
    EXPECT_EQ(dialog.windowTitle(), "Orvane Options");
    dialog.SetMap(map.get());
    dialog.Prepare(2);
    EXPECT_TRUE(dialog.Pages->isTabVisible(opPageSetup));
    EXPECT_EQ(dialog.Pages->currentIndex(), opPageSetup);
    dialog.Prepare(1);
    dialog.OptionBoxes[0]->click();
    EXPECT_TRUE(dialog.cmdApply->isEnabled());
    dialog.cmdApply->click();
    EXPECT_FALSE(dialog.cmdApply->isEnabled());
    EXPECT_EQ(Global().SettingsKey().GetInteger("Options", 0), 11);
    dialog.show();
    dialog.cmdOk->click();
    EXPECT_FALSE(dialog.isVisible());
}

// The dialog has no default button: Enter, from where the focus is when a
// page opens, presses none (not "Clear", "Apply" or "Ok").
TEST_P(OptionsTest, EnterInAPagePressesNoButton)
{
    for (const int page : {1, 2, 3}) {
        TfrmOptions dialog(Catalogue());
        dialog.SetMap(map.get());
        dialog.Prepare(page);
        const QPushButton *pressed = ButtonEnterPresses(dialog);
        EXPECT_EQ(pressed, nullptr) << page << ": " << (pressed ? pressed->text().toStdString() : "");
    }
}

TEST_P(OptionsTest, EscapeAndTheCloseBoxAskAboutUnconfirmedChanges)
{
    const struct {
        const char *way;
        bool escape;
        int answer;
        bool closes;
        int32_t stored;
    } cases[] = {{"Escape, Cancel", true, IDCANCEL, false, 10},
                 {"Escape, No", true, IDNO, true, 10},
                 {"Escape, Yes", true, IDYES, true, 11},
                 {"close box, Cancel", false, IDCANCEL, false, 10},
                 {"close box, Yes", false, IDYES, true, 11}};
    for (const auto &c : cases) {
        Global().SettingsKey().DeleteValue("Options");
        TfrmOptions dialog(Catalogue());
        dialog.SetMap(map.get());
        dialog.Prepare(1);
        dialog.show();
        dialog.OptionBoxes[0]->click(); // bit 0
        ASSERT_TRUE(dialog.cmdApply->isEnabled()) << c.way;
        MessageRecorder box(c.answer);
        if (c.escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        ASSERT_EQ(box.texts.size(), 1u) << c.way;
        EXPECT_EQ(box.texts[0], "Some option settings have been changed but not confirmed.\r\rDo you want to "
                                "confirm these changes?")
            << c.way;
        EXPECT_EQ(dialog.isVisible(), !c.closes) << c.way;
        EXPECT_EQ(Global().SettingsKey().GetInteger("Options", 10), c.stored) << c.way;
    }
    // Nothing changed: Escape closes without a question.
    TfrmOptions dialog(Catalogue());
    dialog.Prepare(1);
    dialog.show();
    MessageRecorder box;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(box.texts.empty());
    EXPECT_FALSE(dialog.isVisible());
}

// Cancel ("Ignore changes") drops what is not confirmed on every page: a
// changed layout and a pending shortcut are not applied by the Ok that
// follows.
TEST_P(OptionsTest, CancelDropsTheLayoutAndThePendingShortcut)
{
    Global().ToolbarsKey().WriteString("Toolbar0", "0007");
    Global().ToolbarsKey().DeleteValue("Alignment");
    Global().SettingsKey().DeleteValue("MaxTabs");
    TShortcuts defaults;
    defaults.ResetAll();
    TfrmOptions dialog(Catalogue());
    dialog.SetMap(map.get());
    dialog.Prepare(1);
    dialog.show();
    TOptionsModel &m = dialog.Model();

    // The Layout page (shown for the standard tool panels).
    ASSERT_TRUE(dialog.Pages->isTabVisible(opLayout));
    dialog.Pages->setCurrentIndex(opLayout);
    ASSERT_EQ(m.Current, opLayout);
    m.Layout.Align = true;
    m.Layout.MaxTabs = 7;
    m.ValueChanged();
    dialog.Show();
    ASSERT_TRUE(dialog.cmdCancel->isEnabled());
    dialog.cmdCancel->click();
    EXPECT_FALSE(m.Dirty);
    EXPECT_FALSE(dialog.cmdApply->isEnabled());
    EXPECT_FALSE(m.Layout.Align);
    EXPECT_EQ(m.Layout.MaxTabs, 4);

    // The Shortcuts page: a key pressed for a function, then Cancel.
    dialog.Pages->setCurrentIndex(opShortcuts);
    ASSERT_EQ(m.Current, opShortcuts);
    ASSERT_FALSE(m.Functions.empty());
    m.SelectFunction(0);
    const std::string before = m.FunctionLine(0).second;
    m.KeyPressed(Qt::AltModifier | Qt::ControlModifier, kVkF1 + 7);
    ASSERT_TRUE(m.Dirty);
    dialog.Show();
    dialog.cmdCancel->click();
    EXPECT_FALSE(m.Dirty);
    EXPECT_FALSE(m.PendingValid);

    MessageRecorder none;
    dialog.cmdOk->click();
    EXPECT_TRUE(none.texts.empty());
    EXPECT_EQ(Global().ToolbarsKey().GetInteger("Alignment", 0), 0) << "the cancelled layout was applied";
    EXPECT_EQ(Global().SettingsKey().GetInteger("MaxTabs", 4), 4);
    model->Current = opShortcuts;
    model->Activate();
    EXPECT_EQ(model->FunctionLine(0).second, before) << "the cancelled shortcut was stored";
}

// Values the page itself refuses (margins that leave no paper between them,
// a scale whose page would not fit the map's coordinates) are reported as
// the typed slips are, with nothing of the page changed; margins that fit
// together are taken in any order of typing.
TEST_P(OptionsTest, PageValuesThePageRefusesAreReportedNotDropped)
{
    if (IsFake())
        GTEST_SKIP() << "the fake page takes any value";
    const struct {
        const char *what;
        const char *top, *bottom, *scale;
        TOptionsModel::TPageField refused;
        const char *error;
    } cases[] = {
        {"a top margin longer than the paper", "400", "1.00", "2500", TOptionsModel::pfTop,
         "Page Margin values contain an invalid number."},
        {"top and bottom meeting", "15", "15", "2500", TOptionsModel::pfBottom,
         "Page Margin values contain an invalid number."},
        {"a scale past the coordinates", "1.00", "1.00", "1000000000000", TOptionsModel::pfScale,
         "Page Scale value is not a valid number."},
        {"a scale giving no page", "1.00", "1.00", "0.000001", TOptionsModel::pfScale,
         "Page Scale value is not a valid number."},
        {"the top grown as the bottom shrinks", "16", "1.00", "2500", TOptionsModel::pfNone, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const IKrtPage page = map->GetPage();
        page.PutMarginTop(100);
        page.PutMarginBottom(1400);
        page.PutScale(2500);
        map->SetPage(page);
        map->SetModified(false);
        const IKrtPage before = map->GetPage();
        ASSERT_EQ(before.MarginBottom(), 1400);
        model->Current = opPageSetup;
        model->Activate();
        model->Page.Top = c.top;
        model->Page.Bottom = c.bottom;
        model->Page.Scale = c.scale;
        model->Page.ScaleEdited = true;
        model->ValueChanged();
        MessageRecorder box;
        EXPECT_EQ(model->Apply(), c.error == nullptr);
        const IKrtPage after = map->GetPage();
        if (c.error) {
            EXPECT_EQ(box.texts, std::vector<std::string>{c.error});
            EXPECT_EQ(model->RefusedField, c.refused);
            EXPECT_EQ(after.MarginTop(), before.MarginTop());
            EXPECT_EQ(after.MarginBottom(), before.MarginBottom());
            EXPECT_EQ(after.Scale(), before.Scale());
            EXPECT_FALSE(map->IsModified());
        } else {
            EXPECT_EQ(box.texts, std::vector<std::string>{});
            EXPECT_EQ(after.MarginTop(), 1600);
            EXPECT_EQ(after.MarginBottom(), 100);
        }
    }
}

// A margin or scale refused on Apply, on Ok or on the question asked when
// the dialog is left is where the typing goes next: the focus is on that
// field with its text chosen, and the dialog stays open on the page.
TEST_P(OptionsTest, ARefusedMarginOrScaleTakesTheFocus)
{
    enum Way { Apply, Ok, EscapeYes };
    const struct {
        const char *field;
        const char *typed;
        Way way;
        const char *error;
    } cases[] = {
        {"top", "x", Apply, "Page Margin values contain an invalid number."},
        {"bottom", "1,5", Ok, "Page Margin values contain an invalid number."},
        {"left", "-1", EscapeYes, "Page Margin values contain an invalid number."},
        {"right", "2x", Apply, "Page Margin values contain an invalid number."},
        {"scale", "12x", Ok, "Page Scale value is not a valid number."},
        {"scale", "0", EscapeYes, "Page Scale value is not a valid number."},
    };
    for (const auto &c : cases) {
        TfrmOptions dialog(Catalogue());
        dialog.SetMap(map.get());
        dialog.Prepare(2);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog)) << c.field;
        const std::string field = c.field;
        QLineEdit *edit = field == "top"      ? dialog.txtTop
                          : field == "bottom" ? dialog.txtBottom
                          : field == "left"   ? dialog.txtLeft
                          : field == "right"  ? dialog.txtRight
                                              : dialog.cboScale->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        ASSERT_TRUE(dialog.cmdApply->isEnabled()) << c.field;
        // The focus leaves the field, as a click on a button takes it.
        dialog.cmdOk->setFocus();
        MessageRecorder box(IDYES);
        if (c.way == Apply)
            dialog.cmdApply->click();
        else if (c.way == Ok)
            dialog.cmdOk->click();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        ASSERT_FALSE(box.texts.empty()) << c.field;
        EXPECT_EQ(box.texts.back(), c.error) << c.field;
        EXPECT_TRUE(dialog.isVisible()) << c.field << ": the dialog stays open";
        EXPECT_EQ(dialog.Pages->currentIndex(), opPageSetup) << c.field;
        // The scale's box holds the focus for its text.
        const QWidget *focused = field == "scale" ? static_cast<QWidget *>(dialog.cboScale) : edit;
        EXPECT_EQ(dialog.focusWidget(), focused) << c.field << ": the focus is on the refused field";
        EXPECT_EQ(edit->text().toStdString(), c.typed) << c.field;
        EXPECT_EQ(edit->selectedText(), edit->text()) << c.field << ": its text chosen";
        EXPECT_TRUE(dialog.cmdApply->isEnabled()) << c.field << ": the change is still pending";
    }
}

// A scale typed into the page's scale box is taken as typed; the list keeps
// the standard scales only.
TEST_P(OptionsTest, ATypedScaleStaysOutOfTheScaleList)
{
    TfrmOptions dialog(Catalogue());
    const int standard = dialog.cboScale->count();
    EXPECT_EQ(EntriesAfterEntering(*dialog.cboScale, "abc"), standard);
    EXPECT_EQ(dialog.cboScale->currentText().toStdString(), "abc");
}

TEST_P(OptionsTest, TheDialogTakesAShortcutKeyBeforeTheFunctionList)
{
    TfrmOptions dialog(Catalogue());
    dialog.Prepare(3);
    dialog.show();
    ASSERT_GE(dialog.lstFunctions->count(), 2);
    dialog.lstFunctions->setCurrentRow(0);
    const std::string hint = Catalogue().ToolData(dialog.Model().Functions[0]).Hint;
    // A letter with the list focused is the function's new shortcut, not a
    // search for a caption beginning with it.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *label;
    } keys[] = {{Qt::Key_Q, Qt::NoModifier, "Use [Q] to "},
                {Qt::Key_7, Qt::ShiftModifier, "Use [Shft+7] to "},
                {Qt::Key_F5, Qt::AltModifier | Qt::ControlModifier, "Use [Alt+Ctrl+F5] to "}};
    for (const auto &k : keys) {
        QTest::keyClick(dialog.lstFunctions, k.key, k.modifiers);
        EXPECT_EQ(dialog.lstFunctions->currentRow(), 0) << k.label;
        EXPECT_EQ(dialog.lblShortcut->text().toStdString(), k.label + hint);
        EXPECT_TRUE(dialog.cmdApply->isEnabled()) << k.label;
    }
    // A key that makes no shortcut still moves in the list.
    QTest::keyClick(dialog.lstFunctions, Qt::Key_Down);
    EXPECT_EQ(dialog.lstFunctions->currentRow(), 1);
}

// The function list given the focus makes its first line current without
// selecting it: no function is chosen, so a key pressed then is nobody's
// shortcut and nothing is stored.
// Keys typed inside a field's text go where the cursor is, one after the
// other: the page's refresh after each key leaves the cursor in place.
TEST_P(OptionsTest, TypingInsideAFieldKeepsTheCursorWhereItIs)
{
    const IKrtPage page = map->GetPage();
    page.PutMarginTop(150);
    page.PutScale(2500);
    map->SetPage(page);
    TfrmOptions dialog(Catalogue());
    dialog.SetMap(map.get());
    dialog.Prepare(2);
    dialog.show();
    ASSERT_EQ(dialog.txtTop->text(), "1.50");
    dialog.txtTop->setFocus();
    dialog.txtTop->setCursorPosition(1);
    QTest::keyClicks(dialog.txtTop, "23");
    EXPECT_EQ(dialog.txtTop->text(), "123.50");
    EXPECT_EQ(dialog.txtTop->cursorPosition(), 3);
    ASSERT_EQ(dialog.cboScale->currentText(), "2500");
    QLineEdit *scale = dialog.cboScale->lineEdit();
    scale->setFocus();
    scale->setCursorPosition(1);
    QTest::keyClicks(scale, "00");
    EXPECT_EQ(dialog.cboScale->currentText(), "200500");
    EXPECT_EQ(scale->cursorPosition(), 3);
}

// Escape is no shortcut key: with a function chosen it still leaves the
// dialog, asking first about a pending shortcut, which Cancel keeps.
TEST_P(OptionsTest, EscapeLeavesTheShortcutsPageWithAFunctionChosen)
{
    TShortcuts defaults;
    defaults.ResetAll();
    const struct {
        const char *what;
        bool pending; // a new shortcut typed before Escape
        int answer;
        bool closes;
    } cases[] = {{"nothing pending", false, IDOK, true},
                 {"a pending shortcut, Cancel", true, IDCANCEL, false},
                 {"a pending shortcut, No", true, IDNO, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TfrmOptions dialog(Catalogue());
        dialog.Prepare(3);
        dialog.show();
        ASSERT_GE(dialog.lstFunctions->count(), 1);
        dialog.lstFunctions->item(0)->setSelected(true);
        ASSERT_EQ(dialog.Model().Selected, 0);
        if (c.pending)
            QTest::keyClick(dialog.cmdOk, Qt::Key_F11, Qt::ShiftModifier);
        const QString label = dialog.lblShortcut->text();
        MessageRecorder box(c.answer);
        QTest::keyClick(dialog.cmdOk, Qt::Key_Escape); // the focus is on Ok once a function is chosen
        EXPECT_EQ(box.texts.size(), c.pending ? 1u : 0u);
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        if (!c.closes) {
            EXPECT_TRUE(dialog.cmdApply->isEnabled()) << "the pending shortcut is kept";
            EXPECT_EQ(dialog.lblShortcut->text(), label);
        }
    }
}

TEST_P(OptionsTest, AFocusedFunctionListChoosesNoFunction)
{
    TShortcuts defaults;
    defaults.ResetAll();
    TfrmOptions dialog(Catalogue());
    dialog.Prepare(3);
    dialog.show();
    ASSERT_GE(dialog.lstFunctions->count(), 2);
    const QString label = dialog.lblShortcut->text();
    const std::string firstLine = dialog.Model().FunctionLine(0).second;
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(dialog.lstFunctions, &focus);
    EXPECT_EQ(dialog.lstFunctions->currentRow(), 0) << "the focused list has a current line";
    EXPECT_TRUE(dialog.lstFunctions->selectedItems().isEmpty());
    EXPECT_EQ(dialog.Model().Selected, -1) << "a current line is no choice";
    EXPECT_EQ(dialog.lblShortcut->text(), label);
    // Shift+F11: a key that would be a shortcut for a chosen function.
    QTest::keyClick(dialog.lstFunctions, Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_EQ(dialog.lblShortcut->text(), label);
    EXPECT_FALSE(dialog.cmdApply->isEnabled());
    EXPECT_FALSE(dialog.Model().Dirty);
    dialog.cmdOk->click();
    // What is stored, read afresh.
    model->Current = opShortcuts;
    model->Activate();
    EXPECT_EQ(model->FunctionLine(0).second, firstLine) << "a shortcut was stored";

    // Selecting the line is the choice: the same key is then its shortcut.
    dialog.Prepare(3);
    dialog.show();
    dialog.lstFunctions->item(0)->setSelected(true);
    EXPECT_EQ(dialog.Model().Selected, 0);
    QTest::keyClick(dialog.lstFunctions, Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_TRUE(dialog.cmdApply->isEnabled());
    EXPECT_TRUE(dialog.lblShortcut->text().startsWith("Use [Shft+F11] to "));
}

TEST_P(OptionsTest, EveryGeneralOptionShowsItsWholeTextAtAnyFontSize)
{
    // Every option box checked, so that the dependent ones show too.
    Global().SettingsKey().WriteInteger("Options", -1);
    for (const int points : {8, 11, 16, 24}) {
        SCOPED_TRACE(points);
        TfrmOptions dialog(Catalogue());
        QFont font = dialog.font();
        font.setPointSize(points);
        dialog.setFont(font);
        dialog.SetMap(map.get());
        dialog.Prepare(1);
        dialog.show();
        QCoreApplication::processEvents();
        int shown = 0;
        for (QCheckBox *box : dialog.OptionBoxes) {
            if (!box->isVisible())
                continue;
            ++shown;
            const int needed = box->sizeHint().width();
            EXPECT_GE(box->width(), needed) << box->text().toStdString();
            // Inside the page's visible part, not cut at its right edge.
            const QPoint right = box->mapTo(&dialog, QPoint(needed - 1, 0));
            EXPECT_LE(right.x(), dialog.width()) << box->text().toStdString();
            EXPECT_TRUE(box->visibleRegion().boundingRect().width() >= needed ||
                        box->visibleRegion().isEmpty())
                << box->text().toStdString();
        }
        EXPECT_EQ(shown, int(dialog.OptionBoxes.size())) << "every box shows with all options on";
        dialog.hide();
    }
}

TEST_P(OptionsTest, ShortcutLinesShowTheKeysAtTheRightAndTheSelectionInBlue)
{
    TShortcuts defaults;
    defaults.ResetAll();
    TfrmOptions dialog(Catalogue());
    dialog.SetMap(map.get());
    dialog.Prepare(3);
    TOptionsModel &m = dialog.Model();
    ASSERT_GE(m.Functions.size(), 2u);
    m.SelectFunction(0);
    m.KeyPressed(Qt::AltModifier | Qt::ControlModifier, kVkF1 + 4);
    ASSERT_TRUE(m.Apply());
    dialog.resize(640, 520);
    dialog.show();
    dialog.lstFunctions->setCurrentRow(1);
    QCoreApplication::processEvents();
    QListWidget *list = dialog.lstFunctions;
    ASSERT_GE(list->count(), 2);
    // The caption alone is the line's text; the keys go beside it.
    EXPECT_EQ(list->item(0)->text().toStdString(), Catalogue().ToolCaption(m.Functions[0]));
    EXPECT_EQ(list->item(0)->data(kShortcutRole).toString(), QString("[Alt+Ctrl+F5]"));
    EXPECT_TRUE(list->item(1)->data(kShortcutRole).toString().isEmpty());

    const QImage image = list->viewport()->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const auto at = [&](int x, int y) { return image.pixelColor(int(x * scale), int(y * scale)).rgb(); };
    const QRect first = list->visualItemRect(list->item(0));
    const QRect second = list->visualItemRect(list->item(1));
    ASSERT_TRUE(second.isValid());
    const QRgb base = list->palette().base().color().rgb();
    EXPECT_EQ(at(second.right() - 8, second.center().y()), QColor(96, 96, 255).rgb()) << "the selected line";
    EXPECT_EQ(at(first.right() - 8, first.center().y()), base) << "an unselected line";
    // The keys end 16 pixels short of the line's right edge.
    int rightmost = -1;
    for (int x = first.left() + 2; x < first.right() - 1; ++x)
        for (int y = first.top() + 1; y < first.bottom(); ++y)
            if (at(x, y) != base)
                rightmost = x;
    EXPECT_LE(rightmost, first.right() - kShortcutRightSpace);
    EXPECT_GE(rightmost, first.right() - kShortcutRightSpace - 4);
    defaults.ResetAll();
}

INSTANTIATE_TEST_SUITE_P(Controls, OptionsTest, ::testing::ValuesIn(ControlKinds()), KindName);
