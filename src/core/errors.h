// errors: error codes, raising, catch frames and message texts.
//
// Every failure is raised as a 16-bit ErrorCode, optionally with a text of at
// most 79 characters, and passes to the innermost catch frame that accepts it.
// Catch frames are C++ exceptions: a CatchFrame object counts as one entry of
// the 57-entry frame stack while it lives.  Raising picks the target frame at
// once (walking from the top down, the first frame whose filter is 0 or equal
// to the code) and throws a Raised carrying the target's depth; every frame
// between the thrower and the target is abandoned by unwinding.
//
// Usage (the handler pattern):
//
//     CatchFrame frame;
//     try {
//         ... guarded work ...
//     } catch (Raised& r) {
//         if (!frame.caught(r)) throw;      // meant for a frame below
//         ... release resources ...
//         reraise(frame);                  // or handle, or frame.rearm()
//     }
//
// A frame that caught has filter -1 until re-armed, so an error raised in its
// own handler goes to the frames below.  With no frame able to catch, the
// last-resort report prints "Error: %s\n" (and "Message: %s\n") on standard
// output and ends the process with status 1.
#pragma once
#include <cstdint>

namespace qb {

// The codes and their names are listed in core/errcodes.h.
using ErrorCode = std::uint16_t;

// The exception object.  `target` is the depth (1-based) of the frame that
// catches it; the code and text are also stored in that frame.  Each frame
// keeps its own copy of the text (at most 79 characters), so the text stays
// valid while the frame lives even if its handler raises and catches other
// errors before it re-raises.
struct Raised {
    ErrorCode code;
    const char* text;  // the catching frame's copy of the text, or nullptr
    int target;
};

constexpr int kMaxCatchFrames = 57;
constexpr int kErrorTextMax = 79;

class CatchFrame {
public:
    CatchFrame();   // pushFrame: raises kErrFrameOverflow on the 58th
    ~CatchFrame();  // popFrame (if still pushed)
    CatchFrame(const CatchFrame&) = delete;
    CatchFrame& operator=(const CatchFrame&) = delete;

    // True when this frame is the one `r` was raised to.
    bool caught(const Raised& r) const { return r.target == depth_; }
    void setFilter(int filter);  // 0 catches all, a code catches that one
    void rearm() { setFilter(0); }
    void pop();  // popFrame before the destructor runs
    ErrorCode code() const;
    const char* text() const;  // nullptr when the error had none
    int depth() const { return depth_; }

private:
    int depth_;
    bool pushed_;
};

[[noreturn]] void raiseError(ErrorCode code);
[[noreturn]] void raiseErrorText(const char* text, ErrorCode code);
// Raises the current operating-system error (errno mapped to the
// interpreter's numbers), with `name` as text.
[[noreturn]] void raiseFileError(const char* name);
[[noreturn]] void raiseOsError();
// Raises `code` with "Source file %s, Line %d".
[[noreturn]] void internalCheck(ErrorCode code, const char* module, int line);
// Re-raises the error a frame has caught, with its code and text.
[[noreturn]] void reraise(const CatchFrame& frame);

// The operating-system error number the next raiseOsError/raiseFileError
// uses; set from errno by osErrorFromErrno(), or directly (writeExact sets
// 28).  When nothing was set since the last such raise, the raise maps the
// current errno itself, so callers may simply raise after a failed call.
void setOsError(int number);
int osError();
// Maps a Linux errno value onto the interpreter's operating-system numbers
// (table in errors.cpp), sets that number for the next raise and returns it.
int osErrorFromErrno(int err);

// The composed message of a code; a static 64-byte buffer overwritten by the
// next call.
const char* messageText(ErrorCode code);
// The dictionary's encoded bytes of a code's message (NUL-terminated), or
// nullptr when the dictionary has no entry for it; for tests and tools.
const unsigned char* messageDictionaryBytes(ErrorCode code);

// Set when an error has been shown to the user (command loop, runReported,
// the program error window): a headless run then ends with status 1.
void noteErrorReported();
bool errorWasReported();

// Number of frames currently pushed (for tests and panic recovery).
int catchFrameDepth();

// The last-resort report: runs services().lastResort (once), prints "Error: %s\n" and,
// with a text, "Message: %s\n" on standard output, flushes it and exits with
// status 1.
[[noreturn]] void lastResortReport(ErrorCode code, const char* text);

}  // namespace qb
