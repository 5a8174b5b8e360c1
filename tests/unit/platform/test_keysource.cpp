// Key source: reading and peeking scripted (headless-style) input, end of
// input, and what flushing drops.
#include <gtest/gtest.h>

#include <string>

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

TEST(KeySource, EndOfInputReadsAsEndAndPeeksAsNone) {
    feed("\x1b");
    EXPECT_FALSE(platformInputExhausted());
    EXPECT_EQ(platformPeekKey().code, 27);      // a trailing Esc is the Esc key
    EXPECT_EQ(platformReadKey().code, 27);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(platformPeekKey().code, kKeyNone);
        EXPECT_FALSE(platformKeyWaiting());
        EXPECT_EQ(platformReadKey().code, kKeyEndOfInput);
    }
    EXPECT_TRUE(platformInputExhausted());
}

TEST(KeySource, FlushDropsTheKeyLookedAtButKeepsTheScript) {
    feed("\x1b" "\r" "x");
    EXPECT_EQ(platformPeekKey().code, 27);
    platformFlushKeys();
    EXPECT_EQ(platformReadKey().code, 13);
    platformFlushKeys();                         // nothing looked at: nothing lost
    EXPECT_EQ(platformReadKey().code, 'x');
}

TEST(KeySource, UnknownSequencesAndNulsAreSkipped) {
    feed(std::string("\x1b[99~\0q", 7));
    EXPECT_EQ(platformPeekKey().code, 'q');
    EXPECT_EQ(platformReadKey().code, 'q');
    EXPECT_EQ(platformReadKey().code, kKeyEndOfInput);
}

}  // namespace
}  // namespace qb
