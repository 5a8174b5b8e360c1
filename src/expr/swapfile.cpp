// swapfile: slots of 512 bytes in the one swap file of a run.
//
// Invariants: g_swap.fd is -1 exactly when no file is open, and then the free
// list is empty (head -1), the end is 0 and no opened name is kept.  The
// opened name is an absolute path, so closing deletes the file that was
// opened even when the current directory or the SET SWAPFILE name changed.
#include "expr/swapfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "platform/fs.h"

namespace qb {

namespace {

constexpr std::size_t kPrivateNameSize = 4096;

// The module's mutable state, one record; closeSwapFile() closes and
// deletes the file and resets all but the generation count.
struct SwapState {
    int fd = -1;                   // the open swap file, -1 none
    char* openedName = nullptr;    // its full name (arena, "Misc")
    std::int32_t freeHead = -1;    // first free block, -1 none
    std::int32_t end = 0;          // file length in use
    std::uint32_t generation = 0;  // openings so far
};
SwapState g_swap;

void requireOpen() {
    if (g_swap.fd < 0) raiseError(kErrSwapNotOpen);
}

// What lies beyond the end of the file reads as zeros.
void readAt(std::int32_t offset, void* data, std::size_t n) {
    readZeroFilledAt(g_swap.fd, offset, data, n);
}
void writeAt(std::int32_t offset, const void* data, std::size_t n) {
    writeExactAt(g_swap.fd, offset, data, n);
}

// The absolute form of the name of the file just created (its case as on
// disk); the name as given when that cannot be had.
char* keepName(const char* name) {
    char path[4096];
    if (!fsResolveExisting(name, path, sizeof path)) return memDup(name, TagMisc);
    fullPath(path, sizeof path);  // unchanged when it cannot be made absolute
    return memDup(path, TagMisc);
}

// No SET SWAPFILE: a private file in the temporary directory; SET
// SWAPFILE TO "": none at all.
void openSwapFile() {
    const char* name = settings().swapFile;
    if (name && !*name) raiseError(kErrNoSwapFile);
    char privateName[kPrivateNameSize];
    int fd;
    if (name) {
        fd = fsCreate(name);
    } else {
        fd = fsCreatePrivateTemp("quill", privateName, sizeof privateName);
        name = privateName;
    }
    if (fd < 0) {
        setOsError(osErrorFromErrno(errno));
        raiseFileError(name);
    }
    g_swap.fd = fd;
    g_swap.freeHead = -1;
    g_swap.end = 0;
    ++g_swap.generation;
    CatchFrame frame;
    try {
        g_swap.openedName = keepName(name);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        fsClose(g_swap.fd);
        fsRemove(name);
        g_swap.fd = -1;
        reraise(frame);
    }
}

}  // namespace

std::int32_t allocSwapSlot() {
    if (g_swap.fd < 0) openSwapFile();
    if (g_swap.freeHead != -1) {
        std::int32_t slot = g_swap.freeHead;
        std::uint8_t link[4];
        readAt(slot, link, sizeof link);
        std::int32_t next;
        std::memcpy(&next, link, sizeof next);
        g_swap.freeHead = next;
        return slot;
    }
    if (g_swap.end > INT32_MAX - kSwapSlotSize) raiseError(kErrNoMemory);
    std::int32_t slot = g_swap.end;
    g_swap.end += kSwapSlotSize;
    return slot;
}

void freeSwapSlot(std::int32_t offset) {
    requireOpen();
    std::uint8_t link[4];
    std::memcpy(link, &g_swap.freeHead, sizeof link);
    writeAt(offset, link, sizeof link);
    g_swap.freeHead = offset;
}

void readSwapSlot(std::int32_t offset, std::uint8_t* data) {
    requireOpen();
    readAt(offset, data, kSwapSlotSize);
}

void writeSwapSlot(std::int32_t offset, const std::uint8_t* data) {
    requireOpen();
    writeAt(offset, data, kSwapSlotSize);
}

void closeSwapFile() {
    if (g_swap.fd < 0) return;
    fsClose(g_swap.fd);
    g_swap.fd = -1;
    if (g_swap.openedName) {
        fsRemove(g_swap.openedName);
        memFree(g_swap.openedName);
        g_swap.openedName = nullptr;
    }
    g_swap.freeHead = -1;
    g_swap.end = 0;
}

void reopenSwapFile() {
    if (g_swap.fd < 0) return;
    fsClose(g_swap.fd);
    g_swap.fd = fsOpenExisting(g_swap.openedName, true);
    if (g_swap.fd < 0) {
        // The file is gone: forget it entirely, then report.
        setOsError(osErrorFromErrno(errno));
        char name[kErrorTextMax + 1];
        std::snprintf(name, sizeof name, "%s", g_swap.openedName);
        memFree(g_swap.openedName);
        g_swap.openedName = nullptr;
        g_swap.freeHead = -1;
        g_swap.end = 0;
        raiseFileError(name);
    }
}

bool swapFileOpen() { return g_swap.fd >= 0; }
const char* swapFileOpenedName() { return g_swap.fd >= 0 ? g_swap.openedName : nullptr; }
std::int32_t swapFileEnd() { return g_swap.end; }
std::uint32_t swapFileGeneration() { return g_swap.generation; }

}  // namespace qb
