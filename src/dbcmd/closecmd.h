// closecmd: the CLOSE command -- a window, the tables, or the tables and
// the auxiliary files.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// --- CLOSE (grammar 51) and its names -------------------------------------------
inline constexpr char kCloseGrammar[] =
    R"("CLOSE " { "WINDOW " [ 2:0 ] #1 ! | "DATABASES " #2 ! | "ALL " #3 ! })";
enum CloseOption : std::uint16_t { CloseWindow = 1, CloseDatabases = 2, CloseAll = 3 };
constexpr int kCloseWindowNameSlot = 0;

void closeCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

}  // namespace qb
