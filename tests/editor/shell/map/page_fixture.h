// A source map for the page copy with the cases around its printable area,
// and the check of what a copy of it holds, with GEOS as the reference of
// the clipped areas and lengths. Used by the wrapper's and the main
// window's tests.
#pragma once

#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/tpmap.h"
#include "tests/editor/shell/geometry/geos_support.h"
#include "tests/editor/shell/map/map_fixture.h"

#include <QTemporaryDir>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

inline TPoly PolyOf(const IKrtObject &o)
{
    TPoly p;
    FromKrtPoly(p, o.Poly());
    return p;
}

inline std::vector<IKrtObject> ObjectsOf(const TPMap &map)
{
    std::vector<IKrtObject> all;
    TMapEnumerator e(map.Control().MapObjects());
    for (IKrtObject o = e.Next(); o; o = e.Next())
        all.push_back(o);
    return all;
}

inline std::vector<IKrtObject> OfType(const TPMap &map, int32_t type)
{
    std::vector<IKrtObject> found;
    for (const IKrtObject &o : ObjectsOf(map))
        if (o.ObjectType() == type)
            found.push_back(o);
    return found;
}

// What a saved document must give back: one line per object.
inline std::multiset<std::string> Summary(const TPMap &map)
{
    std::multiset<std::string> lines;
    for (const IKrtObject &o : ObjectsOf(map)) {
        const int32_t type = o.ObjectType();
        std::string line = std::to_string(type) + " " + o.PrimaryID() + "|" + o.SecondaryID() + " layer " +
                           map.LayerName(o.hLayer());
        if (type == otPolyline || type == otPolygon) {
            const TPoly poly = PolyOf(o);
            for (const TPoint &p : poly.Points.Items())
                line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        } else if (type == otText)
            line += " " + o.Text().Text();
        else if (type == otLayer)
            line += " " + o.Layer().Name() + " " + std::to_string(o.Layer().Number());
        else if (type == otGroup)
            line += " members " + std::to_string(o.Group().Objects().Count());
        lines.insert(line);
    }
    return lines;
}

inline IKrtObject AddGeometry(TPMap &map, const TPoly &poly, const IKrtObject &layer)
{
    return map.AddPolyGeometry(poly, layer);
}

// The source page: its printable area and the objects of the page copy's
// cases around it.
struct PageFixture {
    TClipBox box;
    IKrtObject roads, work;
    TPoly halfPolygon{true}, inside{true}, outside{true}, zigzag, groupedInside, groupedCrossing;
    IKrtObject identified, label, grouped;
    TPoint labelAt;
    std::string text = "A text that runs over the edge of the page";
    TPoint textAt;
};

