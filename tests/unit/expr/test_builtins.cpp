// Tests of the built-in functions, run through the real compiler and
// evaluator: each case is an expression and the value it must give (with
// width and decimals where they matter), or the error it must raise.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/builtins.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/evaluator.h"
#include "expr/format.h"
#include "expr/functable.h"
#include "expr/mvars.h"
#include "expr/tablestate.h"
#include "expr/term.h"
#include "platform/platform.h"
#include "resident/keyboard.h"
#include "screen/window.h"
#include "unit/support.h"

using namespace qb;

namespace {

// What an expression gave, copied out before its temporaries go.
struct Result {
    // copyOut fills just the members that belong to this type and leaves the rest at their zeros,
    // so a test checks the type before it trusts a value: an unset number and a real 0 look alike.
    TermType type = TermType::Empty;
    double number = 0;
    int width = 0, decimals = 0;
    DayNumber date = 0;
    bool logical = false;
    std::string text;             // Character: the characters; Symbol: the name
    // Good for comparing addresses, not for reading: run() pops the temporaries before it returns,
    // so a text built during evaluation may be gone. Read text instead, which is a copy.
    const char* chars = nullptr;  // Character: where the characters lie
};

Result copyOut(const Term& t) {
    Result r;
    r.type = t.type;
    switch (t.type) {
    case TermType::Numeric:
        r.number = t.number;
        r.width = t.width;
        r.decimals = t.decimals;
        break;
    case TermType::Date: r.date = t.date; break;
    case TermType::Logical: r.logical = t.logical != 0; break;
    case TermType::Character:
        // The length comes from the term, not from a terminating zero, so a text that holds a zero
        // byte is copied whole.
        r.text.assign(t.chars, t.length);
        r.chars = t.chars;
        break;
    case TermType::Symbol: r.text = t.name; break;
    // Other types carry their type alone; the remaining members stay at their defaults.
    default: break;
    }
    return r;
}

// Compiles and evaluates `text`; the result is left unresolved.
Result run(const char* text) {
    // A compile error leaves from here, before a temporary level or a catch frame exists, so there
    // is nothing to undo for it.
    CodeStream* code = compileExpression(text, nullptr, 0);
    pushTemp();
    Result r;
    CatchFrame frame;
    try {
        // The copy must be made before popTemp() below, since the term and its characters may lie
        // in the temporary space that the pop gives back.
        r = copyOut(*evaluate(code));
    } catch (Raised& e) {
        // A raise that the frame does not claim travels on untouched. For a claimed one the
        // temporary level and the code stream are given back, in the same order as on the normal
        // way out, and then the error is raised again for raisedBy() or the test to see.
        if (!frame.caught(e)) throw;
        popTemp();
        releaseStream(code);
        reraise(frame);
    }
    popTemp();
    releaseStream(code);
    return r;
}

// The code an expression raises, when compiled (0 = compiled) or run.
ErrorCode compileError(const char* text) {
    // Nothing is evaluated: a stream that compiles is released at once. That separates the two
    // stages, as with FKMAX(), which gives 0 here but raises 0x4010 when run.
    return test::raisedBy([&] { releaseStream(compileExpression(text, nullptr, 0)); });
}

// For errors raised by a direct C++ call, which has no expression text to compile.
template <class F>
ErrorCode raisedCode(F f) {
    return test::raisedBy(f);
}

// The code can come from either stage, because run() compiles before it evaluates. Use
// compileError() where the test must show that the compiler itself refuses the text.
ErrorCode runError(const char* text) {
    return test::raisedBy([&] { run(text); });
}

// Tests pass names in upper case, because the compiler folds names: an a in an expression is
// looked up as A.
void store(const char* name, const Term& value) { storeVariable(plainName(name), value); }

void storeString(const char* name, const char* text) {
    Term t{};
    setStringRef(t, text);
    store(name, t);
}

// A public array NAME[count] holding the given numbers.
void storeNumberArray(const char* name, std::initializer_list<double> values) {
    // One dimension, as long as the list. The count must fit 16 bits, as dimensions and subscripts
    // are of that size.
    std::int16_t dims[1] = {static_cast<std::int16_t>(values.size())};
    declareVariable(SymbolRef{name, 1, nullptr, dims}, true);
    // Subscripts start at 1. With {5, 2, 2} the loop stores 5 in element 1 and 2 in elements 2 and
    // 3.
    std::int16_t i = 1;
    for (double v : values) {
        Term t{};
        setNumber(t, v);
        std::int16_t sub[1] = {i++};
        storeVariable(SymbolRef{name, 1, nullptr, sub}, t);
    }
}

// Gives each test a fresh arena, settings, services, keyboard and evaluator, with no key waiting,
// so a test may change settings, variables and hooks without leaning on what ran before it.
class BuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::freshArenaAndSettings();
        test::freshServicesAndKeyboard();
        test::freshEvaluator();
        windowsInit();
        // Zero bytes of input means that no key is waiting, so a key function finds nothing until
        // a test supplies its own bytes.
        platformSetKeyInput("", 0);
    }
    void TearDown() override {
        // Variables go first, while the services are still in place. The hooks are cleared
        // afterwards, so functions installed by one test are not called by the next.
        releaseAllLevels();
        services().tableState = TableStateHooks{};
        services() = Services{};
    }
};

