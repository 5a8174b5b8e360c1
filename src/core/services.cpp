// services: storage of the hook record (see services.h).
#include "core/services.h"

#include "core/errcodes.h"
#include "core/errors.h"

namespace qb {

namespace commandDefaults {
void commandLoop(bool suspend) {
    raiseErrorText(suspend ? "SUSPEND" : "COMMAND", kErrNotSupported);
}
void resume() { raiseErrorText("RESUME", kErrNotSupported); }
void goResident(bool) { raiseErrorText("RESIDENT", kErrNotSupported); }
void quit(bool, const char*) { raiseErrorText("QUIT", kErrNotSupported); }
}  // namespace commandDefaults

}  // namespace qb
