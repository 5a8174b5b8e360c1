// rescmds: the commands of the resident subsystem -- KEYBOARD, CLEAR (with
// CLEAR TYPEAHEAD), SOUND, and the SET HOTKEY and SET KEY forms -- with
// their grammars and the names of the grammars' options, flags and slots.
//
// The handlers decode their slots and work through the keyboard (key
// definitions, hot keys, type-ahead), the screen (CLEAR) and the speaker.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// --- KEYBOARD (grammar 30) --------------------------------------------------------
inline constexpr char kKeyboardGrammar[] = R"("KEYBOARD " 2:0)";
constexpr int kKeyboardTextSlot = 0;
void keyboardHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// --- CLEAR (grammar 52) -------------------------------------------------------------
inline constexpr char kClearGrammar[] = R"("CLEAR " #1 [ { "GETS " #2 ! | "TYPEAHEAD " #3 ! } ])";
enum ClearOption : std::uint16_t { ClearWindow = 1, ClearGets = 2, ClearTypeahead = 3 };
// CLEAR GETS does nothing: @ GET is refused (0x6037), so no GET exists to
// clear.
void clearHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// --- SOUND (grammar 6) ---------------------------------------------------------------
inline constexpr char kSoundGrammar[] = R"("SOUND " 6:0 "," 6:1)";
enum SoundSlot : int { SoundFrequency = 0, SoundSeconds = 1 };
// 1..1092 ticks of 1/18.2 s; frequency 0 (a pause) or at least 19 Hz
// (0x6031 otherwise).
void soundHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// --- SET HOTKEY and SET KEY (forms of SET's value sub-grammar) ------------------------
// Sub-grammar 0x86: a hot-key name, modifier words then the scan code.
inline constexpr char kHotKeyNameGrammar[] =
    R"([ { "CTRL" +11 | "ALT" +8 | "LSHIFT" +9 | "RSHIFT" +10 | "SHIFT" +9 +10 } [ "-" ] ] 6:0)";
constexpr std::uint16_t kHotKeyAlt = flagBit(8);
constexpr std::uint16_t kHotKeyLeftShift = flagBit(9);
constexpr std::uint16_t kHotKeyRightShift = flagBit(10);
constexpr std::uint16_t kHotKeyCtrl = flagBit(11);
constexpr int kHotKeyScanSlot = 0;

inline constexpr char kSetHotKeyForm[] = R"("HOTKEY " <86> "TO " [ 2:1 ] #71)";
inline constexpr char kSetKeyForm[] = R"("KEY " 6:0 "TO " [ 2:1 ] #77)";
enum SetKeySlot : int { SetKeyNumber = 0, SetKeyText = 1 };  // SET HOTKEY: the text is slot 1 too

void setHotKeyHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void setKeyHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

}  // namespace qb
