// harness: what every fuzz target shares -- the interpreter brought up once
// as start-up does (headless, keys from the input, output discarded), a
// scratch directory that is the current directory while an input runs and
// the only place files may be read or written (platform/fs confinement),
// one input run under a catch frame, and the whole reset after it.
//
// Invariants checked after every input (a failure aborts, which libFuzzer
// reports as a crash with the input):
//   - an input run twice from the same state leaves the arena's live blocks
//     (per tag: count and bytes) the same after both runs, so no input leaks
//     arena memory (see runInput);
//   - no catch frame, command level, program, READ or variable level is
//     left behind (the reset leaves the one public level);
//   - the scratch directory is empty again when the next input starts.
// An input ends when it is done, when its keys run out (end of input) or
// when it has run kStatementBudget statements (an endless loop is a valid
// program, not a finding).
//
// Speed (measured on the sanitized build: the reset is a few per cent of a
// typical input, the rest is the input's own work and the fuzzer's):
//   - the arena check runs an input a second time only when the arena picture
//     after it differs from the one the previous input left;
//   - the scratch directory lives on a memory file system where there is one
//     (/dev/shm), and is read only when an inotify watch on it saw a file made
//     since the last look (names are then read with getdents64 into a buffer
//     of the harness, not through opendir's heap block);
//   - past the budget a program gets kAfterBudget more statements (each one
//     raising "Interrupt occurred") before it is stopped, enough to run its ON
//     ERROR code a few times, not another budget's worth of the same raise.
// The current directory is the scratch directory only while an input runs:
// between inputs it is the one the process started in, so that relative
// corpus, artifact and log names given to the fuzzer keep working.
// SIGINT, SIGTERM and SIGHUP keep the fuzzer's handlers (the platform's
// would wait for a safe point that some targets never reach).
//
// Stopping (raiseStop) unwinds through the interpreter's own handlers as a
// real error does, so stopped inputs are leak-checked like any other; an
// earlier harness threw its own exception there, which skipped the programs'
// clean-up and left variable levels (with their PUBLIC variables) to later
// inputs -- the seed stop-in-nested-programs of fuzz_command shows it.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <climits>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cmdloop.h"
#include "app/lifecycle.h"
#include "app/startup.h"
#include "core/errcodes.h"
#include "core/errors.h"
#include "core/keyboard.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "db/index.h"
#include "expr/codestream.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "lang/cmdparse.h"
#include "lang/program.h"
#include "lang/synonyms.h"
#include "platform/fs.h"
#include "platform/platform.h"
#include "resident/keyboard.h"
#include "screen/getread.h"

namespace qbfuzz {

// Thrown by the harness's own hooks when an input goes on after kStopRaises
// stop errors (see raiseStop).  It skips every handler of the interpreter
// (they catch qb::Raised), so the state after it is not sound: runOnce
// reports it as a finding.
struct StopInput {};

constexpr long kStatementBudget = 2000;
constexpr long kAfterBudget = 100;
constexpr int kEndsBeforeStop = 50;
constexpr int kStopRaises = 1000;

using ArenaPicture = std::array<std::uint32_t, 2 * qb::kMemTagCount>;

struct HarnessState {
    std::string dir;        // the scratch directory (current while an input runs)
    int scratchFd = -1;     // open on `dir`
    int homeFd = -1;        // open on the directory the process started in
    int watchFd = -1;       // inotify on `dir` (files made in it); -1: none
    bool dirty = true;      // `dir` may hold files (no watch: always)
    ArenaPicture baseline;  // arena picture after the last input
    long statements = 0;    // run by the current input
    int ends = 0;           // end-of-keys reached by the current input
    bool stopping = false;  // the current input is being stopped (raiseStop)
    int stopRaises = 0;     // stop errors raised for it
};
inline HarnessState& harness() {
    static HarnessState h;
    return h;
}

inline ArenaPicture arenaPicture() {
    ArenaPicture v{};
    for (unsigned tag = 0; tag < qb::kMemTagCount; ++tag) {
        qb::MemUsage u = qb::memUsage(tag);
        v[2 * tag] = static_cast<std::uint32_t>(u.count);
        v[2 * tag + 1] = static_cast<std::uint32_t>(u.storage);
    }
    return v;
}

inline void discardOutput(const char*, std::size_t) {}
// QB_FUZZ_ECHO=1: the transcript goes to stderr (to see what an input does).
inline bool echoing() {
    const char* echo = std::getenv("QB_FUZZ_ECHO");
    return echo && *echo == '1';
}
inline void echoOutput(const char* text, std::size_t n) { std::fwrite(text, 1, n, stderr); }
// Stopping an input: from the first stop on, every statement and every end
// of the keys raises "Program cancelled" as CANCEL does (QUIT's code inside
// a command loop), which no ON ERROR takes and every program passes on, so
// the programs unwind through their own clean-up (levels, frames, files)
// as for a real error; runLines runs no further line.  An input that still
// goes on after kStopRaises of them is thrown out with StopInput.
inline void raiseStop() {
    HarnessState& h = harness();
    h.stopping = true;
    if (++h.stopRaises > kStopRaises) throw StopInput{};
    qb::raiseError(qb::commandLoopDepth() > 0 ? qb::kErrQuit : qb::kErrCancelled);
}
// The end of the keys raises "End of file" in readKey as the hook's default
// does (a real run would end the process here); a run that keeps asking
// for keys after kEndsBeforeStop times is stopped.
// In a command loop (SUSPEND) the end of the keys ends the loop as QUIT
// does, where a real run would end the process.
inline void endOfKeys() {
    if (harness().stopping || ++harness().ends > kEndsBeforeStop) raiseStop();
    if (qb::commandLoopDepth() > 0) qb::raiseError(qb::kErrQuit);
}
// Past the budget every statement raises "Interrupt occurred", as Esc would;
// a program that goes on after that (ON ERROR) is stopped kAfterBudget
// statements later.
inline void countStatement() {
    long n = ++harness().statements;
    if (harness().stopping || n > kStatementBudget + kAfterBudget) raiseStop();
    if (n > kStatementBudget) qb::raiseError(qb::kErrInterrupt);
}

// True when the watch saw a file made in the scratch directory since the
// last call (or there is no watch); reads every pending event.
inline bool scratchTouched() {
    HarnessState& h = harness();
    if (h.watchFd < 0) return true;
    alignas(inotify_event) char events[4096];
    while (read(h.watchFd, events, sizeof events) > 0) h.dirty = true;
    bool touched = h.dirty;
    h.dirty = false;
    return touched;
}

// Removes every file the input made in the scratch directory (the targets
// make no subdirectories: the language has no command that does).  The
// names are read in rounds until a round finds none, so a directory of any
// size is emptied.
inline void emptyScratch() {
    if (!scratchTouched()) return;
    int fd = harness().scratchFd;
    alignas(8) char buffer[8192];
    for (bool removed = true; removed;) {
        removed = false;
        if (lseek(fd, 0, SEEK_SET) != 0) return;
        for (;;) {
            long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long pos = 0; pos < n;) {
                // linux_dirent64: inode (8), offset (8), record length (2),
                // type (1), then the name with its NUL.
                unsigned short length = 0;
                std::memcpy(&length, buffer + pos + 16, sizeof length);
                const char* name = buffer + pos + 19;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
                    unlinkat(fd, name, 0) == 0)
                    removed = true;
                pos += length;
            }
        }
    }
}

