// keyboard: key codes as the interpreter sees them and the one reading path
// for keys (pushback, the KEYBOARD/paste text, key definitions), the
// type-ahead check between statements, INKEY codes and editing classes.
//
// This is the low half of the keyboard: everything the line editor, the
// evaluator, the output pager and the built-in functions need.  The KEYBOARD
// command, the hot-key texts and the listings are in resident/keyboard and
// resident/displays.
//
// Invariants: at most 29 key definitions are stored (the 30th raises 0x6036
// and leaves the table unchanged); every definition text is an arena copy
// tagged Keybind, the paste text is tagged Misc.  A definition runs only
// through services().runKeyCommand and only with SET KEYS ON.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace qb {

// --- key codes: the character, or 128 + scan code for an extended key -------
enum KeyCode : int {
    KeyBackspace = 8,
    KeyTab = 9,
    KeyLineFeed = 10,
    KeyEnter = 13,
    KeyEsc = 27,
    KeyF1 = 187,
    KeyF2 = 188,
    KeyF10 = 196,
    KeyHome = 199,
    KeyUp = 200,
    KeyPgUp = 201,
    KeyLeft = 203,
    KeyRight = 205,
    KeyEnd = 207,
    KeyDown = 208,
    KeyPgDn = 209,
    KeyIns = 210,
    KeyDel = 211,
    KeyCtrlLeft = 243,
    KeyCtrlRight = 244,
    KeyCtrlEnd = 245,
    KeyCtrlPgDn = 246,
    KeyCtrlHome = 247,
    KeyCtrlPgUp = 260,
};
constexpr int kKeyClassNone = 255;

// --- reading -----------------------------------------------------------------
// Waits for a key: the pushback first, then the KEYBOARD text, then the
// platform queue.  A defined key runs its command and is not returned.  At
// the end of headless input services().endOfInput runs (0x1001 "End of
// file" when none is set).
int readKey();
void pushBackKey(int key);  // 0 clears the pushback
int pushedBackKey();
// True when a key that is not a defined key waits (defined keys that are
// found run their command first).
bool keyWaiting();
// The statement check: 0x6028 when the stack is nearly used up; Esc typed
// ahead with SET ESCAPE ON discards type-ahead, paste text and pushback and
// raises 0x100B; defined keys typed ahead run.  Keys are not consumed.
// The common case (stack room, no key can be waiting) is inline.
namespace keyboarddetail {
// The lowest frame address the stack check lets pass; 0 until the base
// the check measures from is known.
extern std::uintptr_t stackLimit;
}  // namespace keyboarddetail
void pollKeyboardSlow();
// Whether a frame at address `here` has the room the check asks for (the
// frame address, not a local's: locals may live on a side stack under
// instrumentation).
inline bool stackRoomAt(std::uintptr_t here) {
    return here >= keyboarddetail::stackLimit && keyboarddetail::stackLimit;
}
inline void pollKeyboard() {
    if (stackRoomAt(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))) &&
        platformKeysQuiet())
        return;
    pollKeyboardSlow();
}
// Runs the definition of `key` when SET KEYS is ON and one exists.
bool runKeyDefinition(int key);

// INKEY code of a key (F1 28, F2..F10 -1..-9, cursor keys as control codes).
int normaliseKey(int key);
// The READ editing class of a key (via its INKEY code); 255 = none.
int keyClass(int key);

// The stack check of pollKeyboard measures from `base` (when it is never
// set, the first pollKeyboard call records its own frame).
void setStackBase(const void* base);

// --- paste text, type-ahead ----------------------------------------------------
// The paste text (KEYBOARD): the interpreter's next key reads take it (a 0
// byte followed by another byte is an extended key: 128 + that byte).
void pasteClear();
void pasteAppend(const char* text, std::size_t length);
std::size_t pasteBytesLeft();
// Takes the next key of the paste text for the program underneath (no key
// definition applies): a character, with `extended` false, or 128 + scan
// code of a 0-byte pair, with `extended` true; 0 when the text is used up.
int pasteTakeKey(bool& extended);
// CLEAR TYPEAHEAD: drops keys typed ahead and the paste text.
void clearTypeahead();

// --- key definitions (SET KEY) ---------------------------------------------------
constexpr int kMaxKeyDefinitions = 29;
// text nullptr removes the definition; a 30th definition raises 0x6036.
void setKeyDefinition(int inkeyCode, const char* text);
int keyDefinitionCount();
const char* keyDefinitionText(int inkeyCode);  // nullptr when undefined
// Definition i (0 .. count-1) in the order defined: its INKEY code and text.
int keyDefinitionCodeAt(int index);
const char* keyDefinitionTextAt(int index);
void clearKeyDefinitions();

// Forgets every definition, the paste text and the pushback without freeing
// anything (start-up, and tests after arenaCreate).
void keyboardReset();

}  // namespace qb
