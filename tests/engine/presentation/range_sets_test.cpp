// Attribute range sets: the range block, the file "gorm5.att" with its
// reader and writer, the built-in set, the default set and the copy of a
// set into a ranges or grid presentation.
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/range_intervals.h"
#include "engine/presentation/range_sets.h"
#include "tests/engine/presentation/attr_dir_fixture.h"
#include "tests/engine/presentation/presentation_window_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so a comparison with
// the expected bytes fails instead of passing unnoticed.
std::vector<unsigned char> readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates what was there, so a shorter image leaves no tail of the one before it. The stream
// closes on return, so a load right after sees the whole content.
void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds adjoining classes of width 1 from `base` upwards: 5 intervals from -2 run from -2..-1 up
// to 2..3. `isDefault` goes into columnWord, where 1 marks the set that is taken by default.
RangeSet makeSet(const char *name, int intervals, uint16_t isDefault, double base = 0)
{
    RangeSet s;
    s.record.type = PRES_RANGES;
    s.record.columnWord = isDefault;
    std::strncpy(s.record.name, name, sizeof s.record.name - 1);
    s.header.decimals = 1;
    s.header.from = base;
    s.header.to = base + intervals;
    for (int i = 0; i < intervals; ++i) {
        RangeInterval iv{};
        iv.lower = base + i;
        iv.upper = base + i + 1;
        iv.colour = COLORREF(0x10203 * (i + 1));
        // Cycles through -1 to 5, so the eighth interval has -1 again.
        iv.hatch = i % 7 - 1;
        std::snprintf(iv.legend, sizeof iv.legend, "class %d", i);
        s.intervals.push_back(iv);
    }
    // Taken once from the argument. A test that resizes the vector afterwards leaves this count
    // behind, and the writer has to go by the vector.
    s.header.count = uint16_t(intervals);
    return s;
}

// Runs each test against a set file in a directory of its own. `load` and `listOf` go between the
// file, the kernel's list objects and plain RangeSet values, so the tests can compare values after
// the kernel objects are freed.
class RangeSetsTest : public AttachedPresentationWindowTest {
protected:
    void SetUp() override
    {
        AttachedPresentationWindowTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to write
        // sets without its temporary directory.
        ASSERT_TRUE(attr.ok());
        dir = attr.dir;
        path = attr.path;
    }
    OBJectKernel *kernel() const { return rec.kernel; }

    // Loads the file at `path` and checks the rule that holds for each load: the message is empty
    // exactly when there is no fault, and otherwise it names the file.
    std::vector<RangeSet> load(AttrFileFault expected)
    {
        const AttrLoadResult r = AttrSetsLoadFrom(kernel(), "");
        EXPECT_EQ(r.fault, expected);
        EXPECT_EQ(r.message.empty(), expected == AttrFileFault::None);
        if (!r.message.empty()) {
            EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
        }
        // The sets are copied out before the list is freed, so the caller has nothing to release.
        std::vector<RangeSet> sets = AttrSetsOfList(kernel(), r.list);
        AttrSetsFree(kernel(), r.list);
        return sets;
    }
    // Makes a list object holding one set object per element, in the given order. The caller frees
    // it with AttrSetsFree.
    OBJHANDLE listOf(const std::vector<RangeSet> &sets)
    {
        const OBJHANDLE list = CreateOBJect(kernel(), CLASS_PRESLIST);
        for (const RangeSet &s : sets)
            EXPECT_NE(AttrSetCreate(kernel(), list, s), 0u);
        return list;
    }

    TempAttributeDir attr;
    std::string dir, path;
};

TEST_F(RangeSetsTest, PathFollowsTheVariable)
{
    EXPECT_EQ(AttrSetFilePath(), path);
    // From here on the path lies outside the temporary directory, so this test only looks at the
    // path and writes nothing.
    unsetenv("MAP_ATTRIBUTE_DIR");
    const std::string beside = AttrSetFilePath();
    EXPECT_NE(beside, path);
    // "/gorm5.att" has 10 characters. A path shorter than that would make substr throw, which also
    // fails the test.
    EXPECT_EQ(beside.substr(beside.size() - 10), "/gorm5.att");
}

