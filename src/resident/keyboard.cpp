// keyboard: the KEYBOARD command and the hot-key texts.
//
// The hot-key table never holds more than 29 entries; an addition that
// would make 30 is refused before anything changes.
#include "resident/keyboard.h"

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/xfree.h"
#include "expr/format.h"
#include "resident/kernel.h"

namespace qb {

namespace {

// Command texts of the kernel's hot-key table, same order.
static_assert(kHotKeySlots == kMaxHotKeys + 1, "one text slot per hot-key word");
// Slots at or beyond the table's count are null: removal clears the slot it vacates and
// hotKeysReset clears them all.
char* g_hotTexts[kHotKeySlots];

// Compares whole words, unlike hotKeyMatches, so the left-Shift and right-Shift forms of one scan
// code are two separate entries here.
int findHotKey(const HotKeyTable& t, std::uint16_t word) {
    for (int i = 0; i < t.count; ++i)
        if (t.keys[i] == word) return i;
    return -1;
}

}  // namespace

// --- KEYBOARD -------------------------------------------------------------------------------

void keyboardCommand(const Term& value) {
    // The value is formatted before the old paste text is cleared, so an error raised while
    // formatting leaves that text in place.
    CountedText t = displayText(value, -1, -1);
    pasteClear();
    pasteAppend(t.chars, static_cast<std::size_t>(t.length));
}

// --- SET HOTKEY ---------------------------------------------------------------------------------

std::uint16_t hotKeyWord(unsigned modifiers, int scanCode) {
    return static_cast<std::uint16_t>(((modifiers & 0x0F) << 8) |
                                      (static_cast<unsigned>(scanCode) & 0xFF));
}

void setHotKey(std::uint16_t word, const char* text) {
    // Edits a local copy of the words; the kernel sees the change only through setHotKeys, once
    // the texts agree with it.
    HotKeyTable t = getHotKeys();
    int i = findHotKey(t, word);
    if (!text) {
        if (i < 0) return;
        memFree(g_hotTexts[i]);
        // Closes the gap in words and texts together to keep them paired. Removing entry 1 of 4
        // moves entries 2 and 3 down to 1 and 2, and slot 3 is then cleared.
        for (int j = i + 1; j < t.count; ++j) {
            t.keys[j - 1] = t.keys[j];
            g_hotTexts[j - 1] = g_hotTexts[j];
        }
        g_hotTexts[--t.count] = nullptr;
        setHotKeys(t);
        return;
    }
    // With 29 entries, 29 + 1 >= 30 raises the error. Redefining an existing key has i >= 0 and is
    // allowed even when the table is full.
    if (i < 0 && t.count + 1 >= kHotKeySlots) raiseError(kErrTooManyHotKeys);
    // Duplicated before the old text is freed, so `text` may point at the entry being replaced,
    // and an error raised here leaves the table as it was.
    char* copy = memDup(text, TagKeybind);
    if (i >= 0) {
        memFree(g_hotTexts[i]);
    } else {
        i = t.count++;
        t.keys[i] = word;
    }
    g_hotTexts[i] = copy;
    setHotKeys(t);
}

const char* hotKeyText(int index) {
    if (index < 0 || index >= getHotKeys().count) return nullptr;
    return g_hotTexts[index];
}

void clearHotKeys() {
    // Works from the last entry down, so no removal has to shift others. The count is read again
    // each time because setHotKey replaces the table.
    while (getHotKeys().count > 0) {
        const HotKeyTable& t = getHotKeys();
        setHotKey(t.keys[t.count - 1], nullptr);
    }
}

void hotKeysReset() {
    for (char*& text : g_hotTexts) text = nullptr;
    setHotKeys(HotKeyTable{});
}

}  // namespace qb
