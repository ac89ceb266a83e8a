// The key-state tracker: key events of the application set and clear keys,
// presses toggle, modifiers follow what each event carries.
#include "platform/key_state.h"

#include <QApplicationStateChangeEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QObject>
#include <gtest/gtest.h>

namespace {

// The receiver is a throwaway object that handles nothing, so a key counts only because the
// tracker sees the event on its way through the application. Leaving out the modifiers is a
// statement too: the event then says that none is held.
void send(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QObject target;
    QKeyEvent event(type, key, modifiers);
    QCoreApplication::sendEvent(&target, &event);
}

// GetKeyState gives a signed 16-bit value whose top bit means held, so a held key reads as
// negative. Bit 0 is the toggle and does not affect the sign.
bool down(int vk) { return GetKeyState(vk) < 0; }

TEST(KeyState, KeyEventsOfTheApplicationAreTracked)
{
    // Other tests in the same process install the tracker as well, so a repeated call must not
    // make one press count twice: two flips would leave bit 0 as it was.
    InstallKeyStateTracker();
    EXPECT_FALSE(down('Q'));
    // The toggle bit may be left over from earlier presses, so the test compares it with its old
    // value and does not expect 0 or 1.
    const int16_t before = GetKeyState('Q') & 1;
    send(QEvent::KeyPress, Qt::Key_Q);
    EXPECT_TRUE(down('Q'));
    EXPECT_NE(GetKeyState('Q') & 1, before) << "a press toggles";
    send(QEvent::KeyRelease, Qt::Key_Q);
    EXPECT_FALSE(down('Q'));

    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int vk;
    } cases[] = {
        {Qt::Key_Alt, Qt::AltModifier, VK_MENU},
        {Qt::Key_Shift, Qt::ShiftModifier, VK_SHIFT},
        {Qt::Key_Control, Qt::ControlModifier, VK_CONTROL},
        {Qt::Key_7, Qt::NoModifier, '7'},
        {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE},
    };
    // A modifier's press carries its own flag, since the tracker also follows the flags of each
    // event; its release carries none, so key and flags agree that it is up.
    for (const Case &c : cases) {
        send(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_TRUE(down(c.vk)) << c.vk;
        send(QEvent::KeyRelease, c.key);
        EXPECT_FALSE(down(c.vk)) << c.vk;
    }
}

TEST(KeyState, AKeyHeldStaysDownThroughItsRepeats)
{
    InstallKeyStateTracker();
    // X is known by its key alone, Shift also by the modifier flag that its events carry, so both
    // ways of tracking have to cope with repeats.
    for (const int key : {int(Qt::Key_X), int(Qt::Key_Shift)}) {
        const int vk = key == Qt::Key_X ? 'X' : VK_SHIFT;
        const Qt::KeyboardModifiers held = key == Qt::Key_X ? Qt::NoModifier : Qt::ShiftModifier;
        send(QEvent::KeyPress, key, held);
        // Read after the first press, so the flip made by that press is already in it and the
        // repeats must leave the bit alone.
        const int16_t toggled = GetKeyState(vk) & 1;
        // The window system's repeats of a held key: a release and a press,
        // both marked repeated.
        for (int repeat = 0; repeat < 3; ++repeat) {
            QObject target;
            // The last argument marks the event as an automatic repeat; it is what tells this
            // release from the real one sent after the loop.
            QKeyEvent release(QEvent::KeyRelease, key, held, QString(), true);
            QCoreApplication::sendEvent(&target, &release);
            EXPECT_TRUE(down(vk)) << vk << ": between a repeat's release and its press";
            QKeyEvent press(QEvent::KeyPress, key, held, QString(), true);
            QCoreApplication::sendEvent(&target, &press);
            EXPECT_TRUE(down(vk)) << vk;
        }
        EXPECT_EQ(GetKeyState(vk) & 1, toggled) << vk << ": repeats toggle nothing";
        send(QEvent::KeyRelease, key);
        EXPECT_FALSE(down(vk)) << vk << ": the real release lets it go";
    }
}

TEST(KeyState, ModifiersFollowTheEventsThatCarryThem)
{
    InstallKeyStateTracker();
    send(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(down(VK_MENU));
    // Alt released while another program had the focus: the next key event
    // says no modifier is held.
    send(QEvent::KeyPress, Qt::Key_B);
    // No release of Alt was ever sent: the press of B, which carries no modifier, is enough to
    // clear it.
    EXPECT_FALSE(down(VK_MENU));
    send(QEvent::KeyRelease, Qt::Key_B);
}

TEST(KeyState, TestsSetKeysAndBadCodesAnswerNothing)
{
    SetKeyState(VK_MENU, true);
    EXPECT_TRUE(down(VK_MENU));
    SetKeyState(VK_MENU, false);
    EXPECT_FALSE(down(VK_MENU));
    // The codes tried lie outside 0 to 255 on both sides: -1 just below, 256 just above and 1000
    // far above.
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(256), 0);
    SetKeyState(1000, true); // ignored
    EXPECT_EQ(GetKeyState(1000), 0);
}

} // namespace

namespace {

TEST(KeyState, TheSidesOfShiftAndCtrlAndTheKeyboardLost)
{
    InstallKeyStateTracker();
    // The right Ctrl as X11 names it; the left one by default.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 0, 0xFFE4, 0);
    QObject target;
    // Qt::Key_Control is the same for both Ctrl keys, so the side can only come from the native
    // key code in the event.
    QCoreApplication::sendEvent(&target, &right);
    EXPECT_TRUE(down(VK_RCONTROL));
    EXPECT_FALSE(down(VK_LCONTROL));
    EXPECT_TRUE(down(VK_CONTROL));
    // Ctrl is still held, so its flag goes along; with Shift alone the event would let Ctrl go.
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(down(VK_LSHIFT));
    send(QEvent::KeyPress, Qt::Key_X, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(down('X'));

    // A focus move inside the window keeps them held: their releases come
    // here too. The window or the program losing the keyboard lets them go.
    for (Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::TabFocusReason, Qt::PopupFocusReason,
                                   Qt::ShortcutFocusReason, Qt::OtherFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(&target, &out);
        for (int vk : {VK_RCONTROL, VK_CONTROL, VK_LSHIFT, VK_SHIFT, int('X')})
            EXPECT_TRUE(down(vk)) << vk << " after a focus move for reason " << reason;
    }
    QFocusEvent windowLeft(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&target, &windowLeft);
    for (int vk : {VK_RCONTROL, VK_CONTROL, VK_LSHIFT, VK_SHIFT, int('X')})
        EXPECT_FALSE(down(vk)) << vk << " after the window lost the keyboard";
    // The keys are pressed afresh because the step before let them all go; without this the last
    // checks would pass whatever the next event did.
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    send(QEvent::KeyPress, Qt::Key_X, Qt::ShiftModifier);
    ASSERT_TRUE(down(VK_SHIFT) && down('X'));
    QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
    // Sent to the application object, where Qt delivers a change of the program's state, and not
    // to the target that got the focus events.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &inactive);
    for (int vk : {VK_LSHIFT, VK_SHIFT, int('X')})
        EXPECT_FALSE(down(vk)) << vk << " after the program lost the keyboard";
}

} // namespace
