// Key source: reading and peeking scripted (headless-style) input, end of
// input, and what flushing drops.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "platform/platform.h"

namespace qb {
namespace {

void feed(const std::string& s) { platformSetKeyInput(s.data(), s.size()); }

TEST(KeySource, PeekShowsTheNextKeyWithoutTakingIt) {
    feed("a\x1b[Bz");
    EXPECT_EQ(platformReadKey().code, 'a');
    EXPECT_EQ(platformPeekKey().code, 208);
    EXPECT_EQ(platformPeekKey().code, 208);
    EXPECT_TRUE(platformKeyWaiting());
    KeyEvent k = platformReadKey();
    EXPECT_EQ(k.code, 208);
    EXPECT_EQ(k.hotWord, 0x0050);
    EXPECT_EQ(platformReadKey().code, 'z');
    EXPECT_TRUE(platformInputExhausted());
}

// Headless, the statement-time look is the next key not read (keys count as
// typed ahead), and only Esc interrupts: Ctrl-C is a key like any other.
TEST(KeySource, HeadlessLatestKeyIsTheNextUnread) {
    feed("\x03\x1bq");
    EXPECT_EQ(platformLatestKey().code, 3);
    EXPECT_FALSE(platformInterruptKey(platformLatestKey()));
    EXPECT_EQ(platformReadKey().code, 3);
    EXPECT_EQ(platformLatestKey().code, 27);
    EXPECT_TRUE(platformInterruptKey(platformLatestKey()));
}

// Key scripts are UTF-8 like typing: a character of code page 437 is its
// byte and counts as a typed character (not the extended key of the same
// code); a character outside the set is dropped; a raw byte stays a byte.
TEST(KeySource, Utf8CharactersBecomeCodePage437Bytes) {
    feed("\xc3\xa9\xe2\x82\xacx\x82 \x1b[A");
    KeyEvent k = platformReadKey();
    EXPECT_EQ(k.code, 0x82);
    EXPECT_TRUE(platformTypedCharacter(0x82));
    EXPECT_EQ(platformReadKey().code, 'x');
    EXPECT_EQ(platformReadKey().code, 0x82);
    EXPECT_TRUE(platformTypedCharacter(0x82));
    EXPECT_EQ(platformReadKey().code, ' ');
    EXPECT_EQ(platformReadKey().code, 200);
    EXPECT_FALSE(platformTypedCharacter(200));  // Up, an extended key
}

TEST(KeySource, EndOfInputReadsAsEndAndPeeksAsNone) {
    feed("\x1b");
    EXPECT_FALSE(platformInputExhausted());
    EXPECT_EQ(platformPeekKey().code, 27);  // a trailing Esc is the Esc key
    EXPECT_EQ(platformReadKey().code, 27);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(platformPeekKey().code, kKeyNone);
        EXPECT_FALSE(platformKeyWaiting());
        EXPECT_EQ(platformReadKey().code, kKeyEndOfInput);
    }
    EXPECT_TRUE(platformInputExhausted());
}

TEST(KeySource, FlushDropsTheKeyLookedAtButKeepsTheScript) {
    feed(
        "\x1b"
        "\r"
        "x");
    EXPECT_EQ(platformPeekKey().code, 27);
    platformFlushKeys();
    EXPECT_EQ(platformReadKey().code, 13);
    platformFlushKeys();  // nothing looked at: nothing lost
    EXPECT_EQ(platformReadKey().code, 'x');
}

TEST(KeySource, UnknownSequencesAndNulsAreSkipped) {
    feed(std::string("\x1b[99~\0q", 7));
    EXPECT_EQ(platformPeekKey().code, 'q');
    EXPECT_EQ(platformReadKey().code, 'q');
    EXPECT_EQ(platformReadKey().code, kKeyEndOfInput);
}

// The real headless path: stdin bytes through platformInit, in a child
// process so this one keeps its stdin.  Exit code 0 = every check held.
TEST(KeySource, HeadlessStdinDecodesUntilEnd) {
    EXPECT_EXIT(
        {
            int p[2];
            if (pipe(p) != 0) _exit(10);
            const char bytes[] = "x\x1b[1;5D\x1b";
            if (write(p[1], bytes, sizeof bytes - 1) != static_cast<ssize_t>(sizeof bytes - 1))
                _exit(11);
            close(p[1]);
            dup2(p[0], 0);
            PlatformOptions opts;
            platformInit(opts);
            if (!isHeadless()) _exit(12);
            if (platformPeekKey().code != 'x') _exit(13);
            if (platformReadKey().code != 'x') _exit(14);
            if (platformReadKey().hotWord != 0x044B) _exit(15);
            if (platformReadKey().code != 27) _exit(16);
            if (platformPeekKey().code != kKeyNone) _exit(17);
            if (platformReadKey().code != kKeyEndOfInput) _exit(18);
            _exit(platformInputExhausted() ? 0 : 19);
        },
        testing::ExitedWithCode(0), "");
}

// Keys on a pipe count as typed ahead: a peek at the start of the run waits
// for a writer that is a little late instead of answering "no key"; once
// input has started, a peek on a silent pipe answers at once.
TEST(KeySource, PeekWaitsForTheFirstBytesOfAPipe) {
    EXPECT_EXIT(
        {
            int p[2];
            if (pipe(p) != 0) _exit(10);
            if (fork() == 0) {  // the late writer
                close(p[0]);
                usleep(200 * 1000);
                if (write(p[1], "k", 1) != 1) _exit(1);
                usleep(300 * 1000);  // silent for a while, then more
                if (write(p[1], "m", 1) != 1) _exit(1);
                _exit(0);
            }
            close(p[1]);
            dup2(p[0], 0);
            PlatformOptions opts;
            platformInit(opts);
            if (platformPeekKey().code != 'k') _exit(11);
            if (platformReadKey().code != 'k') _exit(12);
            if (platformPeekKey().code != kKeyNone) _exit(13);  // not 'm'
            if (platformReadKey().code != 'm') _exit(14);
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qb
