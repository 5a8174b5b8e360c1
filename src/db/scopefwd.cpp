// scopefwd: testing a record against a scope and moving through a scope --
// first, next, last and previous record.
//
// A scope moves the table through the scope below it (or, for the base
// scope, through the table in index order) and tests each record it reaches
// against its own conditions only: SET DELETED, then WHILE (false ends the
// walk), then FOR (false passes over the record).  The state a scope ends in
// is what BOF() and EOF() report for the top scope.
//
// Where the walk needs to end at the end of the table and the table is
// already there (a lower scope ran off the end), the table is left as it is
// rather than moved again: a second move past the end would raise 0x1001
// for a walk that merely found nothing.
#include "core/keyboard.h"
#include "core/settings.h"
#include "db/scope.h"
#include "expr/evaluator.h"

namespace qb {

namespace {

// Runs a condition under its own TempSpace mark; the value must be Logical.
// The short path answers first where it can.
bool conditionHolds(CodeStream* code, ShortCondition& quick) {
    if (quick.shape != ShortShape::None) {
        int r = testShortCondition(quick);
        if (r != kShortUndecided) return r != 0;
    }
    TempMarkGuard mark;
    return termLogical(*evaluate(code));
}

bool tableOnRecordAfter(TableHandle* t, std::int32_t n, Whence whence) {
    moveInOrder(t, n, whence);
    return onRecord(t);
}

void endAtTableEnd(Scope* s) {
    TableHandle* t = scopeTable(s);
    if (positionState(t) != PositionState::AtEnd) gotoRecord(t, 1, Whence::FromLast);
    s->state = PositionState::AtEnd;
}

}  // namespace

TestResult scopeTest(Scope* s) {
    if (setOn(SetEscape)) pollKeyboard();
    TableHandle* t = scopeTable(s);
    if (setOn(SetDeleted) && isDeleted(t)) return TestResult::Skip;
    if (s->whileCode && !conditionHolds(s->whileCode, s->whileShort)) return TestResult::Stop;
    if (!s->forCode || conditionHolds(s->forCode, s->forShort)) return TestResult::Take;
    return TestResult::Skip;
}

void syncScopeStates(Scope* s) {
    PositionState state = positionState(scopeTable(s));
    for (; s; s = s->lower) s->state = state;
}

bool scopeFirst(Scope* s) {
    TableHandle* t = scopeTable(s);
    bool on;
    if (s->start != 0) {
        gotoRecord(t, static_cast<std::int32_t>(s->start), Whence::Absolute);
        syncScopeStates(s);
        on = onRecord(t);
    } else if (s->lower) {
        on = scopeFirst(s->lower);
    } else {
        on = tableOnRecordAfter(t, 1, Whence::Absolute);
    }
    if (!on) {
        endAtTableEnd(s);
        return false;
    }
    TestResult r = scopeTest(s);
    if (r == TestResult::Stop) {
        s->state = PositionState::AtEnd;
        return false;
    }
    s->remaining = static_cast<std::uint16_t>(s->count - 1);
    s->state = PositionState::OnRecord;
    return r == TestResult::Take ? true : scopeNext(s, false);
}

bool scopeNext(Scope* s, bool force) {
    if (s->state == PositionState::AtEnd) raiseError(kErrEndOfFile);
    TableHandle* t = scopeTable(s);
    for (;;) {
        bool moved = false;
        if (force || s->count == 0 || s->remaining > 0) {
            moved =
                s->lower ? scopeNext(s->lower, force) : tableOnRecordAfter(t, 1, Whence::Relative);
            if (moved && s->count != 0) {
                std::uint16_t left = s->remaining--;
                if (left == 0) moved = false;
            }
        }
        if (!moved) {
            s->state = PositionState::AtEnd;
            return false;
        }
        switch (scopeTest(s)) {
        case TestResult::Stop: s->state = PositionState::AtEnd; return false;
        case TestResult::Take: s->state = PositionState::OnRecord; return true;
        case TestResult::Skip: break;
        }
    }
}

bool scopeLast(Scope* s) {
    TableHandle* t = scopeTable(s);
    bool on;
    if (s->count == 0 && !s->whileCode) {
        on = s->lower ? scopeLast(s->lower) : tableOnRecordAfter(t, 0, Whence::FromLast);
    } else {
        on = scopeFirst(s);
        bool found = on;
        std::uint32_t last = 0;
        while (on) {
            last = recordNumber(t);
            on = scopeNext(s, true);
        }
        if (found) {
            gotoRecord(t, static_cast<std::int32_t>(last), Whence::Absolute);
            syncScopeStates(s);
            s->remaining = 0;
            on = true;
        }
    }
    if (!on) {
        s->state = PositionState::AtEnd;
        return false;
    }
    TestResult r = scopeTest(s);
    if (r == TestResult::Stop) return false;
    s->state = PositionState::OnRecord;
    return r == TestResult::Take ? true : scopePrev(s);
}

bool scopePrev(Scope* s) {
    if (s->state == PositionState::AtBegin) raiseError(kErrBeginningOfFile);
    TableHandle* t = scopeTable(s);
    for (;;) {
        if (s->count != 0 && std::uint32_t{s->remaining} + 1 >= s->count) {
            s->state = PositionState::AtBegin;
            return false;
        }
        bool moved = s->lower ? scopePrev(s->lower) : tableOnRecordAfter(t, -1, Whence::Relative);
        if (moved) {
            TestResult r = scopeTest(s);
            if (r != TestResult::Stop) {
                ++s->remaining;
                if (r == TestResult::Take) {
                    s->state = PositionState::OnRecord;
                    return true;
                }
                continue;
            }
        } else {
            scopeFirst(s);
        }
        if (s->state == PositionState::AtEnd) return false;
        s->state = PositionState::AtBegin;
        return false;
    }
}

}  // namespace qb
