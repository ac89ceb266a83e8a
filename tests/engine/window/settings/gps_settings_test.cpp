// The GPS page of the engine settings: the lists, what is read and stored
// with its edge cases, the symbol spin, the font chooser and the notice
// after apply.
#include "tests/engine/window/window_fixture.h"

#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/settings.h"
#include "engine/window/settings/gps_page.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/registry.h"
#include "platform/screen_metrics.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QApplication>
#include <QTest>
#include <QLineEdit>
#include <QFontDialog>
#include <QPushButton>
#include <QSpinBox>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Tests here seed the registry, build a GpsSettingsModel or a CGPSDlg on the fixture's rec, and
// compare what is shown or written back. Values have to be stored before LoadSettings, or before
// the page is shown, because that is when they are read. The helpers read the key directly, so a
// check on a saved value does not lean on the model's own loading. The font chooser is answered
// through the modal dialog hook, and the map window's notices can be diverted to a spy window.
class GpsSettingsTest : public AttachedMapWindowTest {
protected:
    // The hook goes first because the lambdas installed by tests capture locals by reference.
    // rec.hWnd is put back before the spy is destroyed and the base class cleans up, so the record
    // does not go on naming a dead window.
    void TearDown() override
    {
        SetModalDialogHook({});
        rec.hWnd = window;
        if (spy)
            DestroyWindow(spy);
        AttachedMapWindowTest::TearDown();
    }
    int32_t stored(const char *section, const char *name)
    {
        // The sentinel matches no expected value, so a read that leaves v untouched fails the
        // comparison instead of passing as a plausible 0.
        int32_t v = -12345;
        key.GetValue(section, name, &v, 0);
        return v;
    }
    void store(const char *name, int32_t v) { key.SetValue("GPS Settings\\Port", name, &v, 0); }
    // The map window's notices go to a window of the test.
    void spyOnNotices()
    {
        // The handler keeps just the message code, in order of arrival. It captures this, so the
        // window must not outlive the fixture; TearDown destroys it.
        spy = CreateHeadlessWindow([this](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
            notices.push_back(msg);
            return 0;
        });
        rec.hWnd = spy;
    }
    void writeLogFont(DWORD size)
    {
        HKEY k = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (key.path + "\\GPS Settings\\Marker").c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        // The size sets both the buffer and the length of the registry value, so a caller can make
        // a LogFont one byte too long. With 0x41 in every byte, any 32-bit field read from it
        // comes out as 0x41414141. Setting the value again replaces the earlier one, length
        // included.
        std::vector<BYTE> bytes(size, 0x41);
        RegSetValueExA(k, "LogFont", 0, REG_NONE, bytes.data(), size);
        RegCloseKey(k);
    }

    SettingsRegKey key;
    // Zero means no spy was made, and TearDown then has nothing to destroy.
    HWND spy = 0;
    std::vector<UINT> notices;
};

TEST_F(GpsSettingsTest, ListsHoldTheRecommendedItems)
{
    GpsSettingsModel m(&rec);
    EXPECT_EQ(m.speeds.size(), 15u);
    EXPECT_EQ(m.speeds[6], "9600*");
    EXPECT_EQ(m.stopBits, (std::vector<std::string>{"1*", "1.5", "2"}));
    EXPECT_EQ(m.parities[2], "None*");
    // The star marking a recommended item does not hinder the search: "8" finds "8*" at index 4.
    // An item that is not there gives -1, as 14400 does below until a stored value adds it.
    EXPECT_EQ(GpsSettingsModel::SelectString(m.dataBits, "8"), 4);
    EXPECT_EQ(GpsSettingsModel::SelectString(m.parities, "odd"), 3) << "without regard to case";
    EXPECT_EQ(GpsSettingsModel::SelectString(m.speeds, "14400"), -1);
}

