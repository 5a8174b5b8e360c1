// builtins_table: the functions that report the current table -- BOF, DBF,
// DELETED, EOF, FIELD, FOUND, KEYEXP, LUPDATE, NDX, RECCOUNT, RECNO and
// RECSIZE -- and SCOPE, the scope-in-use flag kept with the scopes.
//
// They read only the hooks of expr/tablestate.h, so a hook left unset gives
// the neutral value.  Texts are referenced (the table engine's, or string
// constants), never copied.
#include "expr/builtins.h"
#include "expr/tablestate.h"
#include "expr/term.h"

namespace qb {

namespace {

// KEYEXP([n]) and NDX([n]): slot n, or the controlling index without n.
int indexSlot(const Term* a, int argc) {
    return argc > 0 ? truncToInt(a[0].number) : kControllingIndex;
}

}  // namespace

void fnBof(Term* a, int) { setLogical(a[0], tableBeforeFirst()); }
void fnDbf(Term* a, int) { setStringRef(a[0], tableFileName()); }
void fnDeleted(Term* a, int) { setLogical(a[0], tableRecordDeleted()); }
void fnEof(Term* a, int) { setLogical(a[0], tableAfterLast()); }
void fnField(Term* a, int) { setStringRef(a[0], tableFieldName(truncToInt(a[0].number))); }
void fnFound(Term* a, int) { setLogical(a[0], tableFound()); }
void fnKeyexp(Term* a, int argc) { setStringRef(a[0], tableIndexKey(indexSlot(a, argc))); }
void fnLupdate(Term* a, int) { setDate(a[0], tableLastUpdate()); }
void fnNdx(Term* a, int argc) { setStringRef(a[0], tableIndexFile(indexSlot(a, argc))); }
void fnReccount(Term* a, int) { setNumber(a[0], tableRecordCount()); }
void fnRecno(Term* a, int) { setNumber(a[0], tableRecordNumber()); }
void fnRecsize(Term* a, int) { setNumber(a[0], tableRecordSize()); }
void fnScope(Term* a, int) { setLogical(a[0], scopeInUse()); }

}  // namespace qb
