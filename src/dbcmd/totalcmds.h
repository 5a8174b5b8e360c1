// totalcmds: COUNT, SUM and AVERAGE over the command's scope (all records
// that pass the filter and SET DELETED by default).
//
// COUNT reports "%7ld records\r", SUM and AVERAGE "%7ld records summed\r"
// ("averaged") under SET TALK ON, with a line feed before the first report.
// SUM and AVERAGE total every expression of their list (by default the
// table's numeric fields); afterwards the list is evaluated once more where
// the walk ended, and each result takes that value's width and decimals.
// Under SET TALK ON the headings line and the results follow.  The i-th
// result goes into the i-th TO variable, as far as both go.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// --- COUNT (grammar 47) --------------------------------------------------------------
inline constexpr char kCountGrammar[] = R"("COUNT " +8 [ { "TO " 8:0 | <89> } ])";
constexpr int kCountTargetSlot = 0;

void countCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// --- SUM (grammar 4) and AVERAGE (55) with sub-grammar 0x81 ---------------------------------
inline constexpr char kSumTargetsGrammar[] = R"(+8 [ { "TO " 8:1* | <89> | 7:6P } ])";
constexpr int kSumTargetsSlot = 1;  // the TO variables
constexpr int kSumListSlot = 6;     // the expressions with their texts
inline constexpr char kSumGrammar[] = R"("SUM " <81>)";
inline constexpr char kAverageGrammar[] = R"("AVERAGE " <81>)";

void sumCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void averageCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

}  // namespace qb
