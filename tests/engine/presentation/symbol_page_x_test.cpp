// The scaled symbol page on an X display of its own, with the symbol picker
// and xclip as the other X clients: "Symbol" starts the picker, a character
// clicked there comes back as rich text once the page is active again, and
// rich text that xclip puts on the clipboard is taken at the page's next
// activation; an activation with nothing copied changes nothing. The test
// runs itself again as a child on the display (Xvfb with openbox), where
// the clipboard and the focus are the X server's.
#include "engine/presentation/kind_pages.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols.h"
#include "engine/presentation/pres_wizard.h"
#include "platform/modal_dialog.h"
#include "tests/engine/presentation/presentation_window_fixture.h"
#include "tests/support/x_display_child.h"
// After the engine headers: it brings Qt's keywords.
#include "engine/view/dialogs/text_dialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

constexpr char kChild[] = "MAP_SYMBOL_PAGE_X_CHILD";

bool waitFor(const std::function<bool()> &condition)
{
    QDeadlineTimer guard(60000);
    while (!condition() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Runs another X client to its end while this one goes on handling its
// events; its standard output.
QString runClient(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(30000))
        return {};
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    waitFor([&p] { return p.state() == QProcess::NotRunning; });
    return QString::fromLatin1(p.readAllStandardOutput());
}

void activate(const QString &titleStart)
{
    runClient("xdotool", {"search", "--sync", "--name", "^" + titleStart, "windowactivate", "--sync", "%1"});
}

class SymbolPageXTest : public AttachedPresentationWindowTest {};

void childBody(HWND window, _WNDRES &rec)
{
    OBJectKernel *k = rec.kernel;
    const OBJHANDLE d = CreatePresDescr(k, PRES_NONE, "symbols");
    FillPresCol(k, CreatePresCol(k, d), 2, "Value", 0, LINK_CLIPBOARD, "Clipboard", 0);
    ReDefPresentation(window, d, PRES_SYMBOLS);
    SymbolsBlock b;
    ASSERT_TRUE(PresBlockRead(k, d, PRES_SYMBOLS, &b));
    std::memset(b.faceName, 0, sizeof b.faceName);
    std::strcpy(b.faceName, "Arial");
    b.symbol = 'A';
    ASSERT_TRUE(PresBlockWrite(k, d, PRES_SYMBOLS, b));

    // The picker the page starts, its lines kept in a file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lines = dir.filePath("picker.out"), pidFile = dir.filePath("picker.pid");
    const QString script = dir.filePath("picker.sh");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("#!/bin/sh\necho $$ > '%1'\nexec '%2' \"$@\" > '%3'\n")
                    .arg(pidFile, QString::fromStdString(CharMapProgram()), lines)
                    .toLocal8Bit());
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const std::string program = CharMapProgram();
    SetCharMapProgram(script.toStdString());
    auto lineOf = [&lines](const QString &prefix) {
        QFile f(lines);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        for (const QByteArray &l : f.readAll().split('\n'))
            if (l.startsWith(prefix.toLatin1()))
                return QString::fromLatin1(l);
        return QString();
    };

    int visit = 0;
    const ModalDialogHook previous = SetModalDialogHook([&](QDialog &dialog, int) {
        ++visit;
        dialog.show();
        auto *fontLine = DialogItemAs<QLabel>(&dialog, kSymbolFontLine);
        EXPECT_TRUE(waitFor([&dialog] { return dialog.isActiveWindow(); })) << "the page is active";
        if (visit == 1) {
            EXPECT_EQ(fontLine->text(), "Font: Arial");
            DialogItemAs<QPushButton>(&dialog, kSymbolButton)->click();
            EXPECT_TRUE(waitFor([&] { return !lineOf("ready").isEmpty(); })) << "the picker shows";
            // Back without a copy: the emptied clipboard changes nothing.
            activate("Presentation Wizard - Scaled Symbols");
            EXPECT_TRUE(waitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
            EXPECT_EQ(fontLine->text(), "Font: Arial");
            // The character 0x6C clicked in the picker.
            const QStringList ready = lineOf("ready").split(' ');
            EXPECT_EQ(ready.size(), 3);
            if (ready.size() == 3) {
                const int index = 0x6C - 32;
                const int x = ready[1].toInt() + (index % 16) * 32 + 16;
                const int y = ready[2].toInt() + (index / 16) * 32 + 16;
                // The corner the picker printed lies in its window.
                runClient("xdotool", {"search", "--sync", "--name", "^Symbol Picker", "windowactivate",
                                      "--sync", "%1", "mousemove", "--window", "%1", "--sync",
                                      QString::number(x), QString::number(y), "click", "1"});
            }
            EXPECT_TRUE(waitFor([&] { return !lineOf("copied 108").isEmpty(); })) << "the picker copied";
            EXPECT_TRUE(waitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
            EXPECT_EQ(fontLine->text(), "Font: Arial") << "nothing taken while another program is active";
        } else {
            // Rich text from another program, upper-case hexadecimal.
            runClient("xclip", {"-selection", "clipboard", "-t", "text/rtf", "-i"},
                      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset2 Webdings;}}\\f0\\'A9\\par}");
            activate("Symbol Picker");
            EXPECT_TRUE(waitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
            EXPECT_EQ(fontLine->text(), "Font: Wingdings");
        }
        activate("Presentation Wizard - Scaled Symbols");
        const QString face = visit == 1 ? "Font: Wingdings" : "Font: Webdings";
        EXPECT_TRUE(waitFor([&] { return fontLine->text() == face; })) << fontLine->text().toStdString();
        DialogItemAs<QPushButton>(&dialog, WIZ_FINISH)->click();
        return dialog.result();
    });
    EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH);
    ASSERT_TRUE(PresBlockRead(k, d, PRES_SYMBOLS, &b));
    EXPECT_STREQ(b.faceName, "Wingdings");
    EXPECT_EQ(b.symbol, 0x6C);
    EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH);
    ASSERT_TRUE(PresBlockRead(k, d, PRES_SYMBOLS, &b));
    EXPECT_STREQ(b.faceName, "Webdings");
    EXPECT_EQ(b.symbol, 0xA9);
    SetModalDialogHook(previous);
    SetCharMapProgram(program);
    QFile pid(pidFile);
    if (pid.open(QIODevice::ReadOnly))
        if (const int p = pid.readAll().trimmed().toInt(); p > 0)
            ::kill(p, SIGTERM);
}

TEST_F(SymbolPageXTest, RichTextIsTakenWhenThePageIsActiveAgain)
{
    if (RunTestOnOwnDisplay(kChild, {"xclip"}, 300000))
        childBody(window, rec);
}

} // namespace
