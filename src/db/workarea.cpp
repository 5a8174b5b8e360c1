// workarea: the area table, the current area's working copies, aliases and
// closing (see workarea.h).
#include "db/workarea.h"

#include <cctype>
#include <cstring>

#include "core/files.h"
#include "core/xfree.h"
#include "db/scope.h"

namespace qb {

namespace {

// The module's mutable state, one record; forgetWorkAreas() resets it
// without releasing (after arenaCreate), closeAllAreas() closes every table.
struct WorkAreaState {
    WorkArea* areas[kAreaCount + 1] = {};  // index 0 unused; nullptr: never used
    int current = 1;                       // the selected area
    TableHandle* table = nullptr;          // working copies of the current area
    Scope* scope = nullptr;
    std::uint32_t epoch = 1;  // counts every change of the areas
};
WorkAreaState g_work;

void bump() { ++g_work.epoch; }

bool sameNameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b)))
            return false;
    }
    // Equal only when both strings ended together: "AB" against "ABC" stops at the NUL and 'C' and
    // fails.
    return *a == *b;
}

// Closes area n's table and frees its chain and record (the working copies
// are the caller's business).  The chain and record go even when closing
// the table failed; that error is raised afterwards.
void closeArea(int n) {
    // All three are fetched first because freeArea drops the record that holds them.
    TableHandle* table = areaTable(n);
    Scope* top = areaScope(n);
    Scope* kept = locateScope(n);
    CatchFrame frame;
    try {
        closeTable(table);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        // The detached LOCATE scope goes back on the chain first, so that freeing the chain from
        // its top takes it along.
        if (top && kept) reattachScope(kept, top);
        if (top) freeScopeChain(top);
        freeArea(n);
        bump();
        reraise(frame);
    }
    if (top && kept) reattachScope(kept, top);
    if (top) freeScopeChain(top);
    freeArea(n);
    bump();
}

// A letter A-J or an alias of some area (areaByName's own 0x7002 means no).
bool nameInUse(const char* name) {
    // areaByName reports an unknown name by raising, so the frame turns that one error into false
    // and passes others on.
    CatchFrame frame;
    try {
        areaByName(name);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (frame.code() != kErrNoArea) reraise(frame);
        return false;
    }
    return true;
}

}  // namespace

int areaSlot(int n) {
    if (n < 1 || n > kAreaCount) raiseError(kErrAreaRange);
    return n;
}

void selectArea(int n) {
    areaSlot(n);
    // The record is tested as well as the number: after closeArea the current area has no record,
    // and selecting it again must make one.
    if (g_work.areas[n] && n == g_work.current) return;
    if (!g_work.areas[n])
        g_work.areas[n] = static_cast<WorkArea*>(memAllocZero(1, sizeof(WorkArea), TagDbenv));
    // When the current area's record was just created, `cur` is that new record: the working
    // copies are stored into it and loaded back unchanged. A caller that closed the area must
    // therefore clear the copies before coming here, or the new record would take over dead
    // pointers.
    if (WorkArea* cur = g_work.areas[g_work.current]) {
        cur->table = g_work.table;
        cur->scopeTop = g_work.scope;
    }
    g_work.table = g_work.areas[n]->table;
    g_work.scope = g_work.areas[n]->scopeTop;
    // Selecting the same area again leaves cached field bindings valid.
    if (n != g_work.current) bump();
    g_work.current = n;
}

int currentArea() { return g_work.current; }

TableHandle* areaTable(int n) {
    areaSlot(n);
    // The record's own pointer may be out of date while its area is current, so the copy answers.
    if (n == g_work.current) return g_work.table;
    return g_work.areas[n] ? g_work.areas[n]->table : nullptr;
}

Scope* areaScope(int n) {
    areaSlot(n);
    if (n == g_work.current) return g_work.scope;
    return g_work.areas[n] ? g_work.areas[n]->scopeTop : nullptr;
}

void setAreaScope(int n, Scope* scope) {
    areaSlot(n);
    // For the current area both the copy and the record are written, so they agree at once; for
    // another area without a record the call does nothing.
    if (n == g_work.current) g_work.scope = scope;
    if (g_work.areas[n]) g_work.areas[n]->scopeTop = scope;
}

Scope* locateScope(int n) {
    areaSlot(n);
    return g_work.areas[n] ? g_work.areas[n]->locate : nullptr;
}

void setLocateScope(int n, Scope* scope) {
    areaSlot(n);
    if (g_work.areas[n]) g_work.areas[n]->locate = scope;
}

const char* areaAlias(int n) {
    areaSlot(n);
    return g_work.areas[n] ? g_work.areas[n]->alias : nullptr;
}

int areaByName(const char* name) {
    if (name[0] && !name[1]) {
        int c = std::toupper(static_cast<unsigned char>(name[0]));
        // A single letter is decided before the aliases: "C" means area 3 even if that area has no
        // table, and an alias "C" elsewhere is not reached. "K" goes on to the alias search.
        if (c >= 'A' && c <= 'J') return c - 'A' + 1;
    }
    for (int n = 1; n <= kAreaCount; ++n) {
        if (g_work.areas[n] && g_work.areas[n]->alias &&
            sameNameIgnoringCase(g_work.areas[n]->alias, name))
            return n;
    }
    raiseErrorText(name, kErrNoArea);
}