struct TextCase {
    const char* expr;
    const char* expected;
};

// The checks are EXPECT, not ASSERT, so a wrong row does not hide the rows after it, and each
// message names the expression that failed.
void expectTexts(const TextCase* cases, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        Result r = run(cases[i].expr);
        EXPECT_EQ(r.type, TermType::Character) << cases[i].expr;
        EXPECT_EQ(r.text, cases[i].expected) << cases[i].expr;
    }
}

struct NumberCase {
    const char* expr;
    double value;
    int width, decimals;  // width -1: not checked
};

void expectNumbers(const NumberCase* cases, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        Result r = run(cases[i].expr);
        EXPECT_EQ(r.type, TermType::Numeric) << cases[i].expr;
        // The tolerance is absolute and also accepts -0 for 0. Tests that need the exact double or
        // its sign compare on their own.
        EXPECT_NEAR(r.number, cases[i].value, 1e-9) << cases[i].expr;
        // A negative width switches off both checks, so the decimals given in such a row are not
        // looked at.
        if (cases[i].width >= 0) {
            EXPECT_EQ(r.width, cases[i].width) << cases[i].expr;
            EXPECT_EQ(r.decimals, cases[i].decimals) << cases[i].expr;
        }
    }
}

struct LogicalCase {
    const char* expr;
    bool expected;
};

void expectLogicals(const LogicalCase* cases, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        Result r = run(cases[i].expr);
        EXPECT_EQ(r.type, TermType::Logical) << cases[i].expr;
        EXPECT_EQ(r.logical, cases[i].expected) << cases[i].expr;
    }
}

struct ErrorCase {
    const char* expr;
    // 0 stands for no error, which lets a table also hold an expression that must compile.
    ErrorCode code;
};

}  // namespace

// --- strings ---------------------------------------------------------------------

TEST_F(BuiltinsTest, SubstringsAndBuiltStrings) {
    // The rows sit on the edges. SUBSTR starting past the end gives an empty text, but a start of
    // 0 is an error, tested further down. STUFF instead pulls its start into range: 9 on 'AB'
    // appends, and 0 on 'ABC' acts as 1 and cuts the A. CHR drops the fraction and keeps the low
    // byte, so 321.9 becomes 321 - 256 = 65, an A. The signs beside the letters in the character
    // table, such as { and @, must stay unchanged.
    const TextCase cases[] = {
        {"SUBSTR('ABCDEF', 3)", "CDEF"},
        {"SUBSTR('ABCDEF', 3, 2)", "CD"},
        {"SUBSTR('ABC', 5)", ""},
        {"SUBSTR('ABC', 4)", ""},
        {"SUBSTR('ABC', 2, -1)", ""},
        {"SUBSTR('ABC', 2, 9)", "BC"},
        {"SUBS('ABC', 2)", "BC"},
        {"STUFF('ABCDEF', 3, 2, 'xyz')", "ABxyzEF"},
        {"STUFF('AB', 9, 1, 'x')", "ABx"},
        {"STUFF('ABC', 0, 1, '')", "BC"},
        {"STUFF('ABC', 2, 99, '-')", "A-"},
        {"LEFT('ABC', 0)", ""},
        {"LEFT('ABC', 2)", "AB"},
        {"LEFT('ABC', 5)", "ABC"},
        {"RIGHT('ABC', 5)", "ABC"},
        {"RIGHT('ABC', 2)", "BC"},
        {"RIGHT('ABC', -1)", ""},
        {"REPLICATE('ab', 3)", "ababab"},
        {"REPLICATE('ab', 0)", ""},
        {"SPACE(3)", "   "},
        {"LTRIM('  \tab ')", "ab "},
        {"RTRIM(' ab \t ')", " ab"},
        {"TRIM('ab  ')", "ab"},
        {"UPPER('aBz1{')", "ABZ1{"},
        {"LOWER('AbZ@[')", "abz@["},
        {"CHR(65)", "A"},
        {"CHR(321.9)", "A"},
        {"TRANSFORM(1234.5, '9,999.99')", "1,234.50"},
        {"TRANSFORM('abc', '@!')", "ABC"},
        {"VERSION()", "Quillbarrow V1.2"},
    };
    expectTexts(cases, std::size(cases));
    // A table row cannot express this case, because its expected text would end at the zero byte.
    // The length shows that the character is really there.
    EXPECT_EQ(run("LEN(CHR(0))").number, 1);
}

TEST_F(BuiltinsTest, SubstringResultsReferenceTheirArgument) {
    storeString("S", "  hello  ");
    // The stored text is nine characters: two blanks, hello, two blanks. A result that refers to
    // it begins at a known offset: RIGHT(s, 3) at 9 - 3 = 6, and SUBSTR(s, 3, 2) and LTRIM(s) at
    // 2. TRIM shortens the length alone, so it starts at 0.
    const char* stored = findVariable(plainName("S"))->chars;
    EXPECT_EQ(run("LEFT(s, 4)").chars, stored);
    EXPECT_EQ(run("RIGHT(s, 3)").chars, stored + 6);
    EXPECT_EQ(run("SUBSTR(s, 3, 2)").chars, stored + 2);
    EXPECT_EQ(run("LTRIM(s)").chars, stored + 2);
    EXPECT_EQ(run("TRIM(s)").chars, stored);
    // UPPER changes characters, so it has to build its result elsewhere; writing in place would
    // alter the variable.
    EXPECT_NE(run("UPPER(s)").chars, stored);
}