// No file is written first, so the load has to fall back on the built-in set, and that counts as
// no fault: `load` checks that the message stays empty.
TEST_F(RangeSetsTest, BuiltInSetStandsInForAMissingFile)
{
    const std::vector<RangeSet> sets = load(AttrFileFault::None);
    ASSERT_EQ(sets.size(), 1u);
    const RangeSet &g = sets[0];
    EXPECT_STREQ(g.record.name, "gray64");
    EXPECT_EQ(g.record.columnWord, 1);
    EXPECT_EQ(g.header.count, 64);
    EXPECT_EQ(g.header.decimals, 2);
    EXPECT_EQ(g.header.flags, RANGE_SELF_ADJUST);
    EXPECT_EQ(g.header.to, 64.0);
    // The built-in classes have width 1 from 0, so 10.5 falls in class 10, from 10 to 11. The grey
    // of class k is 4 * k: class 10 gives 40 (0x28) and class 63 gives 252 (0xFC).
    const int k = RangeClassify(g.intervals, 10.5);
    ASSERT_EQ(k, 10);
    EXPECT_EQ(g.intervals[10].lower, 10.0);
    EXPECT_EQ(g.intervals[10].upper, 11.0);
    EXPECT_EQ(g.intervals[10].colour, COLORREF(0x282828)); // grey 40
    EXPECT_EQ(g.intervals[63].colour, COLORREF(0xFCFCFC));
    EXPECT_EQ(g.intervals[63].hatch, kHatchSolid);
}

TEST_F(RangeSetsTest, WrittenFileReadsAndWritesBackByteForByte)
{
    // A set without intervals stands between two that have some, so the reader must find the third
    // set right behind the second's record. The third starts below zero.
    const std::vector<RangeSet> sets = {makeSet("one", 3, 0), makeSet("two", 0, 1),
                                        makeSet("three", 5, 0, -2)};
    const OBJHANDLE list = listOf(sets);
    std::string message;
    ASSERT_TRUE(AttrSetsSaveTo(kernel(), list, "", &message)) << message;
    AttrSetsFree(kernel(), list);
    const std::vector<unsigned char> first = readBytes(path);
    // 16 bytes of file header, 180 for each of the 3 sets and 64 for each of the 3 + 0 + 5
    // intervals: 1068 bytes.
    ASSERT_EQ(first.size(), 16u + 3 * 180 + 8 * 64);
    // Numbers are stored low byte first: the file starts with 0xFB, 0x4A, and then the version 5.
    EXPECT_EQ(first[0] | first[1] << 8, 0x4AFB);
    EXPECT_EQ(first[2] | first[3] << 8, 5);
    EXPECT_EQ(std::vector<unsigned char>(first.begin() + 10, first.begin() + 16),
              std::vector<unsigned char>(6, 0));

    const std::vector<RangeSet> back = load(AttrFileFault::None);
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(back[i].record.name, sets[i].record.name);
        ASSERT_EQ(back[i].intervals.size(), sets[i].intervals.size());
        for (size_t k = 0; k < back[i].intervals.size(); ++k) {
            EXPECT_EQ(back[i].intervals[k].lower, sets[i].intervals[k].lower);
            EXPECT_STREQ(back[i].intervals[k].legend, sets[i].intervals[k].legend);
        }
    }
    // Writing the sets just read must give the same bytes, which also covers the fields not
    // compared one by one above.
    const OBJHANDLE again = listOf(back);
    ASSERT_TRUE(AttrSetsSaveTo(kernel(), again, "", &message)) << message;
    AttrSetsFree(kernel(), again);
    EXPECT_EQ(readBytes(path), first);
    EXPECT_EQ(AttrSetsSerialise(back), first);
}

