// scopeskp: skipping n records through a scope.  Without conditions,
// counted ranges or SET DELETED anywhere in the chain below, a skip is a
// single index-order move of the table; otherwise it steps record by record.
#include "core/settings.h"
#include "db/scope.h"

namespace qb {

namespace {

bool plainChain(const Scope* s) {
    if (setOn(SetDeleted)) return false;
    for (; s; s = s->lower) {
        if (s->forCode || s->whileCode || s->count != 0) return false;
    }
    return true;
}

}  // namespace

bool scopeSkip(Scope* s, std::int32_t n) {
    TableHandle* t = scopeTable(s);
    if (plainChain(s)) {
        moveInOrder(t, n, Whence::Relative);
        s->state = positionState(t);
        return onRecord(t);
    }
    if (n > 0) {
        for (std::int32_t i = 0; i < n; ++i)
            if (!scopeNext(s, true)) return false;
        return true;
    }
    if (n < 0) {
        for (std::int64_t i = 0; i < -static_cast<std::int64_t>(n); ++i)
            if (!scopePrev(s)) return false;
        return true;
    }
    if (s->state != PositionState::OnRecord) return true;
    switch (scopeTest(s)) {
    case TestResult::Stop: s->state = PositionState::AtEnd; return false;
    case TestResult::Skip: return scopeNext(s, false);
    case TestResult::Take: break;
    }
    return true;
}

}  // namespace qb
