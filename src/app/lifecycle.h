// lifecycle: what the outer loops ask of the other subsystems at start-up,
// pop-up, panic recovery and shutdown, gathered in one place so that
// startup.cpp reads as the sequence it is.
#pragma once

namespace qb {

// Start-up step 3: a fresh outermost variable level, the output window name
// "Command", the block-cache sizes from their settings.
void openInterpreterState();
// Panic recovery: cache sizes to 2048, output name released, variable level
// closed, then openInterpreterState() again.
void resetInterpreterState();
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
