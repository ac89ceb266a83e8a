// Start-up of Velkast against a bare Qt program, on one X display that the
// benchmark starts (Xvfb through xvfb-run, with the openbox window manager).
// Each iteration launches both in turn: the bare program shows a
// QMainWindow and exits after its first paint; Velkast opens a fixture
// document (a copy of the portrait page template) and exits after its first
// painted map ("--exit-after-first-paint"). Velkast's start-up timer waits
// 1000 ms by design: the program reports the wait and the part of it spent
// loading the map control's library and the printer support, and only the
// idle rest is subtracted: the loading is time the user waits.
// The two alternate, round by round (bench_harness.h), each timed by the
// wall clock from its start to its exit. Checked before the ratio (target:
// at most 3): every start exited cleanly, each editor start printed its
// start-up pause, and one more start (untimed) with the test read-out on
// shows the first map painted, in a map window, on the fixture's tab.
//
// The same program is the bare Qt program when started with --bare-window.
// Run: build/<config>/bench/startup/startup [--rounds=N]
#include "bench/startup/startup_checks.h"
#include "bench/support/bench_harness.h"
#include "editor_build_folders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

// Quits the application once the watched window has painted.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QApplication::quit);
        return QObject::eventFilter(watched, event);
    }
};

int RunBareWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Bare");
    FirstPaint watch;
    window.installEventFilter(&watch);
    window.showMaximized();
    return app.exec();
}

// The display, the editor's own registry and folders, and the fixture.
struct Setting {
    QTemporaryDir dir;
    QProcess xvfb;
    int displayHolder = 0;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString fixture;
    QString error;

    Setting()
    {
        environment.remove("DISPLAY");
        // A sanitized build: system libraries' leaks at exit are no failure.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        environment.insert("MAP_REGISTRY_DIR", dir.path() + "/registry");
        environment.insert("MAP_PROFILE_DIR", dir.path() + "/profiles");
        environment.insert("MAP_EDITOR_FOLDERS_DIR", dir.path() + "/folders");
        fixture = dir.path() + "/fixture.mpd";
        if (!QFile::copy(EDITOR_BUILD_COMMON_DATA_DIR "P.mpd", fixture)) {
            error = "no page template in the build";
            return;
        }
        xvfb.setProcessEnvironment(environment);
        xvfb.start("xvfb-run",
                   {"-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp -noreset", "sh", "-c",
                    "openbox >/dev/null 2>&1 & echo \"$DISPLAY $XAUTHORITY $$\"; exec sleep 3600"});
        QByteArray line;
        for (int i = 0; i < 300 && !line.contains('\n') && xvfb.waitForStarted(10000); ++i) {
            xvfb.waitForReadyRead(100);
            line += xvfb.readAllStandardOutput();
        }
        const QStringList parts = QString::fromLocal8Bit(line).trimmed().split(' ');
        if (parts.size() != 3) {
            error = "xvfb-run did not start (xvfb, xauth and openbox come from scripts/setup.sh)";
            return;
        }
        environment.insert("DISPLAY", parts[0]);
        environment.insert("XAUTHORITY", parts[1]);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        displayHolder = parts[2].toInt();
        // The first start registers the control and lists the modules.
        double pause = 0;
        QProcessEnvironment onScreen = environment;
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        const bool started = Launch(VELKAST_PROGRAM, {"--exit-after-first-paint"}, &pause) >= 0;
        environment = onScreen;
        if (!started)
            error = "Velkast did not start";
    }
    ~Setting()
    {
        if (displayHolder > 0)
            ::kill(displayHolder, SIGTERM);
        xvfb.waitForFinished(20000);
    }

    // Milliseconds from the start to the end of the program; -1 when it
    // failed. pauseMs receives the idle part of Velkast's start-up pause:
    // the reported pause less the work it reported done in it.
    double Launch(const QString &program, const QStringList &arguments, double *pauseMs,
                  const QString &readout = {})
    {
        QProcess process;
        QProcessEnvironment env = environment;
        if (!readout.isEmpty())
            env.insert("MAP_EDITOR_TEST_READOUT", readout);
        process.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        if (pauseMs) {
            const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
            const QRegularExpressionMatch pause =
                QRegularExpression("startup-pause-ms (\\d+(\\.\\d+)?)").match(out);
            const QRegularExpressionMatch work =
                QRegularExpression("startup-pause-work-ms (\\d+(\\.\\d+)?)").match(out);
            if (!pause.hasMatch() || !work.hasMatch())
                return -1;
            *pauseMs = std::max(0.0, pause.captured(1).toDouble() - work.captured(1).toDouble());
        }
        return elapsed;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--bare-window")
        return RunBareWindow(argc, argv);
    QCoreApplication app(argc, argv); // for QProcess
    const QString self = QCoreApplication::applicationFilePath();
    bench::Harness harness("start-up: the editor's time / a bare Qt window's", argc, argv);
    if (harness.BadArguments())
        return 1;
    Setting setting;
    const std::string name = "Velkast to its first painted map / bare QMainWindow";
    if (!setting.error.isEmpty()) {
        harness.Fail(name, setting.error.toStdString());
        return harness.Finish();
    }
    startup_bench::Starts starts;
    bench::Case c{name,
                  {},
                  {},
                  [&] {
                      const bench::Verdict v = startup_bench::CheckStarts(starts);
                      if (!v.passed)
                          return v;
                      const QString readout = setting.dir.path() + "/readout.txt";
                      double pause = 0;
                      if (setting.Launch(VELKAST_PROGRAM, {"--exit-after-first-paint", setting.fixture},
                                         &pause, readout) < 0)
                          return bench::Verdict{false, "the watched start of the editor failed"};
                      QFile file(readout);
                      if (!file.open(QIODevice::ReadOnly))
                          return bench::Verdict{false, "the editor wrote no read-out"};
                      return startup_bench::CheckReadout(file.readAll().toStdString(), "fixture.mpd");
                  },
                  3.0,
                  bench::Clock::Wall};
    // Seconds from the start to the exit, the editor's less the idle part
    // of its start-up pause; a failed start is counted and takes no time.
    c.oursMeasured = [&] {
        double pause = 0;
        const double ms =
            setting.Launch(VELKAST_PROGRAM, {"--exit-after-first-paint", setting.fixture}, &pause);
        ++starts.editor;
        if (ms < 0) {
            ++starts.editorFailed;
            return 0.0;
        }
        return (ms - pause) / 1000;
    };
    c.referenceMeasured = [&] {
        const double ms = setting.Launch(self, {"--bare-window"}, nullptr);
        ++starts.bare;
        if (ms < 0) {
            ++starts.bareFailed;
            return 0.0;
        }
        return ms / 1000;
    };
    c.minRunSeconds = 0;
    harness.Run(c);
    return harness.Finish();
}
