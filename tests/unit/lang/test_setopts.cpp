// SET: the ON/OFF table, the SET ... TO forms and the STATUS listing.
#include "unit/lang/lang_fixture.h"

#include <algorithm>
#include <cstring>

#include "lang/setopts.h"
#include "resident/kernel.h"

namespace qb {
namespace {

// Drives the SET command through run() with whole command lines and checks the flags, values and
// text each one leaves behind. A result code of -1 means the command was carried out; another code
// is the error it reported. The tests read the outcome back through setOn(), settings(), the
// hot-key table and the pop-up buffer, and for the listings through the transcript that collects
// output. SET lines change state that later lines in the same test build on, so their order
// matters.
class SetTest : public test::LangTest {};

TEST_F(SetTest, OnOffOptions) {
    struct Case {
        const char* line;
        SetFlag flag;
        bool on;
    };
    // Lower case and the shortened DELE are accepted too. The last row for EXACT and for STATUS
    // also decides the two checks after the loop.
    const Case cases[] = {
        {"SET TALK OFF", SetTalk, false},           {"SET TALK ON", SetTalk, true},
        {"set alternate on", SetAlternate, true},   {"SET DELE ON", SetDeleted, true},
        {"SET KEYS OFF", SetKeys, false},           {"SET COLOR ON", SetColor, true},
        {"SET STATUS OFF", SetStatus, false},       {"SET EXACT ON", SetExact, true},
        {"SET PRODUCTION ON", SetProduction, true},
    };
    for (const Case& c : cases) {
        // Stops the test on an error, since the flag would then say nothing about this line.
        ASSERT_EQ(run(c.line).code, -1) << c.line;
        EXPECT_EQ(setOn(c.flag), c.on) << c.line;
    }
    EXPECT_TRUE(exactKeys());  // the engine was told
    EXPECT_FALSE(outputWindow()->flags & WinStatusInFrame);
}

TEST_F(SetTest, ValueForms) {
    struct Case {
        const char* line;
        int code;
    };
    const Case cases[] = {
        {"SET DECIMALS TO 300", -1},
        {"SET PATH TO C:\\DATA,D:\\TOOLS", -1},
        {"SET PASTEDELAY TO 3", -1},
        {"SET LOGFILE TO 'changes.log'", -1},
        {"SET SWAPFILE TO 'swap.tmp'", -1},
        {"SET INTBUFFER TO 'DIR'", -1},
        {"SET COLOR TO W+/B, GR/B", -1},
        {"SET HOTKEY ALT-59 TO 'COMMAND'", -1},
        {"SET KEY -1 TO 'LIST'", -1},
        {"SET FORMAT TO screen", 0x6030},
        // FIELDS is also an ON/OFF option: once 0x88 has taken "FIELDS ",
        // that text is never given back, so the 0x8A form cannot match.
        {"SET FIELDS TO a, b", 0x6003},
        {"SET PROCEDURE TO lib", 0x6030},
        {"SET INDEX TO a, b", 0x6009},
        {"SET FILTER TO x > 1", 0x6009},
        {"SET ORDER TO 1", 0x6009},
        {"SET COLOR TO N", 0x6026},
    };
    // The refused SET COLOR TO N runs last, so the colour checks below also show that a failed
    // form leaves the earlier colours alone.
    for (const Case& c : cases) EXPECT_EQ(run(c.line).code, c.code) << c.line;
    const Settings& s = settings();
    EXPECT_EQ(s.decimals, 44);  // 300 modulo 256
    // The comma typed between directories is stored as a semicolon.
    EXPECT_STREQ(s.pathList, "C:\\DATA;D:\\TOOLS");
    EXPECT_EQ(s.pasteDelay, 3);
    EXPECT_STREQ(s.logFile, "changes.log");
    EXPECT_STREQ(s.swapFile, "swap.tmp");
    EXPECT_STREQ(popUpBuffer(), "DIR");
    // The background is the high digit and the foreground the low one: W+ is 7 plus 8 for bright,
    // so W+/B gives 0x1F.
    EXPECT_EQ(s.colourStandard, 0x1F);
    EXPECT_EQ(s.colourEnhanced, 0x16);
    ASSERT_EQ(getHotKeys().count, 1);
    // The high byte 08 stands for Alt, and the low byte is the scan code, 59 = 0x3B.
    EXPECT_EQ(getHotKeys().keys[0], 0x083B);
    EXPECT_STREQ(keyDefinitionText(-1), "LIST");

    ASSERT_EQ(run("SET HOTKEY ALT-59 TO").code, -1);  // no text: removed
    EXPECT_EQ(getHotKeys().count, 0);
    ASSERT_EQ(run("SET PATH TO").code, -1);
    // An empty TO clears the setting to a null pointer, not to an empty string.
    EXPECT_EQ(s.pathList, nullptr);
    ASSERT_EQ(run("SET LOGFILE TO").code, -1);
    EXPECT_EQ(s.logFile, nullptr);
}

TEST_F(SetTest, IntBufferKeepsAtMost127Characters) {
    std::string line = "SET INTBUFFER TO '" + std::string(200, 'k') + "'";
    // The 200 characters are cut to fit without an error.
    ASSERT_EQ(run(line.c_str()).code, -1);
    EXPECT_EQ(std::strlen(popUpBuffer()), 127u);
}

TEST_F(SetTest, StatusListing) {
    ASSERT_EQ(run("SET TALK OFF").code, -1);
    // The listing must begin at offset 0 of the transcript for the check below.
    test::transcript().clear();
    ASSERT_EQ(run("LIST STATUS").code, -1);
    const std::string& out = test::transcript();
    EXPECT_EQ(
        out.rfind(
            "\nBELL        -  ON  CARRY       - OFF  CATALOG     - OFF  CENTURY     - OFF  \n", 0),
        0u);
    EXPECT_NE(out.find("TALK        - OFF  "), std::string::npos);
    EXPECT_EQ(out.find("ALTERNATE"), std::string::npos);
    std::size_t tail = out.find("\n\nDECIMALS = 2");
    ASSERT_NE(tail, std::string::npos);
    EXPECT_EQ(tail + std::strlen("\n\nDECIMALS = 2"), out.size());  // no path line
    std::string lines = out.substr(0, tail);
    // The cut drops the two newlines before DECIMALS, so the eight left each stand in front of a
    // row.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 8);
    EXPECT_NE(lines.find("\nKEYS        -  ON  PRODUCTION  - OFF  "), std::string::npos);

    ASSERT_EQ(run("SET PATH TO a,b").code, -1);
    test::transcript().clear();
    ASSERT_EQ(run("LIST STATUS").code, -1);
    EXPECT_NE(test::transcript().find("\n\nDECIMALS = 2\nPATH     = a;b"), std::string::npos);
}

TEST_F(SetTest, DisplayStatusPausesWhenTheWindowIsFull) {
    // Queues the key that the pause will read.
    platformSetKeyInput(" ", 1);
    ASSERT_EQ(run("DISPLAY STATUS").code, -1);
    EXPECT_NE(test::transcript().find("Press any key to continue"), std::string::npos);
}

}  // namespace
}  // namespace qb
