// builtins_table: the functions that report the current table -- BOF, DBF,
// DELETED, EOF, FIELD, FOUND, KEYEXP, LUPDATE, NDX, RECCOUNT, RECNO and
// RECSIZE -- and SCOPE, the scope-in-use flag kept with the scopes.
//
// They read only the hooks of expr/tablestate.h, so they answer with the
// neutral values until the table engine fills them.  Texts are referenced
// (the table engine's, or string constants), never copied.
#include "expr/builtins.h"
#include "expr/tablestate.h"
#include "expr/term.h"

namespace qb {

namespace {

template <bool (*Query)()>
void fnFlag(Term* a, int) { setLogical(a[0], Query()); }

template <std::uint32_t (*Query)()>
void fnCount(Term* a, int) { setNumber(a[0], Query()); }

void fnDbf(Term* a, int) { setStringRef(a[0], tableFileName()); }
void fnField(Term* a, int) { setStringRef(a[0], tableFieldName(truncToInt(a[0].number))); }
void fnLupdate(Term* a, int) { setDate(a[0], tableLastUpdate()); }

// KEYEXP([n]) and NDX([n]): slot n, or the controlling index without n.
template <const char* (*Query)(int)>
void fnIndexText(Term* a, int argc) {
    int slot = argc > 0 ? truncToInt(a[0].number) : kControllingIndex;
    setStringRef(a[0], Query(slot));
}

}  // namespace

void registerTableBuiltins(BuiltinBody* table) {
    table[FnBof] = fnFlag<tableBeforeFirst>;
    table[FnDbf] = fnDbf;
    table[FnDeleted] = fnFlag<tableRecordDeleted>;
    table[FnEof] = fnFlag<tableAfterLast>;
    table[FnField] = fnField;
    table[FnFound] = fnFlag<tableFound>;
    table[FnKeyexp] = fnIndexText<tableIndexKey>;
    table[FnLupdate] = fnLupdate;
    table[FnNdx] = fnIndexText<tableIndexFile>;
    table[FnReccount] = fnCount<tableRecordCount>;
    table[FnRecno] = fnCount<tableRecordNumber>;
    table[FnRecsize] = fnCount<tableRecordSize>;
    table[FnScope] = fnFlag<scopeInUse>;
}

}  // namespace qb
