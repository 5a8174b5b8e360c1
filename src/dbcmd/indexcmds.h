// indexcmds: the index commands -- INDEX ON ... TO, REINDEX, FIND, SEEK, the
// SET INDEX TO and SET ORDER TO forms -- and the INDEX list of USE
// (openIndexList), all on the current work area through db/index.h.
//
// Behaviours chosen where the command descriptions leave them open:
//   - INDEX ON takes one key expression; a list of several is a syntax
//     error (0x6003).  The stored key text is the expression as written,
//     without the blanks before TO.
//   - Default extensions are appended in lower case (".ndx").
//   - FIND and SEEK set the found flag of the current table (what FOUND()
//     reads).
//   - The build of INDEX ON and REINDEX writes the new index from sorted
//     keys into a working file renamed over the index file when complete
//     (db buildNewIndex, rebuildIndexes).  A build that fails or is
//     interrupted by Esc leaves the file of that name as it was: after INDEX
//     ON the table has no index open, after REINDEX the earlier indexes stay
//     open.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// --- INDEX ON ----------------------------------------------------------
inline constexpr char kIndexOnGrammar[] = R"("INDEX ON " 7:6P "TO " 9:0)";
enum IndexOnSlot : int {
    IndexOnFile = 0,  // the index file name (a word)
    IndexOnKey = 6,   // the key expression: its code, then its source text
};
void indexOnCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// --- REINDEX -----------------------------------------------------------
inline constexpr char kReindexGrammar[] = R"("REINDEX ")";
void reindexCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// --- FIND and SEEK ----------------------------------------
inline constexpr char kFindGrammar[] = R"("FIND " 10:0)";
inline constexpr char kSeekGrammar[] = R"("SEEK " 7:0)";
enum SearchSlot : int {
    FindText = 0,   // the rest of the line, literally
    SeekValue = 0,  // a Character, Numeric or Date expression
};
void findCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void seekCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// --- SET INDEX TO [list] and SET ORDER TO n (forms of SET) ---------------------------
inline constexpr char kSetIndexForm[] = R"("INDEX TO " [ 9:0* ] #67)";
inline constexpr char kSetOrderForm[] = R"("ORDER TO " 6:0 #75)";
enum SetIndexSlot : int {
    SetIndexNames = 0,  // the list of index file names (may be empty)
    SetOrderSlot = 0,   // the slot number
};
void setIndexHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void setOrderHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// USE step 9 and SET INDEX TO: opens each name (".ndx" appended when it has
// no extension, resolved along SET PATH) into the first free index slot of
// the current table, in order.  An error leaves the indexes opened before
// it open.  0x6009 without a current table.
void openIndexList(const char* const* names, int count);
// The same for the names of list slot `listSlot` (words or Character values).
void openIndexNames(ArgSlots& slots, int listSlot);

}  // namespace qb
