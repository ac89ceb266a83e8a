// The control's own state: the registry values it reads at construction,
// its persistent properties, the keys it handles, the services it offers
// its automation objects, and its property pages and About box.
#include "control_fixture.h"

#include "control/property_pages.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/number_format.h"
#include "engine/kernel/settings.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "platform/automation_property_bag.h"
#include "platform/child_window.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "platform/window_scroll.h"

#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST_F(ControlTest, AMissingUseThreadsValueIsWrittenAndUsed)
{
    int value = 0;
    EXPECT_EQ(m_RegValueGet("Settings", "UseThreads", &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(ctl->UseThreads());
    EXPECT_FALSE(ctl->GetOffscreenDrawing());

    // Values that are there are used as they are.
    m_RegValueSet("Settings", "UseThreads", 0);
    m_RegValueSet("Settings", "OffscreenDrawing", 1);
    CMapCtrl other;
    EXPECT_FALSE(other.UseThreads());
    EXPECT_TRUE(other.GetOffscreenDrawing());
}

// The engine's dialogs for the control's map window stand over the control,
// as long as the control is there.
TEST_F(ControlTest, TheEnginesDialogsStandOverTheControl)
{
    EXPECT_EQ(GetWindowDialogOwner(ctl->hwnd()), ctl);
    HWND window = 0;
    {
        CMapCtrl other;
        window = other.hwnd();
        EXPECT_EQ(GetWindowDialogOwner(window), &other);
    }
    EXPECT_EQ(GetWindowDialogOwner(window), nullptr);
}

TEST_F(ControlTest, PropertiesPersistOnlyUnderTheirVersion)
{
    ctl->SetOffscreenDrawing(true);
    ctl->SetMapScale(25000);
    const double scale = ctl->GetMapScale();
    PropertyBag bag;
    {
        PropExchange save(bag, false);
        ctl->DoPropExchange(save);
    }
    CMapCtrl restored;
    {
        PropExchange load(bag, true);
        restored.DoPropExchange(load);
    }
    EXPECT_TRUE(restored.GetOffscreenDrawing());
    PropertyBag again;
    {
        PropExchange save(again, false);
        restored.DoPropExchange(save);
    }
    Variant stored;
    ASSERT_EQ(again.Read("MapScale", &stored), S_OK);
    EXPECT_EQ(stored.dblVal, scale);
    ASSERT_EQ(again.Read("OriginX", &stored), S_OK);

    // Another version restores nothing and resets three properties.
    PropertyBag old = bag;
    old.Write("_Version", VariantFromLong((2 << 16) | 6));
    ASSERT_EQ(old.Read("_Version", &stored), S_OK);
    restored.SetOffscreenDrawing(true);
    PropExchange load(old, true);
    restored.DoPropExchange(load);
    EXPECT_FALSE(restored.GetOffscreenDrawing());
}

TEST_F(ControlTest, ThePlusKeyZoomsInAboutTheCentre)
{
    Polygon({{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}});
    ctl->Command(mCmdViewAllObjects);
    const MAP_COORDRECT before = ctl->view()->worldRect;
    sink->events.clear();
    SendMessageA(hwnd(), WM_KEYDOWN, VK_ADD, 0);
    const MAP_COORDRECT after = ctl->view()->worldRect;
    EXPECT_NEAR(double(after.x2) - after.x1, (double(before.x2) - before.x1) / 2, 4);
    // About the centre, to a pixel of the window.
    EXPECT_NEAR((double(after.x1) + after.x2) / 2, (double(before.x1) + before.x2) / 2,
                (double(before.x2) - before.x1) / 100);
    EXPECT_EQ(sink->Of(EVENT_DISPLAYSCALECHANGED).size(), 1u);
    SendMessageA(hwnd(), WM_KEYDOWN, VK_SUBTRACT, 0);
    EXPECT_NEAR(double(ctl->view()->worldRect.x2) - ctl->view()->worldRect.x1, double(before.x2) - before.x1,
                8);

    // Home shows the top of the map, End its bottom, as the scroll bar would.
    SendMessageA(hwnd(), WM_KEYDOWN, VK_ADD, 0);
    SendMessageA(hwnd(), WM_KEYDOWN, VK_ADD, 0);
    SendMessageA(hwnd(), WM_KEYDOWN, VK_END, 0);
    const MAP_COORDRECT bottom = ctl->view()->worldRect;
    SendMessageA(hwnd(), WM_KEYDOWN, VK_HOME, 0);
    const MAP_COORDRECT top = ctl->view()->worldRect;
    EXPECT_GT(top.y1, bottom.y1);
    SendMessageA(hwnd(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_GT(ctl->view()->worldRect.x1, top.x1);
}

TEST_F(ControlTest, LengthsAndAreasComeInTheViewsUnits)
{
    PresentationManager *view = ctl->view();
    view->projection.baseUnit = 4; // metre
    view->projection.transformedUnit = 4;
    EXPECT_DOUBLE_EQ(CMapCtrl::ValueInUnit(view, 5, 2500), 2.5); // kilometre
    EXPECT_DOUBLE_EQ(CMapCtrl::ValueInUnit(view, 4, 2500), 2500);
    EXPECT_DOUBLE_EQ(CMapCtrl::ValueInUnit(view, 20, 2500000), 2.5); // square kilometre
    EXPECT_EQ(CMapCtrl::ValueInUnit(view, 0, 2500), 0.0) << "no such unit";
    const OBJHANDLE line = Polyline({{0, 0}, {3000, 4000}});
    view->projection.lengthUnit = 5;
    EXPECT_DOUBLE_EQ(ctl->GetObjectLength(line), 5.0);
    // While a figure is drawn the running length counts.
    ctl->SetOperationState(2);
    ctl->figureLength = 1500;
    EXPECT_DOUBLE_EQ(ctl->GetObjectLength(0), 1.5);
    ctl->SetOperationState(0);
    EXPECT_EQ(ctl->GetObjectType(line), 1);
    EXPECT_EQ(ctl->GetObjectLayer(line), ctl->GetObjectLayer(0)) << "made in the active layer";
    EXPECT_EQ(ctl->LocateObject(0), 1);
    EXPECT_EQ(ctl->GetObjectID(0, true), "");
    EXPECT_EQ(ctl->SetObjectID(line, true, "A12", 0), 1);
    EXPECT_EQ(ctl->GetObjectID(line, true), "A12");
}

// Maps kept in degrees: with both units angular the value goes straight into
// the target's factor; with only the base unit angular the transformed unit
// is the one values are measured in; a missing unit gives 0.
TEST_F(ControlTest, AngularMapsMeasureInTheirTransformedUnit)
{
    struct Case {
        const char *what;
        int base, transformed, target;
        double value, expected;
    };
    const Case cases[] = {
        {"degrees both ways, to seconds", 8, 6, 8, 2.0, 7200000.0},
        {"degrees both ways, to kilometres", 6, 7, 5, 2.0, 0.002},
        {"degrees over metres, to kilometres", 6, 4, 5, 2500.0, 2.5},
        {"degrees over metres, to square kilometres", 6, 4, 20, 2500000.0, 2.5},
        {"degrees over millimetres, to kilometres", 7, 2, 5, 2500000.0, 2.5},
        {"degrees over millimetres, to square metres", 7, 2, 19, 3000000.0, 3.0},
        {"millimetres over degrees, to metres", 2, 6, 4, 2500.0, 2.5},
        {"millimetres over degrees, to square metres", 2, 6, 19, 5000000.0, 5.0},
        {"degrees over no unit", 6, 0, 5, 2500.0, 0.0},
        {"no such target", 6, 6, 99, 2.0, 0.0},
    };
    PresentationManager *view = ctl->view();
    for (const Case &c : cases) {
        view->projection.baseUnit = c.base;
        view->projection.transformedUnit = c.transformed;
        EXPECT_NEAR(CMapCtrl::ValueInUnit(view, c.target, c.value), c.expected, 1e-9 * std::abs(c.expected))
            << c.what;
    }
}

TEST_F(ControlTest, PropertyPageShowsAndAppliesTheControlsProperties)
{
    QTemporaryDir dir;
    CMapPropPage page(ctl);
    page.show();
    QApplication::processEvents();
    auto *offscreen = page.findChild<QCheckBox *>("213");
    ASSERT_NE(offscreen, nullptr);
    EXPECT_FALSE(offscreen->isChecked());
    MapPropPageModel &model = page.model();
    model.offscreenDrawing = true;
    model.mapScale = "10000";
    EXPECT_EQ(model.Apply(), 0);
    EXPECT_TRUE(ctl->GetOffscreenDrawing());
    EXPECT_NEAR(ctl->GetMapScale(), 10000, 10);
    page.ShowFields();
    EXPECT_TRUE(offscreen->isChecked());

    // Browse opens the chosen file through FileName, a name typed without
    // its extension taken as a map file's; a cancel changes nothing.
    QTemporaryDir browsed;
    const std::string town = browsed.path().toStdString() + "/town";
    ASSERT_EQ(MapSave(hwnd(), (town + ".mpd").c_str()), 1);
    SetFileDialogHook([&](const FileDialogRequest &) { return std::optional<std::string>(town); });
    EXPECT_TRUE(model.Browse());
    EXPECT_EQ(model.fileName, town + ".mpd");
    SetFileDialogHook([](const FileDialogRequest &) { return std::optional<std::string>(); });
    EXPECT_FALSE(model.Browse());
    EXPECT_EQ(model.fileName, town + ".mpd");
    SetFileDialogHook({});
    auto *zoomIn = page.findChild<QPushButton *>("203");
    ASSERT_NE(zoomIn, nullptr);
    const double before = ctl->GetMapScale();
    zoomIn->click();
    EXPECT_LT(ctl->GetMapScale(), before);
    page.close();

    CPropPageAbout about;
    about.show();
    auto *version = about.findChild<QLabel *>("201");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), "KrtMap.ocx Library v2.7");
    about.close();

    int shown = 0;
    SetModalDialogHook([&](QDialog &dialog, int id) {
        ++shown;
        EXPECT_EQ(id, 1);
        EXPECT_EQ(dialog.windowTitle(), "About Map Control");
        return IDOK;
    });
    Call("AboutBox");
    SetModalDialogHook({});
    EXPECT_EQ(shown, 1);
}

// A number field typed with a slip is no number, not its leading digits:
// the page's Apply refuses it with a message naming the field, chooses the
// field again and writes nothing to the control, not even the fields that
// were right. Corrected, the same Apply takes them all.
TEST_F(ControlTest, PropertyPageRefusesANumberTypedWithASlip)
{
    struct Case {
        int field;
        const char *typed;
        const char *message;
    };
    const char *scaleMessage = "The map scale must be a number.";
    const char *xMessage = "Origin X must be a whole number.";
    const char *yMessage = "Origin Y must be a whole number.";
    const Case cases[] = {
        {214, "1O000", scaleMessage}, {214, "12x", scaleMessage},   {214, "2,5", scaleMessage},
        {214, "", scaleMessage},      {214, "1e400", scaleMessage}, {215, "12x", xMessage},
        {215, "1.5", xMessage},       {215, "", xMessage},          {215, "99999999999", xMessage},
        {216, "-4O", yMessage},       {216, "1 2", yMessage},
    };
    const struct {
        int field;
        const char *typed;
    } corrections[] = {{214, " 5000 "}, {215, "+1200"}, {216, "-300"}};
    std::vector<std::string> shown;
    auto previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        shown.push_back(r.text);
        return IDOK;
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " typed \"" + c.typed + "\"");
        ctl->SetOffscreenDrawing(false);
        ctl->SetMapScale(10000);
        ctl->SetOriginX(0);
        ctl->SetOriginY(0);
        const double scale = ctl->GetMapScale();
        CMapPropPage page(ctl);
        page.show();
        auto *offscreen = page.findChild<QCheckBox *>("213");
        auto *field = page.findChild<QLineEdit *>(QString::number(c.field));
        ASSERT_NE(offscreen, nullptr);
        ASSERT_NE(field, nullptr);
        offscreen->setChecked(true);
        // Every number field holds a right number besides the slip.
        for (const auto &k : corrections)
            page.findChild<QLineEdit *>(QString::number(k.field))->setText(k.typed);
        field->clear();
        QTest::keyClicks(field, c.typed);
        shown.clear();
        EXPECT_FALSE(page.Apply());
        EXPECT_EQ(shown, std::vector<std::string>{c.message});
        EXPECT_EQ(page.focusWidget(), field);
        EXPECT_EQ(field->text(), c.typed);
        EXPECT_EQ(field->selectedText(), c.typed);
        EXPECT_FALSE(ctl->GetOffscreenDrawing());
        EXPECT_EQ(ctl->GetMapScale(), scale);
        EXPECT_EQ(ctl->GetOriginX(), 0);
        EXPECT_EQ(ctl->GetOriginY(), 0);

        for (const auto &k : corrections)
            if (k.field == c.field)
                field->setText(k.typed);
        shown.clear();
        EXPECT_TRUE(page.Apply());
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(ctl->GetOffscreenDrawing());
        EXPECT_NEAR(ctl->GetMapScale(), 5000, 10);
        EXPECT_EQ(ctl->GetOriginX(), 1200);
        EXPECT_EQ(ctl->GetOriginY(), -300);
        page.close();
    }
    SetMessageBoxHook(previous);
}

