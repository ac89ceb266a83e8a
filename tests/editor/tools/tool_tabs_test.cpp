// The caption each tool with a tab of its own gives that tab on the main
// window's tool page control, where the tab was added with the catalogue's
// caption of the tool.
#include "editing_fixture.h"

#include "editor/tools/data_link.h"
#include "editor/tools/identifiers_tool.h"
#include "editor/tools/legend_tool.h"
#include "editor/tools/macro_tool.h"
#include "editor/tools/markers_tool.h"
#include "editor/tools/parallels_tool.h"
#include "editor/tools/pitch_tool.h"
#include "editor/tools/schedule_tool.h"
#include "editor/tools/shapes_tool.h"
#include "editor/tools/skerrow_tool.h"
#include "editor/tools/streets_tool.h"
#include "editor/tools/text_tools.h"
#include "editor/tools/title_box_tool.h"
#include "editor/tools/transform_tool.h"
#include "editor/tools/trees_tool.h"

#include <QTabWidget>
#include <QTreeWidget> // the schedule tool's header hands out its view
#include <memory>

namespace {

// Checks that a tool gives its page a caption when its interface is built and not when the page is
// attached. One tab widget collects a page per tool under a placeholder caption; the manager
// attaches the page by tool id, and activating that id must replace the placeholder both on the
// tab widget and in the tab object.
class ToolTabsTest : public EditingTest {
protected:
    void TearDown() override
    {
        // The pages outlive the base teardown, so the attached tabs still exist while the fixture
        // is taken down.
        EditingTest::TearDown();
        pages.reset();
    }
    std::unique_ptr<QTabWidget> pages = std::make_unique<QTabWidget>();
};

TEST_P(ToolTabsTest, EachToolCaptionsItsTabWhenItBuildsIt)
{
    const std::pair<uint8_t, const char *> captions[] = {
        {kTitleBoxToolId, "Title Box"},
        {kLegendToolId, "Legend"},
        {kMarkersToolId, "Markers"},
        {kParallelToolId, "Parallels"},
        {kSportPitchToolId, "Sport Pitch"},
        {kDataToolId, "Data"},
        {kMacroToolId, "Macros"},
        {kTreesToolId, "Trees"},
        {kAusTreesToolId, "Trees"},
        {kSkerrowToolId, "Skerrow"},
        {kTextToolId, "Text"},
        {kIdentifiersToolId, "Identifiers"},
        {kShapesToolId, "Shapes"},
        {kTransformToolId, "Transform"},
        {kStreetsToolId, "Streets"},
        {kScheduleToolId, "Schedule"},
    };
    for (const auto &[id, caption] : captions) {
        // addTab reparents the page to the tab widget, which deletes it later, so the bare new
        // needs no matching delete here.
        auto *tab = new TToolTab;
        tab->resize(260, 700);
        const int index = pages->addTab(tab, QStringLiteral("catalogue caption"));
        ASSERT_NE(mgr->AttachTab(id, tab), nullptr) << caption;
        EXPECT_EQ(pages->tabText(index), QStringLiteral("catalogue caption")) << "before it is built";
        mgr->ActivateUITools(id);
        // The id is a uint8_t, which a stream would print as a character; the cast makes a failure
        // show its number.
        EXPECT_EQ(pages->tabText(index), QString::fromLatin1(caption)) << int(id);
        EXPECT_EQ(tab->Caption(), caption);
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, ToolTabsTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
