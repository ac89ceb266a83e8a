// Survey data sets: templates written as lookup tables and a capture layer
// of a map set through the datastore, read back with sqlite3; templates
// that cannot be written are refused with their reason and write nothing.
#include "exchange_fixture.h"

#include "tests/modules/skw_datastore/store_client.h"
#include "tests/support/temp_settings.h"

#include "editor/exchange/skw_map.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes survey templates as text files, adds each to a new map set through the datastore and
// reads the saved file back with SQL. Survey() makes one such pass for the tests: template file,
// new set, AddSurvey, Save, then the path of the saved file or an empty string. The store server
// has to be registered first, so SetUp ends a test whose registration fails. The templates and
// sets of one test share its temporary folder, which is why the loops give each case its own set
// name.
class SKWSurvey : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(RegisterStoreServer(), S_OK); }
    std::string base() const { return dir.path().toStdString(); }
    std::string Template(const std::string &name, const std::string &text)
    {
        const std::string file = base() + "/" + name + ".txt";
        WriteFile(file, text);
        return file;
    }
    // A set with the template added and saved; its file, or empty when
    // AddSurvey refused (why then holds its reason).
    std::string Survey(const std::string &set, const std::string &text, std::string *why = nullptr)
    {
        TSKWLink link(base());
        std::unique_ptr<TSKWMap> writer = link.NewSet(set);
        EXPECT_TRUE(writer) << link.LastError;
        if (!writer)
            return {};
        const bool added = writer->AddSurvey(Template(set, text));
        // Taken before Save, so why holds what AddSurvey left in LastError, whatever Save does to
        // it. When NewSet fails, why stays untouched.
        if (why)
            *why = writer->LastError;
        // A refused template does not stop the save: the refusal test opens the file afterwards to
        // see that it holds no survey content. The writer, declared after link, is destroyed
        // before it, and both are gone when the caller queries the file.
        EXPECT_TRUE(writer->Save()) << writer->LastError;
        return added ? base() + "/Skerrow Database/" + set + ".gdb" : std::string();
    }

    TempSettingsFolders settings;
    QTemporaryDir dir;
};

// Species has two categories, the second untitled, while Condition has one. Kind depends on Later,
// which stands below it, so a dependency may point forward in the file.
constexpr const char *kTrees = R"([Survey]
Title=Trees
Capture=2
Symbol=514
[End]
[Table]
Title=Species
Category=Broadleaf
Item=Oak
Item=Ash
Category=
Item=Yew
AddNew=T
[End]
[Table]
Title=Condition
Category=Trees
Item=Good
Item=Poor
[End]
[Topic]
Title=Notes
Lines=3
Width=40
[End]
[Topic]
Title=Number
VarType=2
Autoset=T
Start=100
[End]
[Topic]
Title=Tag
Autoset=T
Start=5
Prefix=T-
Mandatory=T
Remember=T
[End]
[Topic]
Title=Kind
VarType=7
LookUp=Species
Checklist=T
Width=20
Annotation=T
ReadOnly=T
Visible=F
DependsOn=Later
[End]
[Topic]
Title=Later
VarType=3
Autoset=T
[End]
)";

