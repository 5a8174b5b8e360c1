// kernel: going resident, waiting for pop-ups, the service requests, the
// hot-key table (see kernel.h).
//
// Sleep and wake: every waitForPopUp first answers the run request of the
// pop-up that is ending (with the pop-up buffer) and tells the service the
// interpreter is asleep; every return from it tells the service it is up
// and, under the host, puts the program's screen into the cell array.
#include "resident/kernel.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/keyboard.h"
#include "core/services.h"
#include "core/settings.h"
#include "platform/instance.h"
#include "platform/platform.h"
#include "platform/ptyhost.h"

namespace qb {

namespace {
// The module's mutable state, one record.  The hot-key table is reset with
// the texts (hotKeysReset in resident/keyboard); the rest lives for the
// whole process (has-been-resident is what ISRESIDENT() reports).
struct KernelState {
    HotKeyTable hotKeys{};
    char popUpBuffer[kPopUpBufferSize];  // SET INTBUFFER TO's and the service call's text
    int popUpKey = -1;                   // hot key of the last pop-up, -1 none
    bool resident = false;               // has gone resident once
    std::string greeting;                // the resident message, shown over the shell
    std::string program;                 // the program the host starts (--shell=)
    bool programGiven = false;
};
KernelState g_kernel;

static_assert(kPopUpBufferSize == kServiceTextSize, "the service carries the whole buffer");

int matchHotKey(std::uint16_t word) {
    for (int i = 0; i < g_kernel.hotKeys.count; ++i)
        if (hotKeyMatches(g_kernel.hotKeys.keys[i], word)) return i;
    return -1;
}

int nextPasteKey() {
    bool extended = false;
    int key = pasteTakeKey(extended);
    if (key == 0) return 0;
    return extended ? (kPasteExtended | key) : key;
}

void goResident() {
    g_kernel.resident = true;
    // The host first: the child is forked before the service thread exists.
    ptyHostStart(g_kernel.programGiven ? g_kernel.program.c_str() : nullptr,
                 g_kernel.greeting.empty() ? nullptr : g_kernel.greeting.c_str());
    instanceListen();
}

void wakeUp() {
    instanceSetAwake(true, nullptr);
    ptyHostCapture();
}

[[noreturn]] void programEnded(int status) {
    if (auto ended = services().hostEnded) ended(status);
    std::exit(status);
}

[[noreturn]] void inputEnded() {
    if (auto atEnd = services().endOfInput) atEnd();
    std::exit(0);
}
}  // namespace

const HotKeyTable& getHotKeys() { return g_kernel.hotKeys; }
void setHotKeys(const HotKeyTable& table) { g_kernel.hotKeys = table; }
char* popUpBuffer() { return g_kernel.popUpBuffer; }
int popUpKey() { return g_kernel.popUpKey; }
bool hasBeenResident() { return g_kernel.resident; }

void setResidentGreeting(const char* text) { g_kernel.greeting = text ? text : ""; }

void setHostProgram(const char* program) {
    g_kernel.programGiven = program != nullptr;
    g_kernel.program = program ? program : "";
}

bool hostActive() { return ptyHostActive(); }

bool hotKeyMatches(std::uint16_t defined, std::uint16_t typed) {
    if ((defined & 0x7F) != (typed & 0x7F)) return false;
    unsigned d = (defined >> 8) & 0x0F, t = (typed >> 8) & 0x0F;
    if ((d & 0x0C) != (t & 0x0C)) return false;
    return ((d & 3) != 0) == ((t & 3) != 0);
}

bool isAlreadyResident() { return instanceRunning(); }

void waitForPopUp(bool wakeOnKeyRead) {
    if (!g_kernel.resident) goResident();
    g_kernel.popUpBuffer[kPopUpBufferSize - 1] = '\0';
    instanceAnswer(g_kernel.popUpBuffer);
    instanceSetAwake(false, g_kernel.popUpBuffer);
    for (;;) {
        // Text the interpreter did not read (KEYBOARD) goes to the program
        // underneath; PASTE comes back once its text is typed.
        bool paste = pasteBytesLeft() > 0;
        if (wakeOnKeyRead && !paste) break;
        HostWait w{matchHotKey, paste ? nextPasteKey : nullptr, settings().pasteDelay,
                   wakeOnKeyRead};
        HostEvent e = ptyHostWait(w);
        switch (e.kind) {
        case HostEventKind::HotKey:
            g_kernel.popUpKey = e.index;
            wakeUp();
            return;
        case HostEventKind::Service: {
            char text[kServiceTextSize];
            if (!instanceTakeRequest(text)) continue;
            g_kernel.popUpKey = -1;
            std::memcpy(g_kernel.popUpBuffer, text, sizeof g_kernel.popUpBuffer);
            wakeUp();
            return;
        }
        case HostEventKind::PasteDone:
            if (wakeOnKeyRead) {
                wakeUp();
                return;
            }
            continue;
        case HostEventKind::Ended: programEnded(e.status);
        case HostEventKind::InputEnded: inputEnded();
        }
    }
    wakeUp();
}

void kernelShutdown() {
    instanceClose();
    ptyHostStop();
}

int kernelUnload() {
    instanceClose();
    return ptyHostRelay();
}

}  // namespace qb
