// The one report at the end of an import: counts, what was left out by
// kind and reason, the identifier problems of the batch, and when it is
// shown.
#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/import_report.h"
#include "editor/shell/map/idents.h"

#include <gtest/gtest.h>

namespace {

TEST(ImportReport, CountsKindsAndReasonsAndIsShownOnlyWhenItTellsSomething)
{
    struct Case {
        const char *what;
        int imported;
        std::vector<std::pair<std::string, int>> leftOut; // kind and count
        std::string warning, note;
        std::string text;
        bool shown;
    };
    const Case cases[] = {
        {"plain",
         3,
         {},
         "",
         "Positions were read as metres of OSGB.",
         "Imported from a.shp: 3 objects.\r\rPositions were read as metres of OSGB.",
         false},
        {"one object", 1, {}, "", "", "Imported from a.shp: 1 object.", false},
        {"left out, counts add up",
         2,
         {{"point", 1}, {"point", 2}, {"null shape", 1}},
         "",
         "",
         "Imported from a.shp: 2 objects.\r\rLeft out or cut short:\r  3 points: not taken.\r  1 null shape: "
         "not taken.",
         true},
        {"a warning",
         0,
         {},
         "Feet were converted.",
         "",
         "Imported from a.shp: 0 objects.\r\rFeet were converted.",
         true},
        {"nothing left out of none", 4, {{"point", 0}}, "", "", "Imported from a.shp: 4 objects.", false},
    };
    for (const Case &c : cases) {
        MessageRecorder answers(IDOK);
        TImportReport report("a.shp");
        report.Imported(c.imported);
        for (const auto &[kind, count] : c.leftOut)
            report.LeftOut(kind, kind + "s", "not taken", count);
        report.Warn(c.warning);
        report.Note(c.note);
        EXPECT_EQ(report.Text(), c.text) << c.what;
        EXPECT_EQ(report.Finish(), c.text) << c.what;
        EXPECT_EQ(report.WorthShowing(), c.shown) << c.what;
        ASSERT_EQ(answers.texts.size(), c.shown ? 1u : 0u) << c.what;
        if (c.shown) {
            EXPECT_EQ(answers.texts[0], c.text) << c.what;
        }
    }
}

TEST(ImportReport, TheLoggersProblemsAreCountedByKind)
{
    TIDLogger logger;
    logger.Start("t");
    MessageRecorder answers(IDNO);
    logger.Log("ABCDEFGHIJKL", "ABCDEFGHIJKLMNOP", TIDLogger::kTooLong);
    logger.Log("A/1", "A", TIDLogger::kDuplicate);
    logger.Log("", "", TIDLogger::kEmpty);
    logger.LogDescription("short", "short and long");
    logger.LogDescription("more", "more and more");
    TImportReport report;
    report.IdentifierProblems(logger);
    EXPECT_EQ(report.LeftOutCount("identifier cut short"), 1);
    EXPECT_EQ(report.LeftOutCount("empty identifier"), 1);
    EXPECT_EQ(report.LeftOutCount("description cut short"), 2);
    EXPECT_NE(report.Text().find("  2 descriptions cut short: longer than the map keeps."), std::string::npos)
        << report.Text();
    EXPECT_NE(report.Text().find("1 identifier that another object had was made unique."), std::string::npos)
        << report.Text();
}

// The file a report (and a layer named after the file) names: the name
// without its folder, its letters in the document's Windows-1252; a letter
// that code page lacks becomes "?".
TEST(ImportReport, FileSourceIsTheNameInTheDocumentsLetters)
{
    struct Case {
        const char *path; // UTF-8, as the file system spells it
        std::string source;
    };
    const Case cases[] = {
        {"/data/roads.shp", "roads.shp"},
        {"/d\u00e9p\u00f4t/Caf\u00e9 \u2013 plan.dxf", "Caf\xE9 \x96 plan.dxf"},
        {"/data/\u20ac and \u0152uvre.kml", "\x80 and \x8Cuvre.kml"},
        {"/data/\u5730\u56f3.gml", "??.gml"},
        {"plain.csv", "plain.csv"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TImportReport::FileSource(c.path), c.source) << c.path;
}

} // namespace
