// changecmds: changing records -- APPEND BLANK, REPLACE, DELETE and RECALL.
//
// Every change goes through the table engine's recordForWrite, so the
// modified flag and the index protocol follow.  REPLACE, DELETE and RECALL
// walk the command's scope (the current record by default) and, under SET
// TALK ON, report "%7ld records replaced\r" (deleted, recalled) after each
// record changed, with a line feed before the first report.  Records
// already deleted (DELETE) or not deleted (RECALL) are passed over
// uncounted.  An error in the middle of a walk keeps the records already
// changed.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// APPEND BLANK (grammar 56 with BLANK; the handler is lang/synonyms'):
// a blank record at the end becomes current (0x6009 without a table).
void appendBlankCommand();

// --- REPLACE (grammar 15) ------------------------------------------------------------
inline constexpr char kReplaceGrammar[] = R"("REPLACE " [ <89> ] 8:0 "WITH " 7:6 [ <89> ])";
constexpr int kReplaceFieldSlot = 0;  // a field name, or alias->name
constexpr int kReplaceValueSlot = 6;  // the expression, evaluated per record

void replaceCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// --- DELETE (grammar 46) and RECALL (18) ------------------------------------------------
inline constexpr char kDeleteGrammar[] = R"("DELETE " [ <89> ])";
inline constexpr char kRecallGrammar[] = R"("RECALL " [ <89> ])";

void deleteCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void recallCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

}  // namespace qb
