// output: the output window and the output primitives (see output.h).
//
// writeText writes runs of ordinary characters with one putCells call each,
// clipped at the window edge and never wrapped; NUL, BS, LF, CR and ESC end
// a run.  The escape parser keeps its state in the window (inside-escape
// flag, parameter, attribute being built), so a sequence split across calls
// is parsed as one.  Every character processed, except those of escape
// sequences, is mirrored to the transcript as it is processed.
//
// The output name is an arena copy ("WN aux") or, at start, the built-in
// "Command".  The output window reference is cleared when that window is
// deleted (window delete hook).
#include "screen/output.h"

#include <cstdio>
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/keyboard.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/format.h"
#include "expr/term.h"
#include "platform/platform.h"
#include "screen/window.h"

namespace qb {

namespace outputdetail {
Answer lastAnswer{};
}

const std::uint8_t kCommandTerminators[6] = {10, 13, 27, 200, 208, 0};

namespace {

constexpr char kDefaultOutputName[] = "Command";
constexpr int kOutputWidth = 70, kOutputHeight = 8, kOutputColumn = 0, kOutputRow = 5;
constexpr int kMaxColumn = 32760;  // a multiple of 8, so TAB always ends
constexpr int kMaxPrinted = kPrintBufferSize - 1;

// The module's mutable state, one record; outputReset() forgets it without
// releasing (a new window manager or arena), setOutputName releases the
// name it replaces.
struct OutputState {
    char* name = nullptr;      // the output window's name (arena); nullptr: kDefaultOutputName
    Window* window = nullptr;  // the output window while it exists
};
OutputState g_output;

void setColumn(Window* w, int column) {
    if (column > kMaxColumn) column = kMaxColumn;
    if (column < -kMaxColumn) column = -kMaxColumn;
    w->cursorColumn = static_cast<std::int16_t>(column);
}

// --- escape parser -------------------------------------------------------------
// ANSI colour numbers 0..7 (black, red, green, yellow, blue, magenta, cyan,
// white) as attribute colours.
constexpr std::uint8_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void enterEscape(Window* w) {
    w->escAttr = w->currentAttr;
    w->escParam = 0;
    w->flags = static_cast<std::uint16_t>(w->flags | WinInEscape);
}

void leaveEscape(Window* w) { w->flags = static_cast<std::uint16_t>(w->flags & ~WinInEscape); }

std::uint8_t applyParameter(const Window* w, std::uint8_t a, int n) {
    if (n >= 30 && n <= 37) return static_cast<std::uint8_t>((a & ~0x07) | kAnsiColour[n - 30]);
    if (n >= 40 && n <= 47)
        return static_cast<std::uint8_t>((a & ~0x70) | (kAnsiColour[n - 40] << 4));
    switch (n) {
    case 0: return w->attrs[AttrStandard];
    case 1: return static_cast<std::uint8_t>((a & ~0x08) | (~w->attrs[w->selected] & 0x08));
    case 4: return static_cast<std::uint8_t>((a & ~0x07) | 0x01);
    case 5: return static_cast<std::uint8_t>(a | 0x80);
    case 7: return static_cast<std::uint8_t>((w->attrs[AttrEnhanced] & 0x77) | (a & 0x88));
    case 8: return 0;
    default: return a;
    }
}

// One character inside a sequence; false once the sequence has ended.
bool escapeChar(Window* w, unsigned char c) {
    if (c == '[') return true;
    if (c >= '0' && c <= '9') {
        w->escParam = static_cast<std::uint8_t>(w->escParam * 10 + (c - '0'));
        return true;
    }
    if (c == ';' || c == 'm') {
        w->escAttr = applyParameter(w, w->escAttr, w->escParam);
        w->escParam = 0;
        if (c == ';') return true;
        w->currentAttr = w->escAttr;
    }
    leaveEscape(w);
    return false;
}

// Feeds characters to the parser until the sequence ends; returns the
// position after it (or the NUL when the text ends inside it).
const char* feedEscape(Window* w, const char* p) {
    while (*p)
        if (!escapeChar(w, static_cast<unsigned char>(*p++))) break;
    return p;
}

// --- runs and lines ------------------------------------------------------------------
void writeRun(Window* w, const char* run, int n) {
    if (n <= 0) return;
    putCells(0, w->client.left + w->cursorColumn, w->client.top + w->cursorRow, run, n,
             w->currentAttr);
    transcriptWrite(run, static_cast<std::size_t>(n));
}

// Cursor row + 1, scrolling the window when it falls below the last row.
void lineFeed(Window* w) {
    w->cursorRow = static_cast<std::int16_t>(w->cursorRow + 1);
    if (w->cursorRow >= w->client.height) scrollWindow(w->cursorRow - w->client.height + 1);
}

void putOneChar(Window* w, unsigned char c) {
    putCells(0, w->client.left + w->cursorColumn, w->client.top + w->cursorRow, &c, 1,
             w->currentAttr);
    setColumn(w, w->cursorColumn + 1);
}

Window* currentShown() {
    Window* w = currentWindow();
    useWindow(w, true);
    return w;
}

}  // namespace

// === the output window ====================================================================

namespace {

// The window is open, shown, on top and current, and titled with the
// output name.
bool outputWindowIsCurrent(Window* w) {
    if (!w || w != currentWindow()) return false;
    constexpr std::uint16_t kOnScreen = WinOpen | WinShown | WinCurrent;
    if ((w->flags & kOnScreen) != kOnScreen) return false;
    if ((w->flags & WinSavesBack) && raisedListHead() != w) return false;
    return std::strcmp(windowTitle(w), outputName()) == 0;
}

}  // namespace

const char* outputName() { return g_output.name ? g_output.name : kDefaultOutputName; }

void setOutputName(const char* name) {
    char* copy = memDup(name ? name : "", TagWnAux);
    if (g_output.name) memFree(g_output.name);
    g_output.name = copy;
    outputdetail::lastAnswer.window = nullptr;
}

Window* outputWindow() { return g_output.window; }
void setOutputWindow(Window* w) {
    g_output.window = w;
    outputdetail::lastAnswer.window = nullptr;
}

void outputReset() {
    g_output.name = nullptr;
    g_output.window = nullptr;
    outputdetail::lastAnswer.window = nullptr;
}

void outputWindowDeleted(Window* w) {
    if (w == g_output.window) g_output.window = nullptr;
    outputdetail::lastAnswer.window = nullptr;
}

Window* makeOutputWindow() {
    const char* name = outputName();
    if (g_output.window && std::strcmp(windowTitle(g_output.window), name) == 0)
        return g_output.window;
    outputdetail::lastAnswer.window = nullptr;  // another window becomes the output window
    if (Window* found = findWindow(name)) return g_output.window = found;
    g_output.window = nullptr;
    Window* w = createWindow(FrameDouble | WinOptClosed);
    CatchFrame frame;
    try {
        setTitle(w, name);
        setTerminators(w, kCommandTerminators);
        const Settings& s = settings();
        setAttribute(w, AttrStandard, s.colourStandard);
        setAttribute(w, AttrEnhanced, s.colourEnhanced);
        setAttribute(w, AttrBorder, s.colourBorder);
        setStatusInFrame(w, setOn(SetStatus));
        resizeWindow(w, kOutputWidth, kOutputHeight);
        moveWindow(w, kOutputColumn, kOutputRow);
        attachWindow(desktopWindow(), w);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        deleteWindow(w);
        g_output.window = nullptr;
        reraise(frame);
    }
    return g_output.window = w;
}

bool outputWindowCurrentNow() {
    Window* w = g_output.window;
    bool current = outputWindowIsCurrent(w);
    if (w) outputdetail::lastAnswer = outputdetail::Answer{w, windowChanges(), current};
    return current;
}

void useOutputWindow() {
    Window* w = makeOutputWindow();
    openWindow(w);
    selectWindow(w);
}

// === output primitives ======================================================================

void writeText(const char* text) {
    Window* w = currentShown();
    const char* p = text;
    if (w->flags & WinInEscape) p = feedEscape(w, p);
    const char* run = p;
    for (;; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c != 0 && c != 8 && c != 10 && c != 13 && c != 27) continue;
        int n = static_cast<int>(p - run);
        writeRun(w, run, n);
        switch (c) {
        case 0:
            setColumn(w, w->cursorColumn + n);
            placeCursor(w);
            return;
        case 8:
            setColumn(w, w->cursorColumn + n - 1 < 0 ? 0 : w->cursorColumn + n - 1);
            transcriptChar('\b');
            break;
        case 10:
            w->cursorColumn = 0;
            lineFeed(w);
            transcriptChar('\n');
            break;
        case 13:
            w->cursorColumn = 0;
            transcriptChar('\r');
            break;
        default:  // ESC
            setColumn(w, w->cursorColumn + n);
            enterEscape(w);
            p = feedEscape(w, p + 1) - 1;
            break;
        }
        run = p + 1;
    }
}

