#include "editor/shell/catalogue/tool_button.h"
#include "editor/shell/catalogue/tool_panels.h"
#include "editor/shell/support/reg_link.h"

#include "catalogue_fixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

std::vector<int> IdsOf(const TToolPanel &panel)
{
    std::vector<int> ids;
    for (QWidget *c : panel.Controls())
        ids.push_back(ToolIdOf(c));
    return ids;
}

// A press on a widget, a move of the held button to a global point, and the
// release there: the mouse gesture of a drag.
void DragTo(QWidget *from, const QPoint &global)
{
    const QPoint start(from->width() / 2, from->height() / 2);
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    const QPointF local = from->mapFromGlobal(QPointF(global));
    QMouseEvent move(QEvent::MouseMove, local, QPointF(global), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(from, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(from, &release);
}

// Every control of the panel shown, inside the panel, each after the one
// before it; and nothing else of the panel's shown.
void ExpectShownInPlace(const TToolPanel &panel)
{
    const std::vector<QWidget *> controls = panel.Controls();
    int last = -1;
    for (QWidget *c : controls) {
        EXPECT_TRUE(c->isVisible()) << ToolIdOf(c);
        EXPECT_TRUE(panel.rect().contains(c->geometry())) << ToolIdOf(c);
        const int at = panel.Horizontal() ? c->x() : c->y();
        EXPECT_GT(at, last) << ToolIdOf(c);
        last = at;
    }
    for (QWidget *child : panel.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (std::find(controls.begin(), controls.end(), child) == controls.end()) {
            EXPECT_FALSE(child->isVisible()) << "a stray control " << ToolIdOf(child);
        }
    }
}

QPoint CentreOf(const QWidget *w) { return w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2)); }

class CustomiseTest : public CatalogueTest {
protected:
    CustomiseTest() : toolbars(HKEY_CURRENT_USER, "\\Software\\Vorn Technology\\ORVPro\\Toolbars")
    {
        window.resize(800, 400);
        new QVBoxLayout(&window);
        toolbars.WriteString("Toolbar0", "00070800090C");
        toolbars.WriteString("Toolbar1", "001A");
        manager = std::make_unique<TToolPanelMgr>(toolbars, form.get());
        first = new TToolPanel(*form, &window);
        second = new TToolPanel(*form, &window);
        first->Place(&window, alTop);
        second->Place(&window, alBottom);
        manager->AddPanel(first);
        manager->AddPanel(second);
        manager->LoadLayouts();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        manager->ToggleCustomise();
    }
    ~CustomiseTest() override
    {
        if (manager->Customise())
            manager->ToggleCustomise();
    }
    QWidget *Control(TToolPanel *panel, int index) { return panel->Controls().at(size_t(index)); }

    TRegLink toolbars;
    QWidget window;
    std::unique_ptr<TToolPanelMgr> manager;
    TToolPanel *first = nullptr;
    TToolPanel *second = nullptr;
};

} // namespace

// Leaving customise mode, and only leaving it, tells the owner, who then
// gives the buttons their commands' states again.
TEST_F(CustomiseTest, LeavingCustomiseModeIsTold)
{
    int ended = 0;
    manager->OnCustomiseEnded = [&] {
        ++ended;
        EXPECT_FALSE(manager->Customise()) << "told before customising ended";
    };
    ASSERT_TRUE(manager->Customise());
    manager->ToggleCustomise();
    EXPECT_EQ(ended, 1);
    manager->ToggleCustomise();
    EXPECT_EQ(ended, 1) << "entering is not leaving";
    // Closing the catalogue form leaves too.
    form->close();
    EXPECT_FALSE(manager->Customise());
    EXPECT_EQ(ended, 2);
}

// However the catalogue form goes (its window closed, Escape, which hides a
// dialog without closing it), customise mode ends with it, once, and the
// arranged layouts are stored.
TEST_F(CustomiseTest, EveryWayOfClosingTheCatalogueFormLeavesCustomiseMode)
{
    const struct {
        const char *way;
        std::function<void(TfrmButtons &)> close;
    } cases[] = {
        {"close", [](TfrmButtons &f) { f.close(); }},
        {"Escape", [](TfrmButtons &f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"reject", [](TfrmButtons &f) { f.reject(); }},
    };
    int ended = 0;
    manager->OnCustomiseEnded = [&] { ++ended; };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.way);
        if (!manager->Customise())
            manager->ToggleCustomise();
        ASSERT_TRUE(form->isVisible());
        // An arrangement made while customising: the first panel's second
        // button moved to the end.
        DragTo(Control(first, 1), first->mapToGlobal(QPoint(first->EndPosition() + 10, 12)));
        const std::string arranged = first->LayoutString();
        const int before = ended;
        c.close(*form);
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(manager->Customise());
        EXPECT_EQ(ended, before + 1);
        EXPECT_EQ(toolbars.GetString("Toolbar0", ""), arranged);
        for (QWidget *control : first->Controls())
            if (auto *button = dynamic_cast<TToolBtn *>(control))
                EXPECT_FALSE(button->Customise()) << button->Id;
    }
}

