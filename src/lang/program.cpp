// program: DO, program frames, the program handler, the block statements,
// RETURN, CANCEL, PARAMETERS and ON ERROR (see program.h).
//
// Invariants:
//   - g_program.current, g_program.depth and g_program.name describe the innermost running program
//     and are restored by the runner / DO that changed them on every path;
//   - the skip counters (loop, IF, CASE nesting while skipping) and the
//     case-taken flag are process-wide; a counter is above 0 only while a
//     skip is in progress, since a structure that starts running resets it;
//   - block entries hold header offsets, never addresses, so they survive
//     paging of the code stream.
#include "lang/program.h"

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/keyboard.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/xfree.h"
#include "dbcmd/auxfile.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/dcode.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "expr/term.h"
#include "lang/binprog.h"
#include "lang/cmdparse.h"
#include "lang/cmdtable.h"
#include "lang/errwin.h"
#include "lang/grammar.h"
#include "lang/synonyms.h"
#include "platform/fs.h"
#include "screen/output.h"

namespace qb {

namespace {

constexpr std::uint16_t kMoveBack = 0x80;
constexpr std::uint8_t kSkipLoop = 1, kSkipIf = 2, kSkipCase = 4;

// The module's mutable state, one record.  resetProgramState() forgets the
// running programs and the block nesting (panic recovery, after their frames
// were unwound); the last error and its message stay for ERROR()/MESSAGE().
struct ProgramState {
    ProgramFrame* current = nullptr;      // the innermost running program
    int depth = 0;                        // programs running
    char name[kProgramNameMax + 1] = "";  // PROGRAM()'s name

    // Block statements open in the statement being compiled.
    std::uint16_t loopNest = 0;
    std::uint16_t ifNest = 0;
    std::uint16_t caseNest = 0;
    bool caseTaken = false;  // a CASE branch of the DO CASE ran

