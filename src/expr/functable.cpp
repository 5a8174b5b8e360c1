// functable: the sorted function-name table, the signature table and the
// call dispatch table.
//
// Invariants: kNames is in ascending byte order (checked at compile time),
// so binary search and the abbreviation rule work on it; kSignatureOf maps
// every function number to one of the 25 signatures; g_bodies holds a body
// for every number (the 0x4010 raiser when none was installed).
#include "expr/functable.h"

#include <cstring>

#include "core/errors.h"

namespace qb {

namespace {

constexpr ErrorCode kErrUnimplementedFunction = 0x4010;

constexpr const char* kNames[kFunctionCount] = {
    "ABS", "ASC", "AT", "BOF", "CDOW", "CHR", "CMDLEVEL", "CMONTH", "COL", "CTOD",
    "DATE", "DAY", "DBF", "DELETED", "DISKSPACE", "DOW", "DTOC", "EOF", "ERROR", "EVAL",
    "EXP", "FEOF", "FIELD", "FILE", "FKLABEL", "FKMAX", "FOUND", "GETENV", "IIF", "INKEY",
    "INT", "ISALPHA", "ISCOLOR", "ISDIGIT", "ISLOWER", "ISRESIDENT", "ISUPPER", "KEYEXP",
    "LASTKEY", "LEFT", "LEN", "LOG", "LOWER", "LTRIM", "LUPDATE", "MAX", "MEMORY",
    "MESSAGE", "MIN", "MOD", "MONTH", "NDX", "OS", "PCOL", "PROCLEVEL", "PROCLINE",
    "PROCNAME", "PROW", "RADIX", "RAWKEY", "READKEY", "RECCOUNT", "RECNO", "RECSIZE",
    "REPLICATE", "RIGHT", "ROUND", "ROW", "RTRIM", "SCOPE", "SPACE", "SPAN", "SQRT", "STR",
    "STUFF", "SUBSTR", "TIME", "TRANSFORM", "TRIM", "TYPE", "UPPER", "VAL", "VERSION",
    "WCOL", "WHEIGHT", "WINDOW", "WROW", "WWIDTH", "YEAR",
};

constexpr bool namesSorted() {
    for (int i = 1; i < kFunctionCount; ++i) {
        const char* a = kNames[i - 1];
        const char* b = kNames[i];
        while (*a && *a == *b) ++a, ++b;
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b)) return false;
    }
    return true;
}
static_assert(namesSorted(), "function names must be in ascending byte order");

// Type masks in the notation of the signature table.
constexpr TypeMask N = 1, S = 2, D = 4, L = 8, C = 16, M = 32, A = 64;
constexpr TypeMask kAny = N | D | L | C | M;
constexpr TypeMask kAnyOrName = kAny | S;
constexpr TypeMask kNDLC = N | D | L | C;

constexpr std::uint8_t arity(ArgArity a0 = ArityNone, ArgArity a1 = ArityNone,
                             ArgArity a2 = ArityNone, ArgArity a3 = ArityNone) {
    return static_cast<std::uint8_t>(a0 | (a1 << 2) | (a2 << 4) | (a3 << 6));
}
constexpr ArgArity R = ArityRequired, O = ArityOptional;

constexpr FunctionSignature kSignatures[kSignatureCount] = {
    /* 0 */ {N, arity(R), {N}},
    /* 1 */ {N, arity(R), {C}},
    /* 2 */ {N, arity(R, R), {kNDLC, C | A}},
    /* 3 */ {L, arity(), {}},
    /* 4 */ {C, arity(R), {D}},
    /* 5 */ {C, arity(R), {N}},
    /* 6 */ {N, arity(), {}},
    /* 7 */ {D, arity(R), {C}},
    /* 8 */ {D, arity(), {}},
    /* 9 */ {N, arity(R), {D}},
    /* 10 */ {C, arity(), {}},
    /* 11 */ {L, arity(R), {C}},
    /* 12 */ {C, arity(R), {C}},
    /* 13 */ {kAnyOrName, arity(R, R, R), {L, kAnyOrName, kAnyOrName}},
    /* 14 */ {C, arity(R, R), {C, N}},
    /* 15 */ {N, arity(R, R), {N, N}},
    /* 16 */ {C, arity(R, O, O), {N, N, N}},
    /* 17 */ {C, arity(R, R, R, R), {C, N, N, C}},
    /* 18 */ {C, arity(R, R, O), {C, N, N}},
    /* 19 */ {C, arity(R, R), {kNDLC, C}},
    /* 20 */ {L, arity(R), {N}},
    /* 21 */ {kNDLC, arity(R), {C}},
    /* 22 */ {N, arity(R), {C | A}},
    /* 23 */ {N, arity(R, R), {C, C}},
    /* 24 */ {C, arity(O), {N}},
};

