// builtins_state: the functions that report the interpreter's own state --
// the current window (COL, ROW, WCOL, WROW, WHEIGHT, WWIDTH, WINDOW), keys
// (INKEY, RAWKEY, LASTKEY, READKEY), programs (CMDLEVEL, PROCLEVEL,
// PROCNAME, FEOF), the last ON ERROR (ERROR, MESSAGE), the display
// (ISCOLOR), residency (ISRESIDENT) and the arena (MEMORY).
//
// Owns the READ results.  Window, residency and program state come from
// the services record, whose defaults are the neutral values; keys come
// from the keyboard's readKey and keyWaiting.
#include "core/errcodes.h"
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

constexpr int kMonochromeMode = 7;
constexpr int kAuxFileSlots = 10;

// The module's mutable state, one record: what the last READ left for
// LASTKEY() and READKEY(); setReadResults(0, 0) resets it.
struct ReadResults {
    int lastKey = 0;    // the key that ended the last READ
    int exitValue = 0;  // READKEY()'s code for how it ended
};
ReadResults g_read;

// Esc read with SET ESCAPE ON interrupts instead of being returned.
int checkEscape(int key) {
    if (key == KeyEsc && setOn(SetEscape)) raiseError(kErrInterrupt);
    return key;
}

WindowGeometry geometry() { return services().currentWindowGeometry(); }

}  // namespace

// --- keys ----------------------------------------------------------------------

void fnRawkey(Term* a, int) { setNumber(a[0], checkEscape(readKey())); }

void fnInkey(Term* a, int) {
    int code = 0;
    if (keyWaiting()) code = checkEscape(normaliseKey(readKey()));
    setNumber(a[0], code);
}

void fnLastkey(Term* a, int) { setNumber(a[0], g_read.lastKey); }
void fnReadkey(Term* a, int) { setNumber(a[0], g_read.exitValue); }

// --- the current window ----------------------------------------------------------

void fnCol(Term* a, int) { setNumber(a[0], geometry().cursorColumn); }
void fnRow(Term* a, int) { setNumber(a[0], geometry().cursorRow); }
void fnWcol(Term* a, int) { setNumber(a[0], geometry().column); }
void fnWrow(Term* a, int) { setNumber(a[0], geometry().row); }
void fnWwidth(Term* a, int) { setNumber(a[0], geometry().innerWidth); }
void fnWheight(Term* a, int) { setNumber(a[0], geometry().innerHeight); }

void fnWindow(Term* a, int) {
    const char* title = services().currentWindowTitle();
    setStringFromC(a[0], title ? title : "");
}

// --- programs and errors ------------------------------------------------------------

void fnCmdlevel(Term* a, int) { setNumber(a[0], services().commandLevel()); }
void fnProclevel(Term* a, int) { setNumber(a[0], services().procLevel()); }

void fnProcname(Term* a, int) {
    const char* name = services().procName();
    setStringFromC(a[0], name ? name : "");
}

void fnFeof(Term* a, int) {
    int slot = truncToInt(a[0].number);
    setLogical(a[0], slot >= 1 && slot <= kAuxFileSlots && services().auxFileAtEnd(slot));
}

void fnError(Term* a, int) { setNumber(a[0], services().errorCode()); }

void fnMessage(Term* a, int) {
    const char* text = services().errorMessage();
    setStringFromC(a[0], text ? text : "");
}

// --- machine ----------------------------------------------------------------------

void fnIscolor(Term* a, int) { setLogical(a[0], videoMode() != kMonochromeMode); }
void fnIsresident(Term* a, int) { setLogical(a[0], services().hasBeenResident()); }
void fnMemory(Term* a, int) { setNumber(a[0], arenaFreeBytes()); }

// --- stored state -------------------------------------------------------------------

void setReadResults(int lastKey, int exitValue) {
    g_read.lastKey = lastKey;
    g_read.exitValue = exitValue;
}

}  // namespace qb
