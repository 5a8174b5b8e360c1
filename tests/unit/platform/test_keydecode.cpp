// Key decoder: terminal byte strings to key codes and hot-key words, and the
// waiting rules for unfinished escape sequences.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/keydecode.h"

namespace qb {
namespace {

struct Case {
    const char* bytes;
    int code;
    std::uint16_t hot;
};

DecodedKey decode(const std::string& s, bool complete = true,
                  const DecodeOptions& o = DecodeOptions()) {
    return decodeKey(reinterpret_cast<const unsigned char*>(s.data()), s.size(), complete, o);
}

TEST(KeyDecode, WholeSequencesGiveCodeAndHotWord) {
    const Case cases[] = {
        {"a", 'a', 0x001E},
        {"A", 'A', 0x031E},
        {"1", '1', 0x0002},
        {"!", '!', 0x0302},
        {" ", ' ', 0x0039},
        {"\n", 10, 0x041C},
        {"\r", 13, 0x001C},
        {"\t", 9, 0x000F},
        {"\x7f", 8, 0x000E},
        {"\x08", 8, 0x000E},
        {"\x01", 1, 0x041E},
        {"\x13", 19, 0x041F},
        {"\x1b", 27, 0x0001},
        {"\x1b[A", 200, 0x0048},
        {"\x1bOA", 200, 0x0048},
        {"\x1b[B", 208, 0x0050},
        {"\x1b[D", 203, 0x004B},
        {"\x1b[C", 205, 0x004D},
        {"\x1b[H", 199, 0x0047},
        {"\x1b[1~", 199, 0x0047},
        {"\x1bOH", 199, 0x0047},
        {"\x1b[F", 207, 0x004F},
        {"\x1b[4~", 207, 0x004F},
        {"\x1b[5~", 201, 0x0049},
        {"\x1b[6~", 209, 0x0051},
        {"\x1b[2~", 210, 0x0052},
        {"\x1b[3~", 211, 0x0053},
        {"\x1bOP", 187, 0x003B},
        {"\x1b[[A", 187, 0x003B},
        {"\x1b[11~", 187, 0x003B},
        {"\x1bOS", 190, 0x003E},
        {"\x1b[15~", 191, 0x003F},
        {"\x1b[21~", 196, 0x0044},
        {"\x1b[23~", 261, 0x0057},
        {"\x1b[24~", 262, 0x0058},
        // Ctrl combinations of the cursor keys.
        {"\x1b[1;5D", 243, 0x044B},
        {"\x1b[1;5C", 244, 0x044D},
        {"\x1b[1;5F", 245, 0x044F},
        {"\x1b[6;5~", 246, 0x0451},
        {"\x1b[1;5H", 247, 0x0447},
        {"\x1b[5;5~", 260, 0x0449},
        // Shift keeps the code and sets both shift bits; Alt and Shift-F keys.
        {"\x1b[1;2A", 200, 0x0348},
        {"\x1b[Z", 143, 0x030F},
        {"\x1b[1;2P", 212, 0x033B},
        {"\x1b[21;3~", 241, 0x0844},
        {"\x1b[1;3A", 280, 0x0848},
        {"\x1b[1;7D", 283, 0x0C4B},
        {"\x1b[1;3P", 232, 0x083B},
        // Character keys with modifiers written out: CSI code;mods u and
        // xterm's CSI 27;mods;code ~ (Alt-x, Alt-1, Ctrl-a, plain 'q').
        {"\x1b[120;3u", 173, 0x082D},
        {"\x1b[27;3;120~", 173, 0x082D},
        {"\x1b[49;3u", 248, 0x0802},
        {"\x1b[97;5u", 1, 0x041E},
        {"\x1b[113u", 'q', 0x0010},
    };
    for (const Case& c : cases) {
        DecodedKey d = decode(c.bytes);
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(d.key.code, c.code);
        EXPECT_EQ(d.key.hotWord, c.hot);
        EXPECT_EQ(d.used, static_cast<int>(std::strlen(c.bytes)));
    }
}

// ESC followed by a byte that starts no sequence: the Esc key alone, the
// byte then being a key of its own -- unless the bytes come from an
// interactive terminal, where they arrive together only as Alt + key.
TEST(KeyDecode, EscapeThenKeyIsEscUnlessFromATerminal) {
    DecodeOptions terminal;
    terminal.escAlt = true;
    const Case alt[] = {
        {"\x1bx", 173, 0x082D},
        {"\x1bX", 173, 0x0B2D},
        {"\x1b"
         "1",
         248, 0x0802},
        {"\x1b=", 259, 0x080D},
        {"\x1b?", 181, 0x0B35},
        {"\x1bOx", 152, 0x0B18},
    };
    for (const Case& c : alt) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        DecodedKey d = decode(c.bytes);
        EXPECT_EQ(d.key.code, 27);
        EXPECT_EQ(d.used, 1);
        d = decode(c.bytes, true, terminal);
        EXPECT_EQ(d.key.code, c.code);
        EXPECT_EQ(d.key.hotWord, c.hot);
        EXPECT_EQ(d.used, 2);
    }
    EXPECT_EQ(decode("\x1b", true, terminal).key.code, 27);  // alone it is Esc
    EXPECT_EQ(decode("\x1b\x1b[A", true, terminal).used, 1);
}

TEST(KeyDecode, ConsumesOneKeyAtATime) {
    std::string s = "\x1b[Ax\x1b\x1b";
    DecodedKey d = decode(s);
    EXPECT_EQ(d.key.code, 200);
    ASSERT_EQ(d.used, 3);
    s.erase(0, 3);
    EXPECT_EQ(decode(s).key.code, 'x');
    s.erase(0, 1);
    d = decode(s);  // ESC ESC: Esc, then the second on its own
    EXPECT_EQ(d.key.code, 27);
    EXPECT_EQ(d.used, 1);
    d = decode("\x1b\r");  // Esc + control character: Esc first
    EXPECT_EQ(d.key.code, 27);
    EXPECT_EQ(d.used, 1);
    d = decode(std::string("\x1b\0x", 3));  // a NUL separates Esc from a letter
    EXPECT_EQ(d.key.code, 27);
    EXPECT_EQ(decode(std::string("\0", 1)).key.code, kKeyNone);
    EXPECT_EQ(decode(std::string("\0", 1)).used, 1);
}

TEST(KeyDecode, UnfinishedSequencesWaitUnlessComplete) {
    for (const char* s : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[["}) {
        SCOPED_TRACE(testing::PrintToString(std::string(s)));
        EXPECT_EQ(decode(s, false).used, 0);
        DecodedKey d = decode(s, true);
        EXPECT_GT(d.used, 0);
    }
    EXPECT_EQ(decode("\x1b", true).key.code, 27);
    EXPECT_EQ(decode("\x1bO", true).key.code, 27);  // Esc, then 'O'
    DecodeOptions terminal;
    terminal.escAlt = true;
    EXPECT_EQ(decode("\x1bO", true, terminal).key.code, 128 + 24);  // Alt-O
}

TEST(KeyDecode, UnknownSequencesAreSkippedWhole) {
    for (const char* s : {"\x1b[99~", "\x1b[?1;2c", "\x1b[1;5X", "\x1b[[Z"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(s)));
        DecodedKey d = decode(s);
        EXPECT_EQ(d.key.code, kKeyNone);
        EXPECT_EQ(d.used, static_cast<int>(std::strlen(s)));
    }
}

TEST(KeyDecode, Utf8AndExtraStrings) {
    DecodeOptions utf8;
    utf8.utf8 = true;
    DecodedKey d = decode("\xc3\xa4", true, utf8);  // a-umlaut is 84h
    EXPECT_EQ(d.key.code, 0x84);
    EXPECT_EQ(d.used, 2);
    EXPECT_EQ(decode("\xe2\x94\x80", true, utf8).key.code, 0xC4);  // box line
    EXPECT_EQ(decode("\xc3", false, utf8).used, 0);
    EXPECT_EQ(decode("\xe2\x82\xac", true, utf8).key.code, kKeyNone);  // no such glyph
    EXPECT_TRUE(decode("\xe2\x82\xac", true, utf8).refused);           // ... rings the bell
    EXPECT_EQ(decode("\xe2\x82\xac", true, utf8).used, 3);
    EXPECT_TRUE(decode("\xe2\x98\xba", true, utf8).refused);      // the glyph of byte 1 is no key
    EXPECT_TRUE(decode("\xf0\x9f\x98\x80", true, utf8).refused);  // beyond the 16-bit plane
    EXPECT_FALSE(decode("\xc3\xa4", true, utf8).refused);
    EXPECT_EQ(decode("\xc3\xa4").key.code, 0xC3);  // raw bytes without UTF-8

    const KeyString extra[] = {{"\x1b[11^", 222, 0x043B}};
    DecodeOptions o;
    o.extra = extra;
    o.extraCount = 1;
    d = decode("\x1b[11^", true, o);
    EXPECT_EQ(d.key.code, 222);
    EXPECT_EQ(d.used, 5);
    EXPECT_EQ(decode("\x1b[11", false, o).used, 0);  // a prefix of it waits
}

// Modifier numbers are bounded in SS3 as in CSI: a long run of digits is one
// key, consumed whole, without overflowing.
TEST(KeyDecode, LongModifierNumbersAreBounded) {
    for (const char* s : {"\x1bO99999999999999999999P", "\x1b[1;99999999999999999999A"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(s)));
        DecodedKey d = decode(s, true);
        EXPECT_EQ(d.used, static_cast<int>(std::strlen(s)));
        EXPECT_GT(d.key.code, 128);
    }
}

}  // namespace
}  // namespace qb
