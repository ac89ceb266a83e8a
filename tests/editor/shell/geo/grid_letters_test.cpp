// National Grid letters, references and tile names; grid names, zones and
// the choice of a grid for a position.
#include "editor/shell/geo/geo_lib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks the static functions of TGeoLib that turn grid positions into National Grid texts and
// back, name grids by id, work out UTM zones and pick a grid for a position. Eastings and
// northings are whole centimetres, so a 100 km square is 10000000 wide. The lettering tests start
// from known points, then sweep the letter pairs and the grid itself, feeding what SquareLetters,
// TileName and GridReference write into SquareOrigin and ParseTileName. The tests share no state
// and can run in any order.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(GridLetters, LettersReferencesAndTilesOfKnownPoints)
{
    struct Case {
        int64_t x, y;
        const char *letters, *reference, *tile;
    };
    // Digits are cut off, never rounded. In the first row 53012345 lies 3012345 cm into its
    // square: the reference divides by 10000 (100 m) for 301, the tile by 100000 (1 km) for 30.
    // The rows with 9999 and 10000 sit on either side of the first 100 m step.
    const Case cases[] = {
        {53012345, 18098765, "TQ", "TQ301809", "TQ3080"},
        {0, 0, "SV", "SV000000", "SV0000"},
        {9999, 9999, "SV", "SV000000", "SV0000"},
        {10000, 10000, "SV", "SV001001", "SV0000"},
        {49999999, 49999999, "SE", "SE999999", "SE9999"},
        {0, 50000000, "NV", "NV000000", "NV0000"},        // 500 km north: N, row 0
        {32512345, 67401234, "NT", "NT251740", "NT2574"}, // Edinburgh
        {65130700, 31325568, "TG", "TG513132", "TG5113"},
        {46000000, 114500000, "HU", "HU600450", "HU6045"}, // Shetland
        {50000000, 99999999, "OA", "OA000999", "OA0099"},
        {69999999, 0, "TW", "TW999000", "TW9900"},
        {0, 129999999, "HL", "HL000999", "HL0099"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TGeoLib::SquareLetters(c.x, c.y), c.letters) << c.x << " " << c.y;
        EXPECT_EQ(TGeoLib::GridReference(c.x, c.y), c.reference) << c.x << " " << c.y;
        EXPECT_EQ(TGeoLib::TileName(c.x, c.y), c.tile) << c.x << " " << c.y;
    }
}

TEST(GridLetters, OutsideTheLetteredSquaresTheTextsAreEmpty)
{
    // The upper limits are exclusive: x stops before 70000000 and y before 130000000. From y =
    // 100000000 upwards, x must also stay below 50000000.
    const std::pair<int64_t, int64_t> outside[] = {
        {-1, 0},
        {0, -1},
        {70000000, 0},
        {0, 130000000},
        {-5000000000LL, 10},
        {50000000, 100000000}, // east of the H squares: no "I" square
        {69999999, 129999999},
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
    };
    for (auto [x, y] : outside) {
        EXPECT_EQ(TGeoLib::SquareLetters(x, y), "") << x << " " << y;
        EXPECT_EQ(TGeoLib::GridReference(x, y), "") << x << " " << y;
        EXPECT_EQ(TGeoLib::TileName(x, y), "") << x << " " << y;
    }
}

