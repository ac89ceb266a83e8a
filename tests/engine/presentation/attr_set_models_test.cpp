// The logic of the attribute-set dialogs and of the ranges page, driven
// without their widgets.
#include "engine/presentation/attr_set_models.h"
#include "engine/presentation/pres_records.h"
#include "tests/engine/presentation/attr_dir_fixture.h"
#include "tests/engine/presentation/presentation_window_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

RangeSet setOf(const char *name, std::vector<std::pair<double, double>> bounds, uint16_t isDefault = 0)
{
    RangeSet s;
    s.record.type = PRES_RANGES;
    s.record.columnWord = isDefault;
    std::strncpy(s.record.name, name, sizeof s.record.name - 1);
    s.header.decimals = 1;
    for (auto [lo, hi] : bounds) {
        RangeInterval iv{};
        iv.lower = lo;
        iv.upper = hi;
        iv.colour = COLORREF(s.intervals.size() * 0x404040);
        iv.hatch = kHatchSolid;
        s.intervals.push_back(iv);
    }
    if (!s.intervals.empty()) {
        s.header.from = s.intervals.front().lower;
        s.header.to = s.intervals.back().upper;
    }
    s.header.count = uint16_t(s.intervals.size());
    return s;
}

TEST(AttrSetModel, OpensWithTheSetsFields)
{
    AttrSetModel m(0, 0, setOf("", {{0, 1.5}, {1.5, 3}}), 1);
    EXPECT_EQ(m.name, "?");
    EXPECT_EQ(m.countText, "2");
    EXPECT_EQ(m.fromText, "0.0");
    EXPECT_EQ(m.toText, "3.0");
    EXPECT_TRUE(m.suggestIntervalsEnabled());
    EXPECT_TRUE(m.suggestColoursEnabled());
    EXPECT_FALSE(m.intervalCommandsEnabled());
    EXPECT_EQ(m.itemText(1), "1.5 - 3.0;");
    // A legend follows the bounds' semicolon directly.
    RangeSet legended = setOf("l", {{0, 1.5}});
    std::strcpy(legended.intervals[0].legend, "Low");
    EXPECT_EQ(AttrSetModel(0, 0, legended, 1).itemText(0), "0.0 - 1.5;Low");
    AttrSetModel empty(0, 0, setOf("e", {}), 1);
    EXPECT_FALSE(empty.suggestIntervalsEnabled());
    empty.countText = "3";
    empty.fieldsChanged();
    EXPECT_TRUE(empty.suggestIntervalsEnabled());
    empty.countText = "0";
    empty.fieldsChanged();
    EXPECT_FALSE(empty.suggestIntervalsEnabled());
}

TEST(AttrSetModel, SuggestIntervalsFromTheFields)
{
    AttrSetModel m(0, 0, setOf("s", {}), 9);
    m.countText = "4";
    m.fromText = "100";
    m.toText = "0";
    ASSERT_TRUE(m.suggestIntervals().empty());
    ASSERT_EQ(m.set().intervals.size(), 4u);
    EXPECT_EQ(m.itemText(0), "75.0 - 100.0;");
    EXPECT_EQ(m.itemText(3), "0.0 - 25.0;");

    struct Bad {
        const char *count, *from, *to;
    };
    for (const Bad &b :
         {Bad{"0", "0", "1"}, Bad{"65536", "0", "1"}, Bad{"x", "0", "1"}, Bad{"2", "a", "1"}}) {
        SCOPED_TRACE(b.count);
        m.countText = b.count;
        m.fromText = b.from;
        m.toText = b.to;
        EXPECT_FALSE(m.suggestIntervals().empty());
        EXPECT_EQ(m.set().intervals.size(), 4u);
        EXPECT_EQ(m.set().intervals[0].lower, 75);
    }

    // Quantiles without data change nothing.
    m.division = RangeDivision::Quantiles;
    m.countText = "2";
    EXPECT_FALSE(m.suggestIntervals().empty());
    EXPECT_EQ(m.set().intervals.size(), 4u);
}

