// The Identifiers and Transform tabs as a person uses them. Identifiers: an
// identifier and a description given to a clicked polygon with their labels
// shown, the identifier's label hidden again, a second polygon found by
// typing the start of its identifier, and its identifier removed after the
// question. Transform: a point picked on the map, a line of known length
// selected, new coordinates and the line's true length typed, and the whole
// document moved and rescaled. Each is checked in the saved document and
// seen in a screenshot.
#include "tests/editor/scenarios/scenario.h"
#include "tests/support/map_groups.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"

#include <QFile>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

class TabTools : public VelkastScenario {
protected:
    // The identifiers of a saved document's polygons in collection order,
    // and whether their labels are shown.
    struct Ids {
        std::string primary, secondary;
        bool primaryLabel = false, secondaryLabel = false;
        bool operator==(const Ids &) const = default;
    };
    static std::vector<Ids> PolygonIds(const QString &file)
    {
        std::vector<Ids> ids;
        ForEachObject(file, [&ids](TPMap &, const IKrtObject &o) {
            if (o.ObjectType() == otPolygon)
                ids.push_back(
                    {o.PrimaryID(), o.SecondaryID(), o.GetHPrimaryID() > 0, o.GetHSecondaryID() > 0});
        });
        return ids;
    }
    // The Identifiers tab from its tool-bar button, once its Apply and
    // Select buttons show (the scenarios place its fields from them).
    ReadOut OpenIdentifiersTab()
    {
        ClickButton("Manage Object Identifiers");
        return WaitFor("the Identifiers tab", [](const ReadOut &r) {
            return r.Button("Apply identifier updates").has_value() &&
                   r.Button("Select objects with highlighted IDs").has_value();
        });
    }
    // Clicks the point and waits until one object is selected.
    void Pick(QPointF at)
    {
        Click(at.toPoint());
        WaitFor("one object selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    }
    // The Transform scenarios' survey: a field, east of it a line 50 m long,
    // and a plot further east.
    const std::vector<QPoint> field = {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}};
    const std::vector<QPoint> line = {{40000, 5000}, {45000, 5000}};
    const std::vector<QPoint> plot = {{55000, 0}, {60000, 0}, {60000, 10000}, {55000, 10000}};
    QString SurveyDocument()
    {
        return MakeDocument("survey.mpd", [this](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            AddFigure(map, layer, field, true);
            AddFigure(map, layer, line, false);
            AddFigure(map, layer, plot, true);
        });
    }
    // Two fields on BlankDocument's layer, one at the origin (with the
    // identifier, if given) and one up and right of it.
    QString TwoFieldsDocument(const QString &name, const char *firstId = nullptr)
    {
        return MakeDocument(name, [firstId](TPMap &map) {
            const IKrtObject layer = AddRoadsLayer(map);
            const IKrtObject first =
                AddFigure(map, layer, {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}}, true);
            if (firstId)
                first.SetPrimaryIDEx(firstId, false);
            AddFigure(map, layer, {{60000, 30000}, {80000, 30000}, {80000, 40000}, {60000, 40000}}, true);
        });
    }
    // The screen centres of the two fields, once both are drawn.
    std::vector<QPointF> TwoFieldsShown()
    {
        std::vector<QPointF> fields;
        const QRect map = Current().Map();
        WaitForScreen("fields", "the two fields drawn", [&](const QImage &shot) {
            fields = PatchCentres(shot, kFill, map, 50);
            return fields.size() == 2;
        });
        return fields;
    }
    // The survey shown and the Transform tab open: map units per pixel,
    // where a map point shows, and the screen point of the tab's edit at a
    // top (editor/tools/transform_tool.cpp).
    struct TransformTab {
        double perPixel = 0;
        std::function<QPointF(QPointF)> screen;
        std::function<QPoint(int)> edit;
    };
    TransformTab OpenTransformTab()
    {
        // The lines of the objects span x 0 to 60000 and y 0 to 10000, once
        // all are drawn.
        const QRect map = Current().Map();
        QRect drawn;
        WaitForScreen("survey", "the field and the line drawn", [&](const QImage &shot) {
            drawn = BoundsOf(shot, kLine, map);
            return drawn.height() > 20 &&
                   std::abs(double(drawn.width() - 2) / (drawn.height() - 2) - 6) < 0.25 &&
                   CountNear(shot, kFill, map) > 100;
        });
        TransformTab t;
        t.perPixel = 60000.0 / (drawn.width() - 2);
        t.screen = [drawn, perPixel = t.perPixel](QPointF p) {
            return QPointF(drawn.left() + 1 + p.x() / perPixel, drawn.bottom() - 1 - p.y() / perPixel);
        };
        ChooseMenu("Tools", "Transform");
        const ReadOut tab = WaitFor("the Transform tab", [](const ReadOut &r) {
            return r.Button("Move and/or re-scale map").has_value();
        });
        // From its Transform button 250 pixels below its top and 8 from its
        // left.
        const QRect go = tab.Button("Move and/or re-scale map")->rect;
        const int tabWidth = 2 * go.width() + 24;
        const QPoint origin(go.left() - 8, go.top() - 250);
        t.edit = [origin, tabWidth](int top) { return origin + QPoint(tabWidth - 136 + 64, top + 11); };
        return t;
    }
};