TEST(GridLetters, EveryValidSquareLeadsBackToItsOrigin)
{
    int valid = 0;
    for (char first : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        for (char second : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
            const std::string square{first, second};
            // A valid origin is never negative, and -1 % 10000000 is -1, so an origin left
            // unwritten fails the remainder checks below.
            int32_t x = -1, y = -1;
            const bool is = TGeoLib::IsSquare(square);
            // SquareOrigin must accept exactly the pairs IsSquare accepts, for all 676
            // combinations.
            EXPECT_EQ(TGeoLib::SquareOrigin(square, x, y), is) << square;
            if (!is)
                continue;
            ++valid;
            EXPECT_EQ(x % 10000000, 0);
            EXPECT_EQ(y % 10000000, 0);
            EXPECT_EQ(TGeoLib::SquareLetters(x, y), square) << "south-west corner";
            // The last centimetre still belongs to the square; one more in either direction would
            // be the neighbour's.
            EXPECT_EQ(TGeoLib::SquareLetters(x + 9999999, y + 9999999), square) << "north-east corner";
            // Lower case is the same square.
            std::string lower = square;
            lower[0] = char(lower[0] + 32);
            lower[1] = char(lower[1] + 32);
            EXPECT_TRUE(TGeoLib::IsSquare(lower));
        }
    // 7 by 13 squares of 100 km, less the 2 by 3 east of the H squares.
    EXPECT_EQ(valid, 7 * 13 - 2 * 3);
    for (const char *no : {"TI", "SI", "HA", "HK", "OC", "TX", "XX", "JA", "", "T", "TQ1", "I"})
        EXPECT_FALSE(TGeoLib::IsSquare(no)) << no;
}

TEST(GridLetters, EverySquareOfTheGridIsReadBackFromItsReferenceAndTile)
{
    // The Scilly Isles (SV) and the H squares of Shetland, Fair Isle and
    // North Rona among them.
    int squares = 0;
    for (int64_t column = 0; column < 7; ++column)
        for (int64_t row = 0; row < 13; ++row) {
            // The offsets give each axis different digits, so swapped axes show up: 9123456 yields
            // 91 in the tile and 912 in the reference, 1054321 yields 10 and 105. The second pair
            // also begins its kilometre digits with a small value, away from the square's edge.
            const int64_t x = column * 10000000 + 9123456, y = row * 10000000 + 1054321;
            const std::string letters = TGeoLib::SquareLetters(x, y);
            if (letters.empty()) {
                // Only columns 5 and 6 in rows 10 to 12 may lack letters, which leaves 91 - 6 = 85
                // squares.
                EXPECT_TRUE(row >= 10 && column >= 5) << column << " " << row;
                continue;
            }
            ++squares;
            int32_t ox = -1, oy = -1, size = 0;
            ASSERT_TRUE(TGeoLib::SquareOrigin(letters, ox, oy)) << letters;
            EXPECT_EQ(ox, column * 10000000) << letters;
            EXPECT_EQ(oy, row * 10000000) << letters;
            const std::string tile = TGeoLib::TileName(x, y);
            // The parser returns the south-west corner of the named area, not the point it was
            // made from, so ox and oy now hold the tile's corner instead of the square's.
            ASSERT_TRUE(TGeoLib::ParseTileName(tile, ox, oy, size)) << tile;
            EXPECT_EQ(ox, column * 10000000 + 9100000) << tile;
            EXPECT_EQ(oy, row * 10000000 + 1000000) << tile;
            EXPECT_EQ(size, 100000) << tile;
            const std::string reference = TGeoLib::GridReference(x, y);
            // The same parser reads a six-figure reference as a 100 m tile, so 9123456 comes back
            // as 9120000.
            ASSERT_TRUE(TGeoLib::ParseTileName(reference, ox, oy, size)) << reference;
            EXPECT_EQ(ox, column * 10000000 + 9120000) << reference;
            EXPECT_EQ(oy, row * 10000000 + 1050000) << reference;
        }
    EXPECT_EQ(squares, 85);
    for (const char *text : {"SV9110", "SV910105", "HT", "HZ", "HW", "HX"}) {
        int32_t x = 0, y = 0, size = 0;
        EXPECT_TRUE(TGeoLib::ParseTileName(text, x, y, size)) << text;
    }
}

TEST(GridLetters, TileNamesOfEverySize)
{
    struct Case {
        const char *text;
        int32_t x, y, size;
    };
    // Each further digit per axis divides the size by ten: 10000000 for the letters alone, then
    // 1000000, 100000 and 10000. A quadrant suffix halves the 10 km tile and moves the corner: E
    // adds 500000 to x and N adds 500000 to y, so SW keeps the corner of TQ38.
    const Case cases[] = {
        {"TQ", 50000000, 10000000, 10000000},   {"TQ38", 53000000, 18000000, 1000000},
        {"tq38ne", 53500000, 18500000, 500000}, {"TQ38SW", 53000000, 18000000, 500000},
        {"TQ38NW", 53000000, 18500000, 500000}, {"TQ38SE", 53500000, 18000000, 500000},
        {"TQ3080", 53000000, 18000000, 100000}, {"TQ301809", 53010000, 18090000, 10000},
        {"NT2574", 32500000, 67400000, 100000}, {"HU", 40000000, 110000000, 10000000},
    };
    for (const Case &c : cases) {
        int32_t x = 0, y = 0, size = 0;
        ASSERT_TRUE(TGeoLib::ParseTileName(c.text, x, y, size)) << c.text;
        EXPECT_EQ(x, c.x) << c.text;
        EXPECT_EQ(y, c.y) << c.text;
        EXPECT_EQ(size, c.size) << c.text;
    }
}

TEST(GridLetters, BadTileNamesAreRefusedAndChangeNothing)
{
    // Digits must come in equal halves, so odd counts fail, and the even run of twenty is too
    // long. A quadrant is north or south first, then east or west, with nothing after it, not even
    // a newline.
    for (const char *bad :
         {"", "T", "TI", "TI38", "TQ3", "TQ 30 80 x", "TQ-1", "TQ+1", "TQ 3080", "TQ38NN", "TQ38EN", "TQ3X",
          "TQ38NEX", "TQ30801", "TQ3080123", "TQ12345678901234567890", "TQ\xB3\xB2", "XX3080", "TQ38ne\n"}) {
        // Three different non-zero values reveal a parser that writes some outputs before it finds
        // the fault.
        int32_t x = 7, y = 8, size = 9;
        EXPECT_FALSE(TGeoLib::ParseTileName(bad, x, y, size)) << bad;
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 8);
        EXPECT_EQ(size, 9);
    }
}

