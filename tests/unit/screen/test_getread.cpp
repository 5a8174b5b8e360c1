// Tests of the forms pieces that need no READ run: the PICTURE of a GET,
// generated templates, input characters, the characters a store keeps, the
// conversions (with the date acceptance rule), the field-length limit, and
// the shape of the READ machine's table with its transition picker.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/settings.h"
#include "expr/format.h"
#include "expr/term.h"
#include "screen/getread.h"
#include "screen/readmachine.h"
#include "unit/support.h"

using namespace qb;

namespace {

using test::num;
using test::raisedBy;
using test::str;

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::freshArenaAndSettings();
        // Set again for each test, after the arena is rebuilt, so that temporary memory comes from
        // the test allocator while the forms code runs.
        setTempAllocator(test::testTemp);
        formsReset();
    }
};

}  // namespace

TEST_F(FormsTest, PictureOfAGet) {
    struct Case {
        const char* picture;
        unsigned functions;
        const char* templ;
    };
    // The function letters after "@" are read up to the first character that is none of them. In
    // "@!K 99" the "!" sets PicUpper, K stops the scan, and "K 99" is left as the template.
    const Case cases[] = {
        {"999", 0, "999"},
        {"@! XXX", PicUpper, "XXX"},
        {"@r!\t \t!X-X", PicInsert | PicUpper, "!X-X"},  // blanks and TABs skipped
        {"@E", PicDayFirst, nullptr},                    // no template
        {"@!K 99", PicUpper, "K 99"},                    // the letters end at K
        {"", 0, nullptr},
        {" 99", 0, " 99"},  // no "@": all template
    };
    for (const Case& c : cases) {
        GetPicture p = parseGetPicture(c.picture);
        EXPECT_EQ(p.functions, c.functions) << c.picture;
        // A missing template is a null pointer, not an empty text, so the two outcomes need
        // separate checks. An empty string returned for "@E" would fail here.
        if (c.templ) EXPECT_STREQ(p.templ, c.templ) << c.picture;
        else EXPECT_EQ(p.templ, nullptr) << c.picture;
    }
    EXPECT_EQ(parseGetPicture(nullptr).templ, nullptr);
}

TEST_F(FormsTest, GeneratedTemplatesAndInputCharacters) {
    struct Case {
        Term value;
        const char* templ;
    };
    // The width counts the decimal point. Width 6 with 2 decimals leaves 6 - 2 - 1 = 3 digits in
    // front, while width 3 with 2 decimals leaves none and gives ".99".
    const Case cases[] = {
        {num(1, 6, 2), "999.99"},   {num(1, 10, 0), "9999999999"}, {num(1, 3, 2), ".99"},
        {test::logical(true), "L"}, {str("abcd"), "XXXX"},         {str(""), ""},
    };
    for (const Case& c : cases) {
        char out[kEditBufferSize];
        int n = generateTemplate(c.value, out, sizeof out);
        EXPECT_STREQ(out, c.templ);
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.templ)));
    }
    // Four bytes hold three X and the terminator. The result is the length actually written, 3,
    // not the 6 the value would need.
    char small[4];
    EXPECT_EQ(generateTemplate(str("abcdef"), small, sizeof small), 3);

    // What counts as an input position depends on the type of the value: "9" takes input in a
    // number but is a literal in a logical field. The terminating zero is never an input position
    // for characters.
    EXPECT_TRUE(isInputCharacter(TermType::Numeric, '9'));
    EXPECT_FALSE(isInputCharacter(TermType::Numeric, '.'));
    EXPECT_FALSE(isInputCharacter(TermType::Numeric, 'X'));
    EXPECT_TRUE(isInputCharacter(TermType::Logical, 'y'));
    EXPECT_FALSE(isInputCharacter(TermType::Logical, '9'));
    EXPECT_TRUE(isInputCharacter(TermType::Character, '!'));
    EXPECT_FALSE(isInputCharacter(TermType::Character, '-'));
    EXPECT_FALSE(isInputCharacter(TermType::Character, '\0'));

    // The template follows the century flag at the time of the call, so changing the flag between
    // two calls changes the result.
    settings().flags[SetCentury] = 1;
    EXPECT_STREQ(dateTemplate(), "99/99/9999");
    settings().flags[SetCentury] = 0;
    EXPECT_STREQ(dateTemplate(), "99/99/99");
}

