// keyboard: key codes as the interpreter sees them, the one reading path
// (pushback, the KEYBOARD/paste text, key definitions), the type-ahead
// check between statements, INKEY codes and editing classes, SET KEY and
// the command texts of SET HOTKEY, and their listings.
//
// Invariants: at most 29 key definitions and 29 hot keys are stored (the
// 30th raises 0x6036 / 0x6035 and leaves the tables unchanged); every text
// is an arena copy tagged Keybind (the paste text is tagged Misc).  The
// hot-key words live in the kernel's table (resident/kernel.h); this module
// keeps text i for word i, in the same order.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qb {

struct Term;

// --- key codes: the character, or 128 + scan code for an extended key -------
enum KeyCode : int {
    KeyBackspace = 8, KeyTab = 9, KeyLineFeed = 10, KeyEnter = 13, KeyEsc = 27,
    KeyF1 = 187, KeyF2 = 188, KeyF10 = 196,
    KeyHome = 199, KeyUp = 200, KeyPgUp = 201, KeyLeft = 203, KeyRight = 205,
    KeyEnd = 207, KeyDown = 208, KeyPgDn = 209, KeyIns = 210, KeyDel = 211,
    KeyCtrlLeft = 243, KeyCtrlRight = 244, KeyCtrlEnd = 245, KeyCtrlPgDn = 246,
    KeyCtrlHome = 247, KeyCtrlPgUp = 260,
};
constexpr int kKeyClassNone = 255;

// --- reading -----------------------------------------------------------------
// Waits for a key: the pushback first, then the KEYBOARD text, then the
// platform queue.  A defined key runs its command and is not returned.  At
// the end of headless input the end-of-input handler runs (0x1001 "End of
// file" when none is registered).
int readKey();
void pushBackKey(int key);            // 0 clears the pushback
int pushedBackKey();
// True when a key that is not a defined key waits (defined keys that are
// found run their command first).
bool keyWaiting();
// The statement check: 0x6028 when the stack is nearly used up; Esc typed
// ahead with SET ESCAPE ON discards type-ahead, paste text and pushback and
// raises 0x100B; defined keys typed ahead run.  Keys are not consumed.
void pollKeyboard();
// Runs the definition of `key` when SET KEYS is ON and one exists.
bool runKeyDefinition(int key);

// INKEY code of a key (F1 28, F2..F10 -1..-9, cursor keys as control codes).
int normaliseKey(int key);
// The READ editing class of a key (via its INKEY code); 255 = none.
int keyClass(int key);

// --- hooks ---------------------------------------------------------------------
// Runs a command line (executeCommandText(text, 0)); until it is set, key
// definitions cannot run and are treated as ordinary keys.
void setKeyCommandRunner(void (*runner)(const char* text));
// Called by readKey when headless input is exhausted; must not return.
void setEndOfInputHandler(void (*handler)());
// The stack check of pollKeyboard measures from `base` (the lead's main
// sets it; otherwise the first pollKeyboard call records its own frame).
void setStackBase(const void* base);

// --- KEYBOARD, paste text, type-ahead ------------------------------------------
// KEYBOARD value: the paste text is replaced by the value's display text;
// the interpreter's next key reads take it (a 0 byte followed by another
// byte is an extended key: 128 + that byte).
void keyboardCommand(const Term& value);
void pasteClear();
void pasteAppend(const char* text, std::size_t length);
std::size_t pasteBytesLeft();
// CLEAR TYPEAHEAD: drops keys typed ahead and the paste text.
void clearTypeahead();

// --- SET KEY ---------------------------------------------------------------------
constexpr int kMaxKeyDefinitions = 29;
// text nullptr removes the definition; a 30th definition raises 0x6036.
void setKeyDefinition(int inkeyCode, const char* text);
int keyDefinitionCount();
const char* keyDefinitionText(int inkeyCode);   // nullptr when undefined
void clearKeyDefinitions();

// --- SET HOTKEY ------------------------------------------------------------------
enum HotKeyModifier : unsigned {
    HotRightShift = 1, HotLeftShift = 2, HotShift = 3, HotCtrl = 4, HotAlt = 8,
};
constexpr int kMaxHotKeys = 29;
// The hot-key word of a modifier set (HotKeyModifier bits) and a scan code.
std::uint16_t hotKeyWord(unsigned modifiers, int scanCode);
// text nullptr removes the hot key; a 30th raises 0x6035.
void setHotKey(std::uint16_t word, const char* text);
// The command text of entry `index` of the kernel's table (nullptr outside).
const char* hotKeyText(int index);
void clearHotKeys();

// Forgets every definition, hot key, the paste text and the pushback without
// freeing anything (start-up, and tests after arenaCreate).
void keyboardReset();

// --- listings ----------------------------------------------------------------------
// DISPLAY (paged through the pager) or LIST HOTKEYS / KEYS, written to the
// current window.
void listHotKeys(bool paged);
void listKeys(bool paged);

}  // namespace qb
