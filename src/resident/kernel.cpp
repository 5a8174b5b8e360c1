// kernel: going resident, the hot-key table and the single-instance test.
//
// Going resident starts the single-instance service (platform/instance);
// waiting for a pop-up reads terminal keys until one matches a hot key.
#include "resident/kernel.h"

#include <cstdlib>

#include "core/services.h"
#include "platform/instance.h"
#include "platform/platform.h"

namespace qb {

namespace {
// The module's mutable state, one record.  The hot-key table is reset with
// the texts (hotKeysReset in resident/keyboard); the rest lives for the
// whole process (has-been-resident is what ISRESIDENT() reports).
struct KernelState {
    HotKeyTable hotKeys{};
    char popUpBuffer[kPopUpBufferSize];   // SET INTBUFFER TO's and the service call's text
    int popUpKey = -1;                    // hot key of the last pop-up, -1 none
    bool resident = false;                // has gone resident once
};
KernelState g_kernel;
}  // namespace

const HotKeyTable& getHotKeys() { return g_kernel.hotKeys; }
void setHotKeys(const HotKeyTable& table) { g_kernel.hotKeys = table; }
char* popUpBuffer() { return g_kernel.popUpBuffer; }
int popUpKey() { return g_kernel.popUpKey; }
bool hasBeenResident() { return g_kernel.resident; }

bool hotKeyMatches(std::uint16_t defined, std::uint16_t typed) {
    if ((defined & 0x7F) != (typed & 0x7F)) return false;
    unsigned d = (defined >> 8) & 0x0F, t = (typed >> 8) & 0x0F;
    if ((d & 0x0C) != (t & 0x0C)) return false;
    return ((d & 3) != 0) == ((t & 3) != 0);
}

bool isAlreadyResident() { return instanceRunning(); }

void waitForPopUp(bool /*wakeOnKeyRead*/) {
    if (!g_kernel.resident) {
        g_kernel.resident = true;
        instanceListen();
    }
    for (;;) {
        KeyEvent k = platformReadKey();
        if (k.code == kKeyEndOfInput) {
            if (auto atEnd = services().endOfInput) atEnd();
            std::exit(0);
        }
        for (int i = 0; i < g_kernel.hotKeys.count; ++i) {
            if (k.hotWord != 0 && hotKeyMatches(g_kernel.hotKeys.keys[i], k.hotWord)) {
                g_kernel.popUpKey = i;
                return;
            }
        }
        // Any other key belongs to the program underneath; there is none.
    }
}

void kernelShutdown() { instanceClose(); }

}  // namespace qb
