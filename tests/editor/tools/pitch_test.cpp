// Sport pitches: the definition lines and expressions of "Pitches.txt",
// the library's names, damaged files told line by line, numbers with a
// point whatever the locale; the Sport Pitch tab's up-downs within the
// limits, a pitch placed by a click as one group on three layers in one
// undo step, its layers removed together, and selected pitches exported as
// a shapefile that GDAL reads in cs2cs's latitude and longitude.
#include "list_clicks.h"
#include "tab_fixture.h"
#include "text_files.h"

#include "editor/shell/map/map_scopes.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/tools/pitch_tool.h"

#include "tests/editor/exchange/exchange_fixture.h"
#include "tests/support/comma_locale.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// A pitch of the lines as a file would give them, compiled.
TPitch Compiled(std::initializer_list<const char *> lines)
{
    TPitch pitch;
    int n = 0;
    for (const char *line : lines) {
        ++n;
        if (const std::optional<std::string> entry = NormalisePitchLine(line))
            pitch.Add(*entry, n);
    }
    pitch.Compile();
    return pitch;
}

TEST(PitchDefinitions, LinesAreNormalisedAndEvaluatedFromLeftToRight)
{
    const struct {
        std::initializer_list<const char *> lines;
        const char *expression;
        bool toMap;
        double expected;
    } cases[] = {
        {{"units = cms", "x = 3000"}, "x", true, 3000},
        {{"units = yards", "x = 50"}, "x", true, 4572},
        {{"Units = Feet", "x = 0.5"}, "x", true, 15},
        {{"units = yards or feet", "x = 1"}, "x", true, 30},
        {{"units = furlongs", "x = 2"}, "x", true, 200},
        {{"x = 50 ; half length"}, "x", false, 50},
        {{"x = 50", "a = 2*x-10"}, "a", false, 90},
        {{"x = 50", "b = x-2*10"}, "b", false, 480},
        {{"C = -5"}, "c", false, -5},
        {{"x = 2", "y = x * x * x + .5"}, "y", false, 8.5},
        {{"x = 3", "y = x+1/2"}, "y", false, 4},
        {{"p = 1.5", "q = P*2"}, "q", false, 3},
    };
    for (const auto &c : cases) {
        TPitch pitch = Compiled(c.lines);
        const double got = c.toMap ? double(pitch.ToMap(c.expression)) : pitch.Value(c.expression);
        EXPECT_EQ(got, c.expected) << *c.lines.begin() << " ... " << c.expression;
        // Only the half sizes a fragment leaves out are missed.
        for (const std::string &e : pitch.Errors())
            EXPECT_TRUE(e == "Variable \"x\" not found." || e == "Variable \"y\" not found.")
                << *c.lines.begin() << ": " << e;
    }
    EXPECT_EQ(NormalisePitchLine("x = 50 ; half length"), "x=50");
    EXPECT_EQ(NormalisePitchLine("Title=Rugby"), "title=rugby");
    EXPECT_EQ(NormalisePitchLine("A = 2 * X"), "a=2*x");
    for (const char *none : {"=5", "x=", "ab", "a ;= b", "; x = 5 comment", "  "})
        EXPECT_FALSE(NormalisePitchLine(none)) << none;

    const std::pair<const char *, const char *> titles[] = {
        {"Title=Rugby", "Rugby"}, {"title=Ab", "Ab"},     {"Title = A4 Site Plan", "A4 Site Plan"},
        {"title=A", nullptr},     {"Title=   ", nullptr}, {"Titl=Rugby", nullptr},
        {"x=title123", nullptr},  {"subtitle = B", "B"},
    };
    for (const auto &[line, title] : titles) {
        const std::optional<std::string> got = PitchTitle(line);
        if (title)
            EXPECT_EQ(got, title) << line;
        else
            EXPECT_FALSE(got) << line;
    }
    EXPECT_EQ(PitchTitle("Title = " + std::string(120, 'n'))->size(), 99u);
}

