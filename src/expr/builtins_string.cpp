// builtins_string: the character functions -- ASC, AT, CHR, the IS...
// classifiers, LEFT, LEN, LOWER, LTRIM, REPLICATE, RIGHT, RTRIM, SPACE,
// SPAN, STUFF, SUBSTR, TRANSFORM, TRIM and UPPER.
//
// Invariants: LEFT, RIGHT, SUBSTR, LTRIM, RTRIM and TRIM reference their
// argument's characters (new start and length, no copy); every other string
// result is built in TempSpace through setString, which refuses lengths
// above 32767 and below 0 with 0x401D.  Classification is plain ASCII.
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/text.h"
#include "expr/builtins.h"
#include "expr/format.h"
#include "expr/term.h"

namespace qb {

namespace {

bool asciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool asciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool asciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The argument's characters referenced from `first` for `count` bytes.
void substring(Term& t, int first, int count) { setStringCounted(t, count, t.chars + first); }

// 1-based position of `needle` in `hay`, 0 when absent; an empty needle is
// found just after the end.
int findText(const char* hay, int hayLength, const char* needle, int needleLength) {
    // Handled before the loop, which reads needle[0].
    if (needleLength == 0) return hayLength + 1;
    // A needle longer than the haystack fails this test at once, so the result is 0. For "cd" in
    // "abcd" the match comes at i = 2 and the result is 3.
    for (int i = 0; i + needleLength <= hayLength; ++i) {
        if (hay[i] == needle[0] && std::memcmp(hay + i, needle, needleLength) == 0) return i + 1;
    }
    return 0;
}

template <bool (*Class)(unsigned char)>
void classify(Term* a) {
    // Only the first character decides, and an empty string is false.
    bool yes = a[0].length && Class(static_cast<unsigned char>(a[0].chars[0]));
    setLogical(a[0], yes);
}
bool asciiAlpha(unsigned char c) { return asciiUpper(c) || asciiLower(c); }

// From picks the letters to change and Shift is added to them; all other bytes are copied as they
// are. The source pointer and length are taken before setString, because a[0] is both argument and
// result.
template <bool (*From)(unsigned char), int Shift>
void changeCase(Term* a) {
    int n = a[0].length;
    const char* src = a[0].chars;
    char* out = setString(a[0], n);
    for (int i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(src[i]);
        out[i] = static_cast<char>(From(c) ? c + Shift : c);
    }
}

}  // namespace

// --- bodies --------------------------------------------------------------------

void fnAsc(Term* a, int) {
    // The byte is read as signed, so codes above 127 come out negative: byte 200 gives -56. An
    // empty string gives 0.
    int code = a[0].length ? static_cast<signed char>(a[0].chars[0]) : 0;
    setNumber(a[0], code);
}

void fnAt(Term* a, int) {
    if (a[1].type == TermType::Array) {
        setNumber(a[0], arraySearch(a[1].elements, a[1].count, a[0]));
        return;
    }
    // Only the text search needs a character needle; the array search above takes a[0] whatever
    // its type.
    if (a[0].type != TermType::Character) raiseError(kErrIncompatible);
    setNumber(a[0], findText(a[1].chars, a[1].length, a[0].chars, a[0].length));
}

void fnChr(Term* a, int) {
    // Only the low eight bits survive: 321 gives 65, "A", and -56 gives byte 200, which undoes the
    // negative codes of ASC.
    char c = static_cast<char>(static_cast<unsigned char>(truncToInt(a[0].number)));
    setStringCopy(a[0], 1, &c);
}

void fnIsalpha(Term* a, int) { classify<asciiAlpha>(a); }
void fnIsdigit(Term* a, int) { classify<asciiDigit>(a); }
void fnIslower(Term* a, int) { classify<asciiLower>(a); }
void fnIsupper(Term* a, int) { classify<asciiUpper>(a); }

void fnLeft(Term* a, int) {
    int n = truncToInt(a[1].number);
    if (n < 1) n = 0;
    if (n > a[0].length) n = a[0].length;
    substring(a[0], 0, n);
}

void fnRight(Term* a, int) {
    int n = truncToInt(a[1].number);
    if (n < 1) n = 0;
    if (n > a[0].length) n = a[0].length;
    // With "abcdef" and 2 the start is 6 - 2 = 4, giving "ef". The clamps above keep the start
    // from going negative.
    substring(a[0], a[0].length - n, n);
}

void fnLen(Term* a, int) {
    int n = a[0].type == TermType::Array ? a[0].count : a[0].length;
    setNumber(a[0], n);
}

void fnLower(Term* a, int) { changeCase<asciiUpper, 'a' - 'A'>(a); }
void fnUpper(Term* a, int) { changeCase<asciiLower, 'A' - 'a'>(a); }

void fnLtrim(Term* a, int) {
    int i = 0;
    while (i < a[0].length && isBlank(a[0].chars[i])) ++i;
    // For an all-blank string i equals the length, leaving an empty string.
    substring(a[0], i, a[0].length - i);
}

void fnRtrim(Term* a, int) {
    int n = a[0].length;
    while (n > 0 && isBlank(a[0].chars[n - 1])) --n;
    substring(a[0], 0, n);
}

void fnReplicate(Term* a, int) {
    long long count = truncToInt(a[1].number);
    // The product is formed in 64 bits, since 100000 copies of 30000 characters would overflow an
    // int. It must be checked before the narrowing cast below.
    long long total = count * a[0].length;
    if (total < 0 || total > kMaxStringLength) raiseError(kErrTempSpace);
    int n = a[0].length;
    const char* src = a[0].chars;
    char* out = setString(a[0], static_cast<int>(total));
    // The n > 0 test ends the loop at once for an empty source, whose total is 0 however large the
    // count.
    for (long long i = 0; i < count && n > 0; ++i) std::memcpy(out + i * n, src, n);
}

void fnSpace(Term* a, int) {
    int n = truncToInt(a[0].number);
    char* out = setString(a[0], n);  // 0x401D when negative or too long
    std::memset(out, ' ', n);
}

void fnSpan(Term* a, int) {
    // Counts the leading characters of a[0] that occur anywhere in a[1]: "112a" with "123" gives
    // 3.
    int n = 0;
    while (n < a[0].length && std::memchr(a[1].chars, a[0].chars[n], a[1].length)) ++n;
    setNumber(a[0], n);
}

void fnStuff(Term* a, int) {
    const int length = a[0].length;
    // Widened before the subtraction so that the smallest int cannot overflow.
    long long i = static_cast<long long>(truncToInt(a[1].number)) - 1;
    if (i < 0) i = 0;
    if (i > length) i = length;
    long long c = truncToInt(a[2].number);
    if (c < 0) c = 0;
    // Limits the deletion to what follows i, so the tail copied last never has a negative length.
    if (c > length - i) c = length - i;
    const char* src = a[0].chars;
    const Term& r = a[3];
    // For "abcdef", 2, 3, "XY": i = 1, c = 3 and total = 6 - 3 + 2 = 5, giving "aXYef".
    long long total = length - c + r.length;
    if (total > kMaxStringLength) raiseError(kErrTempSpace);
    char* out = setString(a[0], static_cast<int>(total));
    std::memcpy(out, src, i);
    std::memcpy(out + i, r.chars, r.length);
    std::memcpy(out + i + r.length, src + i + c, length - i - c);
}

void fnSubstr(Term* a, int argc) {
    const int length = a[0].length;
    long long i = static_cast<long long>(truncToInt(a[1].number)) - 1;
    if (i > length) i = length;
    // A start below 1 is an error here, whereas STUFF moves it to the first character. A start
    // past the end was clamped above and gives an empty string.
    if (i < 0) raiseError(kErrOutOfRange);
    int n = length - static_cast<int>(i);
    if (argc > 2) {
        int count = truncToInt(a[2].number);
        if (count < 0) count = 0;
        // The count can only shorten the rest of the string: "abcdef", 3, 2 has n = 4, then 2,
        // giving "cd".
        if (count < n) n = count;
    }
    substring(a[0], static_cast<int>(i), n);
}

void fnTransform(Term* a, int) {
    const char* picture = termCString(a[1]);
    char* text = pictureFormat(a[0], picture);
    // a[0] is overwritten only after pictureFormat has read the value from it.
    setStringCounted(a[0], static_cast<int>(std::strlen(text)), text);
}

}  // namespace qb
