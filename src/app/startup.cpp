// startup: the process entry, the outer loops and the mode commands.
//
// The flow of quillMain: platform options, both switch passes, the arena
// and its 20000-byte check, the resident test, the interpreter state and the
// screen windows, then the outer frame and the panic frame around the
// start-up work (qb.ini, the command-line program), the command loop when
// one was asked for, and either the resident loop or shutdown.
#include "app/startup.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cmdloop.h"
#include "app/lifecycle.h"
#include "core/errcodes.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/xfree.h"
#include "dbcmd/auxfile.h"
#include "expr/evaluator.h"
#include "expr/swapfile.h"
#include "lang/cmdparse.h"
#include "platform/fs.h"
#include "platform/instance.h"
#include "platform/platform.h"
#include "platform/sysinfo.h"
#include "resident/kernel.h"
#include "screen/output.h"

namespace qb {

namespace {
// Takes the process from its arguments to its exit status, deciding at each turn whether a
// program, the dot prompt or the resident wait runs next. COMMAND during start-up, RESUME,
// RESIDENT and QUIT leave a request in g_app, which startupWork reads together with the mode once
// the running commands have returned. Command text goes through runReported, which shows an error
// and opens the prompt; what escapes it reaches the panic frame in startupWork, then the outer
// frame in quillMain. quillMain builds the arena first, then the platform, the hooks, the
// interpreter state and the windows.
constexpr const char* kVersionText = "1.2";
constexpr std::uint32_t kMinMemory = 20000;
constexpr std::uint32_t kMaxMemory = 65535;

// The module's mutable state, one record; it lives for the whole process.
struct StartupState {
    // Stays Starting while qb.ini runs, which is how commandCommand knows to record a request
    // instead of opening a loop at once.
    ProgramMode mode = ProgramMode::Starting;
    LoopRequest request = LoopRequest::None;  // what the outer loop does next
    StartupSettings startup;                  // from the command-line switches
    // Set before anything is closed, so that shutdownAndExit, if reached from inside the closing
    // steps, leaves at once instead of closing everything a second time.
    bool shuttingDown = false;                // shutdownInterpreter has begun
    bool quitAtPrompt = false;                // QUIT typed at a terminal's dot prompt
};
StartupState g_app;

// "/" starts a switch group only when the argument has no other "/" and
// names no existing file, so absolute program paths work.
bool isSwitchGroup(const char* arg, bool (*isFile)(const char*)) {
    // A lone "-" counts as a group with no letters and changes nothing; "--headless" is left to
    // the long options.
    if (arg[0] == '-') return arg[1] != '-';
    if (arg[0] != '/') return false;
    if (std::strchr(arg + 1, '/')) return false;
    return !(isFile && isFile(arg));
}

// A signed decimal number right after a switch letter; scanning goes on
// after its last digit.
long readSwitchNumber(const char*& p) {
    // Without digits the result is 0. For "m30000f" the caller has already passed the m; this
    // returns 30000 and leaves p at the f.
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        n = n * 10 + (*p++ - '0');
        // Capping after each digit keeps n * 10 within long long however many digits follow.
        if (n > INT_MAX) n = INT_MAX;
    }
    return static_cast<long>(negative ? -n : n);
}

// Clamps while the number is still signed, so a negative one becomes the minimum rather than a
// huge unsigned value: -m1000 gives 20000, -m99999 gives 65535. A bare -m reads as 0 and so gives
// 20000, not the default 40000.
std::uint32_t memoryFromSwitch(long n) {
    if (n < static_cast<long>(kMinMemory)) return kMinMemory;
    if (n > static_cast<long>(kMaxMemory)) return kMaxMemory;
    return static_cast<std::uint32_t>(n);
}

bool defaultIsFile(const char* name) { return fsExists(name); }

void printResidentMessage() {
    char text[80];
    std::snprintf(text, sizeof text, "Quillbarrow(tm) Version %s -- now resident\n", kVersionText);
    printResidentText(text);
}

// Step 10: everything closed, the screen given back.
int shutdownInterpreter() {
    g_app.shuttingDown = true;
    closeAllTables();
    closeAuxFiles();
    closeSwapFile();
    // The dumps are written while the windows still exist, before the next step deletes them.
    platformWriteDumps();
    deleteScreenWindows();
    kernelShutdown();
    platformShutdown();
    std::fflush(stdout);
    // A QUIT typed at the prompt outranks the error record, so the status is 0 even after errors
    // were shown.
    if (g_app.quitAtPrompt) return 0;
    return errorWasReported() ? 1 : 0;
}

// Prepares the next round of startupWork, which finds the CommandLoop request and opens the dot
// prompt.
void panicRecovery(ErrorCode code) {
    resetInterpreter();
    g_app.request = LoopRequest::CommandLoop;
    // The exception has unwound the commandCommand call that would have put the mode back, so it
    // is put back here.
    if (g_app.mode == ProgramMode::ResidentCommand) g_app.mode = ProgramMode::Resident;
    useOutputWindow();
    printText("\nPROGRAM PANIC: %s\n", messageText(code));
    noteErrorReported();
}

// Each round gives the screen back, waits, takes the screen over and runs the text that came with
// the pop-up. runReported absorbs QUIT and reported errors, so the loop goes on after them; only
// an escaping exception or the end of the process leaves it.
[[noreturn]] void residentLoop() {
    for (;;) {
        if (outputWindowShown()) hideOutputWindow();
        giveScreenBack();
        // Announces only the change to resident mode; later rounds, and a return after a panic in
        // resident mode, stay silent.
        if (g_app.mode != ProgramMode::Resident) {
            printResidentMessage();
            g_app.mode = ProgramMode::Resident;
        }
        waitForPopUp(false);
        takeScreenOver();
        runReported(popUpCommandText());
    }
}

// Steps 8 to 10 under the panic frame; returns the exit status.
int startupWork() {
    bool firstTime = true;
    for (;;) {
        CatchFrame panic;
        try {
            if (firstTime) {
                // Cleared before the commands run, so a panic in qb.ini does not start it again on
                // the next round.
                firstTime = false;
                bool ran = runStartupCommand("qb.ini", true);
                g_app.mode = ProgramMode::Foreground;
                // The call stands on the left of || so that the program runs even when qb.ini was
                // found. ran tells that a command was started, not that it succeeded.
                if (g_app.startup.programName)
                    ran = runStartupCommand(g_app.startup.programName, false) || ran;
                if (!ran) {
                    // The raise below is still inside this try. With the panic frame popped, the
                    // handler rethrows it, and the outer frame in quillMain explains what was
                    // looked for.
                    panic.pop();
                    raiseError(kErrNoStartupCommands);
                }
            }
            if (g_app.request == LoopRequest::CommandLoop) commandLoop();
            // The request is read again because commands given in the loop may have changed it, as
            // RESIDENT does.
            if (g_app.request == LoopRequest::ReturnToResident ||
                g_app.mode != ProgramMode::Foreground)
                residentLoop();
            return shutdownInterpreter();
        } catch (Raised& r) {
            if (!panic.caught(r)) throw;
            panicRecovery(r.code);
        }
    }
}

// Runs after parseSwitches has checked the long options, so unknown ones need no report here. The
// values point into argv: "--screen=out.txt" yields "out.txt". A repeated option keeps its last
// value.
void platformOptions(int argc, char** argv, PlatformOptions& opts) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--shell=", 8) == 0) setHostProgram(a + 8);
        if (std::strcmp(a, "--headless") == 0) opts.headless = true;
        else if (std::strncmp(a, "--screen=", 9) == 0) opts.screenDump = a + 9;
        else if (std::strncmp(a, "--attrs=", 8) == 0) opts.attrsDump = a + 8;
    }
}

