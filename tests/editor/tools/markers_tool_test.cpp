// The Markers tab: sizes, typed grid metres and degrees read; markers
// placed by clicks while the draw mode lasts and at typed positions, in
// the document's own grid; kinds of a symbol on a layer; resizing; bad
// input told and nothing placed; each change one undo step.
#include "tab_fixture.h"

#include "editor/shell/tools/krt_tool.h"
#include "editor/tools/markers_tool.h"

#include "editor/shell/catalogue/tool_button.h"

#include "editor/shell/geo/geo_lib.h"
#include "tests/support/combo_entry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <cmath>
#include <functional>

namespace {

TEST(MarkerModel, SizesPositionsAndDegreesAreReadOrRefused)
{
    const std::pair<const char *, double> sizes[] = {{"5", 5}, {"2.5", 2.5}, {" 12 ", 12}, {"abc", -1},
                                                     {"", -1}, {"0", -1},    {"-3", -1},   {"2,5", -1}};
    ExpectReadOrRefused(sizes, TMarkerModel::ReadSize, " is not a valid marker size.");
    EXPECT_EQ(TMarkerModel::GridUnits("398745.50"), 39874550);
    EXPECT_FALSE(TMarkerModel::GridUnits("abc"));
    const struct {
        const char *text;
        double limit, degrees; // degrees < -999: refused
    } angles[] = {{"52 13 9.345", 90, 52 + 13 / 60.0 + 9.345 / 3600},
                  {"W3 23 18.456", 180, -(3 + 23 / 60.0 + 18.456 / 3600)},
                  {"-3 23 18.456", 180, -(3 + 23 / 60.0 + 18.456 / 3600)},
                  {"", 90, -1000},
                  {"N", 90, -1000},
                  {"91 0 0", 90, -1000},
                  {"181 0 0", 180, -1000}};
    for (const auto &a : angles) {
        const std::optional<double> d = TMarkerModel::ReadDegrees(a.text, a.limit);
        if (a.degrees < -999) {
            EXPECT_FALSE(d) << a.text;
        } else {
            ASSERT_TRUE(d) << a.text;
            EXPECT_NEAR(*d, a.degrees, 1e-9) << a.text;
        }
    }
    const struct {
        int32_t size;
        bool bigger;
        int32_t resized;
    } resizes[] = {{1, false, 1}, {2, false, 1},        {5, false, 4},        {1, true, 2},
                   {5, true, 6},  {32766, true, 32767}, {32767, true, 32767}, {INT32_MAX, true, INT32_MAX}};
    for (const auto &r : resizes)
        EXPECT_EQ(TMarkerModel::Resized(r.size, r.bigger), r.resized) << r.size << r.bigger;
    EXPECT_EQ(
        TMarkerModel::PositionMessage(false),
        "The defined position is not within the bounds of the map.\r\rEnter grid references in metres. Eg. "
        "-\r   398745  or  398745.50");
    EXPECT_NE(TMarkerModel::PositionMessage(true).find("\r   52 13 9.345  or  52 : 13 : 9.345\r"),
              std::string::npos);
}

class MarkersTest : public TabTest<TMarkersTool, kMarkersToolId> {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        if (IsSkipped())
            return;
        map->SetPageScale(1250);
        // The map's extent: 300 to 500 km east, 100 to 300 km north.
        Poly({{30000000, 10000000}, {50000000, 10000000}, {50000000, 30000000}, {30000000, 30000000}}, false);
    }
    void Click(uint8_t id) { mgr->ToolClick(nullptr, id); }
    std::vector<IKrtObject> Markers()
    {
        std::vector<IKrtObject> found;
        for (const IKrtObject &o : OfType(otText))
            if (map->IsSymbolText(o))
                found.push_back(o);
        return found;
    }
};

// A size typed into the size box is taken as typed; the list keeps the
// standard sizes only.
TEST_P(MarkersTest, ATypedSizeStaysOutOfTheSizeList)
{
    auto *size = tab->findChild<QComboBox *>("cbxMarkerSize");
    ASSERT_NE(size, nullptr);
    const int standard = size->count();
    EXPECT_EQ(EntriesAfterEntering(*size, "12"), standard);
    EXPECT_EQ(size->currentText().toStdString(), "12");
}

