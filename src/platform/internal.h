// internal: what the platform's own source files share; nothing above the
// platform layer includes this.
//
//   vscreen.cpp   the 25 x 80 cell array, cursor, scrolling, dumps
//   terminal.cpp  the interactive back end (terminfo, raw mode, restore)
//   keys.cpp      the key sources (stdin, terminal, scripted bytes)
//   platform.cpp  run mode, transcript, clock, sound, signals
#pragma once
#include <cstddef>

#include "platform/keydecode.h"
#include "platform/platform.h"

namespace qb::detail {

// --- dumps (vscreen.cpp) ------------------------------------------------------
// 25 lines of the 80 raw cell characters / of 160 upper-case hex digits of
// the attributes, each line ended by "\n".  False when the file fails.
bool writeScreenDump(const char* path);
bool writeAttrsDump(const char* path);

// --- terminal back end (terminal.cpp) ----------------------------------------
// Raw mode, alternate screen, terminfo set up; false when the terminal cannot
// be used (the caller then runs headless).
bool terminalOpen();
// Leaves the alternate screen and restores the saved modes (idempotent).
void terminalClose();
bool terminalActive();
// Draws the cells that changed since the last call, then the cursor.
void terminalDraw(const Cell* cells, int row, int col, int shapeStart, int shapeEnd);
// Redraw everything at the next terminalDraw (after SIGWINCH or SIGCONT).
void terminalInvalidate();
void terminalBell();
// Keeps the teletype text of the output primitives while open; it is
// printed to the normal screen when the terminal is closed.
void terminalRecord(const char* text, std::size_t n);
// The key strings terminfo gives for this terminal (valid while open).
const KeyString* terminalKeyStrings(int& count);
// Async-signal-safe: writes the restore bytes and the saved termios (also
// of terminalQuietEcho).
void terminalRestoreFromSignal();
// Async-signal-safe, for SIGTSTP: restores the terminal before the stop;
// after it sets raw mode and the alternate screen again (the redraw
// follows through the resize flag).
void terminalSuspendFromSignal();
void terminalResumeFromSignal();
// Headless with stdin and stdout on a terminal: turns off its echo and line
// editing, since the transcript echoes what is typed (undone by
// terminalRestoreEcho).
void terminalQuietEcho();
void terminalRestoreEcho();

// --- key source (keys.cpp) ----------------------------------------------------
// Reads from file descriptor fd (interactive: UTF-8 and terminfo strings).
void keySourceUseFd(int fd, bool interactive);
// Resets the source to read the given bytes, then end of input.
void keySourceUseBytes(const char* bytes, std::size_t n);

// --- signals (platform.cpp) ---------------------------------------------------
// Flags set by handlers, consumed by the key source's wait loop.
bool takeResizeFlag();

}  // namespace qb::detail
