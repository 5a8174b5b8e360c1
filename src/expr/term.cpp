// term: type checks, accessors, constructors, day numbers, comparison,
// array search and the field conversions of the Term.
//
// Invariants: a Character term's length is 0..32767; a code term (type 0x90)
// never passes a data-type check, even though its code shares the Character
// bit, so a stream pointer is never read as characters.
#include "expr/term.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/settings.h"
#include "expr/compiler.h"

namespace qb {

namespace {

// The module's mutable state, one record: the two services the evaluator
// and the variable module give the value functions (their setters reset them).
struct TermHooks {
    TempAllocator tempAlloc = nullptr;  // temporary space for results
    NameResolver resolver = nullptr;    // turns a name term into its value
};
TermHooks g_term;

// Does a term of `type` satisfy `mask`?  Code terms need the code bit.
bool typeMatches(TermType type, TypeMask mask) {
    if (type == TermType::Code) return (mask & 0x80) != 0;
    return (typeBit(type) & mask & 0x7F) != 0;
}

void checkLength(long length) {
    if (length < 0 || length > kMaxStringLength) raiseError(kErrTempSpace);
}

std::int8_t clampInt8(int v) {
    if (v > 127) return 127;
    if (v < -128) return -128;
    return static_cast<std::int8_t>(v);
}

}  // namespace

// --- type letters -------------------------------------------------------------------

const char* typeLetter(TermType type) {
    struct Row {
        TermType type;
        const char* letter;
    };
    static constexpr Row kLetters[] = {
        {TermType::Numeric, "N"}, {TermType::Symbol, "S"},    {TermType::Date, "D"},
        {TermType::Logical, "L"}, {TermType::Character, "C"}, {TermType::Memo, "M"},
        {TermType::Array, "A"},
    };
    for (const Row& row : kLetters)
        if (row.type == type) return row.letter;
    return nullptr;
}

// --- hooks -------------------------------------------------------------------------

void setTempAllocator(TempAllocator alloc) { g_term.tempAlloc = alloc; }

char* termTempAlloc(std::size_t n) {
    if (!g_term.tempAlloc) raiseError(kErrTempSpace);
    return g_term.tempAlloc(n);
}

void setNameResolver(NameResolver resolver) { g_term.resolver = resolver; }

// --- type check and accessors ----------------------------------------------------

Term& resolveTerm(Term& term, TypeMask mask) {
    if (term.type == TermType::Code) {
        if (mask & 0x80) return term;  // only a mask naming the code bit
        raiseError(kErrIncompatible);
    }
    if (typeMatches(term.type, mask & kAnyDataType)) return term;
    if (term.type == TermType::Symbol) {
        if (!g_term.resolver) raiseErrorText(term.name, kErrVarNotFound);
        g_term.resolver(term);
        if (typeMatches(term.type, mask)) return term;
    } else if (term.type == TermType::Array && (mask & typeBit(TermType::Array))) {
        return term;  // an array already resolved on an earlier check
    }
    raiseError(kErrIncompatible);
}

TermText termString(Term& term) {
    resolveTerm(term, TermType::Character);
    return TermText{term.length, term.chars};
}

const char* termCString(Term& term) {
    resolveTerm(term, TermType::Character);
    if (term.chars[term.length] == '\0') return term.chars;
    char* copy = termTempAlloc(static_cast<std::size_t>(term.length) + 1);
    std::memcpy(copy, term.chars, term.length);
    copy[term.length] = '\0';
    return copy;
}

double termNumber(Term& term) { return resolveTerm(term, TermType::Numeric).number; }
DayNumber termDate(Term& term) { return resolveTerm(term, TermType::Date).date; }
bool termLogicalResolved(Term& term) { return resolveTerm(term, TermType::Logical).logical != 0; }
const char* termSymbolName(Term& term) { return resolveTerm(term, TermType::Symbol).name; }

// --- constructors --------------------------------------------------------------------

void setEmpty(Term& t) {
    t = Term{};
    t.type = TermType::Empty;
}

void setMemo(Term& t) {
    t = Term{};
    t.type = TermType::Memo;
}

void setNumber(Term& t, double value) { setNumberExact(t, value, 10, 0); }

void setNumberExact(Term& t, double value, int width, int decimals) {
    t = Term{};
    t.type = TermType::Numeric;
    t.number = value;
    t.width = clampInt8(width);
    t.decimals = clampInt8(decimals);
}

void setDate(Term& t, DayNumber day) {
    t = Term{};
    t.type = TermType::Date;
    t.date = day;
}

char* setString(Term& t, int length) {
    checkLength(length);
    char* buffer = termTempAlloc(static_cast<std::size_t>(length) + 1);
    buffer[length] = '\0';
    setStringCounted(t, length, buffer);
    return buffer;
}

void setStringCopy(Term& t, int length, const char* chars) {
    char* buffer = setString(t, length);
    if (length > 0) std::memcpy(buffer, chars, static_cast<std::size_t>(length));
}

void setStringFromC(Term& t, const char* text) {
    std::size_t n = std::strlen(text);
    checkLength(static_cast<long>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n));
    setStringCopy(t, static_cast<int>(n), text);
}