TEST_P(MarkersTest, ClicksPlaceMarkersWhileTheDrawModeLasts)
{
    TheTool().SetSymbol('\x6C');
    // The symbol preview stands on the button face, its symbol centred.
    auto *preview = tab->findChild<QLineEdit *>("edtSymbol");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(ShownAt(preview, 2, 2), ButtonFace());
    const std::string before = SavedBytes();
    Click(kDrawMarkersId);
    EXPECT_TRUE(TheTool().DrawMode());
    map->MouseEvent(40000000, 20000000, kMouseLeftDown, 0);
    ASSERT_EQ(Markers().size(), 1u);
    const IKrtText t = Markers()[0].Text();
    EXPECT_EQ(t.Text(), "\x6C");
    EXPECT_EQ(t.Position().x(), 40000000);
    EXPECT_EQ(t.Position().y(), 20000000);
    EXPECT_EQ(t.Size(), map->PageRelativeSize(5));
    EXPECT_EQ(map->NextUndoCode, 24);
    EXPECT_TRUE(TheTool().DrawMode()) << "the mode lasts for more clicks";
    map->MouseEvent(40010000, 20000000, kMouseLeftDown, 0);
    EXPECT_EQ(Markers().size(), 2u);
    EXPECT_EQ(TheTool().Kinds().size(), 1u) << "one symbol on one layer is one kind";
    map->MouseEvent(40020000, 20000000, kMouseRightDown, 0);
    EXPECT_FALSE(TheTool().DrawMode());
    map->MouseEvent(40030000, 20000000, kMouseLeftDown, 0);
    EXPECT_EQ(Markers().size(), 2u);
    Undo();
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), before));
    // Another command ends the mode too.
    Click(kDrawMarkersId);
    map->SetCommand(400);
    EXPECT_FALSE(TheTool().DrawMode());
}

// The tab's Draw Markers button stays down while the draw mode lasts, also
// through another tool's click, and comes up when the mode ends; the map is
// then no longer on the line command taken for the pointer.
TEST_P(MarkersTest, TheDrawButtonIsDownExactlyWhileTheModeLasts)
{
    TToolBtn *draw = nullptr;
    for (QToolButton *b : tab->findChildren<QToolButton *>())
        if (auto *t = dynamic_cast<TToolBtn *>(b); t && t->Id == kDrawMarkersId)
            draw = t;
    ASSERT_NE(draw, nullptr);
    // Another tool's own id, which the markers tool sees before its owner.
    const uint8_t other = 142;
    const struct {
        const char *end;
        std::function<void()> act;
    } ends[] = {{"right button", [&] { map->MouseEvent(40020000, 20000000, kMouseRightDown, 0); }},
                {"another command", [&] { map->SetCommand(400); }},
                {"Spot Marker", [&] { Click(kSpotMarkerId); }},
                {"Increase size", [&] { Click(kMarkerBiggerId); }}};
    for (const auto &e : ends) {
        mgr->ToolClick(draw, kDrawMarkersId);
        ASSERT_TRUE(TheTool().DrawMode()) << e.end;
        ASSERT_TRUE(draw->Latched()) << e.end;
        mgr->ToolClick(nullptr, other);
        EXPECT_TRUE(TheTool().DrawMode()) << e.end;
        EXPECT_TRUE(draw->Latched()) << e.end;
        e.act();
        EXPECT_FALSE(TheTool().DrawMode()) << e.end;
        EXPECT_FALSE(draw->Latched()) << e.end;
        // The line command was taken for the pointer only: a click on the
        // map after the mode is no start of a line.
        EXPECT_NE(map->Command, ToolIdToCommand(169)) << e.end;
    }
}

// Another document made current while the draw mode is on ends it: the
// button comes up, and a click in that document (a layer active there)
// places no marker, nor one back in the first document.
TEST_P(MarkersTest, AnotherDocumentEndsTheDrawMode)
{
    TToolBtn *draw = nullptr;
    for (QToolButton *b : tab->findChildren<QToolButton *>())
        if (auto *t = dynamic_cast<TToolBtn *>(b); t && t->Id == kDrawMarkersId)
            draw = t;
    ASSERT_NE(draw, nullptr);
    QWidget otherTab;
    otherTab.resize(400, 300);
    TPMap other(&otherTab, ClassOf(GetParam()));
    other.Control().UnitsSet(1, kUnitCentimetre);
    other.Control().UnitsSet(2, kUnitCentimetre);
    const IKrtObject layer = other.NewLayer("Other", 100);
    ASSERT_TRUE(layer);
    other.SetActiveLayer(layer);
    other.SetModified(false);
    const std::string first = SavedBytes();

    mgr->ToolClick(draw, kDrawMarkersId);
    ASSERT_TRUE(TheTool().DrawMode());
    ASSERT_NE(map->Command, ToolIdToCommand(166));
    mgr->SetMap(&other);
    EXPECT_FALSE(TheTool().DrawMode());
    EXPECT_FALSE(draw->Latched());
    EXPECT_EQ(map->Command, ToolIdToCommand(166)) << "the first document's Deselect back";
    other.MouseEvent(40000000, 20000000, kMouseLeftDown, 0);
    int placed = 0;
    for (const IKrtObject &o : ::OfType(other, otText))
        placed += other.IsSymbolText(o) ? 1 : 0;
    EXPECT_EQ(placed, 0) << "a marker placed in the other document";
    EXPECT_FALSE(other.IsModified());
    mgr->SetMap(map.get());
    map->MouseEvent(40000000, 20000000, kMouseLeftDown, 0);
    EXPECT_TRUE(Markers().empty());
    EXPECT_TRUE(SameBytes(SavedBytes(), first));
}

