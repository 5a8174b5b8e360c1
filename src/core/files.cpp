// files: file names, paths and exact file input/output (see files.h).
//
// Builds on the platform's file services (platform/fs.h) and reports
// failures through errors.h.  The listing state -- the kept pattern in the
// arena and the platform's directory search -- lives between findFirstFile
// and the findNextFile that ends it; starting a new listing ends the old.
#include "core/files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "platform/fs.h"

namespace qb {

namespace {

constexpr std::size_t kWorkMax = 4096;  // longest path worked on
constexpr int kNoSpace = 28;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool hasDrive(const char* name) {
    return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

bool copyIfFits(char* dst, std::size_t size, const char* src) {
    std::size_t n = std::strlen(src);
    if (n + 1 > size) return false;
    std::memmove(dst, src, n + 1);
    return true;
}

// Appends "/" + part (len bytes) to out; false when it would not fit.
bool appendComponent(char* out, std::size_t& len, const char* part, std::size_t n) {
    if (len + 1 + n + 1 > kWorkMax) return false;
    out[len++] = '/';
    std::memcpy(out + len, part, n);
    len += n;
    out[len] = 0;
    return true;
}

// Builds the normalised absolute form of `name` into out (kWorkMax bytes).
bool absolutePath(const char* name, char* out) {
    const char* p = hasDrive(name) ? name + 2 : name;
    std::size_t len = 0;
    out[0] = 0;
    if (!isSeparator(*p)) {
        if (!fsCurrentDirectory(out, kWorkMax)) return false;
        len = std::strlen(out);
        if (len == 1) len = 0;  // the root: components add their own "/"
        out[len] = 0;
    }
    while (*p) {
        while (isSeparator(*p)) ++p;
        const char* start = p;
        while (*p && !isSeparator(*p)) ++p;
        std::size_t n = static_cast<std::size_t>(p - start);
        if (n == 0 || (n == 1 && start[0] == '.')) continue;
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            while (len > 0 && out[len - 1] != '/') --len;
            if (len > 0) --len;
            out[len] = 0;
            continue;
        }
        if (!appendComponent(out, len, start, n)) return false;
    }
    if (len == 0) std::strcpy(out, "/");
    return true;
}

// Next element of a search list: separated by ";", or by ":" unless that
// colon is a drive colon (a single letter before it at the element's start).
const char* nextListElement(const char* p, const char*& start, std::size_t& n) {
    start = p;
    const char* q = p;
    while (*q && *q != ';') {
        if (*q == ':' && !(q == p + 1 && std::isalpha(static_cast<unsigned char>(*p)))) break;
        ++q;
    }
    n = static_cast<std::size_t>(q - p);
    return *q ? q + 1 : q;
}

// --- listing state ---------------------------------------------------------------
struct Listing {
    char* dir = nullptr;  // the resolved directory, ending with "/" (arena)
    FsDirSearch* search = nullptr;
};
Listing g_listing;

void endListing() {
    if (g_listing.dir) memFree(g_listing.dir);
    fsDirClose(g_listing.search);
    g_listing = Listing();
}

// Fills `entry` from the next match whose full name fits; false at the end.
bool nextEntry(DirEntry* entry) {
    const char* name;
    FsAttributes a;
    std::size_t dirLen = std::strlen(g_listing.dir);
    while (fsDirNext(g_listing.search, name, a)) {
        std::size_t n = std::strlen(name);
        if (dirLen + n + 1 > sizeof entry->name) continue;  // cannot be named
        std::memcpy(entry->name, g_listing.dir, dirLen);
        std::memcpy(entry->name + dirLen, name, n + 1);
        entry->flags = static_cast<std::uint16_t>((a.directory ? kDirFlagDirectory : 0) |
                                                  (a.hidden ? kDirFlagHidden : 0));
        fsDosTimeDate(a.modified, entry->time, entry->date);
        entry->setSize(a.size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(a.size));
        return true;
    }
    return false;
}

}  // namespace

// --- names ------------------------------------------------------------------------------

bool fileExists(const char* name) {
    FsAttributes a;
    return name && *name && fsAttributes(name, a);
}

bool fullPath(char* name, std::size_t size) {
    char work[kWorkMax];
    if (!absolutePath(name, work)) return false;
    return copyIfFits(name, size, work);
}

namespace {

// The search-list element starting at `start` (n bytes) joined with
// `name` into `candidate`; false when it does not fit.
bool joinCandidate(const char* start, std::size_t n, const char* name,
                   char (&candidate)[kWorkMax]) {
    std::size_t nameLen = std::strlen(name);
    if (n == 0 || n + 1 + nameLen + 1 > sizeof candidate) return false;
    std::memcpy(candidate, start, n);
    std::size_t len = n;
    if (!isSeparator(candidate[len - 1])) candidate[len++] = '/';
    std::memcpy(candidate + len, name, nameLen + 1);
    return true;
}

// The element of the list holding the name exactly as written (no
// directory listing needed to see that); -1 when none does.
int exactElement(const char* list, const char* name) {
    int index = 0;
    for (const char* p = list; *p; ++index) {
        const char* start;
        std::size_t n;
        p = nextListElement(p, start, n);
        char candidate[kWorkMax];
        if (!joinCandidate(start, n, name, candidate)) continue;
        FsAttributes a;
        if (fsExactAttributes(candidate, a)) return index;
    }
    return -1;
}

}  // namespace

bool searchPath(char* name, std::size_t size, const char* list) {
    if (hasDrive(name) || isSeparator(name[0])) return fileExists(name);
    if (fileExists(name)) return true;
    if (!list) list = "";
    // The first element where the name exists in another case wins, as
    // well as where it exists exactly: the elements before the first exact
    // one are looked at in full (their directories listed), the rest not.
    int exact = exactElement(list, name);
    int index = 0;
    for (const char* p = list; *p; ++index) {
        const char* start;
        std::size_t n;
        p = nextListElement(p, start, n);
        char candidate[kWorkMax];
        if (!joinCandidate(start, n, name, candidate)) continue;
        if (index != exact && !fileExists(candidate)) continue;
        char full[kWorkMax];
        if (!absolutePath(candidate, full)) continue;
        return copyIfFits(name, size, full);
    }
    return false;
}

std::size_t fileNamePart(const char* name) {
    const char* sep = nullptr;
    for (const char* p = name; *p; ++p)
        if (isSeparator(*p)) sep = p;
    if (!sep) sep = std::strrchr(name, ':');
    return sep ? static_cast<std::size_t>(sep - name + 1) : 0;
}

std::size_t extensionPart(const char* name) {
    std::size_t start = fileNamePart(name);
    std::size_t end = std::strlen(name);
    const char* dot = std::strrchr(name + start, '.');
    if (!dot) return end;
    std::size_t pos = static_cast<std::size_t>(dot - name);
    if (pos == start || name[pos - 1] == '.') return end;
    return pos;
}

bool hasExtension(const char* name) { return name[extensionPart(name)] != 0; }

void resolveWithSetPath(char* name, std::size_t size) {
    const char* list = settings().pathList;
    if (list && *list) searchPath(name, size, list);
    if (!fullPath(name, size)) raiseNameTooLong(name);
}

void raiseNameTooLong(const char* name) {
    setOsError(osErrorFromErrno(ENAMETOOLONG));
    raiseFileError(name);
}

bool realFilePath(const char* name, char* out, std::size_t size) {
    char found[kWorkMax];
    char full[kWorkMax];
    if (!fsResolveExisting(name, found, sizeof found) || !absolutePath(found, full)) return false;
    return copyIfFits(out, size, full);
}

// --- exact input and output ------------------------------------------------------------

void readExact(int file, void* buffer, std::size_t n) {
    long long r = fsRead(file, buffer, n);
    if (r < 0) {
        osErrorFromErrno(errno);
        raiseOsError();
    }
    if (static_cast<std::size_t>(r) < n) raiseError(kErrEndOfFile);
}

void writeExact(int file, const void* buffer, std::size_t n) {
    long long w = fsWrite(file, buffer, n);
    if (w < 0) {
        osErrorFromErrno(errno);
        raiseOsError();
    }
    if (static_cast<std::size_t>(w) < n) {
        setOsError(kNoSpace);
        raiseOsError();
    }
}

void seekFile(int file, long long offset) {
    if (fsSeek(file, offset, SEEK_SET) < 0) {
        osErrorFromErrno(errno);
        raiseOsError();
    }
}

void writeExactAt(int file, long long offset, const void* buffer, std::size_t n) {
    seekFile(file, offset);
    writeExact(file, buffer, n);
}

void readZeroFilledAt(int file, long long offset, void* buffer, std::size_t n) {
    seekFile(file, offset);
    long long r = fsRead(file, buffer, n);
    if (r < 0) {
        osErrorFromErrno(errno);
        raiseOsError();
    }
    std::memset(static_cast<char*>(buffer) + r, 0, n - static_cast<std::size_t>(r));
}

// --- listing ---------------------------------------------------------------------------

int findFirstFile(const char* pattern, DirEntry* entry) {
    endListing();
    char full[kWorkMax];
    if (!absolutePath(pattern, full)) return kFindNoFile;
    char* slash = std::strrchr(full, '/');
    const char* namePattern = slash + 1;
    char dir[kWorkMax];
    std::size_t dirLen = static_cast<std::size_t>(slash - full) + 1;
    std::memcpy(dir, full, dirLen);
    dir[dirLen] = 0;
    char real[kWorkMax];
    if (!fsResolveExisting(dir, real, sizeof real - 1)) return kFindNoFile;
    std::size_t realLen = std::strlen(real);
    if (real[realLen - 1] != '/') std::strcpy(real + realLen, "/");
    g_listing.search = fsDirOpen(real, namePattern);
    if (!g_listing.search) return kFindNoFile;
    g_listing.dir = memDup(real, TagTemp);
    if (nextEntry(entry)) return 0;
    endListing();
    return kFindNoFile;
}

int findNextFile(DirEntry* entry) {
    if (!g_listing.search) return kFindNoMoreFiles;
    if (nextEntry(entry)) return 0;
    endListing();
    return kFindNoMoreFiles;
}

// --- opening ---------------------------------------------------------------------------

int openExisting(const char* name, FileAccess access) {
    int fd = fsOpenExisting(name, access == FileAccess::ReadWrite);
    if (fd < 0) {
        osErrorFromErrno(errno);
        raiseFileError(name);
    }
    return fd;
}

int createFile(const char* name) {
    int fd = fsCreate(name);
    if (fd < 0) {
        osErrorFromErrno(errno);
        raiseFileError(name);
    }
    return fd;
}

void closeFile(int file) {
    if (file >= 0) fsClose(file);
}

}  // namespace qb
