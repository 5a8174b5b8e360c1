// movecmds: moving the record pointer of the current area -- GO / GOTO,
// SKIP, LOCATE and CONTINUE.
//
// GO TOP and GO BOTTOM move through the area's top scope (filter, SET
// DELETED); GO n positions physically and copies the table's state into
// the scopes.  SKIP moves through the top scope.  LOCATE keeps its scope,
// detached from the chain, as the area's locate scope; CONTINUE puts it
// back for one step.  LOCATE and CONTINUE set the found flag and, under SET
// TALK ON, report "Record n" or "End of LOCATE Scope".
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// --- GO and GOTO (grammars 35, 34) with sub-grammar 0x85 --------------------------------
inline constexpr char kGoTargetGrammar[] = R"({ "TOP " #1 ! | "BOTTOM " #2 ! | 6:0 #0 ! })";
enum GoOption : std::uint16_t { GoRecord = 0, GoTop = 1, GoBottom = 2 };
constexpr int kGoRecordSlot = 0;
inline constexpr char kGotoGrammar[] = R"("GOTO " <85>)";
inline constexpr char kGoGrammar[] = R"("GO " <85>)";

void goCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// --- SKIP (grammar 7) ---------------------------------------------------------------------
inline constexpr char kSkipGrammar[] = R"("SKIP " [ 7:0 ])";
constexpr int kSkipCountSlot = 0;  // default 1

void skipCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// --- LOCATE (grammar 28) and CONTINUE (48) ----------------------------------------------------
inline constexpr char kLocateGrammar[] = R"("LOCATE " +8 <89>)";
inline constexpr char kContinueGrammar[] = R"("CONTINUE ")";

void locateCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void continueCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

}  // namespace qb
