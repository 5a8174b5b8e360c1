// rescmds: the handlers of KEYBOARD, CLEAR, SOUND, SET HOTKEY and SET KEY
// (see rescmds.h).
#include "resident/rescmds.h"

#include <climits>
#include <cmath>

#include "core/errcodes.h"
#include "core/errors.h"
#include "platform/platform.h"
#include "resident/keyboard.h"
#include "resident/paste.h"
#include "screen/getread.h"
#include "screen/saycmd.h"

namespace qb {

void keyboardHandler(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    keyboardCommand(slotValue(slots, kKeyboardTextSlot));
}

void clearHandler(std::uint16_t, std::uint16_t option, ArgSlots&) {
    if (option == ClearWindow) clearCommand();
    else if (option == ClearGets) clearGets();
    else if (option == ClearTypeahead) clearAllTypeahead();
}

void soundHandler(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    double frequency = slotNumber(slots, SoundFrequency);
    // Truncated before the range test: 1 second gives 18 ticks, while 0.05 seconds gives 0.91,
    // becomes 0 and is refused.
    double ticks = std::trunc(slotNumber(slots, SoundSeconds) * 18.2);
    // Written as a negated range so that a NaN, for which every comparison is false, is refused
    // too.
    if (!(ticks >= 1 && ticks <= 1092)) raiseError(kErrSound);
    // The INT_MAX limit keeps the conversion to int below defined; a fractional frequency loses
    // its fraction there.
    if (!(frequency == 0 || (frequency >= 19 && frequency <= INT_MAX))) raiseError(kErrSound);
    platformTone(static_cast<int>(frequency), static_cast<int>(ticks));
}

// The modifier words of the hot-key name arrive as flag bits 8..11.
void setHotKeyHandler(std::uint16_t flags, std::uint16_t, ArgSlots& slots) {
    // The SHIFT word sets both shift flags in the grammar, so it comes out as 2 | 1 = 3, which is
    // HotShift.
    unsigned modifiers = 0;
    if (flags & kHotKeyAlt) modifiers |= HotAlt;
    if (flags & kHotKeyLeftShift) modifiers |= HotLeftShift;
    if (flags & kHotKeyRightShift) modifiers |= HotRightShift;
    if (flags & kHotKeyCtrl) modifiers |= HotCtrl;
    // Only the low byte is kept, so 315 (0x13B) becomes 59 (0x3B) and cannot spill into the
    // modifier bits.
    int scan = slotInteger(slots, kHotKeyScanSlot) & 0xFF;
    // A null text makes setHotKey remove the entry instead of defining it.
    setHotKey(hotKeyWord(modifiers, scan), slotString(slots, SetKeyText));
}

void setKeyHandler(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    setKeyDefinition(slotInteger(slots, SetKeyNumber), slotString(slots, SetKeyText));
}

}  // namespace qb
