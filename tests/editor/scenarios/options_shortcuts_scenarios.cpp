// The Options dialog's Shortcuts page as a person reaches it: Tab into the
// function list makes its first line current, which chooses no function. The
// keyboard stays in the list, a key pressed there is nobody's shortcut, and
// Ok stores none.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/shortcuts.h"
#include "platform/registry.h"

#include <cstdlib>

namespace {

constexpr const char *kToolbars = "Software\\Vorn Technology\\ORVPro\\Toolbars";

// Whether the program left a shortcut of this name in the registry's files.
// This process keeps the registry it read: naming another folder and then
// this one again reads the files anew.
bool StoredShortcut(const std::string &name)
{
    const QByteArray folder = qgetenv("MAP_REGISTRY_DIR");
    setenv("MAP_REGISTRY_DIR", (folder + "/elsewhere").constData(), 1);
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kToolbars, 0, KEY_READ, &key) == ERROR_SUCCESS)
        RegCloseKey(key);
    setenv("MAP_REGISTRY_DIR", folder.constData(), 1);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kToolbars, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    const LONG read = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS;
}

TEST_F(VelkastScenario, TabIntoTheFunctionListChoosesNoFunction)
{
    TShortcut shiftF11;
    shiftF11.SetKey(Qt::ShiftModifier, kVkF1 + 10, 0);
    StoreShortcuts({});
    ASSERT_FALSE(StoredShortcut(shiftF11.ValueName()));
    Start({BlankDocument()});

    DialogsExpected = true;
    ChooseMenu("Options", "Options");
    WaitForDialog("Orvane Options");
    // Backwards from the first page comes the last one, Shortcuts.
    Key("ctrl+shift+Tab");
    const ReadOut page = WaitFor("the Shortcuts page", [](const ReadOut &r) {
        return r.DialogButton("Drawing Tools").has_value() && r.DialogButton("Clear All").has_value();
    });
    const int64_t released = page.Releases();
    Click(page.DialogButton("Drawing Tools")->rect.center());
    WaitFor("the function group chosen", [&](const ReadOut &r) {
        return r.Releases() > released && r.Line("focus").value(0) == "QRadioButton";
    });
    Key("Tab");
    // A chosen function would have sent the keyboard on to "Ok".
    WaitFor("the keyboard in the function list",
            [](const ReadOut &r) { return r.Line("focus").value(0) == "QListWidget"; });
    Key("shift+F11");
    AnswerDialog("Ok");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    EXPECT_FALSE(Quit()) << "closing asked to save a document nobody changed";
    EXPECT_FALSE(StoredShortcut(shiftF11.ValueName())) << "a key pressed with no function chosen was stored";
}

} // namespace