TEST_F(TabTools, IdentifiersAreGivenShownHiddenFoundAndRemoved)
{
    const QString file = TwoFieldsDocument("fields.mpd");
    Start({file});
    const std::vector<QPointF> fields = TwoFieldsShown();
    const QRect map = Current().Map();
    const ReadOut tab = OpenIdentifiersTab();
    // The tab's layout (editor/tools/identifiers_tool.cpp), from its Apply
    // button and its Select button.
    const QRect apply = tab.Button("Apply identifier updates")->rect;
    const QRect select = tab.Button("Select objects with highlighted IDs")->rect;
    const QPoint idEdit(apply.left() - 50, apply.top() + 13);
    const QPoint descriptionEdit(apply.left() - 52, apply.top() + 61);
    const QPoint showIdBox(apply.left() - 84, apply.top() + 86);
    const QPoint searchEdit(select.left() - 4 + select.width() + 8, select.top() + 81);

    // Give: the first field gets an identifier, then a description; a
    // new object's labels are shown at first.
    Pick(fields[0]);
    TypeInto(idEdit, "PLOT1");
    ClickButton("Apply identifier updates");
    ExpectUndo("Object Edit");
    SaveDocument(file);
    EXPECT_EQ(PolygonIds(file), (std::vector<Ids>{{"PLOT1", "", true, false}, {"", "", false, false}}));
    Pick(fields[0]);
    TypeInto(descriptionEdit, "North field");
    ClickButton("Apply identifier updates");
    SaveDocument(file);
    EXPECT_EQ(PolygonIds(file),
              (std::vector<Ids>{{"PLOT1", "North field", true, true}, {"", "", false, false}}));
    EXPECT_EQ(ReadDocument(file).Count(otText), 2) << "both labels on the map";
    Screenshot("labels-shown");

    // Hide: the identifier's box unticked, only its label goes.
    Pick(fields[0]);
    Click(showIdBox);
    ClickButton("Apply identifier updates");
    SaveDocument(file);
    EXPECT_EQ(PolygonIds(file),
              (std::vector<Ids>{{"PLOT1", "North field", false, true}, {"", "", false, false}}));

    // Find: the second field gets "ABC2"; with nothing selected, typing
    // "ab" selects it and zooms to it.
    Pick(fields[1]);
    TypeInto(idEdit, "ABC2");
    ClickButton("Apply identifier updates");
    SaveDocument(file);
    EXPECT_EQ(PolygonIds(file).at(1).primary, "ABC2");
    Key("Escape");
    Click(QPoint(map.left() + 20, map.top() + 20));
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).endsWith(")"); });
    // The view zooms to it: the selected field's dark outline then spans
    // most of the view, where both fields showed small before.
    const auto outlineSpansTheView = [&map](const QImage &shot) {
        const QRect outline = BoundsOf(shot, qRgb(0, 0, 0), map.adjusted(2, 2, -16, -16), 40);
        return outline.width() > map.width() * 3 / 4 || outline.height() > map.height() * 3 / 4;
    };
    ASSERT_FALSE(outlineSpansTheView(Screenshot("before-search")));
    TypeInto(searchEdit, "ab");
    WaitFor("the field found", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    WaitForScreen("found", "the found field zoomed to", outlineSpansTheView);

    // Remove: after the question, the found field keeps its place but loses
    // its identifier; the first keeps its own.
    DialogsExpected = true;
    ClickButton("Remove identifiers (but keep objects");
    WaitForDialog("Are you sure that you want to remove the identifier for this object?");
    AnswerDialog("Yes");
    DialogsExpected = false;
    SaveDocument(file);
    EXPECT_EQ(PolygonIds(file),
              (std::vector<Ids>{{"PLOT1", "North field", false, true}, {"", "", false, false}}));
}

