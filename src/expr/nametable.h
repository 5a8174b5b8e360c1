// nametable: a sorted, binary-searched table of named entries.
//
// Used for memory-variable levels, system variables, window titles and
// command synonyms.  The table is an array of references to entry names kept
// in ascending unsigned byte order (the terminating NUL included, so a name
// sorts before its extensions; names compare over at most 2048 bytes), a
// count and a capacity.  The array starts with room for 10 and grows by 10.
// The header is allocated with "SY tab", the array with "SY int".
//
// Each entry is one arena allocation, tagged by the table's user:
//
//     [6 bytes pad][u16 s][s bytes of data][u16 s][name NUL]
//
// The data is found s + 2 bytes before the name and the name s + 2 bytes
// after the data, so either reference leads to the other.  The pad in front
// keeps the data 8-byte aligned (arena blocks are), fit for any record (a
// Term, a pointer) stored in it.
#pragma once
#include <cstdint>

#include "core/xfree.h"

namespace qb {

struct NameTable {
    char** names;  // sorted references to entry names
    std::uint16_t count;
    std::uint16_t capacity;
};

constexpr std::uint16_t kNameTableGrowth = 10;
constexpr std::size_t kNameCompareMax = 2048;

NameTable* nameTableCreate();
// The data of `name`, or nullptr.
void* nameTableFind(const NameTable* table, const char* name);
// Inserts a new entry with `dataSize` bytes of data (left for the caller to
// fill) allocated with `tag`; returns nullptr, changing nothing, when the
// name is already present.  Out of memory raises and leaves the table as it
// was.
void* nameTableInsert(NameTable* table, const char* name, std::uint16_t dataSize, MemTag tag);
// Frees the entry and closes the gap; false when the name is absent.
bool nameTableRemove(NameTable* table, const char* name);
// Frees every entry if `freeEntries`, then the array and the header.
void nameTableDestroy(NameTable* table, bool freeEntries);

// Walking in name order: index 0 .. count - 1.
inline std::uint16_t nameTableCount(const NameTable* table) { return table->count; }
const char* nameTableNameAt(const NameTable* table, std::uint16_t index);
void* nameTableDataAt(const NameTable* table, std::uint16_t index);

// Moving between an entry's data and its name.
const char* nameTableNameOfData(const void* data);
void* nameTableDataOfName(const char* name);
std::uint16_t nameTableDataSize(const void* data);

}  // namespace qb