TEST_F(BuiltinsTest, SearchesClassifiesAndMeasures) {
    // The value 2 is there twice, so AT(2, a) shows that the first match wins. Looking for a text
    // among these numbers gives 0, while looking for a number in a text is an error.
    storeNumberArray("A", {5, 2, 2});
    // AT reports the last place where the text occurs in none of these but the first match: 'C' in
    // 'ABCABC' is 3, not 6. An empty search text gives the length plus one, 4 for 'ABC'. ASC reads
    // the byte as signed, so 200 becomes 200 - 256 = -56. SPAN counts the leading characters that
    // belong to the set, in whatever order: aabc before the x makes 4.
    const NumberCase numbers[] = {
        {"AT('C', 'ABCABC')", 3, 10, 0},
        {"AT('', 'ABC')", 4, 10, 0},
        {"AT('CB', 'ABCABC')", 0, 10, 0},
        {"AT('BC', 'ABCABC')", 2, 10, 0},
        {"AT(2, a)", 2, 10, 0},
        {"AT(7, a)", 0, 10, 0},
        {"AT('2', a)", 0, 10, 0},
        {"ASC('A')", 65, 10, 0},
        {"ASC(CHR(200))", -56, 10, 0},
        {"ASC('')", 0, 10, 0},
        {"LEN('abc')", 3, 10, 0},
        {"LEN(a)", 3, 10, 0},
        {"SPAN('aabcx', 'cba')", 4, 10, 0},
        {"SPAN('xab', 'ab')", 0, 10, 0},
    };
    expectNumbers(numbers, std::size(numbers));
    // The first character alone decides, so 'a1' is alphabetic and '1a' is not. An empty text has
    // no first character and gives false, and byte 200 does not count as an upper-case letter.
    const LogicalCase logicals[] = {
        {"ISALPHA('a1')", true},  {"ISALPHA('1a')", false}, {"ISALPHA('')", false},
        {"ISDIGIT('7x')", true},  {"ISDIGIT('x7')", false}, {"ISLOWER('aB')", true},
        {"ISLOWER('Ab')", false}, {"ISUPPER('Ab')", true},  {"ISUPPER(CHR(200))", false},
    };
    expectLogicals(logicals, std::size(logicals));
}

// --- numbers -----------------------------------------------------------------------

TEST_F(BuiltinsTest, NumbersKeepOrSetWidthAndDecimals) {
    // Width counts digits and the minus sign but not the point, so 123.45 has width 5 with 2
    // decimals. INT, ABS and MOD keep the width of their first argument, even where the result is
    // shorter: INT(-2.7) stays at 3. MAX and MIN take over the winner's format, and on a tie the
    // first argument's, so MAX(2, 2.0) has width 1 and no decimals.
    const NumberCase cases[] = {
        {"INT(-2.7)", -2, 3, 0},
        {"INT(7.25)", 7, 3, 0},
        {"ABS(-2.50)", 2.5, 4, 2},
        {"MAX(1, 2.5)", 2.5, 2, 1},
        {"MAX(2, 2.0)", 2, 1, 0},
        {"MIN(1.5, 2)", 1.5, 2, 1},
        {"MOD(7, 3)", 1, 1, 0},
        {"MOD(-7, 3)", -1, 2, 0},
        {"MOD(7.5, 2)", 1.5, 2, 1},
        {"EXP(0)", 1, 3, 2},
        {"LOG(1)", 0, 12, 2},
        {"SQRT(16)", 4, 12, 2},
        {"VAL('123.45')", 123.45, 5, 2},
        {"VAL('  -1.5E3x')", -1500, 4, 0},
        {"VAL('15E-2')", 0.15, 2, 2},
        {"VAL('12abc')", 12, 2, 0},
        {"VAL('abc')", 0, 10, 0},
        {"VAL('')", 0, 10, 0},
    };
    expectNumbers(cases, std::size(cases));
    // LOG and EXP take their decimals from this setting and widen with it: from 2 to 4 decimals,
    // LOG goes from width 12 to 14 and EXP from 3 to 5.
    settings().decimals = 4;  // SET DECIMALS TO 4
    const NumberCase withFour[] = {{"LOG(10)", std::log(10.0), 14, 4},
                                   {"EXP(1)", std::exp(1.0), 5, 4}};
    expectNumbers(withFour, std::size(withFour));
    settings().decimals = 2;
    // A negative zero never reaches the display as "-0".
    EXPECT_FALSE(std::signbit(run("INT(-0.5)").number));
}