// Capitals typed into the identifier's edit are typed there, though the
// user made Shift+F the key of Delete Object: the selected field stays and
// gets the identifier.
TEST_F(TabTools, CapitalsTypedIntoAnEditAreTypedWhereShiftIsAShortcut)
{
    char shiftF[8];
    std::snprintf(shiftF, sizeof shiftF, "K%03X", 1 * 256 + 'F');
    StoreShortcuts({{shiftF, uint32_t(TfrmButtons::IndexOfTool(185))}});
    const QString file = TwoFieldsDocument("field.mpd");
    Start({file});
    const std::vector<QPointF> fields = TwoFieldsShown();
    const ReadOut tab = OpenIdentifiersTab();
    const QRect apply = tab.Button("Apply identifier updates")->rect;
    const QPoint idEdit(apply.left() - 50, apply.top() + 13);
    Pick(fields[0]);
    TypeInto(idEdit, "FIELD2");
    EXPECT_TRUE(Current().Status(1).endsWith("(1)")) << "the field is still selected";
    ClickButton("Apply identifier updates");
    ExpectUndo("Object Edit");
    SaveDocument(file);
    EXPECT_EQ(PolygonIds(file), (std::vector<Ids>{{"FIELD2", "", true, false}, {"", "", false, false}}));
}

// An identifier typed "A__B" whose "A" is then deleted becomes "B": no
// leading "_" is left to make it a private identifier, which the list
// would hide. "_C" typed at its front then gives "CB".
TEST_F(TabTools, AnIdentifierLeftBeginningWithUnderscoresLosesThemAll)
{
    const QString file = TwoFieldsDocument("underscores.mpd");
    Start({file});
    const std::vector<QPointF> fields = TwoFieldsShown();
    const ReadOut tab = OpenIdentifiersTab();
    const QRect apply = tab.Button("Apply identifier updates")->rect;
    const QPoint idEdit(apply.left() - 50, apply.top() + 13);
    Pick(fields[0]);
    TypeInto(idEdit, "A__B");
    Key("Home");
    Key("Delete");
    WaitFor("the underscores gone", [](const ReadOut &r) { return r.FocusText() == "B"; });
    // A "_" typed at the front goes too, and the caret stays there.
    Key("Home");
    Type("_C");
    WaitFor("the C typed at the front", [](const ReadOut &r) { return r.FocusText() == "CB"; });
    ClickButton("Apply identifier updates");
    ExpectUndo("Object Edit");
    SaveDocument(file);
    EXPECT_EQ(PolygonIds(file), (std::vector<Ids>{{"CB", "", true, false}, {"", "", false, false}}));
}

// Two listed plots, one with its identifier's label shown and one
// without, grey the Show Identifier box; a field then selected on the map
// gets a two-state box again: unticked, ticked and unticked once more, the
// new identifier has no label.
TEST_F(TabTools, ABoxGreyedForTwoPlotsIsTwoStateForTheNextField)
{
    const QString file = MakeDocument("grey.mpd", [](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const IKrtObject shown =
            AddFigure(map, layer, {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}}, true);
        const IKrtObject hidden =
            AddFigure(map, layer, {{60000, 0}, {80000, 0}, {80000, 10000}, {60000, 10000}}, true);
        AddFigure(map, layer, {{120000, 0}, {140000, 0}, {140000, 10000}, {120000, 10000}}, true);
        map.Idents.Build();
        map.Idents.SetID(shown, "AB0", true);
        map.Idents.SetID(hidden, "AB1", false);
    });
    Start({file});
    std::vector<QPointF> fields;
    const QRect map = Current().Map();
    WaitForScreen("three", "the three figures drawn", [&](const QImage &shot) {
        fields = PatchCentres(shot, kFill, map, 50);
        return fields.size() == 3;
    });
    const QPointF field =
        *std::max_element(fields.begin(), fields.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    const ReadOut tab = OpenIdentifiersTab();
    const QRect apply = tab.Button("Apply identifier updates")->rect;
    const QRect select = tab.Button("Select objects with highlighted IDs")->rect;
    const QPoint idEdit(apply.left() - 50, apply.top() + 13);
    const QPoint firstItem(select.left() + 20, select.top() + 81 + 11 + 4 + 8);
    // Both plots chosen in the list and selected on the map from there.
    Click(firstItem);
    Key("shift+Down");
    ClickButton("Select objects with highlighted IDs");
    WaitFor("both plots selected", [](const ReadOut &r) { return r.Status(1).endsWith("(2)"); });
    Pick(field);
    TypeInto(idEdit, "F1");
    const QPoint showIdBox(apply.left() - 84, apply.top() + 86);
    // Unticked, ticked and unticked again: no label.
    for (int i = 0; i < 3; ++i)
        Click(showIdBox);
    ClickButton("Apply identifier updates");
    ExpectUndo("Object Edit");
    SaveDocument(file);
    EXPECT_EQ(
        PolygonIds(file),
        (std::vector<Ids>{{"AB0", "", true, false}, {"AB1", "", false, false}, {"F1", "", false, false}}));
}

