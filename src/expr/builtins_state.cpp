// builtins_state: the functions that report the interpreter's own state --
// the current window (COL, ROW, WCOL, WROW, WHEIGHT, WWIDTH, WINDOW), keys
// (INKEY, RAWKEY, LASTKEY, READKEY), programs (CMDLEVEL, PROCLEVEL,
// PROCNAME, FEOF), the last ON ERROR (ERROR, MESSAGE), the display
// (ISCOLOR), residency (ISRESIDENT) and the arena (MEMORY).
//
// Owns the READ results.  Program, window and residency state come through
// the services record (programState, windowState, hasBeenResident); every
// hook left unset reports the neutral value.
#include "core/errors.h"
#include "core/keyboard.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/builtins.h"
#include "expr/term.h"
#include "platform/platform.h"

namespace qb {

namespace {

constexpr ErrorCode kErrInterrupt = 0x100B;
constexpr int kMonochromeMode = 7;
constexpr int kAuxFileSlots = 10;

int g_readLastKey = 0;
int g_readExitValue = 0;

const ProgramStateHooks& programHooks() { return services().programState; }

// Esc read with SET ESCAPE ON interrupts instead of being returned.
int checkEscape(int key) {
    if (key == KeyEsc && setOn(SetEscape)) raiseError(kErrInterrupt);
    return key;
}

// --- keys ----------------------------------------------------------------------

void fnRawkey(Term* a, int) { setNumber(a[0], checkEscape(readKey())); }

void fnInkey(Term* a, int) {
    int code = 0;
    if (keyWaiting()) code = checkEscape(normaliseKey(readKey()));
    setNumber(a[0], code);
}

void fnLastkey(Term* a, int) { setNumber(a[0], g_readLastKey); }
void fnReadkey(Term* a, int) { setNumber(a[0], g_readExitValue); }

// --- the current window ----------------------------------------------------------

enum class WindowValue { Column, Row, ScreenColumn, ScreenRow, Width, Height };

// Without window hooks every value is 0 (the frame is not subtracted).
template <WindowValue What>
void fnWindowValue(Term* a, int) {
    const WindowStateHooks& w = services().windowState;
    int x = 0, y = 0, value = 0;
    switch (What) {
    case WindowValue::Column: if (w.cursor) w.cursor(x, y); value = x; break;
    case WindowValue::Row: if (w.cursor) w.cursor(x, y); value = y; break;
    case WindowValue::ScreenColumn: if (w.position) w.position(x, y); value = x; break;
    case WindowValue::ScreenRow: if (w.position) w.position(x, y); value = y; break;
    case WindowValue::Width: if (w.size) { w.size(x, y); value = x - 2; } break;
    case WindowValue::Height: if (w.size) { w.size(x, y); value = y - 2; } break;
    }
    setNumber(a[0], value);
}

void fnWindow(Term* a, int) {
    const char* (*title)() = services().windowState.title;
    const char* text = title ? title() : nullptr;
    setStringFromC(a[0], text ? text : "");
}

// --- programs and errors ------------------------------------------------------------

void fnCmdlevel(Term* a, int) {
    setNumber(a[0], programHooks().commandLevel ? programHooks().commandLevel() : 0);
}

void fnProclevel(Term* a, int) {
    setNumber(a[0], programHooks().procLevel ? programHooks().procLevel() : 0);
}

void fnProcname(Term* a, int) {
    const char* name = programHooks().procName ? programHooks().procName() : nullptr;
    setStringFromC(a[0], name ? name : "");
}

void fnFeof(Term* a, int) {
    int slot = truncToInt(a[0].number);
    bool atEnd = slot >= 1 && slot <= kAuxFileSlots && programHooks().auxFileAtEnd &&
                 programHooks().auxFileAtEnd(slot);
    setLogical(a[0], atEnd);
}

void fnError(Term* a, int) {
    setNumber(a[0], programHooks().errorCode ? programHooks().errorCode() : 0);
}

void fnMessage(Term* a, int) {
    const char* text = programHooks().errorMessage ? programHooks().errorMessage() : nullptr;
    setStringFromC(a[0], text ? text : "");
}

// --- machine ----------------------------------------------------------------------

void fnIscolor(Term* a, int) { setLogical(a[0], videoMode() != kMonochromeMode); }
void fnIsresident(Term* a, int) {
    bool (*resident)() = services().hasBeenResident;
    setLogical(a[0], resident && resident());
}
void fnMemory(Term* a, int) { setNumber(a[0], arenaFreeBytes()); }

}  // namespace

// --- stored state -------------------------------------------------------------------

void setReadResults(int lastKey, int exitValue) {
    g_readLastKey = lastKey;
    g_readExitValue = exitValue;
}


void registerStateBuiltins(BuiltinBody* table) {
    table[FnCmdlevel] = fnCmdlevel;
    table[FnCol] = fnWindowValue<WindowValue::Column>;
    table[FnError] = fnError;
    table[FnFeof] = fnFeof;
    table[FnInkey] = fnInkey;
    table[FnIscolor] = fnIscolor;
    table[FnIsresident] = fnIsresident;
    table[FnLastkey] = fnLastkey;
    table[FnMemory] = fnMemory;
    table[FnMessage] = fnMessage;
    table[FnProclevel] = fnProclevel;
    table[FnProcname] = fnProcname;
    table[FnRawkey] = fnRawkey;
    table[FnReadkey] = fnReadkey;
    table[FnRow] = fnWindowValue<WindowValue::Row>;
    table[FnWcol] = fnWindowValue<WindowValue::ScreenColumn>;
    table[FnWheight] = fnWindowValue<WindowValue::Height>;
    table[FnWindow] = fnWindow;
    table[FnWrow] = fnWindowValue<WindowValue::ScreenRow>;
    table[FnWwidth] = fnWindowValue<WindowValue::Width>;
}

}  // namespace qb
