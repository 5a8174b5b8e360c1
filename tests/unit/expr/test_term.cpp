// Tests of the Term: day numbers, comparison, type checks, width rules,
// array search and the field conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "expr/term.h"
#include "unit/support.h"

using namespace qb;
using qb::test::catchRaised;

namespace {

using test::logical;
using test::num;
using test::str;
using test::testTemp;

// Terms are built with small helpers, passed through the comparison, resolving, width and field
// functions, and checked by value, type or raised error code. These functions depend on
// process-wide state: the settings, the temporary allocator and the name resolver. SetUp puts all
// three into a known state before each test, so a test may change them without affecting the next.
// Field tests work on plain byte records and descriptors, and compare the outcome with literal
// texts or with what strtod and snprintf make of the same input.
class TermTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        // Installed anew for every test because StringConstructors ends with the allocator set to
        // null.
        setTempAllocator(testTemp);
        setNameResolver(nullptr);
    }
    void TearDown() override { setNameResolver(nullptr); }
};

// Day number 0 gives the blank date, so the same helper serves blank and real dates.
Term date(DayNumber d) {
    Term t{};
    setDate(t, d);
    return t;
}

// --- day numbers -------------------------------------------------------------

TEST_F(TermTest, DayNumbersOfKnownDates) {
    // Each row is checked in both directions. Day 1 of year 1 is 431, not 1, and 0 is kept for the
    // blank date, whose parts are all zero. The rows for 1970 and 2000 differ by 10957 days: 30
    // years of 365 days plus 7 leap days.
    struct Case {
        int y, m, d;
        DayNumber n;
    } cases[] = {
        {1, 1, 1, 431},        {2000, 1, 1, 730550}, {0, 0, 0, 0},  // the blank date
        {1988, 6, 15, 726333}, {1970, 1, 1, 719593},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dateFromYMD(c.y, c.m, c.d), c.n) << c.y << "-" << c.m << "-" << c.d;
        Ymd back = ymdFromDate(c.n);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
    }
}

TEST_F(TermTest, LeapYearRulesAndOutOfRangeParts) {
    EXPECT_EQ(dateFromYMD(1900, 3, 1), dateFromYMD(1900, 2, 28) + 1);  // 1900 not leap
    EXPECT_EQ(dateFromYMD(2000, 3, 1), dateFromYMD(2000, 2, 29) + 1);  // 2000 leap
    Ymd leap = ymdFromDate(dateFromYMD(2000, 2, 28) + 1);
    EXPECT_EQ(leap.month, 2);
    EXPECT_EQ(leap.day, 29);
    // Unchecked parts simply land on another day.
    EXPECT_EQ(dateFromYMD(2000, 13, 1), dateFromYMD(2001, 1, 1));
    // There is no range check on the parts: day 32 of January counts on into February, just as
    // month 13 counts on into the next year.
    EXPECT_EQ(dateFromYMD(2000, 1, 32), dateFromYMD(2000, 2, 1));
}

TEST_F(TermTest, InverseAgreesWithFormulaOverYearsOneTo9999) {
    DayNumber first = dateFromYMD(1, 1, 1), last = dateFromYMD(9999, 12, 31);
    // A step of 7 keeps the run short, at about 520,000 dates, yet still visits every month at
    // least four times. The assertions are fatal, so the first wrong day ends the test instead of
    // flooding the output.
    for (DayNumber n = first; n <= last; n += 7) {
        Ymd d = ymdFromDate(n);
        ASSERT_EQ(dateFromYMD(d.year, d.month, d.day), n) << n;
        ASSERT_GE(d.month, 1);
        ASSERT_LE(d.month, 12);
        ASSERT_GE(d.day, 1);
        ASSERT_LE(d.day, 31);
    }
}

// --- comparison ----------------------------------------------------------------

