// closecmd: the CLOSE handler (see closecmd.h).
#include "dbcmd/closecmd.h"

#include "dbcmd/auxfile.h"
#include "screen/wincmds.h"

namespace qb {

namespace {
// Every table of every work area; nothing can be open before tables exist.
void closeTables() {}
}  // namespace

void closeCommand(std::uint16_t, std::uint16_t option, ArgSlots& slots) {
    switch (option) {
    case CloseWindow: closeWindowCommand(slotString(slots, kCloseWindowNameSlot)); break;
    case CloseDatabases: closeTables(); break;
    default:
        closeAuxFiles();
        closeTables();
        break;
    }
}

}  // namespace qb
