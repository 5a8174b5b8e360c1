// instance: the resident interpreter's service socket and its thread.
//
// Invariants: the socket exists only while this process listens; its
// directory is checked to be the user's own with no access for others
// before it is used, so a planted socket is never trusted.  Every
// connection is served only when its peer is this user (SO_PEERCRED).  At
// most one run request is outstanding: from the moment the thread queues it
// until the main thread answers it, further run requests are refused.  The
// thread blocks on a connection for at most kRequestTimeoutMs, so a client
// that never sends cannot stall the service.
#include "platform/instance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/sysinfo.h"

namespace qb {

namespace {

constexpr int kRequestTimeoutMs = 2000;
constexpr int kAnswerTimeoutMs = 5000;

struct Service {
    int listenFd = -1;
    std::string path;
    int stopPipe[2] = {-1, -1};
    int wakePipe[2] = {-1, -1};
    std::thread thread;
    std::mutex lock;
    bool awake = false;  // the interpreter is up (or a run is queued)
    int queuedFd = -1;   // run request waiting for the main thread
    char queuedText[kServiceTextSize] = {};
    char published[kServiceTextSize] = {};
    int answerFd = -1;  // taken by the main thread, not yet answered
};

Service& service() {
    static Service s;
    return s;
}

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

// Waits up to timeoutMs for fd to be ready for `events`.
bool waitFd(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        int r = poll(&p, 1, timeoutMs);
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

bool readFull(int fd, void* to, std::size_t n, int timeoutMs) {
    auto* p = static_cast<char*>(to);
    while (n > 0) {
        if (!waitFd(fd, POLLIN, timeoutMs)) return false;
        ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool writeFull(int fd, const void* from, std::size_t n, int timeoutMs) {
    const auto* p = static_cast<const char*>(from);
    while (n > 0) {
        if (!waitFd(fd, POLLOUT, timeoutMs)) return false;
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

void putWord(unsigned char* out, std::uint16_t w) {
    out[0] = static_cast<unsigned char>(w & 0xFF);
    out[1] = static_cast<unsigned char>(w >> 8);
}

bool answerWord(int fd, std::uint16_t word, const char* buffer) {
    unsigned char out[2 + kServiceTextSize];
    putWord(out, word);
    std::size_t n = 2;
    if (buffer) {
        std::memcpy(out + 2, buffer, kServiceTextSize);
        n += kServiceTextSize;
    }
    return writeFull(fd, out, n, kAnswerTimeoutMs);
}

bool peerIsUs(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

// One connection: true when it was queued for the main thread (the thread
// must then leave the descriptor open).
bool serveConnection(int fd) {
    Service& s = service();
    if (!peerIsUs(fd)) return false;
    unsigned char function = 0;
    if (!readFull(fd, &function, 1, kRequestTimeoutMs)) return false;
    switch (function) {
    case 0: answerWord(fd, kServiceVersion, nullptr); return false;
    case 2: {
        char copy[kServiceTextSize];
        {
            std::lock_guard<std::mutex> g(s.lock);
            std::memcpy(copy, s.published, sizeof copy);
        }
        answerWord(fd, 0, copy);
        return false;
    }
    case 3: {
        bool up;
        {
            std::lock_guard<std::mutex> g(s.lock);
            up = s.awake;
        }
        answerWord(fd, up ? 1 : 0, nullptr);
        return false;
    }
    case 1: break;
    default: answerWord(fd, kServiceUnknown, nullptr); return false;
    }
    char text[kServiceTextSize];
    if (!readFull(fd, text, sizeof text, kRequestTimeoutMs)) return false;
    text[kServiceTextSize - 1] = '\0';
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.awake && s.queuedFd < 0) {
            s.awake = true;
            s.queuedFd = fd;
            std::memcpy(s.queuedText, text, sizeof text);
            char one = 1;
            ssize_t ignored = write(s.wakePipe[1], &one, 1);
            (void)ignored;
            return true;
        }
    }
    answerWord(fd, kServiceRefused, nullptr);
    return false;
}

void serviceThread() {
    Service& s = service();
    for (;;) {
        pollfd p[2] = {{s.listenFd, POLLIN, 0}, {s.stopPipe[0], POLLIN, 0}};
        int r = poll(p, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        int fd = accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (!serveConnection(fd)) close(fd);
    }
}

void closePipe(int (&p)[2]) {
    for (int& fd : p) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

// Connects to the socket; removes it when nobody listens (a dead process's).
int connectService() {
    sockaddr_un addr;
    std::string path = socketPath();
    if (!fillAddress(path, addr)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno == ECONNREFUSED) unlink(path.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool instanceRunning() {
    int fd = connectService();
    if (fd < 0) return false;
    // A listener that accepts is a live copy; the version request is sent
    // so that its thread sees a well-formed request, and its answer is not
    // waited for long (a copy busy on another connection answers late).
    unsigned char function = 0, answer[2];
    if (writeFull(fd, &function, 1, kRequestTimeoutMs)) readFull(fd, answer, 2, 500);
    close(fd);
    return true;
}

void instanceListen() {
    Service& s = service();
    if (s.listenFd >= 0) return;
    s.path = socketPath();
    sockaddr_un addr;
    if (!fillAddress(s.path, addr)) return;
    unlink(s.path.c_str());  // a stale socket of ours: nobody answered the test
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return;
    }
    chmod(s.path.c_str(), 0600);
    if (pipe2(s.stopPipe, O_CLOEXEC) != 0 || pipe2(s.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        closePipe(s.stopPipe);
        closePipe(s.wakePipe);
        close(fd);
        unlink(s.path.c_str());
        return;
    }
    s.listenFd = fd;
    s.awake = false;
    s.thread = std::thread(serviceThread);
}

void instanceClose() {
    Service& s = service();
    if (s.listenFd < 0) return;
    char one = 1;
    ssize_t ignored = write(s.stopPipe[1], &one, 1);
    (void)ignored;
    if (s.thread.joinable()) s.thread.join();
    close(s.listenFd);
    s.listenFd = -1;
    unlink(s.path.c_str());
    if (s.queuedFd >= 0) close(s.queuedFd);
    if (s.answerFd >= 0) close(s.answerFd);
    s.queuedFd = s.answerFd = -1;
    closePipe(s.stopPipe);
    closePipe(s.wakePipe);
}

const char* instanceSocketPath() {
    static std::string path;
    path = socketPath();
    return path.c_str();
}

int instanceWakeFd() { return service().listenFd >= 0 ? service().wakePipe[0] : -1; }

bool instanceTakeRequest(char text[kServiceTextSize]) {
    Service& s = service();
    if (s.listenFd < 0) return false;
    char drain[16];
    while (read(s.wakePipe[0], drain, sizeof drain) > 0) {
    }
    std::lock_guard<std::mutex> g(s.lock);
    if (s.queuedFd < 0) return false;
    if (s.answerFd >= 0) close(s.answerFd);
    s.answerFd = s.queuedFd;
    s.queuedFd = -1;
    std::memcpy(text, s.queuedText, kServiceTextSize);
    text[kServiceTextSize - 1] = '\0';
    return true;
}

void instanceAnswer(const char* buffer) {
    Service& s = service();
    int fd;
    {
        std::lock_guard<std::mutex> g(s.lock);
        fd = s.answerFd;
        s.answerFd = -1;
    }
    if (fd < 0) return;
    char copy[kServiceTextSize];
    std::memcpy(copy, buffer, sizeof copy);
    copy[kServiceTextSize - 1] = '\0';
    answerWord(fd, 0, copy);
    close(fd);
}

void instanceSetAwake(bool up, const char* buffer) {
    Service& s = service();
    std::lock_guard<std::mutex> g(s.lock);
    if (buffer) {
        std::memcpy(s.published, buffer, kServiceTextSize);
        s.published[kServiceTextSize - 1] = '\0';
    }
    // A run request already queued keeps the service "up" until taken.
    s.awake = up || s.queuedFd >= 0;
}

CallResult instanceCall(const char* text, char answer[kServiceTextSize]) {
    std::size_t n = std::strlen(text);
    if (n > kServiceTextSize - 1) return CallResult::TooLong;
    int fd = connectService();
    if (fd < 0) return CallResult::NotResident;
    unsigned char request[1 + kServiceTextSize] = {1};
    std::memcpy(request + 1, text, n);
    unsigned char word[2];
    CallResult result = CallResult::Failed;
    // The answer comes when the command has run and the interpreter has
    // gone back to sleep, however long that takes.
    if (writeFull(fd, request, sizeof request, kRequestTimeoutMs) && readFull(fd, word, 2, -1)) {
        std::uint16_t w = static_cast<std::uint16_t>(word[0] | (word[1] << 8));
        if (w == kServiceRefused) {
            result = CallResult::Refused;
        } else if (w == 0 && readFull(fd, answer, kServiceTextSize, kAnswerTimeoutMs)) {
            answer[kServiceTextSize - 1] = '\0';
            result = CallResult::Answered;
        }
    }
    close(fd);
    return result;
}

}  // namespace qb
