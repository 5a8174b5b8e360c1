// tablestate: the hooks through which the built-in functions read the
// current table's state, and their neutral answers while no hook is set.
#include "expr/tablestate.h"

#include "core/services.h"

namespace qb {

namespace {

// A hook that is set can still return nullptr; mapping that to "" here keeps the header's promise,
// so callers may run strlen on the result.
const char* orEmpty(const char* text) { return text ? text : ""; }
// Fetched anew on each call, so a hook stored later takes effect at the next question.
const TableStateHooks& hooks() { return services().tableState; }

}  // namespace

// The pointer is tested before the call, so an unset hook yields false; with none set, this and
// tableAfterLast are both false.
bool tableBeforeFirst() { return hooks().beforeFirst && hooks().beforeFirst(); }
bool tableAfterLast() { return hooks().afterLast && hooks().afterLast(); }
bool tableRecordDeleted() { return hooks().deleted && hooks().deleted(); }
bool tableFound() { return hooks().found && hooks().found(); }

const char* tableFileName() { return hooks().fileName ? orEmpty(hooks().fileName()) : ""; }

const char* tableFieldName(int n) { return hooks().fieldName ? orEmpty(hooks().fieldName(n)) : ""; }

// The slot goes to the hook unchecked, including kControllingIndex (-1), so the hook must handle
// it.
const char* tableIndexKey(int slot) {
    return hooks().indexKey ? orEmpty(hooks().indexKey(slot)) : "";
}

const char* tableIndexFile(int slot) {
    return hooks().indexFile ? orEmpty(hooks().indexFile(slot)) : "";
}

// Without a hook the result is 0, which compareTerms treats as unordered (RelNone) against a real
// date.
DayNumber tableLastUpdate() { return hooks().lastUpdate ? hooks().lastUpdate() : kBlankDate; }
std::uint32_t tableRecordCount() { return hooks().recordCount ? hooks().recordCount() : 0; }
std::uint32_t tableRecordNumber() { return hooks().recordNumber ? hooks().recordNumber() : 0; }
std::uint32_t tableRecordSize() { return hooks().recordSize ? hooks().recordSize() : 0; }
bool scopeInUse() { return hooks().scopeInUse && hooks().scopeInUse(); }

}  // namespace qb