void setAlias(const char* name) {
    selectArea(g_work.current);
    WorkArea* a = g_work.areas[g_work.current];
    // The copy is made before the old alias is freed, so `name` may point at the old alias itself.
    char* copy = memDup(name, TagDbenv);
    for (char* p = copy; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    memFree(a->alias);
    a->alias = copy;
    bump();
}

// Frees only the alias and the record. The table must be closed and the scope chain freed
// beforehand, since their pointers vanish with the record, and the working copies are not touched.
void freeArea(int n) {
    areaSlot(n);
    if (!g_work.areas[n]) return;
    memFree(g_work.areas[n]->alias);
    memFree(g_work.areas[n]);
    g_work.areas[n] = nullptr;
}

void closeAllAreas() {
    ErrorCode firstCode = 0;
    char firstText[kErrorTextMax + 1] = {};
    for (int n = 1; n <= kAreaCount; ++n) {
        // Areas that were selected but hold no table keep their records.
        if (!areaTable(n)) continue;
        CatchFrame frame;
        try {
            closeArea(n);
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            // Only the first failure is kept, and its text is copied because the frame ends with
            // this pass of the loop. The remaining tables are still closed.
            if (!firstCode) {
                firstCode = frame.code();
                if (frame.text()) std::strncpy(firstText, frame.text(), kErrorTextMax);
            }
        }
    }
    // closeArea leaves the working copies alone, so until here they may still point at the closed
    // table and its freed chain.
    g_work.table = nullptr;
    g_work.scope = nullptr;
    bump();
    if (firstCode) {
        if (firstText[0]) raiseErrorText(firstText, firstCode);
        raiseError(firstCode);
    }
}

void forgetWorkAreas() {
    for (WorkArea*& a : g_work.areas) a = nullptr;
    g_work.current = 1;
    g_work.table = nullptr;
    g_work.scope = nullptr;
    // The epoch is counted on, not reset to 1, so a binding made before cannot match a later epoch
    // by starting over.
    bump();
}

TableHandle* currentTable() { return g_work.table; }
Scope* currentScope() { return g_work.scope; }

TableHandle* requireTable() {
    if (!g_work.table) raiseError(kErrNoTable);
    return g_work.table;
}

void closeCurrentArea() {
    if (g_work.table) {
        CatchFrame frame;
        try {
            closeArea(g_work.current);
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            // Even after a failed close the table and record are gone. Clearing the copies before
            // selectArea keeps the fresh record empty, and the error is raised only once the area
            // is usable again.
            g_work.table = nullptr;
            g_work.scope = nullptr;
            selectArea(g_work.current);
            reraise(frame);
        }
        g_work.table = nullptr;
        g_work.scope = nullptr;
    }
    // Also runs when no table was open, which guarantees a record for the current area; useTable
    // writes through it without a check.
    selectArea(g_work.current);
}

bool tableOpenAnywhere(const char* name) {
    char wanted[kPathBufferSize];
    if (!realFilePath(name, wanted, sizeof wanted)) return false;
    for (int n = 1; n <= kAreaCount; ++n) {
        TableHandle* t = areaTable(n);
        char open[kPathBufferSize];
        // Both names are resolved before comparing, so two spellings of one path count as the same
        // file. A table whose path can't be resolved is passed over.
        if (t && realFilePath(t->name, open, sizeof open) && std::strcmp(open, wanted) == 0)
            return true;
    }
    return false;
}

void useTable(const char* fullName, const char* alias) {
    // Closing comes first, so the area's own old alias and file don't count as in use: the same
    // table can be reopened under the same alias. If a later check raises, the area stays empty.
    closeCurrentArea();
    if (alias && nameInUse(alias)) raiseErrorText(alias, kErrAliasInUse);
    if (tableOpenAnywhere(fullName)) raiseError(kErrTableAlreadyOpen);
    TableHandle* t = openTable(fullName);
    CatchFrame frame;
    try {
        Scope* base = newScopeChain(t);
        g_work.table = t;
        g_work.scope = base;
        // Copies and record are set together, and only once the scope chain exists, so a table in
        // an area has its chain from the start.
        g_work.areas[g_work.current]->table = t;
        g_work.areas[g_work.current]->scopeTop = base;
        bump();
        if (alias) {
            setAlias(alias);
        } else {
            char name[kPathBufferSize];
            const char* part = fullName + fileNamePart(fullName);
            // The length of the name before its extension: "STOCK.DBF" gives 5 and the alias
            // STOCK.
            std::size_t n = extensionPart(part);
            if (n >= sizeof name) n = sizeof name - 1;
            std::memcpy(name, part, n);
            name[n] = '\0';
            setAlias(name);
        }
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        // Tells how far the setup came. If the table was already in the area, closing the area
        // also frees chain and record; if newScopeChain failed, only the table itself has to be
        // closed.
        if (g_work.table == t) {
            closeCurrentArea();
        } else {
            closeTable(t);
        }
        reraise(frame);
    }
}

std::uint32_t fieldBindingEpoch() { return g_work.epoch; }
// Lets a caller watch the counter without a call; the address stays the same for the whole run.
const std::uint32_t* fieldBindingCounter() { return &g_work.epoch; }
void invalidateFieldBindings() { bump(); }

}  // namespace qb
