// Reducing Points (from the Office menu) over a box selection: a line's middle
// point lying exactly at the typed threshold's distance from the chord
// through its neighbours stays with "Linear", which drops only points
// strictly nearer. Checked from the saved document.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"

namespace {

class Reducing : public VelkastScenario {
protected:
    // Two squares at the corners set the view; the line lies in the
    // middle. Its middle point is 40,200 units from the chord between its
    // ends (the chord runs 3 across and 4 up per 5 of its length; the
    // point lies 201 / 5 thousand off it), and its foot falls inside the
    // chord.
    static inline const std::vector<QPoint> kLine{{140000, 100000}, {110000, 127000}, {143000, 104000}};

    QString LineDocument()
    {
        return MakeDocument("line.mpd", [](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, {{40000, 60000}, {60000, 60000}, {60000, 70000}, {40000, 70000}}, true);
            AddFigure(map, layer, {{190000, 150000}, {210000, 150000}, {210000, 160000}, {190000, 160000}},
                      true);
            AddFigure(map, layer, kLine, false);
        });
    }
};

TEST_F(Reducing, APointAtTheThresholdsDistanceStaysWithLinear)
{
    const QString file = LineDocument();
    Start({file});
    const QRect map = Current().Map();
    Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
         QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
    WaitFor("the line selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    // The Office menu, which shows in the office mode (Pause), offers it.
    Key("Pause");
    WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
    DialogsExpected = true;
    ChooseMenu("Office", "Reducing ...");
    const ReadOut dialog = WaitForDialog("Reducing Points");
    // On its mark: a radio button takes a click on its mark or its text
    // only, and it is as wide as the dialog.
    const QRect linear = dialog.DialogButton("Linear")->rect;
    Click(QPoint(linear.left() + 7, linear.center().y()));
    WaitFor("Linear in focus", [](const ReadOut &r) { return r.Line("focus").value(0) == "QRadioButton"; });
    Key("Tab");
    WaitFor("the threshold in focus",
            [](const ReadOut &r) { return r.Line("focus").value(0) == "QLineEdit"; });
    Key("ctrl+a");
    Type("40200");
    WaitFor("40200 typed", [](const ReadOut &r) { return r.FocusText() == "40200"; });
    AnswerDialog("OK");
    WaitFor("the dialog closed and the work done",
            [](const ReadOut &r) { return r.Dialogs().empty() && !r.Busy(); });
    DialogsExpected = false;
    SaveDocument(file);
    const Document saved = ReadDocument(file);
    int lines = 0;
    for (const DocumentObject &o : saved.objects)
        if (o.type == otPolyline) {
            ++lines;
            EXPECT_EQ(o.points, kLine) << "the middle point stays";
        }
    EXPECT_EQ(lines, 1);
}

} // namespace