    ErrorCode lastError = 0;                   // ERROR()
    char lastMessage[kErrorTextMax + 1] = "";  // MESSAGE()
};
ProgramState g_program;

// The handler's 512-byte working buffer ("Temp"), freed on every way out.
struct LineBuffer {
    char* text;
    LineBuffer() : text(static_cast<char*>(memAlloc(kLineBufferSize, TagTemp))) { text[0] = '\0'; }
    ~LineBuffer() { memFree(text); }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
};

// Puts the program name of the caller back when DO is left.
struct NameGuard {
    char saved[kProgramNameMax + 1];
    NameGuard() { std::memcpy(saved, g_program.name, sizeof saved); }
    ~NameGuard() { std::memcpy(g_program.name, saved, sizeof saved); }
    NameGuard(const NameGuard&) = delete;
    NameGuard& operator=(const NameGuard&) = delete;
};

ProgramFrame* requireProgram() {
    if (!g_program.current) raiseError(kErrNoProgram);
    return g_program.current;
}

// The statement check made before a program starts: the reserves of catch
// frames and temporary marks, the machine stack and Esc typed ahead.
void programStartCheck() {
    if (catchFrameDepth() + kProgramFrameReserve > kMaxCatchFrames ||
        tempDepth() + kProgramMarkReserve >= kTempStackDepth)
        raiseError(kErrTooDeep);
    pollKeyboard();
}

// --- frames -----------------------------------------------------------------------

ProgramFrame* newFrame(std::FILE* source) {
    ArenaPtr<ProgramFrame> owned(
        static_cast<ProgramFrame*>(memAllocZero(1, sizeof(ProgramFrame), TagProg)));
    owned->blocks = static_cast<BlockEntry*>(memAllocZero(kMaxBlocks, sizeof(BlockEntry), TagProg));
    ProgramFrame* p = owned.release();
    p->source = source;
    p->parent = g_program.current;
    p->stepPosition = -1;
    p->errorCommand = g_program.current ? g_program.current->errorCommand : nullptr;
    return p;
}

void releaseParameters(ProgramFrame* p) {
    if (!p->parameters) return;
    for (Term* t = p->parameters; t->type != TermType::Empty; ++t) releaseTerm(t);
    memFree(p->parameters);
    p->parameters = nullptr;
}

// Copies the WITH values (up to and including the ending Empty term).
void copyParameters(ProgramFrame* p, const Term* values) {
    std::size_t n = 0;
    while (values[n].type != TermType::Empty) ++n;
    p->parameters = static_cast<Term*>(memAllocZero(n + 1, sizeof(Term), TagProg));
    for (std::size_t i = 0; i < n; ++i) copyTermInto(&p->parameters[i], values[i], TagProg);
}

void declareArgs(const char* argText) {
    Term* var = declareVariable(plainName("_ARGS"), false);
    if (!var) raiseError(kErrBadParameter);
    Term text;
    setStringRef(text, argText);
    storeInto(var, text, 0);
}

// What a runner set up, so that one routine can undo any part of it.
struct RunState {
    ProgramFrame* frame = nullptr;
    bool levelOpen = false;
    bool ownsStream = false;
};

// The release steps of a program's end (normal or by error).
void endProgram(RunState& run, ErrorCode code, bool summary) {
    ProgramFrame* p = run.frame;
    if (!p) return;
    releaseParameters(p);
    if (p->errorCommandOwned) memFree(p->errorCommand);
    p->errorCommand = nullptr;
    if (summary) writeChangeSummary(code);
    freeChanges(p);
    g_program.current = p->parent;
    if (p->source) std::fclose(p->source);
    if (run.levelOpen) {
        popLevel();
        --g_program.depth;
    }
    CodeStream* stream = run.ownsStream ? p->code : nullptr;
    memFree(p->blocks);
    memFree(p);
    run.frame = nullptr;
    if (stream) releaseStream(stream);
}

// RETURN and RETURN TO MASTER raise 0x6014 with a text, CANCEL without.
bool isReturn(ErrorCode code, const char* text) { return code == kErrCancelled && text && *text; }

// RETURN is consumed by this program (see program.h's runners).
bool consumesReturn(const ProgramFrame* p, ErrorCode code, const char* text) {
    if (!isReturn(code, text)) return false;
    return !p->parent || std::strcmp(text, "M") != 0 || !p->parent->parent;
}

using Runner = void (*)(ProgramFrame* p);

// The body both runners share: frame, level, parameters, run, release.
void runProgram(std::FILE* source, CodeStream* compiled, const Term* values, const char* argText,
                Runner run) {
    RunState state;
    CatchFrame frame;
    try {
        state.frame = newFrame(source);
        source = nullptr;  // the frame owns it now
        g_program.current = state.frame;
        pushLevel(g_program.name);
        state.levelOpen = true;
        ++g_program.depth;
        if (values) copyParameters(state.frame, values);
        if (argText) declareArgs(argText);
        if (compiled) {
            state.frame->code = compiled;
        } else {
            state.frame->code = createStream(kSwapStreamHandle, true);
            state.ownsStream = true;
        }
        run(state.frame);
        frame.pop();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (source) std::fclose(source);
        bool consumed = state.frame && consumesReturn(state.frame, frame.code(), frame.text());
        // A program left by RETURN (or RETURN TO MASTER) has ended as it
        // meant to: its change summary says so, not "Program cancelled".
        ErrorCode ending = isReturn(frame.code(), frame.text()) ? kErrNull : frame.code();
        endProgram(state, ending, compiled == nullptr);
        if (consumed) return;
        reraise(frame);
    }
    endProgram(state, kErrNull, compiled == nullptr);
}

void runSource(ProgramFrame* p) { runStatementCode(p->code, programHandler); }
void runCompiled(ProgramFrame* p) { runStatementCode(p->code, errorOnlyHandler); }

// --- the program handler's parts ------------------------------------------------------

// The logical line at file position `at`; the file position is kept.
void rereadLine(ProgramFrame* p, std::uint32_t at, char* buffer) {
    buffer[0] = '\0';
    long here = std::ftell(p->source);
    if (std::fseek(p->source, static_cast<long>(at), SEEK_SET) == 0)
        readLogicalLine(buffer, kLineBufferSize, p->source);
    std::fseek(p->source, here, SEEK_SET);
}

// The source text of the current statement: its correction, else the line.
void statementText(ProgramFrame* p, char* buffer) {
    StatementFrame* f = currentFrame();
    if (ChangeRecord* r = findChange(p, f->segment)) {
        std::strncpy(buffer, r->text, kLineBufferSize - 1);
        buffer[kLineBufferSize - 1] = '\0';
        return;
    }
    rereadLine(p, f->value32, buffer);
}

// Reads logical lines until one compiles to a statement in `statement`;
// returns the compile result (0 at the end of the file) and the file
// position of the statement's first physical line in `position`.
std::uint16_t readStatement(ProgramFrame* p, char* line, CodeStream* statement, long& position) {
    for (;;) {
        position = std::ftell(p->source);
        bool tooLong = false;
        int lines = readLogicalLine(line, kLineBufferSize, p->source, &tooLong);
        if (lines == 0) return 0;
        p->linesRead = static_cast<std::uint16_t>(p->linesRead + lines);
        if (tooLong) return compileErrorLine(statement, kErrStringTooLong);
        std::uint16_t compiled = compileCommandLine(statement, line, false);
        if (compiled != 0) return compiled;
    }
}

// Appends the limit statement (see program.h) at the end of the code, for
// the line at `position` ending at line number linesRead.
void appendLimitStatement(ProgramFrame* p, long position) {
    p->overflowAt = static_cast<std::uint16_t>(streamLength(p->code) - 1);  // the END's place
    emitXsegStatement(p->code, FlagClassMask, static_cast<std::uint32_t>(position), p->linesRead);
    const std::uint8_t record[5] = {CmdError, kErrNoMemory & 0xFF, kErrNoMemory >> 8, 0, 0};
    emitCommand(p->code, 5, record);
    p->codeFull = 1;
}

// Points the limit statement at the line at `position` (ending at line
// number linesRead), with no change record and class 7 again.
void moveLimitStatement(ProgramFrame* p, long position) {
    std::uint8_t* header = positionForPatch(p->code, p->overflowAt);
    header[0] = opByte(OpXseg, FlagClassMask);
    writeXseg(header + 1, XsegOperands{static_cast<std::uint32_t>(position), p->linesRead, 0});
}

// Moves the limit statement on to the next statement of the file; false at
// the end of the file.
bool nextLimitLine(ProgramFrame* p) {
    LineBuffer line;
    StreamRef statement(createStream(kMemoryStreamHandle, true));
    long position = 0;
    std::uint16_t compiled = readStatement(p, line.text, statement, position);
    if (compiled) moveLimitStatement(p, position);
    return compiled != 0;
}

// Appends the statement header and `statement` to the program's code; false
// (and the code as it was) when that would pass kProgramCodeLimit.  On any
// other failure (no swap file, a full swap device) the code also goes back
// to the statements before, so it always ends with an END after whole
// statements.
bool appendStatement(ProgramFrame* p, CodeStream* statement, std::uint16_t compiled,
                     long position) {
    auto end = static_cast<std::uint16_t>(streamLength(p->code) - 1);  // the trailing END
    if (std::uint32_t(end) + 1 + kXsegOperandBytes + streamLength(statement) > kProgramCodeLimit)
        return false;
    bool fits = true;
    CatchFrame frame;
    try {
        emitXsegStatement(p->code, static_cast<std::uint8_t>(compiled & 7),
                          static_cast<std::uint32_t>(position), p->linesRead);
        appendStream(p->code, statement);
        // Blocks crossed on the way may have taken it past the limit.
        fits = streamLength(p->code) <= kProgramCodeLimit;
        frame.pop();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        truncateStream(p->code, end);
        emitOp(p->code, opByte(OpEnd));
        if (frame.code() != kErrNoMemory) reraise(frame);
        return false;  // the 16-bit stream itself is full
    }
    if (!fits) {
        truncateStream(p->code, end);
        emitOp(p->code, opByte(OpEnd));
    }
    return fits;
}

bool onErrorCheck(ProgramFrame* p, ErrorCode error);

// The end of the file with a block still open (see program.h): the report,
// then the blocks are dropped.  Esc raises the error (the handler passes it
// on as it is); otherwise the program ends normally.
void reportOpenBlock(ProgramFrame* p) {
    BlockEntry entry = p->blocks[p->blockDepth - 1];
    p->blockDepth = 0;
    ErrorCode code = (entry.flags & FlagLoop) ? kErrMisplacedEnddo
                     : (entry.flags & FlagIf) ? kErrMisplacedEndif
                                              : kErrMisplacedCase;
    if (onErrorCheck(p, code)) return;
    std::uint8_t operands[kXsegOperandBytes];
    for (int i = 0; i < kXsegOperandBytes; ++i)
        operands[i] = byteAt(p->code, static_cast<std::uint16_t>(entry.offset + 1 + i));
    XsegOperands opening = readXseg(operands);
    LineBuffer line;
    if (ChangeRecord* r = findChange(p, opening.segment)) {
        std::strncpy(line.text, r->text, kLineBufferSize - 1);
        line.text[kLineBufferSize - 1] = '\0';
    } else {
        rereadLine(p, opening.value32, line.text);
    }
    if (errorWindow(line.text, g_program.name, opening.value16, code, nullptr) == AnswerCancel) {
        p->endReported = 1;
        raiseError(code);
    }
}

// Handler code 4: compiles the next statement onto the program's code; one
// that would pass the size limit becomes the limit statement.
int compileNextStatement(ProgramFrame* p) {
    LineBuffer line;
    StreamRef statement(createStream(kMemoryStreamHandle, true));
    int result = SegSkip;
    long position = 0;
    std::uint16_t compiled = readStatement(p, line.text, statement, position);
    if (compiled != 0) {
        result = SegContinue;
        if (p->codeFull) {
            // Only a skip passes the limit statement: the next line
            // fails in its place.
            moveLimitStatement(p, position);
            StatementFrame* f = currentFrame();
            f->value32 = static_cast<std::uint32_t>(position);
            f->value16 = p->linesRead;
            f->segment = 0;
            raiseError(kErrNoMemory);
        }
        if (!appendStatement(p, statement, compiled, position)) appendLimitStatement(p, position);
    } else if (p->blockDepth > 0 && !p->codeFull) {
        reportOpenBlock(p);
    }
    return result;
}

int echoStatement(ProgramFrame* p) {
    LineBuffer line;
    statementText(p, line.text);
    useOutputWindow();
    writeText("\n");
    writeText(line.text);
    return SegContinue;
}

void stepCheck(ProgramFrame* p) {
    StatementFrame* f = currentFrame();
    if (p->stepPosition == f->statementStart) {
        p->stepPosition = -1;
        return;
    }
    p->stepPosition = f->statementStart;
    raiseError(kErrStepInterrupt);
}

// Runs the ON ERROR command for `error`; false when none applies.
bool onErrorCheck(ProgramFrame* p, ErrorCode error) {
    if (!p || !p->errorCommand) return false;
    if (error == kErrCancelled || error == kErrQuit || error == kErrStepInterrupt) return false;
    g_program.lastError = error;
    std::strncpy(g_program.lastMessage, messageText(error), kErrorTextMax);
    g_program.lastMessage[kErrorTextMax] = '\0';
    executeCommandText(p->errorCommand, 0);
    return true;
}

// Handler code 0 after ON ERROR: the error window and its answer.
int askAboutError(ProgramFrame* p, ErrorCode error, const char* text) {
    LineBuffer line;
    statementText(p, line.text);
    StatementFrame* f = currentFrame();
    int answer = errorWindow(line.text, g_program.name, f->value16, error, text);
    if (answer == AnswerCancel) return SegRethrow;
    if (answer == AnswerIgnore) return SegSkip;
    ChangeRecord* record = findChange(p, f->segment);
    if (!record) {
        // The window offers at most kErrorEditMax characters: a longer
        // statement left as offered is a retry, not a cut-off correction.
        LineBuffer original;
        rereadLine(p, f->value32, original.text);
        original.text[kErrorEditMax] = '\0';
        if (std::strcmp(original.text, line.text) == 0) return SegContinue;
    }
    std::uint8_t statementClass = 0;
    f->segment = makeChange(p, record, line.text, f->value16, statementClass);
    f->skipMode = statementClass;
    return SegRetryReplacement;
}

// The error is the limit statement's own.
bool atLimitStatement(const ProgramFrame* p, ErrorCode error) {
    return p->codeFull && error == kErrNoMemory && currentFrame()->statementStart == p->overflowAt;
}

// The limit statement failed: ON ERROR or the error window, then on to the
// next line unless the user retries (Enter: it fails again, no correction
// can take its place) or cancels (Esc).  At the end of the file the skip
// leads to the END, where the program ends.
int answerAtLimit(ProgramFrame* p, ErrorCode error, const char* text) {
    if (!onErrorCheck(p, error)) {
        LineBuffer line;
        statementText(p, line.text);
        int answer = errorWindow(line.text, g_program.name, currentFrame()->value16, error, text);
        if (answer == AnswerCancel) return SegRethrow;
        if (answer != AnswerIgnore) return SegContinue;
    }
    return nextLimitLine(p) ? SegContinue : SegSkip;
}

int runChange(ProgramFrame* p) {
    ChangeRecord* r = findChange(p, currentFrame()->segment);
    if (!r) internalCheck(kErrNull, "program", __LINE__);
    runCode(r->code);
    return SegContinue;
}

bool evaluateCondition(ArgSlots& slots) {
    return termLogical(*evaluateCode(requiredSlot(slots, kConditionSlot)));
}

// --- DO WHILE, DO CASE ---------------------------------------------------------------

void doWhile(std::uint16_t flags, ArgSlots& slots) {
    if (getSkip() != 0) {
        ++g_program.loopNest;
        return;
    }
    g_program.loopNest = 0;
    doWhileWith(flags, evaluateCondition(slots));
}

void doCase(std::uint16_t flags) {
    if (getSkip() != 0) {
        ++g_program.caseNest;
        return;
    }
    g_program.caseNest = 0;
    g_program.caseTaken = false;
    pushBlock(flags);
}

// Pops blocks of any class until a loop block has gone; `move` (kMoveBack or
// 0) moves the run back to the loop's statement.
void popToLoop(std::uint16_t move) {
    std::uint16_t flags;
    do {
        flags = popBlock(static_cast<std::uint16_t>(FlagClassMask | move));
    } while (!(flags & FlagLoop));
}

}  // namespace

// --- public state --------------------------------------------------------------------

ProgramFrame* currentProgram() { return g_program.current; }
int programDepth() { return g_program.depth; }
const char* currentProgramName() { return g_program.name; }
ErrorCode lastErrorCode() { return g_program.lastError; }
const char* lastErrorMessage() { return g_program.lastMessage; }

void resetProgramState() {
    g_program.current = nullptr;
    g_program.depth = 0;
    g_program.name[0] = '\0';
    g_program.loopNest = g_program.ifNest = g_program.caseNest = 0;
    g_program.caseTaken = false;
}

// --- reading source lines ----------------------------------------------------------------

namespace {

// Reads and drops the rest of a physical line (through its line feed);
// true when the line ends in ";" and blanks, so that the next physical line
// continues it.
bool skipRestOfLine(std::FILE* file) {
    bool continues = false;
    for (;;) {
        int c = std::fgetc(file);
        if (c == EOF) {
            if (std::ferror(file)) raiseOsError();
            return false;
        }
        if (c == 26) {
            std::fseek(file, 0, SEEK_END);
            return false;
        }
        if (c == '\n') return continues;
        if (c == ';') continues = true;
        else if (!isBlank(static_cast<char>(c)) && c != '\r') continues = false;
    }
}

// Drops the physical lines that continue a logical line too long for its
// buffer; returns how many were dropped.
int skipContinuation(std::FILE* file) {
    int lines = 0;
    for (;;) {
        int c = std::fgetc(file);
        if (c == EOF) {
            if (std::ferror(file)) raiseOsError();
            return lines;
        }
        std::ungetc(c, file);
        ++lines;
        if (!skipRestOfLine(file)) return lines;
    }
}

}  // namespace

int readLogicalLine(char* buffer, int size, std::FILE* file, bool* tooLong) {
    int lines = 0;
    int at = 0;
    buffer[0] = '\0';
    if (tooLong) *tooLong = false;
    // The line does not fit: the rest of it (and of its continuation) is
    // read and dropped, so no part of it is taken as a line of its own.
    for (;;) {
        if (size - at < 2) {  // a continuation with no room left
            lines += skipContinuation(file);
            if (tooLong) *tooLong = true;
            break;
        }
        char* line = buffer + at;
        if (!std::fgets(line, size - at, file)) {
            if (std::ferror(file)) raiseOsError();
            break;
        }
        ++lines;
        std::size_t n = std::strlen(line);
        if (char* eof = static_cast<char*>(std::memchr(line, 26, n))) {
            *eof = '\0';
            std::fseek(file, 0, SEEK_END);
            break;
        }
        if (n > 0 && line[n - 1] == '\n') {
            line[--n] = '\0';
            if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
        } else if (static_cast<int>(n) == size - at - 1) {
            // The buffer is full: the line fits only when its line feed
            // (or CR LF) or the end of the file comes next.
            int c = std::fgetc(file);
            if (c == '\r') {
                c = std::fgetc(file);
                if (c != '\n') {
                    if (c != EOF) std::ungetc(c, file);
                    c = 'x';  // a CR inside the line: it goes on
                }
            }
            if (c == 26) std::fseek(file, 0, SEEK_END);
            if (c != '\n' && c != EOF && c != 26) {
                std::ungetc(c, file);
                if (skipRestOfLine(file)) lines += skipContinuation(file);
                if (tooLong) *tooLong = true;
                break;
            }
        }
        char* semicolon = std::strrchr(line, ';');
        if (!semicolon) break;
        const char* rest = semicolon + 1;
        while (isBlank(*rest)) ++rest;
        if (*rest) break;
        *semicolon = '\0';
        at = static_cast<int>(semicolon - buffer);
    }
    return lines;
}

bool programPath(const char* name, char* path, std::size_t size) {
    if (std::strlen(name) + 5 > size) raiseNameTooLong(name);
    std::strcpy(path, name);
    if (!hasExtension(path)) std::strcat(path, setOn(SetProduction) ? ".qbb" : ".prg");
    resolveWithSetPath(path, size);
    return strcasecmp(path + extensionPart(path), ".qbb") == 0;
}

std::FILE* openProgramSource(const char* path) {
    int fd = openExisting(path, FileAccess::Read);
    std::FILE* source = fsStream(fd, "rb");
    if (!source) {
        int err = errno;
        closeFile(fd);
        setOsError(osErrorFromErrno(err));
        raiseFileError(path);
    }
    return source;
}

// --- running ----------------------------------------------------------------------------

void doProgram(const char* name, const Term* values, const char* argText) {
    if (std::strlen(name) > kProgramNameMax) raiseNameTooLong(name);
    NameGuard guard;
    std::strcpy(g_program.name, name);
    char path[kPathBufferSize];
    if (!programPath(name, path, sizeof path)) {
        runSourceProgram(path, values, argText);
        return;
    }
    CodeStream* stream = loadBinaryProgram(path);
    CatchFrame frame;
    try {
        runCompiledProgram(stream, values, argText);
        frame.pop();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        releaseStream(stream);
        reraise(frame);
    }
    releaseStream(stream);
}

void runSourceProgram(const char* path, const Term* values, const char* argText) {
    programStartCheck();
    runProgram(openProgramSource(path), nullptr, values, argText, runSource);
}

void runCompiledProgram(CodeStream* stream, const Term* values, const char* argText) {
    programStartCheck();
    runProgram(nullptr, stream, values, argText, runCompiled);
}

const Term* withValues(ArgSlots& slots, int k) {
    Term* first = slotTerm(slots, k);
    if (!first) return nullptr;
    int n = slotListCount(slots, k);
    if (first + n >= evalStackEnd() || first[n].type != TermType::Empty)
        raiseError(kErrDamagedCode);
    return first;
}

// --- the handlers of the evaluator --------------------------------------------------------

int programHandler(int code, ErrorCode error, const char* text) {
    ProgramFrame* p = g_program.current;
    if (!p) return SegRethrow;
    switch (code) {
    case SegReplaced: return runChange(p);
    case SegStep: stepCheck(p); return SegRethrow;
    case SegEndOfCode: return compileNextStatement(p);
    case SegEcho: return echoStatement(p);
    case SegError:
        if (error == kErrCancelled || error == kErrQuit || p->endReported) return SegRethrow;
        if (atLimitStatement(p, error)) return answerAtLimit(p, error, text);
        if (onErrorCheck(p, error)) return SegSkip;
        return askAboutError(p, error, text);
    default: return SegRethrow;
    }
}

int errorOnlyHandler(int code, ErrorCode error, const char*) {
    if (code != SegError) return code;
    return onErrorCheck(g_program.current, error) ? SegSkip : SegRethrow;
}

// --- block stack and skip mode --------------------------------------------------------

// pushBlock and popBlock for the running program `p`, inline in the block
// statements the runner runs from its table.
[[gnu::always_inline]] inline void pushBlockOf(ProgramFrame* p, std::uint16_t flags) {
    if (p->blockDepth >= kMaxBlocks) raiseError(kErrTooManyBlocks);
    p->blocks[p->blockDepth++] = BlockEntry{flags, currentFrame()->statementStart};
}

[[gnu::always_inline]] inline std::uint16_t popBlockOf(ProgramFrame* p, std::uint16_t mask) {
    if (p->blockDepth == 0) raiseError(kErrExtraEnd);
    BlockEntry entry = p->blocks[--p->blockDepth];
    if (!(entry.flags & mask & FlagClassMask)) {
        if (mask & FlagLoop) raiseError(kErrMisplacedEnddo);
        if (mask & FlagIf) raiseError(kErrMisplacedEndif);
        raiseError(kErrMisplacedCase);
    }
    if (mask & kMoveBack) gotoOffset(p->code, entry.offset);
    return entry.flags;
}

void pushBlock(std::uint16_t flags) { pushBlockOf(requireProgram(), flags); }
std::uint16_t popBlock(std::uint16_t mask) { return popBlockOf(requireProgram(), mask); }

void setSkip(std::uint8_t mode) {
    requireProgram();
    setSkipMode(mode);
}

std::uint8_t getSkip() {
    requireProgram();
    return getSkipMode();
}

// --- command handlers ----------------------------------------------------------------------

void doCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots) {
    if (option == DoWhile) {
        doWhile(flags, slots);
    } else if (option == DoCase) {
        doCase(flags);
    } else {
        const char* name = slotText(slots, kDoProgramSlot);
        if (!name) raiseError(kErrSyntax);
        doProgram(name, withValues(slots, kWithValuesSlot), nullptr);
    }
}

