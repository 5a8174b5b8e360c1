// lifecycle: the start-up, pop-up, panic and shutdown services of the other
// subsystems, in the order the outer loops need them.
#include "app/lifecycle.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/cmdloop.h"
#include "app/startup.h"
#include "core/services.h"
#include "core/settings.h"
#include "db/dbstate.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "dbcmd/auxfile.h"
#include "expr/codestream.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "expr/stmtcache.h"
#include "expr/swapfile.h"
#include "expr/term.h"
#include "lang/cmdparse.h"
#include "lang/program.h"
#include "lang/setopts.h"
#include "lang/synonyms.h"
#include "platform/platform.h"
#include "resident/kernel.h"
#include "resident/keyboard.h"
#include "screen/getread.h"
#include "screen/output.h"
#include "screen/window.h"

namespace qb {

void openInterpreterState() {
    if (levelCount() == 0) mvarsInit();
    else pushLevel(nullptr);
    setOutputName("Command");
    setCacheSize(settings().progBuffers);
}

void resetInterpreter() {
    // Programs, command lines and command loops: their frames were unwound
    // by the raise (the command-line depth is back at 0 already; resetting
    // it keeps this independent of that).
    resetCommandLoopDepth();
    resetCommandDepth();
    resetProgramState();
    resetStatementCache();
    // The GETs of a READ the error ended, and READ-active.
    releaseGets();
    formsReset();
    // Variables, output name and cache: start-up step 3 again.
    settings().progBuffers = 2048;
    settings().fileBuffers = 2048;
    if (levelCount() > 0) popLevel();
    openInterpreterState();
    // Files: the swap file, the FILE command's files, the tables.
    closeSwapFile();
    closeAuxFiles();
    closeAllTables();
    // Screen: every window made anew.
    clearOutputWindowReference();
    deleteScreenWindows();
    createScreenWindows();
}

// The output window goes with the old window manager; its name stays (it
// was made by openInterpreterState and is released by the next setOutputName).
void createScreenWindows() {
    windowsInit();
    setOutputWindow(nullptr);
    windowsActivate();
}

void deleteScreenWindows() { windowsShutdown(); }

// Shutdown, QUIT and panic recovery: every table is closed and freed even
// when a write-back fails; such a failure is told on standard error and
// makes the exit status 1, and never unwinds out of the closing path.
void closeAllTables() {
    CatchFrame frame;
    try {
        closeAllAreas();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        const char* text = frame.text();
        std::fprintf(stderr, "quill: a table could not be written: %s%s%s\n",
                     messageText(frame.code()), text ? ", " : "", text ? text : "");
        noteErrorReported();
    }
}

bool outputWindowShown() {
    Window* w = outputWindow();
    return w && windowShown(w);
}

void hideOutputWindow() {
    if (Window* w = outputWindow()) closeWindow(w);
}

void giveScreenBack() { windowsDeactivate(); }
void takeScreenOver() { windowsActivate(); }
void clearOutputWindowReference() { setOutputWindow(nullptr); }

const char* popUpCommandText() {
    int index = popUpKey();
    if (index >= 0) {
        const char* text = hotKeyText(index);
        return text ? text : "";
    }
    char* buffer = popUpBuffer();
    buffer[kPopUpBufferSize - 1] = '\0';
    return buffer;
}

void storeTextVariable(const char* name, const char* text) {
    char upper[256];
    std::size_t n = 0;
    for (; name[n] && n + 1 < sizeof upper; ++n)
        upper[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[n])));
    upper[n] = '\0';
    Term value;
    setStringRef(value, text);
    storeVariable(plainName(upper), value);
}

void printResidentText(const char* text) {
    setResidentGreeting(text);  // the host shows it on the program's screen
    selectWindow(screenWindow());
    writeText(text);
}

namespace {
WindowGeometry currentWindowGeometry() {
    const Window* w = currentWindow();
    WindowGeometry g;
    windowCursor(w, g.cursorColumn, g.cursorRow);
    windowPosition(w, g.column, g.row);
    windowSize(w, g.innerWidth, g.innerHeight);
    g.innerWidth -= 2;  // inside the frame
    g.innerHeight -= 2;
    return g;
}

const char* currentWindowTitle() { return windowTitle(currentWindow()); }

// The dispatcher's scope clause, handed to the table engine field for field.
void* buildScope(const ScopeRequest& rq) {
    return buildCommandScope(CommandScopeRequest{rq.next, rq.recordNumber, rq.forCond, rq.whileCond,
                                                 rq.all, rq.rest, rq.allByDefault,
                                                 rq.worksWithoutTable});
}

void runKeyCommand(const char* text) { executeCommandText(text, 0); }
void endOfInput() { shutdownAndExit(); }
void terminated(int) { shutdownAndExit(); }

}  // namespace

void installHooks() {
    Services& s = services();
    // core
    s.lastResort = platformLastResort;
    s.runKeyCommand = runKeyCommand;
    s.endOfInput = endOfInput;
    s.hostEnded = hostEndedExit;
    // keyboard, screen and displays
    s.windowDeleted = outputWindowDeleted;
    // functions that report higher-layer state
    s.currentWindowGeometry = currentWindowGeometry;
    s.currentWindowTitle = currentWindowTitle;
    s.hasBeenResident = hasBeenResident;
    s.commandLevel = commandLoopDepth;
    s.procLevel = programDepth;
    s.procName = currentProgramName;
    s.auxFileAtEnd = auxFileAtEnd;
    s.errorCode = lastErrorCode;
    s.errorMessage = lastErrorMessage;
    // commands and programs
    s.dispatchCommand = dispatchCommand;
    s.trace = runTraceHook;
    s.statements =
        StatementHooks{statementKindOf, statementWantsCondition, runStatementKind, afterAssignment};
    s.prompt = synonymPromptHook();
    // tables: the table-state and field hooks, the command scopes
    installTableState();
    s.scope = ScopeHooks{buildScope, endCommandScope, scopeGiven, setScopeGiven};

    s.commandLoop = commandCommand;
    s.resume = resumeCommand;
    s.goResident = residentCommand;
    s.quit = quitCommand;
    setTerminationHandler(terminated);
}

}  // namespace qb
