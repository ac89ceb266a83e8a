// The control's presentation command runs the engine's presentation
// wizard; its help requests reach the host as help events.
#include "control_fixture.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/wizard_pages.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"

#include <QDialog>
#include <QPushButton>

#include <vector>

namespace {

class PresentationCommand : public ControlTest {
protected:
    void TearDown() override
    {
        SetModalDialogHook({});
        ControlTest::TearDown();
    }
};

TEST_F(PresentationCommand, OpensTheWizardAndPassesHelpOn)
{
    std::vector<int> pages;
    SetModalDialogHook([&](QDialog &dialog, int id) {
        pages.push_back(id);
        if (auto *help = DialogItemAs<QPushButton>(&dialog, kHelpButtonId))
            help->click();
        return IDCANCEL;
    });
    sink->events.clear();
    EXPECT_EQ(Call("Command", {VariantFromLong(mCmdPresentation)}).lVal, 1);
    EXPECT_EQ(pages, std::vector<int>{kTopicsTemplate});
    const std::vector<RecordedEvent> help = sink->Of(EVENT_HELPCALL);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].args, std::vector<double>{double(kTopicsTemplate)});
    ASSERT_TRUE(ctl->wndRes());
    const OBJHANDLE list = GetRootOBJect(hwnd(), CLASS_PRESLIST);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(P_Count(ctl->wndRes()->kernel, list), 0);
}

} // namespace