void ifCommand(std::uint16_t flags, std::uint16_t, ArgSlots& slots) {
    if (getSkip() != 0) {
        ++g_program.ifNest;
        return;
    }
    g_program.ifNest = 0;
    ifWith(flags, evaluateCondition(slots));
}

// The block logic of DO WHILE and IF with their condition, inline in
// runStatementKind.
[[gnu::always_inline]] inline void startBlock(std::uint16_t flags, bool running,
                                              std::uint16_t& nest, std::uint8_t skip) {
    nest = 0;
    pushBlockOf(requireProgram(), flags);
    if (!running) setSkipMode(skip);
}

void doWhileWith(std::uint16_t flags, bool running) {
    startBlock(flags, running, g_program.loopNest, kSkipLoop);
}

void ifWith(std::uint16_t flags, bool running) {
    startBlock(flags, running, g_program.ifNest, kSkipIf);
}

void elseCommand(std::uint16_t, std::uint16_t, ArgSlots&) {
    requireProgram();
    if (g_program.ifNest != 0) return;
    setSkip(getSkip() == 0 ? kSkipIf : 0);
}

void endifCommand(std::uint16_t, std::uint16_t, ArgSlots&) {
    requireProgram();
    if (g_program.ifNest > 0) {
        --g_program.ifNest;
        return;
    }
    popBlock(FlagIf);
    setSkip(0);
}

