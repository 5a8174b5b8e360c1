// totalcmds: the COUNT, SUM and AVERAGE handlers (see totalcmds.h).
#include "dbcmd/totalcmds.h"

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/settings.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "dbcmd/tablecmd.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "expr/term.h"
#include "screen/output.h"

namespace qb {

namespace {

constexpr int kCountWidth = 10;

void totals(bool average, ArgSlots& slots) {
    TableHandle* t = requireTable();
    ExpressionList list(slotTerm(slots, kSumListSlot), t, true);
    Progress progress(average ? "%7ld records averaged\r" : "%7ld records summed\r");
    double sum[kMaxListExpressions] = {};
    int n = 0;
    std::uint32_t count = 0;
    walkScope(currentScope(), [&] {
        pushTemp();
        CatchFrame frame;
        try {
            n = list.evaluate();
            for (int i = 0; i < n; ++i) sum[i] += termNumber(list.value(i));
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            popTemp();
            reraise(frame);
        }
        popTemp();
        ++count;
        progress.report(count);
    });
    // The results: the list where the walk ended gives each its width and
    // decimals.
    n = list.evaluate();
    Term results[kMaxListExpressions];
    for (int i = 0; i < n; ++i) {
        const Term& there = resolveTerm(list.value(i), TermType::Numeric);
        double v = count == 0 ? 0.0 : (average ? sum[i] / count : sum[i]);
        setNumberExact(results[i], v, there.width, there.decimals);
    }
    bool talk = setOn(SetTalk);
    if (talk && n > 0) {
        // The headings are the results' widths, not the values' where the
        // walk ended.
        for (int i = 0; i < n; ++i) list.value(i) = results[i];
        printHeadings("\n", list, n);
    }
    int targets = slotListCount(slots, kSumTargetsSlot);
    Term* names = slotTerm(slots, kSumTargetsSlot);
    for (int i = 0; i < n; ++i) {
        if (i < targets) storeVariable(nameOf(names[i]), results[i]);
        if (talk) {
            writeText(i == 0 ? "\n" : " ");
            printValuePadded(results[i], list.text(i));
        }
    }
}

}  // namespace

void countCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    requireTable();
    Progress progress("%7ld records\r");
    std::uint32_t count = 0;
    walkScope(currentScope(), [&] { progress.report(++count); });
    if (slotGiven(slots, kCountTargetSlot)) {
        Term value;
        setNumberExact(value, static_cast<double>(count), kCountWidth, 0);
        storeVariable(slotName(slots, kCountTargetSlot), value);
    }
}

void sumCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) { totals(false, slots); }
void averageCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) { totals(true, slots); }

}  // namespace qb
