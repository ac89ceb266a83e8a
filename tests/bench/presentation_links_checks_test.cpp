// The presentation links benchmark's check against planted faults in the
// rows read: a row changed, cut, lost, doubled or moved, the cell of the
// next column taken, and a plain split that went wrong itself.
#include "bench/presentation_links/presentation_links_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Every cell's text carries its row and column, so no two rows are alike and a moved, doubled or
// misplaced cell shows in the text.
const std::vector<std::string> kColumn = {"r0c3", "r1c3", "r2c3", "r3c3"};

// The views point into the strings of the vector passed in and copy no text, so that vector must
// stay alive and unchanged for as long as the result is used.
std::vector<std::string_view> Rows(const std::vector<std::string> &texts)
{
    return std::vector<std::string_view>(texts.begin(), texts.end());
}

TEST(PresentationLinksChecks, TheTrueRowsPass)
{
    const bench::Verdict v = presentation_links_bench::CheckColumn(Rows(kColumn), Rows(kColumn), kColumn);
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(PresentationLinksChecks, PlantedFaultsFail)
{
    const std::vector<std::string> changed = {"r0c3", "r1c3", "r2c4", "r3c3"};
    const std::vector<std::string> cut = {"r0c3", "r1c", "r2c3", "r3c3"};
    // Only the last row keeps its carriage return, which makes it five characters instead of four;
    // the number of rows is still right.
    const std::vector<std::string> withCr = {"r0c3", "r1c3", "r2c3", "r3c3\r"};
    const std::vector<std::string> lost = {"r0c3", "r1c3", "r2c3"};
    const std::vector<std::string> doubled = {"r0c3", "r1c3", "r1c3", "r2c3", "r3c3"};
    const std::vector<std::string> moved = {"r1c3", "r0c3", "r2c3", "r3c3"};
    // The same number of rows and the same text lengths as the true column; only the last
    // character of each cell differs.
    const std::vector<std::string> nextColumn = {"r0c4", "r1c4", "r2c4", "r3c4"};
    const std::vector<std::string> none;
    // The members are references, so the vectors named above must outlive the table.
    struct Planted {
        const char *fault;
        const std::vector<std::string> &ours, &reference;
    };
    // The last two rows show why the check also takes the known column. A wrong reference fails
    // even when ours is right, and two sides that both lost the fourth row agree with each other
    // at three rows and differ only from kColumn.
    const Planted planted[] = {
        {"a row's text changed", changed, kColumn},
        {"a row cut short", cut, kColumn},
        {"the line end kept on the last row", withCr, kColumn},
        {"the last row lost", lost, kColumn},
        {"a row read twice", doubled, kColumn},
        {"two rows in the other order", moved, kColumn},
        {"the next column's cells", nextColumn, kColumn},
        {"no rows at all", none, kColumn},
        {"the plain split wrong, ours right", kColumn, changed},
        {"both wrong the same way", lost, lost},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(presentation_links_bench::CheckColumn(Rows(p.ours), Rows(p.reference), kColumn).passed)
            << p.fault;
    // Nothing differs between three empty lists, but a column without rows must fail.
    EXPECT_FALSE(presentation_links_bench::CheckColumn({}, {}, {}).passed) << "an empty column";
}

} // namespace
