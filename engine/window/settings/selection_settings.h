// The Selection page (dialog 5556) of the engine settings: the look of
// selected lines (colour, style, width and its unit, endings, corners), the
// nodes and cursor switches and the pick radius. Values are REG_DWORDs of
// the "Settings" section; applying them makes the window record read them
// again.
#pragma once

#include "engine/window/settings/page_modified.h"
#include "platform/types.h"

#include <cstdint>

struct _WNDRES;

class SelectionSettingsModel {
public:
    static constexpr int kDialogId = 5556;
    static constexpr int kMaxWidth = 32767, kMaxRadius = 10;
    // The radio groups; a value is the chosen radio minus the group's first.
    static constexpr int kPixels = 1039, kUnits = 1043;
    static constexpr int kEndingFirst = 1046, kEndingSecond = 1048;
    static constexpr int kCornerFirst = 1049, kCornerSecond = 1050;

    // Starts from the record's selection look, then takes the stored values
    // that exist.
    explicit SelectionSettingsModel(_WNDRES *rec);

    COLORREF colour = 0;
    int32_t style = 0; // the line style number, shown as the picker's index
    int32_t width = 0;
    int widthRadio = kPixels, endingRadio = kEndingFirst, cornerRadio = kCornerFirst;
    int32_t showNodes = 0, changeCursor = 0;
    int32_t radius = 0;
    PageModified modified;

    // The picker's index, which is the style number; -1 (no style chosen)
    // keeps the style.
    void SetStyleIndex(int index);
    // -1 for a stored number that is no style: the picker then shows none.
    int StyleIndex() const;
    // Clamped to the spin ranges.
    void SetWidth(int32_t w);
    void SetRadius(int32_t r);
    // False for a control that is not one of the group's radios.
    bool SetRadio(int id);
    void SetColour(COLORREF c);

    // Writes every value and has the record read them again (repainting the
    // selection when its look changed). False when a value could not be
    // kept in the settings file.
    bool Apply() const;

private:
    _WNDRES *rec_;
    // The values as they were read, before the page fitted them to its
    // ranges: one left as shown is written back as it was.
    int32_t readWidth_ = 0, readRadius_ = 0;
};
