// slots: the protocol between a compiled command and its handler.
//
// A compiled command reaches its handler as handler(flags, option, slots):
// the flag word and option its grammar set, and the ArgSlots the statement's
// argument code filled (slot k refers to the value argument k produced).
// Handlers live with the subsystem they work through; each subsystem's
// header holds, next to the handler, the grammar text of its command (the
// notation of lang/grammar.h) and the names of the grammar's option numbers,
// flag bits and slots, so that a handler never tests a bare number.
//
// The slot helpers read what the compiled arguments left in the slots:
// words, names and rest-of-line arguments arrive as Symbol or Character
// terms and are read by slotText without being resolved; expression
// arguments are read by slotString / slotInteger / slotValue, which look
// names up.
#pragma once
#include <cstdint>

#include "expr/mvars.h"

namespace qb {

struct ArgSlots;
struct Term;

using CommandHandler = void (*)(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// The flag-word bit that a grammar's "+b" sets.
constexpr std::uint16_t flagBit(int b) { return static_cast<std::uint16_t>(1u << b); }

// Raises 0x6037 ("Command not supported in runtime") with `what` as the
// error text (for commands and forms this interpreter does not carry out).
[[noreturn]] void raiseNotSupported(const char* what);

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
// Slot k resolved to a number (0x6003 when empty, 0x4002 when no number).
double slotNumber(ArgSlots& slots, int k);
// Slot k resolved to a value of any data type (names looked up).
Term& slotValue(ArgSlots& slots, int k);
// A value of any data type (a name is looked up), as slotValue does.
Term& resolveValue(Term& term);
// Slot k as a name to store into (0x6003 when it holds no name).
SymbolRef slotName(ArgSlots& slots, int k);
// A name argument taken from a list slot (0x6003 when it is no name).
SymbolRef nameOf(const Term& term);
// The number of values of a list slot (they follow the first one on the
// evaluation stack and end with an Empty term); 0x4021 when no Empty ends
// the list at or below the top of the stack (damaged code).
int slotListCount(ArgSlots& slots, int k);

}  // namespace qb
