#include "platform/shutdowndeadline.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

// A shut-down stuck for good still ends the process, with exit code 0.
TEST(ShutdownDeadlineDeathTest, EndsAStuckProcess)
{
    EXPECT_EXIT(
        {
            ShutdownDeadline deadline;
            deadline.arm(20ms);
            for (;;)
                ::pause();
        },
        ::testing::ExitedWithCode(0), "did not finish in time");
}

// A shut-down that finishes disarms it on the way out.
TEST(ShutdownDeadline, LeavesAProcessThatFinishedAlone)
{
    {
        ShutdownDeadline deadline;
        deadline.arm(20ms);
        EXPECT_TRUE(deadline.armed());
    }
    SUCCEED();
}
