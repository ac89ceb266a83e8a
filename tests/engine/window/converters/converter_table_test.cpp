// The registered converters: splitting a registry value, finding a module
// in the modules folder, and which converters the table lists.
#include "engine/view/raster/converter_table.h"
#include "tests/engine/window/converters/converter_fixture.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::vector<std::string>;

// A value may mix the three separators, as the second case does. Blanks around a field are
// dropped, extra fields are kept, and an empty value still gives one empty field, not an empty
// list.
TEST(ConverterValue, SplitsAtCommasBarsAndSemicolons)
{
    const struct {
        const char *value;
        Fields fields;
    } cases[] = {
        {"Map documents (*.mpd),*.mpd,mpd5.cnv", {"Map documents (*.mpd)", "*.mpd", "mpd5.cnv"}},
        {"Text|*.txt;text.cnv,extra", {"Text", "*.txt", "text.cnv", "extra"}},
        {" A , *.a , a.cnv ", {"A", "*.a", "a.cnv"}},
        {"one field", {"one field"}},
        {"", {""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitConverterValue(c.value), c.fields) << c.value;
}

// Members are built in order and destroyed in reverse, so conv lives wholly within the lifetime of
// settings; keep this order.
class ConverterTableTest : public ::testing::Test {
protected:
    TempSettingsFolders settings;
    ConverterFolders conv;
};

TEST_F(ConverterTableTest, ModulesAreFoundIgnoringCaseAndOnlyByPlainName)
{
    // The file is installed in lower case, and both lookups below must return that spelling, not
    // the one asked for.
    conv.Install("plain", "tiff.cnv");
    EXPECT_EQ(ResolveConverterModule("TIFF.cnv"), conv.Modules() + "tiff.cnv");
    EXPECT_EQ(ResolveConverterModule("tiff.CNV"), conv.Modules() + "tiff.cnv");
    EXPECT_EQ(ResolveConverterModule("gif.cnv"), "");
    // The second name is the very path the lookups above returned. It is still refused, since a
    // name with a folder part is rejected even when it leads to an installed module.
    const std::vector<std::string> bad = {"../modules/tiff.cnv", conv.Modules() + "tiff.cnv", "sub\\tiff.cnv",
                                          "..", ""};
    for (const std::string &name : bad)
        EXPECT_EQ(ResolveConverterModule(name), "") << name;
}

TEST_F(ConverterTableTest, ListsOnlyUsableConvertersInRegistryOrder)
{
    conv.Install("full", "full.cnv");
    conv.Install("plain", "Plain.CNV");
    conv.Install("noentry", "noentry.cnv");
    const ConverterKind k = ConverterKind::Import;
    // Seven converters are registered and two survive: FULL and Four. Each of the others has one
    // defect, such as too few fields, an absent module file or a path where a plain name is
    // needed.
    ConverterFolders::Register(k, "FULL", "Full files,*.ful,full.cnv");
    ConverterFolders::Register(k, "ONE", "just a description");
    ConverterFolders::Register(k, "NOENTRY", "No entry,*.no,noentry.cnv");
    ConverterFolders::Register(k, "MISSING", "Missing,*.mis,missing.cnv");
    ConverterFolders::Register(k, "FOLDER", "Folder,*.f," + conv.Modules() + "full.cnv");
    ConverterFolders::Register(k, "Four", "Four fields,*.fou,PLAIN.cnv,ignored");
    // The module exists and the value is well formed, so the 200-character name alone keeps this
    // one out.
    ConverterFolders::Register(k, std::string(200, 'N'), "Long,*.l,full.cnv");

    ConverterTable table;
    ASSERT_TRUE(BuildConverterTable(k, &table));
    ASSERT_EQ(table.entries.size(), 2u);
    const ConverterEntry &full = table.entries[0];
    EXPECT_EQ(full.name, "FULL");
    EXPECT_EQ(full.description, "Full files");
    EXPECT_EQ(full.pattern, "*.ful");
    EXPECT_EQ(full.modulePath, conv.Modules() + "full.cnv");
    EXPECT_TRUE(full.hasOptions);
    const ConverterEntry &four = table.entries[1];
    EXPECT_EQ(four.name, "Four");
    // The library field keeps the registered spelling, while modulePath below takes the spelling
    // of the file on disk.
    EXPECT_EQ(four.library, "PLAIN.cnv");
    EXPECT_EQ(four.modulePath, conv.Modules() + "Plain.CNV");
    EXPECT_FALSE(four.hasOptions);
    EXPECT_EQ(table.current, 0u);
    // Each entry gives its description and pattern, each closed by a bar, and one more bar ends
    // the whole text.
    EXPECT_EQ(ConverterFilterText(table), "Full files|*.ful|Four fields|*.fou||");

    // Names compare with the registered names upper-cased.
    EXPECT_EQ(FindConverterEntry(table, "FOUR"), 1);
    // The text looked up is not upper-cased itself, so "four" does not equal "FOUR".
    EXPECT_EQ(FindConverterEntry(table, "four"), -1);
    EXPECT_EQ(FindConverterEntry(table, "ONE"), -1);
}

TEST_F(ConverterTableTest, CurrentEntryIsTheOneStoredWhileItIsUsable)
{
    conv.Install("plain", "a.cnv");
    ConverterFolders::Register(ConverterKind::Export, "A", "A,*.a,a.cnv");
    ConverterFolders::Register(ConverterKind::Export, "B", "B,*.b,a.cnv");
    ConverterFolders::Register(ConverterKind::Export, "GONE", "Gone,*.g,gone.cnv");
    ConverterTable table;
    // B is the second entry, hence 1. A stored "b" differs in case and GONE has no module, so both
    // fall back to entry 0.
    for (const auto &[stored, expected] : {std::pair{"B", 1u}, {"b", 0u}, {"GONE", 0u}}) {
        StoreCurrentConverter(ConverterKind::Export, stored);
        ASSERT_TRUE(BuildConverterTable(ConverterKind::Export, &table));
        EXPECT_EQ(table.current, expected) << stored;
    }
    // The fallback stays in the table: building it does not overwrite the stored name.
    EXPECT_EQ(ConverterFolders::Current(ConverterKind::Export), "GONE");
}

TEST_F(ConverterTableTest, BuiltInConvertersAreListedWhenMissingAndKeptWhenPresent)
{
    conv.InstallBuilt("miff.cnv");
    // Registered before the built-in converters, so that the Exports text below shows an existing
    // value being kept while the Imports one is filled in.
    ConverterFolders::Register(ConverterKind::Export, "MIFF", "My own,*.mif,miff.cnv");
    RegisterBuiltInConverters();
    char text[256] = {};
    ASSERT_TRUE(RegStringGet("Converters\\Imports", "MIFF", text, sizeof text));
    EXPECT_STREQ(text, "Interchange files (*.mif),*.mif,miff.cnv");
    ASSERT_TRUE(RegStringGet("Converters\\Exports", "MIFF", text, sizeof text));
    EXPECT_STREQ(text, "My own,*.mif,miff.cnv");
    // Its module is not in this modules folder: not listed.
    EXPECT_FALSE(RegStringGet("Converters\\Imports", "MPD5", text, sizeof text));

    ConverterTable table;
    ASSERT_TRUE(BuildConverterTable(ConverterKind::Import, &table));
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_TRUE(table.entries[0].hasOptions) << "the multiplier";
}

TEST_F(ConverterTableTest, MissingKeyIsReported)
{
    // Nothing is registered in this test, so the build fails and leaves the table empty.
    ConverterTable table;
    EXPECT_FALSE(BuildConverterTable(ConverterKind::Import, &table));
    EXPECT_TRUE(table.entries.empty());
}

} // namespace
