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
// Handlers read their arguments with the slot helpers of expr/argslots.h.
#pragma once
#include <cstdint>

#include "expr/argslots.h"

namespace qb {

struct ArgSlots;
struct Term;

using CommandHandler = void (*)(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

constexpr int kHandlerCount = 62;

CommandHandler commandHandler(int number);       // internalCheck outside 0..61
void registerCommandHandler(int number, CommandHandler handler);
// The keyword of a command number ("USE", "?", "=" for 61), for messages.
const char* commandKeyword(int number);

// Raises 0x6037 with `what` as the error text (for forms of a command whose
// subsystem is not built yet).
[[noreturn]] void raiseNotSupported(const char* what);

}  // namespace qb
