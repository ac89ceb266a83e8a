// The Copy page of the engine settings: the stored widths and their
// defaults, the unit switch, the large-width warning, the refused widths,
// what OK writes, and the page itself offscreen.
// First: the class table's headers use names that Qt's headers define as
// macros.
#include "tests/engine/window/window_fixture.h"

#include "engine/window/settings/copy_page.h"
#include "engine/window/settings/copy_settings.h"
#include "engine/kernel/settings.h"
#include "platform/device_limit.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/printers.h"
#include "tests/engine/window/printing/fake_laser_printer.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

class CopySettingsTest : public AttachedMapWindowTest {
protected:
    void SetUp() override
    {
        AttachedMapWindowTest::SetUp();
        SetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r.text);
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        SetDeviceBitmapLimit(0);
        AttachedMapWindowTest::TearDown();
    }
    void store(const char *name, const std::string &text)
    {
        ASSERT_EQ(SettingsStringSet(rec.settingsKey, "Settings", name, text), 1);
    }
    std::string stored(const char *name)
    {
        std::string out;
        return SettingsStringGet(rec.settingsKey, "Settings", name, nullptr, 0, &out) ? out : "<missing>";
    }

    // The model's reports and questions, as its page would show them; the
    // page's own boxes come through the message box hook.
    std::vector<std::string> boxes;
    FailureReport lastAsked;
    int answer = IDYES;
    ReportAsk ask = [this](const FailureReport &report) {
        boxes.push_back(report.text);
        lastAsked = report;
        return answer;
    };
};

// The text a field or label of the page shows; "<none>" without the item.
QString ItemText(QWidget *page, int id)
{
    if (auto *edit = DialogItemAs<QLineEdit>(page, id))
        return edit->text();
    if (auto *label = DialogItemAs<QLabel>(page, id))
        return label->text();
    return QStringLiteral("<none>");
}

TEST_F(CopySettingsTest, StoredWidthsAreReadWithTheirDefaults)
{
    const struct {
        const char *bitmap, *metafile;
        int width;
        double cm;
    } cases[] = {
        {nullptr, nullptr, 1000, 10.0},
        {"5", "10.5", 1000, 10.5},
        {"2500 px", "0.5", 2500, 10.0},
        {"2147483647", "400.5", 1000, 10.0},
        {"12", "abc", 12, 10.0},
        {"99999", "400", 16384, 400.0},
        {"99999999999999999999", "10", 1000, 10.0},
        {"-99999999999999999999", "10", 1000, 10.0},
    };
    for (const auto &c : cases) {
        if (c.bitmap)
            store("Copied Bitmap Width", c.bitmap);
        if (c.metafile)
            store("Copied Metafile Width", c.metafile);
        CopySettingsModel m(&rec, ask);
        EXPECT_EQ(m.bitmapWidth(), c.width) << (c.bitmap ? c.bitmap : "missing");
        EXPECT_DOUBLE_EQ(m.metafileWidth(), c.cm) << (c.metafile ? c.metafile : "missing");
        EXPECT_EQ(m.unitLabel(), "in cm.");
    }
}

TEST_F(CopySettingsTest, InchesConvertTheWidthAndLimitsAndApplyStoresCentimetres)
{
    store("Copied Metafile Width", "10.5");
    CopySettingsModel m(&rec, ask);
    m.SetInches(true);
    EXPECT_DOUBLE_EQ(m.metafileWidth(), 4.13);
    EXPECT_DOUBLE_EQ(m.minMetafile(), 0.39);
    EXPECT_DOUBLE_EQ(m.maxMetafile(), 157.48);
    EXPECT_EQ(m.unitLabel(), "in in.");
    m.SetInches(true); // the unit in use: nothing changes
    EXPECT_DOUBLE_EQ(m.metafileWidth(), 4.13);
    EXPECT_FALSE(m.SetMetafileWidth("200"));
    EXPECT_EQ(boxes.size(), 1u) << "out of range in inches";
    EXPECT_FALSE(m.SetMetafileWidth("x"));
    EXPECT_DOUBLE_EQ(m.metafileWidth(), 4.13);
    // The width only looked at in inches is stored as it was, not as the
    // 4.13 inches shown (10.4902 cm); switching back shows it whole.
    m.Apply();
    EXPECT_EQ(stored("Copied Metafile Width"), "10.500000");
    EXPECT_EQ(stored("Copied Bitmap Width"), "1000");
    m.SetInches(false);
    EXPECT_DOUBLE_EQ(m.metafileWidth(), 10.5);
    EXPECT_TRUE(m.SetMetafileWidth("10.5")) << "the text shown, left as it is";
    m.SetInches(true);
    m.SetInches(false);
    m.Apply();
    EXPECT_EQ(stored("Copied Metafile Width"), "10.500000");
    // Typed in inches, the width typed is stored.
    m.SetInches(true);
    ASSERT_TRUE(m.SetMetafileWidth("4.2"));
    EXPECT_TRUE(m.SetMetafileWidth("4.2")) << "taken again as the box loses the focus";
    m.Apply();
    EXPECT_EQ(stored("Copied Metafile Width"), "10.668000");
}

