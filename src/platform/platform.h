// platform: the only layer that talks to Linux, the terminal and the clock.
//
// Everything above sees these small interfaces:
//   - the screen: a 25 x 80 array of (character, attribute) cells that the
//     window manager reads and writes directly, plus cursor position/shape;
//     a back end (virtual, terminal) shows it when screenFlush() is called;
//   - keys: 16-bit key codes (character, or 128 + PC scan code) decoded from
//     terminal bytes, with the PC hot-key word (shift nibble << 8 | scan);
//     the scan code of the word is the physical key's make code (Alt-F10 is
//     0x0844, Ctrl-Left 0x044B) and the nibble holds 4 Ctrl, 8 Alt and, for
//     Shift, 3: a terminal cannot tell left from right Shift, so a hot-key
//     matcher accepts table words whose shift bits are 1, 2 or 3 for it;
//   - the transcript: in headless runs every character the output
//     primitives process is mirrored to stdout; interactive runs print it
//     to the normal screen at the end;
//   - the clock (QB_CLOCK fixes it), sound, and the run mode.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>

namespace qb {

// --- run mode ---------------------------------------------------------------
enum class RunMode { Headless, Interactive };
struct PlatformOptions {
    bool headless = false;             // --headless
    const char* screenDump = nullptr;  // --screen=FILE
    const char* attrsDump = nullptr;   // --attrs=FILE
};
// Picks the mode and sets up the back end.  The application makes the
// last-resort report call platformLastResort (services record).
void platformInit(const PlatformOptions& opts);
void platformShutdown();  // restores the terminal (idempotent)
bool isHeadless();
// Writes the --screen / --attrs dumps if they were asked for (idempotent).
void platformWriteDumps();
// For an error no frame catches: the dumps asked for show the screen as it
// stood, and the terminal is restored before the report prints.
void platformLastResort();

// --- screen -------------------------------------------------------------------
constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
struct Cell {
    std::uint8_t ch;
    std::uint8_t attr;
};
Cell* videoMemory();  // kScreenRows * kScreenCols cells, row-major
int videoMode();      // 3 (colour text) on this platform
void screenSetCursor(int row, int col);
void screenGetCursor(int& row, int& col);
// start above end (the usual form is start 15, end 0) or start bit 5 hides
// the cursor; a shape of 4 or more lines shows as a block, else underline.
void screenSetCursorShape(int start, int end);
void screenGetCursorShape(int& start, int& end);
// BIOS-style scroll: lines > 0 up, < 0 down; vacated lines get attr.  As in
// the BIOS, lines == 0 or |lines| >= height blanks the whole rectangle.  The
// rectangle is clipped to the screen; width or height <= 0 does nothing.
void screenScroll(int lines, std::uint8_t attr, int left, int top, int width, int height);
void screenFlush();  // shows changed cells (no-op when virtual)

// --- keys ---------------------------------------------------------------------
constexpr int kKeyNone = 0;
constexpr int kKeyEndOfInput = -1;  // headless input exhausted
struct KeyEvent {
    int code;               // 16-bit key code, or kKeyEndOfInput
    std::uint16_t hotWord;  // (shift nibble << 8) | scan code, 0 if unknown
};
// Blocks until a key arrives (flushing the screen first).  At the end of
// headless input returns kKeyEndOfInput.
KeyEvent platformReadKey();
// The next key not yet read, without removing it; code 0 when none waits
// (at end of headless input returns code 0).  It does not wait for typing,
// except that headless input from a pipe or file counts as typed ahead:
// until its first bytes or its end have arrived, a peek waits for them (up
// to a second).
KeyEvent platformPeekKey();
// What the checks between statements look at, not removed: on the terminal
// the most recently typed key (code 0 when none waits); headless the next
// key not read, as platformPeekKey (keys on stdin count as typed ahead).
// On the terminal it costs no system call in the common case: the terminal
// is read at most every 20 ms, and at most every 60 ms the screen is shown,
// so a running program's output appears while it runs.
KeyEvent platformLatestKey();
// True when `key` asks to interrupt a running command: Esc, and on the
// terminal also Ctrl-C (a line editor reading it still gets key 3).
bool platformInterruptKey(const KeyEvent& key);
bool platformKeyWaiting();
namespace detail {
extern bool gKeysQuiet;                            // kept by the key source (keys.cpp)
extern int gQuietLooks;                            // kept by the key source (keys.cpp)
extern volatile std::sig_atomic_t gPendingSignal;  // set by the termination handler
}  // namespace detail
// The common case of the statement-time check as a flag test: true when
// platformLatestKey would give code 0 without looking at anything -- headless
// input has ended with nothing left undecoded or peeked at, and no
// termination signal waits.  False says nothing: ask platformLatestKey.
// On the terminal it also answers the next few looks after one that found
// nothing (keys typed meanwhile are seen a few statements later).
inline bool platformKeysQuiet() {
    if (detail::gPendingSignal != 0) return false;
    if (detail::gKeysQuiet) return true;
    if (detail::gQuietLooks <= 0) return false;
    --detail::gQuietLooks;
    return true;
}
// Key codes 128..255 are both extended keys (128 + scan code) and the code
// page 437 characters 80h..FFh.  True when `key` is the last key
// platformReadKey gave and that was a character typed (é typed in UTF-8,
// a raw byte of a key file), not an extended key.
bool platformTypedCharacter(int key);
// Drops keys typed ahead: the terminal's pending input, and the key already
// looked at by platformPeekKey.  Headless, the unread rest of stdin is kept
// (it is the rest of the key script, not keys typed during the run).
void platformFlushKeys();
bool platformInputExhausted();  // headless stdin at its end

// --- transcript ------------------------------------------------------------------
// Mirrors processed output characters to stdout in headless mode; on the
// terminal they are kept (the last few thousand lines) and printed to the
// normal screen after the terminal is restored at the end.  Escape
// sequences must already be removed by the caller.
void transcriptWrite(const char* text, std::size_t n);
void transcriptChar(char c);

// --- clock --------------------------------------------------------------------
struct ClockTime {
    int year, month, day, hour, minute, second, hundredths;
};
ClockTime platformNow();  // QB_CLOCK=YYYY-MM-DDTHH:MM:SS fixes it

// --- sound --------------------------------------------------------------------
// A tone of `frequency` Hz for `ticks` timer ticks (1/18.2 s each).
void platformTone(int frequency, int ticks);

// --- signals ------------------------------------------------------------------
// Called (outside any signal handler) when SIGTERM/SIGHUP/SIGINT arrived;
// the interpreter closes its tables and exits.
void setTerminationHandler(void (*handler)(int signal));
// Polled by long loops: true once a termination signal was received.
bool terminationPending();
// If a termination signal arrived: restores the terminal and runs the handler
// (once).  With no handler, the process ends by that signal.  The key
// functions and platformTone call this; long loops may call it too.
void platformCheckTermination();

// --- test hooks ---------------------------------------------------------------
// Route the transcript to `sink` instead of stdout (nullptr restores stdout);
// the sink sees exactly the bytes stdout would get.
void setTranscriptSink(void (*sink)(const char* text, std::size_t n));
// Feed keys from these bytes (decoded like headless stdin), then end of
// input.  The bytes are copied.
void platformSetKeyInput(const char* bytes, std::size_t n);
// Blanks the screen (attribute 07h), cursor to 0,0, default shape 6..7.
void platformResetScreen();
// False: tones return at once instead of waiting their length (fuzz targets,
// which must not sleep).  On by default.
void setToneWaits(bool on);

}  // namespace qb
