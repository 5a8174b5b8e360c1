// xfree: the memory arena and the tagged allocator (the block cache is in
// lru.cpp).
//
// Arena invariants:
//   - The region is g_arena.size bytes at g_arena.base; every block is a 4-byte header
//     (16-bit link, 16-bit size of the bytes after it) followed by its bytes,
//     and the blocks tile the region.  Blocks are named by the offset of
//     their header; kNil ends a list.
//   - The free list, headed by g_arena.freeHead, holds every free block in
//     ascending offset order, and no two free blocks touch (freeing merges).
//   - Allocation is best fit, the later block winning ties; a block is split
//     when at least 4 bytes would remain, so a caller gets at most 3 bytes
//     more than asked.
//
// Alignment: g_arena.base is 2 more than a multiple of 8, and the tagged layer only
// asks for block sizes that are 4 more than a multiple of 8 (so do the
// reserve blocks).  Then every header that follows a tagged block or a
// split-off remainder stays at 2 modulo 8, and every pointer memAlloc hands
// out (header + 4 + 2-byte tag) is 8-byte aligned, which the plain structs
// kept in the arena need.  The raw arena calls take any size.
//
// Tagged layer invariants:
//   - A live tagged block starts with its tag (0..24); a freed one with -1.
//   - g_arena.usage[t] counts the live blocks of tag t and sums their arena block
//     sizes, each rounded down to even.
//   - The reserve is zero, one or two untagged blocks of kReserveBlock bytes.
//
// Fault injection (tests): memFailAfter(n) makes the n-th memAlloc from then
// on take the out-of-memory path (reserve released, kErrNoMemory raised)
// without asking the arena; later allocations work again.
//
// Poisoning (built with QB_ASAN, the sanitizer build): free space and every
// block header are poisoned for AddressSanitizer; a live raw block's bytes
// are addressable; a live tagged block's tag and the bytes past the n its
// caller asked for stay poisoned, so an overrun into the slack, the next
// header or the next block is reported.  Headers and tags are read and
// written through accessors the sanitizer does not instrument.  Poisoning
// works on 8-byte granules in which only a prefix can be addressable: a
// tagged block's data starts a granule and its header and tag end one, so
// they are covered exactly; a raw block (the reserve, tests) starts inside
// its header's granule, which stays addressable while it lives.
#include "core/xfree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef QB_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "core/errcodes.h"
#include "core/errors.h"

#ifdef QB_ASAN
#define QB_NO_ASAN __attribute__((no_sanitize("address")))
#else
#define QB_NO_ASAN
#endif

