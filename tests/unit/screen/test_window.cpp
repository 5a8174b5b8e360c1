// Window manager: overlap and restore, frames and titles, clipping,
// scrolling, geometry changes, the stack, deletion, errors, colour texts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "platform/platform.h"
#include "screen/colour.h"
#include "screen/output.h"
#include "screen/window.h"
#include "unit/support.h"

namespace qb {
namespace {

using test::attrAt;
using test::catchRaised;
using test::sameScreen;
using test::snapshot;

// Screen text with the frame characters folded to + - | and % (shade).
std::string rowText(int row, int col = 0, int n = kScreenCols) {
    // Reads straight through the flat cell array, so col + n must not pass the last column, or the
    // text runs on into the next row.
    return test::screenRow(test::foldAnyFrame, row, col, n);
}

// Differs cell by cell in character and attribute, so a misplaced restore shows.
void fillPattern() {
    Cell* v = videoMemory();
    // The letter repeats every 26 cells and the attribute every 251, so a pair recurs only after
    // 26 * 251 = 6526 cells. Cell 30, for example, gets 'e' and attribute 210.
    for (int i = 0; i < kScreenRows * kScreenCols; ++i)
        v[i] = {static_cast<std::uint8_t>('a' + i % 26), static_cast<std::uint8_t>(i * 7 % 251)};
}

// Takes column before row, whereas rowText and attrAt take the row first. The window is created
// closed so that its size, place and parent are settled before openWindow first shows it.
Window* makeWindow(int col, int row, int width, int height, unsigned options = FrameSingle) {
    Window* w = createWindow(options | WinOptClosed);
    resizeWindow(w, width, height);
    moveWindow(w, col, row);
    attachWindow(desktopWindow(), w);
    openWindow(w);
    return w;
}

// writeText acts on the current window, so the selection has to come first. It also outlives the
// call: later writeText, scrollArea and drawBox calls in a test rely on it. A second call
// continues at the window's own cursor.
void writeIn(Window* w, const char* text) {
    selectWindow(w);
    writeText(text);
}

void discardTranscript(const char*, std::size_t) {}

// The arena is replaced before the screen is reset, because windowsInit must build its records in
// the new arena. Window pointers from before this call are dead afterwards, so a test that loops
// over cases has to make its windows again each time.
void freshManager() {
    setTranscriptSink(discardTranscript);
    test::freshArenaAndSettings();
    test::freshScreen();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { freshManager(); }
};

// --- overlap, raise, restore ---------------------------------------------------------

TEST_F(WindowTest, OverlappingWindowsRestoreTheScreenCellForCellInAnyCloseOrder) {
    // w[0] is on top when closing starts, so orders beginning with 0 take the top window first and
    // the others remove one that is still covered.
    const int orders[][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {0, 2, 1}, {2, 0, 1}};
    for (const auto& order : orders) {
        freshManager();
        fillPattern();
        const auto before = snapshot();
        Window* w[3];
        w[0] = makeWindow(5, 3, 30, 10, FrameSingle);
        writeIn(w[0], "alpha");
        w[1] = makeWindow(20, 8, 30, 10, FrameDouble);
        writeIn(w[1], "beta");
        w[2] = makeWindow(0, 0, 12, 5, unsigned{FrameNone});  // no frame, still saves
        writeIn(w[2], "gamma");

        // Writing into the covered window brings it up with its text intact.
        writeIn(w[0], " more");
        // The window's corner is at column 5, row 3 and its frame takes one cell, so the text
        // starts at column 6, row 4. The second write follows directly on the first.
        EXPECT_EQ(rowText(4, 6, 10), "alpha more");
        // The bottom frame of w[0] is on row 3 + 10 - 1 = 12 and ends in column 34. From w[1]'s
        // left edge at column 20 that leaves 14 line characters and the corner.
        EXPECT_EQ(rowText(12, 20, 15), std::string(14, '-') + "+");  // a's frame over b
        EXPECT_EQ(raisedListHead(), w[0]);

        for (int i : order) closeWindow(w[i]);
        EXPECT_TRUE(sameScreen(before)) << order[0] << order[1] << order[2];
        EXPECT_EQ(raisedListHead(), nullptr);
    }
}

TEST_F(WindowTest, HiddenWindowKeepsItsImageAndReappearsWithIt) {
    fillPattern();
    const auto before = snapshot();
    Window* a = makeWindow(10, 5, 20, 6);
    writeIn(a, "kept text");
    Window* b = makeWindow(15, 7, 20, 6);
    writeIn(b, "over it");
    // Closing a covered window must leave the cells of the window above it alone, and a's own
    // image has to be kept with the part that b was hiding.
    closeWindow(a);  // a is under b: uncovered, then hidden
    EXPECT_EQ(rowText(8, 16, 7), "over it");
    openWindow(a);
    EXPECT_EQ(rowText(6, 11, 9), "kept text");
    EXPECT_EQ(raisedListHead(), a);
    closeWindow(a);
    closeWindow(b);
    EXPECT_TRUE(sameScreen(before));
}

TEST_F(WindowTest, WindowWithoutFrameIsNotClearedWhenShown) {
    fillPattern();
    const auto before = snapshot();
    // Opening a frameless window changes no cell, so the pattern shows through until something is
    // written. Without a frame, the client area starts at the window's own corner.
    Window* w = makeWindow(3, 3, 10, 4, unsigned{FrameNone});
    EXPECT_TRUE(sameScreen(before));
    writeIn(w, "x");
    EXPECT_EQ(rowText(3, 3, 1), "x");
    closeWindow(w);
    EXPECT_TRUE(sameScreen(before));
}

TEST_F(WindowTest, ResizeKeepsCellsOnScreenAndMoveCarriesThem) {
    fillPattern();
    const auto before = snapshot();
    Window* w = makeWindow(5, 5, 20, 6);
    writeIn(w, "abc\ndef");
    // The old right frame was in column 5 + 20 - 1 = 24 and must become blank interior. The new
    // bottom frame is on row 5 + 8 - 1 = 12.
    resizeWindow(w, 30, 8);  // grows: text stays, no stray frame inside
    EXPECT_EQ(rowText(6, 6, 3), "abc");
    EXPECT_EQ(rowText(7, 6, 3), "def");
    EXPECT_EQ(rowText(6, 24, 1), " ");  // old right frame column is now inside
    EXPECT_EQ(rowText(12, 5, 30), "+" + std::string(28, '-') + "+");
    // A 4 by 3 window has a client area of two columns and one row, so only "ab" is left of the
    // text and the right frame moves to column 8.
    resizeWindow(w, 4, 3);  // shrinks: clipped to the new client area
    EXPECT_EQ(rowText(6, 6, 2), "ab");
    EXPECT_EQ(rowText(6, 8, 1), "|");
    // Growing again does not bring back what the shrink cut off: the third cell is blank, where
    // "c" stood before.
    resizeWindow(w, 20, 6);
    moveWindow(w, 6, 6);  // contents travel with the window
    EXPECT_EQ(rowText(7, 7, 3), "ab ");
    closeWindow(w);
    EXPECT_TRUE(sameScreen(before));
}

TEST_F(WindowTest, WindowPartlyOffTheScreenClipsAndRestores) {
    fillPattern();
    const auto before = snapshot();
    // The window would reach column 89 and row 27. Its client area starts in column 71, so nine
    // characters fit before the screen edge and the rest is dropped without wrapping.
    Window* w = makeWindow(70, 20, 20, 8);
    writeIn(w, "0123456789abcdefgh\nnext");
    EXPECT_EQ(rowText(21, 71, 9), "012345678");
    closeWindow(w);
    EXPECT_TRUE(sameScreen(before));
}

// --- frames --------------------------------------------------------------------------

TEST_F(WindowTest, FrameLinesCarryTitleTagAndFrameText) {
    // The title gets at most width - 6 characters, so width 12 shows six and width 6 shows no
    // brackets at all. A title starting with '@' is not drawn. The six-character tag needs a width
    // of at least 8. Frame text is set against the right end, before the tag if there is one, and
    // loses its beginning when too long: of eleven letters the last eight remain.
    struct Case {
        int width;
        const char* title;
        bool status, insert;
        const char* text;
        const char* top;
        const char* bottom;
    } cases[] = {
        {20, "Command", true, false, nullptr, "+-[Command]--------+", "+------------[Over]+"},
        {20, "@internal", false, false, nullptr, "+------------------+", "+------------------+"},
        {12, "LongTitleHere", false, false, nullptr, "+-[LongTi]-+", "+----------+"},
        {6, "abc", false, false, nullptr, "+----+", "+----+"},
        {7, nullptr, true, false, nullptr, "+-----+", "+-----+"},  // u = 5: no tag
        {8, nullptr, true, true, nullptr, "+------+", "+[Ins ]+"},
        {20, nullptr, true, false, "hello", "+------------------+", "+-------hello[Over]+"},
        {10, nullptr, false, false, "abcdefghijk", "+--------+", "+defghijk+"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty manager, so no window, title or frame of the case before
        // can show in the two rows compared.
        freshManager();
        Window* w = makeWindow(0, 0, c.width, 4);
        if (c.title) setTitle(w, c.title);
        setStatusInFrame(w, c.status);
        setInsertMode(w, c.insert);
        setFrameText(w, c.text);
        EXPECT_EQ(rowText(0, 0, c.width), c.top) << c.width;
        EXPECT_EQ(rowText(3, 0, c.width), c.bottom) << c.width;
    }
}

TEST_F(WindowTest, HighlightInvertsBorderIntensityUntilHidden) {
    Window* w = makeWindow(0, 0, 10, 4);
    setAttribute(w, AttrBorder, 0x1E);
    EXPECT_EQ(attrAt(0, 0), 0x1E);
    // Highlighting flips the intensity bit 0x08 of the border attribute: 0x1E becomes 0x16. Hiding
    // the window ends the highlight, so it reopens with 0x1E.
    setHighlight(w, true);
    EXPECT_EQ(attrAt(0, 0), 0x16);
    EXPECT_EQ(attrAt(1, 1), 0x07);  // interior keeps the standard attribute
    closeWindow(w);
    openWindow(w);
    EXPECT_EQ(attrAt(0, 0), 0x1E);
}

TEST_F(WindowTest, BoxRoutineShapesAndLimits) {
    Window* w = makeWindow(0, 0, 30, 10, unsigned{FrameNone});
    selectWindow(w);
    // The arguments are row, column, height, width and style, relative to the current window. The
    // frameless window at 0, 0 makes them equal to screen positions.
    drawBox(0, 0, 3, 5, FrameDouble);
    EXPECT_EQ(rowText(0, 0, 5), "+---+");
    EXPECT_EQ(rowText(1, 0, 5), "|   |");
    drawBox(4, 0, 3, 1, FrameSingle);  // one column: side characters only
    EXPECT_EQ(rowText(4, 0, 1) + rowText(5, 0, 1) + rowText(6, 0, 1), "|||");
    drawBox(8, 2, 1, 4, FrameSingle);  // one row: no corners
    EXPECT_EQ(rowText(8, 2, 4), "----");
    // setCursor takes the column first, unlike drawBox. The text lands in columns 11 and 12 of row
    // 1, exactly the inside of the box drawn next, which kBoxFrameOnly must leave alone.
    setCursor(w, 11, 1);
    writeText("xy");
    drawBox(0, 10, 3, 4, FrameShaded | kBoxFrameOnly);  // the inside stays
    EXPECT_EQ(rowText(1, 10, 4), "%xy%");
    // Heights from 1 to 25 and widths from 1 to 80 are accepted; the four pairs lie one step
    // outside each limit.
    for (auto [h, wd] : {std::pair{0, 5}, {26, 5}, {3, 0}, {3, 81}})
        EXPECT_EQ(catchRaised([&] { drawBox(0, 0, h, wd, 1); }).code, 0x5009) << h << "x" << wd;
}

// --- names -----------------------------------------------------------------------------

TEST_F(WindowTest, TitlesAreKeyedWithoutLetterCaseAndCutTo79) {
    Window* a = makeWindow(0, 0, 20, 4);
    Window* b = makeWindow(0, 5, 20, 4);
    setTitle(a, "Sales");
    EXPECT_EQ(findWindow("SALES"), a);
    // The refused name must leave b as it was, still untitled, and a must keep its entry.
    EXPECT_EQ(catchRaised([&] { setTitle(b, "sAlEs"); }).code, 0x5006);
    EXPECT_EQ(windowTitle(b), std::string(""));
    setTitle(a, "Other");  // renaming frees the old name
    EXPECT_EQ(findWindow("sales"), nullptr);
    setTitle(b, "sales");
    EXPECT_EQ(findWindow("Sales"), b);
    // The two 80-character names differ only in letter case and in their last character. Since the
    // key is cut to 79 characters, that last difference is lost and the second name counts as a
    // duplicate.
    std::string longA(79, 'x'), longB(79, 'X');
    setTitle(a, (longA + "1").c_str());
    EXPECT_EQ(catchRaised([&] { setTitle(b, (longB + "2").c_str()); }).code, 0x5006);
    deleteWindow(a);
    EXPECT_EQ(findWindow(longA.c_str()), nullptr);
}

// --- clipping, cursor, scrolling ---------------------------------------------------------

TEST_F(WindowTest, TextIsClippedAtTheEdgeAndTheCursorHidesPastIt) {
    Window* w = makeWindow(0, 0, 10, 4);
    // Eight characters fill the client area and leave the cursor in column 8, outside it. The
    // hidden cursor is a shape whose start line, 15, lies below its end line, 0.
    writeIn(w, "01234567");  // the cursor is now just past the edge
    int start, end;
    screenGetCursorShape(start, end);
    EXPECT_EQ(start, 15);
    // Characters past the edge are not drawn but still advance the cursor, from 8 to 12. The
    // carriage return then brings it back inside and restores the window's own shape.
    writeText("89AB");
    EXPECT_EQ(rowText(1, 0, 11), "|01234567| ");
    EXPECT_EQ(w->cursorColumn, 12);
    screenGetCursorShape(start, end);
    EXPECT_EQ(start, 15);
    EXPECT_EQ(end, 0);
    writeText("\r");
    screenGetCursorShape(start, end);
    EXPECT_EQ(start, w->cursorStart);
    int row, col;
    screenGetCursor(row, col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
}

TEST_F(WindowTest, LineFeedOnTheLastRowScrollsByOne) {
    Window* w = makeWindow(0, 0, 10, 5);  // three client rows
    // The third line feed comes on the last client row, so "1" scrolls out and a blank row comes
    // in. A line feed also returns to column 0.
    writeIn(w, "1\n2\n3\n");
    EXPECT_EQ(rowText(1, 1, 1) + rowText(2, 1, 1) + rowText(3, 1, 1), "23 ");
    EXPECT_EQ(w->cursorRow, 2);
    EXPECT_EQ(w->cursorColumn, 0);
    EXPECT_EQ(rowText(4, 0, 10), "+--------+");  // the frame is not scrolled
}

TEST_F(WindowTest, ScrollAreaStaysInsideTheClientArea) {
    Window* w = makeWindow(0, 0, 10, 6);
    writeIn(w, "aaaa\nbbbb\ncccc");
    // The width of 50 is cut to the seven client columns right of column 0. Column 0 stays put
    // while the rest moves down a row, so "b" is joined by "aaa" from the row above, and "c" by
    // "bbb".
    scrollArea(0, 1, 3, 50, -1);  // down by one, columns 1.. of the client
    EXPECT_EQ(rowText(1, 1, 8), "a       ");
    EXPECT_EQ(rowText(2, 1, 8), "baaa    ");
    EXPECT_EQ(rowText(3, 1, 8), "cbbb    ");
    EXPECT_EQ(rowText(1, 9, 1), "|");
}

TEST_F(WindowTest, ClearToEndOfLineStopsAtTheClientEdge) {
    Window* w = makeWindow(0, 0, 10, 4);
    writeIn(w, "abcdefgh");
    setCursor(w, 3, 0);
    clearToEndOfLine(w);
    EXPECT_EQ(rowText(1, 0, 10), "|abc     |");
}

// --- geometry checks, stack, deletion, errors -----------------------------------------------

TEST_F(WindowTest, ResizeRefusesSizesOutsideTheLimits) {
    Window* w = makeWindow(0, 0, 10, 4);
    // The smallest window is 2 by 2, nothing but corners, and the largest 80 by 25. A refused size
    // must leave the old one in force.
    for (auto [wd, h] : {std::pair{1, 5}, {5, 1}, {81, 5}, {5, 26}})
        EXPECT_EQ(catchRaised([&] { resizeWindow(w, wd, h); }).code, 0x5009) << wd << "x" << h;
    EXPECT_EQ(w->width, 10);
    resizeWindow(w, 2, 2);
    EXPECT_EQ(rowText(0, 0, 2), "++");
}

TEST_F(WindowTest, WindowStackHoldsTwentyEntries) {
    Window* a = makeWindow(0, 0, 10, 4);
    Window* b = makeWindow(0, 5, 10, 4);
    selectWindow(a);
    // Each step saves the current window and selects the other, so the entries alternate a, b, a,
    // b. Popping them all ends on the first one saved, a, and the WinCurrent flag has to follow.
    for (int i = 0; i < kWindowStackDepth; ++i) pushAndSelect(i % 2 ? a : b);
    EXPECT_EQ(catchRaised([] { pushWindow(); }).code, 0x5004);
    for (int i = 0; i < kWindowStackDepth; ++i) popWindow();
    EXPECT_EQ(currentWindow(), a);
    EXPECT_TRUE(a->flags & WinCurrent);
    EXPECT_FALSE(b->flags & WinCurrent);
    EXPECT_EQ(catchRaised([] { popWindow(); }).code, 0x5005);
}

TEST_F(WindowTest, DeleteChecksProtectionAcrossTheSubtreeAndFreesEverything) {
    fillPattern();
    const auto before = snapshot();
    // Usage is compared with counts taken beforehand rather than with zero, since windowsInit has
    // already run and its own records may be included.
    const auto records = memUsage(TagWnData).count;
    const auto backs = memUsage(TagWnBack).count;
    const auto aux = memUsage(TagWnAux).count;
    Window* p = makeWindow(5, 5, 30, 10);
    Window* child = createWindow(FrameSingle);
    resizeWindow(child, 10, 4);
    attachWindow(p, child);
    setTitle(p, "parent");
    setFrameText(p, "msg");
    const std::uint8_t keys[] = {27, 0};
    setTerminators(p, keys);
    setProtected(child, true);
    // One protected child is enough to refuse the deletion of its parent. The check covers the
    // whole subtree before anything is removed, so both windows are still shown afterwards.
    EXPECT_EQ(catchRaised([&] { deleteWindow(p); }).code, 0x5007);
    EXPECT_TRUE(windowShown(p) && windowShown(child));
    setProtected(child, false);
    // The child is now both current and on the stack when its parent is deleted. Both references
    // must be cleared, or popWindow would select a freed window.
    selectWindow(child);
    pushWindow();
    deleteWindow(p);
    EXPECT_EQ(currentWindow(), nullptr);
    popWindow();  // the stacked reference was cleared
    EXPECT_EQ(currentWindow(), nullptr);
    EXPECT_TRUE(sameScreen(before));
    EXPECT_EQ(findWindow("parent"), nullptr);
    EXPECT_EQ(memUsage(TagWnData).count, records);
    EXPECT_EQ(memUsage(TagWnBack).count, backs);
    EXPECT_EQ(memUsage(TagWnAux).count, aux);
}

TEST_F(WindowTest, OperationsOnMissingOrHiddenWindowsRaise) {
    Window* hidden = createWindow(FrameSingle | WinOptClosed);
    // The callables run in table order and share state: one row makes the hidden window current,
    // and the later attribute row selects the screen window first so that only the bad index can
    // raise.
    struct Case {
        const char* what;
        std::function<void()> run;
        int code;
    } cases[] = {
        {"use none", [] { useWindow(nullptr, false); }, 0x5001},
        {"size of none",
         [] {
             int a, b;
             windowSize(nullptr, a, b);
         },
         0x5001},
        {"draw hidden", [&] { useWindow(hidden, true); }, 0x5002},
        {"highlight hidden", [&] { setHighlight(hidden, true); }, 0x5002},
        {"write hidden",
         [&] {
             selectWindow(hidden);
             writeText("x");
         },
         0x5002},
        {"attribute 3", [&] { setAttribute(hidden, 3, 0); }, 0x5008},
        {"use attribute -1",
         [] {
             selectWindow(screenWindow());
             useAttribute(-1);
         },
         0x5008},
        {"parent of root", [] { windowParent(screenWindow()); }, 0x5000},
    };
    for (const Case& c : cases) EXPECT_EQ(catchRaised(c.run).code, c.code) << c.what;
}

TEST_F(WindowTest, AttributesAndTerminators) {
    Window* w = makeWindow(0, 0, 10, 4);
    selectWindow(w);
    EXPECT_TRUE(isTerminator(10) && isTerminator(13) && !isTerminator(27));
    const std::uint8_t keys[] = {27, 200, 0};
    // The zero-ended list replaces the default line feed and carriage return instead of adding to
    // them. Code 300 counts as a terminator although no byte in the list can hold it.
    setTerminators(w, keys);
    EXPECT_TRUE(isTerminator(27) && isTerminator(200) && !isTerminator(13));
    EXPECT_TRUE(isTerminator(300));
    setAttribute(w, AttrStandard, 0x1F);
    EXPECT_EQ(w->currentAttr, 0x1F);  // index 0 is the one in use
    // Changing an attribute that is not in use only stores it; currentAttr follows when
    // useAttribute picks that index.
    setAttribute(w, AttrEnhanced, 0x4E);
    EXPECT_EQ(w->currentAttr, 0x1F);
    useAttribute(AttrEnhanced);
    EXPECT_EQ(w->currentAttr, 0x4E);
    EXPECT_EQ(attribute(AttrStandard), 0x1F);
}

TEST_F(WindowTest, DeactivateHidesEveryWindowAndActivateBringsThemBack) {
    fillPattern();
    const auto before = snapshot();
    Window* w = makeWindow(5, 5, 20, 5);
    writeIn(w, "survives");
    // Deactivating also makes the screen window current, and the hidden window has to keep its
    // contents for windowsActivate to show.
    windowsDeactivate();
    EXPECT_TRUE(sameScreen(before));
    EXPECT_EQ(currentWindow(), screenWindow());
    windowsActivate();
    EXPECT_EQ(rowText(6, 6, 8), "survives");
}

// --- colour specifications -------------------------------------------------------------------

TEST(ColourSpec, ConvertsToAttributes) {
    // The attribute is background * 16 + foreground, with letters adding their bits: GR is 2 + 4 =
    // 6, so "GR/B" gives 0x16. '+' adds 0x08 and '*' adds 0x80 wherever they stand. A digit sets
    // the background even without a slash and can be joined by letters: "/1R" is 1 + 4 = 5, hence
    // 0x50. Invalid text gives -1, because 0x00 is the valid result for empty text.
    struct Case {
        const char* text;
        int attr;
    } cases[] = {
        {"W+/B", 0x1F},
        {"GR/B", 0x16},
        {"B/W", 0x71},
        {"/1", 0x10},
        {"R*", 0x84},
        {"w+/b", 0x1F},
        {"U", 0x01},
        {"+W", 0x0F},
        {"R/", 0x04},
        {"1", 0x10},
        {"/1R", 0x50},
        {"/7*", 0xF0},
        {"", 0x00},
        // invalid
        {"N", -1},
        {"W B", -1},
        {"1/B", -1},
        {"W/B/R", -1},
        {"/B1", -1},
        {"W1", -1},
        {"/16", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(colourFromSpec(c.text), c.attr) << c.text;
}

}  // namespace
}  // namespace qb