void writeChar(int ch) {
    Window* w = currentShown();
    unsigned char c = static_cast<unsigned char>(ch);
    if (w->flags & WinInEscape) {
        escapeChar(w, c);
        return;
    }
    switch (c) {
    case 8: setColumn(w, w->cursorColumn - 1); break;
    case 9:
        do putOneChar(w, ' ');
        while (w->cursorColumn % 8 != 0);
        break;
    case 10:
        lineFeed(w);
        w->cursorColumn = 0;
        break;
    case 13: w->cursorColumn = 0; break;
    case 27: enterEscape(w); return;
    default: putOneChar(w, c); break;
    }
    transcriptChar(static_cast<char>(c));
    placeCursor(w);
}

int vprintText(const char* format, va_list args) {
    char buffer[kPrintBufferSize];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) n = 0;
    if (n > kMaxPrinted) n = kMaxPrinted;
    buffer[n] = '\0';
    writeText(buffer);
    return n;
}

int printText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vprintText(format, args);
    va_end(args);
    return n;
}

void writeEnhanced(const char* text) {
    useAttribute(AttrEnhanced);
    writeText(text);
    useAttribute(AttrStandard);
}

void highlightText(const char* format, ...) {
    writeText("\x1b[1m");
    va_list args;
    va_start(args, format);
    vprintText(format, args);
    va_end(args);
    writeText("\x1b[0m");
}

