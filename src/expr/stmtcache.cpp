// stmtcache: the table of decoded statements (see stmtcache.h).
#include "expr/stmtcache.h"

#include <cstring>

#include "core/errors.h"
#include "core/services.h"
#include "expr/codestream.h"
#include "expr/functable.h"

namespace qb {

namespace {

const CodeStream* ownerOf(const CodeStream* s) { return s->origin ? s->origin : s; }

// --- walking one statement ------------------------------------------------------------

constexpr int kMaxInstructions = 40;

struct Instruction {
    const std::uint8_t* bytes;  // a copy in the walk's pool
    std::uint16_t length;
};

// The instructions of one statement as the walk found them: the header
// first; `complete` when all of them fitted.
struct StatementWalk {
    Instruction list[kMaxInstructions];
    int count = 0;
    bool complete = true;
    std::uint16_t next = 0;
    std::uint8_t pool[1024];
    std::size_t used = 0;

    void keep(const std::uint8_t* p, std::size_t n) {
        if (count == kMaxInstructions || used + n > sizeof pool) {
            complete = false;
            return;
        }
        std::memcpy(pool + used, p, n);
        list[count++] = Instruction{pool + used, static_cast<std::uint16_t>(n)};
        used += n;
    }
};

// Walks from the header at `header` to the next statement header or the END
// outside any BLOCK (following EOBs), as the runner's skip does; false on
// code that the runner would find damaged there.
bool walkStatement(CodeStream* s, std::uint16_t header, StatementWalk& w) {
    const std::uint32_t length = streamLength(s);
    std::uint32_t at = header;
    int depth = 0;
    for (bool first = true;; first = false) {
        for (;;) {
            if (at >= length) return false;
            const std::uint8_t* p = positionAt(s, static_cast<std::uint16_t>(at));
            if (opOf(*p) != OpEob) break;
            if (!s->paged) return false;
            at = (at / kCodeBlockSize + 1) * kCodeBlockSize;
        }
        const std::uint8_t* p = positionAt(s, static_cast<std::uint16_t>(at));
        std::uint32_t end = length;
        if (s->paged) {
            std::uint32_t blockEnd = (at / kCodeBlockSize + 1) * kCodeBlockSize;
            if (blockEnd < end) end = blockEnd;
        }
        std::uint8_t op = opOf(*p);
        if (!first && (op == OpStmt || op == OpXseg || (op == OpEnd && depth == 0))) {
            w.next = static_cast<std::uint16_t>(at);
            return true;
        }
        if (opcodeRow(*p).operands == Operands::Reserved) return false;
        std::size_t n = boundedInstructionLength(p, end - at);
        if (n == 0) return false;
        if (op == OpBlock) ++depth;
        else if (op == OpEnd) --depth;
        w.keep(p, n);
        at += static_cast<std::uint32_t>(n);
    }
}

// --- decoding ---------------------------------------------------------------------------

bool isOp(const Instruction& i, Opcode op) { return opOf(i.bytes[0]) == op; }
bool isOp(const Instruction& i, Opcode op, unsigned arg) {
    return isOp(i, op) && argOf(i.bytes[0]) == arg;
}

// Builds a decoded expression in `d`.  The pushes of plain names whose
// consumer resolves them to a value become FastVar.
class ExpressionDecoder {
public:
    explicit ExpressionDecoder(DecodedStatement& d) : d_(d) {}

    bool add(const Instruction& i);
    // One value left, as the statement's command expects.
    bool single() const { return depth_ == 1; }
    // A name of the statement's own (an assignment's target).
    int addName(const char* chars, std::size_t n);

private:
    DecodedStatement& d_;
    std::uint8_t producer_[kMaxFastOps];  // op index of each stack value
    // A built-in ran after the value was pushed (it may have run a key's
    // command, which may store into the variable the name reads).
    bool crossed_[kMaxFastOps] = {};
    int depth_ = 0;
    std::uint8_t consts_ = 0;
    std::uint8_t calls_ = 0;
    std::size_t textUsed_ = 0;

