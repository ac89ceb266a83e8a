// The tree legend: templates read from the legend file, the block's box
// placed inside the page margins or against the title box, the scale bar's
// length and divisions, lines that stop a template, and the block selected,
// shown, found again and removed as one.
#include "editing_fixture.h"

#include "editor/shell/map/krt_list.h"
#include "editor/tools/tree_legend.h"

#include "test_paths.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

namespace {

// Reads the shipped file first and then a small one written three times, once for each line
// ending. A path that does not exist has to give false.
TEST(TreeLegendFile, TemplatesAreReadWhateverTheLineEnds)
{
    QTemporaryDir dir;
    std::vector<TTreeLegendTemplate> templates;
    EXPECT_FALSE(ReadTreeLegendTemplates(dir.path().toStdString() + "/none.txt", templates));
    ASSERT_TRUE(ReadTreeLegendTemplates(std::string(MAP_SOURCE_DIR) + "/resources/trees/Tree Legends.txt",
                                        templates));
    ASSERT_GE(templates.size(), 1u);
    // The shipped file uses every keyword.
    std::string all;
    // A line without an equals sign is added whole, since find then gives npos. The space after
    // each piece marks the end of a keyword for the search below.
    for (const TTreeLegendTemplate &t : templates)
        for (const std::string &line : t.Lines)
            all += line.substr(0, line.find('=')) + " ";
    for (const char *keyword : {"TITLE", "SIZE", "FONT", "TEXT", "LINE", "CANOPY", "RPA", "SHADOW", "SCALE"})
        EXPECT_NE(all.find(std::string(keyword) + " "), std::string::npos) << keyword;

    for (const char *end : {"\n", "\r\n", "\r"}) {
        // The trace number tells the endings apart without printing control characters: 1000 for
        // "\n", 1310 for "\r\n" and 1300 for "\r", where the second character read is the
        // terminating null.
        SCOPED_TRACE(int(end[0]) * 100 + int(end[1]));
        const std::string path = dir.path().toStdString() + "/legends.txt";
        // Binary mode keeps the stream from translating the endings under test. The stream is a
        // temporary, so the file is closed at the end of this statement, before it is read back.
        std::ofstream(path, std::ios::binary)
            << "SIZE=1|1" << end << "title = First | x" << end << "SIZE=10|10" << end << end << "no keyword"
            << end << "TITLE=Second" << end;
        ASSERT_TRUE(ReadTreeLegendTemplates(path, templates));
        // The vector still holds the templates of the read before, so a count of exactly two also
        // shows that reading replaces its contents.
        ASSERT_EQ(templates.size(), 2u);
        // The keyword matches in lower case, the spaces round the equals sign are dropped, and the
        // title ends at the bar.
        EXPECT_EQ(templates[0].Title, "First");
        // Lines are kept as written, the TITLE line included. The empty line is dropped, but one
        // without a keyword stays and is left for Draw to pass over.
        const std::vector<std::string> first = {"title = First | x", "SIZE=10|10", "no keyword"};
        EXPECT_EQ(templates[0].Lines, first) << "lines before the first TITLE belong to none";
        EXPECT_EQ(templates[1].Title, "Second");
    }
}

// Gives each test a legend attached to the fixture's map. The legend holds plain pointers to the
// map and to the random member, so both have to stay alive while it draws.
class TreeLegendTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        // A skip in the base class only leaves the base SetUp, so this one has to stop as well
        // before it touches the map.
        if (IsSkipped())
            return;
        // 1250 map units to a centimetre of paper, or 125 to a millimetre. SIZE=100|60 therefore
        // makes a box of 12500 by 7500 units, the figures used throughout these tests.
        map->SetPageScale(1250);
        legend.Map = map.get();
        legend.Random = &random;
        legend.Heading = "Trees";
    }
    // The objects on a legend layer.
    std::vector<IKrtObject> On(int32_t type) const
    {
        // A layer that does not exist gives an empty list. Layers are objects of the map too, so
        // they are left out by type.
        std::vector<IKrtObject> found;
        const IKrtObject layer = map->GetLayerByNumber(kTreeLayerBase + type);
        if (!layer)
            return found;
        for (const IKrtObject &o : ObjectsOf(*map))
            if (o.ObjectType() != otLayer && o.hLayer() == layer.hObject())
                found.push_back(o);
        return found;
    }
    // Rounds to the nearest unit, with halves going to the even neighbour in the default rounding
    // mode: 2.5 gives 2 and 3.5 gives 4.
    static int32_t R(double v) { return int32_t(std::nearbyint(v)); }
    TTreeRandom random{7};
    TTreeLegend legend;
};

