// The symbol picker on an X display of its own: a click on a character puts
// rich text on the real clipboard, which a second X client (xclip) reads
// back with the face in its font table and the code as \'hh; the engine's
// readers take the same face and symbol from it.
#include "engine/presentation/pres_symbols.h"
#include "engine/view/dialogs/text_dialog_model.h"
#include "tests/support/x_display.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <string>

namespace {

// Reads the program's lines until one starts with the prefix; empty when
// it ended first or a generous guard ran out.
QString waitForLine(QProcess &p, const QString &prefix)
{
    for (int guard = 0; guard < 120; ++guard) {
        while (p.canReadLine()) {
            const QString line = QString::fromLatin1(p.readLine()).trimmed();
            if (line.startsWith(prefix))
                return line;
        }
        if (p.state() == QProcess::NotRunning)
            return {};
        p.waitForReadyRead(1000);
    }
    return {};
}

TEST(SymbolPicker, AClickedCharacterArrivesOnTheClipboardAsRichText)
{
    const QStringList missing = TestXDisplay::MissingTools({"xclip"});
    ASSERT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString() << ": run scripts/setup.sh";
    TestXDisplay display;
    const std::string error = display.Start(QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(error.empty()) << error;
    QProcessEnvironment env = display.Environment();
    env.insert("QT_QPA_PLATFORM", "xcb");

    QProcess picker;
    picker.setProcessEnvironment(env);
    picker.start(MAP_SYMBOL_PICKER, {"Wingdings"});
    ASSERT_TRUE(picker.waitForStarted(30000));
    const QStringList ready = waitForLine(picker, "ready").split(' ');
    ASSERT_EQ(ready.size(), 3) << picker.readAllStandardError().toStdString();
    const int x0 = ready[1].toInt(), y0 = ready[2].toInt();

    const struct {
        int code;
        const char *hex;
    } cases[] = {{0x6C, "6c"}, {0xAB, "ab"}};
    for (const auto &c : cases) {
        const int index = c.code - 32;
        const int x = x0 + (index % 16) * 32 + 16, y = y0 + (index / 16) * 32 + 16;
        // Found by its title once mapped, raised, then clicked within it.
        QProcess click;
        click.setProcessEnvironment(env);
        click.start("xdotool", {"search", "--sync", "--name", "^Symbol Picker", "windowactivate", "--sync",
                                "%1", "mousemove", "--window", "%1", "--sync", QString::number(x),
                                QString::number(y), "click", "1"});
        ASSERT_TRUE(click.waitForFinished(60000));
        ASSERT_FALSE(waitForLine(picker, QString("copied %1").arg(c.code)).isEmpty());

        QProcess xclip;
        xclip.setProcessEnvironment(env);
        xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", "text/rtf"});
        ASSERT_TRUE(xclip.waitForFinished(30000));
        const std::string rtf = xclip.readAllStandardOutput().toStdString();
        EXPECT_NE(rtf.find("\\fcharset2 Wingdings;}"), std::string::npos) << rtf;
        EXPECT_NE(rtf.find(std::string("\\'") + c.hex), std::string::npos) << rtf;
        EXPECT_EQ(RtfFaceName(rtf.data(), rtf.size()), "Wingdings");
        uint8_t code = 0;
        ASSERT_TRUE(RtfSymbolCode(rtf, &code)) << rtf;
        EXPECT_EQ(code, c.code);
    }
    picker.terminate();
    picker.waitForFinished(30000);
}

} // namespace
