// builtins_system: the functions that ask the operating system or choose
// between values -- FILE, GETENV, IIF, OS and VERSION.
//
// FILE completes the name along the SET PATH list (as the file commands do)
// and accepts only a regular file.  GETENV upper-cases the name before it
// looks.  OS gives the system's name and its version as "major.minor" with
// two minor digits.  IIF returns a name argument unresolved; whatever uses
// the result resolves it.  The operating system is reached only through
// platform/sysinfo.h.
#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/settings.h"
#include "expr/builtins.h"
#include "expr/term.h"
#include "platform/sysinfo.h"

namespace qb {

namespace {

const char kVersionText[] = "Quillbarrow V1.2";

}  // namespace

void fnVersion(Term* a, int) { setStringRef(a[0], kVersionText); }

void fnIif(Term* a, int) { a[0] = a[0].logical ? a[1] : a[2]; }

void fnFile(Term* a, int) {
    TermText name = termString(a[0]);
    bool found = false;
    char path[kPathBufferSize];
    if (name.length > 0 && name.length < static_cast<int>(sizeof path)) {
        std::memcpy(path, name.chars, name.length);
        path[name.length] = '\0';
        found = searchPath(path, sizeof path, settings().pathList) && sysIsRegularFile(path);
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
    const char* value = sysEnvironment(upper);
    setStringFromC(a[0], value ? value : "");
}

// "Linux 6.01" from the system's name and the leading numbers of its release.
void fnOs(Term* a, int) {
    SysVersion v = sysVersion();
    char text[96];
    std::snprintf(text, sizeof text, "%s %d.%02d", v.name, v.major, v.minor);
    setStringFromC(a[0], text);
}

}  // namespace qb
