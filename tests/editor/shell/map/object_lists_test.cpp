// Object lists and enumerators, and the map object helpers.
#include "map_fixture.h"

#include "editor/shell/map/map_object_helpers.h"

#include <QImage>

namespace {

// Fixture for tests of object lists, enumerators and regrouping. The map, the tab and the
// per-control skipping come from MapTest; this class adds a way to build groups, nested ones
// included, from objects already on the map.
class Lists : public MapTest {
protected:
    // Makes a group on the map and puts the members in it in the order given. A member that is
    // itself a group is added through the new group's object list, so it stays nested instead of
    // being flattened; other members go through TPMap::AddToGroup. With {text, h}, where h holds
    // one polygon, the result is a group of two whose second member is a group.
    IKrtObject Group(std::initializer_list<IKrtObject> members)
    {
        const IKrtObject g = map->NewGroup();
        for (const IKrtObject &m : members)
            if (m.ObjectType() == otGroup)
                g.Group().Objects().Add(m.Group());
            else
                map->AddToGroup(m, g);
        return g;
    }
};

TEST_P(Lists, TheSelectionEnumeratorExpandsGroupsWhereTheyAreMet)
{
    // Creation order differs on purpose from the expected order: h and g are made last, yet their
    // contents must come out between the polygon and the polyline.
    const IKrtObject polygon = Poly({{0, 0}, {10, 0}, {10, 10}}, false);
    const IKrtObject text = map->NewText("T", 1, 1, nullptr, IKrtObject());
    const IKrtObject inner = Poly({{20, 0}, {30, 0}, {30, 10}}, false);
    const IKrtObject polyline = Poly({{0, 0}, {50, 50}}, true);
    const IKrtObject h = Group({inner});
    const IKrtObject g = Group({text, h});
    // Only the outer group is selected by hand; text and inner have to be reached through it.
    for (const IKrtObject &o : {polygon, g, polyline})
        o.PutIsSelected(true);
    TSelectionEnumerator e(*map);
    std::vector<int32_t> order;
    for (IKrtObject o = e.Next(); o; o = e.Next())
        order.push_back(o.hObject());
    // Three selected objects give four handles: g is replaced by text and the contents of h, and
    // neither group appears itself.
    EXPECT_EQ(order,
              (std::vector<int32_t>{polygon.hObject(), text.hObject(), inner.hObject(), polyline.hObject()}));
    // The loop above has already had its empty answer, so this asks once more past the end.
    EXPECT_FALSE(e.Next()) << "stays at the end";
}

TEST_P(Lists, EnumeratorsOfNothingGiveNone)
{
    // The braces matter: with parentheses this line would declare a function named none instead of
    // an enumerator.
    TMapEnumerator none{IKrtObjects()};
    EXPECT_FALSE(none.Next());
    // Nothing has been selected on the new map, so the selection is empty from the start.
    TSelectionEnumerator empty(*map);
    EXPECT_FALSE(empty.Next());
    TMapEnumerator layers(map->Control().MapLayers());
    int count = 0;
    while (layers.Next())
        ++count;
    EXPECT_EQ(count, map->Control().MapLayers().Count());
}

TEST_P(Lists, ListAccessorsGiveNoneOutsideTheRange)
{
    TKRTList list;
    const IKrtObject line = Poly({{0, 0}, {1, 1}}, true);
    EXPECT_EQ(list.AddItem(line), 0);
    EXPECT_EQ(list.GetItem(0).hObject(), line.hObject());
    EXPECT_NE(list.GetObject(0), nullptr);
    // The list holds one item, at index 0, so 1 is the first index past the end and -1 the last
    // before the start.
    for (int bad : {-1, 1, 1000})
        EXPECT_FALSE(list.GetItem(bad)) << bad;
    EXPECT_EQ(list.GetObject(-1), nullptr);
}

TEST_P(Lists, RegroupMakesOneNewGroupPerOldGroup)
{
    const IKrtObject a = Poly({{0, 0}, {1, 1}}, true);
    const IKrtObject b = map->NewText("B", 0, 0, nullptr, IKrtObject());
    const IKrtObject loose = Poly({{0, 0}, {2, 2}}, true);
    const IKrtObject old = Group({a, b});
    old.PutPrimaryID("G7");
    old.PutSecondaryID("Hedge");
    // The name is set on the group object, which is then put back on the map object with PutGroup;
    // the IDs are set on the map object directly.
    const IKrtGroup named = old.Group();
    named.PutName("Hedgerow");
    old.PutGroup(named);

    // Locals are destroyed in reverse order, so the target map goes before the tab it was built
    // on.
    QWidget otherTab;
    TPMap target(&otherTab, ClassOf(GetParam()));
    TRegroup regroup(target);
    // The first member asked about brings the new group into being; b shares a's old group and
    // must get the same one back.
    const IKrtObject ga = regroup.GroupFor(a);
    const IKrtObject gb = regroup.GroupFor(b);
    ASSERT_TRUE(ga);
    EXPECT_EQ(ga.hObject(), gb.hObject());
    EXPECT_EQ(ga.ObjectType(), otGroup);
    EXPECT_EQ(target.GetObject(ga.hObject()).ObjectType(), otGroup) << "made in the target map";
    EXPECT_FALSE(regroup.GroupFor(loose));
    EXPECT_FALSE(regroup.GroupFor(IKrtObject()));
    // Two members of one group leave a single old handle, and the two failed lookups leave none.
    EXPECT_EQ(regroup.OldHandles().Items(), (std::vector<int32_t>{old.hObject()}));
    // IDs and name are read from the old groups, so the call needs the map those groups live in,
    // here not the target.
    regroup.CopyGroupIDs(map.get());
    EXPECT_EQ(ga.PrimaryID(), "G7");
    EXPECT_EQ(ga.SecondaryID(), "Hedge");
    EXPECT_EQ(ga.Group().Name(), "Hedgerow") << "the group keeps its name";
    EXPECT_EQ(old.ObjectType(), otGroup) << "another map's group stays";
}

TEST_P(Lists, RegroupInTheSameMapReplacesTheOldGroup)
{
    const IKrtObject a = Poly({{0, 0}, {1, 1}}, true);
    const IKrtObject old = Group({a});
    old.PutPrimaryID("Old");
    const IKrtGroup named = old.Group();
    named.PutName("Orchard");
    old.PutGroup(named);
    // Source and target are the same map here, the case in which CopyGroupIDs also removes the old
    // group.
    TRegroup regroup(*map);
    const IKrtObject fresh = regroup.GroupFor(a);
    regroup.CopyGroupIDs(map.get());
    // The old object's handle no longer leads to an object, hence the type otNone. The new group
    // must have taken over the ID and name all the same.
    EXPECT_EQ(old.ObjectType(), otNone);
    EXPECT_EQ(fresh.PrimaryID(), "Old");
    EXPECT_EQ(fresh.Group().Name(), "Orchard");
    regroup.CopyGroupIDs(nullptr); // nothing to copy from
}

TEST_P(Lists, RegroupLeavesMembersOtherThanLinesPolygonsAndTextsOutside)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("photo.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(file));
    const IKrtRaster r = IKrtRaster::New();
    r.PutFileName(file.toStdString());
    const IKrtObject raster = map->AddRaster(r);
    ASSERT_TRUE(raster);
    const IKrtObject line = Poly({{0, 0}, {1, 1}}, true);
    const IKrtObject inner = Group({Poly({{5, 5}, {6, 6}}, true)});
    const IKrtObject old = Group({raster, inner, line});
    // Confirms that the nested group reports old as its parent, so the refusals below are due to
    // its type and not to its lying outside a group.
    ASSERT_EQ(inner.hGroup(), old.hObject());
    // The fake control lets a raster join a group; the real one keeps it out.
    std::vector<IKrtObject> outside = {inner};
    // Only a raster that really joined the group says anything about regrouping, so membership is
    // checked instead of the control kind.
    if (raster.hGroup() == old.hObject())
        outside.push_back(raster);

    TRegroup regroup(*map);
    for (const IKrtObject &o : outside)
        EXPECT_FALSE(regroup.GroupFor(o)) << "type " << o.ObjectType();
    EXPECT_TRUE(regroup.OldHandles().Items().empty()) << "no group is made for them";
    // The line is asked for between two rounds over the outside members. In the second round old
    // already has a new group, so an answer based on the old group alone would wrongly include
    // them.
    ASSERT_TRUE(regroup.GroupFor(line));
    for (const IKrtObject &o : outside)
        EXPECT_FALSE(regroup.GroupFor(o)) << "type " << o.ObjectType() << ", once the group has a new one";
    EXPECT_EQ(regroup.OldHandles().Items(), (std::vector<int32_t>{old.hObject()}));
    EXPECT_EQ(regroup.Count(), 1);
}

TEST_P(Lists, LayerStatesAreSavedAsHandleTimesFourPlusFlags)
{
    // The fake control hands out handles in order, after its root group, its
    // first layer, the page layer and the page: the third new layer is 7.
    std::vector<IKrtObject> layers;
    // Two layers are the least the test needs: the front one is deleted later while the back one
    // is examined. The fake gets a third so that the handle is 7.
    for (int i = 0; i < (IsFake() ? 3 : 2); ++i)
        layers.push_back(map->NewLayer("L" + std::to_string(i), 0));
    const IKrtObject seven = layers.back();
    if (IsFake()) {
        ASSERT_EQ(seven.hObject(), 7);
    }
    const IKrtLayer l = seven.Layer();
    l.PutVisible(true);
    l.PutSelectable(false);
    seven.PutLayer(l);
    map->SaveLayerStates();
    EXPECT_TRUE(map->HasLayerStates());
    const auto &entries = map->LayerStates.Entries();
    // Visible adds 1 and the cleared selectable flag adds nothing, so handle 7 is saved as 7 * 4 +
    // 1 = 29.
    EXPECT_NE(std::find(entries.begin(), entries.end(), seven.hObject() * 4 + 1), entries.end());

    // Both flags are turned round after saving, so the restore has to change each of them back to
    // pass.
    const IKrtLayer changed = seven.Layer();
    changed.PutVisible(false);
    changed.PutSelectable(true);
    seven.PutLayer(changed);
    map->DeleteLayer(layers.front()); // a saved layer that goes is skipped
    map->RestoreLayerStates();
    EXPECT_TRUE(seven.Layer().Visible());
    EXPECT_FALSE(seven.Layer().Selectable());
    EXPECT_TRUE(map->HasLayerStates()) << "the entries stay saved";
    map->ClearLayerStates();
    EXPECT_FALSE(map->HasLayerStates());
}

// --- Map object helpers -----------------------------------------------------------

class Helpers : public MapTest {
protected:
    // The walks keep their place between calls outside the fixture, so they are reset while the
    // map still exists and no place carries over into the next test.
    void TearDown() override
    {
        ResetMapWalks();
        MapTest::TearDown();
    }
    int32_t Layer() { return map->NewLayer("Helpers", 0).hObject(); }
    // Builds an unattached poly with points on a slope, (0,0), (10,5), (20,10) for three. It is
    // marked as a polygon so that a test can tell when a helper turns it into a polyline.
    IKrtPoly PolyOf(int points)
    {
        const IKrtPoly p = NewKrtPoly();
        for (int i = 0; i < points; ++i)
            p.Points().AddXY(i * 10, i * 5);
        p.PutIsPolyline(false);
        return p;
    }
};

TEST_P(Helpers, AddPolyToMapNeedsTwoPointsAndALayer)
{
    const int32_t layer = Layer();
    const IMap &c = map->Control();
    const int32_t before = c.MapObjects().Count();

    const IKrtPoly one = PolyOf(1);
    // The layer is valid here, so the single point is what makes the call return 0.
    EXPECT_EQ(AddPolyToMap(one, layer, c), 0);
    EXPECT_TRUE(one.IsPolyline()) << "marked a polyline though not added";

    const IKrtPoly two = PolyOf(2);
    // Now the layer handle is the fault; the unchanged object count below covers both refused
    // calls.
    EXPECT_EQ(AddPolyToMap(two, 0, c), 0);
    EXPECT_TRUE(two.IsPolyline());
    EXPECT_EQ(c.MapObjects().Count(), before);

    const IKrtPoly three = PolyOf(3);
    const int32_t h = AddPolyToMap(three, layer, c);
    ASSERT_GT(h, 0);
    EXPECT_FALSE(three.IsPolyline()) << "left as it was";
    EXPECT_EQ(c.MapObjects().Item(h).ObjectType(), otPolygon);
    EXPECT_EQ(c.MapObjects().Item(h).hLayer(), layer);

    // Unlike the poly above, a group is accepted with layer handle 0.
    const int32_t t = AddObjectToMap(map->NewGroup().Group(), 0, c);
    EXPECT_GT(t, 0);
}

TEST_P(Helpers, WalksGiveNoneWithoutAMapAndBeforeTheyStart)
{
    // The order counts: first a step with no walk begun, then one after a start on no map, which
    // must not leave a walk behind.
    EXPECT_FALSE(NextMapObject());
    EXPECT_FALSE(FirstMapObject(nullptr));
    EXPECT_FALSE(NextMapObject());
    EXPECT_FALSE(FirstMapLayer(nullptr));
    EXPECT_FALSE(NextGroupMember());
    EXPECT_FALSE(FirstGroupMember(IKrtObject()));
    EXPECT_FALSE(FindMapText("", &map->Control()));
    EXPECT_FALSE(FindMapText("x", nullptr));
}

TEST_P(Helpers, WalksVisitEveryObjectLayerAndMember)
{
    const IMap &c = map->Control();
    Poly({{0, 0}, {1, 1}}, true);
    const IKrtObject text = map->NewText("Find me", 3, 4, nullptr, IKrtObject());
    map->NewText("Find me too", 3, 4, nullptr, IKrtObject());
    int objects = 0;
    for (IKrtObject o = FirstMapObject(&c); o; o = NextMapObject())
        ++objects;
    EXPECT_EQ(objects, c.MapObjects().Count());
    int layers = 0;
    for (IKrtObject o = FirstMapLayer(&c); o; o = NextMapLayer())
        ++layers;
    EXPECT_EQ(layers, c.MapLayers().Count());
    int texts = 0;
    // The type is given only at the start; the walk remembers it for the following steps.
    for (IKrtObject o = FirstMapObjectOfType(&c, otText); o; o = NextMapObjectOfType()) {
        EXPECT_EQ(o.ObjectType(), otText);
        ++texts;
    }
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(FindMapText("Find me", &c).hObject(), text.hObject());
    EXPECT_FALSE(FindMapText("find me", &c)) << "exact comparison";
    const IKrtObject g = map->NewGroup();
    map->AddToGroup(text, g);
    EXPECT_EQ(FirstGroupMember(g).hObject(), text.hObject());
    // The group has one member, so the walk ends after the first.
    EXPECT_FALSE(NextGroupMember());
}

TEST_P(Helpers, TextsAndLabels)
{
    IKrtText t;
    MakeKrtText("", 5, 6, nullptr, 1, 3, t);
    ASSERT_TRUE(t);
    // Empty text is stored as a single space.
    EXPECT_EQ(t.Text(), " ");
    EXPECT_EQ(t.Size(), 8);
    EXPECT_EQ(t.LockTo(), 1);
    EXPECT_FALSE(t.UseLayerColor());
    EXPECT_EQ(t.Position().x(), 5);

    const IKrtObject line = Poly({{-3, -7}, {0, 0}}, true);
    line.PutPrimaryID("P-1");
    const IKrtText label = MakeObjectLabel(line);
    ASSERT_TRUE(label);
    EXPECT_EQ(label.Text(), "P-1");
    // Half of -3 is -1.5 and half of -7 is -3.5; truncation gives -1 and -3, where rounding down
    // would give -2 and -4.
    EXPECT_EQ(label.Position().x(), -1) << "halves truncated towards zero";
    EXPECT_EQ(label.Position().y(), -3);
    EXPECT_EQ(label.Font().Name(), "Arial");
    EXPECT_EQ(label.Font().Size(), 6);
    EXPECT_EQ(label.Size(), 6);
    if (IsFake()) { // what the control keeps of an alignment outside 0 to 2 is its own
        EXPECT_EQ(label.HorizontalAlignment(), -1);
    }
    EXPECT_TRUE(label.IsDerivedFromID());
    EXPECT_FALSE(MakeObjectLabel(map->NewText("x", 0, 0, nullptr, IKrtObject())));
    EXPECT_FALSE(MakeObjectLabel(IKrtObject()));
}

TEST_P(Helpers, ShowMapObjectSelectsOnlyThatObject)
{
    const IKrtObject a = Poly({{0, 0}, {100, 100}}, true);
    const IKrtObject b = Poly({{0, 0}, {200, 100}}, true);
    // Another object is selected beforehand, so the call must clear the old selection as well as
    // set the new one.
    a.PutIsSelected(true);
    ShowMapObject(b.hObject(), map->Control(), 2);
    EXPECT_FALSE(a.IsSelected());
    EXPECT_TRUE(b.IsSelected());
    EXPECT_EQ(map->SelectedCount(), 1);
}

TEST_P(Helpers, InternalAndPrivateLayersAndObjects)
{
    const IKrtObject sector = map->NewLayer("_Sector00", 65536);
    const IKrtObject user = map->NewLayer("Fields", 0);
    const IKrtObject onSector = Poly({{0, 0}, {1, 1}}, true, sector);
    const IKrtObject onUser = Poly({{0, 0}, {1, 1}}, true, user);
    EXPECT_TRUE(IsInternalLayer(onSector, map->Control()));
    EXPECT_TRUE(IsPrivateLayer(onSector, map->Control()));
    EXPECT_FALSE(IsInternalLayer(onUser, map->Control()));
    EXPECT_FALSE(IsPrivateLayer(onUser, map->Control()));
    EXPECT_TRUE(IsInternalLayer(sector, map->Control())) << "a layer object is its own layer";
    onUser.PutPrimaryID("_TBoxBox");
    EXPECT_TRUE(IsPrivateObject(onUser));
    // The object on the private layer has no such ID and is not private itself: the answer comes
    // from the object, not from its layer.
    EXPECT_FALSE(IsPrivateObject(onSector));
    EXPECT_FALSE(IsInternalLayer(IKrtObject(), map->Control()));
    EXPECT_FALSE(IsPrivateObject(IKrtObject()));
}

// Each TEST_P body runs once per control kind in the build, with KindName supplying the suffix, as
// in Controls/Lists.EnumeratorsOfNothingGiveNone/Fake.
INSTANTIATE_TEST_SUITE_P(Controls, Lists, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Controls, Helpers, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
