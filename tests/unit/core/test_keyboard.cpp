// Tests of key reading, INKEY codes and classes, key definitions, the
// paste text and the statement-time keyboard check.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/keyboard.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/term.h"
#include "platform/platform.h"
#include "unit/support.h"

using namespace qb;

namespace {

std::vector<std::string> g_ran;
// The text is copied into a std::string, so the checks in a test do not depend on how long the
// caller keeps its buffer.
void recordCommand(const char* text) { g_ran.emplace_back(text); }

using test::raisedBy;
using test::script;

class KeyboardTest : public ::testing::Test {
protected:
    // Every test starts with no commands recorded and an empty script. endOfInput is cleared here
    // because the EndOfInput test installs a handler that TearDown leaves in place, and a later
    // test would otherwise raise that handler's error.
    void SetUp() override {
        test::freshArenaAndSettings();
        keyboardReset();
        g_ran.clear();
        services().runKeyCommand = recordCommand;
        services().endOfInput = nullptr;
        script("");
    }
    void TearDown() override { services().runKeyCommand = nullptr; }
};

}  // namespace

TEST(KeyCodes, InkeyMapAndClasses) {
    struct Case {
        int key, inkey, cls;
    };
    // The columns are the raw key, the code normaliseKey gives and the class keyClass gives. F1
    // breaks the pattern of the other function keys listed: F2 gives -1 and F10 gives -9, that is
    // 1 minus the key's number, but F1 gives 28. Class 255 stands for keys with no class of their
    // own, and different keys may share a class, as KeyLeft and 8 share class 0.
    const Case cases[] = {
        {KeyF1, 28, 36},       {KeyF2, -1, 255},      {KeyF10, -9, 255},     {KeyHome, 1, 2},
        {KeyUp, 5, 4},         {KeyPgUp, 18, 6},      {KeyLeft, 19, 0},      {KeyRight, 4, 1},
        {KeyEnd, 6, 3},        {KeyDown, 24, 5},      {KeyPgDn, 3, 7},       {KeyIns, 22, 255},
        {KeyDel, 7, 255},      {KeyCtrlLeft, 26, 8},  {KeyCtrlRight, 2, 9},  {KeyCtrlEnd, 23, 14},
        {KeyCtrlPgDn, 30, 35}, {KeyCtrlHome, 29, 33}, {KeyCtrlPgUp, 31, 34}, {8, 8, 0},
        {13, 13, 15},          {27, 27, 12},          {'A', 'A', 255},       {197, 197, 255},
        {212, 212, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normaliseKey(c.key), c.inkey) << c.key;
        EXPECT_EQ(keyClass(c.key), c.cls) << c.key;
    }
}

TEST_F(KeyboardTest, PushbackComesFirst) {
    script("ab");
    // The key is pushed back after the script is set and is still read first, so the order of
    // sources counts, not the order of arrival. A pushedBackKey of 0 means the slot is empty.
    pushBackKey('z');
    EXPECT_EQ(readKey(), 'z');
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(pushedBackKey(), 0);
}

TEST_F(KeyboardTest, DefinedKeyRunsItsTextAndIsNotReturned) {
    // Definitions are looked up by INKEY code, hence -1 here and not KeyF2. readKey decodes the
    // escape sequence to F2, passes the text to runKeyCommand and goes on reading until it has a
    // key to return, the 'x'.
    setKeyDefinition(-1, "DIR");  // F2
    script("\x1bOQx");
    EXPECT_EQ(readKey(), 'x');
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0], "DIR");

    settings().flags[SetKeys] = 0;  // SET KEYS OFF: F2 is just a key
    script("\x1bOQ");
    EXPECT_EQ(readKey(), KeyF2);
    EXPECT_EQ(g_ran.size(), 1u);
}

TEST_F(KeyboardTest, KeyDefinitionLimitsAndChanges) {
    // This fills the table to its limit of 29. From then on a new code is refused, while a code
    // already present can still be given another text.
    for (int i = 1; i <= kMaxKeyDefinitions; ++i) setKeyDefinition(i, "X");
    EXPECT_EQ(raisedBy([] { setKeyDefinition(100, "Y"); }), 0x6036);
    EXPECT_EQ(keyDefinitionCount(), 29);
    EXPECT_EQ(keyDefinitionText(100), nullptr);
    setKeyDefinition(5, "redefined");  // an existing one, 29 defined
    EXPECT_STREQ(keyDefinitionText(5), "redefined");
    // A null text removes the definition. Code 6 is looked up afterwards to show that closing the
    // gap left by 5 does not lose or shift the other entries.
    setKeyDefinition(5, nullptr);
    EXPECT_EQ(keyDefinitionCount(), 28);
    EXPECT_EQ(keyDefinitionText(5), nullptr);
    EXPECT_STREQ(keyDefinitionText(6), "X");
    setKeyDefinition(100, "Y");
    EXPECT_EQ(keyDefinitionCount(), 29);
    clearKeyDefinitions();
    EXPECT_EQ(memUsage(TagKeybind).count, 0);
}