TEST(PitchDefinitions, PointsLinesStylesAndLimitsAreCompiled)
{
    TPitch pitch = Compiled({"title=t", "x = 50", "y = 30", "z = 4", "z-label = \"area size\"",
                             "max = (60, 45)", "a = point(0-x, 0)", "style = solid", "b = point(x, y)",
                             "l1 = line(a, b)", "style = dashed", "l2 = line(b, a, missing)",
                             "l3 = line(a, later)", "later = point(1, 1)"});
    EXPECT_EQ(pitch.ExtraCaption, "Areasize");
    // The caption's first letter as a capital, an accented one too; what has
    // no capital stays.
    const std::pair<std::string, std::string> labels[] = {
        {"\"depth\"", "Depth"},         {"\"\xE9tang\"", "\xC9tang"}, {"\"\xFFle\"", "\x9Fle"},
        {"\"\xC9rable\"", "\xC9rable"}, {"\"2nd\"", "2nd"},           {"\"\xDF\"", "\xDF"},
    };
    for (const auto &[label, caption] : labels) {
        const std::string line = "z-label = " + label;
        EXPECT_EQ(Compiled({"title=t", "x = 5", line.c_str()}).ExtraCaption, caption) << label;
    }
    EXPECT_EQ(pitch.Maximum.x, 60);
    EXPECT_EQ(pitch.Maximum.y, 45);
    EXPECT_EQ(pitch.Maximum.z, 0);
    EXPECT_EQ(pitch.Minimum.x, 50) << "without a min line the minimum is the defined size";
    EXPECT_EQ(pitch.Minimum.y, 30);
    EXPECT_EQ(pitch.Length(), 100);
    EXPECT_EQ(pitch.Width(), 60);
    EXPECT_EQ(pitch.Extra(), 4);
    const std::vector<const TPitchLine *> lines = pitch.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->Style, psSolid);
    EXPECT_EQ(lines[0]->Points.Items(), (std::vector<TPoint>{{-5000, 0}, {5000, 3000}}));
    EXPECT_EQ(lines[1]->Style, psDashed);
    EXPECT_EQ(lines[1]->Points.Items(), (std::vector<TPoint>{{5000, 3000}, {-5000, 0}}));
    EXPECT_FALSE(lines[0]->Closed);
    const std::vector<std::string> errors = pitch.TakeErrors();
    EXPECT_TRUE(AnyHolds(errors, "Line 12: Point \"missing\" not found.")) << errors.size();
    EXPECT_TRUE(AnyHolds(errors, "Line 13: Point \"later\" not found.")) << "a point comes before its lines";
    EXPECT_TRUE(AnyHolds(errors, "Line 13: Line \"l3\" has fewer than two points."));
    const TPitchLine outline = pitch.Outline();
    EXPECT_TRUE(outline.Closed);
    EXPECT_EQ(outline.Points.Items(),
              (std::vector<TPoint>{{-5000, -3000}, {5000, -3000}, {5000, 3000}, {-5000, 3000}}));

    // A maximum left out stays 0; a changed size recompiles the points,
    // and lines before the first style line keep no style.
    TPitch plain = Compiled({"x = 10", "y = 5", "a = point(x, 0)", "b = point(0, y)", "l = line(a, b)",
                             "style = dashed", "m = line(b, a)"});
    EXPECT_EQ(plain.Maximum.x, 0);
    EXPECT_EQ(plain.Maximum.y, 0);
    plain.SetLength(30);
    EXPECT_EQ(plain.Lines()[0]->Points.Items(), (std::vector<TPoint>{{1500, 0}, {0, 500}}));
    EXPECT_EQ(plain.Lines()[0]->Style, psNone);
    plain.SetWidth(4);
    plain.SetExtra(7);
    EXPECT_EQ(plain.Width(), 4);
    EXPECT_EQ(plain.Extra(), 0) << "no z entry to set";
}

TEST(PitchDefinitions, UndefinedAndSelfDefinedNamesAreToldAndCountZero)
{
    const struct {
        std::initializer_list<const char *> lines;
        const char *name;
        double value;
        const char *error;
    } cases[] = {
        {{"x = 5", "a = x + nothing"}, "a", 5, "Line 2: Variable \"nothing\" not found."},
        {{"a = a*2+1"}, "a", 1, "Line 1: Variable \"a\" is defined through itself."},
        {{"a = b+1", "b = c*3", "c = a"}, "a", 1, "is defined through itself."},
        {{"q = 1.2.3"}, "q", 0, "Line 1: \"1.2.3\" is not a number."},
        {{"q = 1e5"}, "q", 1, "Line 1: Variable \"e5\" not found."},
    };
    for (const auto &c : cases) {
        TPitch pitch = Compiled(c.lines);
        EXPECT_EQ(pitch.Value(c.name), c.value) << *c.lines.begin();
        EXPECT_TRUE(AnyHolds(pitch.TakeErrors(), c.error)) << *c.lines.begin();
    }
    TPitch z = Compiled({"x = 1", "y = 1"});
    EXPECT_EQ(z.Extra(), 0);
    EXPECT_TRUE(z.Errors().empty()) << "z may be left out";
    // A long chain is refused before the stack runs out.
    TPitch chain;
    for (int i = 0; i < 5000; ++i)
        chain.Add("v" + std::to_string(i) + "=v" + std::to_string(i + 1) + "+1", i + 1);
    chain.Add("v5000=1", 5001);
    EXPECT_EQ(chain.Value("v4000"), 200) << "200 names deep at most";
    EXPECT_TRUE(AnyHolds(chain.TakeErrors(), "is nested too deeply"));
    // A doubling chain is worked out once per name.
    TPitch doubling;
    for (int i = 0; i < 60; ++i)
        doubling.Add("d" + std::to_string(i) + "=d" + std::to_string(i + 1) + "+d" + std::to_string(i + 1),
                     i + 1);
    doubling.Add("d60=1", 61);
    EXPECT_EQ(doubling.Value("d0"), std::ldexp(1.0, 60));
}

