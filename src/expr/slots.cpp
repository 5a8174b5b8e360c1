// slots: the slot helpers of the command handler protocol (see slots.h).
//
// Invariant: no helper resolves a word or rest-of-line argument; only the
// value readers (slotString, slotInteger, slotNumber, slotValue) look names
// up.
#include "expr/slots.h"

#include <climits>
#include <cmath>

#include "core/errcodes.h"
#include "core/errors.h"
#include "expr/evaluator.h"
#include "expr/term.h"

namespace qb {

namespace {

// Every data type a value argument may have (a Symbol is looked up).
constexpr TypeMask kValueTypes = TermType::Numeric | TermType::Date | TermType::Logical |
                                 TermType::Character | TermType::Memo | TermType::Array;

}  // namespace

void raiseNotSupported(const char* what) { raiseErrorText(what, kErrNotSupported); }

Term* slotTerm(ArgSlots& slots, int k) {
    if (k < 0 || k >= static_cast<int>(sizeof slots.slot / sizeof slots.slot[0]))
        internalCheck(kErrNull, "cmdtable", __LINE__);
    return slots.slot[k];
}

bool slotGiven(ArgSlots& slots, int k) { return slotTerm(slots, k) != nullptr; }

Term& requiredSlot(ArgSlots& slots, int k) {
    Term* t = slotTerm(slots, k);
    if (t == nullptr) raiseError(kErrSyntax);
    return *t;
}

const char* slotText(ArgSlots& slots, int k) {
    Term* t = slotTerm(slots, k);
    if (t == nullptr) return nullptr;
    if (t->type == TermType::Symbol) return t->name;
    return termCString(resolveTerm(*t, TermType::Character));
}

const char* slotString(ArgSlots& slots, int k) {
    Term* t = slotTerm(slots, k);
    if (t == nullptr) return nullptr;
    return termCString(resolveTerm(*t, TermType::Character));
}

std::int32_t slotInteger(ArgSlots& slots, int k) {
    double v = std::trunc(termNumber(resolveTerm(requiredSlot(slots, k), TermType::Numeric)));
    if (!(v >= INT32_MIN)) return INT32_MIN;  // also NaN
    if (v > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

double slotNumber(ArgSlots& slots, int k) {
    return termNumber(resolveTerm(requiredSlot(slots, k), TermType::Numeric));
}

Term& resolveValue(Term& term) { return resolveTerm(term, kValueTypes); }

Term& slotValue(ArgSlots& slots, int k) { return resolveValue(requiredSlot(slots, k)); }

SymbolRef nameOf(const Term& term) {
    if (term.type != TermType::Symbol) raiseError(kErrSyntax);
    return symbolRefOf(term);
}

SymbolRef slotName(ArgSlots& slots, int k) { return nameOf(requiredSlot(slots, k)); }

// The list ends with the Empty term its code pushed.  Damaged code that
// pushed none must not count on into the stale terms above the top of the
// stack: earlier runs left them there, and they may point into code or
// temporary storage freed since.
int slotListCount(ArgSlots& slots, int k) {
    Term* t = slotTerm(slots, k);
    if (t == nullptr) return 0;
    const Term* top = evalTop();
    int n = 0;
    while (t + n <= top && t[n].type != TermType::Empty) ++n;
    if (t + n > top) raiseError(kErrDamagedCode);
    return n;
}

}  // namespace qb
