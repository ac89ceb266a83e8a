/*
 * Checks the trace from the form of a single line to the window that shows and saves it.
 * TracerTest gives its model a clock and a message pump of its own, so that times are fixed and
 * passes of pending messages can be counted, and opens a log in the test's own folder. The model's
 * lines are then compared with the bytes in that log. Later tests go through TGlobal, for the logs
 * kept from earlier starts, and through TTracerForm, for decoding, buttons and saving.
 */
#include "editor/shell/support/global.h"
#include "editor/shell/support/save_dialog.h"
#include "editor/shell/support/tracer_form.h"

#include "platform/file.h"
#include "tests/support/comma_locale.h"
#include "file_helpers.h"
#include "message_hook.h"
#include "support_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Reads the bytes without translating line ends, so CR LF can be compared. A file that cannot be
// opened gives "<missing>", which tells it from an empty one.
std::string ReadAll(const std::string &path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

TEST(FormatElapsedTest, FixedWithTwoDecimalsAndFiveDigits)
{
    struct Case {
        double seconds;
        const char *text;
    };
    // The value is first rounded to five significant digits, then written with two decimals and
    // filled with zeros to at least seven characters: 1234.56 becomes 1234.6 and then "1234.60".
    // Six digits before the point no longer fit, which gives the exponent form, and a negative
    // time counts as zero.
    const Case cases[] = {
        {1.5, "0001.50"},        {0, "0000.00"},       {0.004, "0000.00"},
        {12.346, "0012.35"},     {999.996, "1000.00"}, {1234.56, "1234.60"},
        {12345.678, "12346.00"}, {-1, "0000.00"},      {123456.0, "1.2346e+05"},
    };
    CommaLocale comma;
    EXPECT_TRUE(comma.active()) << "no locale with a decimal comma could be made";
    for (const Case &c : cases)
        EXPECT_EQ(FormatElapsed(c.seconds), c.text) << c.seconds;
}

class TracerTest : public SupportTest {
protected:
    TracerTest()
    {
        // The clock reads the member at each call, so a test moves time by assigning to now.
        model.SetClock([this] { return now; });
        model.SetMessagePump([this] { ++pumps; });
        log = file("Orvane.log");
        model.OpenLog(log);
    }
    TTracerModel model;
    double now = 0;
    int pumps = 0;
    std::string log;
};

TEST_F(TracerTest, LinesHaveTimeKindIndentAndText)
{
    now = 1.5;
    model.TraceExit("Early()"); // an exit right after start keeps two blanks
    model.TraceEntry("TLayerList.Display()");
    model.TraceEntry("TPMap.AddLayer()");
    model.TraceExit("TPMap.AddLayer()");
    model.TraceNote("note");
    model.TraceText("text");
    std::vector<std::string> errors;
    // The callback gets the bare text, without time, kind or indent, and hears errors only.
    model.SetErrorCallback([&](const std::string &t) { errors.push_back(t); });
    model.TraceError("bad");
    model.TraceProblem("odd"); // no problem callback set: only the line

    // The indent grows by two blanks after an Entry line and shrinks before an Exit line, so both
    // lines of a pair stand level. The inner pair is at four blanks, and so are the lines after
    // it, since TLayerList.Display() has not been left.
    const Lines expected = {
        "0001.50  <  Exit  : Early()",
        "0001.50  >  Entry : TLayerList.Display()",
        "0001.50  >    Entry : TPMap.AddLayer()",
        "0001.50  <    Exit  : TPMap.AddLayer()",
        "0001.50  |    note",
        "0001.50       text",
        "0001.50  !    bad",
        "0001.50  *    odd",
    };
    EXPECT_EQ(model.Lines(), expected);
    EXPECT_EQ(errors, Lines{"bad"});
    std::string file;
    for (const std::string &line : expected)
        file += line + "\r\n";
    // Read while the model is still in use, so each line must reach the file without waiting for a
    // close.
    EXPECT_EQ(ReadAll(log), file);
    EXPECT_EQ(pumps, int(expected.size())); // one pass of pending messages a line
}

TEST_F(TracerTest, SuspendedTracingWritesOnlyTheMarks)
{
    now = 2;
    model.TraceEntry("A()");
    model.ToggleTracing();
    EXPECT_FALSE(model.Tracing());
    model.TraceEntry("B()");
    model.TraceNote("hidden");
    model.TraceExit("B()");
    // Entries and exits leave the indent alone while suspended: it is still the four blanks that
    // A() left, and the exit from A() below lines up with its entry.
    EXPECT_EQ(model.Indent(), "    ");
    now = 3.25;
    model.ToggleTracing();
    model.TraceExit("A()");
    // Each mark has an empty line before and after it, so two empty lines meet between the marks.
    const Lines expected = {"0002.00  >  Entry : A()",  "", "0002.00  TRACE SUSPENDED", "", "",
                            "0003.25  TRACE ACTIVATED", "", "0003.25  <  Exit  : A()"};
    EXPECT_EQ(model.Lines(), expected);
    EXPECT_EQ(model.Indent(), "  ");
}

TEST_F(TracerTest, UnwritableLogGetsFourAttempts)
{
    // The log's name now belongs to a folder: every open fails, even for root.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(log)));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(log)));
    now = 1;
    model.TraceNote("lost");
    // Every attempt shows the line again, with one more " ~" for each failure before it.
    const Lines expected = {"0001.00  |  lost", "0001.00  |  lost ~", "0001.00  |  lost ~ ~",
                            "0001.00  |  lost ~ ~ ~"};
    EXPECT_EQ(model.Lines(), expected);
    // The waits after the first three failures make 10, 100 and 10000 passes, and the call ends
    // with the usual one: 10111 in all.
    EXPECT_EQ(pumps, 10 + 100 + 10000 + 1);
}

TEST_F(TracerTest, LinesKeepTheirBytesInTheLog)
{
    // Bytes Windows-1252 leaves undefined reach the log as they are; the
    // window shows them as best it can.
    TTracerForm form;
    // The form has a model of its own, which the fixture's clock and pump do not reach.
    form.Model().SetMessagePump({});
    form.Model().SetClock([] { return 0.0; });
    form.Model().OpenLog(log);
    form.Model().TraceText("\x81\x8D caf\xE9");
    EXPECT_EQ(ReadAll(log), "0000.00     \x81\x8D caf\xE9\r\n");
    EXPECT_TRUE(form.Memo()->toPlainText().endsWith(QString::fromUtf8(" caf\u00e9")));
}

TEST_F(TracerTest, WithoutALogNothingIsShown)
{
    TTracerModel bare;
    int calls = 0;
    bare.SetMessagePump([&] { ++calls; });
    bare.TraceNote("x");
    EXPECT_TRUE(bare.Lines().empty());
    // The pass of pending messages does not depend on an open log.
    EXPECT_EQ(calls, 1);
}

TEST_F(TracerTest, FourStartsKeepThreeGenerations)
{
    const std::string folder = root() + "/logs/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // A new TGlobal each time makes every round a fresh start that finds the logs of the rounds
    // before it.
    for (int run = 1; run <= 4; ++run) {
        TGlobal global;
        global.StartLog(folder);
        global.Tracer()->Model().SetMessagePump({});
        global.TraceText("run " + std::to_string(run));
        global.StopLog();
        // Three files exist already after the third start, so the fourth must drop the log of run
        // 1 instead of adding a file.
        if (run == 3) {
            EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files).size(), 3);
        }
    }
    auto runOf = [&](const std::string &name) {
        const std::string text = ReadAll(folder + name);
        // "run 4" with CR LF is seven bytes; comparing only these leaves out the time and any
        // earlier lines. On a shorter text size() - 7 would wrap round, so that text is given
        // whole.
        return text.size() >= 7 ? text.substr(text.size() - 7) : text;
    };
    EXPECT_EQ(runOf("Orvane.log"), "run 4\r\n");
    EXPECT_EQ(runOf("Orvane.log1"), "run 3\r\n");
    EXPECT_EQ(runOf("Orvane.log2"), "run 2\r\n");
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files),
              QStringList({"Orvane.log", "Orvane.log1", "Orvane.log2"}));
}

