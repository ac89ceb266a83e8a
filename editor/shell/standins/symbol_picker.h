// The symbol character picker: a window that shows the characters of a
// font and types the one picked into a target edit. In this form it shows
// nothing; later work replaces it behind this header.
#pragma once

#include <string>

class QWidget;

class TfrmCharSet {
public:
    // Shows the picker for the font, its picks going into the target.
    static void ShowFor(const std::string &fontName, QWidget *target)
    {
        (void)fontName;
        (void)target;
    }
};
