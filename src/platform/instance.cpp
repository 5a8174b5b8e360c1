// instance: the resident interpreter's socket for the single-instance test.
//
// Invariants: the socket exists only while this process listens; its
// directory is checked to be the user's own with no access for others
// before it is used, so a planted socket is never trusted.
#include "platform/instance.h"

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/sysinfo.h"

namespace qb {

namespace {
// The module's mutable state, one record: the socket this process listens on.
struct InstanceState {
    int listenFd = -1;        // -1: not listening
    std::string socketPath;   // removed again when the listener closes
};
InstanceState g_instance;

std::string runtimeDir() {
    const char* xdg = sysEnvironment("XDG_RUNTIME_DIR");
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
}  // namespace

bool instanceRunning() {
    sockaddr_un addr;
    if (!fillAddress(socketPath(), addr)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return up;
}

void instanceListen() {
    if (g_instance.listenFd >= 0) return;
    g_instance.socketPath = socketPath();
    sockaddr_un addr;
    if (!fillAddress(g_instance.socketPath, addr)) return;
    unlink(g_instance.socketPath.c_str());   // a stale socket of ours: nobody answered the test
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return;
    }
    g_instance.listenFd = fd;
}

void instanceClose() {
    if (g_instance.listenFd < 0) return;
    close(g_instance.listenFd);
    g_instance.listenFd = -1;
    unlink(g_instance.socketPath.c_str());
}

}  // namespace qb
