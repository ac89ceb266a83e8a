// libFuzzer target of the data link's CSV reader: any bytes are either
// refused with a reason and nothing kept, or read into rows of exactly one
// value per named column at positions within the map's range, for a
// document without a grid, on UTM and on the National Grid; the row shown
// near a position is one of them and lies within reach.
#include "editor/tools/data_link.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    for (int grid : {0, 30, 61}) {
        TDataBundle bundle;
        std::vector<std::string> problems;
        const bool read = ReadDataLinkText(text, grid, bundle, problems);
        if (!read) {
            check(!problems.empty());
            check(bundle.Count() == 0 && bundle.RowCount() == 0);
            continue;
        }
        check(!bundle.Names.empty() && bundle.Names.size() <= kMaxDataColumns);
        check(bundle.Count() == bundle.RowCount());
        for (const TPoint &at :
             {TPoint(0, 0), TPoint(40000000, 580000000), TPoint(-2147483647, 2147483647)}) {
            const TPointsTreeNode *node = bundle.Nearest(at);
            check((node == nullptr) == (bundle.Count() == 0));
            if (!node)
                continue;
            const std::vector<std::string> *row = TDataBundle::RowOf(node);
            check(row && row->size() == bundle.Names.size());
            if (const std::vector<std::string> *near = RowWithinReach(bundle, node->Point.x, node->Point.y))
                check(near->size() == bundle.Names.size());
            else
                check(false);
        }
    }
    return 0;
}
