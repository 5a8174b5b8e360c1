// Tests of the line editor, ACCEPT/WAIT bodies and the @ SAY / box forms,
// on the virtual screen with a scripted key source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/term.h"
#include "platform/platform.h"
#include "resident/displays.h"
#include "resident/keyboard.h"
#include "screen/lineedit.h"
#include "screen/output.h"
#include "screen/saycmd.h"
#include "screen/window.h"
#include "unit/support.h"

using namespace qb;

namespace {

// Terminal key strings the headless decoder turns into PC keys.
#define INS "\x1b[2~"
#define DEL "\x1b[3~"
#define HOME "\x1b[H"
#define END "\x1b[F"
#define LEFT "\x1b[D"
#define RIGHT "\x1b[C"
#define UP "\x1b[A"
// The 5 is the xterm modifier for Ctrl. This key and the next one move the cursor by words.
#define CLEFT "\x1b[1;5D"
#define CRIGHT "\x1b[1;5C"
#define F1 "\x1bOP"

using test::raisedBy;
using test::script;
using test::testTemp;

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::freshArenaAndSettings();
        keyboardReset();
        hotKeysReset();
        setTempAllocator(testTemp);
        windowsInit();
        windowsActivate();
        outputReset();
        services().windowDeleted = outputWindowDeleted;
        useOutputWindow();
        // A borrowed pointer to the output window, which useOutputWindow has just made current.
        // The helpers below take their screen coordinates from it, so it has to be set last, once
        // the window exists.
        w = currentWindow();
        setCursor(w, 0, 0);
    }

    // Client row `row` of the output window as text.
    std::string row(int r, int width = 20) const {
        std::string s;
        // Read straight from video memory, so a test sees what was really drawn and not what the
        // window or the edit buffer holds. Rows and columns count from the corner of the client
        // area.
        const Cell* cells = videoMemory();
        for (int c = 0; c < width; ++c)
            s +=
                static_cast<char>(cells[(w->client.top + r) * kScreenCols + w->client.left + c].ch);
        return s;
    }
    // Returned unsigned because the frame characters lie above 0x7F and would compare as negative
    // numbers where char is signed.
    unsigned char cell(int r, int c) const {
        return videoMemory()[(w->client.top + r) * kScreenCols + w->client.left + c].ch;
    }
    // The keys are scripted before the edit starts, because editLine reads until it meets a
    // terminating key. The size includes the terminator, so 4 leaves room for three characters.
    std::string edit(const char* keys, int size = 256, const char* initial = "") {
        script(keys);
        std::strcpy(buf, initial);
        return editLine(buf, static_cast<int>(std::strlen(initial)), size);
    }

    Window* w = nullptr;
    // Larger than the default edit size of 256, so a full line fits.
    char buf[300];
};

}  // namespace

TEST_F(ScreenTest, EditingKeys) {
    struct Case {
        const char* keys;
        bool insert;
        int size;
        const char* expect;
    };
    // In "one two three" the cursor starts at 13, Ctrl-Left takes it to 8 and then to 4, and X
    // overwrites the t. The last script is split after \x01 because b is a hexadecimal digit and
    // would otherwise be taken into the escape.
    const Case cases[] = {
        {"abc\n", false, 256, "abc"},
        {"abc" LEFT LEFT "X\n", false, 256, "aXc"},  // overwrite
        {"abc" HOME "X\n", true, 256, "Xabc"},       // insert
        {"ab" HOME "\b\n", false, 256, "ab"},        // BS at 0
        {"abc\b\bX\n", false, 256, "aX"},
        {"ab" DEL "\n", false, 256, "ab"},               // Del at the end
        {"abc" HOME RIGHT DEL "X\n", false, 256, "aX"},  // Del keeps the cursor
        {"abcde\n", false, 4, "abc"},                    // capacity 3
        {"abcde\n", true, 4, "abc"},
        {"abc" HOME "X\n", true, 4, "abc"},     // full: no insertion
        {"abc" LEFT "XYZ\n", false, 4, "abX"},  // overwrite stops at m
        {"one two three" CLEFT CLEFT "X\n", false, 256, "one Xwo three"},
        {"one two  " CLEFT "X\n", false, 256, "one Xwo  "},
        {"one" CLEFT CLEFT "X\n", false, 256, "Xne"},
        {"one  two three" HOME CRIGHT "X\n", false, 256, "one  Xwo three"},
        {"one" HOME CRIGHT CRIGHT "X\n", false, 256, "oneX"},
        {"ab" END HOME END "c\n", false, 256, "abc"},
        {"a" F1 "b\n", false, 256, "ab"},  // unbound extended key
        {"a\x01"
         "b\n",
         false, 256,
         "a\x01"
         "b"},  // control character kept
    };
    for (const Case& c : cases) {
        // The insert flag belongs to the window and outlasts an edit, so each case sets it
        // explicitly.
        setInsertMode(w, c.insert);
        // Enter moves the cursor to the next row, so without this the cases would wander down the
        // window.
        setCursor(w, 0, 0);
        EXPECT_EQ(edit(c.keys, c.size), c.expect) << c.keys;
        EXPECT_EQ(lastLineKey(), 10);
    }
}