TEST_F(TermTest, NumbersCompareByMantissaAndExponent) {
    // Numbers with equal exponents are compared by mantissa. 3.0 and 2.0 are 0.75 and 0.5 with
    // exponent 2, so the difference of 0.25 decides. For 0.1 + 0.2 against 0.3 the mantissas agree
    // to within the tolerance and the result is RelEqual.
    struct Case {
        double l, r;
        int rel;
    } cases[] = {
        {0.1 + 0.2, 0.3, RelEqual},
        {1.0, 1.00000000000001, RelEqual},  // mantissas differ by 5e-15
        {1.0, 1.0000000000001, RelLess},    // mantissas differ by 5e-14: above tolerance
        {1.0, 1.000000000001, RelLess},
        {1.000000000001, 1.0, RelGreater},
        {-2.0, 3.0, RelLess},    // exponents differ
        {3.0, 2.0, RelGreater},  // same exponent
        {0.0, -0.0, RelEqual},
        {0.0, 1e-300, RelLess},
        {-1.0, -1.0000001, RelGreater},
    };
    for (const auto& c : cases) {
        Term l = num(c.l), r = num(c.r);
        EXPECT_EQ(compareTerms(l, r, false), c.rel) << c.l << " vs " << c.r;
    }
}

// The comparison splits numbers into mantissa and exponent without calling
// frexp for normal values; it must relate every pair as the frexp form does,
// zeros, subnormals, infinities and NaNs included.
TEST_F(TermTest, NumberComparisonMatchesTheFrexpForm) {
    auto reference = [](double left, double right) {
        int le = 0, re = 0;
        double lm = std::frexp(left, &le);
        double rm = std::frexp(right, &re);
        // The tolerance applies only when the exponents match. 0.9999999999999999 has exponent 0
        // and 1.0 has exponent 1, so the pair gives RelLess although the values are nearly the
        // same.
        if (le != re) return left < right ? RelLess : RelGreater;
        double d = lm - rm;
        if (std::fabs(d) < kMantissaTolerance) return RelEqual;
        // A NaN on either side ends in RelGreater, since every test against it is false, here and
        // in the exponent branch. Infinity against itself also ends here, because inf - inf is
        // NaN.
        return d <= 0 ? RelLess : RelGreater;
    };
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  0.1 + 0.2,
                                  0.3,
                                  42.0,
                                  1e-300,
                                  -1e-300,
                                  5e-324,
                                  -5e-324,
                                  2.2250738585072014e-308,
                                  2.2250738585072009e-308,
                                  1.7976931348623157e308,
                                  -1.7976931348623157e308,
                                  HUGE_VAL,
                                  -HUGE_VAL,
                                  std::nan(""),
                                  1.00000000000001,
                                  0.9999999999999999,
                                  123456789.12,
                                  -98765.4321,
                                  1024.0,
                                  1023.9999999999999};
    // Every value meets every value in both orders and also itself, which makes 625 pairs. This
    // matters because the relation is not symmetric for NaN: it gives RelGreater both ways round.
    for (double l : values) {
        for (double r : values) {
            Term a = num(l), b = num(r);
            EXPECT_EQ(compareTerms(a, b, false), reference(l, r)) << l << " vs " << r;
        }
    }
}

TEST_F(TermTest, BlankDatesRelateToEverythingOrNothing) {
    DayNumber d = dateFromYMD(1988, 6, 15);
    // Two blank dates give RelAll, and a blank date against a real one gives RelNone in either
    // order. Day number 0 is therefore not treated as a very early day that is less than d.
    struct Case {
        DayNumber l, r;
        int rel;
    } cases[] = {
        {0, 0, RelAll},   {0, d, RelNone},     {d, 0, RelNone},
        {d, d, RelEqual}, {d, d + 1, RelLess}, {d + 1, d, RelGreater},
    };
    for (const auto& c : cases) {
        Term l = date(c.l), r = date(c.r);
        EXPECT_EQ(compareTerms(l, r, false), c.rel) << c.l << " vs " << c.r;
    }
}

