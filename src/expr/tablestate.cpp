// tablestate: the hooks through which the built-in functions read the
// current table's state, and their neutral answers while no hook is set.
#include "expr/tablestate.h"

namespace qb {

namespace {

TableStateHooks g_hooks{};

const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

void setTableStateHooks(const TableStateHooks& hooks) { g_hooks = hooks; }
const TableStateHooks& tableStateHooks() { return g_hooks; }

bool tableBeforeFirst() { return g_hooks.beforeFirst && g_hooks.beforeFirst(); }
bool tableAfterLast() { return g_hooks.afterLast && g_hooks.afterLast(); }
bool tableRecordDeleted() { return g_hooks.deleted && g_hooks.deleted(); }
bool tableFound() { return g_hooks.found && g_hooks.found(); }

const char* tableFileName() { return g_hooks.fileName ? orEmpty(g_hooks.fileName()) : ""; }

const char* tableFieldName(int n) {
    return g_hooks.fieldName ? orEmpty(g_hooks.fieldName(n)) : "";
}

const char* tableIndexKey(int slot) {
    return g_hooks.indexKey ? orEmpty(g_hooks.indexKey(slot)) : "";
}

const char* tableIndexFile(int slot) {
    return g_hooks.indexFile ? orEmpty(g_hooks.indexFile(slot)) : "";
}

DayNumber tableLastUpdate() { return g_hooks.lastUpdate ? g_hooks.lastUpdate() : kBlankDate; }
std::uint32_t tableRecordCount() { return g_hooks.recordCount ? g_hooks.recordCount() : 0; }
std::uint32_t tableRecordNumber() { return g_hooks.recordNumber ? g_hooks.recordNumber() : 0; }
std::uint32_t tableRecordSize() { return g_hooks.recordSize ? g_hooks.recordSize() : 0; }
bool scopeInUse() { return g_hooks.scopeInUse && g_hooks.scopeInUse(); }

}  // namespace qb
