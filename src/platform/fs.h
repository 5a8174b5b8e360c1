// fs: the operating system's file services, for the file routines of core
// (core/files.h) and the table, index and auxiliary file code.
//
// Names may be written the DOS way: a drive prefix "X:" is dropped and "\"
// becomes "/".  Opening an existing file tries the name as written, then
// matches each path component without regard to case (an exact match wins;
// among several case variants the first in byte order).  Functions return
// -1 / false on failure with errno set; they raise nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace qb {

// The Linux form of a DOS-style name.  False when it does not fit.
bool fsNativeName(const char* name, char* out, std::size_t size);
// The path of the existing file or directory `name` means (see above).
bool fsResolveExisting(const char* name, char* out, std::size_t size);
bool fsCurrentDirectory(char* out, std::size_t size);

struct FsAttributes {
    bool directory;
    bool hidden;  // never set: dot-files are the only hidden kind
    std::uint64_t size;
    std::time_t modified;
};
bool fsAttributes(const char* name, FsAttributes& out);       // resolves the name
bool fsExactAttributes(const char* name, FsAttributes& out);  // the name as written, no case search

int fsOpenExisting(const char* name, bool writable);  // file descriptor
int fsCreate(const char* name);                       // O_TRUNC, 0666 & ~umask
// Creates a new file only this user can read and write (mode 0600) under a
// name no other file has, "<dir>/<prefix>-<pid>-XXXXXX" with dir = $TMPDIR,
// else /tmp; the name goes to `out`.
int fsCreatePrivateTemp(const char* prefix, char* out, std::size_t size);
int fsClose(int fd);
// Reads / writes until n bytes are done, end of file or an error; returns
// the count done, or -1 when nothing was done and an error occurred.
long long fsRead(int fd, void* buffer, std::size_t n);
long long fsWrite(int fd, const void* buffer, std::size_t n);
long long fsSeek(int fd, long long offset, int whence);  // SEEK_SET etc.
bool fsTruncate(int fd, long long size);
bool fsSync(int fd);
bool fsRemove(const char* name);                  // resolves the name
bool fsRename(const char* from, const char* to);  // resolves `from`
bool fsRemoveExact(const char* name);             // the name as written

// Replacing a file whole: the new content is written to a working file
// beside the file it replaces and renamed over it once complete, so the
// earlier file stays as it was until then.
//
// fsCreateReplacement creates the working file for `target` and returns its
// descriptor (-1, errno set, on failure).  The file replaced is the one
// `target` means by the name rules above (an existing file of another case;
// the file a symbolic link leads to), else a new file of that name in the
// directory the name means.  An existing file must open for writing, as
// truncating it would (its errno otherwise: a read-only file, a directory),
// and be a regular file (EACCES for a device or a pipe).
// The working file is created exclusively in the same directory, under a
// name no file has ("<final>~<pid>-<n>"), with the existing file's
// permission bits (and group where allowed), else 0666 & ~umask.  `working`
// receives its path and `final` the path to rename it to; both are absolute.
int fsCreateReplacement(const char* target, char* working, std::size_t workingSize, char* final,
                        std::size_t finalSize);
// Renames the working file over `final` (both paths as fsCreateReplacement
// gave them, no name resolution).
bool fsReplace(const char* working, const char* final);
// True when something exists under `name` exactly as written (no name
// resolution).
bool fsExists(const char* name);

// Buffered streams.  fsStream opens a stream on descriptor `fd` with a
// stdio `mode`; on failure the descriptor stays open (nullptr, errno set).
std::FILE* fsStream(int fd, const char* mode);
// Opens `name` as written for appending, creating it (nullptr, errno set).
std::FILE* fsAppendStream(const char* name);

// "*" any run, "?" one character, letters without regard to case; "*.*"
// matches every name.
bool fsWildcardMatch(const char* pattern, const char* name);

// Directory search: the names in `dir` matching `pattern`, sorted without
// regard to case (ties in byte order), names beginning with "." left out.
struct FsDirSearch;
FsDirSearch* fsDirOpen(const char* dir, const char* pattern);  // nullptr: errno
// The next match; false at the end.
bool fsDirNext(FsDirSearch* search, const char*& name, FsAttributes& attrs);
void fsDirClose(FsDirSearch* search);

// Confinement (fuzz targets): while a root is set, every function above that
// takes a name refuses (EACCES) a name with a ".." component and an
// absolute name outside `root` (an absolute directory without symbolic
// links, which should be the current one), so nothing outside it is read,
// written or listed.  nullptr lifts it.
void fsConfine(const char* root);
bool fsAllowed(const char* name);  // the name passes the confinement

// Local time broken into the DOS packed forms; years before 1980 give
// 1980-01-01 00:00:00, years after 2107 the last day of 2107.
void fsDosTimeDate(std::time_t t, std::uint16_t& time, std::uint16_t& date);

}  // namespace qb
