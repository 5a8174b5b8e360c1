// nametable: sorted name table with binary search (see nametable.h).
//
// Invariants: names[0 .. count) are in strictly ascending order under
// compareNames; count <= capacity; capacity is a multiple of 10.
#include "expr/nametable.h"

#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"

namespace qb {

namespace {

// Bytes in front of the data: 6 bytes of padding, then the 16-bit size.
// memAlloc hands out 8-byte aligned blocks, so the data is aligned too.
constexpr std::size_t kHead = 8;

int compareNames(const char* a, const char* b) {
    return std::strncmp(a, b, kNameCompareMax);  // compares unsigned bytes
}

// Copies bytewise because the size behind the data sits at an odd address whenever the data size
// is odd.
std::uint16_t loadHost16(const void* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void storeHost16(void* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// Binary search: the index of `name` when found, else the insertion point.
std::uint16_t search(const NameTable* t, const char* name, bool& found) {
    // The answer stays within lo..hi, and hi itself is not examined. Looking for "D" in A, C, E:
    // mid 1 gives lo = 2, mid 2 gives hi = 2, so 2 is returned as the insertion point. An empty
    // table yields 0.
    std::uint16_t lo = 0, hi = t->count;
    while (lo < hi) {
        std::uint16_t mid = static_cast<std::uint16_t>((lo + hi) / 2);
        int c = compareNames(name, t->names[mid]);
        if (c == 0) {
            found = true;
            return mid;
        }
        if (c < 0) hi = mid;
        else lo = static_cast<std::uint16_t>(mid + 1);
    }
    found = false;
    return lo;
}

void* entryStart(void* data) { return static_cast<std::uint8_t*>(data) - kHead; }

// Must run before an insertion shifts the array. The count is 16-bit, so a table at capacity 65530
// cannot grow: 65540 exceeds 0xFFFF and raises.
void ensureRoom(NameTable* t) {
    if (t->count < t->capacity) return;
    std::uint32_t cap = t->capacity + kNameTableGrowth;
    if (cap > 0xFFFF) raiseError(kErrNoMemory);
    t->names = static_cast<char**>(memResize(t->names, cap * sizeof(char*)));
    t->capacity = static_cast<std::uint16_t>(cap);
}

}  // namespace

NameTable* nameTableCreate() {
    // The owning handle keeps the header until the array has been allocated; release then passes
    // it to the caller.
    auto t = memAllocOwned<NameTable>(sizeof(NameTable), TagSyTab);
    t->count = 0;
    t->capacity = kNameTableGrowth;
    t->names = static_cast<char**>(memAlloc(kNameTableGrowth * sizeof(char*), TagSyInt));
    return t.release();
}

void* nameTableFind(const NameTable* table, const char* name) {
    bool found;
    std::uint16_t i = search(table, name, found);
    return found ? nameTableDataOfName(table->names[i]) : nullptr;
}

void* nameTableInsert(NameTable* table, const char* name, std::uint16_t dataSize, MemTag tag) {
    bool found;
    std::uint16_t at = search(table, name, found);
    if (found) return nullptr;
    ensureRoom(table);

    std::size_t nameLen = std::strlen(name) + 1;
    // With 16 data bytes and the name "AB" this asks for 8 + 16 + 2 + 3 = 29 bytes, and the name
    // starts at offset 26. Both allocations come before the array is shifted, so a failure leaves
    // the existing entries in order.
    auto* block = static_cast<std::uint8_t*>(memAlloc(kHead + dataSize + 2 + nameLen, tag));
    std::uint8_t* data = block + kHead;
    storeHost16(data - 2, dataSize);
    storeHost16(data + dataSize, dataSize);
    char* entryName = reinterpret_cast<char*>(data + dataSize + 2);
    std::memcpy(entryName, name, nameLen);

    std::memmove(table->names + at + 1, table->names + at, (table->count - at) * sizeof(char*));
    table->names[at] = entryName;
    ++table->count;
    return data;
}

bool nameTableRemove(NameTable* table, const char* name) {
    bool found;
    std::uint16_t at = search(table, name, found);
    if (!found) return false;
    // Frees through the slot before the shift overwrites it. `name` may be the entry's own text,
    // as it is not read after this.
    memFree(entryStart(nameTableDataOfName(table->names[at])));
    // Decremented first so that count - at is the number of entries behind the gap: removing index
    // 1 of 5 moves 3.
    --table->count;
    std::memmove(table->names + at, table->names + at + 1, (table->count - at) * sizeof(char*));
    return true;
}

// A null table is ignored. Without `freeEntries` the entry blocks outlive the table, reachable
// only through pointers kept elsewhere.
void nameTableDestroy(NameTable* table, bool freeEntries) {
    if (!table) return;
    if (freeEntries) {
        for (std::uint16_t i = 0; i < table->count; ++i)
            memFree(entryStart(nameTableDataOfName(table->names[i])));
    }
    memFree(table->names);
    memFree(table);
}

const char* nameTableNameAt(const NameTable* table, std::uint16_t index) {
    return index < table->count ? table->names[index] : nullptr;
}

void* nameTableDataAt(const NameTable* table, std::uint16_t index) {
    return index < table->count ? nameTableDataOfName(table->names[index]) : nullptr;
}

const char* nameTableNameOfData(const void* data) {
    auto* d = static_cast<const char*>(data);
    return d + loadHost16(d - 2) + 2;
}

// Needs the stored name itself, not an equal string, because it reads the size just in front of
// it. For size 16 it steps back 18 bytes.
void* nameTableDataOfName(const char* name) {
    std::uint16_t s = loadHost16(name - 2);
    return const_cast<char*>(name) - 2 - s;
}

std::uint16_t nameTableDataSize(const void* data) {
    return loadHost16(static_cast<const char*>(data) - 2);
}

}  // namespace qb
