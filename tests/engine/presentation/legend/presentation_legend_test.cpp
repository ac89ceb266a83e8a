// A ranges presentation's legend follows the presentation: actualizing
// measures it again over the new classes, and deleting the column that
// titles it in the wizard's topics page gives it the first column's name,
// in the same undo step.
#include "tests/engine/presentation/legend/legend_fixture.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/wizard_pages.h"

#include <QTreeWidget>

namespace {

// Each test makes its presentation with its classes first and the legend after it, because the
// legend's first rectangle is the yardstick for what follows.
class PresentationLegendTest : public LegendTest {
protected:
    OBJHANDLE legendOf(OBJHANDLE presentation)
    {
        const OBJHANDLE l = CreateOBJect(kernel, CLASS_LEGEND);
        DefaultLegend(window, l, presentation, mapAt(10, 10));
        return l;
    }
};

TEST_F(PresentationLegendTest, ActualizingMeasuresTheLegendAgain)
{
    const OBJHANDLE d = ranges({interval(0, 1, 0x0000FF), interval(1, 2, 0x00FF00)});
    const OBJHANDLE l = legendOf(d);
    // Taken while the presentation has two classes, so this is the height for two entries.
    const RECT before = windowRect(l);
    // Two classes more; the legend lists four after actualizing.
    RangeHeader h{};
    h.decimals = 1;
    ASSERT_TRUE(RangeBlockWrite(kernel, d, h,
                                {interval(0, 1, 0x0000FF), interval(1, 2, 0x00FF00), interval(2, 3, 0xFF0000),
                                 interval(3, 4, 0x808080)}));
    // Writing the classes alone leaves the rectangle as it was, so the growth checked below can
    // come only from ActualizePresentation.
    EXPECT_EQ(windowRect(l).bottom, before.bottom) << "nothing measures it before";
    ActualizePresentation(window, d);
    const RECT after = windowRect(l);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
}

TEST_F(PresentationLegendTest, DeletingTheTitlingColumnRetitlesTheLegend)
{
    // With undo on, Delete leaves a step that Undo_Undo can take back below.
    rec.undoEnabled = 1;
    struct Case {
        const char *title;
        const char *expected;
    };
    // "area" is the deleted column's own name, so the title falls back to "pop", the column left.
    // "My classes" names no column and has to survive the deletion.
    const Case cases[] = {{"area", "pop"}, {"My classes", "My classes"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const OBJHANDLE d = ranges({interval(0, 1, 0x0000FF)});
        // The order counts: "pop" becomes the first column and "area" the second, which is
        // child(1) in the tree.
        for (const char *column : {"pop", "area"})
            FillPresCol(kernel, CreatePresCol(kernel, d), 1, column, 0, LINK_CLIPBOARD, "", 0);
        // The page's tree is expected to show the presentation from this list, as the first child
        // of its first top item.
        InsertRefInPos(kernel, GetRootOBJect(window, CLASS_PRESLIST), REF_PRES_DESCR, d, -1, -1);
        const OBJHANDLE l = legendOf(d);
        LegendRecord r = record(l);
        LegendTitleSet(r, c.title);
        ASSERT_TRUE(LegendWrite(kernel, l, r));

        TopicsPage page(window);
        QTreeWidget tree;
        page.Fill(&tree, 0);
        QTreeWidgetItem *presentation = tree.topLevelItem(0)->child(0);
        ASSERT_NE(presentation, nullptr);
        ASSERT_EQ(presentation->child(1)->text(0), QStringLiteral("area"));
        ASSERT_TRUE(page.Delete({presentation->child(1)}));
        EXPECT_EQ(C_Count(kernel, d), 1);
        EXPECT_EQ(LegendTitle(record(l)), c.expected);
        // One undo has to bring back both: the count goes from 1 to 2 and the title returns, which
        // shows that they share a step.
        ASSERT_EQ(Undo_Undo(rec.kernel), 1);
        EXPECT_EQ(C_Count(kernel, d), 2);
        EXPECT_EQ(LegendTitle(record(l)), c.title) << "undo brings the title back";
        // The next case looks at child(0) again, so this presentation must be gone by then.
        ASSERT_EQ(DeletePresentation(kernel, d), 1);
    }
}

} // namespace
