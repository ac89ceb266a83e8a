// Attribute range sets: the range block that classifies values into
// intervals (the type block of a ranges presentation and the start of a
// grid presentation's), the library of named sets kept in the file
// "gorm5.att", its reader and writer, the built-in set "gray64", the
// choice of the default set and the copy of a set into a presentation.
//
// The structs below are the byte layout of the block in the map document
// and in the file. An attribute set in the object store is a descriptor of
// type PRES_RANGES whose column word is its use-as-default flag and whose
// data space is a range block; the sets of the file hang under a temporary
// PresList that the caller deletes with AttrSetsFree.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "engine/presentation/pres_records.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RangeHeader {
    uint16_t count;
    uint16_t decimals; // shown with at most kRangeDecimalsMax
    uint32_t reserved0;
    double from;
    double to;
    uint32_t flags;
    uint32_t reserved1;
    double highest; // of the last make or refresh
    double lowest;
};
static_assert(sizeof(RangeHeader) == 48 && offsetof(RangeHeader, from) == 8 &&
              offsetof(RangeHeader, flags) == 24 && offsetof(RangeHeader, highest) == 32 &&
              offsetof(RangeHeader, lowest) == 40);

inline constexpr uint32_t RANGE_SELF_ADJUST = 1;
inline constexpr uint32_t RANGE_LOGARITHMIC = 2;
inline constexpr uint32_t RANGE_QUANTILES = 4;
inline constexpr int kRangeDecimalsMax = 9;
inline constexpr size_t kLegendTextSize = 36;
inline constexpr int32_t kHatchSolid = -1;
inline constexpr COLORREF kRangeColourNone = 0xFFFFFFFFu;

struct RangeInterval {
    double lower;
    double upper;
    COLORREF colour;
    int32_t hatch; // kHatchSolid or 0 to 5
    char legend[kLegendTextSize];
    uint32_t reserved;
};
static_assert(sizeof(RangeInterval) == 64 && offsetof(RangeInterval, colour) == 16 &&
              offsetof(RangeInterval, legend) == 24 && offsetof(RangeInterval, reserved) == 60);

// Where a presentation's intervals start in its type block.
inline constexpr uint32_t kRangesIntervalOffset = 48;
inline constexpr uint32_t kGridIntervalOffset = 224;
uint32_t RangeIntervalOffset(uint16_t type);

// The decimals the formats use: the stored number, at most 9.
int RangeDecimalsShown(const RangeHeader &header);

// One set as values (the file's unit).
struct RangeSet {
    PresDescrRecord record{}; // type, use-as-default flag, name
    RangeHeader header{};
    std::vector<RangeInterval> intervals;
};

// The range block of a descriptor (ranges or grid; an attribute set is a
// ranges descriptor). false for another class or a block shorter than its
// count says.
MAP_EXPORT bool RangeBlockRead(OBJectKernel *kernel, OBJHANDLE descr, RangeHeader *header,
                               std::vector<RangeInterval> *intervals);
// Writes the header and the intervals (the header's count is set to their
// number), resizing the data space; a grid's data behind its intervals
// moves with their end. false when the store refuses the size.
MAP_EXPORT bool RangeBlockWrite(OBJectKernel *kernel, OBJHANDLE descr, const RangeHeader &header,
                                const std::vector<RangeInterval> &intervals);
bool RangeHeaderRead(OBJectKernel *kernel, OBJHANDLE descr, RangeHeader *header);
bool RangeHeaderWrite(OBJectKernel *kernel, OBJHANDLE descr, const RangeHeader &header);

// The built-in set "gray64".
MAP_EXPORT RangeSet AttrSetGray64();

// ---------------------------------------------------------------------------
// The file

inline constexpr uint16_t kAttrFileMagic = 0x4AFB;
inline constexpr uint16_t kAttrFileVersion = 5;
inline constexpr size_t kAttrFileHeaderSize = 16;
inline constexpr size_t kAttrSetFixedSize = 180; // record and range header

