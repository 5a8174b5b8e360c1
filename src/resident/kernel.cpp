// kernel: going resident, waiting for pop-ups, the service requests, the
// hot-key table and the tone service (see kernel.h).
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
HotKeyTable g_hotKeys{};
char g_popUpBuffer[kPopUpBufferSize];
int g_popUpKey = -1;
bool g_resident = false;
std::string g_greeting;
std::string g_program;
bool g_programGiven = false;

static_assert(kPopUpBufferSize == kServiceTextSize, "the service carries the whole buffer");

int matchHotKey(std::uint16_t word) {
    for (int i = 0; i < g_hotKeys.count; ++i)
        if (hotKeyMatches(g_hotKeys.keys[i], word)) return i;
    return -1;
}

int nextPasteKey() {
    bool extended = false;
    int key = pasteTakeKey(extended);
    if (key == 0) return 0;
    return extended ? (kPasteExtended | key) : key;
}

void goResident() {
    g_resident = true;
    // The host first: the child is forked before the service thread exists.
    ptyHostStart(g_programGiven ? g_program.c_str() : nullptr,
                 g_greeting.empty() ? nullptr : g_greeting.c_str());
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

const HotKeyTable& getHotKeys() { return g_hotKeys; }
void setHotKeys(const HotKeyTable& table) { g_hotKeys = table; }
char* popUpBuffer() { return g_popUpBuffer; }
int popUpKey() { return g_popUpKey; }
bool hasBeenResident() { return g_resident; }

void setResidentGreeting(const char* text) { g_greeting = text ? text : ""; }

void setHostProgram(const char* program) {
    g_programGiven = program != nullptr;
    g_program = program ? program : "";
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
    if (!g_resident) goResident();
    g_popUpBuffer[kPopUpBufferSize - 1] = '\0';
    instanceAnswer(g_popUpBuffer);
    instanceSetAwake(false, g_popUpBuffer);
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
            g_popUpKey = e.index;
            wakeUp();
            return;
        case HostEventKind::Service: {
            char text[kServiceTextSize];
            if (!instanceTakeRequest(text)) continue;
            g_popUpKey = -1;
            std::memcpy(g_popUpBuffer, text, sizeof g_popUpBuffer);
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

void tone(int frequency, int ticks) { platformTone(frequency, ticks); }

}  // namespace qb
