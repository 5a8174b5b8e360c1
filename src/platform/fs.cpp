// fs: file services over POSIX (see fs.h).
//
// The case-insensitive lookup walks the path one component at a time and
// only reads a directory when the component is not there as written, so the
// common case costs one stat().  Directory searches read the whole directory
// at open and sort it, so listings come out in the same order everywhere.
#include "platform/fs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qb {

namespace {

std::string g_confinedTo;  // fsConfine's root; empty: no confinement

// Counts the terminating zero: a buffer of 4 bytes takes at most 3 characters. On failure `out` is
// left untouched, so callers must not read it.
bool copyOut(const std::string& s, char* out, std::size_t size) {
    if (s.size() + 1 > size) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

// "C:\DATA\A.DBF" becomes "/DATA/A.DBF", while "C:A.DBF" becomes "A.DBF", relative to the current
// directory. For an empty name the isalpha test fails first, so name[1] is not read.
std::string nativeString(const char* name) {
    if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') name += 2;
    std::string s(name);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// Follows symbolic links, so a link that leads nowhere counts as missing. On false, errno is the
// one stat() set, which fsResolveExisting goes on to examine.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Letter case is that of ASCII (bytes past 127 have no case here, as in
// the C and UTF-8 locales), folded inline: a directory listing compares
// every entry.
inline unsigned char foldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool sameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (foldAscii(static_cast<unsigned char>(*a)) != foldAscii(static_cast<unsigned char>(*b)))
            return false;
    // The loop ends at the shorter string's terminator, so "ab" and "abc" compare 0 with 'c' here
    // and differ.
    return *a == *b;
}

// The entry of `dir` equal to `component` without regard to case (the
// first in byte order); empty when none.
std::string findIgnoringCase(const std::string& dir, const std::string& component) {
    // An empty `dir` is the start of a relative path and means the current directory. A directory
    // that cannot be read counts as having no match.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::string();
    std::string best;
    while (dirent* e = readdir(d)) {
        if (!sameIgnoringCase(e->d_name, component.c_str())) continue;
        // Keeping the smallest name makes the choice independent of the order readdir() returns:
        // of "data", "Data" and "DATA", the last is taken.
        if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
    }
    closedir(d);
    return best;
}

// Resolves `path` component by component; empty result when a component has
// no match.
std::string resolveComponents(const std::string& path) {
    // `out` holds the part resolved so far, spelled as on disk. With "DATA/x.DBF" on disk,
    // "data/X.dbf" first gives "DATA", and the file is then looked up inside that. A component
    // that exists as written is settled and not revisited, even if a later one finds no match
    // beneath it.
    std::string out = path[0] == '/' ? "/" : "";
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(pos, end - pos);
        pos = end + 1;
        // Doubled and trailing slashes give empty parts, which are dropped.
        if (part.empty()) continue;
        std::string joined = out.empty() || out.back() == '/' ? out + part : out + "/" + part;
        if (part != "." && part != ".." && !exists(joined)) {
            std::string match = findIgnoringCase(out, part);
            if (match.empty()) return std::string();
            joined = out.empty() || out.back() == '/' ? out + match : out + "/" + match;
        }
        out = joined;
    }
    return out;
}

void fillAttributes(const struct stat& st, FsAttributes& a) {
    a.directory = S_ISDIR(st.st_mode);
    a.hidden = false;
    a.size = static_cast<std::uint64_t>(st.st_size);
    a.modified = st.st_mtime;
}

int upper(int c) { return std::toupper(static_cast<unsigned char>(c)); }

}  // namespace

void fsConfine(const char* root) { g_confinedTo = root ? root : ""; }

// Works on the converted name, so a drive prefix or backslashes make no difference to the result.
// A relative name passes unless it has a ".." component. An absolute one must be the root itself
// or continue with a slash: under root "/work", "/work/a" passes and "/work2" does not. errno
// changes just on refusal.
bool fsAllowed(const char* name) {
    if (g_confinedTo.empty()) return true;
    std::string path = nativeString(name);
    const std::string& root = g_confinedTo;
    bool ok = path.empty() || path[0] != '/' ||
              (path.compare(0, root.size(), root) == 0 &&
               (path.size() == root.size() || path[root.size()] == '/'));
    for (std::size_t pos = 0; ok && pos <= path.size();) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        // Compares whole components, so a name such as "a..b" is accepted.
        if (path.compare(pos, end - pos, "..") == 0) ok = false;
        pos = end + 1;
    }
    if (!ok) errno = EACCES;
    return ok;
}