// Signature number of each function, in function-number order.
constexpr std::uint8_t kSignatureOf[kFunctionCount] = {
    0,  1,  2,  3,  4,  5,  6,  4,  6,  7,    // ABS .. CTOD
    8,  9,  10, 3,  6,  9,  4,  3,  6,  21,   // DATE .. EVAL
    0,  20, 5,  11, 5,  6,  3,  12, 13, 6,    // EXP .. INKEY
    0,  11, 3,  11, 11, 3,  11, 24,           // INT .. KEYEXP
    6,  14, 22, 0,  12, 12, 8,  15, 6,        // LASTKEY .. MEMORY
    10, 15, 15, 9,  24, 10, 6,  6,  6,        // MESSAGE .. PROCLINE
    10, 6,  16, 6,  6,  6,  6,  6,            // PROCNAME .. RECSIZE
    14, 14, 15, 6,  12, 3,  5,  23, 0,  16,   // REPLICATE .. STR
    17, 18, 10, 19, 12, 12, 12, 1,  10,       // STUFF .. VERSION
    6,  6,  10, 6,  6,  9,                    // WCOL .. YEAR
};
static_assert(sizeof kSignatureOf == kFunctionCount);

[[noreturn]] void unimplemented(Term*, int) { raiseError(kErrUnimplementedFunction); }

BuiltinFunction g_bodies[kFunctionCount] = {};

// Byte comparison of a counted name with a table name.
int compareName(const char* name, int length, const char* tableName) {
    for (int i = 0; i < length; ++i) {
        auto a = static_cast<unsigned char>(name[i]);
        auto b = static_cast<unsigned char>(tableName[i]);
        if (b == 0 || a != b) return b == 0 ? 1 : (a < b ? -1 : 1);
    }
    return tableName[length] == 0 ? 0 : -1;
}

}  // namespace

const FunctionSignature* functionSignature(int number) {
    if (number < 0 || number >= kFunctionCount) return nullptr;
    return &kSignatures[kSignatureOf[number]];
}

int signatureNumber(int number) {
    return number < 0 || number >= kFunctionCount ? -1 : kSignatureOf[number];
}

const char* functionName(int number) {
    return number < 0 || number >= kFunctionCount ? nullptr : kNames[number];
}

int lookupFunction(const char* name, int length) {
    if (length < 0) length = static_cast<int>(std::strlen(name));
    int lo = 0, hi = kFunctionCount;   // first entry sorting at or after the name
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (compareName(name, length, kNames[mid]) > 0) lo = mid + 1;
        else hi = mid;
    }
    if (lo == kFunctionCount) return -1;
    int c = compareName(name, length, kNames[lo]);
    if (c == 0) return lo;
    // kNames[lo] is the first name sorting after `name`; a prefix of it
    // compares below it, so c < 0 here for any abbreviation.
    if (length >= 4 && std::strncmp(name, kNames[lo], static_cast<std::size_t>(length)) == 0)
        return lo;
    return -1;
}

void setBuiltin(int number, BuiltinFunction body) {
    if (number < 0 || number >= kFunctionCount) return;
    g_bodies[number] = body;
}

void callBuiltin(int number, int argc, Term* firstSlot) {
    if (number < 0 || number >= kFunctionCount) raiseError(kErrUnimplementedFunction);
    BuiltinFunction body = g_bodies[number];
    (body ? body : unimplemented)(firstSlot, argc);
}

}  // namespace qb
