// Tests of the display text, the date text and PICTURE formatting.
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/format.h"
#include "expr/term.h"
#include "unit/support.h"

using namespace qb;

namespace {

using test::logical;
using test::num;
using test::raisedBy;
using test::str;
using test::testTemp;

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::freshArenaAndSettings();
        setDateDayFirst(false);
        setTempAllocator(testTemp);
    }
    void TearDown() override { setDateDayFirst(false); }
};

Term date(int y, int m, int d) {
    Term t{};
    setDate(t, dateFromYMD(y, m, d));
    return t;
}

std::string shown(const Term& t, int width = -1, int precision = -1) {
    CountedText c = displayText(t, width, precision);
    return std::string(c.chars, c.length);
}

}  // namespace

TEST_F(FormatTest, DateTextFollowsCenturyAndOrder) {
    DayNumber d = dateFromYMD(1988, 6, 15);
    EXPECT_STREQ(dateText(d, false), "06/15/88");
    EXPECT_STREQ(dateText(0, false), "  /  /  ");
    settings().flags[SetCentury] = 1;
    EXPECT_STREQ(dateText(d, false), "06/15/1988");
    EXPECT_STREQ(dateText(d, true), "15/06/1988");
    EXPECT_STREQ(dateText(0, true), "  /  /    ");
    // displayText uses the date-order flag and pads.
    setDateDayFirst(true);
    EXPECT_EQ(shown(date(2001, 2, 3), 12), "03/02/2001  ");
}

TEST_F(FormatTest, NumbersUseWidthAndDecimals) {
    EXPECT_EQ(shown(num(3.14159, 10, 2)), "      3.14");
    EXPECT_EQ(shown(num(3.14159, 10, 2), 6, 3), " 3.142");
    EXPECT_EQ(shown(num(-1234.5, 3, 1)), "-1234.5");  // never cut
    EXPECT_EQ(shown(num(7, 1, 0), -1, 2), "7.00");
}

TEST_F(FormatTest, FixedUsesDecimalsSettingAndWidensRequestedWidth) {
    settings().flags[SetFixed] = 1;
    settings().decimals = 4;
    // A requested -1 grows by (4 - 2) too: 1 character minimum.
    EXPECT_EQ(shown(num(3.14159, 10, 2)), "3.1416");
    EXPECT_EQ(shown(num(3.14159, 10, 2), 8), "    3.1416");
    // The explicit precision is overridden.
    EXPECT_EQ(shown(num(2, 10, 0), 6, 1), "    2.0000");
    // Below 0 after the adjustment: the value's own width.
    settings().decimals = 0;
    EXPECT_EQ(shown(num(2.5, 6, 3)), "     2");
}

TEST_F(FormatTest, CharacterValuesArePaddedButNeverCut) {
    Term t = str("abc");
    CountedText own = displayText(t, -1, -1);
    EXPECT_EQ(own.chars, t.chars);  // the string itself, no copy
    EXPECT_EQ(shown(t, 2), "abc");
    EXPECT_EQ(shown(t, 5), "abc  ");
    EXPECT_EQ(shown(t, 256).size(), 256u);
    EXPECT_EQ(raisedBy([] { displayText(str("abc"), 257, -1); }), 0x401C);
    EXPECT_EQ(shown(str("x"), 0), "x");
}

TEST_F(FormatTest, OtherTypes) {
    EXPECT_EQ(shown(logical(true)), ".T.");
    EXPECT_EQ(shown(logical(false), 5), ".F.  ");
    Term memo{};
    setMemo(memo);
    EXPECT_EQ(shown(memo), "Memo");

    Term inner[8], outer[3];
    for (Term& e : inner) setLogical(e, false);
    for (int i = 0; i < 3; ++i) setArray(outer[i], inner, 4);
    Term arr{};
    setArray(arr, outer, 3);
    EXPECT_EQ(shown(arr), "[3,4]");
    Term flat{};
    setArray(flat, inner, 8);
    EXPECT_EQ(shown(flat, 5), "[8]  ");

    Term sym{};
    setSymbol(sym, "NAME", "CUST");
    EXPECT_EQ(shown(sym), "@ CUST->NAME");
    setSymbol(sym, "X");
    EXPECT_EQ(shown(sym), "@ X");
    const std::int16_t subs[2] = {2, 13};
    sym.subCount = 2;
    sym.subscripts = subs;
    EXPECT_EQ(shown(sym), "@ X(2,13)");
}

TEST_F(FormatTest, FunctionLetters) {
    struct Case {
        const char* picture;
        unsigned flags;
        const char* rest;
    };
    const Case cases[] = {
        {"@( 999", PicParens, "999"}, {"@rz 99", PicInsert | PicZeroBlank, "99"},
        {"@!", PicUpper, ""},         {"@Z999", PicZeroBlank, "999"},  // stops at a non-letter
        {"@B  99", PicLeft, " 99"},                                    // one blank is consumed
        {"@!ARDE(BCXZ", 0x3FF, ""},   {"999", 0, "999"},               // no "@": all template
    };
    for (const Case& c : cases) {
        const char* p = c.picture;
        EXPECT_EQ(parseFunctionLetters(p), c.flags) << c.picture;
        EXPECT_STREQ(p, c.rest) << c.picture;
    }
}

