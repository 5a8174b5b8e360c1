// setopts: the SET handler, its table of SET ... TO actions, and the STATUS
// listing (see setopts.h).
//
// Invariants: texts the settings hold (path list, log file, swap file) are
// arena copies replaced as a whole - the new copy is made before the old one
// is freed, so a failed allocation leaves the old setting in place.
#include "lang/setopts.h"

#include <cstring>

#include "core/errors.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/codestream.h"
#include "lang/grammar.h"
#include "resident/kernel.h"
#include "resident/keyboard.h"
#include "screen/output.h"
#include "screen/wincmds.h"

namespace qb {

namespace {

constexpr ErrorCode kErrNoTable = 0x6009;
constexpr ErrorCode kErrUnsupportedSet = 0x6030;

constexpr const char* kOptionNames[kSetFlagCount] = {
    "ALTERNATE", "BELL", "CARRY", "CATALOG", "CENTURY", "COLOR", "CONFIRM",
    "CONSOLE", "DEBUG", "DELETED", "DELIMITERS", "DOHISTORY", "ECHO",
    "ESCAPE", "EXACT", "FIELDS", "FIXED", "HEADING", "HELP", "INTENSITY",
    "MENUS", "PRINT", "SAFETY", "STATUS", "STEP", "TALK", "TITLE", "UNIQUE",
    "TRACEPROMPT", "KEYS", "PRODUCTION",
};

bool g_exactKeys = false;

// --- ON/OFF ---------------------------------------------------------------------

void setFlag(int option, bool on) {
    if (option == SetStatus) {          // brings the output window up as well
        setStatusCommand(on);
        return;
    }
    settings().flags[option] = on ? 1 : 0;
    if (option == SetExact) setExactKeys(on);
}

// --- helpers for the SET ... TO actions ----------------------------------------

// Replaces an owned setting text by a copy of `text` (nullptr clears it).
void replaceText(char*& setting, const char* text, MemTag tag) {
    char* copy = text ? memDup(text, tag) : nullptr;
    if (setting) memFree(setting);
    setting = copy;
}

// A Character argument that may be left out.
const char* optionalString(ArgSlots& slots, int k) {
    return slotGiven(slots, k) ? slotString(slots, k) : nullptr;
}

// A word argument that may be left out.
const char* optionalWord(ArgSlots& slots, int k) {
    return slotGiven(slots, k) ? slotText(slots, k) : nullptr;
}

// --- the actions ------------------------------------------------------------------

void setDecimals(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    settings().decimals = static_cast<std::uint8_t>(slotInteger(slots, 0) & 0xFF);
}

void unsupported(std::uint16_t, std::uint16_t, ArgSlots&) { raiseError(kErrUnsupportedSet); }

void needsTable(std::uint16_t, std::uint16_t, ArgSlots&) { raiseError(kErrNoTable); }

void setSynonymMissing(std::uint16_t, std::uint16_t, ArgSlots&) {
    raiseNotSupported("SET SYNONYM");
}

// The list is kept with ";" between its elements (a "," is taken as one).
void setPath(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    char*& list = settings().pathList;
    replaceText(list, optionalWord(slots, 0), TagDbenv);
    for (char* p = list; p && *p; ++p)
        if (*p == ',') *p = ';';
}

void setPasteDelay(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    settings().pasteDelay = static_cast<std::int16_t>(slotInteger(slots, 0));
}

// The modifier words of SET HOTKEY arrive as flag bits 8..11.
void setHotKeyCommand(std::uint16_t flags, std::uint16_t, ArgSlots& slots) {
    unsigned modifiers = 0;
    if (flags & FlagAlt) modifiers |= HotAlt;
    if (flags & FlagLShift) modifiers |= HotLeftShift;
    if (flags & FlagRShift) modifiers |= HotRightShift;
    if (flags & FlagCtrl) modifiers |= HotCtrl;
    int scan = slotInteger(slots, 0) & 0xFF;
    setHotKey(hotKeyWord(modifiers, scan), optionalString(slots, 1));
}

void setKeyCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    setKeyDefinition(slotInteger(slots, 0), optionalString(slots, 1));
}

// SET WINDOW: flag 12 interactive SIZE, 13 interactive POSITION, 14 NEXT;
// otherwise TO name (slot 0), SIZE rows, columns (1, 2), POSITION row,
// column (3, 4).
void setWindowCommand(std::uint16_t flags, std::uint16_t, ArgSlots& slots) {
    if (flags & FlagSwitch12) { setWindowSizeInteractive(); return; }
    if (flags & FlagSwitch13) { setWindowPositionInteractive(); return; }
    if (flags & FlagSwitch14) { setWindowNext(); return; }
    const char* name = optionalString(slots, 0);
    bool size = slotGiven(slots, 1);
    bool position = slotGiven(slots, 3);
    if (size) setWindowSize(name, slotInteger(slots, 1), slotInteger(slots, 2));
    if (position) setWindowPosition(name, slotInteger(slots, 3), slotInteger(slots, 4));
    if (!size && !position && name) setWindowTo(name);
}

void setMessage(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    setMessageCommand(optionalString(slots, 0));
}

void setColor(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    setColorCommand(optionalWord(slots, 0), optionalWord(slots, 1), optionalWord(slots, 2));
}

void setLogFile(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    replaceText(settings().logFile, optionalString(slots, 0), TagMisc);
}

void setProgBuffers(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    std::uint16_t n = static_cast<std::uint16_t>(slotInteger(slots, 0));
    settings().progBuffers = n;
    setCacheSize(n);
}

void setFileBuffers(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    std::uint16_t n = static_cast<std::uint16_t>(slotInteger(slots, 0));
    settings().fileBuffers = n;
    if (auto changed = services().fileBuffersChanged) changed(n);
}

void setSwapFile(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    replaceText(settings().swapFile, slotString(slots, 0), TagMisc);
}

void setIntBuffer(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    const char* text = slotString(slots, 0);
    char* buffer = popUpBuffer();
    std::size_t n = std::strlen(text);
    if (n > kPopUpBufferSize - 1) n = kPopUpBufferSize - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

CommandHandler g_setTo[kSetToLast - kSetToFirst + 1] = {
    setDecimals,        // 64 DECIMALS
    unsupported,        // 65 FIELDS
    unsupported,        // 66 FORMAT
    needsTable,         // 67 INDEX
    setPath,            // 68 PATH
    unsupported,        // 69 PROCEDURE
    setPasteDelay,      // 70 PASTEDELAY
    setHotKeyCommand,   // 71 HOTKEY
    setWindowCommand,   // 72 WINDOW
    needsTable,         // 73 FILTER
    unsupported,        // 74 (none)
    needsTable,         // 75 ORDER
    setSynonymMissing,  // 76 SYNONYM
    setKeyCommand,      // 77 KEY
    setMessage,         // 78 MESSAGE
    setColor,           // 79 COLOR
    setLogFile,         // 80 LOGFILE
    setProgBuffers,     // 81 PROGBUFFERS
    setFileBuffers,     // 82 FILEBUFFERS
    setSwapFile,        // 83 SWAPFILE
    setIntBuffer,       // 84 INTBUFFER
};

}  // namespace

void setCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots) {
    if (option < kSetToFirst) {
        if (option >= kSetFlagCount) raiseError(kErrUnsupportedSet);
        setFlag(option, (flags & FlagOn) != 0);
        return;
    }
    if (option > kSetToLast) raiseError(kErrUnsupportedSet);
    g_setTo[option - kSetToFirst](flags, option, slots);
}

void registerSetHandler(int option, CommandHandler handler) {
    if (option < kSetToFirst || option > kSetToLast || handler == nullptr)
        internalCheck(0x1000, "setopts", __LINE__);
    g_setTo[option - kSetToFirst] = handler;
}

void setExactKeys(bool on) { g_exactKeys = on; }
bool exactKeys() { return g_exactKeys; }

const char* setOptionName(int option) {
    if (option < 0 || option >= kSetFlagCount) return "";
    return kOptionNames[option];
}

}  // namespace qb