TEST_P(TreeLegendTest, BoxesSitInsideTheMarginsOrAgainstTheTitleBox)
{
    const IKrtPage page = map->GetPage();
    const bool portrait = page.IsPortrait();
    const std::vector<std::string> lines = {"TITLE=T", "SIZE=100|60"};
    const std::string before = SavedBytes();
    ASSERT_EQ(legend.Draw(lines), 2) << "box and heading";
    EXPECT_EQ(legend.BoxWidth, 12500);
    EXPECT_EQ(legend.BoxHeight, 7500);
    const IKrtPage after = map->GetPage();
    EXPECT_EQ(after.IsPortrait(), portrait) << "the page is given back";
    const IKrtObject box = map->FindObject("_TreeBox");
    ASSERT_TRUE(box);
    const IKrtObject head = map->FindObject("_TreeHead");
    ASSERT_TRUE(head);
    EXPECT_EQ(head.Text().Text(), "Trees");
    // The heading starts 250 units, or 2 mm, inside the left edge of the box.
    EXPECT_EQ(head.Text().Position().x(), legend.OriginX + 250);
    // The vertex opposite the box's origin, checked further down as origin plus width and height.
    const TPoint corner = Vertices(box)[2];
    // Kept in locals because the later calls of Draw set new origins in the legend.
    const int32_t originX = legend.OriginX, originY = legend.OriginY;
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), before)) << "layers and block went in one step";

    // The margins of the page turned to landscape, 6 mm inside them.
    const IKrtPage turned = map->GetPage();
    // The block was placed on a landscape page although the page is given back as it was, so the
    // test turns the page itself to read the margins that applied.
    turned.PutIsPortrait(false);
    map->SetPage(turned);
    const IKrtPage landscape = map->GetPage();
    // Margins are in tenths of a millimetre, so 60 is the 6 mm gap. A margin of 100 would give
    // (100 + 60) / 100 * 1250 = 2000 units from the page origin.
    EXPECT_EQ(originX, landscape.OriginX() + R((landscape.MarginLeft() + 60) / 100.0 * 1250));
    EXPECT_EQ(originY, landscape.OriginY() + R((landscape.MarginBottom() + 60) / 100.0 * 1250));
    EXPECT_EQ(corner, TPoint(originX + 12500, originY + 7500));
    const IKrtPage back = map->GetPage();
    back.PutIsPortrait(portrait);
    map->SetPage(back);

    // A title box 14000 wide in the upper half of the page: the legend
    // hangs below it with the same proportions.
    const int32_t top = landscape.OriginY() + landscape.Height() - 5000;
    TPoly title(true);
    for (const TPoint &p :
         {TPoint(20000, top - 6000), TPoint(34000, top - 6000), TPoint(34000, top), TPoint(20000, top)})
        title.AddPoint(p);
    const IKrtObject titleBox = map->AddPolyGeometry(title, map->NewLayer("Title", 0));
    ASSERT_TRUE(titleBox);
    // This ID is what makes the polygon the title box for the legend; the name of its layer plays
    // no part in the checks.
    titleBox.PutPrimaryID("_TBoxBox");
    // The undo took the first block out of the map, so the legend reads the map again before it
    // draws.
    legend.Extract();
    ASSERT_EQ(legend.Draw(lines), 2);
    // The width follows the title box and the height keeps the proportions of SIZE: 14000 * 60 /
    // 100 = 8400.
    EXPECT_EQ(legend.BoxWidth, 14000);
    EXPECT_EQ(legend.BoxHeight, 8400);
    EXPECT_EQ(legend.OriginX, 20000);
    // The title box ends 6000 below its top, and the legend's origin lies its own height of 8400
    // below that edge.
    EXPECT_EQ(legend.OriginY, top - 6000 - 8400);
    // In the lower half it stands on top of the title box.
    titleBox.Move(0, -(top - 6000 - landscape.OriginY()));
    ASSERT_EQ(legend.Draw(lines), 2);
    // The move put the bottom of the title box on the page origin, so its upper edge, where the
    // legend now starts, is 6000 above it.
    EXPECT_EQ(legend.OriginY, landscape.OriginY() + 6000);
}

