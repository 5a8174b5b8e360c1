// keys: the key source behind platformReadKey / platformPeekKey /
// platformLatestKey.
//
// Bytes come from a file descriptor (stdin when headless, the terminal when
// interactive) or from a scripted buffer (tests).  They collect in `pending`
// and are decoded one key at a time by decodeKey; decoded keys that have
// been looked at but not read wait in `ahead`, oldest first.  An incomplete
// escape sequence waits up to kEscWaitMs for its rest, then counts as typed.
// Every source decodes UTF-8: a character of code page 437 is its byte, any
// other is dropped (with the bell on the terminal); a byte that does not
// start a well-formed sequence stays a byte of its own, so raw code page 437
// key files keep working.
// Headless input that is not a terminal (a pipe or a file) counts as typed
// ahead: until its first bytes or its end have arrived, a peek waits for them
// (up to kStartWaitMs), so a look at the "most recently typed key" at the
// start of a run does not depend on how fast the writer of the pipe is.
// Later peeks do not wait, so a writer that feeds keys as it reads the
// output is never blocked.
// The terminal's statement-time check (platformLatestKey) looks at the
// terminal at most every kPollMs (the coarse clock ticks every few
// milliseconds, so in practice once a tick), timed by the coarse monotonic
// clock (no system call), takes every key typed since into `ahead` and answers the
// newest; at most every kFlushMs it also shows the screen, so output of a
// running program appears while it runs.
// Headless input on a terminal is looked at by the statement-time check at
// most every kPollMs as well (the coarse clock again), so a loop or a walk
// costs no system call per step there either; peeks and reads still look
// every time.
// Invariants: `ahead` holds real keys (code != 0) only; headless it holds at
// most one; after end of input every read returns kKeyEndOfInput and every
// peek code 0.  detail::gKeysQuiet is true only while the source is headless,
// at its end, with nothing pending or ahead: every entry point that may
// change those ends by refreshing it, so the statement-time check can skip
// the source with a flag test (platformKeysQuiet).
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <deque>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "platform/internal.h"