bool fsNativeName(const char* name, char* out, std::size_t size) {
    return copyOut(nativeString(name), out, size);
}

// Tries the name as written first and walks the components if that finds nothing. Most routines
// here that work on existing files go through this one, so its errno is what their callers see.
bool fsResolveExisting(const char* name, char* out, std::size_t size) {
    if (!fsAllowed(name)) return false;
    std::string path = nativeString(name);
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (exists(path)) return copyOut(path, out, size);
    // Errors other than a missing component, such as a denied directory, are reported as they are,
    // since a search by case would hide the real cause.
    if (errno != ENOENT && errno != ENOTDIR) return false;
    std::string found = resolveComponents(path);
    if (found.empty()) {
        // Set explicitly because the directory reads of the search may have left another value in
        // errno.
        errno = ENOENT;
        return false;
    }
    return copyOut(found, out, size);
}

bool fsCurrentDirectory(char* out, std::size_t size) { return getcwd(out, size) != nullptr; }

bool fsAttributes(const char* name, FsAttributes& out) {
    char path[4096];
    if (!fsResolveExisting(name, path, sizeof path)) return false;
    struct stat st;
    if (stat(path, &st) != 0) return false;
    fillAttributes(st, out);
    return true;
}

// The drive prefix and backslashes are still converted here; an exact name means exact letter
// case.
bool fsExactAttributes(const char* name, FsAttributes& out) {
    std::string path = nativeString(name);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    fillAttributes(st, out);
    return true;
}

