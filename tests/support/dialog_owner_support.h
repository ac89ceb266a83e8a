// The owner of an engine dialog: the widget it is a child window of while it
// runs for a map window.
#pragma once

#include "platform/child_window.h"
#include "platform/modal_dialog.h"
#include "platform/types.h"

#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

// Gives the map window a dialog owner, as the map control is for the window
// it shows (the window has no widget of its own then), runs the dialog
// through open and cancels it at once; true when the dialog came up as a
// window whose parent is that owner.
inline bool DialogOwnedByMapWindow(HWND window, const std::function<void()> &open)
{
    QWidget mapWidget;
    SetWindowDialogOwner(window, &mapWidget);
    const QWidget *owner = nullptr;
    bool opened = false;
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
        opened = true;
        owner = dialog.isWindow() ? dialog.parentWidget() : nullptr;
        return int(IDCANCEL);
    });
    open();
    SetModalDialogHook(previous);
    SetWindowDialogOwner(window, nullptr);
    EXPECT_TRUE(opened) << "the dialog did not open";
    return owner == &mapWidget;
}
