// compiler: the expression compiler (scanner, operator-precedence parser,
// compile-time type checks, constant folding), the name-list builder and
// the literal and statement emitters.
//
// Invariants while compiling:
//   - ops[0] is the bottom marker; every other OpEntry counts the operands
//     that belong to it, and those operands are the top `count` Terms of
//     the operand stack (above the evaluation stack's top);
//   - an operand Term whose type byte has bit 0x80 has been emitted and its
//     low bits are its compile-time type mask; any other operand is a
//     literal or a name still waiting to be emitted;
//   - at most one operand is pending (scanned, no operator after it yet),
//     and it is the top operand.
// Compile-time types are TermType masks; a name (or anything whose type is
// only known at run time) has every bit, kUnknownType, and is accepted by
// every check.
#include "expr/compiler.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/text.h"
#include "expr/codestream.h"
#include "expr/dcode.h"
#include "expr/evaluator.h"
#include "expr/functable.h"

namespace qb {

namespace {

// Operand type bits. They stay below 0x80 so that one type byte can hold both a mask and the
// kEmitted flag.
constexpr std::uint8_t N = 1, S = 2, D = 4, L = 8, C = 16;
constexpr std::uint8_t kUnknownType = 0x7F;  // a name: any type, a symbol too
constexpr std::uint8_t kEmitted = 0x80;

// --- operator stack entries ------------------------------------------------------------
struct OpEntry {
    std::uint8_t code;   // operator code, or one of the entry kinds below
    std::uint8_t prec;   // precedence (low 6 bits) | kEnteredUnary | kEnteredBinary
    std::uint8_t count;  // operands belonging to the entry
    std::uint8_t extra;  // function number, kExtraSubscript, or copied from below
};
constexpr std::uint8_t kEntryCall = 23;  // call or "(" subscript (precedence 5)
constexpr std::uint8_t kEntryBracket = OprOpenBracket;
constexpr std::uint8_t kEntryGroup = OprOpenParen;
constexpr std::uint8_t kEntryBottom = 0xFF;
constexpr std::uint8_t kEnteredUnary = 0x80, kEnteredBinary = 0x40, kPrecBits = 0x3F;
constexpr std::uint8_t kGroupPrecedence = 5;
// Values of OpEntry::extra that are not function numbers. Operators and plain parentheses copy
// extra from the entry below, so looking at the top entry alone is enough to tell what a comma
// means at any depth.
constexpr std::uint8_t kExtraSubscript = 0xFD, kExtraList = 0xFE, kExtraSingle = 0xFF;
// The bottom marker and 31 more entries: the 32nd nested parenthesis is the
// first one refused.
constexpr int kOpStackCapacity = 32;
constexpr int kMaxSubscriptCount = 8;  // the name and 7 subscripts

int precOf(const OpEntry& e) { return e.prec & kPrecBits; }
// kEntryCall is 23, which is also the value of OprCaret, so the code alone does not identify a
// call; the precedence test tells the two apart.
bool isCallEntry(const OpEntry& e) { return e.code == kEntryCall && precOf(e) == kGroupPrecedence; }
bool isBracketEntry(const OpEntry& e) {
    return e.code == kEntryBracket && precOf(e) == kGroupPrecedence;
}
// A plain parenthesis is pushed with the precedence from the operator table, so this test relies
// on the table giving "(" the value of kGroupPrecedence.
bool isGroupEntry(const OpEntry& e) {
    return e.code == kEntryGroup && precOf(e) == kGroupPrecedence;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// --- literal emission -----------------------------------------------------------------
void emitCounted(CodeStream* s, std::uint8_t type, const char* chars, int length) {
    if (length < 0 || length > kMaxStringLength) raiseError(kErrTooComplex);
    auto total = static_cast<std::uint16_t>(4 + length + 1);
    std::uint8_t* p = reserve(s, total);
    p[0] = opByte(OpPush);
    p[1] = type;
    putLe16(p + 2, static_cast<std::uint16_t>(length + 1));
    if (length) std::memcpy(p + 4, chars, static_cast<std::size_t>(length));
    p[4 + length] = 0;
}

// The slot number travels in the opcode itself: 0 to 7 with OpSlot, higher ones with OpSlotHi less
// 8, so slot 9 is OpSlotHi with 1.
void emitSlot(CodeStream* s, int slot) {
    if (slot < 0 || slot >= kArgSlotCount) internalCheck(kErrNull, "compiler", __LINE__);
    emitOp(s, slot < 8 ? opByte(OpSlot, slot) : opByte(OpSlotHi, slot - 8));
}

// Removes the END every finished stream ends with.
void dropEnd(CodeStream* s) {
    // The empty test must come first, or length - 1 would wrap around and read outside the stream.
    if (s->length == 0 || byteAt(s, static_cast<std::uint16_t>(s->length - 1)) != opByte(OpEnd))
        internalCheck(kErrNull, "compiler", __LINE__);
    unreserve(s, 1);
}

// --- the compiler proper ------------------------------------------------------------------
class Compiler {
public:
    // Operands are written straight into the free Terms above the evaluation stack's top, and that
    // top is not moved. Anything pushed on the evaluation stack while a Compiler is working would
    // overwrite them.
    Compiler(CodeStream* out, const char* text, bool partial, unsigned flags)
        : out_(out),
          p_(text),
          partial_(partial),
          flags_(flags),
          operands_(evalTop() + 1),
          operandEnd_(evalStackEnd()) {}

    const char* run();

private:
    CodeStream* out_;
    const char* p_;
    bool partial_;
    unsigned flags_;
    Term* operands_;
    Term* operandEnd_;
    int nOperands_ = 0;
    OpEntry ops_[kOpStackCapacity];
    int nOps_ = 0;
    // True when an operand has just been completed, so an operator would be binary. That includes
    // the result of a closed call or subscript, which is already emitted; emitOperand() then does
    // nothing.
    bool pending_ = false;
    // Where the source text of the current list item begins; used only when capture() is true.
    const char* itemStart_ = nullptr;

    bool listMode() const { return (flags_ & CompileList) != 0; }
    // Both flags are needed: CompileSourceText without CompileList has no effect.
    bool capture() const {
        return (flags_ & (CompileList | CompileSourceText)) == (CompileList | CompileSourceText);
    }
    OpEntry& top() { return ops_[nOps_ - 1]; }
    Term& operand(int fromTop) { return operands_[nOperands_ - 1 - fromTop]; }

    void skipBlanks() {
        while (isBlank(*p_)) ++p_;
    }
    void pushEntry(std::uint8_t code, std::uint8_t prec, std::uint8_t count, std::uint8_t extra) {
        if (nOps_ >= kOpStackCapacity) raiseError(kErrTooComplex);
        ops_[nOps_++] = OpEntry{code, prec, count, extra};
    }

    // scanning
    bool scanOperand();
    bool scanNumber(Term& t);
    void scanName(Term& t);
    void scanString(Term& t);

    // operators
    void closeGroup(int code);
    void handleOperator(int code);
    void openCallOrSubscript(int code);
    void reduceFirst();
    bool tryFold();
    void reduce();
    std::uint8_t reduceCall(const OpEntry& e, Term* args);
    std::uint8_t reduceSubscript(const OpEntry& e, Term* args);
    std::uint8_t reduceOperator(const OpEntry& e, Term* args);
    void pushResult(std::uint8_t type);

    // emission
    void emitPending();
    void emitOperand(Term& t);
    void emitItemText(const char* end);
};

// The compile-time mask of an operand, whether emitted or still waiting. An emitted Term carries
// its mask in the low bits; otherwise the mask follows from the kind of literal.
std::uint8_t compileType(const Term& t) {
    auto raw = static_cast<std::uint8_t>(t.type);
    if (raw & kEmitted) return raw & 0x7F;
    switch (t.type) {
    case TermType::Numeric: return N;
    case TermType::Logical: return L;
    case TermType::Character: return C;
    default: return kUnknownType;  // a name
    }
}
// The S bit marks an unknown type, since kUnknownType contains it and the masks of number, logical
// and character literals do not.
bool isUnknown(std::uint8_t type) { return (type & S) != 0; }
void markEmitted(Term& t, std::uint8_t type) { t.type = static_cast<TermType>(kEmitted | type); }
bool isPendingName(const Term& t) { return t.type == TermType::Symbol; }

// --- scanning ------------------------------------------------------------------------------------

bool Compiler::scanOperand() {
    // Two operands in a row, as in "A B": partial mode takes A as the whole expression and stops
    // at B.
    if (pending_) {
        if (partial_) return false;
        raiseError(kErrTooManyOperands);
    }
    if (operands_ + nOperands_ >= operandEnd_) raiseError(kErrTooComplex);
    Term& t = operands_[nOperands_];
    const char* s = p_;
    // Tried before numbers because a number may start with "." as well. Each character is read
    // only after the one before it matched, so a short text is not read past its NUL. The number
    // test below also checks *s, because strchr finds the terminating NUL too.
    if (s[0] == '.' &&
        (std::toupper(static_cast<unsigned char>(s[1])) == 'T' ||
         std::toupper(static_cast<unsigned char>(s[1])) == 'F') &&
        s[2] == '.') {
        setLogical(t, std::toupper(static_cast<unsigned char>(s[1])) == 'T');
        p_ += 3;
    } else if (std::strchr("+-.0123456789", *s) && *s && scanNumber(t)) {
    } else if (std::isalpha(static_cast<unsigned char>(*s)) || *s == '_') {
        scanName(t);
    } else if (*s == '"' || *s == '\'' || *s == '[') {
        scanString(t);
    } else {
        if (partial_) return false;
        raiseError(kErrIllegalCharacter);
    }
    // The counts change only after the scan has succeeded, so a refused element leaves both stacks
    // as they were.
    ++nOperands_;
    ++top().count;
    pending_ = true;
    return true;
}

// Width and decimals are kept with the value: they are emitted with the literal, and tryFold()
// uses them to recognize a single digit.
bool Compiler::scanNumber(Term& t) {
    NumericLiteral number;
    if (!scanNumericLiteral(p_, kUpToNul, number)) return false;
    setNumberExact(t, number.value, number.width, number.decimals);
    p_ += number.length;
    return true;
}

void Compiler::scanName(Term& t) {
    const char* s = p_;
    while (isNameChar(*s)) ++s;
    auto n = static_cast<std::size_t>(s - p_);
    if (n > static_cast<std::size_t>(kMaxStringLength)) raiseError(kErrTooComplex);
    char* name = tempAlloc(n + 1);
    for (std::size_t i = 0; i < n; ++i)
        name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(p_[i])));
    name[n] = 0;
    setSymbol(t, name);
    p_ = s;
}

// Runs to the next closing character; no escapes.  The characters are read
// from the source text in place.
void Compiler::scanString(Term& t) {
    char close = *p_ == '[' ? ']' : *p_;
    // strchr stops at the NUL, so a missing closing character is an error, even in partial mode.
    const char* end = std::strchr(p_ + 1, close);
    if (!end) raiseError(kErrUnterminated);
    auto n = end - (p_ + 1);
    if (n > kMaxStringLength) raiseError(kErrTooComplex);
    setStringCounted(t, static_cast<int>(n), p_ + 1);
    p_ = end + 1;
}

// --- emission ------------------------------------------------------------------------------------

void Compiler::emitOperand(Term& t) {
    // Makes a second call harmless, so callers need not know whether the operand was emitted
    // earlier.
    if (static_cast<std::uint8_t>(t.type) & kEmitted) return;
    // Must be worked out before markEmitted() overwrites the type byte it is derived from.
    std::uint8_t type = compileType(t);
    switch (t.type) {
    case TermType::Numeric: emitPushNumber(out_, t.number, t.width, t.decimals); break;
    case TermType::Symbol:
        emitPushSymbol(out_, t.name, static_cast<int>(std::strlen(t.name)));
        break;
    case TermType::Logical: emitPushLogical(out_, t.logical != 0); break;
    case TermType::Character: emitPushCharacter(out_, t.chars, t.length); break;
    default: raiseError(kErrMissingOperand);
    }
    markEmitted(t, type);
}

// Emission is put off until the next operator, closing bracket or end of text, because only an
// unemitted operand can still be folded into INC/DEC or turn out to be a function name. pending_
// stays set; the caller decides what follows.
void Compiler::emitPending() {
    if (pending_) emitOperand(operand(0));
}

void Compiler::emitItemText(const char* end) {
    emitPushSymbol(out_, itemStart_, static_cast<int>(end - itemStart_));
}

// --- reductions ----------------------------------------------------------------------------------

void Compiler::pushResult(std::uint8_t type) {
    Term& t = operands_[nOperands_++];
    setEmpty(t);
    markEmitted(t, type);
    ++top().count;
}

// Constant folding: a binary + or - whose right operand is a pending
// literal single digit 1..8 and whose left operand may be a number, a date
// or a name becomes INC/DEC k-1.  Performs the reduction when it applies.
bool Compiler::tryFold() {
    const OpEntry& e = top();
    if (!(e.prec & kEnteredBinary) || (e.code != OprPlus && e.code != OprMinus) || e.count != 2)
        return false;
    const Term& right = operand(0);
    // The type test also turns away an emitted number, whose type byte has bit 0x80. Width and
    // decimals limit this to one plain digit: 1 folds, 01 and 1.0 do not.
    if (!pending_ || right.type != TermType::Numeric || right.width != 1 || right.decimals != 0)
        return false;
    double k = right.number;
    // k - 1 goes into the opcode as 0 to 7, so x+1 becomes INC 0 and x-8 becomes DEC 7, while 0
    // and 9 are pushed and added in the ordinary way.
    if (k < 1 || k > 8 || k != static_cast<int>(k)) return false;
    // The left operand was emitted when the operator was read, so only INC or DEC is left to
    // write. The result keeps the left operand's mask.
    std::uint8_t leftType = compileType(operand(1));
    if (!(leftType & (N | D | S))) return false;
    emitOp(out_, opByte(e.code == OprPlus ? OpInc : OpDec, static_cast<unsigned>(k) - 1));
    --nOps_;
    nOperands_ -= 2;
    pushResult(leftType);
    return true;
}

// The first reduction after an operand: fold, or emit the operand and reduce.
void Compiler::reduceFirst() {
    if (tryFold()) return;
    emitPending();
    reduce();
}

// Takes the top entry off, writes its instruction and replaces its operands with one result. The
// operands must have been emitted already; the helpers only check types and write the operation.
void Compiler::reduce() {
    OpEntry e = ops_[--nOps_];
    Term* args = operands_ + nOperands_ - e.count;
    std::uint8_t result;
    if (isCallEntry(e) && e.extra != kExtraSubscript) result = reduceCall(e, args);
    else if (isCallEntry(e) || isBracketEntry(e)) result = reduceSubscript(e, args);
    else result = reduceOperator(e, args);
    nOperands_ -= e.count;
    pushResult(result);
}

std::uint8_t Compiler::reduceCall(const OpEntry& e, Term* args) {
    const FunctionSignature* sig = functionSignature(e.extra);
    int n = e.count;
    for (int i = 0; i < n; ++i) {
        // Tested before sig->args[i] is read, so surplus arguments are refused without looking up
        // a type for them.
        if (arityOf(*sig, i) == ArityNone) raiseError(kErrTooManyArguments);
        if (!(compileType(args[i]) & sig->args[i])) raiseError(kErrIncompatible);
    }
    // Position n is the first one not supplied. With two arguments given, position 2 is tested; if
    // it is required, the call is too short.
    if (arityOf(*sig, n) == ArityRequired) raiseError(kErrArgumentMissing);
    // The argument count is part of the opcode and the function number follows as one byte.
    emitOpBytes(out_, opByte(OpCall, static_cast<unsigned>(n)), &e.extra, 1);
    return static_cast<std::uint8_t>(sig->result & 0x7F);
}

std::uint8_t Compiler::reduceSubscript(const OpEntry& e, Term* args) {
    int n = e.count;  // the name and its subscripts
    if (n > kMaxSubscriptCount) raiseError(kErrTooManyDims);
    if (n < 2) raiseError(kErrArrayReference);  // a() with no subscript
    for (int i = 1; i < n; ++i)
        if (!(compileType(args[i]) & (N | S))) raiseError(kErrIncompatible);
    // The opcode holds the number of subscripts less one: a(1) has n = 2 and gives 0, a(1,2) gives
    // 1, and the limit of 7 subscripts gives 6.
    emitOp(out_, opByte(OpIndex, static_cast<unsigned>(n - 2)));
    return kUnknownType;
}

// Result types of + and -: what the run-time rules can produce from the
// operands' possible types (a date with a number is a date, date - date a
// number).
std::uint8_t addSubResult(bool minus, std::uint8_t lt, std::uint8_t rt) {
    std::uint8_t r = 0;
    if ((lt & N) && (rt & N)) r |= N;
    if ((lt & C) && (rt & C)) r |= C;
    if (((lt & D) && (rt & N)) || ((lt & N) && (rt & D))) r |= D;
    if ((lt & D) && (rt & D)) r |= minus ? N : D;
    if (!r) raiseError(kErrIncompatible);
    return r;
}

std::uint8_t Compiler::reduceOperator(const OpEntry& e, Term* args) {
    const OperatorInfo& op = operatorInfo(e.code);
    if (e.prec & kEnteredUnary) {
        std::uint8_t t = compileType(args[0]);
        if (!(t & op.operandTypes)) raiseError(kErrIncompatible);
        if (op.unaryOp != kEmitNothing) emitOp(out_, op.unaryOp);
        // Narrows the result to what the operand can be: a result mask of 5 with an operand mask
        // of 1 gives 1. If they share no bit, the operator's whole result mask is used.
        std::uint8_t r = op.resultTypes & t;
        return r ? r : op.resultTypes;
    }
    std::uint8_t lt = compileType(args[0]), rt = compileType(args[1]);
    if (!(lt & op.operandTypes) || !(rt & op.operandTypes)) raiseError(kErrIncompatible);
    emitOp(out_, op.binaryOp);
    // alias->name names a field or a variable: its type is known at run time only.
    if (e.code == OprArrow) return kUnknownType;
    if (e.code == OprPlus || e.code == OprMinus) return addSubResult(e.code == OprMinus, lt, rt);
    // Applies when one side is certain to be a date. Date with character fails, having neither an
    // N bit nor a second D; date with a name passes, since the name's mask contains N. Other pairs
    // fail only when both types are known and have no bit in common.
    if (lt == D || rt == D) {
        // A date with something that may be a number passes (the run decides);
        // otherwise both sides must be dates.
        if (!((lt | rt) & N) && (!(lt & D) || !(rt & D))) raiseError(kErrIncompatible);
    } else if (!isUnknown(lt) && !isUnknown(rt) && !(lt & rt)) {
        raiseError(kErrIncompatible);
    }
    return op.resultTypes;
}

// --- operators -----------------------------------------------------------------------------------

void Compiler::closeGroup(int code) {
    // Only a call entry may close with no operand waiting, which lets f() through. a() also gets
    // this far and is refused in reduceSubscript().
    if (!pending_) {
        if (!isCallEntry(top())) raiseError(kErrMissingOperand);
    } else if (!isGroupEntry(top())) {
        // Skipped when the parentheses hold a lone operand, so x+(1) still has a pending literal
        // and folds to INC. In (x+1) the plus entry is on top, so the 1 is pushed and the plain
        // reduce() below writes the addition.
        emitPending();
    }
    while (precOf(top()) > kGroupPrecedence) reduce();
    // The loop stops at the opening entry or at the bottom marker, whose precedence is 0. Reaching
    // the bottom means that nothing was open.
    const OpEntry& t = top();
    if (t.code == kEntryBottom)
        raiseError(code == OprCloseParen ? kErrExtraParen : kErrExtraBracket);
    if ((isCallEntry(t) && code == OprCloseParen) ||
        (isBracketEntry(t) && code == OprCloseBracket)) {
        reduce();
    } else if (isGroupEntry(t) && code == OprCloseParen) {
        // Plain parentheses emit nothing. Their operand stays where it is on the stack and is only
        // counted for the enclosing entry instead.
        std::uint8_t count = t.count;
        --nOps_;
        top().count = static_cast<std::uint8_t>(top().count + count);
    } else {
        raiseError(kErrMismatched);
    }
    ++p_;
    pending_ = true;
}

// "(" or "[" right after an operand: a function call or a subscript.
void Compiler::openCallOrSubscript(int code) {
    Term& name = operand(0);
    if (code == OprOpenParen) {
        if (!isPendingName(name)) raiseError(kErrInvalidCall);
        // With "(" a function is preferred to an array of the same name. With "[" the function
        // table is not consulted, so the name is subscripted.
        int f = lookupFunction(name.name);
        if (f >= 0) {
            // A function name is not an operand: it leaves the stack unemitted, and the call entry
            // starts with 0 arguments. In x+f(1) the plus count drops from 2 to 1 until the call's
            // result is pushed.
            --top().count;
            --nOperands_;
            pushEntry(kEntryCall, kGroupPrecedence | kEnteredBinary, 0,
                      static_cast<std::uint8_t>(f));
            return;
        }
    } else if (!isPendingName(name)) {
        raiseError(kErrArrayReference);
    }
    // The array name must be in the stream before its subscripts, and it becomes the first operand
    // of the new entry.
    emitOperand(name);
    --top().count;
    pushEntry(code == OprOpenParen ? kEntryCall : kEntryBracket, kGroupPrecedence | kEnteredBinary,
              1, kExtraSubscript);
}

void Compiler::handleOperator(int code) {
    const OperatorInfo& op = operatorInfo(code);
    p_ += op.length;
    // Tested before any reduction, so with a full stack every operator that comes here is refused,
    // even a comma or one whose reductions would have freed an entry.
    if (nOps_ >= kOpStackCapacity) raiseError(kErrTooComplex);
    if (pending_ && (code == OprOpenParen || code == OprOpenBracket)) {
        openCallOrSubscript(code);
    } else if (pending_) {
        if (!(op.use & UseBinary)) raiseError(kErrUnaryOnly);
        // Only the first reduction can meet an unemitted operand; the flag selects reduceFirst()
        // once and reduce() from then on.
        bool reduced = false;
        // The >= makes operators of equal precedence group from the left: in a-b-c the second
        // minus first reduces a-b. An opening entry, at 5, stops the loop for operators with a
        // higher precedence.
        while (precOf(top()) >= op.precedence) {
            if (reduced) reduce();
            else reduceFirst();
            reduced = true;
        }
        // Nothing was reduced, so the operand is still waiting. It has to be written now, ahead of
        // the code of the right operand.
        if (!reduced) emitPending();
        if (code != OprComma) {
            // The left operand, or the result just reduced, passes from the enclosing entry to the
            // new one. A comma pushes no entry: its operand stays counted for the call, subscript
            // or bottom marker around it.
            --top().count;
            pushEntry(static_cast<std::uint8_t>(code), op.precedence | kEnteredBinary, 1,
                      top().extra);
        } else if (top().code == kEntryBottom && listMode()) {
            // p_ is already past the comma, so p_ - 1 is where the item ends. The text goes out
            // after the item's own code, and the next item's text begins right after the comma,
            // blanks included.
            if (capture()) emitItemText(p_ - 1);
            itemStart_ = p_;
        }
    } else {
        if (!(op.use & UseUnary)) raiseError(kErrNotUnary);
        // Prefix plus and minus need a precedence of their own because the table has a single
        // value per operator, which serves their binary use. With no left operand there is nothing
        // to reduce, and the entry starts with a count of 0.
        std::uint8_t prec =
            (code == OprPlus || code == OprMinus) ? kUnaryPlusMinusPrecedence : op.precedence;
        pushEntry(static_cast<std::uint8_t>(code), prec | kEnteredUnary, 0, top().extra);
    }
    pending_ = false;
}

const char* Compiler::run() {
    if (flags_ & CompileSlot) emitSlot(out_, static_cast<int>(flags_ & CompileSlotMask));
    if (flags_ & CompileDeferred) emitOp(out_, opByte(OpBlock));
    // The bottom entry's extra decides how a top-level comma is read: a separator in list mode,
    // otherwise the end of the expression or an error.
    pushEntry(kEntryBottom, 0, 0, listMode() ? kExtraList : kExtraSingle);
    skipBlanks();
    itemStart_ = p_;
    for (;;) {
        skipBlanks();
        if (!*p_) break;
        int code = matchOperator(p_, (flags_ & CompileAssignment) != 0);
        // Two operator characters can go to scanOperand() instead. A comma outside a list or call
        // cannot continue the expression, so it ends a partial compilation or raises an error. A
        // "[" with no operand before it opens a string literal rather than a subscript.
        bool asOperand = code < 0 || (code == OprComma && top().extra == kExtraSingle) ||
                         (code == OprOpenBracket && !pending_);
        if (asOperand) {
            if (!scanOperand()) break;
        } else if (code == OprCloseParen || code == OprCloseBracket) {
            closeGroup(code);
        } else {
            handleOperator(code);
        }
    }
    // An empty expression, a trailing operator or a trailing list comma.
    if (!pending_) raiseError(kErrMissingOperand);
    bool reduced = false;
    // Reduces what is left, innermost first. An opening entry found here was not closed, which is
    // an error in partial mode too.
    while (top().code != kEntryBottom) {
        if (isCallEntry(top()) || isGroupEntry(top())) raiseError(kErrOpenParen);
        if (isBracketEntry(top())) raiseError(kErrOpenBracket);
        if (reduced) reduce();
        else reduceFirst();
        reduced = true;
    }
    if (!reduced) emitPending();
    if (capture()) emitItemText(p_);
    if (listMode()) emitOp(out_, opByte(OpNull));
    // This END closes the BLOCK; the one after it ends the stream, so deferred code finishes with
    // two.
    if (flags_ & CompileDeferred) emitOp(out_, opByte(OpEnd));
    emitOp(out_, opByte(OpEnd));
    return p_;
}

}  // namespace

