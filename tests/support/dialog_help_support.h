// Help of an engine dialog, asked from its Help button and from F1 in one of
// its fields.
#pragma once

#include "engine/kernel/map_notify_codes.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/window.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The help topics the map window is asked for while open runs the dialog,
// in which the Help button is clicked and then F1 pressed in the field; the
// dialog is cancelled after that.
inline std::vector<LPARAM> HelpTopicsAsked(HWND window, int helpButton, int field,
                                           const std::function<void()> &open)
{
    std::vector<LPARAM> topics;
    const WNDPROC previous = SetWindowHandler(window, [&](HWND, UINT msg, WPARAM, LPARAM l) -> LRESULT {
        if (msg == MAPN_HELP)
            topics.push_back(l);
        return 0;
    });
    const ModalDialogHook previousHook = SetModalDialogHook([&](QDialog &d, int) -> int {
        d.show();
        QApplication::setActiveWindow(&d);
        auto *help = DialogItemAs<QPushButton>(&d, helpButton);
        auto *edit = DialogItemAs<QLineEdit>(&d, field);
        if (!help || !edit) {
            ADD_FAILURE() << "no Help button or field";
            return IDCANCEL;
        }
        help->click();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        EXPECT_TRUE(d.isVisible()) << "F1 does not close the dialog";
        return IDCANCEL;
    });
    open();
    SetModalDialogHook(previousHook);
    SetWindowHandler(window, previous);
    return topics;
}