TEST_P(TreeLegendTest, TheScaleBarIsARoundLengthInItsDivisions)
{
    // A division of 20 m is 2000 units here. Six of them make 12000, and a seventh would go past
    // the box width of 12500.
    ASSERT_GT(legend.Draw({"TITLE=T", "SIZE=100|60", "SCALE=20"}), 2);
    std::vector<std::string> texts;
    std::map<std::string, int32_t> x;
    int blocks = 0, ticks = 0;
    std::vector<int32_t> tickX;
    // The parts of the bar are told apart by shape: four vertices with some height are a filled
    // block, two vertices with the same x are a tick. Other shapes on the layer are not counted.
    for (const IKrtObject &o : On(tlScale)) {
        const std::vector<TPoint> v = Vertices(o);
        if (v.size() == 4 && v[0].y != v[2].y)
            ++blocks;
        if (v.size() == 2 && v[0].x == v[1].x) {
            ++ticks;
            tickX.push_back(v[0].x);
        }
    }
    // Sorted so that the check of the spacing does not depend on the order in which the ticks were
    // drawn.
    std::sort(tickX.begin(), tickX.end());
    for (size_t i = 1; i < tickX.size(); ++i)
        EXPECT_EQ(tickX[i] - tickX[i - 1], 2000) << "divisions of 20 m, tick " << i;
    // The heading has a primary ID and the labels have none, which keeps the heading out of the
    // map of label positions.
    for (const IKrtObject &o : On(tlText))
        if (o.ObjectType() == otText && o.PrimaryID().empty())
            x[o.Text().Text()] = o.Text().Position().x();
    // Checked before the lookups below, because operator[] would add a missing label at position
    // 0. Only the last label carries the unit.
    ASSERT_TRUE(x.count("0") && x.count("120m"));
    EXPECT_EQ(x["120m"] - x["0"], 12000) << "120 m at 100 units a metre";
    // The bar is centred in the box: the 500 units left over put its start 250 from the left edge.
    EXPECT_EQ(x["0"], legend.OriginX + (12500 - 12000) / 2);
    // One tick more than there are divisions, as both ends of the bar have one.
    EXPECT_EQ(ticks, 7) << "six divisions";
    EXPECT_EQ(blocks, 3) << "every other division filled";
}

// Two ways for a template to end early: an unknown keyword stops it silently, while a known
// keyword with values that cannot be used stops it and sets Error. What was drawn before the stop
// stays.
TEST_P(TreeLegendTest, FailingLinesEndTheTemplate)
{
    const auto stops = [](const std::string &line) {
        return "The legend stops at the line \"" + line + "\", which cannot be drawn.";
    };
    const struct {
        std::vector<std::string> lines;
        // Counts the box and the heading, so 2 means that no line after SIZE drew anything. In the
        // first case one LINE makes 3, and the LINE after FOO is not reached.
        int drawn;
        std::string error;
    } cases[] = {
        // Another keyword ends the template without a word.
        {{"TITLE=T", "SIZE=100|60", "LINE=0|0|100|100", "FOO=1", "LINE=0|0|50|50"}, 3, ""},
        {{"TITLE=T", "SIZE=100|60", "TITLE=inside", "LINE=0|0|100|100"}, 3, ""},
        {{"TITLE=T", "no equals sign", "SIZE=100|60", "RPA=50|50|10", "SHADOW=50|50|10"}, 4, ""},
        // A box of no width: no scale bar, and no endless search for it.
        {{"TITLE=T", "SIZE=0|60", "SCALE=20"}, 2, stops("SCALE=20")},
        {{"TITLE=T", "SIZE=100|60", "CANOPY=50|50|10|5", "CANOPY=50|50|10|1"}, 2, stops("CANOPY=50|50|10|5")},
        {{"TITLE=T", "SIZE=100|60", "CANOPY=50|50|9999999999|1", "CANOPY=50|50|10|1"},
         2,
         stops("CANOPY=50|50|9999999999|1")},
        {{"TITLE=T", "SIZE=100|60", "TEXT=a|10|10|4|red", "TEXT=b|10|10"}, 2, stops("TEXT=a|10|10|4|red")},
        {{"TITLE=T", "SIZE=100|60", "TEXT=a|10|10|x|255", "FONT=Arial|x", "TEXT=b|10|10"},
         3,
         stops("FONT=Arial|x")},
    };
    for (const auto &c : cases) {
        // The third line names the case in a failure, so each case needs at least three lines.
        SCOPED_TRACE(c.lines[2]);
        // As a fresh legend: no box size from an earlier template.
        legend.BoxWidth = legend.BoxHeight = 0;
        EXPECT_EQ(legend.Draw(c.lines), c.drawn);
        // No undo runs between the cases, so this also checks that the legend's list holds the
        // latest block alone.
        EXPECT_EQ(int(legend.Objects().size()), c.drawn);
        EXPECT_EQ(legend.Error, c.error);
        // The drawing state has to be over after a template that stopped at a line, too.
        EXPECT_FALSE(legend.Drawing());
    }
    // The sample canopy is centred and takes the category A layer's style.
    ASSERT_EQ(legend.Draw({"TITLE=T", "SIZE=100|60", "CANOPY=50|50|10|1"}), 3);
    const std::vector<IKrtObject> canopies = On(tlCanopyA);
    ASSERT_EQ(canopies.size(), 1u);
    const IKrtRect r = canopies[0].BoundingRectangle();
    // The middle of the box is 50 % of 12500, or 6250. The tolerance is about a millimetre on
    // paper, as the middle of the outline's bounding rectangle need not fall exactly on the
    // canopy's centre.
    EXPECT_NEAR((r.left() + r.right()) / 2.0, legend.OriginX + 6250, 130);
    // A radius of 10 mm is 1250 units, so the outline may be at most 2500 * 1.02 + 2 = 2552 units
    // wide.
    EXPECT_LE(r.right() - r.left(), 2 * 1250 * 1.02 + 2);
}

