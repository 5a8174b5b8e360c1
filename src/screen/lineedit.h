// lineedit: the line editor every typed line goes through, and the screen
// side of the ACCEPT, INPUT and WAIT commands.
//
// editLine edits a caller-supplied buffer in place at the cursor of the
// current window, redrawing only what changed; it ends on a terminator key
// of that window and leaves the key as the window's last key.  Keys come
// from readKey, so key definitions run while a line is being edited.  The
// insert/overwrite state is the window's own flag (and its frame tag).
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// --- WAIT, ACCEPT and INPUT: grammars and their names ---------------------------
// Sub-grammar 0x80: the prompt and target of ACCEPT and INPUT.
inline constexpr char kPromptTargetGrammar[] = R"({ "TO " 1:0 ! | 2:1 })";
inline constexpr char kWaitGrammar[] = R"("WAIT " [ { "TO " 1:0 ! | 2:1 } ])";
inline constexpr char kInputGrammar[] = R"("INPUT " <80> #2)";
inline constexpr char kAcceptGrammar[] = R"("ACCEPT " <80> #1)";
constexpr int kLineTargetSlot = 0;  // TO variable
constexpr int kLinePromptSlot = 1;  // the prompt
enum LineInputOption : std::uint16_t { LineAccept = 1, LineInput = 2 };

// WAIT (grammar 1).
void waitCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
// ACCEPT (57) and INPUT (31): the option tells them apart.
void acceptInputCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// Edits `buffer` (holding `initialLength` characters to start from) with a
// capacity of size - 1 characters when size < 257, else 255.  Returns the
// NUL-terminated buffer.
char* editLine(char* buffer, int initialLength, int size);

// editLine(buffer, 0, 256): an empty line, at most 255 characters; `buffer`
// must hold 256 bytes.
char* readLine(char* buffer);

// The key that ended the last edit in the current window.
int lastLineKey();

// ACCEPT/INPUT [prompt] TO variable, the part up to the typed text:
// useOutputWindow, 0x6003 without a variable, the "\n%s" prompt (prompt may
// be nullptr), readLine into `buffer` (256 bytes), 0x100B on Esc with SET
// ESCAPE ON.  Returns the length of the line.  The caller stores it (ACCEPT)
// or compiles and evaluates it (INPUT).
int acceptLine(const char* prompt, bool hasVariable, char* buffer);

// WAIT [prompt] [TO variable]: prints the prompt ("\n%-.*s" with
// promptLength) or "\nPress any key to continue...", reads one key, raises
// 0x100B on Esc with SET ESCAPE ON, echoes a printable key.  Returns the
// character stored by TO: the key, or 0 when it was not echoed.
int waitForKey(const char* prompt, int promptLength);

}  // namespace qb