// The least and the largest width the page takes, in either unit and after
// switching back and forth, are stored as widths that the page reads again
// as they are, not as the default 10 cm.
TEST_F(CopySettingsTest, TheLimitsTakenInEitherUnitAreReadBackAsStored)
{
    const struct {
        const char *what;
        std::vector<bool> units; // the unit radios chosen in turn (true: inches)
        const char *typed;
        double cm; // as the page reads the stored width again
    } cases[] = {
        {"least in inches", {true}, "0.39", 1.0},
        {"largest in inches", {true}, "157.48", 399.9992},
        {"least after inches and back", {true, false}, "0.99", 1.0},
        {"a width inside the limits in inches", {true}, "4.13", 10.4902},
        {"least in centimetres", {}, "1", 1.0},
    };
    for (const auto &c : cases) {
        CopySettingsModel m(&rec, ask);
        for (const bool inches : c.units)
            m.SetInches(inches);
        ASSERT_TRUE(m.SetMetafileWidth(c.typed)) << c.what;
        m.Apply();
        const CopySettingsModel again(&rec, ask);
        EXPECT_NEAR(again.metafileWidth(), c.cm, 1e-9)
            << c.what << ": stored " << stored("Copied Metafile Width");
    }
}

TEST_F(CopySettingsTest, LargeWidthsAskOrInformOncePerEdit)
{
    CopySettingsModel m(&rec, ask);
    m.BitmapEdited();
    answer = IDNO;
    EXPECT_EQ(m.BitmapLeft("5000"), 1000) << "no keeps the previous width";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0],
        "Warning! You set bitmap dimensions to very large value.\nAre you sure this is correct value ?\n");
    EXPECT_EQ(lastAsked.caption, "Warning !");
    EXPECT_EQ(lastAsked.style, UINT(MB_YESNO | MB_ICONQUESTION));

    m.BitmapEdited();
    EXPECT_EQ(m.BitmapLeft("2000"), 2000);
    EXPECT_EQ(boxes.size(), 1u) << "not large: nothing asked";

    m.BitmapEdited();
    answer = IDYES;
    EXPECT_EQ(m.BitmapLeft("5000"), 5000);
    EXPECT_EQ(boxes.size(), 2u);
    m.BitmapEdited();
    EXPECT_EQ(m.BitmapLeft("3001"), 3001);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2], "Warning! You set bitmap dimensions to very large value.\n") << "smaller: informed";
    m.Apply();
    EXPECT_EQ(boxes.size(), 3u) << "the warning was shown already";
    EXPECT_EQ(stored("Copied Bitmap Width"), "3001");
}

TEST_F(CopySettingsTest, WidthsTheImageMemoryCannotHoldAreRefused)
{
    SetDeviceBitmapLimit(int64_t(4000) * 4000);
    EXPECT_EQ(CopySettingsModel::MaxBitmapWidth(), 4000);
    CopySettingsModel m(&rec, ask);
    EXPECT_EQ(m.limitText(), "At most 4000 pixels.");
    for (const char *bad : {"2147483646", "4001", "99", "-5", "12.5", "", "wide"}) {
        boxes.clear();
        EXPECT_EQ(m.BitmapLeft(bad), 1000) << bad;
        EXPECT_EQ(boxes.size(), 1u) << bad;
    }
    EXPECT_EQ(m.BitmapLeft("4000"), 4000);
}

