// Console output: the Command window, writeText / writeChar control
// characters, the escape parser, the transcript, printing values, the pager
// and the window commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/term.h"
#include "platform/platform.h"
#include "resident/keyboard.h"
#include "screen/output.h"
#include "screen/wincmds.h"
#include "screen/window.h"
#include "unit/support.h"

namespace qb {
namespace {

using test::attrAt;
using test::catchRaised;
using test::sameScreen;
using test::snapshot;

// A reference to the shared buffer, so each check sees the text collected so far without fetching
// it again.
std::string& g_transcript = test::transcript();

// Frame characters are folded on reading, so the expected rows can be written with plain "+", "-"
// and "|".
std::string rowText(int row, int col = 0, int n = kScreenCols) {
    return test::screenRow(test::foldDoubleFrame, row, col, n);
}

constexpr auto& keys = test::script;

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::captureFreshTranscript();
        test::freshArenaAndSettings();
        // A pushed-back key outlives the test that left it, as the 'q' in the interactive sizing
        // test would. It is dropped here so that the next key read comes from the script.
        pushBackKey(0);
        test::freshScreen();
    }
    // The sink is global, so output written after this test must no longer reach the transcript.
    void TearDown() override { setTranscriptSink(nullptr); }

    // The client row r of the output window from its first column.
    static std::string clientRow(int r, int n) {
        // Fetched on every call because tests close, recreate and switch the output window. One
        // must exist, as the pointer is used without a check.
        Window* w = outputWindow();
        return rowText(w->client.top + r, w->client.left, n);
    }
};

// --- the Command window -------------------------------------------------------------

TEST_F(OutputTest, CommandWindowHasItsGeometryFrameTitleAndTag) {
    Term values[2];
    setNumberExact(values[0], 12, 3, 0);
    printValuesCommand(true, values, 1);  // ? 12
    setStringRef(values[1], "x");
    printValuesCommand(false, values + 1, 1);  // ?? "x"

    std::vector<std::string> expected(kScreenRows, std::string(kScreenCols, ' '));
    // Eleven characters of title, 58 of frame and the corner make up the width of 70. The bottom
    // row adds up in the same way: 1 + 62 + 6 + 1.
    expected[5] = "+-[Command]" + std::string(58, '-') + "+";
    for (int r = 6; r <= 11; ++r) expected[r] = "|" + std::string(68, ' ') + "|";
    expected[7] = "| 12x" + std::string(64, ' ') + "|";
    expected[12] = "+" + std::string(62, '-') + "[Over]+";
    for (int r = 0; r < kScreenRows; ++r) {
        std::string want = expected[r];
        if (want.size() < kScreenCols) want += std::string(kScreenCols - want.size(), ' ');
        EXPECT_EQ(rowText(r), want) << "row " << r;
    }
    EXPECT_EQ(g_transcript, "\n 12x");
    Window* w = outputWindow();
    EXPECT_EQ(currentWindow(), w);
    EXPECT_EQ(w->width, 70);
    EXPECT_EQ(w->height, 8);
    const std::uint8_t* t = w->terminators;
    // The terminators are a bitmap with one bit per key code, eight to a byte. Key 13 is byte 1,
    // bit 5, and key 200 is byte 25, bit 0.
    for (int key : {10, 13, 27, 200, 208}) EXPECT_TRUE((t[key >> 3] >> (key & 7)) & 1) << key;
}

TEST_F(OutputTest, NewOutputWindowTakesColourAndStatusDefaults) {
    // Set before the window exists, because a new window takes its colours and its status tag from
    // the settings when it is created.
    settings().colourStandard = 0x1E;
    settings().colourBorder = 0x4F;
    settings().flags[SetStatus] = 0;
    useOutputWindow();
    EXPECT_EQ(attrAt(5, 0), 0x4F);
    EXPECT_EQ(attrAt(6, 1), 0x1E);
    EXPECT_EQ(rowText(12, 0, 70), "+" + std::string(68, '-') + "+");
}