TEST_F(FormsTest, KeptCharacters) {
    struct Case {
        TermType type;
        unsigned functions;
        const char* templ;
        const char* text;
        int k;
        const char* kept;
    };
    // Only the first k characters of the text are looked at, each against the template character
    // in the same place. For "02/30/87" the slashes at positions 2 and 5 are literals and drop
    // out, leaving "023087". With k = 2, " 12.50" gives only " 1".
    const Case cases[] = {
        {TermType::Character, 0, "!X-X", "Ab-c", 4, "Ab-c"},         // all of them
        {TermType::Character, PicInsert, "!X-X", "Ab-c", 4, "Abc"},  // R: input positions only
        {TermType::Numeric, 0, "999.99", " 12.50", 6, " 12.50"},     // "." kept for numbers
        {TermType::Numeric, 0, "999.99", " 12.50", 2, " 1"},
        {TermType::Date, 0, "99/99/99", "02/30/87", 8, "023087"},
        {TermType::Date, 0, "99/99/99", "02/30/87", 1, "0"},
        {TermType::Logical, 0, "L", "T", 1, "T"},
        {TermType::Numeric, 0, "99", "1234", 4, "12"},  // past the template: dropped
    };
    for (const Case& c : cases) {
        char out[kEditBufferSize];
        int n = keptCharacters(c.type, c.functions, c.templ, c.text, c.k, out);
        EXPECT_STREQ(out, c.kept) << c.templ << " / " << c.text;
        // The returned length has to agree with the terminated text, also when characters were
        // dropped on the way.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.kept)));
    }
}

TEST_F(FormsTest, DateAcceptance) {
    // A fixed today makes the filled-in parts predictable. A kept text of "3" supplies only the
    // month, so day 2 and year 2026 come from here.
    const Ymd today{2026, 1, 2};
    struct Case {
        const char* kept;
        bool dayFirst;
        bool accepted;
        Ymd date;
    };
    // Two year digits such as 87 are taken as 1987, while four digits are used as they stand. That
    // is how 1900 and 2000 can be told apart for the leap-day cases.
    const Case cases[] = {
        {"023087", false, false, {}},  // 30 February
        {"022887", false, true, {1987, 2, 28}},
        {"3", false, true, {2026, 3, 2}},  // day and year of today
        {"1231", false, true, {2026, 12, 31}},
        {"311299", true, true, {1999, 12, 31}},  // day first
        {"02291900", false, false, {}},          // no leap day in 1900
        {"02292000", false, true, {2000, 2, 29}},
        {"13", false, false, {}},  // month 13
        {"000000", false, false, {}},
    };
    for (const Case& c : cases) {
        // The value -7 is a marker that no accepted case expects. If it is still there after a
        // refusal, the output argument was not written.
        DayNumber day = -7;
        bool ok = dateFromKept(c.kept, c.dayFirst, today, day);
        EXPECT_EQ(ok, c.accepted) << c.kept;
        if (!c.accepted) {
            EXPECT_EQ(day, -7) << c.kept;  // nothing delivered
            continue;
        }
        // The day number is turned back into year, month and day, so a mismatch shows which part
        // was read wrongly.
        Ymd got = ymdFromDate(day);
        EXPECT_EQ(got.year, c.date.year) << c.kept;
        EXPECT_EQ(got.month, c.date.month) << c.kept;
        EXPECT_EQ(got.day, c.date.day) << c.kept;
    }
    // An entirely blank entry is accepted and yields the blank date, unlike "000000" above, which
    // is refused because it names no month or day.
    DayNumber blank = -7;
    EXPECT_TRUE(dateFromKept("      ", false, today, blank));
    EXPECT_EQ(blank, kBlankDate);
}

