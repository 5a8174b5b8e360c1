// lifecycle: the start-up, pop-up, panic and shutdown services of the other
// subsystems, in the order the outer loops need them.
#include "app/lifecycle.h"

#include <cctype>
#include <cstdint>
#include <csignal>
#include <cstring>

#include "app/cmdloop.h"
#include "app/startup.h"
#include "core/services.h"
#include "core/settings.h"
#include "dbcmd/auxfile.h"
#include "expr/builtins.h"
#include "expr/codestream.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "expr/term.h"
#include "lang/cmdparse.h"
#include "lang/program.h"
#include "platform/platform.h"
#include "resident/kernel.h"
#include "resident/keyboard.h"
#include "screen/output.h"
#include "screen/window.h"

namespace qb {

void openInterpreterState() {
    if (levelCount() == 0) mvarsInit();
    else pushLevel(nullptr);
    setOutputName("Command");
    setCacheSize(settings().progBuffers);
}

void resetInterpreterState() {
    resetProgramState();
    settings().progBuffers = 2048;
    settings().fileBuffers = 2048;
    if (levelCount() > 0) popLevel();
    openInterpreterState();
}

void createScreenWindows() {
    windowsInit();
    outputReset();
    windowsActivate();
}

void deleteScreenWindows() { windowsShutdown(); }

// Tables arrive with the database commands; until then there is nothing
// open to close.
void closeAllTables() {}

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
    selectWindow(screenWindow());
    writeText(text);
}

namespace {
void runKeyCommand(const char* text) { executeCommandText(text, 0); }
void endOfInput() { shutdownAndExit(); }
void terminated(int) { shutdownAndExit(); }
}  // namespace

void installHooks() {
    setCommandDispatcher(dispatchCommand);
    registerBuiltins();
    ProgramStateHooks state = programStateHooks();
    state.commandLevel = commandLoopDepth;
    setProgramStateHooks(state);
    installProgramCommands();
    Services& s = services();
    s.commandLoop = commandCommand;
    s.resume = resumeCommand;
    s.goResident = residentCommand;
    s.quit = quitCommand;
    setKeyCommandRunner(runKeyCommand);
    setEndOfInputHandler(endOfInput);
    setKernelEndOfInput(endOfInput);
    setTerminationHandler(terminated);
}

}  // namespace qb
