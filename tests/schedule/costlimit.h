#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMOR_NO_MEMORY_LIMIT
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMOR_NO_MEMORY_LIMIT
#endif

// Runs work in a child process that may use `seconds` of processor time and
// grow by `megabytes` of memory at most (the memory is checked only in builds
// without a sanitizer, whose shadow memory counts too). work returns whether
// its own checks held.
inline void expectWithinCost(const std::function<bool()> &work, int seconds = 2, long megabytes = 300)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit cpu{rlim_t(seconds), rlim_t(seconds)};
        setrlimit(RLIMIT_CPU, &cpu);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const bool ok = work();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
#if !defined(LUMOR_NO_MEMORY_LIMIT)
        // ru_maxrss is in kilobytes.
        if (after.ru_maxrss - before.ru_maxrss > megabytes * 1024)
            _exit(3);
#else
        (void)megabytes;
#endif
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << " (SIGXCPU: more than " << seconds << " s)";
    EXPECT_NE(WEXITSTATUS(status), 3) << "more than " << megabytes << " MB";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