void setStringRef(Term& t, const char* text) {
    std::size_t n = std::strlen(text);
    checkLength(static_cast<long>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n));
    setStringCounted(t, static_cast<int>(n), text);
}

void setStringCounted(Term& t, int length, const char* chars) {
    checkLength(length);
    t = Term{};
    t.type = TermType::Character;
    t.length = static_cast<std::uint16_t>(length);
    t.chars = chars;
}

void setSymbol(Term& t, const char* name, const char* alias) {
    t = Term{};
    t.type = TermType::Symbol;
    t.name = name;
    t.subCount = 0;
    t.alias = alias;
}

void setArray(Term& t, Term* elements, std::uint16_t count) {
    t = Term{};
    t.type = TermType::Array;
    t.count = count;
    t.elements = elements;
}

void setCode(Term& t, CodeStream* stream, std::uint16_t offset) {
    t = Term{};
    t.type = TermType::Code;
    t.offset = offset;
    t.stream = stream;
}

// --- number width rules ------------------------------------------------------------

void normaliseLargeWidth(Term& term) {
    double x = std::fabs(term.number);
    if (std::isnan(x)) return;
    if (x < 1e10) {
        term.width = clampInt8(10 + term.decimals);
        return;
    }
    double digits = std::isinf(x) ? 1e9 : std::floor(std::log10(x)) + 1;
    if (digits > 20) term.width = clampInt8(20 + term.decimals);
}

void applyDecimalsSetting(Term& term) {
    int wanted = settings().decimals;
    if (term.decimals < wanted) {
        term.width = clampInt8(term.width + (wanted - term.decimals));
        term.decimals = clampInt8(wanted);
    }
}

// --- dates -----------------------------------------------------------------------------

namespace {

constexpr long long dayNumberOf(long long year, long long month, long long day) {
    if (month < 3) {
        month += 12;
        year -= 1;
    }
    return day + ((month + 1) * 153) / 5 - year / 100 + year / 400 + (year * 1461) / 4 + 2;
}

// Day number of 1 March 0000 in the shifted calendar: the epoch of the
// inverse below (a year there runs from March to February).
constexpr long long kMarchEpoch = dayNumberOf(0, 3, 1);
static_assert(dayNumberOf(1, 1, 1) == 431);
static_assert(dayNumberOf(2000, 1, 1) == 730550);

}  // namespace

DayNumber dateFromYMD(int year, int month, int day) {
    if (year == 0 && month == 0 && day == 0) return kBlankDate;
    return static_cast<DayNumber>(dayNumberOf(year, month, day));
}