TEST_F(TermTest, StringsFollowTheExactRule) {
    // Without exact, only a left string longer than the right one is cut. "ABC" against "" is cut
    // to nothing and is equal, while "" against "ABC" has nothing to cut and is less. The same
    // reason makes "AB" less than "AB " under both settings.
    struct Case {
        const char* l;
        const char* r;
        bool exact;
        int rel;
    } cases[] = {
        {"ABCD", "AB", false, RelEqual},  // left cut to the right's length
        {"ABCD", "AB", true, RelGreater}, {"AB", "ABCD", false, RelLess},
        {"", "ABC", false, RelLess},      {"ABC", "", false, RelEqual},
        {"ABC", "", true, RelGreater},    {"AB", "AB ", false, RelLess},
        {"AB", "AB ", true, RelLess},     {"abc", "abd", true, RelLess},
        {"\xE9", "z", true, RelGreater},  // bytes compare unsigned
        {"same", "same", true, RelEqual},
    };
    for (const auto& c : cases) {
        Term l = str(c.l), r = str(c.r);
        EXPECT_EQ(compareTerms(l, r, c.exact), c.rel)
            << "'" << c.l << "' vs '" << c.r << "' exact " << c.exact;
    }
    // The terms are built again here because the loop's own are gone. A caller that needs the full
    // left string after a comparison without exact has to keep a copy of the term, since its
    // length is now 2.
    Term l = str("ABCD"), r = str("AB");
    compareTerms(l, r, false);
    EXPECT_EQ(l.length, 2);  // the cut is made in the left term itself
}

TEST_F(TermTest, CompareCountedIgnoresExactTruncation) {
    EXPECT_EQ(compareCounted("ABCD", 4, "AB", 2), 1);
    EXPECT_EQ(compareCounted("AB", 2, "ABCD", 4), -1);
    EXPECT_EQ(compareCounted("AB", 2, "AB", 2), 0);
    EXPECT_EQ(compareCounted("", 0, "", 0), 0);
    // The first differing byte decides before the length does: "B" is above "AZ" although it is
    // shorter. Length counts only when one string is a prefix of the other, as in the first two
    // checks.
    EXPECT_EQ(compareCounted("B", 1, "AZ", 2), 1);
}

TEST_F(TermTest, ComparingOtherTypesRaises) {
    // Both sides have the same type, so the error comes from the type itself and not from a
    // mismatch.
    Term a = logical(true), b = logical(true);
    EXPECT_EQ(catchRaised([&] { compareTerms(a, b, true); }).code, 0x4003);
    Term m{}, n{};
    setMemo(m);
    setMemo(n);
    EXPECT_EQ(catchRaised([&] { compareTerms(m, n, true); }).code, 0x4003);
}

// --- type checks and accessors -------------------------------------------------

void resolveAsFortyTwo(Term& t) {
    // The term is overwritten by its value: X becomes the number 42 and every other name becomes a
    // string. The string case lets a test ask for a number and get the wrong type after a
    // successful resolution.
    if (std::strcmp(t.name, "X") == 0) setNumber(t, 42);
    else setStringRef(t, "text");
}

TEST_F(TermTest, ResolveTermChecksAndResolvesSymbols) {
    setNameResolver(resolveAsFortyTwo);
    Term x{};
    setSymbol(x, "X");
    // The copy is taken before termNumber runs, because resolving replaces the symbol in x and its
    // name could not be checked afterwards.
    Term kept = x;
    EXPECT_EQ(&resolveTerm(kept, TermType::Symbol | TermType::Numeric), &kept);
    EXPECT_EQ(kept.type, TermType::Symbol);  // a mask naming Symbol keeps it
    EXPECT_EQ(termNumber(x), 42);            // resolved in place
    EXPECT_EQ(x.type, TermType::Numeric);

    Term y{};
    setSymbol(y, "Y");
    EXPECT_EQ(catchRaised([&] { termNumber(y); }).code, 0x4002);  // resolves to a string
    Term n = num(1);
    // A number is not converted to a date on request; the accessor raises the same code as for a
    // symbol that resolves to the wrong type.
    EXPECT_EQ(catchRaised([&] { termDate(n); }).code, 0x4002);
    EXPECT_EQ(std::string(termSymbolName(kept)), "X");
}

