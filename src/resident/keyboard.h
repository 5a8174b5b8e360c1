// keyboard: the high half of the keyboard -- the KEYBOARD command's text
// and the command texts of SET HOTKEY.  Key codes, readKey, the paste text
// and key definitions are the low half, core/keyboard (included here for
// the modules that use both); the key listings are in resident/displays.
//
// Invariants: at most 29 hot keys are stored (the 30th raises 0x6035 and
// leaves the table unchanged); every text is an arena copy tagged Keybind.
// The hot-key words live in the kernel's table (resident/kernel.h); this
// module keeps text i for word i, in the same order.
#pragma once
#include <cstdint>

#include "core/keyboard.h"

namespace qb {

struct Term;

// --- KEYBOARD ------------------------------------------------------------------
// KEYBOARD value: the paste text is replaced by the value's display text.
void keyboardCommand(const Term& value);

// --- SET HOTKEY ------------------------------------------------------------------
enum HotKeyModifier : unsigned {
    HotRightShift = 1,
    HotLeftShift = 2,
    HotShift = 3,
    HotCtrl = 4,
    HotAlt = 8,
};
constexpr int kMaxHotKeys = 29;
// The hot-key word of a modifier set (HotKeyModifier bits) and a scan code.
std::uint16_t hotKeyWord(unsigned modifiers, int scanCode);
// text nullptr removes the hot key; a 30th raises 0x6035.
void setHotKey(std::uint16_t word, const char* text);
// The command text of entry `index` of the kernel's table (nullptr outside).
const char* hotKeyText(int index);
void clearHotKeys();

// Forgets every hot key and its text without freeing anything (start-up,
// and tests after arenaCreate); keyboardReset does the same for the low half.
void hotKeysReset();

}  // namespace qb
