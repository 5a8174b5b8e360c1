// builtins: the bodies of the built-in functions, grouped by kind in
// builtins_<kind>.cpp, and the state they keep or read.
//
// A body receives its arguments in consecutive evaluation-stack slots,
// already resolved with the masks of its signature, and leaves its result in
// the first slot (args[0]; for a call without arguments the evaluator hands
// a fresh slot above the top).  Bodies never allocate outside TempSpace.
// Substring results (LEFT, RIGHT, SUBSTR, LTRIM, RTRIM, TRIM) reference the
// argument's own characters; they stay valid while the expression runs.
//
// The function table (functable.cpp) names each body in its row; a name
// without a body there raises 0x4010.
//
// State owned elsewhere reaches the bodies through hooks: table state (and
// the scope-in-use flag) through expr/tablestate.h; the current window,
// residency, program state (level, name, the last ON ERROR code and text,
// auxiliary files, the command level) through the services record
// (core/services.h); the results of READ through a setter that READ calls.
// Every hook left unset reports the neutral value.
#pragma once

#include "expr/term.h"

namespace qb {

// --- LASTKEY() and READKEY() ----------------------------------------------------
// READ stores its two results when it ends: the INKEY code of the key that
// ended it, and the exit value (exit class, plus 256 when a field changed).
void setReadResults(int lastKey, int exitValue);

// --- shared helpers for the bodies -----------------------------------------------
// A number truncated toward zero into an int, saturating at the int range
// (NaN gives 0).
int truncToInt(double value);

// --- the bodies (functable's BuiltinFunction) -------------------------------------
// builtins_string.cpp
void fnAsc(Term* args, int argc);
void fnAt(Term* args, int argc);
void fnChr(Term* args, int argc);
void fnIsalpha(Term* args, int argc);
void fnIsdigit(Term* args, int argc);
void fnIslower(Term* args, int argc);
void fnIsupper(Term* args, int argc);
void fnLeft(Term* args, int argc);
void fnLen(Term* args, int argc);
void fnLower(Term* args, int argc);
void fnLtrim(Term* args, int argc);
void fnReplicate(Term* args, int argc);
void fnRight(Term* args, int argc);
void fnRtrim(Term* args, int argc);  // also TRIM
void fnSpace(Term* args, int argc);
void fnSpan(Term* args, int argc);
void fnStuff(Term* args, int argc);
void fnSubstr(Term* args, int argc);
void fnTransform(Term* args, int argc);
void fnUpper(Term* args, int argc);

// builtins_number.cpp
void fnAbs(Term* args, int argc);
void fnExp(Term* args, int argc);
void fnInt(Term* args, int argc);
void fnLog(Term* args, int argc);
void fnMax(Term* args, int argc);
void fnMin(Term* args, int argc);
void fnMod(Term* args, int argc);
void fnRadix(Term* args, int argc);
void fnRound(Term* args, int argc);
void fnSqrt(Term* args, int argc);
void fnStr(Term* args, int argc);
void fnVal(Term* args, int argc);

// builtins_date.cpp
void fnCdow(Term* args, int argc);
void fnCmonth(Term* args, int argc);
void fnCtod(Term* args, int argc);
void fnDate(Term* args, int argc);
void fnDay(Term* args, int argc);
void fnDow(Term* args, int argc);
void fnDtoc(Term* args, int argc);
void fnMonth(Term* args, int argc);
void fnTime(Term* args, int argc);
void fnYear(Term* args, int argc);

// builtins_state.cpp
void fnCmdlevel(Term* args, int argc);
void fnCol(Term* args, int argc);
void fnError(Term* args, int argc);
void fnFeof(Term* args, int argc);
void fnInkey(Term* args, int argc);
void fnIscolor(Term* args, int argc);
void fnIsresident(Term* args, int argc);
void fnLastkey(Term* args, int argc);
void fnMemory(Term* args, int argc);
void fnMessage(Term* args, int argc);
void fnProclevel(Term* args, int argc);
void fnProcname(Term* args, int argc);
void fnRawkey(Term* args, int argc);
void fnReadkey(Term* args, int argc);
void fnRow(Term* args, int argc);
void fnWcol(Term* args, int argc);
void fnWheight(Term* args, int argc);
void fnWindow(Term* args, int argc);
void fnWrow(Term* args, int argc);
void fnWwidth(Term* args, int argc);

// builtins_table.cpp
void fnBof(Term* args, int argc);
void fnDbf(Term* args, int argc);
void fnDeleted(Term* args, int argc);
void fnEof(Term* args, int argc);
void fnField(Term* args, int argc);
void fnFound(Term* args, int argc);
void fnKeyexp(Term* args, int argc);
void fnLupdate(Term* args, int argc);
void fnNdx(Term* args, int argc);
void fnReccount(Term* args, int argc);
void fnRecno(Term* args, int argc);
void fnRecsize(Term* args, int argc);
void fnScope(Term* args, int argc);

// builtins_system.cpp
void fnFile(Term* args, int argc);
void fnGetenv(Term* args, int argc);
void fnIif(Term* args, int argc);
void fnOs(Term* args, int argc);
void fnVersion(Term* args, int argc);

// builtins_eval.cpp
void fnEval(Term* args, int argc);
void fnProcline(Term* args, int argc);
void fnType(Term* args, int argc);

}  // namespace qb
