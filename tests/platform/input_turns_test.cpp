// The user's input to a window is handled one piece at a time: input that
// comes while another is handled (a nested event loop let it run) waits and
// then runs in the order it came; another window's input does not wait.
#include "platform/input_turns.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Lets events run until `done` holds; the deadline only guards a hang.
template <typename Done>
bool RunEventsUntil(Done done)
{
    const QDeadlineTimer guard(30000);
    while (!done() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

TEST(InputTurns, InputThatComesDuringAnotherWaitsAndKeepsItsOrder)
{
    QObject window;
    std::string log;
    HandleInputInTurn(&window, [&] {
        log += "1(";
        // What a nested event loop would deliver in the middle of the click.
        HandleInputInTurn(&window, [&] { log += "2"; });
        HandleInputInTurn(&window, [&] {
            log += "3(";
            HandleInputInTurn(&window, [&] { log += "4"; });
            log += ")";
        });
        QCoreApplication::processEvents(); // the waiting ones do not run in here
        log += ")";
    });
    EXPECT_EQ(log, "1()");
    EXPECT_TRUE(InputPending(&window));
    // Input that comes after the first has ended still queues behind the
    // waiting ones, and before what comes while they run ("4").
    HandleInputInTurn(&window, [&] { log += "5"; });
    ASSERT_TRUE(RunEventsUntil([&] { return !InputPending(&window); })) << log;
    EXPECT_EQ(log, "1()23()54");
}

TEST(InputTurns, AnotherWindowsInputDoesNotWait)
{
    QObject window, dialog;
    std::string log;
    HandleInputInTurn(&window, [&] {
        // A dialog opened while a click is handled takes its own input.
        HandleInputInTurn(&dialog, [&] { log += "dialog "; });
        log += "window";
    });
    EXPECT_EQ(log, "dialog window");
    EXPECT_FALSE(InputPending(&dialog));
}

TEST(InputTurns, AHandlerThatThrowsEndsItsTurn)
{
    QObject window;
    bool ran = false;
    EXPECT_THROW(HandleInputInTurn(&window,
                                   [&] {
                                       HandleInputInTurn(&window, [&] { ran = true; });
                                       throw std::runtime_error("handler failed");
                                   }),
                 std::runtime_error);
    ASSERT_TRUE(RunEventsUntil([&] { return ran; }));
    EXPECT_FALSE(InputPending(&window));
}

TEST(InputTurns, WhatWaitsForAWindowThatGoesIsDropped)
{
    auto window = std::make_unique<QObject>();
    QObject *const address = window.get();
    bool ran = false;
    HandleInputInTurn(address, [&] {
        HandleInputInTurn(address, [&] { ran = true; });
        window.reset(); // the window closes while its click is handled
    });
    EXPECT_FALSE(InputPending(address));
    // A new object at the same address starts afresh.
    QObject later;
    bool laterRan = false;
    HandleInputInTurn(&later, [&] { laterRan = true; });
    EXPECT_TRUE(laterRan);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace
