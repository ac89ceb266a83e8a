/*
 * Translates key presses into Windows virtual-key codes and keeps the key combinations that are
 * bound to tools. VirtualKeyOfKeyEvent and ShortcutFlagsOf give the two numbers that make up a
 * TShortcut, and its ValueName serves both as its registry name and as its identity in a
 * TShortcuts list. Load fills that list from the registry key. Assign and Remove act on registry
 * and list together, while SetDefaults writes the registry alone, so the list shows the defaults
 * after the next Load.
 */
#include "editor/shell/catalogue/shortcuts.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/reg_link.h"
#include "platform/hex_digit.h"

#include <QKeyEvent>

#include <algorithm>
#include <cstdio>

namespace {

// A catalogue position that names a tool: not the divider, not the unused
// position, not past the table.
bool IsToolPosition(int32_t position)
{
    return position > 0 && position < kCatalogueIndexCount && position != kUnusedCataloguePosition;
}

bool IsDigitKey(int32_t key) { return key >= '0' && key <= '9'; }
bool IsLetterKey(int32_t key) { return key >= 'A' && key <= 'Z'; }

struct KeyPair {
    int qt;
    int vk;
};

// Keys whose Qt code does not follow from a range.
constexpr KeyPair kNamedKeys[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},     {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},  {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},    {Qt::Key_Escape, 27}, {Qt::Key_Space, 32},   {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},    {Qt::Key_Home, 36},    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},       {Qt::Key_Right, 39},  {Qt::Key_Down, 40},    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
};

// Keypad keys other than the digits, with Qt::KeypadModifier.
constexpr KeyPair kKeypadKeys[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},   {Qt::Key_Slash, 111}, {Qt::Key_Comma, 110},
};

struct DefaultShortcut {
    const char *name;
    uint8_t tool;
};

// The number is a tool id, which SetDefaults turns into a catalogue position before storing it.
// K324 reads as flags 3 (Shift 1 + Ctrl 2) and key 0x24 = 36, Home.
const DefaultShortcut kDefaultShortcuts[] = {
    {"K02E", 185}, // Delete: Delete Object
    {"K013", 5},   // Pause: Toggle Office
    {"K244", 2},   // Ctrl+D: Toggle Debug
    {"K344", 3},   // Ctrl+Shift+D: Debug Dialogue
    {"K254", 4},   // Ctrl+T: Open Tracer
    {"K324", 7},   // Ctrl+Shift+Home: reset all application settings
    {"K258", 52},  // Ctrl+X: Cut
    {"K243", 54},  // Ctrl+C: Copy
    {"K256", 55},  // Ctrl+V: Paste
    {"K25A", 50},  // Ctrl+Z: Undo
    {"K259", 51},  // Ctrl+Y: Redo
};

} // namespace

int VirtualKeyOfQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Qt's codes for 0-9 and A-Z equal the virtual-key codes, so they pass through unchanged.
    // Keypad digits have their own range: keypad 5 becomes 96 + 5 = 101.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? 96 + (qtKey - Qt::Key_0) : qtKey;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return kVkF1 + (qtKey - Qt::Key_F1);
    // A keypad key missing from this table, such as Home with Num Lock off, falls through to
    // kNamedKeys.
    if (keypad) {
        for (const KeyPair &pair : kKeypadKeys)
            if (pair.qt == qtKey)
                return pair.vk;
    }
    for (const KeyPair &pair : kNamedKeys)
        if (pair.qt == qtKey)
            return pair.vk;
    return 0;
}

int VirtualKeyOfKeyEvent(const QKeyEvent &event)
{
    const int key = VirtualKeyOfQtKey(event.key(), event.modifiers());
    if (key != 0)
        return key;
#ifdef Q_OS_LINUX
    // Shift (or the layout) turns a digit-row key into a symbol, yet the
    // virtual key names the key by its place. Qt on Linux reports the XKB
    // key code (evdev code + 8) as the scan code: 10..18 are the keys 1..9,
    // 19 the key 0.
    const quint32 code = event.nativeScanCode();
    if (code >= 10 && code <= 18)
        return '1' + int(code - 10);
    if (code == 19)
        return '0';
#endif
    return 0;
}

int32_t ShortcutFlagsOf(Qt::KeyboardModifiers modifiers)
{
    int32_t flags = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags |= kShortcutShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags |= kShortcutCtrl;
    if (modifiers.testFlag(Qt::AltModifier))
        flags |= kShortcutAlt;
    return flags;
}

// ---- TShortcut ----

TShortcut::TShortcut(const std::string &valueName, int32_t position) : Position(position)
{
    // The result is dropped: a name that cannot be read leaves Flags and Key at 0, while Position
    // is kept.
    ParseValueName(valueName);
}

void TShortcut::SetKey(Qt::KeyboardModifiers modifiers, int32_t key, uint8_t toolId)
{
    Flags = ShortcutFlagsOf(modifiers);
    Key = key;
    Position = TfrmButtons::IndexOfTool(toolId);
}

