/*
 * Moves attribute sets between three forms: the bytes of a file, RangeSet values, and descriptors
 * under a temporary PresList. Loading runs from readFile through AttrSetsParse to one
 * AttrSetCreate per set; saving runs from AttrSetsOfList through AttrSetsBeyondFile and
 * AttrSetsSerialise to an atomic replacement of the file. RangeBlockRead and RangeBlockWrite sit
 * below both and find the intervals by the descriptor's type. RangesDefault and RangeByName load
 * the file anew, copy one set into a presentation and free the list within the same call, so no
 * sets are kept between calls.
 */
#include "engine/presentation/range_sets.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "platform/file.h"
#include "platform/module.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kFileName[] = "gorm5.att";

// Copies the bytes instead of casting the pointer, because a field in a byte buffer need not be
// aligned for T. The caller has checked that sizeof(T) bytes are there.
template <typename T>
T get(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Texts from outside end inside their fields.
void endTexts(RangeSet &set)
{
    // A name that fills its whole field gives up its last byte, so that reading it as a C string
    // stops inside the record; the legends below are cut the same way.
    set.record.name[sizeof set.record.name - 1] = 0;
    for (RangeInterval &i : set.intervals)
        i.legend[kLegendTextSize - 1] = 0;
}

// *exists separates the two ways to fail: false with *exists false is a missing file, which
// callers treat as normal, and false with *exists true is a file that could not be read, which
// they report.
bool readFile(const std::string &path, std::vector<unsigned char> *bytes, bool *exists)
{
    *exists = ::access(path.c_str(), F_OK) == 0;
    if (!*exists)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

// Any type but a grid gets the ranges offset. Interval 2 of a ranges presentation starts at 48 + 2
// * 64 = 176, that of a grid at 224 + 2 * 64 = 352.
uint32_t RangeIntervalOffset(uint16_t type)
{
    return type == PRES_GRID ? kGridIntervalOffset : kRangesIntervalOffset;
}

// Limits only what is shown: a stored 12 gives 9, a stored 2 stays 2, and the header keeps its
// number.
int RangeDecimalsShown(const RangeHeader &header)
{
    return std::min<int>(header.decimals, kRangeDecimalsMax);
}

bool RangeHeaderRead(OBJectKernel *kernel, OBJHANDLE descr, RangeHeader *header)
{
    return PresDataRead(kernel, descr, CLASS_PRESDESCR, 0, header, sizeof *header);
}

// Writes the count as it stands in the header and leaves the intervals alone, so pass a header
// read from the same descriptor; a new number of intervals has to go through RangeBlockWrite.
bool RangeHeaderWrite(OBJectKernel *kernel, OBJHANDLE descr, const RangeHeader &header)
{
    return PresDataWrite(kernel, descr, CLASS_PRESDESCR, 0, &header, sizeof header);
}

// The outputs are set only after every check has passed, so a false return leaves them as they
// were. The intervals may be null when just the header is wanted.
bool RangeBlockRead(OBJectKernel *kernel, OBJHANDLE descr, RangeHeader *header,
                    std::vector<RangeInterval> *intervals)
{
    RangeHeader h;
    PresDescrRecord r;
    if (!PresDescrRead(kernel, descr, &r) || !RangeHeaderRead(kernel, descr, &h))
        return false;
    const uint64_t offset = RangeIntervalOffset(r.type);
    // The count comes from stored data, so it is held against the real size before anything is
    // copied: a ranges block with 64 intervals needs 48 + 64 * 64 = 4144 bytes.
    if (uint64_t(DataSpaceSize(kernel, descr)) < offset + uint64_t(h.count) * sizeof(RangeInterval))
        return false;
    PutIfAsked(header, h);
    if (intervals) {
        intervals->resize(h.count);
        if (h.count)
            std::memcpy(intervals->data(), DataSpaceBegin(OBJectLock(kernel, descr)) + offset,
                        h.count * sizeof(RangeInterval));
    }
    return true;
}

// Puts the new block together in a buffer of its own before touching the data space, since the old
// bytes are still needed for the part before the intervals and for the tail. A grid going from 3
// intervals to 5 has its tail moved from 224 + 192 = 416 to 224 + 320 = 544.
bool RangeBlockWrite(OBJectKernel *kernel, OBJHANDLE descr, const RangeHeader &header,
                     const std::vector<RangeInterval> &intervals)
{
    PresDescrRecord r;
    // The count is stored in 16 bits; a larger number would be cut off by the cast below.
    if (!PresDescrRead(kernel, descr, &r) || intervals.size() > 0xFFFF)
        return false;
    const uint32_t offset = RangeIntervalOffset(r.type);
    const uint32_t size = DataSpaceSize(kernel, descr);
    const char *old = DataSpaceBegin(OBJectLock(kernel, descr));
    // The old block: its header's count says where its intervals end; what
    // follows them (a grid's data) stays behind the new ones.
    uint32_t oldEnd = std::min(size, offset);
    // A block too short for a header has no count to read, and the end stays at the block's size,
    // which leaves no tail.
    if (size >= sizeof(RangeHeader)) {
        const uint32_t oldCount = get<uint16_t>(reinterpret_cast<const unsigned char *>(old));
        // Held to the size, so that a count reaching past the block gives an empty tail instead of
        // a read beyond its end.
        oldEnd = uint32_t(std::min<uint64_t>(size, offset + uint64_t(oldCount) * sizeof(RangeInterval)));
    }
    // What lies between the header and the intervals (bytes 48 to 223 of a grid) is carried over
    // from the old block, or stays 0 where that was shorter. The new header has to be laid over it
    // afterwards, or the old one would win.
    std::vector<char> block(offset, 0);
    std::memcpy(block.data(), old, std::min(size, offset));
    RangeHeader h = header;
    h.count = uint16_t(intervals.size());
    std::memcpy(block.data(), &h, sizeof h);
    const auto *iv = reinterpret_cast<const char *>(intervals.data());
    block.insert(block.end(), iv, iv + intervals.size() * sizeof(RangeInterval));
    block.insert(block.end(), old + oldEnd, old + size);
    if (block.size() != size && !ReSizeOBJectData(kernel, descr, uint32_t(block.size())))
        return false;
    // Locked again because resizing may have moved the data space; the pointer in old is not used
    // after the resize.
    std::memcpy(DataSpaceBegin(OBJectLock(kernel, descr)), block.data(), block.size());
    return true;
}

// Interval i runs from i to i + 1 in the grey 4 * i: interval 10 covers 10 to 11 with 40 in each
// channel (0x282828), and the last, 63, has 252, just short of white.
RangeSet AttrSetGray64()
{
    RangeSet s;
    s.record.type = PRES_RANGES;
    // A column word other than 0 is what AttrSetDefault looks for, so a list holding just this set
    // has a default.
    s.record.columnWord = 1;
    std::strcpy(s.record.name, "gray64");
    s.header.count = 64;
    s.header.decimals = 2;
    s.header.from = 0.0;
    s.header.to = 64.0;
    s.header.flags = RANGE_SELF_ADJUST;
    for (int i = 0; i < 64; ++i) {
        RangeInterval iv{};
        iv.lower = i * 1.0;
        iv.upper = (i + 1) * 1.0;
        const uint32_t g = uint32_t(4 * i);
        iv.colour = g | g << 8 | g << 16;
        iv.hatch = kHatchSolid;
        s.intervals.push_back(iv);
    }
    return s;
}

std::string AttrSetFilePath()
{
    // A variable that is set but empty counts as not set. "/data" and "/data/" both give
    // "/data/gorm5.att".
    if (const char *dir = std::getenv("MAP_ATTRIBUTE_DIR"); dir && *dir) {
        std::string d = dir;
        if (d.back() != '/')
            d += '/';
        return d + kFileName;
    }
    // The address of this very function tells which module's folder is meant.
    return ModuleFolderOf(reinterpret_cast<const void *>(&AttrSetFilePath)) + kFileName;
}

std::string AttrFileFaultMessage(const std::string &pathIn, AttrFileFault fault)
{
    const std::string path = pathIn.empty() ? AttrSetFilePath() : pathIn;
    return "The attribute set file \"" + PathToWindows1252(path) + "\" " + AttrFileFaultText(fault);
}

std::string AttrFileFaultText(AttrFileFault fault)
{
    switch (fault) {
    case AttrFileFault::None:
        return "reads cleanly.";
    case AttrFileFault::Short:
        return "is shorter than its header.";
    case AttrFileFault::Magic:
        return "is not an attribute set file.";
    case AttrFileFault::Size:
        return "does not have the size its header gives.";
    case AttrFileFault::Inconsistent:
        return "has sets that do not fit its size.";
    case AttrFileFault::Unreadable:
        return "cannot be read.";
    }
    return "cannot be read.";
}

// Walks the sets one after another, with at as the start of the next. One set of 64 intervals
// makes a file of 16 + 180 + 64 * 64 = 4292 bytes. An inconsistency within the stated size is
// reported ahead of a wrong size.
AttrFileFault AttrSetsParse(const unsigned char *data, size_t size, std::vector<RangeSet> *out)
{
    out->clear();
    if (size < kAttrFileHeaderSize)
        return AttrFileFault::Short;
    if (get<uint16_t>(data) != kAttrFileMagic)
        return AttrFileFault::Magic;
    // The version is not examined: earlier files share the layout.
    const uint32_t stated = get<uint32_t>(data + 4);
    // A size beyond the bytes at hand, or below the header's own 16, gives no sets at all. The
    // lower bound also keeps size - at in the loop from wrapping below zero.
    if (stated > size || stated < kAttrFileHeaderSize)
        return AttrFileFault::Size;
    // Bytes past the stated size are not the sets': the sets within it are
    // read, and the file is still told as not of its header's size.
    const size_t fileSize = size;
    size = stated;
    const uint16_t sets = get<uint16_t>(data + 8);
    size_t at = kAttrFileHeaderSize;
    for (uint16_t n = 0; n < sets; ++n) {
        // Compares with what is left, not with at plus the need: at never passes size, so the
        // subtraction cannot wrap, here or at the check of the intervals.
        if (size - at < kAttrSetFixedSize)
            return AttrFileFault::Inconsistent;
        RangeSet s;
        std::memcpy(&s.record, data + at, sizeof s.record);
        std::memcpy(&s.header, data + at + sizeof s.record, sizeof s.header);
        at += kAttrSetFixedSize;
        const size_t bytes = size_t(s.header.count) * sizeof(RangeInterval);
        if (size - at < bytes)
            return AttrFileFault::Inconsistent;
        s.intervals.resize(s.header.count);
        if (bytes)
            std::memcpy(s.intervals.data(), data + at, bytes);
        at += bytes;
        endTexts(s);
        out->push_back(std::move(s));
    }
    // Bytes left after the last counted set are a fault, though out then holds all the sets.
    if (at != size)
        return AttrFileFault::Inconsistent;
    return size == fileSize ? AttrFileFault::None : AttrFileFault::Size;
}

std::string AttrSetsBeyondFile(const std::vector<RangeSet> &sets)
{
    // The file counts its sets, and each set its intervals, in 16 bits, and
    // its size in 32: a count past them would wrap, and the file would read
    // back inconsistent.
    if (sets.size() > kAttrCountMax)
        return "it would hold " + std::to_string(sets.size()) + " attribute sets, and it holds at most " +
               std::to_string(kAttrCountMax);
    // Added up in 64 bits, because 65535 sets of 65535 intervals come to about 275 GB, and a
    // 32-bit sum would wrap and could pass the check at the end.
    uint64_t total = kAttrFileHeaderSize;
    for (const RangeSet &s : sets) {
        if (s.intervals.size() > kAttrCountMax)
            return "the attribute set \"" +
                   std::string(s.record.name, strnlen(s.record.name, sizeof s.record.name)) + "\" has " +
                   std::to_string(s.intervals.size()) + " intervals, and a set holds at most " +
                   std::to_string(kAttrCountMax);
        total += kAttrSetFixedSize + uint64_t(s.intervals.size()) * sizeof(RangeInterval);
    }
    if (total > UINT32_MAX)
        return "it would be larger than 4 GB";
    return {};
}

// An empty result means that the sets do not fit. No sets at all still give the 16 bytes of the
// header, so the two cases cannot be confused.
std::vector<unsigned char> AttrSetsSerialise(const std::vector<RangeSet> &sets)
{
    if (!AttrSetsBeyondFile(sets).empty())
        return {};
    size_t total = kAttrFileHeaderSize;
    for (const RangeSet &s : sets)
        total += kAttrSetFixedSize + s.intervals.size() * sizeof(RangeInterval);
    std::vector<unsigned char> out(total, 0); // the reserved bytes stay 0
    unsigned char *p = out.data();
    const uint32_t size = uint32_t(total);
    const uint16_t count = uint16_t(sets.size());
    std::memcpy(p, &kAttrFileMagic, 2);
    std::memcpy(p + 2, &kAttrFileVersion, 2);
    std::memcpy(p + 4, &size, 4);
    std::memcpy(p + 8, &count, 2);
    size_t at = kAttrFileHeaderSize;
    for (const RangeSet &s : sets) {
        std::memcpy(p + at, &s.record, sizeof s.record);
        RangeHeader h = s.header;
        // The number written is that of the intervals that follow, whatever the set's own header
        // says; AttrSetsParse finds the next set by it.
        h.count = uint16_t(s.intervals.size());
        std::memcpy(p + at + sizeof s.record, &h, sizeof h);
        at += kAttrSetFixedSize;
        if (!s.intervals.empty())
            std::memcpy(p + at, s.intervals.data(), s.intervals.size() * sizeof(RangeInterval));
        at += s.intervals.size() * sizeof(RangeInterval);
    }
    return out;
}

// Returns the new descriptor, or 0 with nothing left behind. With list 0 the descriptor hangs
// under no list, and the caller has to delete it.
OBJHANDLE AttrSetCreate(OBJectKernel *kernel, OBJHANDLE list, const RangeSet &set)
{
    const OBJHANDLE d = CreatePresDescr(kernel, PRES_RANGES, "");
    if (!d)
        return 0;
    PresDescrRecord r = set.record;
    // The record can come from a file with any type in it. The type is set, and the record
    // written, before the block, because RangeBlockWrite reads it back to place the intervals.
    r.type = PRES_RANGES;
    PresDescrWrite(kernel, d, r);
    if (!RangeBlockWrite(kernel, d, set.header, set.intervals)) {
        OBJectDelete(kernel, d);
        return 0;
    }
    if (list)
        InsertRefInPos(kernel, list, REF_PRES_DESCR, d, -1, -1);
    return d;
}

// Keeps the list's order and passes over a descriptor whose record or block does not read, so the
// result can be shorter than the list.
std::vector<RangeSet> AttrSetsOfList(OBJectKernel *kernel, OBJHANDLE list)
{
    std::vector<RangeSet> out;
    for (OBJHANDLE d : ReferenceTargets(kernel, list, REF_PRES_DESCR)) {
        RangeSet s;
        if (PresDescrRead(kernel, d, &s.record) && RangeBlockRead(kernel, d, &s.header, &s.intervals))
            out.push_back(std::move(s));
    }
    return out;
}

// Takes a list of 0, so callers can pass on the result of a failed load without a test.
void AttrSetsFree(OBJectKernel *kernel, OBJHANDLE list)
{
    if (kernel && list)
        DeleteTree(kernel, list, REF_PRES_DESCR);
}

// The fault and the list are independent: a faulty file still yields a list to work with, which
// the caller frees. Only a missing kernel or a failed creation leaves it 0.
AttrLoadResult AttrSetsLoadFrom(OBJectKernel *kernel, const std::string &pathIn)
{
    AttrLoadResult result;
    if (!kernel)
        return result;
    const std::string path = pathIn.empty() ? AttrSetFilePath() : pathIn;
    result.list = CreateOBJect(kernel, CLASS_PRESLIST);
    if (!result.list)
        return result;
    std::vector<unsigned char> bytes;
    bool exists = false;
    if (!readFile(path, &bytes, &exists)) {
        if (exists) {
            result.fault = AttrFileFault::Unreadable;
            result.message = AttrFileFaultMessage(path, result.fault);
        }
        AttrSetBuiltIn(kernel, result.list);
        return result;
    }
    std::vector<RangeSet> sets;
    result.fault = AttrSetsParse(bytes.data(), bytes.size(), &sets);
    if (result.fault != AttrFileFault::None)
        result.message = AttrFileFaultMessage(path, result.fault);
    // With these two faults nothing in the file can be taken for a set, so the built-in one steps
    // in. After other faults the sets read so far are used, even if there are none.
    if (result.fault == AttrFileFault::Short || result.fault == AttrFileFault::Magic) {
        AttrSetBuiltIn(kernel, result.list);
        return result;
    }
    for (const RangeSet &s : sets)
        AttrSetCreate(kernel, result.list, s);
    return result;
}

// Unlike AttrSetsLoadFrom this never adds the built-in set: a missing file gives an empty vector
// and no fault.
AttrFileFault AttrSetsReadFile(const std::string &pathIn, std::vector<RangeSet> *out)
{
    const std::string path = pathIn.empty() ? AttrSetFilePath() : pathIn;
    out->clear();
    std::vector<unsigned char> bytes;
    bool exists = false;
    if (readFile(path, &bytes, &exists))
        return AttrSetsParse(bytes.data(), bytes.size(), out);
    return exists ? AttrFileFault::Unreadable : AttrFileFault::None;
}

bool AttrSetsSaveTo(OBJectKernel *kernel, OBJHANDLE list, const std::string &pathIn, std::string *message)
{
    if (!kernel || !list) {
        PutIfAsked(message, "No attribute sets to write to \"" +
                                (pathIn.empty() ? AttrSetFilePath() : pathIn) + "\".");
        return false;
    }
    return AttrSetsWriteFile(AttrSetsOfList(kernel, list), pathIn, message);
}

// All refusals come before the save, so a refused call leaves the existing file as it was.
bool AttrSetsWriteFile(const std::vector<RangeSet> &sets, const std::string &pathIn, std::string *message)
{
    const std::string path = pathIn.empty() ? AttrSetFilePath() : pathIn;
    auto fail = [&](const std::string &why) {
        PutIfAsked(message, why);
        return false;
    };
    // Has to precede AttrSetsSerialise, whose empty answer for sets that do not fit would
    // otherwise be saved as an empty file.
    if (const std::string beyond = AttrSetsBeyondFile(sets); !beyond.empty())
        return fail("The attribute set file \"" + PathToWindows1252(path) + "\" was not written: " + beyond +
                    ".");
    if (::access(path.c_str(), F_OK) == 0) {
        struct stat st {};
        // Replacing a file by renaming asks for rights on its folder, not on the file, so a
        // read-only mark has to be looked for here. Mode 0444 is refused; one write bit, as in
        // 0644, is enough to go on.
        if (::stat(path.c_str(), &st) == 0 && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
            return fail("The attribute set file \"" + PathToWindows1252(path) +
                        "\" is read-only; it was not written.");
        std::vector<unsigned char> existing;
        bool exists = false;
        std::vector<RangeSet> present;
        const AttrFileFault fault = readFile(path, &existing, &exists)
                                        ? AttrSetsParse(existing.data(), existing.size(), &present)
                                        : AttrFileFault::Unreadable;
        // Any fault stops the save, even a mere wrong size: the file may be something else, or
        // hold data that the parse did not return.
        if (fault != AttrFileFault::None)
            return fail(AttrFileFaultMessage(path, fault) + " It was not written over.");
    }
    const std::vector<unsigned char> bytes = AttrSetsSerialise(sets);
    const AtomicSave saved = SaveFileAtomically(
        path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    switch (saved.stage) {
    case AtomicSave::Done:
        break;
    case AtomicSave::Open:
        return fail("The attribute set file \"" + PathToWindows1252(path) +
                    "\" cannot be written: " + saved.reason + ".");
    case AtomicSave::Write:
        return fail("The attribute set file \"" + PathToWindows1252(path) +
                    "\" could not be written in full.");
    case AtomicSave::Replace:
        return fail("The attribute set file \"" + PathToWindows1252(path) +
                    "\" cannot be replaced: " + saved.reason + ".");
    }
    return true;
}

extern "C" {

// Drops the fault and its message; a caller that has to report them uses AttrSetsLoadFrom.
OBJHANDLE AttrSetsLoad(OBJectKernel *kernel) { return AttrSetsLoadFrom(kernel, std::string()).list; }

int AttrSetsSave(OBJectKernel *kernel, OBJHANDLE list)
{
    return AttrSetsSaveTo(kernel, list, std::string(), nullptr) ? 1 : 0;
}

void AttrSetBuiltIn(OBJectKernel *kernel, OBJHANDLE list)
{
    if (kernel && list)
        AttrSetCreate(kernel, list, AttrSetGray64());
}

// The first flagged set in list order wins when several are flagged; 0 when none is.
OBJHANDLE AttrSetDefault(OBJectKernel *kernel, OBJHANDLE list)
{
    if (!kernel || !list)
        return 0;
    for (OBJHANDLE d : ReferenceTargets(kernel, list, REF_PRES_DESCR)) {
        PresDescrRecord r;
        if (PresDescrRead(kernel, d, &r) && r.columnWord != 0)
            return d;
    }
    return 0;
}

// Replaces the range header and the intervals, while the presentation keeps its own record with
// type and name. The presentation's type places the intervals, so a set's intervals from byte 48
// land at byte 224 in a grid.
int CopyRangesToPres(OBJectKernel *kernel, OBJHANDLE presentation, OBJHANDLE set)
{
    RangeHeader h;
    std::vector<RangeInterval> intervals;
    PresDescrRecord r;
    // A presentation the user discarded (kept hidden for undo) takes no set.
    if (!kernel || !IsOBJectInDocument(kernel, presentation) || !PresDescrRead(kernel, presentation, &r) ||
        (r.type != PRES_RANGES && r.type != PRES_GRID) || !RangeBlockRead(kernel, set, &h, &intervals))
        return 0;
    return RangeBlockWrite(kernel, presentation, h, intervals) ? 1 : 0;
}

// Acts only on a presentation without intervals, so ranges already chosen are never replaced.
void RangesDefault(HWND window, OBJHANDLE presentation)
{
    OBJectKernel *kernel = PresKernelOf(window);
    RangeHeader h;
    if (!kernel || !IsOBJectInDocument(kernel, presentation) || !RangeHeaderRead(kernel, presentation, &h) ||
        h.count)
        return;
    const OBJHANDLE list = AttrSetsLoad(kernel);
    if (const OBJHANDLE d = AttrSetDefault(kernel, list); d && CopyRangesToPres(kernel, presentation, d)) {
        // Read again because the copy has replaced the header. The flag is added to those of the
        // set, so its division stays: quantiles (4) becomes 5.
        RangeHeaderRead(kernel, presentation, &h);
        h.flags |= RANGE_SELF_ADJUST;
        RangeHeaderWrite(kernel, presentation, h);
    }
    AttrSetsFree(kernel, list);
}

int RangeByName(OBJectKernel *kernel, OBJHANDLE presentation, const char *name)
{
    if (!kernel || !name)
        return 0;
    const OBJHANDLE list = AttrSetsLoad(kernel);
    OBJHANDLE match = 0;
    // The loop does not stop at a match, so the last of several sets with the same name is taken.
    for (OBJHANDLE d : ReferenceTargets(kernel, list, REF_PRES_DESCR)) {
        PresDescrRecord r;
        // The comparison ends at the field's size, where a longer name with the same beginning
        // would pass as equal; the length test rules that out.
        if (PresDescrRead(kernel, d, &r) && std::strncmp(r.name, name, sizeof r.name) == 0 &&
            std::strlen(name) < sizeof r.name)
            match = d;
    }
    // The matching set lives under the list, so the copy comes before the list is freed.
    const int copied = match ? CopyRangesToPres(kernel, presentation, match) : 0;
    AttrSetsFree(kernel, list);
    return copied;
}

} // extern "C"
