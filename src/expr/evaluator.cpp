// evaluator: EvalStack, TempSpace, TempStack, the run loop, the opcode
// operations, error recovery through the SegFaultHandler, and the run
// services.
//
// Invariants:
//   - g_eval.top points at the current top slot (g_eval.stack[0] is the floor);
//     g_eval.base is the top as it was at the innermost pushTemp;
//   - g_eval.markUsed is the innermost mark's TempSpace use (0 without marks);
//   - TempSpace bytes [0, g_eval.tempUsed) are in use; g_eval.lastStart is where the
//     most recent allocation began (kNoAllocation after a mark is popped);
//   - evaldetail::innermost is the innermost run; each run's context, slots and statement
//     frame live in that run's machine-stack frame, linked through `outer`;
//   - a run restores g_eval.top, g_eval.base, g_eval.tempUsed, the mark count and the innermost run on
//     every way out, so a failed run leaves the shared state as it found it;
//   - literals are referenced in place in memory streams; from a paged
//     stream they are copied into TempSpace, because the block they live in
//     may be evicted while a command still holds the value (so is a name
//     whose closing NUL is missing, from damaged code).
#include "expr/evaluator.h"

#include <cfenv>
#include <cmath>
#include <cstring>

#include "core/errcodes.h"
#include "core/keyboard.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/dcode.h"
#include "expr/functable.h"
#include "expr/mvars.h"
#include "expr/slots.h"
#include "expr/stmtcache.h"