TEST(PitchDefinitions, SizesSetBigOrSmallAreWrittenWithoutAnExponent)
{
    // The shortest general form writes round hundreds of thousands and tiny
    // fractions with an exponent, which the expressions cannot read.
    for (const double length : {200000.0, 2e9, 3e-6, 123456.75}) {
        TPitch pitch = Compiled({"x = 1", "y = 1"});
        pitch.SetLength(length);
        const std::string &text = pitch.Entry(0).Value;
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        EXPECT_EQ(pitch.Length(), length) << text;
    }
}

TEST(PitchDefinitions, NumbersAreWrittenAndReadWithAPointInAnyLocale)
{
    // The locale's folder is not left to the maps of the later tests, whose
    // control sets locales too.
    struct ForgetPath {
        ~ForgetPath() { unsetenv("LOCPATH"); }
    } forget;
    const CommaLocale comma;
    TPitch pitch = Compiled({"x = 2.5", "y = 1,5"});
    EXPECT_EQ(pitch.Value("x"), 2.5);
    EXPECT_EQ(pitch.Value("y"), 1) << "a comma ends the expression";
    pitch.SetLength(101);
    EXPECT_EQ(pitch.Entry(0).Value, "50.5");
    EXPECT_EQ(pitch.Value("x"), 50.5);
    EXPECT_EQ(pitch.ToMap("x"), 5050);
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma here";
}

