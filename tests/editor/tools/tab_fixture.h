// A tool with a tab of its own over a map: the tab built offscreen and
// shown, the tool itself, and text typed into an edit as the user does.
#pragma once

#include "editing_fixture.h"

#include <QLineEdit>
#include <memory>

template <class Tool, uint8_t ToolId>
class TabTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        if (IsSkipped())
            return;
        tab = std::make_unique<TToolTab>();
        tab->resize(260, 700);
        ASSERT_NE(mgr->AttachTab(ToolId, tab.get()), nullptr);
        mgr->ActivateUITools(ToolId);
        ASSERT_TRUE(TheTool().UIBuilt());
    }
    void TearDown() override
    {
        EditingTest::TearDown();
        tab.reset();
    }
    Tool &TheTool() { return dynamic_cast<Tool &>(*mgr->FindTool(ToolId)); }
    // Replaces the edit's text as typing does, with its edit signal.
    static void Type(QLineEdit *edit, const std::string &text)
    {
        edit->selectAll();
        edit->insert(QString::fromStdString(text));
        emit edit->textEdited(edit->text());
    }
    // The objects of a type in collection order, of the fixture's map or
    // of another.
    std::vector<IKrtObject> OfType(int32_t type) const { return ::OfType(*map, type); }
    static std::vector<IKrtObject> OfType(const TPMap &other, int32_t type) { return ::OfType(other, type); }

    std::unique_ptr<TToolTab> tab;
};
