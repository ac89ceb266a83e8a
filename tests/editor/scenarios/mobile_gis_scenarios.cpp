// The Skerrow tab as a person uses it, against the emulated hand-held
// device (a folder of the scenario standing for the device, reached
// through "RAPI.DLL" beside the program): the tab opened by the shortcut
// the user gave it, the connection dialog trying a device that never answers and
// closed at once, and desktop mode, where the device is not asked for.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/tool_catalogue.h"

#include "platform/rapi.h"

#include <QDir>
#include <QFile>

namespace {

class MobileGis : public VelkastScenario {
protected:
    QString Device() const { return Dir() + "/device"; }
    // The emulated device for the program: a storage card, and its state
    // ("" answers, "timeout" never does).
    void UseDevice(const QString &state)
    {
        ASSERT_TRUE(QDir().mkpath(Device() + "/SD Card"));
        QFile marker(Device() + "/SD Card/" + kStorageCardMarker);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        ExtraEnvironment.insert(kDeviceFolderVariable, Device());
        if (state.isEmpty())
            ExtraEnvironment.remove(kDeviceStateVariable);
        else
            ExtraEnvironment.insert(kDeviceStateVariable, state);
    }
    // The tab's button is not on the lite tool bar: the user has given it
    // the shortcut Ctrl+9. Start with it stored.
    void StartWithShortcut(const QStringList &arguments)
    {
        char name[8];
        std::snprintf(name, sizeof name, "K%03X", 2 * 256 + '9');
        StoreShortcuts({{name, uint32_t(TfrmButtons::IndexOfTool(137))}});
        Start(arguments);
    }
    // Opens the tab by its shortcut and waits for its buttons.
    ReadOut OpenTab()
    {
        Key("ctrl+9");
        return WaitFor("the Skerrow tab", [](const ReadOut &r) {
            return r.Button("Connect to mobile").has_value() &&
                   r.Button("Build Skerrow datasets").has_value() &&
                   r.Button("Open Quarrow utility").has_value() && !r.Button("Open Quarrow utility")->enabled;
        });
    }
    // A point of the tab, from its top-left corner (editor/exchange/
    // skerrow_tool.cpp lays it out): the Quarrow button spans the tab and
    // the Connect button sits 24 pixels below the tab's top.
    static QPoint OnTab(const ReadOut &r, int x, int y)
    {
        return {r.Button("Open Quarrow utility")->rect.left() + x,
                r.Button("Connect to mobile")->rect.top() - 24 + y};
    }
    static constexpr int kDesktopBoxY = 102;
};

TEST_F(MobileGis, TheConnectionDialogTriesADeviceThatNeverAnswersAndClosesAtOnce)
{
    UseDevice("timeout");
    StartWithShortcut({BlankDocument()});
    const ReadOut tab = OpenTab();
    WaitFor("Connect enabled and Write disabled: no device answers", [](const ReadOut &r) {
        return r.Button("Connect to mobile")->enabled && !r.Button("Build Skerrow datasets")->enabled;
    });
    Screenshot("not-connected");

    DialogsExpected = true;
    ClickButton("Connect to mobile");
    WaitForDialog("Connect to Skerrow Mobile ...");
    Screenshot("trying");
    AnswerDialog("Close");
    WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    // Desktop mode: the device is not asked for.
    Click(OnTab(tab, 16, kDesktopBoxY));
    WaitFor("Connect disabled in desktop mode",
            [](const ReadOut &r) { return !r.Button("Connect to mobile")->enabled; });
    Screenshot("desktop-mode");
    Click(OnTab(tab, 16, kDesktopBoxY));
    WaitFor("Connect enabled again", [](const ReadOut &r) { return r.Button("Connect to mobile")->enabled; });
    EXPECT_FALSE(QFile::exists(Device() + "/" + kDeviceLogName)) << "nothing was registered";
}

} // namespace
