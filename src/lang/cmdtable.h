// cmdtable: the 62 command handlers, indexed by parsed command number.
//
// Entry 0 raises the error an uncompilable line carries; entries 1..61 are
// the handlers of the grammars of grammar.h.  Every handler is called as
// handler(flags, option, slots) and works through its subsystem.  A
// subsystem that is not built yet has a placeholder handler that raises
// 0x6037 ("Command not supported in runtime") with the command's keyword as
// the error text, e.g. "Command not supported in runtime, USE".  Later
// subsystems (and the application layer) install their handlers with
// registerCommandHandler, replacing the placeholder.
//
// The slot helpers read what the compiled arguments left in the slots:
// words, names and rest-of-line arguments arrive as Symbol or Character
// terms and are read by slotText without being resolved; expression
// arguments are read by slotString / slotInteger / slotValue, which look
// names up.
#pragma once
#include <cstdint>

namespace qb {

struct ArgSlots;
struct Term;

using CommandHandler = void (*)(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

constexpr int kHandlerCount = 62;

CommandHandler commandHandler(int number);       // internalCheck outside 0..61
void registerCommandHandler(int number, CommandHandler handler);
// What CLOSE DATABASES (tables) and CLOSE ALL (auxiliary files, then
// tables) close; nullptr restores the default, which closes nothing.
void setCloseHooks(void (*closeTables)(), void (*closeFiles)());
// The keyword of a command number ("USE", "?", "=" for 61), for messages.
const char* commandKeyword(int number);

// Raises 0x6037 with `what` as the error text (for forms of a command whose
// subsystem is not built yet).
[[noreturn]] void raiseNotSupported(const char* what);

// --- slot helpers --------------------------------------------------------------
// The value in slot k, nullptr when the slot is empty.
Term* slotTerm(ArgSlots& slots, int k);
bool slotGiven(ArgSlots& slots, int k);
// Slot k, which must be given (0x6003 otherwise; for slots the grammar
// always fills, only damaged compiled code can leave them empty).
Term& requiredSlot(ArgSlots& slots, int k);
// Slot k as text: a word, rest of line or Character value (symbol terms give
// their name as written); nullptr when the slot is empty.  The text lives in
// the statement's temporary space.
const char* slotText(ArgSlots& slots, int k);
// Slot k as a Character value (a name is looked up first); raises 0x4002
// for any other type; nullptr when the slot is empty.
const char* slotString(ArgSlots& slots, int k);
// Slot k resolved to a number and truncated toward zero (clamped to the
// 32-bit range); raises 0x4002 when it is no number.
std::int32_t slotInteger(ArgSlots& slots, int k);
// Slot k resolved to a value of any data type (names looked up).
Term& slotValue(ArgSlots& slots, int k);
// The number of values of a list slot (they follow the first one on the
// evaluation stack and end with an Empty term).
int slotListCount(ArgSlots& slots, int k);

}  // namespace qb