namespace qb {

namespace evaldetail {
ExecContext* innermost = nullptr;
}  // namespace evaldetail

namespace {

constexpr TypeMask N = 1, S = 2, D = 4, L = 8, C = 16, A = 64;

// --- shared state ------------------------------------------------------------------------
constexpr std::size_t kNoAllocation = ~std::size_t(0);

struct TempMark {
    Term* base;
    std::size_t used;
};

// The module's mutable state, one record: the value stack, the temporary
// space and its marks, the running statement context.  resetEvaluator()
// empties the stack, the space and the marks (the space stays allocated);
// setTempSpaceSize makes the space.
struct EvaluatorState {
    Term stack[kEvalStackSlots];
    Term* top = stack;     // the topmost value
    Term* base = stack;    // the bottom of the current mark's values
    char* temp = nullptr;  // the temporary space (arena, TagParTmp)
    std::size_t tempSize = 0;
    std::size_t tempUsed = 0;
    std::size_t lastStart = kNoAllocation;  // the last piece handed out (tempGiveBack)
    TempMark marks[kTempStackDepth - 1];
    int markCount = 0;
    std::size_t markUsed = 0;  // marks[markCount - 1].used, 0 without a mark
};
EvaluatorState g_eval;

std::size_t markUsedNow() { return g_eval.markCount ? g_eval.marks[g_eval.markCount - 1].used : 0; }

char* tempAllocator(std::size_t n) { return tempAlloc(n); }

// --- small helpers ------------------------------------------------------------------------------
int clampWidth(long v) { return v > 127 ? 127 : (v < -128 ? -128 : static_cast<int>(v)); }

CodeStream* ownerOf(CodeStream* s) { return s->origin ? s->origin : s; }

[[noreturn]] void raiseDamaged() { raiseError(kErrDamagedCode); }

// Copies n bytes into TempSpace with a closing NUL.
const char* tempCopy(const char* chars, std::size_t n) {
    char* copy = tempAlloc(n + 1);
    if (n <= 16)  // names and short literals: no library call
        for (std::size_t i = 0; i < n; ++i) copy[i] = chars[i];
    else std::memcpy(copy, chars, n);
    copy[n] = 0;
    return copy;
}

// --- floating point ------------------------------------------------------------------------------

enum class Arith { Add, Sub, Mul, Div };

// Repeats a non-finite arithmetic operation with a clear status and raises
// the fault it reports; returns when there was none (an infinite operand).
[[gnu::noinline]] void classifyArithmetic(Arith op, double a, double b) {
    fpClear();
    volatile double va = a, vb = b;
    volatile double r = 0;
    switch (op) {
    case Arith::Add: r = va + vb; break;
    case Arith::Sub: r = va - vb; break;
    case Arith::Mul: r = va * vb; break;
    case Arith::Div: r = va / vb; break;
    }
    (void)r;
    fpCheckArithmetic();
}

inline double arith(Arith op, double a, double b) {
    double r;
    switch (op) {
    case Arith::Add: r = a + b; break;
    case Arith::Sub: r = a - b; break;
    case Arith::Mul: r = a * b; break;
    default: r = a / b; break;
    }
    if (!std::isfinite(r)) classifyArithmetic(op, a, b);
    return r;
}

double checkedPow(double a, double b) {
    double r = std::pow(a, b);
    if (std::isfinite(r) && std::fpclassify(r) != FP_SUBNORMAL && !(r == 0 && a != 0)) return r;
    fpClear();
    volatile double va = a, vb = b;
    volatile double vr = std::pow(va, vb);
    fpCheckLibrary();
    return vr;
}

// --- walking code ------------------------------------------------------------------------------------

// The end of the bytes a reader at the current position may touch: the
// current block of a paged stream, the code of a memory stream.
std::uint8_t* readLimit(CodeStream* s) {
    if (s->paged) return s->blockPtr + kCodeBlockSize;
    return positionAt(s, 0) + streamLength(s);
}

// Length of the instruction at p when all of it lies before `limit`, else
// 0 (damaged code: a cut-off instruction).
std::size_t boundedLength(const std::uint8_t* p, const std::uint8_t* limit) {
    if (p >= limit) return 0;
    return boundedInstructionLength(p, static_cast<std::size_t>(limit - p));
}

bool pastEnd(CodeStream* s, const std::uint8_t* pc) { return offsetOf(s, pc) >= streamLength(s); }

// Steps over one instruction (following EOB); 0x4021 on damaged code.
template <typename Stop>
std::uint8_t* walk(CodeStream* s, std::uint8_t* pc, Stop stop) {
    std::uint8_t* limit = readLimit(s);
    int depth = 0;
    for (;;) {
        if (pc >= limit || pastEnd(s, pc)) raiseDamaged();
        std::uint8_t op = opOf(*pc);
        if (op == OpEob && s->paged) {
            pc = nextBlock(s);
            limit = readLimit(s);
            continue;
        }
        std::uint8_t* found = stop(op, pc, depth);
        if (found) return found;
        if (op == OpBlock) ++depth;
        else if (op == OpEnd) --depth;
        std::size_t n = boundedLength(pc, limit);
        if (n == 0) raiseDamaged();
        pc += n;
    }
}

// From pc, the position of the next statement header or of an END that is
// not inside a BLOCK met on the way.
std::uint8_t* skipStatement(CodeStream* s, std::uint8_t* pc) {
    return walk(s, pc, [](std::uint8_t op, std::uint8_t* at, int depth) -> std::uint8_t* {
        if (op == OpStmt || op == OpXseg || (op == OpEnd && depth == 0)) return at;
        return nullptr;
    });
}

// Where the BLOCKs met lately end: the offset after the closing END, by
// the owner stream and the offset just after the BLOCK.  An entry holds
// while the code it was learnt from is unchanged (codeChangeEpoch).
struct BlockEnd {
    const CodeStream* owner;
    std::uint32_t epoch;
    std::uint16_t body;   // offset just after the BLOCK
    std::uint16_t after;  // offset after its END
};
constexpr int kBlockEndSlots = 64;
BlockEnd g_blockEnds[kBlockEndSlots];

// From just after a BLOCK, the position after the END that closes it.
std::uint8_t* skipBlock(CodeStream* s, std::uint8_t* pc) {
    const CodeStream* owner = ownerOf(s);
    std::uint16_t body = offsetOf(s, pc);
    BlockEnd& e =
        g_blockEnds[(body ^ (reinterpret_cast<std::uintptr_t>(owner) >> 4)) % kBlockEndSlots];
    std::uint32_t epoch = codeChangeEpoch();
    if (e.owner == owner && e.body == body && e.epoch == epoch) return positionAt(s, e.after);
    std::uint8_t* after =
        walk(s, pc, [](std::uint8_t op, std::uint8_t* at, int depth) -> std::uint8_t* {
            return op == OpEnd && depth == 0 ? at + 1 : nullptr;
        });
    e = BlockEnd{owner, epoch, body, offsetOf(s, after)};
    return after;
}

// --- operations --------------------------------------------------------------------------------------

inline Term& left() { return g_eval.top[-1]; }
inline Term& right() { return *g_eval.top; }
// Damaged code (a corrupt program file) must not pop below the floor.
inline void need(int operands) {
    if (g_eval.top < g_eval.stack + operands) raiseDamaged();
}

void opPush(CodeStream* s, std::uint8_t*& pc) {
    Term& t = *evalPush();
    std::uint8_t type = *pc++;
    switch (type) {
    case LitNumeric: {
        PackedNumber n = unpackNumber(pc);
        pc += packedSize(*pc);
        setNumberExact(t, n.value, n.width, n.decimals);
        break;
    }
    case LitSymbol:
    case LitCharacter: {
        std::uint16_t count = getLe16(pc);
        auto* chars = reinterpret_cast<const char*>(pc + 2);
        pc += 2 + count;
        std::size_t length = count ? count - 1u : 0u;
        // A name must end in its NUL: damaged code gets a terminated copy.
        bool unterminated = type == LitSymbol && (count == 0 || chars[length] != 0);
        if (s->paged || unterminated) chars = tempCopy(chars, length);
        if (type == LitSymbol) setSymbol(t, chars);
        else setStringCounted(t, static_cast<int>(length), chars);
        break;
    }
    case LitDate:
        setDate(t, static_cast<DayNumber>(getLe32(pc)));
        pc += 4;
        break;
    case LitLogical: setLogical(t, *pc++ != 0); break;
    case LitEmpty: setEmpty(t); break;
    default: raiseError(kErrUnimplemented);
    }
}

void opCompare(unsigned mask, bool exact) {
    need(2);
    if (right().type == TermType::Numeric && left().type == TermType::Numeric) {
        setLogical(
            left(),
            (mask & static_cast<unsigned>(compareNumbers(left().number, right().number))) != 0);
        --g_eval.top;
        return;
    }
    Term& r = resolveTerm(right(), N | D | L | C);
    Term& l = resolveTerm(left(), typeBit(r.type));
    int relation = compareTerms(l, r, exact);
    setLogical(l, (mask & static_cast<unsigned>(relation)) != 0);
    --g_eval.top;
}

bool containsRun(const char* needle, std::size_t n, const char* hay, std::size_t h) {
    if (n == 0) return true;
    for (std::size_t i = 0; i + n <= h; ++i)
        if (hay[i] == needle[0] && std::memcmp(hay + i, needle, n) == 0) return true;
    return false;
}

void opContains() {
    need(2);
    Term& r = resolveTerm(right(), C | A);
    bool found;
    if (r.type == TermType::Array) {
        Term& l = resolveTerm(left(), N | D | L | C);
        found = arraySearch(r.elements, r.count, l) > 0;
    } else {
        Term& l = resolveTerm(left(), C);
        found = containsRun(l.chars, l.length, r.chars, r.length);
    }
    setLogical(left(), found);
    --g_eval.top;
}

void opMulDiv(unsigned kind) {
    need(2);
    Term& r = resolveTerm(right(), N);
    Term& l = resolveTerm(left(), N);
    int lw = l.width, rw = r.width, ld = l.decimals, rd = r.decimals;
    switch (kind) {
    case ArgMultiply:
        setNumberExact(l, arith(Arith::Mul, l.number, r.number), clampWidth(lw + rw + 1), ld + rd);
        break;
    case ArgDivide: {
        int small = ld < rd ? ld : rd;
        setNumberExact(l, arith(Arith::Div, l.number, r.number), clampWidth(lw + rw + 1 - small),
                       ld > rd ? ld : rd);
        applyDecimalsSetting(l);
        break;
    }
    case ArgPower: {
        double value = r.number == 0 ? 1.0 : checkedPow(l.number, r.number);
        setNumberExact(l, value, 10, ld);
        applyDecimalsSetting(l);
        break;
    }
    default: raiseError(kErrUnimplemented);
    }
    --g_eval.top;
}

// A whole count of days from a number (truncated toward zero).
long long dayCount(double x) {
    if (!(std::fabs(x) < 4.0e9)) raiseError(kErrOverflow);
    return static_cast<long long>(x);
}
DayNumber checkedDay(long long day) {
    if (day < INT32_MIN || day > INT32_MAX) raiseError(kErrOverflow);
    return static_cast<DayNumber>(day);
}

// memmove, with short runs moved inline (they may overlap either way).
inline void moveBytes(char* to, const char* from, std::size_t n) {
    if (n > 16) {
        std::memmove(to, from, n);
    } else if (to <= from) {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
        for (std::size_t i = n; i-- > 0;) to[i] = from[i];
    }
}

// Concatenation in TempSpace; the left operand's space is reused when it
// was the latest allocation.  Subtraction moves the left operand's trailing
// blanks to the end.
void concatenate(Term& l, const Term& r, bool subtract) {
    long total = long(l.length) + r.length;
    if (total > kMaxStringLength) raiseError(kErrTempSpace);
    const char* lc = l.chars;
    std::size_t ln = l.length, rn = r.length;
    tempGiveBack(lc);
    char* out = tempAlloc(static_cast<std::size_t>(total) + 1);
    std::size_t keep = ln;
    if (subtract)
        while (keep > 0 && lc[keep - 1] == ' ') --keep;
    moveBytes(out, lc, keep);
    moveBytes(out + keep, r.chars, rn);
    for (std::size_t i = keep + rn; i < static_cast<std::size_t>(total); ++i) out[i] = ' ';
    out[total] = 0;
    setStringCounted(l, static_cast<int>(total), out);
}

void addNumbers(Term& l, const Term& r, bool subtract) {
    int lw = l.width, rw = r.width, ld = l.decimals, rd = r.decimals;
    int width = lw >= rw ? lw + 1 : rw + ld + 1;
    int decimals = ld;
    if (ld < rd) {
        width += rd - ld;
        decimals = rd;
    }
    double value = arith(subtract ? Arith::Sub : Arith::Add, l.number, r.number);
    setNumberExact(l, value, clampWidth(width), decimals);
}

void opAddSub(unsigned kind) {
    need(2);
    bool subtract = kind == ArgSubtract;
    // Two texts or two numbers: what the resolving below comes to.
    TermType rt = right().type, lt = left().type;
    if (rt == lt && (rt == TermType::Character || rt == TermType::Numeric)) {
        if (rt == TermType::Character) concatenate(left(), right(), subtract);
        else addNumbers(left(), right(), subtract);
        --g_eval.top;
        return;
    }
    Term& r = resolveTerm(right(), C | D | N);
    if (r.type == TermType::Character) {
        concatenate(resolveTerm(left(), C), r, subtract);
    } else {
        Term& l = resolveTerm(left(), N | D);
        bool leftDate = l.type == TermType::Date, rightDate = r.type == TermType::Date;
        if (leftDate && rightDate) {
            if (!subtract) raiseError(kErrDateOperation);
            setNumber(l, static_cast<double>(l.date) - static_cast<double>(r.date));
        } else if (rightDate) {
            if (subtract) raiseError(kErrDateOperation);
            setDate(l, checkedDay(dayCount(l.number) + r.date));
        } else if (leftDate) {
            long long k = dayCount(r.number);
            setDate(l, checkedDay(subtract ? l.date - k : l.date + k));
        } else {
            addNumbers(l, r, subtract);
        }
    }
    --g_eval.top;
}

void opIncDec(unsigned k, bool dec) {
    need(1);
    Term& t = resolveTerm(right(), N | D);
    if (t.type == TermType::Date) {
        setDate(t, checkedDay(dec ? static_cast<long long>(t.date) - k
                                  : static_cast<long long>(t.date) + k));
        return;
    }
    t.number = arith(dec ? Arith::Sub : Arith::Add, t.number, k);
    t.width = static_cast<std::int8_t>(clampWidth(t.width + 1));
}

void opNeg() {
    need(1);
    Term& t = resolveTerm(right(), N);
    t.number = -t.number;
    t.width = static_cast<std::int8_t>(clampWidth(t.width + 1));
}

void opAndOr(unsigned kind) {
    need(2);
    bool r = termLogical(right());
    bool l = termLogical(left());
    setLogical(left(), kind == ArgOr ? (l || r) : (l && r));
    --g_eval.top;
}

void opAlias() {
    need(2);
    Term& r = resolveTerm(right(), S);
    Term& l = resolveTerm(left(), S);
    if (l.subCount || l.alias || r.subCount || r.alias) raiseError(kErrAlternateArea);
    setSymbol(l, r.name, l.name);
    --g_eval.top;
}

std::int16_t subscriptOf(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 32767) return 32767;
    if (x <= -32768) return -32768;
    return static_cast<std::int16_t>(x);
}

void opIndex(unsigned n) {
    need(static_cast<int>(n) + 1);
    if (g_eval.tempUsed & 1) tempAlloc(1);  // keep the subscripts 2-byte aligned
    auto* subs = reinterpret_cast<std::int16_t*>(tempAlloc(2 * n));
    for (unsigned i = n; i-- > 0;) {
        subs[i] = subscriptOf(termNumber(right()));
        --g_eval.top;
    }
    Term& t = right();
    if (t.type != TermType::Symbol || t.subCount || t.alias) raiseError(kErrArrayReference);
    t.subCount = static_cast<std::uint8_t>(n);
    t.subscripts = subs;
}

// The compiler checks argument counts; code from a damaged program file is
// checked here too, so that a body never reads arguments it was not given.
void checkArgumentCount(const FunctionSignature* sig, unsigned argc) {
    if (!sig) return;  // no such function: the call raises 0x4010
    for (unsigned i = 0; i < argc; ++i)
        if (arityOf(*sig, static_cast<int>(i)) == ArityNone) raiseError(kErrTooManyArguments);
    if (arityOf(*sig, static_cast<int>(argc)) == ArityRequired) raiseError(kErrArgumentMissing);
}

// A call's arguments on the stack, resolved as `sig` asks (last first; an
// argument already of a type its mask names needs nothing); with none, an
// Empty term is pushed in their place.  Returns the first.
[[gnu::always_inline]] inline Term* callArguments(unsigned argc, const FunctionSignature* sig) {
    if (argc == 0) {
        Term* first = evalPush();
        setEmpty(*first);
        return first;
    }
    need(static_cast<int>(argc));
    Term* first = g_eval.top - (argc - 1);
    if (!sig) return first;
    for (unsigned i = argc; i-- > 0;) {
        TypeMask m = sig->args[i];
        Term& t = first[i];
        if (m && (t.type == TermType::Code || !(typeBit(t.type) & m & kAnyDataType)))
            resolveTerm(t, m);
    }
    return first;
}

void opCall(unsigned argc, std::uint8_t function) {
    const FunctionSignature* sig = functionSignature(function);
    checkArgumentCount(sig, argc);
    Term* first = callArguments(argc, sig);
    callBuiltin(function, static_cast<int>(argc), first);
    g_eval.top = first;
}

// Whether echo or single step is on (XSEG statements go the general way).
bool watching() { return setOn(SetEcho) || setOn(SetStep); }

// The statement check of a run of decoded statements, all in one frame:
// `roomy` is that frame's stack room, looked at again after a slow check.
// True when nothing ran (no hook, nothing waiting).
[[gnu::always_inline]] inline bool quietStatementCheck(bool& roomy) {
    if (auto check = services().statementCheck) {
        check();
        return false;
    }
    if (roomy && platformKeysQuiet()) return true;
    pollKeyboardSlow();
    roomy = stackRoomAt(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    return false;
}

// The statement check of a statement on its own.
[[gnu::always_inline]] inline void runStatementCheck() {
    bool roomy = stackRoomAt(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    quietStatementCheck(roomy);
}

// FormCount: the counter stepped in the variable itself, as the decoded
// expression and its store would leave it; false (nothing done) when the
// variable is not a number known to both use sites, or the stack has no
// room for the value the general run pushes.
bool countInPlace(DecodedStatement& d) {
    const FastOp& op = d.ops[0];
    Term* v = siteVariable(d.sites[op.index], d.name(op.index));
    const VarSite& store = d.sites[kMaxFastNames];
    if (!v || v->type != TermType::Numeric || store.var != v ||
        store.varEpoch != mvarsdetail::varEpoch || g_eval.top + 1 >= evalStackEnd())
        return false;
    v->number = arith(op.code == FastDecVar ? Arith::Sub : Arith::Add, v->number, op.arg + 1);
    v->width = static_cast<std::int8_t>(clampWidth(v->width + 1));
    normaliseStoredWidth(*v);
    return true;
}

// FormCompareNum and FormCompareWhole: the comparison of a numeric
// variable with the number; -1 when the general run must do it.
int compareInPlace(DecodedStatement& d) {
    const FastOp& op = d.ops[0];
    Term* v = siteVariable(d.sites[op.index], d.name(op.index));
    if (!v || v->type != TermType::Numeric || g_eval.top + 2 >= evalStackEnd()) return -1;
    double c = d.consts[op.extra].number;
    int rel =
        d.form == FormCompareWhole ? compareWithWhole(v->number, c) : compareNumbers(v->number, c);
    return (op.arg & static_cast<unsigned>(rel)) != 0;
}

// Holds the gotos of a decoded statement's block logic (ExecContext::gotoHeld)
// until it returns or raises.
class GotoHeld {
public:
    explicit GotoHeld(ExecContext& ctx) : ctx_(ctx) { ctx_.gotoHeld = 1; }
    ~GotoHeld() { ctx_.gotoHeld = 0; }
    GotoHeld(const GotoHeld&) = delete;
    GotoHeld& operator=(const GotoHeld&) = delete;

private:
    ExecContext& ctx_;
};

// --- the run loop ----------------------------------------------------------------------------------

class Run {
public:
    Run(CodeStream* s, SegFaultHandler h, ExecContext& ctx) : s_(s), h_(h), ctx_(ctx) {}
    // Runs until the code stops; pushes the Empty result term.
    void execute();

private:
    CodeStream* s_;
    SegFaultHandler h_;
    ExecContext& ctx_;
    std::uint8_t* end_ = nullptr;  // readLimit() for the current position
    // Slots [0, slotsSet_) may have been set since they were last cleared
    // (all of them when the run starts: an earlier run of the same context
    // may have set any).
    int slotsSet_ = kArgSlotCount;
    // After a decoded statement: the offset of the position it left.
    std::uint16_t nextHeader_ = 0;

    void relimit() { end_ = readLimit(s_); }

    [[gnu::always_inline]] inline void beginStatement(StatementFrame* frame,
                                                      std::uint16_t headerOffset);
    // The statement start: the frame, the count, no slots, the statement check.
    void beginStatement(std::uint16_t headerOffset) {
        beginStatement(ctx_.frame, headerOffset);
        clearSlots();
        runStatementCheck();
    }
    [[gnu::always_inline]] inline void clearSlots();
    void statementHeader(std::uint8_t*& pc, std::uint8_t byte);
    void xsegChecks(std::uint8_t*& pc, std::uint16_t segment);
    enum class Step { Done, Stop, General, InBody };
    // What a run of decoded statements (runChain) keeps from one to the
    // next: its frame's stack room, and whether echo or single step is on
    // (looked at again whenever something may have run the user's code).
    struct ChainState {
        bool roomy;
        bool watched;
    };
    ChainState chain_{};
    Step runChain(std::uint8_t*& pc, DecodedStatement* d);
    [[gnu::always_inline]] inline Step runDecoded(std::uint8_t*& pc, DecodedStatement& d,
                                                  StatementFrame* frame, std::uint16_t& next);
    Term* evaluateDecoded(DecodedStatement& d);
    void command(std::uint8_t*& pc, unsigned n);
    // Calls out (handler, dispatcher) and finds the position again: where a
    // goto put it, else the same offset (its block may have been evicted).
    template <typename F>
    void callOut(std::uint8_t*& pc, F&& f);
};

template <typename F>
void Run::callOut(std::uint8_t*& pc, F&& f) {
    std::uint16_t offset = offsetOf(s_, pc);
    ctx_.position = pc;
    f();
    if (ctx_.position != pc) {
        pc = ctx_.position;
        if (s_->paged) revalidate(s_, pc);
    } else {
        pc = positionAt(s_, offset);
    }
    ctx_.position = pc;
    relimit();
}

inline void Run::clearSlots() {
    for (int i = 0; i < slotsSet_; ++i) ctx_.slots->slot[i] = nullptr;
    slotsSet_ = 0;
}

inline void Run::beginStatement(StatementFrame* frame, std::uint16_t headerOffset) {
    ctx_.inStatement = 1;
    frame->statementStart = headerOffset;
    ++ctx_.statements;
}

// STMT and XSEG.  After the statement check (which may run commands) the
// position is found again from the header's offset.  A program's statements
// go through the table of decoded statements first (runChain): it runs them
// one after the other by their offsets while it knows them, without reading
// the code; a statement it does not run goes back to the run loop at its
// header, whose checks every instruction passes.
void Run::statementHeader(std::uint8_t*& pc, std::uint8_t byte) {
    std::uint16_t header = offsetOf(s_, pc - 1);
    if (h_) {
        for (bool first = true;; first = false) {
            bool decodedNow = false;
            DecodedStatement* d = decodedStatement(s_, header, decodedNow);
            Step step = d && d->next ? runChain(pc, d) : Step::General;
            if (step == Step::InBody) return;
            if (step == Step::General) {
                if (first) {
                    if (decodedNow) pc = positionAt(s_, static_cast<std::uint16_t>(header + 1));
                    break;  // the general path below, just after the header byte
                }
                pc = positionAt(s_, header);  // back to the run loop at the header
                relimit();
                return;
            }
            pc = positionAt(s_, nextHeader_);
            relimit();
            if (step == Step::Stop || pc >= end_ || !isStatementHeader(*pc)) return;
            header = nextHeader_;
            ++pc;
        }
    }
    bool xseg = opOf(byte) == OpXseg;
    unsigned mask = argOf(byte);
    ctx_.frame->skipMode = ctx_.skipMode;
    if (ctx_.skipMode && !(ctx_.skipMode & mask)) {
        pc = skipStatement(s_, xseg ? pc + kXsegOperandBytes : pc);
        relimit();
        return;
    }
    if (!xseg) {
        beginStatement(header);
        pc = positionAt(s_, static_cast<std::uint16_t>(header + 1));
        relimit();
        return;
    }
    XsegOperands x = readXseg(pc);
    ctx_.frame->value32 = x.value32;
    ctx_.frame->value16 = x.value16;
    ctx_.frame->segment = x.segment;
    beginStatement(header);
    pc = positionAt(s_, static_cast<std::uint16_t>(header + 1 + kXsegOperandBytes));
    relimit();
    xsegChecks(pc, x.segment);
}

// The decoded statements from entry `d` on: each run by runDecoded, or
// stepped over by its `next` when a skip mode passes it, and followed by
// their offsets while the table knows them.  General: `d` itself is the
// general path's (pc untouched); InBody: the general path goes on inside a
// statement from pc; Done: the run goes on at nextHeader_, which the table
// does not know; Stop: at nextHeader_, a statement for the general path.
Run::Step Run::runChain(std::uint8_t*& pc, DecodedStatement* d) {
    ExecContext& ctx = ctx_;
    StatementFrame* const frame = ctx.frame;
    const CodeStream* const owner = d->owner;
    Step notHere = Step::General;  // what a statement the table does not run answers
    // Its statements use no slots, and all run in this frame.
    clearSlots();
    chain_ = ChainState{stackRoomAt(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))),
                        watching()};
    for (;;) {
        std::uint16_t next;
        if (ctx.skipMode) {
            if ((ctx.skipMode & argOf(d->headerByte)) || !d->next) return notHere;
            frame->skipMode = ctx.skipMode;
            next = d->next;
        } else {
            if (!d->direct) return notHere;
            frame->skipMode = 0;
            if (runDecoded(pc, *d, frame, next) == Step::InBody) return Step::InBody;
        }
        // d is pinned no more but stays in its slot: nothing was decoded since.
        // (An entry whose `next` is unknown is not `direct` either.)
        DecodedStatement* n = next == d->next ? d->nextSlot : &stmtdetail::slotOf(owner, next);
        nextHeader_ = next;
        if (n->owner != owner || n->header != next || n->epoch != codeChangeEpoch())
            return Step::Done;
        d = n;
        notHere = Step::Stop;
    }
}

// What an XSEG header does after the statement check: echo, single step,
// and the replacement code of a corrected statement.
void Run::xsegChecks(std::uint8_t*& pc, std::uint16_t segment) {
    if (h_) {
        if (setOn(SetEcho)) callOut(pc, [this] { h_(SegEcho, 0, nullptr); });
        if (setOn(SetStep)) callOut(pc, [this] { h_(SegStep, 0, nullptr); });
    }
    if (segment) {
        if (!h_) raiseError(kErrNoSegHandler);
        pc = skipStatement(s_, pc);
        relimit();
        callOut(pc, [this] { h_(SegReplaced, 0, nullptr); });
    }
}

// Runs a decoded statement as its code and command would: the header's
// frame and statement check, the expression, then the store or the block
// logic (services().statements); `next` is where the run goes on.  When the
// statement check changed the code, or echo or single step is on, the
// statement goes on by the general path from after its header (InBody).
inline Run::Step Run::runDecoded(std::uint8_t*& pc, DecodedStatement& d, StatementFrame* frame,
                                 std::uint16_t& next) {
    ChainState& chain = chain_;
    StatementPin pin(d);
    if (d.xsegHeader) {
        frame->value32 = d.xseg.value32;
        frame->value16 = d.xseg.value16;
        frame->segment = 0;
    }
    beginStatement(frame, d.header);  // the chain cleared the slots
    // The entry was current when the chain reached it: only a check that
    // ran something can have changed the code or the settings since.
    bool quiet = quietStatementCheck(chain.roomy);
    if (!quiet) chain.watched = watching();
    if ((!quiet && d.epoch != codeChangeEpoch()) || (d.xsegHeader && chain.watched)) {
        pc = positionAt(
            s_, static_cast<std::uint16_t>(d.header + 1 + (d.xsegHeader ? kXsegOperandBytes : 0)));
        relimit();
        if (d.xsegHeader) xsegChecks(pc, 0);
        return Step::InBody;
    }
    const StatementHooks& hooks = services().statements;
    next = d.next;
    // chain.watched is looked at again wherever the user's code may have
    // run: in a built-in of the expression (one that reads keys runs their
    // commands) or the trace hook.
    if (d.shape == ShapeAssign) {
        if (d.form != FormCount || !countInPlace(d)) {
            Term* result = evaluateDecoded(d);
            Term& value = result->type == TermType::Numeric ? *result : resolveValue(*result);
            siteStore(d.sites[kMaxFastNames], d.name(d.target), value);
            chain.watched = watching();
        }
        if (hooks.assigned && hooks.assigned()) chain.watched = watching();
    } else {
        bool condition = false;
        if (d.shape == ShapeCondition &&
            (d.kind != KindCase || !hooks.wantsCondition || hooks.wantsCondition(d.kind))) {
            int known = d.form >= FormCompareNum ? compareInPlace(d) : -1;
            if (known >= 0) {
                condition = known != 0;
            } else {
                condition = termLogical(*evaluateDecoded(d));
                chain.watched = watching();
            }
        }
        // A goto (gotoOffset) sets the statement start: the run goes on at
        // that statement.
        GotoHeld held(ctx_);
        if (hooks.control(d.kind, d.flags, condition)) chain.watched = watching();
        if (ctx_.gotoHeld == 2) next = frame->statementStart;
    }
    resetToMark();
    return Step::Done;
}

void Run::command(std::uint8_t*& pc, unsigned n) {
    std::uint8_t record[kMaxCommandRecord];
    if (n == 5) std::memcpy(record, pc, 5);  // the common record: an inline copy
    else
        for (unsigned i = 0; i < n; ++i) record[i] = pc[i];  // n <= 7
    pc += n;
    CommandDispatcher dispatcher = services().dispatchCommand;
    if (!dispatcher) raiseError(kErrUnimplemented);
    // Every slot names a term its statement pushed.  Damaged code may mark
    // a slot and push nothing after it: the command would read a stale term
    // above the top, which may point into storage freed since.
    for (int i = 0; i < slotsSet_; ++i)
        if (ctx_.slots->slot[i] && ctx_.slots->slot[i] > g_eval.top) raiseDamaged();
    ctx_.codeMoved = 0;
    callOut(pc, [this, &record, n, dispatcher] {
        dispatcher(record, static_cast<int>(n), *ctx_.slots);
    });
    if (s_->paged && ctx_.codeMoved) {
        ctx_.codeMoved = 0;
        if (ctx_.outer) ctx_.outer->codeMoved = 1;
    }
    resetToMark();
}

// The cases of the operators on the value stack, shared by the switch of a
// full run and that of the lean expression loop (one list, no second
// dispatch): everything that needs neither a run context nor the code
// position.  `arg` is the instruction's 3-bit argument.
#define QB_OPERATOR_CASES                               \
    case OpCmp: opCompare(arg, setOn(SetExact)); break; \
    case OpCmpx: opCompare(arg, true); break;           \
    case OpContains: opContains(); break;               \
    case OpMulDiv: opMulDiv(arg); break;                \
    case OpAddSub: opAddSub(arg); break;                \
    case OpInc: opIncDec(arg + 1, false); break;        \
    case OpDec: opIncDec(arg + 1, true); break;         \
    case OpNeg: opNeg(); break;                         \
    case OpAndOr: opAndOr(arg); break;                  \
    case OpNot: {                                       \
        need(1);                                        \
        Term& t = right();                              \
        setLogical(t, !termLogical(t));                 \
        break;                                          \
    }                                                   \
    case OpAlias: opAlias(); break;                     \
    case OpIndex: opIndex(arg + 1); break;

void Run::execute() {
    std::uint8_t* pc = ctx_.position;
    relimit();
    for (;;) {
        if (pc >= end_) raiseDamaged();
        std::uint8_t byte = *pc++;
        unsigned arg = argOf(byte);
        // The row says whether the opcode runs and what operand bytes it
        // has; those must all lie in the bytes the run may read.
        const Operands operands = opcodeRow(byte).operands;
        if (operands == Operands::Reserved) raiseError(kErrUnimplemented);
        if (hasOperandBytes(operands) && !boundedLength(pc - 1, end_)) raiseDamaged();
        switch (opOf(byte)) {
        case OpPush:
            opPush(s_, pc);
            break;
            QB_OPERATOR_CASES
        case OpCall: {
            std::uint8_t function = *pc++;
            ctx_.position = pc;
            opCall(arg, function);
            break;
        }
        case OpNull: setEmpty(*evalPush()); break;
        case OpSlot:
            ctx_.slots->slot[arg] = g_eval.top + 1;
            if (static_cast<int>(arg) >= slotsSet_) slotsSet_ = static_cast<int>(arg) + 1;
            break;
        case OpSlotHi:
            if (arg > 3) raiseError(kErrUnimplemented);
            ctx_.slots->slot[arg + 8] = g_eval.top + 1;
            if (static_cast<int>(arg) + 8 >= slotsSet_) slotsSet_ = static_cast<int>(arg) + 9;
            break;
        case OpBlock: {
            Term& t = *evalPush();
            setCode(t, ownerOf(s_), offsetOf(s_, pc));
            pc = skipBlock(s_, pc);
            relimit();
            break;
        }
        case OpEob:
            pc = nextBlock(s_);
            relimit();
            break;
        case OpStmt:
        case OpXseg: statementHeader(pc, byte); break;
        case OpCmd: command(pc, arg); break;
        case OpEnd: {
            if (!h_) {
                ctx_.position = pc;
                setEmpty(*evalPush());
                return;
            }
            std::uint16_t endOffset = offsetOf(s_, pc - 1);
            ctx_.position = pc - 1;
            if (h_(SegEndOfCode, 0, nullptr) != SegContinue) {
                setEmpty(*evalPush());
                return;
            }
            pc = positionAt(s_, endOffset);
            relimit();
            break;
        }
        default: raiseError(kErrUnimplemented);  // an opcode with a row but no case
        }
    }
}

// A decoded expression on the value stack (see stmtcache.h); returns its
// value, the first term it pushed.
Term* Run::evaluateDecoded(DecodedStatement& d) {
    Term* result = g_eval.top + 1;
    for (int k = 0; k < d.opCount; ++k) {
        const FastOp& op = d.ops[k];
        unsigned arg = op.arg;
        switch (op.code) {
        case FastConst: *evalPush() = d.consts[op.index]; break;
        case FastVar: {
            Term& t = *evalPush();
            const char* name = d.name(op.index);
            if (Term* v = siteVariable(d.sites[op.index], name)) t = *v;
            else setSymbol(t, name);
            break;
        }
        case FastName: setSymbol(*evalPush(), d.name(op.index)); break;
        case FastCmpVarConst:
        case FastCmpxVarConst: {
            const char* name = d.name(op.index);
            const Term& c = d.consts[op.extra];
            Term* v = siteVariable(d.sites[op.index], name);
            // Two numbers: what the three operations leave, without the
            // pushes (the stack must have had room for them).
            if (v && v->type == TermType::Numeric && c.type == TermType::Numeric &&
                g_eval.top + 2 < evalStackEnd()) {
                setLogical(*++g_eval.top,
                           (arg & static_cast<unsigned>(compareNumbers(v->number, c.number))) != 0);
                break;
            }
            Term& t = *evalPush();
            if (v) t = *v;
            else setSymbol(t, name);
            *evalPush() = c;
            opCompare(arg, op.code == FastCmpxVarConst || setOn(SetExact));
            break;
        }
        case FastIncVar:
        case FastDecVar: {
            const char* name = d.name(op.index);
            Term* v = siteVariable(d.sites[op.index], name);
            Term& t = *evalPush();
            bool dec = op.code == FastDecVar;
            if (v && v->type == TermType::Numeric) {  // opIncDec on a number
                t = *v;
                t.number = arith(dec ? Arith::Sub : Arith::Add, t.number, arg + 1);
                t.width = static_cast<std::int8_t>(clampWidth(t.width + 1));
                break;
            }
            if (v) t = *v;
            else setSymbol(t, name);
            opIncDec(arg + 1, dec);
            break;
        }
        case OpNull: setEmpty(*evalPush()); break;
        case OpCall: opCall(arg, op.index); break;
        case FastCall: {
            // opCall without its count check (made when it was decoded).
            const FunctionRow* row = d.calls[op.extra];
            Term* first = callArguments(arg, row->signature);
            row->body(first, static_cast<int>(arg));
            g_eval.top = first;
            break;
        }
            QB_OPERATOR_CASES
        default: raiseError(kErrUnimplemented);
        }
    }
    return result;
}

// What the shared structures looked like when a run began.
struct SavedState {
    Term* top;
    Term* base;
    std::size_t used;
    int marks;
    ExecContext* ctx;
};

SavedState saveState() {
    return SavedState{g_eval.top, g_eval.base, g_eval.tempUsed, g_eval.markCount,
                      evaldetail::innermost};
}

void restoreState(const SavedState& s) {
    g_eval.top = s.top;
    g_eval.base = s.base;
    g_eval.tempUsed = s.used;
    g_eval.lastStart = kNoAllocation;
    if (g_eval.markCount > s.marks) g_eval.markCount = s.marks;
    g_eval.markUsed = markUsedNow();
    evaldetail::innermost = s.ctx;
}

// Calls the handler with an error under a catch frame of its own; an error
// it raises counts as result 0.
int askHandler(SegFaultHandler h, ErrorCode code, const char* text) {
    CatchFrame frame;
    try {
        return h(SegError, code, text);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        return SegRethrow;
    }
}

// Puts the run back at its statement after an error, as the handler asked.
void recover(ExecContext& ctx, int result) {
    CodeStream* s = ctx.stream;
    std::uint16_t start = ctx.frame->statementStart;
    if (result == SegRetryReplacement) {
        std::uint8_t* header = positionForPatch(s, start);
        if (opOf(header[0]) != OpXseg) raiseError(kErrRetryNotXseg);
        header[0] = opByte(OpXseg, ctx.frame->skipMode);
        putLe16(header + 7, ctx.frame->segment);
    }
    std::uint8_t* pc = positionAt(s, start);
    if (result == SegSkip) {
        if (isStatementHeader(*pc)) {
            std::size_t n = boundedLength(pc, readLimit(s));
            if (n == 0) raiseDamaged();
            pc += n;
        }
        pc = skipStatement(s, pc);
    }
    ctx.position = pc;
}

// Puts the shared structures back as they were when an error leaves a run
// that has no handler (nothing to retry or skip there, so no catch frame).
class RestoreOnUnwind {
public:
    explicit RestoreOnUnwind(const SavedState& saved) : saved_(saved) {}
    ~RestoreOnUnwind() {
        if (armed_) restoreState(saved_);
    }
    RestoreOnUnwind(const RestoreOnUnwind&) = delete;
    RestoreOnUnwind& operator=(const RestoreOnUnwind&) = delete;
    void disarm() { armed_ = false; }
    const SavedState& saved() const { return saved_; }

private:
    SavedState saved_;
    bool armed_ = true;
};

Term* runWithoutHandler(CodeStream* s, bool mark) {
    RestoreOnUnwind guard(saveState());
    Term* result = g_eval.top + 1;
    if (mark) pushTemp();
    ArgSlots slots{};
    StatementFrame frame{};
    frame.stream = s;
    frame.statementStart = s->start;
    ExecContext ctx{&slots, nullptr, s, &frame, nullptr, 0, 0, 0, 0, evaldetail::innermost, 0};
    evaldetail::innermost = &ctx;
    ctx.position = beginRead(s);
    Run(s, nullptr, ctx).execute();
    guard.disarm();
    if (mark) popTemp();
    evaldetail::innermost = guard.saved().ctx;
    if (ctx.codeMoved && evaldetail::innermost) evaldetail::innermost->codeMoved = 1;
    return result;
}

// Evaluates an expression stream (a condition, a Code term's block) with
// no run context of its own while its code holds only operator opcodes; at
// the first opcode that needs one (a call, a slot, a statement, a command,
// a BLOCK) a full run takes over from that opcode, so nothing runs twice.
// The result is where runWithoutHandler leaves it, with the same Empty
// term above it.
Term* evaluateExpression(CodeStream* s) {
    RestoreOnUnwind guard(saveState());
    Term* result = g_eval.top + 1;
    std::uint8_t* pc = beginRead(s);
    std::uint8_t* end = readLimit(s);
    for (;;) {
        if (pc >= end) raiseDamaged();
        std::uint8_t byte = *pc;
        unsigned arg = argOf(byte);
        const Operands operands = opcodeRow(byte).operands;
        if (operands == Operands::Reserved) raiseError(kErrUnimplemented);
        if (hasOperandBytes(operands) && !boundedLength(pc, end)) raiseDamaged();
        switch (opOf(byte)) {
        case OpPush:
            ++pc;
            opPush(s, pc);
            continue;
            QB_OPERATOR_CASES
        case OpNull: setEmpty(*evalPush()); break;
        case OpEob:
            pc = nextBlock(s);
            end = readLimit(s);
            continue;
        case OpEnd:
            setEmpty(*evalPush());
            guard.disarm();
            return result;
        default: {
            ArgSlots slots{};
            StatementFrame frame{};
            frame.stream = s;
            frame.statementStart = s->start;
            ExecContext ctx{&slots, pc, s, &frame, nullptr, 0, 0, 0, 0, evaldetail::innermost, 0};
            evaldetail::innermost = &ctx;
            Run(s, nullptr, ctx).execute();
            guard.disarm();
            evaldetail::innermost = guard.saved().ctx;
            if (ctx.codeMoved && evaldetail::innermost) evaldetail::innermost->codeMoved = 1;
            return result;
        }
        }
        ++pc;
    }
}

#undef QB_OPERATOR_CASES

Term* runStream(CodeStream* s, SegFaultHandler h, bool mark) {
    if (!h && !mark) return evaluateExpression(s);
    if (!h) return runWithoutHandler(s, mark);
    SavedState saved = saveState();
    Term* result = g_eval.top + 1;
    if (mark) pushTemp();
    ArgSlots slots{};
    StatementFrame frame{};
    frame.stream = s;
    frame.statementStart = s->start;
    ExecContext ctx{&slots, nullptr, s, &frame, h, 0, 0, 0, 0, evaldetail::innermost, 0};
    evaldetail::innermost = &ctx;
    CatchFrame catcher;
    // Where the last skip left the run: skipping to the same place twice
    // without a statement starting in between would loop for ever (damaged
    // code that fails before any statement begins), so it rethrows instead.
    long lastSkip = -1;
    std::uint32_t statementsAtSkip = 0;
    for (;;) {
        try {
            if (!ctx.position) ctx.position = beginRead(s);
            Run(s, h, ctx).execute();
            break;
        } catch (Raised& r) {
            if (!catcher.caught(r)) {
                restoreState(saved);
                throw;
            }
            if (!h) {
                restoreState(saved);
                reraise(catcher);
            }
            int answer = askHandler(h, catcher.code(), catcher.text());
            if (answer == SegRethrow) {
                restoreState(saved);
                reraise(catcher);
            }
            try {
                // Marks the failed code left behind go first, then back to the run's own.
                while (g_eval.markCount > saved.marks + (mark ? 1 : 0)) popTemp();
                resetToMark();
                recover(ctx, answer);
            } catch (Raised&) {
                restoreState(saved);
                throw;
            }
            if (answer == SegSkip) {
                long here = offsetOf(s, ctx.position);
                if (here == lastSkip && ctx.statements == statementsAtSkip) {
                    restoreState(saved);
                    reraise(catcher);
                }
                lastSkip = here;
                statementsAtSkip = ctx.statements;
            } else {
                lastSkip = -1;
            }
            catcher.rearm();
        }
    }
    if (mark) popTemp();
    evaldetail::innermost = saved.ctx;
    if (ctx.codeMoved && evaldetail::innermost) evaldetail::innermost->codeMoved = 1;
    return result;
}

// A result that points into `stream`'s buffer is copied into TempSpace.
bool inBuffer(const CodeStream* stream, const void* p) {
    auto* b = static_cast<const std::uint8_t*>(p);
    return !stream->paged && p && b >= stream->buffer && b < stream->buffer + stream->length;
}

void detachFromStream(Term& t, const CodeStream* stream) {
    if (t.type == TermType::Character && inBuffer(stream, t.chars)) {
        t.chars = tempCopy(t.chars, t.length);
    } else if (t.type == TermType::Symbol) {
        if (inBuffer(stream, t.name)) t.name = tempCopy(t.name, std::strlen(t.name));
        if (!t.subCount && inBuffer(stream, t.alias))
            t.alias = tempCopy(t.alias, std::strlen(t.alias));
    }
}

}  // namespace

