// readahead: one buffered window per open file (see readahead.h).
//
// Invariants: window bytes [0, valid) equal the file bytes [base, base +
// valid) once the dirty range [dirtyLo, dirtyHi) is written back; dirtyLo ==
// dirtyHi means clean; size is the file length as this view knows it (the
// length at open, grown by every write past it).
#include "platform/readahead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

// Window positions count from `base`, file offsets from 0. `valid` may be less than `capacity`,
// and bytes past it have no meaning.
struct RaFile {
    int fd;
    std::size_t capacity;
    unsigned char* window;
    std::uint64_t base;
    std::size_t valid;
    std::size_t dirtyLo, dirtyHi;
    std::uint64_t size;
    std::uint64_t calls;
};

namespace {

long long preadAll(RaFile* f, void* buffer, std::size_t n, std::uint64_t offset) {
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        ++f->calls;
        ssize_t r = pread(f->fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            // Bytes read before the failure are returned as a short count; -1 means that nothing
            // was read.
            return done ? static_cast<long long>(done) : -1;
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<long long>(done);
}

bool pwriteAll(RaFile* f, const void* buffer, std::size_t n, std::uint64_t offset) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        ++f->calls;
        ssize_t w = pwrite(f->fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            // A write of zero bytes sets no error and would loop forever, so it is reported as a
            // full disk.
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

void grow(RaFile* f, std::uint64_t end) { f->size = std::max(f->size, end); }

}  // namespace

RaFile* raOpen(int fd, std::size_t capacity) {
    if (capacity == 0) capacity = 1;
    auto* f = new (std::nothrow) RaFile{};
    // Neither allocation throws; if either fails, the other is released and the caller gets null
    // with ENOMEM.
    unsigned char* window = f ? new (std::nothrow) unsigned char[capacity] : nullptr;
    if (!window) {
        delete f;
        errno = ENOMEM;
        return nullptr;
    }
    f->fd = fd;
    f->capacity = capacity;
    f->window = window;
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size > 0) f->size = static_cast<std::uint64_t>(st.st_size);
    return f;
}

int raFlush(RaFile* f) {
    if (f->dirtyLo >= f->dirtyHi) return 0;
    // On failure the dirty range stays as it was, so a later flush tries the same bytes again.
    if (!pwriteAll(f, f->window + f->dirtyLo, f->dirtyHi - f->dirtyLo, f->base + f->dirtyLo))
        return -1;
    f->dirtyLo = f->dirtyHi = 0;
    return 0;
}

namespace {

// raRead outside the window (kept apart so the common case stays a small
// function).
[[gnu::noinline]] long long readOutside(RaFile* f, std::uint64_t offset, void* buffer,
                                        std::size_t n) {
    if (n == 0) return 0;
    std::uint64_t end = f->base + f->valid;
    // The window reaches the end of the file and the read starts inside it:
    // what is there is all there is.
    if (offset >= f->base && offset <= end && end >= f->size) {
        // With 100 bytes in both file and window, a read of 50 at offset 80 returns 20 without a
        // system call.
        std::size_t got = static_cast<std::size_t>(end - offset);
        std::memcpy(buffer, f->window + (offset - f->base), got);
        return static_cast<long long>(got);
    }
    // Pending writes must reach the file before it is read directly or the window is refilled;
    // otherwise the read would miss them or they would be lost.
    if (raFlush(f) != 0) return -1;
    if (n >= f->capacity) return preadAll(f, buffer, n, offset);
    // The read below overwrites the window. Emptying it first means a failed read leaves no bytes
    // passed off as belonging to the old base.
    f->valid = 0;
    long long got = preadAll(f, f->window, f->capacity, offset);
    if (got < 0) return -1;
    f->base = offset;
    f->valid = static_cast<std::size_t>(got);
    std::size_t copy = std::min(n, f->valid);
    std::memcpy(buffer, f->window, copy);
    return static_cast<long long>(copy);
}

}  // namespace

long long raRead(RaFile* f, std::uint64_t offset, void* buffer, std::size_t n) {
    // Served from memory even where the bytes are not written back yet, so a reader sees its own
    // writes.
    if (offset >= f->base && offset + n <= f->base + f->valid) {
        std::memcpy(buffer, f->window + (offset - f->base), n);  // n == 0 included
        return static_cast<long long>(n);
    }
    return readOutside(f, offset, buffer, n);
}

// Never reads the file: null unless the whole range is in the window. The pointer is into the
// window itself, so a later read or write may change what it shows, and raClose frees it.
const unsigned char* raWindowBytes(const RaFile* f, std::uint64_t offset, std::size_t n) {
    if (offset >= f->base && offset + n <= f->base + f->valid)
        return f->window + (offset - f->base);
    return nullptr;
}

long long raWrite(RaFile* f, std::uint64_t offset, const void* buffer, std::size_t n) {
    if (n == 0) return 0;
    std::uint64_t end = f->base + f->valid;
    // The write must start no later than the end of the valid bytes, so that no gap of unknown
    // bytes appears. With base 0 and 100 valid bytes, writing at 100 extends the window; writing
    // at 101 does not qualify.
    if (n < f->capacity && offset >= f->base && offset <= end &&
        offset + n <= f->base + f->capacity) {
        std::size_t at = static_cast<std::size_t>(offset - f->base);
        std::memcpy(f->window + at, buffer, n);
        f->valid = std::max(f->valid, at + n);
        if (f->dirtyLo >= f->dirtyHi) {
            f->dirtyLo = at;
            f->dirtyHi = at + n;
        } else {
            // One range covers all changes: writes at [100, 110) and [200, 205) give [100, 205).
            // The bytes between are valid, so writing them back changes nothing.
            f->dirtyLo = std::min(f->dirtyLo, at);
            f->dirtyHi = std::max(f->dirtyHi, at + n);
        }
        grow(f, offset + n);
        return static_cast<long long>(n);
    }
    if (raFlush(f) != 0) return -1;
    if (n >= f->capacity) {
        f->valid = 0;  // the window may overlap what is written directly
        if (!pwriteAll(f, buffer, n, offset)) return -1;
        grow(f, offset + n);
        return static_cast<long long>(n);
    }
    // A small write elsewhere starts a new window holding just its own bytes, without reading the
    // file; writes that follow on directly then extend it.
    f->base = offset;
    std::memcpy(f->window, buffer, n);
    f->valid = n;
    f->dirtyLo = 0;
    f->dirtyHi = n;
    grow(f, offset + n);
    return static_cast<long long>(n);
}

long long raSize(RaFile* f) { return static_cast<long long>(f->size); }

// The descriptor is not closed here. The window is freed even if the last flush fails, so -1 is
// the caller's only sign that bytes were not written.
int raClose(RaFile* f) {
    if (!f) return 0;
    int r = raFlush(f);
    delete[] f->window;
    delete f;
    return r;
}

std::uint64_t raSystemCalls(const RaFile* f) { return f->calls; }

}  // namespace qb
