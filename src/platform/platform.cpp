// platform: run mode, start and end, transcript, clock, sound and signals.
//
// The run mode is fixed by platformInit: interactive when stdin and stdout
// are terminals, --headless was not given and the terminal could be set up;
// headless otherwise (and before platformInit, which is what unit tests see).
// Signal handlers only set flags: termination signals are acted on by
// platformCheckTermination outside any handler; fatal signals restore the
// terminal and end the process by the same signal; SIGTSTP restores the
// terminal, stops, and sets it up again when continued.  A headless run on
// a terminal turns its echo off (the transcript shows what is typed).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <unistd.h>

#include "platform/internal.h"

namespace qb {

// Written by the signal handlers, so kept apart from PlatformState as the
// only kind of object a handler may write (read inline by platformKeysQuiet).
volatile std::sig_atomic_t detail::gPendingSignal = 0;

namespace {

using detail::gPendingSignal;

struct PlatformState {
    RunMode mode = RunMode::Headless;
    const char* screenDump = nullptr;
    const char* attrsDump = nullptr;
    bool dumpsWritten = false;
    bool atexitSet = false;
    void (*terminationHandler)(int) = nullptr;
    bool terminationHandled = false;
    void (*transcriptSink)(const char*, std::size_t) = nullptr;
    bool toneWaits = true;  // setToneWaits
};

PlatformState& state() {
    static PlatformState s;
    return s;
}

// Set by the resize and stop handlers (a handler writes nothing else).
volatile std::sig_atomic_t gResized = 0;

extern "C" void onTerminationSignal(int sig) {
    if (!gPendingSignal) gPendingSignal = sig;
}

extern "C" void onResizeSignal(int) { gResized = 1; }

// SIGTSTP from outside (typed Ctrl-Z is a key in raw mode): the terminal
// is restored, the process stops, and on SIGCONT raw mode and the
// alternate screen come back; SIGCONT's own handler asks for the redraw.
extern "C" void onStopSignal(int) {
    int savedErrno = errno;
    detail::terminalSuspendFromSignal();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(SIGTSTP);
    // Continued here.
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    detail::terminalResumeFromSignal();
    gResized = 1;
    errno = savedErrno;
}

extern "C" void onFatalSignal(int sig) {
    detail::terminalRestoreFromSignal();
    std::signal(sig, SIG_DFL);  // SA_RESETHAND did so already; kept explicit
    std::raise(sig);
}

void installHandler(int sig, void (*handler)(int), int flags) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;  // no SA_RESTART: a blocking key read wakes
    sigaction(sig, &sa, nullptr);
}

void installSignals(bool interactive) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) installHandler(sig, onTerminationSignal, 0);
    // Under a file-size limit a write past it fails (EFBIG) and is reported
    // as the operating system's error, with the file as it was before it,
    // instead of the signal ending the process halfway.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!interactive) return;
    installHandler(SIGWINCH, onResizeSignal, 0);
    installHandler(SIGCONT, onResizeSignal, 0);
    installHandler(SIGTSTP, onStopSignal, 0);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT})
        installHandler(sig, onFatalSignal, SA_RESETHAND | SA_NODEFER);
}

void atExitShutdown() { platformShutdown(); }

}  // namespace

namespace detail {

bool takeResizeFlag() {
    if (!gResized) return false;
    gResized = 0;
    return true;
}

}  // namespace detail

// --- run mode -------------------------------------------------------------------

void platformInit(const PlatformOptions& opts) {
    PlatformState& s = state();
    s.screenDump = opts.screenDump;
    s.attrsDump = opts.attrsDump;
    s.dumpsWritten = false;
    bool interactive = !opts.headless && isatty(0) && isatty(1) && detail::terminalOpen();
    s.mode = interactive ? RunMode::Interactive : RunMode::Headless;
    if (!interactive) detail::terminalQuietEcho();  // the transcript echoes keys
    detail::keySourceUseFd(0, interactive);
    installSignals(interactive);
    if (!s.atexitSet) {
        std::atexit(atExitShutdown);
        s.atexitSet = true;
    }
}

