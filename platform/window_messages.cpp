/*
 * Translates Qt key codes and mouse state into the numbers that a window's message handler
 * expects. Runs of consecutive codes are mapped by offset, and the remaining keys go through a
 * small table. Both functions depend on their arguments alone and keep no state.
 */
#include "platform/window_messages.h"

#include "platform/key_state.h"

int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Both sides number the letters consecutively, so the offset carries over: Qt::Key_C is 2 past
    // Key_A and gives 'C'.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    // F5 is 4 past F1, so it gives 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    // Plus and minus: the keypad's own keys or the main keyboard's.
    if (qtKey == Qt::Key_Plus)
        return keypad ? VK_ADD : 0xBB; // VK_OEM_PLUS
    if (qtKey == Qt::Key_Minus)
        return keypad ? VK_SUBTRACT : 0xBD; // VK_OEM_MINUS
    static constexpr std::pair<int, int> kKeys[] = {
        {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
        {Qt::Key_Home, VK_HOME},       {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
        {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},     {Qt::Key_Delete, VK_DELETE},
        {Qt::Key_Escape, VK_ESCAPE},   {Qt::Key_Space, VK_SPACE},   {Qt::Key_Shift, VK_SHIFT},
        {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU}};
    for (const auto &[key, virtualKey] : kKeys)
        if (key == qtKey)
            return virtualKey;
    return 0;
}

WPARAM MouseKeyFlagsFromQt(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // The flags combine by OR: the left button held with Control gives 0x0001 | 0x0008 = 0x0009.
    WPARAM flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}