inline PageFixture BuildPageFixture(TPMap &source)
{
    PageFixture f;
    const IKrtPage page = source.GetPage();
    page.PutOriginX(100000);
    page.PutOriginY(200000);
    page.PutMarginLeft(10);
    page.PutMarginRight(10);
    page.PutMarginTop(10);
    page.PutMarginBottom(10);
    source.SetPage(page);
    f.box = source.PrintArea(true);
    const int32_t x0 = f.box.Min.x, y0 = f.box.Min.y;
    const int32_t w = f.box.Max.x - x0, h = f.box.Max.y - y0;
    EXPECT_GT(w, 1000);
    EXPECT_GT(h, 1000);

    f.roads = source.NewLayer("Roads", 120);
    const IKrtObject theme = source.NewGroup();
    const IKrtGroup view = theme.Group();
    view.PutName("Transport");
    theme.PutGroup(view);
    source.GetRootGroup().Group().Objects().Add(theme.Group());
    source.AddLayerToTheme(theme, f.roads);
    EXPECT_EQ(f.roads.Layer().Theme().Name(), "Transport");
    f.work = source.NewLayer("_Work", 130);

    // A triangle whose tip leaves the page on the right, its edges
    // crossing the page's edge slantwise.
    f.halfPolygon =
        MakeRing({{x0 + w / 2, y0 + h / 5}, {x0 + w + w / 3, y0 + h / 2}, {x0 + w / 2, y0 + h * 4 / 5}});
    // Clipped, it keeps its identifiers and its label.
    const IKrtObject half = AddGeometry(source, f.halfPolygon, f.roads);
    half.SetPrimaryIDEx("H1", true);
    half.SetSecondaryIDEx("Half field", false);
    // A line that leaves the page and comes back.
    f.zigzag = MakePolyline({{x0 + w / 4, y0 + h / 2 + 7},
                             {x0 + w + 500, y0 + h / 3},
                             {x0 + w + 500, y0 + h / 4},
                             {x0 + w * 3 / 4, y0 + h / 5 - 3}});
    AddGeometry(source, f.zigzag, f.roads);
    f.inside = MakeRing({{x0 + w / 10, y0 + h / 10}, {x0 + w / 5, y0 + h / 10}, {x0 + w / 5, y0 + h / 6}});
    f.identified = AddGeometry(source, f.inside, f.roads);
    f.identified.SetPrimaryIDEx("P1", true);
    f.identified.SetSecondaryIDEx("Field one", false);
    f.label = source.GetObject(f.identified.GetHPrimaryID());
    EXPECT_TRUE(f.label) << "the control shows the primary identifier";
    if (f.label) {
        f.labelAt = {x0 + w / 6, y0 + h / 7};
        const IKrtText t = f.label.Text();
        t.PutPosition(ToKrtPoint(f.labelAt));
        t.PutColor(0x0000FF);
        f.label.PutText(t);
        f.label.PuthLayer(f.roads.hObject());
    }
    f.outside = MakeRing({{x0 + w + 1000, y0}, {x0 + w + 2000, y0}, {x0 + w + 2000, y0 + 900}});
    // A layer whose only object lies off the page.
    AddGeometry(source, f.outside, source.NewLayer("Rivers", 121));
    AddGeometry(source, MakeRing({{x0 + 10, y0 + 10}, {x0 + 90, y0 + 10}, {x0 + 50, y0 + 80}}), f.work);
    f.textAt = {f.box.Max.x - 20, y0 + h / 3};
    source.NewText(f.text, f.textAt.x, f.textAt.y, nullptr, f.roads);

    f.groupedInside = MakePolyline({{x0 + 100, y0 + h - 200}, {x0 + 600, y0 + h - 300}});
    f.groupedCrossing = MakePolyline({{x0 + 300, y0 + h - 400}, {x0 + 300, y0 + h + 800}});
    const IKrtObject a = AddGeometry(source, f.groupedInside, f.roads);
    const IKrtObject b = AddGeometry(source, f.groupedCrossing, f.roads);
    f.grouped = source.NewGroup();
    source.AddToGroup(a, f.grouped);
    source.AddToGroup(b, f.grouped);
    f.grouped.PutPrimaryID("G1");
    source.SetActiveLayer(f.roads);
    return f;
}

