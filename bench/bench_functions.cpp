// Benchmarks of function-heavy expressions: each expression is compiled
// once and evaluated many times on memory variables, under one temporary
// mark per evaluation (as a command's per-record evaluation would be).
#include <benchmark/benchmark.h>

#include "core/settings.h"
#include "core/xfree.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "expr/term.h"

namespace {

using namespace qb;

void setUpInterpreter() {
    arenaCreate(65535);
    resetSettings();
    setTempSpaceSize(kDefaultTempSpace);
    resetEvaluator();
    mvarsInit();

    Term t{};
    setStringRef(t, "abcdefgh");
    storeVariable(plainName("S"), t);
    setStringRef(t, "tail    ");
    storeVariable(plainName("T"), t);
    setNumber(t, 1234.5678);
    storeVariable(plainName("N"), t);
    setDate(t, dateFromYMD(1988, 6, 15));
    storeVariable(plainName("D"), t);
}

void evaluateRepeatedly(benchmark::State& state, const char* text) {
    setUpInterpreter();
    CodeStream* code = compileExpression(text, nullptr, 0);
    for (auto _ : state) {
        pushTemp();
        benchmark::DoNotOptimize(evaluate(code));
        popTemp();
    }
    state.SetItemsProcessed(state.iterations());  // evaluations per second
    releaseStream(code);
    releaseAllLevels();
}

void BM_StringFunctions(benchmark::State& state) {
    evaluateRepeatedly(state, "UPPER(SUBSTR(s, 2, 3)) + TRIM(t)");
}
BENCHMARK(BM_StringFunctions);

void BM_StrOfNumber(benchmark::State& state) { evaluateRepeatedly(state, "STR(n, 10, 2)"); }
BENCHMARK(BM_StrOfNumber);

void BM_DateRoundTrip(benchmark::State& state) { evaluateRepeatedly(state, "CTOD(DTOC(d))"); }
BENCHMARK(BM_DateRoundTrip);

}  // namespace