TEST_F(ScreenTest, ScreenFollowsTheBuffer) {
    // setCursor takes the column first and then the row, so this is row 1, column 2.
    setCursor(w, 2, 1);
    script("abcdef" HOME DEL DEL "\n");
    editLine(buf, 0, 256);
    EXPECT_STREQ(buf, "cdef");
    // Two deletions leave "cdef" starting at column 2. The two cells where the old tail stood must
    // be blanked, not left showing "ef".
    EXPECT_EQ(row(1, 10), "  cdef    ");  // old tail erased
    EXPECT_EQ(w->cursorRow, 2);           // Enter: next line, column 0
    EXPECT_EQ(w->cursorColumn, 0);

    setCursor(w, 0, 3);
    // The TAB stays one character in the buffer but covers columns 1 to 7 on the screen, which
    // puts b at column 8. Replacing the a must not shift it.
    script("a\tb" HOME "c\n");  // TAB drawn as spaces to column 8
    editLine(buf, 0, 256);
    EXPECT_STREQ(buf, "c\tb");
    EXPECT_EQ(row(3, 10), "c       b ");
}

TEST_F(ScreenTest, InitialTextAndCursorAtItsEnd) {
    // The cursor starts behind the initial text, so the typed character is appended and does not
    // overwrite the h.
    EXPECT_EQ(edit("!\n", 256, "hello"), "hello!");
    EXPECT_EQ(row(0, 7), "hello! ");
    EXPECT_EQ(edit("\n", 4, "hello"), "hel");  // cut to the capacity
}

TEST_F(ScreenTest, TerminatorsEndTheEditAndStay) {
    // No Enter follows in these scripts, so the edit has to end on the special key itself. That
    // key is not stored in the text and can be asked for afterwards.
    EXPECT_EQ(edit("ab" UP), "ab");
    EXPECT_EQ(lastLineKey(), KeyUp);
    EXPECT_EQ(w->cursorRow, 0);  // only Enter/LF move on
    EXPECT_EQ(edit("x\x1b"), "x");
    EXPECT_EQ(lastLineKey(), KeyEsc);
    EXPECT_EQ(edit("y\x1b[5;5~"), "y");  // Ctrl-PgUp is above 255
    EXPECT_EQ(lastLineKey(), KeyCtrlPgUp);
}

TEST_F(ScreenTest, InsertFlagPersistsAndShowsInFrame) {
    setStatusInFrame(w, true);
    auto tag = [&] {
        std::string s;
        const Cell* cells = videoMemory();
        // The tag fills the six cells just before the right corner of the bottom frame row, which
        // is columns width - 7 to width - 2.
        int r = w->outer.top + w->outer.height - 1;
        for (int c = w->outer.width - 7; c < w->outer.width - 1; ++c)
            s += static_cast<char>(cells[r * kScreenCols + w->outer.left + c].ch);
        return s;
    };
    EXPECT_EQ(tag(), "[Over]");
    edit(INS "a\n");
    EXPECT_TRUE(windowInsertMode(w));
    EXPECT_EQ(tag(), "[Ins ]");
    // No Ins key is pressed here. If the flag had been lost, the a would overwrite the b and give
    // "ac".
    EXPECT_EQ(edit("bc" HOME "a\n"), "abc");  // next line starts inserting
}