// Each field's check tells why it refuses a text, with the exclamation mark
// of the dialogs' data checks, and keeps the value it had.
TEST_F(CopySettingsTest, RefusedTextsAreToldWithTheDataChecksBox)
{
    struct Case {
        bool bitmap;
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {true, "wide", "Please enter an integer."},
        {true, "12.5", "Please enter an integer."},
        {true, "", "Please enter an integer."},
        {true, "99", "Please enter an integer between 100 and 4000."},
        {true, "4001", "Please enter an integer between 100 and 4000."},
        {false, "wide", "Please enter a number."},
        {false, "0.5", "Please enter a number between 1.00 and 400.00."},
        {false, "400.5", "Please enter a number between 1.00 and 400.00."},
    };
    SetDeviceBitmapLimit(int64_t(4000) * 4000);
    for (const Case &c : cases) {
        CopySettingsModel m(&rec, ask);
        lastAsked = {};
        if (c.bitmap)
            EXPECT_EQ(m.BitmapLeft(c.text), 1000) << c.text;
        else
            EXPECT_FALSE(m.SetMetafileWidth(c.text)) << c.text;
        EXPECT_EQ(m.metafileWidth(), 10.0) << c.text;
        EXPECT_EQ(lastAsked.text, c.message) << c.text;
        EXPECT_EQ(lastAsked.style, UINT(MB_OK | MB_ICONEXCLAMATION)) << c.text;
    }
}

TEST_F(CopySettingsTest, ThePageShowsAndLeavesItsBoxes)
{
    store("Copied Bitmap Width", "1500");
    CCopyDlg page(&rec);
    EXPECT_EQ(ItemText(&page, 1129), "1500");
    EXPECT_EQ(ItemText(&page, 1140), "in cm.");
    EXPECT_EQ(ItemText(&page, 1128), "10") << "the default metafile width, without trailing zeros";
    page.show();
    page.close();
    page.model().BitmapLeft("1600");
    page.Apply();
    EXPECT_EQ(stored("Copied Bitmap Width"), "1600");
}

// A width typed and confirmed from its field (Enter: the sheet takes the
// typed fields): the box that the width brings takes the focus from the
// field, as the window system does. That is no leaving of the field: one
// box only, and a No to the question keeps the previous width.
TEST_F(CopySettingsTest, TheFocusABoxTakesIsNoLeavingOfTheField)
{
    struct Case {
        int field;
        const char *typed;
        int answer;
        const char *bitmap, *metafile; // as stored by the page's Apply
    } const cases[] = {
        {1129, "5000", IDNO, "1000", "10.000000"},
        {1129, "5000", IDYES, "5000", "10.000000"},
        {1129, "wide", IDOK, "1000", "10.000000"},
        {1128, "0.5", IDOK, "1000", "10.000000"},
    };
    for (const Case &c : cases) {
        store("Copied Bitmap Width", "1000");
        store("Copied Metafile Width", "10");
        CCopyDlg page(&rec);
        auto *field = DialogItemAs<QLineEdit>(&page, c.field);
        ASSERT_TRUE(field);
        int shown = 0;
        SetMessageBoxHook([&](const MessageBoxRequest &) {
            ++shown;
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(field, &out);
            return c.answer;
        });
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        page.Apply();
        EXPECT_EQ(shown, 1) << c.typed;
        EXPECT_EQ(stored("Copied Bitmap Width"), c.bitmap) << c.typed;
        EXPECT_EQ(stored("Copied Metafile Width"), c.metafile) << c.typed;
    }
}

TEST_F(CopySettingsTest, ThePageShowsTheMetafileWidthAndThePrintersPageWidth)
{
    QTemporaryDir folder;
    const std::string port = folder.filePath("laser.pdf").toStdString();
    SetFakePrinters(std::vector<FakePrinter>{FakeLaserPrinter(port)});
    const HGLOBAL names = rec.devNames, mode = rec.devMode;
    rec.devNames = CreateDevNamesBlock("fake", "Laser", port.c_str(), false);
    rec.devMode = CreateDefaultDevModeBlock("Laser");
    store("Copied Metafile Width", "10.5");
    {
        CCopyDlg page(&rec);
        EXPECT_EQ(ItemText(&page, 1128), "10.5");
        EXPECT_EQ(ItemText(&page, 1142), "4900") << "the printable width of the window's printer";
        if (auto *inches = DialogItemAs<QRadioButton>(&page, 1133))
            inches->click();
        EXPECT_EQ(ItemText(&page, 1128), "4.13");
        // Looked at in inches and applied: the width stays 10.5 cm.
        page.Apply();
        EXPECT_EQ(stored("Copied Metafile Width"), "10.500000");
        if (auto *metric = DialogItemAs<QRadioButton>(&page, 1132))
            metric->click();
        EXPECT_EQ(ItemText(&page, 1128), "10.5");
    }
    GlobalFree(rec.devNames);
    GlobalFree(rec.devMode);
    rec.devNames = 0;
    rec.devMode = 0;
    EXPECT_EQ(CopySettingsModel(&rec, ask).printerWidth(), 0) << "no printer";
    rec.devNames = names;
    rec.devMode = mode;
    SetFakePrinters(std::nullopt);
}

} // namespace
