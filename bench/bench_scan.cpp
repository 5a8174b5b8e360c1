// Table scan benchmarks over a generated 1,000,000-record table (NAME
// C(20), AGE N(3,0), SALARY N(10,2); 34 MB in $TMPDIR, made once per run):
// a COUNT-style walk with the FOR condition AGE > 30 through the scope
// engine, and the same walk reading one bound field per record.
// items_per_second is records per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/settings.h"
#include "core/xfree.h"
#include "db/dbstate.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "expr/builtins.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "table_session.h"

namespace {

using namespace qb;

// Measures how fast the scope engine walks a whole table, once testing a compiled condition on
// each record and once reading a field through a binding. The table is written on the first call
// of tablePath and shared by both benchmarks, while each of them opens and closes its own session
// around the timed loop. Compiling the condition and binding the field happen before that loop, so
// only the walks are timed.
constexpr int kRecords = 1000000;

const std::string& tablePath() {
    static std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p =
            std::string(tmp ? tmp : "/tmp") + "/qb_bench_scan_" + std::to_string(getpid()) + ".dbf";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        unsigned char h[32 * 4 + 1] = {};
        // Deletion flag, NAME, AGE and SALARY: 34 bytes, which the widths in the record format
        // below must match.
        const int rl = 1 + 20 + 3 + 10;
        h[0] = 3;
        h[1] = 126;
        h[2] = 1;
        h[3] = 1;
        for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<unsigned char>(kRecords >> (8 * i));
        h[8] = sizeof h & 0xFF;
        h[9] = sizeof h >> 8;
        h[10] = rl;
        const char* names[] = {"NAME", "AGE", "SALARY"};
        const char types[] = {'C', 'N', 'N'};
        const int lengths[] = {20, 3, 10}, decimals[] = {0, 0, 2};
        for (int i = 0; i < 3; ++i) {
            unsigned char* d = h + 32 * (i + 1);
            std::snprintf(reinterpret_cast<char*>(d), 11, "%s", names[i]);
            d[11] = static_cast<unsigned char>(types[i]);
            d[16] = static_cast<unsigned char>(lengths[i]);
            // SALARY has 2 decimals within its width of 10, so the first record holds 1000.00 with
            // three blanks before it.
            d[17] = static_cast<unsigned char>(decimals[i]);
        }
        h[sizeof h - 1] = 0x0D;
        std::fwrite(h, 1, sizeof h, f);
        char rec[64];
        for (int r = 0; r < kRecords; ++r) {
            // AGE runs from 18 to 67 in a cycle of 50 records. Of these, 37 ages are above 30, so
            // the condition AGE > 30 accepts 740,000 of the 1,000,000 records.
            std::snprintf(rec, sizeof rec, " %-20s%3d%10.2f", "Somebody", 18 + r % 50,
                          1000.0 + r % 977);
            std::fwrite(rec, 1, rl, f);
        }
        std::fclose(f);
        std::atexit([] { std::remove(tablePath().c_str()); });
        return p;
    }();
    return path;
}

void setUp() { bench::openTableSession(tablePath().c_str()); }

void tearDown() {
    closeAllAreas();
    releaseAllLevels();
}

void BM_CountForAge(benchmark::State& state) {
    setUp();
    CodeStream* cond = compileExpression("AGE > 30", nullptr, 0);
    Scope* s = pushScope(currentScope());
    setScopeCondition(s, ScopeCondition::For, cond, false);
    std::uint32_t n = 0;
    // The callback is empty because the count is walkScope's own result.
    for (auto _ : state) n = walkScope(s, [] {});
    benchmark::DoNotOptimize(n);
    // The rate counts the records walked, not only those that match.
    state.SetItemsProcessed(state.iterations() * kRecords);
    // The scope was given cond, so it is popped before the stream is released.
    popScope(s);
    releaseStream(cond);
    tearDown();
}
BENCHMARK(BM_CountForAge)->Unit(benchmark::kMillisecond);

void BM_SumBoundField(benchmark::State& state) {
    setUp();
    FieldBinding salary{};
    bindField("SALARY", nullptr, salary);
    double total = 0;
    for (auto _ : state) {
        // Starts again for each walk, so total ends as the sum of a single pass.
        total = 0;
        walkScope(currentScope(), [&] {
            Term v;
            readBoundField(salary, v);
            total += v.number;
        });
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kRecords);
    tearDown();
}
BENCHMARK(BM_SumBoundField)->Unit(benchmark::kMillisecond);

}  // namespace
