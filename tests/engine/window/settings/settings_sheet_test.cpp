// The engine settings sheet: its pages in order, the page it opens on and
// the page it remembers, and the run through the engine's entry point.
#include "tests/engine/window/window_fixture.h"

#include "engine/kernel/module_startup.h"
#include "engine/kernel/settings.h"
#include "engine/window/settings/copy_page.h"
#include "engine/window/settings/general_page.h"
#include "engine/window/settings/gps_page.h"
#include "engine/window/settings/measures_page.h"
#include "engine/window/settings/selection_page.h"
#include "engine/window/settings/settings_sheet.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QApplication>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

namespace {

class SettingsSheetTest : public AttachedMapWindowTest {
protected:
    void TearDown() override
    {
        SetModalDialogHook({});
        AttachedMapWindowTest::TearDown();
    }
    int32_t storedNumber(const char *section, const char *name)
    {
        int32_t v = -12345;
        rec.settingsKey->GetValue(section, name, &v, 0);
        return v;
    }
    void storeNumber(const char *name, int32_t v) { rec.settingsKey->SetValue("Settings", name, &v, 0); }
    // The texts of the message boxes shown from now on, each answered OK.
    static void recordBoxes(std::vector<std::string> &told)
    {
        SetMessageBoxHook([&told](const MessageBoxRequest &r) {
            told.push_back(r.text);
            return IDOK;
        });
    }
    // Shows the sheet, types the text over the field's and presses Enter;
    // the field.
    static QLineEdit *typeAndEnter(QDialog &dialog, int id, const char *text)
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        auto *field = DialogItemAs<QLineEdit>(&dialog, id);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QString::fromLatin1(text));
        QTest::keyClick(field, Qt::Key_Return);
        return field;
    }
    // Whether the field holds the dialog's focus with its whole text chosen.
    static bool chosenAgain(QDialog &dialog, QLineEdit *field)
    {
        return dialog.focusWidget() == field && field->selectedText() == field->text();
    }
};

TEST_F(SettingsSheetTest, PagesInOrderAndTheActivePageRemembered)
{
    storeNumber("Active Page", 3);
    {
        CSettingsPSheet sheet(&rec, 172);
        EXPECT_EQ(sheet.windowTitle(), "Default Settings");
        QStringList titles;
        for (int i = 0; i < sheet.Tabs()->count(); ++i)
            titles << sheet.Tabs()->tabText(i);
        EXPECT_EQ(titles, QStringList({"General", "Selection", "Copy", "Measures", "GPS"}));
        EXPECT_EQ(sheet.Tabs()->currentIndex(), CSettingsPSheet::Measures);
        EXPECT_EQ(sheet.Tabs()->currentWidget()->objectName(), "5558");
        sheet.Tabs()->setCurrentIndex(CSettingsPSheet::Gps);
    }
    EXPECT_EQ(storedNumber("Settings", "Active Page"), 4);

    const struct {
        int32_t stored;
        int shown;
    } cases[] = {{-1, 0}, {5, 0}, {1, 1}};
    for (const auto &c : cases) {
        storeNumber("Active Page", c.stored);
        CSettingsPSheet sheet(&rec, 172);
        EXPECT_EQ(sheet.Tabs()->currentIndex(), c.shown) << c.stored;
    }
    // A value of another type counts as missing: the first page.
    SettingsStringSet(rec.settingsKey, "Settings", "Active Page", "3");
    CSettingsPSheet sheet(&rec, 172);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
}

TEST_F(SettingsSheetTest, EntryPointRunsTheSheetAndOkAppliesEveryPage)
{
    int runs = 0;
    SetModalDialogHook([&runs](QDialog &dialog, int templateId) {
        ++runs;
        EXPECT_EQ(templateId, CSettingsPSheet::kTemplateId);
        // The Selection page's "Units" radio, then OK.
        if (auto *units = DialogItemAs<QRadioButton>(&dialog, 1043))
            units->click();
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        buttons->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    });
    EXPECT_EQ(DoGormDefaultSettings(&rec), IDOK);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(storedNumber("Settings", "Selected Line Width Units"), 4);
    EXPECT_EQ(rec.selLineFlags & 0x01, 0x01);
    EXPECT_EQ(storedNumber("Settings", "Delete Objects After Cliping"), 1) << "the General page applied too";

    // Cancel stores nothing of the pages.
    SetModalDialogHook([](QDialog &dialog, int) {
        DialogItemAs<QRadioButton>(&dialog, 1039)->click();
        return IDCANCEL;
    });
    EXPECT_EQ(DoGormDefaultSettings(&rec), IDCANCEL);
    EXPECT_EQ(storedNumber("Settings", "Selected Line Width Units"), 4);
    EXPECT_EQ(DoGormDefaultSettings(nullptr), 0);
}