TEST_P(MarkersTest, KindsAreSymbolsOnLayersAndResizeTogether)
{
    // Layer names are Windows-1252, as the layer list shows them.
    const IKrtObject second = map->NewLayer("B\xE2timents", 0);
    map->NewSymbol('\x6C', 35000000, 15000000, 1, IKrtObject());
    map->NewSymbol('\x6C', 36000000, 15000000, 1, IKrtObject());
    map->NewSymbol('\x6C', 37000000, 15000000, 3, second);
    map->NewSymbol('\x6E', 38000000, 15000000, 4, IKrtObject());
    TheTool().Refresh();
    ASSERT_EQ(TheTool().Kinds().size(), 3u);
    int ones = -1;
    for (size_t i = 0; i < TheTool().Kinds().size(); ++i)
        if (TheTool().Kinds()[i].Symbol == '\x6C' && TheTool().Kinds()[i].LayerHandle != second.hObject())
            ones = int(i);
    ASSERT_GE(ones, 0);
    const auto *list = tab->findChild<QListWidget *>("lstMarkerKinds");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->text() == QString::fromUtf8("B\u00e2timents"),
                  TheTool().Kinds()[size_t(i)].LayerHandle == second.hObject())
            << list->item(i)->text().toStdString();
    TheTool().SelectKind(ones);
    EXPECT_TRUE(mgr->GetState(kMarkerSmallerId));
    const int32_t stepBefore = map->NextUndoCode;
    map->SetModified(false);
    Click(kMarkerSmallerId);
    EXPECT_FALSE(map->IsModified()) << "markers already at 1 are not changed";
    EXPECT_EQ(map->NextUndoCode, stepBefore) << "and no step is recorded for them";
    std::vector<int32_t> sizes;
    for (const IKrtObject &o : Markers())
        sizes.push_back(o.Text().Size());
    EXPECT_EQ(sizes, (std::vector<int32_t>{1, 1, 3, 4})) << "size 1 stays 1";
    const std::string before = SavedBytes();
    map->SetModified(false);
    Click(kMarkerBiggerId);
    EXPECT_TRUE(map->IsModified()) << "resized markers are a change to save";
    sizes.clear();
    for (const IKrtObject &o : Markers())
        sizes.push_back(o.Text().Size());
    EXPECT_EQ(sizes, (std::vector<int32_t>{2, 2, 3, 4})) << "only the kind's markers";
    EXPECT_EQ(map->NextUndoCode, 24);
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), before));
}

