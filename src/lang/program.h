// program: running programs -- DO, the program frames, the lazy statement
// compiler of source programs, the program handler the evaluator calls back,
// the block statements (IF, DO WHILE, DO CASE and their partners), RETURN,
// CANCEL, PARAMETERS and ON ERROR, and the ERROR()/MESSAGE() state.
//
// Invariants:
//   - the frames of running programs form a chain through `parent`; the
//     innermost is currentProgram(); programDepth() counts them and the
//     current program name is the name given to the innermost DO;
//   - every runner restores the current program, the depth, the name and
//     the variable level on every way out, and frees what it allocated;
//   - a source program's code stream only grows: a statement is compiled
//     once, when the run first reaches the END after the code compiled so
//     far, and serves every later pass (loops jump back into it); a
//     statement whose append fails is taken off again, so the code always
//     ends with an END after whole statements;
//   - XSEG headers of a source program carry the file position of the
//     statement's first physical line (32 bits) and the number of its last
//     physical line (16 bits); a non-zero segment reference is the 1-based
//     number of the program's change record that replaces the statement.
//
// Nesting limit: each running program holds catch frames (its runner, its
// run, the command in progress) and temporary marks (its run, the command in
// progress), and compiling its statements, its ON ERROR command and its
// error window need more.  DO refuses to start a program (0x6028, "Too many
// nested operations") when fewer than kProgramFrameReserve of the 57 catch
// frames or fewer than kProgramMarkReserve of the 29 usable temporary marks
// are free; the machine-stack check of pollKeyboard is made as well.  So at
// most 11 programs run at once (the one started from the command line and
// ten below it).
//
// Paging: a source program's compiled code lives only in the blocks of the
// program-code cache (dirty: nothing else holds it) and, once evicted, in
// the swap file.  So everything that pushes such a block out needs SET
// SWAPFILE, else it raises 0x402D: nesting beyond 8 running programs (each
// keeps a block; 4096-byte default cache), a program longer than the cache,
// a long binary program or COMPILE run from inside a program, and SET
// PROGBUFFERS while a program runs (resizing the cache empties it).
//
// Program size: positions in a code stream are 16-bit, so a source
// program's code holds at most kProgramCodeLimit bytes (about 2,700 one-line
// statements); the last kProgramCodeReserve bytes of the 64 KB are kept for
// the limit statement.  The statement that would pass the limit is not
// appended: in its place goes a statement of class 7 (it runs in every skip
// mode) carrying that line's position and number and a command that raises
// 0x1008 "No more memory".  From then on the program's code never grows:
// ignoring the error (F1, or an ON ERROR command) moves the limit statement
// on to the next line, which fails the same way; Enter retries it, Esc ends
// the program; at the end of the file the program ends.  A larger program
// is split into programs called with DO.
//
// A source program whose file ends while a block is still open reports it:
// ON ERROR, else the error window, shows the innermost open block's opening
// statement and line with the message of its missing closing word -- 0x6019
// "Misplaced enddo" for DO WHILE, 0x601A "Misplaced else or endif" for IF,
// 0x601B "Misplaced case, otherwise or endcase" for DO CASE.  Esc ends the
// program with that error; any other answer ends it normally.  A program
// left by RETURN, or one past its size limit, is not reported so.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/errors.h"
#include "expr/slots.h"