void enddoCommand(std::uint16_t, std::uint16_t, ArgSlots&) {
    requireProgram();
    if (g_program.loopNest > 0) {
        --g_program.loopNest;
        return;
    }
    if (getSkip() != 0) {
        popBlock(FlagLoop);
        setSkip(0);
        return;
    }
    popBlock(FlagLoop | kMoveBack);
}

// ENDDO outside a skip mode (what enddoCommand does there).
[[gnu::always_inline]] inline void enddoOutsideSkip() {
    ProgramFrame* p = requireProgram();
    if (g_program.loopNest > 0) {
        --g_program.loopNest;
        return;
    }
    popBlockOf(p, FlagLoop | kMoveBack);
}

void loopCommand(std::uint16_t, std::uint16_t, ArgSlots&) { popToLoop(kMoveBack); }

void exitCommand(std::uint16_t, std::uint16_t, ArgSlots&) {
    popToLoop(0);
    pushBlock(FlagLoop);
    g_program.loopNest = 0;
    setSkip(kSkipLoop);
}

void caseCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    caseWith(caseWantsCondition() && evaluateCondition(slots));
}

bool caseWantsCondition() {
    requireProgram();
    return g_program.caseNest == 0 && !g_program.caseTaken;
}

void caseWith(bool taken) {
    requireProgram();
    if (g_program.caseNest > 0) return;
    if (taken && !g_program.caseTaken) {
        g_program.caseTaken = true;
        setSkip(0);
    } else {
        setSkip(kSkipCase);
    }
}

