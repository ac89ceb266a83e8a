// The marker picker: five symbols of the symbol font at a time, ten pages
// of them chosen with an up-down, and the chosen symbol's code, shown also
// in a bound edit box. The markers tool and the import dialogs embed it.
#pragma once

#include <QWidget>

#include <cstdint>

class QLineEdit;
class QToolButton;

class TMarkerPicker : public QWidget {
public:
    static constexpr int kWidth = 104;
    static constexpr int kHeight = 25;
    static constexpr int kPages = 10;
    static constexpr int kCellWidth = 16;
    static constexpr int kUpDownWidth = 16;

    // Shows page 9 with its cell 0 chosen (code $6C).
    explicit TMarkerPicker(QWidget *owner);

    // Binds the edit and shows the character of code index 45 ($6C) in it.
    void Attach(QLineEdit *edit);
    // The symbol code of index i (0..49) of the picker's table.
    static uint8_t CodeAt(int index);

    // The page the up-down shows (0..9); setting it redraws the page.
    int Page() const { return page_; }
    void SetPage(int page);
    // The chosen cell of the page shown, -1 when the choice lies on
    // another page.
    int SelectedCell() const { return selectedCell_; }
    // A press on the image at x: cell x div 16, at most 4, becomes the
    // choice.
    void ClickAt(int x);
    uint8_t Code() const { return code_; }

    QWidget *Image() const;
    QToolButton *UpButton() const { return up_; }
    QToolButton *DownButton() const { return down_; }

private:
    class TImage;
    void ShowCode();

    TImage *image_ = nullptr;
    QToolButton *up_ = nullptr;
    QToolButton *down_ = nullptr;
    QLineEdit *edit_ = nullptr;
    int page_ = kPages - 1;
    int selectedCell_ = 0;
    uint8_t code_ = 0x6C;
};