void printValue(const Term& term) {
    CountedText t = displayText(term, -1, -1);
    int n = t.length < kMaxPrinted ? t.length : kMaxPrinted;
    printText("%.*s", n, t.chars);
}

void printValuePadded(const Term& term, const char* fieldName) {
    CountedText t = displayText(term, -1, -1);
    int n = t.length < kMaxPrinted ? t.length : kMaxPrinted;
    int width = setOn(SetHeading) && fieldName ? static_cast<int>(std::strlen(fieldName)) : 0;
    if (width > kMaxPrinted) width = kMaxPrinted;
    // What printText("%*.*s", width, n, t.chars) writes, without the printf
    // machinery: at most n bytes, up to a NUL, right-aligned in `width`.
    if (n > 0) {
        if (const void* nul = std::memchr(t.chars, 0, static_cast<std::size_t>(n)))
            n = static_cast<int>(static_cast<const char*>(nul) - t.chars);
    }
    int pad = width > n ? width - n : 0;
    char buffer[kPrintBufferSize];
    std::memset(buffer, ' ', static_cast<std::size_t>(pad));
    if (n > 0) std::memcpy(buffer + pad, t.chars, static_cast<std::size_t>(n));
    buffer[pad + n] = '\0';
    writeText(buffer);
}

void printValuesCommand(bool newLine, const Term* values, int count) {
    useOutputWindow();
    if (newLine) writeText("\n");
    for (int i = 0; i < count; ++i) {
        if (i > 0) writeChar('\t');
        printValue(values[i]);
    }
}

void pause(int& counter) {
    Window* w = currentWindow();
    useWindow(w, false);
    ++counter;
    if (counter <= w->height - 3) return;
    writeText("\nPress any key to continue ...");
    int key = readKey();
    counter = 1;
    if (key == KeyEsc && setOn(SetEscape)) raiseError(kErrInterrupt);
}

// --- ? and ?? ---------------------------------------------------------------------

namespace {
void printList(bool newLine, ArgSlots& slots) {
    int n = slotListCount(slots, kPrintValuesSlot);
    Term* values = slotTerm(slots, kPrintValuesSlot);
    for (int i = 0; i < n; ++i) resolveValue(values[i]);
    printValuesCommand(newLine, values, n);
}
}  // namespace

void printCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) { printList(true, slots); }
void printSameLineCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    printList(false, slots);
}

}  // namespace qb