TEST(PitchDefinitions, TheLibraryListsTitlesAndSelectsExactlyOne)
{
    QTemporaryDir dir;
    const std::string file =
        WriteText(dir, "Pitches.txt",
                  "; pitches\r\nTitle = beta\r\nx = 1\r\nTitle = Alpha\r\nx = 2\r\n"
                  "Title = ALPHA\r\nx = 3\r\nTitle = Alpha\r\nx = 4\r\nTitle = Gamma\r\nx = 5");
    TPitches library;
    EXPECT_EQ(library.LoadNames(file), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
    EXPECT_TRUE(library.Errors.empty());
    const std::pair<const char *, double> picks[] = {{"ALPHA", 3}, {"Alpha", 2}, {"Gamma", 5}, {"beta", 1}};
    for (const auto &[name, x] : picks) {
        ASSERT_TRUE(library.Select(name)) << name;
        EXPECT_EQ(library.Title, name);
        EXPECT_EQ(library.Pitch.Value("x"), x) << name << ": the last line belongs to the last pitch";
        EXPECT_EQ(library.Pitch.Entry(0).Name, "title");
    }
    EXPECT_FALSE(library.Select("alpha")) << "titles are matched exactly";
    EXPECT_EQ(library.Pitch.Count(), 0);
    EXPECT_TRUE(library.LoadNames(dir.path().toStdString() + "/none.txt").empty());
    EXPECT_TRUE(library.Errors.empty()) << "a missing file is no fault";
    EXPECT_FALSE(library.Select("Alpha"));
}

// Names beyond ASCII: listed among their letter whatever their case and
// accent, and a name equal to a listed one in another case (of any letter)
// listed once, as the first of them.
TEST(PitchDefinitions, NamesBeyondAsciiSortAmongTheirLetterAndRepeatOnceInAnyCase)
{
    QTemporaryDir dir;
    const std::string file = WriteText(dir, "Pitches.txt",
                                       "Title = beta\r\nx = 1\r\nTitle = \xC9ire\r\nx = 2\r\n"
                                       "Title = Zulu\r\nx = 3\r\nTitle = \xE9ire\r\nx = 4\r\n"
                                       "Title = epsilon\r\nx = 5\r\nTitle = Alpha\r\nx = 6\r\n"
                                       "Title = \xC9IRE\r\nx = 7\r\nTitle = Eire\r\nx = 8");
    TPitches library;
    EXPECT_EQ(library.LoadNames(file),
              (std::vector<std::string>{"Alpha", "beta", "Eire", "\xC9ire", "epsilon", "Zulu"}));
    ASSERT_TRUE(library.Select("\xC9ire"));
    EXPECT_EQ(library.Pitch.Value("x"), 2) << "the first of the names equal apart from case";
}

// A tab over a map with the definitions file given before the tab is built.
class PitchTest : public EditingTest {
protected:
    static constexpr const char *kDefinitions =
        "Title = Pitch A\nunits = metres\nx = 50\ny = 30\nmax = (60, 45)\nmin = (45, 25)\n"
        "style = solid\np1 = point(0, 0-y)\np2 = point(0, y)\nhalf = line(p1, p2)\n"
        "style = dashed\nq1 = point(0-x, 0)\nq2 = point(x, 0)\nmid = line(q1, q2)\n"
        "title = Plain\nunits = yards\nx = 10\ny = 5\nz = 3\nz-label = \"depth\"\n";

    void SetUp() override
    {
        EditingTest::SetUp();
        if (IsSkipped())
            return;
        Build(kDefinitions);
    }
    void TearDown() override
    {
        EditingTest::TearDown();
        tab.reset();
    }
    void Build(const std::string &definitions)
    {
        Tool().SetLibraryFile(WriteText(dir, "Pitches.txt", definitions));
        tab = std::make_unique<TToolTab>();
        tab->resize(260, 700);
        ASSERT_NE(mgr->AttachTab(kSportPitchToolId, tab.get()), nullptr);
        mgr->ActivateUITools(kSportPitchToolId);
        ASSERT_TRUE(Tool().UIBuilt());
    }
    TSportPitchTool &Tool() { return dynamic_cast<TSportPitchTool &>(*mgr->FindTool(kSportPitchToolId)); }
    void Choose(int row) { Tool().PitchList()->setCurrentRow(row); }
    // A pitch placed by the Draw button and a click on the map.
    void PlaceAt(int32_t x, int32_t y)
    {
        mgr->ToolClick(nullptr, kDrawPitchId);
        ASSERT_TRUE(Tool().Active());
        map->MouseEvent(x, y, kMouseLeftDown, 0);
        EXPECT_FALSE(Tool().Active()) << "one click places one pitch";
    }
    // The groups made in the document (its root group left out).
    std::vector<IKrtObject> Groups() const
    {
        std::vector<IKrtObject> groups;
        const int32_t root = map->GetRootGroup().hObject();
        for (const IKrtObject &g : ::OfType(*map, otGroup))
            if (g.hObject() != root)
                groups.push_back(g);
        return groups;
    }
    std::vector<IKrtObject> Members(const IKrtObject &group) const
    {
        std::vector<IKrtObject> members;
        TMapEnumerator e(map->GetGroupObjects(group));
        for (IKrtObject o = e.Next(); o; o = e.Next())
            members.push_back(o);
        return members;
    }

    std::unique_ptr<TToolTab> tab;
};

TEST_P(PitchTest, UpDownsFollowTheLimitsAndChangeThePitch)
{
    ASSERT_EQ(Tool().PitchList()->count(), 2);
    EXPECT_EQ(Tool().PitchList()->currentItem()->text(), "Pitch A");
    EXPECT_EQ(Tool().DimensionsCaption()->text(), " Dimensions (metres) ");
    const struct {
        int k, minimum, maximum, value;
        bool enabled;
    } pitchA[] = {{1, 90, 120, 100, true}, {2, 50, 90, 60, true}},
      plain[] = {{1, 20, 20, 20, false}, {2, 10, 10, 10, false}, {3, 3, 3, 3, false}};
    for (const auto &u : pitchA) {
        EXPECT_EQ(Tool().UpDown(u.k)->minimum(), u.minimum) << u.k;
        EXPECT_EQ(Tool().UpDown(u.k)->maximum(), u.maximum) << u.k;
        EXPECT_EQ(Tool().UpDown(u.k)->value(), u.value) << u.k;
        EXPECT_EQ(Tool().UpDown(u.k)->isEnabled(), u.enabled) << u.k;
    }
    EXPECT_FALSE(Tool().UpDown(3)->isVisibleTo(tab.get())) << "no extra dimension";
    Tool().UpDown(1)->stepBy(10);
    EXPECT_EQ(Tool().Current().Length(), 110);
    EXPECT_EQ(Tool().Current().Outline().Get(1).x, 5500);
    Tool().UpDown(2)->setValue(200);
    EXPECT_EQ(Tool().Current().Width(), 90) << "held within the limits";

    Choose(1);
    EXPECT_EQ(Tool().DimensionsCaption()->text(), " Dimensions (yards) ");
    for (const auto &u : plain) {
        EXPECT_EQ(Tool().UpDown(u.k)->minimum(), u.minimum) << u.k;
        EXPECT_EQ(Tool().UpDown(u.k)->maximum(), u.maximum) << u.k;
        EXPECT_EQ(Tool().UpDown(u.k)->value(), u.value) << u.k;
        EXPECT_EQ(Tool().UpDown(u.k)->isEnabled(), u.enabled) << u.k;
    }
    EXPECT_TRUE(Tool().UpDown(3)->isVisibleTo(tab.get()));
    EXPECT_EQ(Tool().ExtraLabel()->text(), "Depth :");
    EXPECT_EQ(Tool().Current().ToMap("x"), 914);
}

// A click on the pitch already chosen chooses it again, as a click on any
// other does: sizes changed on the up-downs go back to its definition's.
TEST_P(PitchTest, AClickOnTheChosenPitchTakesItsDefinedSizesAgain)
{
    tab->show();
    ASSERT_EQ(Tool().PitchList()->currentRow(), 0);
    Tool().UpDown(1)->stepBy(10);
    Tool().UpDown(2)->stepBy(-5);
    ASSERT_EQ(Tool().Current().Length(), 110);
    ClickListItem(Tool().PitchList(), 0);
    EXPECT_EQ(Tool().Current().Length(), 100);
    EXPECT_EQ(Tool().Current().Width(), 60);
    EXPECT_EQ(Tool().UpDown(1)->value(), 100);
    EXPECT_EQ(Tool().UpDown(2)->value(), 60);
    ClickListItem(Tool().PitchList(), 1);
    EXPECT_EQ(Tool().DimensionsCaption()->text(), " Dimensions (yards) ");
    EXPECT_EQ(Tool().Current().Length(), 20);
}

// A size between whole numbers is shown rounded; choosing the pitch, also
// after another whose up-downs were enabled, leaves its sizes as defined.
TEST_P(PitchTest, SizesShownRoundedStayAsDefinedUntilChanged)
{
    Tool().SetLibraryFile(
        WriteText(dir, "Pitches.txt",
                  "title = Frac\nunits = metres\nx = 50.3\ny = 30.2\nmax = (60, 45)\nmin = (45, 25)\n"
                  "title = Whole\nunits = metres\nx = 50\ny = 30\nmax = (60, 45)\nmin = (45, 25)\n"
                  "title = Long\nunits = metres\nx = 70\ny = 30\nmax = (60, 45)\nmin = (45, 25)\n"));
    Tool().LoadPitches();
    ASSERT_EQ(Tool().PitchList()->count(), 3);
    // A size defined beyond its limits is held to them, as shown.
    Choose(1);
    EXPECT_EQ(Tool().UpDown(1)->value(), 120);
    EXPECT_DOUBLE_EQ(Tool().Current().Length(), 120);
    for (const int row : {0, 2, 0}) {
        Choose(row);
        const bool frac = row == 0;
        EXPECT_EQ(Tool().UpDown(1)->value(), frac ? 101 : 100) << row;
        EXPECT_EQ(Tool().UpDown(2)->value(), 60) << row;
        EXPECT_DOUBLE_EQ(Tool().Current().Length(), frac ? 100.6 : 100) << row;
        EXPECT_DOUBLE_EQ(Tool().Current().Width(), frac ? 60.4 : 60) << row;
    }
    // An up-down moved sets its size.
    Tool().UpDown(1)->stepBy(1);
    EXPECT_DOUBLE_EQ(Tool().Current().Length(), 102);
    EXPECT_DOUBLE_EQ(Tool().Current().Width(), 60.4) << "the other size stays";
}

// "Pitches.txt" is a Windows-1252 text: its titles and captions are shown
// as such, and a title beyond ASCII still names its pitch.
TEST_P(PitchTest, TitlesAndCaptionsBeyondAsciiAreShownAndChosen)
{
    Tool().SetLibraryFile(WriteText(dir, "Pitches.txt",
                                    "Title = P\xE9"
                                    "tanque\nx = 7\ny = 2\nz = 1\nz-label = \"pi\xE8"
                                    "ce\"\n"
                                    "Title = Other\nx = 3\ny = 3\n"));
    Tool().LoadPitches();
    ASSERT_EQ(Tool().PitchList()->count(), 2);
    EXPECT_EQ(Tool().PitchList()->item(0)->text(), "Other") << "titles sorted without regard to case";
    Choose(1);
    EXPECT_EQ(Tool().PitchList()->currentItem()->text(), QString::fromUtf8("P\u00e9tanque"));
    EXPECT_EQ(Tool().Current().Length(), 14) << "the chosen title names its pitch";
    EXPECT_EQ(Tool().UpDown(1)->value(), 14);
    EXPECT_EQ(Tool().ExtraLabel()->text(), QString::fromUtf8("Pi\u00e8ce :"));
}

TEST_P(PitchTest, APlacedPitchIsOneGroupOnThreeLayersInOneUndoStep)
{
    const std::string before = SavedBytes();
    PlaceAt(100000, 200000);
    const std::vector<IKrtObject> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    const std::vector<IKrtObject> members = Members(groups[0]);
    ASSERT_EQ(members.size(), 3u);
    const struct {
        int32_t number;
        const char *name;
        int32_t type;
        std::vector<TPoint> points;
    } expected[] = {
        {70656,
         "Sport Pitches",
         otPolygon,
         {{95000, 197000}, {105000, 197000}, {105000, 203000}, {95000, 203000}}},
        {70657, "_Pitches 1", otPolyline, {{100000, 197000}, {100000, 203000}}},
        {70658, "_Pitches 2", otPolyline, {{95000, 200000}, {105000, 200000}}},
    };
    for (size_t i = 0; i < 3; ++i) {
        const IKrtObject layer = map->GetLayerByNumber(expected[i].number);
        ASSERT_TRUE(layer) << expected[i].name;
        EXPECT_EQ(layer.Layer().Name(), expected[i].name);
        EXPECT_FALSE(layer.Layer().Selectable());
        EXPECT_EQ(members[i].hLayer(), layer.hObject()) << expected[i].name;
        EXPECT_EQ(members[i].ObjectType(), expected[i].type) << expected[i].name;
        EXPECT_EQ(Vertices(members[i]), expected[i].points) << expected[i].name;
    }
    EXPECT_EQ(map->GetLayerByNumber(70658).Layer().LineStyle().Style(), 2);
    EXPECT_EQ(map->NextUndoCode, kSportPitchStep);
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), before)) << "one step takes the pitch and its layers away";

    // A right click, or another command chosen, ends the wait: the next
    // click places nothing.
    const std::string placed = SavedBytes();
    mgr->ToolClick(nullptr, kDrawPitchId);
    map->MouseEvent(100000, 200000, kMouseRightDown, 0);
    EXPECT_FALSE(Tool().Active());
    mgr->ToolClick(nullptr, kDrawPitchId);
    map->SetCommand(400);
    EXPECT_FALSE(Tool().Active());
    map->MouseEvent(300000, 200000, kMouseLeftDown, 0);
    EXPECT_TRUE(SameBytes(SavedBytes(), placed));

    // Deleting one of the layers deletes the others with it.
    PlaceAt(100000, 200000);
    ASSERT_TRUE(map->DeleteLayer(map->GetLayerByNumber(70657)));
    for (int32_t number : {70656, 70657, 70658})
        EXPECT_FALSE(map->GetLayerByNumber(number)) << number;
    EXPECT_TRUE(Groups().empty() || Members(Groups()[0]).empty());
}