namespace qb {

namespace {

constexpr int kEscWaitMs = 25;
constexpr int kStartWaitMs = 1000;
constexpr long long kPollMs = 1;
// After an interactive look that found nothing, platformKeysQuiet answers
// the next kLooksPerClock - 1 looks itself (gQuietLooks): the statements or
// records between two real looks take microseconds, far below the poll
// period.
constexpr int kLooksPerClock = 16;
constexpr long long kFlushMs = 60;

struct KeySource {
    int fd = 0;
    bool interactive = false;
    bool typedAhead = false;  // a pipe or file: typed ahead
    bool started = false;     // its first bytes or its end have arrived
    bool eof = false;
    std::string pending;      // bytes read, not yet decoded
    long long arrivedMs = 0;  // when the last bytes arrived
    std::deque<KeyEvent> ahead;
    KeyEvent lastRead{kKeyNone, 0};  // the last key platformReadKey gave
    long long nextPollMs = 0;        // interactive: next look at the terminal
    long long nextFlushMs = 0;       // interactive: next show of the screen
};

KeySource& src() {
    static KeySource s;
    return s;
}

// Milliseconds of the coarse monotonic clock (read without a system call).
long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

DecodeOptions decodeOptions() {
    DecodeOptions o;
    o.utf8 = true;
    if (src().interactive) {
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
    if (r <= 0) return false;  // timeout, or EINTR from a signal
    char buf[512];
    ssize_t n = read(s.fd, buf, sizeof buf);
    if (n > 0) {
        s.pending.append(buf, static_cast<std::size_t>(n));
        s.started = true;
        if (s.interactive) s.arrivedMs = nowMs();
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    s.eof = true;  // end of file, or an unreadable source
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
                s.started = true;  // waited once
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
        if (d.refused && s.interactive) detail::terminalBell();
        if (d.key.code != kKeyNone) return d.key;
    }
}

bool takeAhead(KeyEvent& k) {
    KeySource& s = src();
    if (s.ahead.empty()) return false;
    k = s.ahead.front();
    s.ahead.pop_front();
    return true;
}

// Interactive: reads what the terminal holds without waiting and queues
// every complete key; an unfinished sequence older than kEscWaitMs is taken
// as it stands (a lone ESC is the Esc key).
void collectTyped(long long now) {
    KeySource& s = src();
    while (!s.eof && fill(0)) {
    }
    const DecodeOptions opts = decodeOptions();
    while (!s.pending.empty()) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(s.pending.data());
        DecodedKey d = decodeKey(bytes, s.pending.size(), s.eof, opts);
        if (d.used == 0) {
            if (now - s.arrivedMs < kEscWaitMs) return;
            d = decodeKey(bytes, s.pending.size(), true, opts);
        }
        s.pending.erase(0, static_cast<std::size_t>(d.used));
        if (d.refused) detail::terminalBell();
        if (d.key.code != kKeyNone) s.ahead.push_back(d.key);
    }
}

// Recomputes the quiet flag; the entry points below call it on their way out.
void refreshQuiet() {
    const KeySource& s = src();
    detail::gKeysQuiet = !s.interactive && s.eof && s.pending.empty() && s.ahead.empty();
}

// Runs refreshQuiet when it goes out of scope (every return path).
struct QuietRefresh {
    QuietRefresh() = default;
    QuietRefresh(const QuietRefresh&) = delete;
    QuietRefresh& operator=(const QuietRefresh&) = delete;
    ~QuietRefresh() { refreshQuiet(); }
};

}  // namespace

namespace detail {

bool gKeysQuiet = false;
int gQuietLooks = 0;

void keySourceUseFd(int fd, bool interactive) {
    KeySource& s = src();
    s = KeySource();
    gQuietLooks = 0;
    s.fd = fd;
    s.interactive = interactive;
    s.typedAhead = !interactive && !isatty(fd);
    refreshQuiet();
}

void keySourceUseBytes(const char* bytes, std::size_t n) {
    KeySource& s = src();
    s = KeySource();
    s.fd = -1;
    s.pending.assign(bytes, n);
    s.eof = true;
    refreshQuiet();
}

}  // namespace detail

KeyEvent platformReadKey() {
    QuietRefresh refresh;
    platformCheckTermination();
    if (terminationPending()) return {kKeyEndOfInput, 0};
    screenFlush();
    std::fflush(stdout);
    KeyEvent k;
    if (!takeAhead(k)) k = nextKey(true);
    src().lastRead = k;
    return k;
}

bool platformTypedCharacter(int key) {
    const KeyEvent& last = src().lastRead;
    return key >= 128 && key <= 255 && last.code == key && last.hotWord == 0;
}

KeyEvent platformPeekKey() {
    QuietRefresh refresh;
    platformCheckTermination();
    KeySource& s = src();
    if (!s.ahead.empty()) return s.ahead.front();
    // Input that has ended and left nothing undecoded has no key to show
    // (the common case of a headless run between statements).
    if (s.eof && s.pending.empty()) return {kKeyNone, 0};
    KeyEvent k = nextKey(false);
    if (k.code == kKeyNone || k.code == kKeyEndOfInput) return {kKeyNone, 0};
    s.ahead.push_back(k);
    return k;
}

KeyEvent platformLatestKey() {
    KeySource& s = src();
    if (!s.interactive) {
        // A terminal with nothing decoded yet is looked at once a tick.
        if (!s.typedAhead && !s.eof && s.ahead.empty() && s.pending.empty()) {
            long long now = nowMs();
            if (now < s.nextPollMs) {
                platformCheckTermination();
                return {kKeyNone, 0};
            }
            s.nextPollMs = now + kPollMs;
        }
        return platformPeekKey();
    }
    platformCheckTermination();
    long long now = nowMs();
    if (now >= s.nextPollMs) {
        s.nextPollMs = now + kPollMs;
        serviceSignals();
        collectTyped(now);
        if (now >= s.nextFlushMs) {
            s.nextFlushMs = now + kFlushMs;
            screenFlush();
        }
    }
    if (s.ahead.empty()) {
        detail::gQuietLooks = kLooksPerClock - 1;  // the next looks: nothing
        return {kKeyNone, 0};
    }
    return s.ahead.back();
}

bool platformInterruptKey(const KeyEvent& key) {
    return key.code == 27 || (key.code == 3 && src().interactive);
}

bool platformKeyWaiting() { return platformPeekKey().code != kKeyNone; }

void platformFlushKeys() {
    QuietRefresh refresh;
    KeySource& s = src();
    s.ahead.clear();
    if (!s.interactive) return;
    s.pending.clear();
    while (!s.eof && fill(0) && !s.pending.empty()) s.pending.clear();
}

bool platformInputExhausted() {
    QuietRefresh refresh;
    KeySource& s = src();
    if (s.ahead.empty() && s.pending.empty() && !s.eof) fill(0);
    return s.ahead.empty() && s.pending.empty() && s.eof;
}

void platformSetKeyInput(const char* bytes, std::size_t n) { detail::keySourceUseBytes(bytes, n); }

}  // namespace qb
