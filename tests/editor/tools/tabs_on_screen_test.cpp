// Every tool tab as the editor builds it: the tab is already on the screen
// when the tool first shows it, and a control that is made there and not
// shown as it is placed stays hidden for good.
#include "editing_fixture.h"

#include "editor/shell/tools/tool_base.h"
#include "editor/shell/tools/tool_manager.h"

#include <QApplication>

#include <memory>
#include <vector>

namespace {

class TabsOnScreen : public EditingTest {};

// A control hidden without being hidden on purpose, nor inside a control
// that is.
bool LeftHidden(const QWidget *w, const QWidget *tab)
{
    if (w->isWindow() || w->isVisible() || w->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return false;
    for (const QWidget *p = w->parentWidget(); p && p != tab; p = p->parentWidget())
        if (!p->isVisible())
            return false;
    return true;
}

TEST_P(TabsOnScreen, EveryTabShowsTheControlsItPlaces)
{
    std::vector<std::unique_ptr<TToolTab>> tabs;
    int built = 0;
    for (int i = 0; i < mgr->Tools().Count(); ++i) {
        auto *tool = dynamic_cast<TORVUITool *>(mgr->Tools().Items(i));
        if (!tool)
            continue;
        auto tab = std::make_unique<TToolTab>();
        tab->resize(260, 700);
        tab->show();
        QApplication::processEvents();
        if (!mgr->AttachTab(tool->Id(), tab.get()))
            continue;
        mgr->ActivateUITools(tool->Id());
        QApplication::processEvents();
        if (!tool->UIBuilt())
            continue;
        ++built;
        for (const QWidget *w : tab->findChildren<QWidget *>())
            if (LeftHidden(w, tab.get()))
                ADD_FAILURE() << "tool " << int(tool->Id()) << ": " << w->metaObject()->className() << " \""
                              << w->objectName().toStdString() << "\" is hidden";
        tabs.push_back(std::move(tab));
    }
    EXPECT_GT(built, 10) << "the tool tabs were built";
}

INSTANTIATE_TEST_SUITE_P(Controls, TabsOnScreen, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