void platformLastResort() {
    platformWriteDumps();
    platformShutdown();
}

void platformShutdown() {
    std::fflush(stdout);
    detail::terminalClose();
    detail::terminalRestoreEcho();
}

bool isHeadless() { return state().mode == RunMode::Headless; }

void platformWriteDumps() {
    PlatformState& s = state();
    if (s.dumpsWritten) return;
    s.dumpsWritten = true;
    if (s.screenDump && !detail::writeScreenDump(s.screenDump))
        std::fprintf(stderr, "Cannot write screen dump %s: %s\n", s.screenDump,
                     std::strerror(errno));
    if (s.attrsDump && !detail::writeAttrsDump(s.attrsDump))
        std::fprintf(stderr, "Cannot write attribute dump %s: %s\n", s.attrsDump,
                     std::strerror(errno));
}

// --- transcript -------------------------------------------------------------------

void transcriptWrite(const char* text, std::size_t n) {
    PlatformState& s = state();
    if (n == 0) return;
    if (s.mode == RunMode::Interactive) {
        detail::terminalRecord(text, n);  // printed to the normal screen at the end
        return;
    }
    if (s.transcriptSink) s.transcriptSink(text, n);
    else std::fwrite(text, 1, n, stdout);
}

void transcriptChar(char c) { transcriptWrite(&c, 1); }

void setTranscriptSink(void (*sink)(const char*, std::size_t)) {
    std::fflush(stdout);
    state().transcriptSink = sink;
}

// --- clock -------------------------------------------------------------------------

namespace {

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Parses exactly YYYY-MM-DDTHH:MM:SS with a real date and time.
bool parseFixedClock(const char* text, ClockTime& t) {
    static const char kForm[] = "dddd-dd-ddTdd:dd:dd";
    if (std::strlen(text) != sizeof kForm - 1) return false;
    for (std::size_t i = 0; kForm[i]; ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return false;
    }
    auto num = [&](int at, int len) {
        int v = 0;
        for (int i = 0; i < len; ++i) v = v * 10 + (text[at + i] - '0');
        return v;
    };
    t = {num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2), 0};
    return t.year >= 1 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= daysInMonth(t.year, t.month) && t.hour < 24 && t.minute < 60 && t.second < 60;
}

}  // namespace

ClockTime platformNow() {
    ClockTime t;
    const char* fixed = std::getenv("QB_CLOCK");
    if (fixed && parseFixedClock(fixed, t)) return t;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm;
    localtime_r(&ts.tv_sec, &tm);
    return {tm.tm_year + 1900,
            tm.tm_mon + 1,
            tm.tm_mday,
            tm.tm_hour,
            tm.tm_min,
            tm.tm_sec,
            static_cast<int>(ts.tv_nsec / 10000000)};
}

// --- sound ---------------------------------------------------------------------------

// There is no speaker to program here.  An interactive run rings the
// terminal's bell once per audible tone (a headless run stays silent); both
// then wait the tone's length, ticks / 18.2 seconds, so tunes keep their
// timing.  A termination signal cuts the wait short.
void platformTone(int frequency, int ticks) {
    screenFlush();  // what was written before the tone shows during it
    if (frequency > 0 && state().mode == RunMode::Interactive) detail::terminalBell();
    if (ticks <= 0 || !state().toneWaits) return;
    long long ns = static_cast<long long>(ticks) * 1000000000LL * 10 / 182;
    timespec left{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        platformCheckTermination();
        if (terminationPending()) return;
    }
}

// --- signals ---------------------------------------------------------------------------

void setToneWaits(bool on) { state().toneWaits = on; }

void setTerminationHandler(void (*handler)(int)) { state().terminationHandler = handler; }

bool terminationPending() { return gPendingSignal != 0; }

void platformCheckTermination() {
    PlatformState& s = state();
    int sig = gPendingSignal;
    if (!sig || s.terminationHandled) return;
    s.terminationHandled = true;
    platformShutdown();
    if (s.terminationHandler) {
        s.terminationHandler(sig);
        return;
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace qb
