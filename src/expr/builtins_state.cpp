// builtins_state: the functions that report the interpreter's own state --
// the current window (COL, ROW, WCOL, WROW, WHEIGHT, WWIDTH, WINDOW), keys
// (INKEY, RAWKEY, LASTKEY, READKEY), programs (CMDLEVEL, PROCLEVEL,
// PROCNAME, FEOF), the last ON ERROR (ERROR, MESSAGE), the display
// (ISCOLOR), residency (ISRESIDENT) and the arena (MEMORY).
//
// Owns the READ results and the program state hooks; every hook left unset
// reports the neutral value.
#include "core/errors.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/builtins.h"
#include "expr/term.h"
#include "platform/platform.h"
#include "resident/kernel.h"
#include "resident/keyboard.h"
#include "screen/window.h"

namespace qb {

namespace {

constexpr ErrorCode kErrInterrupt = 0x100B;
constexpr int kMonochromeMode = 7;
constexpr int kAuxFileSlots = 10;

int g_readLastKey = 0;
int g_readExitValue = 0;
ProgramStateHooks g_programHooks{};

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

template <WindowValue What>
void fnWindowValue(Term* a, int) {
    const Window* w = currentWindow();
    int x = 0, y = 0, value = 0;
    switch (What) {
    case WindowValue::Column: windowCursor(w, x, y); value = x; break;
    case WindowValue::Row: windowCursor(w, x, y); value = y; break;
    case WindowValue::ScreenColumn: windowPosition(w, x, y); value = x; break;
    case WindowValue::ScreenRow: windowPosition(w, x, y); value = y; break;
    case WindowValue::Width: windowSize(w, x, y); value = x - 2; break;
    case WindowValue::Height: windowSize(w, x, y); value = y - 2; break;
    }
    setNumber(a[0], value);
}

void fnWindow(Term* a, int) { setStringFromC(a[0], windowTitle(currentWindow())); }

// --- programs and errors ------------------------------------------------------------

void fnCmdlevel(Term* a, int) {
    setNumber(a[0], g_programHooks.commandLevel ? g_programHooks.commandLevel() : 0);
}

void fnProclevel(Term* a, int) {
    setNumber(a[0], g_programHooks.procLevel ? g_programHooks.procLevel() : 0);
}

void fnProcname(Term* a, int) {
    const char* name = g_programHooks.procName ? g_programHooks.procName() : nullptr;
    setStringFromC(a[0], name ? name : "");
}

void fnFeof(Term* a, int) {
    int slot = truncToInt(a[0].number);
    bool atEnd = slot >= 1 && slot <= kAuxFileSlots && g_programHooks.auxFileAtEnd &&
                 g_programHooks.auxFileAtEnd(slot);
    setLogical(a[0], atEnd);
}

void fnError(Term* a, int) {
    setNumber(a[0], g_programHooks.errorCode ? g_programHooks.errorCode() : 0);
}

void fnMessage(Term* a, int) {
    const char* text = g_programHooks.errorMessage ? g_programHooks.errorMessage() : nullptr;
    setStringFromC(a[0], text ? text : "");
}

// --- machine ----------------------------------------------------------------------

void fnIscolor(Term* a, int) { setLogical(a[0], videoMode() != kMonochromeMode); }
void fnIsresident(Term* a, int) { setLogical(a[0], hasBeenResident()); }
void fnMemory(Term* a, int) { setNumber(a[0], arenaFreeBytes()); }

}  // namespace

// --- stored state -------------------------------------------------------------------

void setReadResults(int lastKey, int exitValue) {
    g_readLastKey = lastKey;
    g_readExitValue = exitValue;
}

void setProgramStateHooks(const ProgramStateHooks& hooks) { g_programHooks = hooks; }
const ProgramStateHooks& programStateHooks() { return g_programHooks; }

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