// A pitch takes the document's own units: 50 m by 30 m half sizes are
// 5000 by 3000 map units in centimetres, 50 by 30 in metres and 50000 by
// 30000 in millimetres; the same pitch placed again in centimetres is as
// large as before.
TEST_P(PitchTest, APlacedPitchIsMeasuredInTheDocumentsUnits)
{
    const struct {
        int32_t unit;
        int32_t halfX, halfY;
    } cases[] = {{3, 5000, 3000}, {4, 50, 30}, {2, 50000, 30000}, {3, 5000, 3000}};
    for (const auto &c : cases) {
        map->Control().UnitsSet(1, c.unit);
        map->Control().UnitsSet(2, c.unit);
        const size_t before = Groups().size();
        PlaceAt(100000, 200000);
        const std::vector<IKrtObject> groups = Groups();
        ASSERT_EQ(groups.size(), before + 1) << c.unit;
        const std::vector<IKrtObject> members = Members(groups.back());
        ASSERT_EQ(members.size(), 3u) << c.unit;
        EXPECT_EQ(Vertices(members[0]), (std::vector<TPoint>{{100000 - c.halfX, 200000 - c.halfY},
                                                             {100000 + c.halfX, 200000 - c.halfY},
                                                             {100000 + c.halfX, 200000 + c.halfY},
                                                             {100000 - c.halfX, 200000 + c.halfY}}))
            << c.unit;
        EXPECT_EQ(Vertices(members[1]),
                  (std::vector<TPoint>{{100000, 200000 - c.halfY}, {100000, 200000 + c.halfY}}))
            << c.unit;
    }
}