// A field selected on the map, the listed plot's item clicked and let go
// again with Ctrl: the identifier typed then is the field's, and the plot
// keeps its own.
TEST_F(TabTools, AnIdentifierTypedAfterAListItemWasLetGoGoesToTheObjectOnTheMap)
{
    const QString file = TwoFieldsDocument("plots.mpd", "PLOT1");
    Start({file});
    const std::vector<QPointF> fields = TwoFieldsShown();
    // The unidentified field lies up and right of the plot.
    const QPointF field = fields[0].x() > fields[1].x() ? fields[0] : fields[1];
    const ReadOut tab = OpenIdentifiersTab();
    // The tab's layout (editor/tools/identifiers_tool.cpp): the search edit
    // and, 4 pixels below it, the list's first item.
    const QRect apply = tab.Button("Apply identifier updates")->rect;
    const QRect select = tab.Button("Select objects with highlighted IDs")->rect;
    const QPoint idEdit(apply.left() - 50, apply.top() + 13);
    const QPoint firstItem(select.left() + 20, select.top() + 81 + 11 + 4 + 8);

    const auto idEditShows = [](const QString &text) {
        return [text](const ReadOut &r) {
            return r.Line("focus").value(0) == "QLineEdit" && r.FocusText() == text;
        };
    };
    Pick(field);
    Click(firstItem);
    Click(idEdit);
    WaitFor("the plot's identifier shown", idEditShows("PLOT1"));
    HoldKey("ctrl");
    Click(firstItem);
    LetKeyGo("ctrl");
    WaitFor("the list focused", [](const ReadOut &r) { return r.Line("focus").value(0) != "QLineEdit"; });
    Click(idEdit);
    WaitFor("the edits emptied for the field", idEditShows(""));
    TypeInto(idEdit, "FIELD2");
    ClickButton("Apply identifier updates");
    ExpectUndo("Object Edit");
    SaveDocument(file);
    EXPECT_EQ(PolygonIds(file), (std::vector<Ids>{{"PLOT1", "", false, false}, {"FIELD2", "", true, false}}));
}

