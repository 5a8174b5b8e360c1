// Tests of the hot-key texts and the KEYBOARD command (the key reading
// they feed is tested in unit/core/test_keyboard.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/term.h"
#include "platform/platform.h"
#include "resident/kernel.h"
#include "resident/keyboard.h"
#include "unit/support.h"

using namespace qb;

namespace {

// Filled by recordCommand, which SetUp installs as the key-command service, and emptied before
// each test.
std::vector<std::string> g_ran;
void recordCommand(const char* text) { g_ran.emplace_back(text); }

using test::raisedBy;
using test::script;

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::freshArenaAndSettings();
        keyboardReset();
        hotKeysReset();
        g_ran.clear();
        services().runKeyCommand = recordCommand;
        services().endOfInput = nullptr;
        script("");
    }
    // The service table outlives the fixture, so the hook is taken out again before other tests
    // run.
    void TearDown() override { services().runKeyCommand = nullptr; }
};

}  // namespace

TEST_F(KeyboardTest, HotKeyWordsLimitsAndRemoval) {
    // The shift mask goes in the high byte and the key code in the low one: 68 is 0x44, which
    // gives 0x0844.
    EXPECT_EQ(hotKeyWord(HotAlt, 68), 0x0844);
    EXPECT_EQ(hotKeyWord(HotShift, 59), 0x033B);
    EXPECT_EQ(hotKeyWord(HotCtrl | HotRightShift, 1), 0x0501);
    // Codes start at 1, so code i lands in entry i - 1 and the table ends exactly full. One more
    // new key then raises 0x6035.
    for (int i = 1; i <= kMaxHotKeys; ++i) setHotKey(hotKeyWord(HotAlt, i), "T");
    EXPECT_EQ(raisedBy([] { setHotKey(hotKeyWord(HotCtrl, 1), "U"); }), 0x6035);
    EXPECT_EQ(getHotKeys().count, 29);
    // A key already in the table only has its text replaced, which works even when the table is
    // full.
    setHotKey(hotKeyWord(HotAlt, 3), "COMMAND");
    EXPECT_STREQ(hotKeyText(2), "COMMAND");
    // A null text removes the key, so code 3 moves from entry 2 to entry 1.
    setHotKey(hotKeyWord(HotAlt, 1), nullptr);  // later entries move up
    EXPECT_EQ(getHotKeys().count, 28);
    EXPECT_EQ(getHotKeys().keys[0], hotKeyWord(HotAlt, 2));
    EXPECT_STREQ(hotKeyText(1), "COMMAND");
    EXPECT_EQ(hotKeyText(28), nullptr);
    clearHotKeys();
    EXPECT_EQ(getHotKeys().count, 0);
    EXPECT_EQ(memUsage(TagKeybind).count, 0);
}

TEST_F(KeyboardTest, KeyboardTextIsReadBeforeTypedKeys) {
    script("q");
    Term t{};
    setStringRef(t, "DIR\r");
    keyboardCommand(t);
    std::string got;
    for (int i = 0; i < 5; ++i) got += static_cast<char>(readKey());
    EXPECT_EQ(got, "DIR\rq");

    // The leading zero byte marks an extended key, so the text needs an explicit length. Both
    // bytes come back as one key.
    static const char f1[] = {0, 59};
    setStringCounted(t, 2, f1);
    keyboardCommand(t);
    EXPECT_EQ(readKey(), KeyF1);
    EXPECT_EQ(pasteBytesLeft(), 0u);
}
