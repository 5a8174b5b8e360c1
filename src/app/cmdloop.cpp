// cmdloop: the dot prompt, its history ring and its error report.
//
// Invariants: history entries are arena copies (tag Misc) or nullptr; the
// newest index only moves when a non-blank line is stored; the browse
// position belongs to one running loop and is -1 while a new line is edited.
#include "app/cmdloop.h"

#include <cstring>

#include "app/startup.h"
#include "core/errcodes.h"
#include "core/errors.h"
#include "core/keyboard.h"
#include "core/services.h"
#include "core/text.h"
#include "core/xfree.h"
#include "lang/cmdparse.h"
#include "screen/lineedit.h"
#include "screen/output.h"
#include "screen/window.h"

namespace qb {

namespace {
// The module's mutable state, one record.  The history lives for the whole
// process; resetCommandLoopDepth() is panic recovery's part.
struct CommandLoopState {
    char* history[kHistorySize] = {};  // the ring of entered lines (arena), nullptr empty
    int newest = 0;                    // the ring index of the newest line
    int depth = 0;                     // command loops running
    bool promptRunning = false;        // the _PROMPT hook is producing the prompt
};
CommandLoopState g_loop;

bool isBlankLine(const char* line) {
    for (; *line; ++line)
        if (!isBlank(*line)) return false;
    return true;
}

void storeHistory(const char* line) {
    g_loop.newest = (g_loop.newest + 1) % kHistorySize;
    if (g_loop.history[g_loop.newest]) memFree(g_loop.history[g_loop.newest]);
    g_loop.history[g_loop.newest] = nullptr;
    g_loop.history[g_loop.newest] = memDup(line, TagMisc);
}

// Up and Down move the browse position by the ring's edge rules.
int browseUp(int browse) {
    if (browse == -1) return g_loop.newest;
    int back = (browse + kHistorySize - 1) % kHistorySize;
    if (back == g_loop.newest || g_loop.history[back] == nullptr) return browse;
    return back;
}

int browseDown(int browse) {
    if (browse == -1) return -1;
    if (browse == g_loop.newest) return -1;
    return (browse + 1) % kHistorySize;
}

// Returns the cursor to the prompt's end and clears the rest of the row.
void dropInput(int column) {
    Window* w = currentWindow();
    setCursor(w, column, w->cursorRow);
    clearToEndOfLine(w);
}

void showPrompt() {
    useOutputWindow();
    if (services().prompt.isSet && services().prompt.isSet()) {
        g_loop.promptRunning = true;
        services().prompt.run();
    } else {
        printText("\n. ");
    }
    g_loop.promptRunning = false;
}

// One round: prompt, edit (with history browsing), run.
void oneRound(int& browse) {
    showPrompt();
    int column = currentWindow()->cursorColumn;
    char line[256];
    for (;;) {
        int initial = 0;
        if (browse != -1 && g_loop.history[browse]) {
            std::strncpy(line, g_loop.history[browse], 255);
            line[255] = '\0';
            initial = static_cast<int>(std::strlen(line));
        }
        editLine(line, initial, 256);
        int key = lastLineKey();
        if (key == KeyEsc) {
            dropInput(column);
        } else if (key == KeyUp) {
            browse = browseUp(browse);
            dropInput(column);
        } else if (key == KeyDown) {
            browse = browseDown(browse);
            dropInput(column);
        } else {
            break;
        }
    }
    if (isBlankLine(line)) return;
    storeHistory(line);
    browse = -1;
    executeCommandText(line, 0);
}

void reportError(const CatchFrame& frame) {
    useOutputWindow();
    noteErrorReported();
    ErrorCode code = frame.code();
    const char* text = frame.text();
    if (code == kErrInterrupt) highlightText("\n*** INTERRUPTED ***");
    else highlightError(code, text, "");
    if (g_loop.promptRunning) {
        g_loop.promptRunning = false;
        highlightText("\n(Error occurred in _prompt - prompt reset)");
        if (services().prompt.switchOff) services().prompt.switchOff();
    }
}
}  // namespace

void commandLoop() {
    int browse = -1;
    ++g_loop.depth;
    useOutputWindow();
    setLoopRequest(LoopRequest::None);
    for (;;) {
        CatchFrame frame;
        try {
            oneRound(browse);
        } catch (Raised& r) {
            if (!frame.caught(r)) {
                --g_loop.depth;
                throw;
            }
            if (r.code == kErrQuit) break;
            if ((r.code == kErrTempOverflow || r.code == kErrFrameOverflow) && g_loop.depth > 1) {
                frame.pop();
                --g_loop.depth;
                raiseError(kErrTooManyCommandLevels);
            }
            reportError(frame);
            continue;  // the frame is re-armed by the next round
        }
        if (loopRequest() != LoopRequest::None) break;
    }
    --g_loop.depth;
}

void highlightError(ErrorCode code, const char* text, const char* end) {
    char message[80] = "";
    if (code != kErrNull) {
        std::strcpy(message, messageText(code));
        if (text) std::strcat(message, ", ");
    }
    highlightText("\nError: %s%s%s", message, text ? text : "", end);
}

int commandLoopDepth() { return g_loop.depth; }
void resetCommandLoopDepth() { g_loop.depth = 0; }

void clearCommandHistory() {
    for (char*& entry : g_loop.history) {
        memFree(entry);
        entry = nullptr;
    }
    g_loop.newest = 0;
}

}  // namespace qb
