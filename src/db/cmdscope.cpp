// cmdscope: the scope a command's clauses ask for (NEXT n, RECORD n, REST,
// ALL, FOR, WHILE, and the command's defaults), the SCOPE() flag, and SET
// FILTER on the base scope.
//
// A command scope is pushed on the current area's chain and marked with a
// serial number of its own; the token handed back names the area and the
// serial, so ending the command pops the scope only when it is still the top
// of that area's chain (LOCATE detaches its scope; a command may have closed
// the table meanwhile).
#include <cmath>
#include <cstdint>

#include "db/scope.h"
#include "db/workarea.h"

namespace qb {

namespace {

// The module's mutable state, one record (setScopeGiven(false) resets
// the flag; the serial only ever counts on, so that no two scopes share one).
struct CommandScopeState {
    bool scopeGiven = false;     // the running command was given a scope
    std::uint32_t serial = 0;    // the last scope serial handed out
    Scope* justBuilt = nullptr;  // the scope the dispatcher built for the running command
};
CommandScopeState g_cmdScope;

constexpr unsigned kAreaBits = 5;

std::int32_t truncatedValue(const Term* term) {
    Term copy = *term;
    double v = std::trunc(termNumber(copy));
    if (v > 2147483647.0) return INT32_MAX;
    if (v < -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

std::uint32_t nextSerial() {
    if (++g_cmdScope.serial >= (std::uint32_t{1} << (32 - kAreaBits))) g_cmdScope.serial = 1;
    return g_cmdScope.serial;
}

}  // namespace

bool scopeGiven() { return g_cmdScope.scopeGiven; }
void setScopeGiven(bool given) { g_cmdScope.scopeGiven = given; }

Scope* scopeJustBuilt() { return g_cmdScope.justBuilt; }

void* buildCommandScope(const CommandScopeRequest& rq) {
    g_cmdScope.scopeGiven = false;
    g_cmdScope.justBuilt = nullptr;
    if (!currentTable()) {
        if (rq.worksWithoutTable) return nullptr;
        raiseError(kErrNoTable);
    }
    int area = currentArea();
    Scope* pushed = nullptr;
    bool given = false;
    CatchFrame frame;
    try {
        auto push = [&] {
            if (!pushed) pushed = pushScope(currentScope());
            return pushed;
        };
        if (rq.rest) {
            setScopeRange(push(), ScopeRange::Rest, 0);
            given = true;
        } else if (rq.next) {
            std::int32_t n = truncatedValue(rq.next);
            setScopeRange(push(), ScopeRange::Next, n);
            given = true;
        } else if (rq.recordNumber) {
            std::int32_t n = truncatedValue(rq.recordNumber);
            setScopeRange(push(), ScopeRange::Record, n);
            given = true;
        } else if (!rq.all && !rq.allByDefault) {
            setScopeRange(push(), ScopeRange::Next, 1);
            given = false;
        } else {
            given = rq.all;
        }
        if (rq.forCond) {
            push();
            if (!given) {
                setScopeRange(pushed, ScopeRange::All, 0);
                given = true;
            }
            setScopeConditionTerm(pushed, ScopeCondition::For, rq.forCond);
        }
        if (rq.whileCond) {
            push();
            if (!given) {
                setScopeRange(pushed, ScopeRange::Rest, 0);
                given = true;
            }
            setScopeConditionTerm(pushed, ScopeCondition::While, rq.whileCond);
        }
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (pushed) popScope(pushed);
        reraise(frame);
    }
    g_cmdScope.scopeGiven = given;
    if (!pushed) return nullptr;
    pushed->user = nextSerial();
    setAreaScope(area, pushed);
    g_cmdScope.justBuilt = pushed;
    std::uintptr_t token =
        (std::uintptr_t{pushed->user} << kAreaBits) | static_cast<std::uintptr_t>(area);
    return reinterpret_cast<void*>(token);
}

void endCommandScope(void* token) {
    if (!token) return;
    auto bits = reinterpret_cast<std::uintptr_t>(token);
    int area = static_cast<int>(bits & ((1u << kAreaBits) - 1));
    auto serial = static_cast<std::uint32_t>(bits >> kAreaBits);
    Scope* top = areaScope(area);
    if (top && top->user == serial && top->lower && top->chain->top == top) {
        if (top == g_cmdScope.justBuilt) g_cmdScope.justBuilt = nullptr;
        setAreaScope(area, popScope(top));
    }
}

void setFilter(const Term* codeTerm) {
    requireTable();
    setScopeConditionTerm(bottomScope(currentScope()), ScopeCondition::For, codeTerm);
}

}  // namespace qb
