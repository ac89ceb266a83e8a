// The settings pages read and store their numbers with a point when
// LC_NUMERIC wants a decimal comma, as the GUI may set it from the user's
// environment: what was stored reads back, and "1.5" is one and a half.
#include "tests/engine/window/window_fixture.h"

#include "engine/kernel/settings.h"
#include "engine/window/settings/copy_settings.h"
#include "engine/window/settings/gps_settings.h"
#include "platform/message_box.h"
#include "tests/support/comma_locale.h"

#include <string>
#include <vector>

namespace {

// Runs the Copy and GPS settings models on the record of an attached map window and checks that
// numbers go in and out with a point. The fixture collects the text of each message box, and the
// Copy test sends the model's failure reports to the same list. Each test stores a value first,
// builds a model, then applies or saves and reads the registry back. Without a comma locale both
// are skipped.
class SettingsUnderACommaLocale : public AttachedMapWindowTest {
protected:
    void SetUp() override
    {
        if (!german.active())
            GTEST_SKIP() << kNoCommaLocale;
        AttachedMapWindowTest::SetUp();
        SetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hook captures this, so it must be gone before the fixture is.
        SetMessageBoxHook({});
        AttachedMapWindowTest::TearDown();
    }
    std::string stored(const char *name)
    {
        std::string out;
        return SettingsStringGet(rec.settingsKey, "Settings", name, nullptr, 0, &out) ? out : "<missing>";
    }

    CommaLocale german;
    std::vector<std::string> boxes;
};

TEST_F(SettingsUnderACommaLocale, CopyPageReadsTypesAndStoresWidthsWithAPoint)
{
    ASSERT_EQ(SettingsStringSet(rec.settingsKey, "Settings", "Copied Metafile Width", "10.5"), 1);
    CopySettingsModel m(&rec, [this](const FailureReport &report) {
        boxes.push_back(report.text);
        return IDOK;
    });
    EXPECT_DOUBLE_EQ(m.metafileWidth(), 10.5) << "the stored width";
    struct Case {
        const char *typed;
        bool taken;
    } cases[] = {{"12.25", true}, {" 7.5 ", true}, {"12,25", false}, {"1e400", false}};
    // Taken entries replace one another, 12.25 and then 7.5 without its blanks; the two refused
    // ones leave 7.5 standing and add one box each.
    for (const Case &c : cases)
        EXPECT_EQ(m.SetMetafileWidth(c.typed), c.taken) << c.typed;
    EXPECT_DOUBLE_EQ(m.metafileWidth(), 7.5);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Please enter a number.") << "a comma is no decimal point here";
    EXPECT_EQ(boxes[1], "Please enter a number.") << "beyond a double";
    m.Apply();
    EXPECT_EQ(stored("Copied Metafile Width"), "7.500000");
}

TEST_F(SettingsUnderACommaLocale, GpsPageStoresOneAndAHalfStopBits)
{
    SettingsRegKey key;
    // One and a half stop bits are stored as the integer 15.
    const int32_t fifteen = 15;
    key.SetValue("GPS Settings\\Port", "StopBits", &fifteen, 0);
    GpsSettingsModel m(&rec);
    m.LoadSettings();
    ASSERT_EQ(m.stopBits[size_t(m.stop)], "1.5");
    m.SaveSettings();
    // Starts at -1 so that a value never read cannot pass for 15.
    int32_t back = -1;
    key.GetValue("GPS Settings\\Port", "StopBits", &back, 0);
    EXPECT_EQ(back, 15);
}

} // namespace
