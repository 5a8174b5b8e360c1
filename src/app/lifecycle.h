// lifecycle: what the outer loops ask of the other subsystems at start-up,
// pop-up, panic recovery and shutdown, gathered in one place so that
// startup.cpp reads as the sequence it is.
#pragma once

namespace qb {

// Start-up step 3: a fresh outermost variable level, the output window name
// "Command", the block-cache sizes from their settings.
void openInterpreterState();
// Brings the interpreter back to the state start-up leaves before its first
// command, in this order: command-loop and command-line depth 0 and no
// running program (their frames are already unwound); program-buffer and file-buffer cache sizes
// 2048; the current variable level closed, then openInterpreterState()
// (a fresh level, the output name released and set to "Command", the cache
// size applied); the swap file closed and deleted; the FILE command's files
// and all tables closed; the output window reference cleared; the screen and
// desktop windows deleted and made again.  What outlives it on purpose:
// settings other than the two sizes, key and hot-key definitions, synonyms,
// the command history, ERROR()/MESSAGE(), the arena.  Panic recovery and the
// application-level test fixture use it.
void resetInterpreter();
// Start-up step 4 and its undoing.
void createScreenWindows();
void deleteScreenWindows();
// Tables of all work areas (the FILE command's files: closeAuxFiles).
void closeAllTables();
// Pop-down and pop-up: hide the output window and give the screen back;
// take it over again.
bool outputWindowShown();
void hideOutputWindow();
void giveScreenBack();
void takeScreenOver();
void clearOutputWindowReference();
// The command text tied to the hot key of the last pop-up, or the pop-up
// buffer for a request through the service interface.
const char* popUpCommandText();
// Stores `text` into the memory variable `name` as a Character value.
void storeTextVariable(const char* name, const char* text);
// Writes the resident message where the program underneath would show it.
void printResidentText(const char* text);
// Wires the hooks lower layers call back through (command dispatcher, key
// definitions, end of input, ...).
void installHooks();

}  // namespace qb
