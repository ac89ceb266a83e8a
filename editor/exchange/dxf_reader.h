// ASCII DXF drawings cut into their items: every two lines make a group (a
// code and a value); the groups of one table entry, entity or block make a
// segment. Only layer entries, the entities the editor draws and blocks are
// kept; the header section is kept apart for the drawing's variables. The
// DXF colour table lives here too, shared by the reader and the writer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QProgressBar;

struct TDXFGroup {
    int Code = 0;
    std::string Value; // trimmed
    int64_t Line = 0;  // the line of the value in the file, from 1
    // For code 0: the key of the first four letters of the name (case
    // ignored); 0 for other codes and for names that begin "BLOC" but are
    // not "BLOCK".
    int32_t Key = 0;
};

using TDXFSegment = std::vector<TDXFGroup>;
using TDXFSegments = std::vector<TDXFSegment>;

struct TDXFWarning {
    std::string Name;
    std::string Message;
};

// The keys of the code-0 names the reader acts on.
namespace dxfkey {
inline constexpr int32_t ARC = 1603;
inline constexpr int32_t CIRCLE = 108099;
inline constexpr int32_t INSERT = 309861;
inline constexpr int32_t LAYER = 395045;
inline constexpr int32_t LINE = 402885;
inline constexpr int32_t LWPOLYLINE = 417295;
inline constexpr int32_t POINT = 539950;
inline constexpr int32_t POLYLINE = 540057;
inline constexpr int32_t TEXT = 661268;
inline constexpr int32_t BLOCK = 78307;
inline constexpr int32_t ENDBLK = 178306;
inline constexpr int32_t ENDSEC = 178323;
inline constexpr int32_t VERTEX = 726612;
inline constexpr int32_t SEQEND = 628261;
} // namespace dxfkey

// What DetectOrigin finds.
enum TDXFOrigin : int {
    dxoSuperPlan = 1,
    dxoLandLine = 2,
    dxoOther = 4,
    dxoGorm = 8,
    dxoOrvane = 16,
};

class TDXFReader {
public:
    // The bar shows the share of the file read; set before Read.
    void SetProgressBar(QProgressBar *bar) { progress_ = bar; }

    // Reads the file into segments; the number of groups read, 0 when the
    // file cannot be opened or is no ASCII drawing (Error then says why).
    int64_t Read(const std::string &fileName);

    // The origin flags of TDXFOrigin.
    int DetectOrigin() const;
    // Map units per drawing unit that $LIMMAX suggests: 100, 1 or 0.1.
    double UnitGuess() const;
    // The drawing's size in drawing units from $EXTMIN and $EXTMAX; 0 when
    // either is missing.
    double ExtentWidth() const { return Extent(10); }
    double ExtentHeight() const { return Extent(20); }
    // Whether $EXTMIN and $EXTMAX hold a real extent: both present, finite,
    // the minimum not above the maximum (the unset defaults are 1e20 and
    // -1e20), and within the reach of a map in some unit of the import.
    bool HeaderExtentsSet() const;
    // Whether texts are UTF-8 ($ACADVER AC1021 and later) rather than
    // Windows-1252.
    bool Utf8Texts() const;

    // The value of the first group of that code after the header variable;
    // empty when there is none.
    std::string HeaderValue(const std::string &variable, int code) const;

    // The key of a code-0 name, as the reader gives it.
    static int32_t NameKey(const std::string &value);

    TDXFSegments Segments;
    TDXFSegment Header;
    bool HasHeader = false;
    std::vector<TDXFWarning> Warnings;
    // The entities of the entities section that the reader does not take, by
    // name, with their numbers.
    std::map<std::string, int64_t> Unsupported;
    int64_t GroupCount = 0;
    // Why nothing was read; empty when the file was read.
    std::string Error;
    // What was cut: the file ends inside a section (the entities complete
    // before the end are read); empty when every section is closed.
    std::string Cut;

private:
    double Extent(int code) const;
    QProgressBar *progress_ = nullptr;
};

// A number of a DXF value: decimal with a point whatever the locale, blanks
// around it allowed; false for anything else and for values that are not
// finite.
bool DXFNumber(const std::string &text, double &value);

// The standard DXF colour index table as RGB (0xRRGGBB), 256 entries.
const std::array<uint32_t, 256> &DXFColourTable();
// A DXF colour number as a map colour (0x00BBGGRR). Numbers outside 0 to 255
// (negative for a layer that is off) take their absolute value, and 7 when
// still out of range.
int32_t DXFMapColour(int64_t colourNumber);
// The nearest DXF colour number of a map colour (0x00BBGGRR): the first
// entry with the smallest sum of squared differences; 0 becomes 7.
int DXFNearestColour(int32_t mapColour);