// What the copy of the fixture's page must hold.
inline void CheckPageCopy(TPMap &source, TPMap &target, const PageFixture &f, ControlKind kind)
{
    GeosRef geos;

    // Layers: the ordinary one under a theme of the same name, no private
    // layer, one page outline, and the active layer's counterpart active.
    const IKrtObject roads = target.GetLayerByNumber(120);
    ASSERT_TRUE(roads);
    EXPECT_EQ(roads.Layer().Name(), "Roads");
    ASSERT_TRUE(roads.Layer().Theme());
    EXPECT_EQ(roads.Layer().Theme().Name(), "Transport");
    EXPECT_FALSE(target.GetLayerByName("_Work"));
    EXPECT_FALSE(target.GetLayerByNumber(121)) << "a layer left empty is purged";
    int outlines = 0;
    TMapEnumerator layers(target.Control().MapLayers());
    for (IKrtObject l = layers.Next(); l; l = layers.Next())
        outlines += target.IsPageOutlineLayer(l);
    EXPECT_EQ(outlines, 1);
    const IKrtObject active = target.GetActiveLayer();
    ASSERT_TRUE(active);
    EXPECT_EQ(active.Layer().Number(), 120);

    // The page set-up came along.
    const IKrtPage from = source.GetPage(), to = target.GetPage();
    EXPECT_EQ(to.OriginX(), from.OriginX());
    EXPECT_EQ(to.OriginY(), from.OriginY());
    EXPECT_EQ(to.Width(), from.Width());
    EXPECT_EQ(to.Height(), from.Height());
    EXPECT_EQ(to.MarginLeft(), from.MarginLeft());
    EXPECT_DOUBLE_EQ(to.Scale(), from.Scale());

    // Polygons: the half one clipped to the area, the inside one whole, the
    // outside one and the private layer's gone; areas as GEOS has them.
    const GeosPtr page(
        geos, geos.Polygon(
                  MakeRing({f.box.Min, {f.box.Max.x, f.box.Min.y}, f.box.Max, {f.box.Min.x, f.box.Max.y}})));
    std::vector<double> expectedAreas;
    for (const TPoly *p : {&f.halfPolygon, &f.inside}) {
        const GeosPtr source(geos, geos.Polygon(*p));
        const GeosPtr cut(geos, geos.Intersection(source.get(), page.get()));
        expectedAreas.push_back(geos.Area(cut.get()) / 10000);
    }
    std::vector<TPoly> polygons;
    std::vector<double> areas;
    for (const IKrtObject &o : OfType(target, otPolygon)) {
        EXPECT_TRUE(ContainsKrtRect(f.box, o.BoundingRectangle()));
        EXPECT_EQ(o.hLayer(), roads.hObject());
        polygons.push_back(PolyOf(o));
        areas.push_back(polygons.back().Area());
    }
    ASSERT_EQ(areas.size(), expectedAreas.size());
    std::sort(areas.begin(), areas.end());
    std::sort(expectedAreas.begin(), expectedAreas.end());
    const double bound = RoundingBound(polygons, {&f.halfPolygon, &f.inside}, 0.71);
    for (size_t i = 0; i < areas.size(); i++)
        EXPECT_NEAR(areas[i], expectedAreas[i], bound + 1e-9);

    // Lines: each run inside the area its own line, lengths as GEOS has them.
    std::vector<double> expectedLengths;
    for (const TPoly *p : {&f.zigzag, &f.groupedInside, &f.groupedCrossing}) {
        const GeosPtr source(geos, geos.Line(*p));
        const GeosPtr cut(geos, geos.Intersection(source.get(), page.get()));
        for (double l : geos.Parts(cut.get(), 1))
            expectedLengths.push_back(l);
    }
    EXPECT_EQ(expectedLengths.size(), 4u) << "two runs of the zigzag and the two grouped lines";
    TPolys lines;
    for (const IKrtObject &o : OfType(target, otPolyline)) {
        EXPECT_TRUE(ContainsKrtRect(f.box, o.BoundingRectangle()));
        lines.Add(PolyOf(o));
    }
    ExpectSameLengths(lines, expectedLengths, 3);

    // The text half outside came unchanged; the label with its identifier.
    int texts = 0;
    for (const IKrtObject &o : OfType(target, otText)) {
        const IKrtText t = o.Text();
        if (t.IsDerivedFromID())
            continue;
        ++texts;
        EXPECT_EQ(t.Text(), f.text);
        EXPECT_EQ(t.Position().x(), f.textAt.x);
        EXPECT_EQ(t.Position().y(), f.textAt.y);
    }
    EXPECT_EQ(texts, 1);
    const IKrtObject identified = target.FindObject("P1");
    ASSERT_TRUE(identified);
    EXPECT_EQ(identified.SecondaryID(), "Field one");
    EXPECT_EQ(identified.GetHSecondaryID() > 0, false) << "the secondary label was hidden";
    if (f.label) {
        const IKrtObject label = target.GetObject(identified.GetHPrimaryID());
        ASSERT_TRUE(label);
        EXPECT_EQ(label.ObjectType(), otText);
        EXPECT_EQ(label.Text().Text(), "P1");
        EXPECT_EQ(label.Text().Position().x(), f.labelAt.x);
        EXPECT_EQ(label.Text().Position().y(), f.labelAt.y);
        EXPECT_EQ(label.Text().Color(), 0x0000FF);
        EXPECT_EQ(label.hLayer(), roads.hObject()) << "the label sits on its layer's counterpart";
    }

    // The clipped polygon kept its identifiers and its one label.
    const IKrtObject clippedHalf = target.FindObject("H1");
    ASSERT_TRUE(clippedHalf);
    EXPECT_EQ(clippedHalf.ObjectType(), otPolygon);
    EXPECT_EQ(clippedHalf.SecondaryID(), "Half field");
    EXPECT_TRUE(ContainsKrtRect(f.box, clippedHalf.BoundingRectangle()));
    int halfLabels = 0;
    for (const IKrtObject &o : OfType(target, otText))
        halfLabels += o.Text().Text() == "H1";
    EXPECT_EQ(halfLabels, 1);
    const IKrtObject halfLabel = target.GetObject(clippedHalf.GetHPrimaryID());
    ASSERT_TRUE(halfLabel);
    EXPECT_EQ(halfLabel.Text().Text(), "H1");

    // The group: its two lines (the crossing one clipped) and its identifier.
    const std::vector<IKrtObject> groups = OfType(target, otGroup);
    int copiedGroups = 0;
    for (const IKrtObject &g : groups) {
        if (g.PrimaryID() != "G1")
            continue;
        ++copiedGroups;
        EXPECT_EQ(g.Group().Objects().Count(), 2);
    }
    EXPECT_EQ(copiedGroups, 1);

    // Saved and read back the same.
    if (kind == ControlKind::Fake)
        return; // the fake control's file keeps no objects
    QTemporaryDir dir;
    const std::string file = (dir.path() + "/copy.mpd").toStdString();
    const std::multiset<std::string> before = Summary(target);
    ASSERT_TRUE(target.Save(file));
    QWidget tab;
    TPMap reread(&tab, ClassOf(kind));
    ASSERT_TRUE(reread.Open(file));
    EXPECT_EQ(Summary(reread), before);
}
