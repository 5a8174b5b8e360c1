// Index benchmarks over a generated 1,000,000-record table (NAME C(20) with
// about 500,000 distinct names in scrambled order, AGE N(3,0); in $TMPDIR,
// made once per run), each beside SQLite on the same rows:
//   BM_IndexOnName        INDEX ON NAME TO byname (sorted build)
//   BM_SqliteCreateIndex  CREATE INDEX byname ON people(name)
//   BM_Seek10000          10,000 SEEKs of existing names taken from a second
//                         table of keys, as the SEEK command runs them
//   BM_SqliteLookup10000  10,000 indexed lookups of the same names in one
//                         connection (one prepared statement)
// Without SQLite's headers only the first and third are built.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/xfree.h"
#include "db/dbstate.h"
#include "db/index.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "table_session.h"

#ifdef QB_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

using namespace qb;

// Times index building and key lookup in the engine and in SQLite on rows made from the same
// formulas, nameOf and 18 + r % 50, so both sides hold equal data. The tables and the SQLite
// database are built by function-local statics the first time a benchmark asks for them, then
// shared. Each engine benchmark opens its own session through setUp and ends it with tearDown;
// indexOnName is the measured build in one and untimed preparation in the other. Both lookup
// benchmarks take their keys from keyName and report an error unless every key is found.
constexpr int kRecords = 1000000;
constexpr int kSeeks = 10000;

// The process id keeps two runs at the same time apart, while within one process a given name
// gives the same path on each call.
std::string scratch(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/qb_bench_index_" + std::to_string(getpid()) + "_" +
           name;
}

// The product wraps at 32 bits before the remainder is taken, which scatters neighbouring records:
// r = 1 gives Name0435761, r = 2 gives Name0404226. The arithmetic must stay unsigned for the wrap
// to be defined.
std::string nameOf(std::uint32_t r) {
    char text[24];
    std::snprintf(text, sizeof text, "Name%07u", (r * 2654435761u) % 500000u);
    return text;
}

// A table of `n` records: NAME C(20) and AGE N(3,0); the names come from
// `name(i)`.
void writeTable(const std::string& path, int n, std::string (*name)(std::uint32_t)) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // One 32-byte header, two 32-byte field descriptors and the 0x0D that ends them: 97 bytes,
    // zeroed so that unset bytes need no code.
    unsigned char h[32 * 3 + 1] = {};
    // The leading 1 is the deletion flag byte in front of the fields, so a record takes 24 bytes.
    const int rl = 1 + 20 + 3;
    h[0] = 3;
    h[1] = 126;
    h[2] = 1;
    h[3] = 1;
    // The record count is stored low byte first: 1,000,000 becomes 40 42 0F 00 in hex.
    for (int i = 0; i < 4; ++i)
        h[4 + i] = static_cast<unsigned char>(static_cast<unsigned>(n) >> (8 * i));
    h[8] = sizeof h & 0xFF;
    h[9] = sizeof h >> 8;
    h[10] = rl;
    const char* names[] = {"NAME", "AGE"};
    const char types[] = {'C', 'N'};
    const int lengths[] = {20, 3};
    for (int i = 0; i < 2; ++i) {
        unsigned char* d = h + 32 * (i + 1);
        std::snprintf(reinterpret_cast<char*>(d), 11, "%s", names[i]);
        d[11] = static_cast<unsigned char>(types[i]);
        d[16] = static_cast<unsigned char>(lengths[i]);
    }
    h[sizeof h - 1] = 0x0D;
    std::fwrite(h, 1, sizeof h, f);
    char rec[64];
    for (int r = 1; r <= n; ++r) {
        // The first blank marks the record as not deleted. The widths must add up to rl, because
        // exactly rl bytes of the text are written, without its NUL.
        std::snprintf(rec, sizeof rec, " %-20s%3d", name(static_cast<std::uint32_t>(r)).c_str(),
                      18 + r % 50);
        std::fwrite(rec, 1, rl, f);
    }
    std::fclose(f);
}

// The remainder plus 1 is a record number from 1 to kRecords, so each key exists in the people
// table; i = 1 takes the name of record 7920. For i up to kSeeks the product stays far below the
// 32-bit limit.
std::string keyName(std::uint32_t i) { return nameOf(1 + (i * 7919u) % kRecords); }

const std::string& peoplePath() {
    static std::string path = [] {
        std::string p = scratch("people.dbf");
        writeTable(p, kRecords, nameOf);
        std::atexit([] {
            std::remove(peoplePath().c_str());
            std::remove(scratch("byname.ndx").c_str());
            std::remove(scratch("people.sqlite").c_str());
        });
        return p;
    }();
    return path;
}

const std::string& keysPath() {
    static std::string path = [] {
        std::string p = scratch("keys.dbf");
        writeTable(p, kSeeks, keyName);
        std::atexit([] { std::remove(keysPath().c_str()); });
        return p;
    }();
    return path;
}

void setUp() { bench::openTableSession(peoplePath().c_str()); }

// The next setUp creates the arena again, so open areas, the index cache and the variable levels
// are given up here first.
void tearDown() {
    closeAllAreas();
    releaseIndexCache();
    releaseAllLevels();
}