// --- numeric literals -----------------------------------------------------------------------------

bool scanNumericLiteral(const char* text, std::size_t length, NumericLiteral& out) {
    // Past the limit this yields NUL, so the code below has one end-of-text test for both counted
    // and NUL-terminated input.
    auto at = [&](std::size_t i) { return i < length ? text[i] : '\0'; };
    std::size_t i = 0;
    while (isBlank(at(i))) ++i;
    const std::size_t start = i;
    if (at(i) == '+' || at(i) == '-') ++i;
    int digits = 0, afterPoint = 0;
    bool point = false;
    for (;; ++i) {
        char c = at(i);
        if (isDigit(c)) {
            ++digits;
            if (point) ++afterPoint;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // In "1.AND." the loop stops at A with i = 2; stepping back to 1 leaves ".AND." for the
    // operator scan. No decimals need undoing, as the point was the last character read. The at(i)
    // test is there because strchr would match a NUL.
    if (point && at(i - 1) == '.' && at(i) && std::strchr("AaOo", at(i))) {
        --i;
        point = false;
    }
    if (digits == 0) return false;
    long exponent = 0;
    // at(i + 1) is read only after a letter, at(i + 2) only after a sign:
    // never past a NUL.
    auto exponentFollows = [&] {
        if (at(i) != 'E' && at(i) != 'e') return false;
        char next = at(i + 1);
        return isDigit(next) || ((next == '+' || next == '-') && isDigit(at(i + 2)));
    };
    if (exponentFollows()) {
        ++i;
        bool negative = at(i) == '-';
        if (at(i) == '+' || at(i) == '-') ++i;
        while (isDigit(at(i))) {
            // Stops growing once it reaches 100000, so a long run of digits cannot overflow, while
            // the remaining digits are still consumed.
            if (exponent < 100000) exponent = exponent * 10 + (at(i) - '0');
            ++i;
        }
        if (negative) exponent = -exponent;
    }
    // The characters read, NUL-terminated for the conversion.
    const std::size_t n = i - start;
    char local[128];
    char* copy = n < sizeof local ? local : tempAlloc(n + 1);
    std::memcpy(copy, text + start, n);
    copy[n] = 0;
    out.value = std::strtod(copy, nullptr);
    if (copy != local) tempGiveBack(copy);
    long width = digits;
    // 1.25E1 has 2 places less 1, so 1 decimal and width 3, as for 12.5. 5E3 comes to -3, which
    // adds 3 to the width: width 4 and no decimals, as for 5000.
    long decimals = afterPoint - exponent;
    if (decimals < 0) {
        width -= decimals;
        decimals = 0;
    }
    out.width = static_cast<int>(width > 127 ? 127 : width);
    out.decimals = static_cast<int>(decimals > 127 ? 127 : decimals);
    out.length = i;
    return true;
}

// --- public entry points ----------------------------------------------------------------------

CodeStream* compileExpression(const char* text, const char** endOut, unsigned flags) {
    StreamRef stream(createStream(kMemoryStreamHandle, false));
    unreserve(stream, 1);  // the new stream's END; run() writes the final one
    const char* end;
    {
        // Names held in TempSpace are needed only until they are copied into the stream, so the
        // mark can end with this block, before the stream is handed over.
        TempMarkGuard mark;
        Compiler compiler(stream, text, endOut != nullptr, flags);
        end = compiler.run();
    }
    // Reached only on success; after an error the caller's pointer is unchanged.
    if (endOut) *endOut = end;
    return stream.take();
}

CodeStream* compileNameList(const char** cursor, const char* delimiters, unsigned flags) {
    const char* p = *cursor;
    // The end of the last accepted name, kept apart from p, which may run ahead. With "a, " in
    // list mode p goes past the comma and finds no name, and the cursor is left at the comma.
    const char* after = p;
    StreamRef stream(createStream(kMemoryStreamHandle, false));
    unreserve(stream, 1);
    if (flags & CompileSlot) emitSlot(stream, static_cast<int>(flags & CompileSlotMask));
    bool found = false;
    for (;;) {
        while (isBlank(*p) || *p == '\n' || *p == '\r') ++p;
        // Only the delimiters end a name, so in list mode they must include the comma, or the
        // whole list is taken as one name. Blanks inside a name are kept unless they are
        // delimiters too.
        const char* start = p;
        while (*p && !std::strchr(delimiters, *p)) ++p;
        if (p == start) break;
        emitPushSymbol(stream, start, static_cast<int>(p - start));
        found = true;
        while (isBlank(*p)) ++p;
        after = p;
        if (!(flags & CompileList) || *p != ',') break;
        ++p;
    }
    // *cursor is not moved in this case.
    if (!found) {
        stream.release();
        return nullptr;
    }
    if (flags & CompileList) emitOp(stream, opByte(OpNull));
    emitOp(stream, opByte(OpEnd));
    *cursor = after;
    return stream.take();
}

void emitPushNumber(CodeStream* stream, double value, int width, int decimals) {
    std::uint8_t bytes[2 + kMaxPackedNumber];
    bytes[0] = opByte(OpPush);
    bytes[1] = LitNumeric;
    // Packed into a local buffer first because the size is known only afterwards; the stream then
    // reserves exactly 2 + n bytes.
    int n = packNumber(value, width, decimals, bytes + 2);
    std::memcpy(reserve(stream, static_cast<std::uint16_t>(2 + n)), bytes,
                static_cast<std::size_t>(2 + n));
}

void emitPushSymbol(CodeStream* stream, const char* name, int length) {
    emitCounted(stream, LitSymbol, name, length);
}

void emitPushCharacter(CodeStream* stream, const char* chars, int length) {
    emitCounted(stream, LitCharacter, chars, length);
}

void emitPushLogical(CodeStream* stream, bool value) {
    std::uint8_t* p = reserve(stream, 3);
    p[0] = opByte(OpPush);
    p[1] = LitLogical;
    p[2] = value ? 1 : 0;
}

void emitPushDate(CodeStream* stream, DayNumber day) {
    std::uint8_t* p = reserve(stream, 6);
    p[0] = opByte(OpPush);
    p[1] = LitDate;
    putLe32(p + 2, static_cast<std::uint32_t>(day));
}

void emitCommand(CodeStream* stream, int n, const std::uint8_t* record) {
    // Checked before dropEnd(), so a refused record leaves the stream complete with its END.
    if (n < 0 || n > kMaxCommandRecord) raiseError(kErrCommandRecordTooLong);
    dropEnd(stream);
    emitOpBytes(stream, opByte(OpCmd, static_cast<unsigned>(n)), record,
                static_cast<std::uint16_t>(n));
    emitOp(stream, opByte(OpEnd));
}

void emitStatement(CodeStream* stream, unsigned classMask) {
    dropEnd(stream);
    emitOp(stream, opByte(OpStmt, classMask));
    emitOp(stream, opByte(OpEnd));
}

void emitXsegStatement(CodeStream* stream, unsigned classMask, std::uint32_t value32,
                       std::uint16_t value16) {
    std::uint8_t operands[kXsegOperandBytes];
    writeXseg(operands, XsegOperands{value32, value16, 0});
    dropEnd(stream);
    emitOpBytes(stream, opByte(OpXseg, classMask), operands, kXsegOperandBytes);
    emitOp(stream, opByte(OpEnd));
}

void emitSlotMark(CodeStream* stream, int slot) {
    dropEnd(stream);
    emitSlot(stream, slot);
    emitOp(stream, opByte(OpEnd));
}

void appendStream(CodeStream* dest, CodeStream* source) {
    // No new END is written here: the copied code brings its own.
    dropEnd(dest);
    appendCode(dest, source);
}

}  // namespace qb
