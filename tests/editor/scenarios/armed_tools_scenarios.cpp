// What a tab's tool took up in one document stays with it: spot markers or
// a sports pitch waiting for their click, when another document is made
// current before the click, place nothing there (the click is that
// document's own; both stay as saved, so closing asks nothing), the
// Parallels tab's Switch sides is greyed in another document, and the draw
// mode ended by a button of its tab leaves no drawing command behind.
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
    // Back in the second document, where the tool took the map's drawing
    // command for its cursor: two clicks and a double click there draw no
    // line, the command being Deselect again.
    void ClickAroundInTheSecond()
    {
        Click(Current().TabRect(1).center());
        WaitFor("the second tab", [](const ReadOut &r) { return r.CurrentTab() == 1 && !r.Busy(); });
        ClickMap(MapPoint(300, 250));
        ClickMap(MapPoint(400, 250));
        DoubleClick(MapPoint(500, 300));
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
    ClickAroundInTheSecond();
    ExpectBothAsSaved();
}

// Draw Markers ended by the tab's Spot Marker button (its position refused,
// the fields being empty): the map is no longer on the line command taken
// for the cursor, so clicks and a double click there draw no line and the
// document stays as saved.
TEST_F(ArmedTools, SpotMarkerEndingTheDrawModeLeavesNoLineCommand)
{
    StartWithTwoDocuments();
    ClickButton("Manage spot markers");
    WaitFor("the Markers tab",
            [](const ReadOut &r) { return r.Button("Click map to draw markers").has_value(); });
    ClickButton("Click map to draw markers");
    WaitFor("the draw button down",
            [](const ReadOut &r) { return r.Button("Click map to draw markers")->checked; });
    DialogsExpected = true;
    ClickButton("Place spot marker");
    WaitForDialog("The defined position is not within the bounds of the map.");
    AnswerDialog("OK");
    WaitFor("the box closed", [](const ReadOut &r) { return r.Dialogs().empty() && !r.Busy(); });
    DialogsExpected = false;
    WaitFor("the draw button up",
            [](const ReadOut &r) { return !r.Button("Click map to draw markers")->checked; });
    ClickMap(MapPoint(300, 250));
    ClickMap(MapPoint(400, 250));
    DoubleClick(MapPoint(500, 300));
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
    // The tab shown again in the first document, and a click there. The
    // shortcut is pressed again when the window took it while it was still
    // making the document current.
    for (int tries = 0; tries < 3 && Current().CurrentToolTab() != "Sport Pitch"; ++tries) {
        const int64_t keys = Current().Keys();
        Key("ctrl+1");
        WaitFor("the shortcut taken", [keys](const ReadOut &r) { return r.Keys() > keys && !r.Busy(); });
    }
    WaitFor("the Sport Pitch tab again",
            [](const ReadOut &r) { return r.Button("Export pitch as shapefile").has_value(); });
    ClickMap(MapPoint(300, 250));
    ClickAroundInTheSecond();
    ExpectBothAsSaved();
}

// Draw Pitch waiting while its tab is put away (another tab shown): clicks
// on the map place no pitch and draw no line of the drawing command taken
// for the cursor; they select, and the document stays as saved.
TEST_F(ArmedTools, APitchWaitingWhileItsTabIsPutAwayLeavesTheClicksToSelection)
{
    StartWithTwoDocuments();
    Key("ctrl+1");
    WaitFor("the Sport Pitch tab",
            [](const ReadOut &r) { return r.Button("Export pitch as shapefile").has_value(); });
    ClickButton("Draw sports pitch outline");
    ClickButton("Manage spot markers");
    WaitFor("the Markers tab",
            [](const ReadOut &r) { return r.Button("Click map to draw markers").has_value(); });
    ClickMap(MapPoint(300, 250));
    ClickMap(MapPoint(400, 250));
    DoubleClick(MapPoint(500, 300));
    Key("ctrl+1");
    WaitFor("the Sport Pitch tab again",
            [](const ReadOut &r) { return r.Button("Export pitch as shapefile").has_value(); });
    ClickMap(MapPoint(300, 250));
    ExpectBothAsSaved();
}

// A parallel drawn in one document: in another made current, with a line
// of its own drawn and selected, Switch sides is greyed (it would draw
// there from the first document's line and leave that parallel as it is).
TEST_F(ArmedTools, SwitchSidesStaysWithTheDocumentOfTheParallel)
{
    StartWithTwoDocuments();
    MakeFirstCurrent();
    DrawFigure("Draw a polyline", {MapPoint(150, 250), MapPoint(350, 250), MapPoint(550, 250)});
    ClickButton("Draw parallel lines and buffers");
    WaitFor("the Parallels tab", [](const ReadOut &r) {
        const auto draw = r.Button("Draw line parallel to selection");
        return draw && draw->enabled;
    });
    ClickButton("Draw line parallel to selection");
    WaitFor("the parallel drawn and selected",
            [](const ReadOut &r) { return r.Button("Move line to other side")->enabled; });
    Click(Current().TabRect(1).center());
    WaitFor("the second tab", [](const ReadOut &r) { return r.CurrentTab() == 1 && !r.Busy(); });
    DrawFigure("Draw a polyline", {MapPoint(150, 400), MapPoint(350, 400), MapPoint(550, 400)});
    ClickButton("Draw parallel lines and buffers");
    const ReadOut tab = WaitFor("the Parallels tab in the second document", [](const ReadOut &r) {
        const auto draw = r.Button("Draw line parallel to selection");
        return draw && draw->enabled;
    });
    EXPECT_FALSE(tab.Button("Move line to other side")->enabled) << "the first document's parallel";
    Screenshot("second document");
}

} // namespace
