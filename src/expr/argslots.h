// argslots: reading the argument slots a compiled command left for its
// handler.
//
// Words, names and rest-of-line arguments arrive as Symbol or Character
// terms and are read by slotText without being resolved; expression
// arguments are read by slotString / slotInteger / slotValue, which look
// names up.  Every command handler, in whatever subsystem, reads its
// arguments through these.
#pragma once
#include <cstdint>

#include "expr/evaluator.h"

namespace qb {

struct Term;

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
