// keyboard: the one reading path for keys, the statement-time type-ahead
// check, INKEY codes and classes, key definitions, hot-key texts, the
// KEYBOARD/paste text and the listings.
//
// Order of key sources in readKey: the pushback, then the paste text, then
// the platform queue.  A key definition runs only through the command
// runner hook and only with SET KEYS ON.  The peeking checks (keyWaiting,
// pollKeyboard) look at platformLatestKey: the most recently typed key on
// the terminal, the next unread key of headless input; pollKeyboard
// interrupts on platformInterruptKey (Esc, and Ctrl-C on the terminal).  Definition tables never hold more than
// 29 entries; an addition that would make 30 is undone before the error.
#include "resident/keyboard.h"

#include <cstring>

#include "core/errors.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/format.h"
#include "platform/platform.h"
#include "resident/kernel.h"
#include "screen/output.h"

namespace qb {

namespace {

constexpr ErrorCode kEndOfFile = 0x1001;
constexpr ErrorCode kInterrupt = 0x100B;
constexpr ErrorCode kTooDeep = 0x6028;
constexpr ErrorCode kTooManyHotKeys = 0x6035;
constexpr ErrorCode kTooManyKeys = 0x6036;
constexpr int kSlots = 30;

// Stack measured for the nesting check: what may be used below the base,
// and the reserve that must remain.
constexpr std::size_t kStackBudget = 4u << 20;
constexpr std::size_t kStackReserve = 3072;

int g_pushback = 0;
void (*g_runner)(const char*) = nullptr;
void (*g_endOfInput)() = nullptr;
const char* g_stackBase = nullptr;

// Key definitions: INKEY codes and their texts, `g_keyCount` in use.
int g_keyCount = 0;
int g_keyCodes[kSlots];
char* g_keyTexts[kSlots];

// Command texts of the kernel's hot-key table, same order.
static_assert(kHotKeySlots == kSlots, "one text slot per hot-key word");
char* g_hotTexts[kSlots];

// The paste text: `g_pasteLeft` bytes from `g_pastePos` still to deliver.
char* g_paste = nullptr;
std::size_t g_pasteCap = 0;
std::size_t g_pastePos = 0;
std::size_t g_pasteLeft = 0;
int g_pollCountdown = 0;   // polls before a paste key is reported waiting

// --- INKEY codes and editing classes (tables as given) -----------------------

struct InkeyMap { int key, code; };
constexpr InkeyMap kInkeyMap[] = {
    {187, 28}, {188, -1}, {189, -2}, {190, -3}, {191, -4}, {192, -5}, {193, -6},
    {194, -7}, {195, -8}, {196, -9}, {199, 1}, {200, 5}, {201, 18}, {203, 19},
    {205, 4}, {207, 6}, {208, 24}, {209, 3}, {210, 22}, {211, 7}, {243, 26},
    {244, 2}, {245, 23}, {246, 30}, {247, 29}, {260, 31},
};

// Class of INKEY codes 1..31 (index 0 unused).
constexpr unsigned char kKeyClass[32] = {
    255, 2, 9, 7, 1, 4, 3, 255, 0, 255, 5, 4, 1, 15, 11, 255,
    255, 12, 6, 0, 255, 10, 255, 14, 5, 255, 8, 12, 36, 33, 35, 34,
};

// --- key definitions ----------------------------------------------------------

int findKeyDefinition(int inkeyCode) {
    for (int i = 0; i < g_keyCount; ++i)
        if (g_keyCodes[i] == inkeyCode) return i;
    return -1;
}

// --- paste text ---------------------------------------------------------------

// Takes the next paste key: a 0 byte with another byte after it is an
// extended key; a lone trailing 0 byte gives no key (0).
int takePasteKey() {
    unsigned char c = (unsigned char)g_paste[g_pastePos];
    if (c == 0 && g_pasteLeft >= 2) {
        int key = 128 + (unsigned char)g_paste[g_pastePos + 1];
        g_pastePos += 2;
        g_pasteLeft -= 2;
        return key;
    }
    g_pastePos += 1;
    g_pasteLeft -= 1;
    return c;
}

// The keyboard-service answer to "is a key waiting?" while pasting: the
// countdown must run out first.
bool pasteKeyReported() {
    if (g_pasteLeft == 0) return false;
    --g_pollCountdown;
    return g_pollCountdown <= 0;
}

// --- hot keys -------------------------------------------------------------------

int findHotKey(const HotKeyTable& t, std::uint16_t word) {
    for (int i = 0; i < t.count; ++i)
        if (t.keys[i] == word) return i;
    return -1;
}

void hotKeyModifierText(std::uint16_t word, char* out) {
    out[0] = '\0';
    if (word & 0x0400) std::strcat(out, " Ctrl");
    if (word & 0x0800) std::strcat(out, " Alt");
    switch (word & 0x0300) {
    case 0x0100: std::strcat(out, " RightShift"); break;
    case 0x0200: std::strcat(out, " LeftShift"); break;
    case 0x0300: std::strcat(out, " Shift"); break;
    default: break;
    }
}

}  // namespace

// --- reading ------------------------------------------------------------------------

int readKey() {
    for (;;) {
        int key;
        if (g_pushback) {
            key = g_pushback;
            g_pushback = 0;
        } else if (g_pasteLeft > 0) {
            key = takePasteKey();
            g_pollCountdown = settings().pasteDelay;
            if (key == 0) continue;
        } else {
            KeyEvent e = platformReadKey();
            if (e.code == kKeyEndOfInput) {
                if (g_endOfInput) g_endOfInput();
                raiseError(kEndOfFile);
            }
            key = e.code;
            if (key == 0) continue;
        }
        if (runKeyDefinition(key)) continue;
        return key;
    }
}

void pushBackKey(int key) { g_pushback = key; }
int pushedBackKey() { return g_pushback; }

bool keyWaiting() {
    for (;;) {
        if (g_pushback) return true;
        if (pasteKeyReported()) return true;
        if (g_pasteLeft > 0) return false;
        int key = platformLatestKey().code;
        if (key <= 0) return false;
        if (!runKeyDefinition(key)) return true;
    }
}

void pollKeyboard() {
    // The frame address, not a local's: locals may live on a side stack
    // under instrumentation.
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (!g_stackBase) g_stackBase = here;
    std::size_t used = g_stackBase > here ? (std::size_t)(g_stackBase - here) : 0;
    if (used + kStackReserve > kStackBudget) raiseError(kTooDeep);
    for (;;) {
        KeyEvent latest = platformLatestKey();
        int key = latest.code;
        if (key <= 0) return;
        if (platformInterruptKey(latest) && setOn(SetEscape)) {
            platformFlushKeys();
            pasteClear();
            g_pushback = 0;
            raiseError(kInterrupt);
        }
        if (!runKeyDefinition(key)) return;
    }
}

// The keyboard buffer is flushed first, which also drops a key that was
// only peeked at.
bool runKeyDefinition(int key) {
    if (!g_runner || !setOn(SetKeys)) return false;
    int i = findKeyDefinition(normaliseKey(key));
    if (i < 0) return false;
    platformFlushKeys();
    g_runner(g_keyTexts[i]);
    return true;
}

int normaliseKey(int key) {
    if (key < 187 || key > 260) return key;
    for (const InkeyMap& m : kInkeyMap)
        if (m.key == key) return m.code;
    return key;
}

int keyClass(int key) {
    int c = normaliseKey(key);
    return (c >= 1 && c <= 31) ? kKeyClass[c] : kKeyClassNone;
}

// --- hooks ------------------------------------------------------------------------------

void setKeyCommandRunner(void (*runner)(const char* text)) { g_runner = runner; }
void setEndOfInputHandler(void (*handler)()) { g_endOfInput = handler; }
void setStackBase(const void* base) { g_stackBase = static_cast<const char*>(base); }

// --- KEYBOARD, paste text, type-ahead -------------------------------------------------------

void pasteClear() {
    g_pastePos = 0;
    g_pasteLeft = 0;
}

void pasteAppend(const char* text, std::size_t length) {
    if (length == 0) return;
    // Unread text is moved to the front first; growth leaves the old buffer
    // intact when the allocation fails.
    if (g_pastePos > 0) {
        std::memmove(g_paste, g_paste + g_pastePos, g_pasteLeft);
        g_pastePos = 0;
    }
    std::size_t need = g_pasteLeft + length;
    if (need > g_pasteCap) {
        std::size_t cap = need + 32;
        char* grown = static_cast<char*>(memAlloc(cap, TagMisc));
        if (g_paste) {
            std::memcpy(grown, g_paste, g_pasteLeft);
            memFree(g_paste);
        }
        g_paste = grown;
        g_pasteCap = cap;
    }
    std::memcpy(g_paste + g_pasteLeft, text, length);
    g_pasteLeft = need;
}

std::size_t pasteBytesLeft() { return g_pasteLeft; }

void keyboardCommand(const Term& value) {
    CountedText t = displayText(value, -1, -1);
    pasteClear();
    pasteAppend(t.chars, (std::size_t)t.length);
}

void clearTypeahead() {
    platformFlushKeys();
    pasteClear();
}

// --- SET KEY ---------------------------------------------------------------------------------

void setKeyDefinition(int inkeyCode, const char* text) {
    int i = findKeyDefinition(inkeyCode);
    if (!text) {
        if (i < 0) return;
        memFree(g_keyTexts[i]);
        for (int j = i + 1; j < g_keyCount; ++j) {
            g_keyCodes[j - 1] = g_keyCodes[j];
            g_keyTexts[j - 1] = g_keyTexts[j];
        }
        --g_keyCount;
        return;
    }
    if (i < 0 && g_keyCount + 1 >= kSlots) raiseError(kTooManyKeys);
    char* copy = memDup(text, TagKeybind);
    if (i >= 0) {
        memFree(g_keyTexts[i]);
    } else {
        i = g_keyCount++;
        g_keyCodes[i] = inkeyCode;
    }
    g_keyTexts[i] = copy;
}

int keyDefinitionCount() { return g_keyCount; }

const char* keyDefinitionText(int inkeyCode) {
    int i = findKeyDefinition(inkeyCode);
    return i < 0 ? nullptr : g_keyTexts[i];
}

void clearKeyDefinitions() {
    while (g_keyCount > 0) setKeyDefinition(g_keyCodes[g_keyCount - 1], nullptr);
}

// --- SET HOTKEY ---------------------------------------------------------------------------------

std::uint16_t hotKeyWord(unsigned modifiers, int scanCode) {
    return (std::uint16_t)(((modifiers & 0x0F) << 8) | (scanCode & 0xFF));
}

void setHotKey(std::uint16_t word, const char* text) {
    HotKeyTable t = getHotKeys();
    int i = findHotKey(t, word);
    if (!text) {
        if (i < 0) return;
        memFree(g_hotTexts[i]);
        for (int j = i + 1; j < t.count; ++j) {
            t.keys[j - 1] = t.keys[j];
            g_hotTexts[j - 1] = g_hotTexts[j];
        }
        g_hotTexts[--t.count] = nullptr;
        setHotKeys(t);
        return;
    }
    if (i < 0 && t.count + 1 >= kHotKeySlots) raiseError(kTooManyHotKeys);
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
    while (getHotKeys().count > 0) {
        const HotKeyTable& t = getHotKeys();
        setHotKey(t.keys[t.count - 1], nullptr);
    }
}

void keyboardReset() {
    g_pushback = 0;
    g_keyCount = 0;
    for (int i = 0; i < kSlots; ++i) {
        g_keyTexts[i] = nullptr;
        g_hotTexts[i] = nullptr;
    }
    setHotKeys(HotKeyTable{});
    g_paste = nullptr;
    g_pasteCap = 0;
    pasteClear();
    g_pollCountdown = 0;
}

// --- listings ----------------------------------------------------------------------------------------

void listHotKeys(bool paged) {
    useOutputWindow();
    const HotKeyTable t = getHotKeys();
    if (t.count == 0) {
        printText("\nNo hot keys currently defined.");
        return;
    }
    int counter = 0;
    char mods[40];
    for (int i = 0; i < t.count; ++i) {
        if (paged) pause(counter);
        hotKeyModifierText(t.keys[i], mods);
        printText("\n%s %d = \"%s\"", mods, t.keys[i] & 0xFF, g_hotTexts[i] ? g_hotTexts[i] : "");
    }
}

void listKeys(bool paged) {
    useOutputWindow();
    if (g_keyCount == 0) {
        printText("\nNo keys currently defined.");
        return;
    }
    int counter = 0;
    for (int i = 0; i < g_keyCount; ++i) {
        if (paged) pause(counter);
        printText("\nKey %2d = \"%s\"", g_keyCodes[i], g_keyTexts[i]);
    }
}

}  // namespace qb
