// usecmd: opening and choosing tables -- USE, SELECT and SET FILTER TO.
//
// USE closes the current area (its locate scope and chain go with the
// table), and with a file name opens the table there under its alias and
// moves to the first record of the base scope.  SELECT chooses the current
// area by number, by letter A-J or by alias.  SET FILTER TO sets or clears
// the FOR condition of the current area's base scope without moving.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// --- USE (grammar 2) and its names --------------------------------------------------
inline constexpr char kUseGrammar[] = R"("USE " [ 9:0 [ { "INDEX " 9:1* | "ALIAS " 8:2 } ] ])";
constexpr int kUseFileSlot = 0;
constexpr int kUseIndexSlot = 1;  // the list of index files
constexpr int kUseAliasSlot = 2;

void useCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// --- SELECT (grammar 10) ---------------------------------------------------------------
inline constexpr char kSelectGrammar[] = R"("SELECT " { 8:0 ! | 6:0 ! })";
constexpr int kSelectAreaSlot = 0;  // a name (letter or alias) or a number

void selectCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// --- SET FILTER TO (a form of SET's sub-grammar 0x8A) -----------------------------------
inline constexpr char kSetFilterForm[] = R"("FILTER TO " [ 5:6 ] #73)";
constexpr int kSetFilterSlot = 6;  // the condition; empty: no filter

void setFilterHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

}  // namespace qb
