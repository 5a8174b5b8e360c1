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
HotKeyTable g_hotKeys{};
char g_popUpBuffer[kPopUpBufferSize];
int g_popUpKey = -1;
bool g_resident = false;
}  // namespace

const HotKeyTable& getHotKeys() { return g_hotKeys; }
void setHotKeys(const HotKeyTable& table) { g_hotKeys = table; }
char* popUpBuffer() { return g_popUpBuffer; }
int popUpKey() { return g_popUpKey; }
bool hasBeenResident() { return g_resident; }

bool hotKeyMatches(std::uint16_t defined, std::uint16_t typed) {
    if ((defined & 0x7F) != (typed & 0x7F)) return false;
    unsigned d = (defined >> 8) & 0x0F, t = (typed >> 8) & 0x0F;
    if ((d & 0x0C) != (t & 0x0C)) return false;
    return ((d & 3) != 0) == ((t & 3) != 0);
}

bool isAlreadyResident() { return instanceRunning(); }

void waitForPopUp(bool /*wakeOnKeyRead*/) {
    if (!g_resident) {
        g_resident = true;
        instanceListen();
    }
    for (;;) {
        KeyEvent k = platformReadKey();
        if (k.code == kKeyEndOfInput) {
            if (auto atEnd = services().endOfInput) atEnd();
            std::exit(0);
        }
        for (int i = 0; i < g_hotKeys.count; ++i) {
            if (k.hotWord != 0 && hotKeyMatches(g_hotKeys.keys[i], k.hotWord)) {
                g_popUpKey = i;
                return;
            }
        }
        // Any other key belongs to the program underneath; there is none.
    }
}

void kernelShutdown() { instanceClose(); }

}  // namespace qb
