// swapfile: the one swap file shared by all swap-kind code streams.
//
// The file is a heap of 512-byte slots.  It is opened (created or truncated)
// on the first slot allocation under the name settings().swapFile -- when
// no name was ever set, a new private file (mode 0600, a name unique to the
// process) in $TMPDIR or else /tmp; an empty name means no swap file
// (0x402D).  The name
// it was opened with is kept, so a later SET SWAPFILE TO does not touch the
// open file, and closeSwapFile deletes the file under that kept name.  Freed
// slots form a list threaded through their first 4 bytes (32-bit offset of
// the next free slot, -1 ends it) and are reused last-freed-first before the
// file grows.
#pragma once
#include <cstdint>

namespace qb {

constexpr std::uint16_t kSwapSlotSize = 512;

// Offset of a free slot (opening the file on first use: 0x402D with an
// empty name set, the file error for that name when opening fails).
std::int32_t allocSwapSlot();
// Puts the slot at the head of the free list (0x402C when not open).
void freeSwapSlot(std::int32_t offset);
// Reads / writes one 512-byte slot (0x402C when not open).
void readSwapSlot(std::int32_t offset, std::uint8_t* data);
void writeSwapSlot(std::int32_t offset, const std::uint8_t* data);
// Closes and deletes the file; head -1, end 0.  Nothing when not open.
void closeSwapFile();
// Closes and reopens the open file read-write without truncating it.
void reopenSwapFile();

bool swapFileOpen();
// Counts the openings of the swap file: a slot offset is only meaningful in
// the opening it was allocated in (a closed file's slots are gone).
std::uint32_t swapFileGeneration();
const char* swapFileOpenedName();  // nullptr when not open
std::int32_t swapFileEnd();

}  // namespace qb
