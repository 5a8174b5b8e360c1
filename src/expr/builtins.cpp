// builtins: the table of function bodies, its registration with the
// evaluator's dispatch, and the helpers the bodies share.
//
// Invariant: g_bodies[n] is the body of function n, or nullptr for the five
// names without an implementation (DISKSPACE, FKLABEL, FKMAX, PCOL, PROW);
// those keep the 0x4010 raiser in the dispatch table.
#include "expr/builtins.h"

#include <climits>
#include <cmath>

namespace qb {

namespace {

BuiltinBody g_bodies[kBuiltinCount] = {};
bool g_filled = false;

void fillBodies() {
    if (g_filled) return;
    registerStringBuiltins(g_bodies);
    registerNumberBuiltins(g_bodies);
    registerDateBuiltins(g_bodies);
    registerStateBuiltins(g_bodies);
    registerTableBuiltins(g_bodies);
    registerSystemBuiltins(g_bodies);
    registerEvalBuiltins(g_bodies);
    g_filled = true;
}

}  // namespace

BuiltinBody builtinBody(int number) {
    fillBodies();
    return number >= 0 && number < kBuiltinCount ? g_bodies[number] : nullptr;
}

void registerBuiltins() {
    fillBodies();
    for (int n = 0; n < kBuiltinCount; ++n) {
        if (g_bodies[n]) setBuiltin(n, g_bodies[n]);
    }
}

int truncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace qb