TEST_F(TabTools, TheTransformTabMovesAndRescalesTheDocumentFromAPickedPointAndALineOfKnownLength)
{
    const QString file = SurveyDocument();
    Start({file});
    const TransformTab tab = OpenTransformTab();
    const double perPixel = tab.perPixel;
    const auto &screen = tab.screen;
    const auto &edit = tab.edit;

    // The pick: a point between the field and the line; then the line
    // selected by a box around it (a second click could count as a double
    // click).
    const QPointF picked(30000, 8000);
    Click(screen(picked).toPoint());
    Drag(screen(QPointF(38000, 2000)).toPoint(), screen(QPointF(47000, 8000)).toPoint());
    WaitFor("the line selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    TypeInto(edit(98), "1000");
    TypeInto(edit(126), "2000");
    TypeInto(edit(220), "100");
    ClickButton("Move and/or re-scale map");
    ExpectUndo("Transform");
    SaveDocument(file);
    const Document moved = ReadDocument(file);
    ASSERT_EQ(moved.Count(otPolygon), 2);
    ASSERT_EQ(moved.Count(otPolyline), 1);
    // Everything doubled about the picked point P, which went to
    // (100000, 200000): v' = (100000, 200000) + 2 (v - P). P from the
    // line's first point; it lies where the click was, within 3 pixels.
    const DocumentObject *newLine = nullptr;
    std::vector<const DocumentObject *> newPolygons;
    for (const DocumentObject &o : moved.objects)
        if (o.type == otPolyline)
            newLine = &o;
        else
            newPolygons.push_back(&o);
    ASSERT_EQ(newLine->points.size(), 2u);
    const QPoint target(100000, 200000);
    const QPointF p = QPointF(line[0]) - QPointF(newLine->points[0] - target) / 2.0;
    EXPECT_NEAR(p.x(), picked.x(), 3 * perPixel);
    EXPECT_NEAR(p.y(), picked.y(), 3 * perPixel);
    const auto expected = [&](QPoint v) { return QPointF(target) + 2.0 * (QPointF(v) - p); };
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(newLine->points[i].x(), expected(line[i]).x(), 1) << "line " << i;
        EXPECT_NEAR(newLine->points[i].y(), expected(line[i]).y(), 1) << "line " << i;
    }
    // The field and the plot, in whichever order the document keeps them.
    for (const DocumentObject *o : newPolygons) {
        ASSERT_EQ(o->points.size(), 4u);
        const std::vector<QPoint> &old =
            std::abs(o->points[0].x() - expected(field[0]).x()) <= 1 ? field : plot;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(o->points[i].x(), expected(old[i]).x(), 1) << "polygon vertex " << i;
            EXPECT_NEAR(o->points[i].y(), expected(old[i]).y(), 1) << "polygon vertex " << i;
        }
    }
    EXPECT_NEAR(std::hypot(newLine->points[1].x() - newLine->points[0].x(),
                           newLine->points[1].y() - newLine->points[0].y()),
                10000, 1)
        << "the line is 100 m long now";
    Screenshot("transformed");
}