// --- EvalStack ---------------------------------------------------------------------------------

Term* evalTop() { return g_eval.top; }
Term* evalStackEnd() { return g_eval.stack + kEvalStackSlots; }
void setEvalTop(Term* top) {
    if (top < g_eval.stack || top >= evalStackEnd()) internalCheck(kErrNull, "evaluator", __LINE__);
    g_eval.top = top;
}
Term* evalPush() {
    if (g_eval.top + 1 >= evalStackEnd()) raiseError(kErrTooComplex);
    return ++g_eval.top;
}
void evalPop(int n) {
    if (g_eval.top - n < g_eval.stack) internalCheck(kErrNull, "evaluator", __LINE__);
    g_eval.top -= n;
}

// --- TempSpace ------------------------------------------------------------------------------------

void setTempSpaceSize(std::size_t bytes) {
    g_eval.temp = nullptr;
    g_eval.tempSize = 0;
    resetEvaluator();
    g_eval.temp = static_cast<char*>(memAlloc(bytes ? bytes : 1, TagParTmp));
    g_eval.tempSize = bytes;
    setTempAllocator(tempAllocator);
}

std::size_t tempSpaceUsed() { return g_eval.tempUsed; }

char* tempAlloc(std::size_t n) {
    if (n > g_eval.tempSize - g_eval.tempUsed) raiseError(kErrTempSpace);
    g_eval.lastStart = g_eval.tempUsed;
    g_eval.tempUsed += n;
    return g_eval.temp + g_eval.lastStart;
}