TEST_F(RangeSetsTest, HeaderCases)
{
    // 16 bytes with 0 sets: no sets, not the built-in one.
    std::vector<unsigned char> empty = AttrSetsSerialise({});
    ASSERT_EQ(empty.size(), 16u);
    writeBytes(path, empty);
    EXPECT_TRUE(load(AttrFileFault::None).empty());

    // Version 4 reads like version 5.
    std::vector<unsigned char> v4 = AttrSetsSerialise({makeSet("old", 2, 1)});
    // Byte 2 is the low byte of the version; its high byte is 0 already.
    v4[2] = 4;
    writeBytes(path, v4);
    const std::vector<RangeSet> old = load(AttrFileFault::None);
    ASSERT_EQ(old.size(), 1u);
    EXPECT_STREQ(old[0].record.name, "old");

    // Bytes past the size the header gives: the sets within it are read,
    // and the file is told as not of its header's size.
    std::vector<unsigned char> trailing = v4;
    // The surplus bytes look like the start of another file header, yet they must not be read as
    // one.
    trailing.insert(trailing.end(), {0xFB, 0x4A, 5, 0});
    writeBytes(path, trailing);
    const std::vector<RangeSet> within = load(AttrFileFault::Size);
    ASSERT_EQ(within.size(), 1u);
    EXPECT_STREQ(within[0].record.name, "old");
    // A header that gives more than the file holds: no sets at all.
    std::vector<unsigned char> stretched = v4;
    // Byte 4 is the low byte of the total size. This file has 16 + 180 + 2 * 64 = 324 bytes
    // (0x144), so the header now claims 325 and there is no carry into the next byte.
    stretched[4] += 1;
    writeBytes(path, stretched);
    EXPECT_TRUE(load(AttrFileFault::Size).empty());

    // A wrong magic: the built-in set, with a message.
    std::vector<unsigned char> magic = v4;
    magic[0] ^= 1;
    writeBytes(path, magic);
    const std::vector<RangeSet> stand = load(AttrFileFault::Magic);
    ASSERT_EQ(stand.size(), 1u);
    EXPECT_STREQ(stand[0].record.name, "gray64");
}

TEST_F(RangeSetsTest, FaultyFilesGiveAClearErrorAndAreNotWrittenOver)
{
    const std::vector<unsigned char> good = AttrSetsSerialise({makeSet("a", 2, 1), makeSet("b", 3, 0)});
    std::vector<std::vector<unsigned char>> bad;
    // Cuts the file at each length from 0 to one byte short of whole. The empty file is among
    // them: it counts as faulty, unlike a file that is missing.
    for (size_t n = 0; n < good.size(); ++n)
        bad.emplace_back(good.begin(), good.begin() + long(n));
    // Each call starts from a fresh copy of the good bytes, so a bad file differs from it in a
    // single place.
    auto flipped = [&](size_t at, unsigned char x) {
        std::vector<unsigned char> b = good;
        b[at] ^= x;
        return b;
    };
    // The good file has 16 + 2 * 180 + 5 * 64 = 696 bytes (0x2B8); the flipped bit makes the
    // header claim 760.
    bad.push_back(flipped(4, 0x40));        // total size
    bad.push_back(flipped(8, 0x01));        // number of sets
    // Turns the count 2 into 3, and the next line into 32,770, while the total size stays, so the
    // counts no longer agree with it.
    bad.push_back(flipped(16 + 132, 0x01)); // first set's interval count
    bad.push_back(flipped(16 + 133, 0x80));
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    bad.push_back(longer);

    // A sound set to save: the refusal below comes from the faulty file already in place, not from
    // what is being written.
    const OBJHANDLE mine = listOf({makeSet("mine", 1, 1)});
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        writeBytes(path, bad[i]);
        const AttrLoadResult r = AttrSetsLoadFrom(kernel(), "");
        EXPECT_NE(r.fault, AttrFileFault::None);
        EXPECT_NE(r.message.find(path), std::string::npos);
        // A faulty load can still hand back a list with sets in it, so it is freed here as after a
        // good load.
        AttrSetsFree(kernel(), r.list);
        std::string message;
        EXPECT_FALSE(AttrSetsSaveTo(kernel(), mine, "", &message));
        EXPECT_NE(message.find(path), std::string::npos);
        EXPECT_EQ(readBytes(path), bad[i]);
    }
    AttrSetsFree(kernel(), mine);
}

