// totalcmds: the COUNT, SUM and AVERAGE handlers (see totalcmds.h).
#include "dbcmd/totalcmds.h"

#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/settings.h"
#include "db/dbstate.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "dbcmd/tablecmd.h"
#include "expr/codestream.h"
#include "expr/dcode.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "expr/term.h"
#include "screen/output.h"

namespace qb {

namespace {

constexpr int kCountWidth = 10;

// The short path of SUM and AVERAGE: a list of plain field names, as the
// compiler writes it (PUSH name, PUSH source text, per item; NULL, END),
// read straight from the record through field bindings.  A record is summed
// this way only when every binding is current and every value is Numeric;
// otherwise the evaluator sums it, and raises what it raises.
struct FieldSums {
    int n = 0;
    char names[kMaxListExpressions][11] = {};
    FieldBinding bindings[kMaxListExpressions] = {};

    // False when `code` is not such a list.
    bool prepare(CodeStream* code) {
        if (!code || code->paged) return false;
        const std::uint8_t* p = beginRead(code);
        const std::uint8_t* end = positionAt(code, 0) + streamLength(code);
        for (;;) {
            if (end - p < 2) return false;
            if (opOf(p[0]) == OpNull) return opOf(p[1]) == OpEnd && n > 0;
            if (n == kMaxListExpressions) return false;
            for (int part = 0; part < 2; ++part) {
                std::size_t len = boundedInstructionLength(p, static_cast<std::size_t>(end - p));
                if (len == 0 || opOf(p[0]) != OpPush || p[1] != LitSymbol) return false;
                std::uint16_t count = getLe16(p + 2);
                const char* name = reinterpret_cast<const char*>(p + 4);
                if (part == 0) {
                    if (count < 2 || count > sizeof names[0] || name[count - 1] != '\0')
                        return false;
                    std::memcpy(names[n], name, count);
                }
                p += len;
            }
            ++n;
        }
    }
    // Adds the current record's values to `sum`; false when the evaluator must.
    bool add(double* sum) {
        double values[kMaxListExpressions];
        for (int i = 0; i < n; ++i) {
            if (!bindingCurrent(bindings[i]) && !bindField(names[i], nullptr, bindings[i]))
                return false;
            Term t;
            readBoundField(bindings[i], t);
            if (t.type != TermType::Numeric) return false;
            values[i] = t.number;
        }
        for (int i = 0; i < n; ++i) sum[i] += values[i];
        return true;
    }
};

void totals(bool average, ArgSlots& slots) {
    TableHandle* t = requireTable();
    ExpressionList list(slotTerm(slots, kSumListSlot), t, true);
    Progress progress(average ? "%7ld records averaged\r" : "%7ld records summed\r");
    double sum[kMaxListExpressions] = {};
    int n = 0;
    std::uint32_t count = 0;
    FieldSums quick;
    bool fields = quick.prepare(list.code());
    walkScope(currentScope(), [&] {
        if (fields && quick.add(sum)) {
            progress.report(++count);
            return;
        }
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
