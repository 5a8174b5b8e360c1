// Clock (QB_CLOCK fixes it, malformed values are ignored) and the
// termination-signal path.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "platform/platform.h"

namespace qb {
namespace {

// Checks that QB_CLOCK replaces the system time only when it is a well-formed, real date and time,
// and that a termination signal takes effect when keys are next read or peeked. The clock tests
// unset the variable at the end so that it doesn't reach later tests. The signal tests run in
// child processes, whose way of ending is the result.
TEST(Clock, FixedByEnvironment) {
    setenv("QB_CLOCK", "2024-02-29T23:59:58", 1);
    ClockTime t = platformNow();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 58);
    EXPECT_EQ(t.hundredths, 0);
    unsetenv("QB_CLOCK");
}

TEST(Clock, MalformedValuesFallBackToTheSystemClock) {
    std::time_t now = std::time(nullptr);
    std::tm tm;
    localtime_r(&now, &tm);
    // Covers a missing leap day, month 13, hour 24, a wrong separator, a missing digit and plain
    // text.
    for (const char* bad : {"2023-02-29T00:00:00", "2024-13-01T00:00:00", "2024-01-01 00:00:00",
                            "2024-01-01T24:00:00", "2024-1-01T00:00:00", "", "yesterday"}) {
        SCOPED_TRACE(bad);
        setenv("QB_CLOCK", bad, 1);
        ClockTime t = platformNow();
        EXPECT_EQ(t.year, tm.tm_year + 1900);
        EXPECT_GE(t.hundredths, 0);
        EXPECT_LT(t.hundredths, 100);
    }
    unsetenv("QB_CLOCK");
}

// Gives 42 for SIGTERM alone, so the exit code also proves which signal was passed on.
void exitWithSignal(int sig) { _exit(sig == SIGTERM ? 42 : 1); }

TEST(TerminationSignal, RunsTheHandlerAtTheNextKeyRead) {
    // Code 2 means the signal was not held as pending, 3 that the key read returned without
    // running the handler.
    EXPECT_EXIT(
        {
            PlatformOptions opts;
            opts.headless = true;
            platformInit(opts);
            setTerminationHandler(exitWithSignal);
            std::raise(SIGTERM);
            if (!terminationPending()) _exit(2);
            platformSetKeyInput("a", 1);
            platformReadKey();
            _exit(3);
        },
        testing::ExitedWithCode(42), "");
}

TEST(TerminationSignal, WithoutHandlerEndsByTheSignal) {
    // A peek is enough to act on the signal; reaching _exit(3) would fail the test.
    EXPECT_EXIT(
        {
            PlatformOptions opts;
            opts.headless = true;
            platformInit(opts);
            std::raise(SIGHUP);
            platformPeekKey();
            _exit(3);
        },
        testing::KilledBySignal(SIGHUP), "");
}

}  // namespace
}  // namespace qb
