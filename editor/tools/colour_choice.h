// The colour dialog as the tools use it: an initial colour in, the chosen
// one out (nothing when cancelled); and the click on a read-only colour box
// that opens it. Colours are 0x00BBGGRR.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

std::optional<int32_t> ChooseColour(int32_t initial);
// Answers the dialog in place of a person (an empty one removes it);
// returns the previous one.
using TColourChooser = std::function<std::optional<int32_t>(int32_t initial)>;
TColourChooser SetColourChooser(TColourChooser chooser);

// Calls back on a left press on the watched widget; it goes with the widget.
class TColourClickFilter : public QObject {
public:
    TColourClickFilter(QObject *watched, std::function<void()> onClick);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> onClick_;
};
