// dbstate: the table-state and field hooks filled from the work areas (see
// dbstate.h).
#include "db/dbstate.h"

#include <cstdint>
#include <cstring>

#include "core/services.h"
#include "db/index.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "expr/mvars.h"
#include "expr/tablestate.h"

namespace qb {

namespace {

// The table field names refer to while an index key is evaluated.
TableHandle* g_keyTable = nullptr;

TableHandle* fieldTable() { return g_keyTable ? g_keyTable : currentTable(); }

PositionState topState() {
    Scope* s = currentScope();
    return currentTable() && s ? s->state : PositionState::None;
}

bool beforeFirst() { return topState() == PositionState::AtBegin; }
bool afterLast() { return topState() == PositionState::AtEnd; }
bool deleted() {
    TableHandle* t = currentTable();
    return t && isDeleted(t);
}
bool found() {
    TableHandle* t = currentTable();
    return t && t->found;
}
const char* fileName() {
    TableHandle* t = currentTable();
    return t ? t->name : nullptr;
}
const char* fieldName(int n) {
    TableHandle* t = currentTable();
    const FieldDescriptor* f = t ? fieldByNumber(t, n) : nullptr;
    return f ? f->name : nullptr;
}
DayNumber lastUpdated() {
    TableHandle* t = currentTable();
    return t ? lastUpdate(t) : kBlankDate;
}
std::uint32_t count() {
    TableHandle* t = currentTable();
    return t ? recordCount(t) : 0;
}
std::uint32_t number() {
    TableHandle* t = currentTable();
    return t ? recordNumber(t) : 0;
}
std::uint32_t size() {
    TableHandle* t = currentTable();
    return t ? recordLength(t) : 0;
}

TableHandle* aliasTable(const char* alias) { return areaTable(areaByName(alias)); }
const FieldDescriptor* findIn(TableHandle* t, const char* name) { return fieldByName(t, name); }
const std::uint8_t* recordData(TableHandle* t) { return recordForRead(t); }

// --- the short path of field reads -------------------------------------------------
// A small cache of bindings keyed by the name's (and alias's) address, as
// compiled code hands the same name text to every evaluation.  An entry is
// used only while the binding's epoch is current and the texts still match,
// so a reused address or a changed set of tables never gives a wrong field.
constexpr std::size_t kCachedFields = 32;
constexpr std::size_t kCachedAlias = 16;

struct CachedField {
    const char* name;
    const char* alias;
    char aliasText[kCachedAlias];
    FieldBinding binding;
};
CachedField g_fieldCache[kCachedFields];

std::size_t cacheSlot(const char* name, const char* alias) {
    auto key =
        reinterpret_cast<std::uintptr_t>(name) ^ (reinterpret_cast<std::uintptr_t>(alias) >> 4);
    return static_cast<std::size_t>((key >> 3) ^ (key >> 9)) % kCachedFields;
}

// strcmp(a, b) == 0 for the short names of fields, inline.
bool sameText(const char* a, const char* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == '\0') return true;
    return false;
}

bool readNamedField(const char* name, const char* alias, Term& out) {
    CachedField& c = g_fieldCache[cacheSlot(name, alias)];
    if (c.name == name && c.alias == alias && bindingCurrent(c.binding) &&
        sameText(c.binding.field->name, name) && (!alias || sameText(c.aliasText, alias))) {
        readBoundField(c.binding, out);
        return true;
    }
    if (alias && (std::strcmp(alias, "M") == 0 || std::strlen(alias) >= kCachedAlias)) return false;
    FieldBinding b{};
    if (!bindField(name, alias, b)) return false;
    c.name = name;
    c.alias = alias;
    if (alias) std::strcpy(c.aliasText, alias);
    c.binding = b;
    readBoundField(b, out);
    return true;
}

}  // namespace

void installTableState() {
    TableStateHooks hooks{};
    hooks.beforeFirst = beforeFirst;
    hooks.afterLast = afterLast;
    hooks.deleted = deleted;
    hooks.found = found;
    hooks.fileName = fileName;
    hooks.fieldName = fieldName;
    hooks.lastUpdate = lastUpdated;
    hooks.recordCount = count;
    hooks.recordNumber = number;
    hooks.recordSize = size;
    hooks.scopeInUse = scopeGiven;
    services().tableState = hooks;
    services().fields = FieldHooks{fieldTable, aliasTable,     findIn,
                                   recordData, readNamedField, fieldBindingCounter()};
    installIndexEngine();
}

TableHandle* swapKeyTable(TableHandle* table) {
    TableHandle* before = fieldTable();
    TableHandle* previous = g_keyTable;
    g_keyTable = table;
    if (fieldTable() != before) invalidateFieldBindings();
    return previous;
}

bool bindField(const char* name, const char* alias, FieldBinding& out) {
    TableHandle* t = alias ? aliasTable(alias) : fieldTable();
    const FieldDescriptor* f = t ? fieldByName(t, name) : nullptr;
    if (!f) return false;
    out = FieldBinding{t, f, fieldBindingEpoch()};
    return true;
}

bool bindingCurrent(const FieldBinding& b) { return b.table && b.epoch == fieldBindingEpoch(); }

}  // namespace qb
