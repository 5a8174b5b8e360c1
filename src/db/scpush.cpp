// scpush: the scope stack of a table -- creating the chain, pushing,
// popping, detaching and re-attaching scopes, freeing the chain.
//
// Scopes and chains are "Scope" blocks.  Popping or detaching anything but
// a top scope with a lower one is an internal error.
#include <cstring>

#include "core/errcodes.h"
#include "core/xfree.h"
#include "db/scope.h"
#include "expr/codestream.h"

namespace qb {

namespace {

Scope* newScope(ScopeChain* chain) {
    auto* s = static_cast<Scope*>(memAllocZero(1, sizeof(Scope), TagScope));
    s->chain = chain;
    return s;
}

void freeScope(Scope* s) {
    if (s->forOwned) releaseStream(s->forCode);
    if (s->whileOwned) releaseStream(s->whileCode);
    memFree(s);
}

void requirePoppable(Scope* top, int line) {
    if (!top || top->chain->top != top || !top->lower) internalCheck(kErrNull, "scpush", line);
}

}  // namespace

Scope* newScopeChain(TableHandle* table) {
    ArenaPtr<ScopeChain> chain(
        static_cast<ScopeChain*>(memAllocZero(1, sizeof(ScopeChain), TagScope)));
    chain->table = table;
    chain->top = newScope(chain.get());
    return chain.release()->top;
}

Scope* pushScope(Scope* anyOfChain) {
    ScopeChain* chain = anyOfChain->chain;
    Scope* s = newScope(chain);
    s->lower = chain->top;
    chain->top = s;
    return s;
}

Scope* popScope(Scope* top) {
    requirePoppable(top, __LINE__);
    ScopeChain* chain = top->chain;
    chain->top = top->lower;
    freeScope(top);
    return chain->top;
}

Scope* detachScope(Scope* top) {
    requirePoppable(top, __LINE__);
    if (top->forCode && !top->forOwned) {
        top->forCode = copyStream(top->forCode);
        top->forOwned = true;
    }
    if (top->whileCode && !top->whileOwned) {
        top->whileCode = copyStream(top->whileCode);
        top->whileOwned = true;
    }
    ScopeChain* chain = top->chain;
    chain->top = top->lower;
    top->lower = nullptr;
    return chain->top;
}

void reattachScope(Scope* detached, Scope* anyOfChain) {
    ScopeChain* chain = anyOfChain->chain;
    detached->lower = chain->top;
    chain->top = detached;
}

void freeScopeChain(Scope* anyOfChain) {
    ScopeChain* chain = anyOfChain->chain;
    Scope* s = chain->top;
    while (s) {
        Scope* lower = s->lower;
        freeScope(s);
        s = lower;
    }
    memFree(chain);
}

Scope* bottomScope(Scope* scope) {
    while (scope->lower) scope = scope->lower;
    return scope;
}

}  // namespace qb
