// A test that needs an X display runs itself again as a child on a display
// of its own (x_display.h): the child's platform is the X server's, shared
// with the other X clients the test starts (xclip, xdotool, programs of its
// own), and the test's own DISPLAY is never used.
#pragma once

#include "tests/support/x_display.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// True in the child (childVariable set in its environment), which then does
// the test's work. In the parent: starts the display, runs the running test
// in the child (QT_QPA_PLATFORM xcb, without leak checks: the X platform
// plug-in's libraries keep memory to their exit), checks that it passed,
// and answers false. tools are the programs the test needs besides the
// display's.
inline bool RunTestOnOwnDisplay(const char *childVariable, const QStringList &tools = {},
                                int timeoutMs = 600000)
{
    if (std::getenv(childVariable))
        return true;
    const QStringList missing = TestXDisplay::MissingTools(tools);
    if (!missing.isEmpty()) {
        ADD_FAILURE() << missing.join(' ').toStdString() << " missing (scripts/setup.sh installs them)";
        return false;
    }
    TestXDisplay display;
    const std::string error = display.Start(QProcessEnvironment::systemEnvironment());
    if (!error.empty()) {
        ADD_FAILURE() << error;
        return false;
    }
    QProcessEnvironment env = display.Environment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(childVariable, "1");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    const ::testing::TestInfo *me = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QFile::symLinkTarget("/proc/self/exe"),
                {QString("--gtest_filter=%1.%2").arg(me->test_suite_name(), me->name())});
    EXPECT_TRUE(child.waitForFinished(timeoutMs));
    const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
    return false;
}