TEST_F(ScreenTest, KeyDefinitionRunsDuringEdit) {
    // Static because the service is a plain function pointer, so the lambda cannot capture a local
    // variable.
    static int ran = 0;
    services().runKeyCommand = [](const char*) { ++ran; };
    setKeyDefinition(-1, "DIR");
    // The key between a and b is the one numbered -1. It runs its definition once, adds nothing to
    // the line and does not end the edit.
    EXPECT_EQ(edit("a\x1bOQ"
                   "b\n"),
              "ab");
    EXPECT_EQ(ran, 1);
    // This fixture has no TearDown, so the hook is removed here by hand.
    services().runKeyCommand = nullptr;
}

TEST_F(ScreenTest, AcceptReadsALineAfterItsPrompt) {
    // With false as its second argument the call raises 0x6003, and no keys have been scripted for
    // it.
    EXPECT_EQ(raisedBy([&] { acceptLine("x", false, buf); }), 0x6003);
    setCursor(w, 0, 0);
    script("Bob\n");
    EXPECT_EQ(acceptLine("Name? ", true, buf), 3);
    EXPECT_STREQ(buf, "Bob");
    // The prompt begins on a fresh line, which is why it appears on row 1 although the cursor
    // stood on row 0.
    EXPECT_EQ(row(1, 10), "Name? Bob ");

    setCursor(w, 4, 4);  // no prompt: at the cursor
    script("z\n");
    EXPECT_EQ(acceptLine(nullptr, true, buf), 1);
    EXPECT_EQ(row(4, 6), "    z ");

    script("q\x1b");
    // Esc raises 0x100B while the escape setting is on. With the setting off, the same key merely
    // ends the line and the q typed before it is kept.
    EXPECT_EQ(raisedBy([&] { acceptLine(nullptr, true, buf); }), 0x100B);
    settings().flags[SetEscape] = 0;
    script("q\x1b");
    EXPECT_EQ(acceptLine(nullptr, true, buf), 1);
}

TEST_F(ScreenTest, WaitEchoesPrintableKeysOnly) {
    script("y");
    // A null prompt brings up the standard text of 28 characters, and the echoed key lands right
    // behind it at column 28.
    EXPECT_EQ(waitForKey(nullptr, 0), 'y');
    EXPECT_EQ(row(1, 29), "Press any key to continue...y");
    script(UP);
    EXPECT_EQ(waitForKey("Go on", 2), 0);  // an arrow counts as CHR(0)
    EXPECT_EQ(row(2, 3), "Go ");
    script("\x01");
    // A control character is reported as 0, just like an arrow key.
    EXPECT_EQ(waitForKey(nullptr, 0), 0);
    script("\x1b");
    EXPECT_EQ(raisedBy([] { waitForKey(nullptr, 0); }), 0x100B);
}

TEST_F(ScreenTest, SayWritesAtThePositionWithPicture) {
    Term t{};
    setStringRef(t, "hi");
    // Here the row comes first and the column second, the reverse of setCursor.
    atSay(2, 3, t, nullptr);
    EXPECT_EQ(row(2, 6), "   hi ");
    atSay(3, 0, t, "@!");
    EXPECT_EQ(row(3, 3), "HI ");
    setNumberExact(t, 1234.5, 6, 1);
    // The template decides the layout: it adds the comma and a second decimal to a value that
    // carries only one.
    atSay(4, 0, t, "9,999.99");
    EXPECT_EQ(row(4, 9), "1,234.50 ");
    EXPECT_EQ(raisedBy([&] { atSay(-1, 0, t, nullptr); }), 0x6033);
    // The check has to look at the value before it becomes an integer, since -0.5 would be cut to
    // 0 and pass as a column.
    EXPECT_EQ(raisedBy([&] { atSay(0, -0.5, t, nullptr); }), 0x6033);
    // A NaN (damaged compiled code) is no position either; nothing is converted from it.
    EXPECT_EQ(raisedBy([&] { atSay(std::nan(""), 0, t, nullptr); }), 0x6033);
    EXPECT_EQ(raisedBy([&] { atBox({0, std::nan(""), false, false, 0, 0, false}); }), 0x6033);
}

