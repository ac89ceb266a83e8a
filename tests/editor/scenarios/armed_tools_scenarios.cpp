// Tools of a tab that wait for a click on the map (spot markers, a sports
// pitch), armed in one document: another document made current before the
// click takes nothing from the arming. The click there is the user's click
// in that document; both documents stay as saved, so closing asks nothing.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

#include <cstdio>

namespace {

class ArmedTools : public VelkastScenario {
protected:
    // Two documents on Roads, one line each, in tabs 0 and 1; the second
    // is current.
    void StartWithTwoDocuments()
    {
        const auto build = [](TPMap &map) {
            map.SetGridSystem(30);
            const IKrtObject roads = AddRoadsLayer(map);
            AddFigure(map, roads, {{50000000, 580000000}, {50040000, 580030000}}, false);
        };
        // Ctrl+1 opens the Sport Pitch tab, whose button is on no tool bar.
        char name[8];
        std::snprintf(name, sizeof name, "K%03X", 2 * 256 + '1');
        StoreShortcuts({{name, uint32_t(TfrmButtons::IndexOfTool(134))}});
        first_ = MakeDocument("first.mpd", build);
        second_ = MakeDocument("second.mpd", build);
        Start({first_});
        DialogsExpected = true;
        ChooseMenu("File", "Open Map");
        TypeIntoFileDialog("Open", second_);
        WaitFor("the second tab", [](const ReadOut &r) {
            return r.TabCount() == 2 && r.CurrentTab() == 1 && r.Dialogs().empty() && !r.Busy();
        });
        DialogsExpected = false;
        firstBytes_ = FileBytes(first_);
        secondBytes_ = FileBytes(second_);
    }
    void MakeFirstCurrent()
    {
        Click(Current().TabRect(0).center());
        WaitFor("the first tab", [](const ReadOut &r) { return r.CurrentTab() == 0 && !r.Busy(); });
    }
    // A click on the current map, taken by the program.
    void ClickMap(QPoint at)
    {
        const int64_t releases = Current().Releases();
        Click(at);
        WaitFor("the click taken", [releases](const ReadOut &r) { return r.Releases() > releases; });
    }
    void ExpectBothAsSaved()
    {
        Screenshot("after the click");
        EXPECT_FALSE(Quit()) << "closing asked to save a document the armed tool changed";
        EXPECT_EQ(FileBytes(first_), firstBytes_);
        EXPECT_EQ(FileBytes(second_), secondBytes_);
    }

    QString first_, second_;
    QByteArray firstBytes_, secondBytes_;
};

TEST_F(ArmedTools, SpotMarkersArmedInOneDocumentPlaceNothingInAnother)
{
    StartWithTwoDocuments();
    ClickButton("Manage spot markers");
    WaitFor("the Markers tab",
            [](const ReadOut &r) { return r.Button("Click map to draw markers").has_value(); });
    ClickButton("Click map to draw markers");
    WaitFor("the draw button down",
            [](const ReadOut &r) { return r.Button("Click map to draw markers")->checked; });
    MakeFirstCurrent();
    ClickMap(MapPoint(300, 250));
    ExpectBothAsSaved();
}

TEST_F(ArmedTools, APitchArmedInOneDocumentIsNotPlacedInAnother)
{
    StartWithTwoDocuments();
    Key("ctrl+1");
    WaitFor("the Sport Pitch tab",
            [](const ReadOut &r) { return r.Button("Export pitch as shapefile").has_value(); });
    ClickButton("Draw sports pitch outline");
    MakeFirstCurrent();
    // The tab shown again in the first document, and a click there.
    Key("ctrl+1");
    WaitFor("the Sport Pitch tab again",
            [](const ReadOut &r) { return r.Button("Export pitch as shapefile").has_value(); });
    ClickMap(MapPoint(300, 250));
    ExpectBothAsSaved();
}

} // namespace