void otherwiseCommand(std::uint16_t, std::uint16_t, ArgSlots&) {
    requireProgram();
    if (g_program.caseNest > 0) return;
    if (g_program.caseTaken) {
        setSkip(kSkipCase);
    } else {
        g_program.caseTaken = true;
        setSkip(0);
    }
}

void endcaseCommand(std::uint16_t, std::uint16_t, ArgSlots&) {
    requireProgram();
    if (g_program.caseNest > 0) {
        --g_program.caseNest;
        return;
    }
    popBlock(FlagCase);
    setSkip(0);
    g_program.caseTaken = true;
}

bool runStatementKind(std::uint8_t kind, std::uint16_t flags, bool condition) {
    // These commands take no arguments: no slot is read (or written).
    static ArgSlots none{};
    {
        CommandDepth depth;
        switch (kind) {
        case KindDoWhile: startBlock(flags, condition, g_program.loopNest, kSkipLoop); break;
        case KindIf: startBlock(flags, condition, g_program.ifNest, kSkipIf); break;
        case KindEnddo: enddoOutsideSkip(); break;  // decoded statements run at skip mode 0
        case KindElse: elseCommand(flags, 0, none); break;
        case KindEndif: endifCommand(flags, 0, none); break;
        case KindLoop: loopCommand(flags, 0, none); break;
        case KindExit: exitCommand(flags, 0, none); break;
        case KindDoCase: doCommand(flags, DoCase, none); break;
        case KindOtherwise: otherwiseCommand(flags, 0, none); break;
        case KindEndcase: endcaseCommand(flags, 0, none); break;
        case KindCase: caseWith(condition); break;
        default: internalCheck(kErrNull, "program", __LINE__);
        }
    }
    return traceAfterCommand();
}

