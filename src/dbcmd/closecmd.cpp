// closecmd: the CLOSE handler (see closecmd.h).
#include "dbcmd/closecmd.h"

#include "db/workarea.h"
#include "dbcmd/auxfile.h"
#include "screen/wincmds.h"

namespace qb {

// Runs the branch that the grammar's option number picks: 1 closes one window, 2 the tables, and
// other values the auxiliary files before the tables.
void closeCommand(std::uint16_t, std::uint16_t option, ArgSlots& slots) {
    switch (option) {
    case CloseWindow: closeWindowCommand(slotString(slots, kCloseWindowNameSlot)); break;
    case CloseDatabases: closeAllAreas(); break;
    default:
        closeAuxFiles();
        closeAllAreas();
        break;
    }
}

}  // namespace qb
