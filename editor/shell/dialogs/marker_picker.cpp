/*
 * Draws a strip of five symbols from a fixed code table and keeps the one chosen by a press. The
 * page and the cell together give a table index, 5 * page + cell, which both the painting and the
 * presses use. A press changes the code and the bound edit; turning the page changes neither, only
 * which cell is marked. The picker sends no signal of a new choice, so its owner reads the code
 * when needed.
 */
#include "editor/shell/dialogs/marker_picker.h"

#include "platform/symbol_font.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <string_view>

namespace {

// Ten pages of five codes, two hexadecimal digits each.
constexpr std::string_view kCodes = "9091929394"
                                    "8B8C8D8E8F"
                                    "8586878889"
                                    "8081828384"
                                    "F5F6F7F8F4"
                                    "EFF0F1F2F3"
                                    "ABACADAEB5"
                                    "B2B3B47576"
                                    "6EA8FDFEB0"
                                    "6CA1A452B1";

// Takes only 0-9 and upper-case A-F, the digits kCodes is written in: 'C' gives 12.
int HexDigit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

QString SymbolText(uint8_t code)
{
    const char c = char(code);
    return DecodeFontText(kWingdingsFace, std::string_view(&c, 1));
}

} // namespace

// Holds no state of its own: each paint reads the page and cell from the picker, so a change there
// needs only update(). The picker is its parent and so outlives the reference.
class TMarkerPicker::TImage : public QWidget {
public:
    explicit TImage(TMarkerPicker &picker) : QWidget(&picker), picker_(picker) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), kHeight), Qt::white);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, kHeight - 1)));
        QFont font(DrawingFamily(kWingdingsFace));
        font.setPointSize(12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int cell = 0; cell < 5; ++cell) {
            const QRect box(cell * kCellWidth + 4, 4, kCellWidth, kHeight - 8);
            if (cell == picker_.SelectedCell())
                painter.fillRect(box, QColor(0xC0, 0xC0, 0xC0));
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                             SymbolText(CodeAt(cell + 5 * picker_.Page())));
        }
    }
    // Any button's press chooses, as the image reports every press.
    void mousePressEvent(QMouseEvent *event) override { picker_.ClickAt(int(event->position().x())); }

private:
    TMarkerPicker &picker_;
};

TMarkerPicker::TMarkerPicker(QWidget *owner) : QWidget(owner)
{
    setFixedSize(kWidth, kHeight);
    image_ = new TImage(*this);
    image_->setGeometry(0, 0, kWidth - kUpDownWidth, kHeight);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    up_->setGeometry(kWidth - kUpDownWidth, 0, kUpDownWidth, kHeight / 2);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    down_->setGeometry(kWidth - kUpDownWidth, kHeight / 2, kUpDownWidth, kHeight - kHeight / 2);
    connect(up_, &QToolButton::clicked, this, [this] { SetPage(page_ + 1); });
    connect(down_, &QToolButton::clicked, this, [this] { SetPage(page_ - 1); });
    code_ = CodeAt(5 * page_);
}

QWidget *TMarkerPicker::Image() const { return image_; }

uint8_t TMarkerPicker::CodeAt(int index)
{
    // An index outside the table gives its first or last code instead of reading past the string.
    index = std::clamp(index, 0, 5 * kPages - 1);
    // Index 45 reads characters 90 and 91, '6' and 'C': 6 * 16 + 12 = 108, or $6C.
    return uint8_t(HexDigit(kCodes[size_t(2 * index)]) * 16 + HexDigit(kCodes[size_t(2 * index + 1)]));
}

void TMarkerPicker::Attach(QLineEdit *edit)
{
    // The edit stays a plain pointer that later presses write to, so it must outlive the picker's
    // use; null unbinds it.
    edit_ = edit;
    if (!edit_)
        return;
    QFont font(DrawingFamily(kWingdingsFace));
    // Sized once from the present height: 25 pixels give 13.
    font.setPixelSize(std::max(8, edit_->height() - 12));
    edit_->setFont(font);
    edit_->setText(SymbolText(CodeAt(45)));
}

void TMarkerPicker::SetPage(int page)
{
    page = std::clamp(page, 0, kPages - 1);
    // Also ends a step past either end: up on page 9 asks for 10, which clamps to 9.
    if (page == page_)
        return;
    page_ = page;
    // The choice stays; it is marked only on its own page.
    selectedCell_ = -1;
    // No code is in the table twice, so at most one cell matches. With $6C chosen, page 8 leaves
    // -1 and page 9 marks cell 0 again.
    for (int cell = 0; cell < 5; ++cell)
        if (CodeAt(cell + 5 * page_) == code_)
            selectedCell_ = cell;
    image_->update();
}

void TMarkerPicker::ClickAt(int x)
{
    // The image is 88 pixels wide but the cells take 80: x = 85 gives 5, held to 4 so that the
    // code comes from this page.
    selectedCell_ = std::clamp(x / kCellWidth, 0, 4);
    code_ = CodeAt(selectedCell_ + 5 * page_);
    ShowCode();
    image_->update();
}

void TMarkerPicker::ShowCode()
{
    if (edit_)
        edit_->setText(SymbolText(code_));
}
