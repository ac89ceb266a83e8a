// The tests' spreadsheet service (tests/support/dde_test_server.cpp) in a
// child process, in a service folder of its own (MAP_DDE_DIR, mode 0700),
// which the calling test process uses too while the object lives. Lines
// the server writes are waited for by prefix; the event loop of the test
// runs meanwhile, so conversation callbacks are delivered.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class DdeTestServer {
public:
    struct Options {
        std::string service = "Excel";
        std::string topic = "[Book1]Sheet1";
        std::string cells; // a file of tab-separated rows
        std::string letters = "RC";
    };

    // The folder is shared by the servers of one test: pass the first
    // server's folder to a second one.
    explicit DdeTestServer(const Options &options, const QString &folder = QString()) : options_(options)
    {
        folder_ = folder.isEmpty() ? own_.path() : folder;
        setenv("MAP_DDE_DIR", folder_.toLocal8Bit().constData(), 1);
        QStringList args{"--service", QString::fromStdString(options.service),
                         "--topic",   QString::fromStdString(options.topic),
                         "--letters", QString::fromStdString(options.letters)};
        if (!options.cells.empty())
            args << "--cells" << QString::fromStdString(options.cells);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(ServerPath(), args);
        ready_ = WaitLine("ready");
    }
    ~DdeTestServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(30000))
                process_.kill();
            process_.waitForFinished(30000);
        }
    }

    bool Ready() const { return ready_; }
    QString Folder() const { return folder_; }

    void Command(const std::string &line)
    {
        process_.write((line + "\n").c_str());
        process_.waitForBytesWritten(30000);
    }

    // Waits for a line starting with the prefix (lines before it are
    // dropped); false when the server ends or the guard runs out.
    bool WaitLine(const std::string &prefix, std::string *line = nullptr)
    {
        QDeadlineTimer guard(60000);
        while (!guard.hasExpired()) {
            while (process_.canReadLine()) {
                const std::string l = process_.readLine().trimmed().toStdString();
                if (l.rfind(prefix, 0) == 0) {
                    if (line)
                        *line = l;
                    return true;
                }
            }
            if (process_.state() == QProcess::NotRunning)
                return false;
            QCoreApplication::processEvents();
            process_.waitForReadyRead(20);
        }
        return false;
    }

    // Waits for the server to end (after "exit").
    bool WaitEnd() { return process_.waitForFinished(60000); }

    // The server program beside the running test program.
    static QString ServerPath()
    {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = 0;
        return QFileInfo(QString::fromLocal8Bit(self)).absolutePath() + "/dde_test_server";
    }

private:
    Options options_;
    QTemporaryDir own_;
    QString folder_;
    QProcess process_;
    bool ready_ = false;
};
