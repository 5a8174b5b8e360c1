// movecmds: the GO, SKIP, LOCATE and CONTINUE handlers (see movecmds.h).
//
// Invariant: outside LOCATE and CONTINUE the locate scope is detached --
// never on its area's chain -- also when a step between fails.
#include "dbcmd/movecmds.h"

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/settings.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "screen/output.h"

namespace qb {

namespace {

void reportLocate(TableHandle* table, bool found) {
    useOutputWindow();
    table->found = found;
    if (!setOn(SetTalk)) return;
    if (found) printText("\nRecord %ld", static_cast<long>(recordNumber(table)));
    else writeText("\nEnd of LOCATE Scope");
}

// Takes `scope` (the area's top) off the chain and keeps it as the area's
// locate scope.
void keepAsLocateScope(int area, Scope* scope) {
    Scope* below = detachScope(scope);
    setAreaScope(area, below);
    setLocateScope(area, scope);
}

}  // namespace

void goCommand(std::uint16_t, std::uint16_t option, ArgSlots& slots) {
    TableHandle* t = requireTable();
    switch (option) {
    case GoTop: scopeFirst(currentScope()); return;
    case GoBottom: scopeLast(currentScope()); return;
    default: {
        std::int32_t n = slotInteger(slots, kGoRecordSlot);
        gotoRecord(t, n, Whence::Absolute);
        syncScopeStates(currentScope());
        return;
    }
    }
}

void skipCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    requireTable();
    std::int32_t n = slotGiven(slots, kSkipCountSlot) ? slotInteger(slots, kSkipCountSlot) : 1;
    scopeSkip(currentScope(), n);
}

void locateCommand(std::uint16_t, std::uint16_t, ArgSlots&) {
    TableHandle* t = requireTable();
    int area = currentArea();
    Scope* s = scopeJustBuilt();
    bool ownScope = false;
    if (!s || s != currentScope()) {
        // Only ALL (or nothing) was written: LOCATE runs on a scope of its own.
        s = pushScope(currentScope());
        setScopeRange(s, ScopeRange::All, 0);
        setAreaScope(area, s);
        ownScope = true;
    }
    bool found;
    CatchFrame frame;
    try {
        found = scopeFirst(s);
        reportLocate(t, found);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (ownScope) setAreaScope(area, popScope(s));
        reraise(frame);
    }
    if (Scope* old = locateScope(area)) {
        setLocateScope(area, nullptr);
        reattachScope(old, s);
        popScope(old);
    }
    keepAsLocateScope(area, s);
}

void continueCommand(std::uint16_t, std::uint16_t, ArgSlots&) {
    int area = currentArea();
    Scope* s = locateScope(area);
    if (!s) raiseError(kErrNoLocateScope);
    TableHandle* t = requireTable();
    Scope* below = currentScope();
    setLocateScope(area, nullptr);
    reattachScope(s, below);
    setAreaScope(area, s);
    CatchFrame frame;
    try {
        syncScopeStates(below);
        bool found = scopeNext(s, true);
        reportLocate(t, found);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        keepAsLocateScope(area, s);
        reraise(frame);
    }
    keepAsLocateScope(area, s);
}

}  // namespace qb
