// xfree: the memory arena, the tagged allocator and the LRU block cache.
//
// The arena is one region of at most 65535 bytes carved into blocks, each
// preceded by a 4-byte header (16-bit free-list link, 16-bit size of the bytes
// after the header).  Free blocks form one list in ascending address order.
// Allocation is best fit, the later block winning ties.  The tagged layer puts
// a 16-bit MemTag before every block it hands out and keeps per-tag counters
// and a two-block emergency reserve.  All interpreter state whose size depends
// on user input lives here, so MEMORY() and "No more memory" mean what they
// say.
//
// Owners: ArenaPtr<T> holds one tagged block and frees it in its destructor,
// so a function that allocates needs no catch frame just to release the
// block when an error passes through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

namespace qb {

enum MemTag : std::uint16_t {
    TagMisc = 0,
    TagTemp,
    TagDbhDat,
    TagDbhTmp,
    TagWnTmp,
    TagWnBack,
    TagWnData,
    TagWnAux,
    TagParTmp,
    TagDcode,
    TagDcInt,
    TagMvVars,
    TagMvData,
    TagSyTab,
    TagSyInt,
    TagDbTbuf,
    TagKeybind,
    TagArrays,
    TagProg,
    TagPgTmp,
    TagAtGet,
    TagLruBuf,
    TagDbenv,
    TagScope,
    TagSyn,
    kMemTagCount
};
const char* memTagName(unsigned tag);

// --- arena -----------------------------------------------------------------
// The raw calls serve the tagged layer (and tests).  The tagged layer only
// asks for block sizes of 4 modulo 8, which keeps every pointer it returns
// 8-byte aligned; raw allocations of other sizes would break that, so the
// rest of the interpreter uses memAlloc.
// Creates (or re-creates, dropping everything) the arena; returns the size
// obtained (0 = none).  Re-creating also resets the tag counters and the
// reserve.
std::uint32_t arenaCreate(std::uint32_t size);
void arenaDestroy();
void* arenaAlloc(std::uint16_t n);
void arenaFree(void* block);
void* arenaResize(void* block, std::uint16_t n);
std::uint32_t arenaFreeBytes();
std::uint32_t arenaFitCount(std::uint16_t n);
std::uint16_t arenaBlockSize(const void* block);  // the header's size field
bool arenaContains(const void* p);

// --- tagged layer ------------------------------------------------------------
// Pointers are 8-byte aligned.  A tagged block of n bytes is an arena block of
// n + 2 bytes rounded up to 4 modulo 8 (storage counts that size).  The
// emergency reserve is two untagged blocks of 2052 bytes (2048 rounded the
// same way).  Sizes the 16-bit arena cannot hold raise 0x1008.
void* memAlloc(std::size_t n, MemTag tag);  // raises 0x1008
void* memAllocZero(std::size_t count, std::size_t size, MemTag tag);
char* memDup(const char* text, MemTag tag);
// Keeps the tag; may move.  0x1009 when no block can be had (p stays valid);
// p must be a live tagged block (as for memFree).
void* memResize(void* p, std::size_t n);
// nullptr is ignored; a pointer that is not a live tagged block (freed twice,
// not from the arena) raises 0x1000 "Source file xfree, Line 52".
void memFree(void* p);
struct MemUsage {
    std::uint16_t count;
    std::int32_t storage;
};
MemUsage memUsage(unsigned tag);  // 0x100A outside 0..24

// Fault injection for tests: the n-th memAlloc (memAllocZero, memDup) from
// now on fails exactly as when the arena is full -- the reserve is released
// and kErrNoMemory raised -- and the allocations after it work again.
// n <= 0 (and memFailReset) turns it off.  memFailFired tells whether the
// failure has happened since the last memFailAfter; a run that ends without
// it did not need n allocations.  arenaCreate turns it off too.
void memFailAfter(int n);
void memFailReset();
bool memFailFired();

// The SHOW MEMORY USAGE listing: `print` writes a text, `newLine` is called
// before each line of entries (13 times: before tags 0, 2, ..., 24); the
// caller consults its pager there, then writes "\n" itself.  The header goes
// through `print` and carries its own leading "\n".
void memoryUsageListing(void (*print)(const char* text), void (*newLine)());

// --- owners ---------------------------------------------------------------------
// ArenaPtr<T>: the sole owner of one tagged block (or of none).  The
// destructor memFrees it, so the block is released on every way out of the
// owner's scope, an error passing through included; release() hands the
// block on (to a structure that now owns it) and the owner forgets it.
// Move-only.  The held pointer must be a live tagged block: the destructor
// cannot report a damaged one.
//
//     ArenaPtr<char> copy(memDup(text, TagTemp));
//     work(copy.get());            // may raise: copy is freed
//     entry->text = copy.release();
template <class T>
class ArenaPtr {
public:
    ArenaPtr() = default;
    explicit ArenaPtr(T* p) : p_(p) {}
    ArenaPtr(ArenaPtr&& other) noexcept : p_(other.release()) {}
    ArenaPtr& operator=(ArenaPtr&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ArenaPtr(const ArenaPtr&) = delete;
    ArenaPtr& operator=(const ArenaPtr&) = delete;
    ~ArenaPtr() { memFree(p_); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    decltype(auto) operator[](std::size_t i) const { return p_[i]; }
    explicit operator bool() const { return p_ != nullptr; }
    // Gives up ownership without freeing.
    T* release() { return std::exchange(p_, nullptr); }
    // Frees the block held (if any) and takes `p`.
    void reset(T* p = nullptr) { memFree(std::exchange(p_, p)); }

private:
    T* p_ = nullptr;
};

// memAlloc(n, tag) already owned, as a T*.
template <class T>
ArenaPtr<T> memAllocOwned(std::size_t n, MemTag tag) {
    return ArenaPtr<T>(static_cast<T*>(memAlloc(n, tag)));
}

// --- LRU block cache ----------------------------------------------------------
// A callback that raises passes its error through the cache and leaves the
// cache sound: a block whose write-back failed stays dirty and cached, a
// block whose read failed is owned by no one.  detachClient, removeClient,
// destroyPool and resizePool stop at a failing write-back with everything
// still valid, so they may be called again.  Null callbacks are skipped.
struct LruPool;
struct LruClient;
using LruCallback = void (*)(void* owner, std::uint8_t* data, std::uint32_t key);

LruPool* createPool(std::uint16_t blockSize, std::uint32_t budget, std::uint16_t minBlocks);
LruClient* addClient(LruPool* pool, void* owner, LruCallback read, LruCallback write);
std::uint8_t* getBlock(LruClient* client, std::uint32_t key);
std::uint8_t* getBlockForWrite(LruClient* client, std::uint32_t key);
// The short form of a getBlock miss in a pool of one block: when that block
// is clean and the client's own, and `key` is not it, the block is given to
// `key` as getBlock would give it, except that nothing is read: the caller
// fills the data it returns.  nullptr (and nothing changed) otherwise.
std::uint8_t* takeOwnBlock(LruClient* client, std::uint32_t key);
void detachClient(LruClient* client);
void removeClient(LruClient* client);
void destroyPool(LruPool* pool);
void resizePool(LruPool* pool, std::uint32_t budget);
bool takeEvicted(LruClient* client);
// Changes whenever any block of any pool but a private one may have been
// given to another owner or freed: a data pointer from getBlock stays valid
// while it holds.
namespace lrudetail {
extern std::uint32_t epoch;  // lru.cpp: the counter lruEpoch() reads
}
inline std::uint32_t lruEpoch() { return lrudetail::epoch; }
// A pool whose changes leave lruEpoch alone (only its poolEpoch counts
// them): for blocks that change owner all the time, such as a table's one
// record block during a walk, so holders of pointers into other pools keep
// them.
LruPool* createPrivatePool(std::uint16_t blockSize, std::uint32_t budget, std::uint16_t minBlocks);
// The same rule for one pool: changes whenever one of its blocks may have
// been given to another owner or freed.
std::uint32_t poolEpoch(const LruPool* pool);
// Introspection for tests and listings.
std::uint16_t poolBlockCount(const LruPool* pool);
std::uint16_t poolMaxBlocks(const LruPool* pool);

}  // namespace qb
