// sysinfo: environment variables, the system's name and version, and the
// regular-file test, read from Linux (getenv, uname, stat).
//
// Invariant: the version text is read once and kept for the run; the
// system's release does not change under a running process.
#include "platform/sysinfo.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>

#include "platform/fs.h"

namespace qb {

namespace {

struct VersionCache {
    bool read = false;
    char name[sizeof(utsname::sysname)] = "Linux";
    SysVersion version{name, 0, 0};
};
VersionCache g_version;

}  // namespace

const char* sysEnvironment(const char* name) { return std::getenv(name); }

SysVersion sysVersion() {
    if (!g_version.read) {
        g_version.read = true;
        struct utsname info {};
        if (uname(&info) == 0) {
            std::snprintf(g_version.name, sizeof g_version.name, "%s", info.sysname);
            int major = 0, minor = 0;
            std::sscanf(info.release, "%d.%d", &major, &minor);
            g_version.version.major = major;
            g_version.version.minor = minor;
        }
    }
    return g_version.version;
}

bool sysIsRegularFile(const char* name) {
    char path[4096];
    struct stat st;
    return fsResolveExisting(name, path, sizeof path) && stat(path, &st) == 0 &&
           S_ISREG(st.st_mode);
}

}  // namespace qb
