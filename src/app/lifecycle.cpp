// lifecycle: the start-up, pop-up, panic and shutdown services of the other
// subsystems, in the order the outer loops need them.
#include "app/lifecycle.h"

#include <cctype>
#include <cstdint>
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
#include "lang/cmdtable.h"
#include "lang/program.h"
#include "lang/setopts.h"
#include "lang/synonyms.h"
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
    setResidentGreeting(text);   // the host shows it on the program's screen
    selectWindow(screenWindow());
    writeText(text);
}

namespace {
constexpr std::uint16_t kFlagKeyword12 = 1u << 12;   // CLEAR, NOCLOSE, SUSPEND

void handleCommand(std::uint16_t, std::uint16_t, ArgSlots&) { commandCommand(false); }
void handleSuspend(std::uint16_t, std::uint16_t, ArgSlots&) { commandCommand(true); }
void handleResume(std::uint16_t, std::uint16_t, ArgSlots&) { resumeCommand(); }
void handleResident(std::uint16_t flags, std::uint16_t, ArgSlots&) {
    residentCommand((flags & kFlagKeyword12) != 0);
}
void handleQuit(std::uint16_t flags, std::uint16_t, ArgSlots& slots) {
    quitCommand((flags & kFlagKeyword12) != 0, slotGiven(slots, 0) ? slotText(slots, 0) : nullptr);
}

void runKeyCommand(const char* text) { executeCommandText(text, 0); }
void endOfInput() { shutdownAndExit(); }
void terminated(int) { shutdownAndExit(); }

// The current window for the window functions (0x5001 without one).
void currentCursor(int& column, int& row) { windowCursor(currentWindow(), column, row); }
void currentPosition(int& column, int& row) { windowPosition(currentWindow(), column, row); }
void currentSize(int& width, int& height) { windowSize(currentWindow(), width, height); }
const char* currentTitle() { return windowTitle(currentWindow()); }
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
    s.setOptionName = setOptionName;
    // functions that report higher-layer state
    s.programState = ProgramStateHooks{programDepth,  currentProgramName, auxFileAtEnd,
                                       commandLoopDepth, lastErrorCode,   lastErrorMessage};
    s.windowState = WindowStateHooks{currentCursor, currentPosition, currentSize, currentTitle};
    s.hasBeenResident = hasBeenResident;
    // commands and programs
    s.dispatchCommand = dispatchCommand;
    s.trace = runTraceHook;
    s.prompt = synonymPromptHook();
    // tables (the table engine fills tableState, fields and scope when it
    // arrives)
    s.closeTables = closeAllTables;
    s.closeFiles = closeAuxFiles;

    registerBuiltins();
    installProgramCommands();
    registerCommandHandler(50, handleCommand);
    registerCommandHandler(3, handleSuspend);
    registerCommandHandler(13, handleResume);
    registerCommandHandler(14, handleResident);
    registerCommandHandler(20, handleQuit);
    setTerminationHandler(terminated);
}

}  // namespace qb