TEST_F(OutputTest, ClosedOutputWindowIsCreatedAfreshByTheNextOutput) {
    useOutputWindow();
    // The arguments are row and then column, and a null name means the output window.
    setWindowPosition(nullptr, 10, 4);
    EXPECT_EQ(rowText(10, 4, 3), "+-[");
    closeWindowCommand(nullptr);
    EXPECT_EQ(outputWindow(), nullptr);
    EXPECT_EQ(currentWindow(), nullptr);
    // Even a "?" without values is output, so it has to bring the window back. It returns at row
    // 5, column 0, not where the old one had been moved to.
    printValuesCommand(true, nullptr, 0);
    Window* w = outputWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->outer.left, 0);
    EXPECT_EQ(w->outer.top, 5);
    EXPECT_EQ(w->width, 70);
    EXPECT_EQ(rowText(10, 4, 3), "   ");
}

TEST_F(OutputTest, FailedCreationLeavesNoHalfMadeWindow) {
    // Without the desktop window no other window can be created, which forces the failure inside
    // useOutputWindow.
    deleteWindow(desktopWindow());
    // Counted after the desktop is gone, so its own records do not blur the comparison. Equal
    // counts afterwards show that the failed creation released whatever it had allocated.
    const auto records = memUsage(TagWnData).count;
    const auto aux = memUsage(TagWnAux).count;
    EXPECT_EQ(catchRaised([] { useOutputWindow(); }).code, 0x5001);
    EXPECT_EQ(outputWindow(), nullptr);
    EXPECT_EQ(findWindow("Command"), nullptr);
    EXPECT_EQ(memUsage(TagWnData).count, records);
    EXPECT_EQ(memUsage(TagWnAux).count, aux);
}

// --- writeText and writeChar ----------------------------------------------------------------

TEST_F(OutputTest, WriteTextControlCharacters) {
    struct Case {
        const char* text;
        const char* row0;
        int column;
    } cases[] = {
        {"ab\rc", "cb ", 1},
        {"abc\bd", "abd", 3},
        {"\bx", "x  ", 1},    // BS never goes below column 0
        {"a\tb", "a\tb", 3},  // TAB is drawn as a character here
    };
    for (const Case& c : cases) {
        // Run by hand for each case, so that every text starts in a new window with an empty
        // transcript.
        SetUp();
        useOutputWindow();
        writeText(c.text);
        EXPECT_EQ(clientRow(0, 3), c.row0) << c.text;
        EXPECT_EQ(outputWindow()->cursorColumn, c.column) << c.text;
        // The transcript keeps the control characters as they were written, whatever they did on
        // the screen.
        EXPECT_EQ(g_transcript, c.text);
    }
}

TEST_F(OutputTest, LongTextIsClippedAndLineFeedOnTheLastRowScrolls) {
    useOutputWindow();
    Window* w = outputWindow();
    std::string longLine(100, 'z');
    writeText(longLine.c_str());
    // The client area is 68 cells wide, so most of the 100 characters fit and the rest are
    // dropped. Column 69 must still show the frame.
    EXPECT_EQ(rowText(6, 69, 1), "|");  // never over the frame, never wrapped
    EXPECT_EQ(clientRow(1, 1), " ");
    // The cursor keeps counting past the edge even though nothing is drawn there.
    EXPECT_EQ(w->cursorColumn, 100);
    // Five line feeds lead from row 0 to row 5, the last of the six client rows, without
    // scrolling.
    writeText("\n1\n2\n3\n4\n5");
    EXPECT_EQ(w->cursorRow, 5);
    writeText("\n");  // on the last client row
    EXPECT_EQ(w->cursorRow, 5);
    EXPECT_EQ(w->cursorColumn, 0);
    // The scroll moved everything up one row: the line of z is gone, and "1" came from row 1 to
    // row 0.
    EXPECT_EQ(clientRow(0, 1), "1");
    EXPECT_EQ(clientRow(4, 1), "5");
    EXPECT_EQ(clientRow(5, 1), " ");
}

