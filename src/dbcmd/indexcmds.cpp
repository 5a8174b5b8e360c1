// indexcmds: INDEX ON, REINDEX, FIND, SEEK, SET INDEX TO, SET ORDER TO and
// the INDEX list of USE (see indexcmds.h).
#include "dbcmd/indexcmds.h"

#include <cstdio>
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/keyboard.h"
#include "core/settings.h"
#include "db/index.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/evaluator.h"
#include "expr/term.h"
#include "screen/output.h"

namespace qb {

namespace {

// Turns the index commands' argument slots into calls on the table engine, for the table of the
// current area. A build measures the key on record 1, hands its text and length to the engine, and
// gets a callback that shows progress and polls for Esc. Both searches end in one routine, which
// seeks in the index, moves through the scope and then checks the key again. Where a command moves
// the table directly, the scopes are synchronised afterwards, because they keep their own copy of
// its state.
constexpr TypeMask kKeyTypes = TermType::Character | TermType::Numeric | TermType::Date;

// `name` with ".ndx" appended when it has no extension, into `out`
// (default extensions are lower case on Linux).
void indexFileName(const char* name, char* out, std::size_t size) {
    std::size_t n = std::strlen(name);
    bool bare = !hasExtension(name);
    // The test keeps room for the terminating NUL: "cust" becomes "cust.ndx", 8 characters, so a
    // size of 8 is refused and 9 is enough.
    if (n + (bare ? 4 : 0) >= size) raiseNameTooLong(name);
    std::memcpy(out, name, n + 1);
    if (bare) std::memcpy(out + n, ".ndx", 5);
}

// A list element's text: a word as written, or a Character value.
const char* elementText(Term& t) {
    if (t.type == TermType::Symbol) return t.name;
    return termCString(resolveTerm(t, TermType::Character));
}

// --- building with the progress report ------------------------------------------------

struct BuildReport {
    const char* word;
    long count;
};

void reportRecord(void* context) {
    auto* r = static_cast<BuildReport*>(context);
    // Polled before the TALK test, so the keyboard is still read during a build that prints
    // nothing.
    if (setOn(SetEscape)) pollKeyboard();
    if (!setOn(SetTalk)) return;
    // The count goes up in the test itself, so the first report starts a fresh line and then
    // prints 1, not 0.
    if (r->count++ == 0) {
        useOutputWindow();
        printText("\n");
    }
    printText("%7ld records %s\r", r->count, r->word);
}

// --- FIND and SEEK ------------------------------------------------------------------------

// The controlling index's key for the current record equals `searched`
// under SET EXACT.
bool keyMatches(TableHandle* t, Term& searched) {
    // The key text is compiled and evaluated afresh on the record now current, under a temporary
    // mark of its own. Both the normal exit and the error path must pop that mark and release the
    // stream.
    const char* text = keyExpression(t, order(t));
    CodeStream* code = compileExpression(text, nullptr, 0);
    pushTemp();
    bool equal = false;
    CatchFrame frame;
    try {
        Term key = resolveTerm(*evaluate(code), kKeyTypes);
        Term right = searched;
        equal = (compareTerms(key, right, setOn(SetExact)) & RelEqual) != 0;
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        popTemp();
        releaseStream(code);
        reraise(frame);
    }
    popTemp();
    releaseStream(code);
    return equal;
}

void search(Term& value) {
    TableHandle* t = requireTable();
    Scope* scope = currentScope();
    gotoRecord(t, 1, Whence::Absolute);
    std::uint8_t buffer[8];
    bool found = seekKey(t, searchKeyOf(value, buffer));
    syncScopeStates(scope);
    if (found) {
        // The seek looks at the index alone. This skip of 0 applies the scope and may settle on
        // another record, so the key is compared again before the search counts as a hit.
        found = scopeSkip(scope, 0);
        if (found && !keyMatches(t, value)) {
            found = false;
            // The scope holds no match at this point, so the table goes to the scope's last record
            // and one step beyond it. If the scope has no last record, there is no step to take.
            if (scopeLast(scope)) scopeNext(scope, true);
        }
    }
    t->found = found;
    if (!found && setOn(SetTalk)) {
        useOutputWindow();
        writeText("\nKey not found.");
    }
}

}  // namespace

void indexOnCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    TableHandle* t = requireTable();
    Term* key = slotTerm(slots, IndexOnKey);
    if (!key || key->type != TermType::Code) raiseError(kErrSyntax);
    char name[kTableNameSize];
    indexFileName(slotText(slots, IndexOnFile), name, sizeof name);

