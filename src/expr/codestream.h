// codestream: the holder of one sequence of DCODE, in memory, in a binary
// program file or in the swap file.
//
// Positions inside a stream are 16-bit offsets from its start; a "position"
// (CodePos) is a pointer into the buffer (memory kind) or into the cache
// buffer of the block currently addressed (paged kinds).  Paged streams are
// read and written in 512-byte blocks through the program-code LRU cache,
// which may evict a block whenever another block is fetched: after anything
// that may have fetched blocks, a reader calls revalidate().  A reader's
// current block is used without a cache look-up while the cache's epoch
// (lruEpoch) is the one it was fetched under.  reserve() never
// lets an instruction cross a block boundary: when the bytes do not fit
// before the last byte of the current block, an EOB byte is written and the
// bytes go to the start of the next block.
//
// File-kind streams begin at the file position where they were created with
// the header 0xDCDE, length (16-bit little-endian each); block n is the 512
// bytes at base + 512 n.  A stream object is allocated with "DCODE", its
// buffers and tables with "DC int".
#pragma once
#include <cstdint>
#include <utility>

#include "core/xfree.h"

namespace qb {

struct LruClient;
struct Term;
struct SwapBlockTable;

using CodePos = std::uint8_t*;

constexpr std::uint16_t kCodeBlockSize = 512;
constexpr std::uint16_t kDcodeSignature = 0xDCDE;
constexpr int kMemoryStreamHandle = -1;  // createStream: a memory stream
constexpr int kSwapStreamHandle = -2;    // createStream: a swap-kind stream
constexpr std::uint32_t kMaxStreamLength = 0xFFFF;

struct CodeStream {
    std::uint8_t paged;        // 0 memory, 1 file or swap kind
    std::uint8_t shared;       // a view on another stream's storage
    std::uint8_t* buffer;      // memory: the code bytes
    LruClient* client;         // paged: the stream's client in the cache
    int handle;                // -1 memory, -2 swap, else the open file
    std::uint32_t base;        // file kind: file offset of the first code byte
    SwapBlockTable* blocks;    // swap kind: block table
    std::uint16_t blockBase;   // paged: offset of the block addressed
    std::uint8_t dirty;        // file kind: header to rewrite on release
    std::uint16_t start;       // where execution begins
    std::uint16_t length;      // write position = number of code bytes
    std::uint32_t limit;       // memory: capacity; paged: end of last block
    std::uint8_t* blockPtr;    // paged: cache buffer of the block at blockBase
    CodeStream* origin;        // shared view: the stream it was made from
    std::uint32_t blockEpoch;  // paged: lruEpoch() when blockPtr was fetched
};

// handle -1: memory stream; -2: swap kind; otherwise an open file positioned
// where the stream begins (create: writes the header; else reads it, 0x4021
// on a wrong signature).  A stream of length 0 gets an END at once.
CodeStream* createStream(int handle, bool create);
void releaseStream(CodeStream* stream);

// Space for n bytes at the write position; length advances by n.
std::uint8_t* reserve(CodeStream* stream, std::uint16_t n);
void emitOp(CodeStream* stream, std::uint8_t op);
void emitOpBytes(CodeStream* stream, std::uint8_t op, const void* bytes, std::uint16_t n);
// Drops the last n bytes written (used to remove a trailing END).  The bytes
// must lie in the current last block.
void unreserve(CodeStream* stream, std::uint16_t n);

// Cuts the stream back to `length` bytes (a write position it had before):
// the code after it is dropped and the next reserve writes there.  The
// caller appends what follows, at least an END.  Blocks past the cut are
// left to be overwritten.
void truncateStream(CodeStream* stream, std::uint16_t length);

// Changes whenever code already written may read differently: a stream
// created, released, cut back or patched (appending leaves it alone).
// What a reader learns about a stream's code holds while it is unchanged.
namespace codedetail {
extern std::uint32_t changeEpoch;  // codestream.cpp: what codeChangeEpoch() reads
}
inline std::uint32_t codeChangeEpoch() { return codedetail::changeEpoch; }

// Reading.
std::uint32_t streamLength(const CodeStream* stream);  // a shared view: its origin's
CodePos beginRead(CodeStream* stream);
CodePos nextBlock(CodeStream* stream);  // after an EOB; 0x4023 on memory
std::uint16_t offsetOf(const CodeStream* stream, const std::uint8_t* position);
// Makes the block holding `offset` the current one (paged) and points at it.
// The common case, a memory stream or the current block, is inline.
CodePos positionAtSlow(CodeStream* stream, std::uint16_t offset);
inline CodePos positionAt(CodeStream* stream, std::uint16_t offset) {
    if (!stream->paged) return (stream->origin ? stream->origin : stream)->buffer + offset;
    if (stream->blockPtr && stream->blockEpoch == lruEpoch() &&
        (offset & ~std::uint32_t(kCodeBlockSize - 1)) == stream->blockBase)
        return stream->blockPtr + (offset - stream->blockBase);
    return positionAtSlow(stream, offset);
}
// A writable position for `offset` (block fetched for writing, dirty set);
// leaves the reader's current block alone and is valid until the next
// block fetch.
CodePos positionForPatch(CodeStream* stream, std::uint16_t offset);
void revalidate(CodeStream* stream, CodePos& position);  // 0x4025 on memory
// The byte at `offset` (fetching its block); for walkers and tests.
std::uint8_t byteAt(CodeStream* stream, std::uint16_t offset);

// A shared view whose start is the code term's offset (0x4024 for a
// standard term); released with releaseStream, which leaves the storage.
CodeStream* streamFromCodeTerm(const Term& term);
// Copies source's code from its start through the END that closes it
// (BLOCKs counted, EOBs followed and not copied) to dest's write position;
// an END is added when the code runs out first, 0x4021 when an instruction
// is cut off.
void appendCode(CodeStream* dest, CodeStream* source);
// A new memory stream holding such a copy.
CodeStream* copyStream(CodeStream* source);

// --- owner ---------------------------------------------------------------------------
// StreamRef: the sole owner of one CodeStream (or of none).  The destructor
// releases the stream, so it is released on every way out of the owner's
// scope, an error passing through included.  There the release is quiet: a
// release that fails (a paged stream's write-back) is dropped, since the
// error already on its way is the one to report; at the 57th catch frame
// it runs unguarded.  Where a failing release must be reported (the normal
// way out with a paged stream), call release(), which releases at once and
// lets its error through.  take() hands the stream on; the owner forgets
// it.  Converts to CodeStream* for the stream calls.  Move-only.
//
//     StreamRef code(compileExpression(text, nullptr, 0));
//     Term* value = evaluate(code);    // may raise: code is released
//     return code.take();              // or let it go out of scope
class StreamRef {
public:
    StreamRef() = default;
    explicit StreamRef(CodeStream* stream) : stream_(stream) {}
    StreamRef(StreamRef&& other) noexcept : stream_(other.take()) {}
    StreamRef& operator=(StreamRef&&) = delete;
    StreamRef(const StreamRef&) = delete;
    StreamRef& operator=(const StreamRef&) = delete;
    ~StreamRef();

    CodeStream* get() const { return stream_; }
    CodeStream* operator->() const { return stream_; }
    operator CodeStream*() const { return stream_; }
    // Gives up ownership without releasing.
    CodeStream* take() { return std::exchange(stream_, nullptr); }
    // Releases the stream now (releaseStream's errors pass); the owner is
    // empty afterwards, also when the release raised.
    void release() { releaseStream(take()); }
    // Releases the stream held (now, errors passing) and takes `stream`.
    void reset(CodeStream* stream) {
        release();
        stream_ = stream;
    }

private:
    CodeStream* stream_ = nullptr;
};

// The program-code cache budget in bytes (resizes the cache if it exists).
void setCacheSize(std::uint32_t bytes);
std::uint32_t cacheSize();
// Drops the program-code cache (tests and shutdown; no paged stream may be
// alive).
void destroyCodeCache();

}  // namespace qb