Ymd ymdFromDate(DayNumber number) {
    if (number == kBlankDate) return Ymd{0, 0, 0};
    // Days since 1 March 0000, split into 400-year eras of 146097 days.
    long long z = static_cast<long long>(number) - kMarchEpoch;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;                                       // 0..146096
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0..399
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // 0..365
    long long mp = (5 * doy + 2) / 153;                                     // 0 = March
    long long d = doy - (153 * mp + 2) / 5 + 1;
    long long m = mp < 10 ? mp + 3 : mp - 9;
    long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return Ymd{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// --- comparison ---------------------------------------------------------------------

namespace {

// std::frexp read off the bits for normal numbers (the same mantissa and
// exponent, exactly); zeros, subnormals, infinities and NaNs go to
// std::frexp itself.
double splitExponent(double x, int& exponent) {
    auto bits = std::bit_cast<std::uint64_t>(x);
    auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) return std::frexp(x, &exponent);
    exponent = biased - 1022;
    return std::bit_cast<double>((bits & ~(std::uint64_t{0x7FF} << 52)) |
                                 (std::uint64_t{1022} << 52));
}

}  // namespace

int compareNumbersByMantissa(double left, double right) {
    int le = 0, re = 0;
    double lm = splitExponent(left, le);
    double rm = splitExponent(right, re);
    if (le != re) return left < right ? RelLess : RelGreater;
    double d = lm - rm;
    if (std::fabs(d) < kMantissaTolerance) return RelEqual;
    return d <= 0 ? RelLess : RelGreater;
}

namespace {

int compareDates(DayNumber left, DayNumber right) {
    if (left == kBlankDate || right == kBlankDate)
        return (left == kBlankDate && right == kBlankDate) ? RelAll : RelNone;
    if (left < right) return RelLess;
    return left == right ? RelEqual : RelGreater;
}

}  // namespace

int compareCounted(const char* a, int aLength, const char* b, int bLength) {
    int n = aLength < bLength ? aLength : bLength;
    int c = n > 0 ? std::memcmp(a, b, static_cast<std::size_t>(n)) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    if (aLength == bLength) return 0;
    return aLength < bLength ? -1 : 1;
}

int compareTerms(Term& left, Term& right, bool exact) {
    switch (right.type) {
    case TermType::Numeric: return compareNumbers(left.number, right.number);
    case TermType::Date: return compareDates(left.date, right.date);
    case TermType::Character: {
        if (!exact && left.length > right.length) left.length = right.length;
        int c = compareCounted(left.chars, left.length, right.chars, right.length);
        return c < 0 ? RelLess : (c == 0 ? RelEqual : RelGreater);
    }
    default: raiseError(kErrComparison);
    }
}

int arraySearch(const Term* elements, std::uint16_t count, const Term& value) {
    switch (value.type) {
    case TermType::Numeric:
    case TermType::Date:
    case TermType::Character:
    case TermType::Logical: break;
    default: return 0;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const Term& element = elements[i];
        if (element.type != value.type) continue;
        if (value.type == TermType::Logical) {
            if ((element.logical != 0) == (value.logical != 0)) return i + 1;
            continue;
        }
        Term left = value;
        Term right = element;
        if (compareTerms(left, right, true) == RelEqual) return i + 1;
    }
    return 0;
}

// --- table fields -----------------------------------------------------------------------

namespace {

char fieldType(const FieldDescriptor& field) {
    char type = field.type;  // an opened table's descriptors are upper case already
    if (type >= 'A' && type <= 'Z') return type;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(type)));
}

// The number at the start of `text` (after white space), read by the
// numeric-literal scanner of the compiler (sign, digits with at most one
// point, an exponent only when digits follow it), so a field never reads as
// a hexadecimal number, an infinity or a NaN; 0 when no digits come first.
double scanDecimal(const char* text) {
    const char* p = text;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    NumericLiteral number;
    return scanNumericLiteral(p, kUpToNul, number) ? number.value : 0.0;
}

void readDateField(const char* bytes, const FieldDescriptor& field, Term& out) {
    char text[9];
    std::size_t n = field.length < 8 ? field.length : 8;
    std::memcpy(text, bytes, n);
    text[n] = '\0';
    int year = 0, month = 0, day = 0;
    if (std::sscanf(text, "%4d%2d%2d", &year, &month, &day) != 3) {
        setDate(out, kBlankDate);
        return;
    }
    setDate(out, dateFromYMD(year, month, day));
}

void requireType(const Term& term, TermType type) {
    if (term.type != type) raiseError(kErrIncompatible);
}

