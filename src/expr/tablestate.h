// tablestate: how the built-in functions learn the state of the current
// work area's table.
//
// BOF, DBF, DELETED, EOF, FIELD, FOUND, KEYEXP, LUPDATE, NDX, RECCOUNT, RECNO,
// RECSIZE and SCOPE read only these hooks.  Every hook answers for the table of
// the current work area; a hook left nullptr (as at start-up) gives the
// neutral value of "no table open".  The table engine fills them once in the
// services record (db/dbstate); the functions read them the same way either
// way.
//
// Texts returned by the hooks are owned by the table engine and must stay
// valid while an expression runs (no table closes during an expression);
// the functions reference them without copying.
#pragma once
#include <cstdint>

#include "core/services.h"
#include "expr/term.h"

namespace qb {

// KEYEXP() and NDX() without an argument ask for the controlling index.
constexpr int kControllingIndex = -1;

// The hooks are services().tableState (core/services.h, struct
// TableStateHooks); the answers below give the neutral values for members
// left nullptr.

// The answers the functions give, hooks or neutral values.
bool tableBeforeFirst();
bool tableAfterLast();
bool tableRecordDeleted();
bool tableFound();
const char* tableFileName();           // never nullptr
const char* tableFieldName(int n);     // never nullptr
const char* tableIndexKey(int slot);   // never nullptr
const char* tableIndexFile(int slot);  // never nullptr
DayNumber tableLastUpdate();
std::uint32_t tableRecordCount();
std::uint32_t tableRecordNumber();
std::uint32_t tableRecordSize();
bool scopeInUse();

}  // namespace qb
