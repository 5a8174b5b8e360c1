// readahead: a positioned, buffered view of one open file, so that a scan
// through a large file costs one system call per window instead of one per
// record.
//
// One window of `capacity` bytes mirrors a stretch of the file.  Reads that
// fall inside it are copied from memory; a read outside it writes the dirty
// part back first and refills the window from the requested offset.  Writes
// inside the window (or extending it at its end) go into memory and mark a
// dirty range; any other write writes the dirty range back and starts a new
// window there.  So:
//   - a write is seen by every later read through the same view;
//   - written bytes reach the file at the latest when the window moves on,
//     at raFlush and at raClose (another program sees them after those);
//   - the file's size as the view sees it (raSize) includes bytes written
//     beyond the old end that are still in memory.
// Nothing raises: failures return -1 with errno set, as in fs.h.  The file
// descriptor stays the caller's: raClose frees the view, never the file.
// The window lives on the C++ heap (this is the platform layer); it is a
// fixed size per open file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qb {

struct RaFile;

constexpr std::size_t kReadAheadDefault = 65536;

// nullptr only when the window cannot be allocated (errno ENOMEM).
RaFile* raOpen(int fd, std::size_t capacity = kReadAheadDefault);
// Reads up to n bytes at `offset`; the count read (short at the end of the
// file), or -1.
long long raRead(RaFile* file, std::uint64_t offset, void* buffer, std::size_t n);
// The window's current bytes of [offset, offset + n) when the window holds
// all of them (what raRead would copy), else nullptr; valid until the next
// call on the file.
const unsigned char* raWindowBytes(const RaFile* file, std::uint64_t offset, std::size_t n);
// Writes n bytes at `offset`; n, or -1 (a failed write-back of earlier bytes
// is reported here too, and those bytes stay dirty).
long long raWrite(RaFile* file, std::uint64_t offset, const void* buffer, std::size_t n);
// Writes the dirty range back: 0, or -1 (the range stays dirty).
int raFlush(RaFile* file);
// The file's length as seen through the view, or -1.
long long raSize(RaFile* file);
// Flushes and frees the view: 0, or -1 when the flush failed (the view is
// freed all the same; the unwritten bytes are lost).
int raClose(RaFile* file);
// System calls made by reads and writes of this view so far (tests and
// benchmarks).
std::uint64_t raSystemCalls(const RaFile* file);

}  // namespace qb