// Has to match the options platformOptions reads; one missing here is rejected as an unrecognized
// switch. quillMain deals with --help, --call and --version before this is asked.
bool knownLongOption(const char* a) {
    return std::strcmp(a, "--headless") == 0 || std::strncmp(a, "--screen=", 9) == 0 ||
           std::strncmp(a, "--attrs=", 8) == 0 || std::strncmp(a, "--shell=", 8) == 0;
}

// The figures repeat kMinMemory, kMaxMemory and the defaults in StartupSettings, so they have to
// be changed together.
void printUsage() {
    std::printf(
        "Usage: quill [switches] [program]\n"
        "Runs qb.ini (searched in the current directory, then along PATH) and\n"
        "the program named, then ends, opens the dot prompt (COMMAND) or stays\n"
        "resident (RESIDENT), as the start-up file says.\n\n"
        "Switches (letters may share one argument, \"/\" works like \"-\"):\n"
        "  -mN   memory arena of N bytes (default 40000, 20000 to 65535)\n"
        "  -tN   temporary stack of N bytes (default 1252)\n"
        "  -f    fast screen    -g  pop up in any video mode\n"
        "  -r    keyboard guard -x  data in expanded memory (accepted, ignored)\n\n"
        "Options:\n"
        "  --headless       never use the terminal: keys from stdin, output\n"
        "                   echoed to stdout\n"
        "  --screen=FILE    write the final screen (25 lines of 80 bytes)\n"
        "  --attrs=FILE     write the final attributes (25 lines of hex)\n"
        "  --shell=PROGRAM  resident: run PROGRAM (through /bin/sh -c) under\n"
        "                   the interpreter instead of $SHELL\n"
        "  --call TEXT      have the resident interpreter run TEXT; prints the\n"
        "                   answer it leaves in its pop-up buffer\n"
        "  --help, --version\n");
}
}  // namespace