    bool emit(std::uint8_t code, std::uint8_t arg, std::uint8_t index);
    bool consume(int n, const TypeMask* masks);
    bool addLiteral(const Instruction& i);
    const char* copyText(const std::uint8_t* chars, std::size_t n);
};

bool ExpressionDecoder::emit(std::uint8_t code, std::uint8_t arg, std::uint8_t index) {
    if (d_.opCount == kMaxFastOps) return false;
    d_.ops[d_.opCount++] = FastOp{code, arg, index, 0};
    return true;
}

// Joins the common pairs and triples of a finished expression into one
// operation each: a variable compared with a constant, a variable counted
// up or down.
void fuseOperations(DecodedStatement& d) {
    int out = 0;
    for (int k = 0; k < d.opCount; ++k) {
        const FastOp* op = d.ops + k;
        bool var = op->code == FastVar;
        if (var && k + 2 < d.opCount && op[1].code == FastConst &&
            (op[2].code == OpCmp || op[2].code == OpCmpx)) {
            std::uint8_t code = op[2].code == OpCmp ? FastCmpVarConst : FastCmpxVarConst;
            d.ops[out++] = FastOp{code, op[2].arg, op->index, op[1].index};
            k += 2;
        } else if (var && k + 1 < d.opCount && (op[1].code == OpInc || op[1].code == OpDec)) {
            std::uint8_t code = op[1].code == OpInc ? FastIncVar : FastDecVar;
            d.ops[out++] = FastOp{code, op[1].arg, op->index, 0};
            k += 1;
        } else {
            d.ops[out++] = *op;
        }
    }
    d.opCount = static_cast<std::uint8_t>(out);
}

// Pops n values; a name whose mask makes its consumer resolve it to a value
// (no symbol or code bit) is read as the variable at its push, unless a
// built-in runs in between.
bool ExpressionDecoder::consume(int n, const TypeMask* masks) {
    if (depth_ < n) return false;
    depth_ -= n;
    constexpr TypeMask kKeepsName = typeBit(TermType::Symbol) | 0x80;
    for (int k = 0; k < n; ++k) {
        FastOp& from = d_.ops[producer_[depth_ + k]];
        TypeMask mask = masks ? masks[k] : kAnyDataType & ~typeBit(TermType::Symbol);
        if (from.code == FastName && mask != 0 && !(mask & kKeepsName) && !crossed_[depth_ + k])
            from.code = FastVar;
    }
    return true;
}

const char* ExpressionDecoder::copyText(const std::uint8_t* chars, std::size_t n) {
    if (textUsed_ + n + 1 > sizeof d_.text) return nullptr;
    char* out = d_.text + textUsed_;
    std::memcpy(out, chars, n);
    out[n] = '\0';
    textUsed_ += n + 1;
    return out;
}

int ExpressionDecoder::addName(const char* chars, std::size_t n) {
    if (d_.nameCount == kMaxFastNames) return -1;
    const char* copy = copyText(reinterpret_cast<const std::uint8_t*>(chars), n);
    if (!copy) return -1;
    d_.nameAt[d_.nameCount] = static_cast<std::uint8_t>(copy - d_.text);
    return d_.nameCount++;
}

bool ExpressionDecoder::addLiteral(const Instruction& i) {
    const std::uint8_t* p = i.bytes + 1;  // the literal's type byte
    std::uint8_t type = p[0];
    if (type == LitSymbol) {
        std::uint16_t count = getLe16(p + 1);
        std::size_t length = count ? count - 1u : 0u;
        if (count == 0 || p[3 + length] != 0) return false;  // damaged: the general path copes
        int k = addName(reinterpret_cast<const char*>(p + 3), length);
        return k >= 0 && emit(FastName, 0, static_cast<std::uint8_t>(k));
    }
    if (consts_ == kMaxFastConsts) return false;
    Term& t = d_.consts[consts_];
    switch (type) {
    case LitNumeric: {
        PackedNumber n = unpackNumber(p + 1);
        setNumberExact(t, n.value, n.width, n.decimals);
        break;
    }
    case LitCharacter: {
        std::uint16_t count = getLe16(p + 1);
        std::size_t length = count ? count - 1u : 0u;
        const char* copy = copyText(p + 3, length);
        if (!copy) return false;
        setStringCounted(t, static_cast<int>(length), copy);
        break;
    }
    case LitDate: setDate(t, static_cast<DayNumber>(getLe32(p + 1))); break;
    case LitLogical: setLogical(t, p[1] != 0); break;
    case LitEmpty: setEmpty(t); break;
    default: return false;  // the run raises what is wrong
    }
    return emit(FastConst, 0, consts_++);
}

bool ExpressionDecoder::add(const Instruction& i) {
    std::uint8_t op = opOf(i.bytes[0]);
    auto arg = static_cast<std::uint8_t>(argOf(i.bytes[0]));
    int produced = d_.opCount;
    switch (op) {
    case OpPush:
        if (!addLiteral(i)) return false;
        break;
    case OpNull: {
        // NULL pushes an Empty term: a constant like a literal.
        const std::uint8_t empty[2] = {opByte(OpPush), LitEmpty};
        if (!addLiteral(Instruction{empty, 2})) return false;
        break;
    }
    case OpCmp:
    case OpCmpx:
    case OpContains:
    case OpMulDiv:
    case OpAddSub:
    case OpAndOr:
        if (!consume(2, nullptr) || !emit(op, arg, 0)) return false;
        break;
    case OpInc:
    case OpDec:
    case OpNeg:
    case OpNot:
        if (!consume(1, nullptr) || !emit(op, arg, 0)) return false;
        break;
    case OpCall: {
        const FunctionRow* row = functionRow(i.bytes[1]);
        const FunctionSignature* sig = row ? row->signature : nullptr;
        if (!sig || !row->body || arg > 4) return false;  // the run raises what is wrong
        // The count a CALL checks at each run is the code's own: checked here.
        bool counted = arityOf(*sig, static_cast<int>(arg)) != ArityRequired;
        for (int k = 0; k < arg; ++k)
            if (arityOf(*sig, k) == ArityNone) counted = false;
        if (counted && calls_ == kMaxFastCalls) counted = false;
        if (!consume(arg, sig->args) ||
            !emit(counted ? std::uint8_t{FastCall} : op, arg, i.bytes[1]))
            return false;
        if (counted) {
            d_.calls[calls_] = row;
            d_.ops[d_.opCount - 1].extra = calls_++;
        }
        for (int k = 0; k < depth_; ++k) crossed_[k] = true;
        break;
    }
    default: return false;
    }
    if (depth_ == kMaxFastOps) return false;
    crossed_[depth_] = false;
    producer_[depth_++] = static_cast<std::uint8_t>(produced);
    return true;
}

// The form of a decoded statement (see StatementForm).
std::uint8_t formOf(const DecodedStatement& d) {
    if (d.opCount != 1) return FormPlain;
    const FastOp& op = d.ops[0];
    if (d.shape == ShapeAssign && (op.code == FastIncVar || op.code == FastDecVar) &&
        std::strcmp(d.name(op.index), d.name(d.target)) == 0)
        return FormCount;
    if (d.shape == ShapeCondition && (op.code == FastCmpVarConst || op.code == FastCmpxVarConst) &&
        d.consts[op.extra].type == TermType::Numeric)
        return isSmallWhole(d.consts[op.extra].number) ? FormCompareWhole : FormCompareNum;
    return FormPlain;
}

// The statement's instructions after its header, matched against the
// shapes the runner runs itself.
void decodeShape(DecodedStatement& d, const StatementWalk& w) {
    auto kindOf = services().statements.kindOf;
    if (!kindOf || !services().statements.control || !w.complete || w.count < 2) return;
    const Instruction* in = w.list + 1;  // after the header
    int n = w.count - 1;
    const Instruction& cmd = in[n - 1];
    if (!isOp(cmd, OpCmd, 5)) return;
    std::uint8_t kind = kindOf(cmd.bytes + 1);
    if (kind == KindGeneral) return;
    d.flags = getLe16(cmd.bytes + 4);
    ExpressionDecoder e(d);
    std::uint8_t shape = ShapeGeneral;
    if (kind == KindAssign) {
        // SLOT 0, value..., SLOT 1, PUSH name, CMD
        if (n < 5 || !isOp(in[0], OpSlot, 0) || !isOp(in[n - 3], OpSlot, 1)) return;
        const Instruction& target = in[n - 2];
        if (!isOp(target, OpPush) || target.bytes[1] != LitSymbol) return;
        std::uint16_t count = getLe16(target.bytes + 2);
        if (count == 0 || target.bytes[4 + count - 1] != 0) return;
        for (int k = 1; k < n - 3; ++k)
            if (!e.add(in[k])) return;
        if (!e.single()) return;
        int t = e.addName(reinterpret_cast<const char*>(target.bytes + 4), count - 1u);
        if (t < 0) return;
        d.target = static_cast<std::uint8_t>(t);
        shape = ShapeAssign;
    } else if (kind == KindDoWhile || kind == KindIf || kind == KindCase) {
        // SLOT 6, BLOCK, condition..., END, CMD
        if (n < 5 || !isOp(in[0], OpSlot, 6) || !isOp(in[1], OpBlock) || !isOp(in[n - 2], OpEnd))
            return;
        for (int k = 2; k < n - 2; ++k)
            if (!e.add(in[k])) return;
        if (!e.single()) return;
        shape = ShapeCondition;
    } else {
        if (n != 1) return;
        shape = ShapeBare;
    }
    fuseOperations(d);
    d.shape = shape;
    d.kind = kind;
    d.form = formOf(d);
}

void decode(DecodedStatement& d, CodeStream* s, std::uint16_t header) {
    d.owner = ownerOf(s);
    d.epoch = codeChangeEpoch();
    d.header = header;
    d.next = 0;
    d.shape = ShapeGeneral;
    d.form = FormPlain;
    d.xsegHeader = 0;
    d.direct = 0;
    d.kind = KindGeneral;
    d.opCount = 0;
    d.nameCount = 0;
    d.xseg = XsegOperands{};
    for (VarSite& site : d.sites) site = VarSite{};
    StatementWalk w;
    CatchFrame frame;
    try {
        // A block that cannot be read is the general path's to report.
        if (!walkStatement(s, header, w)) w.next = 0;
        frame.pop();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        return;
    }
    if (!w.next || w.count == 0) return;
    const Instruction& h = w.list[0];
    if (isOp(h, OpXseg)) d.xseg = readXseg(h.bytes + 1);
    else if (!isOp(h, OpStmt)) return;  // no statement starts here: no successor
    d.headerByte = h.bytes[0];
    d.next = w.next;
    d.nextSlot = &stmtdetail::slotOf(d.owner, d.next);
    decodeShape(d, w);
    if (d.shape == ShapeGeneral) d.opCount = 0;
    d.xsegHeader = isOp(h, OpXseg);
    d.direct = d.shape != ShapeGeneral && !(d.xsegHeader && d.xseg.segment);
}

}  // namespace

namespace stmtdetail {

// The module's state: the table (resetStatementCache() empties it).
DecodedStatement table[kStatementSlots];

DecodedStatement* decodeInto(DecodedStatement& d, CodeStream* s, std::uint16_t header) {
    decode(d, s, header);
    return &d;
}

}  // namespace stmtdetail

void resetStatementCache() {
    for (DecodedStatement& d : stmtdetail::table) {
        d.owner = nullptr;
        d.pins = 0;
    }
}

}  // namespace qb
