// kernel: resident stand-in, hot-key table and single-instance test.
//
// Invariants: the socket exists only while this process is resident; its
// directory is private to the user (mode 0700, owned by the user), so the
// single-instance test never trusts a socket someone else planted.
#include "resident/kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/platform.h"

namespace qb {

namespace {
HotKeyTable g_hotKeys{};
char g_popUpBuffer[kPopUpBufferSize];
int g_popUpKey = -1;
bool g_resident = false;
int g_listenFd = -1;
std::string g_socketPath;
void (*g_endOfInput)() = nullptr;

// $XDG_RUNTIME_DIR when set, else /tmp/quillbarrow-<uid>; made 0700.
std::string runtimeDir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::string dir = (xdg && *xdg) ? std::string(xdg) + "/quillbarrow"
                                    : "/tmp/quillbarrow-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    return dir;
}

bool privateDir(const std::string& dir) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string socketPath() {
    std::string dir = runtimeDir();
    if (!privateDir(dir)) return "";
    return dir + "/resident.sock";
}

bool fillAddress(const std::string& path, sockaddr_un& addr) {
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void startListening() {
    g_socketPath = socketPath();
    sockaddr_un addr;
    if (!fillAddress(g_socketPath, addr)) return;
    unlink(g_socketPath.c_str());   // a stale socket of ours (the test failed)
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return;
    }
    g_listenFd = fd;
}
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

bool isAlreadyResident() {
    sockaddr_un addr;
    std::string path = socketPath();
    if (!fillAddress(path, addr)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return up;
}

void waitForPopUp(bool /*wakeOnKeyRead*/) {
    if (!g_resident) {
        g_resident = true;
        startListening();
    }
    for (;;) {
        KeyEvent k = platformReadKey();
        if (k.code == kKeyEndOfInput) {
            if (g_endOfInput) g_endOfInput();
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

void setKernelEndOfInput(void (*handler)()) { g_endOfInput = handler; }

void kernelShutdown() {
    if (g_listenFd >= 0) {
        close(g_listenFd);
        g_listenFd = -1;
        unlink(g_socketPath.c_str());
    }
}

}  // namespace qb