TEST_F(FormatTest, NumberPictures) {
    struct Case {
        double value;
        const char* picture;
        const char* expect;
    };
    const Case cases[] = {
        {1234.5, "9,999.99", "1,234.50"},
        {12.5, "9,999.99", "   12.50"},
        {-12.5, "9,999.99", "  -12.50"},
        {42, "$$$$9", "$$$42"},
        {42, "***9", "**42"},
        {-5, "@( 999", "(  5)"},
        {5, "@( 999", "  5"},
        {5, "@C 999", "  5 CR"},
        {-5, "@C 999", " -5"},
        {-5, "@X 999", "  5 DB"},
        {0, "@Z 999", "   "},
        {0, "@ZC 999", "   "},  // Z ends the flags
        {5, "@B 999", "5  "},
        {-5, "@B 999", "-5 "},
        {12345, "999", "345"},  // lost digits dropped
        {1234567, "9,999", "4,567"},
        {5, "99 kg", " 5 kg"},  // text after the last position
        {5, "abc", "abc"},      // no digit position
        {3.14159, "9.9", "3.1"},
        {0.5, "#.##", "0.50"},
        // Digits beyond the template are cut, never rounded, and a cut
        // never loses the leading digit to a carry.
        {2.999, "9.99", "2.99"},
        {1234.567, "$$,$$9.99", "$1,234.56"},
        {1.5, "9999", "   1"},
        {1.999, "9.99", "1.99"},
        {12.7, "999", " 12"},
        {9.999, "9.99", "9.99"},
        {99.996, "99.99", "99.99"},
        {-9.999, "99.99", "-9.99"},
        {-0.001, "99.99", "-0.00"},
        // What is cut is the value to 15 significant digits, not its binary
        // expansion, which for these falls just below the digit shown.
        {0.3, "9.9", "0.3"},
        {-0.3, "99.9", "-0.3"},
        {12.34, "99.99", "12.34"},
        {0.1 + 0.2, "9.99", "0.30"},
        {4.35, "9.99", "4.35"},
        {8.7, "9.9", "8.7"},
        {1.005, "9.999", "1.005"},
        {0.07, "9.99", "0.07"},
        {99999999999999.5, "999999999999999.9", " 99999999999999.5"},
        {1e15 - 0.5, "9999999999999999", "1000000000000000"},  // 16 digits: the 15th carries
        {123456789.12, "999999999.99", "123456789.12"},
        {1e-20, "9.99", "0.00"},
        {2.675, "9.99", "2.67"},  // 2.675 itself, cut: not 2.68
        {5, "99999999999999999999999999999999999999", "                                     5"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(pictureFormat(num(c.value), c.picture), c.expect)
            << c.value << " " << c.picture;
}

TEST_F(FormatTest, NumberPictureWithoutTemplateUsesDisplayText) {
    EXPECT_STREQ(pictureFormat(num(42, 6, 0), nullptr), "    42");
    EXPECT_STREQ(pictureFormat(num(42, 6, 0), "@B"), "42    ");
    EXPECT_STREQ(pictureFormat(num(-42, 6, 0), "@("), "(    42)");
    // Huge values read only the digits the template asks for.
    EXPECT_EQ(std::string(pictureFormat(num(1e300), "999")).size(), 3u);
}

TEST_F(FormatTest, OtherPictures) {
    struct Case {
        Term value;
        const char* picture;
        const char* expect;
    };
    const Case cases[] = {
        {str("abc"), "@!", "ABC"},
        {str("abcd"), "!X-X", "Ab-d"},
        {str("abcd"), "@R !X-X", "Ab-c"},
        {str("abcd"), "@r !x-x", "Ab-c"},
        {str("abcdef"), "XX", "ab"},  // stops at the template end
        {str("ab"), "XXXX", "ab"},    // stops at the text end
        {str("ab"), "YL", "AT"},      // Y as "!", L gives T in place
        {str("abc"), nullptr, "abc"},
        {logical(true), "Y", "Y"},
        {logical(false), "Y", "N"},
        {logical(false), "L", "F"},
        {logical(true), "(L)", "(T)"},  // literals do not move
        {logical(true), "!X", "!X"},    // letters are literals for logicals
        {logical(false), nullptr, "F"},
        {date(1988, 6, 15), nullptr, "06/15/88"},
        {date(1988, 6, 15), "@E", "15/06/88"},
        {date(1988, 6, 15), "@E 99.99.99", "15.06.88"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(pictureFormat(c.value, c.picture), c.expect) << (c.picture ? c.picture : "-");
}

TEST_F(FormatTest, DatePictureOrderFlags) {
    setDateDayFirst(true);
    EXPECT_STREQ(pictureFormat(date(1988, 6, 15), nullptr), "15/06/88");
    EXPECT_STREQ(pictureFormat(date(1988, 6, 15), "@D"), "06/15/88");
    EXPECT_STREQ(pictureFormat(date(1988, 6, 15), "@E"), "15/06/88");
}

TEST_F(FormatTest, OverlongPictureRaisesInsteadOfOverflowing) {
    static std::string tpl;
    tpl.assign(kDisplayAreaSize + 10, '9');
    EXPECT_EQ(raisedBy([] { pictureFormat(num(5), tpl.c_str()); }), 0x401C);
    tpl.assign(kDisplayAreaSize + 10, '-');
    EXPECT_EQ(raisedBy([] { pictureFormat(num(5), tpl.c_str()); }), 0x401C);
}