TEST_F(OutputTest, WriteCharTabsToMultiplesOfEightAndBackspacesFreely) {
    useOutputWindow();
    Window* w = outputWindow();
    writeChar('a');
    // Unlike writeText, writeChar moves a TAB to the next multiple of 8: from column 1 to 8, and
    // from 8 on to 16.
    writeChar('\t');
    EXPECT_EQ(w->cursorColumn, 8);
    writeChar('\t');
    EXPECT_EQ(w->cursorColumn, 16);
    EXPECT_EQ(clientRow(0, 2), "a ");
    writeChar('\r');
    writeChar('\b');
    // There is no lower limit for a backspace here, so the column can go negative. The line feed
    // that follows sets it back to 0.
    EXPECT_EQ(w->cursorColumn, -1);
    writeChar('\n');
    EXPECT_EQ(w->cursorRow, 1);
    EXPECT_EQ(w->cursorColumn, 0);
    EXPECT_EQ(g_transcript, "a\t\t\r\b\n");
}

// --- the escape parser -----------------------------------------------------------------------

TEST_F(OutputTest, EscapeSequencesSetTheAttribute) {
    // The numbers must be mapped, as ANSI and PC colours are ordered differently: 31 is red, 4 on
    // the PC, and 44 is a blue background, 1 on the PC, which gives 0x14. Bold adds 0x08 and blink
    // 0x80, so 1;5 on 0x07 gives 0x8F.
    struct Case {
        std::uint8_t standard;
        std::vector<const char*> parts;  // consecutive writeText calls
        std::uint8_t attr;               // of the X that follows
    } cases[] = {
        {0x07, {"\x1b[1;5mX"}, 0x8F},
        {0x07, {"\x1b[31;44mX"}, 0x14},
        {0x07, {"\x1b[1;31mX"}, 0x0C},
        {0x07, {"\x1b[1m\x1b[0mX"}, 0x07},
        {0x0F, {"\x1b[1mX"}, 0x07},  // bold on a bright scheme is normal
        {0x07, {"\x1b[7mX"}, 0x70},
        {0x07, {"\x1b[4mX"}, 0x01},
        {0x07, {"\x1b[8mX"}, 0x00},
        {0x07, {"\x1b[99mX"}, 0x07},
        {0x07, {"\x1b[1;Q", "X"}, 0x07},         // another character abandons it
        {0x07, {"\x1b[3", "1;4", "4mX"}, 0x14},  // split across calls
        {0x07, {"\x1b", "[5mX"}, 0x87},
    };
    for (const Case& c : cases) {
        SetUp();
        useOutputWindow();
        // Set after the window has been created, so it replaces the default the window was given.
        setAttribute(outputWindow(), AttrStandard, c.standard);
        // The parser has to remember where it was between calls, since some cases cut a sequence
        // in the middle of its numbers.
        for (const char* p : c.parts) writeText(p);
        EXPECT_EQ(clientRow(0, 1), "X") << c.parts[0];
        EXPECT_EQ(attrAt(6, 1), c.attr) << c.parts[0];
        // Escape sequences never reach the transcript, and neither does the Q that breaks one off.
        EXPECT_EQ(g_transcript, "X") << c.parts[0];
    }
}

TEST_F(OutputTest, EscapeSequenceThroughWriteChar) {
    useOutputWindow();
    // One character per call is the finest split possible, and the parser must still put the
    // sequence together.
    for (char ch : std::string("\x1b[32mG")) writeChar(ch);
    EXPECT_EQ(clientRow(0, 1), "G");
    EXPECT_EQ(attrAt(6, 1), 0x02);
    EXPECT_EQ(g_transcript, "G");
}

// --- printing ------------------------------------------------------------------------------------

TEST_F(OutputTest, PrintTextIsCutAt255Characters) {
    useOutputWindow();
    // The format would produce 301 characters. The result is the number actually written, so the
    // "|" at the end is lost.
    EXPECT_EQ(printText("%300s|", "x"), 255);
    EXPECT_EQ(g_transcript.size(), 255u);
    g_transcript.clear();
    EXPECT_EQ(printText("%d-%s", 7, "ok"), 4);
    EXPECT_EQ(g_transcript, "7-ok");
}

TEST_F(OutputTest, HighlightTextLeavesOnlyTheTextInTheTranscript) {
    useOutputWindow();
    highlightText("\nError: %s", "bad");
    EXPECT_EQ(g_transcript, "\nError: bad");
    // The leading line feed puts the text on the second client row, which is screen row 7. Only
    // the text is bright, and the normal attribute is back afterwards.
    EXPECT_EQ(attrAt(7, 1), 0x0F);
    EXPECT_EQ(outputWindow()->currentAttr, 0x07);
}