// A kind keeps the marker it was found by; when that marker is gone (deleted,
// or its placing undone) while the list still shows the kind, its other
// markers are resized from their own size, not from a default one.
TEST_P(MarkersTest, AKindWhoseSampleIsGoneResizesFromItsOtherMarkers)
{
    const struct {
        const char *how;
        bool undo; // the sample goes by an Undo of its placing, else by a deletion
    } cases[] = {{"deleted", false}, {"undone", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        for (const IKrtObject &o : Markers())
            map->DeleteObject(o);
        map->BeginUndoStep();
        const IKrtObject first = map->NewSymbol('\x6C', 35000000, 15000000, 20, IKrtObject());
        map->EndUndoStep(24);
        TheTool().Refresh();
        ASSERT_EQ(TheTool().Kinds().size(), 1u);
        ASSERT_EQ(TheTool().Kinds()[0].Sample.hObject(), first.hObject());
        if (c.undo)
            Undo();
        else
            map->DeleteObject(first);
        map->NewSymbol('\x6C', 36000000, 15000000, 20, IKrtObject());
        ASSERT_EQ(Markers().size(), 1u);
        ASSERT_NE(Markers()[0].hObject(), first.hObject());
        TheTool().SelectKind(0);
        Click(kMarkerBiggerId);
        EXPECT_EQ(Markers()[0].Text().Size(), 21) << "one size up from its own 20";
        Click(kMarkerSmallerId);
        Click(kMarkerSmallerId);
        EXPECT_EQ(Markers()[0].Text().Size(), 19);
    }
}

// The kinds list given the focus makes its first line current without
// selecting it: no kind is chosen, Resize stays greyed and changes nothing.
TEST_P(MarkersTest, AFocusedKindsListChoosesNoKind)
{
    map->NewSymbol('\x6C', 35000000, 15000000, 3, IKrtObject());
    map->NewSymbol('\x6E', 36000000, 15000000, 4, IKrtObject());
    TheTool().Refresh();
    auto *list = tab->findChild<QListWidget *>("lstMarkerKinds");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    ASSERT_TRUE(list->selectedItems().isEmpty());
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(list, &focus);
    EXPECT_EQ(list->currentRow(), 0) << "the focused list has a current line";
    EXPECT_EQ(TheTool().SelectedKind(), -1);
    for (uint8_t id : {kMarkerSmallerId, kMarkerBiggerId})
        EXPECT_FALSE(mgr->GetState(id)) << int(id);
    const std::string before = SavedBytes();
    map->SetModified(false);
    Click(kMarkerBiggerId);
    EXPECT_FALSE(map->IsModified()) << "a kind nobody chose was resized";
    EXPECT_TRUE(SameBytes(SavedBytes(), before));

    // Selecting the line chooses its kind.
    list->item(0)->setSelected(true);
    EXPECT_EQ(TheTool().SelectedKind(), 0);
    EXPECT_TRUE(mgr->GetState(kMarkerBiggerId));
    Click(kMarkerBiggerId);
    EXPECT_TRUE(map->IsModified());
}

TEST_P(MarkersTest, TypedMetresAreTheDocumentsUnits)
{
    const struct {
        int32_t unit;
        int32_t x, y;
    } cases[] = {{3, 39874550, 20000000}, {4, 398746, 200000}};
    for (const auto &c : cases) {
        for (const IKrtObject &o : Markers())
            map->DeleteObject(o);
        map->Control().UnitsSet(1, c.unit);
        map->Control().UnitsSet(2, c.unit);
        TheTool().Easting()->setText("398745.50");
        TheTool().Northing()->setText("200000");
        Click(kSpotMarkerId);
        ASSERT_EQ(Markers().size(), 1u) << c.unit;
        EXPECT_EQ(Markers()[0].Text().Position().x(), c.x) << c.unit;
        EXPECT_EQ(Markers()[0].Text().Position().y(), c.y) << c.unit;
    }
}

TEST_P(MarkersTest, TypedPositionsArePlacedOrToldAndNothingPlaced)
{
    TheTool().Easting()->setText("398745.50");
    TheTool().Northing()->setText("200000");
    Click(kSpotMarkerId);
    ASSERT_EQ(Markers().size(), 1u);
    EXPECT_EQ(Markers()[0].Text().Position().x(), 39874550);
    EXPECT_EQ(Markers()[0].Text().Position().y(), 20000000);

    const std::string placed = SavedBytes();
    // The field that could not be read takes the focus after the box; a
    // position read but refused leaves the focus where it was.
    enum Refused { None, East, North };
    const struct {
        bool latLon;
        const char *east, *north;
        Refused refused;
    } bad[] = {{false, "900000", "200000", None}, {false, "abc", "x", East},
               {false, "398745", "2e", North},    {true, "-3 0 0", "", North},
               {true, "-3 0 0", "N", North},      {true, "-3 0 0", "91 0 0", North},
               {true, "W", "51 0 0", East},       {true, "-3 0 0", "52 0 0", None}};
    for (const auto &b : bad) {
        TheTool().UseLatLon()->setChecked(b.latLon);
        TheTool().Easting()->setText(b.east);
        TheTool().Northing()->setText(b.north);
        TheTool().UseLatLon()->setFocus();
        MessageRecorder messages;
        Click(kSpotMarkerId);
        QWidget *focused = TheTool().UseLatLon();
        if (b.refused != None)
            focused = b.refused == East ? TheTool().Easting() : TheTool().Northing();
        EXPECT_EQ(tab->focusWidget(), focused) << b.east << " / " << b.north;
        ASSERT_EQ(messages.texts.size(), 1u) << b.north;
        EXPECT_EQ(messages.texts[0].rfind(b.latLon && std::string(b.north) == "52 0 0"
                                              ? "Latitude and longitude cannot be placed"
                                              : "The defined position is not within the bounds of the map.",
                                          0),
                  0u)
            << messages.texts[0];
        EXPECT_TRUE(SameBytes(SavedBytes(), placed)) << b.north;
    }
    EXPECT_EQ(TheTool().EastingLabel()->text(), "Longitude :");
    TheTool().UseLatLon()->setChecked(false);
    EXPECT_EQ(TheTool().EastingLabel()->text(), "Easting (m) :");
    // A marker size that is no number, told as typed (in Windows-1252, as
    // the message box reads it).
    TheTool().SizeCombo()->setEditText(QString::fromUtf8("gro\u00df"));
    TheTool().Easting()->setText("400000");
    TheTool().Northing()->setText("200000");
    TheTool().Easting()->setFocus();
    MessageRecorder messages;
    Click(kSpotMarkerId);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "\"gro\xDF\" is not a valid marker size.");
    EXPECT_TRUE(SameBytes(SavedBytes(), placed));
    EXPECT_TRUE(tab->focusWidget() == TheTool().SizeCombo() ||
                tab->focusWidget() == TheTool().SizeCombo()->lineEdit())
        << "the refused size takes the focus";
}