// The page applied as it was shown changes nothing: a scale of more digits
// than the field shows is not replaced by the digits shown.
TEST_F(ControlTest, PropertyPageAppliedUnchangedKeepsTheScale)
{
    Polygon({{0, 0}, {4000, 0}, {4000, 3000}});
    for (const double wanted : {12345.678901234567, 2000.0, 0.1 + 0.2, 98765.43210987654}) {
        SCOPED_TRACE(wanted);
        ctl->SetMapScale(wanted);
        const double scale = ctl->GetMapScale();
        const int32_t x = ctl->GetOriginX(), y = ctl->GetOriginY();
        CMapPropPage page(ctl);
        page.show();
        ctl->SetModifiedFlag(false);
        EXPECT_TRUE(page.Apply());
        EXPECT_EQ(ctl->GetMapScale(), scale);
        EXPECT_EQ(ctl->GetOriginX(), x);
        EXPECT_EQ(ctl->GetOriginY(), y);
        EXPECT_FALSE(ctl->IsControlModified());
        page.close();
    }
}

// A map file named on the page opens with its own view: the origin fields
// left as they were shown (the view of the map before) do not move it.
TEST_F(ControlTest, PropertyPageOpensAFileWithItsOwnView)
{
    QTemporaryDir dir;
    const std::string far = dir.path().toStdString() + "/far.mpd";
    Polygon({{500000, 700000}, {504000, 700000}, {504000, 703000}});
    ASSERT_EQ(MapSave(hwnd(), far.c_str()), 1);
    // The view the file opens with.
    ASSERT_EQ(ctl->OpenFile(far), 1);
    const int32_t x = ctl->GetOriginX(), y = ctl->GetOriginY();
    ctl->Close();
    Polygon({{0, 0}, {4000, 0}, {4000, 3000}});
    ctl->Command(mCmdViewAllObjects);
    ASSERT_NE(ctl->GetOriginX(), x);
    ASSERT_NE(ctl->GetOriginY(), y);

    CMapPropPage page(ctl);
    page.show();
    auto *file = page.findChild<QLineEdit *>("212");
    ASSERT_NE(file, nullptr);
    file->setText(QString::fromStdString(far));
    EXPECT_TRUE(page.Apply());
    EXPECT_EQ(ctl->GetFileName(), far);
    EXPECT_EQ(ctl->GetOriginX(), x);
    EXPECT_EQ(ctl->GetOriginY(), y);
    // Typed anew, an origin still moves the view.
    auto *originX = page.findChild<QLineEdit *>("215");
    ASSERT_NE(originX, nullptr);
    originX->setText(QString::number(x + 500));
    EXPECT_TRUE(page.Apply());
    EXPECT_EQ(ctl->GetOriginX(), x + 500);
    EXPECT_EQ(ctl->GetOriginY(), y);
    page.close();
}

