// ptyhost: the pseudo-terminal host of resident mode -- the program
// underneath (the user's shell) runs in a pseudo-terminal the size of the
// real terminal; libvterm keeps its screen; the host draws that screen on
// the real terminal and passes keys through, except hot keys.
//
// The resident kernel sees one blocking call, ptyHostWait, which returns at
// the next event: a hot key, a service request, the end of a paste, or the
// end of the program.  Without a host (headless runs, or when the pseudo-
// terminal cannot be made) the same call waits on the interpreter's own key
// source and the service socket, and a paste goes nowhere.
//
// Invariants: the real terminal shows the program's screen (from libvterm)
// whenever the host waits; ptyHostCapture puts the top-left 80 x 25 of that
// screen into the cell array (code page 437, PC attributes) and makes the
// terminal back end redraw everything; keys are read from the terminal only
// inside ptyHostWait, and bytes read past a hot key are kept for the next
// wait.  The program's output is read only inside ptyHostWait and
// ptyHostRelay: what it writes while the interpreter is up waits in the
// pseudo-terminal and is shown at the next wait.
#pragma once
#include <cstdint>

namespace qb {

// Starts `program` (nullptr: $SHELL, else /bin/sh; a given text runs
// through /bin/sh -c) in a pseudo-terminal of the real terminal's size,
// with `greeting` shown on its screen first (may be nullptr).  Only on an
// interactive terminal; false (no host) otherwise or on failure.
bool ptyHostStart(const char* program, const char* greeting);
bool ptyHostActive();

enum class HostEventKind { HotKey, Service, PasteDone, Ended, InputEnded };
struct HostEvent {
    HostEventKind kind;
    int index;   // HotKey: the index the matcher returned
    int status;  // Ended: the program's exit status (128 + signal)
};
constexpr int kPasteExtended = 0x10000;
struct HostWait {
    // Index of the hot key a typed key word is, or -1.
    int (*match)(std::uint16_t hotWord);
    // The next key to type into the program: a character (1..255), or
    // kPasteExtended | (128 + scan code); 0 when the text is used up.
    // nullptr: nothing to type.
    int (*nextPasteKey)();
    int pasteDelayMs;       // between two typed keys (<= 0: none)
    bool returnAfterPaste;  // PasteDone once the text is typed
};
// Gives the terminal to the program underneath and waits for the next
// event.  While a paste is typed, hot keys are ordinary keys.
HostEvent ptyHostWait(const HostWait& wait);

// The program's screen into the cell array and its cursor into the cursor
// position (nothing without a host).
void ptyHostCapture();
// Drops keys passed to the program that it has not read yet, and keys read
// from the terminal that were not passed on.
void ptyHostFlushInput();
// After the interpreter has ended its own part: relays keys and output,
// with no hot keys, until the program ends; returns its exit status.
int ptyHostRelay();
// Hangs the program up (closes the pseudo-terminal; idempotent).
void ptyHostStop();

// The terminal byte sequence of an extended key (128 + scan code) as an
// xterm in normal cursor mode sends it; "" for keys without one (exposed
// for tests; the host itself asks libvterm, which follows the program's
// modes).
const char* extendedKeySequence(int key);

}  // namespace qb