// The line's own length typed within the 1 % the transform passes over:
// nothing moves or scales, and the document is left as it was: the saved
// bytes stay and Exit asks nothing.
TEST_F(TabTools, ALengthWithinOnePercentOfTheLinesLeavesTheDocumentAsItWas)
{
    const QString file = SurveyDocument();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();
    Start({file});
    const TransformTab tab = OpenTransformTab();
    Drag(tab.screen(QPointF(38000, 2000)).toPoint(), tab.screen(QPointF(47000, 8000)).toPoint());
    WaitFor("the line selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    TypeInto(tab.edit(220), "50.2");
    ClickButton("Move and/or re-scale map");
    EXPECT_FALSE(Quit()) << "Exit asked about saving a map the transform left alone";
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
}

// A required length of 0 would fold the survey onto one point: the button
// the line and a length enabled greys again, and the document stays as it
// was.
TEST_F(TabTools, ALineLengthOfZeroKeepsTransformMapDisabled)
{
    const QString file = SurveyDocument();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();
    Start({file});
    const TransformTab tab = OpenTransformTab();
    Drag(tab.screen(QPointF(38000, 2000)).toPoint(), tab.screen(QPointF(47000, 8000)).toPoint());
    WaitFor("the line selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
    TypeInto(tab.edit(220), "100");
    WaitFor("Transform map enabled by the length",
            [](const ReadOut &r) { return r.Button("Move and/or re-scale map")->enabled; });
    TypeInto(tab.edit(220), "0");
    WaitFor("Transform map disabled by a length of 0",
            [](const ReadOut &r) { return !r.Button("Move and/or re-scale map")->enabled; });
    EXPECT_FALSE(Quit()) << "Exit asked about saving a map nothing changed";
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
}

// The plot picked on the map, a factor of 2 and a quarter turn typed on the
// Transform tab: Transform Selection rebuilds the plot turned clockwise and
// doubled about the centre of its box, as one "Transform" step, and leaves
// the field and the line where they were.
TEST_F(TabTools, TransformSelectionScalesAndTurnsThePickedPlotAboutItsCentre)
{
    const QString file = SurveyDocument();
    Start({file});
    const TransformTab tab = OpenTransformTab();
    Pick(tab.screen(QPointF(57500, 5000)));
    const ReadOut shown = WaitFor("Transform Selection on the tab", [](const ReadOut &r) {
        return r.Button("Scale and/or rotate selection").has_value();
    });
    EXPECT_FALSE(shown.Button("Scale and/or rotate selection")->enabled) << "nothing typed yet";
    // From its button 78 pixels below the top of its box and 8 from its
    // left; the edits stand as those of the map's box do.
    const QRect go = shown.Button("Scale and/or rotate selection")->rect;
    const QPoint origin(go.left() - 8, go.top() - 78);
    const int tabWidth = go.width() + 32;
    const auto edit = [&](int top) { return origin + QPoint(tabWidth - 136 + 64, top + 11); };
    TypeInto(edit(20), "2");
    TypeInto(edit(48), "90");
    WaitFor("Transform Selection enabled",
            [](const ReadOut &r) { return r.Button("Scale and/or rotate selection")->enabled; });
    ClickButton("Scale and/or rotate selection");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    ExpectUndo("Transform");
    SaveDocument(file);
    const Document moved = ReadDocument(file);
    ASSERT_EQ(moved.Count(otPolygon), 2);
    ASSERT_EQ(moved.Count(otPolyline), 1);
    // (dx, dy) from the plot's centre (57500, 5000) goes to (2 dy, -2 dx).
    const std::vector<QPoint> turned = {{47500, 10000}, {47500, 0}, {67500, 0}, {67500, 10000}};
    bool fieldStays = false, plotTurned = false;
    for (const DocumentObject &o : moved.objects) {
        if (o.type == otPolyline)
            EXPECT_EQ(o.points, line) << "the line stays";
        fieldStays = fieldStays || (o.type == otPolygon && o.points == field);
        plotTurned = plotTurned || (o.type == otPolygon && o.points == turned);
    }
    EXPECT_TRUE(fieldStays);
    EXPECT_TRUE(plotTurned);
    Screenshot("selection transformed");
}

// The field and the plot grouped as "Allotments": Transform map moves them
// and they come back as one group of that name and its identifier.
TEST_F(TabTools, TransformMapKeepsTheNameOfAGroupItRebuilds)
{
    const QString file = MakeDocument("grouped.mpd", [this](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const IKrtObject a = AddFigure(map, layer, field, true);
        AddFigure(map, layer, line, false);
        const IKrtObject b = AddFigure(map, layer, plot, true);
        AddNamedGroup(map, "Allotments", {a, b}).PutPrimaryID("A1");
    });
    Start({file});
    const TransformTab tab = OpenTransformTab();
    Click(tab.screen(QPointF(30000, 8000)).toPoint());
    TypeInto(tab.edit(98), "1000");
    TypeInto(tab.edit(126), "2000");
    ClickButton("Move and/or re-scale map");
    ExpectUndo("Transform");
    SaveDocument(file);
    std::vector<std::pair<std::string, std::string>> groups;
    int polygonsGrouped = 0;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &o) {
        if (o.ObjectType() == otGroup && o.hObject() != map.GetRootGroup().hObject())
            groups.emplace_back(o.Group().Name(), o.PrimaryID());
        polygonsGrouped += o.ObjectType() == otPolygon && o.hGroup() > 0 ? 1 : 0;
    }));
    EXPECT_EQ(groups, (std::vector<std::pair<std::string, std::string>>{{"Allotments", "A1"}}));
    EXPECT_EQ(polygonsGrouped, 2);
}