// The nine legend layers: their names and numbers, only the box layer
// selectable, the box white and the scale bar black, the samples styled as
// the tree layers they explain or, without them, in their own colours.
TEST_P(TreeLegendTest, TheLegendLayersTakeTheTreeLayersStylesOrTheirOwn)
{
    // In the order in which Layers() returns them, since the loop below compares the two by index.
    // A colour of -1 leaves the line style unchecked.
    const struct {
        int32_t type;
        const char *name;
        int32_t colour; // the line colour without the tree layer
    } layers[] = {
        {tlBox, "Tree Legend", -1},
        {tlCanopyA, "_Tree Lgnd A", 255},
        {tlCanopyB, "_Tree Lgnd B", 16711680},
        {tlCanopyC, "_Tree Lgnd C", 5987163},
        {tlCanopyU, "_Tree Lgnd U", 127},
        {tlRPA, "_Tree Lgnd RPA", 10526880},
        {tlShadow, "_Tree Lgnd Shadow", 8421504},
        {tlScale, "_Tree Lgnd Scale", -1},
        {tlText, "_Tree Lgnd Text", -1},
    };
    // The template draws only the box and the heading, yet all nine layers are expected.
    ASSERT_EQ(legend.Draw({"TITLE=T", "SIZE=100|60"}), 2);
    ASSERT_EQ(legend.Layers().size(), std::size(layers));
    for (size_t i = 0; i < std::size(layers); ++i) {
        SCOPED_TRACE(layers[i].name);
        const IKrtLayer l = legend.Layers()[i].Layer();
        EXPECT_EQ(l.Number(), kTreeLayerBase + layers[i].type);
        EXPECT_EQ(l.Name(), layers[i].name);
        EXPECT_EQ(l.Selectable(), layers[i].type == tlBox);
        if (layers[i].colour >= 0) {
            EXPECT_EQ(l.LineStyle().Style(), 0);
            EXPECT_EQ(l.LineStyle().Width(), 1);
            EXPECT_EQ(l.LineStyle().Color(), layers[i].colour);
            EXPECT_FALSE(l.LineStyle().WidthInUnits());
        }
    }
    // The index works because the layer types are consecutive numbers starting at tlBox.
    const IKrtLayer box = legend.Layers()[0].Layer(), scale = legend.Layers()[tlScale - tlBox].Layer();
    EXPECT_FALSE(box.NoFillColor());
    EXPECT_EQ(box.FillColor(), 16777215);
    EXPECT_EQ(box.FillHatch(), 0);
    EXPECT_FALSE(scale.NoFillColor());
    EXPECT_EQ(scale.FillColor(), 0);
    EXPECT_EQ(scale.FillHatch(), 0);

    // The category B and shadow tree layers as the user styled them.
    const struct {
        // The slot numbers the tree layer to be copied from and legendType the legend layer that
        // takes its style; both are offsets from kTreeLayerBase.
        int32_t slot;
        int32_t legendType;
        int32_t colour, fill, hatch, transparency;
    } styled[] = {{tsCanopyB, tlCanopyB, 0x00A000, 0x80FF80, 6, 40},
                  {tsShadows, tlShadow, 0x404040, 0xC0C0C0, 2, 70}};
    for (const auto &s : styled) {
        const IKrtObject tree = map->NewLayer("Tree " + std::to_string(s.slot), kTreeLayerBase + s.slot);
        ASSERT_TRUE(tree);
        map->SetLayerLineStyle(tree, 2, 3, s.colour, 0);
        const IKrtLayer l = tree.Layer();
        l.PutFillColor(s.fill);
        l.PutNoFillColor(false);
        l.PutFillHatch(s.hatch);
        l.PutTransparency(s.transparency);
        tree.PutLayer(l);
    }
    // Drawing again makes the legend layers afresh.
    ASSERT_EQ(legend.Draw({"TITLE=T", "SIZE=100|60"}), 2);
    for (const auto &s : styled) {
        SCOPED_TRACE(s.legendType);
        // Looked up in the map by number again, because the second Draw replaced the layers seen
        // above.
        const IKrtLayer l = map->GetLayerByNumber(kTreeLayerBase + s.legendType).Layer();
        EXPECT_EQ(l.LineStyle().Style(), 2);
        EXPECT_EQ(l.LineStyle().Color(), s.colour);
        EXPECT_FALSE(l.NoFillColor());
        EXPECT_EQ(l.FillColor(), s.fill);
        EXPECT_EQ(l.FillHatch(), s.hatch);
        EXPECT_EQ(l.Transparency(), s.transparency);
        EXPECT_FALSE(l.Selectable());
    }
    EXPECT_EQ(map->GetLayerByNumber(kTreeLayerBase + tlCanopyA).Layer().LineStyle().Color(), 255)
        << "no category A tree layer: its own colour still";
}

