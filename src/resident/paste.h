// paste: the PASTE command's rounds and CLEAR TYPEAHEAD towards the program
// underneath.
//
// PASTE types text into the program underneath: each round evaluates the
// command's expression list, puts the values' display texts (no separator)
// into the paste text, gives the screen back and sleeps in the kernel until
// the text has been typed (waitForPopUp(true)), then takes the screen over
// again.  One round when no table is open in the current work area;
// otherwise one per record of the command's scope, walked through the
// PasteRecords interface (none when the scope is empty).
//
// Invariants: PASTE outside the resident modes raises 0x6011 before
// anything runs; the screen is taken over again before any error of a
// round leaves the command.
#pragma once

namespace qb {

struct Term;

// The walk over the records of the scope PASTE was given, in the current
// work area.  While a member is nullptr there is no table: one round.
struct PasteRecords {
    bool (*tableOpen)();  // a table is open in the current work area
    bool (*first)();      // to the scope's first record; false when empty
    bool (*next)();       // to the next record; false past the last
};
void setPasteRecords(const PasteRecords& records);

// PASTE: `list` is the command's compiled expression list (a Code term
// whose block leaves the values, ended by an Empty term), nullptr when the
// command has none (each round then types nothing).
void pasteCommand(const Term* list);

// CLEAR TYPEAHEAD: keys typed ahead for the interpreter, the paste text,
// and keys passed to the program underneath that it has not read yet.
void clearAllTypeahead();

}  // namespace qb