TEST_F(SKWSurvey, TablesFieldsRulesAndSymbol)
{
    const std::string db = Survey("Set Trees", kTrees);
    ASSERT_FALSE(db.empty());
    // Lookup tables: the template letter appended; Caty only with several categories.
    EXPECT_EQ(Sqlite(db, "SELECT name, allow_add, committed FROM lookup_tables ORDER BY id"),
              "SpeciesA|-1|1\nConditionA|0|1");
    EXPECT_EQ(Sqlite(db,
                     "SELECT t.name, f.name, f.type, f.setting FROM fields f JOIN lookup_tables t ON t.id = "
                     "f.table_id ORDER BY f.id"),
              "SpeciesA|SpeciesA Code|1|7\nSpeciesA|SpeciesA Value|1|8\nSpeciesA|SpeciesACaty|1|9\n"
              "ConditionA|ConditionA Code|1|7\nConditionA|ConditionA Value|1|8");
    // A value row holding NULL would show as "-". Yew, under the untitled category, reads
    // "Yew/Yew", so an empty category stores no row at all, while Oak has Broadleaf as its third
    // value.
    EXPECT_EQ(Sqlite(db,
                     "SELECT t.name, group_concat(coalesce(v.value, '-'), '/') FROM lookup_records r JOIN "
                     "lookup_tables t ON t.id = r.table_id LEFT JOIN record_values v ON v.record_id = r.id "
                     "GROUP BY r.id ORDER BY r.id"),
              "SpeciesA|Oak/Oak/Broadleaf\nSpeciesA|Ash/Ash/Broadleaf\nSpeciesA|Yew/Yew\n"
              "ConditionA|Good/Good\nConditionA|Poor/Poor");

    // The capture layer and its fields.
    EXPECT_EQ(Sqlite(db, "SELECT name, flag FROM data_sets"), "Layer|0");
    // The geometry 2 is the template's Capture, and the -1 under annotated answers to Annotation=T
    // on the topic Kind.
    EXPECT_EQ(Sqlite(db, "SELECT name, alias, geometry, annotated FROM feature_classes"), "Trees|Trees|2|-1");
    // True is stored as -1, and coalesce turns NULL into an empty column. An automatic start is
    // stored one lower than the template gives it: Start=100 becomes 99 and Start=5 becomes 4.
    // Later, of VarType 3, gets the mode 4 and no start. Notes asks for three lines and Width=40
    // but its row holds the width 0, while the single-line Kind keeps its 20. Kind names its
    // lookup table with the appended letter, SpeciesA.
    EXPECT_EQ(
        Sqlite(db,
               "SELECT name, type, visible, read_only, mandatory, remember, width, line_count, checklist, "
               "coalesce(setting, ''), auto_values, coalesce(auto_mode, ''), coalesce(auto_start, ''), "
               "coalesce(auto_prefix, ''), coalesce(lookup_table, ''), coalesce(lookup_mode, ''), "
               "coalesce(depends_on, '') FROM fields WHERE class_id IS NOT NULL ORDER BY position"),
        "Notes|1|-1|0|0|0|0|3|0||0||||||\n"
        "Number|2|-1|0|0|0|0|1|0||-1|256|99||||\n"
        "Tag|1|-1|0|-1|-1|0|1|0||-1|256|4|T-|||\n"
        "Kind|1|0|-1|0|0|20|1|-1|6|0||||SpeciesA|1|Later\n"
        "Later|4|-1|0|0|0|0|1|0||-1|4|||||");
    // Symbol 514: shape 2 (a square) of size 2; annotated points get the label placement.
    EXPECT_EQ(
        Sqlite(db, "SELECT i.code, s.shape_kind, hex(s.shape_points), s.label_kind, hex(s.label_points) FROM "
                   "symbols s JOIN scheme_items i ON i.id = s.item_id"),
        "5|2|0200000002000000"
        "02000000FEFFFFFF"
        "FEFFFFFFFEFFFFFF"
        "FEFFFFFF02000000|4|"
        "FFFFFFFFF2FFFFFF"
        "01000000FCFFFFFF");
    EXPECT_EQ(Sqlite(db, "PRAGMA integrity_check"), "ok");
}

