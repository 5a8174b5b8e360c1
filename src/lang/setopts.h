// setopts: the SET command and the DISPLAY/LIST STATUS listing.
//
// Options 0..30 are the ON/OFF flags of core/settings.h (flag bit 7 of the
// parsed command = ON); options 64 and above are the SET ... TO forms, each
// dispatched to its action.  Actions whose subsystem is not built yet are
// registered later with registerSetHandler: until then SET INDEX, FILTER
// and ORDER raise 0x6009 (no table can be open) and SET SYNONYM raises
// 0x6037.  FIELDS, FORMAT, PROCEDURE and unknown options raise 0x6030.
#pragma once
#include <cstdint>

#include "lang/cmdtable.h"

namespace qb {

// Option numbers of the SET ... TO forms.
enum SetToOption : int {
    SetToDecimals = 64, SetToFields, SetToFormat, SetToIndex, SetToPath,
    SetToProcedure, SetToPasteDelay, SetToHotKey, SetToWindow, SetToFilter,
    SetToOrder = 75, SetToSynonym, SetToKey, SetToMessage, SetToColor,
    SetToLogFile, SetToProgBuffers, SetToFileBuffers, SetToSwapFile,
    SetToIntBuffer,
};
constexpr int kSetToFirst = 64;
constexpr int kSetToLast = 84;

// The handler of grammar 9.
void setCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// Replaces the action of SET ... TO form `option` (64..84); the handler
// receives the SET command's flags, option and slots.
void registerSetHandler(int option, CommandHandler handler);

// The database engine's copy of SET EXACT.  This stand-in keeps the flag
// until the index engine provides the real one.
void setExactKeys(bool on);
bool exactKeys();

// The name of ON/OFF option n (0..30), as SET and DISPLAY STATUS spell it.
const char* setOptionName(int option);

}  // namespace qb