// At exit: the scratch directory goes (files the last input left first).
inline void removeScratch() {
    HarnessState& h = harness();
    if (h.scratchFd < 0) return;
    h.dirty = true;
    emptyScratch();
    if (fchdir(h.homeFd) == 0) rmdir(h.dir.c_str());
}

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz harness: %s\n", what);
    std::abort();
}

// Everything an input may have changed, undone: panic recovery's reset, then
// what it keeps on purpose (settings, synonyms, key and hot-key definitions,
// GETs), so that the next input starts from the same state.
inline void resetAll() {
    qb::resetInterpreter();
    qb::releaseIndexCache();  // a cache that fills up over inputs is no leak
    qb::clearCommandHistory();
    qb::releaseGets();
    qb::formsReset();
    qb::clearSynonyms();
    qb::clearKeyDefinitions();
    qb::clearHotKeys();
    qb::hotKeysReset();
    qb::pasteClear();
    qb::pushBackKey(0);  // keyboardReset would forget the paste buffer, which is kept
    qb::Settings& s = qb::settings();
    qb::memFree(s.logFile);
    qb::memFree(s.swapFile);
    qb::memFree(s.pathList);
    qb::resetSettings();
    qb::settings().flags[qb::SetEscape] = 0;
    qb::setLoopRequest(qb::LoopRequest::None);
    qb::setProgramMode(qb::ProgramMode::Foreground);
    qb::platformResetScreen();
}