TEST_F(KeyboardTest, KeyWaitingCountsPastePolls) {
    settings().pasteDelay = 2;
    pasteAppend("ab", 2);
    EXPECT_TRUE(keyWaiting());  // countdown 0 -> -1: reported at once
    EXPECT_EQ(readKey(), 'a');  // reloads the countdown with 2
    // With the countdown at 2, the first poll brings it to 1 and reports nothing, and the second
    // brings it to 0 and reports the key.
    EXPECT_FALSE(keyWaiting());
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(readKey(), 'b');
    EXPECT_FALSE(keyWaiting());  // nothing left anywhere
}

TEST_F(KeyboardTest, KeyWaitingRunsDefinedKeys) {
    setKeyDefinition(28, "HELP");  // F1
    script("\x1bOP");
    // F1 is the only input. keyWaiting has to take it and run its text to find out that no key
    // remains for the program, so a call that returns false can still have run a command.
    EXPECT_FALSE(keyWaiting());
    EXPECT_EQ(g_ran.size(), 1u);
    script("k");
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(readKey(), 'k');  // keyWaiting does not consume
}

TEST_F(KeyboardTest, EscInterruptsAndDiscardsPendingInput) {
    // All three sources hold something, and the Esc sits in the last one read. The check must find
    // it there despite the earlier keys, and the interrupt then empties all three.
    pushBackKey('p');
    pasteAppend("pasted", 6);
    script("\x1b");
    EXPECT_EQ(raisedBy([] { pollKeyboard(); }), 0x100B);
    EXPECT_EQ(pushedBackKey(), 0);
    EXPECT_EQ(pasteBytesLeft(), 0u);
    EXPECT_FALSE(platformKeyWaiting());

    settings().flags[SetEscape] = 0;
    script("\x1b");
    EXPECT_EQ(raisedBy([] { pollKeyboard(); }), 0);
    EXPECT_EQ(readKey(), KeyEsc);  // not consumed by the check
}

// The statement check skips the key source by a flag only while headless
// input has ended with nothing left: a key scripted ahead is still seen by
// the next check, and reading it makes the source quiet again.
TEST_F(KeyboardTest, QuietFlagFollowsTheKeySource) {
    script("");
    EXPECT_TRUE(platformKeysQuiet());
    EXPECT_EQ(raisedBy([] { pollKeyboard(); }), 0);
    script("a\x1b");
    EXPECT_FALSE(platformKeysQuiet());
    EXPECT_EQ(raisedBy([] { pollKeyboard(); }), 0);  // 'a' is next: no interrupt
    EXPECT_EQ(readKey(), 'a');
    EXPECT_FALSE(platformKeysQuiet());
    EXPECT_EQ(raisedBy([] { pollKeyboard(); }), 0x100B);
    EXPECT_TRUE(platformKeysQuiet());  // the Esc was flushed
}

TEST_F(KeyboardTest, PollRunsDefinedKeysTypedAhead) {
    // An ordinary character can carry a definition too, not just a function key.
    setKeyDefinition('x', "LIST");
    script("x");
    pollKeyboard();
    EXPECT_EQ(g_ran, std::vector<std::string>{"LIST"});
}

TEST_F(KeyboardTest, DeepNestingRaisesTooManyNestedOperations) {
    const void* here = __builtin_frame_address(0);
    // The depth is measured as the distance from the stack base down to the current frame. Placing
    // the base 5 MiB above this frame imitates deep nesting without real recursion, and placing it
    // at the frame itself makes the distance tiny again.
    auto above = reinterpret_cast<std::uintptr_t>(here) + (5u << 20);
    setStackBase(reinterpret_cast<const void*>(above));
    EXPECT_EQ(raisedBy([] { pollKeyboard(); }), 0x6028);
    setStackBase(here);
    EXPECT_EQ(raisedBy([] { pollKeyboard(); }), 0);
    // The base must not go on pointing into this test's frame once the test has returned.
    setStackBase(nullptr);
}

TEST_F(KeyboardTest, EndOfInput) {
    // SetUp left the script empty. Without a handler readKey raises its own 0x1001, and with one
    // the handler's error comes out instead.
    EXPECT_EQ(raisedBy([] { readKey(); }), 0x1001);
    services().endOfInput = [] { raiseError(0x6027); };
    EXPECT_EQ(raisedBy([] { readKey(); }), 0x6027);
}

TEST_F(KeyboardTest, ClearTypeaheadEmptiesPasteText) {
    pasteAppend("abc", 3);
    clearTypeahead();
    EXPECT_EQ(pasteBytesLeft(), 0u);
}