// ROUND is compared exactly: 0.01 must come out as the double nearest 0.01,
// not a neighbour of it.
TEST_F(BuiltinsTest, RoundTakesTheFloorOfTheHalfUpWithAnExactPower) {
    struct Case {
        const char* expr;
        double value;
        int width, decimals;
    };
    // The result is floor(x * 10^d + 0.5) / 10^d, so halves go up, towards plus infinity: -2.5
    // gives floor(-2.0) = -2, while -2.6 gives floor(-2.1) = -3. With d = -2, 50 becomes floor(0.5
    // + 0.5) = 1 and so 100, and -50 becomes 0. Width and decimals stay those of the argument,
    // even where the result needs more room: ROUND(50, -2) is 100 with width 2.
    const Case cases[] = {
        {"ROUND(2.5, 0)", 3, 2, 1},
        {"ROUND(-2.5, 0)", -2, 3, 1},
        {"ROUND(-2.6, 0)", -3, 3, 1},
        {"ROUND(1.25, 1)", 1.3, 3, 2},
        {"ROUND(-1.25, 1)", -1.2, 4, 2},
        {"ROUND(-1.26, 1)", -1.3, 4, 2},
        {"ROUND(3.14159, 2)", 3.14, 6, 5},
        {"ROUND(1234, -2)", 1200, 4, 0},
        // Values that need no rounding stay as they are.
        {"ROUND(-50, 0)", -50, 3, 0},
        {"ROUND(-0.55, 2)", -0.55, 4, 2},
        {"ROUND(-500000, 0)", -500000, 7, 0},
        {"ROUND(0.07, 2)", 0.07, 3, 2},
        // Negative places: tens, hundreds; halves still go up.
        {"ROUND(50, -2)", 100, 2, 0},
        {"ROUND(-50, -2)", 0, 3, 0},
        {"ROUND(-150, -2)", -100, 4, 0},
        {"ROUND(-151, -2)", -200, 4, 0},
        {"ROUND(949, -2)", 900, 3, 0},
        {"ROUND(999.5, 0)", 1000, 4, 1},
        {"ROUND(0.004, 2)", 0, 4, 3},
        {"ROUND(0.005, 2)", 0.01, 4, 3},
        {"ROUND(-0.005, 2)", 0, 5, 3},
        {"ROUND(0.5, -1)", 0, 2, 1},
        // The floor of x 10^d + 0.5 on the binary value: 1.005 is
        // 1.00499999..., its product with 100 stays below the half.
        {"ROUND(1.005, 2)", 1, 4, 3},
        {"ROUND(2.675, 2)", 2.68, 4, 3},
        {"ROUND(0.285, 2)", 0.28, 4, 3},
        {"ROUND(1.115, 2)", 1.12, 4, 3},
        {"ROUND(-1.005, 2)", -1, 5, 3},
        {"ROUND(0.1 + 0.2, 1)", 0.3, -1, 0},
        // Places beyond the 15 digits: the binary value, never an overflow.
        {"ROUND(123456789012345.67, 0)", 123456789012346, -1, 0},
        {"ROUND(4503599627370497, 0)", 4503599627370497, -1, 0},
        {"ROUND(1E300, 10)", 1e300, -1, 0},
        {"ROUND(2.5, 500)", 2.5, 2, 1},
        {"ROUND(2.5, -500)", 0, 2, 1},
        {"ROUND(0.05, 1.5)", std::floor(0.05 * std::pow(10, 1.5) + 0.5) / std::pow(10, 1.5), -1, 0},
    };
    for (const Case& c : cases) {
        Result r = run(c.expr);
        EXPECT_EQ(r.number, c.value) << c.expr;
        // Equality cannot see the sign of a zero, and rows such as ROUND(-50, -2) reach zero from
        // below.
        if (c.value == 0) {
            EXPECT_FALSE(std::signbit(r.number)) << c.expr;  // never "-0"
        }
        // Rows marked -1 check the value alone; their 0 decimals are a filler.
        if (c.width >= 0) {
            EXPECT_EQ(r.width, c.width) << c.expr;
            EXPECT_EQ(r.decimals, c.decimals) << c.expr;
        }
    }
}

// VAL reads a text as the compiler reads the same characters as a literal:
// same value, width and decimals.
TEST_F(BuiltinsTest, ValReadsNumbersAsTheCompilerDoes) {
    const std::string longNumber = "1" + std::string(200, '0');  // past any fixed buffer
    const std::string texts[] = {
        "123.45",    "1.5E3", "15E-2",    "1.", ".5",
        "0001.2300", "2.e3",  "1.5e-200", "+7", "12345678901234567890",
        longNumber,
    };
    for (const std::string& text : texts) {
        Result literal = run(text.c_str());
        // The same characters go in bare and quoted, so the compiler's own reading is the expected
        // result. Values are compared exactly: a last-bit difference between the two conversions
        // fails the test.
        Result val = run(("VAL('" + text + "')").c_str());
        EXPECT_EQ(val.number, literal.number) << text;
        EXPECT_EQ(val.width, literal.width) << text;
        EXPECT_EQ(val.decimals, literal.decimals) << text;
    }
    // The loop proves that the two readings agree, not that they are right. This pins the value: a
    // 1 and 200 zeros is 1e200.
    EXPECT_EQ(run(longNumber.c_str()).number, 1e200);
    // What follows the number is not read; an "E" without digits is no exponent.
    const NumberCase cases[] = {
        {"VAL('1e')", 1, 1, 0},         {"VAL('1e+')", 1, 1, 0},
        {"VAL('1.AND.')", 1, 1, 0},     {"VAL(LEFT('12345', 2))", 12, 2, 0},
        {"VAL(' 	3')", 3, 1, 0},
    };
    // In VAL(LEFT('12345', 2)) the result of LEFT refers to its argument's characters, so 345
    // still follows the 12 in memory. The answer 12 needs VAL to stop at the term's length rather
    // than at the first non-digit.
    expectNumbers(cases, std::size(cases));
}