// A set reaching to the largest doubles shows its from and to in some 300
// digits; left as shown they stay the set's values, where reading their
// first 31 digits gave 1e30. A bound typed over them is read as typed.
TEST(AttrSetModel, SuggestKeepsBoundsLeftAsShownBeyondTypedLength)
{
    AttrSetModel m(0, 0, setOf("s", {{-1e308, 0}, {0, 1e308}}), 9);
    ASSERT_GT(m.fromText.size(), kRangeNumberChars);
    m.countText = "2";
    ASSERT_TRUE(m.suggestIntervals().empty());
    ASSERT_EQ(m.set().intervals.size(), 2u);
    EXPECT_EQ(m.set().header.from, -1e308);
    EXPECT_EQ(m.set().header.to, 1e308);
    EXPECT_EQ(m.set().intervals[0].lower, -1e308);
    EXPECT_EQ(m.set().intervals[0].upper, 0);
    EXPECT_EQ(m.set().intervals[1].upper, 1e308);

    m.toText = "10";
    ASSERT_TRUE(m.suggestIntervals().empty());
    EXPECT_EQ(m.set().header.from, -1e308);
    EXPECT_EQ(m.set().header.to, 10);
}

TEST(AttrSetModel, DecimalsFollowTheTypedBounds)
{
    AttrSetModel m(0, 0, setOf("s", {{0, 1}}), 1);
    m.fromText = "0.125";
    EXPECT_TRUE(m.fieldsChanged());
    EXPECT_EQ(m.decimals(), 3);
    EXPECT_EQ(m.itemText(0), "0.000 - 1.000;");
    EXPECT_FALSE(m.fieldsChanged());
}

TEST(AttrSetModel, SingleIntervalCommands)
{
    AttrSetModel m(0, 0, setOf("s", {}), 5);
    m.fromText = "2";
    m.insert();
    ASSERT_EQ(m.set().intervals.size(), 1u);
    EXPECT_EQ(m.set().intervals[0].lower, m.set().header.from);
    EXPECT_EQ(m.countText, "1");

    m = AttrSetModel(0, 0, setOf("s", {{0, 1}, {1, 2}, {2, 3}}), 5);
    m.setColour(0x111111); // no current interval: nothing
    EXPECT_NE(m.set().intervals[0].colour, 0x111111u);
    m.setCurrent(0);
    m.setSelected({0, 2, 7});
    m.setColour(0x111111);
    m.setHatch(4);
    m.setHatch(9); // not a hatch
    EXPECT_EQ(m.set().intervals[0].colour, 0x111111u);
    EXPECT_EQ(m.set().intervals[2].colour, 0x111111u);
    EXPECT_NE(m.set().intervals[1].colour, 0x111111u);
    EXPECT_EQ(m.set().intervals[2].hatch, 4);
    EXPECT_FALSE(m.suggestColoursEnabled());

    RangeInterval edited = m.set().intervals[0];
    edited.lower = -5;
    ASSERT_TRUE(m.replaceCurrent(edited));
    EXPECT_EQ(m.fromText, "-5.0");
    EXPECT_EQ(m.toText, "3.0");

    ASSERT_TRUE(m.remove());
    EXPECT_EQ(m.countText, "2");
    ASSERT_TRUE(m.remove());
    ASSERT_TRUE(m.remove());
    EXPECT_FALSE(m.intervalCommandsEnabled());
    EXPECT_FALSE(m.remove());
}

TEST(AttrSetModel, OkTakesNameAndDivision)
{
    RangeSet s = setOf("s", {{0, 1}});
    s.header.flags = RANGE_SELF_ADJUST | RANGE_QUANTILES | 0x100;
    AttrSetModel m(0, 0, s, 1);
    EXPECT_EQ(m.division, RangeDivision::Quantiles);
    m.name = std::string(200, 'n');
    m.division = RangeDivision::Logarithmic;
    const RangeSet out = m.ok();
    EXPECT_EQ(out.header.flags, RANGE_SELF_ADJUST | RANGE_LOGARITHMIC);
    EXPECT_EQ(std::strlen(out.record.name), 127u);
}

TEST(IntervalModel, EditsBoundsAndLegend)
{
    RangeInterval iv{};
    iv.lower = 1;
    iv.upper = 2;
    iv.colour = 7;
    IntervalModel m(iv, 2);
    EXPECT_EQ(m.lowerText, "1.00");
    m.lowerText = "1.5";
    m.legend = std::string(50, 'x');
    RangeInterval out{};
    ASSERT_TRUE(m.ok(&out).empty());
    EXPECT_EQ(out.lower, 1.5);
    EXPECT_EQ(out.colour, 7u);
    EXPECT_EQ(std::strlen(out.legend), 35u);
    m.upperText = "many";
    out.lower = 99;
    EXPECT_FALSE(m.ok(&out).empty());
    EXPECT_EQ(out.lower, 99);
}