void tempGiveBack(const void* p) {
    if (g_eval.lastStart != kNoAllocation && p == g_eval.temp + g_eval.lastStart) {
        g_eval.tempUsed = g_eval.lastStart;
        g_eval.lastStart = kNoAllocation;
    }
}

bool inTempSpace(const void* p) {
    auto* c = static_cast<const char*>(p);
    return g_eval.temp && c >= g_eval.temp && c < g_eval.temp + g_eval.tempSize;
}

// --- TempStack ------------------------------------------------------------------------------------

void pushTemp() {
    if (g_eval.markCount >= kTempStackDepth - 1) raiseError(kErrTempOverflow);
    g_eval.marks[g_eval.markCount++] = TempMark{g_eval.base, g_eval.tempUsed};
    g_eval.markUsed = g_eval.tempUsed;
    g_eval.base = g_eval.top;
}

void popTemp() {
    if (g_eval.markCount == 0) raiseError(kErrTempUnderflow);
    const TempMark& m = g_eval.marks[--g_eval.markCount];
    g_eval.tempUsed = m.used;
    g_eval.markUsed = markUsedNow();
    g_eval.lastStart = kNoAllocation;
    g_eval.top = g_eval.base;
    g_eval.base = m.base;
}

void resetToMark() {
    g_eval.tempUsed = g_eval.markUsed;
    g_eval.lastStart = kNoAllocation;
    g_eval.top = g_eval.base;
}

