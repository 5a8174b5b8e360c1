// functable: the function table -- one {name, signature, body} row per
// built-in function, in number order -- with lookup and call dispatch.
//
// Invariants: kFunctions is in ascending byte order of names (checked at
// compile time), so a function's number is its index, binary search and the
// abbreviation rule work on it; every row names one of the shared
// signatures below; a row's body is nullptr only for a function that is not
// implemented.
#include "expr/functable.h"

#include <cstring>
#include <iterator>

#include "core/errcodes.h"
#include "core/errors.h"
#include "expr/builtins.h"

namespace qb {

namespace {

// --- signatures, shared by name -----------------------------------------------------
// Type masks in the notation of the signatures.
constexpr TypeMask N = 1, S = 2, D = 4, L = 8, C = 16, M = 32, A = 64;
// Adds up to 61. S and A are left out, so a parameter with this mask takes neither an unresolved
// name nor a whole array.
constexpr TypeMask kAny = N | D | L | C | M;
constexpr TypeMask kAnyOrName = kAny | S;
constexpr TypeMask kNDLC = N | D | L | C;

// Packs up to four argument kinds into one byte, argument 0 in the lowest bits, which is the
// layout arityOf reads back. For example arity(R, O, O) is 1 | 2 << 2 | 2 << 4 = 41. Arguments not
// given stay ArityNone, so arity() is 0.
constexpr std::uint8_t arity(ArgArity a0 = ArityNone, ArgArity a1 = ArityNone,
                             ArgArity a2 = ArityNone, ArgArity a3 = ArityNone) {
    return static_cast<std::uint8_t>(a0 | (a1 << 2) | (a2 << 4) | (a3 << 6));
}
constexpr ArgArity R = ArityRequired, O = ArityOptional;

// Named result-of-arguments: "Opt" before an argument that may be left out.
constexpr FunctionSignature kNumber{N, arity(), {}};
constexpr FunctionSignature kLogical{L, arity(), {}};
constexpr FunctionSignature kText{C, arity(), {}};
constexpr FunctionSignature kDate{D, arity(), {}};
constexpr FunctionSignature kNumOfNum{N, arity(R), {N}};
constexpr FunctionSignature kNumOfText{N, arity(R), {C}};
constexpr FunctionSignature kNumOfDate{N, arity(R), {D}};
// C | A lets the argument be either a text or an array.
constexpr FunctionSignature kNumOfTextOrArray{N, arity(R), {C | A}};
constexpr FunctionSignature kNumOfNumNum{N, arity(R, R), {N, N}};
constexpr FunctionSignature kNumOfTextText{N, arity(R, R), {C, C}};
constexpr FunctionSignature kNumOfValueInTextOrArray{N, arity(R, R), {kNDLC, C | A}};
constexpr FunctionSignature kLogicalOfNum{L, arity(R), {N}};
constexpr FunctionSignature kLogicalOfText{L, arity(R), {C}};
constexpr FunctionSignature kTextOfNum{C, arity(R), {N}};
// The only argument is optional, so the body can run with argc 0. args[0] is then just a fresh
// slot for the result and must not be read as an argument.
constexpr FunctionSignature kTextOfOptNum{C, arity(O), {N}};
constexpr FunctionSignature kTextOfDate{C, arity(R), {D}};
constexpr FunctionSignature kTextOfText{C, arity(R), {C}};
constexpr FunctionSignature kTextOfTextNum{C, arity(R, R), {C, N}};
constexpr FunctionSignature kTextOfTextNumOptNum{C, arity(R, R, O), {C, N, N}};
// Uses all four argument places, the limit of both the arity byte and the args array. A fifth
// argument would need a wider layout.
constexpr FunctionSignature kTextOfTextNumNumText{C, arity(R, R, R, R), {C, N, N, C}};
constexpr FunctionSignature kTextOfNumOptNumOptNum{C, arity(R, O, O), {N, N, N}};
constexpr FunctionSignature kTextOfValueText{C, arity(R, R), {kNDLC, C}};
constexpr FunctionSignature kDateOfText{D, arity(R), {C}};
// The result type depends on the text evaluated at run time, so the mask lists each type it may
// have instead of a single one.
constexpr FunctionSignature kValueOfText{kNDLC, arity(R), {C}};
// IIF: either value, a name passed on unresolved.
constexpr FunctionSignature kChoice{kAnyOrName, arity(R, R, R), {L, kAnyOrName, kAnyOrName}};

// --- the table ------------------------------------------------------------------------
constexpr FunctionRow kFunctions[] = {
    {"ABS", &kNumOfNum, fnAbs},
    {"ASC", &kNumOfText, fnAsc},
    {"AT", &kNumOfValueInTextOrArray, fnAt},
    {"BOF", &kLogical, fnBof},
    {"CDOW", &kTextOfDate, fnCdow},
    {"CHR", &kTextOfNum, fnChr},
    {"CMDLEVEL", &kNumber, fnCmdlevel},
    {"CMONTH", &kTextOfDate, fnCmonth},
    {"COL", &kNumber, fnCol},
    {"CTOD", &kDateOfText, fnCtod},
    {"DATE", &kDate, fnDate},
    {"DAY", &kNumOfDate, fnDay},
    {"DBF", &kText, fnDbf},
    {"DELETED", &kLogical, fnDeleted},
    {"DISKSPACE", &kNumber, nullptr},
    {"DOW", &kNumOfDate, fnDow},
    {"DTOC", &kTextOfDate, fnDtoc},
    {"EOF", &kLogical, fnEof},
    {"ERROR", &kNumber, fnError},
    {"EVAL", &kValueOfText, fnEval},
    {"EXP", &kNumOfNum, fnExp},
    {"FEOF", &kLogicalOfNum, fnFeof},
    {"FIELD", &kTextOfNum, fnField},
    {"FILE", &kLogicalOfText, fnFile},
    {"FKLABEL", &kTextOfNum, nullptr},
    {"FKMAX", &kNumber, nullptr},
    {"FOUND", &kLogical, fnFound},
    {"GETENV", &kTextOfText, fnGetenv},
    {"IIF", &kChoice, fnIif},
    {"INKEY", &kNumber, fnInkey},
    {"INT", &kNumOfNum, fnInt},
    {"ISALPHA", &kLogicalOfText, fnIsalpha},
    {"ISCOLOR", &kLogical, fnIscolor},
    {"ISDIGIT", &kLogicalOfText, fnIsdigit},
    {"ISLOWER", &kLogicalOfText, fnIslower},
    {"ISRESIDENT", &kLogical, fnIsresident},
    {"ISUPPER", &kLogicalOfText, fnIsupper},
    {"KEYEXP", &kTextOfOptNum, fnKeyexp},
    {"LASTKEY", &kNumber, fnLastkey},
    {"LEFT", &kTextOfTextNum, fnLeft},
    {"LEN", &kNumOfTextOrArray, fnLen},
    {"LOG", &kNumOfNum, fnLog},
    {"LOWER", &kTextOfText, fnLower},
    {"LTRIM", &kTextOfText, fnLtrim},
    {"LUPDATE", &kDate, fnLupdate},
    {"MAX", &kNumOfNumNum, fnMax},
    {"MEMORY", &kNumber, fnMemory},
    {"MESSAGE", &kText, fnMessage},
    {"MIN", &kNumOfNumNum, fnMin},
    {"MOD", &kNumOfNumNum, fnMod},
    {"MONTH", &kNumOfDate, fnMonth},
    {"NDX", &kTextOfOptNum, fnNdx},
    {"OS", &kText, fnOs},
    {"PCOL", &kNumber, nullptr},
    {"PROCLEVEL", &kNumber, fnProclevel},
    {"PROCLINE", &kNumber, fnProcline},
    {"PROCNAME", &kText, fnProcname},
    {"PROW", &kNumber, nullptr},
    {"RADIX", &kTextOfNumOptNumOptNum, fnRadix},
    {"RAWKEY", &kNumber, fnRawkey},
    {"READKEY", &kNumber, fnReadkey},
    {"RECCOUNT", &kNumber, fnReccount},
    {"RECNO", &kNumber, fnRecno},
    {"RECSIZE", &kNumber, fnRecsize},
    {"REPLICATE", &kTextOfTextNum, fnReplicate},
    {"RIGHT", &kTextOfTextNum, fnRight},
    {"ROUND", &kNumOfNumNum, fnRound},
    {"ROW", &kNumber, fnRow},
    {"RTRIM", &kTextOfText, fnRtrim},
    {"SCOPE", &kLogical, fnScope},
    {"SPACE", &kTextOfNum, fnSpace},
    {"SPAN", &kNumOfTextText, fnSpan},
    {"SQRT", &kNumOfNum, fnSqrt},
    {"STR", &kTextOfNumOptNumOptNum, fnStr},
    {"STUFF", &kTextOfTextNumNumText, fnStuff},
    {"SUBSTR", &kTextOfTextNumOptNum, fnSubstr},
    {"TIME", &kText, fnTime},
    {"TRANSFORM", &kTextOfValueText, fnTransform},
    {"TRIM", &kTextOfText, fnRtrim},
    {"TYPE", &kTextOfText, fnType},
    {"UPPER", &kTextOfText, fnUpper},
    {"VAL", &kNumOfText, fnVal},
    {"VERSION", &kText, fnVersion},
    {"WCOL", &kNumber, fnWcol},
    {"WHEIGHT", &kNumber, fnWheight},
    {"WINDOW", &kText, fnWindow},
    {"WROW", &kNumber, fnWrow},
    {"WWIDTH", &kNumber, fnWwidth},
    {"YEAR", &kNumOfDate, fnYear},
};
// Taken from the array itself, so the searches and range checks below follow when a row is added.
constexpr int kRows = static_cast<int>(std::size(kFunctions));

// Comparing neighbours is enough, since order carries over from row to row. The loop is written by
// hand because std::strcmp cannot be used in a constant expression.
constexpr bool namesSorted() {
    for (int i = 1; i < kRows; ++i) {
        const char* a = kFunctions[i - 1].name;
        const char* b = kFunctions[i].name;
        while (*a && *a == *b) ++a, ++b;
        // Both pointers stand at the first difference or at both NULs. Equal bytes here mean a
        // duplicate name, which is rejected too. NUL is the lowest byte, so a name that is a
        // prefix of another must come before it.
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b)) return false;
    }
    return true;
}
static_assert(namesSorted(), "function names must be in ascending byte order");
static_assert(kRows <= 256, "a CALL carries the function number in one byte");