    // From here on every error, including the syntax error for a list of keys, leaves the table
    // without open indexes.
    closeAllIndexes(t);
    gotoRecord(t, 1, Whence::Absolute);
    // The slot's block leaves the key's value for record 1, its source
    // text, and the end of the list.
    char expression[kMaxKeyExpression + 2];
    bool numeric = false;
    int keyLength = 0;
    pushTemp();
    {
        CatchFrame frame;
        try {
            Term* items = evaluateCode(*key);
            // One expression leaves value, text, Empty. With two, the second value stands at
            // items[2] and the test fails.
            if (items[1].type != TermType::Symbol || items[2].type != TermType::Empty)
                raiseError(kErrSyntax);
            std::snprintf(expression, sizeof expression, "%s", items[1].name);
            // The text runs up to TO; the blanks before it are not the key's.
            std::size_t end = std::strlen(expression);
            while (end > 0 && (expression[end - 1] == ' ' || expression[end - 1] == '\t')) --end;
            expression[end] = '\0';
            Term& value = resolveTerm(items[0], kKeyTypes);
            // Dates count as numeric here: a Date or Numeric key has length 8, while a
            // 12-character value in record 1 makes the key 12 long for the whole index.
            numeric = value.type != TermType::Character;
            keyLength = numeric ? 8 : value.length;
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            popTemp();
            reraise(frame);
        }
    }
    popTemp();
    BuildReport report{"indexed", 0};
    buildNewIndex(t, name, expression, numeric, keyLength, reportRecord, &report);
    syncScopeStates(currentScope());
}

void reindexCommand(std::uint16_t, std::uint16_t, ArgSlots&) {
    TableHandle* t = requireTable();
    BuildReport report{"reindexed", 0};
    // The scopes are synchronised only when the engine reports that it rebuilt something.
    if (rebuildIndexes(t, reportRecord, &report)) syncScopeStates(currentScope());
}

void findCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    requireTable();
    const char* text = slotText(slots, FindText);
    Term value;
    // The text is never evaluated, so FIND 12 looks for the characters "12", whereas SEEK 12 looks
    // for the number. A missing text becomes a string of length zero.
    setStringCopy(value, static_cast<int>(std::strlen(text ? text : "")), text ? text : "");
    search(value);
}

void seekCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    requireTable();
    Term value = resolveTerm(requiredSlot(slots, SeekValue), kKeyTypes);
    search(value);
}

void openIndexList(const char* const* names, int count) {
    TableHandle* t = requireTable();
    for (int i = 0; i < count; ++i) {
        char name[kTableNameSize];
        indexFileName(names[i], name, sizeof name);
        // The extension must be in place before the path search, which then looks for the complete
        // file name.
        resolveWithSetPath(name, sizeof name);
        openIndex(t, -1, name);
    }
}

void openIndexNames(ArgSlots& slots, int listSlot) {
    int n = slotListCount(slots, listSlot);
    Term* names = slotTerm(slots, listSlot);
    for (int i = 0; i < n; ++i) {
        const char* name = elementText(names[i]);
        // Each name is opened before the next element is resolved, so an element that fails does
        // not undo the ones ahead of it.
        openIndexList(&name, 1);
    }
}

void setIndexHandler(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    TableHandle* t = requireTable();
    // The old indexes go before the list is read, so an empty list just closes them all.
    closeAllIndexes(t);
    openIndexNames(slots, SetIndexNames);
}

void setOrderHandler(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    TableHandle* t = requireTable();
    setOrder(t, slotInteger(slots, SetOrderSlot));
}

}  // namespace qb
