// builtins_system: the functions that ask the operating system or choose
// between values -- FILE, GETENV, IIF, OS and VERSION.
//
// FILE completes the name along the SET PATH list (as the file commands do)
// and accepts only what is not a directory.  GETENV upper-cases the name
// before it looks.  OS gives the kernel's name and its version as
// "major.minor" with two minor digits.  IIF returns a name argument
// unresolved; whatever uses the result resolves it.
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files.h"
#include "core/settings.h"
#include "expr/builtins.h"
#include "expr/term.h"
#include "platform/fs.h"

namespace qb {

namespace {

const char kVersionText[] = "Quillbarrow V1.2";

void fnVersion(Term* a, int) { setStringRef(a[0], kVersionText); }

void fnIif(Term* a, int) { a[0] = a[0].logical ? a[1] : a[2]; }

void fnFile(Term* a, int) {
    TermText name = termString(a[0]);
    bool found = false;
    char path[kPathBufferSize];
    if (name.length > 0 && name.length < static_cast<int>(sizeof path)) {
        std::memcpy(path, name.chars, name.length);
        path[name.length] = '\0';
        FsAttributes attrs{};
        found = searchPath(path, sizeof path, settings().pathList) && fsAttributes(path, attrs) &&
                !attrs.directory;
    }
    setLogical(a[0], found);
}

void fnGetenv(Term* a, int) {
    TermText name = termString(a[0]);
    char* upper = termTempAlloc(static_cast<std::size_t>(name.length) + 1);
    for (int i = 0; i < name.length; ++i) {
        char c = name.chars[i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    upper[name.length] = '\0';
    const char* value = std::getenv(upper);
    setStringFromC(a[0], value ? value : "");
}

// "Linux 6.01" from the kernel's name and the leading numbers of its release.
void fnOs(Term* a, int) {
    struct utsname info {};
    int major = 0, minor = 0;
    const char* name = "Linux";
    if (uname(&info) == 0) {
        name = info.sysname;
        std::sscanf(info.release, "%d.%d", &major, &minor);
    }
    char text[sizeof info.sysname + 24];
    std::snprintf(text, sizeof text, "%s %d.%02d", name, major, minor);
    setStringFromC(a[0], text);
}

}  // namespace

void registerSystemBuiltins(BuiltinBody* table) {
    table[FnFile] = fnFile;
    table[FnGetenv] = fnGetenv;
    table[FnIif] = fnIif;
    table[FnOs] = fnOs;
    table[FnVersion] = fnVersion;
}

}  // namespace qb
