// scset: a scope's range (ALL, RECORD n, NEXT n, REST) and its FOR and
// WHILE conditions.
//
// NEXT keeps the low 16 bits of n as its count: NEXT 0 (or 65536) is no
// limit.  A condition either is the caller's code (borrowed; the caller
// keeps it alive) or a private copy the scope frees.
#include "core/errcodes.h"
#include "core/xfree.h"
#include "db/scope.h"
#include "expr/codestream.h"

namespace qb {

void setScopeRange(Scope* s, ScopeRange kind, std::int32_t n) {
    TableHandle* t = scopeTable(s);
    switch (kind) {
    case ScopeRange::All:
        s->start = 0;
        s->count = 0;
        return;
    case ScopeRange::Record:
        s->start = static_cast<std::uint32_t>(n);
        s->count = 1;
        s->remaining = 0;
        return;
    case ScopeRange::Next:
        s->start = recordNumber(t);
        s->count = static_cast<std::uint16_t>(n);
        s->remaining = static_cast<std::uint16_t>(n - 1);
        return;
    case ScopeRange::Rest:
        s->start = recordNumber(t);
        s->count = 0;
        return;
    }
    internalCheck(kErrBadInternalArgument, "scset", __LINE__);
}

void setScopeRange(Scope* s, int kind, std::int32_t n) {
    if (kind < 0 || kind > 3) internalCheck(kErrBadInternalArgument, "scset", __LINE__);
    setScopeRange(s, static_cast<ScopeRange>(kind), n);
}

void setScopeCondition(Scope* s, ScopeCondition which, CodeStream* code, bool own) {
    CodeStream** slot;
    bool* owned;
    ShortCondition* quick;
    switch (which) {
    case ScopeCondition::For:
        slot = &s->forCode;
        owned = &s->forOwned;
        quick = &s->forShort;
        break;
    case ScopeCondition::While:
        slot = &s->whileCode;
        owned = &s->whileOwned;
        quick = &s->whileShort;
        break;
    default: internalCheck(kErrBadInternalArgument, "scset", __LINE__);
    }
    // Copy first, so a failed copy leaves the old condition in place.
    CodeStream* next = code && own ? copyStream(code) : code;
    if (*owned) releaseStream(*slot);
    *slot = next;
    *owned = next && own;
    prepareShortCondition(*quick, next);
}

void setScopeCondition(Scope* s, int which, CodeStream* code, bool own) {
    if (which != 0 && which != 1) internalCheck(kErrBadInternalArgument, "scset", __LINE__);
    setScopeCondition(s, static_cast<ScopeCondition>(which), code, own);
}

void setScopeConditionTerm(Scope* s, ScopeCondition which, const Term* codeTerm) {
    if (!codeTerm) {
        setScopeCondition(s, which, nullptr, false);
        return;
    }
    StreamRef view(streamFromCodeTerm(*codeTerm));
    setScopeCondition(s, which, view, true);
}

}  // namespace qb
