#include "platform/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <optional>

#include <stdexcept>

TEST(WaitCursor, ShowsForItsLifetimeAndNests)
{
    ASSERT_FALSE(WaitCursor::Showing());
    {
        WaitCursor outer;
        EXPECT_TRUE(WaitCursor::Showing());
        {
            WaitCursor inner;
            EXPECT_TRUE(WaitCursor::Showing());
        }
        EXPECT_TRUE(WaitCursor::Showing());
    }
    EXPECT_FALSE(WaitCursor::Showing());
    // A road out by an exception puts it back too.
    try {
        WaitCursor during;
        throw std::runtime_error("out");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(WaitCursor::Showing());
}

// A box or dialog asked during a long operation shows the arrow over the
// wait cursor, and the wait cursor comes back when it is answered.
TEST(WaitCursor, TheArrowShowsWhileAPersonIsAsked)
{
    const auto shape = [] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        return cursor ? std::optional<Qt::CursorShape>(cursor->shape()) : std::nullopt;
    };
    {
        const ArrowWhileAsking arrow;
        EXPECT_EQ(shape(), std::nullopt) << "no wait cursor, nothing to cover";
    }
    {
        WaitCursor wait;
        {
            const ArrowWhileAsking arrow;
            EXPECT_EQ(shape(), Qt::ArrowCursor);
            EXPECT_FALSE(WaitCursor::Showing());
            {
                WaitCursor work; // the box's own work
                EXPECT_TRUE(WaitCursor::Showing());
            }
            EXPECT_EQ(shape(), Qt::ArrowCursor);
        }
        EXPECT_TRUE(WaitCursor::Showing());
    }
    EXPECT_EQ(shape(), std::nullopt);
}