TEST_F(OutputTest, QuestionMarkSeparatesValuesByTab) {
    Term values[2];
    setStringRef(values[0], "a");
    setNumberExact(values[1], 2, 1, 0);
    printValuesCommand(true, values, 2);
    // The separator stays a real TAB in the transcript, while on the screen it fills columns 1 to
    // 7 and puts the 2 at column 8.
    EXPECT_EQ(g_transcript, "\na\t2");
    EXPECT_EQ(clientRow(1, 9), "a       2");
}

TEST_F(OutputTest, PaddedValuesFollowTheHeadingSetting) {
    useOutputWindow();
    Term v;
    setNumberExact(v, 5, 1, 0);
    // With headings on, the value is padded on the left to the six characters of "AMOUNT". With
    // headings off it is printed as it is, so the second 5 follows directly.
    printValuePadded(v, "AMOUNT");
    settings().flags[SetHeading] = 0;
    printValuePadded(v, "AMOUNT");
    EXPECT_EQ(g_transcript, "     55");
}

// --- the pager ------------------------------------------------------------------------------------

TEST_F(OutputTest, PauseWaitsWhenTheWindowIsFull) {
    useOutputWindow();  // outer height 8: five lines, then wait
    // One key for each wait: x answers the first prompt, and Esc is left for the second.
    keys("x\x1b");
    int counter = 0;
    for (int i = 0; i < 5; ++i) pause(counter);
    EXPECT_EQ(g_transcript, "");
    pause(counter);
    EXPECT_EQ(g_transcript, "\nPress any key to continue ...");
    // The counter restarts at 1, not 0, so only four more calls pass before the next wait.
    EXPECT_EQ(counter, 1);
    for (int i = 0; i < 4; ++i) pause(counter);
    EXPECT_EQ(catchRaised([&] { pause(counter); }).code, 0x100B);

    settings().flags[SetEscape] = 0;
    keys("\x1b");
    counter = 5;
    // A code of -1 means that nothing was raised. With the escape setting off, Esc is a key like
    // any other and the count simply starts again.
    EXPECT_EQ(catchRaised([&] { pause(counter); }).code, -1);
    EXPECT_EQ(counter, 1);
}

// --- window commands --------------------------------------------------------------------------------

TEST_F(OutputTest, SetColorChecksEveryPartBeforeChangingAny) {
    useOutputWindow();
    // The first part is valid and the second is not. The checks below show that the valid part was
    // not applied either.
    EXPECT_EQ(catchRaised([] { setColorCommand("W+/B", "N", nullptr); }).code, 0x6026);
    EXPECT_EQ(settings().colourStandard, 0x07);
    EXPECT_EQ(outputWindow()->attrs[AttrStandard], 0x07);
    // W+ is 7 plus 8 for bright, and B as background is 1, which gives 0x1F. R on G gives 0x24.
    // The null part leaves the enhanced colour alone.
    setColorCommand("W+/B", nullptr, "R/G");
    EXPECT_EQ(settings().colourStandard, 0x1F);
    EXPECT_EQ(settings().colourEnhanced, 0x70);
    EXPECT_EQ(settings().colourBorder, 0x24);
    // The open window is recoloured at once, not only windows created later.
    EXPECT_EQ(outputWindow()->currentAttr, 0x1F);
    EXPECT_EQ(attrAt(5, 0), 0x24);
}

TEST_F(OutputTest, SetWindowSizeAndPositionCheckFirst) {
    // The arguments are height and then width. No window exists yet, so the call has to create one
    // first.
    setWindowSize(nullptr, 10, 40);
    Window* w = outputWindow();
    EXPECT_EQ(w->width, 40);
    EXPECT_EQ(w->height, 10);
    EXPECT_EQ(catchRaised([] { setWindowSize(nullptr, 1, 40); }).code, 0x5009);
    EXPECT_EQ(catchRaised([] { setWindowPosition(nullptr, -1, 0); }).code, 0x6033);
    // Both refused calls must leave the window as it was, still on the screen and with its old
    // size.
    EXPECT_TRUE(windowShown(w));
    EXPECT_EQ(w->height, 10);
    setWindowPosition("Other", 2, 50);  // a new output window named Other
    EXPECT_STREQ(outputName(), "Other");
    Window* other = outputWindow();
    EXPECT_NE(other, w);
    EXPECT_EQ(other->outer.left, 50);
    EXPECT_EQ(other->outer.top, 2);
    EXPECT_EQ(other->width, 70);  // keeps its size off the screen edge
}