// The field and a group holding the plot, grouped as "Allotments" and
// chosen with one click: Transform Selection doubles both about the centre
// of the group's box, and the plot comes back in its own group inside the
// outer one, where the transform used to delete the inner group with its
// plot.
TEST_F(TabTools, TransformSelectionOfAGroupKeepsTheGroupInsideItAndItsPlot)
{
    const QString file = MakeDocument("nested.mpd", [this](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const IKrtObject a = AddFigure(map, layer, field, true);
        AddFigure(map, layer, line, false);
        const IKrtObject b = AddFigure(map, layer, plot, true);
        const auto group = [&map](const char *name) {
            const IKrtGroup g = IKrtGroup::New();
            g.PutName(name);
            return map.AddObject(g);
        };
        const IKrtObject inner = group("Plot");
        map.AddToGroup(b, inner);
        const IKrtObject outer = group("Allotments");
        map.AddToGroup(a, outer);
        map.AddToGroup(inner, outer);
    });
    Start({file});
    const TransformTab tab = OpenTransformTab();
    Pick(tab.screen(QPointF(10000, 5000)));
    const ReadOut shown = WaitFor("Transform Selection on the tab", [](const ReadOut &r) {
        return r.Button("Scale and/or rotate selection").has_value();
    });
    const QRect go = shown.Button("Scale and/or rotate selection")->rect;
    const QPoint origin(go.left() - 8, go.top() - 78);
    const int tabWidth = go.width() + 32;
    TypeInto(origin + QPoint(tabWidth - 136 + 64, 20 + 11), "2");
    WaitFor("Transform Selection enabled",
            [](const ReadOut &r) { return r.Button("Scale and/or rotate selection")->enabled; });
    ClickButton("Scale and/or rotate selection");
    ExpectUndo("Transform");
    SaveDocument(file);
    // Each polygon's points and the names of its group and of the group
    // around that.
    struct Placed {
        std::vector<QPoint> points;
        std::string group, around;
    };
    std::vector<Placed> polygons;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &o) {
        if (o.ObjectType() != otPolygon)
            return;
        Placed p;
        const IKrtPoints points = o.Poly().Points();
        for (int i = 0; i < points.Count(); ++i)
            p.points.emplace_back(points.Item(i).x(), points.Item(i).y());
        const IKrtObject g = map.GetObject(o.hGroup());
        const IKrtObject around = g ? map.GetObject(g.hGroup()) : IKrtObject();
        p.group = g ? g.Group().Name() : "";
        p.around =
            around && around.ObjectType() == otGroup && around.hObject() != map.GetRootGroup().hObject()
                ? around.Group().Name()
                : "";
        polygons.push_back(p);
    }));
    ASSERT_EQ(polygons.size(), 2u) << "the plot of the inner group is kept";
    // Doubled about (30000, 5000), the centre of the group's box.
    const auto doubled = [](const std::vector<QPoint> &points) {
        std::vector<QPoint> out;
        for (const QPoint &v : points)
            out.push_back(QPoint(30000, 5000) + 2 * (v - QPoint(30000, 5000)));
        return out;
    };
    bool fieldFound = false, plotFound = false;
    for (const Placed &p : polygons) {
        if (p.points == doubled(field)) {
            fieldFound = true;
            EXPECT_EQ(p.group, "Allotments");
            EXPECT_EQ(p.around, "");
        } else if (p.points == doubled(plot)) {
            plotFound = true;
            EXPECT_EQ(p.group, "Plot");
            EXPECT_EQ(p.around, "Allotments") << "the inner group stays inside the outer one";
        }
    }
    EXPECT_TRUE(fieldFound);
    EXPECT_TRUE(plotFound) << "the plot doubled with the field";
}

