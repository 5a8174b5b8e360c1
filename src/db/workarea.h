// workarea: the 20 work areas, their aliases, the current area with its
// working copies, and closing every table.
//
// Invariants:
//   - An area's record ("Dbenv") exists from its first selection until its
//     table is closed; the alias ("Dbenv", upper case) lives with it.
//   - While an area is current, its table and scope top live in the working
//     copies; the record is brought up to date when another area is
//     selected.  Every query about the current area answers from the copies.
//   - A table open in an area always has a scope chain whose top is the
//     area's scope top.
//   - Any change of which tables are open or which area is current bumps
//     fieldBindingEpoch(), so a cached field binding can be checked with one
//     comparison.
// The ten auxiliary-file slots of the FILE command are not work areas: they
// live in dbcmd/auxfile (auxFileSlot).
#pragma once
#include <cstdint>

#include "core/errcodes.h"
#include "db/dbhut.h"

namespace qb {

struct Scope;

constexpr int kAreaCount = 20;

struct WorkArea {
    TableHandle* table;
    char* alias;
    Scope* scopeTop;
    Scope* locate;  // LOCATE's detached scope, for CONTINUE
};

// Area 1..20 or 0x7000.
int areaSlot(int n);
void selectArea(int n);
int currentArea();
inline int areaCount() { return kAreaCount; }
TableHandle* areaTable(int n);  // nullptr: no record or no table
Scope* areaScope(int n);
void setAreaScope(int n, Scope* scope);
Scope* locateScope(int n);
void setLocateScope(int n, Scope* scope);
const char* areaAlias(int n);  // nullptr: none
// A letter A-J (either case) gives 1-10; otherwise the first area whose
// alias matches without regard to case; otherwise 0x7002 with the name.
int areaByName(const char* name);
void setAlias(const char* name);  // on the current area
void freeArea(int n);
// CLOSE DATABASES: closes every table (all of them, even after a failing
// write-back, whose error is raised at the end), frees chains and records,
// clears the working copies; the current area number stays.  Also the
// shutdown and termination-signal path.
void closeAllAreas();

// Forgets every area record and working copy without closing or freeing
// anything, and makes area 1 current: for a re-created arena (panic
// recovery, tests).
void forgetWorkAreas();

// The current area's working copies.
TableHandle* currentTable();
Scope* currentScope();
// currentTable() or 0x6009.
TableHandle* requireTable();

// --- USE ---------------------------------------------------------------------------------
// Closes the current area's table (a kept locate scope goes back on the
// chain, the chain and the record are freed) and selects the area again.
void closeCurrentArea();
// True when some area has open the file `name` means (resolved paths of the
// real files compared).
bool tableOpenAnywhere(const char* name);
// USE steps on the current area: closeCurrentArea; 0x6040 when `alias`
// (nullptr: none) is a letter A-J or an alias in use; 0x6038 when the file
// is open in an area; openTable; a new scope chain; the alias (given, else
// the file name without extension), upper case.  `fullName` is already
// resolved along SET PATH with its extension.  The caller then opens any
// index files and moves with scopeFirst(currentScope()).
void useTable(const char* fullName, const char* alias);

// Bumped whenever tables open or close or the current area changes.
std::uint32_t fieldBindingEpoch();
const std::uint32_t* fieldBindingCounter();  // where fieldBindingEpoch() is kept
// Bumps it for another reason (the table field names refer to changed).
void invalidateFieldBindings();

}  // namespace qb
