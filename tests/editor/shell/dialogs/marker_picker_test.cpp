// The marker picker: its table, its start, cells chosen by clicks and
// pages turned by the up-down, with a bound edit box.
#include "editor/shell/dialogs/marker_picker.h"

#include "platform/symbol_font.h"

#include <QLineEdit>
#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Built from UCS-4 so that a symbol beyond U+FFFF, which QString holds as two units, compares
// correctly too.
QString Symbol(char32_t u) { return QString::fromUcs4(&u, 1); }

TEST(MarkerPicker, StartsOnPageNineWithItsFirstCellAndShowsItInTheEdit)
{
    QWidget owner;
    TMarkerPicker picker(&owner);
    QLineEdit edit(&owner);
    picker.Attach(&edit);
    EXPECT_EQ(picker.Page(), 9);
    EXPECT_EQ(picker.SelectedCell(), 0);
    // Page 9 and cell 0 give index 9 x 5 + 0 = 45 in the table, whose code is 0x6C. Attach puts
    // the symbol and its font into the edit at once, with no click needed.
    EXPECT_EQ(picker.Code(), 0x6C);
    EXPECT_EQ(picker.size(), QSize(104, 25));
    EXPECT_EQ(edit.text(), Symbol(WingdingsToUnicode(0x6C)));
    EXPECT_EQ(edit.font().family(), QString(kSymbolStandInFace));
}

TEST(MarkerPicker, TheTableGivesEachPageItsFiveCodes)
{
    const struct {
        int index;
        uint8_t code;
    } cases[] = {{0, 0x90}, {4, 0x94}, {5, 0x8B}, {20, 0xF5}, {24, 0xF4}, {38, 0x75}, {45, 0x6C}, {49, 0xB1}};
    for (const auto &c : cases)
        EXPECT_EQ(TMarkerPicker::CodeAt(c.index), c.code) << c.index;
    // Every code of the picker draws as a symbol of its own.
    for (int i = 0; i < 50; ++i)
        EXPECT_NE(WingdingsToUnicode(TMarkerPicker::CodeAt(i)), 0u) << i;
}

TEST(MarkerPicker, ClicksChooseCellsAndThePageDecidesTheCode)
{
    QWidget owner;
    TMarkerPicker picker(&owner);
    QLineEdit edit(&owner);
    picker.Attach(&edit);
    // A cell is 16 pixels wide: 15 is still cell 0, 16 begins cell 1, 63 gives 3, and 200, past
    // the last cell, is held to 4. The code is then the table's at page x 5 + cell, so page 8 and
    // cell 3 give index 43.
    const struct {
        int page;
        int x;
        int cell;
        uint8_t code;
    } cases[] = {{9, 79, 4, 0xB1}, {9, 200, 4, 0xB1}, {9, 16, 1, 0xA1}, {9, 15, 0, 0x6C},
                 {0, 40, 2, 0x92}, {3, 0, 0, 0x80},   {8, 63, 3, 0xFE}};
    for (const auto &c : cases) {
        picker.SetPage(c.page);
        picker.ClickAt(c.x);
        EXPECT_EQ(picker.SelectedCell(), c.cell) << c.x;
        EXPECT_EQ(picker.Code(), c.code) << c.x;
        EXPECT_EQ(edit.text(), Symbol(WingdingsToUnicode(c.code)));
    }
}

TEST(MarkerPicker, TheUpDownTurnsPagesWithinTheTableAndKeepsTheChoice)
{
    QWidget owner;
    TMarkerPicker picker(&owner);
    owner.show();
    picker.UpButton()->click();
    EXPECT_EQ(picker.Page(), 9);
    picker.DownButton()->click();
    EXPECT_EQ(picker.Page(), 8);
    // The chosen 0x6C lies on page 9, so page 8 marks no cell, while the code stays.
    EXPECT_EQ(picker.SelectedCell(), -1);
    EXPECT_EQ(picker.Code(), 0x6C);
    // A real press of any button on the image chooses from the page shown.
    const struct {
        Qt::MouseButton button;
        qreal x;
        uint8_t code;
    } presses[] = {{Qt::RightButton, 36, 0xFD}, {Qt::MiddleButton, 4, 0x6E}, {Qt::LeftButton, 20, 0xA8}};
    for (const auto &p : presses) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p.x, 12),
                          picker.Image()->mapToGlobal(QPointF(p.x, 12)), p.button, p.button, Qt::NoModifier);
        QApplication::sendEvent(picker.Image(), &press);
        EXPECT_EQ(picker.Code(), p.code) << p.button;
    }
    // Twelve clicks from page 8 are more than it takes; the page must stop at 0.
    for (int i = 0; i < 12; ++i)
        picker.DownButton()->click();
    EXPECT_EQ(picker.Page(), 0);
    picker.SetPage(8);
    // Back on page 8 the last choice, 0xA8 from the press at x 20, is marked again in cell 1.
    EXPECT_EQ(picker.SelectedCell(), 1);
}

} // namespace
