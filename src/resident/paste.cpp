// paste: PASTE rounds and CLEAR TYPEAHEAD (see paste.h).
#include "resident/paste.h"

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/keyboard.h"
#include "expr/evaluator.h"
#include "expr/format.h"
#include "expr/term.h"
#include "platform/ptyhost.h"
#include "resident/kernel.h"
#include "screen/window.h"

namespace qb {

namespace {

PasteRecords g_records{};

constexpr TypeMask kPasteTypes =
    TermType::Numeric | TermType::Date | TermType::Logical | TermType::Character | TermType::Memo;

// The paste text of one round: the display texts of the list's values.
void fillPasteText(const Term* list) {
    pasteClear();
    if (!list) return;
    Term* values = evaluateCode(*list);
    for (Term* v = values; v < evalStackEnd() && v->type != TermType::Empty; ++v) {
        CountedText t = displayText(resolveTerm(*v, kPasteTypes), -1, -1);
        pasteAppend(t.chars, static_cast<std::size_t>(t.length));
    }
}

void oneRound(const Term* list) {
    pushTemp();
    CatchFrame frame;
    try {
        fillPasteText(list);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        popTemp();
        reraise(frame);
    }
    popTemp();
    windowsDeactivate();
    waitForPopUp(true);
    windowsActivate();
}

}  // namespace

void setPasteRecords(const PasteRecords& records) { g_records = records; }

void pasteCommand(const Term* list) {
    if (!hasBeenResident()) raiseError(kErrPasteNotResident);
    PasteRecords r = g_records;
    if (!r.tableOpen || !r.first || !r.next || !r.tableOpen()) {
        oneRound(list);
        return;
    }
    for (bool more = r.first(); more; more = r.next()) oneRound(list);
}

void clearAllTypeahead() {
    clearTypeahead();
    ptyHostFlushInput();
}

}  // namespace qb