// The file counts sets and intervals in 16 bits: 65,535 of each are written
// and read back whole; one more is refused with a message naming the file,
// and the file there stays as it was (a wrapped count would leave it
// inconsistent, every set in it unreadable and later writes refused).
TEST_F(RangeSetsTest, CountsPastSixteenBitsAreRefusedBeforeWriting)
{
    const std::vector<unsigned char> good = AttrSetsSerialise({makeSet("kept", 2, 1)});
    const struct Case {
        const char *name;
        size_t sets, intervals;
        bool written;
    } cases[] = {
        {"65,535 intervals", 1, 0xFFFF, true},
        {"65,536 intervals", 1, 0x10000, false},
        {"65,535 sets", 0xFFFF, 0, true},
        {"65,536 sets", 0x10000, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, good);
        RangeSet big = makeSet("big", 0, 1);
        // Only the vector grows; header.count stays 0 from makeSet. The count read back below
        // therefore shows that the writer takes it from the vector.
        big.intervals.resize(c.intervals, makeSet("one", 1, 0).intervals[0]);
        const std::vector<RangeSet> sets(c.sets, big);
        std::string message;
        EXPECT_EQ(AttrSetsWriteFile(sets, "", &message), c.written) << message;
        if (!c.written) {
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(AttrSetsBeyondFile(sets), "");
            EXPECT_TRUE(AttrSetsSerialise(sets).empty());
            // The good file written at the top of the round is still there, so the refusal came
            // before the file was opened for truncating.
            EXPECT_EQ(readBytes(path), good) << "the file there is kept";
            continue;
        }
        std::vector<RangeSet> back;
        ASSERT_EQ(AttrSetsReadFile("", &back), AttrFileFault::None);
        ASSERT_EQ(back.size(), c.sets);
        EXPECT_EQ(back.back().intervals.size(), c.intervals);
        EXPECT_EQ(back.back().header.count, c.intervals);
    }
}

TEST_F(RangeSetsTest, ReadOnlyFileIsReportedAndKept)
{
    const std::vector<unsigned char> good = AttrSetsSerialise({makeSet("kept", 2, 1)});
    writeBytes(path, good);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const OBJHANDLE list = listOf({makeSet("new", 1, 1)});
    std::string message;
    EXPECT_FALSE(AttrSetsSaveTo(kernel(), list, "", &message));
    EXPECT_NE(message.find("read-only"), std::string::npos);
    EXPECT_EQ(readBytes(path), good);
    // The variant without a message tells the same failure by returning 0.
    EXPECT_EQ(AttrSetsSave(kernel(), list), 0);
    AttrSetsFree(kernel(), list);
    ::chmod(path.c_str(), 0644);
}

TEST_F(RangeSetsTest, NamesAndLegendsWithoutAnEndAreEnded)
{
    RangeSet s = makeSet("x", 1, 1);
    // Fills the whole field, terminator included. The file then holds 128 and 36 characters
    // without an end, and reading gives up the last one of each for the terminator.
    std::memset(s.record.name, 'N', sizeof s.record.name);
    std::memset(s.intervals[0].legend, 'L', sizeof s.intervals[0].legend);
    writeBytes(path, AttrSetsSerialise({s}));
    const std::vector<RangeSet> back = load(AttrFileFault::None);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(std::strlen(back[0].record.name), 127u);
    EXPECT_EQ(std::strlen(back[0].intervals[0].legend), 35u);
}