// The same groups, the inner one chosen on its own by a second click on
// the plot: Transform Selection doubles the plot about its own centre and
// gives it back in its group inside the outer one, the field untouched.
TEST_F(TabTools, TransformSelectionOfAGroupChosenInsideAnotherKeepsItThere)
{
    const QString file = MakeDocument("nested-inner.mpd", [this](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        const IKrtObject a = AddFigure(map, layer, field, true);
        AddFigure(map, layer, line, false);
        const IKrtObject b = AddFigure(map, layer, plot, true);
        const IKrtObject inner = AddNamedGroup(map, "Plot", {b});
        AddNamedGroup(map, "Allotments", {a, inner});
    });
    Start({file});
    const TransformTab tab = OpenTransformTab();
    // The outer group, then the inner one: clicks apart enough to make no
    // double click.
    for (const QPointF at : {QPointF(56000, 2000), QPointF(59000, 8000)}) {
        const int64_t shown = Current().SelectionsShown();
        Click(tab.screen(at).toPoint());
        WaitFor("a group chosen", [shown](const ReadOut &r) {
            return r.SelectionsShown() > shown && r.Status(1).endsWith("(1)");
        });
    }
    const ReadOut shown = WaitFor("Transform Selection on the tab", [](const ReadOut &r) {
        return r.Button("Scale and/or rotate selection").has_value();
    });
    const QRect go = shown.Button("Scale and/or rotate selection")->rect;
    const QPoint origin(go.left() - 8, go.top() - 78);
    const int tabWidth = go.width() + 32;
    TypeInto(origin + QPoint(tabWidth - 136 + 64, 20 + 11), "2");
    WaitFor("Transform Selection enabled",
            [](const ReadOut &r) { return r.Button("Scale and/or rotate selection")->enabled; });
    ClickButton("Scale and/or rotate selection");
    ExpectUndo("Transform");
    SaveDocument(file);
    struct Placed {
        std::vector<QPoint> points;
        std::string group, around;
    };
    std::vector<Placed> polygons;
    ASSERT_TRUE(ForEachObject(file, [&](TPMap &map, const IKrtObject &o) {
        if (o.ObjectType() != otPolygon)
            return;
        Placed p;
        const IKrtPoints points = o.Poly().Points();
        for (int i = 0; i < points.Count(); ++i)
            p.points.emplace_back(points.Item(i).x(), points.Item(i).y());
        const IKrtObject g = map.GetObject(o.hGroup());
        const IKrtObject around = g ? map.GetObject(g.hGroup()) : IKrtObject();
        p.group = g ? g.Group().Name() : "";
        p.around = around && around.ObjectType() == otGroup ? around.Group().Name() : "";
        polygons.push_back(p);
    }));
    ASSERT_EQ(polygons.size(), 2u);
    // Doubled about (57500, 5000), the centre of the plot's box.
    std::vector<QPoint> doubled;
    for (const QPoint &v : plot)
        doubled.push_back(QPoint(57500, 5000) + 2 * (v - QPoint(57500, 5000)));
    bool fieldFound = false, plotFound = false;
    for (const Placed &p : polygons) {
        if (p.points == field) {
            fieldFound = true;
            EXPECT_EQ(p.group, "Allotments");
        } else if (p.points == doubled) {
            plotFound = true;
            EXPECT_EQ(p.group, "Plot");
            EXPECT_EQ(p.around, "Allotments") << "the inner group left the outer one";
        }
    }
    EXPECT_TRUE(fieldFound) << "the field stays as it was";
    EXPECT_TRUE(plotFound) << "the plot doubled about its centre";
}

// A site drawing without a grid system: Change Grid Label is offered; the
// zone chosen in "New Grid Label" is named in the question, No leaves the
// map as it was, and Yes gives it that zone as one "Transform" step, after
// which the button greys.
TEST_F(TabTools, ChangeGridLabelGivesAMapWithoutAGridTheChosenZoneOnceConfirmed)
{
    const QString file = MakeDocument("site.mpd", [this](TPMap &map) {
        const IKrtObject layer = AddRoadsLayer(map);
        AddFigure(map, layer, field, true);
        AddFigure(map, layer, line, false);
        AddFigure(map, layer, plot, true);
        map.SetGridSystem(0);
    });
    Start({file});
    const TransformTab tab = OpenTransformTab();
    const QString change = "Change Grid System tag";
    WaitFor("Change Grid Label offered", [&change](const ReadOut &r) {
        const auto button = r.Button(change);
        return button && button->enabled;
    });
    // "New Grid Label" follows the line length in the keyboard's order;
    // its entries run from zone 1 on.
    Click(tab.edit(220));
    WaitFor("the line length focused",
            [](const ReadOut &r) { return r.Line("focus").value(0) == "QLineEdit"; });
    Key("Tab");
    WaitFor("the grid label box focused",
            [](const ReadOut &r) { return r.Line("focus").value(0) == "QComboBox"; });
    Key("Home" + QString(" Down").repeated(29));
    const QString question =
        "The Grid System will be set to \"UTM (Universal Transverse Mercator) Zone 30\".";

    DialogsExpected = true;
    ClickButton(change);
    WaitForDialog(question);
    AnswerDialog("No");
    WaitFor("the question gone, the button still offered",
            [&change](const ReadOut &r) { return r.Dialogs().empty() && r.Button(change)->enabled; });

    ClickButton(change);
    WaitForDialog(question);
    AnswerDialog("Yes");
    WaitFor("Change Grid Label greyed",
            [&change](const ReadOut &r) { return r.Dialogs().empty() && !r.Button(change)->enabled; });
    DialogsExpected = false;
    ExpectUndo("Transform");
    SaveDocument(file);
    QWidget host;
    TPMap read(&host);
    ASSERT_TRUE(read.Open(file.toStdString()));
    EXPECT_EQ(read.GridSystem(), 30);
    EXPECT_TRUE(read.GetLayerByNumber(130560 + 30)) << "the grid layer numbered after UTM zone 30";
}

} // namespace