int tempDepth() { return g_eval.markCount; }

void resetEvaluator() {
    g_eval.top = g_eval.base = g_eval.stack;
    setEmpty(g_eval.stack[0]);
    g_eval.tempUsed = 0;
    g_eval.lastStart = kNoAllocation;
    g_eval.markCount = 0;
    g_eval.markUsed = 0;
    evaldetail::innermost = nullptr;
}

// --- running --------------------------------------------------------------------------------------

void runStatementCode(CodeStream* stream, SegFaultHandler handler) {
    runStream(stream, handler, true);
}
void runCode(CodeStream* stream) { runStream(stream, nullptr, true); }
Term* evaluate(CodeStream* stream) { return runStream(stream, nullptr, false); }

// The view is built on the machine stack (a shared stream made from the
// code term), so evaluating a condition per record allocates nothing.
Term* evaluateCode(const Term& codeTerm) {
    if (codeTerm.type != TermType::Code || !codeTerm.stream) raiseError(kErrNotCode);
    CodeStream view = *codeTerm.stream;
    view.shared = 1;
    view.origin = ownerOf(codeTerm.stream);
    view.start = codeTerm.offset;
    return evaluate(&view);
}

Term* evaluateText(const char* text) {
    const char* end = nullptr;
    StreamRef stream(compileExpression(text, &end, 0));
    Term* result = evaluate(stream);
    detachFromStream(*result, stream);
    return result;
}

