// builtins: the bodies of the 89 built-in functions and the state they read
// from other subsystems.
//
// A body receives its arguments in consecutive evaluation-stack slots,
// already resolved with the masks of its signature, and leaves its result in
// the first slot (args[0]; for a call without arguments the evaluator hands
// a fresh slot above the top).  Bodies never allocate outside TempSpace.
// Substring results (LEFT, RIGHT, SUBSTR, LTRIM, RTRIM, TRIM) reference the
// argument's own characters; they stay valid while the expression runs.
//
// registerBuiltins() fills the evaluator's dispatch table once at start-up;
// DISKSPACE, FKLABEL, FKMAX, PCOL and PROW keep the raiser of 0x4010.
//
// State owned elsewhere reaches the bodies through small hooks: table state
// (and the scope-in-use flag) through expr/tablestate.h, program state
// (level, name, the last ON ERROR code and text, auxiliary files, the
// command level) through ProgramStateHooks below, the results of READ through a
// setter that READ calls.  Every hook left unset reports the neutral value.
#pragma once
#include <cstdint>

#include "core/errors.h"
#include "core/services.h"
#include "expr/functable.h"
#include "expr/term.h"

namespace qb {

constexpr int kBuiltinCount = kFunctionCount;

// A function body (functable's BuiltinFunction): `argc` arguments at
// args[0 .. argc-1], result in args[0].
using BuiltinBody = BuiltinFunction;

// Installs every implemented body in callBuiltin's dispatch table
// (setBuiltin).  Idempotent; call once at start-up (tests call it in their
// fixture).
void registerBuiltins();

// The body of function `number`, or nullptr for the five unimplemented
// names and numbers from 89 up.
BuiltinBody builtinBody(int number);

// --- LASTKEY() and READKEY() ----------------------------------------------------
// READ stores its two results when it ends: the INKEY code of the key that
// ended it, and the exit value (exit class, plus 256 when a field changed).
void setReadResults(int lastKey, int exitValue);

// --- program state --------------------------------------------------------------
// PROCLEVEL, PROCNAME, FEOF, CMDLEVEL, ERROR and MESSAGE read
// services().programState (core/services.h, struct ProgramStateHooks); the
// window functions read services().windowState and ISRESIDENT
// services().hasBeenResident.  A member left nullptr gives the neutral value.

// --- shared helpers for the bodies -----------------------------------------------
// A number truncated toward zero into an int, saturating at the int range
// (NaN gives 0).
int truncToInt(double value);

// --- the families (each registers its bodies into `table`) -----------------------
void registerStringBuiltins(BuiltinBody* table);
void registerNumberBuiltins(BuiltinBody* table);
void registerDateBuiltins(BuiltinBody* table);
void registerStateBuiltins(BuiltinBody* table);
void registerTableBuiltins(BuiltinBody* table);
void registerSystemBuiltins(BuiltinBody* table);
void registerEvalBuiltins(BuiltinBody* table);

// Function numbers (the index in the sorted name table).
enum BuiltinNumber : int {
    FnAbs, FnAsc, FnAt, FnBof, FnCdow, FnChr, FnCmdlevel, FnCmonth, FnCol, FnCtod,
    FnDate, FnDay, FnDbf, FnDeleted, FnDiskspace, FnDow, FnDtoc, FnEof, FnError,
    FnEval, FnExp, FnFeof, FnField, FnFile, FnFklabel, FnFkmax, FnFound, FnGetenv,
    FnIif, FnInkey, FnInt, FnIsalpha, FnIscolor, FnIsdigit, FnIslower, FnIsresident,
    FnIsupper, FnKeyexp, FnLastkey, FnLeft, FnLen, FnLog, FnLower, FnLtrim, FnLupdate,
    FnMax, FnMemory, FnMessage, FnMin, FnMod, FnMonth, FnNdx, FnOs, FnPcol,
    FnProclevel, FnProcline, FnProcname, FnProw, FnRadix, FnRawkey, FnReadkey,
    FnReccount, FnRecno, FnRecsize, FnReplicate, FnRight, FnRound, FnRow, FnRtrim,
    FnScope, FnSpace, FnSpan, FnSqrt, FnStr, FnStuff, FnSubstr, FnTime, FnTransform,
    FnTrim, FnType, FnUpper, FnVal, FnVersion, FnWcol, FnWheight, FnWindow, FnWrow,
    FnWwidth, FnYear,
};
static_assert(FnYear + 1 == kBuiltinCount, "function numbering");

}  // namespace qb
