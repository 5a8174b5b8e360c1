// evaluator: the DCODE stack machine - the evaluation stack, TempSpace and
// its stack of marks, the run loop with its nested execution contexts, the
// SegFaultHandler protocol, every opcode's operation and the run services
// that control flow and commands use.
//
// Invariants:
//   - EvalStack: 69 Term slots; slot 0 is a floor that is never popped; the
//     slots above the top belong to whoever pushes next (the compiler lays
//     its operands there).  Pushing past the last slot raises 0x404C.
//   - TempSpace: one block ("PAR tmp") handed out by bumping a counter;
//     nothing in it is freed one by one - a popped mark drops it all.
//   - TempStack: at most 29 marks; the 30th push is undone and raises
//     0x401E; popping with no mark raises 0x401F.
//   - A run leaves the stack, TempSpace and the mark stack as it found
//     them (evaluate leaves its result on top), on every path.
//   - No heap or arena allocation happens while DCODE runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "core/services.h"
#include "expr/term.h"

namespace qb {

struct CodeStream;

// --- EvalStack ------------------------------------------------------------------------
constexpr int kEvalStackSlots = 69;
Term* evalTop();             // the current top slot
Term* evalStackEnd();        // one past the last slot
void setEvalTop(Term* top);  // moves the top (within the stack)
Term* evalPush();            // advances the top; 0x404C when full
void evalPop(int n = 1);

// --- TempSpace -----------------------------------------------------------------------------
constexpr std::size_t kDefaultTempSpace = 1252;
// Allocates a new TempSpace of `bytes` in the current arena, registers it
// as the Term allocator and empties the stacks.  Call after arenaCreate
// (the -t switch gives the size); the previous block is not freed: it
// belonged to an earlier arena.
void setTempSpaceSize(std::size_t bytes);
std::size_t tempSpaceUsed();
char* tempAlloc(std::size_t n);  // 0x401D when fewer than n bytes remain
// Drops the most recent allocation when `p` is its start.
void tempGiveBack(const void* p);
bool inTempSpace(const void* p);

// --- TempStack ------------------------------------------------------------------------------
constexpr int kTempStackDepth = 30;  // the 30th push fails
void pushTemp();
void popTemp();
void resetToMark();
int tempDepth();  // marks pushed
// Panic recovery and tests: empties the stacks and drops every run.
void resetEvaluator();

// TempMarkGuard: pushes a mark (pushTemp) and pops it in its destructor, so
// the mark and everything allocated above it go on every way out of the
// guard's scope, an error passing through included.  The destructor pops
// back to the depth found before the push (marks an interrupted run left
// above it go too, none when the stacks were reset meanwhile); pop() does
// that at once.
class TempMarkGuard {
public:
    TempMarkGuard() : depth_(tempDepth()) { pushTemp(); }
    ~TempMarkGuard() { pop(); }
    TempMarkGuard(const TempMarkGuard&) = delete;
    TempMarkGuard& operator=(const TempMarkGuard&) = delete;
    void pop() {
        while (tempDepth() > depth_) popTemp();
    }

private:
    int depth_;
};

// --- argument slots, statement frame, handler --------------------------------------------
struct ArgSlots {
    Term* slot[12];  // nullptr: the statement's code set none
};

struct StatementFrame {
    CodeStream* stream;
    std::uint16_t statementStart;  // offset of the current statement's header
    std::uint32_t value32;         // of the last XSEG header executed
    std::uint16_t value16;         // (PROCLINE reads this one)
    std::uint16_t segment;
    std::uint8_t skipMode;  // skip mode when the statement started; on a
                            // retry with replacement code: the class written
                            // into the header
};

// The statement-handler protocol: the one definition of what the run asks
// a SegFaultHandler (the code it is called with) and what the handler
// answers.  Program runners use these names, never the numbers.
enum SegFaultCode : int {
    SegError = 0,      // an error was thrown: args = code, text; result below
    SegReplaced = 1,   // XSEG with a segment reference: run the replacement
    SegEndOfCode = 4,  // END reached: SegContinue = code appended at the END, go on
    SegEcho = 5,       // XSEG while SET ECHO is ON
    SegStep = 6,       // XSEG while SET STEP is ON
};
// Results for SegError (any other value: run the statement again as it is).
enum SegFaultResult : int { SegRethrow = 0, SegRetryReplacement = 1, SegSkip = 2, SegContinue = 3 };
using SegFaultHandler = int (*)(int code, ErrorCode error, const char* text);

struct ExecContext {
    ArgSlots* slots;
    std::uint8_t* position;  // next code byte
    CodeStream* stream;
    StatementFrame* frame;
    SegFaultHandler handler;
    std::uint8_t skipMode;
    std::uint8_t inStatement;
    std::uint8_t codeMoved;
    // 1 while the runner runs a decoded statement's block logic: a goto
    // then only sets the statement start and makes it 2 (the runner goes
    // on at that statement by its offset, without the position).
    std::uint8_t gotoHeld;
    ExecContext* outer;
    std::uint32_t statements;  // statements started in this run
};

// --- running code -----------------------------------------------------------------------------
// pushTemp, run from the stream's start, popTemp: nothing is left behind.
void runStatementCode(CodeStream* stream, SegFaultHandler handler);
void runCode(CodeStream* stream);
// Runs without a mark and returns the slot just above the top as it was
// before the run: the value the code left, or an Empty term.  The result
// and its temporaries stay until the caller's mark is popped.
Term* evaluate(CodeStream* stream);
// Evaluates a Code term's block (0x4024 for a standard term).
Term* evaluateCode(const Term& codeTerm);
// Compiles `text` in partial mode, evaluates it and releases the stream;
// a result that referenced the stream's bytes is copied into TempSpace.
Term* evaluateText(const char* text);

// --- run services -------------------------------------------------------------------------------
// The current run: the innermost one that has executed a statement header
// (0x402B "No current segment" when there is none).
namespace evaldetail {
extern ExecContext* innermost;  // evaluator.cpp: the innermost run, nullptr when none
}  // namespace evaldetail
ExecContext* currentRunSlow();
inline ExecContext* currentRun() {
    ExecContext* c = evaldetail::innermost;
    return c && c->inStatement ? c : currentRunSlow();
}
// Goes on at the statement at `offset` (0x4029: not the run's stream).
void gotoOffsetSlow(CodeStream* stream, std::uint16_t offset);
inline void gotoOffset(CodeStream* stream, std::uint16_t offset) {
    ExecContext* run = currentRun();
    if (run->gotoHeld && stream == run->stream) {  // the runner goes there by the offset
        run->frame->statementStart = offset;
        run->gotoHeld = 2;
        return;
    }
    gotoOffsetSlow(stream, offset);
}
inline StatementFrame* currentFrame() { return currentRun()->frame; }
inline void setSkipMode(std::uint8_t mask) { currentRun()->skipMode = mask; }
inline std::uint8_t getSkipMode() { return currentRun()->skipMode; }
ExecContext* currentContext();  // innermost run, nullptr when none

// --- hooks ------------------------------------------------------------------------------------------
// The CMD operation is services().dispatchCommand (the parser's
// dispatchCommand; CMD raises 0x4005 while it is nullptr).  The statement
// check run by STMT and XSEG is services().statementCheck, by default the
// keyboard's pollKeyboard (stack reserve, Esc, typed-ahead keys).

// --- floating point ------------------------------------------------------------------------------
// Arithmetic faults from the floating-point status: division by zero 0x601D,
// overflow 0x6020, invalid operation 0x601E.  Call fpClear() before the
// operation and fpCheckArithmetic() after it.
void fpClear();
void fpCheckArithmetic();
// Math-library faults (exp, log, pow, fmod, ...): domain 0x6039,
// singularity 0x603A, overflow 0x6020, underflow 0x6021.
void fpCheckLibrary();

}  // namespace qb
