// Shared unit-test fixture pieces: the error code a callable raises, a
// test TempSpace for tests that run without the evaluator, Term values
// made in one call, scripted key input, the fresh arena / settings / screen
// a fixture starts from, the captured transcript, and reading the virtual
// screen back as text.
// Header-only; catchRaised (the raised code and text) lives beside it in
// unit/core/catch_helper.h and comes in with this header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/keyboard.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/builtins.h"
#include "expr/evaluator.h"
#include "expr/format.h"
#include "expr/mvars.h"
#include "expr/term.h"
#include "platform/platform.h"
#include "screen/output.h"
#include "screen/window.h"
#include "unit/core/catch_helper.h"

namespace qb::test {

// --- errors -------------------------------------------------------------------------

// The code `work` raised, or 0 when it returned normally.
template <class F>
ErrorCode raisedBy(F&& work) {
    CatchFrame frame;
    try {
        work();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        return frame.code();
    }
    return 0;
}

// --- test TempSpace -----------------------------------------------------------------

// Hands out consecutive pieces of one static buffer and starts again at its
// front when a request does not fit; a request larger than the whole buffer
// raises the TempSpace error as the real allocator does.
inline constexpr std::size_t kTestTempSize = 4096;
inline constexpr ErrorCode kTestTempOverflow = 0x401D;

inline char* testTemp(std::size_t n) {
    static char space[kTestTempSize];
    static std::size_t used = 0;
    if (n > sizeof space) raiseError(kTestTempOverflow);
    if (used + n > sizeof space) used = 0;
    char* p = space + used;
    used += n;
    return p;
}

// --- Term values -----------------------------------------------------------------------

inline Term num(double v, int width = 10, int decimals = 0) {
    Term t{};
    setNumberExact(t, v, width, decimals);
    return t;
}
inline Term str(const char* s) {  // refers to s, which must outlive the term
    Term t{};
    setStringRef(t, s);
    return t;
}
inline Term logical(bool b) {
    Term t{};
    setLogical(t, b);
    return t;
}

// --- keys ---------------------------------------------------------------------------

// Replaces the headless key input with `bytes` (terminal key strings).
inline void script(std::string_view bytes) { platformSetKeyInput(bytes.data(), bytes.size()); }

// --- fresh state ----------------------------------------------------------------------
// Built from the modules' own resets, one helper per layer; a fixture calls
// those of its layer and below, in this order.  Each forgets what the old
// arena held, so it runs after arenaCreate (or after the module released it).

// Core: a new 64K arena and the settings at their defaults.
// Returns the arena size (0: none could be made).
inline std::uint32_t freshArenaAndSettings() {
    std::uint32_t size = arenaCreate(65535);
    resetSettings();
    return size;
}

// Core: an empty services record, no pushback, paste text or key definitions.
inline void freshServicesAndKeyboard() {
    services() = Services{};
    keyboardReset();
}

// Expressions: the default temporary space with an empty value stack and no
// marks, the public variable level, no READ results, dates month first.
inline void freshEvaluator() {
    setTempSpaceSize(kDefaultTempSpace);
    mvarsInit();
    setReadResults(0, 0);
    setDateDayFirst(false);
}

// A blank virtual screen, the window manager and the Command window anew.
inline void freshScreen() {
    platformResetScreen();
    windowsInit();
    outputReset();
    services().windowDeleted = outputWindowDeleted;
}

// --- transcript -----------------------------------------------------------------------

inline std::string& transcript() {
    static std::string text;
    return text;
}
inline void captureTranscript(const char* text, std::size_t n) { transcript().append(text, n); }

// Empties the captured transcript and sends all further output to it.
inline void captureFreshTranscript() {
    transcript().clear();
    setTranscriptSink(captureTranscript);
}

// --- reading the screen ---------------------------------------------------------------

using CellFold = char (*)(std::uint8_t);

// Double-frame characters to + - | and the shade to %; others unchanged.
inline char foldDoubleFrame(std::uint8_t c) {
    switch (c) {
    case 0xC9:
    case 0xBB:
    case 0xC8:
    case 0xBC: return '+';
    case 0xCD: return '-';
    case 0xBA: return '|';
    case 0xB0: return '%';
    default: return static_cast<char>(c);
    }
}

// As foldDoubleFrame, and the single-frame characters too.
inline char foldAnyFrame(std::uint8_t c) {
    switch (c) {
    case 0xDA:
    case 0xBF:
    case 0xC0:
    case 0xD9: return '+';
    case 0xC4: return '-';
    case 0xB3: return '|';
    default: return foldDoubleFrame(c);
    }
}

// n characters of screen row `row` from column `col`, each passed through fold.
inline std::string screenRow(CellFold fold, int row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n; ++c) s += fold(videoMemory()[row * kScreenCols + c].ch);
    return s;
}

inline std::uint8_t attrAt(int row, int col) { return videoMemory()[row * kScreenCols + col].attr; }

inline std::vector<Cell> snapshot() {
    return std::vector<Cell>(videoMemory(), videoMemory() + kScreenRows * kScreenCols);
}

// Is the screen the snapshot `a`, cell for cell in character and attribute?
inline bool sameScreen(const std::vector<Cell>& a) {
    const Cell* v = videoMemory();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].ch != v[i].ch || a[i].attr != v[i].attr) return false;
    return true;
}

}  // namespace qb::test
