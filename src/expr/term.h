// term: the one value record (Term), its type codes, day numbers, the typed
// accessors and constructors, comparison, array search by value and the
// conversions between Terms and table field bytes.
//
// A Term is a small POD copied by value; it never owns what it points at.
// Who frees the characters, elements or names behind a Term is decided by
// where the Term lives (evaluation stack: TempSpace, code stream or record
// buffer, never freed one by one; variables and array elements: owned by the
// variable).  Layout, 24 bytes:
//
//   +0  type      TermType code
//   +1  subCount  Symbol: number of subscripts
//   +2  length    Character: length / count: Array elements / offset: Code
//   +4  width     Numeric: display width          (signed 8 bits)
//   +5  decimals  Numeric: decimal places          (signed 8 bits)
//   +8  value     number | date | logical | chars | name | elements | stream
//   +16 ref       Symbol: alias name (subCount 0, nullptr = none) or the
//                 subCount 16-bit subscripts
//
// The 8-byte value and the small counts together form the payload; the
// counts sit in front of the value so that the Term stays 24 bytes with
// 64-bit pointers.
//
// Strings that need TempSpace (setString, termCString) get it through the
// allocator the evaluator registers with setTempAllocator; symbol terms are
// resolved through the resolver the memory-variable module registers with
// setNameResolver.  Neither module is included here.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qb {

struct CodeStream;

// --- type codes -----------------------------------------------------------------
// Bit values, so that a set of acceptable types is a mask.
enum class TermType : std::uint8_t {
    Empty = 0,
    Numeric = 1,
    Symbol = 2,
    Date = 4,
    Logical = 8,
    Character = 16,
    Memo = 32,
    Array = 64,
    Code = 0x90,
};
using TypeMask = unsigned;
constexpr TypeMask typeBit(TermType t) { return static_cast<TypeMask>(t); }
constexpr TypeMask operator|(TermType a, TermType b) { return typeBit(a) | typeBit(b); }
constexpr TypeMask operator|(TypeMask a, TermType b) { return a | typeBit(b); }
constexpr TypeMask kAnyDataType = 0x3F;  // Numeric .. Memo

// The letter that names a type where values are listed or asked about
// (TYPE(), DISPLAY MEMORY): N, D, L, C, M, A, and S for a name; nullptr for
// Empty and Code terms.  One table in term.cpp.
const char* typeLetter(TermType type);

using DayNumber = std::int32_t;  // 0 = blank date
constexpr DayNumber kBlankDate = 0;

// --- the Term ---------------------------------------------------------------------
struct Term {
    TermType type;
    std::uint8_t subCount;  // Symbol: subscripts attached
    union {
        std::uint16_t length;  // Character
        std::uint16_t count;   // Array
        std::uint16_t offset;  // Code: where the block begins
    };
    std::int8_t width;     // Numeric
    std::int8_t decimals;  // Numeric
    union {
        double number;         // Numeric
        DayNumber date;        // Date
        std::uint8_t logical;  // Logical: 1 = .T., 0 = .F.
        const char* chars;     // Character (not necessarily NUL-terminated)
        const char* name;      // Symbol: NUL-terminated upper-case name
        Term* elements;        // Array: `count` Terms, contiguous
        CodeStream* stream;    // Code
    };
    union {
        const char* alias;               // Symbol with subCount 0 (nullptr = none)
        const std::int16_t* subscripts;  // Symbol with subCount > 0
    };
};

inline bool typeIn(const Term& t, TypeMask mask) { return (typeBit(t.type) & mask) != 0; }
inline bool isBlankDate(const Term& t) { return t.type == TermType::Date && t.date == kBlankDate; }

constexpr int kMaxStringLength = 32767;

// --- hooks filled by other modules ---------------------------------------------------
// TempSpace allocation (the evaluator's): returns n bytes or raises 0x401D.
using TempAllocator = char* (*)(std::size_t n);
void setTempAllocator(TempAllocator alloc);  // nullptr: none (allocation raises 0x401D)
char* termTempAlloc(std::size_t n);

// Symbol resolution (the memory-variable module's): overwrites the symbol
// term in place with the value it names (field first, then memory variable)
// or raises that module's errors.
using NameResolver = void (*)(Term& symbol);
void setNameResolver(NameResolver resolver);  // nullptr: none (raises 0x4001)

// --- type check and accessors ----------------------------------------------------
// Returns `term` unchanged when its type shares a bit with mask & 0x3F;
// otherwise resolves a symbol term in place and accepts the result when its
// type shares a bit with the whole mask; anything else raises 0x4002.
Term& resolveTerm(Term& term, TypeMask mask);
inline Term& resolveTerm(Term& term, TermType type) { return resolveTerm(term, typeBit(type)); }

struct TermText {
    std::uint16_t length;
    const char* chars;
};
TermText termString(Term& term);
// NUL-terminated characters: in place when the byte after the last one is
// already 0, else a copy of length + 1 bytes in TempSpace.
const char* termCString(Term& term);
double termNumber(Term& term);
DayNumber termDate(Term& term);
bool termLogicalResolved(Term& term);
inline bool termLogical(Term& term) {
    return term.type == TermType::Logical ? term.logical != 0 : termLogicalResolved(term);
}
const char* termSymbolName(Term& term);

