// builtins_number: the numeric functions -- ABS, EXP, INT, LOG, MAX, MIN,
// MOD, ROUND, SQRT, VAL -- and the two that turn numbers into text, STR and
// RADIX.
//
// Width and decimals: ABS, INT (decimals 0), MAX, MIN, MOD and ROUND keep
// their argument's; EXP keeps them and then applies SET DECIMALS; LOG and
// SQRT give SET DECIMALS + 10 and SET DECIMALS; VAL reads its text as the
// compiler reads a numeric literal and gives that literal's.  Faults inside
// EXP, MOD and ROUND are reported through the evaluator's floating-point
// checks (overflow 0x6020, domain 0x6039, invalid operation 0x601E, ...).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/text.h"
#include "expr/builtins.h"
#include "expr/compiler.h"
#include "expr/evaluator.h"
#include "expr/format.h"
#include "expr/term.h"

namespace qb {

namespace {

// Keeps the term's width and decimals, replaces its value.  A negative zero
// becomes 0, so that it never shows as "-0".
void setValueKeepingShape(Term& t, double value) { t.number = value + 0.0; }

void setWithDecimalsWidth(Term& t, double value) {
    int decimals = settings().decimals;
    setNumberExact(t, value, decimals + 10, decimals);
}

}  // namespace

// --- bodies --------------------------------------------------------------------

void fnAbs(Term* a, int) { setValueKeepingShape(a[0], std::fabs(a[0].number)); }

void fnInt(Term* a, int) {
    setValueKeepingShape(a[0], std::trunc(a[0].number));
    a[0].decimals = 0;
}

void fnExp(Term* a, int) {
    fpClear();
    double v = std::exp(a[0].number);
    fpCheckLibrary();
    setValueKeepingShape(a[0], v);
    applyDecimalsSetting(a[0]);
}

void fnLog(Term* a, int) {
    if (a[0].number <= 0) raiseError(kErrLogDomain);
    setWithDecimalsWidth(a[0], std::log(a[0].number));
}

void fnSqrt(Term* a, int) {
    if (a[0].number < 0) raiseError(kErrSqrtDomain);
    setWithDecimalsWidth(a[0], std::sqrt(a[0].number));
}

void fnMax(Term* a, int) {
    if (a[1].number > a[0].number) a[0] = a[1];
}

void fnMin(Term* a, int) {
    if (a[1].number < a[0].number) a[0] = a[1];
}

void fnMod(Term* a, int) {
    fpClear();
    double v = std::fmod(a[0].number, a[1].number);
    fpCheckLibrary();
    setValueKeepingShape(a[0], v);
}

namespace {

// From 2^52 up every double is a whole number.
constexpr double kWholeFrom = 4503599627370496.0;

// y rounded to a whole number, halves toward positive infinity.  The
// fraction y - floor(y) is exact, so no sum with 0.5 carries a value just
// below a half up to the next number.
double roundHalfUp(double y) {
    if (std::fabs(y) >= kWholeFrom) return y;
    double whole = std::floor(y);
    return y - whole >= 0.5 ? whole + 1 : whole;
}

// x rounded at 10^-places (negative: to tens, hundreds, ...), halves toward
// positive infinity: the floor of x 10^places + 0.5, with an exact power of
// ten (multiplied for places >= 0, divided by for places < 0) and without
// the sum that could carry a value just below a half up.
double roundAt(double x, int places) {
    if (places > 300) return x;
    if (places < -308) return 0;
    double p = std::pow(10.0, std::abs(places));
    if (places < 0) return roundHalfUp(x / p) * p + 0.0;
    if (std::fabs(x) >= kWholeFrom / p) return x;  // no digit left at that place
    return roundHalfUp(x * p) / p + 0.0;
}

}  // namespace

// ROUND(x, d): x rounded to d decimals, halves toward positive infinity:
// ROUND(2.5, 0) = 3, ROUND(-2.5, 0) = -2, ROUND(-2.6, 0) = -3,
// ROUND(50, -2) = 100.  A d that is not a whole number scales by pow(10, d)
// and takes the floor of x 10^d + 0.5.
void fnRound(Term* a, int) {
    double x = a[0].number;
    double d = a[1].number;
    double v;
    if (!std::isfinite(x)) {
        v = x;
    } else if (d == std::trunc(d)) {
        // Beyond +-400 places every double is whole at that place, or 0.
        v = d > 400 ? x : d < -400 ? 0 : roundAt(x, static_cast<int>(d));
    } else {
        fpClear();
        double p = std::pow(10.0, d);
        fpCheckLibrary();
        v = std::floor(x * p + 0.5) / p;
        fpCheckArithmetic();
    }
    setValueKeepingShape(a[0], v);
}

// STR(n [, width [, decimals]]): the display text, width 10 and 0 decimals
// by default (SET FIXED applies through displayText).
void fnStr(Term* a, int argc) {
    int width = argc > 1 ? truncToInt(a[1].number) : 10;
    int decimals = argc > 2 ? truncToInt(a[2].number) : 0;
    CountedText text = displayText(a[0], width, decimals);
    setStringCopy(a[0], text.length, text.chars);
}

namespace {

// The digits of `value` in `base` (2..31), lower-case letters above 9.
// Base 10 writes a sign for negatives; other bases write the 16-bit pattern.
int radixDigits(int value, int base, char* out) {
    char reversed[24];
    int n = 0;
    bool negative = base == 10 && value < 0;
    unsigned u = negative ? static_cast<unsigned>(-value) : static_cast<std::uint16_t>(value);
    do {
        unsigned digit = u % base;
        reversed[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        u /= base;
    } while (u);
    int length = 0;
    if (negative) out[length++] = '-';
    while (n) out[length++] = reversed[--n];
    return length;
}

}  // namespace

// RADIX(n [, base [, width]]): n as a signed 16-bit integer in `base`
// (default 16), right-justified in `width` characters (default 10).  Digits
// that need more room widen the result; a negative width left-justifies, as
// "%*s" does.
void fnRadix(Term* a, int argc) {
    int base = argc > 1 ? truncToInt(a[1].number) : 16;
    if (base < 2 || base > 31) raiseError(kErrOutOfRange);
    long long width = argc > 2 ? truncToInt(a[2].number) : 10;
    double whole = std::isfinite(a[0].number) ? std::fmod(std::trunc(a[0].number), 65536.0) : 0;
    auto value = static_cast<std::int16_t>(static_cast<long>(whole) & 0xFFFF);
    char digits[24];
    int n = radixDigits(value, base, digits);
    bool left = width < 0;
    long long field = left ? -width : width;
    if (field < n) field = n;
    if (field > kMaxStringLength) raiseError(kErrTempSpace);
    char* out = setString(a[0], static_cast<int>(field));
    std::memset(out, ' ', field);
    std::memcpy(left ? out : out + field - n, digits, n);
}

// --- VAL --------------------------------------------------------------------------

// The leading number of the text, read as the compiler reads a numeric
// literal; 0 when the text does not start with one.
void fnVal(Term* a, int) {
    NumericLiteral number;
    if (!scanNumericLiteral(a[0].chars, static_cast<std::size_t>(a[0].length), number)) {
        setNumber(a[0], 0);
        return;
    }
    setNumberExact(a[0], number.value, number.width, number.decimals);
}

}  // namespace qb