TEST_F(TermTest, ResolveTermWithoutResolverOrWithCodeTerm) {
    Term x{};
    setSymbol(x, "NOBODY");
    // With no resolver installed the symbol cannot get a value. The error has its own code,
    // 0x4001, and carries the name as its text.
    auto caught = catchRaised([&] { termNumber(x); });
    EXPECT_EQ(caught.code, 0x4001);
    EXPECT_EQ(caught.text, "NOBODY");
    // A code term shares the Character bit in its code but is never a string.
    Term code{};
    setCode(code, nullptr, 0);
    EXPECT_EQ(catchRaised([&] { termString(code); }).code, 0x4002);
    // The same code term that termString refuses passes under this mask, so the refusal above
    // depends on the mask and not on the term alone.
    EXPECT_NO_THROW(resolveTerm(code, 0x90));
}

TEST_F(TermTest, CStringInPlaceOrCopied) {
    Term literal = str("abc");
    EXPECT_EQ(termCString(literal), literal.chars);
    const char record[] = "abcdef";
    Term field{};
    // The term covers "abc" inside a longer text, and the byte after it is 'd', not a terminator.
    // A C string therefore needs a copy, while the literal above already ends in a null byte and
    // is returned as it is.
    setStringCounted(field, 3, record);
    const char* c = termCString(field);
    EXPECT_NE(c, record);
    EXPECT_STREQ(c, "abc");
}

TEST_F(TermTest, StringConstructors) {
    Term t{};
    char* buffer = setString(t, 3);
    // The buffer holds one byte more than the length asked for, and the terminator is already in
    // place. Filling exactly three bytes therefore leaves a valid C string.
    EXPECT_EQ(buffer[3], '\0');
    std::memcpy(buffer, "xyz", 3);
    EXPECT_EQ(std::string(t.chars, t.length), "xyz");
    setStringCopy(t, 2, "hello");
    EXPECT_STREQ(t.chars, "he");
    // A negative length and a missing allocator raise the same code, 0x401D, so the code alone
    // does not tell the two apart.
    EXPECT_EQ(catchRaised([&] { setString(t, -1); }).code, 0x401D);
    setTempAllocator(nullptr);
    EXPECT_EQ(catchRaised([&] { setStringFromC(t, "x"); }).code, 0x401D);
}

// --- width rules ---------------------------------------------------------------

TEST_F(TermTest, StoredWidthNormalisation) {
    // Small values get width 10 plus their decimals: 12 goes from 2 to 10, and 3.25 with two
    // decimals goes from 4 to 12. The 12-digit value keeps whatever width it came with, even 3,
    // which is too narrow for its digits. Decimals are left alone in every row.
    struct Case {
        double v;
        int width, decimals, expected;
    } cases[] = {
        {12, 2, 0, 10},
        {3.25, 4, 2, 12},
        {-9999999999.0, 10, 0, 10},
        {123456789012.0, 12, 0, 12},  // 12 digits: left as it was
        {123456789012.0, 3, 0, 3},
        {1e25, 26, 1, 21},  // 26 digits: 20 + decimals
    };
    for (const auto& c : cases) {
        Term t = num(c.v, c.width, c.decimals);
        normaliseStoredWidth(t);
        EXPECT_EQ(t.width, c.expected) << c.v;
        EXPECT_EQ(t.decimals, c.decimals);
    }
}

TEST_F(TermTest, DecimalsSettingOnlyRaises) {
    settings().decimals = 2;
    // Going from 0 to 2 decimals widens the term by the same two places, from 3 to 5. The second
    // term already has 4 decimals, more than the setting, so neither of its numbers changes.
    Term t = num(2.5, 3, 0);
    applyDecimalsSetting(t);
    EXPECT_EQ(t.width, 5);
    EXPECT_EQ(t.decimals, 2);
    Term u = num(2.5, 8, 4);
    applyDecimalsSetting(u);
    EXPECT_EQ(u.width, 8);
    EXPECT_EQ(u.decimals, 4);
}

// --- array search ----------------------------------------------------------------