// --- run services -----------------------------------------------------------------------------------

ExecContext* currentRunSlow() {
    for (ExecContext* c = evaldetail::innermost; c; c = c->outer)
        if (c->inStatement) return c;
    raiseError(kErrNoSegment);
}

void gotoOffsetSlow(CodeStream* stream, std::uint16_t offset) {
    ExecContext* run = currentRun();
    if (stream != run->stream && ownerOf(stream) != ownerOf(run->stream))
        raiseError(kErrGotoStream);
    run->frame->statementStart = offset;
    if (run->gotoHeld) run->gotoHeld = 2;
    else run->position = positionAt(run->stream, offset);
}

ExecContext* currentContext() { return evaldetail::innermost; }

// --- floating point -----------------------------------------------------------------------------------

void fpClear() { std::feclearexcept(FE_ALL_EXCEPT); }

void fpCheckArithmetic() {
    int e = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    if (e & FE_DIVBYZERO) raiseError(kErrDivideByZero);
    if (e & FE_INVALID) raiseError(kErrInvalidNumber);
    if (e & FE_OVERFLOW) raiseError(kErrOverflow);
}

void fpCheckLibrary() {
    int e = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW);
    if (e & FE_INVALID) raiseError(kErrMathDomain);
    if (e & FE_DIVBYZERO) raiseError(kErrSingularity);
    if (e & FE_OVERFLOW) raiseError(kErrOverflow);
    if (e & FE_UNDERFLOW) raiseError(kErrUnderflow);
}

}  // namespace qb