// Refresh Map draws the map again and leaves what is typed on the page in
// its fields; the buttons that move the view show the control's values anew.
TEST_F(ControlTest, PropertyPageButtonsKeepOrRefreshTheTypedFields)
{
    Polygon({{0, 0}, {4000, 0}, {4000, 3000}});
    struct Case {
        const char *what;
        int button;
        bool kept;
    };
    for (const Case &c : {Case{"Refresh Map", 207, true}, Case{"View All Objects", 205, false}}) {
        SCOPED_TRACE(c.what);
        CMapPropPage page(ctl);
        page.show();
        auto *scale = page.findChild<QLineEdit *>("214");
        auto *originX = page.findChild<QLineEdit *>("215");
        auto *button = page.findChild<QPushButton *>(QString::number(c.button));
        ASSERT_NE(scale, nullptr);
        ASSERT_NE(originX, nullptr);
        ASSERT_NE(button, nullptr);
        const QString shownScale = scale->text();
        scale->clear();
        QTest::keyClicks(scale, "4321");
        originX->setText("777");
        button->click();
        if (c.kept) {
            EXPECT_EQ(scale->text(), "4321");
            EXPECT_EQ(originX->text(), "777");
            // Applied afterwards, the typed values take effect.
            EXPECT_TRUE(page.Apply());
            EXPECT_NEAR(ctl->GetMapScale(), 4321, 10);
            EXPECT_EQ(ctl->GetOriginX(), 777);
        } else {
            EXPECT_EQ(scale->text().toStdString(), CNumberGeneral(ctl->GetMapScale(), 15));
            EXPECT_EQ(originX->text(), QString::number(ctl->GetOriginX()));
        }
        page.close();
    }
}

