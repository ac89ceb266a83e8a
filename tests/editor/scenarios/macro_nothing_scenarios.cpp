// A macro whose every line finds its work done or nothing to work on (the
// layer current and active already, its own name and fill again, objects
// moved to the layer that holds them, a selection that is empty, names and
// folders that are not there) leaves the document as saved: closing asks
// nothing and the file keeps its bytes.
#include "tests/editor/scenarios/macros_tab.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

namespace {

using MacroNothing = MacrosTabScenario;

TEST_F(MacroNothing, LinesThatFindTheirWorkDoneLeaveTheDocumentAsSaved)
{
    const QString file = MakeDocument("roads.mpd", [](TPMap &map) {
        map.Control().UnitsSet(1, kUnitCentimetre);
        map.Control().UnitsSet(2, kUnitCentimetre);
        const IKrtObject roads = AddRoadsLayer(map);
        AddFigure(map, roads, {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}}, true);
    });
    const QByteArray saved = FileBytes(file);
    const QString macro = Dir() + "/nothing.mac";
    // Roads is layer 100, filled A01EC8 (0xBBGGRR) with no transparency.
    WriteMacro(macro, "! nothing to change\n"
                      "setlayer(Roads)\n"
                      "setlayer(100)\n"
                      "setactivelayer(Roads)\n"
                      "setlayername(Roads)\n"
                      "setlayerfill(00A01EC8)\n"
                      "setthemename(Anything)\n"
                      "filterareasbelow(5)\n"
                      "selectid(NoSuchIdentifier)\n"
                      "selectareasinside(NoSuchIdentifier)\n"
                      "moveselectionto(Roads)\n"
                      "copyselectionto(Roads)\n"
                      "cutstencil()\n"
                      "gmlfolder(" +
                          Dir().toUtf8() +
                          "/no such folder)\n"
                          "importgml(nothing)\n"
                          "wait(0)\n"
                          "clearselection()\n"
                          "selectlayerobjects(Roads)\n"
                          "moveselectionto(Roads)\n"
                          "moveselectionto(100)\n");
    Start({file});
    const ReadOut tab = OpenMacrosTab();
    LoadAndRunMacro(tab, macro);
    // The run ends by telling the selection: the polygon chosen by its
    // layer.
    WaitFor("the macro run", [](const ReadOut &r) { return r.Status(1).contains("(1)"); });
    Screenshot("run");
    EXPECT_FALSE(Quit()) << "closing asked to save a document the macro left as it was";
    EXPECT_EQ(FileBytes(file), saved);
}

} // namespace