TEST_F(CustomiseTest, DropsWithinAPanel)
{
    ASSERT_EQ(IdsOf(*first), (std::vector<int>{10, 11, 0, 12, 16}));
    ASSERT_EQ(IdsOf(*second), (std::vector<int>{51}));
    // Onto an earlier button: it goes before it.
    DragTo(Control(first, 3), CentreOf(Control(first, 0)));
    EXPECT_EQ(IdsOf(*first), (std::vector<int>{12, 10, 11, 0, 16}));
    // Onto itself: nothing.
    QWidget *self = Control(first, 1);
    QTest::mousePress(self, Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent away(QEvent::MouseMove, QPointF(5, 40), self->mapToGlobal(QPointF(5, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(self, &away);
    QTest::mouseRelease(self, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(IdsOf(*first), (std::vector<int>{12, 10, 11, 0, 16}));
    // Not far enough: no drag.
    QTest::mousePress(Control(first, 0), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(Control(first, 0), Qt::LeftButton, {}, QPoint(12, 10));
    EXPECT_EQ(IdsOf(*first), (std::vector<int>{12, 10, 11, 0, 16}));
    // Beyond the last control: to the end.
    const QPoint end = first->mapToGlobal(QPoint(first->EndPosition() + 30, 10));
    QPointer<QWidget> moved = Control(first, 0);
    DragTo(moved, end);
    EXPECT_EQ(IdsOf(*first), (std::vector<int>{10, 11, 0, 16, 12}));
    ExpectShownInPlace(*first);
    EXPECT_TRUE(moved.isNull() || first->Controls().back() == moved) << "the old control lingers";
    // A divider dropped on a button moves; dropped beyond the end it is refused.
    DragTo(Control(first, 2), CentreOf(Control(first, 0)));
    EXPECT_EQ(IdsOf(*first), (std::vector<int>{0, 10, 11, 16, 12}));
    DragTo(Control(first, 0), first->mapToGlobal(QPoint(first->EndPosition() + 30, 10)));
    EXPECT_EQ(IdsOf(*first), (std::vector<int>{0, 10, 11, 16, 12}));
    // A drop on a divider is ignored.
    DragTo(Control(first, 3), CentreOf(Control(first, 0)));
    EXPECT_EQ(IdsOf(*first), (std::vector<int>{0, 10, 11, 16, 12}));
    manager->ToggleCustomise();
    EXPECT_EQ(toolbars.GetString("Toolbar0", ""), "000007080C09");
}

TEST_F(CustomiseTest, DropsBetweenPanelsOnTheDisposalPanelAndFromTheCatalogue)
{
    // A button of the first panel before the second's only button.
    DragTo(Control(first, 1), CentreOf(Control(second, 0)));
    EXPECT_EQ(IdsOf(*first), (std::vector<int>{10, 0, 12, 16}));
    EXPECT_EQ(IdsOf(*second), (std::vector<int>{11, 51}));
    // Onto the disposal panel: gone.
    QWidget *disposal = form->DisposalPanel();
    ASSERT_TRUE(disposal->isVisible());
    QPointer<QWidget> disposed = Control(first, 1);
    DragTo(disposed, CentreOf(disposal));
    EXPECT_EQ(IdsOf(*first), (std::vector<int>{10, 12, 16}));
    ExpectShownInPlace(*first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(disposed.isNull()) << "the disposed control lingers";
    // A catalogue glyph dragged past the second panel's end: its tool is
    // appended.
    QWidget *glyph = nullptr;
    uint8_t tool = 0;
    for (QWidget *g : form->GlyphWidgets()) {
        tool = form->Buttons().ToolOfGlyph(TfrmButtons::GlyphNumberOf(g));
        if (tool > 1 && TfrmButtons::IndexOfTool(tool) > 0 && g->isVisible()) {
            glyph = g;
            break;
        }
    }
    ASSERT_NE(glyph, nullptr);
    DragTo(glyph, second->mapToGlobal(QPoint(second->EndPosition() + 30, 10)));
    EXPECT_EQ(IdsOf(*second), (std::vector<int>{11, 51, tool}));
    TToolDrag fromCatalogue;
    fromCatalogue.Glyph = TfrmButtons::GlyphNumberOf(glyph);
    // A glyph without a tool (0) gives a divider, here before a button.
    TToolDrag divider;
    divider.Glyph = -1; // no catalogue entry: tool 0
    EXPECT_TRUE(manager->Drop(divider, CentreOf(Control(second, 0))));
    EXPECT_EQ(IdsOf(*second), (std::vector<int>{0, 11, 51, tool}));
    // Nowhere: nothing.
    EXPECT_FALSE(manager->Drop(fromCatalogue, window.mapToGlobal(QPoint(400, 200))));
    manager->ToggleCustomise();
    EXPECT_EQ(toolbars.GetString("Toolbar0", ""), "0007090C");
    EXPECT_EQ(toolbars.GetString("Toolbar1", ""),
              "0000081A" + CataloguePositionText(TfrmButtons::IndexOfTool(tool)));
}

// A catalogue glyph whose tool has no catalogue position (Copy Object's, the
// text styles', the title box corners') is not taken onto a panel: no stored
// layout could keep its button. Leaving customise mode saves the layouts
// without the problem box a missing position raises elsewhere.
TEST_F(CustomiseTest, AGlyphWithoutACataloguePositionIsNotTaken)
{
    const std::vector<int> before = IdsOf(*second);
    for (const int32_t glyph : {202, 1026, 1016, 1032}) {
        const uint8_t tool = form->Buttons().ToolOfGlyph(glyph);
        ASSERT_NE(tool, 0) << glyph;
        ASSERT_LT(TfrmButtons::PositionOfTool(tool), 0) << glyph;
        TToolDrag drag;
        drag.Glyph = glyph;
        EXPECT_FALSE(manager->Drop(drag, second->mapToGlobal(QPoint(second->EndPosition() + 30, 10))))
            << glyph;
        EXPECT_FALSE(manager->Drop(drag, CentreOf(Control(second, 0)))) << glyph;
        EXPECT_EQ(IdsOf(*second), before) << glyph;
    }
    boxes.clear();
    manager->ToggleCustomise();
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(toolbars.GetString("Toolbar1", ""), "001A");
}