TEST_F(BuiltinsTest, NumbersAsText) {
    const TextCase cases[] = {
        {"RADIX(255)", "        ff"},       {"RADIX(5, 2, 4)", " 101"},
        {"RADIX(-1)", "      ffff"},        {"RADIX(-5, 10, 4)", "  -5"},
        {"RADIX(30, 31, 1)", "u"},          {"RADIX(65536 + 7, 16, 2)", " 7"},
        {"RADIX(255, 2, 4)", "11111111"},  // wider than asked: widened, not cut
        {"RADIX(10, 16, -4)", "a   "},      {"STR(12)", "        12"},
        {"STR(3.14159, 8, 2)", "    3.14"}, {"STR(-2.5, 3, 1)", "-2.5"},
    };
    // RADIX pads to 10 places by default, on the left, or on the right for a negative width. It
    // works on the low 16 bits: -1 in base 16 is ffff, and 65536 + 7 is 7. Base 10 keeps the sign,
    // so -5 stays -5. Digits above 9 are letters from a = 10, which makes 30 a u.
    expectTexts(cases, std::size(cases));
    settings().flags[SetFixed] = 1;  // SET DECIMALS 2 applies
    EXPECT_EQ(run("STR(2.5)").text, "       2.50");
}

// --- dates -------------------------------------------------------------------------

TEST_F(BuiltinsTest, DatesAndTheirParts) {
    EXPECT_EQ(run("CDOW(CTOD('01/01/2000'))").text, "Saturday");
    EXPECT_EQ(run("CMONTH(CTOD('06/15/88'))").text, "June");
    // Three zeros are accepted as a date, unlike a text of blanks, which raises an error. The day
    // has no name, and its numeric parts in the table below are all 0.
    EXPECT_EQ(run("CDOW(CTOD('0/0/0'))").text, "Unknown");
    EXPECT_EQ(run("CMONTH(CTOD('0/0/0'))").text, "Unknown");
    EXPECT_EQ(run("DTOC(CTOD('1/2/88'))").text, "01/02/88");

    // DOW counts from Sunday = 1, so Saturday, 1 January 2000, is 7. A year below 100 gets 1900
    // added, which makes 88 into 1988 and 0 into 1900. Blanks around the parts are skipped.
    const NumberCase numbers[] = {
        {"DOW(CTOD('01/01/2000'))", 7, 10, 0},
        {"DOW(CTOD('01/02/2000'))", 1, 10, 0},
        {"YEAR(CTOD('1/2/88'))", 1988, 10, 0},
        {"MONTH(CTOD('1/2/88'))", 1, 10, 0},
        {"DAY(CTOD('1/2/88'))", 2, 10, 0},
        {"YEAR(CTOD('1/2/0'))", 1900, 10, 0},
        {"YEAR(CTOD(' 12/ 31/ 2099'))", 2099, 10, 0},
        {"DAY(CTOD('0/0/0'))", 0, 10, 0},
        {"MONTH(CTOD('0/0/0'))", 0, 10, 0},
        {"YEAR(CTOD('0/0/0'))", 0, 10, 0},
        {"DOW(CTOD('0/0/0'))", 0, 10, 0},
    };
    expectNumbers(numbers, std::size(numbers));

    EXPECT_EQ(run("CTOD('01/02/1988')").date, dateFromYMD(1988, 1, 2));
    // The 1900 rule needs month and day both non-zero.
    EXPECT_EQ(run("CTOD('0/2/88')").date, dateFromYMD(88, 0, 2));
    // No range check: month 13, day 45 land on whatever day they compute to.
    EXPECT_EQ(run("CTOD('13/45/88')").date, dateFromYMD(1988, 13, 45));
    // Month first whatever the date-order setting.
    setDateDayFirst(true);
    EXPECT_EQ(run("CTOD('1/2/88')").date, dateFromYMD(1988, 1, 2));
    setDateDayFirst(false);
}

TEST_F(BuiltinsTest, ClockFixedByTheEnvironment) {
    // The variable overrides the clock, which makes exact answers possible. It belongs to the
    // whole process, so it is removed at the end; otherwise later tests would still see the fixed
    // time.
    setenv("QB_CLOCK", "2024-06-15T13:04:05", 1);
    EXPECT_EQ(run("DATE()").date, dateFromYMD(2024, 6, 15));
    EXPECT_EQ(run("TIME()").text, "13:04:05");
    unsetenv("QB_CLOCK");
}

// --- evaluation of texts and IIF -----------------------------------------------------