// Texts take the legend's font with the FONT line's style, an anchor digit
// sets both alignments, and a colour field the text's own colour.
TEST_P(TreeLegendTest, TextsTakeTheFontTheAnchorAndTheColourOfTheirLines)
{
    // On a landscape page, which the drawing does not turn: the control
    // scales the texts of a page turned back to portrait.
    const IKrtPage page = map->GetPage();
    page.PutIsPortrait(false);
    map->SetPage(page);
    // The font style 5 gives bold and italic without underline, and a FONT line without that field
    // gives a plain font. Each FONT line holds for the TEXT lines after it. The six objects are
    // the box, the heading and four texts.
    ASSERT_EQ(legend.Draw({"TITLE=T", "SIZE=100|60", "FONT= Times New Roman |12|5", "TEXT= left low |10|20",
                           "TEXT=centred|50|50|4|255", "FONT=Courier|9", "TEXT=right top|90|90|8",
                           "TEXT=no anchor|10|10|x"}),
              6);
    std::map<std::string, IKrtText> texts;
    for (const IKrtObject &o : On(tlText))
        if (o.ObjectType() == otText && o.PrimaryID().empty())
            texts.emplace(o.Text().Text(), o.Text());
    ASSERT_EQ(texts.size(), 4u);
    // Anchor 4 gives the alignments 1 and 1, anchor 8 gives 2 and 3. A value of -1 marks a text
    // without an anchor, and an anchor field that is no digit, like x, counts as none instead of
    // stopping the template.
    const struct {
        const char *text;
        const char *font;
        int32_t size;
        bool bold, underline, italic;
        int32_t horizontal, vertical;
        int32_t x, y; // percentages of the box
    } cases[] = {
        {"left low", "Times New Roman", 12, true, false, true, -1, -1, 10, 20},
        {"centred", "Times New Roman", 12, true, false, true, 1, 1, 50, 50},
        {"right top", "Courier", 9, false, false, false, 2, 3, 90, 90},
        {"no anchor", "Courier", 9, false, false, false, -1, -1, 10, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Checked first because at() throws for a missing text.
        ASSERT_TRUE(texts.count(c.text));
        const IKrtText &t = texts.at(c.text);
        EXPECT_EQ(t.Font().Name(), c.font);
        EXPECT_EQ(t.Size(), c.size);
        EXPECT_EQ(t.Font().Bold(), c.bold);
        EXPECT_EQ(t.Font().Underline(), c.underline);
        EXPECT_EQ(t.Font().Italic(), c.italic);
        if (c.horizontal >= 0) {
            EXPECT_EQ(t.HorizontalAlignment(), c.horizontal);
            EXPECT_EQ(t.VerticalAlignment(), c.vertical);
        }
        // Holds for the texts without a colour field as well as for the one that has it.
        EXPECT_FALSE(t.UseLayerColor());
        // Positions are percentages of the box measured from its origin: 90 across is 11250 units
        // and 20 up is 1500.
        EXPECT_EQ(t.Position().x(), legend.OriginX + R(c.x * 12500 / 100.0));
        EXPECT_EQ(t.Position().y(), legend.OriginY + R(c.y * 7500 / 100.0));
    }
    EXPECT_EQ(texts.at("centred").Color(), 255);
    // Without an anchor the text keeps the alignment it was made with.
    EXPECT_EQ(texts.at("no anchor").HorizontalAlignment(), texts.at("left low").HorizontalAlignment());
    EXPECT_EQ(texts.at("no anchor").VerticalAlignment(), texts.at("left low").VerticalAlignment());
}

// The test changes one member or the box layer and then calls the legend's handler itself; the
// handler carries the change over to the rest of the block.
TEST_P(TreeLegendTest, TheBlockIsSelectedShownFoundAndRemovedAsOne)
{
    const std::vector<std::string> lines = {"TITLE=T", "SIZE=100|60", "LINE=0|50|100|50", "RPA=20|20|5",
                                            "TEXT=x|50|50"};
    ASSERT_EQ(legend.Draw(lines), 5);
    const std::vector<IKrtObject> objects = legend.Objects();
    // The first object is the box. Selecting or deselecting it is what the rest of the block
    // follows.
    objects[0].PutIsSelected(true);
    legend.SelectionChanged();
    for (const IKrtObject &o : objects)
        EXPECT_TRUE(o.IsSelected());
    objects[0].PutIsSelected(false);
    legend.SelectionChanged();
    EXPECT_FALSE(objects[3].IsSelected());

    const IKrtObject boxLayer = map->GetLayerByName("Tree Legend");
    ASSERT_TRUE(boxLayer);
    IKrtLayer l = boxLayer.Layer();
    // Only the box layer is hidden by hand; the other eight have to follow in LayerListChanged.
    l.PutVisible(false);
    boxLayer.PutLayer(l);
    legend.LayerListChanged();
    for (int32_t type = tlBox; type <= tlText; ++type)
        EXPECT_FALSE(map->GetLayerByNumber(kTreeLayerBase + type).Layer().Visible()) << type;
    // Shown again before saving, so that the reopened map has a visible legend.
    l.PutVisible(true);
    boxLayer.PutLayer(l);
    legend.LayerListChanged();

    // Saved and opened again, the block is found with its heading.
    const std::string path = dir.path().toStdString() + "/legend.krt";
    ASSERT_TRUE(map->Save(path));
    ASSERT_TRUE(map->Open(path));
    // A new legend without a heading or any lists, so what it holds after Extract can only come
    // from the opened map.
    TTreeLegend found;
    found.Map = map.get();
    found.Extract();
    EXPECT_EQ(found.Layers().size(), 9u);
    ASSERT_EQ(found.Objects().size(), 5u);
    EXPECT_EQ(found.Objects()[0].PrimaryID(), "_TreeBox");
    EXPECT_EQ(found.Heading, "Trees");

    // Deleting the box layer takes the other legend layers with it.
    ASSERT_TRUE(map->DeleteObject(map->GetLayerByName("Tree Legend")));
    // Called on the legend that extracted the reopened map, after the deletion, so that it can
    // remove the other layers and empty its own list.
    found.OnObjectsRemoved();
    for (int32_t type = tlBox; type <= tlText; ++type)
        EXPECT_FALSE(map->GetLayerByNumber(kTreeLayerBase + type)) << type;
    EXPECT_TRUE(found.Objects().empty());
}

// Runs each TEST_P above once for every control kind, with KindName supplying the name. The
// template file test is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Controls, TreeLegendTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
