// paste: PASTE rounds and CLEAR TYPEAHEAD (see paste.h).
#include "resident/paste.h"

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/keyboard.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "expr/evaluator.h"
#include "expr/format.h"
#include "expr/term.h"
#include "platform/ptyhost.h"
#include "resident/kernel.h"
#include "screen/window.h"

namespace qb {

namespace {

constexpr TypeMask kPasteTypes =
    TermType::Numeric | TermType::Date | TermType::Logical | TermType::Character | TermType::Memo;

// The paste text of one round: the display texts of the list's values.
void fillPasteText(const Term* list) {
    // Cleared before the null test, so a PASTE without a list does not type text left over from
    // earlier.
    pasteClear();
    if (!list) return;
    Term* values = evaluateCode(*list);
    // Values lie side by side on the evaluation stack; the walk ends at the Empty term or at the
    // stack's end, whichever comes first.
    for (Term* v = values; v < evalStackEnd() && v->type != TermType::Empty; ++v) {
        CountedText t = displayText(resolveTerm(*v, kPasteTypes), -1, -1);
        pasteAppend(t.chars, static_cast<std::size_t>(t.length));
    }
}

// The inner braces end the temporary mark before the wait, which can last as long as the program
// underneath takes to read. The text is built before the windows are deactivated, so an evaluation
// error leaves with the screen still in the interpreter's hands.
void oneRound(const Term* list) {
    {
        TempMarkGuard mark;
        fillPasteText(list);
    }
    windowsDeactivate();
    waitForPopUp(true);
    windowsActivate();
}

}  // namespace

void pasteCommand(const Term* list) {
    if (!hasBeenResident()) raiseError(kErrPasteNotResident);
    if (!currentTable()) {
        oneRound(list);
        return;
    }
    // The list is evaluated afresh in each round, so its expressions see the record the walk has
    // reached.
    walkScope(currentScope(), [list] { oneRound(list); });
}

void pasteHandler(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    pasteCommand(slotTerm(slots, kPasteListSlot));
}

void clearAllTypeahead() {
    clearTypeahead();
    ptyHostFlushInput();
}

}  // namespace qb