// The caller owns the descriptor and closes it with fsClose. O_CLOEXEC keeps it from passing to a
// program started with exec, and an open interrupted by a signal is tried again.
int fsOpenExisting(const char* name, bool writable) {
    char path[4096];
    if (!fsResolveExisting(name, path, sizeof path)) return -1;
    int fd;
    do fd = open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int fsCreate(const char* name) {
    if (!fsAllowed(name)) return -1;
    std::string path = nativeString(name);
    // An existing file of another case is the one meant: truncate it.
    char found[4096];
    if (fsResolveExisting(name, found, sizeof found)) path = found;
    else {
        // The directory may differ in case only.
        std::size_t slash = path.rfind('/');
        // For "data/new.dbf" with "DATA" on disk, the directory resolves to "DATA" and the path
        // becomes "DATA/new.dbf". If the directory has no match, the path stays as converted and
        // open() reports the error.
        if (slash != std::string::npos && slash > 0) {
            std::string dir = path.substr(0, slash);
            if (fsResolveExisting(dir.c_str(), found, sizeof found))
                path = std::string(found) + path.substr(slash);
        }
    }
    int fd;
    do fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int fsCreatePrivateTemp(const char* prefix, char* out, std::size_t size) {
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    int n = std::snprintf(out, size, "%s/%s-%ld-XXXXXX", dir, prefix, static_cast<long>(getpid()));
    // A result of `size` or more means the template was cut short, so `out` is emptied rather than
    // left holding a partial name.
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        if (size) out[0] = '\0';
        errno = ENAMETOOLONG;
        return -1;
    }
    // mkostemp replaces the six X characters inside `out`, so the buffer holds the real name
    // afterwards. Removing the file is up to the caller.
    return mkostemp(out, O_CLOEXEC);  // mode 0600, a name no file had
}

int fsClose(int fd) { return close(fd); }

bool fsExists(const char* name) {
    if (!fsAllowed(name)) return false;
    struct stat st;
    return stat(name, &st) == 0;
}

// Once this succeeds the stream owns the descriptor, and fclose() closes both.
std::FILE* fsStream(int fd, const char* mode) { return fdopen(fd, mode); }

std::FILE* fsAppendStream(const char* name) {
    return fsAllowed(name) ? std::fopen(name, "a") : nullptr;
}

// Repeats short reads: a request for 100 bytes that yields 60 and then 40 returns 100. A count
// below n means end of file or an error after some bytes had arrived, so a caller that needs the
// full amount must compare it with n.
long long fsRead(int fd, void* buffer, std::size_t n) {
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = read(fd, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return done ? static_cast<long long>(done) : -1;
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<long long>(done);
}

// As with fsRead, an error after part of the data was written returns the partial count rather
// than -1, so success means a result equal to n.
long long fsWrite(int fd, const void* buffer, std::size_t n) {
    const auto* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = write(fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return done ? static_cast<long long>(done) : -1;
        }
        // A write that accepts nothing ends the loop, which would otherwise spin without progress.
        if (w == 0) break;
        done += static_cast<std::size_t>(w);
    }
    return static_cast<long long>(done);
}

// Returns the new offset from the start of the file, or -1.
long long fsSeek(int fd, long long offset, int whence) { return lseek(fd, offset, whence); }
// Also lengthens a file, the added part reading as zeros; the descriptor's position does not move.
bool fsTruncate(int fd, long long size) { return ftruncate(fd, size) == 0; }
bool fsSync(int fd) { return fdatasync(fd) == 0; }

bool fsRemove(const char* name) {
    char path[4096];
    if (!fsResolveExisting(name, path, sizeof path)) return false;
    return unlink(path) == 0;
}

// The new name is converted but not matched against existing files, so "A.DBF" can be renamed to
// "a.dbf". An existing file of exactly the new name is replaced.
bool fsRename(const char* from, const char* to) {
    char path[4096];
    if (!fsResolveExisting(from, path, sizeof path) || !fsAllowed(to)) return false;
    return rename(path, nativeString(to).c_str()) == 0;
}

bool fsRemoveExact(const char* name) { return fsAllowed(name) && unlink(name) == 0; }

// Settles the final path first, then creates the working file beside it. `st` is filled just when
// the target exists, and the later uses of it depend on `existing` for that reason.
int fsCreateReplacement(const char* target, char* working, std::size_t workingSize, char* final,
                        std::size_t finalSize) {
    if (!fsAllowed(target)) return -1;
    char found[4096];
    char real[PATH_MAX];
    std::string path;
    struct stat st;
    bool existing = fsResolveExisting(target, found, sizeof found);
    if (existing) {
        // The test truncating it would have made, without truncating it.
        int probe;
        do probe = open(found, O_RDWR | O_CLOEXEC);
        while (probe < 0 && errno == EINTR);
        if (probe < 0) return -1;
        int statResult = fstat(probe, &st);
        close(probe);
        // realpath() follows symbolic links, so the later rename replaces the file a link leads to
        // and leaves the link in place.
        if (statResult != 0 || !realpath(found, real)) return -1;
        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe is written in place or not at all, never
            // replaced by a file.
            errno = EACCES;
            return -1;
        }
        path = real;
    } else {
        // A new file: the directory as the name means it, made absolute.
        std::string name = nativeString(target);
        std::size_t slash = name.rfind('/');
        // "new.dbf" gives directory "." and "/new.dbf" gives "/"; "data/new.dbf" splits into
        // "data" and "new.dbf".
        std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : name.substr(0, slash);
        std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        // A name that ends in a slash has no file part and is reported as a directory.
        if (base.empty()) {
            errno = EISDIR;
            return -1;
        }
        if (!fsResolveExisting(dir.c_str(), found, sizeof found) || !realpath(found, real))
            return -1;
        path = std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + base;
    }
    // The confinement is tested again because realpath() may have led to a different place than
    // the name given.
    if (!fsAllowed(path.c_str()) || !copyOut(path, final, finalSize)) return -1;
    // Kept between calls, so each attempt in this process tries a fresh number.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = path + "~" + std::to_string(static_cast<long>(getpid())) + "-" +
                           std::to_string(counter++);
        if (!copyOut(name, working, workingSize)) return -1;
        int fd;
        // O_EXCL makes a name already taken fail with EEXIST, and the loop moves to the next one.
        // A replacement starts at 0600, so others cannot open it before the existing file's
        // permissions are set below.
        do fd = open(working, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, existing ? 0600 : 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        if (existing) {
            // Group first: changing it may clear set-id bits the mode then sets.
            if (fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
                // Not a member of that group: the new file keeps ours.
            }
            // fchmod() is not subject to the umask, so the bits match the old file's. On failure
            // the working file is removed, and errno is saved first because close() and unlink()
            // may change it.
            if (fchmod(fd, st.st_mode & 07777) != 0) {
                int saved = errno;
                close(fd);
                unlink(working);
                errno = saved;
                return -1;
            }
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Both paths lie in one directory, so the rename stays within a file system and swaps the file in
// one step. On failure the working file remains for the caller to remove.
bool fsReplace(const char* working, const char* final) {
    return fsAllowed(working) && fsAllowed(final) && rename(working, final) == 0;
}

// "*.*" is handled first because it must also match names without a dot. Otherwise, on a mismatch
// the last star takes one more character and matching resumes after it. For "*b" and "abcb", the b
// at index 1 matches but "cb" is left over, so the star grows to "abc" and the final b matches.
bool fsWildcardMatch(const char* pattern, const char* name) {
    if (std::strcmp(pattern, "*.*") == 0) return true;
    const char* starP = nullptr;  // last "*" seen, and where its run began
    const char* starN = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starP = ++pattern;
            starN = name;
        } else if (*pattern && (*pattern == '?' || upper(*pattern) == upper(*name))) {
            ++pattern;
            ++name;
        } else if (starP) {
            pattern = starP;
            name = ++starN;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // Trailing stars match an empty run, so "a*" accepts "a"; any other pattern left over means
    // the name was too short, as with "ab?" and "ab".
    return *pattern == 0;
}

// A snapshot taken by fsDirOpen: files created later do not appear. `next` is the index of the
// entry fsDirNext looks at next.
struct FsDirSearch {
    std::string dir;
    std::vector<std::string> names;
    std::size_t next = 0;
};

FsDirSearch* fsDirOpen(const char* dir, const char* pattern) {
    std::string path = dir && *dir ? dir : ".";
    if (!fsAllowed(path.c_str())) return nullptr;
    DIR* d = opendir(path.c_str());
    if (!d) return nullptr;
    auto* s = new FsDirSearch;
    s->dir = path;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' && fsWildcardMatch(pattern, e->d_name))
            s->names.emplace_back(e->d_name);
    closedir(d);
    // The byte-order tie-break gives names that differ only in case a fixed order: "A.DBF" comes
    // before "a.dbf".
    std::sort(s->names.begin(), s->names.end(), [](const std::string& a, const std::string& b) {
        int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    return s;
}

// `name` points into the search object and stays valid until fsDirClose.
bool fsDirNext(FsDirSearch* s, const char*& name, FsAttributes& attrs) {
    if (!s) return false;
    while (s->next < s->names.size()) {
        const std::string& n = s->names[s->next++];
        std::string full = s->dir.back() == '/' ? s->dir + n : s->dir + "/" + n;
        struct stat st;
        // lstat() keeps a symbolic link that leads nowhere in the listing, with the link's own
        // attributes; an entry for which both calls fail is skipped.
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;  // vanished
        fillAttributes(st, attrs);
        name = n.c_str();
        return true;
    }
    return false;
}

void fsDirClose(FsDirSearch* s) { delete s; }

// The date packs the year since 1980, month and day as 7, 4 and 5 bits; the time packs hours,
// minutes and two-second units as 5, 6 and 5. 1999-12-31 23:59:58 gives date (19 << 9) | (12 << 5)
// | 31 = 0x279F and time (23 << 11) | (59 << 5) | 29 = 0xBF7D.
void fsDosTimeDate(std::time_t t, std::uint16_t& time, std::uint16_t& date) {
    std::tm tm;
    // tm_year counts from 1900, so 80 is 1980. A time that cannot be converted gets the same
    // earliest date.
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
        time = 0;
        date = (0 << 9) | (1 << 5) | 1;
        return;
    }
    // 207 is the year 2107, and 2107 - 1980 = 127 is the largest value seven bits hold; a later
    // year would overflow the field.
    if (tm.tm_year > 207) {
        time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
        date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    date =
        static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace qb