TEST_F(ScreenTest, BoxFormsClearAndFrame) {
    Term x{};
    setStringRef(x, "xxxxxxxxxxxxxxxxxxxx");
    // Fills rows 0 to 5 with x, so that blanked cells and untouched cells can be told apart.
    for (int r = 0; r < 6; ++r) atSay(r, 0, x, nullptr);

    // The members are row, column, clear, to, end row, end column and double. Both corners are
    // included, so columns 2 to 5 are blanked in rows 1 to 3.
    atBox({1, 2, true, true, 3, 5, false});  // CLEAR TO: 3 x 4 blanked
    EXPECT_EQ(row(0, 8), "xxxxxxxx");
    EXPECT_EQ(row(1, 8), "xx    xx");
    EXPECT_EQ(row(3, 8), "xx    xx");
    EXPECT_EQ(row(4, 8), "xxxxxxxx");

    atBox({0, 10, false, true, 2, 14, true});  // TO ... DOUBLE: frame only
    // These are the code page 437 codes of the double corners, and the 0xDA further down is the
    // single one.
    EXPECT_EQ(cell(0, 10), 0xC9);
    EXPECT_EQ(cell(0, 14), 0xBB);
    EXPECT_EQ(cell(2, 10), 0xC8);
    EXPECT_EQ(cell(2, 14), 0xBC);
    EXPECT_EQ(cell(1, 12), 'x');  // interior untouched
    EXPECT_EQ(cell(0, 15), 'x');
    atBox({4, 10, false, true, 5, 11, false});
    EXPECT_EQ(cell(4, 10), 0xDA);

    // With neither clear nor to set, the end corner does not matter. Row 5 is blanked from column
    // 3 on, and the row above keeps its text.
    atBox({5, 3, false, false, 0, 0, false});  // @ r, c alone: rest of row
    EXPECT_EQ(row(5, 5), "xxx  ");
    EXPECT_EQ(row(4, 3), "xxx");

    // Rows below the first are blanked from column 15 too, not from column 0, and row 2 above
    // stays as it was.
    atBox({3, 15, true, false, 0, 0, false});  // CLEAR: to the bottom right
    EXPECT_EQ(row(3, 20).substr(14), "x     ");
    EXPECT_EQ(row(5, 20).substr(15), "     ");
    EXPECT_EQ(row(2, 20).substr(15, 1), "x");
}

TEST_F(ScreenTest, ScrollAndClear) {
    Term t{};
    setStringRef(t, "abc");
    atSay(2, 0, t, nullptr);
    // A positive count moves the text up, from row 2 to row 1. The count of -2 then moves it down
    // to row 3.
    atScroll(0, 0, 3, 5, 1);
    EXPECT_EQ(row(1, 4), "abc ");
    EXPECT_EQ(row(2, 4), "    ");
    atScroll(0, 0, 3, 5, -2);
    EXPECT_EQ(row(3, 4), "abc ");

    setCursor(w, 7, 2);
    clearCommand();
    EXPECT_EQ(row(3, 4), "    ");
    EXPECT_EQ(w->cursorColumn, 7);  // the cursor stays
    EXPECT_EQ(w->cursorRow, 2);
}

TEST_F(ScreenTest, KeyListings) {
    setCursor(w, 0, 0);
    listKeys(false);
    EXPECT_EQ(row(1, 26), "No keys currently defined.");
    setKeyDefinition(-1, "DIR");
    setKeyDefinition(28, "HELP");
    // Wipes the earlier listing so that it cannot satisfy the next checks. The cursor does not
    // move with it and has to be set back separately.
    clearCommand();
    setCursor(w, 0, 0);
    listKeys(true);
    EXPECT_EQ(row(1, 16), "Key -1 = \"DIR\"  ");
    EXPECT_EQ(row(2, 16), "Key 28 = \"HELP\" ");

    clearCommand();
    setCursor(w, 0, 0);
    listHotKeys(false);
    EXPECT_EQ(row(1, 30), "No hot keys currently defined.");
    setHotKey(hotKeyWord(HotAlt, 68), "COMMAND");
    // Several shift bits are listed by name one after the other, each with a blank in front. A key
    // that needs one particular Shift is listed under that side's name.
    setHotKey(hotKeyWord(HotCtrl | HotShift, 59), "X");
    setHotKey(hotKeyWord(HotLeftShift, 2), "Y");
    clearCommand();
    setCursor(w, 0, 0);
    listHotKeys(false);
    EXPECT_EQ(row(1, 20), " Alt 68 = \"COMMAND\" ");
    EXPECT_EQ(row(2, 20), " Ctrl Shift 59 = \"X\"");
    EXPECT_EQ(row(3, 20), " LeftShift 2 = \"Y\"  ");
}