TEST_F(OutputTest, SetWindowToAndNextSwitchTheOutputWindow) {
    useOutputWindow();
    Window* command = outputWindow();
    // Only the name changes here. Until something is output, outputWindow still returns the old
    // window.
    setWindowTo("Second");  // does not exist yet: the next output makes it
    EXPECT_EQ(outputWindow(), command);
    useOutputWindow();
    Window* second = outputWindow();
    EXPECT_NE(second, command);
    // Window names are compared without regard to case.
    EXPECT_EQ(findWindow("second"), second);
    // Taking the lowest window and raising it cycles through the stack: Command comes up, which
    // leaves Second lowest, so the next call returns to it.
    setWindowNext();  // the bottom-most raised window
    EXPECT_EQ(outputWindow(), command);
    EXPECT_STREQ(outputName(), "Command");
    EXPECT_EQ(raisedListHead(), command);
    setWindowNext();
    EXPECT_EQ(outputWindow(), second);
    setWindowTo("command");
    EXPECT_EQ(outputWindow(), command);
    EXPECT_EQ(currentWindow(), command);
}

TEST_F(OutputTest, SetMessageAndStatusChangeTheBottomLine) {
    setMessageCommand("Hello");
    // The message stands directly before the status tag. Once the tag is switched off, it moves
    // right until it meets the corner.
    EXPECT_EQ(rowText(12, 57, 13), "-Hello[Over]+");
    setStatusCommand(false);
    EXPECT_FALSE(setOn(SetStatus));
    EXPECT_EQ(rowText(12, 57, 13), "-------Hello+");
    setMessageCommand(nullptr);
    EXPECT_EQ(rowText(12, 57, 13), "------------+");
}

TEST_F(OutputTest, InteractiveSizingAndMovingFollowTheArrowKeys) {
    useOutputWindow();
    writeText("keep");
    // Sizing starts from 70 by 8. Two Rights widen it to 72, one Down makes it 9 high, and Enter
    // accepts the result.
    keys("\x1b[C\x1b[C\x1b[B\r");  // Right, Right, Down, Enter
    setWindowSizeInteractive();
    Window* w = outputWindow();
    EXPECT_EQ(w->width, 72);
    EXPECT_EQ(w->height, 9);
    EXPECT_EQ(clientRow(0, 4), "keep");
    for (int r = 0; r < kScreenRows; ++r) EXPECT_EQ(rowText(r).find('%'), std::string::npos);

    // Esc must undo the steps already taken, so the window is compared both by its position and by
    // the whole screen against the snapshot.
    keys("\x1b[A\x1b[A\x1b[D\x1b");  // Up, Up, Left, then Esc: nothing changes
    const auto sized = snapshot();
    setWindowPositionInteractive();
    EXPECT_EQ(w->row, 5);
    EXPECT_EQ(w->column, 0);
    EXPECT_TRUE(sameScreen(sized));

    // Another key ends the move and keeps the new row. It is pushed back so that whoever reads
    // next receives it and it is not lost.
    keys("\x1b[Bq");  // Down, then another key ends and is pushed back
    setWindowPositionInteractive();
    EXPECT_EQ(w->row, 6);
    EXPECT_EQ(pushedBackKey(), 'q');
}

TEST_F(OutputTest, InteractiveMovingStaysOnTheScreen) {
    useOutputWindow();
    // Left has no room at column 0, and there are more Downs than free rows below. The window is 8
    // high, so it must stop with its bottom frame on the last screen row.
    keys("\x1b[D\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\r");
    setWindowPositionInteractive();
    Window* w = outputWindow();
    EXPECT_EQ(w->column, 0);
    EXPECT_EQ(w->row, kScreenRows - 8);
}

}  // namespace
}  // namespace qb
