// services: storage of the hook record (see services.h).
#include "core/services.h"

#include "core/errors.h"

namespace qb {

namespace commandDefaults {
namespace {
constexpr ErrorCode kNotSupported = 0x6037;
}  // namespace
void commandLoop(bool suspend) { raiseErrorText(suspend ? "SUSPEND" : "COMMAND", kNotSupported); }
void resume() { raiseErrorText("RESUME", kNotSupported); }
void goResident(bool) { raiseErrorText("RESIDENT", kNotSupported); }
void quit(bool, const char*) { raiseErrorText("QUIT", kNotSupported); }
}  // namespace commandDefaults

Services& services() {
    static Services record;
    return record;
}

}  // namespace qb
