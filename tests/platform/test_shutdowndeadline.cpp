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

// The last words run before the end, and last words that hang (a log on a
// disk that does not answer) do not keep the process.
TEST(ShutdownDeadlineDeathTest, LastWordsComeAndCannotHoldTheEnd)
{
    EXPECT_EXIT(
        {
            ShutdownDeadline deadline;
            deadline.setLastWords([](const QString &why) {
                const QByteArray said = "last words for " + why.toUtf8() + "\n";
                [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, said.constData(), size_t(said.size()));
                for (;;)
                    ::pause();
            });
            deadline.arm(20ms, QStringLiteral("SIGTERM"));
            for (;;)
                ::pause();
        },
        ::testing::ExitedWithCode(0), "last words for SIGTERM");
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
