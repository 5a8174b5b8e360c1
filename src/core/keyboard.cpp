// keyboard: the one reading path for keys, the statement-time type-ahead
// check, INKEY codes and classes, key definitions and the paste text.
//
// Order of key sources in readKey: the pushback, then the paste text, then
// the platform queue.  A key definition runs only through the command
// runner of the services record and only with SET KEYS ON.  The peeking
// checks (keyWaiting, pollKeyboard) look at the next key of the platform
// queue, which stands for the most recently typed key.  The definition
// table never holds more than 29 entries; an addition that would make 30 is
// refused before anything changes.
#include "core/keyboard.h"

#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "platform/platform.h"

namespace qb {

namespace {

constexpr int kSlots = kMaxKeyDefinitions + 1;

// Stack measured for the nesting check: what may be used below the base,
// and the reserve that must remain.
constexpr std::size_t kStackBudget = 4u << 20;
constexpr std::size_t kStackReserve = 3072;

// The module's mutable state, one record; keyboardReset() forgets all of it
// but the stack base (set by setStackBase or the first nesting check).
struct KeyboardState {
    int pushback = 0;                 // the pushed-back key, 0 none
    const char* stackBase = nullptr;  // stack address the nesting check measures from

    // Key definitions: INKEY codes and their texts (arena), `keyCount` in use.
    int keyCount = 0;
    int keyCodes[kSlots];
    char* keyTexts[kSlots];