// Another document made current while Draw Pitch waits ends the wait: a
// click there, and one back in the first document, places no pitch.
TEST_P(PitchTest, AnotherDocumentEndsTheWaitForThePlacingClick)
{
    QWidget otherTab;
    otherTab.resize(400, 300);
    TPMap other(&otherTab, ClassOf(GetParam()));
    other.Control().UnitsSet(1, kUnitCentimetre);
    other.Control().UnitsSet(2, kUnitCentimetre);
    other.SetModified(false);
    const std::string first = SavedBytes();
    mgr->ToolClick(nullptr, kDrawPitchId);
    ASSERT_TRUE(Tool().Active());
    ASSERT_EQ(map->Command, ToolIdToCommand(169)) << "the drawing command, for the cursor";
    mgr->SetMap(&other);
    EXPECT_FALSE(Tool().Active());
    EXPECT_EQ(map->Command, ToolIdToCommand(166)) << "the first document's Deselect back";
    other.MouseEvent(100000, 200000, kMouseLeftDown, 0);
    EXPECT_FALSE(other.GetLayerByNumber(70656)) << "a pitch placed in the other document";
    EXPECT_FALSE(other.IsModified());
    mgr->SetMap(map.get());
    map->MouseEvent(100000, 200000, kMouseLeftDown, 0);
    EXPECT_TRUE(Groups().empty());
    EXPECT_TRUE(SameBytes(SavedBytes(), first));
}