namespace qb {

namespace {

void poison([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) {
#ifdef QB_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
}

void unpoison([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) {
#ifdef QB_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

constexpr std::uint16_t kNil = 0xFFFF;
constexpr std::uint32_t kHeader = 4;
constexpr std::uint32_t kMaxRegion = 65535;
constexpr std::uint32_t kRegionStep = 2048;
constexpr std::uint32_t kBlockMax = 0xFFFF;
constexpr int kReserveBlocks = 2;  // emergency reserve blocks of the tagged layer

// The module's mutable state, one record: the region and its free list
// (reset by arenaCreate / arenaDestroy), the tagged layer's counters, the
// emergency reserve and the fault injection (reset by resetTaggedLayer).
struct ArenaState {
    std::uint8_t* raw = nullptr;        // what the platform handed out
    std::uint8_t* base = nullptr;       // region start, 2 modulo 8
    std::uint32_t size = 0;             // region bytes
    std::uint16_t freeHead = kNil;      // first free block
    MemUsage usage[kMemTagCount] = {};  // live blocks and bytes per tag
    void* reserve[kReserveBlocks] = {};
    int failCountdown = 0;   // > 0: the allocation that brings it to 0 fails
    bool failFired = false;  // the injected failure has happened
};
ArenaState g_arena;

// Host-order 16-bit words of headers and tags, which may lie in poisoned
// memory: byte copies (no memcpy call) the sanitizer does not check.
QB_NO_ASAN std::uint16_t loadHost16(const std::uint8_t* p) {
    std::uint16_t v;
    auto* d = reinterpret_cast<std::uint8_t*>(&v);
    d[0] = p[0];
    d[1] = p[1];
    return v;
}

QB_NO_ASAN void storeHost16(std::uint8_t* p, std::uint16_t v) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(&v);
    p[0] = s[0];
    p[1] = s[1];
}

std::uint16_t linkOf(std::uint32_t o) { return loadHost16(g_arena.base + o); }
std::uint16_t sizeOf(std::uint32_t o) { return loadHost16(g_arena.base + o + 2); }
void setLink(std::uint32_t o, std::uint32_t link) {
    storeHost16(g_arena.base + o, static_cast<std::uint16_t>(link));
}
void setSize(std::uint32_t o, std::uint32_t size) {
    storeHost16(g_arena.base + o + 2, static_cast<std::uint16_t>(size));
}

std::uint8_t* dataOf(std::uint32_t o) { return g_arena.base + o + kHeader; }
std::uint32_t headerOf(const void* block) {
    return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(block) - g_arena.base -
                                      kHeader);
}

// Points the list entry before `o` (or the head) at `to`.
void relink(std::uint32_t prev, std::uint32_t to) {
    if (prev == kNil) g_arena.freeHead = static_cast<std::uint16_t>(to);
    else setLink(prev, to);
}

// The free blocks around offset `o`: the last one below it and the first one
// above it (kNil when there is none).
struct Neighbours {
    std::uint32_t prev = kNil;
    std::uint32_t next = kNil;
};

Neighbours neighboursOf(std::uint32_t o) {
    Neighbours nb;
    std::uint32_t cur = g_arena.freeHead;
    while (cur != kNil && cur < o) {
        nb.prev = cur;
        cur = linkOf(cur);
    }
    nb.next = cur;
    return nb;
}

void resetTaggedLayer();

// Best fit as described above; leaves the poisoning to the caller.
void* allocBlock(std::uint32_t n) {
    std::uint32_t best = kNil, bestPrev = kNil, bestRest = 0xFFFFFFFFu;
    std::uint32_t prev = kNil;
    for (std::uint32_t o = g_arena.freeHead; o != kNil; prev = o, o = linkOf(o)) {
        std::uint32_t s = sizeOf(o);
        if (s >= n && s - n <= bestRest) {
            best = o;
            bestPrev = prev;
            bestRest = s - n;
        }
    }
    if (best == kNil) return nullptr;
    if (bestRest >= kHeader) {
        std::uint32_t rest = best + kHeader + n;
        setLink(rest, linkOf(best));
        setSize(rest, bestRest - kHeader);
        relink(bestPrev, rest);
        setSize(best, n);
    } else {
        relink(bestPrev, linkOf(best));
    }
    return dataOf(best);
}

}  // namespace

// --- arena -------------------------------------------------------------------

std::uint32_t arenaCreate(std::uint32_t size) {
    arenaDestroy();
    if (size > kMaxRegion) size = kMaxRegion;
    while (size >= kHeader) {
        g_arena.raw = static_cast<std::uint8_t*>(std::malloc(size + 8));
        if (g_arena.raw) break;
        size = size > kRegionStep ? size - kRegionStep : 0;
    }
    if (!g_arena.raw) return 0;
    auto addr = reinterpret_cast<std::uintptr_t>(g_arena.raw);
    g_arena.base = g_arena.raw + ((8 - addr % 8) % 8) + 2;
    g_arena.size = size;
    g_arena.freeHead = 0;
    poison(g_arena.base, size);
    setLink(0, kNil);
    setSize(0, size - kHeader);
    return size;
}

void arenaDestroy() {
    if (g_arena.raw) unpoison(g_arena.raw, g_arena.size + 8);
    std::free(g_arena.raw);
    g_arena.raw = g_arena.base = nullptr;
    g_arena.size = 0;
    g_arena.freeHead = kNil;
    resetTaggedLayer();
}

void* arenaAlloc(std::uint16_t n) {
    void* block = allocBlock(n);
    if (block) unpoison(block, arenaBlockSize(block));
    return block;
}

void arenaFree(void* block) {
    if (!block) return;
    std::uint32_t o = headerOf(block);
    Neighbours nb = neighboursOf(o);
    if (nb.next == o) return;  // already free
    poison(g_arena.base + o, kHeader + sizeOf(o));
    if (nb.next != kNil && o + kHeader + sizeOf(o) == nb.next) {
        setSize(o, sizeOf(o) + kHeader + sizeOf(nb.next));
        setLink(o, linkOf(nb.next));
    } else {
        setLink(o, nb.next);
    }
    if (nb.prev != kNil && nb.prev + kHeader + sizeOf(nb.prev) == o) {
        setSize(nb.prev, sizeOf(nb.prev) + kHeader + sizeOf(o));
        setLink(nb.prev, linkOf(o));
    } else {
        relink(nb.prev, o);
    }
}

namespace {

// In-place resize; false when it needs a move.
bool resizeInPlace(std::uint32_t o, std::uint32_t n) {
    std::uint32_t a = sizeOf(o);
    Neighbours nb = neighboursOf(o);
    if (nb.next != kNil && nb.next == o + kHeader + a) {
        std::uint32_t f = sizeOf(nb.next);
        std::uint32_t after = linkOf(nb.next);
        if (n > a + kHeader + f) return false;
        if (n > a + f) {  // too little left for a header: take it whole
            relink(nb.prev, after);
            setSize(o, a + kHeader + f);
            return true;
        }
        std::uint32_t rest = o + kHeader + n;  // the free header moves
        setLink(rest, after);
        setSize(rest, a + f - n);
        relink(nb.prev, rest);
        setSize(o, n);
        return true;
    }
    if (n > a) return false;
    if (a - n > kHeader) {
        std::uint32_t rest = o + kHeader + n;
        setLink(rest, nb.next);
        setSize(rest, a - n - kHeader);
        relink(nb.prev, rest);
        setSize(o, n);
    }
    return true;
}

}  // namespace

void* arenaResize(void* block, std::uint16_t n) {
    if (!block) return arenaAlloc(n);
    std::uint32_t o = headerOf(block);
    std::uint16_t old = sizeOf(o);
    if (resizeInPlace(o, n)) {
        std::uint16_t now = sizeOf(o);
        if (now < old) poison(dataOf(o) + now, old - now);  // now free space
        unpoison(block, now);
        return block;
    }
    void* moved = arenaAlloc(n);
    if (!moved) return nullptr;
    unpoison(block, old);  // the tagged layer keeps parts of it poisoned
    std::memcpy(moved, block, old < n ? old : n);
    arenaFree(block);
    return moved;
}

std::uint32_t arenaFreeBytes() {
    std::uint32_t total = 0;
    for (std::uint32_t o = g_arena.freeHead; o != kNil; o = linkOf(o)) total += sizeOf(o);
    return total;
}

std::uint32_t arenaFitCount(std::uint16_t n) {
    std::uint32_t count = 0;
    for (std::uint32_t o = g_arena.freeHead; o != kNil; o = linkOf(o)) {
        count += (sizeOf(o) + kHeader) / (n + kHeader);
    }
    return count;
}

std::uint16_t arenaBlockSize(const void* block) { return sizeOf(headerOf(block)); }

bool arenaContains(const void* p) {
    auto* b = static_cast<const std::uint8_t*>(p);
    return g_arena.base && b >= g_arena.base && b < g_arena.base + g_arena.size;
}

// --- tagged layer ------------------------------------------------------------

namespace {

constexpr std::uint16_t kFreedTag = 0xFFFF;
constexpr std::uint32_t kTagBytes = 2;
// 2048 rounded up to 4 modulo 8 to keep the alignment rule above.
constexpr std::uint16_t kReserveBlock = 2052;
// Source line named by the double-free check.
constexpr int kDoubleFreeLine = 52;

constexpr const char* kTagNames[kMemTagCount] = {
    "Misc",  "Temp",   "DBH dat", "DBH tmp", "WN tmp", "WN back", "WN data", "WN aux",  "PAR tmp",
    "DCODE", "DC int", "MV vars", "MV data", "SY tab", "SY int",  "DB tbuf", "Keybind", "Arrays",
    "Prog",  "PG tmp", "AtGet",   "LRUbuf",  "Dbenv",  "Scope",   "Syn",
};

void resetTaggedLayer() {
    for (MemUsage& u : g_arena.usage) u = MemUsage{0, 0};
    for (void*& r : g_arena.reserve) r = nullptr;
    g_arena.failCountdown = 0;
    g_arena.failFired = false;
}

// Makes exactly the caller's n bytes of a live tagged block addressable
// (data after the tag); header, tag and slack poisoned.
void exposeTagged(std::uint8_t* block, std::size_t n) {
    poison(block - kHeader, kHeader + arenaBlockSize(block));
    unpoison(block + kTagBytes, n);
}

// True when the injected failure is due now.
bool injectedFailure() {
    if (g_arena.failCountdown <= 0 || --g_arena.failCountdown > 0) return false;
    g_arena.failFired = true;
    return true;
}

// The arena block size for a request of n caller bytes: n + 2 for the tag,
// rounded up to 4 modulo 8.  Sizes the arena cannot hold raise 0x1008.
std::uint16_t blockRequest(std::size_t n) {
    if (n > kBlockMax) raiseError(kErrNoMemory);
    std::uint32_t r = ((static_cast<std::uint32_t>(n) + kTagBytes + 3) & ~7u) + 4;
    if (r > kBlockMax) raiseError(kErrNoMemory);
    return static_cast<std::uint16_t>(r);
}

std::int32_t evenSize(const void* block) { return arenaBlockSize(block) & ~1; }

void releaseReserve() {
    for (void*& r : g_arena.reserve) {
        arenaFree(r);
        r = nullptr;
    }
}

void acquireReserve() {
    if (g_arena.reserve[0] && g_arena.reserve[1]) return;
    if (arenaFitCount(kReserveBlock) <= kReserveBlocks) return;
    for (void*& r : g_arena.reserve) {
        if (!r) r = allocBlock(kReserveBlock);  // stays poisoned: nobody uses it
    }
}

// The arena block of a live tagged pointer; anything else (freed twice, not
// from the arena, a damaged tag) is an internal error.
std::uint8_t* liveBlock(void* p, unsigned& tag) {
    auto* block = static_cast<std::uint8_t*>(p) - kTagBytes;
    if (!arenaContains(block - kHeader)) internalCheck(kErrNull, "xfree", kDoubleFreeLine);
    tag = loadHost16(block);
    if (tag >= kMemTagCount) internalCheck(kErrNull, "xfree", kDoubleFreeLine);
    return block;
}

}  // namespace

const char* memTagName(unsigned tag) { return tag < kMemTagCount ? kTagNames[tag] : ""; }

void* memAlloc(std::size_t n, MemTag tag) {
    if (tag >= kMemTagCount) raiseError(kErrBadInternalArgument);
    std::uint16_t request = blockRequest(n);
    auto* block = injectedFailure() ? nullptr : static_cast<std::uint8_t*>(allocBlock(request));
    if (!block) {
        releaseReserve();
        raiseError(kErrNoMemory);
    }
    exposeTagged(block, n);
    storeHost16(block, tag);
    g_arena.usage[tag].count++;
    g_arena.usage[tag].storage += evenSize(block);
    acquireReserve();
    return block + kTagBytes;
}

void* memAllocZero(std::size_t count, std::size_t size, MemTag tag) {
    if (size != 0 && count > kBlockMax / size) raiseError(kErrNoMemory);
    std::size_t n = count * size;
    void* p = memAlloc(n, tag);
    std::memset(p, 0, n);
    return p;
}

char* memDup(const char* text, MemTag tag) {
    std::size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(memAlloc(n, tag));
    std::memcpy(copy, text, n);
    return copy;
}

void* memResize(void* p, std::size_t n) {
    unsigned tag;
    std::uint8_t* block = liveBlock(p, tag);
    std::uint16_t request = blockRequest(n);
    std::int32_t before = evenSize(block);
    auto* moved = static_cast<std::uint8_t*>(arenaResize(block, request));
    if (!moved) raiseError(kErrReallocation);
    exposeTagged(moved, n);
    g_arena.usage[tag].storage += evenSize(moved) - before;
    return moved + kTagBytes;
}

void memFree(void* p) {
    if (!p) return;
    unsigned tag;
    std::uint8_t* block = liveBlock(p, tag);
    storeHost16(block, kFreedTag);
    g_arena.usage[tag].count--;
    g_arena.usage[tag].storage -= evenSize(block);
    arenaFree(block);
}

void memFailAfter(int n) {
    g_arena.failCountdown = n > 0 ? n : 0;
    g_arena.failFired = false;
}

void memFailReset() { memFailAfter(0); }

bool memFailFired() { return g_arena.failFired; }

MemUsage memUsage(unsigned tag) {
    if (tag >= kMemTagCount) raiseError(kErrBadInternalArgument);
    return g_arena.usage[tag];
}

// `newLine` is called before each line of entries (every even tag); the
// caller pages there and writes the "\n" itself.  Everything else goes
// through `print`.
void memoryUsageListing(void (*print)(const char* text), void (*newLine)()) {
    char line[64];
    const char* head = "Type    Count   Storage";
    std::snprintf(line, sizeof line, "\n%s    %s", head, head);
    print(line);
    for (unsigned tag = 0; tag < kMemTagCount; ++tag) {
        if (tag % 2 == 0) newLine();
        else print("    ");
        std::snprintf(line, sizeof line, "%-7s%6u%10ld", kTagNames[tag],
                      static_cast<unsigned>(g_arena.usage[tag].count),
                      static_cast<long>(g_arena.usage[tag].storage));
        print(line);
    }
}

}  // namespace qb