void indexOnName() {
    TableHandle* t = currentTable();
    // Every iteration creates the same byname.ndx again, so the index opened by the previous one
    // is closed before that.
    closeAllIndexes(t);
    std::string ndx = scratch("byname.ndx");
    createIndex(ndx.c_str(), "NAME", false, 20);
    openIndex(t, -1, ndx.c_str());
    buildIndexes(t, nullptr, nullptr);
}

// On Linux ru_maxrss is in KiB. It is the high-water mark of the whole process, so it also covers
// what ran before this benchmark.
long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_IndexOnName(benchmark::State& state) {
    setUp();
    for (auto _ : state) indexOnName();
    state.counters["peak_MiB"] = static_cast<double>(peakKiB()) / 1024.0;
    state.SetItemsProcessed(state.iterations() * kRecords);
    tearDown();
}
BENCHMARK(BM_IndexOnName)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Seek10000(benchmark::State& state) {
    setUp();
    indexOnName();
    TableHandle* people = currentTable();
    selectArea(2);
    useTable(keysPath().c_str(), nullptr);
    TableHandle* keys = currentTable();
    const FieldDescriptor* name = fieldByName(keys, "NAME");
    // Opening the keys table left area 2 selected; area 1 must be current again for currentScope
    // to give the scope of people.
    selectArea(1);
    Scope* scope = currentScope();
    std::uint32_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (gotoRecord(keys, 1, Whence::Absolute); onRecord(keys);
             gotoRecord(keys, 1, Whence::Relative)) {
            // One temporary mark per key, released at the end of the turn, keeps temporary space
            // from piling up over 10,000 seeks.
            pushTemp();
            Term key{};
            getFieldValue(keys, *name, key);
            std::uint8_t buffer[8];
            // Each seek starts from record 1 and not from where the previous one ended.
            gotoRecord(people, 1, Whence::Absolute);
            bool hit = seekKey(people, searchKeyOf(key, buffer));
            syncScopeStates(scope);
            // A hit counts only if a scope skip of 0 records succeeds as well.
            if (hit && scopeSkip(scope, 0)) ++found;
            popTemp();
        }
    }
    // The count is cleared at the start of each pass, so this checks the last one.
    if (found != kSeeks) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations() * kSeeks);
    tearDown();
}
BENCHMARK(BM_Seek10000)->Unit(benchmark::kMillisecond);

#ifdef QB_BENCH_SQLITE
sqlite3* sqlitePeople() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        std::string p = scratch("people.sqlite");
        std::remove(p.c_str());
        sqlite3_open(p.c_str(), &d);
        // No journal, no syncing and one transaction around all the inserts keep the untimed
        // loading short; the BEGIN here is closed by the COMMIT below.
        sqlite3_exec(d,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "CREATE TABLE people(name TEXT, age INTEGER); BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(d, "INSERT INTO people VALUES(?, ?)", -1, &ins, nullptr);
        for (int r = 1; r <= kRecords; ++r) {
            std::string n = nameOf(static_cast<std::uint32_t>(r));
            // Padded to the 20 characters that the table's NAME field holds.
            n.resize(20, ' ');
            // SQLite takes its own copy, since the binding outlives n, which is destroyed at the
            // end of each turn.
            sqlite3_bind_text(ins, 1, n.c_str(), 20, SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 2, 18 + r % 50);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(d, "COMMIT;", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

void BM_SqliteCreateIndex(benchmark::State& state) {
    sqlite3* db = sqlitePeople();
    for (auto _ : state) {
        sqlite3_exec(db, "CREATE INDEX byname ON people(name)", nullptr, nullptr, nullptr);
        // Dropping the index is not timed, but it is needed: the next CREATE INDEX would fail on
        // the existing name.
        state.PauseTiming();
        sqlite3_exec(db, "DROP INDEX byname", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SqliteCreateIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteLookup10000(benchmark::State& state) {
    sqlite3* db = sqlitePeople();
    sqlite3_exec(db, "CREATE INDEX IF NOT EXISTS byname ON people(name)", nullptr, nullptr,
                 nullptr);
    std::vector<std::string> keys;
    for (std::uint32_t i = 1; i <= kSeeks; ++i) {
        std::string k = keyName(i);
        // SQLite's default text comparison counts trailing blanks, so a key without the padding
        // would match no row.
        k.resize(20, ' ');
        keys.push_back(k);
    }
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM people WHERE name = ? LIMIT 1", -1, &q, nullptr);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& k : keys) {
            // No copy is made here; keys must stay unchanged while the statement uses its strings.
            sqlite3_bind_text(q, 1, k.c_str(), 20, SQLITE_STATIC);
            if (sqlite3_step(q) == SQLITE_ROW) ++found;
            sqlite3_reset(q);
        }
    }
    sqlite3_finalize(q);
    sqlite3_exec(db, "DROP INDEX byname", nullptr, nullptr, nullptr);
    if (found != kSeeks) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations() * kSeeks);
}
BENCHMARK(BM_SqliteLookup10000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
