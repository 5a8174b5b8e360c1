// kernel: the resident kernel on Linux.
//
// Going resident starts the pseudo-terminal host (platform/ptyhost) with the
// user's shell when the terminal is interactive, and the service socket
// (platform/instance).  waitForPopUp gives the terminal to the program
// underneath and returns at the next pop-up: a hot key typed at the
// terminal, or a run request on the socket.  Headless (no program
// underneath) it reads hot keys from the key script; the end of that input
// shuts the interpreter down.  The kernel owns the hot-key table (the words;
// their command texts belong to the keyboard module), popUpKey, the pop-up
// buffer and the single-instance test.
//
// Invariants: the service answers "up" from a pop-up until the next
// waitForPopUp; a run request is answered, with the pop-up buffer, when the
// interpreter goes back to sleep after it; text left in the paste buffer
// when the interpreter goes to sleep is typed into the program underneath.
#pragma once
#include <cstdint>

namespace qb {

constexpr int kHotKeySlots = 30;  // at most 29 in use

struct HotKeyTable {
    std::uint16_t count;
    std::uint16_t keys[kHotKeySlots];  // (shift nibble << 8) | scan code
};
const HotKeyTable& getHotKeys();
void setHotKeys(const HotKeyTable& table);

// The pop-up buffer of 128 bytes (SET INTBUFFER TO and service requests).
constexpr int kPopUpBufferSize = 128;
char* popUpBuffer();

// Index in the hot-key table of the key that caused the last pop-up, or -1
// for a pop-up through the service interface.
int popUpKey();

// Blocks until the user pops the interpreter up; the first call makes the
// interpreter resident (host started, service answering).  With
// wakeOnKeyRead (PASTE) it returns once the paste text has been typed into
// the program underneath, popUpKey unchanged.
void waitForPopUp(bool wakeOnKeyRead);

// True when another interpreter of this user is resident.
bool isAlreadyResident();

// True once the interpreter has gone resident at least once.  It never
// leaves the resident modes after that, so this is also "resident now".
bool hasBeenResident();

// The resident message, shown on the screen of the program underneath when
// the host starts (kept until then).
void setResidentGreeting(const char* text);
// The program the host starts (nullptr: $SHELL, else /bin/sh).
void setHostProgram(const char* program);
bool hostActive();

// When headless input ends, waitForPopUp runs services().endOfInput (which
// does not return), or ends the process with status 0 without one.  When
// the program underneath ends it runs services().hostEnded(status), or ends
// the process with that status.

// Releases the service socket and hangs up the program underneath
// (shutdown).
void kernelShutdown();
// RESIDENT CLEAR under the host: the socket is closed and the host relays
// keys and output without hot keys until the program underneath ends;
// returns its exit status.
int kernelUnload();

// Whether a hot-key word matches a key word typed at the terminal: the
// terminal cannot tell left from right Shift, so a typed Shift (3) matches
// words whose shift bits are 1, 2 or 3.
bool hotKeyMatches(std::uint16_t defined, std::uint16_t typed);

}  // namespace qb