void returnCommand(std::uint16_t flags, std::uint16_t, ArgSlots&) {
    raiseErrorText((flags & kReturnToMaster) ? "M" : "R", kErrCancelled);
}

void cancelCommand(std::uint16_t, std::uint16_t, ArgSlots&) { raiseError(kErrCancelled); }

void parametersCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    ProgramFrame* p = requireProgram();
    if (!p->parameters) raiseError(kErrNoArguments);
    Term* names = slotTerm(slots, kParameterNamesSlot);
    int count = names ? slotListCount(slots, kParameterNamesSlot) : 0;
    const Term* value = p->parameters;
    for (int i = 0; i < count; ++i, ++value) {
        if (value->type == TermType::Empty) raiseError(kErrTooFewArguments);
        if (names[i].type != TermType::Symbol) raiseError(kErrBadParameter);
        Term* var = declareVariable(symbolRefOf(names[i]), false);
        if (!var) raiseError(kErrBadParameter);
        storeInto(var, *value, 0);
    }
}

void onErrorCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    ProgramFrame* p = requireProgram();
    if (p->errorCommandOwned) {
        memFree(p->errorCommand);
        p->errorCommand = p->parent ? p->parent->errorCommand : nullptr;
        p->errorCommandOwned = 0;
    }
    if (const char* text = slotText(slots, kOnErrorCommandSlot)) {
        p->errorCommand = memDup(text, TagProg);
        p->errorCommandOwned = 1;
    }
}

}  // namespace qb
