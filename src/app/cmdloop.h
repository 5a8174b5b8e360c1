// cmdloop: the dot prompt.
//
// Shows the prompt in the output window, edits a line with the line editor,
// keeps the last 20 lines in a ring shared by every loop for Up/Down recall,
// runs each non-blank line with executeCommandText and reports errors in
// highlight without leaving.  Ends when a command sets LoopRequest or when
// QUIT's 0x6027 arrives.  Loops nest (COMMAND, SUSPEND, an error in a
// pop-up); the depth is process-wide.
#pragma once

namespace qb {

constexpr int kHistorySize = 20;

void commandLoop();

int commandLoopDepth();
void resetCommandLoopDepth();      // panic recovery

// The _PROMPT hook: `isSet` tells whether a prompt program is defined, `run`
// produces the prompt, `switchOff` removes it after it failed.
struct PromptHook {
    bool (*isSet)();
    void (*run)();
    void (*switchOff)();
};
void setPromptHook(const PromptHook& hook);
bool promptRunning();              // true while the _PROMPT hook runs

// The history ring (for tests): entry i or nullptr, and the newest index.
const char* historyEntry(int index);
int historyNewest();

}  // namespace qb
