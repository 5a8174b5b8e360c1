// scope: record scopes -- which records a walk visits -- and their stack per
// table (the ScopeChain).  Implemented by scpush (stack), scset (range and
// conditions), scopefwd (first / next / last / previous), scopeskp (skip),
// cmdscope (the scope a command's clauses ask for, and the SCOPE() flag).
//
// Invariants:
//   - A chain's base scope belongs to the open table and carries SET
//     FILTER as its FOR condition; scopes above it are pushed by commands
//     for their duration (LOCATE's is detached and kept for CONTINUE).
//   - Moving through a scope moves through every scope below it, so a
//     command's FOR only sees records that pass the filter and SET DELETED.
//   - A condition is compiled code that must give a Logical value; a scope
//     either owns its code (a private copy it frees) or borrows it.
//   - A condition of the shape `field op constant` is tested on the record
//     by its short path (scshort) whenever that gives the evaluator's answer.
//   - Conditions run under their own TempSpace mark: a walk leaves the
//     caller's temporaries and the value stack as they were.
#pragma once
#include <cstdint>

#include "db/dbhut.h"
#include "db/scshort.h"

namespace qb {

struct CodeStream;
struct Scope;

struct ScopeChain {
    TableHandle* table;
    Scope* top;
};

struct Scope {
    PositionState state;
    std::uint16_t count;      // records the range covers; 0 = no limit
    std::uint16_t remaining;  // records allowed after the current one
    std::uint32_t start;      // first record; 0 = top of the lower scope
    bool forOwned, whileOwned;
    CodeStream* forCode;
    CodeStream* whileCode;
    Scope* lower;  // nullptr for the base scope
    ScopeChain* chain;
    std::uint32_t user;  // the command that pushed it (0: none)
    // The short paths of forCode and whileCode (db/scshort), decoded when
    // the condition is set.
    ShortCondition forShort, whileShort;
};

enum class ScopeRange : int { All = 0, Record = 1, Next = 2, Rest = 3 };
enum class ScopeCondition : int { For = 0, While = 1 };
enum class TestResult : int { Stop = 1, Skip = 2, Take = 3 };

// --- stack (scpush) ---------------------------------------------------------------------
Scope* newScopeChain(TableHandle* table);  // the new (empty, ALL) base scope
Scope* pushScope(Scope* anyOfChain);       // the new top
Scope* popScope(Scope* top);               // the new top; internal error unless top with a lower
Scope* detachScope(Scope* top);            // the new top; borrowed conditions become owned
void reattachScope(Scope* detached, Scope* anyOfChain);
void freeScopeChain(Scope* anyOfChain);
Scope* bottomScope(Scope* scope);
inline TableHandle* scopeTable(const Scope* scope) { return scope->chain->table; }

// --- setting (scset) ------------------------------------------------------------------------
void setScopeRange(Scope* scope, ScopeRange kind, std::int32_t n);
void setScopeRange(Scope* scope, int kind, std::int32_t n);  // 0x100A for another kind
// A null code clears the condition; `own` stores a private copy.
void setScopeCondition(Scope* scope, ScopeCondition which, CodeStream* code, bool own);
void setScopeCondition(Scope* scope, int which, CodeStream* code, bool own);  // 0x100A
// The same from a Code term (as a command slot holds it); always a private copy.
void setScopeConditionTerm(Scope* scope, ScopeCondition which, const Term* codeTerm);

// --- movement (scopefwd, scopeskp) ------------------------------------------------------------
// Each returns true when it ends on a record the scope accepts.
TestResult scopeTest(Scope* scope);
bool scopeFirst(Scope* scope);
bool scopeNext(Scope* scope, bool force);  // 0x1001 when already at the end
bool scopeLast(Scope* scope);
bool scopePrev(Scope* scope);  // 0x3005 when already at the beginning
bool scopeSkip(Scope* scope, std::int32_t n);
void syncScopeStates(Scope* scope);  // table state into it and all below
inline bool scopeAtBegin(const Scope* s) { return s->state == PositionState::AtBegin; }
inline bool scopeAtEnd(const Scope* s) { return s->state == PositionState::AtEnd; }

// Runs `visit` for every record of the walk scopeFirst / scopeNext(force
// off) gives, as commands walk their scope; returns the number visited.
template <class Visit>
std::uint32_t walkScope(Scope* scope, Visit&& visit) {
    std::uint32_t n = 0;
    for (bool ok = scopeFirst(scope); ok; ok = scopeNext(scope, false)) {
        ++n;
        visit();
    }
    return n;
}

// --- command scopes (cmdscope) ------------------------------------------------------------------
// The scope clause of a parsed command, as plain values: slot terms (the
// NEXT / RECORD values, FOR / WHILE as Code terms) or nullptr, the ALL and
// REST keywords and the command's two properties.
struct CommandScopeRequest {
    const Term* next;
    const Term* recordNumber;
    const Term* forCond;
    const Term* whileCond;
    bool all, rest;
    bool allByDefault;       // LIST, COUNT, SUM, AVERAGE, LOCATE, DO, synonym calls
    bool worksWithoutTable;  // PASTE, DO, synonym calls
};
// Builds the command's scope on the current area (0x6009 without a table
// unless the command works without one) and sets the SCOPE() flag.  Returns
// an opaque token, nullptr when no scope was pushed; endCommandScope pops
// the scope again if it is still the top of the area that was current.
void* buildCommandScope(const CommandScopeRequest& request);
void endCommandScope(void* token);
// The scope the last buildCommandScope pushed (nullptr when it pushed
// none): for a handler that must know whether its clause gave a scope
// (LOCATE keeps it).  Valid until the next command's scope is built.
Scope* scopeJustBuilt();
// The SCOPE() flag, saved and restored by the dispatcher around a command.
bool scopeGiven();
void setScopeGiven(bool given);

// --- the current area's base scope -----------------------------------------------------------------
// SET FILTER TO: a private copy of `codeTerm` (nullptr clears) as the FOR
// condition of the current area's base scope; 0x6009 without a table.
void setFilter(const Term* codeTerm);

}  // namespace qb
