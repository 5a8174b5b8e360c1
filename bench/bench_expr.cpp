// Expression benchmarks: compile once, evaluate many times, on memory
// variables - a numeric, a string (with and without function calls) and a
// date expression - plus the cost of compiling.  items_per_second is
// evaluations (or compilations) per second.
//
// Every benchmark sets up its own interpreter state (arena, TempSpace,
// variables, functions) and releases the variable levels at the end: the
// benchmarks of bench_functions.cpp re-create the arena too, so no state
// may survive from one benchmark to the next.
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

void store(const char* name, const Term& value) { storeVariable(plainName(name), value); }

void setUp() {
    arenaCreate(65535);
    resetSettings();
    setTempSpaceSize(kDefaultTempSpace);
    mvarsInit();
    Term t;
    setNumber(t, 3);
    store("A", t);
    setNumber(t, 4);
    store("B", t);
    setNumber(t, 5);
    store("C", t);
    setNumber(t, 1);
    store("D", t);
    setStringRef(t, "abc  ");
    store("S", t);
    setStringRef(t, "de");
    store("T", t);
    setDate(t, dateFromYMD(1988, 6, 15));
    store("DD", t);
    setDate(t, dateFromYMD(1988, 7, 1));
    store("DE", t);
}

void tearDown() { releaseAllLevels(); }

void evaluateMany(benchmark::State& state, const char* text) {
    setUp();
    CodeStream* code = compileExpression(text, nullptr, 0);
    for (auto _ : state) {
        pushTemp();
        Term* result = evaluate(code);
        resolveTerm(*result, kAnyDataType);
        benchmark::DoNotOptimize(result->type);
        popTemp();
    }
    state.SetItemsProcessed(state.iterations());
    releaseStream(code);
    tearDown();
}

void BM_EvalNumeric(benchmark::State& state) { evaluateMany(state, "a * 2 + b > c .AND. d # 0"); }
void BM_EvalString(benchmark::State& state) { evaluateMany(state, "s - t + \"x\""); }
void BM_EvalStringCalls(benchmark::State& state) {
    evaluateMany(state, "UPPER(SUBSTR(s, 2, 3)) + \"x\"");
}
void BM_EvalDate(benchmark::State& state) { evaluateMany(state, "dd + 30 - de > 10"); }
void BM_EvalLiterals(benchmark::State& state) { evaluateMany(state, "3 * 2 + 4 > 5 .AND. 1 # 0"); }

void BM_Compile(benchmark::State& state) {
    setUp();
    for (auto _ : state) {
        CodeStream* code = compileExpression("a * 2 + b > c .AND. d # 0", nullptr, 0);
        benchmark::DoNotOptimize(code->length);
        releaseStream(code);
    }
    state.SetItemsProcessed(state.iterations());
    tearDown();
}

BENCHMARK(BM_EvalNumeric);
BENCHMARK(BM_EvalString);
BENCHMARK(BM_EvalStringCalls);
BENCHMARK(BM_EvalDate);
BENCHMARK(BM_EvalLiterals);
BENCHMARK(BM_Compile);

}  // namespace
