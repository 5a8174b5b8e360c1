// listrecs: the record listings of LIST and DISPLAY, and DIR.
//
// A record listing walks the command's scope: the headings line before the
// first record (under SET HEADING ON), then per record a line feed, the
// record number ("%7ld", left out with OFF), "*" for a deleted record or a
// blank, and the values separated by one blank, each padded to its heading.
// DISPLAY pauses through the output pager before each record.  DIR lists
// the tables of a directory (records, last update, size) or, with a
// pattern, the plain files that match; it always pauses.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// The record forms of LIST and DISPLAY; `withoutNumbers` is the OFF word,
// `listSlot` the expression list's slot (empty: the default field list).
void listRecords(bool paged, bool withoutNumbers, ArgSlots& slots, int listSlot);

// --- DIR (grammar 45) -----------------------------------------------------------------
inline constexpr char kDirGrammar[] = R"("DIR " [ 9:0 ])";
constexpr int kDirPatternSlot = 0;

void dirCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

}  // namespace qb
