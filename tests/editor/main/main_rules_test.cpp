// The main window's rules that need no window: command line, settings
// upgrade, status texts, unit codes, enable rules, tab order and keypad.
#include "editor/main/main_rules.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// The name becomes the last part of the test's name through the lambda of the instantiation, so it
// must be unique and hold only letters, digits and underscores, as GoogleTest requires.
struct ParmsCase {
    const char *name;
    std::vector<std::string> arguments;
    std::string file;
    std::string identifier;
};

class StartupParmsTest : public ::testing::TestWithParam<ParmsCase> {};

TEST_P(StartupParmsTest, NamesTheDocumentAndTheIdentifier)
{
    const ParmsCase &c = GetParam();
    const TStartupParms parms = ParseStartupParms(c.arguments);
    EXPECT_EQ(parms.FileName, c.file);
    EXPECT_EQ(parms.Identifier, c.identifier);
    // HasFile has no column of its own in the cases: it must follow from the file name being
    // non-empty.
    EXPECT_EQ(parms.HasFile(), !c.file.empty());
}

TEST(StartupArgument, IdentifiersInWindows1252PathsInTheFileSystemsBytes)
{
    // The acute e is two bytes in UTF-8 but the single byte E9 in Windows-1252.
    EXPECT_EQ(StartupArgument(QString::fromUtf8("id=Caf\u00e9")), "id=Caf\xE9");
    // An en dash is 96 in Windows-1252. The hex escape ends before the x, which is no hex digit; a
    // letter from a to f there would be read as part of it.
    EXPECT_EQ(StartupArgument(QString::fromUtf8("ID=\u2013x")), "ID=\x96x");
    // Without the "id=" prefix the argument is a path, and its accented letter keeps both UTF-8
    // bytes, so that the file can still be found by its name.
    EXPECT_EQ(StartupArgument(QString::fromUtf8("/maps/Caf\u00e9.mpd")), "/maps/Caf\u00e9.mpd");
    EXPECT_EQ(StartupArgument(QStringLiteral("/maps/plain.mpd")), "/maps/plain.mpd");
}