TEST_F(GpsSettingsTest, StoredValuesAreSelectedAndStoredBack)
{
    // Stop bits are stored as 1, 15 or 2, with 15 standing for 1.5. The second and third rows hold
    // values no list has: 3 stop bits are shown as "1*" and saved as 1, and 42 data bits are shown
    // as "4" and saved as 4. An unlisted speed is treated differently: 14400 joins the list and
    // survives the save.
    const struct {
        int32_t speed, stopBits, bits;
        const char *speedItem, *stopItem, *bitsItem;
        int32_t speedBack, stopBack, bitsBack;
    } cases[] = {
        {14400, 15, 8, "14400", "1.5", "8*", 14400, 15, 8},
        {9600, 3, 7, "9600*", "1*", "7", 9600, 1, 7},
        {115200, 2, 42, "115200", "2", "4", 115200, 2, 4},
    };
    for (const auto &c : cases) {
        store("Speed", c.speed);
        store("StopBits", c.stopBits);
        store("Bits", c.bits);
        // A new model for each row starts from the standard lists, so a speed inserted for one row
        // cannot shift the indexes of the next.
        GpsSettingsModel m(&rec);
        m.LoadSettings();
        EXPECT_EQ(m.speeds[size_t(m.speed)], c.speedItem);
        EXPECT_EQ(m.stopBits[size_t(m.stop)], c.stopItem);
        EXPECT_EQ(m.dataBits[size_t(m.bits)], c.bitsItem);
        if (c.speed == 14400) {
            EXPECT_EQ(m.speed, 6) << "inserted before 9600*";
        }
        m.SaveSettings();
        EXPECT_EQ(stored("GPS Settings\\Port", "Speed"), c.speedBack);
        EXPECT_EQ(stored("GPS Settings\\Port", "StopBits"), c.stopBack);
        EXPECT_EQ(stored("GPS Settings\\Port", "Bits"), c.bitsBack);
    }
}

// A stored port the system does not list now (a receiver not plugged in)
// is shown as the first port; saving the page left there keeps the stored
// number, and only a port the user chose replaces it.
TEST_F(GpsSettingsTest, AnUnlistedPortLeftAsShownKeepsItsNumber)
{
    struct Case {
        std::vector<std::string> ports;
        int32_t stored;
        int shown;
    };
    const Case cases[] = {
        {{"1", "2"}, 7, 0},
        {{"10", "2"}, 1, 0}, // "1" is only the start of "10"
        {{}, 5, -1},
        {{"3", "4"}, 4, 1}, // listed: stored back as it is
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        store("Number", c.stored);
        GpsSettingsModel m(&rec);
        // The list is replaced before loading, so the result does not depend on the ports of the
        // machine running the test.
        m.ports = c.ports;
        m.LoadSettings();
        EXPECT_EQ(m.port, c.shown);
        m.SaveSettings();
        EXPECT_EQ(stored("GPS Settings\\Port", "Number"), c.stored);
        // With two ports, 1 - shown is the index of the other one. For {"1", "2"} shown at 0 this
        // picks index 1 and 2 is stored; for {"3", "4"} shown at 1 it picks index 0 and 3 is
        // stored.
        if (c.ports.size() == 2) {
            m.port = 1 - c.shown;
            m.SaveSettings();
            EXPECT_EQ(stored("GPS Settings\\Port", "Number"),
                      std::atoi(c.ports[size_t(1 - c.shown)].c_str()));
        }
    }
}

TEST_F(GpsSettingsTest, MissingValuesSelectTheRecommendedItemsAndNoParityStoresZero)
{
    GpsSettingsModel m(&rec);
    m.LoadSettings();
    EXPECT_EQ(m.parities[size_t(m.parity)], "None*");
    EXPECT_EQ(m.speeds[size_t(m.speed)], "9600*");
    EXPECT_EQ(m.dataBits[size_t(m.bits)], "8*");
    EXPECT_EQ(m.stopBits[size_t(m.stop)], "1*");
    CGPSPortParams params;
    // The port parameters carry no star: "9600*" becomes the number 9600 and "None*" the plain
    // name "None".
    m.FillPortParams(&params);
    EXPECT_EQ(params.speed, 9600);
    EXPECT_EQ(params.dataBits, 8);
    EXPECT_EQ(params.parity, "None");
    EXPECT_EQ(params.stopBits, 1.0);

    // Parity is stored as the list index plus one, so no selection (-1) gives 0. The stored 4
    // further down reads back as index 3, "Odd".
    m.parity = -1;
    m.SaveSettings();
    EXPECT_EQ(stored("GPS Settings\\Port", "Parity"), 0);
    m.FillPortParams(&params);
    EXPECT_EQ(params.parity, "ERROR") << "the monitor then keeps the port's parity";
    store("Parity", 4);
    GpsSettingsModel again(&rec);
    again.LoadSettings();
    EXPECT_EQ(again.parities[size_t(again.parity)], "Odd");
}