TEST_F(TracerTest, TheWindowShowsHidesSavesAndClears)
{
    TTracerForm form;
    // Here the pump handles real events, so the window is served while lines are being written.
    form.Model().SetMessagePump([] { QApplication::processEvents(); });
    form.Model().OpenLog(log);
    EXPECT_EQ(form.windowTitle(), "Tracer");
    EXPECT_FALSE(form.isVisible());
    form.Model().TraceNote("caf\xE9"); // Windows-1252 shown as Unicode
    form.show();
    EXPECT_TRUE(form.isVisible());
    // Shown, the memo holds the lines written while hidden without being asked.
    const auto *memo = form.findChild<QPlainTextEdit *>("memo");
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->toPlainText().endsWith(QString::fromUtf8("caf\u00e9")));
    EXPECT_TRUE(memo->font().fixedPitch());
    EXPECT_EQ(memo->font().pointSize(), 8);
    form.Model().TraceNote("while shown");
    EXPECT_TRUE(memo->toPlainText().endsWith("while shown"));
    {
        // Lines name files in the file system's UTF-8 and texts in
        // Windows-1252; the window shows both with their letters.
        const struct {
            const char *line;
            QString shown;
        } lines[] = {
            {"Writing Lock : /maps/K\xC3\xA4rten.lck", QString::fromUtf8("/maps/K\u00e4rten.lck")},
            {"Layer caf\xE9", QString::fromUtf8("Layer caf\u00e9")},
            // Windows-1252 text whose bytes do not make UTF-8.
            {"\xC3\xA4\xE9", QString::fromUtf8("\u00c3\u00a4\u00e9")},
        };
        // A line is taken as UTF-8 when all its bytes are valid as such, and otherwise as
        // Windows-1252 from start to end. In the last case C3 A4 alone would be one letter, but
        // the E9 after it breaks the UTF-8, so three letters appear.
        for (const auto &l : lines) {
            form.Model().TraceNote(l.line);
            EXPECT_TRUE(memo->toPlainText().endsWith(l.shown)) << l.line;
        }
    }

    form.ActivateButton()->click();
    // The button names what the next click will do, not the present state.
    EXPECT_EQ(form.ActivateButton()->text(), "Resume");
    EXPECT_FALSE(form.Model().Tracing());
    form.ActivateButton()->click();
    EXPECT_EQ(form.ActivateButton()->text(), "Suspend");

    form.findChild<QPushButton *>("cmdHide")->click();
    EXPECT_FALSE(form.isVisible());
    form.Model().TraceNote("while hidden");
    EXPECT_TRUE(form.Memo()->toPlainText().endsWith("while hidden"));

    std::vector<SaveDialogRequest> asked;
    std::string answer = file("saved");
    // Answers in place of the save dialog. It reads answer at each call, so the test steers it by
    // changing that string, and an empty one means cancelled. It refers to local variables, so the
    // old hook is put back before they end.
    SaveDialogHook old = SetSaveDialogHook([&](const SaveDialogRequest &r) -> std::optional<std::string> {
        asked.push_back(r);
        if (answer.empty())
            return std::nullopt;
        return answer;
    });
    ASSERT_TRUE(form.cmdSaveClick());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].proposedName, "Trace.txt");
    EXPECT_TRUE(asked[0].confirmOverwrite);
    // The lines as the log has them, each ended by CR LF.
    std::string saved;
    for (const std::string &line : form.Model().Lines())
        saved += line + "\r\n";
    EXPECT_EQ(ReadAll(file("saved.rtf")), saved); // a name typed without extension
    answer.clear();
    EXPECT_FALSE(form.cmdSaveClick()); // cancelled
    {
        // A file that cannot be made is told, not passed over.
        MessageRecorder boxes;
        answer = file("no such folder") + "/trace.txt";
        EXPECT_FALSE(form.cmdSaveClick());
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0],
                  "The trace could not be saved to \"" + answer + "\": " + SystemErrorText(ENOENT));
    }
    {
        // A full disk while an older trace is replaced: the old file stays
        // whole, nothing is left beside it, and the user is told why.
        const std::string folder = file("full");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        answer = folder + "/trace.txt";
        const std::string old = "an older trace\r\n";
        WriteFile(answer, old);
        MessageRecorder boxes;
        {
            // The old trace is 16 bytes, so a file may grow to 17. The longer new trace runs into
            // that limit and fails with EFBIG, as it would for want of room; the limit ends with
            // this block.
            const FileSizeLimit full(rlim_t(old.size()) + 1);
            EXPECT_FALSE(form.cmdSaveClick());
        }
        EXPECT_EQ(ReadAll(answer), old) << "the old trace is lost";
        // Hidden files are counted too, so a leftover temporary file whose name starts with a
        // point would show.
        EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size(), 1);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0],
                  "The trace could not be saved to \"" + answer + "\": " + SystemErrorText(EFBIG));
        // With room, the trace replaces it.
        EXPECT_TRUE(form.cmdSaveClick());
        // Equal to the first save, so the cancelled and failed attempts added no lines to the
        // trace.
        EXPECT_EQ(ReadAll(answer), ReadAll(file("saved.rtf")));
    }
    SetSaveDialogHook(old);

    // Clearing empties the window and the model's lines but must leave the log file as it was.
    const std::string logBefore = ReadAll(log);
    form.findChild<QPushButton *>("cmdClear")->click();
    EXPECT_TRUE(form.Memo()->toPlainText().isEmpty());
    EXPECT_TRUE(form.Model().Lines().empty());
    EXPECT_EQ(ReadAll(log), logBefore);
    form.close();
}

} // namespace
