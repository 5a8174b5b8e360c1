// table_session: a fresh interpreter with one table open in work area 1,
// for the table benchmarks (bench_scan, bench_index).
#pragma once
#include "core/settings.h"
#include "core/xfree.h"
#include "db/dbstate.h"
#include "db/workarea.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"

namespace qb::bench {

inline void openTableSession(const char* table) {
    arenaCreate(65535);
    forgetWorkAreas();
    resetSettings();
    setTempSpaceSize(kDefaultTempSpace);
    mvarsInit();
    installTableState();
    useTable(table, nullptr);
}

}  // namespace qb::bench
