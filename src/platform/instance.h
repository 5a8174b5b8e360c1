// instance: the service socket of a resident interpreter -- the
// single-instance test, the four service functions and the --call client.
//
// A resident interpreter listens on a Unix-domain socket in a directory
// private to the user ($XDG_RUNTIME_DIR/quillbarrow, else
// /tmp/quillbarrow-<uid>, mode 0700 and owned by the user, or it is not
// trusted), named resident.sock.  A service thread answers it: every
// connection's peer credentials (SO_PEERCRED) must name this user, or the
// connection is closed unanswered.
//
// The wire form of one request and its answer (one per connection):
//   request: 1 byte function; function 1 adds kServiceTextSize bytes of
//            command text (NUL-padded)
//   answer:  2 bytes little-endian result word; functions 1 (when it ran)
//            and 2 add kServiceTextSize bytes: the pop-up buffer
// Functions: 0 version (0102h), 1 run a command (FFFEh while the
// interpreter is up or another run is waiting), 2 the pop-up buffer, 3 the
// state (1 up, 0 asleep); any other FFFFh.
//
// A run request is not answered by the thread: it is handed to the main
// thread through instanceWakeFd() / instanceTakeRequest(), which pops the
// interpreter up, and answered by instanceAnswer() when the interpreter
// goes back to sleep.  The thread reads only what the main thread published
// (the awake flag, the buffer at the last sleep), under a lock.
#pragma once
#include <cstdint>

namespace qb {

constexpr int kServiceTextSize = 128;
constexpr std::uint16_t kServiceVersion = 0x0102;
constexpr std::uint16_t kServiceRefused = 0xFFFE;
constexpr std::uint16_t kServiceUnknown = 0xFFFF;

// True when a resident interpreter of this user answers the version
// request.  A socket nobody listens on (left by a dead process) is removed.
bool instanceRunning();
// Starts answering (going resident); failures leave the test answering no.
void instanceListen();
// Stops answering, ends the thread and removes the socket (idempotent).
void instanceClose();
// The socket's path ("" when the private directory cannot be used).
const char* instanceSocketPath();

// --- the main thread's side -----------------------------------------------------
// Readable while a run request waits to be taken; -1 when not listening.
int instanceWakeFd();
// Takes the waiting run request: its text (NUL-terminated, at most
// kServiceTextSize - 1 characters) into `text`.  False when none waits.
bool instanceTakeRequest(char text[kServiceTextSize]);
// Answers the run request taken last with `buffer` (kServiceTextSize bytes)
// and closes its connection; nothing when there is none.
void instanceAnswer(const char* buffer);
// The interpreter is up (true) or asleep; asleep also publishes `buffer`
// (kServiceTextSize bytes) as what function 2 answers.
void instanceSetAwake(bool up, const char* buffer);

// --- the client (quill --call) ----------------------------------------------------
enum class CallResult { Answered, NotResident, Refused, TooLong, Failed };
// Sends `text` as a run request; on Answered, `answer` holds the pop-up
// buffer (NUL-terminated).
CallResult instanceCall(const char* text, char answer[kServiceTextSize]);

}  // namespace qb
