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
#pragma once
#include <cstddef>
#include <cstdint>

namespace qb {

enum MemTag : std::uint16_t {
    TagMisc = 0, TagTemp, TagDbhDat, TagDbhTmp, TagWnTmp, TagWnBack, TagWnData,
    TagWnAux, TagParTmp, TagDcode, TagDcInt, TagMvVars, TagMvData, TagSyTab,
    TagSyInt, TagDbTbuf, TagKeybind, TagArrays, TagProg, TagPgTmp, TagAtGet,
    TagLruBuf, TagDbenv, TagScope, TagSyn,
    kMemTagCount
};
const char* memTagName(unsigned tag);

// --- arena -----------------------------------------------------------------
// Creates (or re-creates) the arena; returns the size obtained (0 = none).
std::uint32_t arenaCreate(std::uint32_t size);
void arenaDestroy();
void* arenaAlloc(std::uint16_t n);
void arenaFree(void* block);
void* arenaResize(void* block, std::uint16_t n);
std::uint32_t arenaFreeBytes();
std::uint32_t arenaFitCount(std::uint16_t n);
std::uint16_t arenaBlockSize(const void* block);   // the header's size field
std::uint32_t arenaSize();
bool arenaContains(const void* p);

// --- tagged layer ------------------------------------------------------------
void* memAlloc(std::size_t n, MemTag tag);                 // raises 0x1008
void* memAllocZero(std::size_t count, std::size_t size, MemTag tag);
char* memDup(const char* text, MemTag tag);
void* memResize(void* p, std::size_t n);                   // raises 0x1009
void memFree(void* p);
struct MemUsage { std::uint16_t count; std::int32_t storage; };
MemUsage memUsage(unsigned tag);                           // 0x100A outside 0..24
// The SHOW MEMORY USAGE listing: `print` writes a text, `newLine` is called
// before each line (the caller consults its pager there, then writes "\n").
void memoryUsageListing(void (*print)(const char* text), void (*newLine)());

// --- LRU block cache ----------------------------------------------------------
struct LruPool;
struct LruClient;
using LruCallback = void (*)(void* owner, std::uint8_t* data, std::uint32_t key);

LruPool* createPool(std::uint16_t blockSize, std::uint32_t budget, std::uint16_t minBlocks);
LruClient* addClient(LruPool* pool, void* owner, LruCallback read, LruCallback write);
std::uint8_t* getBlock(LruClient* client, std::uint32_t key);
std::uint8_t* getBlockForWrite(LruClient* client, std::uint32_t key);
void detachClient(LruClient* client);
void removeClient(LruClient* client);
void destroyPool(LruPool* pool);
void resizePool(LruPool* pool, std::uint32_t budget);
bool takeEvicted(LruClient* client);
// Introspection for tests and listings.
std::uint16_t poolBlockCount(const LruPool* pool);
std::uint16_t poolMaxBlocks(const LruPool* pool);

}  // namespace qb
