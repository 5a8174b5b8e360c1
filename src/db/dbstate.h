// dbstate: the table engine's answers to the evaluator -- the table-state
// hooks of expr/tablestate (BOF, DBF, DELETED, EOF, FIELD, FOUND, LUPDATE,
// RECCOUNT, RECNO, RECSIZE, SCOPE) and the field hooks of expr/mvars (field
// names in expressions, alias->name).
//
// Every answer is about the current work area's working copies.  BOF() and
// EOF() report the state of the area's top scope.  KEYEXP and NDX answer
// from the index engine (db/index.h), which installTableState also installs.
//
// Field binding: an expression that names a field can bind it once -- the
// table and descriptor fieldByName gives -- and keep the binding while
// fieldBindingEpoch() (db/workarea) is unchanged; each read is then
// readBoundField, a fixed offset into the cached record.
#pragma once
#include <cstdint>

#include "db/dbhut.h"

namespace qb {

// Fills the table-state and field hooks and installs the index engine, called once from app.
void installTableState();

// Makes `table` the one field names in expressions refer to, whatever area
// is current (nullptr: the current area's again), and returns the previous
// setting; field bindings are invalidated when the answer changes.  Used
// while an index key is evaluated.
TableHandle* swapKeyTable(TableHandle* table);

struct FieldBinding {
    TableHandle* table;
    const FieldDescriptor* field;
    std::uint32_t epoch;  // fieldBindingEpoch() when bound
};
// Binds `name` (upper case) in the table the alias names (nullptr: the
// current area).  False when it names no field there.
bool bindField(const char* name, const char* alias, FieldBinding& out);
bool bindingCurrent(const FieldBinding& binding);
inline void readBoundField(const FieldBinding& b, Term& out) {
    getFieldValue(b.table, *b.field, out);
}

}  // namespace qb