bool TShortcut::ParseValueName(const std::string &name)
{
    if (name.size() != 4 || (name[0] != 'K' && name[0] != 'k'))
        return false;
    const int flags = HexDigit(name[1]);
    const int high = HexDigit(name[2]);
    const int low = HexDigit(name[3]);
    if (flags < 0 || high < 0 || low < 0)
        return false;
    // Assigned after all three digits have passed, so a rejected name cannot leave the object half
    // changed. K244 gives flags 2 and key 4 x 16 + 4 = 68, the letter D.
    Flags = flags;
    Key = high * 16 + low;
    return true;
}

std::string TShortcut::ValueName() const
{
    char text[16];
    // Ctrl+D is 2 x 256 + 68 = 580, hexadecimal 244. The width of 3 is a minimum: a larger value
    // gives a longer name, which the length checks in Store and Assign refuse.
    std::snprintf(text, sizeof text, "K%03X", unsigned(Flags * 256 + Key));
    return text;
}

std::string TShortcut::Text() const
{
    std::string text = "[";
    if (Flags & kShortcutAlt)
        text += "Alt";
    // A length of 1 means that the text is still just the bracket, so no plus sign is due yet.
    if (Flags & kShortcutCtrl)
        text += text.size() == 1 ? "Ctrl" : "+Ctrl";
    if (Flags & kShortcutShift)
        text += text.size() == 1 ? "Shft" : "+Shift";
    if (text.size() > 1)
        text += "+";
    if (IsDigitKey(Key) || IsLetterKey(Key))
        text += char(Key);
    else if (Key >= kVkF1 && Key < kVkF1 + 12)
        text += "F" + std::to_string(Key - kVkF1 + 1);
    return text + "]";
}

bool TShortcut::IsValid() const
{
    const bool key = IsDigitKey(Key) || IsLetterKey(Key) || (Key >= kVkF1 && Key <= kVkF13);
    return key && Position > 0;
}

bool TShortcut::NeedsMapFocus() const
{
    return ((IsDigitKey(Key) || IsLetterKey(Key)) && Flags == 0) || Key == kVkDelete;
}

bool TShortcut::Store(const TRegLink &key) const
{
    const std::string name = ValueName();
    if (name.size() != 4 || Position <= 0)
        return false;
    return key.WriteInteger(name, Position);
}

// ---- TShortcuts ----

TShortcuts::TShortcuts() : TShortcuts(Global().ToolbarsKey()) {}

// Keeps a reference, so the key must outlive this object. Nothing is read until Load.
TShortcuts::TShortcuts(const TRegLink &key) : key_(key) {}

TShortcuts::~TShortcuts() = default;

void TShortcuts::Load()
{
    // Destroys the old items, so pointers obtained from Find or FindByTool must not be used
    // afterwards.
    items_.clear();
    for (const std::string &name : key_.ValueNames()) {
        auto shortcut = std::make_unique<TShortcut>();
        if (!shortcut->ParseValueName(name))
            continue;
        // Data of another type, or past the catalogue index table, names no
        // tool.
        const int32_t position = key_.GetInteger(name, 0);
        // An entry with position 0 stays listed and still occupies its key combination, so Find
        // returns it and Assign refuses that combination.
        shortcut->Position = IsToolPosition(position) ? position : 0;
        items_.push_back(std::move(shortcut));
    }
}

const TShortcut *TShortcuts::Find(const std::string &valueName) const
{
    for (const auto &item : items_)
        if (item->ValueName() == valueName)
            return item.get();
    return nullptr;
}

const TShortcut *TShortcuts::FindByTool(int32_t position) const
{
    for (const auto &item : items_)
        if (item->Position == position)
            return item.get();
    return nullptr;
}

bool TShortcuts::Assign(const TShortcut &shortcut)
{
    if (Find(shortcut.ValueName()))
        return false;
    if (shortcut.ValueName().size() != 4 || !IsToolPosition(shortcut.Position))
        return false;
    // Comes after the checks of combination and position, so a shortcut refused by them does not
    // cost the tool its old one.
    if (const TShortcut *previous = FindByTool(shortcut.Position))
        Remove(*previous);
    if (!shortcut.Store(key_))
        return false;
    items_.push_back(std::make_unique<TShortcut>(shortcut));
    return true;
}

bool TShortcuts::Remove(const TShortcut &shortcut)
{
    // A copy, because the argument may be the very list entry that the erase below destroys.
    const std::string name = shortcut.ValueName();
    const bool stored = key_.DeleteValue(name);
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&name](const auto &item) { return item->ValueName() == name; }),
                 items_.end());
    return stored;
}

bool TShortcuts::ResetAll()
{
    // Loading first lists values written to the registry since the last Load, so that they are
    // deleted too.
    Load();
    bool stored = true;
    while (!items_.empty()) {
        const TShortcut last = *items_.back();
        // Remove stands before && so that an earlier failure does not skip it. It drops the list
        // entry whatever the registry answers, which is what ends the loop.
        stored = Remove(last) && stored;
    }
    stored = SetDefaults() && stored;
    Load();
    return stored;
}

bool TShortcuts::SetDefaults()
{
    bool stored = true;
    for (const DefaultShortcut &entry : kDefaultShortcuts)
        stored = key_.WriteInteger(entry.name, TfrmButtons::IndexOfTool(entry.tool)) && stored;
    return stored;
}