TEST_F(BuiltinsTest, EvalTypeAndIif) {
    storeNumberArray("ARR", {1, 2});
    storeString("A", "x");
    // TYPE turns a failure into U instead of raising it, at whichever stage it happens: '1+' does
    // not compile, undefined_name is not found, and SQRT(-1) fails while running. An array named
    // without a subscript is A.
    const TextCase types[] = {
        {"TYPE('1+')", "U"},       {"TYPE('DATE()')", "D"}, {"TYPE('undefined_name')", "U"},
        {"TYPE('a')", "C"},        {"TYPE('arr')", "A"},    {"TYPE('1 = 1')", "L"},
        {"TYPE('SQRT(-1)')", "U"}, {"TYPE('2 * 3')", "N"},
    };
    expectTexts(types, std::size(types));
    EXPECT_EQ(run("EVAL('1 + 2')").number, 3);
    // EVAL stops where the expression ends and ignores the text behind it, so 2 * 3 gives 6 with
    // no error.
    EXPECT_EQ(run("EVAL('2 * 3 is ignored')").number, 6);
    EXPECT_EQ(run("EVAL('a')").type, TermType::Character);  // the value, not the name
    EXPECT_EQ(run("EVAL('a') + 'y'").text, "xy");
    EXPECT_EQ(run("EVAL('UPPER(a)') + TYPE('a')").text, "XC");

    // A name argument comes back as the name, resolved only where used.
    Result name = run("IIF(.T., a, nosuch)");
    // run() leaves the result unresolved, which makes the name visible here. It also shows that
    // nosuch, an unknown variable, does no harm as long as nothing uses it.
    EXPECT_EQ(name.type, TermType::Symbol);
    EXPECT_EQ(name.text, "A");
    EXPECT_EQ(run("IIF(.T., a, nosuch) + 'y'").text, "xy");
    EXPECT_EQ(run("IIF(1 > 2, 'p', 'q')").text, "q");
    // Here the unknown name is the one chosen, and the + has to resolve it. The error comes from
    // that use, not from IIF.
    EXPECT_EQ(runError("IIF(.F., a, nosuch) + 'y'"), 0x4001);
}

TEST_F(BuiltinsTest, TypeLeavesTheStacksAsItFoundThem) {
    Term* top = evalTop();
    std::size_t used = tempSpaceUsed();
    int depth = tempDepth();
    // The three calls fail in three ways: in the compiler, on an unknown name, and inside a
    // running function. Each must unwind what it had pushed, or the positions saved above no
    // longer match.
    EXPECT_EQ(run("TYPE('1 +') + TYPE('nosuch') + TYPE('SUBSTR(\"a\", 0)')").text, "UUU");
    EXPECT_EQ(evalTop(), top);
    EXPECT_EQ(tempSpaceUsed(), used);
    EXPECT_EQ(tempDepth(), depth);
    // An absolute 0 rather than a saved value, since the test holds no catch frame of its own at
    // this point.
    EXPECT_EQ(catchFrameDepth(), 0);
}

// --- errors ------------------------------------------------------------------------

