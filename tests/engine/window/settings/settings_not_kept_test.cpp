// Settings that the dialogs write on the user's command, against a settings
// file that cannot be written: each writer says it failed, the value is
// kept once the file can be written, and a dialog says so in one box.
#include "tests/engine/window/page_setup/page_set_fixture.h"

#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/editing/operations/reducing_dialog.h"
#include "engine/kernel/settings.h"
#include "engine/polygon/arcs/circle_dialog.h"
#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/pres_kind_common.h"
#include "engine/view/dialogs/text_dialog_model.h"
#include "engine/window/page_setup/page_setup_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

class SettingsNotKeptTest : public PageSetTest {
protected:
    void SetUp() override
    {
        PageSetTest::SetUp();
        if (HasFatalFailure())
            return;
        kept_ = (folders.path() + "/registry").toStdString();
        // A file where the registry's folder would have to be made: nothing
        // can be written below it.
        const QString aFile = folders.path() + "/a file";
        QFile file(aFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        blocked_ = (aFile + "/registry").toStdString();
        SetMessageBoxHook([this](const MessageBoxRequest &r) {
            told.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        SetModalDialogHook({});
        setenv("MAP_REGISTRY_DIR", kept_.c_str(), 1);
        PageSetTest::TearDown();
    }
    void useKeptFolder() const { setenv("MAP_REGISTRY_DIR", kept_.c_str(), 1); }
    void useBlockedFolder() const { setenv("MAP_REGISTRY_DIR", blocked_.c_str(), 1); }
    // What the next start reads: the registry loads the kept file afresh.
    void restartOnKeptFolder() const
    {
        useBlockedFolder();
        int32_t v = 0;
        m_RegValueGet("", "none", &v); // the registry follows the folder at its next call
        useKeptFolder();
    }
    int32_t number(const char *section, const char *name) const
    {
        int32_t v = -1;
        rec.settingsKey->GetValue(section, name, &v, 0);
        return v;
    }
    int32_t leadingNumber(const char *section, const char *name) const
    {
        std::string text;
        SettingsStringGet(rec.settingsKey, section, name, nullptr, 0, &text);
        return text.empty() ? -1 : int32_t(std::atoi(text.c_str()));
    }

    std::vector<MessageBoxRequest> told;
    std::string kept_, blocked_;
};

// Each writer a dialog runs on OK: false while the file cannot be written,
// true once it can, and the value then there at the next start.
TEST_F(SettingsNotKeptTest, EachWriterSaysWhetherTheFileKeptItsValues)
{
    const struct {
        const char *what;
        std::function<bool(int32_t)> write;
        std::function<int32_t()> read;
    } writers[] = {
        {"page setup",
         [this](int32_t v) {
             CPageSet set(&rec, 0, 0, 1);
             EXPECT_TRUE(set.SetLeftMargin(v));
             return set.Apply();
         },
         [this] { return leadingNumber("Settings\\Page", "Page - Paper margin - left"); }},
        {"circle",
         [this](int32_t v) {
             CircleDialogModel model;
             model.Load(window, 0, {0, 0});
             model.radius = v;
             model.Apply(window);
             return model.SettingsKept();
         },
         [this] { return number("Settings", kCircleRadiusSetting); }},
        {"text defaults",
         [this](int32_t v) {
             TextDlgData data;
             data.font.lfHeight = v;
             return TextDefaultsWrite(window, data, 0);
         },
         [this] { return number("Text", "Size"); }},
        {"presentation number", [this](int32_t v) { return PresSettingDwordSet(window, "Text - Flag", v); },
         [this] { return number(kPresSettingsSection, "Text - Flag"); }},
        {"presentation fraction", [this](int32_t v) { return PresSettingDoubleSet(window, "Pie - rLo", v); },
         [this] {
             double d = -1;
             rec.settingsKey->GetValue(kPresSettingsSection, "Pie - rLo", &d, 1);
             return int32_t(d);
         }},
        {"reducing points",
         [this](int32_t v) {
             ReducingPointsModel model;
             model.Load();
             model.setThresholdText(std::to_string(v));
             return model.Apply(window).settingsKept;
         },
         [] {
             double d = -1;
             m_RegValueGet("Settings\\Reducing", "Thresold", &d);
             return int32_t(d);
         }},
        {"grid settings",
         [](int32_t v) {
             GridEngine engine;
             engine.limit = v;
             return GridSettingsSave(engine);
         },
         [] {
             int n = -1;
             m_RegValueGet("Presentations", "minNeighbours", &n);
             return int32_t(n);
         }},
        {"presentation text",
         [this](int32_t v) { return PresSettingTextSet(window, "LastProjectionScheme", std::to_string(v)); },
         [this] { return leadingNumber(kPresSettingsSection, "LastProjectionScheme"); }},
    };
    int32_t value = 131;
    for (const auto &w : writers) {
        useBlockedFolder();
        EXPECT_FALSE(w.write(value)) << w.what;
        useKeptFolder();
        EXPECT_TRUE(w.write(value + 1)) << w.what;
        restartOnKeptFolder();
        EXPECT_EQ(w.read(), value + 1) << w.what;
        value += 10;
    }
    EXPECT_TRUE(told.empty()) << "the writers themselves say nothing";
}

// The dialogs: OK (and the Page Setup's Apply) against a file that cannot be
// written says so in one box over the window, the window keeping what was
// chosen; where the file keeps them, nothing is said.
TEST_F(SettingsNotKeptTest, TheDialogsSayOnceThatTheNextStartWillNotKnowTheValues)
{
    const auto click = [](QDialog &dialog, int id) {
        auto *button = DialogItemAs<QPushButton>(&dialog, id);
        EXPECT_NE(button, nullptr) << id;
        if (button)
            button->click();
    };
    const struct {
        const char *caption;
        std::function<void()> run;
    } dialogs[] = {
        {"Page Setup",
         [&] {
             SetModalDialogHook([&](QDialog &dialog, int) {
                 click(dialog, IDOK);
                 return dialog.result();
             });
             EXPECT_EQ(RunPageSetupDialog(window, 1), IDOK);
         }},
        {"Page Setup",
         [&] {
             SetModalDialogHook([&](QDialog &dialog, int) {
                 auto *left = DialogItemAs<QLineEdit>(&dialog, 126);
                 EXPECT_NE(left, nullptr);
                 if (left) {
                     left->setText(QStringLiteral("2"));
                     Q_EMIT left->textEdited(left->text());
                     Q_EMIT left->editingFinished();
                 }
                 click(dialog, 1247); // Apply
                 return IDCANCEL;
             });
             RunPageSetupDialog(window, 1);
         }},
        {"Circle",
         [&] {
             SetModalDialogHook([&](QDialog &dialog, int) {
                 click(dialog, IDOK);
                 return dialog.result();
             });
             EXPECT_EQ(DlgCircle(window, 0, {500, 700}), 1);
         }},
    };
    for (const auto &d : dialogs) {
        told.clear();
        useBlockedFolder();
        d.run();
        ASSERT_EQ(told.size(), 1u) << d.caption;
        EXPECT_EQ(told[0].text, kSettingsNotKept);
        EXPECT_EQ(told[0].caption, d.caption);
        EXPECT_EQ(told[0].owner, window) << d.caption;
        told.clear();
        useKeptFolder();
        d.run();
        EXPECT_TRUE(told.empty()) << d.caption << ": " << (told.empty() ? "" : told[0].text);
    }
}

} // namespace
