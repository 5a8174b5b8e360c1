// sysinfo: what the interpreter asks the operating system about itself and
// its surroundings -- environment variables, the system's name and version,
// and whether a name is an ordinary file.
//
// Nothing here raises: absence is reported through the results.  Texts
// returned are owned by the operating system or by this module and stay
// valid until the next call of the same function.
#pragma once

namespace qb {

// The value of the environment variable `name` exactly as written (no case
// change), or nullptr when it is not set.
const char* sysEnvironment(const char* name);

// The operating system's name and the leading "major.minor" numbers of its
// release ("Linux", 6, 1 for release 6.1.0-13).  Numbers that cannot be
// read are 0; the name is never nullptr.
struct SysVersion {
    const char* name;
    int major;
    int minor;
};
SysVersion sysVersion();

// `name` (resolved like every file name, platform/fs.h) exists and is a
// regular file: not a directory, device, pipe or socket.
bool sysIsRegularFile(const char* name);

}  // namespace qb