// Copies `text` into the field, cut to the field length, blank-filled.
// The common form of a numeric field -- blanks, an optional sign, at most
// 15 digits with an optional point, blanks -- read without strtod: the
// digits make an integer below 2^53 and the divisor an exact power of ten,
// so the one rounding of the division gives the double strtod gives.
// False for any other form (scanDecimal reads it).
bool plainDecimal(const char* p, std::size_t n, double& out) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    while (i < n && p[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool point = false;
    for (; i < n; ++i) {
        char c = p[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 15) return false;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            if (point) ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    while (i < n && p[i] == ' ') ++i;
    if (i != n) return false;
    if (digits == 0) {
        out = 0.0;  // blanks, a lone sign or point: no number, as scanDecimal reads it
        return true;
    }
    double v = static_cast<double>(mantissa) / kPowers[fraction];
    out = negative ? -v : v;
    return true;
}

void putText(std::uint8_t* bytes, const FieldDescriptor& field, const char* text, std::size_t n) {
    if (n > field.length) n = field.length;
    // memmove: the value may be this very field's bytes (REPLACE a WITH a).
    std::memmove(bytes, text, n);
    std::memset(bytes + n, ' ', field.length - n);
}

// "%*.*f" of (width, decimals, value) into text[0 .. size), as snprintf
// writes it, truncated to size - 1 bytes; the length.  std::to_chars with a
// precision gives the same correctly rounded digits as printf's %f without
// the cost of the printf machinery; values it cannot write here (infinities,
// NaNs, more digits than the buffer holds) go through snprintf.
std::size_t formatFixed(char* text, std::size_t size, double value, int width, int decimals) {
    char digits[320];
    if (std::isfinite(value) && width >= 0 && static_cast<std::size_t>(width) < size) {
        auto r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                               decimals);
        if (r.ec == std::errc()) {
            auto n = static_cast<std::size_t>(r.ptr - digits);
            std::size_t pad =
                n < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - n : 0;
            if (pad + n <= size - 1) {
                std::memset(text, ' ', pad);
                std::memcpy(text + pad, digits, n);
                return pad + n;
            }
        }
    }
    int n = std::snprintf(text, size, "%*.*f", width, decimals, value);
    std::size_t got = n < 0 ? 0 : static_cast<std::size_t>(n);
    return got > size - 1 ? size - 1 : got;
}

// "%04d%02d%02d" of a date; years 0 .. 9999 by hand, others through snprintf.
std::size_t formatYmd(char* text, std::size_t size, const Ymd& ymd) {
    if (ymd.year >= 0 && ymd.year <= 9999 && ymd.month >= 0 && ymd.month <= 99 && ymd.day >= 0 &&
        ymd.day <= 99 && size > 8) {
        const int pairs[4] = {ymd.year / 100, ymd.year % 100, ymd.month, ymd.day};
        std::size_t n = 0;
        for (int v : pairs) {
            text[n++] = static_cast<char>('0' + v / 10);
            text[n++] = static_cast<char>('0' + v % 10);
        }
        return n;
    }
    int n = std::snprintf(text, size, "%04d%02d%02d", ymd.year, ymd.month, ymd.day);
    std::size_t got = n < 0 ? 0 : static_cast<std::size_t>(n);
    return got > size - 1 ? size - 1 : got;
}

}  // namespace

void readField(const std::uint8_t* recordData, const FieldDescriptor& field, Term& out) {
    const char* bytes = reinterpret_cast<const char*>(recordData + field.offset);
    switch (fieldType(field)) {
    case 'C': setStringCounted(out, field.length, bytes); return;
    case 'D': readDateField(bytes, field, out); return;
    case 'L':
        setLogical(
            out, field.length > 0 && std::strchr("yYtT", bytes[0]) != nullptr && bytes[0] != '\0');
        return;
    case 'M': setMemo(out); return;
    case 'N': {
        double value;
        if (!plainDecimal(bytes, field.length, value)) {
            char text[256];
            std::memcpy(text, bytes, field.length);
            text[field.length] = '\0';
            value = scanDecimal(text);
        }
        setNumberExact(out, value, field.length, field.decimals);
        return;
    }
    default: raiseError(kErrFieldType);
    }
}

void writeField(std::uint8_t* recordData, const FieldDescriptor& field, Term& term) {
    std::uint8_t* bytes = recordData + field.offset;
    char text[320];
    switch (fieldType(field)) {
    case 'C':
        requireType(term, TermType::Character);
        putText(bytes, field, term.chars, term.length);
        return;
    case 'D': {
        requireType(term, TermType::Date);
        Ymd ymd = ymdFromDate(term.date);
        putText(bytes, field, text, formatYmd(text, sizeof text, ymd));
        return;
    }
    case 'L':
        requireType(term, TermType::Logical);
        if (field.length > 0) bytes[0] = term.logical ? 'T' : 'F';
        return;
    case 'M':
        if (term.type == TermType::Memo) raiseError(kErrFieldType);
        raiseError(kErrIncompatible);
    case 'N': {
        requireType(term, TermType::Numeric);
        putText(bytes, field, text,
                formatFixed(text, sizeof text, term.number, field.length, field.decimals));
        return;
    }
    default: raiseError(kErrFieldType);
    }
}

}  // namespace qb