// $MAP_ATTRIBUTE_DIR/gorm5.att when the variable is set, else gorm5.att in
// the engine library's folder.
MAP_EXPORT std::string AttrSetFilePath();

enum class AttrFileFault {
    None,
    Short,        // shorter than its header
    Magic,        // not an attribute-set file
    Size,         // the header's size is not the file's size
    Inconsistent, // a set reaches past the end, or bytes are left over
    Unreadable,   // cannot be opened or read
};
// The fault in words, for the message that names the file.
std::string AttrFileFaultText(AttrFileFault fault);
// That message, in Windows-1252 (an empty path names AttrSetFilePath()).
MAP_EXPORT std::string AttrFileFaultMessage(const std::string &path, AttrFileFault fault);

// The sets of a file's bytes; the fault when they do not read cleanly
// (out then holds the sets read before it).
MAP_EXPORT AttrFileFault AttrSetsParse(const unsigned char *data, size_t size, std::vector<RangeSet> *out);
// The most sets a file holds, and the most intervals a set holds.
inline constexpr size_t kAttrCountMax = 0xFFFF;
// Why the sets do not fit the file's counts and size; empty when they fit.
MAP_EXPORT std::string AttrSetsBeyondFile(const std::vector<RangeSet> &sets);
// The file's bytes; empty when the sets do not fit it (AttrSetsBeyondFile).
MAP_EXPORT std::vector<unsigned char> AttrSetsSerialise(const std::vector<RangeSet> &sets);

struct AttrLoadResult {
    OBJHANDLE list = 0;                        // the temporary PresList
    AttrFileFault fault = AttrFileFault::None; // of an existing file
    std::string message;                       // names the file and the fault; empty when clean
};
// Loads the file at the path (empty: AttrSetFilePath()). A missing file
// gives the built-in set; a file with a bad header the built-in set and a
// fault; a file whose body is faulty the sets before the fault and the
// fault.
AttrLoadResult AttrSetsLoadFrom(OBJectKernel *kernel, const std::string &path);
// Writes the list's sets through a temporary file; refuses to replace an
// existing file that does not read cleanly. false with the reason in
// *message (naming the file) when nothing was written.
bool AttrSetsSaveTo(OBJectKernel *kernel, OBJHANDLE list, const std::string &path, std::string *message);

// The sets of the file at the path (empty: AttrSetFilePath()): a missing file
// holds none; the fault of a file that does not read cleanly.
MAP_EXPORT AttrFileFault AttrSetsReadFile(const std::string &path, std::vector<RangeSet> *out);
// Writes the sets as AttrSetsSaveTo writes a list's.
MAP_EXPORT bool AttrSetsWriteFile(const std::vector<RangeSet> &sets, const std::string &path,
                                  std::string *message);

// The sets of a temporary list as values, and a list made from values.
std::vector<RangeSet> AttrSetsOfList(OBJectKernel *kernel, OBJHANDLE list);
OBJHANDLE AttrSetCreate(OBJectKernel *kernel, OBJHANDLE list, const RangeSet &set);
// Deletes a temporary list with its sets.
void AttrSetsFree(OBJectKernel *kernel, OBJHANDLE list);

extern "C" {

OBJHANDLE AttrSetsLoad(OBJectKernel *kernel);
// 1 when written.
int AttrSetsSave(OBJectKernel *kernel, OBJHANDLE list);
void AttrSetBuiltIn(OBJectKernel *kernel, OBJHANDLE list);
OBJHANDLE AttrSetDefault(OBJectKernel *kernel, OBJHANDLE list);
// 1 when copied.
int CopyRangesToPres(OBJectKernel *kernel, OBJHANDLE presentation, OBJHANDLE set);
void RangesDefault(HWND window, OBJHANDLE presentation);
// 1 when a set of that name was copied.
MAP_EXPORT int RangeByName(OBJectKernel *kernel, OBJHANDLE presentation, const char *name);

} // extern "C"
