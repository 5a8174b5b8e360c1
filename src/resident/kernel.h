// kernel: the resident kernel on Linux.
//
// Going resident means: the interpreter hides its windows and blocks in waitForPopUp() until a hot key
// arrives from the terminal (or, headless, until input ends, which shuts the
// interpreter down).  The kernel owns the hot-key table (the words; their
// command texts belong to the keyboard module) and the single-instance test:
// a resident interpreter listens on a Unix-domain socket private to the user,
// and a second copy that can connect to it refuses to load.
#pragma once
#include <cstdint>

namespace qb {

constexpr int kHotKeySlots = 30;   // at most 29 in use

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
// interpreter resident (it starts answering the single-instance test).
void waitForPopUp(bool wakeOnKeyRead);

// True when another interpreter of this user is resident.
bool isAlreadyResident();

// True once the interpreter has gone resident at least once.
bool hasBeenResident();

// When headless input ends, waitForPopUp runs services().endOfInput (which
// does not return), or ends the process with status 0 without one.

// Releases the single-instance socket (shutdown, RESIDENT CLEAR).
void kernelShutdown();

// Whether a hot-key word matches a key word typed at the terminal: the
// terminal cannot tell left from right Shift, so a typed Shift (3) matches
// words whose shift bits are 1, 2 or 3.
bool hotKeyMatches(std::uint16_t defined, std::uint16_t typed);

}  // namespace qb
