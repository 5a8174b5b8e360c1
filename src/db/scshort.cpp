// scshort: the short path of a scope condition (see scshort.h).
#include "db/scshort.h"

#include <cstring>

#include "core/bytes.h"
#include "core/settings.h"
#include "db/workarea.h"
#include "expr/codestream.h"
#include "expr/dcode.h"

namespace qb {

namespace {

// The operand of one PUSH at p (p at the opcode byte): a symbol name or a
// literal.  False for any other instruction or a literal this path does not
// take.
struct Operand {
    bool symbol;
    const char* chars;   // Symbol / Character: the bytes in the code
    std::size_t length;  // Symbol / Character: without the NUL
    Term literal;        // Numeric / Date / Character (chars not kept)
};

// Overwrites all of `o`. The operand bytes are read without a bound, so the caller must first have
// checked that the whole instruction lies inside the code.
bool decodePush(const std::uint8_t* p, Operand& o) {
    if (opOf(p[0]) != OpPush) return false;
    const std::uint8_t* v = p + 2;
    o = Operand{};
    switch (p[1]) {
    case LitNumeric: {
        PackedNumber n = unpackNumber(v);
        setNumberExact(o.literal, n.value, n.width, n.decimals);
        return true;
    }
    case LitDate: setDate(o.literal, static_cast<DayNumber>(getLe32(v))); return true;
    case LitSymbol:
    case LitCharacter: {
        std::uint16_t count = getLe16(v);
        // The stored count includes the NUL: a four-letter name has count 5 and length 4. A count
        // of 0 would make the length below wrap.
        if (count == 0) return false;
        o.chars = reinterpret_cast<const char*>(v + 2);
        o.length = count - 1u;
        if (o.chars[o.length] != '\0') return false;
        o.symbol = p[1] == LitSymbol;
        // Only the length goes into the literal; the bytes still lie in the code stream until
        // prepareShortCondition copies them into `text`.
        if (!o.symbol) setStringCounted(o.literal, static_cast<int>(o.length), nullptr);
        return true;
    }
    default: return false;
    }
}

}  // namespace

void prepareShortCondition(ShortCondition& out, CodeStream* code) {
    // The shape stays None until the last statement, so each early return below leaves the
    // condition without a short path.
    out.shape = ShortShape::None;
    out.binding = FieldBinding{};
    out.notField = 0;
    if (!code || code->paged) return;
    const std::uint8_t* p = beginRead(code);
    const std::uint8_t* end = positionAt(code, 0) + streamLength(code);
    Operand ops[2];
    for (Operand& o : ops) {
        if (p >= end) return;
        std::size_t n = boundedInstructionLength(p, static_cast<std::size_t>(end - p));
        if (n == 0 || !decodePush(p, o)) return;
        p += n;
    }
    if (end - p < 2) return;
    std::uint8_t cmp = p[0];
    if ((opOf(cmp) != OpCmp && opOf(cmp) != OpCmpx) || opOf(p[1]) != OpEnd) return;
    // Exactly one side must be a symbol; two names or two constants are left to the evaluator.
    if (ops[0].symbol == ops[1].symbol) return;
    const Operand& name = ops[0].symbol ? ops[0] : ops[1];
    const Operand& value = ops[0].symbol ? ops[1] : ops[0];
    // `name` has 11 bytes, so ten characters and the NUL are the most that fit.
    if (name.length == 0 || name.length >= sizeof out.name) return;
    if (value.literal.type == TermType::Character && value.length > kShortTextMax) return;
    std::memcpy(out.name, name.chars, name.length + 1);
    out.literal = value.literal;
    if (value.literal.type == TermType::Character) {
        std::memcpy(out.text, value.chars, value.length);
        out.text[value.length] = '\0';
    }
    out.mask = static_cast<std::uint8_t>(argOf(cmp));
    out.exact = opOf(cmp) == OpCmpx;
    out.shape = ops[0].symbol ? ShortShape::FieldLeft : ShortShape::FieldRight;
}

// Call only when the shape is not None: otherwise `name` and `literal` were never filled in.
int testShortCondition(ShortCondition& c) {
    if (!bindingCurrent(c.binding)) {
        std::uint32_t epoch = fieldBindingEpoch();
        // Saves looking the name up again for each record while the epoch stands still.
        if (c.notField && c.notFieldEpoch == epoch) return kShortUndecided;
        if (!bindField(c.name, nullptr, c.binding)) {
            c.binding = FieldBinding{};
            c.notField = 1;
            c.notFieldEpoch = epoch;
            return kShortUndecided;
        }
        c.notField = 0;
    }
    Term field;
    readBoundField(c.binding, field);
    if (field.type != c.literal.type) return kShortUndecided;
    Term literal = c.literal;
    // Set on the local copy, so the stored condition holds no pointer into itself.
    if (literal.type == TermType::Character) literal.chars = c.text;
    bool exact = c.exact || setOn(SetExact);
    // The operands keep their written order, so the mask applies as compiled: `5 < AGE` has shape
    // FieldRight and compares 5 with AGE, without mirroring the relation.
    int relation = c.shape == ShortShape::FieldLeft ? compareTerms(field, literal, exact)
                                                    : compareTerms(literal, field, exact);
    return (c.mask & static_cast<unsigned>(relation)) != 0 ? 1 : 0;
}

}  // namespace qb
