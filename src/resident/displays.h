// displays: the memory, status and key listings of DISPLAY and LIST.
//
// Each listing writes to the current window through the output primitives
// (the caller has made the output window current, as the DISPLAY command
// does); `paged` (DISPLAY) pauses through the output pager.  The modules
// that own the state keep only a query or iteration API: memory variables
// (expr/mvars listMemory with a ListingOutput), SET flags (the rows of
// core/settings), key definitions
// (core/keyboard), hot keys (resident/kernel, resident/keyboard) and the
// current table's fields (db/dbhut).
#pragma once

namespace qb {

// DISPLAY / LIST MEMORY.
void listMemory(bool paged);
// DISPLAY / LIST STATUS: the SET flags four to a line, DECIMALS and PATH.
void listStatus(bool paged);
// DISPLAY / LIST HOTKEYS and KEYS.
void listHotKeys(bool paged);
// DISPLAY / LIST STRUCTURE: one line per field of the current area's table
// (name, type letter, length, and decimals for N).  Raises 0x6009 without
// a table before the output window is brought up; otherwise brings it up
// itself.
void listStructure(bool paged);
void listKeys(bool paged);

}  // namespace qb