TEST_F(TermTest, ArraySearchByValue) {
    // The number 5 occurs twice, directly at elements[2] and inside the nested array at
    // elements[4]. The search must report the direct one.
    Term nested[1] = {num(5)};
    Term elements[7];
    elements[0] = logical(false);
    elements[1] = str("AB");
    elements[2] = num(5);
    elements[3] = date(0);
    setArray(elements[4], nested, 1);
    elements[5] = str("ABC");
    elements[6] = logical(true);
    // Results count from 1, so elements[2] is reported as 3, and 0 means not found. The search for
    // true passes elements of every other type, the nested array included, and reaches the last
    // one without an error. Logicals can be found here although compareTerms raises on them.
    struct Case {
        Term value;
        int index;
    } cases[] = {
        {num(5), 3},    {num(0.1 + 0.2), 0}, {str("ABC"), 6},  // compared exactly: "AB" is no match
        {str("AB"), 2}, {logical(true), 7},  {logical(false), 1},
        {date(0), 0},  // a blank date is never found
    };
    for (const auto& c : cases) EXPECT_EQ(arraySearch(elements, 7, c.value), c.index);
}

// --- field conversions -------------------------------------------------------------

FieldDescriptor field(char type, std::uint16_t offset, std::uint8_t length,
                      std::uint8_t decimals = 0) {
    // Members not set below stay zero. The name is the same for all fields, so tests tell them
    // apart by type and offset only.
    FieldDescriptor f{};
    std::strcpy(f.name, "F");
    f.type = type;
    f.offset = offset;
    f.length = length;
    f.decimals = decimals;
    return f;
}

TEST_F(TermTest, ReadFieldConversions) {
    // The record holds a date at 0, eight blanks at 8, "ABC  " at 16, 'y' at 21, " 3.14" at 22 and
    // "  12abc" at 27. The offsets in the reads below depend on this layout, so a change to the
    // text moves them all.
    const char record[] = "19880615        ABC  y 3.14  12abc";
    const auto* data = reinterpret_cast<const std::uint8_t*>(record);
    Term t{};
    readField(data, field('D', 0, 8), t);
    EXPECT_EQ(t.type, TermType::Date);
    EXPECT_EQ(t.date, dateFromYMD(1988, 6, 15));
    readField(data, field('d', 8, 8), t);  // lower case, eight blanks
    EXPECT_EQ(t.date, kBlankDate);
    readField(data, field('C', 16, 5), t);
    // The term points into the record, so its text is usable only as long as the record exists and
    // is not overwritten.
    EXPECT_EQ(t.chars, record + 16);  // referenced, not copied
    EXPECT_EQ(t.length, 5);
    readField(data, field('L', 21, 1), t);
    EXPECT_EQ(t.logical, 1);
    readField(data, field('L', 16, 1), t);  // 'A'
    EXPECT_EQ(t.logical, 0);
    readField(data, field('N', 22, 5, 2), t);
    EXPECT_DOUBLE_EQ(t.number, 3.14);
    EXPECT_EQ(t.width, 5);
    EXPECT_EQ(t.decimals, 2);
    readField(data, field('N', 27, 7), t);  // stops at the first letter
    EXPECT_DOUBLE_EQ(t.number, 12);
    readField(data, field('N', 8, 8), t);  // all blanks
    EXPECT_EQ(t.number, 0);
    readField(data, field('M', 0, 10), t);
    EXPECT_EQ(t.type, TermType::Memo);
    EXPECT_EQ(catchRaised([&] { readField(data, field('X', 0, 1), t); }).code, 0x4017);
}

