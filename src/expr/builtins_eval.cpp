// builtins_eval: the functions that run the evaluator again -- EVAL and
// TYPE, which compile and evaluate a text -- and PROCLINE, which reads the
// current statement's header.
//
// Invariants: EVAL and TYPE leave the evaluation stack where the call found
// it; TYPE also leaves TempSpace and the mark stack as they were, on every
// path, and turns any error into "U".
#include "core/errors.h"
#include "expr/builtins.h"
#include "expr/evaluator.h"
#include "expr/term.h"

namespace qb {

namespace {

// Every data type and arrays, but not Symbol: a name must be resolved.
constexpr TypeMask kAnyValue = (kAnyDataType & ~typeBit(TermType::Symbol)) | TermType::Array;

// The value a text evaluates to, a name resolved to what it names.
Term evaluateValue(const char* text) {
    Term value = *evaluateText(text);
    if (value.type == TermType::Symbol) resolveTerm(value, kAnyValue);
    return value;
}

// TYPE()'s answer for a value: its letter, "U" for anything else.
const char* valueTypeLetter(TermType type) {
    const char* letter = type == TermType::Symbol ? nullptr : typeLetter(type);
    return letter ? letter : "U";
}

}  // namespace

void fnEval(Term* a, int) {
    const char* text = termCString(a[0]);
    Term* top = evalTop();
    Term value = evaluateValue(text);
    setEvalTop(top);
    a[0] = value;
}

void fnType(Term* a, int) {
    const char* text = termCString(a[0]);
    const int depth = tempDepth();
    const char* letter = "U";
    {
        CatchFrame frame;
        try {
            pushTemp();
            letter = valueTypeLetter(evaluateValue(text).type);
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            letter = "U";
        }
    }
    while (tempDepth() > depth) popTemp();
    setStringRef(a[0], letter);
}

// The 16-bit value of the last XSEG header of the current run; 0 when no
// run has started a statement (a command typed at the prompt).
void fnProcline(Term* a, int) {
    int line = 0;
    for (ExecContext* c = currentContext(); c; c = c->outer) {
        if (c->inStatement) {
            line = c->frame ? c->frame->value16 : 0;
            break;
        }
    }
    setNumber(a[0], line);
}

}  // namespace qb