// --- constructors (overwrite `t`) ------------------------------------------------
void setEmpty(Term& t);
void setMemo(Term& t);
inline void setLogical(Term& t, bool b) {
    t = Term{};
    t.type = TermType::Logical;
    t.logical = b ? 1 : 0;
}
void setNumber(Term& t, double value);  // width 10, decimals 0
void setNumberExact(Term& t, double value, int width, int decimals);
void setDate(Term& t, DayNumber day);
// Reserves length + 1 bytes in TempSpace, stores the closing NUL and returns
// the buffer for the caller to fill; a length below 0 or above 32767 raises
// 0x401D.
char* setString(Term& t, int length);
void setStringCopy(Term& t, int length, const char* chars);
void setStringFromC(Term& t, const char* text);                 // copy into TempSpace
void setStringRef(Term& t, const char* text);                   // reference, no copy
void setStringCounted(Term& t, int length, const char* chars);  // reference, no copy
void setSymbol(Term& t, const char* name, const char* alias = nullptr);
void setArray(Term& t, Term* elements, std::uint16_t count);
void setCode(Term& t, CodeStream* stream, std::uint16_t offset);

// --- number width rules ------------------------------------------------------------
// The width rule for stored numbers; below 1e10 in magnitude the width is
// 10 + the decimals (at most 127), inline.
void normaliseLargeWidth(Term& term);
inline void normaliseStoredWidth(Term& term) {
    if (term.type != TermType::Numeric) return;
    if (term.number < 1e10 && term.number > -1e10) {
        int width = 10 + term.decimals;
        term.width = static_cast<std::int8_t>(width > 127 ? 127 : width);
        return;
    }
    normaliseLargeWidth(term);
}
void applyDecimalsSetting(Term& term);  // raise decimals to SET DECIMALS

// --- dates -----------------------------------------------------------------------------
struct Ymd {
    int year, month, day;
};
// Proleptic Gregorian; (0, 0, 0) <-> 0, the blank date.  1 Jan 0001 = 431,
// 1 Jan 2000 = 730550.  Nothing checks the ranges of month and day.
DayNumber dateFromYMD(int year, int month, int day);
Ymd ymdFromDate(DayNumber day);

// --- comparison ---------------------------------------------------------------------
enum Relation : int {
    RelNone = 0,  // blank date against a non-blank one
    RelLess = 1,
    RelEqual = 2,
    RelGreater = 4,
    RelAll = 7,  // blank date against a blank date
};
// The right operand's type decides; the left must already be of that type.
// Numbers compare by mantissa and binary exponent (equal within the
// tolerance below).  With `exact` false a longer left string is first cut to
// the right one's length, in `left` itself.  Logicals, memos and arrays raise
// 0x4003.
int compareTerms(Term& left, Term& right, bool exact);
// Two numbers by the mantissa rule (compareTerms on Numeric terms).  Whole
// numbers below 2^44 in magnitude compare exactly under it (two different
// ones differ by more than the tolerance), so they take the plain
// comparison, inline.
int compareNumbersByMantissa(double left, double right);
inline bool isSmallWhole(double x) {
    constexpr double kExactWhole = 17592186044416.0;  // 2^44
    return x < kExactWhole && x > -kExactWhole &&
           static_cast<double>(static_cast<std::int64_t>(x)) == x;
}
// Two numbers of which `right` is known to be a small whole one.
inline int compareWithWhole(double left, double right) {
    if (isSmallWhole(left)) return left < right ? RelLess : (left == right ? RelEqual : RelGreater);
    return compareNumbersByMantissa(left, right);
}
inline int compareNumbers(double left, double right) {
    if (isSmallWhole(right)) return compareWithWhole(left, right);
    return compareNumbersByMantissa(left, right);
}
constexpr double kMantissaTolerance = 1e-14;
// Counted strings as unsigned bytes; a proper prefix is less.  -1, 0, 1.
int compareCounted(const char* a, int aLength, const char* b, int bLength);

// 1-based index of the first element of the same type that equals `value`
// (logicals by value, others by compareTerms with exact = true giving 2),
// or 0.  Nested arrays never match; nor does a blank date.
int arraySearch(const Term* elements, std::uint16_t count, const Term& value);

// --- table fields -----------------------------------------------------------------------
struct FieldDescriptor {
    char name[11];         // NUL-terminated, at most 10 characters
    char type;             // C, N, D, L, M (either case)
    std::uint16_t offset;  // from the first byte after the deletion flag
    std::uint8_t length;
    std::uint8_t decimals;
};
// `recordData` is the record's first byte after the deletion flag.  A
// Character field is referenced in place (no copy).  Unknown type letters
// raise 0x4017; writing a term of another type raises 0x4002 (a Memo term
// into a memo field 0x4017).
void readField(const std::uint8_t* recordData, const FieldDescriptor& field, Term& out);
void writeField(std::uint8_t* recordData, const FieldDescriptor& field, Term& term);

}  // namespace qb
