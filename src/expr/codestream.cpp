// codestream: memory, file-kind and swap-kind DCODE streams and the
// program-code block cache they page through.
//
// Invariants:
//   - length < limit after every reserve: an instruction never ends on the
//     last byte of a block, so an EOB always fits after it;
//   - the writer never moves the reader's current block (blockBase,
//     blockPtr); positionForPatch does not either;
//   - a paged stream's cache key is its block number; block n of a file
//     stream lies at base + 512 n, of a swap stream in the slot its block
//     table names (-1 = never written, reads as zeros; -2 = written to a
//     swap file that has been closed since, reading it raises 0x402C);
//   - a block table's slots belong to one opening of the swap file (its
//     generation); after a close they are never read, written or freed in
//     a later opening, where the same offsets belong to other streams;
//   - a shared view owns nothing but its object; it reads its origin's
//     buffer, client and length.
#include "expr/codestream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "core/errcodes.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/dcode.h"
#include "expr/swapfile.h"
#include "expr/term.h"
#include "platform/fs.h"

namespace qb {

namespace codedetail {
std::uint32_t changeEpoch = 1;
}

struct SwapBlockTable {
    std::uint16_t count;       // entries, a multiple of 10
    std::int32_t* slots;       // swap-file offset per block, -1 = not written,
                               // -2 = written to a swap file since closed
    std::uint32_t generation;  // the swap-file opening the slots belong to
};

namespace {

constexpr std::uint16_t kMemoryInitial = 32;
constexpr std::uint16_t kMemoryGrowth = 32;
constexpr std::uint16_t kTableGrowth = 10;
constexpr std::uint16_t kCacheMinBlocks = 2;

// The module's mutable state, one record: the program-code cache.
// destroyCodeCache() releases the pool; the size stays until setCacheSize.
struct CodeCacheState {
    LruPool* pool = nullptr;  // made on first use
    // A stream being released after a failed write-back: its blocks are
    // dropped instead of written, so that its client can leave the cache.
    const CodeStream* discarding = nullptr;
    std::uint32_t cacheBytes = 0;  // 0: not set, use SET PROGBUFFERS
};
CodeCacheState g_cache;

std::uint32_t budget() { return g_cache.cacheBytes ? g_cache.cacheBytes : settings().progBuffers; }

const CodeStream* ownerOf(const CodeStream* s) { return s->origin ? s->origin : s; }
std::uint8_t* bufferOf(const CodeStream* s) { return ownerOf(s)->buffer; }
LruClient* clientOf(const CodeStream* s) { return ownerOf(s)->client; }
std::uint16_t blockStart(std::uint32_t offset) {
    return static_cast<std::uint16_t>(offset & ~std::uint32_t(kCodeBlockSize - 1));
}
std::uint32_t blockNumber(std::uint32_t offset) { return offset / kCodeBlockSize; }

// --- file input/output -------------------------------------------------------------

[[noreturn]] void raiseFromErrno() {
    setOsError(osErrorFromErrno(errno));
    raiseOsError();
}

void putHeader(std::uint8_t* header, std::uint16_t length) {
    putLe16(header, kDcodeSignature);
    putLe16(header + 2, length);
}

// --- block callbacks -------------------------------------------------------------------

void readFileBlock(void* owner, std::uint8_t* data, std::uint32_t key) {
    auto* s = static_cast<CodeStream*>(owner);
    readZeroFilledAt(s->handle, static_cast<long long>(s->base) + 512LL * key, data,
                     kCodeBlockSize);
}

void writeFileBlock(void* owner, std::uint8_t* data, std::uint32_t key) {
    auto* s = static_cast<CodeStream*>(owner);
    if (s == g_cache.discarding) return;
    writeExactAt(s->handle, static_cast<long long>(s->base) + 512LL * key, data, kCodeBlockSize);
}

void growTable(SwapBlockTable* table, std::uint32_t block) {
    if (block < table->count) return;
    std::uint32_t wanted = (block / kTableGrowth + 1) * kTableGrowth;
    if (wanted > 0xFFFF) raiseError(kErrNoMemory);
    auto* slots =
        static_cast<std::int32_t*>(memResize(table->slots, wanted * sizeof(std::int32_t)));
    for (std::uint32_t i = table->count; i < wanted; ++i) slots[i] = -1;
    table->slots = slots;
    table->count = static_cast<std::uint16_t>(wanted);
}

// The table's slots are valid only while the swap file they were allocated
// in is still open: after a close (and a new opening) they name nothing.
bool slotsCurrent(const SwapBlockTable* t) {
    return swapFileOpen() && t->generation == swapFileGeneration();
}

constexpr std::int32_t kSlotNone = -1;
constexpr std::int32_t kSlotLost = -2;

void readSwapBlock(void* owner, std::uint8_t* data, std::uint32_t key) {
    auto* s = static_cast<CodeStream*>(owner);
    std::int32_t slot = key < s->blocks->count ? s->blocks->slots[key] : kSlotNone;
    if (slot == kSlotNone) {
        std::memset(data, 0, kCodeBlockSize);
        return;
    }
    // A block written to a swap file since closed is lost: 0x402C rather
    // than whatever another opening holds at that offset.
    if (slot == kSlotLost || !slotsCurrent(s->blocks)) raiseError(kErrSwapNotOpen);
    readSwapSlot(slot, data);
}

// Marks the slots of an earlier opening lost: never written, read or freed.
void markStaleSlots(SwapBlockTable* t) {
    if (slotsCurrent(t)) return;
    for (std::uint16_t i = 0; i < t->count; ++i)
        if (t->slots[i] != kSlotNone) t->slots[i] = kSlotLost;
}

void writeSwapBlock(void* owner, std::uint8_t* data, std::uint32_t key) {
    auto* s = static_cast<CodeStream*>(owner);
    if (s == g_cache.discarding) return;
    growTable(s->blocks, key);
    std::int32_t slot = s->blocks->slots[key];
    if (slot < 0 || !slotsCurrent(s->blocks)) {
        slot = allocSwapSlot();  // may open the file: a new generation
        markStaleSlots(s->blocks);
        s->blocks->generation = swapFileGeneration();
        s->blocks->slots[key] = slot;
    }
    writeSwapSlot(slot, data);
}

// --- creation ---------------------------------------------------------------------------

LruPool* codeCache() {
    if (!g_cache.pool) g_cache.pool = createPool(kCodeBlockSize, budget(), kCacheMinBlocks);
    return g_cache.pool;
}

void openFileStream(CodeStream* s, int fd, bool create) {
    long long here = fsSeek(fd, 0, SEEK_CUR);
    if (here < 0) raiseFromErrno();
    std::uint8_t header[4];
    if (create) {
        putHeader(header, 0);
        writeExactAt(fd, here, header, sizeof header);
        s->dirty = 1;
        s->length = 0;
    } else {
        long long got = fsRead(fd, header, sizeof header);
        if (got < 0) raiseFromErrno();
        if (got != 4 || getLe16(header) != kDcodeSignature) raiseError(kErrDamagedCode);
        s->length = getLe16(header + 2);
    }
    if (here + 4 > 0xFFFFFFFFLL) raiseError(kErrNoMemory);
    s->base = static_cast<std::uint32_t>(here + 4);
    s->client = addClient(codeCache(), s, readFileBlock, writeFileBlock);
}

void openSwapStream(CodeStream* s) {
    auto* table = static_cast<SwapBlockTable*>(memAllocZero(1, sizeof(SwapBlockTable), TagDcInt));
    s->blocks = table;
    table->slots =
        static_cast<std::int32_t*>(memAlloc(kTableGrowth * sizeof(std::int32_t), TagDcInt));
    table->count = kTableGrowth;
    for (std::uint16_t i = 0; i < kTableGrowth; ++i) table->slots[i] = -1;
    s->client = addClient(codeCache(), s, readSwapBlock, writeSwapBlock);
}

// Frees what a stream owns; the file of a file-kind stream is closed.  Used
// by release and by a failed creation.  Runs every step even when one
// raises, then raises the first error again.
void freeStorage(CodeStream* s, bool writeHeader) {
    CatchFrame frame;
    bool failed = false;
    try {
        // A swap-kind stream's blocks die with it: writing them back would
        // only cost swap-file space (and needs a swap file at all).
        if (s->blocks) g_cache.discarding = s;
        if (s->client) removeClient(s->client);
        g_cache.discarding = nullptr;
    } catch (Raised& r) {
        g_cache.discarding = nullptr;
        if (!frame.caught(r)) throw;
        failed = true;
        // The block that could not be written stays in the cache with this
        // stream as owner: drop it, or the cache would call a freed stream.
        g_cache.discarding = s;
        removeClient(s->client);
        g_cache.discarding = nullptr;
    }
    s->client = nullptr;
    if (s->blocks) {
        for (std::uint16_t i = 0; i < s->blocks->count; ++i) {
            if (s->blocks->slots[i] < 0 || !slotsCurrent(s->blocks)) continue;
            if (!failed) {
                try {
                    freeSwapSlot(s->blocks->slots[i]);
                } catch (Raised& r) {
                    if (!frame.caught(r)) throw;
                    failed = true;
                }
            }
        }
        memFree(s->blocks->slots);
        memFree(s->blocks);
        s->blocks = nullptr;
    }
    if (s->buffer) {
        memFree(s->buffer);
        s->buffer = nullptr;
    }
    if (s->handle >= 0) {
        if (writeHeader && s->dirty && !failed) {
            std::uint8_t header[4];
            putHeader(header, s->length);
            try {
                writeExactAt(s->handle, static_cast<long long>(s->base) - 4, header, sizeof header);
            } catch (Raised& r) {
                if (!frame.caught(r)) throw;
                failed = true;
            }
        }
        fsClose(s->handle);
        s->handle = kMemoryStreamHandle;
    }
    if (failed) reraise(frame);
}

// --- paged access -----------------------------------------------------------------------

// Makes the block holding `offset` the reader's current block.
void setCurrentBlock(CodeStream* s, std::uint32_t offset) {
    s->blockBase = blockStart(offset);
    s->blockPtr = getBlock(clientOf(s), blockNumber(offset));
    s->blockEpoch = lruEpoch();
}

// The reader's current block still holds `offset` and is still its data.
bool currentBlockHolds(const CodeStream* s, std::uint32_t offset) {
    return s->blockPtr && s->blockEpoch == lruEpoch() && blockStart(offset) == s->blockBase;
}

}  // namespace

CodeStream* createStream(int handle, bool create) {
    ++codedetail::changeEpoch;
    auto* s = static_cast<CodeStream*>(memAllocZero(1, sizeof(CodeStream), TagDcode));
    s->handle = handle;
    CatchFrame frame;
    try {
        if (handle == kMemoryStreamHandle) {
            s->buffer = static_cast<std::uint8_t*>(memAlloc(kMemoryInitial, TagDcInt));
            s->limit = kMemoryInitial;
        } else {
            s->paged = 1;
            if (handle == kSwapStreamHandle) openSwapStream(s);
            else openFileStream(s, handle, create);
            s->limit = blockStart(s->length) + std::uint32_t(kCodeBlockSize);
        }
        if (s->length == 0) emitOp(s, opByte(OpEnd));
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (s->handle >= 0) s->handle = kMemoryStreamHandle;  // the caller's file stays open
        freeStorage(s, false);                                // nothing dirty yet: cannot fail
        memFree(s);
        reraise(frame);
    }
    return s;
}

void releaseStream(CodeStream* stream) {
    if (!stream) return;
    ++codedetail::changeEpoch;
    if (stream->shared) {
        memFree(stream);
        return;
    }
    ArenaPtr<CodeStream> record(stream);  // freed also when a write-back fails
    freeStorage(stream, true);
}

// --- writing ---------------------------------------------------------------------------

std::uint8_t* reserve(CodeStream* s, std::uint16_t n) {
    std::uint32_t end = std::uint32_t(s->length) + n;
    if (!s->paged) {
        if (end > kMaxStreamLength) raiseError(kErrNoMemory);
        if (end >= s->limit) {
            std::uint32_t grown = s->limit + n + kMemoryGrowth;
            s->buffer = static_cast<std::uint8_t*>(memResize(s->buffer, grown));
            s->limit = grown;
        }
        std::uint8_t* p = s->buffer + s->length;
        s->length = static_cast<std::uint16_t>(end);
        return p;
    }
    if (n >= kCodeBlockSize) raiseError(kErrTooComplex);  // can never fit in one block
    std::uint32_t at = s->length;
    if (end >= s->limit) {
        if (s->limit + n > kMaxStreamLength) raiseError(kErrNoMemory);
        std::uint8_t* block = getBlockForWrite(clientOf(s), blockNumber(at));
        block[at - blockStart(at)] = opByte(OpEob);
        at = s->limit;
        s->length = static_cast<std::uint16_t>(at);
        s->limit += kCodeBlockSize;
        s->dirty = 1;
    }
    std::uint8_t* block = getBlockForWrite(clientOf(s), blockNumber(at));
    s->length = static_cast<std::uint16_t>(at + n);
    s->dirty = 1;
    return block + (at - blockStart(at));
}

void unreserve(CodeStream* s, std::uint16_t n) {
    if (n > s->length) internalCheck(kErrNull, "codestream", __LINE__);
    ++codedetail::changeEpoch;
    s->length = static_cast<std::uint16_t>(s->length - n);
    if (s->paged) s->dirty = 1;
}

void truncateStream(CodeStream* s, std::uint16_t length) {
    if (length > s->length) internalCheck(kErrNull, "codestream", __LINE__);
    ++codedetail::changeEpoch;
    s->length = length;
    if (!s->paged) return;
    // The block holding the new write position becomes the last one.
    s->limit = std::uint32_t(blockStart(length)) + kCodeBlockSize;
    s->dirty = 1;
}

void emitOp(CodeStream* stream, std::uint8_t op) { *reserve(stream, 1) = op; }

void emitOpBytes(CodeStream* stream, std::uint8_t op, const void* bytes, std::uint16_t n) {
    std::uint8_t* p = reserve(stream, static_cast<std::uint16_t>(1 + n));
    p[0] = op;
    if (n) std::memcpy(p + 1, bytes, n);
}

// --- reading ---------------------------------------------------------------------------

std::uint32_t streamLength(const CodeStream* s) { return ownerOf(s)->length; }

CodePos beginRead(CodeStream* s) { return positionAt(s, s->start); }

CodePos nextBlock(CodeStream* s) {
    if (!s->paged) raiseError(kErrEobInMemory);
    setCurrentBlock(s, std::uint32_t(s->blockBase) + kCodeBlockSize);
    return s->blockPtr;
}

std::uint16_t offsetOf(const CodeStream* s, const std::uint8_t* position) {
    if (!s->paged) return static_cast<std::uint16_t>(position - bufferOf(s));
    return static_cast<std::uint16_t>(s->blockBase + (position - s->blockPtr));
}

CodePos positionAtSlow(CodeStream* s, std::uint16_t offset) {
    if (!s->paged) return bufferOf(s) + offset;
    if (!currentBlockHolds(s, offset)) setCurrentBlock(s, offset);
    return s->blockPtr + (offset - s->blockBase);
}

CodePos positionForPatch(CodeStream* s, std::uint16_t offset) {
    ++codedetail::changeEpoch;
    if (!s->paged) return bufferOf(s) + offset;
    std::uint8_t* block = getBlockForWrite(clientOf(s), blockNumber(offset));
    CodeStream* owner = const_cast<CodeStream*>(ownerOf(s));
    owner->dirty = 1;
    return block + (offset - blockStart(offset));
}

void revalidate(CodeStream* s, CodePos& position) {
    if (!s->paged) raiseError(kErrValidateMemory);
    std::ptrdiff_t within = position - s->blockPtr;
    if (currentBlockHolds(s, s->blockBase)) return;
    s->blockPtr = getBlock(clientOf(s), blockNumber(s->blockBase));
    s->blockEpoch = lruEpoch();
    position = s->blockPtr + within;
}

std::uint8_t byteAt(CodeStream* s, std::uint16_t offset) {
    if (!s->paged) return bufferOf(s)[offset];
    return getBlock(clientOf(s), blockNumber(offset))[offset - blockStart(offset)];
}

// --- views and copies ---------------------------------------------------------------------

CodeStream* streamFromCodeTerm(const Term& term) {
    if (term.type != TermType::Code || !term.stream) raiseError(kErrNotCode);
    auto* view = static_cast<CodeStream*>(memAlloc(sizeof(CodeStream), TagDcode));
    *view = *term.stream;
    view->shared = 1;
    view->origin = const_cast<CodeStream*>(ownerOf(term.stream));
    view->start = term.offset;
    return view;
}

void appendCode(CodeStream* dest, CodeStream* source) {
    std::uint32_t at = source->start;
    std::uint32_t end = streamLength(source);
    std::uint8_t bytes[kCodeBlockSize];
    int depth = 0;
    for (;;) {
        if (at >= end) {  // the code ran out before its END
            emitOp(dest, opByte(OpEnd));
            return;
        }
        const std::uint8_t* p =
            source->paged ? getBlock(clientOf(source), blockNumber(at)) + (at - blockStart(at))
                          : bufferOf(source) + at;
        std::uint8_t op = opOf(p[0]);
        if (op == OpEob && source->paged) {
            at = blockStart(at) + std::uint32_t(kCodeBlockSize);
            continue;
        }
        std::uint32_t room = source->paged ? kCodeBlockSize - (at - blockStart(at)) : end - at;
        auto n = static_cast<std::uint16_t>(boundedInstructionLength(p, room));
        if (n == 0) raiseError(kErrDamagedCode);  // an instruction cut off: damaged code
        if (source->paged) {
            // Reserving may fetch blocks and evict the one p points into.
            std::memcpy(bytes, p, n);
            std::memcpy(reserve(dest, n), bytes, n);
        } else {
            // Reserving may move a memory buffer: find the bytes afterwards.
            std::uint8_t* out = reserve(dest, n);
            std::memmove(out, bufferOf(source) + at, n);
        }
        at += n;
        if (op == OpBlock) ++depth;
        if (op == OpEnd && depth-- == 0) return;
    }
}

CodeStream* copyStream(CodeStream* source) {
    StreamRef dest(createStream(kMemoryStreamHandle, false));
    unreserve(dest, 1);  // the END of the new stream
    appendCode(dest, source);
    return dest.take();
}

// --- owner ---------------------------------------------------------------------------------

StreamRef::~StreamRef() {
    CodeStream* stream = take();
    if (!stream) return;
    if (catchFrameDepth() >= kMaxCatchFrames) {
        releaseStream(stream);
        return;
    }
    CatchFrame frame;
    try {
        releaseStream(stream);
    } catch (Raised&) {
        // The frame accepts every code: whatever the release raised ends here.
    }
}

// --- cache ---------------------------------------------------------------------------------

void setCacheSize(std::uint32_t bytes) {
    g_cache.cacheBytes = bytes;
    if (g_cache.pool) resizePool(g_cache.pool, bytes);
}

std::uint32_t cacheSize() { return budget(); }

void destroyCodeCache() {
    if (g_cache.pool) destroyPool(g_cache.pool);
    g_cache.pool = nullptr;
}

}  // namespace qb