TEST_F(SKWSurvey, CaptureKindsGiveTheirSymbols)
{
    struct Case {
        const char *properties;
        const char *symbol; // code, shape kind, points, width, colour
    };
    // A symbol number is shape * 256 + size: 260 is shape 1 of size 4, 771 shape 3 of size 3, 1025
    // shape 4 of size 1. Points are pairs of little-endian 32-bit integers, so 260 gives the
    // corners (-4, 4) and (4, -4), and 771 the triangle (3, 3), (0, -3), (-3, 3). A line style is
    // colour * 16 + width: 67 gives width 3 and colour 4. Capture=8 sets no style and gets the
    // default 17, width 1 and colour 1.
    const Case cases[] = {
        {"Capture=2\nSymbol=260", "2|3|FCFFFFFF04000000"
                                  "04000000FCFFFFFF||"},
        {"Capture=2\nSymbol=771", "2|2|0300000003000000"
                                  "00000000FDFFFFFF"
                                  "FDFFFFFF03000000||"},
        {"Capture=2\nSymbol=1025", "2|2|0100000000000000"
                                   "00000000FFFFFFFF"
                                   "FFFFFFFF00000000"
                                   "0000000001000000||"},
        {"Capture=1\nLineStyle=67", "1|||3|4"},
        {"Capture=8", "7|||1|1"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string set = "Kinds " + std::to_string(++n);
        const std::string db = Survey(set, std::string("[Survey]\nTitle=K\n") + c.properties + "\n[End]\n");
        ASSERT_FALSE(db.empty()) << c.properties;
        EXPECT_EQ(
            Sqlite(db, "SELECT i.code, coalesce(s.shape_kind, ''), coalesce(hex(s.shape_points), ''), "
                       "coalesce(s.width, ''), coalesce(s.colour, '') FROM symbols s JOIN scheme_items i ON "
                       "i.id = s.item_id"),
            c.symbol)
            << c.properties;
    }
}

TEST_F(SKWSurvey, TemplatesThatCannotBeWrittenAreRefusedWithTheirReason)
{
    struct Case {
        const char *text;
        const char *reason;
    };
    // Each reason is only a part of the expected message. Symbol 1284 is 5 * 256 + 4 and 4 is 0 *
    // 256 + 4, one shape above and one below the range 1 to 4. A topic may not depend on itself
    // either.
    const Case cases[] = {
        {"[Topic]\nTitle=A\n[End]\n", "No [Survey] section"},
        {"[Survey]\nTitle=T\n[End]\n[Topic]\nTitle=Kind\nVarType=7\nLookUp=Nothing\n[End]\n",
         "the topic \"Kind\" looks up \"Nothing\", which is no table of the template"},
        {"[Survey]\nTitle=T\n[End]\n[Topic]\nTitle=Kind\nVarType=7\n[End]\n", "names no table to look up"},
        {"[Survey]\nTitle=T\n[End]\n[Topic]\nTitle=A\nDependsOn=B\n[End]\n",
         "depends on \"B\", which is no other topic"},
        {"[Survey]\nTitle=T\n[End]\n[Topic]\nTitle=A\nDependsOn=A\n[End]\n", "depends on \"A\""},
        {"[Survey]\nTitle=T\nSymbol=1284\n[End]\n", "the shape 5, which is not one of the shapes 1 to 4"},
        {"[Survey]\nTitle=T\nSymbol=4\n[End]\n", "the shape 0"},
        {"[Survey]\nTitle=T\nCapture=5\n[End]\n", "captures 5"},
        {"[Survey]\nTitle=T\nCapture=two\n[End]\n", "two"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string set = "Bad " + std::to_string(++n);
        std::string why;
        EXPECT_TRUE(Survey(set, c.text, &why).empty()) << c.text;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << "\n" << why;
        // The set was saved empty: no survey content at all.
        const std::string db = base() + "/Skerrow Database/" + set + ".gdb";
        // The sum is 0 only when all three tables are empty, so a layer or lookup table written
        // before the refusal would show here.
        EXPECT_EQ(Sqlite(db,
                         "SELECT (SELECT count(*) FROM data_sets) + (SELECT count(*) FROM lookup_tables) + "
                         "(SELECT count(*) FROM fields)"),
                  "0")
            << c.text;
    }
}

} // namespace