namespace qb {

struct CodeStream;
struct Term;
struct ChangeRecord;

constexpr int kMaxBlocks = 20;
constexpr int kProgramNameMax = 79;
constexpr int kLineBufferSize = 512;
constexpr int kProgramFrameReserve = 12;
constexpr int kProgramMarkReserve = 7;
constexpr std::uint16_t kProgramCodeReserve = 32;
constexpr std::uint16_t kProgramCodeLimit = 0xFFFF - kProgramCodeReserve;

struct BlockEntry {
    std::uint16_t flags;   // flag word of the opening statement (class bits 0-2)
    std::uint16_t offset;  // its header's offset in the code stream
};

struct ProgramFrame {
    std::FILE* source;  // the open .PRG file; nullptr when compiled
    CodeStream* code;
    ChangeRecord* changes;  // newest first
    BlockEntry* blocks;     // kMaxBlocks entries ("Prog")
    std::uint16_t blockDepth;
    std::uint16_t linesRead;  // physical lines read so far
    Term* parameters;         // WITH values ending with an Empty term, or nullptr
    ProgramFrame* parent;
    std::int32_t stepPosition;  // offset of the statement last stopped by SET STEP, -1
    char* errorCommand;         // ON ERROR command in force, or nullptr
    std::uint8_t errorCommandOwned;
    std::uint8_t codeFull;     // the code reached kProgramCodeLimit (below)
    std::uint16_t overflowAt;  // then: offset of the statement that stands in
                               // for every statement after the limit
    std::uint8_t endReported;  // the open-block report at the end was cancelled
};

// --- running -------------------------------------------------------------------
// DO name [WITH values]: `values` ends with an Empty term (nullptr: none);
// `argText` becomes the private _ARGS (nullptr: none).
void doProgram(const char* name, const Term* values, const char* argText);
void runSourceProgram(const char* path, const Term* values, const char* argText);
void runCompiledProgram(CodeStream* stream, const Term* values, const char* argText);

// The WITH values in slot k, ended by their Empty term (nullptr: none given);
// 0x4021 when damaged code left the list without its end.
const Term* withValues(ArgSlots& slots, int k);

// The SegFaultHandlers of source and of compiled programs.
int programHandler(int code, ErrorCode error, const char* text);
int errorOnlyHandler(int code, ErrorCode error, const char* text);

// Reads one command line with ";" continuations into `buffer` (`size`
// bytes); returns the physical lines read, 0 at the end of the file.  A
// logical line that does not fit (size - 1 characters) is read to its end
// and dropped, continuation lines included, and `*tooLong` is set: the
// program and COMPILE turn it into a statement raising 0x401C, so no cut
// part of it ever runs as a command of its own.
int readLogicalLine(char* buffer, int size, std::FILE* file, bool* tooLong = nullptr);

// The file DO runs for `name`: ".qbb" (SET PRODUCTION ON) or ".prg" added
// when it has no extension, searched along SET PATH and made a full path in
// `path` (`size` bytes; a name that cannot fit raises the file error).  True
// when it names a binary program (extension ".qbb").
bool programPath(const char* name, char* path, std::size_t size);
// Opens a program source file for reading; the file error when it cannot.
std::FILE* openProgramSource(const char* path);
// SourceFile: the sole owner of an open program source; the destructor
// closes it (on every way out, an error passing through included), take()
// hands it on.
class SourceFile {
public:
    explicit SourceFile(std::FILE* file) : file_(file) {}
    ~SourceFile() {
        if (file_) std::fclose(file_);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    std::FILE* get() const { return file_; }
    std::FILE* take() {
        std::FILE* file = file_;
        file_ = nullptr;
        return file;
    }

private:
    std::FILE* file_;
};

// --- state ---------------------------------------------------------------------
ProgramFrame* currentProgram();    // nullptr at the command window
int programDepth();                // PROCLEVEL
const char* currentProgramName();  // PROCNAME; "" when none

// ERROR() and MESSAGE(): the code and message text of the last error that
// went to an ON ERROR command (0 and "" before any).
ErrorCode lastErrorCode();
const char* lastErrorMessage();

// --- block stack and skip mode (0x6005 with no program) --------------------------
void pushBlock(std::uint16_t flags);
// mask: class bits to accept (bits 0-2), bit 7 = move the run back to the
// block's statement.
std::uint16_t popBlock(std::uint16_t mask);
void setSkip(std::uint8_t mode);
std::uint8_t getSkip();

// --- the program commands: grammars and their names ------------------------------
// Sub-grammar 0x84: what follows the program name of DO and a synonym call,
// a scope (which needs no table) or WITH values.
inline constexpr char kProgramArgsGrammar[] = R"(+5 +8 [ { <89> | "WITH " 7:2* } ])";
constexpr int kWithValuesSlot = 2;

inline constexpr char kDoGrammar[] =
    R"("DO " { "WHILE " 5:6 #1 +0 ! | "CASE " #3 +2 ! | 9:0 <84> #2 ! })";
enum DoOption : std::uint16_t { DoWhile = 1, DoProgram = 2, DoCase = 3 };
constexpr int kDoProgramSlot = 0;
constexpr int kConditionSlot = 6;  // DO WHILE, IF, CASE

inline constexpr char kIfGrammar[] = R"("IF " 5:6 +1)";
inline constexpr char kElseGrammar[] = R"("ELSE " +1)";
inline constexpr char kEndifGrammar[] = R"("ENDIF " +1 [ 10:0 ])";
inline constexpr char kEnddoGrammar[] = R"("ENDDO " +0 [ 10:0 ])";
inline constexpr char kLoopGrammar[] = R"("LOOP ")";
inline constexpr char kExitGrammar[] = R"("EXIT ")";
inline constexpr char kCaseGrammar[] = R"("CASE " 5:6 +2)";
inline constexpr char kOtherwiseGrammar[] = R"("OTHERWISE " +2)";
inline constexpr char kEndcaseGrammar[] = R"("ENDCASE " +2 [ 10:0 ])";
inline constexpr char kReturnGrammar[] = R"("RETURN " [ "TO MASTER " +12 ])";
constexpr std::uint16_t kReturnToMaster = flagBit(12);
inline constexpr char kCancelGrammar[] = R"("CANCEL ")";
inline constexpr char kParametersGrammar[] = R"("PARAMETERS " 8:0*)";
constexpr int kParameterNamesSlot = 0;
inline constexpr char kOnErrorGrammar[] = R"("ON ERROR " [ 10:0 ])";
constexpr int kOnErrorCommandSlot = 0;

// --- command handlers ------------------------------------------------------------
void doCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);  // 43
void ifCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
// DO WHILE and IF outside a skip mode whose condition was evaluated
// already (the runner's decoded statements): the block and the skip mode.
void doWhileWith(std::uint16_t flags, bool running);
void ifWith(std::uint16_t flags, bool running);
// CASE the same way: whether it evaluates its condition now (no CASE of the
// block taken yet, not nested in a skipped block), and the CASE with its
// value (false when it was not evaluated).
bool caseWantsCondition();
void caseWith(bool taken);
// The block logic of a decoded statement of `kind` (core/services.h)
// outside a skip mode, with its condition's value as above (false when it
// has none or was not evaluated): what its command does, with what dispatch
// does around it (services().statements.control: true when the trace hook
// ran).
bool runStatementKind(std::uint8_t kind, std::uint16_t flags, bool condition);
void elseCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void endifCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void enddoCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void loopCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void exitCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void caseCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void otherwiseCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void endcaseCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void returnCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void cancelCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void parametersCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void onErrorCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// Panic recovery: forgets every program frame (their memory goes with the
// reset of the interpreter state) and clears the skip state.
void resetProgramState();

}  // namespace qb
