// files: the file-name and file input/output routines every file-using
// command shares -- finding a file along a search list, making full paths,
// taking names apart, exact reads and writes with the interpreter's error
// conventions, listing the files that match a pattern, and opening and
// creating files by the Linux name rules.
//
// Name rules: "\" and "/" both separate directories and a drive prefix
// "X:" is ignored.  A full path is absolute, with "." and ".." resolved and
// "/" as separator; case is kept (Linux names are case-sensitive).  An
// existing file is found by its name as written, else by matching each path
// component without regard to case (so CUSTOMER.DBF finds customer.dbf).
// Name buffers hold kPathBufferSize bytes; a result that does not fit is
// refused (false), never cut.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qb {

constexpr std::size_t kPathBufferSize = 128;

// The name's file exists (its attributes can be read).
bool fileExists(const char* name);

// Finds a file.  A name starting with a drive, "/" or "\" is only checked.
// Otherwise the name as written, then each element of `list` (separated by
// ";", or by ":" where that is not a drive colon, so both "c:\p;d:\" and
// "/usr/bin:/bin" work; nullptr = no elements) joined with the name.  The
// first candidate that exists replaces `name` as a full path.  False when
// none exists or the result would not fit in `size` bytes.
bool searchPath(char* name, std::size_t size, const char* list);

// Rewrites `name` in place as a full path.  False (name unchanged) when the
// result does not fit in `size` bytes or the current directory is unknown.
bool fullPath(char* name, std::size_t size);

// Offset of the file-name part: after the last "\" or "/", else after the
// last ":", else 0.
std::size_t fileNamePart(const char* name);
// Offset of the extension: the last "." of the file-name part unless it is
// the part's first character or directly follows another "."; otherwise the
// length of the name.  Callers append an extension by copying it there.
std::size_t extensionPart(const char* name);
bool hasExtension(const char* name);

// Reads exactly n bytes: a failed read raises the operating-system error,
// a short one 0x1001 ("End of file").
void readExact(int file, void* buffer, std::size_t n);
// Writes exactly n bytes: a short write raises operating-system error 28
// ("No space left on device"), a failed one its own error.
void writeExact(int file, const void* buffer, std::size_t n);
// Moves to byte `offset` of the file; a failure raises the operating-system
// error.
void seekFile(int file, long long offset);
// writeExact at byte `offset` of the file.
void writeExactAt(int file, long long offset, const void* buffer, std::size_t n);
// Reads n bytes at byte `offset`; what lies beyond the end of the file reads
// as zeros.  A failed seek or read raises the operating-system error.
void readZeroFilledAt(int file, long long offset, void* buffer, std::size_t n);

// --- listing ---------------------------------------------------------------------
// The directory entry, laid out as its table gives it (name 0..127, flags at
// 128, time 130, date 132, size 134..137: 138 bytes, though it is often
// called the 136-byte entry): full name (the pattern's directory, resolved,
// then the file name; NUL-terminated), flags (bit 0 directory, bit 1 hidden),
// DOS packed time and date of the last change, size in bytes.
// The size is kept as two 16-bit halves so the struct needs no packing.
struct DirEntry {
    char name[128];
    std::uint16_t flags;
    std::uint16_t time;           // hours * 2048 + minutes * 32 + seconds / 2
    std::uint16_t date;           // (year - 1980) * 512 + month * 32 + day
    std::uint16_t sizeHalves[2];  // low, high
    std::uint32_t size() const { return sizeHalves[0] | (std::uint32_t{sizeHalves[1]} << 16); }
    void setSize(std::uint32_t n) {
        sizeHalves[0] = static_cast<std::uint16_t>(n);
        sizeHalves[1] = static_cast<std::uint16_t>(n >> 16);
    }
};
static_assert(sizeof(DirEntry) == 138, "directory entry layout");

constexpr std::uint16_t kDirFlagDirectory = 1;
constexpr std::uint16_t kDirFlagHidden = 2;
constexpr int kFindNoFile = 2;        // find first: nothing matches
constexpr int kFindNoMoreFiles = 18;  // find next: the search has ended

// Starts a listing of the files matching `pattern` (a path whose last
// component may hold "*" and "?", matched without regard to case; "*.*"
// matches every name).  Names beginning with "." and names whose full form
// would not fit the entry are passed over; matches come in name order, case
// ignored.  0 = entry filled.  The kept directory
// lives in the arena ("Temp") until the listing ends.
int findFirstFile(const char* pattern, DirEntry* entry);
// The next match; non-zero when no search is running or it has ended.
int findNextFile(DirEntry* entry);

// For DO, SET INDEX and the other commands that open files: searches the SET
// PATH list when one is set, then makes the name a full path.  Raises the
// file error "File name too long"-style (errno ENAMETOOLONG) when the result
// cannot fit in `size` bytes.
void resolveWithSetPath(char* name, std::size_t size);
// Raises the file error "name too long" (ENAMETOOLONG mapped) with the name.
[[noreturn]] void raiseNameTooLong(const char* name);

// --- opening ----------------------------------------------------------------------
enum class FileAccess { Read, ReadWrite };
// Opens an existing file by the name rules above; raises the file error
// (with the name as text) when it cannot.
int openExisting(const char* name, FileAccess access);
// Creates or truncates a file for reading and writing, mode 0666 & ~umask;
// raises the file error when it cannot.
int createFile(const char* name);
void closeFile(int file);
// The full path of the existing file a name means (case as on disk): the
// form to compare when asking "is this file already open?".  False when the
// file does not exist or the path does not fit.
bool realFilePath(const char* name, char* out, std::size_t size);

}  // namespace qb