// The tab put away while Draw Pitch waits: the next click places nothing
// and is no line's first point; the Deselect command takes it.
TEST_P(PitchTest, AClickWithTheTabPutAwayEndsTheWait)
{
    const std::string before = SavedBytes();
    mgr->ToolClick(nullptr, kDrawPitchId);
    ASSERT_TRUE(Tool().Active());
    mgr->ActivateUITools(0);
    ASSERT_FALSE(Tool().Shown());
    map->MouseEvent(100000, 200000, kMouseLeftDown, 0);
    EXPECT_FALSE(Tool().Active());
    EXPECT_EQ(map->Command, ToolIdToCommand(166));
    mgr->ActivateUITools(kSportPitchToolId);
    map->MouseEvent(100000, 200000, kMouseLeftDown, 0);
    EXPECT_TRUE(Groups().empty());
    EXPECT_TRUE(SameBytes(SavedBytes(), before));
}

// Removing other objects (an undo, a deletion) tells the same event as a
// deleted layer; the pitches stay unless one of their own layers went.
TEST_P(PitchTest, PitchesStayWhenOtherObjectsAreRemoved)
{
    PlaceAt(100000, 200000);
    const std::string placed = SavedBytes();
    TPoly other(false);
    other.AddXY(0, 0);
    other.AddXY(5000, 5000);
    map->BeginUndoStep();
    const IKrtObject line = map->AddPolyGeometry(other, IKrtObject());
    map->EndUndoStep(28);
    ASSERT_TRUE(line);
    Undo();
    for (int32_t number : {70656, 70657, 70658})
        EXPECT_TRUE(map->GetLayerByNumber(number)) << number;
    ASSERT_EQ(Groups().size(), 1u);
    EXPECT_EQ(Members(Groups()[0]).size(), 3u);
    EXPECT_TRUE(SameBytes(SavedBytes(), placed));

    map->FireEvent(meObjectsRemoved);
    EXPECT_TRUE(SameBytes(SavedBytes(), placed)) << "an event naming no deleted layer of the tool";
}

// The layer list removes layers with map event 6 held, inside its own
// undo step, and tells the event once afterwards: a pitch layer removed so
// takes the other two with it in the same step, and one Undo brings all
// three back.
TEST_P(PitchTest, ALayerRemovedInTheLayerListTakesTheOthersInItsStep)
{
    PlaceAt(100000, 200000);
    const std::string placed = SavedBytes();
    {
        const THeldEvent held(*map, meObjectsRemoved, true);
        const TUndoStep step(*map, 102);
        ASSERT_TRUE(map->DeleteObject(map->GetLayerByNumber(70657)));
    }
    for (int32_t number : {70656, 70657, 70658})
        EXPECT_FALSE(map->GetLayerByNumber(number)) << number;
    EXPECT_EQ(map->NextUndoCode, 102);
    Undo();
    for (int32_t number : {70656, 70657, 70658})
        EXPECT_TRUE(map->GetLayerByNumber(number)) << number;
    EXPECT_TRUE(SameBytes(SavedBytes(), placed)) << "one Undo gives the pitch back whole";
}

TEST_P(PitchTest, ExportedPitchesAreReadByGdalInLatitudeAndLongitude)
{
    map->SetGridSystem(30);
    EXPECT_FALSE(mgr->GetState(kExportPitchId)) << "nothing selected";
    PlaceAt(50000000, 580000000);
    PlaceAt(50020000, 580010000);
    for (const IKrtObject &group : Groups())
        Select(group);
    ASSERT_TRUE(mgr->GetState(kExportPitchId));
    const std::string file = dir.path().toStdString() + "/pitches.shp";
    ASSERT_TRUE(Tool().ExportTo(file));
    const std::string info = RunTool({"ogrinfo", "-al", "-q", file});
    EXPECT_EQ(info.find("failed"), std::string::npos) << info;
    const QString text = QString::fromStdString(info);
    EXPECT_EQ(text.count("LINESTRING ("), 4) << info;
    std::vector<int> serials;
    const QRegularExpression serial("Serial \\(Integer\\) = (\\d+)");
    for (auto m = serial.globalMatch(text); m.hasNext();)
        serials.push_back(m.next().captured(1).toInt());
    EXPECT_EQ(serials, (std::vector<int>{1, 2, 3, 4}));
    // The first line's first vertex, (500000 m, 5799970 m), where cs2cs
    // puts it.
    std::istringstream out(
        Cs2cs({"-f", "%.9f", "+proj=utm", "+zone=30", "+datum=WGS84", "+to", "+proj=longlat", "+datum=WGS84"},
              "500000 5799970\n"));
    double lon = 0, lat = 0;
    out >> lon >> lat;
    const QRegularExpression first("LINESTRING \\(([-0-9.]+) ([-0-9.]+)");
    const QRegularExpressionMatch m = first.match(text);
    ASSERT_TRUE(m.hasMatch()) << info;
    EXPECT_NEAR(m.captured(1).toDouble(), lon, 1e-7);
    EXPECT_NEAR(m.captured(2).toDouble(), lat, 1e-7);

    // Something else selected: no pitch, nothing to export.
    DeselectAll();
    Select(Square(1000, 1000, false));
    EXPECT_FALSE(mgr->GetState(kExportPitchId));
}

