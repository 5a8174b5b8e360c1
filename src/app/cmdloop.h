// cmdloop: the dot prompt.
//
// Shows the prompt in the output window, edits a line with the line editor,
// keeps the last 20 lines in a ring shared by every loop for Up/Down recall,
// runs each non-blank line with executeCommandText and reports errors in
// highlight without leaving.  Ends when a command sets LoopRequest or when
// QUIT's 0x6027 arrives.  Loops nest (COMMAND, SUSPEND, an error in a
// pop-up); the depth is process-wide.
#pragma once
#include "core/errors.h"

namespace qb {

constexpr int kHistorySize = 20;

void commandLoop();

// The error line of the dot prompt and of runReported, in highlight:
// "\nError: ", the code's message (none for 0x1000), ", " and the text when
// there is one, then `end`.
void highlightError(ErrorCode code, const char* text, const char* end);

int commandLoopDepth();
void resetCommandLoopDepth();  // panic recovery

// The _PROMPT hook is services().prompt (core/services.h).
// Empties the history ring (frees its entries): for fuzz targets, which
// start every input from the same state.
void clearCommandHistory();

}  // namespace qb
