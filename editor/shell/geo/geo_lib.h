// The editor's grid library. Every map document has a grid system, one byte
// stored with it: 0 none, 1-60 UTM zones, 61 the OSGB National Grid, 62
// Irish Transverse Mercator, 255 not decided yet. Map units are centimetres
// of that grid. The library converts between latitude and longitude and
// grid metres (transverse Mercator on GRS80; for the National Grid the
// OSTN02 node shifts, or a coarse table of them; a table from the old Irish
// Grid to ITM), chooses a grid for a position, writes and reads National
// Grid letters, references and tile names, and writes degree texts.
// Texts are Windows-1252 (the degree sign is byte 0xB0).
#pragma once

#include "editor/shell/geo/ostn02_file.h"

#include <cstdint>
#include <string>

inline constexpr uint8_t kGridNone = 0;
inline constexpr uint8_t kGridOSGB = 61;
inline constexpr uint8_t kGridITM = 62;
inline constexpr uint8_t kGridUnset = 255;

struct TGeoPos {
    uint8_t Grid = 0;
    double Latitude = 0;
    double Longitude = 0;
};

// The National Grid's node shifts: exact from a complete node file, else
// from the coarse 350-km table (about a metre).
class TOSGBCorrection {
public:
    // Loads the node file once; an empty name, a missing or an incomplete
    // file leaves the coarse table in use.
    explicit TOSGBCorrection(const std::string &fileName = {});

    bool Loaded() const { return loaded_; }
    // Adds (forward) or subtracts (inverse) the shift at the position, in
    // metres; false when the position was left unchanged (outside both the
    // nodes and the coarse table, or not finite).
    bool Apply(double &easting, double &northing, bool inverse);
    // The node's shift; false when the node is missing, also from a
    // complete file (then the coarse table answers in Apply).
    bool ApplyGrid(double &easting, double &northing, bool inverse);
    // The coarse table's shift; false outside the cells whose four corners
    // the table holds.
    static bool ApplyCoarse(double &easting, double &northing, bool inverse);

    const TNodeCache &Cache() const { return cache_; }
    const TOSTN02Nodes &Nodes() const { return nodes_; }
    // Positions of a complete file whose node was missing, since the
    // library was made, and the first such key.
    int MissingCount() const { return missing_; }
    int32_t FirstMissingKey() const { return firstMissing_; }
    // Finite positions that Apply left unshifted, outside both the nodes and
    // the coarse table (about 100 m off the National Grid).
    int UnshiftedCount() const { return unshifted_; }

private:
    TOSTN02Nodes nodes_;
    bool loaded_ = false;
    TNodeCache cache_;
    int missing_ = 0;
    int32_t firstMissing_ = -1;
    int unshifted_ = 0;
};

// What the user is told of a National Grid position converted without a
// datum shift, at grid metres (easting, northing).
std::string UnshiftedPositionText(double easting, double northing);

class TGeoLib {
public:
    // With the node file's name, or empty for the coarse correction only.
    explicit TGeoLib(const std::string &ostn02File = {});
    virtual ~TGeoLib() = default;

    // --- Grid names ---
    static std::string GridShortName(int grid);
    static std::string GridLongName(int grid);

    // --- National Grid letters, references and tiles (map units) ---
    // The two letters of the 100-km square; empty outside the lettered
    // squares (0-700 km east, 0-1300 km north, none east of the H squares).
    static std::string SquareLetters(int64_t x, int64_t y);
    // Letters and six digits (100 m); empty where there are no letters.
    static std::string GridReference(int64_t x, int64_t y);
    static std::string KmDigits(int64_t v);
    // Letters and the kilometre digits of x and y; empty without letters.
    static std::string TileName(int64_t x, int64_t y);
    // A square of the lettered range above (SV of the Scilly Isles and the
    // H squares round Shetland included), so that every square written is
    // read back.
    static bool IsSquare(const std::string &text);
    // The south-west corner of a valid square.
    static bool SquareOrigin(const std::string &text, int32_t &x, int32_t &y);
    // The south-west corner of a tile and its size (map units): squares of
    // 100 km (TQ), 10 km (TQ38), 5 km (TQ38NE), 1 km (TQ3080), 100 m
    // (TQ301809); false for any other text.
    static bool ParseTileName(const std::string &text, int32_t &x, int32_t &y, int32_t &size);

    // --- Grids for positions ---
    // trunc(longitude + 180) div 6 + 1, with 180 east in zone 1 as 180
    // west is; 0 for a longitude that is not finite or lies beyond -180 to
    // 180.
    static int UTMZone(double longitude);
    // Suggestion mode (grid 255): the grid of the position, 0 for none.
    // Fit mode (any other grid): the grid when the position fits it, else 0.
    static int SuggestGrid(int grid, double latitude, double longitude);
    // Even-odd test of a position against an outline of (longitude,
    // latitude) vertices.
    static bool InPolygon(const double (*outline)[2], int count, double latitude, double longitude);

    // --- Conversions (metres and degrees) ---
    // False when nothing was computed: grid outside 1-62, a position not
    // finite or off the projection. A National Grid position outside both
    // shift tables is converted without a shift and the user is told
    // (UnshiftedPositionText) once, later ones go to the trace log.
    bool LatLonToGrid(int grid, double longitude, double latitude, double &easting, double &northing);
    bool GridToLatLon(int grid, double easting, double northing, double &latitude, double &longitude);
    // GridToLatLon without the library's report of missing nodes.
    bool GridToLatLonRaw(int grid, double easting, double northing, double &latitude, double &longitude);
    bool GridToGeoPos(int grid, double easting, double northing, TGeoPos &pos);
    // Old Irish Grid metres to ITM, in place; false (unchanged) outside the
    // table's cells whose four corners it holds.
    static bool IrishGridToITM(double &easting, double &northing);

    // --- Degree texts ---
    static void DegToDMS(double value, double &degrees, double &minutes, double &seconds);
    // |degrees|\xB0 minutes' seconds" with three decimals of a second; seconds
    // that round to 60 carry into the minutes and degrees.
    static std::string DMSText(double seconds, double minutes, double degrees);
    // "N51\xB0 30' 12.345\" : W0\xB0 7' 39.000\"" (\xB0 the degree sign); empty for a
    // non-finite one.
    static std::string GeoPosText(const TGeoPos &pos);

    TOSGBCorrection &Correction() { return correction_; }

private:
    // What one conversion at grid metres (easting, northing) met, from the
    // correction's counts before it: a position converted without any shift
    // (one box, whether or not it was also no node of the file), else a node
    // missing from a complete file. Each is shown once; later ones go to the
    // trace log.
    void ReportShift(int missingBefore, int unshiftedBefore, double easting, double northing);
    void ReportMissingNode(double easting, double northing);
    void ReportUnshifted(double easting, double northing);

    TOSGBCorrection correction_;
    bool reported_ = false;
    bool reportedUnshifted_ = false;
};
