// errors: the catch-frame stack, raising, re-raising, the operating-system
// error number and the last-resort report.  Message composition lives in
// messages.cpp.
//
// Invariants:
//   - g_errors.depth frames are pushed; frame records 1..depth (1-based) are live.
//   - A raise picks its target at once and truncates the stack to it, so the
//     frames above are already gone while C++ unwinds through their owners;
//     their destructors find depth_ > g_errors.depth and do nothing.
//   - Each frame record keeps its own copy of the caught text, so the text
//     a handler reads or re-raises stays intact even when its clean-up code
//     raises and catches other errors with texts.
#include "core/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errcodes.h"
#include "core/services.h"

namespace qb {

namespace {

struct FrameRecord {
    int filter;  // 0 all, -1 caught, else one code
    ErrorCode code;
    bool hasText;
    char text[kErrorTextMax + 1];
};

// The module's mutable state, one record.  Catch frames are pushed and
// popped by CatchFrame's constructor and destructor, so nothing resets them
// from outside; errorReported lives for the whole process (the exit status).
struct ErrorState {
    FrameRecord frames[kMaxCatchFrames + 1];  // index 0 unused
    int depth = 0;                            // catch frames pushed
    char errorText[kErrorTextMax + 1];        // the shared error-text buffer
    char checkText[kErrorTextMax + 1];        // internalCheck's text
    int osError = 0;                          // the last operating-system error number
    bool osErrorPending = false;              // set explicitly since the last raise
    bool errorReported = false;               // an error was shown to the user
};
ErrorState g_errors;

// Copies at most kErrorTextMax characters; source and target may be equal.
void copyText(char* to, const char* from) {
    std::size_t n = std::strlen(from);
    if (n > kErrorTextMax) n = kErrorTextMax;
    std::memmove(to, from, n);
    to[n] = '\0';
}

int findTarget(ErrorCode code) {
    for (int d = g_errors.depth; d >= 1; --d) {
        int f = g_errors.frames[d].filter;
        if (f == 0 || f == static_cast<int>(code)) return d;
    }
    return 0;
}

// errno -> interpreter number.  The targets are the numbers whose texts the
// message table knows; the second block sends the remaining common Linux
// conditions to their nearest meaning:
//   EISDIR, EROFS, ETXTBSY, EBUSY, ENOTEMPTY, EAGAIN, EIO -> 13 (refused)
//   ENOTDIR, ENAMETOOLONG, ELOOP, ENXIO, ENODEV          -> 2  (not found)
//   EFBIG, EDQUOT                                        -> 28 (disk full)
//   EOVERFLOW                                            -> 34 (too large)
//   ESPIPE and anything else unknown                     -> 22 (invalid)
struct ErrnoMap {
    int err;
    int number;
};
constexpr ErrnoMap kErrnoMap[] = {
    {0, 0},       {ENOENT, 2},       {E2BIG, 7},   {ENOEXEC, 8},    {EBADF, 9},    {ENOMEM, 12},
    {EACCES, 13}, {EPERM, 13},       {EEXIST, 17}, {EXDEV, 18},     {EINVAL, 22},  {EMFILE, 24},
    {ENFILE, 24}, {ENOSPC, 28},      {EDOM, 33},   {ERANGE, 34},    {EDEADLK, 36}, {EISDIR, 13},
    {EROFS, 13},  {ETXTBSY, 13},     {EBUSY, 13},  {ENOTEMPTY, 13}, {EAGAIN, 13},  {EIO, 13},
    {ENOTDIR, 2}, {ENAMETOOLONG, 2}, {ELOOP, 2},   {ENXIO, 2},      {ENODEV, 2},   {EFBIG, 28},
    {EDQUOT, 28}, {EOVERFLOW, 34},   {ESPIPE, 22},
};

}  // namespace

// --- frames ------------------------------------------------------------------

CatchFrame::CatchFrame() : depth_(0), pushed_(false) {
    if (g_errors.depth >= kMaxCatchFrames) raiseError(kErrFrameOverflow);
    depth_ = ++g_errors.depth;
    pushed_ = true;
    FrameRecord& f = g_errors.frames[depth_];
    f.filter = 0;
    f.code = 0;
    f.hasText = false;
    f.text[0] = '\0';
}

CatchFrame::~CatchFrame() { pop(); }

void CatchFrame::pop() {
    if (!pushed_) return;
    pushed_ = false;
    if (depth_ <= g_errors.depth) g_errors.depth = depth_ - 1;
}

void CatchFrame::setFilter(int filter) {
    if (pushed_ && depth_ <= g_errors.depth) g_errors.frames[depth_].filter = filter;
}

ErrorCode CatchFrame::code() const { return g_errors.frames[depth_].code; }

const char* CatchFrame::text() const {
    const FrameRecord& f = g_errors.frames[depth_];
    return f.hasText ? f.text : nullptr;
}

int catchFrameDepth() { return g_errors.depth; }

// --- raising -----------------------------------------------------------------

void raiseErrorText(const char* text, ErrorCode code) {
    if (text) {
        copyText(g_errors.errorText, text);
        text = g_errors.errorText;
    }
    int target = findTarget(code);
    if (target == 0) lastResortReport(code, text);

    FrameRecord& f = g_errors.frames[target];
    f.filter = -1;
    f.code = code;
    f.hasText = text != nullptr;
    if (text) copyText(f.text, text);
    g_errors.depth = target;
    throw Raised{code, f.hasText ? f.text : nullptr, target};
}

void raiseError(ErrorCode code) { raiseErrorText(nullptr, code); }

void reraise(const CatchFrame& frame) { raiseErrorText(frame.text(), frame.code()); }

void internalCheck(ErrorCode code, const char* module, int line) {
    std::snprintf(g_errors.checkText, sizeof g_errors.checkText, "Source file %s, Line %d", module,
                  line);
    raiseErrorText(g_errors.checkText, code);
}

// --- operating-system errors -------------------------------------------------

int osErrorFromErrno(int err) {
    int number = 22;
    for (const ErrnoMap& m : kErrnoMap) {
        if (m.err == err) {
            number = m.number;
            break;
        }
    }
    setOsError(number);
    return number;
}

void setOsError(int number) {
    g_errors.osError = number;
    g_errors.osErrorPending = true;
}

int osError() { return g_errors.osError; }

// The number set since the last raise, else the mapped current errno.
static ErrorCode takeOsError() {
    if (!g_errors.osErrorPending) osErrorFromErrno(errno);
    g_errors.osErrorPending = false;
    return static_cast<ErrorCode>(g_errors.osError);
}

void raiseFileError(const char* name) { raiseErrorText(name, takeOsError()); }

void raiseOsError() { raiseError(takeOsError()); }

// --- last resort ---------------------------------------------------------------

void lastResortReport(ErrorCode code, const char* text) {
    if (auto hook = services().lastResort) {
        services().lastResort = nullptr;  // a hook that raises must not loop
        hook();
    }
    std::printf("Error: %s\n", messageText(code));
    if (text) std::printf("Message: %s\n", text);
    std::fflush(stdout);
    std::exit(1);
}

void noteErrorReported() { g_errors.errorReported = true; }
bool errorWasReported() { return g_errors.errorReported; }

}  // namespace qb
