// builtins_number: the numeric functions -- ABS, EXP, INT, LOG, MAX, MIN,
// MOD, ROUND, SQRT, VAL -- and the two that turn numbers into text, STR and
// RADIX.
//
// Width and decimals: ABS, INT (decimals 0), MAX, MIN, MOD and ROUND keep
// their argument's; EXP keeps them and then applies SET DECIMALS; LOG and
// SQRT give SET DECIMALS + 10 and SET DECIMALS; VAL gives those of the
// literal it reads.  Faults inside EXP, MOD and ROUND are reported through
// the evaluator's floating-point checks (overflow 0x6020, domain 0x6039,
// invalid operation 0x601E, ...).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/settings.h"
#include "expr/builtins.h"
#include "expr/evaluator.h"
#include "expr/format.h"
#include "expr/term.h"

namespace qb {

namespace {

constexpr ErrorCode kErrTempSpace = 0x401D;
constexpr ErrorCode kErrLogDomain = 0x4045;
constexpr ErrorCode kErrSqrtDomain = 0x4046;
constexpr ErrorCode kErrOutOfRange = 0x4047;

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

// p = e^(d ln 10); the integer part of x p + 0.5, divided by p.
void fnRound(Term* a, int) {
    fpClear();
    double p = std::exp(a[1].number * std::log(10.0));
    fpCheckLibrary();
    double v = std::trunc(a[0].number * p + 0.5) / p;
    fpCheckArithmetic();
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

namespace {

// Reads the leading number of `text` like a numeric literal: blanks and
// tabs, an optional sign, digits with at most one ".", an optional exponent.
// Width counts the digits; decimals are the digits after the point less the
// exponent, any shortfall going into the width.  False when there are no
// digits.
bool scanNumber(const char* text, int length, double& value, int& width, int& decimals) {
    char buffer[128];
    int i = 0, n = 0;
    auto take = [&](char c) {
        if (n < static_cast<int>(sizeof buffer) - 1) buffer[n++] = c;
    };
    while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < length && (text[i] == '+' || text[i] == '-')) take(text[i++]);
    int digits = 0, fraction = 0;
    bool point = false;
    for (; i < length; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            take(c);
            ++digits;
            if (point) ++fraction;
        } else if (c == '.' && !point) {
            take(c);
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    int exponent = 0;
    if (i + 1 < length && (text[i] == 'E' || text[i] == 'e')) {
        int j = i + 1;
        bool minus = false;
        if (text[j] == '+' || text[j] == '-') minus = text[j++] == '-';
        if (j < length && text[j] >= '0' && text[j] <= '9') {
            take('e');
            if (minus) take('-');
            while (j < length && text[j] >= '0' && text[j] <= '9') {
                take(text[j]);
                if (exponent < 10000) exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            if (minus) exponent = -exponent;
        }
    }
    buffer[n] = '\0';
    value = std::strtod(buffer, nullptr);
    width = digits;
    decimals = fraction - exponent;
    if (decimals < 0) {
        width -= decimals;
        decimals = 0;
    }
    return true;
}

int clampWidth(int v) { return v > 127 ? 127 : v; }

}  // namespace

void fnVal(Term* a, int) {
    double value = 0;
    int width = 0, decimals = 0;
    if (!scanNumber(a[0].chars, a[0].length, value, width, decimals)) {
        setNumber(a[0], 0);
        return;
    }
    setNumberExact(a[0], value, clampWidth(width), clampWidth(decimals));
}

}  // namespace qb
