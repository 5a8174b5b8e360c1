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

WorkArea* g_areas[kAreaCount + 1];
int g_current = 1;
TableHandle* g_table = nullptr;     // working copies of the current area
Scope* g_scope = nullptr;
std::uint32_t g_epoch = 1;

void bump() { ++g_epoch; }

bool sameNameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

// Closes area n's table and frees its chain and record (the working copies
// are the caller's business).  The chain and record go even when closing
// the table failed; that error is raised afterwards.
void closeArea(int n) {
    TableHandle* table = areaTable(n);
    Scope* top = areaScope(n);
    Scope* kept = locateScope(n);
    CatchFrame frame;
    try {
        closeTable(table);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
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
    if (g_areas[n] && n == g_current) return;
    if (!g_areas[n]) g_areas[n] = static_cast<WorkArea*>(memAllocZero(1, sizeof(WorkArea), TagDbenv));
    if (WorkArea* cur = g_areas[g_current]) {
        cur->table = g_table;
        cur->scopeTop = g_scope;
    }
    g_table = g_areas[n]->table;
    g_scope = g_areas[n]->scopeTop;
    if (n != g_current) bump();
    g_current = n;
}

int currentArea() { return g_current; }

TableHandle* areaTable(int n) {
    areaSlot(n);
    if (n == g_current) return g_table;
    return g_areas[n] ? g_areas[n]->table : nullptr;
}

Scope* areaScope(int n) {
    areaSlot(n);
    if (n == g_current) return g_scope;
    return g_areas[n] ? g_areas[n]->scopeTop : nullptr;
}

void setAreaScope(int n, Scope* scope) {
    areaSlot(n);
    if (n == g_current) g_scope = scope;
    if (g_areas[n]) g_areas[n]->scopeTop = scope;
}

Scope* locateScope(int n) {
    areaSlot(n);
    return g_areas[n] ? g_areas[n]->locate : nullptr;
}

void setLocateScope(int n, Scope* scope) {
    areaSlot(n);
    if (g_areas[n]) g_areas[n]->locate = scope;
}

const char* areaAlias(int n) {
    areaSlot(n);
    return g_areas[n] ? g_areas[n]->alias : nullptr;
}

int areaByName(const char* name) {
    if (name[0] && !name[1]) {
        int c = std::toupper(static_cast<unsigned char>(name[0]));
        if (c >= 'A' && c <= 'J') return c - 'A' + 1;
    }
    for (int n = 1; n <= kAreaCount; ++n) {
        if (g_areas[n] && g_areas[n]->alias && sameNameIgnoringCase(g_areas[n]->alias, name)) return n;
    }
    raiseErrorText(name, kErrNoArea);
}

void setAlias(const char* name) {
    selectArea(g_current);
    WorkArea* a = g_areas[g_current];
    char* copy = memDup(name, TagDbenv);
    for (char* p = copy; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    memFree(a->alias);
    a->alias = copy;
    bump();
}

void freeArea(int n) {
    areaSlot(n);
    if (!g_areas[n]) return;
    memFree(g_areas[n]->alias);
    memFree(g_areas[n]);
    g_areas[n] = nullptr;
}

void closeAllAreas() {
    ErrorCode firstCode = 0;
    char firstText[kErrorTextMax + 1] = {};
    for (int n = 1; n <= kAreaCount; ++n) {
        if (!areaTable(n)) continue;
        CatchFrame frame;
        try {
            closeArea(n);
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            if (!firstCode) {
                firstCode = frame.code();
                if (frame.text()) std::strncpy(firstText, frame.text(), kErrorTextMax);
            }
        }
    }
    g_table = nullptr;
    g_scope = nullptr;
    bump();
    if (firstCode) {
        if (firstText[0]) raiseErrorText(firstText, firstCode);
        raiseError(firstCode);
    }
}

void forgetWorkAreas() {
    for (WorkArea*& a : g_areas) a = nullptr;
    g_current = 1;
    g_table = nullptr;
    g_scope = nullptr;
    bump();
}

TableHandle* currentTable() { return g_table; }
Scope* currentScope() { return g_scope; }

TableHandle* requireTable() {
    if (!g_table) raiseError(kErrNoTable);
    return g_table;
}

void closeCurrentArea() {
    if (g_table) {
        CatchFrame frame;
        try {
            closeArea(g_current);
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            g_table = nullptr;
            g_scope = nullptr;
            selectArea(g_current);
            reraise(frame);
        }
        g_table = nullptr;
        g_scope = nullptr;
    }
    selectArea(g_current);
}

bool tableOpenAnywhere(const char* name) {
    char wanted[kPathBufferSize];
    if (!realFilePath(name, wanted, sizeof wanted)) return false;
    for (int n = 1; n <= kAreaCount; ++n) {
        TableHandle* t = areaTable(n);
        char open[kPathBufferSize];
        if (t && realFilePath(t->name, open, sizeof open) && std::strcmp(open, wanted) == 0) return true;
    }
    return false;
}

void useTable(const char* fullName, const char* alias) {
    closeCurrentArea();
    if (alias && nameInUse(alias)) raiseErrorText(alias, kErrAliasInUse);
    if (tableOpenAnywhere(fullName)) raiseError(kErrTableAlreadyOpen);
    TableHandle* t = openTable(fullName);
    CatchFrame frame;
    try {
        Scope* base = newScopeChain(t);
        g_table = t;
        g_scope = base;
        g_areas[g_current]->table = t;
        g_areas[g_current]->scopeTop = base;
        bump();
        if (alias) {
            setAlias(alias);
        } else {
            char name[kPathBufferSize];
            const char* part = fullName + fileNamePart(fullName);
            std::size_t n = extensionPart(part);
            if (n >= sizeof name) n = sizeof name - 1;
            std::memcpy(name, part, n);
            name[n] = '\0';
            setAlias(name);
        }
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (g_table == t) {
            closeCurrentArea();
        } else {
            closeTable(t);
        }
        reraise(frame);
    }
}

std::uint32_t fieldBindingEpoch() { return g_epoch; }
void invalidateFieldBindings() { bump(); }

}  // namespace qb