// Byte comparison of a counted name with a table name.
int compareName(const char* name, int length, const char* tableName) {
    // The name is counted and may have no NUL, so only `length` bytes of it are read.
    for (int i = 0; i < length; ++i) {
        auto a = static_cast<unsigned char>(name[i]);
        auto b = static_cast<unsigned char>(tableName[i]);
        // The end of the table name is tested first: a longer `name` sorts after it, and the loop
        // must not read past the NUL.
        if (b == 0 || a != b) return b == 0 ? 1 : (a < b ? -1 : 1);
    }
    // All `length` characters matched without meeting a NUL, so this index is still inside the
    // table name. "SUBS" against "SUBSTR" finds 'T' here and gives -1, the result the abbreviation
    // rule relies on.
    return tableName[length] == 0 ? 0 : -1;
}

}  // namespace

const int kFunctionCount = kRows;

// The one place where a number is range-checked; the accessors below and callBuiltin go through it
// and test for nullptr.
const FunctionRow* functionRow(int number) {
    return number < 0 || number >= kRows ? nullptr : &kFunctions[number];
}

const FunctionSignature* functionSignature(int number) {
    const FunctionRow* row = functionRow(number);
    // An unimplemented function still has a signature, so a non-null result does not mean the
    // function can be called.
    return row ? row->signature : nullptr;
}

