// tablestate: how the built-in functions learn the state of the current
// work area's table.
//
// BOF, DBF, DELETED, EOF, FIELD, FOUND, KEYEXP, LUPDATE, NDX, RECCOUNT, RECNO,
// RECSIZE and SCOPE read only these hooks.  Every hook answers for the table of
// the current work area; a hook left nullptr (as at start-up, and whenever
// the table engine has not filled it) gives the neutral value of "no table
// open".  The table engine fills the hooks once with setTableStateHooks; the
// functions then report real state with no change on their side.
//
// Texts returned by the hooks are owned by the table engine and must stay
// valid while an expression runs (no table closes during an expression);
// the functions reference them without copying.
#pragma once
#include <cstdint>

#include "expr/term.h"

namespace qb {

// KEYEXP() and NDX() without an argument ask for the controlling index.
constexpr int kControllingIndex = -1;

struct TableStateHooks {
    bool (*beforeFirst)();                // BOF():      .F.
    bool (*afterLast)();                  // EOF():      .F.
    bool (*deleted)();                    // DELETED():  .F.
    bool (*found)();                      // FOUND():    .F.
    const char* (*fileName)();            // DBF():      ""   (nullptr = none)
    // Name of field n, 1-based; nullptr outside 1 .. field count.
    const char* (*fieldName)(int n);      // FIELD(n):   ""
    // Key expression text / file name of index slot n, or of the
    // controlling index for kControllingIndex; nullptr when none.
    const char* (*indexKey)(int slot);    // KEYEXP():   ""
    const char* (*indexFile)(int slot);   // NDX():      ""
    DayNumber (*lastUpdate)();            // LUPDATE():  blank date
    std::uint32_t (*recordCount)();       // RECCOUNT(): 0
    std::uint32_t (*recordNumber)();      // RECNO():    0
    std::uint32_t (*recordSize)();        // RECSIZE():  0
    // The command being executed was given a record scope (the flag the
    // dispatcher saves and restores around each command).
    bool (*scopeInUse)();                 // SCOPE():    .F.
};

// Replaces every hook (nullptr members give the neutral values).
void setTableStateHooks(const TableStateHooks& hooks);
const TableStateHooks& tableStateHooks();

// The answers the functions give, hooks or neutral values.
bool tableBeforeFirst();
bool tableAfterLast();
bool tableRecordDeleted();
bool tableFound();
const char* tableFileName();              // never nullptr
const char* tableFieldName(int n);        // never nullptr
const char* tableIndexKey(int slot);      // never nullptr
const char* tableIndexFile(int slot);     // never nullptr
DayNumber tableLastUpdate();
std::uint32_t tableRecordCount();
std::uint32_t tableRecordNumber();
std::uint32_t tableRecordSize();
bool scopeInUse();

}  // namespace qb
