// setopts: the SET command and the DISPLAY/LIST STATUS listing.
//
// Options 0..30 are the ON/OFF flags of core/settings.h (flag bit 7 of the
// parsed command = ON); options 64 and above are the SET ... TO forms.
// SET's two sub-grammars are made from rows: the ON/OFF list (0x88) from
// kSetFlagRows of core/settings.h, the value forms (0x8A) from the form
// table of setopts.cpp, one row {option, form notation, handler} per form in
// the order the forms are tried.  A form's notation and the names of its
// slots and flags live with its handler (screen/wincmds.h, resident/
// rescmds.h, lang/synonyms.h, or here).  FIELDS, FORMAT, PROCEDURE and
// unknown options raise 0x6030; SET FILTER raises 0x6009 until its handler
// arrives; SET INDEX and SET ORDER are dbcmd/indexcmds's.
#pragma once
#include <cstdint>

#include "db/index.h"  // setExactKeys / exactKeys: the engine's copy of SET EXACT
#include "expr/slots.h"

namespace qb {

// Grammar 9.
inline constexpr char kSetGrammar[] = R"("SET " { <88> ! | <8A> ! })";

// Option numbers of the SET ... TO forms (a stored contract).
enum SetToOption : int {
    SetToDecimals = 64,
    SetToFields,
    SetToFormat,
    SetToIndex,
    SetToPath,
    SetToProcedure,
    SetToPasteDelay,
    SetToHotKey,
    SetToWindow,
    SetToFilter,
    SetToOrder = 75,
    SetToSynonym,
    SetToKey,
    SetToMessage,
    SetToColor,
    SetToLogFile,
    SetToProgBuffers,
    SetToFileBuffers,
    SetToSwapFile,
    SetToIntBuffer,
};
constexpr int kSetToFirst = 64;
constexpr int kSetToLast = 84;

// A SET form with a value: one alternative of sub-grammar 0x8A.
struct SetFormRow {
    int option;              // the option its notation sets (#n)
    const char* form;        // its notation, without the closing "!"
    CommandHandler handler;  // nullptr: the form sets an ON/OFF option (SET KEYS)
};

// The rows in the order they are tried, and their number.
const SetFormRow* setFormRows(int& count);

// The notations of sub-grammars 0x88 (ON/OFF options) and 0x8A (forms with
// values), made from the rows.
const char* setFlagsNotation();
const char* setFormsNotation();

// The handler of grammar 9.
void setCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

}  // namespace qb
