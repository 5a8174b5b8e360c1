// listcmds: LIST, DISPLAY and SHOW -- the listings of memory, status, hot
// keys and key definitions, and (with tables) of records and structures --
// with their grammars and the names of the grammars' options and flags.
//
// LIST runs without pausing, DISPLAY pages; both bring the output window up
// first.  Records (dbcmd/listrecs) and structures (resident/displays) need
// a table (0x6009); STRUCTURE checks for it before the window comes up.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// Sub-grammar 0x83: the targets of LIST and DISPLAY.
inline constexpr char kListTargetGrammar[] =
    R"({ "MEMORY " #0 ! | "STATUS " #1 ! | "STRUCTURE " #2 ! | "HOTKEYS " #4 ! | "KEYS " #5 !)"
    R"( | [ { "OFF " +12 | <89> | 7:6P } ] #3 ! })";
enum ListOption : std::uint16_t {
    ListMemory = 0,
    ListStatus = 1,
    ListStructure = 2,
    ListRecords = 3,
    ListHotKeys = 4,
    ListKeys = 5,
};
constexpr std::uint16_t kListOff = flagBit(12);  // records without record numbers
constexpr int kListFieldsSlot = 6;

inline constexpr char kListGrammar[] = R"("LIST " +8 <83>)";
inline constexpr char kDisplayGrammar[] = R"("DISPLAY " <83>)";

inline constexpr char kShowGrammar[] =
    R"("SHOW " { "MEMORY USAGE " #1 ! | "MEMORY STATUS " #2 ! | "INTSTATE " #3 ! })";
enum ShowOption : std::uint16_t { ShowMemoryUsage = 1, ShowMemoryStatus = 2, ShowIntState = 3 };

void listCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void displayCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
// SHOW MEMORY USAGE prints the arena's usage listing; MEMORY STATUS and
// INTSTATE print nothing.
void showCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

}  // namespace qb
