// The colour dialog as the tools use it: an initial colour in, the chosen
// one out (nothing when cancelled); the dialog's 16 custom colours are kept
// from one opening to the next. And the click on a read-only colour box that
// opens it. Colours are 0x00BBGGRR.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

std::optional<int32_t> ChooseColour(int32_t initial);

// Calls back on a left press on the watched widget; it goes with the widget.
class TColourClickFilter : public QObject {
public:
    TColourClickFilter(QObject *watched, std::function<void()> onClick);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> onClick_;
};