TEST_F(SettingsSheetTest, ApplyIsOfferedOnlyAfterAChange)
{
    const auto typeInto = [](QWidget *edit) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
        QCoreApplication::sendEvent(edit, &key);
    };
    const struct {
        const char *what;
        std::function<void(CSettingsPSheet &)> change;
    } cases[] = {
        {"General check", [](CSettingsPSheet &s) { DialogItemAs<QCheckBox>(&s, 1028)->click(); }},
        {"Selection radio", [](CSettingsPSheet &s) { DialogItemAs<QRadioButton>(&s, 1043)->click(); }},
        {"Selection check", [](CSettingsPSheet &s) { DialogItemAs<QCheckBox>(&s, 1052)->click(); }},
        {"Copy radio", [](CSettingsPSheet &s) { DialogItemAs<QRadioButton>(&s, 1133)->click(); }},
        {"Copy bitmap width", [&](CSettingsPSheet &s) { typeInto(DialogItem(&s, 1129)); }},
        {"Measures X size", [&](CSettingsPSheet &s) { typeInto(DialogItem(&s, 1263)); }},
        {"GPS symbol spin", [](CSettingsPSheet &s) { DialogItemAs<QSpinBox>(&s, 1014)->stepUp(); }},
    };
    for (const auto &c : cases) {
        CSettingsPSheet sheet(&rec, 172);
        QPushButton *apply = sheet.ApplyButton();
        ASSERT_NE(apply, nullptr);
        EXPECT_FALSE(apply->isEnabled()) << c.what << ": nothing changed yet";
        c.change(sheet);
        EXPECT_TRUE(apply->isEnabled()) << c.what;
        apply->click();
        EXPECT_FALSE(apply->isEnabled()) << c.what << ": applied";
    }
    // A change after an apply offers it again, and it applies.
    CSettingsPSheet sheet(&rec, 172);
    DialogItemAs<QRadioButton>(&sheet, 1043)->click();
    sheet.ApplyButton()->click();
    DialogItemAs<QRadioButton>(&sheet, 1039)->click();
    ASSERT_TRUE(sheet.ApplyButton()->isEnabled());
    sheet.ApplyButton()->click();
    EXPECT_EQ(storedNumber("Settings", "Selected Line Width Units"), 0);
}