const char* functionName(int number) {
    const FunctionRow* row = functionRow(number);
    return row ? row->name : nullptr;
}

// A binary search finds the first row not below the name, then that row is tested for an exact
// match and for an abbreviation. "SUBS" stops at SUBSTR and is accepted. "PROC" means PROCLEVEL,
// the first of three candidates, while "PROCN" reaches PROCNAME. "LOW" stops at LOWER but is too
// short, so it gives -1. Names must be upper case already: "abs" sorts after the whole table.
int lookupFunction(const char* name, int length) {
    if (length < 0) length = static_cast<int>(std::strlen(name));
    int lo = 0, hi = kRows;  // first entry sorting at or after the name
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        // Rows below lo sort before the name and rows from hi up do not. mid itself may be the
        // answer, so hi keeps it while lo steps past it.
        if (compareName(name, length, kFunctions[mid].name) > 0) lo = mid + 1;
        else hi = mid;
    }
    // The name sorts after the last row, as "ZAP" does after "YEAR", so there is no row to compare
    // with.
    if (lo == kRows) return -1;
    const char* found = kFunctions[lo].name;
    int c = compareName(name, length, found);
    if (c == 0) return lo;
    // `found` is the first name sorting after `name`; a prefix of it
    // compares below it, so c < 0 here for any abbreviation.
    if (length >= 4 && std::strncmp(name, found, static_cast<std::size_t>(length)) == 0) return lo;
    return -1;
}

// Neither argc nor the argument types are checked against the signature here; the caller must have
// done that and resolved the arguments. The body overwrites firstSlot[0] with its result, so the
// first argument is lost.
void callBuiltin(int number, int argc, Term* firstSlot) {
    const FunctionRow* row = functionRow(number);
    // A number outside the table and a row without a body end in the same error. The row is tested
    // first because functionRow may return nullptr.
    if (!row || !row->body) raiseError(kErrUnimplementedFunction);
    row->body(firstSlot, argc);
}

}  // namespace qb
