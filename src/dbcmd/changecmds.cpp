// changecmds: the APPEND BLANK, REPLACE, DELETE and RECALL handlers (see
// changecmds.h).
//
// REPLACE evaluates a private copy of its expression under a temporary mark
// of its own per record, so a long walk keeps no temporaries of the records
// before.
#include "dbcmd/changecmds.h"

#include "core/errcodes.h"
#include "core/errors.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "dbcmd/tablecmd.h"
#include "expr/codestream.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "expr/term.h"

namespace qb {

namespace {

constexpr TypeMask kFieldValueTypes =
    TermType::Numeric | TermType::Date | TermType::Logical | TermType::Character;

// A private copy of a slot's code, freed with the owner.
class OwnedCode {
public:
    explicit OwnedCode(const Term& codeTerm) : code_(privateCodeCopy(codeTerm)) {}
    ~OwnedCode() { releaseStream(code_); }
    OwnedCode(const OwnedCode&) = delete;
    OwnedCode& operator=(const OwnedCode&) = delete;
    CodeStream* code() const { return code_; }

private:
    CodeStream* code_ = nullptr;
};

// Runs `step` under a temporary mark of its own.
template <class Step>
void withTempMark(Step&& step) {
    pushTemp();
    CatchFrame frame;
    try {
        step();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        popTemp();
        reraise(frame);
    }
    popTemp();
}

void markRecords(bool deleting) {
    TableHandle* t = requireTable();
    Progress progress(deleting ? "%7ld records deleted\r" : "%7ld records recalled\r");
    std::uint32_t count = 0;
    walkScope(currentScope(), [&] {
        if (isDeleted(t) == deleting) return;
        ++count;
        if (deleting) markDeleted(t);
        else recallRecord(t);
        progress.report(count);
    });
}

}  // namespace

void appendBlankCommand() {
    TableHandle* t = requireTable();
    appendBlank(t);
    syncScopeStates(currentScope());
}

void replaceCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    requireTable();
    SymbolRef ref = slotName(slots, kReplaceFieldSlot);
    VarRef target{};
    if (!findField(ref, target)) raiseErrorText(ref.name, kErrFieldNotFound);
    OwnedCode value(requiredSlot(slots, kReplaceValueSlot));
    Progress progress("%7ld records replaced\r");
    std::uint32_t count = 0;
    walkScope(currentScope(), [&] {
        withTempMark([&] {
            Term& v = resolveTerm(*evaluate(value.code()), kFieldValueTypes);
            putFieldValue(target.table, *target.field, v);
        });
        ++count;
        progress.report(count);
    });
}

void deleteCommand(std::uint16_t, std::uint16_t, ArgSlots&) { markRecords(true); }
void recallCommand(std::uint16_t, std::uint16_t, ArgSlots&) { markRecords(false); }

}  // namespace qb