// The numeric field read takes a short path for plain decimal texts; every
// value must be the double strtod gives for the same text.
TEST_F(TermTest, NumericFieldsReadAsStrtodReadsThem) {
    // The fixed seed repeats the same texts on every run of a build, so a failure can be
    // reproduced. The unsigned arithmetic wraps at 32 bits, which is well defined.
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    char record[40];
    for (int i = 0; i < 200000; ++i) {
        int width = 1 + static_cast<int>(next() % 19);
        int decimals = static_cast<int>(next() % 10);
        // Decimals that would fill the whole width are dropped, so width 4 with 7 decimals becomes
        // a whole number.
        if (decimals >= width) decimals = 0;
        double v =
            static_cast<double>(static_cast<std::int64_t>(next() % 2000000001u) - 1000000000) /
            static_cast<double>(1 + next() % 1000);
        // The width is only a minimum for printf, so n can exceed it: -1000000000 at width 1 still
        // takes 11 bytes. The field length below therefore comes from n and not from width.
        int n = std::snprintf(record, sizeof record, "%*.*f", width, decimals, v);
        if (n <= 0 || n > 30) continue;
        // About one text in four gets a blank at a random place. Inside the digits it ends the
        // number, as it does for strtod; in front of them it is skipped.
        if (next() % 4 == 0) record[next() % static_cast<unsigned>(n)] = ' ';  // blanks inside
        Term t{};
        readField(reinterpret_cast<const std::uint8_t*>(record),
                  field('N', 0, static_cast<std::uint8_t>(n)), t);
        record[n] = '\0';
        EXPECT_EQ(t.number, std::strtod(record, nullptr)) << "[" << record << "]";
        // Stops at the first mismatch, as one fault could otherwise print many thousands of lines.
        if (t.number != std::strtod(record, nullptr)) break;
    }
    // These are texts the random loop does not produce on purpose: signs, a missing whole part, no
    // digits at all, a second point and long digit runs. 9007199254740993 is 2^53 + 1, which no
    // double can hold, so the read must round as strtod does.
    for (const char* text :
         {"-0.5", "+12", "  .25", "-.", "1.2.3", "000000000000000001", "9007199254740993"}) {
        Term t{};
        readField(reinterpret_cast<const std::uint8_t*>(text),
                  field('N', 0, static_cast<std::uint8_t>(std::strlen(text))), t);
        EXPECT_EQ(t.number, std::strtod(text, nullptr)) << text;
    }
}

TEST_F(TermTest, NumericFieldsNeverReadHexInfinityOrNan) {
    // Five fields of five bytes each. Here strtod is no model, since it would read 0x1A as 26 and
    // accept inf and nan. The field read stops at the 'x' and gives 0, takes 1e5 as an exponent,
    // and reads 1e+ as 1 because no exponent digits follow.
    const char record[] = "0x1A inf  nan  1e5  1e+  ";
    const auto* data = reinterpret_cast<const std::uint8_t*>(record);
    struct Case {
        std::uint16_t offset;
        double value;
    } cases[] = {
        {0, 0}, {5, 0}, {10, 0}, {15, 1e5}, {20, 1},
    };
    for (const auto& c : cases) {
        Term t{};
        readField(data, field('N', c.offset, 5), t);
        EXPECT_EQ(t.number, c.value) << c.offset;
    }
}

TEST_F(TermTest, WriteFieldConversions) {
    // Each expected text is exactly as long as its field, because its length is used below to find
    // the first byte after the field. Keep any padding blanks when adding a row.
    struct Case {
        FieldDescriptor f;
        Term value;
        const char* bytes;
    } cases[] = {
        {field('N', 0, 5, 2), num(2.5), " 2.50"},
        {field('N', 0, 3, 0), num(123456), "123"},  // too wide: rightmost lost
        {field('C', 0, 5), str("AB"), "AB   "},
        {field('C', 0, 2), str("ABCD"), "AB"},
        {field('D', 0, 8), date(dateFromYMD(1988, 6, 15)), "19880615"},
        {field('D', 0, 8), date(kBlankDate), "00000000"},
        {field('L', 0, 1), logical(true), "T"},
        {field('l', 0, 1), logical(false), "F"},
    };
    for (auto& c : cases) {
        std::uint8_t record[16];
        // The filler occurs in none of the expected texts, so a write that runs past the field or
        // leaves a byte unset is noticed.
        std::memset(record, '#', sizeof record);
        writeField(record, c.f, c.value);
        std::size_t n = std::strlen(c.bytes);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(record), n), c.bytes);
        EXPECT_EQ(record[n], '#');  // nothing beyond the field
    }
}

