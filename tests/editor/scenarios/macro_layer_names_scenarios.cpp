// Layer names a macro gives with tabs in them (a name copied from a table
// into the macro file). A name beginning with a tab is the mark of the
// system's own hidden layers: the renamed layer and the new one would be
// gone from every list. Each control character becomes a blank, as in the
// Layers dialog; the saved document holds both layers under those names. A
// name of a tab alone would leave one blank, the name of a layer the list
// purges with everything on it: it is refused.
#include "tests/editor/scenarios/macros_tab.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

namespace {

using MacroLayerNames = MacrosTabScenario;

TEST_F(MacroLayerNames, TabsInANameGivenByAMacroBecomeBlanks)
{
    const QString file = MakeDocument("roads.mpd", [](TPMap &map) {
        map.Control().UnitsSet(1, kUnitCentimetre);
        map.Control().UnitsSet(2, kUnitCentimetre);
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}}, true);
    });
    const QString macro = Dir() + "/names.mac";
    WriteMacro(macro, "setlayer(Roads)\n"
                      "setlayername(\tMain\troads)\n"
                      "setlayer(\tRivers)\n"
                      "setlayername(\t)\n");
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    const int64_t shown = tab.SelectionsShown();
    LoadAndRunMacro(tab, macro);
    // The run ends by telling the selection.
    WaitFor("the macro run", [shown](const ReadOut &r) { return r.SelectionsShown() > shown; });
    SaveDocument(file);

    QWidget host;
    TPMap saved(&host);
    ASSERT_TRUE(saved.Open(file.toStdString()));
    const IKrtObject roads = saved.GetLayerByName(" Main roads");
    ASSERT_TRUE(roads) << "the renamed layer is listed";
    EXPECT_EQ(saved.GetLayerObjects(roads).Count(), 1) << "with its figure";
    EXPECT_TRUE(saved.GetLayerByName(" Rivers")) << "the new layer is listed, the blank name refused";
    EXPECT_FALSE(saved.GetLayerByName("Roads"));
}

} // namespace
