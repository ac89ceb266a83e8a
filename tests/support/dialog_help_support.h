// Help of an engine dialog, asked from its Help button and from F1 in one of
// its fields.
#pragma once

#include "engine/kernel/map_notify_codes.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The help topics the map window is asked for while it lives.
class HelpTopicRecorder {
public:
    explicit HelpTopicRecorder(HWND window) : window_(window)
    {
        previous_ = SetWindowHandler(window, [this](HWND, UINT msg, WPARAM, LPARAM l) -> LRESULT {
            if (msg == MAPN_HELP)
                topics.push_back(l);
            return 0;
        });
    }
    ~HelpTopicRecorder() { SetWindowHandler(window_, previous_); }
    HelpTopicRecorder(const HelpTopicRecorder &) = delete;
    HelpTopicRecorder &operator=(const HelpTopicRecorder &) = delete;

    std::vector<LPARAM> topics;

private:
    HWND window_;
    WNDPROC previous_;
};

// Shows the dialog, clicks its Help button, then presses F1 in the field
// (the widget with the focus when there is none); the dialog must stay open.
// IDCANCEL, for a modal hook to end the dialog with.
inline int PressHelpThenF1(QDialog &d, int helpButton, QWidget *field = nullptr)
{
    d.show();
    QApplication::setActiveWindow(&d);
    auto *help = DialogItemAs<QAbstractButton>(&d, helpButton);
    if (!help) {
        ADD_FAILURE() << "no Help button " << helpButton;
        return IDCANCEL;
    }
    help->click();
    if (field)
        field->setFocus();
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && d.isAncestorOf(focus) ? focus : &d, Qt::Key_F1);
    EXPECT_TRUE(d.isVisible()) << "F1 does not close the dialog";
    return IDCANCEL;
}

// The help topics the map window is asked for while open runs the dialog,
// in which the Help button is clicked and then F1 pressed in the field; the
// dialog is cancelled after that.
inline std::vector<LPARAM> HelpTopicsAsked(HWND window, int helpButton, int field,
                                           const std::function<void()> &open)
{
    const HelpTopicRecorder recorder(window);
    const ModalDialogHook previousHook = SetModalDialogHook([&](QDialog &d, int) -> int {
        QWidget *edit = DialogItem(&d, field);
        if (!edit) {
            ADD_FAILURE() << "no field " << field;
            return IDCANCEL;
        }
        return PressHelpThenF1(d, helpButton, edit);
    });
    open();
    SetModalDialogHook(previousHook);
    return recorder.topics;
}
