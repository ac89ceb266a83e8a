// The start of a program that times the map control on the harness: a
// headless Qt application whose registry values and profiles live in a
// temporary folder, for as long as the object lives. The control and
// automation benchmarks make one first thing in main.
#pragma once

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

class ControlBenchApp {
public:
    explicit ControlBenchApp(char **argv) : app_(Prepared(settings_), argv) {}

private:
    // Sets the environment before the application exists; Qt's own
    // arguments are left out (the harness reads the rest).
    static int &Prepared(const QTemporaryDir &settings)
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("MAP_REGISTRY_DIR", (settings.path() + "/registry").toLocal8Bit().constData(), 1);
        setenv("MAP_PROFILE_DIR", (settings.path() + "/profiles").toLocal8Bit().constData(), 1);
        static int argc = 1;
        return argc;
    }
    QTemporaryDir settings_; // the control reads and writes its registry values here
    QApplication app_;
};