// Enter in a field of the Copy page confirms the sheet with what was typed:
// a width typed and not yet left is taken (and checked) at OK as when the
// field is left.
TEST_F(SettingsSheetTest, EnterInACopyFieldConfirmsWhatWasTyped)
{
    SetMessageBoxHook([](const MessageBoxRequest &) { return IDOK; });
    const struct {
        int field;
        const char *typed, *value, *storedText;
    } cases[] = {
        {1128, "12.5", "Copied Metafile Width", "12.500000"},
        {1129, "1200", "Copied Bitmap Width", "1200"},
    };
    for (const auto &c : cases) {
        storeNumber("Active Page", CSettingsPSheet::Copy);
        int result = 0;
        SetModalDialogHook([&](QDialog &dialog, int) {
            typeAndEnter(dialog, c.field, c.typed);
            result = dialog.result();
            return result;
        });
        EXPECT_EQ(DoGormDefaultSettings(&rec), IDOK) << c.typed;
        EXPECT_EQ(result, IDOK) << c.typed << ": Enter confirms the sheet";
        std::string text;
        SettingsStringGet(rec.settingsKey, "Settings", c.value, nullptr, 0, &text);
        EXPECT_EQ(text, c.storedText) << c.typed;
    }

    // A refused typed width keeps the sheet open, tells why and hands the
    // field the focus with its text selected; nothing is stored.
    std::vector<std::string> told;
    recordBoxes(told);
    bool stillOpen = false, refocused = false;
    SetModalDialogHook([&](QDialog &dialog, int) {
        QLineEdit *field = typeAndEnter(dialog, 1128, "0.5");
        stillOpen = dialog.isVisible() && dialog.result() == 0;
        refocused = chosenAgain(dialog, field);
        return IDCANCEL;
    });
    EXPECT_EQ(DoGormDefaultSettings(&rec), IDCANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(refocused);
    EXPECT_EQ(told, std::vector<std::string>{"Please enter a number between 1.00 and 400.00."});
    std::string text;
    SettingsStringGet(rec.settingsKey, "Settings", "Copied Metafile Width", nullptr, 0, &text);
    EXPECT_EQ(text, "12.500000");
    SetMessageBoxHook({});
}

// The number of digits on the Measures page: a whole number is taken at OK
// (one outside 1 to 5 falls back to 3); a typing slip keeps the sheet open on
// that page with the field chosen, tells why, and stores nothing of any page.
TEST_F(SettingsSheetTest, ATypedDigitCountThatIsNoNumberIsRefused)
{
    const struct {
        const char *typed;
        bool refused;
        int32_t stored;
    } cases[] = {
        {"4", false, 4}, {" 2 ", false, 2}, {"9", false, 3}, {"4x", true, 5},
        {"", true, 5},   {"1,5", true, 5},  {"x", true, 5},
    };
    for (const auto &c : cases) {
        storeNumber("MGRS - Number Digits", 5);
        storeNumber("MGRS - UTM Zone", 20);
        storeNumber("Active Page", CSettingsPSheet::Measures);
        std::vector<std::string> told;
        recordBoxes(told);
        bool stillOpen = false, refocused = false;
        SetModalDialogHook([&](QDialog &dialog, int) {
            // A change on another page, which a refusal must not apply.
            DialogItemAs<QComboBox>(&dialog, 1218)->setCurrentIndex(2);
            QLineEdit *field = typeAndEnter(dialog, 1226, c.typed);
            const int result = dialog.result();
            stillOpen = dialog.isVisible() && result == 0;
            refocused = chosenAgain(dialog, field);
            return result == IDOK ? IDOK : IDCANCEL;
        });
        const int result = DoGormDefaultSettings(&rec);
        EXPECT_EQ(result, c.refused ? IDCANCEL : IDOK) << c.typed;
        EXPECT_EQ(stillOpen, c.refused) << c.typed;
        EXPECT_EQ(storedNumber("Settings", "MGRS - Number Digits"), c.stored) << c.typed;
        EXPECT_EQ(storedNumber("Settings", "MGRS - UTM Zone"), c.refused ? 20 : 3) << c.typed;
        if (c.refused) {
            EXPECT_TRUE(refocused) << c.typed;
            EXPECT_EQ(told, std::vector<std::string>{"Please enter an integer."}) << c.typed;
        } else {
            EXPECT_TRUE(told.empty()) << c.typed;
        }
    }
    SetMessageBoxHook({});
}

// A width typed on the Copy page and the sheet then left by Escape, the close
// box or a click on Cancel: the sheet ends without asking or refusing
// anything about the field on the way out, and nothing is stored.
TEST_F(SettingsSheetTest, LeavingWithoutOkAsksNothingOfATypedWidth)
{
    enum Leave { Escape, CloseBox, CancelClick };
    const struct {
        int field;
        const char *typed;
    } typings[] = {{1128, "0.5"}, {1128, "x"}, {1129, "5000"}, {1129, "x"}};
    for (const Leave leave : {Escape, CloseBox, CancelClick}) {
        for (const auto &t : typings) {
            const std::string what = std::to_string(leave) + " " + t.typed;
            SettingsStringSet(rec.settingsKey, "Settings", "Copied Bitmap Width", "1000");
            SettingsStringSet(rec.settingsKey, "Settings", "Copied Metafile Width", "10.000000");
            storeNumber("Active Page", CSettingsPSheet::Copy);
            std::vector<std::string> told;
            recordBoxes(told);
            bool ended = false;
            SetModalDialogHook([&](QDialog &dialog, int) {
                dialog.show();
                QApplication::setActiveWindow(&dialog);
                auto *field = DialogItemAs<QLineEdit>(&dialog, t.field);
                field->setFocus();
                field->selectAll();
                QTest::keyClicks(field, QString::fromLatin1(t.typed));
                if (leave == Escape)
                    QTest::keyClick(field, Qt::Key_Escape);
                else if (leave == CloseBox)
                    dialog.close();
                else
                    QTest::mouseClick(
                        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                        Qt::LeftButton);
                ended = !dialog.isVisible();
                return IDCANCEL;
            });
            EXPECT_EQ(DoGormDefaultSettings(&rec), IDCANCEL) << what;
            EXPECT_TRUE(ended) << what;
            EXPECT_TRUE(told.empty()) << what << ": " << (told.empty() ? "" : told.front());
            std::string bitmap, metafile;
            SettingsStringGet(rec.settingsKey, "Settings", "Copied Bitmap Width", nullptr, 0, &bitmap);
            SettingsStringGet(rec.settingsKey, "Settings", "Copied Metafile Width", nullptr, 0, &metafile);
            EXPECT_EQ(bitmap, "1000") << what;
            EXPECT_EQ(metafile, "10.000000") << what;
        }
    }
    SetMessageBoxHook({});
}

} // namespace