// Once per process: the interpreter as start-up leaves it before its first
// command, in a fresh scratch directory.
inline void init() {
    static bool done = false;
    if (done) return;
    done = true;
    HarnessState& h = harness();
    h.homeFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (h.homeFd < 0) fail("cannot open the current directory");
    // A memory file system where there is one: files are made and removed
    // for nearly every input.
    char shm[] = "/dev/shm/qb_fuzz_XXXXXX";
    char tmp[] = "/tmp/qb_fuzz_XXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    if (!made) fail("no scratch directory");
    char real[PATH_MAX];
    if (!realpath(made, real)) fail("no scratch directory");
    h.dir = real;
    h.scratchFd = open(real, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (h.scratchFd < 0 || fchdir(h.scratchFd) != 0) fail("cannot enter the scratch directory");
    h.watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (h.watchFd >= 0 && inotify_add_watch(h.watchFd, real, IN_CREATE | IN_MOVED_TO) < 0) {
        close(h.watchFd);
        h.watchFd = -1;
    }
    std::atexit(removeScratch);
    setenv("TMPDIR", ".", 1);
    setenv("QB_CLOCK", "2026-03-23T10:00:00", 1);
    if (qb::arenaCreate(40000) == 0) fail("no arena");
    qb::setTempSpaceSize(qb::kDefaultTempSpace);
    qb::PlatformOptions opts;
    opts.headless = true;
    // The platform takes SIGINT, SIGTERM and SIGHUP for its own shutdown at
    // a safe point; the fuzzer's handlers (stop and report) are put back.
    const int kept[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction fuzzerHandlers[3];
    for (int i = 0; i < 3; ++i) sigaction(kept[i], nullptr, &fuzzerHandlers[i]);
    qb::platformInit(opts);
    for (int i = 0; i < 3; ++i) sigaction(kept[i], &fuzzerHandlers[i], nullptr);
    qb::setTranscriptSink(echoing() ? echoOutput : discardOutput);
    qb::setToneWaits(false);
    qb::installHooks();
    qb::services().endOfInput = endOfKeys;
    qb::services().statementCheck = countStatement;
    qb::setTerminationHandler(nullptr);
    qb::openInterpreterState();
    qb::createScreenWindows();
    qb::platformSetKeyInput("", 0);
    resetAll();
    emptyScratch();
    harness().baseline = arenaPicture();
    qb::fsConfine(harness().dir.c_str());
    if (fchdir(h.homeFd) != 0) fail("cannot go back to the starting directory");
}

// One run of `work` with `keys` as the whole key input, in the scratch
// directory, and the reset after it; returns the arena picture the reset
// leaves.
template <class Work>
ArenaPicture runOnce(const char* keys, std::size_t keyCount, Work& work) {
    if (fchdir(harness().scratchFd) != 0) fail("cannot enter the scratch directory");
    // Removed from outside, it would make every file an input writes fail
    // quietly: a run in that state checks nothing worth having.
    struct stat dirState {};
    if (fstat(harness().scratchFd, &dirState) != 0 || dirState.st_nlink == 0)
        fail("the scratch directory was removed from outside");
    harness().statements = 0;
    harness().ends = 0;
    harness().stopping = false;
    harness().stopRaises = 0;
    qb::platformSetKeyInput(keys, keyCount);
    try {
        qb::CatchFrame frame;
        try {
            work();
        } catch (qb::Raised& r) {
            if (!frame.caught(r)) throw;
        }
    } catch (StopInput&) {
        fail("the input went on after being cancelled again and again");
    }
    resetAll();
    if (qb::currentProgram() != nullptr || qb::programDepth() != 0)
        fail("a program is still running");
    if (qb::commandDepth() != 0 || qb::commandLoopDepth() != 0) fail("a command level is left");
    if (qb::readActive()) fail("a READ is still active");
    if (qb::tempDepth() != 0 || qb::tempSpaceUsed() != 0) {
        std::fprintf(stderr, "temporary space: %d marks, %zu bytes used\n", qb::tempDepth(),
                     qb::tempSpaceUsed());
        fail("temporary space is left in use");
    }
    if (qb::currentContext() != nullptr) fail("a code run is left");
    if (qb::levelCount() != 1) {
        std::fprintf(stderr, "%d variable levels after the reset\n", qb::levelCount());
        fail("a variable level is left");
    }
    emptyScratch();
    if (fchdir(harness().homeFd) != 0) fail("cannot go back to the starting directory");
    return arenaPicture();
}

// Runs `work` as one input.  State kept on purpose (work-area records, the
// last command's code) may make the arena differ from the last input's;
// then the input runs again from that state, and the second run must leave
// the arena exactly as the first did -- an input that leaks loses blocks on
// every run.
template <class Work>
void runInput(const char* keys, std::size_t keyCount, Work&& work) {
    init();
    ArenaPicture now = runOnce(keys, keyCount, work);
    ArenaPicture& last = harness().baseline;
    if (now != last) {
        ArenaPicture again = runOnce(keys, keyCount, work);
        if (again != now) {
            for (unsigned tag = 0; tag < qb::kMemTagCount; ++tag)
                if (again[2 * tag] != now[2 * tag] || again[2 * tag + 1] != now[2 * tag + 1])
                    std::fprintf(stderr,
                                 "tag %s: %u blocks of %u bytes after a second run, %u of %u after "
                                 "the first\n",
                                 qb::memTagName(tag), again[2 * tag], again[2 * tag + 1],
                                 now[2 * tag], now[2 * tag + 1]);
            fail("the arena holds blocks the input left behind");
        }
    }
    last = now;
}

// Runs each line of `text` (split at line ends) as the command loop does;
// with `untilKeysEnd`, no further line once the keys have run out.
inline void runLines(const std::string& text, bool untilKeysEnd = false) {
    std::size_t pos = 0;
    int lines = 0;
    while (pos <= text.size() && lines++ < 64 && !harness().stopping &&
           !(untilKeysEnd && harness().ends > 0)) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        qb::CatchFrame frame;
        try {
            qb::executeCommandText(line.c_str(), 0);
        } catch (qb::Raised& r) {
            if (!frame.caught(r)) throw;
            if (echoing())
                std::fprintf(stderr, "[%s: error %04X %s]\n", line.c_str(),
                             static_cast<unsigned>(frame.code()), frame.text() ? frame.text() : "");
            if (r.code == qb::kErrQuit) return;
        }
    }
}

}  // namespace qbfuzz
