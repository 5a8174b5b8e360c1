// startup: the process entry, the outer loops and the mode commands.
//
// Owns ProgramMode and LoopRequest, switch parsing, the start-up sequence
// (qb.ini, the command-line program), runReported, PROGRAM PANIC recovery,
// the resident loop, shutdown, and the handlers of COMMAND, SUSPEND, RESUME,
// RESIDENT and QUIT.
#pragma once
#include <cstdint>

namespace qb {

enum class ProgramMode : std::uint16_t {
    Starting = 0,
    Foreground = 1,
    Resident = 2,
    ResidentCommand = 3
};
enum class LoopRequest : std::uint16_t {
    None = 0,
    CommandLoop = 1,
    ReturnToResident = 2,
    Leave = 3
};

LoopRequest loopRequest();
void setLoopRequest(LoopRequest request);
// Sets the program mode (for harnesses that drive the interpreter without
// the start-up sequence).
void setProgramMode(ProgramMode mode);

// Start-up settings read from the switches.
struct StartupSettings {
    std::uint32_t memorySize = 40000;
    std::int32_t tempStackSize = 1252;
    bool fastScreen = false;     // -f
    bool anyVideoMode = false;   // -g
    bool keyboardGuard = false;  // -r
    const char* programName = nullptr;
};

// Outcome of reading the switches (exposed for tests).
struct SwitchResult {
    StartupSettings settings;
    const char* badArgument = nullptr;     // the whole argument of an unknown letter
    const char* ignoredProgram = nullptr;  // an earlier program name (the last one runs)
};
// Pass 1 acts only on m; pass 2 on everything else.  `isFile` tells whether
// a "/" argument names an existing file (then it is a program, not switches).
SwitchResult parseSwitches(int argc, char** argv, bool (*isFile)(const char*));

// "DO name" run with runReported; see the start-up file search.
bool runStartupCommand(const char* name, bool searchPath);
// Builds the command text runStartupCommand would run, the name whole (false:
// not found, or the text does not fit in `size` bytes).
bool startupCommandText(const char* name, bool searchPath, char* out, int size);
void runReported(const char* text);

// Handlers called by the command table.
void commandCommand(bool suspend);  // COMMAND, SUSPEND
void resumeCommand();               // RESUME
void residentCommand(bool clear);   // RESIDENT [CLEAR]
// QUIT [NOCLOSE]: raises 0x6027.  QUIT WITH name: `withName` non-null.
void quitCommand(bool noClose, const char* withName);

// Shuts the interpreter down as at the end of start-up and ends the process.
[[noreturn]] void shutdownAndExit();
[[noreturn]] void fatalExit(int status);
// The program underneath the host ended: shutdown, then exit with its status.
[[noreturn]] void hostEndedExit(int status);
// quill --call TEXT: the answer on stdout (status 0) or why not on stderr (1).
int callResident(const char* text);

int quillMain(int argc, char** argv);

}  // namespace qb
