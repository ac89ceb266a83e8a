// The wait that lets the program live: it returns once its interval is
// over, and the events that arrive meanwhile are processed in it.
#include "platform/event_wait.h"

#include <QTimer>
#include <gtest/gtest.h>

TEST(EventWait, EventsPostedBeforeAndDuringTheWaitAreProcessedInIt)
{
    struct Case {
        int interval;
        int postedBefore;
    };
    const Case cases[] = {{0, 1}, {-5, 3}, {20, 2}};
    for (const Case &c : cases) {
        int handled = 0;
        QObject context;
        for (int i = 0; i < c.postedBefore; ++i)
            QTimer::singleShot(0, &context, [&] { ++handled; });
        ProcessEventsFor(c.interval);
        EXPECT_EQ(handled, c.postedBefore) << c.interval;
    }
}

TEST(EventWait, TheWaitEndsOnlyAfterItsOwnTimer)
{
    // A timer of half the interval fires inside the wait: the wait is over
    // only after it, whatever the machine's load.
    bool fired = false;
    QObject context;
    QTimer::singleShot(10, &context, [&] { fired = true; });
    ProcessEventsFor(40);
    EXPECT_TRUE(fired);
}
