// wincmds: the window commands (see wincmds.h).
//
// Each body checks its arguments before it changes anything.  The
// interactive SIZE and POSITION forms draw a shaded rubber band over the
// proposed outer rectangle; the cells under the band are saved before each
// drawing and put back before the next, so the screen is untouched when the
// command ends.
#include "screen/wincmds.h"

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/keyboard.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "screen/colour.h"
#include "screen/output.h"
#include "screen/window.h"

namespace qb {

namespace {

// The interactive forms keep a larger minimum than checkWindowSize, which accepts 2 by 2.
constexpr int kBandMinWidth = 5, kBandMinHeight = 4;
constexpr std::uint8_t kBandAttr = 0x07;

void checkWindowSize(int columns, int rows) {
    if (columns < 2 || columns > kScreenCols || rows < 2 || rows > kScreenRows)
        raiseError(kErrBadSize);
}

// The output window made to exist, closed, changed by `change`, opened and
// selected.
template <typename Change>
void reshapeOutput(const char* name, Change change) {
    // A null name keeps the current output name, so the change applies to the window already in
    // use.
    if (name) setOutputName(name);
    Window* w = makeOutputWindow();
    closeWindow(w);
    change(w);
    openWindow(w);
    selectWindow(w);
}

// --- the rubber band ------------------------------------------------------------
struct Band {
    // While saved is set, it owns width times height cells, stored row by row, taken from under
    // rect; null means no band is on the screen.
    Rect rect{};
    Cell* saved = nullptr;
};

// Does nothing without a band, so bandDraw and both exits of interactiveReshape can call it
// freely.
void bandRemove(Band& band) {
    if (!band.saved) return;
    // The band can reach beyond the window being changed, so clipping is widened to the whole
    // screen before cells are written.
    setClipRect({0, 0, kScreenCols, kScreenRows});
    const Rect& r = band.rect;
    for (int row = 0; row < r.height; ++row)
        putCells(PutPairs, r.left, r.top + row, band.saved + row * r.width, r.width, 0);
    memFree(band.saved);
    band.saved = nullptr;
}

void bandDraw(Band& band, const Rect& r) {
    // The old band must go first, or its frame would be saved as screen content and put back
    // later.
    bandRemove(band);
    band.saved = static_cast<Cell*>(
        memAlloc(static_cast<std::size_t>(r.width) * r.height * sizeof(Cell), TagWnTmp));
    // Kept with the saved cells, because bandRemove needs the same width to find each row: at
    // width 10, row 2 starts at cell 20.
    band.rect = r;
    for (int row = 0; row < r.height; ++row)
        getCells(r.left, r.top + row, band.saved + row * r.width, r.width);
    setClipRect({0, 0, kScreenCols, kScreenRows});
    boxAt(r.left, r.top, r.width, r.height, FrameShaded | kBoxFrameOnly, kBandAttr, kBandAttr);
}

// Column and row are relative to the parent's client area; bandRect turns them into screen
// positions.
struct Shape {
    int column, row, width, height;
    bool operator!=(const Shape& o) const {
        return column != o.column || row != o.row || width != o.width || height != o.height;
    }
};

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The size is limited first, since the edge tests depend on it. When sizing, an overlong band is
// shortened if the minimum still fits; otherwise it is moved back. On an 80-column screen, column
// 70 with width 11 becomes width 10 when sizing but column 69 when moving. At column 77 only 3
// columns remain, so a width of 5 moves to column 75.
void forceIntoRange(Shape& s, bool sizing) {
    s.width = clampInt(s.width, kBandMinWidth, kScreenCols);
    s.height = clampInt(s.height, kBandMinHeight, kScreenRows);
    if (s.column < 0) s.column = 0;
    if (s.row < 0) s.row = 0;
    if (s.column + s.width > kScreenCols) {
        if (sizing && kScreenCols - s.column >= kBandMinWidth) s.width = kScreenCols - s.column;
        else s.column = kScreenCols - s.width;
    }
    if (s.row + s.height > kScreenRows) {
        if (sizing && kScreenRows - s.row >= kBandMinHeight) s.height = kScreenRows - s.row;
        else s.row = kScreenRows - s.height;
    }
}

// Applies one key; false when the key ends the loop.
bool bandKey(int key, Shape& s, const Shape& start, bool sizing) {
    // The arrow keys change size or position through these references, so one switch serves both
    // commands.
    int& vertical = sizing ? s.height : s.row;
    int& horizontal = sizing ? s.width : s.column;
    switch (key) {
    case KeyUp: --vertical; return true;
    case KeyDown: ++vertical; return true;
    case KeyLeft: --horizontal; return true;
    case KeyRight: ++horizontal; return true;
    case KeyEnter: return false;
    // Restoring the start makes the later comparison find no change, and the window is not
    // reopened.
    case KeyEsc: s = start; return false;
    // Any other key accepts the current shape and is pushed back, so that the next reader receives
    // it.
    default: pushBackKey(key); return false;
    }
}

Rect bandRect(const Window* w, const Shape& s) {
    const Rect& base = w->parent->client;
    return {static_cast<std::int16_t>(base.left + s.column),
            static_cast<std::int16_t>(base.top + s.row), static_cast<std::int16_t>(s.width),
            static_cast<std::int16_t>(s.height)};
}

void interactiveReshape(bool sizing) {
    Window* w = currentWindow();
    // bandRect reads the parent's client area, so a window without a parent cannot be handled
    // here.
    if (!windowShown(w) || !w->parent) return;
    const Shape start = {w->column, w->row, w->width, w->height};
    Shape s = start;
    setHighlight(w, true);
    screenSetCursorShape(15, 0);
    Band band;
    CatchFrame frame;
    try {
        bandDraw(band, bandRect(w, s));
        while (bandKey(readKey(), s, start, sizing)) {
            // Applied after the key and before drawing, so the band and the final shape are within
            // limits whenever a key has changed them.
            forceIntoRange(s, sizing);
            bandDraw(band, bandRect(w, s));
        }
    } catch (Raised& r) {
        // An error during the loop, such as one raised while reading a key, must not leave the
        // band or the highlight on the screen.
        if (!frame.caught(r)) throw;
        bandRemove(band);
        if (windowShown(w)) setHighlight(w, false);
        reraise(frame);
    }
    bandRemove(band);
    if (windowShown(w)) setHighlight(w, false);
    // The window stays in place while keys are pressed; it is closed, moved, resized and reopened
    // once, and only if the shape differs.
    if (s != start) {
        closeWindow(w);
        moveWindow(w, s.column, s.row);
        resizeWindow(w, s.width, s.height);
        openWindow(w);
    }
    selectWindow(w);
}

}  // namespace

// The name is recorded even if no window has it yet. Only a window that is already shown becomes
// the output window here.
void setWindowTo(const char* name) {
    setOutputName(name);
    Window* w = findWindow(name);
    if (w && windowShown(w)) setOutputWindow(w);
    if (outputWindow()) selectWindow(outputWindow());
}

void setWindowSize(const char* name, int rows, int columns) {
    // Arguments arrive as rows then columns, while the window functions take columns first.
    checkWindowSize(columns, rows);
    reshapeOutput(name, [&](Window* w) { resizeWindow(w, columns, rows); });
}

void setWindowPosition(const char* name, int row, int column) {
    // Only negative values are refused, and this happens before the window is closed.
    if (row < 0 || column < 0) raiseError(kErrBadPosition);
    reshapeOutput(name, [&](Window* w) { moveWindow(w, column, row); });
}

void setWindowSizeInteractive() { interactiveReshape(true); }
void setWindowPositionInteractive() { interactiveReshape(false); }

void setWindowNext() {
    useOutputWindow();
    Window* last = raisedListHead();
    // The raised list may be empty, in which case the output name and window stay as they are.
    if (!last) return;
    while (last->nextRaised) last = last->nextRaised;
    // Name and window are set together, so later lookups by output name reach the window selected
    // here.
    setOutputName(windowTitle(last));
    setOutputWindow(last);
    selectWindow(last);
}

void closeWindowCommand(const char* name) {
    // Without a name the output window's is used; a name that matches no window is ignored without
    // an error.
    Window* w = findWindow(name ? name : outputName());
    if (w) deleteWindow(w);
}

void setColorCommand(const char* standard, const char* enhanced, const char* border) {
    const char* specs[3] = {standard, enhanced, border};
    // -1 marks a colour that was not given. All specifications are parsed before the second loop
    // stores anything, so a bad border leaves the standard and enhanced colours unchanged.
    int values[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i)
        if (specs[i] && (values[i] = colourFromSpec(specs[i])) < 0) raiseError(kErrBadColour);
    Settings& s = settings();
    // The order matters: the same index selects the setting and the attribute passed to
    // setAttribute.
    std::uint8_t* defaults[3] = {&s.colourStandard, &s.colourEnhanced, &s.colourBorder};
    for (int i = 0; i < 3; ++i) {
        if (values[i] < 0) continue;
        *defaults[i] = static_cast<std::uint8_t>(values[i]);
        if (outputWindow()) setAttribute(outputWindow(), i, static_cast<std::uint8_t>(values[i]));
    }
}

void setMessageCommand(const char* text) {
    // Makes the output window current before it is fetched for the frame text.
    useOutputWindow();
    setFrameText(outputWindow(), text);
}

void setStatusCommand(bool on) {
    settings().flags[SetStatus] = on ? 1 : 0;
    useOutputWindow();
    setStatusInFrame(outputWindow(), on);
}

// --- the handlers of the SET forms ------------------------------------------------

void setWindowHandler(std::uint16_t flags, std::uint16_t, ArgSlots& slots) {
    // The three flag forms are tried first and each ends the command, so the slots are read only
    // when none of them is set.
    if (flags & kSetWindowSizeKeys) {
        setWindowSizeInteractive();
        return;
    }
    if (flags & kSetWindowPositionKeys) {
        setWindowPositionInteractive();
        return;
    }
    if (flags & kSetWindowNext) {
        setWindowNext();
        return;
    }
    const char* name = slotString(slots, SetWindowName);
    bool size = slotGiven(slots, SetWindowRows);
    bool position = slotGiven(slots, SetWindowRow);
    // Size and position can both be given, and then the window is reshaped twice, size first. A
    // name alone falls through to setWindowTo.
    if (size)
        setWindowSize(name, slotInteger(slots, SetWindowRows),
                      slotInteger(slots, SetWindowColumns));
    if (position)
        setWindowPosition(name, slotInteger(slots, SetWindowRow),
                          slotInteger(slots, SetWindowColumn));
    if (!size && !position && name) setWindowTo(name);
}

void setMessageHandler(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    setMessageCommand(slotString(slots, kSetMessageTextSlot));
}

void setColorHandler(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    setColorCommand(slotText(slots, SetColorStandard), slotText(slots, SetColorEnhanced),
                    slotText(slots, SetColorBorder));
}

}  // namespace qb