TEST_F(BuiltinsTest, RunTimeErrors) {
    // Bases 1 and 32 lie just outside the range of RADIX; 2 and 31 are accepted in the text tests.
    // REPLICATE('abc', 20000) would need 60,000 characters, which is over the limit for a text.
    // CTOD wants three parts with slashes, so '1/2' and '1-2-88' both fail. EXP(1000) is too large
    // for a double.
    const ErrorCase cases[] = {
        {"SUBSTR('ABC', 0)", 0x4047}, {"RADIX(5, 1)", 0x4047},
        {"RADIX(5, 32)", 0x4047},     {"LOG(0)", 0x4045},
        {"LOG(-1)", 0x4045},          {"SQRT(-1)", 0x4046},
        {"CTOD('')", 0x4013},         {"CTOD('  /  /  ')", 0x4013},
        {"CTOD('1/2')", 0x4013},      {"CTOD('1-2-88')", 0x4013},
        {"AT(1, 'ABC')", 0x4002},     {"REPLICATE('ab', -1)", 0x401D},
        {"SPACE(-1)", 0x401D},        {"REPLICATE('abc', 20000)", 0x401D},
        {"FKMAX()", 0x4010},          {"DISKSPACE()", 0x4010},
        {"PCOL()", 0x4010},           {"PROW()", 0x4010},
        {"FKLABEL(1)", 0x4010},       {"EXP(1000)", 0x6020},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(runError(c.expr), c.code) << c.expr;
    EXPECT_EQ(runError("MOD(1, 0)"), 0x6039);  // the platform's fmod: a domain error
    // Numbers past the table (only a damaged or foreign program holds them).
    Term* slot = evalPush();
    // kFunctionCount is the first number past the last valid one. No source text leads to it, so
    // the call is made directly on a slot pushed by hand, which is popped again afterwards to
    // leave the stack level.
    EXPECT_EQ(raisedCode([&] { callBuiltin(kFunctionCount, 0, slot); }), 0x4010);
    evalPop();
}

TEST_F(BuiltinsTest, CompileTimeArgumentChecks) {
    // Too few arguments give 0x400A, too many 0x4009, and a constant of the wrong type 0x4002.
    // FKMAX() compiles because it is a known name with a correct count; its error belongs to the
    // run.
    const ErrorCase cases[] = {
        {"FKMAX()", 0},
        {"SUBSTR('a')", 0x400A},
        {"STUFF('a', 1, 1)", 0x400A},
        {"ABS(1, 2)", 0x4009},
        {"DATE(1)", 0x4009},
        {"UPPER(1)", 0x4002},
        {"LEN(.T.)", 0x4002},
        {"IIF(1, 2, 3)", 0x4002},
        {"CDOW('x')", 0x4002},
        {"STR(1, 2, 3, 4)", 0x4009},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(compileError(c.expr), c.code) << c.expr;
}

// --- state read from other modules --------------------------------------------------

TEST_F(BuiltinsTest, NeutralStateWithNothingOpen) {
    // With no hooks installed these functions give a neutral answer, 0, false or an empty text,
    // rather than an error.
    const NumberCase numbers[] = {
        {"RECNO()", 0, 10, 0},   {"RECCOUNT()", 0, 10, 0},  {"RECSIZE()", 0, 10, 0},
        {"ERROR()", 0, 10, 0},   {"PROCLEVEL()", 0, 10, 0}, {"PROCLINE()", 0, 10, 0},
        {"LASTKEY()", 0, 10, 0}, {"READKEY()", 0, 10, 0},   {"CMDLEVEL()", 0, 10, 0},
    };
    expectNumbers(numbers, std::size(numbers));
    const LogicalCase logicals[] = {
        {"BOF()", false},   {"EOF()", false},   {"DELETED()", false},    {"FOUND()", false},
        {"SCOPE()", false}, {"FEOF(1)", false}, {"ISRESIDENT()", false}, {"ISCOLOR()", true},
    };
    expectLogicals(logicals, std::size(logicals));
    const TextCase texts[] = {
        {"DBF()", ""},  {"FIELD(1)", ""},  {"KEYEXP()", ""},
        {"NDX(1)", ""}, {"MESSAGE()", ""}, {"PROCNAME()", ""},
    };
    expectTexts(texts, std::size(texts));
    EXPECT_EQ(run("LUPDATE()").date, kBlankDate);
    // The free amount depends on what the arena holds, so the test fixes bounds and not a value.
    Result memory = run("MEMORY()");
    EXPECT_GT(memory.number, 0);
    EXPECT_LT(memory.number, 65535);
}

namespace {
// Null means that there is no such field, which FIELD() has to turn into an empty text. testKey()
// below uses null in the same way for a slot without an index.
const char* testField(int n) { return n == 2 ? "NAME" : nullptr; }
const char* testKey(int slot) {
    // KEYEXP() without an argument asks for kControllingIndex, and KEYEXP(3) asks for slot 3. The
    // two answers differ, so a mix-up shows.
    return slot == kControllingIndex ? "UPPER(NAME)" : slot == 3 ? "AGE" : nullptr;
}
std::uint32_t testRecno() { return 7; }
bool yes() { return true; }
DayNumber testUpdate() { return dateFromYMD(1999, 12, 31); }
bool testFeof(int slot) { return slot == 2; }
int three() { return 3; }
const char* testName() { return "MENU"; }
ErrorCode testError() { return 0x4001; }
const char* testMessage() { return "Memory variable not found"; }
}  // namespace

TEST_F(BuiltinsTest, StateComesThroughTheHooks) {
    // Filled in part on purpose of comparison: DBF() and BOF() have no hook here and must keep
    // their neutral answers beside the functions that have one.
    TableStateHooks table{};
    table.fieldName = testField;
    table.indexKey = testKey;
    table.recordNumber = testRecno;
    table.afterLast = yes;
    table.lastUpdate = testUpdate;
    table.scopeInUse = yes;
    services().tableState = table;
    // A reference, so the assignments below change the services in use; the table hooks above were
    // built apart and then assigned as a whole.
    Services& program = services();
    program.auxFileAtEnd = testFeof;
    program.procLevel = three;
    program.procName = testName;
    program.errorCode = testError;
    program.errorMessage = testMessage;
    // The second value is above 255, so READKEY() giving 261 shows that it is not cut to a byte.
    setReadResults(28, 256 + 5);

    const TextCase texts[] = {
        {"FIELD(2)", "NAME"},
        {"FIELD(3)", ""},
        {"KEYEXP()", "UPPER(NAME)"},
        {"KEYEXP(3)", "AGE"},
        {"KEYEXP(1)", ""},
        {"PROCNAME()", "MENU"},
        {"MESSAGE()", "Memory variable not found"},
        {"DBF()", ""},
    };
    expectTexts(texts, std::size(texts));
    const NumberCase numbers[] = {
        {"RECNO()", 7, 10, 0},    {"PROCLEVEL()", 3, 10, 0}, {"ERROR()", 0x4001, 10, 0},
        {"LASTKEY()", 28, 10, 0}, {"READKEY()", 261, 10, 0},
    };
    expectNumbers(numbers, std::size(numbers));
    const LogicalCase logicals[] = {
        {"EOF()", true},    {"BOF()", false},    {"FEOF(2)", true},
        {"FEOF(1)", false}, {"FEOF(11)", false}, {"SCOPE()", true},
    };
    expectLogicals(logicals, std::size(logicals));
    EXPECT_EQ(run("LUPDATE()").date, dateFromYMD(1999, 12, 31));
}

TEST_F(BuiltinsTest, CurrentWindowComesThroughTheServices) {
    // The six numbers all differ, so a function that reads the wrong member fails. WCOL() takes
    // the window's column, 4, and COL() the cursor's, 5.
    services().currentWindowGeometry = [] {
        WindowGeometry g;
        g.cursorColumn = 5;
        g.cursorRow = 2;
        g.column = 4;
        g.row = 6;
        g.innerWidth = 28;
        g.innerHeight = 8;
        return g;
    };
    services().currentWindowTitle = [] { return "Notes"; };
    const NumberCase numbers[] = {
        {"WCOL()", 4, 10, 0},    {"WROW()", 6, 10, 0}, {"WWIDTH()", 28, 10, 0},
        {"WHEIGHT()", 8, 10, 0}, {"COL()", 5, 10, 0},  {"ROW()", 2, 10, 0},
    };
    expectNumbers(numbers, std::size(numbers));
    EXPECT_EQ(run("WINDOW()").text, "Notes");
    // A null title must come out as an empty text and not be read as a string.
    services().currentWindowTitle = [] { return static_cast<const char*>(nullptr); };
    EXPECT_EQ(run("WINDOW()").text, "");
    // The return type is written out because the body returns no value to deduce it from. The
    // error has to pass through COL() unchanged.
    services().currentWindowGeometry = []() -> WindowGeometry { raiseError(0x5001); };
    EXPECT_EQ(runError("COL()"), 0x5001);
}

TEST_F(BuiltinsTest, KeysFromTheKeyboard) {
    // Five bytes make three keys: the escape byte, O and P together are F1. The O is no hex digit,
    // so it ends the \x1b escape in the literal.
    platformSetKeyInput("a\x1bOPb", 5);  // a, F1, b
    EXPECT_EQ(run("INKEY()").number, 'a');
    EXPECT_EQ(run("INKEY()").number, 28);  // F1 through the INKEY map
    EXPECT_EQ(run("RAWKEY()").number, 'b');
    EXPECT_EQ(run("INKEY()").number, 0);  // nothing waiting: no wait
    platformSetKeyInput("\x1bOP", 3);
    // RAWKEY() gives the key's own code, where INKEY() gave 28 for the same three bytes.
    EXPECT_EQ(run("RAWKEY()").number, KeyF1);

    // With this flag on, INKEY() raises an error for the escape key; with it off, the key comes
    // back as 27. The single byte also has to count as a key of its own and not as the start of a
    // longer sequence.
    settings().flags[SetEscape] = 1;
    platformSetKeyInput("\x1b", 1);
    EXPECT_EQ(runError("INKEY()"), 0x100B);
    settings().flags[SetEscape] = 0;
    platformSetKeyInput("\x1b", 1);
    EXPECT_EQ(run("INKEY()").number, 27);
}

// --- the operating system ----------------------------------------------------------

TEST_F(BuiltinsTest, EnvironmentFilesAndSystem) {
    setenv("QB_TEST_VARIABLE", "some value", 1);
    // The variable is set in upper case and asked for in mixed case, so the function cannot pass
    // the name on as written.
    EXPECT_EQ(run("GETENV('qb_test_Variable')").text, "some value");
    EXPECT_EQ(run("GETENV('QB_NO_SUCH_VARIABLE_SET')").text, "");
    unsetenv("QB_TEST_VARIABLE");

    std::string os = run("OS()").text;
    // rfind with position 0 looks at the start alone, which makes this a prefix test.
    EXPECT_EQ(os.rfind("Linux ", 0), 0u) << os;
    // ASSERT, because the next line indexes from the end and needs at least three characters.
    ASSERT_GE(os.size(), 10u) << os;
    EXPECT_EQ(os[os.size() - 3], '.') << os;

    // mkdtemp() writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/qbfnXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string file = std::string(dir) + "/data.txt";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::string sub = std::string(dir) + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);

    // The paths are known only at run time, so they reach the expressions through variables.
    storeString("F", file.c_str());
    storeString("D", sub.c_str());
    EXPECT_TRUE(run("FILE(f)").logical);
    EXPECT_FALSE(run("FILE(d)").logical);            // a directory is no file
    EXPECT_FALSE(run("FILE('/dev/null')").logical);  // nor is a device
    EXPECT_FALSE(run("FILE('qb_no_such_file.xyz')").logical);
    EXPECT_FALSE(run("FILE('data.txt')").logical);  // not here, no SET PATH
    settings().pathList = dir;                      // SET PATH completes the name
    EXPECT_TRUE(run("FILE('data.txt')").logical);
    EXPECT_TRUE(run("FILE('DATA.TXT')").logical);  // case-blind like the file commands
    // The setting holds a pointer to the local array dir, so it is cleared before the test returns
    // and the array goes.
    settings().pathList = nullptr;

    // rmdir() removes only an empty directory, so the file and the subdirectory go before their
    // parent.
    std::remove(file.c_str());
    rmdir(sub.c_str());
    rmdir(dir);
}