TEST_F(GpsSettingsTest, LogFontIsReadOnlyWhenItFits)
{
    // LOGFONTA takes 60 bytes. A value of 61 does not fit and is ignored as a whole, which leaves
    // the structure zeroed; it is not cut to size.
    writeLogFont(61);
    GpsSettingsModel big(&rec);
    big.LoadSettings();
    EXPECT_EQ(big.logFont.lfHeight, 0) << "61 bytes: not read";
    writeLogFont(60);
    GpsSettingsModel fits(&rec);
    fits.LoadSettings();
    EXPECT_EQ(fits.logFont.lfHeight, 0x41414141);
    // A height unlike the fill pattern shows that the save replaced the stored bytes and that its
    // own output is short enough to be read again.
    fits.logFont.lfHeight = 7;
    fits.SaveSettings();
    GpsSettingsModel back(&rec);
    back.LoadSettings();
    EXPECT_EQ(back.logFont.lfHeight, 7);
}

TEST_F(GpsSettingsTest, SymbolSpinStepsAndWraps)
{
    GpsSettingsModel m(&rec);
    // Steps work on character codes: "+" is 43, so one down is 42, "*". From 255 one up wraps to
    // 0, which is the empty string.
    m.symbol = "+";
    m.StepSymbol(-1);
    EXPECT_EQ(m.symbol, "*");
    m.symbol = std::string(1, char(255));
    m.StepSymbol(1);
    EXPECT_EQ(m.symbol, "") << "code 0 leaves the text empty";
    m.StepSymbol(1);
    EXPECT_EQ(m.symbol, ",") << "an empty symbol starts from +";
    // From an empty symbol the count starts at 43, and a step of 0 still moves one down, to 42.
    // Only a positive step goes up.
    m.symbol.clear();
    m.StepSymbol(0);
    EXPECT_EQ(m.symbol, "*");
}

TEST_F(GpsSettingsTest, SymbolIsShownAsAWindowsCharacter)
{
    const struct {
        const char *stored;
        const char *shown; // UTF-8
    } cases[] = {{"A", "A"}, {"\x80", "\u20AC"}, {"\x96", "\u2013"}, {"\xE9", "\u00E9"}};
    for (const auto &c : cases) {
        // The symbol is stored as a single raw byte in the Windows code page, while the button
        // needs Unicode: byte 0x80 must appear as U+20AC, not as U+0080.
        SettingsStringSet(&key, "GPS Settings\\Marker", "Symbol", c.stored);
        CGPSDlg page(&rec);
        page.show();
        auto *symbol = DialogItemAs<QPushButton>(&page, CGPSDlg::kSymbolId);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->text(), QString::fromUtf8(c.shown)) << c.stored;
        // A step up from the euro sign shows the next Windows character.
        if (c.stored[0] == '\x80') {
            // The two steps go from 0x80 to 0x81 and 0x82. Windows-1252 has no character for 0x81,
            // so it passes through as U+0081, and 0x82 is the low quote U+201A.
            DialogItemAs<QSpinBox>(&page, CGPSDlg::kSpinId)->stepUp();
            EXPECT_EQ(symbol->text(), QString(QChar(0x81))) << "an unassigned code keeps its number";
            DialogItemAs<QSpinBox>(&page, CGPSDlg::kSpinId)->stepUp();
            EXPECT_EQ(symbol->text(), QString::fromUtf8("\u201A"));
        }
    }
}

// An ampersand is the marker like any other character: the button prints
// it instead of taking it for a mnemonic mark and showing nothing.
TEST_F(GpsSettingsTest, AnAmpersandSymbolIsPrinted)
{
    // Whether the button draws anything beyond an empty one of its size.
    const auto drawsText = [](QPushButton *button) {
        // The button is drawn with its text and again without, and the pictures are compared,
        // because text() would not reveal an ampersand swallowed as a mnemonic. The text is put
        // back before returning, so the caller finds the button as it was.
        const QImage withText = button->grab().toImage();
        const QString text = button->text();
        button->setText(QString());
        const QImage empty = button->grab().toImage();
        button->setText(text);
        return withText != empty;
    };
    // "%" is code 37, so a single step up reaches "&", code 38.
    SettingsStringSet(&key, "GPS Settings\\Marker", "Symbol", "%");
    CGPSDlg page(&rec);
    page.show();
    auto *symbol = DialogItemAs<QPushButton>(&page, CGPSDlg::kSymbolId);
    ASSERT_NE(symbol, nullptr);
    DialogItemAs<QSpinBox>(&page, CGPSDlg::kSpinId)->stepUp();
    EXPECT_EQ(page.model().symbol, "&");
    EXPECT_TRUE(drawsText(symbol)) << "an ampersand stepped to";

    // A second page covers the other way in: the ampersand is loaded from the registry and not
    // stepped to.
    SettingsStringSet(&key, "GPS Settings\\Marker", "Symbol", "&");
    CGPSDlg loaded(&rec);
    loaded.show();
    EXPECT_TRUE(drawsText(DialogItemAs<QPushButton>(&loaded, CGPSDlg::kSymbolId))) << "an ampersand stored";
    EXPECT_EQ(loaded.model().symbol, "&");
}

