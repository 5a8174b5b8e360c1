// platform: the only layer that talks to Linux, the terminal and the clock.
//
// Everything above sees these small interfaces:
//   - the screen: a 25 x 80 array of (character, attribute) cells that the
//     window manager reads and writes directly, plus cursor position/shape;
//     a back end (virtual, terminal) shows it when screenFlush() is called;
//   - keys: 16-bit key codes (character, or 128 + PC scan code) decoded from
//     terminal bytes, with the PC hot-key word (shift nibble << 8 | scan);
//   - the transcript: in headless runs every character the output
//     primitives process is mirrored to stdout;
//   - the clock (QB_CLOCK fixes it), sound, and the run mode.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qb {

// --- run mode ---------------------------------------------------------------
enum class RunMode { Headless, Interactive };
struct PlatformOptions {
    bool headless = false;          // --headless
    const char* screenDump = nullptr;   // --screen=FILE
    const char* attrsDump = nullptr;    // --attrs=FILE
};
void platformInit(const PlatformOptions& opts);  // picks the mode, sets up back end
void platformShutdown();                          // restores the terminal (idempotent)
RunMode runMode();
bool isHeadless();
// Writes the --screen / --attrs dumps if they were asked for (idempotent).
void platformWriteDumps();

// --- screen -------------------------------------------------------------------
constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
struct Cell { std::uint8_t ch; std::uint8_t attr; };
Cell* videoMemory();                 // kScreenRows * kScreenCols cells, row-major
int videoMode();                     // 3 (colour text) on this platform
void screenSetCursor(int row, int col);
void screenGetCursor(int& row, int& col);
void screenSetCursorShape(int start, int end);   // start 15, end 0 hides it
void screenGetCursorShape(int& start, int& end);
// BIOS-style scroll: lines > 0 up, < 0 down; vacated lines get attr.
void screenScroll(int lines, std::uint8_t attr, int left, int top, int width, int height);
void screenFlush();                  // shows changed cells (no-op when virtual)

// --- keys ---------------------------------------------------------------------
constexpr int kKeyNone = 0;
constexpr int kKeyEndOfInput = -1;    // headless input exhausted
struct KeyEvent {
    int code;                // 16-bit key code, or kKeyEndOfInput
    std::uint16_t hotWord;   // (shift nibble << 8) | scan code, 0 if unknown
};
// Blocks until a key arrives (flushing the screen first).  At the end of
// headless input returns kKeyEndOfInput.
KeyEvent platformReadKey();
// The next key not yet read, without removing it; code 0 when none waits
// (never blocks; at end of headless input returns code 0).
KeyEvent platformPeekKey();
bool platformKeyWaiting();
void platformFlushKeys();            // drop keys typed ahead
bool platformInputExhausted();       // headless stdin at its end

// --- transcript (headless) ----------------------------------------------------
// Mirrors processed output characters to stdout in headless mode (no-op when
// interactive).  Escape sequences must already be removed by the caller.
void transcriptWrite(const char* text, std::size_t n);
void transcriptChar(char c);

// --- clock --------------------------------------------------------------------
struct ClockTime { int year, month, day, hour, minute, second, hundredths; };
ClockTime platformNow();             // QB_CLOCK=YYYY-MM-DDTHH:MM:SS fixes it

// --- sound --------------------------------------------------------------------
// A tone of `frequency` Hz for `ticks` timer ticks (1/18.2 s each).
void platformTone(int frequency, int ticks);

// --- signals ------------------------------------------------------------------
// Called (outside any signal handler) when SIGTERM/SIGHUP/SIGINT arrived;
// the interpreter closes its tables and exits.
void setTerminationHandler(void (*handler)(int signal));
// Polled by long loops: true once a termination signal was received.
bool terminationPending();

}  // namespace qb
