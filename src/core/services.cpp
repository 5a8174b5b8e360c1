// services: storage of the hook record (see services.h).
#include "core/services.h"

namespace qb {

Services& services() {
    static Services record;
    return record;
}

}  // namespace qb