// Without a definitions file the tab opens with an empty list and nothing
// to size, and says nothing about it: no pitch's variables are looked up.
TEST_P(PitchTest, AMissingLibraryLeavesTheTabEmptyAndSilent)
{
    MessageRecorder messages;
    Tool().SetLibraryFile(dir.path().toStdString() + "/absent/Pitches.txt");
    Tool().LoadPitches();
    EXPECT_EQ(Tool().PitchList()->count(), 0);
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FALSE(Tool().UpDown(k)->isEnabled()) << k;
        EXPECT_EQ(Tool().UpDown(k)->value(), 0) << k;
    }
}

TEST_P(PitchTest, DamagedDefinitionsAreToldAndTheDocumentIsLeftAlone)
{
    const struct {
        std::string bytes;
        const char *message;
        bool placeable;
    } cases[] = {
        {std::string("Title = Bin\nx = 5") + std::string(1, '\0') + "\x01\x02", "binary data", false},
        {"", "holds no pitch", false},
        {"x = 5\ny = 3\n", "holds no pitch", false},
        {"Title = Open\nx = 5\ny = 5\np = point(1, 2\nq = point(3, 4)\nl = line(p, q\n",
         "Line 4: \")\" missing.", true},
        {"Title = Long\n" + std::string(100000, 'a') + "\nx = 5\ny = 5\n", "Line 2 is longer than", true},
        {"Title = Cycle\nx = y*2\ny = x+1\n", "is defined through itself.", true},
        {"Title = Big\nx = 99999999\ny = 5\n", "\"x\" is too large for map units.", false},
        {"Title = Huge\nx = 5\ny = 5\nz = 1" + std::string(400, '0') + "\n", "is not a number.", true},
    };
    const std::string before = SavedBytes();
    for (const auto &c : cases) {
        MessageRecorder messages;
        Tool().SetLibraryFile(WriteText(dir, "Damaged.txt", c.bytes));
        Tool().LoadPitches();
        mgr->ToolClick(nullptr, kDrawPitchId);
        if (Tool().Active())
            map->MouseEvent(100000, 100000, kMouseLeftDown, 0);
        ASSERT_FALSE(messages.texts.empty()) << c.message;
        std::string all;
        for (const std::string &t : messages.texts)
            all += t + "|";
        EXPECT_NE(all.find(c.message), std::string::npos) << all;
        if (!c.placeable) {
            EXPECT_TRUE(SameBytes(SavedBytes(), before)) << c.message;
        } else {
            EXPECT_EQ(Groups().size(), 1u) << c.message;
            Undo();
            EXPECT_TRUE(SameBytes(SavedBytes(), before)) << c.message;
        }
    }
}

TEST_P(PitchTest, FilesAreNamedInTheirLettersWhenTheyFail)
{
    // The file system spells the folder in UTF-8; the message box reads
    // Windows-1252, where the letter is one byte.
    const AccentedFolder folder = MakeAccentedFolder(dir);
    map->SetGridSystem(30);
    PlaceAt(50000000, 580000000);
    for (const IKrtObject &group : Groups())
        Select(group);
    const std::string before = SavedBytes();
    {
        MessageRecorder messages;
        EXPECT_FALSE(Tool().ExportTo(folder.native + "/missing/pitches.shp"));
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0],
                  "The shapefile " + folder.shown +
                      "/missing/pitches.shp could not be written.\r\rNothing has been exported to it.");
        EXPECT_TRUE(SameBytes(SavedBytes(), before));
    }
    MessageRecorder messages;
    Tool().SetLibraryFile(WriteText(dir, "P\xC3\xA9tanque/Empty.txt", ""));
    Tool().LoadPitches();
    // The file's fault comes first; the pitch left without definitions may
    // tell its own after it.
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_EQ(messages.texts[0], "Error in <TPitch> module.\r\r" + folder.shown +
                                     "/Empty.txt holds no pitch: no line gives a title (Title = name).");
}

INSTANTIATE_TEST_SUITE_P(Controls, PitchTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
