// window: the window manager (see window.h).
//
// The screen is the contents: a shown window keeps no copy of what it shows,
// only the cells it covers.  Hiding a saving window runs the uncover walk:
// every raised window above it that overlaps it swaps its covered cells back
// for a moment, so the window's own cells can be exchanged with what lies
// under it, and then the windows above are put back.  Raising a window that
// something overlaps hides it and shows it again on top; a window nothing
// overlaps just moves to the head of the raised list.
//
// Every public operation checks its arguments before it changes anything.
#include "screen/window.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/xfree.h"
#include "expr/nametable.h"

namespace qb {

namespace windowdetail {
// Goes up when flags, the raised list, a title or the current window change, so equal values at
// two moments mean none of these changed in between. Attributes, cursor positions and the size of
// a hidden window change without it.
std::uint32_t changes = 0;
}

namespace {

// Frame characters per style: top-left, top-right, bottom-left,
// bottom-right, horizontal, vertical (code page 437).
enum FrameChar { FcTopLeft, FcTopRight, FcBottomLeft, FcBottomRight, FcHoriz, FcVert };
// Rows are picked with style & 3, so every style value stays inside the table; the columns follow
// FrameChar. Row 0 is all blanks, then single line, double line and shaded block.
constexpr std::uint8_t kFrameChars[4][6] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
};

// The bright bit of the foreground colour. drawFrame toggles it with XOR, so a highlighted border
// 0x07 shows as 0x0F and a border already at 0x0F shows as 0x07.
constexpr std::uint8_t kIntensity = 0x08;
// A start line below the end line switches the text cursor off; placeCursor uses the pair when the
// cursor falls outside the window.
constexpr int kHiddenCursorStart = 15, kHiddenCursorEnd = 0;

// The built-in terminator set shared by new windows: LF (10) and CR (13).
std::uint8_t g_builtinTerminators[32] = {0, (1 << (10 - 8)) | (1 << (13 - 8))};

// The module's mutable state, one record; windowsInit() makes it anew
// (forgetting the old windows), windowsShutdown() deletes every window.
struct ManagerState {
    Window* screen;
    Window* desktop;
    // May be nullptr: destroyWindow clears it when the current window goes, so users check it with
    // requireWindow first.
    Window* current;
    Window* raised;    // head of the raised list
    NameTable* names;  // lower-cased title -> Window*
    // Entries may be nullptr, either pushed that way or cleared when their window was deleted.
    Window* stack[kWindowStackDepth];
    int depth;
    // Limits putCells only; getCells and swapCells ignore it. Many operations here replace it, so
    // it has to be set just before drawing.
    Rect clip;
};
ManagerState g;

constexpr Rect kScreenRect = {0, 0, kScreenCols, kScreenRows};

// Geometry is computed in int and stored in 16 bits. There is no range check, so callers bring
// values that fit.
std::int16_t i16(int v) { return static_cast<std::int16_t>(v); }

// --- window records --------------------------------------------------------
// memAlloc hands out 8-byte aligned blocks, which the record needs.
Window* allocRecord() { return new (memAllocZero(1, sizeof(Window), TagWnData)) Window{}; }

// Releases the record alone; destroyWindow has to free the title, frame text, terminators and
// background before it.
void freeRecord(Window* w) { memFree(w); }

// Callers use w right after this check, so they depend on raiseError not returning.
void requireWindow(const Window* w) {
    if (!w) raiseError(kErrNoWindow);
}

bool isShown(const Window* w) { return (w->flags & WinShown) != 0; }
bool savesBack(const Window* w) { return (w->flags & WinSavesBack) != 0; }

const Rect& parentVisible(const Window* w) { return w->parent ? w->parent->visible : kScreenRect; }

// Takes off the one-cell frame on each side: {0, 0, 20, 6} becomes {1, 1, 18, 4}. A rectangle two
// cells wide is left with width 0.
Rect inset(const Rect& r) {
    return {i16(r.left + 1), i16(r.top + 1), i16(r.width - 2), i16(r.height - 2)};
}

// --- the raised list -----------------------------------------------------------
void unlinkRaised(Window* w) {
    // Walking the links instead of the windows makes the head and the middle of the list the same
    // case. A window that is not on the list changes nothing, not even the counter.
    for (Window** link = &g.raised; *link; link = &(*link)->nextRaised) {
        if (*link == w) {
            *link = w->nextRaised;
            w->nextRaised = nullptr;
            ++windowdetail::changes;
            return;
        }
    }
}

// w must not be on the list already, or the chain would lose windows or loop; showWindow hides a
// shown window before it gets here.
void pushRaised(Window* w) {
    w->nextRaised = g.raised;
    g.raised = w;
    ++windowdetail::changes;
}

// The part of t's saved area that lies over w.
Rect overlapOf(const Window* t, const Window* w) {
    return intersectRect(intersectRect(parentVisible(t), t->outer), w->outer);
}

// Exchanges the cells of `o` between the screen and t's background buffer.
void swapRegion(Window* t, Rect o) {
    // Swapping the same region twice restores both sides, which is what uncover builds on. A
    // window without a buffer is passed over.
    if (!t->background) return;
    o = intersectRect(o, t->swap);
    if (rectEmpty(o)) return;
    const Rect& s = t->swap;
    for (int r = o.top; r < o.top + o.height; ++r) {
        // The buffer holds the rows of t->swap one after another. With swap at column 10, row 5
        // and width 20, screen column 12 in row 6 is cell 1 * 20 + 2 = 22.
        Cell* at = t->background + (r - s.top) * s.width + (o.left - s.left);
        swapCells(o.left, r, at, o.width);
    }
}

// Runs `action` on w as if no raised window above it existed; returns true
// when any window above overlapped w.
bool uncover(Window* w, void (*action)(Window*)) {
    // Works by recursion, one raised window per level. With A above B above w, A gives up its
    // cells over w, then B does, the action runs with w at the head, then B is put back and
    // finally A. The reverse order matters because A's buffer holds B's cells where the two
    // overlap.
    Window* t = g.raised;
    if (!t || t == w) {
        action(w);
        return false;
    }
    Rect o = overlapOf(t, w);
    bool hit = !rectEmpty(o);
    if (hit) swapRegion(t, o);
    // t leaves the list for the time of the recursion, so the inner call sees the next window as
    // the head.
    g.raised = t->nextRaised;
    ++windowdetail::changes;
    bool above = uncover(w, action);
    // The current head is linked back, not a remembered pointer, so the list stays whole even if
    // the action changed what lies below t.
    t->nextRaised = g.raised;
    g.raised = t;
    ++windowdetail::changes;
    // Uses the rectangle computed before the walk, so exactly the cells taken away come back.
    if (hit) swapRegion(t, o);
    return above || hit;
}

// The action hideWindow hands to uncover. Afterwards the screen shows what lay under w, and w's
// buffer holds w's own image for the next showWindow.
void swapWithScreen(Window* w) { swapRegion(w, w->swap); }

// Only windows between the head and w count. If w is not on the list, every raised window is
// tested.
bool overlappedFromAbove(const Window* w) {
    for (const Window* t = g.raised; t && t != w; t = t->nextRaised)
        if (!rectEmpty(overlapOf(t, w))) return true;
    return false;
}

// --- geometry -----------------------------------------------------------------
void computeGeometry(Window* w) {
    // The parent must exist and have current geometry, so parents are shown before children. With
    // the parent's client area at (1, 1), a framed 20 by 6 window at column 5, row 2 gets outer
    // {6, 3, 20, 6} and client {7, 4, 18, 4}.
    const Window* p = w->parent;
    w->outer = {i16(p->client.left + w->column), i16(p->client.top + w->row), w->width, w->height};
    w->client = w->frame ? inset(w->outer) : w->outer;
    w->visible = intersectRect(w->client, p->visible);
}

// Writes a hidden window's image back at its outer top-left corner: only the
// part inside its old frame, clipped to its visible rectangle, so the fresh
// frame stays (also when the size changed in between).
void restoreImage(Window* w, const Cell* image, const Rect& imageRect) {
    Rect area = {w->outer.left, w->outer.top, imageRect.width, imageRect.height};
    if (w->frame) area = inset(area);
    // The loop writes whole rows of the image, old frame included, and relies on this clip to keep
    // the old frame off the screen.
    setClipRect(intersectRect(area, w->visible));
    for (int r = 0; r < imageRect.height; ++r)
        putCells(PutPairs, w->outer.left, w->outer.top + r, image + r * imageRect.width,
                 imageRect.width, 0);
}

// The caller owns the returned buffer and must pass a rectangle that is not empty. Cells beyond
// the screen edge are stored as blanks.
Cell* saveUnder(const Rect& r) {
    Cell* buffer = static_cast<Cell*>(
        memAlloc(static_cast<std::size_t>(r.width) * r.height * sizeof(Cell), TagWnBack));
    for (int row = 0; row < r.height; ++row)
        getCells(r.left, r.top + row, buffer + row * r.width, r.width);
    return buffer;
}

// --- frames ---------------------------------------------------------------------
// Top line: corners, horizontals, "[" title "]" from the third cell.
void buildTopLine(const Window* w, const std::uint8_t* fc, std::uint8_t* line) {
    int width = w->outer.width;
    std::memset(line, fc[FcHoriz], width);
    line[0] = fc[FcTopLeft];
    line[width - 1] = fc[FcTopRight];
    const char* title = w->title;
    // A title starting with '@' is kept as a name but not drawn. In a width of 12 a longer title
    // is cut to 6 characters, with the brackets at columns 2 and 9, so the corners and the cells
    // beside them stay free.
    if (!title || title[0] == '@' || width <= 6) return;
    int n = static_cast<int>(std::strlen(title));
    if (n > width - 6) n = width - 6;
    line[2] = '[';
    std::memcpy(line + 3, title, n);
    line[3 + n] = ']';
}

// Bottom line: the insert-mode tag before the right corner, the frame text
// right-aligned before it.
void buildBottomLine(const Window* w, const std::uint8_t* fc, std::uint8_t* line) {
    int width = w->outer.width;
    std::memset(line, fc[FcHoriz], width);
    line[0] = fc[FcBottomLeft];
    line[width - 1] = fc[FcBottomRight];
    // u is the last column the frame text may use. In a width of 20 it is 18, or 12 once the
    // status tag takes columns 13 to 18.
    int u = width - 2;
    if ((w->flags & WinStatusInFrame) && u > 5) {
        std::memcpy(line + width - 7, (w->flags & WinInsert) ? "[Ins ]" : "[Over]", 6);
        u = width - 8;
    }
    if (!w->frameText) return;
    int len = static_cast<int>(std::strlen(w->frameText));
    int n = len < u ? len : u;
    // Text that is too long loses its beginning, not its end: 15 characters with u = 12 are copied
    // from offset 3 into columns 1 to 12.
    std::memcpy(line + u - n + 1, w->frameText + len - n, n);
}

// The box routine behind drawBox and frames.  `top` and `bottom` replace
// the plain frame lines when given.
void drawBoxLines(int left, int topRow, int width, int height, unsigned style,
                  std::uint8_t frameAttr, std::uint8_t fillAttr, const std::uint8_t* top,
                  const std::uint8_t* bottom) {
    // Checked before any drawing, because the line and row buffers below hold kScreenCols entries.
    if (width < 1 || width > kScreenCols || height < 1 || height > kScreenRows)
        raiseError(kErrBadSize);
    const std::uint8_t* fc = kFrameChars[style & 3];
    // A box one column wide is just a vertical line and a box one row high just a horizontal one;
    // neither uses the prepared top and bottom lines.
    if (width == 1) {
        for (int r = 0; r < height; ++r) putCells(0, left, topRow + r, &fc[FcVert], 1, frameAttr);
        return;
    }
    std::uint8_t line[kScreenCols];
    if (height == 1) {
        std::memset(line, fc[FcHoriz], width);
        putCells(0, left, topRow, line, width, frameAttr);
        return;
    }
    if (!top) {
        std::memset(line, fc[FcHoriz], width);
        line[0] = fc[FcTopLeft];
        line[width - 1] = fc[FcTopRight];
        top = line;
    }
    putCells(0, left, topRow, top, width, frameAttr);
    Cell row[kScreenCols];
    // One interior row is prepared once, sides in the frame attribute and blanks in the fill
    // attribute, and then written for each row between top and bottom.
    for (int c = 0; c < width; ++c) row[c] = {' ', fillAttr};
    row[0] = row[width - 1] = {fc[FcVert], frameAttr};
    for (int r = 1; r < height - 1; ++r) {
        // Writes the two side cells and leaves the interior alone, so a frame can be redrawn
        // around existing contents.
        if (style & kBoxFrameOnly) {
            putCells(0, left + width - 1, topRow + r, &fc[FcVert], 1, frameAttr);
            putCells(0, left, topRow + r, &fc[FcVert], 1, frameAttr);
        } else {
            putCells(PutPairs, left, topRow + r, row, width, 0);
        }
    }
    if (!bottom) {
        // Reuses the buffer that may have held the top line, which is possible only because the
        // top line is already on the screen.
        std::memset(line, fc[FcHoriz], width);
        line[0] = fc[FcBottomLeft];
        line[width - 1] = fc[FcBottomRight];
        bottom = line;
    }
    putCells(0, left, topRow + height - 1, bottom, width, frameAttr);
}

// Redraws the border without filling, so the contents survive. A hidden window needs nothing,
// since showWindow draws a fresh frame.
void redrawFrameIfShown(Window* w) {
    if (isShown(w)) drawFrame(w, false);
}

// --- names ------------------------------------------------------------------------
// The key of a title: cut to 79 characters and lower-cased.
void titleKey(const char* text, char* key) {
    // key must have room for kTitleKeyMax + 1 bytes. Only A to Z are folded, so "Orders" and
    // "ORDERS" share a key while accented letters keep their case.
    if (!text) text = "";
    int n = 0;
    for (; text[n] && n < kTitleKeyMax; ++n) {
        char c = text[n];
        key[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    key[n] = '\0';
}

// The table's data block contains the window pointer itself; memcpy reads it without assuming
// anything about the block's alignment.
Window* windowOfKey(const char* key) {
    void* data = nameTableFind(g.names, key);
    if (!data) return nullptr;
    Window* w;
    std::memcpy(&w, data, sizeof w);
    return w;
}

void removeTitleName(Window* w) {
    if (!w->title || !g.names) return;
    char key[kTitleKeyMax + 1];
    titleKey(w->title, key);
    // Removes the entry only if it belongs to w, so another window's name cannot be dropped by
    // mistake.
    if (windowOfKey(key) == w) nameTableRemove(g.names, key);
}

// --- deletion ------------------------------------------------------------------------
void checkDeletable(const Window* w) {
    // Covers the whole subtree, so one protected descendant stops the deletion before anything has
    // been destroyed.
    if (w->flags & WinProtected) raiseError(kErrCannotDelete);
    for (const Window* c = w->firstChild; c; c = c->nextSibling) checkDeletable(c);
}

void freeTerminators(Window* w) {
    // The built-in set is shared between windows and is not heap memory, so it must not be freed.
    // Pointing back at it leaves w usable.
    if (w->terminators && w->terminators != g_builtinTerminators) memFree(w->terminators);
    w->terminators = g_builtinTerminators;
}

void destroyWindow(Window* w) {
    while (w->firstChild) destroyWindow(w->firstChild);
    // The hook runs once the children are gone but while w is still linked, titled and complete.
    if (auto deleted = services().windowDeleted) deleted(w);
    // Detaching hides w, which swaps its cells through the background buffer, so this has to come
    // before that buffer is freed.
    detachWindow(w);
    removeTitleName(w);
    ++windowdetail::changes;
    if (w->title) memFree(w->title);
    if (w->frameText) memFree(w->frameText);
    freeTerminators(w);
    if (w->background) memFree(w->background);
    if (g.current == w) g.current = nullptr;
    ++windowdetail::changes;
    // Slots are cleared instead of removed, which keeps pushes and pops paired; popWindow then
    // selects nullptr for such a slot.
    for (int i = 0; i < g.depth; ++i)
        if (g.stack[i] == w) g.stack[i] = nullptr;
    if (g.screen == w) g.screen = nullptr;
    if (g.desktop == w) g.desktop = nullptr;
    freeRecord(w);
}

// Resize and move of a shown window: the cells it shows stay on screen at
// their old place shifted by (dx, dy).
void reshapeShown(Window* w, int width, int height, int column, int row) {
    // Raising comes first so that the cells read from a saving window's visible area are its own
    // and not those of a window above it.
    raiseWindow(w);
    // A copy, because showWindow recalculates w->visible.
    Rect v = w->visible;
    ArenaPtr<Cell> saved(rectEmpty(v) ? nullptr : saveUnder(v));
    // The shift of the contents: moving from column 5 to column 8 gives dx = 3. A plain resize
    // gives 0 for both.
    int dx = column - w->column, dy = row - w->row;
    // The window is hidden with its old geometry, since the cells under it must go back to the old
    // place; only then may the fields change.
    hideWindow(w);
    w->width = i16(width);
    w->height = i16(height);
    w->column = i16(column);
    w->row = i16(row);
    showWindow(w);
    if (!saved) return;
    setClipRect(w->visible);
    for (int r = 0; r < v.height; ++r)
        putCells(PutPairs, v.left + dx, v.top + dy + r, saved.get() + r * v.width, v.width, 0);
}

void setFlag(Window* w, std::uint16_t flag, bool on) {
    if (on) w->flags = static_cast<std::uint16_t>(w->flags | flag);
    else w->flags = static_cast<std::uint16_t>(w->flags & ~flag);
    ++windowdetail::changes;
}

}  // namespace

// === start and activation ===========================================================

int screenPosition(double v) {
    // NaN must be refused first: both comparisons below are false for it, and converting it to int
    // is undefined. Other values are cut to a range that fits 16 bits, and the fraction is
    // dropped, so 7.9 gives 7.
    if (std::isnan(v)) raiseError(kErrBadPosition);
    if (v > 10000) return 10000;
    if (v < -10000) return -10000;
    return static_cast<int>(v);
}

void windowsInit() {
    // Drops the pointers without freeing the windows behind them; windowsShutdown is the call that
    // frees.
    g = ManagerState{};
    ++windowdetail::changes;
    g.clip = kScreenRect;
    g.names = nameTableCreate();

    // The screen window has no parent, so showWindow would refuse it. Its rectangles and the shown
    // flag are therefore set by hand, and this must happen before the desktop is attached, because
    // a child appears only in a shown parent.
    Window* s = createWindow(WinOptNoSave);
    s->width = kScreenCols;
    s->height = kScreenRows;
    s->outer = s->client = s->visible = kScreenRect;
    s->flags = static_cast<std::uint16_t>(s->flags | WinShown);
    bool mono = videoMode() == 7;
    s->cursorStart = i16(mono ? 11 : 6);
    s->cursorEnd = i16(mono ? 12 : 7);
    int row, col;
    screenGetCursor(row, col);
    s->cursorColumn = i16(col);
    s->cursorRow = i16(row);
    g.screen = s;

    // Saves no background, so it does not enter the raised list. New windows are open by default,
    // so attaching shows it at once.
    Window* d = createWindow(WinOptNoSave);
    d->width = kScreenCols;
    d->height = kScreenRows;
    g.desktop = d;
    attachWindow(s, d);
    selectWindow(s);
}

// Takes over the cursor position found on the screen, then opens the desktop, which also brings
// back each open window below it.
void windowsActivate() {
    requireWindow(g.screen);
    int row, col;
    screenGetCursor(row, col);
    g.screen->cursorColumn = i16(col);
    g.screen->cursorRow = i16(row);
    if (g.desktop) openWindow(g.desktop);
}

void windowsDeactivate() {
    // Hiding the desktop hides its whole subtree, but the windows below keep their open flags and
    // return with windowsActivate.
    if (g.desktop) closeWindow(g.desktop);
    selectWindow(g.screen);
}

void windowsShutdown() {
    if (!g.screen) return;
    // The screen window becomes current first, so no window about to be freed is still selected.
    // The windows go before the name table, because each removes its own title from it; protection
    // is not checked here.
    selectWindow(g.screen);
    if (g.desktop) destroyWindow(g.desktop);
    destroyWindow(g.screen);
    if (g.names) nameTableDestroy(g.names, true);
    g = ManagerState{};
    ++windowdetail::changes;
    g.clip = kScreenRect;
}

Window* screenWindow() { return g.screen; }
Window* desktopWindow() { return g.desktop; }
Window* currentWindow() { return g.current; }
Window* raisedListHead() { return g.raised; }

// === life cycle =======================================================================

Window* createWindow(unsigned options) {
    // The new window has no parent and no size and appears on the screen only after attachWindow.
    // It is open and saves its background unless the options say otherwise.
    Window* w = allocRecord();
    w->frame = static_cast<std::uint8_t>(options & 3);
    std::uint16_t flags = 0;
    if (!(options & WinOptClosed)) flags |= WinOpen;
    if (!(options & WinOptNoSave)) flags |= WinSavesBack;
    w->flags = flags;
    ++windowdetail::changes;
    w->attrs[AttrStandard] = 0x07;
    w->attrs[AttrEnhanced] = 0x70;
    w->attrs[AttrBorder] = 0x07;
    w->currentAttr = 0x07;
    w->terminators = g_builtinTerminators;
    return w;
}

void attachWindow(Window* parent, Window* child) {
    requireWindow(parent);
    requireWindow(child);
    // A child has one parent at a time, so attaching it elsewhere takes it out of the old parent's
    // list first. The new child goes to the head of the list and inherits the parent's cursor
    // shape.
    if (child->parent) detachWindow(child);
    child->parent = parent;
    child->nextSibling = parent->firstChild;
    parent->firstChild = child;
    child->cursorStart = parent->cursorStart;
    child->cursorEnd = parent->cursorEnd;
    showWindow(child);
}

void detachWindow(Window* w) {
    requireWindow(w);
    // Hiding needs the parent link and comes before the unlinking. The open flag stays, so the
    // window shows again when it is attached to a shown parent.
    hideWindow(w);
    Window* p = w->parent;
    if (!p) return;
    for (Window** link = &p->firstChild; *link; link = &(*link)->nextSibling) {
        if (*link == w) {
            *link = w->nextSibling;
            break;
        }
    }
    w->parent = nullptr;
    w->nextSibling = nullptr;
}

void openWindow(Window* w) {
    requireWindow(w);
    // The flag is set even when the parent is hidden; the window then appears when the parent is
    // shown.
    setFlag(w, WinOpen, true);
    showWindow(w);
}

void closeWindow(Window* w) {
    requireWindow(w);
    setFlag(w, WinOpen, false);
    hideWindow(w);
}

void showWindow(Window* w) {
    requireWindow(w);
    if (!(w->flags & WinOpen)) return;
    // A saving window that is shown is left alone. One that saves nothing is hidden and painted
    // again, so for it this call is a repaint.
    if (isShown(w)) {
        if (savesBack(w)) return;
        hideWindow(w);
    }
    if (!w->parent || !isShown(w->parent)) return;
    computeGeometry(w);
    // The image hideWindow left behind. It must be picked up with its rectangle before the new
    // background replaces both.
    Cell* old = w->background;
    Rect oldRect = w->swap;
    Cell* under = nullptr;
    // Read before anything of w is painted, or the buffer would hold w's own cells instead of what
    // it covers.
    if (savesBack(w) && !rectEmpty(w->outer)) under = saveUnder(w->outer);
    w->background = under;
    if (savesBack(w)) {
        // Records which rectangle the buffer covers, so swaps stay right even if the size or
        // position fields change while w is hidden.
        w->swap = w->outer;
        pushRaised(w);
    }
    drawFrame(w, true);
    setFlag(w, WinShown, true);
    if (old) {
        restoreImage(w, old, oldRect);
        memFree(old);
    }
    // Last, because a child needs its parent's geometry and shown flag.
    for (Window* c = w->firstChild; c; c = c->nextSibling) showWindow(c);
    if (w->flags & WinCurrent) placeCursor(w);
}

void hideWindow(Window* w) {
    requireWindow(w);
    if (isShown(w)) {
        // Children lie on top of w and give back their cells first; otherwise w's saved image
        // would contain them.
        for (Window* c = w->firstChild; c; c = c->nextSibling) hideWindow(c);
        if (savesBack(w)) {
            // w must still be on the raised list here, since uncover recognises it as the end of
            // its walk; it is unlinked afterwards.
            uncover(w, swapWithScreen);
            unlinkRaised(w);
        }
        setFlag(w, WinShown, false);
    }
    // The highlight goes even if the window was already hidden, so it does not return with the
    // next show.
    w->frame = static_cast<std::uint8_t>(w->frame & ~FrameHighlight);
}

void raiseWindow(Window* w) {
    requireWindow(w);
    if (g.raised == w || !isShown(w) || !savesBack(w)) return;
    // If a window above covers part of w, its buffer holds some of w's cells, so w must really be
    // taken off and put back on top. Without overlap no buffer is affected and a change of list
    // order is enough.
    if (overlappedFromAbove(w)) {
        hideWindow(w);
        showWindow(w);
    } else {
        unlinkRaised(w);
        pushRaised(w);
    }
}

void deleteWindow(Window* w) {
    requireWindow(w);
    checkDeletable(w);
    destroyWindow(w);
}

void resizeWindow(Window* w, int width, int height) {
    requireWindow(w);
    // Two cells each way is the least a frame needs. For a hidden window only the fields change;
    // showWindow works out the rectangles later.
    if (width < 2 || width > kScreenCols || height < 2 || height > kScreenRows)
        raiseError(kErrBadSize);
    if (width == w->width && height == w->height) return;
    if (!isShown(w)) {
        w->width = i16(width);
        w->height = i16(height);
        return;
    }
    reshapeShown(w, width, height, w->column, w->row);
}

void moveWindow(Window* w, int column, int row) {
    requireWindow(w);
    // The position is relative to the parent's client area and has no limits here, so a window may
    // lie partly or wholly outside; the clip cuts what is drawn.
    if (column == w->column && row == w->row) return;
    if (!isShown(w)) {
        w->column = i16(column);
        w->row = i16(row);
        return;
    }
    reshapeShown(w, w->width, w->height, column, row);
}

// === getters ============================================================================

void windowSize(const Window* w, int& width, int& height) {
    requireWindow(w);
    width = w->width;
    height = w->height;
}

void windowPosition(const Window* w, int& column, int& row) {
    requireWindow(w);
    column = w->column;
    row = w->row;
}

void windowCursor(const Window* w, int& column, int& row) {
    requireWindow(w);
    column = w->cursorColumn;
    row = w->cursorRow;
}

bool windowShown(const Window* w) { return w && isShown(w); }
bool windowInsertMode(const Window* w) { return w && (w->flags & WinInsert); }
// The text belongs to the window and is valid only until the title changes or the window is
// deleted.
const char* windowTitle(const Window* w) { return w && w->title ? w->title : ""; }

Window* windowParent(const Window* w) {
    requireWindow(w);
    if (!w->parent) raiseError(kErrNoParent);
    return w->parent;
}

// === current window and stack ===========================================================

void selectWindow(Window* w) {
    // nullptr is allowed and leaves no current window. Raising comes before the cursor is placed,
    // because it may take the window off and show it again. A hidden window becomes current
    // without the WinCurrent flag.
    if (w && isShown(w)) raiseWindow(w);
    if (g.current) setFlag(g.current, WinCurrent, false);
    if (w && isShown(w)) {
        placeCursor(w);
        setFlag(w, WinCurrent, true);
    }
    g.current = w;
    ++windowdetail::changes;
}

void pushWindow() {
    if (g.depth >= kWindowStackDepth) raiseError(kErrWindowStackOverflow);
    g.stack[g.depth++] = g.current;
}

void popWindow() {
    if (g.depth <= 0) raiseError(kErrWindowStackUnderflow);
    selectWindow(g.stack[--g.depth]);
}

void pushAndSelect(Window* w) {
    // Pushes first, so a full stack raises its error while the old window is still selected.
    pushWindow();
    selectWindow(w);
}

void useWindow(Window* w, bool mustBeShown) {
    requireWindow(w);
    if (!mustBeShown) return;
    if (!isShown(w)) raiseError(kErrHiddenWindow);
    // Raising may redraw frames and contents, which sets other clips, so the clip for the caller's
    // output has to be set after it.
    raiseWindow(w);
    setClipRect(w->visible);
}

// === names ===============================================================================

void setTitle(Window* w, const char* text) {
    requireWindow(w);
    char key[kTitleKeyMax + 1];
    titleKey(text, key);
    Window* owner = windowOfKey(key);
    // The text has the key w already holds, so the existing title stays as it is.
    if (owner == w) return;
    if (owner) raiseError(kErrDuplicateTitle);
    // The copy and the table entry are made before the old title is given up, so an error in
    // either leaves the window with its old name.
    ArenaPtr<char> copy(memDup(text ? text : "", TagWnAux));
    void* data = nameTableInsert(g.names, key, sizeof(Window*), TagWnAux);
    std::memcpy(data, &w, sizeof w);
    // Works from the old title, whose key differs from the new one, so the entry just inserted
    // stays.
    removeTitleName(w);
    ++windowdetail::changes;
    if (w->title) memFree(w->title);
    w->title = copy.release();
    redrawFrameIfShown(w);
}

Window* findWindow(const char* text) {
    if (!text || !g.names) return nullptr;
    char key[kTitleKeyMax + 1];
    titleKey(text, key);
    return windowOfKey(key);
}

// === appearance ==========================================================================

void setAttribute(Window* w, int index, std::uint8_t value) {
    requireWindow(w);
    if (index < 0 || index > 2) raiseError(kErrAttributeType);
    w->attrs[index] = value;
    // Keeps the drawing attribute in step when the selected one changes. Cells already written
    // keep their colours; only the border is redrawn.
    if (index == w->selected) w->currentAttr = value;
    if (index == AttrBorder) redrawFrameIfShown(w);
}

void useAttribute(int index) {
    Window* w = g.current;
    requireWindow(w);
    if (index < 0 || index > 2) raiseError(kErrAttributeType);
    w->selected = static_cast<std::uint8_t>(index);
    w->currentAttr = w->attrs[index];
}

std::uint8_t attribute(int index) {
    requireWindow(g.current);
    if (index < 0 || index > 2) raiseError(kErrAttributeType);
    return g.current->attrs[index];
}

void setFrameText(Window* w, const char* text) {
    requireWindow(w);
    // Copied before the old text is freed, so text may point into the window's present frame text.
    char* copy = text ? memDup(text, TagWnAux) : nullptr;
    if (w->frameText) memFree(w->frameText);
    w->frameText = copy;
    redrawFrameIfShown(w);
}

void setStatusInFrame(Window* w, bool on) {
    requireWindow(w);
    setFlag(w, WinStatusInFrame, on);
    redrawFrameIfShown(w);
}

void setInsertMode(Window* w, bool on) {
    requireWindow(w);
    setFlag(w, WinInsert, on);
    // Changes something visible only if the status tag is switched on for this window, as
    // buildBottomLine shows the mode only then.
    redrawFrameIfShown(w);
}

void setProtected(Window* w, bool on) {
    requireWindow(w);
    setFlag(w, WinProtected, on);
}

void setHighlight(Window* w, bool on) {
    requireWindow(w);
    if (!isShown(w)) raiseError(kErrHiddenWindow);
    if (on) w->frame = static_cast<std::uint8_t>(w->frame | FrameHighlight);
    else w->frame = static_cast<std::uint8_t>(w->frame & ~FrameHighlight);
    drawFrame(w, false);
}

void setTerminators(Window* w, const std::uint8_t* keys) {
    requireWindow(w);
    // The set has one bit per character code, 32 bytes for 256 codes: key 13 sets bit 5 of byte 1.
    // The list ends at a zero byte, so code 0 cannot be included, and a null or empty list gives a
    // set without terminators.
    auto* set = static_cast<std::uint8_t*>(memAllocZero(1, 32, TagWnAux));
    for (; keys && *keys; ++keys)
        set[*keys >> 3] = static_cast<std::uint8_t>(set[*keys >> 3] | (1 << (*keys & 7)));
    freeTerminators(w);
    w->terminators = set;
}

bool isTerminator(int key) {
    requireWindow(g.current);
    // Codes outside one byte have no bit in the set and end the input in every window.
    if (key > 255 || key < 0) return true;
    return (g.current->terminators[key >> 3] >> (key & 7)) & 1;
}

void drawFrame(Window* w, bool fillInterior) {
    requireWindow(w);
    // A window without a frame is not filled either, so showing it leaves the cells beneath
    // visible until something is written.
    if (w->frame == 0 || rectEmpty(w->outer)) return;
    const Rect& o = w->outer;
    const std::uint8_t* fc = kFrameChars[w->frame & 3];
    std::uint8_t top[kScreenCols], bottom[kScreenCols];
    buildTopLine(w, fc, top);
    buildBottomLine(w, fc, bottom);
    std::uint8_t attr = w->attrs[AttrBorder];
    if (w->frame & FrameHighlight) attr = static_cast<std::uint8_t>(attr ^ kIntensity);
    // The frame lies outside the window's own visible area, so the limit is the parent's visible
    // area.
    setClipRect(intersectRect(o, parentVisible(w)));
    unsigned style = (w->frame & 3u) | (fillInterior ? 0u : kBoxFrameOnly);
    drawBoxLines(o.left, o.top, o.width, o.height, style, attr, w->attrs[AttrStandard], top,
                 bottom);
}

// === drawing in a window ===================================================================

void setCursor(Window* w, int column, int row) {
    useWindow(w, true);
    w->cursorColumn = i16(column);
    w->cursorRow = i16(row);
    placeCursor(w);
}

void placeCursor(Window* w) {
    requireWindow(w);
    int c = w->cursorColumn, r = w->cursorRow;
    // The cursor is kept relative to the client area. A position outside it is stored all the same
    // and only turns the cursor off.
    int x = w->client.left + c, y = w->client.top + r;
    bool inside = c >= 0 && r >= 0 && c < w->client.width && r < w->client.height && x >= 0 &&
                  x < kScreenCols && y >= 0 && y < kScreenRows;
    if (!inside) {
        screenSetCursorShape(kHiddenCursorStart, kHiddenCursorEnd);
        return;
    }
    screenSetCursorShape(w->cursorStart, w->cursorEnd);
    screenSetCursor(y, x);
}

void drawBox(int row, int column, int height, int width, unsigned style) {
    Window* w = g.current;
    useWindow(w, true);
    drawBoxLines(w->client.left + column, w->client.top + row, width, height, style, w->currentAttr,
                 w->attrs[AttrStandard], nullptr, nullptr);
}

void scrollArea(int row, int column, int height, int width, int lines) {
    Window* w = g.current;
    useWindow(w, true);
    Rect r = {i16(w->client.left + column), i16(w->client.top + row), i16(width), i16(height)};
    // Cut to the window first, so a scroll cannot move cells of the frame or of a neighbour.
    r = intersectRect(intersectRect(r, w->client), w->visible);
    if (rectEmpty(r)) return;
    scrollRect(lines, w->currentAttr, r.left, r.top, r.width, r.height);
}

void scrollWindow(int lines) {
    Window* w = g.current;
    useWindow(w, true);
    const Rect& v = w->visible;
    scrollRect(lines, w->currentAttr, v.left, v.top, v.width, v.height);
    // The cursor follows the text: at row 10, scrolling by 3 leaves it at row 7. Only the stored
    // position changes here.
    w->cursorRow = i16(w->cursorRow - lines);
}

void clearToEndOfLine(Window* w) {
    useWindow(w, true);
    if (w->cursorColumn >= w->client.width) return;
    // A cursor left of the window clears the whole row, one past the right edge clears nothing.
    // Rows outside the window are dropped by the clip in putCells.
    int col = w->cursorColumn < 0 ? 0 : w->cursorColumn;
    int n = w->client.width - col;
    std::uint8_t spaces[kScreenCols];
    std::memset(spaces, ' ', sizeof spaces);
    if (n > kScreenCols) n = kScreenCols;
    putCells(0, w->client.left + col, w->client.top + w->cursorRow, spaces, n, w->currentAttr);
}

// === screen primitives =======================================================================

void putCells(unsigned mode, int column, int row, const void* source, int count,
              std::uint8_t attribute) {
    const Rect& c = g.clip;
    if (count <= 0 || row < c.top || row >= c.top + c.height) return;
    // Cuts the run to the clip and skips the matching source cells. With a clip from column 10,
    // width 20, a run of 10 cells at column 7 covers columns 10 to 16 and starts at source cell 3.
    int lo = column > c.left ? column : c.left;
    int end = column + count;
    int hi = end < c.left + c.width ? end : c.left + c.width;
    if (lo >= hi) return;
    int step = (mode & PutPairs) ? 2 : 1;
    const auto* src = static_cast<const std::uint8_t*>(source) + (lo - column) * step;
    Cell* cell = videoMemory() + row * kScreenCols + lo;
    for (int i = lo; i < hi; ++i, ++cell, src += step) {
        cell->ch = src[0];
        if (mode & PutCharsOnly) continue;
        cell->attr = (mode & PutPairs) ? src[1] : attribute;
    }
    // Moves the screen's cursor behind the last cell written, at most to the last column. A run
    // that was clipped away entirely returned earlier and leaves the cursor alone.
    if (mode & PutMoveCursor) screenSetCursor(row, hi < kScreenCols ? hi : kScreenCols - 1);
}

// Off-screen cells of a saved run read as blanks and are never written.
void getCells(int column, int row, Cell* destination, int count) {
    bool rowOn = row >= 0 && row < kScreenRows;
    const Cell* screen = rowOn ? videoMemory() + row * kScreenCols : nullptr;
    for (int i = 0; i < count; ++i) {
        int x = column + i;
        destination[i] = (rowOn && x >= 0 && x < kScreenCols) ? screen[x] : Cell{' ', 0x07};
    }
}

void swapCells(int column, int row, Cell* buffer, int count) {
    if (row < 0 || row >= kScreenRows) return;
    Cell* screen = videoMemory() + row * kScreenCols;
    for (int i = 0; i < count; ++i) {
        int x = column + i;
        // Buffer cells beyond the screen edge keep their value, while later cells in the row still
        // line up with their columns.
        if (x < 0 || x >= kScreenCols) continue;
        Cell t = screen[x];
        screen[x] = buffer[i];
        buffer[i] = t;
    }
}

void scrollRect(int lines, std::uint8_t attribute, int left, int top, int width, int height) {
    if (width < 0 || height < 0) return;
    // Limits the distance to the height of the area in both directions before screenScroll gets
    // it.
    if (lines > height) lines = height;
    if (lines < -height) lines = -height;
    screenScroll(lines, attribute, left, top, width, height);
}

// Keeps the clip inside the screen. putCells relies on this, as it indexes video memory with no
// other bounds check.
void setClipRect(const Rect& r) { g.clip = intersectRect(r, kScreenRect); }

// Takes screen coordinates, not window ones, and draws under whatever clip was set last.
void boxAt(int left, int top, int width, int height, unsigned style, std::uint8_t frameAttr,
           std::uint8_t fillAttr) {
    drawBoxLines(left, top, width, height, style, frameAttr, fillAttr, nullptr, nullptr);
}

// {0, 0, 10, 5} with {4, 2, 10, 10} gives {4, 2, 6, 3}. Rectangles that do not meet give a zero or
// negative width or height, so callers test the result with rectEmpty before using it as a size.
Rect intersectRect(const Rect& a, const Rect& b) {
    int left = a.left, top = a.top, width = a.width, height = a.height;
    if (b.left > left) {
        width -= b.left - left;
        left = b.left;
    }
    if (left + width > b.left + b.width) width = b.left + b.width - left;
    if (b.top > top) {
        height -= b.top - top;
        top = b.top;
    }
    if (top + height > b.top + b.height) height = b.top + b.height - top;
    return {i16(left), i16(top), i16(width), i16(height)};
}

}  // namespace qb