// The marker's font chooser confirmed as it opened keeps the stored font:
// its face (one the system may lack, which the chooser shows as another),
// its size and its effects; the page still counts as modified.
TEST_F(GpsSettingsTest, TheFontChooserConfirmedAsShownKeepsTheMarkerFont)
{
    const struct {
        const char *face;
        int32_t height;
        int32_t weight;
    } cases[] = {{"Liberation Sans", 16, 400}, {"Liberation Sans", 11, 700}, {"Nowhere Symbols", 20, 400}};
    for (const auto &c : cases) {
        CGPSDlg page(&rec);
        page.show();
        GpsSettingsModel &m = page.model();
        // The structure is zeroed first because it is later compared byte by byte, including the
        // unused tail of the face name.
        LOGFONTA lf{};
        lf.lfHeight = c.height;
        lf.lfWeight = c.weight;
        std::strcpy(lf.lfFaceName, c.face);
        // The font goes into the model after show(), since showing the page loads the settings and
        // would overwrite it. The separate name, size and bold fields have to agree with logFont;
        // bold follows from a weight above 500, so 700 gives 1 and 400 gives 0.
        m.logFont = lf;
        m.fontName = c.face;
        m.fontSize = c.height;
        m.bold = c.weight > 500 ? 1 : 0;
        // Cleared here so that the final check proves the chooser itself marks the page as
        // modified.
        m.modified = false;
        int chooserRuns = 0;
        SetModalDialogHook([&](QDialog &dialog, int) {
            ++chooserRuns;
            auto *buttons = dialog.findChild<QDialogButtonBox *>();
            EXPECT_NE(buttons, nullptr);
            // An ASSERT cannot be used in a lambda that returns a value, so a missing button box
            // is reported by the EXPECT and the dialog is cancelled.
            if (!buttons)
                return int(IDCANCEL);
            buttons->button(QDialogButtonBox::Ok)->click();
            return dialog.result();
        });
        DialogItemAs<QPushButton>(&page, CGPSDlg::kSymbolId)->click();
        SetModalDialogHook({});
        // Without this count the checks below would also pass if the chooser had never opened, as
        // they expect nothing to change.
        EXPECT_EQ(chooserRuns, 1) << c.face;
        EXPECT_EQ(m.fontName, c.face);
        EXPECT_EQ(m.fontSize, c.height) << c.face;
        EXPECT_EQ(m.bold, c.weight > 500 ? 1 : 0) << c.face;
        EXPECT_EQ(std::memcmp(&m.logFont, &lf, sizeof lf), 0) << c.face;
        EXPECT_TRUE(m.modified) << c.face;
    }
}

// Escape and Enter in the chooser's fields close the marker's font dialog
// as Cancel and OK: left to the chooser, Escape hid its font lists and left
// the dialog open. Only Enter takes the size chosen.
TEST_F(GpsSettingsTest, EnterAndEscapeInTheFontChooserAreItsOkAndCancel)
{
    // Key_Return is the main key and Key_Enter the one on the keypad; Qt reports them separately,
    // so both are tried.
    const struct {
        Qt::Key key;
        int result;
        bool takesTheSize;
    } cases[] = {
        {Qt::Key_Escape, IDCANCEL, false}, {Qt::Key_Return, IDOK, true}, {Qt::Key_Enter, IDOK, true}};
    for (const auto &c : cases) {
        CGPSDlg page(&rec);
        page.show();
        GpsSettingsModel &m = page.model();
        const int32_t sizeBefore = m.fontSize;
        int result = 0;
        // Both start as false, so leaving the hook early because no field was found fails the
        // test.
        bool closed = false, listsShown = false;
        SetModalDialogHook([&](QDialog &dialog, int) {
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            auto *chooser = dialog.findChild<QFontDialog *>();
            auto *field = chooser ? chooser->findChild<QLineEdit *>() : nullptr;
            if (!field)
                return int(IDCANCEL);
            QFont f = chooser->currentFont();
            // The new size has to differ from the current one or taking it could not be noticed:
            // 40 becomes 30, any other size becomes 40.
            f.setPointSize(f.pointSize() == 40 ? 30 : 40);
            chooser->setCurrentFont(f);
            field->setFocus();
            QTest::keyClick(field, c.key);
            // isHidden() tells whether the chooser itself was hidden. isVisible() would be no use
            // here, because it is false for any child once the dialog around it has closed.
            listsShown = !chooser->isHidden();
            closed = !dialog.isVisible();
            result = dialog.result();
            return result;
        });
        DialogItemAs<QPushButton>(&page, CGPSDlg::kSymbolId)->click();
        SetModalDialogHook({});
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(listsShown) << "the font lists stay in the dialog";
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(m.fontSize != sizeBefore, c.takesTheSize);
    }
}