TEST_F(FormsTest, Conversions) {
    const Ymd today{2026, 1, 2};
    Term out{};
    // The first argument supplies the type to convert to, but the decimals come from the typed
    // text. The value has none, yet " 12.50" gives a result with 2.
    ASSERT_TRUE(convertKept(num(0, 10, 0), 0, " 12.50", today, out));
    EXPECT_EQ(out.type, TermType::Numeric);
    EXPECT_DOUBLE_EQ(out.number, 12.5);
    EXPECT_EQ(out.decimals, 2);
    // A blank numeric field converts to zero and is not refused.
    ASSERT_TRUE(convertKept(num(0), 0, "   ", today, out));
    EXPECT_DOUBLE_EQ(out.number, 0);
    ASSERT_TRUE(convertKept(num(0), 0, "-7", today, out));
    EXPECT_DOUBLE_EQ(out.number, -7);

    for (const char* yes : {"Y", "y", "T", "t"}) {
        // The original value is the opposite of the expected result, so a conversion that merely
        // handed it back would fail. The same holds for the loop below.
        ASSERT_TRUE(convertKept(test::logical(false), 0, yes, today, out));
        EXPECT_TRUE(out.logical) << yes;
    }
    // Whatever is not Y or T in either case counts as false, including an unrelated letter and an
    // empty text.
    for (const char* no : {"N", "F", "x", ""}) {
        ASSERT_TRUE(convertKept(test::logical(true), 0, no, today, out));
        EXPECT_FALSE(out.logical) << no;
    }

    Term date{};
    setDate(date, dateFromYMD(1990, 1, 1));
    // The output starts as a copy of the original date, so the check after the refusal can see
    // whether it was changed.
    out = date;
    EXPECT_FALSE(convertKept(date, 0, "023087", today, out));
    EXPECT_EQ(out.date, date.date);  // refused: untouched
    // With the day first, "311287" reads as 31 December 1987. Read month first, it would start
    // with month 31 and be refused.
    ASSERT_TRUE(convertKept(date, PicDayFirst, "311287", today, out));
    Ymd got = ymdFromDate(out.date);
    EXPECT_EQ(got.month, 12);
    EXPECT_EQ(got.day, 31);

    ASSERT_TRUE(convertKept(str("xx"), 0, "ab c", today, out));
    // The result takes the length of the kept text, 4, not that of the original two-character
    // value. The text is compared by length, so the inner blank counts as well.
    EXPECT_EQ(std::string(out.chars, out.length), "ab c");
}

TEST_F(FormsTest, FieldTextAndItsLimit) {
    char text[kEditBufferSize];
    // The number is aligned to the right in its width of 6, which puts two blanks before "0.00".
    EXPECT_EQ(formatFieldText(num(0, 6, 2), 0, "999.99", text), 6);
    EXPECT_STREQ(text, "  0.00");
    // With PicInsert the "-" is added between the characters and does not replace one. The
    // template has three input positions, so the d of "abcd" finds no place and is dropped.
    EXPECT_EQ(formatFieldText(str("abcd"), PicUpper | PicInsert, "!X-X", text), 4);
    EXPECT_STREQ(text, "AB-C");
    std::string longText(600, 'x');
    Term big{};
    setStringCounted(big, 600, longText.c_str());
    // A text too long for the field buffer raises an error and is not cut.
    EXPECT_EQ(raisedBy([&] { formatFieldText(big, 0, nullptr, text); }), 0x603E);
    std::string limit(511, 'x');
    Term ok{};
    setStringCounted(ok, 511, limit.c_str());
    // Text of 511 characters is still accepted, and its full length is returned.
    EXPECT_EQ(formatFieldText(ok, 0, nullptr, text), 511);
}

TEST_F(FormsTest, NoGetsAndTheActiveChecks) {
    EXPECT_EQ(firstGet(), nullptr);
    // With no GET defined the run must return by itself, since no key has been scripted here. It
    // then reports key value 16 and no last key.
    runRead(false);
    EXPECT_EQ(readKeyValue(), 16);
    EXPECT_EQ(readLastKey(), 0);
    EXPECT_FALSE(readActive());
    // Clearing an empty list is allowed and leaves the count at zero.
    clearGets();
    EXPECT_EQ(getCount(), 0);
}