LoopRequest loopRequest() { return g_app.request; }
void setLoopRequest(LoopRequest request) { g_app.request = request; }
void setProgramMode(ProgramMode mode) { g_app.mode = mode; }

SwitchResult parseSwitches(int argc, char** argv, bool (*isFile)(const char*)) {
    SwitchResult result;
    StartupSettings& s = result.settings;
    for (int pass = 1; pass <= 2; ++pass) {
        for (int i = 1; i < argc; ++i) {
            const char* arg = argv[i];
            if (std::strncmp(arg, "--", 2) == 0) {
                if (pass == 2 && !knownLongOption(arg) && !result.badArgument)
                    result.badArgument = arg;
                continue;
            }
            if (!isSwitchGroup(arg, isFile)) {
                if (pass == 2) {
                    // Keeps the first name displaced: given a, b and c, ignoredProgram is a and
                    // programName ends as c.
                    if (s.programName && !result.ignoredProgram)
                        result.ignoredProgram = s.programName;
                    s.programName = arg;
                }
                continue;
            }
            // There is no step expression: reading the letter and readSwitchNumber both move p.
            // Numbers are read in both passes, even where the value is not stored, so that their
            // digits are not taken for letters.
            for (const char* p = arg + 1; *p;) {
                char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p++)));
                if (c == 'm') {
                    long n = readSwitchNumber(p);
                    if (pass == 1) s.memorySize = memoryFromSwitch(n);
                } else if (c == 't') {
                    long n = readSwitchNumber(p);
                    if (pass == 2) s.tempStackSize = static_cast<std::int32_t>(n);
                } else if (pass == 1 || c == 'x') {
                    continue;
                } else if (c == 'f') {
                    s.fastScreen = true;
                } else if (c == 'g') {
                    s.anyVideoMode = true;
                } else if (c == 'r') {
                    s.keyboardGuard = true;
                } else {
                    if (!result.badArgument) result.badArgument = arg;
                    // Drops the rest of this argument only: "-fzg" sets the fast screen, records
                    // the whole argument at z and never reads g.
                    break;
                }
            }
        }
    }
    return result;
}

// The name goes into the command whole, never cut: a cut name could be
// another file's.
bool startupCommandText(const char* name, bool search, char* out, int size) {
    char found[kPathBufferSize];
    if (search) {
        // Equality is refused too, since the copy needs a byte for the terminator.
        if (std::strlen(name) >= sizeof found) return false;
        std::strcpy(found, name);
        if (!searchPath(found, sizeof found, sysEnvironment("PATH"))) return false;
        // found is declared outside this block because name still points to it when the command is
        // composed.
        name = found;
    }
    int n = std::snprintf(out, static_cast<size_t>(size), "DO %s", name);
    // snprintf returns the length the whole text needs, so n < size proves that nothing was cut:
    // "DO qb.ini" is 9 characters and needs a size of at least 10.
    return n > 0 && n < size;
}

