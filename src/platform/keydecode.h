// keydecode: turns terminal input bytes into PC key events.
//
// A pure function over a byte buffer, shared by the headless key source
// (stdin bytes) and the interactive terminal.  It knows the xterm/VT key
// strings (CSI and SS3 forms with modifier parameters, the Linux console's
// F1-F5), optional extra strings taken from terminfo, ESC + key as Alt,
// control characters and, when asked, UTF-8 characters (mapped back to code
// page 437; a character outside it is consumed and marked refused).
//
// Esc and Alt: only "[" (CSI) and "O" (SS3) start a sequence after ESC.  A
// lone ESC, or ESC followed by any other byte, is the Esc key, and the byte
// after it is a key of its own -- except on an interactive terminal
// (`escAlt`), where ESC and a printable byte arriving together are what the
// terminal sends for Alt with that key.  Alt with a character can always be
// written out as CSI code;mods u or as xterm's CSI 27;mods;code ~ (mods 3 =
// Alt, 5 = Ctrl), which is how key files give Alt-letters for hot keys.
//
// Invariants: it never reads past `n`; it consumes at least one byte
// whenever it returns a result (used > 0).
//
// Hot-key words: (shift nibble << 8) | the PC make code of the physical key
// (so Alt-F10 is 0x0844 and Ctrl-Left 0x044B).  Nibble bits: 1 right shift,
// 2 left shift, 4 Ctrl, 8 Alt.  A terminal cannot tell the two Shift keys
// apart, so a shifted key carries 3 (both bits); a hot-key matcher should
// accept a table word whose shift bits are 1, 2 or 3 for it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace qb {

// PC modifier bits of the hot-key word's shift nibble.
constexpr std::uint16_t kHotShift = 0x3;
constexpr std::uint16_t kHotCtrl = 0x4;
constexpr std::uint16_t kHotAlt = 0x8;

// A terminal key string with the key it stands for (from terminfo).
struct KeyString {
    const char* bytes;
    int code;
    std::uint16_t hotWord;
};

struct DecodedKey {
    KeyEvent key;  // code 0: bytes consumed but no key (unknown sequence)
    int used;      // bytes consumed; 0 = the bytes may start a longer
                   // sequence and more may come (only when !complete)
    bool refused;  // a well-formed UTF-8 character outside code page 437
                   // (code 0): the key source rings the bell for it
};

struct DecodeOptions {
    bool utf8 = false;                 // decode UTF-8 into code page 437
    bool escAlt = false;               // ESC + printable byte = Alt + key
    const KeyString* extra = nullptr;  // tried before the built-in forms
    int extraCount = 0;
};

// Decodes the first key in bytes[0..n), n > 0.  `complete` says that no
// further bytes follow soon (end of input, or the Esc timeout passed), so a
// lone ESC is the Esc key and an unfinished sequence is taken as it stands.
DecodedKey decodeKey(const unsigned char* bytes, std::size_t n, bool complete,
                     const DecodeOptions& opts = DecodeOptions());

// The event of an ordinary character byte (1..255) with its hot-key word
// (US layout; 0 when the byte has no key of its own).
KeyEvent charKey(unsigned char c);

}  // namespace qb
