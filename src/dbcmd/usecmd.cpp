// usecmd: the USE, SELECT and SET FILTER TO handlers (see usecmd.h).
#include "dbcmd/usecmd.h"

#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/files.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "dbcmd/indexcmds.h"
#include "expr/term.h"

namespace qb {

namespace {

// The INDEX list of USE, opened after the table; the first name controls
// the order.  An error here leaves the table open with the indexes opened
// before it.
void openUseIndexes(ArgSlots& slots) {
    if (slotGiven(slots, kUseIndexSlot)) openIndexNames(slots, kUseIndexSlot);
}

}  // namespace

void useCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    closeCurrentArea();
    const char* file = slotText(slots, kUseFileSlot);
    if (!file) return;
    const char* alias = slotText(slots, kUseAliasSlot);
    char name[kPathBufferSize];
    std::size_t n = std::strlen(file);
    if (n + 4 >= sizeof name) raiseNameTooLong(file);
    std::memcpy(name, file, n + 1);
    if (!hasExtension(name)) std::strcat(name, ".dbf");
    resolveWithSetPath(name, sizeof name);
    useTable(name, alias);
    openUseIndexes(slots);
    scopeFirst(currentScope());
}

void selectCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    Term& arg = requiredSlot(slots, kSelectAreaSlot);
    if (arg.type == TermType::Symbol && arg.subCount == 0 && !arg.alias) {
        selectArea(areaByName(arg.name));
        return;
    }
    Term& value = resolveTerm(arg, TermType::Numeric | TermType::Character);
    if (value.type == TermType::Character) {
        selectArea(areaByName(termCString(value)));
        return;
    }
    selectArea(slotInteger(slots, kSelectAreaSlot));
}

void setFilterHandler(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    setFilter(slotTerm(slots, kSetFilterSlot));
}

}  // namespace qb