const std::string k99(99, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupParmsTest,
    ::testing::Values(ParmsCase{"none", {}, "", ""},
                      ParmsCase{"twoDocumentsLastWins", {"/a/one.mpd", "/b/two.MPD"}, "/b/two.MPD", ""},
                      ParmsCase{"mpdEarlierInNameNotTaken", {"/a/x.mpd.mpd"}, "", ""},
                      ParmsCase{"mpdInFolderNotTaken", {"/a.mpd/map.txt"}, "", ""},
                      ParmsCase{
                          "earlierKeptWhenLaterHasTwo", {"/a/one.mpd", "/b/old.mpd.mpd"}, "/a/one.mpd", ""},
                      ParmsCase{"upperCaseId", {"ID=Plot 7"}, "", "Plot 7"},
                      ParmsCase{"idAndDocument", {"id=A1", "/m/map.mpd", "-x"}, "/m/map.mpd", "A1"},
                      ParmsCase{"identifierOf99Characters", {"id=" + k99 + "yz"}, "", k99},
                      ParmsCase{"idInsideIgnored", {"xid=5"}, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StoredVersionNumberTest, ReadsTheNumberAfterVersion)
{
    // The digits read as major times 100 plus minor, so 5.45 gives 545 and a bare 12 gives 1200.
    // Text without a number gives 0, which ranks it below every real version.
    const std::pair<std::string, int> cases[] = {
        {"Version 5.45", 545}, {"Version 5.46", 546}, {"Version 5.61", 561},
        {"Version 0.00", 0},   {"Version x.yz", 0},   {"", 0},
        {"Version", 0},        {"Version 12", 1200},
    };
    for (const auto &[text, number] : cases)
        EXPECT_EQ(StoredVersionNumber(text), number) << text;
    // With whole numbers, these two checks together pin the limit at exactly 546.
    EXPECT_LT(StoredVersionNumber("Version 5.45"), kFirstKeptToolbarsVersion);
    EXPECT_GE(StoredVersionNumber("Version 5.46"), kFirstKeptToolbarsVersion);
}

TEST(DistanceBearingTextTest, DistanceInMetresAndBearingFromNorth)
{
    struct Case {
        int32_t x, y;
        std::string text;
    };
    // Offsets are in centimetres, y grows northwards and the bearing runs clockwise from the
    // second point to the first. For 300, 300 the distance is the root of 180000, about 424 cm,
    // shown as 4.2 m. Equal points give no text, nor does a distance from 1000000 cm up; 999999 is
    // still shown, rounded to 10000.0 m.
    const Case cases[] = {
        {300, 0, "3.0 m : 90\xB0"},
        {0, 300, "3.0 m : 0\xB0"},
        {-300, 0, "3.0 m : 270\xB0"},
        {0, -300, "3.0 m : 180\xB0"},
        {300, 300, "4.2 m : 45\xB0"},
        {0, 0, ""},
        {1000000, 0, ""},
        {999999, 0, "10000.0 m : 90\xB0"},
        {0, 2000000, ""},
    };
    // The base point lies off the origin, so a result computed from the coordinates instead of
    // their differences would fail.
    for (const Case &c : cases)
        EXPECT_EQ(DistanceBearingText(1000 + c.x, -50 + c.y, 1000, -50), c.text) << c.x << "," << c.y;
}

TEST(DistanceBearingTextTest, PointsAtTheEndsOfTheRangeDoNotOverflow)
{
    // The difference is 4294967295, too large for 32 bits. Wrapped round it would be -1, and a
    // short westward distance would appear instead of the empty text.
    EXPECT_EQ(DistanceBearingText(INT32_MAX, 0, INT32_MIN, 0), "");
    EXPECT_EQ(DistanceBearingText(INT32_MIN + 100, INT32_MAX, INT32_MIN, INT32_MAX), "1.0 m : 90\xB0");
}

TEST(FormatFixedPrecisionTest, ExponentOnlyPastThePrecision)
{
    // The precision limits the digits before the point: 12345.678 has five and stays fixed, while
    // 123456 has six and turns to an exponent with five significant digits.
    EXPECT_EQ(FormatFixedPrecision(12345.678, 5, 1), "12345.7");
    EXPECT_EQ(FormatFixedPrecision(123456.0, 5, 1), "1.2346E+05");
    EXPECT_EQ(FormatFixedPrecision(-0.25, 10, 2), "-0.25");
    EXPECT_EQ(PointerGridText("", 123456, -789), " 1234.56 : -7.89");
}

TEST(UnitCodeTest, ToolIdsGiveTheControlsCodes)
{
    const std::pair<uint8_t, int32_t> cases[] = {{38, 12}, {39, 13}, {40, 4},  {41, 5},  {42, 15}, {43, 24},
                                                 {44, 25}, {45, 19}, {46, 30}, {47, 29}, {48, 20}};
    for (const auto &[id, code] : cases) {
        // This must stop the test on failure, because the next line dereferences the optional.
        ASSERT_TRUE(UnitCodeOfTool(id).has_value()) << int(id);
        EXPECT_EQ(*UnitCodeOfTool(id), code) << int(id);
        // Ids 38 to 42 are the length units; 43 to 48 are not.
        EXPECT_EQ(IsLengthUnitTool(id), id <= 42);
    }
    EXPECT_FALSE(UnitCodeOfTool(37).has_value());
    EXPECT_FALSE(UnitCodeOfTool(49).has_value());
    // The length code sits in the low byte and the area code in the next one, here 12 + 6144 =
    // 6156.
    EXPECT_EQ(StoredUnits(12, 24), 12 + 24 * 256);
    EXPECT_EQ(kDefaultUnits % 256, 4);  // metres
    EXPECT_EQ(kDefaultUnits / 256, 29); // hectares
}

TEST(CleanerAfterImportTest, OnlyAfterObjectsCameAndNeverInOfficeOrDebugMode)
{
    // Only the first row opens the cleaner. Each of the next four changes one input of it, so
    // every condition is shown to block on its own.
    const struct {
        bool imported, asks, office, debug, opens;
    } cases[] = {
        {true, true, false, false, true},   {false, true, false, false, false},
        {true, false, false, false, false}, {true, true, true, false, false},
        {true, true, false, true, false},   {true, true, true, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanerFollowsImport(c.imported, c.asks, c.office, c.debug), c.opens)
            << c.imported << c.asks << c.office << c.debug;
}

// The codes that come back from an import by format key without a message
// get a reason; those already told (or done) get none.
TEST(ImportRefusalReasonTest, OnlyUntoldCodesGetAReason)
{
    // The format's name appears only in the text for code 4, and code 5 shows its number instead.
    const std::pair<int32_t, const char *> cases[] = {
        {0, ""},
        {6, ""},
        {-1, ""},
        {2, "no import format was named"},
        {3, "no file was named"},
        {4, "the converter for the format \"MIFF\" is not installed"},
        {5, "the import failed (code 5)"},
    };
    for (const auto &[code, reason] : cases)
        EXPECT_EQ(ImportRefusalReason(code, "MIFF"), reason) << code;
}

TEST(EnableRuleTest, TheMainWindowsTable)
{
    // Neighbouring ids can differ: 158 and 160 need a map, 159 goes by the layer states and 161
    // asks the tools.
    const std::pair<uint8_t, TEnableRule> cases[] = {
        {0, TEnableRule::Never},        {2, TEnableRule::Always},         {147, TEnableRule::Always},
        {12, TEnableRule::MapWritable}, {13, TEnableRule::MapExists},     {15, TEnableRule::MapExists},
        {28, TEnableRule::MapExists},   {29, TEnableRule::AskTools},      {34, TEnableRule::AskTools},
        {48, TEnableRule::MapExists},   {61, TEnableRule::UserManual},    {159, TEnableRule::LayerStates},
        {158, TEnableRule::MapExists},  {160, TEnableRule::MapExists},    {161, TEnableRule::AskTools},
        {202, TEnableRule::MapExists},  {216, TEnableRule::MapExists},    {178, TEnableRule::AskTools},
        {255, TEnableRule::AskTools},   {63, TEnableRule::UpdateChecker},
    };
    // The cast prints the id as a number; a uint8_t would be streamed as a character.
    for (const auto &[id, rule] : cases)
        EXPECT_EQ(EnableRuleOf(id), rule) << int(id);
}

TEST(ReorderToolTabsTest, MostRecentFirstAndHiddenFromMaxTabs)
{
    // Four tabs opened one after the other with "MaxTabs" 4 and none fixed.
    std::vector<int> orders;
    std::vector<bool> visible;
    for (int i = 0; i < 4; ++i) {
        // The second argument of ReorderToolTabs is an order value, not an index, so the new tab
        // is found by the same kNewTabOrder it is given here. It becomes 1 and the others move up:
        // {1}, {2, 1}, {3, 2, 1}, {4, 3, 2, 1}.
        orders.push_back(kNewTabOrder);
        const TTabOrderResult r = ReorderToolTabs(orders, kNewTabOrder, 4);
        ASSERT_TRUE(r.Active.has_value());
        EXPECT_EQ(*r.Active, orders.size() - 1);
        visible = r.Visible;
    }
    EXPECT_EQ(orders, (std::vector<int>{4, 3, 2, 1}));
    // An order equal to the maximum is already hidden, so a maximum of 4 shows three tabs.
    EXPECT_EQ(visible, (std::vector<bool>{false, true, true, true}));

    // The hidden one shown again hides the next least recent.
    const TTabOrderResult again = ReorderToolTabs(orders, 4, 4);
    EXPECT_EQ(again.Active, std::optional<size_t>(0));
    // The first tab goes from 4 to 1 and the rest move up by one, which puts the second tab at 4
    // and hides it.
    EXPECT_EQ(orders, (std::vector<int>{1, 4, 3, 2}));
    EXPECT_EQ(again.Visible, (std::vector<bool>{true, false, true, true}));
}

TEST(ReorderToolTabsTest, FixedTabsStayFirst)
{
    // Order 0 marks a fixed tab, which keeps its 0. With one of them, the activated tab gets 2
    // instead of 1; the former 2 becomes 3, and 4, above the activated order, stays.
    std::vector<int> orders = {0, 2, 3, 4};
    const TTabOrderResult r = ReorderToolTabs(orders, 3, 4);
    EXPECT_EQ(r.Active, std::optional<size_t>(2));
    EXPECT_EQ(orders, (std::vector<int>{0, 3, 2, 4}));
    EXPECT_EQ(r.Visible, (std::vector<bool>{true, true, true, false}));

    // No tab has order 7, so none becomes active, yet the order 2 below it still moves up to 3.
    std::vector<int> unchanged = {0, 2};
    EXPECT_FALSE(ReorderToolTabs(unchanged, 7, 4).Active.has_value());
    EXPECT_EQ(unchanged, (std::vector<int>{0, 3}));
}

TEST(KeypadTest, DigitsBecomeArrows)
{
    // These are Windows virtual key codes: keypad 2, 4, 6 and 8 give down, left, right and up.
    const std::pair<int, int> cases[] = {{98, 40}, {100, 37}, {102, 39}, {104, 38}};
    for (const auto &[keypad, arrow] : cases)
        EXPECT_EQ(KeypadArrowKey(keypad), std::optional<int>(arrow));
    EXPECT_FALSE(KeypadArrowKey(VK_NUMPAD5_KEY).has_value());
    // Code 50 is the digit 2 of the main row, which must go on typing a digit.
    EXPECT_FALSE(KeypadArrowKey(50).has_value());
}

} // namespace
