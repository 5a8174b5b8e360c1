// paste: the PASTE command's rounds and CLEAR TYPEAHEAD towards the program
// underneath.
//
// PASTE types text into the program underneath: each round evaluates the
// command's expression list, puts the values' display texts (no separator)
// into the paste text, gives the screen back and sleeps in the kernel until
// the text has been typed (waitForPopUp(true)), then takes the screen over
// again.  One round when no table is open in the current work area;
// otherwise one per record of the command's scope (none when the scope is
// empty).
//
// Invariants: PASTE outside the resident modes raises 0x6011 before
// anything runs; the screen is taken over again before any error of a
// round leaves the command.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

struct Term;

// --- PASTE (grammar 23) and its names ------------------------------------------
inline constexpr char kPasteGrammar[] = R"("PASTE " +5 { <89> | 7:6* })";
constexpr int kPasteListSlot = 6;
// The handler of PASTE.
void pasteHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// PASTE: `list` is the command's compiled expression list (a Code term
// whose block leaves the values, ended by an Empty term), nullptr when the
// command has none (each round then types nothing).
void pasteCommand(const Term* list);

// CLEAR TYPEAHEAD: keys typed ahead for the interpreter, the paste text,
// and keys passed to the program underneath that it has not read yet.
void clearAllTypeahead();

}  // namespace qb