bool runStartupCommand(const char* name, bool search) {
    // sizeof "DO " is 4, terminator included, so a name of up to PATH_MAX characters fits whole.
    char command[sizeof "DO " + PATH_MAX];
    if (!startupCommandText(name, search, command, sizeof command)) return false;
    runReported(command);
    return true;
}

void runReported(const char* text) {
    // The prompt is opened only after the frame and the handler are gone, so an error raised in
    // that loop is not caught here.
    bool enterLoop = false;
    {
        CatchFrame frame;
        try {
            executeCommandText(text, 0);
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            // QUIT is raised only to unwind to this point, so it is neither shown nor counted as
            // an error.
            if (r.code == kErrQuit) return;
            useOutputWindow();
            noteErrorReported();
            highlightError(r.code, frame.text(), "\n");
            enterLoop = true;
        }
    }
    if (enterLoop) commandLoop();
}

void commandCommand(bool suspend) {
    ProgramMode m = g_app.mode;
    if (m == ProgramMode::Starting) {
        g_app.request = LoopRequest::CommandLoop;
        return;
    }
    // Either command opens a loop from Resident. In the other running modes only SUSPEND may, so
    // COMMAND inside an open resident loop raises an error.
    if (m == ProgramMode::Resident) g_app.mode = ProgramMode::ResidentCommand;
    else if (!suspend) raiseError(kErrInCommandMode);
    useOutputWindow();
    commandLoop();
    g_app.mode = m;
    if (m == ProgramMode::Resident) hideOutputWindow();
    // Clears the request that ended the nested loop, so that the outer loops do not act on it as
    // well.
    g_app.request = LoopRequest::None;
}

void resumeCommand() {
    g_app.request =
        g_app.mode == ProgramMode::Resident ? LoopRequest::ReturnToResident : LoopRequest::Leave;
}

namespace {
bool residentNow() {
    return g_app.mode == ProgramMode::Resident || g_app.mode == ProgramMode::ResidentCommand;
}
}  // namespace

void residentCommand(bool clear) {
    if (!clear) {
        g_app.request = LoopRequest::ReturnToResident;
        return;
    }
    if (!residentNow()) raiseError(kErrNotResident);
    // Under the host the interpreter's part ends (everything closed, the
    // socket removed) and the host goes on relaying for the program
    // underneath until it ends; without one nothing is underneath and the
    // process ends.
    if (!hostActive()) std::exit(shutdownInterpreter());
    // This path does not go through shutdownInterpreter, so it has to set the flag itself. The
    // status from kernelUnload is kept until the platform is down and then ends the process.
    g_app.shuttingDown = true;
    closeAllTables();
    closeAuxFiles();
    closeSwapFile();
    deleteScreenWindows();
    int status = kernelUnload();
    platformShutdown();
    std::fflush(stdout);
    std::exit(status);
}

void quitCommand(bool noClose, const char* withName) {
    // QUIT WITH does not unwind: it waits for the next pop-up, stores its text in the variable and
    // returns to the running program, with the output window shown again if it was before.
    if (withName) {
        if (!residentNow()) raiseError(kErrNotResident);
        bool shown = outputWindowShown();
        if (shown) hideOutputWindow();
        giveScreenBack();
        waitForPopUp(false);
        takeScreenOver();
        if (shown) useOutputWindow();
        storeTextVariable(withName, popUpCommandText());
        return;
    }
    if (!noClose) {
        closeAuxFiles();
        closeAllTables();
        // Reopened, not deleted: a program suspended under this loop may
        // have code paged out to it.
        reopenSwapFile();
    }
    // The request must be in place before the raise at the end, which does not come back.
    g_app.request =
        g_app.mode == ProgramMode::Resident ? LoopRequest::ReturnToResident : LoopRequest::Leave;
    // QUIT typed at the dot prompt of a terminal session ends it normally,
    // whatever errors the session showed before.
    if (g_app.request == LoopRequest::Leave && !isHeadless() && commandLoopDepth() > 0 &&
        commandDepth() == 1)
        g_app.quitAtPrompt = true;
    raiseError(kErrQuit);
}