TEST_F(GpsSettingsTest, PageLoadsOnShowAppliesWithANoticeAndChoosesTheFont)
{
    // The spy takes the place of the map window before the page exists, so a notice sent while
    // loading or choosing a font would be recorded too.
    spyOnNotices();
    SettingsStringSet(&key, "GPS Settings\\Marker", "Symbol", "+");
    store("Speed", 14400);
    CGPSDlg page(&rec);
    EXPECT_FALSE(page.model().loaded);
    page.show();
    ASSERT_TRUE(page.model().loaded);
    auto *symbol = DialogItemAs<QPushButton>(&page, CGPSDlg::kSymbolId);
    auto *speed = DialogItemAs<QComboBox>(&page, CGPSDlg::kSpeedId);
    ASSERT_TRUE(symbol && speed);
    EXPECT_EQ(symbol->text(), "+");
    EXPECT_EQ(speed->currentText(), "14400");
    // The stored 14400 took index 6 and pushed "9600*" from there to 7.
    EXPECT_EQ(speed->itemText(7), "9600*");
    DialogItemAs<QSpinBox>(&page, CGPSDlg::kSpinId)->stepDown();
    EXPECT_EQ(symbol->text(), "*");

    // This hook presses no button: returning IDOK is enough for the page to take the chooser's
    // current font.
    SetModalDialogHook([](QDialog &dialog, int) {
        auto *chooser = dialog.findChild<QFontDialog *>();
        EXPECT_NE(chooser, nullptr);
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPointSize(12);
        f.setBold(true);
        chooser->setCurrentFont(f);
        return IDOK;
    });
    symbol->click();
    EXPECT_EQ(page.model().fontName, "Liberation Sans");
    EXPECT_EQ(page.model().bold, 1);
    // Points become pixels rounded to the nearest: doubling the product and adding 72 before
    // dividing by 144 adds half a pixel. At 96 dots per inch, (12 * 96 * 2 + 72) / 144 is 16.
    EXPECT_EQ(page.model().fontSize, (12 * ScreenMetric(LOGPIXELSY) * 2 + 72) / 144);

    page.Apply();
    // Exactly one notice in the whole run means that it came from Apply, and that loading,
    // stepping and choosing the font sent none.
    EXPECT_EQ(notices, std::vector<UINT>{MAPN_GPSREINIT});
    EXPECT_EQ(stored("GPS Settings\\Port", "Speed"), 14400);
    EXPECT_EQ(stored("GPS Settings\\Marker", "FontIsBold"), 1);
    std::string text;
    SettingsStringGet(&key, "GPS Settings\\Marker", "Symbol", nullptr, 0, &text);
    EXPECT_EQ(text, "*");
}

} // namespace
// A stored marker size at the ends of its range gives a font the button can
// draw: the smallest number, which has no opposite, is no negative size.
TEST_F(GpsSettingsTest, MarkerSizesAtTheEndsGiveADrawableFont)
{
    // INT32_MIN + 1 is the lowest size whose sign can be turned, giving INT32_MAX. The values -12
    // and 12 stand for ordinary sizes of either sign.
    for (const int32_t size : {INT32_MIN, INT32_MIN + 1, INT32_MAX, -12, 12}) {
        key.SetValue("GPS Settings\\Marker", "FontSize", &size, 0);
        CGPSDlg page(&rec);
        page.show();
        auto *symbol = DialogItemAs<QPushButton>(&page, CGPSDlg::kSymbolId);
        ASSERT_NE(symbol, nullptr);
        // pixelSize() is -1 for a font sized in points, so a positive result also shows that the
        // size was set in pixels. The grab then makes the button really draw with it.
        EXPECT_GT(symbol->font().pixelSize(), 0) << size;
        EXPECT_FALSE(symbol->grab().toImage().isNull()) << size;
    }
}