// A size of metres is a text size in points at the page's scale, and a text
// keeps at most 32767 points: a larger size (20 km at 1 : 1250; the largest
// the box takes at 1 : 1, past the 32-bit sizes too) is refused, told and
// the focus put on it, nothing placed; a size that fits is placed as it is.
TEST_P(MarkersTest, MarkerSizesPastTheLargestTextAreRefused)
{
    const double factor = map->GetPage().IsPortrait() ? 4460 : 3150;
    const std::string before = SavedBytes();
    const struct {
        double scale;
        const char *typed;
    } refused[] = {{1250, "20000"}, {1, "1000000"}, {1, "700000"}};
    for (const auto &r : refused) {
        map->SetPageScale(r.scale);
        TheTool().SizeCombo()->setEditText(r.typed);
        TheTool().Easting()->setFocus();
        MessageRecorder messages;
        EXPECT_FALSE(TheTool().PlaceMarker(40000000, 20000000)) << r.typed;
        ASSERT_EQ(messages.texts.size(), 1u) << r.typed;
        EXPECT_EQ(messages.texts[0],
                  "\"" + std::string(r.typed) + "\" is too large a marker size for the page's scale.");
        EXPECT_TRUE(tab->focusWidget() == TheTool().SizeCombo() ||
                    tab->focusWidget() == TheTool().SizeCombo()->lineEdit())
            << r.typed;
        EXPECT_TRUE(Markers().empty()) << r.typed;
    }
    map->SetPageScale(1250);
    EXPECT_TRUE(SameBytes(SavedBytes(), before));
    TheTool().SizeCombo()->setEditText("5000");
    MessageRecorder messages;
    ASSERT_TRUE(TheTool().PlaceMarker(40000000, 20000000));
    EXPECT_TRUE(messages.texts.empty());
    ASSERT_EQ(Markers().size(), 1u);
    EXPECT_NEAR(Markers()[0].Text().Size(), 5000 * factor / 1250, 30)
        << "the size asked for, not the largest";
}

TEST_P(MarkersTest, LatitudeAndLongitudeLandInTheDocumentsOwnGrid)
{
    // Near Dublin: inside the rectangle round Britain, but an ITM document
    // takes Irish grid metres.
    const double latitude = 53.35, longitude = -6.26;
    double e = 0, n = 0;
    TGeoLib lib;
    ASSERT_TRUE(lib.LatLonToGrid(kGridITM, longitude, latitude, e, n));
    Poly({{int32_t(e * 100) - 100000, int32_t(n * 100) - 100000},
          {int32_t(e * 100) + 100000, int32_t(n * 100) + 100000}},
         true);
    map->SetGridSystem(kGridITM);
    TheTool().UseLatLon()->setChecked(true);
    TheTool().Easting()->setText("-6 15 36");
    TheTool().Northing()->setText("53 21 0");
    Click(kSpotMarkerId);
    ASSERT_EQ(Markers().size(), 1u);
    EXPECT_NEAR(Markers()[0].Text().Position().x(), e * 100, 1);
    EXPECT_NEAR(Markers()[0].Text().Position().y(), n * 100, 1);
}

INSTANTIATE_TEST_SUITE_P(Controls, MarkersTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