TEST(GridNames, ShortAndLongNamesOfEveryKindOfId)
{
    struct Case {
        int grid;
        const char *shortName, *longName;
    };
    // Ids 1 to 60 are UTM zones and share one long name; the rows take both ends of that range and
    // the first id past 62.
    const Case cases[] = {
        {0, "", "Not geo-referenced data (eg site drawings)"},
        {1, "UTM1", "UTM (Universal Transverse Mercator)"},
        {30, "UTM30", "UTM (Universal Transverse Mercator)"},
        {60, "UTM60", "UTM (Universal Transverse Mercator)"},
        {61, "OSGB", "OSGB National Grid"},
        {62, "ITM", "Irish Transverse Mercator (2001)"},
        {63, "Grid?", "Unknown cartesian grid system"},
        {255, "Grid?", "Unknown cartesian grid system"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TGeoLib::GridShortName(c.grid), c.shortName) << c.grid;
        EXPECT_EQ(TGeoLib::GridLongName(c.grid), c.longName) << c.grid;
    }
}

TEST(GridChoice, ZonesOfLongitudes)
{
    // A zone is 6 degrees wide and owns its western edge: -174 is (-174 + 180) / 6 + 1 = 2.
    // Longitude 180 wraps round to zone 1 instead of giving 61.
    const std::pair<double, int> cases[] = {{-3.0, 30},  {0.0, 31},   {-180.0, 1}, {179.999, 60},
                                            {-177.0, 1}, {-174.0, 2}, {5.999, 31}, {6.0, 32},
                                            {180.0, 1},  {179.0, 60}};
    for (auto [lon, zone] : cases)
        EXPECT_EQ(TGeoLib::UTMZone(lon), zone) << lon;
    EXPECT_EQ(TGeoLib::UTMZone(kNaN), 0);
    EXPECT_EQ(TGeoLib::UTMZone(kInf), 0);
}

TEST(GridChoice, SuggestionAndFitModes)
{
    struct Case {
        const char *where;
        double lat, lon;
        int suggested; // suggestion mode
        // A grid that fits is answered with its own id, one that does not with 0. Longitude -6.0
        // is still in zone 30, while -6.26 falls in zone 29, so Dublin refuses grid 30.
        int fits[4];   // fit mode of 61, 62, 30, 31: the answer
    };
    const Case cases[] = {
        {"Northern Ireland", 54.6, -6.0, 62, {0, 62, 30, 0}},
        {"Dublin", 53.35, -6.26, 62, {0, 62, 0, 0}}, // zone 29
        {"Cornwall", 50.3, -5.0, 61, {61, 0, 30, 0}},
        {"London", 51.5, -0.12, 61, {61, 0, 30, 0}},
        {"France", 47.0, 2.0, 31, {0, 0, 0, 31}},
        {"open sea", 45.0, -30.0, 26, {0, 0, 0, 0}},
        {"far north", 85.0, 10.0, 0, {0, 0, 0, 0}},
        {"far south", -80.0, 10.0, 0, {0, 0, 0, 0}},
    };
    const int fitGrids[4] = {61, 62, 30, 31};
    for (const Case &c : cases) {
        // Id 255 asks for a suggestion; the national grids win over the UTM zone where they fit,
        // as London gets 61 although zone 30 fits too. Latitude comes first here, whereas
        // LatLonToGrid of the same class takes longitude first.
        EXPECT_EQ(TGeoLib::SuggestGrid(255, c.lat, c.lon), c.suggested) << c.where;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(TGeoLib::SuggestGrid(fitGrids[k], c.lat, c.lon), c.fits[k])
                << c.where << " " << fitGrids[k];
        EXPECT_EQ(TGeoLib::SuggestGrid(0, c.lat, c.lon), 0) << "grid 0 always fits";
    }
    // Non-finite positions must give 0 in suggestion mode as well as in fit mode.
    for (int grid : {255, 61, 62, 30})
        for (auto [lat, lon] : {std::pair{kNaN, 0.0}, {0.0, kNaN}, {kInf, -kInf}})
            EXPECT_EQ(TGeoLib::SuggestGrid(grid, lat, lon), 0);
}

} // namespace