// Zoom Out and Refresh Map leave the control to be drawn again, and so does
// the page when it closes.
TEST_F(ControlTest, PropertyPageLeavesTheControlToBeDrawnAgain)
{
    Polygon({{0, 0}, {4000, 0}, {4000, 3000}});
    struct Case {
        const char *what;
        int button; // 0: the page closes
    };
    for (const Case &c : {Case{"Zoom Out", 204}, Case{"Refresh Map", 207}, Case{"the page closes", 0}}) {
        auto page = std::make_unique<CMapPropPage>(ctl);
        page->show();
        QApplication::processEvents();
        UpdateWindow(hwnd());
        ctl->WaitForDrawing();
        RECT pending{};
        ASSERT_FALSE(GetUpdateRect(hwnd(), &pending, FALSE)) << c.what;
        if (c.button) {
            auto *button = page->findChild<QPushButton *>(QString::number(c.button));
            ASSERT_NE(button, nullptr) << c.what;
            button->click();
        } else {
            page.reset();
        }
        EXPECT_TRUE(GetUpdateRect(hwnd(), &pending, FALSE)) << c.what;
    }
}

} // namespace

namespace {

TEST_F(ControlTest, QtKeyEventsReachTheControlAsKeyMessages)
{
    Polygon({{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}});
    ctl->Command(mCmdViewAllObjects);
    const MAP_COORDRECT before = ctl->view()->worldRect;
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    QApplication::sendEvent(ctl, &plus);
    EXPECT_LT(double(ctl->view()->worldRect.x2) - ctl->view()->worldRect.x1, double(before.x2) - before.x1);
    // The main keyboard's plus is not the numeric pad's.
    const MAP_COORDRECT zoomed = ctl->view()->worldRect;
    QKeyEvent mainPlus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
    QApplication::sendEvent(ctl, &mainPlus);
    EXPECT_EQ(ctl->view()->worldRect.x1, zoomed.x1);
    EXPECT_EQ(ctl->view()->worldRect.x2, zoomed.x2);
}

} // namespace
