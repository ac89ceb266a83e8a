// The trace window as a user with debug access meets it: Ctrl+D turns debug
// mode on and Ctrl+T shows the "Tracer" window. Suspend writes its mark to
// the log and stops every other line, Resume writes its mark and tracing
// goes on; Hide closes the window, tracing still runs, and Ctrl+T shows it
// again; "Save ..." writes the shown lines to a file. The log is read from
// outside, as the user would find it.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/support/global.h"

#include "platform/registry.h"

namespace {

class TraceWindow : public VelkastScenario {
protected:
    QString Log() const { return Dir() + "/folders/state/Vorn Technology/Orvane/Orvane.log"; }
    // How often the text stands in the log.
    qsizetype InLog(const QByteArray &text) const { return FileBytes(Log()).count(text); }
    static std::optional<ReadOut::Dialog> Tracer(const ReadOut &r)
    {
        for (const ReadOut::Dialog &d : r.Dialogs())
            if (d.title == "Tracer" && d.exposed)
                return d;
        return std::nullopt;
    }
};

TEST_F(TraceWindow, SuspendStopsTheLogResumeGoesOnAndHideKeepsTracing)
{
    OpenDebugAccess();
    Start({BlankDocument()});
    // A tool chosen on the tool bar sets the map's command, which the
    // wrapper traces.
    const QByteArray entry = "Entry : TPMap.SetCommand()";

    // Without debug mode the shortcut shows nothing.
    Key("ctrl+t");
    ChooseTool("Draw a rectangle");
    EXPECT_FALSE(Tracer(Current()));

    Key("ctrl+d");
    DialogsExpected = true;
    Key("ctrl+t");
    const ReadOut shown = WaitFor("the Tracer shown", [](const ReadOut &r) {
        return Tracer(r) && r.DialogButton("Suspend") && r.DialogButton("Hide") &&
               r.DialogButton("Save ...") && r.DialogButton("Clear");
    });
    Screenshot("tracer");

    Click(shown.DialogButton("Suspend")->rect.center());
    WaitFor("the button reads Resume", [](const ReadOut &r) { return r.DialogButton("Resume").has_value(); });
    WaitUntil("the suspend mark in the log", [&] { return InLog("  TRACE SUSPENDED\r\n\r\n") == 1; });
    const QByteArray suspended = FileBytes(Log());
    ASSERT_TRUE(suspended.endsWith("  TRACE SUSPENDED\r\n\r\n"));
    // The window hides (the main window it covers is the user's to click);
    // while suspended a traced operation writes nothing.
    Click(Current().DialogButton("Hide")->rect.center());
    WaitFor("the Tracer hidden", [](const ReadOut &r) { return !Tracer(r); });
    ChooseTool("Draw a polygon");
    const QByteArray after = FileBytes(Log());
    EXPECT_TRUE(after.startsWith(suspended));
    EXPECT_EQ(after.mid(suspended.size()).toStdString(), "") << "written while suspended";

    Key("ctrl+t");
    const ReadOut again = WaitFor("the Tracer shown, suspended",
                                  [](const ReadOut &r) { return Tracer(r) && r.DialogButton("Resume"); });
    Click(again.DialogButton("Resume")->rect.center());
    WaitFor("the button reads Suspend",
            [](const ReadOut &r) { return r.DialogButton("Suspend").has_value(); });
    WaitUntil("the resume mark in the log", [&] { return InLog("  TRACE ACTIVATED\r\n\r\n") == 1; });

    // Hidden, the window keeps tracing; the shortcut shows it again.
    Click(Current().DialogButton("Hide")->rect.center());
    WaitFor("the Tracer hidden", [](const ReadOut &r) { return !Tracer(r); });
    const qsizetype entries = InLog(entry);
    ChooseTool("Draw a rectangle");
    WaitUntil("the command traced while hidden", [&] { return InLog(entry) > entries; });
    Key("ctrl+t");
    WaitFor("the Tracer shown again",
            [](const ReadOut &r) { return Tracer(r) && r.DialogButton("Suspend"); });
    EXPECT_EQ(InLog("TRACE SUSPENDED"), 1);

    // "Save ..." writes the lines the window shows, the marks among them.
    const QString saved = Dir() + "/trace.txt";
    Click(Current().DialogButton("Save ...")->rect.center());
    TypeIntoFileDialog("File &name", saved);
    WaitUntil("the trace saved", [&] { return FileBytes(saved).contains("  TRACE ACTIVATED\r\n"); });
    const QByteArray text = FileBytes(saved);
    EXPECT_EQ(text.count("  TRACE SUSPENDED\r\n"), 1);
    EXPECT_TRUE(text.contains(entry));
}

} // namespace