TEST_F(FormsTest, MachineTableShape) {
    // The table refers to states, actions and conditions by number. A number outside its range
    // would index past the end of an array at run time, so the bounds are checked for the whole
    // table here.
    for (int s = 0; s < kReadStateCount; ++s) {
        const MachineState& m = kReadStates[s];
        EXPECT_LT(m.action, kReadActionCount) << s;
        for (int i = 0; i < m.count; ++i) {
            EXPECT_LT(m.to[i].next, kReadStateCount) << s;
            EXPECT_LT(m.to[i].a, kReadConditionCount) << s;
            EXPECT_LT(m.to[i].b, kReadConditionCount) << s;
            // Only the last transition may be unconditional.
            if (m.to[i].test == TransitionTest::Always) {
                // The picker takes the first transition that holds, so anything placed after an
                // unconditional one could never be reached.
                EXPECT_EQ(i, m.count - 1) << s;
            }
        }
        // Every state but S39 (waits again) and S54 (stops) ends in an else.
        if (s != 39 && s != kReadStopState) {
            EXPECT_EQ(m.to[m.count - 1].test, TransitionTest::Always) << s;
        }
    }
    EXPECT_EQ(kReadStates[kReadStopState].action, 9);
    EXPECT_EQ(kReadStates[kReadStopState].count, 0);
    EXPECT_EQ(kReadStates[kReadStartState].action, 14);
}

TEST_F(FormsTest, TransitionPicker) {
    // Indexed by condition number. Each case lists in its "on" member the conditions that hold,
    // and the rest stay false.
    bool flags[kReadConditionCount] = {};
    struct Case {
        int state;
        std::initializer_list<int> on;
        int next;
    };
    // The order of the transitions decides. In state 44 conditions 0 and 1 together lead to 6, but
    // condition 0 alone falls through to 30. A state in which nothing matches returns its own
    // number, as 39 does with an empty list.
    const Case cases[] = {
        {44, {}, 39},                           // nothing holds: wait for a key
        {44, {0, 1}, 6},                        // empty field, going left
        {44, {0}, 30},                          // empty field, going right
        {44, {2, 1}, 0},                        // literal, going left
        {44, {2}, 1},       {39, {}, 39},       // no transition: the key is ignored
        {39, {18, 19}, 42},                     // Enter in a numeric field
        {39, {18}, 24},     {39, {9, 12}, 10},  // BS before the class "left"
        {2, {34}, 13},                          // C33 or C34
        {7, {5}, 29},                           // C5 and C6 needs both
        {7, {5, 6}, 6},     {3, {30}, 25},      // A without a letter
        {3, {30, 31}, 52},
    };
    for (const Case& c : cases) {
        // Conditions left over from the previous case could satisfy an earlier transition, so the
        // flags are cleared first.
        for (bool& f : flags) f = false;
        for (int k : c.on) flags[k] = true;
        EXPECT_EQ(nextReadState(c.state, flags), c.next) << "S" << c.state;
    }
}

TEST_F(FormsTest, RunLength) {
    // Only the text, the template, their lengths and the type are filled in, and the remaining
    // members stay zero.
    ReadState s{};
    std::strcpy(s.text, "12/30/87");
    s.length = 8;
    s.templ = "99/99/99";
    s.templLength = 8;
    s.loaded.type = TermType::Date;
    // A run counts the input positions from the given one up to the next literal. From position 0
    // that is "12", so 2, and from position 1 only one is left.
    EXPECT_EQ(runLength(s, 0), 2);
    EXPECT_EQ(runLength(s, 1), 1);
    EXPECT_EQ(runLength(s, 2), 0);  // on a literal
    EXPECT_EQ(runLength(s, 6), 2);
    // The end of the text also ends a run: with length 7, position 6 is the last character, so the
    // run shrinks from 2 to 1.
    s.length = 7;  // the text shorter than the template
    EXPECT_EQ(runLength(s, 6), 1);
    // A position before the start of the text gives an empty run.
    EXPECT_EQ(runLength(s, -1), 0);
}