// Numeric fields are written with the bytes of printf's "%*.*f": ties,
// values just below a rounding edge, negative zero, huge values, infinities
// and NaNs, widths narrower than the text, and a batch of products of the
// kind REPLACE ... WITH x * 1.1 makes.
TEST_F(TermTest, NumericFieldBytesAreThoseOfPrintf) {
    // At two decimals 0.125 is an exact tie, while 2.675 is stored slightly below its edge and
    // prints as 2.67. Rounding by a plain multiplication by 100 could get such cases wrong.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  1.5,
                                  2.5,
                                  -2.5,
                                  0.125,
                                  0.375,
                                  1.005,
                                  2.675,
                                  0.045,
                                  9.995,
                                  99999.995,
                                  1e15,
                                  123456789012.345,
                                  -1e-9,
                                  5e-324,
                                  1e300,
                                  -1.7976931348623157e308,
                                  HUGE_VAL,
                                  -HUGE_VAL,
                                  std::nan("")};
    for (int i = 0; i < 2000; ++i) values.push_back((1000.0 + i * 49.37) * 1.1);
    // Each pair is width and decimals. Width 255 is the largest a one-byte field length can hold,
    // and the record of 260 bytes still leaves room for the byte checked after it.
    const std::uint8_t widths[][2] = {{10, 2}, {3, 0}, {5, 2}, {20, 5}, {1, 0}, {19, 15}, {255, 2}};
    for (double v : values) {
        for (const auto& w : widths) {
            std::uint8_t record[260];
            std::memset(record, '#', sizeof record);
            Term t = num(v);
            writeField(record, field('N', 0, w[0], w[1]), t);
            // The longest text is the largest double with 15 decimals: a sign, 309 digits, a point
            // and 15 more digits, 326 bytes in all.
            char expect[400];
            std::snprintf(expect, sizeof expect, "%*.*f", w[0], w[1], v);
            std::string want(expect);
            // Text that is too wide keeps its leftmost bytes: 99999.995 at width 3 without
            // decimals prints as 100000 and is stored as "100".
            want = want.substr(0, std::min<std::size_t>(want.size(), 319)).substr(0, w[0]);
            want.resize(w[0], ' ');
            EXPECT_EQ(std::string(reinterpret_cast<char*>(record), w[0]), want)
                << v << " " << int(w[0]);
            EXPECT_EQ(record[w[0]], '#');
        }
    }
}

TEST_F(TermTest, WriteFieldTypeErrors) {
    std::uint8_t record[16] = {};
    Term s = str("x"), memo{};
    setMemo(memo);
    // 0x4002 reports a value of the wrong type and 0x4017 a field type that cannot be written. For
    // 'M' the value is checked first: a string gives 0x4002, and only a real memo term gets as far
    // as 0x4017.
    struct Case {
        char type;
        Term* value;
        int code;
    } cases[] = {
        {'N', &s, 0x4002}, {'D', &s, 0x4002},    {'L', &s, 0x4002},
        {'M', &s, 0x4002}, {'M', &memo, 0x4017}, {'Q', &s, 0x4017},
    };
    for (const auto& c : cases) {
        auto f = field(c.type, 0, 8);
        EXPECT_EQ(catchRaised([&] { writeField(record, f, *c.value); }).code, c.code) << c.type;
    }
    Term n = num(1);
    auto f = field('C', 0, 8);
    // A number is not turned into text for a character field; the caller has to convert it first.
    EXPECT_EQ(catchRaised([&] { writeField(record, f, n); }).code, 0x4002);
}

TEST_F(TermTest, FieldRoundTrip) {
    std::uint8_t record[20];
    auto nf = field('N', 0, 10, 3);
    // The date starts right after the ten bytes of the number. Both fields are written before
    // either is read, so a date write that strayed backwards would spoil the number read below.
    auto df = field('D', 10, 8);
    Term n = num(-1234.5), d = date(dateFromYMD(2024, 2, 29)), t{};
    writeField(record, nf, n);
    writeField(record, df, d);
    readField(record, nf, t);
    EXPECT_DOUBLE_EQ(t.number, -1234.5);
    readField(record, df, t);
    EXPECT_EQ(t.date, d.date);
}

}  // namespace