// Values that the settings file cannot keep (its folder cannot be made) are
// still taken by the window, and the sheet says that the next start will go
// without them; every page answers for its own values.
TEST_F(SettingsSheetTest, SettingsTheFileCannotKeepAreSaidSo)
{
    std::vector<std::string> told;
    recordBoxes(told);
    const std::string kept = (folders.path() + "/registry").toStdString();
    const QString aFile = folders.path() + "/a file";
    QFile file(aFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const std::string blocked = (aFile + "/registry").toStdString();
    const auto useFolder = [](const std::string &folder) { setenv("MAP_REGISTRY_DIR", folder.c_str(), 1); };

    const struct {
        const char *what;
        int page;
        std::function<bool(QWidget *)> apply;
    } pages[] = {
        {"General", CSettingsPSheet::General,
         [](QWidget *p) { return static_cast<CGenSettings *>(p)->Apply(); }},
        {"Selection", CSettingsPSheet::Selection,
         [](QWidget *p) { return static_cast<CSelSettings *>(p)->Apply(); }},
        {"Copy", CSettingsPSheet::Copy, [](QWidget *p) { return static_cast<CCopyDlg *>(p)->Apply(); }},
        {"Measures", CSettingsPSheet::Measures,
         [](QWidget *p) { return static_cast<CMeasureDlg *>(p)->Apply(); }},
        {"GPS", CSettingsPSheet::Gps, [](QWidget *p) { return static_cast<CGPSDlg *>(p)->Apply(); }},
    };
    for (const auto &p : pages) {
        useFolder(kept);
        CSettingsPSheet sheet(&rec, 172);
        sheet.show();
        sheet.Tabs()->setCurrentIndex(p.page); // the GPS page reads its values when first shown
        QWidget *page = sheet.Tabs()->widget(p.page);
        EXPECT_TRUE(p.apply(page)) << p.what;
        useFolder(blocked);
        EXPECT_FALSE(p.apply(page)) << p.what;
    }
    EXPECT_TRUE(told.empty()) << "the pages themselves say nothing";

    // Through the sheet's Apply: the window takes the new look, the box says
    // what was lost.
    useFolder(blocked);
    {
        CSettingsPSheet sheet(&rec, 172);
        DialogItemAs<QRadioButton>(&sheet, 1043)->click(); // width in units
        sheet.ApplyButton()->click();
        EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
        EXPECT_EQ(rec.selLineFlags & 0x01, 0x01);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(
            told[0],
            "The settings could not be written to the settings file: the next start will not know them.");
    }
    // Where the file keeps them, nothing is said.
    useFolder(kept);
    told.clear();
    CSettingsPSheet sheet(&rec, 172);
    DialogItemAs<QRadioButton>(&sheet, 1039)->click();
    sheet.ApplyButton()->click();
    EXPECT_EQ(storedNumber("Settings", "Selected Line Width Units"), 0);
    EXPECT_TRUE(told.empty());
}