void shutdownAndExit() {
    // _Exit skips the exit handlers and static destructors, since a shutdown is already under way.
    if (g_app.shuttingDown) std::_Exit(errorWasReported() ? 1 : 0);
    std::exit(shutdownInterpreter());
}

void hostEndedExit(int status) {
    // The status computed by the shutdown is dropped in favour of the program's own.
    shutdownInterpreter();
    std::exit(status);
}

// quillMain calls this before any arena or platform exists, so it relies on neither. The limit it
// prints is one below the buffer size, which leaves room for the terminator.
int callResident(const char* text) {
    char answer[kServiceTextSize];
    switch (instanceCall(text, answer)) {
    case CallResult::Answered: std::printf("%s\n", answer); return 0;
    case CallResult::NotResident:
        std::fprintf(stderr, "quill: Quillbarrow is not resident.\n");
        break;
    case CallResult::Refused:
        std::fprintf(stderr,
                     "quill: the resident interpreter is up and cannot take a command now.\n");
        break;
    case CallResult::TooLong:
        std::fprintf(stderr, "quill: the command text is longer than %d characters.\n",
                     kServiceTextSize - 1);
        break;
    case CallResult::Failed:
        std::fprintf(stderr, "quill: the resident interpreter did not answer.\n");
        break;
    }
    return 1;
}

// quillMain uses this before platformInit, so platformShutdown must accept a platform that was
// never started.
void fatalExit(int status) {
    std::fflush(stdout);
    platformShutdown();
    std::exit(status);
}

int quillMain(int argc, char** argv) {
    // The first of these options decides: "--call --help" sends the text "--help" to the resident
    // copy.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            printUsage();
            return 0;
        }
        if (std::strcmp(argv[i], "--call") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quill: --call needs the command text\n");
                return 1;
            }
            return callResident(argv[i + 1]);
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Quillbarrow %s\n", kVersionText);
            return 0;
        }
    }
    SwitchResult sw = parseSwitches(argc, argv, defaultIsFile);
    g_app.startup = sw.settings;
    // An arena at the 20000-byte floor holds 19996 free bytes after its one
    // header; the floor is meant as the arena's size, so the header counts.
    if (arenaCreate(g_app.startup.memorySize) == 0 || arenaFreeBytes() + 4 < kMinMemory)
        lastResortReport(kErrNoRunMemory, nullptr);
    if (sw.badArgument) {
        std::printf("Unrecognized switch: %s\n", sw.badArgument);
        std::fflush(stdout);
        std::fprintf(stderr, "Try 'quill --help' for the options.\n");
        fatalExit(1);
    }
    if (sw.ignoredProgram)
        std::fprintf(stderr, "quill: only one program is run: %s is ignored, %s runs\n",
                     sw.ignoredProgram, g_app.startup.programName);
    // A negative size would turn into a huge one when made unsigned, so -t-5 gives 0.
    setTempSpaceSize(static_cast<std::size_t>(
        g_app.startup.tempStackSize < 0 ? 0 : g_app.startup.tempStackSize));
    // Checked before platformInit, so a refused second copy never sets up the screen.
    if (isAlreadyResident()) {
        std::printf("Quillbarrow is already running in resident mode.\n");
        std::printf("Another copy cannot be loaded -- sorry.\n");
        fatalExit(1);
    }
    PlatformOptions opts;
    platformOptions(argc, argv, opts);
    platformInit(opts);
    installHooks();
    openInterpreterState();
    createScreenWindows();
    int status = 0;
    {
        CatchFrame outer;
        try {
            status = startupWork();
        } catch (Raised& r) {
            if (!outer.caught(r)) throw;
            outer.pop();
            if (r.code == kErrNoStartupCommands) {
                // The platform goes down first, so the explanation is not written while it still
                // holds the screen.
                platformShutdown();
                char here[PATH_MAX];
                const char* path = sysEnvironment("PATH");
                std::fprintf(stderr,
                             "quill: qb.ini was looked for in %s and along PATH (%s); "
                             "none was found and no program was named\n",
                             fsCurrentDirectory(here, sizeof here) ? here : ".", path ? path : "");
            }
            lastResortReport(r.code, r.text);
        }
    }
    return status;
}

}  // namespace qb
