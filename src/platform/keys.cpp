// keys: the key source behind platformReadKey / platformPeekKey.
//
// Bytes come from a file descriptor (stdin when headless, the terminal when
// interactive) or from a scripted buffer (tests).  They collect in `pending`
// and are decoded one key at a time by decodeKey; a decoded key that has
// been looked at but not read waits in `ahead`.  An incomplete escape
// sequence waits up to kEscWaitMs for its rest, then counts as typed.
// Headless input that is not a terminal (a pipe or a file) counts as typed
// ahead: until its first bytes or its end have arrived, a peek waits for them
// (up to kStartWaitMs), so a look at the "most recently typed key" at the
// start of a run does not depend on how fast the writer of the pipe is.
// Later peeks do not wait, so a writer that feeds keys as it reads the
// output is never blocked.
// Invariants: `ahead` holds a real key (code != 0) or nothing; after end of
// input every read returns kKeyEndOfInput and every peek code 0.
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "platform/internal.h"

namespace qb {

namespace {

constexpr int kEscWaitMs = 25;
constexpr int kStartWaitMs = 1000;

struct KeySource {
    int fd = 0;
    bool interactive = false;
    bool typedAhead = false;   // a pipe or file: typed ahead
    bool started = false;      // its first bytes or its end have arrived
    bool eof = false;
    std::string pending;       // bytes read, not yet decoded
    bool hasAhead = false;
    KeyEvent ahead{kKeyNone, 0};
};

KeySource& src() {
    static KeySource s;
    return s;
}

DecodeOptions decodeOptions() {
    DecodeOptions o;
    if (src().interactive) {
        o.utf8 = true;
        o.escAlt = true;
        o.extra = detail::terminalKeyStrings(o.extraCount);
    }
    return o;
}

// Waits up to timeoutMs (-1: for ever) for bytes and appends them.  Returns
// true when bytes arrived or input ended; false on timeout or a signal.
bool fill(int timeoutMs) {
    KeySource& s = src();
    if (s.eof || s.fd < 0) {
        s.eof = true;
        return true;
    }
    pollfd p{s.fd, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    if (r <= 0) return false;           // timeout, or EINTR from a signal
    char buf[512];
    ssize_t n = read(s.fd, buf, sizeof buf);
    if (n > 0) {
        s.pending.append(buf, static_cast<std::size_t>(n));
        s.started = true;
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    s.eof = true;                        // end of file, or an unreadable source
    s.started = true;
    return true;
}

// Between waits: signals that want attention.
void serviceSignals() {
    platformCheckTermination();
    if (detail::takeResizeFlag()) {
        detail::terminalInvalidate();
        screenFlush();
    }
}

// Decodes the next key from the bytes at hand, reading more while a sequence
// is unfinished.  `block`: wait for a key; otherwise return code 0 at once
// when none is there (typed-ahead input that has not started yet is given a
// moment first).  End of input gives kKeyEndOfInput.
KeyEvent nextKey(bool block) {
    KeySource& s = src();
    const DecodeOptions opts = decodeOptions();
    for (;;) {
        if (s.pending.empty()) {
            if (s.eof) return {kKeyEndOfInput, 0};
            int timeout = block ? -1 : 0;
            if (!block && s.typedAhead && !s.started) {
                std::fflush(stdout);
                timeout = kStartWaitMs;
                s.started = true;          // waited once
            }
            if (!fill(timeout)) {
                serviceSignals();
                if (terminationPending()) return {kKeyEndOfInput, 0};
                if (!block) return {kKeyNone, 0};
            }
            continue;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(s.pending.data());
        DecodedKey d = decodeKey(bytes, s.pending.size(), s.eof, opts);
        if (d.used == 0) {
            // An unfinished sequence: give its rest a moment to arrive.
            if (fill(kEscWaitMs)) continue;
            bytes = reinterpret_cast<const unsigned char*>(s.pending.data());
            d = decodeKey(bytes, s.pending.size(), true, opts);
        }
        s.pending.erase(0, static_cast<std::size_t>(d.used));
        if (d.key.code != kKeyNone) return d.key;
    }
}

bool takeAhead(KeyEvent& k) {
    KeySource& s = src();
    if (!s.hasAhead) return false;
    k = s.ahead;
    s.hasAhead = false;
    return true;
}

}  // namespace

namespace detail {

void keySourceUseFd(int fd, bool interactive) {
    KeySource& s = src();
    s = KeySource();
    s.fd = fd;
    s.interactive = interactive;
    s.typedAhead = !interactive && !isatty(fd);
}

void keySourceUseBytes(const char* bytes, std::size_t n) {
    KeySource& s = src();
    s = KeySource();
    s.fd = -1;
    s.pending.assign(bytes, n);
    s.eof = true;
}

}  // namespace detail

KeyEvent platformReadKey() {
    platformCheckTermination();
    if (terminationPending()) return {kKeyEndOfInput, 0};
    screenFlush();
    std::fflush(stdout);
    KeyEvent k;
    if (takeAhead(k)) return k;
    return nextKey(true);
}

KeyEvent platformPeekKey() {
    platformCheckTermination();
    KeySource& s = src();
    if (s.hasAhead) return s.ahead;
    KeyEvent k = nextKey(false);
    if (k.code == kKeyNone || k.code == kKeyEndOfInput) return {kKeyNone, 0};
    s.ahead = k;
    s.hasAhead = true;
    return k;
}

bool platformKeyWaiting() { return platformPeekKey().code != kKeyNone; }

void platformFlushKeys() {
    KeySource& s = src();
    s.hasAhead = false;
    if (!s.interactive) return;
    s.pending.clear();
    while (!s.eof && fill(0) && !s.pending.empty()) s.pending.clear();
}

bool platformInputExhausted() {
    KeySource& s = src();
    if (!s.hasAhead && s.pending.empty() && !s.eof) fill(0);
    return !s.hasAhead && s.pending.empty() && s.eof;
}

void platformSetKeyInput(const char* bytes, std::size_t n) { detail::keySourceUseBytes(bytes, n); }

}  // namespace qb