// OK on bounds as they were shown keeps them exact: the fields show them
// rounded to the set's decimals, and a quantile's mean (2.5 under no
// decimals, 1/3 under two) would otherwise move.
TEST(IntervalModel, UntouchedBoundsStayExact)
{
    struct Case {
        double lower, upper;
        int decimals;
        const char *typedUpper; // nullptr: left as shown
        double expectedUpper;
    };
    const Case cases[] = {
        {2.5, 3.75, 0, nullptr, 3.75},
        {1.0 / 3, 2.0 / 3, 2, nullptr, 2.0 / 3},
        {1.0 / 3, 2.0 / 3, 2, "0.70", 0.70},
        {0.125, 7.5, 1, "7", 7.0},
    };
    for (const Case &c : cases) {
        RangeInterval iv{};
        iv.lower = c.lower;
        iv.upper = c.upper;
        IntervalModel m(iv, c.decimals);
        if (c.typedUpper)
            m.upperText = c.typedUpper;
        RangeInterval out{};
        ASSERT_TRUE(m.ok(&out).empty());
        EXPECT_EQ(out.lower, c.lower) << c.decimals;
        EXPECT_EQ(out.upper, c.expectedUpper) << c.decimals;
    }
}

class RangesPageModelTest : public AttachedPresentationWindowTest {
protected:
    void SetUp() override
    {
        AttachedPresentationWindowTest::SetUp();
        ASSERT_TRUE(attr.ok());
        path = attr.path;
        pres = CreatePresDescr(rec.kernel, PRES_RANGES, "population");
    }
    std::vector<unsigned char> fileBytes() const
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    TempAttributeDir attr;
    std::string path;
    OBJHANDLE pres = 0;
};

TEST_F(RangesPageModelTest, ListsNewEditRemoveAndFinish)
{
    RangesPageModel m(window, pres);
    EXPECT_TRUE(m.loadMessage().empty());
    ASSERT_EQ(m.listTexts(), std::vector<std::string>{"*  gray64"});
    EXPECT_EQ(m.selection(), 0);
    EXPECT_TRUE(m.selfAdjusting());
    const std::vector<std::string> info = m.infoLines();
    ASSERT_EQ(info.size(), 4u);
    EXPECT_EQ(info[0], " Minimum : 0.00  ");
    EXPECT_EQ(info[2], " No. of intervals: 64 ");
    EXPECT_EQ(info[3], "Type : Linear");

    EXPECT_FALSE(m.addNew([](RangeSet &, uint32_t) { return false; }));
    ASSERT_TRUE(m.addNew([](RangeSet &s, uint32_t) {
        std::strcpy(s.record.name, "mine");
        s.intervals.resize(2);
        return true;
    }));
    EXPECT_EQ(m.listTexts()[1], "   mine");
    m.makeDefault();
    EXPECT_EQ(m.listTexts(), (std::vector<std::string>{"   gray64", "*  mine"}));
    m.select(0);
    m.removeSelected(); // not the default
    EXPECT_EQ(m.listTexts(), std::vector<std::string>{"*  mine"});
    m.presentationName = "renamed";
    ASSERT_TRUE(m.finish().empty());

    // The file holds the sets; the presentation its name.
    RangesPageModel again(window, pres);
    EXPECT_EQ(again.listTexts(), std::vector<std::string>{"*  mine"});
    EXPECT_EQ(again.presentationName, "renamed");
    const OBJHANDLE list = again.takeList();
    EXPECT_EQ(P_Count(rec.kernel, list), 1);
    AttrSetsFree(rec.kernel, list);
}

TEST_F(RangesPageModelTest, AFaultyFileIsReportedAndKept)
{
    {
        std::ofstream out(path, std::ios::binary);
        out << "not a set file at all";
    }
    const std::vector<unsigned char> before = fileBytes();
    RangesPageModel m(window, pres);
    EXPECT_FALSE(m.loadMessage().empty());
    EXPECT_NE(m.loadMessage().text.find(path), std::string::npos);
    EXPECT_EQ(m.count(), 1); // the built-in set stands in
    const ModelMessage finished = m.finish();
    EXPECT_FALSE(finished.empty());
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(RangesPageModelTest, AReadOnlyFileIsReportedAndThePageStillFinishes)
{
    RangesPageModel first(window, pres);
    ASSERT_TRUE(first.finish().empty());
    const std::vector<unsigned char> before = fileBytes();
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    RangesPageModel m(window, pres);
    m.presentationName = "still named";
    m.setSelfAdjusting(false);
    const ModelMessage finished = m.finish();
    EXPECT_NE(finished.text.find("read-only"), std::string::npos);
    EXPECT_EQ(fileBytes(), before);
    char name[130];
    P_GetName(rec.kernel, pres, name, sizeof name);
    EXPECT_STREQ(name, "still named");
    ::chmod(path.c_str(), 0644);
}

} // namespace