TEST_F(RangeSetsTest, DefaultAndByName)
{
    // Two sets share a name and differ in count and base, so the intervals read back tell which of
    // them was taken. Only "other" is marked as default.
    writeBytes(path,
               AttrSetsSerialise({makeSet("twin", 2, 0), makeSet("other", 4, 1), makeSet("twin", 3, 0, 10)}));
    const OBJHANDLE list = AttrSetsLoad(kernel());
    char name[130] = {};
    P_GetName(kernel(), AttrSetDefault(kernel(), list), name, sizeof name);
    EXPECT_STREQ(name, "other");
    AttrSetsFree(kernel(), list);

    const OBJHANDLE pres = CreatePresDescr(kernel(), PRES_RANGES, "p");
    ASSERT_EQ(RangeByName(kernel(), pres, "twin"), 1);
    RangeHeader h;
    std::vector<RangeInterval> iv;
    ASSERT_TRUE(RangeBlockRead(kernel(), pres, &h, &iv));
    ASSERT_EQ(iv.size(), 3u); // the later of the two
    EXPECT_EQ(iv[0].lower, 10.0);
    // An unknown name returns 0 and leaves the 3 intervals copied before.
    EXPECT_EQ(RangeByName(kernel(), pres, "nobody"), 0);
    ASSERT_TRUE(RangeBlockRead(kernel(), pres, &h, &iv));
    EXPECT_EQ(iv.size(), 3u);

    // A new presentation takes the default set and adjusts itself.
    const OBJHANDLE fresh = CreatePresDescr(kernel(), PRES_RANGES, "q");
    RangesDefault(window, fresh);
    ASSERT_TRUE(RangeBlockRead(kernel(), fresh, &h, &iv));
    // The 4 intervals are those of "other". makeSet does not set the self-adjusting flag; it
    // belongs to taking a set by default.
    EXPECT_EQ(iv.size(), 4u);
    EXPECT_TRUE(h.flags & RANGE_SELF_ADJUST);

    // Presentations the user discarded (kept hidden for undo) take no set:
    // undoing the discard brings back the classes they had.
    const OBJHANDLE empty = CreatePresDescr(kernel(), PRES_RANGES, "e");
    // Set before the deletions, so that they are recorded and can be taken back.
    rec.undoEnabled = 1;
    for (const OBJHANDLE h2 : {pres, empty})
        ASSERT_EQ(Undo_DeleteOBJect(kernel(), h2), 1);
    // Closes both deletions into one step, so the single Undo_Undo below brings back both
    // presentations.
    ASSERT_EQ(Undo_SetNewStep(window, kernel(), UNDO_OP_DELETE), 1);
    EXPECT_EQ(RangeByName(kernel(), pres, "other"), 0);
    RangesDefault(window, empty);
    ASSERT_EQ(Undo_Undo(kernel()), 1);
    ASSERT_TRUE(RangeBlockRead(kernel(), pres, &h, &iv));
    EXPECT_EQ(iv.size(), 3u);
    ASSERT_TRUE(RangeBlockRead(kernel(), empty, &h, &iv));
    EXPECT_EQ(iv.size(), 0u);
}

TEST_F(RangeSetsTest, CopyIntoAGridKeepsItsDataBehindTheIntervals)
{
    const OBJHANDLE grid = CreatePresDescr(kernel(), PRES_GRID, "grid");
    RangeSet five = makeSet("five", 5, 0);
    ASSERT_TRUE(RangeBlockWrite(kernel(), grid, five.header, five.intervals));
    // The grid's own data behind its intervals.
    const uint32_t dataAt = 224 + 5 * 64;
    std::vector<unsigned char> gridData(40);
    for (size_t i = 0; i < gridData.size(); ++i)
        gridData[i] = static_cast<unsigned char>(i * 7 + 3);
    ASSERT_TRUE(ReSizeOBJectData(kernel(), grid, dataAt + uint32_t(gridData.size())));
    char *space = DataSpaceBegin(OBJectLock(kernel(), grid));
    // Marks the 176 bytes between the range header and the intervals, which the copy must leave
    // alone.
    std::memset(space + 48, 0x5A, 224 - 48);
    std::memcpy(space + dataAt, gridData.data(), gridData.size());

    const OBJHANDLE list = CreateOBJect(kernel(), CLASS_PRESLIST);
    const OBJHANDLE three = AttrSetCreate(kernel(), list, makeSet("three", 3, 1, 7));
    // Going from 5 to 3 intervals takes out 2 * 64 = 128 bytes, so the grid's data must move down
    // from 544 to 416.
    ASSERT_EQ(CopyRangesToPres(kernel(), grid, three), 1);
    AttrSetsFree(kernel(), list);

    ASSERT_EQ(DataSpaceSize(kernel(), grid), dataAt - 128 + gridData.size());
    // The pointer is fetched again because the copy resized the object's data, which may have
    // moved it.
    space = DataSpaceBegin(OBJectLock(kernel(), grid));
    EXPECT_EQ(std::vector<unsigned char>(space + dataAt - 128, space + dataAt - 128 + gridData.size()),
              gridData);
    EXPECT_EQ(std::count(space + 48, space + 224, 0x5A), 224 - 48);
    RangeHeader h;
    std::vector<RangeInterval> iv;
    ASSERT_TRUE(RangeBlockRead(kernel(), grid, &h, &iv));
    ASSERT_EQ(iv.size(), 3u);
    EXPECT_EQ(iv[0].lower, 7.0);
}

} // namespace
