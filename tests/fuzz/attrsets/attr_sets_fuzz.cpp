// libFuzzer target of the reader of attribute-set files ("gorm5.att"): any
// bytes either read cleanly or give a fault; sets read cleanly write back
// to a file of the stated size that reads again to the same sets, and the
// sets read before a fault lie inside the bytes. With ATTRSETS_FUZZ_SEEDS
// set to a folder, it writes seed files there and exits.
#include "engine/presentation/range_sets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

RangeSet seedSet(const char *name, int n)
{
    RangeSet s;
    s.record.type = PRES_RANGES;
    s.record.columnWord = n % 2;
    std::strncpy(s.record.name, name, sizeof s.record.name - 1);
    s.header.count = uint16_t(n);
    s.header.decimals = 2;
    s.header.to = n;
    for (int i = 0; i < n; ++i) {
        RangeInterval iv{};
        iv.lower = i;
        iv.upper = i + 1;
        iv.colour = COLORREF(i * 0x030201);
        iv.hatch = i % 7 - 1;
        std::snprintf(iv.legend, sizeof iv.legend, "L%d", i);
        s.intervals.push_back(iv);
    }
    return s;
}

void writeSeeds(const char *folder)
{
    const std::vector<std::vector<RangeSet>> seeds = {
        {}, {seedSet("one", 1)}, {seedSet("a", 3), seedSet("b", 0), seedSet("c", 5)}, {AttrSetGray64()}};
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::vector<unsigned char> bytes = AttrSetsSerialise(seeds[i]);
        const std::string path = std::string(folder) + "/seed" + std::to_string(i) + ".att";
        if (FILE *f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (const char *folder = std::getenv("ATTRSETS_FUZZ_SEEDS")) {
        writeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<RangeSet> sets;
    const AttrFileFault fault = AttrSetsParse(data, size, &sets);
    size_t used = kAttrFileHeaderSize;
    for (const RangeSet &s : sets) {
        check(s.intervals.size() == s.header.count);
        check(s.record.name[sizeof s.record.name - 1] == 0);
        for (const RangeInterval &i : s.intervals)
            check(i.legend[kLegendTextSize - 1] == 0);
        used += kAttrSetFixedSize + s.intervals.size() * sizeof(RangeInterval);
    }
    check(sets.empty() || used <= size);
    if (fault != AttrFileFault::None)
        return 0;
    check(used == size);
    const std::vector<unsigned char> again = AttrSetsSerialise(sets);
    check(again.size() == size);
    std::vector<RangeSet> back;
    check(AttrSetsParse(again.data(), again.size(), &back) == AttrFileFault::None);
    check(back.size() == sets.size());
    check(AttrSetsSerialise(back) == again);
    return 0;
}
