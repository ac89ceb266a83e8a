// Scenarios that run macros as a person does: the Macros tab opened from
// the Office menu, a macro file chosen in the tab's file dialog, Run Macro
// pressed.
#pragma once

#include "tests/editor/scenarios/scenario.h"

#include <QFile>

class MacrosTabScenario : public VelkastScenario {
protected:
    // The Macros tab, opened from the Office menu, which shows in the
    // office mode (Pause).
    ReadOut OpenMacrosTab()
    {
        Key("Pause");
        WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
        ChooseMenu("Office", "Run Macro");
        return WaitFor("the Macros tab", [](const ReadOut &r) {
            return r.PushButton("Browse ...").has_value() && r.PushButton("Run Macro").has_value();
        });
    }

    // Chooses the macro file in the tab's file dialog and runs it; a
    // dialog the macro opens may follow.
    void LoadAndRunMacro(const ReadOut &tab, const QString &macro, bool dialogFollows = false)
    {
        DialogsExpected = true;
        Click(tab.PushButton("Browse ...")->rect.center());
        TypeIntoFileDialog("File &name", macro);
        const ReadOut loaded = WaitFor("the macro loaded", [](const ReadOut &r) {
            const auto run = r.PushButton("Run Macro");
            return run && run->enabled && r.Dialogs().empty();
        });
        DialogsExpected = dialogFollows;
        Click(loaded.PushButton("Run Macro")->rect.center());
    }

    static void WriteMacro(const QString &file, const QByteArray &lines)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
};