    // The paste text (arena): `pasteLeft` bytes from `pastePos` still to deliver.
    char* paste = nullptr;
    std::size_t pasteCap = 0;
    std::size_t pastePos = 0;
    std::size_t pasteLeft = 0;
    int pollCountdown = 0;  // polls before a paste key is reported waiting
};
KeyboardState g_keyboard;

// --- INKEY codes and editing classes (tables as given) -----------------------

struct InkeyMap {
    int key, code;
};
constexpr InkeyMap kInkeyMap[] = {
    {187, 28}, {188, -1}, {189, -2}, {190, -3}, {191, -4}, {192, -5}, {193, -6},
    {194, -7}, {195, -8}, {196, -9}, {199, 1},  {200, 5},  {201, 18}, {203, 19},
    {205, 4},  {207, 6},  {208, 24}, {209, 3},  {210, 22}, {211, 7},  {243, 26},
    {244, 2},  {245, 23}, {246, 30}, {247, 29}, {260, 31},
};

// Class of INKEY codes 1..31 (index 0 unused).
constexpr unsigned char kKeyClass[32] = {
    255, 2,  9, 7, 1,   4,  3,   255, 0, 255, 5, 4,  1,  15, 11, 255,
    255, 12, 6, 0, 255, 10, 255, 14,  5, 255, 8, 12, 36, 33, 35, 34,
};

// --- key definitions ----------------------------------------------------------

int findKeyDefinition(int inkeyCode) {
    for (int i = 0; i < g_keyboard.keyCount; ++i)
        if (g_keyboard.keyCodes[i] == inkeyCode) return i;
    return -1;
}

// --- paste text ---------------------------------------------------------------

// Takes the next paste key: a 0 byte with another byte after it is an
// extended key; a lone trailing 0 byte gives no key (0).
int takePasteKey() {
    unsigned char c = static_cast<unsigned char>(g_keyboard.paste[g_keyboard.pastePos]);
    if (c == 0 && g_keyboard.pasteLeft >= 2) {
        int key = 128 + static_cast<unsigned char>(g_keyboard.paste[g_keyboard.pastePos + 1]);
        g_keyboard.pastePos += 2;
        g_keyboard.pasteLeft -= 2;
        return key;
    }
    g_keyboard.pastePos += 1;
    g_keyboard.pasteLeft -= 1;
    return c;
}

// The keyboard-service answer to "is a key waiting?" while pasting: the
// countdown must run out first.
bool pasteKeyReported() {
    if (g_keyboard.pasteLeft == 0) return false;
    --g_keyboard.pollCountdown;
    return g_keyboard.pollCountdown <= 0;
}

}  // namespace

// --- reading ------------------------------------------------------------------------

int readKey() {
    for (;;) {
        int key;
        if (g_keyboard.pushback) {
            key = g_keyboard.pushback;
            g_keyboard.pushback = 0;
        } else if (g_keyboard.pasteLeft > 0) {
            key = takePasteKey();
            g_keyboard.pollCountdown = settings().pasteDelay;
            if (key == 0) continue;
        } else {
            KeyEvent e = platformReadKey();
            if (e.code == kKeyEndOfInput) {
                if (auto atEnd = services().endOfInput) atEnd();
                raiseError(kErrEndOfFile);
            }
            key = e.code;
            if (key == 0) continue;
        }
        if (runKeyDefinition(key)) continue;
        return key;
    }
}

void pushBackKey(int key) { g_keyboard.pushback = key; }
int pushedBackKey() { return g_keyboard.pushback; }

bool keyWaiting() {
    for (;;) {
        if (g_keyboard.pushback) return true;
        if (pasteKeyReported()) return true;
        if (g_keyboard.pasteLeft > 0) return false;
        int key = platformLatestKey().code;
        if (key <= 0) return false;
        if (!runKeyDefinition(key)) return true;
    }
}

namespace keyboarddetail {
std::uintptr_t stackLimit = 0;
}

namespace {
void setStackLimit() {
    auto base = reinterpret_cast<std::uintptr_t>(g_keyboard.stackBase);
    constexpr std::uintptr_t room = kStackBudget - kStackReserve;
    keyboarddetail::stackLimit = base > room ? base - room : 1;
}
}  // namespace

void pollKeyboardSlow() {
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (!g_keyboard.stackBase) {
        g_keyboard.stackBase = here;
        setStackLimit();
    }
    std::size_t used =
        g_keyboard.stackBase > here ? static_cast<std::size_t>(g_keyboard.stackBase - here) : 0;
    if (used + kStackReserve > kStackBudget) raiseError(kErrTooDeep);
    if (platformKeysQuiet()) return;  // headless input at its end: nothing can come
    for (;;) {
        KeyEvent latest = platformLatestKey();
        int key = latest.code;
        if (key <= 0) return;
        if (platformInterruptKey(latest) && setOn(SetEscape)) {
            platformFlushKeys();
            pasteClear();
            g_keyboard.pushback = 0;
            raiseError(kErrInterrupt);
        }
        if (!runKeyDefinition(key)) return;
    }
}

// The keyboard buffer is flushed first, which also drops a key that was
// only peeked at.
bool runKeyDefinition(int key) {
    auto runner = services().runKeyCommand;
    if (!runner || !setOn(SetKeys)) return false;
    int i = findKeyDefinition(normaliseKey(key));
    if (i < 0) return false;
    platformFlushKeys();
    runner(g_keyboard.keyTexts[i]);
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

void setStackBase(const void* base) {
    g_keyboard.stackBase = static_cast<const char*>(base);
    if (base) setStackLimit();
    else keyboarddetail::stackLimit = 0;
}

// --- paste text, type-ahead -----------------------------------------------------------------

void pasteClear() {
    g_keyboard.pastePos = 0;
    g_keyboard.pasteLeft = 0;
}

void pasteAppend(const char* text, std::size_t length) {
    if (length == 0) return;
    // Unread text is moved to the front first; growth leaves the old buffer
    // intact when the allocation fails.
    if (g_keyboard.pastePos > 0) {
        std::memmove(g_keyboard.paste, g_keyboard.paste + g_keyboard.pastePos,
                     g_keyboard.pasteLeft);
        g_keyboard.pastePos = 0;
    }
    std::size_t need = g_keyboard.pasteLeft + length;
    if (need > g_keyboard.pasteCap) {
        std::size_t cap = need + 32;
        char* grown = static_cast<char*>(memAlloc(cap, TagMisc));
        if (g_keyboard.paste) {
            std::memcpy(grown, g_keyboard.paste, g_keyboard.pasteLeft);
            memFree(g_keyboard.paste);
        }
        g_keyboard.paste = grown;
        g_keyboard.pasteCap = cap;
    }
    std::memcpy(g_keyboard.paste + g_keyboard.pasteLeft, text, length);
    g_keyboard.pasteLeft = need;
}

std::size_t pasteBytesLeft() { return g_keyboard.pasteLeft; }

int pasteTakeKey(bool& extended) {
    extended = false;
    while (g_keyboard.pasteLeft > 0) {
        extended = g_keyboard.paste[g_keyboard.pastePos] == 0 && g_keyboard.pasteLeft >= 2;
        int key = takePasteKey();
        if (key != 0) return key;
    }
    return 0;
}

void clearTypeahead() {
    platformFlushKeys();
    pasteClear();
}

// --- key definitions ------------------------------------------------------------------------

void setKeyDefinition(int inkeyCode, const char* text) {
    int i = findKeyDefinition(inkeyCode);
    if (!text) {
        if (i < 0) return;
        memFree(g_keyboard.keyTexts[i]);
        for (int j = i + 1; j < g_keyboard.keyCount; ++j) {
            g_keyboard.keyCodes[j - 1] = g_keyboard.keyCodes[j];
            g_keyboard.keyTexts[j - 1] = g_keyboard.keyTexts[j];
        }
        --g_keyboard.keyCount;
        return;
    }
    if (i < 0 && g_keyboard.keyCount + 1 >= kSlots) raiseError(kErrTooManyKeys);
    char* copy = memDup(text, TagKeybind);
    if (i >= 0) {
        memFree(g_keyboard.keyTexts[i]);
    } else {
        i = g_keyboard.keyCount++;
        g_keyboard.keyCodes[i] = inkeyCode;
    }
    g_keyboard.keyTexts[i] = copy;
}

int keyDefinitionCount() { return g_keyboard.keyCount; }

const char* keyDefinitionText(int inkeyCode) {
    int i = findKeyDefinition(inkeyCode);
    return i < 0 ? nullptr : g_keyboard.keyTexts[i];
}

int keyDefinitionCodeAt(int index) {
    return index >= 0 && index < g_keyboard.keyCount ? g_keyboard.keyCodes[index] : 0;
}

const char* keyDefinitionTextAt(int index) {
    return index >= 0 && index < g_keyboard.keyCount ? g_keyboard.keyTexts[index] : nullptr;
}

void clearKeyDefinitions() {
    while (g_keyboard.keyCount > 0)
        setKeyDefinition(g_keyboard.keyCodes[g_keyboard.keyCount - 1], nullptr);
}

void keyboardReset() {
    g_keyboard.pushback = 0;
    g_keyboard.keyCount = 0;
    for (char*& text : g_keyboard.keyTexts) text = nullptr;
    g_keyboard.paste = nullptr;
    g_keyboard.pasteCap = 0;
    pasteClear();
    g_keyboard.pollCountdown = 0;
}

}  // namespace qb
