// The colour dialog: an initial colour and the 16 custom colours in, the
// chosen colour and the custom colours as the user left them out. Behind a
// hook that tests set to answer it without a person; without a hook it is
// a QColorDialog when a screen is there, and otherwise it is cancelled.
// Colours are 0x00BBGGRR.
#pragma once

#include "platform/types.h"

#include <array>
#include <functional>
#include <optional>

class QWidget;

struct ColourDialogRequest {
    HWND owner = 0;
    // The window the dialog belongs to: it opens in front of it (and stays
    // there when that window stays on top). Null: the active window.
    QWidget *parent = nullptr;
    COLORREF initial = 0;
    // The custom colours; 0xFFFFFFFF for an empty slot.
    std::array<COLORREF, 16> custom{};
};

// The chosen colour, or nothing when cancelled; the hook may change the
// request's custom colours.
using ColourDialogHook = std::function<std::optional<COLORREF>(ColourDialogRequest &)>;
// Installs a hook (an empty one removes it); returns the previous hook.
ColourDialogHook SetColourDialogHook(ColourDialogHook hook);

std::optional<COLORREF> ShowColourDialog(ColourDialogRequest &request);
