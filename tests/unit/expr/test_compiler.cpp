// Tests of the expression compiler: instruction lists for precedence,
// folding, scanning and calls, the compile modes (partial, list, source
// capture, assignment, slot, deferred), compile errors, the byte layout of
// literals and statements, name lists, appendStream and the function
// table's lookup rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/xfree.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/dcode.h"
#include "expr/disasm.h"
#include "expr/evaluator.h"
#include "expr/functable.h"
#include "unit/core/catch_helper.h"

namespace qb {
namespace {

using test::catchRaised;

// Turns expression text into code streams and compares them with expected results in one of four
// forms: a disassembled listing, the raw bytes, the place in the text where compilation stopped,
// or the error code raised. Each helper releases the stream it compiled before it returns, so a
// test can check afterwards that no stream memory is left. Tests that build streams by hand
// release them themselves. SetUp gives each test its arena and temp space, and without an arena
// the test body does not run.
class CompilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(arenaCreate(65535), 0u);
        setTempSpaceSize(kDefaultTempSpace);
    }

    // The listing, or "error 0x...." when the text does not compile.
    static std::string listing(const char* text, unsigned flags = 0, bool details = false) {
        std::string out;
        // The stream is compiled, listed and released inside the lambda, so a raised error skips
        // the rest and leaves `out` empty. The result then has to come from the caught code.
        auto caught = catchRaised([&] {
            CodeStream* s = compileExpression(text, nullptr, flags);
            DisasmOptions o;
            o.details = details;
            out = disassemble(s, o);
            releaseStream(s);
        });
        // A code of zero or more means that something was raised; a negative one means the lambda
        // ran to its end.
        if (caught.code >= 0) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "error 0x%04X", caught.code);
            return buffer;
        }
        return out;
    }
    // Partial mode: the listing and the text where the expression ended.
    static std::pair<std::string, std::string> partial(const char* text, unsigned flags = 0) {
        // `end` is set to point into the caller's text, and the returned pair copies the rest of
        // the text from there. Errors are not caught here, so this helper is for text that
        // compiles; compileError handles the others.
        const char* end = nullptr;
        CodeStream* s = compileExpression(text, &end, flags);
        std::string out = disassemble(s);
        releaseStream(s);
        return {out, end};
    }
    // Passing the address of `end` selects partial mode, where text after the expression is left
    // for the caller. With a null pointer the whole text must be one expression, so the same input
    // can give an error in one mode and none in the other.
    static int compileError(const char* text, unsigned flags = 0, bool partialMode = false) {
        return catchRaised([&] {
                   const char* end = nullptr;
                   releaseStream(compileExpression(text, partialMode ? &end : nullptr, flags));
               })
            .code;
    }
    // Goes through byteAt rather than the stream's buffer, and covers the whole length including
    // the closing END.
    static std::vector<std::uint8_t> bytesOf(CodeStream* s) {
        std::vector<std::uint8_t> out;
        for (std::uint16_t i = 0; i < s->length; ++i) out.push_back(byteAt(s, i));
        return out;
    }
};

struct ListingCase {
    const char* text;
    const char* expected;
};

// Operators come out after their operands, so the order in the listing shows the precedence. The
// CMP argument is a mask of accepted outcomes: 1 less, 2 equal, 4 greater. So <= is 1+2 = 3, # is
// 1+4 = 5 and >= is 2+4 = 6. MULDIV is 0 for /, 1 for * and 2 for power; ADDSUB is 3 for + and 4
// for -.
TEST_F(CompilerTest, InstructionLists) {
    // INC and DEC hold the constant less one, so A+1 gives INC 0 and a-8 gives DEC 7. INDEX
    // likewise holds the subscript count less one. Folding needs the literal to be still waiting
    // when the operator is emitted: a comma leaves it so, while a closing bracket pushes it first
    // and an ADDSUB follows.
    const ListingCase cases[] = {
        {"1+2*3", "PUSH 1, PUSH 2, PUSH 3, MULDIV 1, ADDSUB 3, END"},
        {"2**3**2", "PUSH 2, PUSH 3, MULDIV 2, PUSH 2, MULDIV 2, END"},  // from the left
        {"-2^2", "PUSH 2, NEG, PUSH 2, MULDIV 2, END"},  // unary minus binds tighter
        {"a - b - c", "PUSH A, PUSH B, ADDSUB 4, PUSH C, ADDSUB 4, END"},
        {"a < b .OR. c # d .AND. .NOT. e",
         "PUSH A, PUSH B, CMP 1, PUSH C, PUSH D, CMP 5, PUSH E, NOT, ANDOR 0, ANDOR 1, END"},
        {"a<=b .and. a<>b .and. a>=b .and. a==b .and. a!==b .and. a!=b",
         "PUSH A, PUSH B, CMP 3, PUSH A, PUSH B, CMP 5, ANDOR 0, PUSH A, PUSH B, CMP 6, ANDOR 0, "
         "PUSH A, PUSH B, CMPX 2, ANDOR 0, PUSH A, PUSH B, CMPX 5, ANDOR 0, PUSH A, PUSH B, CMP 5, "
         "ANDOR 0, END"},
        {"x $ y / 2", "PUSH X, PUSH Y, PUSH 2, MULDIV 0, CONTAINS, END"},
        {"+a", "PUSH A, END"},
        // constant folding: single digits 1..8 only
        {"A+1", "PUSH A, INC 0, END"},
        {"a-8", "PUSH A, DEC 7, END"},
        {"A+9", "PUSH A, PUSH 9, ADDSUB 3, END"},
        {"A+1.0", "PUSH A, PUSH 1.0, ADDSUB 3, END"},
        {"A+10", "PUSH A, PUSH 10, ADDSUB 3, END"},
        {"(a+1)", "PUSH A, PUSH 1, ADDSUB 3, END"},  // ")" emits its operand
        // the point before AND/OR belongs to the operator
        {"x.AND.y", "PUSH X, PUSH Y, ANDOR 0, END"},
        {"a=1.AND.y", "PUSH A, PUSH 1, CMP 2, PUSH Y, ANDOR 0, END"},
        {"b=2.or.x", "PUSH B, PUSH 2, CMP 2, PUSH X, ANDOR 1, END"},
        {".t. .OR. .F.", "PUSH .T., PUSH .F., ANDOR 1, END"},
        // strings: three delimiters; "[" at operand position is one
        {"\"a'b\"", "PUSH \"a'b\", END"},
        {"[abc]", "PUSH \"abc\", END"},
        {"a[2]", "PUSH A, PUSH 2, INDEX 0, END"},
        {"a(1, 2)", "PUSH A, PUSH 1, PUSH 2, INDEX 1, END"},
        {"a [i, j+1]", "PUSH A, PUSH I, PUSH J, PUSH 1, ADDSUB 3, INDEX 1, END"},  // "]" emits
        {"f(j+1, i)", "PUSH F, PUSH J, INC 0, PUSH I, INDEX 1, END"},              // "," folds
        {"m->x", "PUSH M, PUSH X, ALIAS, END"},
        // calls and the abbreviation rule
        {"subs('abc',2)", "PUSH \"abc\", PUSH 2, CALL 2 SUBSTR, END"},
        {"subst('abc',2)", "PUSH \"abc\", PUSH 2, CALL 2 SUBSTR, END"},
        {"sub(1,2)", "PUSH SUB, PUSH 1, PUSH 2, INDEX 1, END"},  // 3 letters: an array
        {"tran(1,'9')", "PUSH 1, PUSH \"9\", CALL 2 TRANSFORM, END"},
        {"date()", "CALL 0 DATE, END"},
        {"str(1, 10, 2) + 'x'", "PUSH 1, PUSH 10, PUSH 2, CALL 3 STR, PUSH \"x\", ADDSUB 3, END"},
        {"f(1) ", "PUSH F, PUSH 1, INDEX 0, END"},
        {"LEN(UPPER(s))", "PUSH S, CALL 1 UPPER, CALL 1 LEN, END"},
        {"DTOC(d + 10)", "PUSH D, PUSH 10, ADDSUB 3, CALL 1 DTOC, END"},  // a name may be a date
        {"STR(DATE() - d)", "CALL 0 DATE, PUSH D, ADDSUB 4, CALL 1 STR, END"},
        {"iif(c, a, b) + 1", "PUSH C, PUSH A, PUSH B, CALL 3 IIF, INC 0, END"},
        {".NOT.(a=b)", "PUSH A, PUSH B, CMP 2, NOT, END"},
        {"!a", "PUSH A, NOT, END"},
        {"((x))", "PUSH X, END"},
    };
    for (const auto& c : cases) EXPECT_EQ(listing(c.text), c.expected) << c.text;
}

// The width counts digits and not the point: 123.45 has width 5 and 2 decimals. Leading zeros
// count too, so 007 keeps width 3 although its value is 7.
TEST_F(CompilerTest, NumericLiteralWidthsAndPackedSizes) {
    const ListingCase cases[] = {
        {"123.45", "PUSH 123.45 (w5 d2), END"}, {"1.5E3", "PUSH 1500 (w4 d0), END"},
        {"15E-2", "PUSH 0.15 (w2 d2), END"},    {".5", "PUSH 0.5 (w1 d1), END"},
        {"1.", "PUSH 1 (w1 d0), END"},          {"007", "PUSH 7 (w3 d0), END"},
    };
    for (const auto& c : cases) EXPECT_EQ(listing(c.text, 0, true), c.expected) << c.text;

    // Short forms with a 2- or 4-byte tail, long form (PUSH + type + packed + END).
    const std::pair<const char*, int> sizes[] = {
        {"1", 2 + 3 + 1},
        {"0.5", 2 + 3 + 1},
        {"100000", 2 + 5 + 1},
        {"0.1", 2 + 10 + 1},
        {"1234567890123456", 2 + 10 + 1},
        {"1.2345", 2 + 10 + 1},
    };
    for (const auto& [text, size] : sizes) {
        CodeStream* s = compileExpression(text, nullptr, 0);
        EXPECT_EQ(s->length, size) << text;
        releaseStream(s);
    }
}

TEST_F(CompilerTest, LiteralByteLayout) {
    CodeStream* s = compileExpression("x = 'ab' .OR. 1 > .5", nullptr, 0);
    // An instruction byte holds the opcode in its low five bits and the argument in the top three.
    // 0x41 is 010 00001, opcode 1 (CMP) with argument 2; 0x26 is 001 00110, opcode 6 (ANDOR) with
    // argument 1. Names are stored in upper case, and counts have their low byte first.
    std::vector<std::uint8_t> expected = {
        0x0A, 0x02, 0x02, 0x00, 'X',  0x00,        // PUSH symbol, count includes the NUL
        0x0A, 0x10, 0x03, 0x00, 'a',  'b',  0x00,  // PUSH character
        0x41,                                      // CMP mask 2
        0x0A, 0x01, 0x84, 0xF0, 0x3F,              // 1: short form 1 0 0001 00, bytes 6, 7
        0x0A, 0x01, 0x85, 0xE0, 0x3F,              // .5: width 1, decimals 1
        0x81,                                      // CMP mask 4
        0x26, 0x0C};                               // ANDOR 1, END
    EXPECT_EQ(bytesOf(s), expected);
    releaseStream(s);

    s = createStream(kMemoryStreamHandle, false);
    // A new stream already holds one END. It has to go first, or the date would follow an END and
    // the expected bytes would begin with 0x0C.
    unreserve(s, 1);
    // 730550 is 0x000B25B6, stored low byte first as B6 25 0B 00.
    emitPushDate(s, 730550);
    emitOp(s, opByte(OpEnd));
    // The END emitted just before does not show up in the expected bytes, because the statement is
    // written where that END stood. The values go out low byte first: 0x01020304 as 04 03 02 01,
    // 0x0506 as 06 05, followed by two zero bytes.
    emitXsegStatement(s, 3, 0x01020304, 0x0506);
    std::uint8_t record[5] = {7, 1, 0, 0x40, 0};
    // The argument 5 is also the number of record bytes copied after the opcode, and the command
    // leaves a closing END behind it.
    emitCommand(s, 5, record);
    expected = {0x0A, 0x04, 0xB6, 0x25, 0x0B, 0x00,                    // PUSH date
                0x70, 0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x00, 0x00,  // XSEG 3
                0xAD, 7,    1,    0,    0x40, 0,    0x0C};             // CMD 5, END
    EXPECT_EQ(bytesOf(s), expected);
    EXPECT_EQ(disassemble(s),
              "PUSH DATE 730550, XSEG 3 16909060 1286 0, CMD 5 07 01 00 40 00, END");
    // The record length has to fit the three-bit argument, so 7 is the largest and 8 is refused.
    EXPECT_EQ(catchRaised([&] { emitCommand(s, 8, record); }).code, 0x4026);
    releaseStream(s);
}

// The exact bytes of representative expressions: opcode bytes with their
// 3-bit arguments, the three packed-number forms, CALL's function number.
TEST_F(CompilerTest, ExpressionBytes) {
    // 100000 is the double 0x40F86A0000000000. Its low four bytes are zero, so only 00 6A F8 40 is
    // stored, behind the header 0xD8 that carries width 6 and no decimals. In the last case DEC
    // comes before the second operand of #, since subtraction binds tighter than comparison.
    const struct {
        const char* text;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"-a + 100000 * 0.1",
         {0x0A, 0x02, 0x02, 0x00, 'A',  0x00,        // PUSH A
          0x0B,                                      // NEG
          0x0A, 0x01, 0xD8, 0x00, 0x6A, 0xF8, 0x40,  // 1 1 0110 00: bytes 4..7
          0x0A, 0x01, 0x02, 0x01, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F,  // long: w2 d1
          0x23, 0x64, 0x0C}},  // MULDIV 1, ADDSUB 3, END
        {"SUBSTR(s, 2) = 'x' .AND. .T.",
         {0x0A, 0x02, 0x02, 0x00, 'S', 0x00, 0x0A, 0x01, 0x84, 0x00, 0x40,  // 2
          0x49, 75,                                                         // CALL 2, SUBSTR
          0x0A, 0x10, 0x02, 0x00, 'x', 0x00,
          0x41,              // CMP 2
          0x0A, 0x08, 0x01,  // .T.
          0x06, 0x0C}},      // ANDOR 0, END
        {"b - 3 # c[1, 2]",
         {0x0A, 0x02, 0x02, 0x00, 'B',  0x00,
          0x57,  // DEC 2 (k = 3)
          0x0A, 0x02, 0x02, 0x00, 'C',  0x00, 0x0A, 0x01, 0x84, 0xF0,
          0x3F, 0x0A, 0x01, 0x84, 0x00, 0x40, 0x28, 0xA1, 0x0C}},  // INDEX 1, CMP 5, END
    };
    for (const auto& c : cases) {
        CodeStream* s = compileExpression(c.text, nullptr, 0);
        EXPECT_EQ(bytesOf(s), c.bytes) << c.text;
        releaseStream(s);
    }
}

// A statement as the parser and the program runner build it: header, slot
// code (a list and a deferred condition), command record, END.
TEST_F(CompilerTest, StatementBytes) {
    CodeStream* s = createStream(kMemoryStreamHandle, false);
    // The statement header takes the place of the stream's first END, so no unreserve is needed
    // here: the expected bytes start with 0xAF.
    emitStatement(s, 5);
    // The slot number travels in the low bits of the flags, next to the mode bits.
    CodeStream* list = compileExpression("x, 'y'", nullptr, CompileList | CompileSlot | 3);
    // A three-bit argument reaches only slot 7. Slot 9 is therefore written as SLOTHI with 9 - 8 =
    // 1.
    CodeStream* cond = compileExpression("age > 30", nullptr, CompileDeferred | CompileSlot | 9);
    // Each append overwrites the END that closed the destination so far. That is why no 0x0C
    // stands between the list's NULL and the SLOTHI byte. The sources still belong to the caller,
    // who releases them below.
    appendStream(s, list);
    appendStream(s, cond);
    std::uint8_t record[1] = {12};
    emitCommand(s, 1, record);
    std::vector<std::uint8_t> expected = {
        0xAF,  // STMT 5
        0x73,  // SLOT 3
        0x0A, 0x02, 0x02, 0x00, 'X', 0x00, 0x0A, 0x10, 0x02, 0x00, 'y',  0x00,
        0x15,  // NULL
        0x34,  // SLOTHI 1 (slot 9)
        0x11,  // BLOCK
        0x0A, 0x02, 0x04, 0x00, 'A', 'G',  'E',  0x00, 0x0A, 0x01, 0x88, 0x3E, 0x40,  // 30: width 2
        0x81, 0x0C,  // CMP 4, END of the block
        0x2D, 12,    // CMD 1
        0x0C};
    EXPECT_EQ(bytesOf(s), expected);
    releaseStream(cond);
    releaseStream(list);
    releaseStream(s);
}

// The end position is the first character that is not a blank after the expression, so the caller
// can go on parsing right there. In assignment mode a bare = ends the expression, but <= is still
// read as a comparison. A doubled quote is no escape: the string closes at the second quote and
// the rest is left over.
TEST_F(CompilerTest, PartialModeEndPositions) {
    struct Case {
        const char* text;
        unsigned flags;
        const char* code;
        const char* rest;
    } cases[] = {
        {"a + b TO c", 0, "PUSH A, PUSH B, ADDSUB 3, END", "TO c"},
        {"x, y", 0, "PUSH X, END", ", y"},  // a comma outside a call or list
        {"f(1, 2) , 3", 0, "PUSH F, PUSH 1, PUSH 2, INDEX 1, END", ", 3"},
        {"x = 5", CompileAssignment, "PUSH X, END", "= 5"},
        {"x <= 5 = y", CompileAssignment, "PUSH X, PUSH 5, CMP 3, END", "= y"},
        {"a ;rest", 0, "PUSH A, END", ";rest"},
        {"'It''s'", 0, "PUSH \"It\", END", "'s'"},
    };
    for (const auto& c : cases) {
        auto [code, rest] = partial(c.text, c.flags);
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
    // A semicolon can end an expression only where an operand is complete; after the plus it
    // counts as a missing operand, even in partial mode.
    EXPECT_EQ(compileError("a + ;", 0, true), 0x4008);  // an operator still wants its operand
    // The same texts that stop cleanly in partial mode fail here, because nobody takes the
    // leftover text.
    EXPECT_EQ(compileError("a + b TO c"), 0x4006);
    EXPECT_EQ(compileError("'It''s'"), 0x4006);
}

TEST_F(CompilerTest, ListModeSlotsAndDeferredCode) {
    // NULL marks the end of the list, after the last item.
    EXPECT_EQ(listing("name, age", CompileList), "PUSH NAME, PUSH AGE, NULL, END");
    // With source capture each item is followed by its own text exactly as typed, up to the comma.
    // Blanks on either side are kept, hence "name " and " age*2".
    EXPECT_EQ(listing("name , age*2", CompileList | CompileSourceText),
              "PUSH NAME, PUSH <name >, PUSH AGE, PUSH 2, MULDIV 1, PUSH < age*2>, NULL, END");
    // Commas inside calls stay arguments; the source text runs to the end position.
    auto [code, rest] =
        partial("name, substr(a,1,2) FOR age > 30", CompileList | CompileSourceText);
    EXPECT_EQ(
        code,
        "PUSH NAME, PUSH name, PUSH A, PUSH 1, PUSH 2, CALL 3 SUBSTR, PUSH < substr(a,1,2) >, "
        "NULL, END");
    EXPECT_EQ(rest, "FOR age > 30");
    // The first END closes the BLOCK and the second closes the code. Code that walks such a stream
    // must count levels and not stop at the first END.
    EXPECT_EQ(listing("age > 30", CompileSlot | CompileDeferred | 7),
              "SLOT 7, BLOCK, PUSH AGE, PUSH 30, CMP 4, END, END");
    EXPECT_EQ(listing("1", CompileSlot | 9), "SLOTHI 1, PUSH 1, END");
    // The whole list goes into a single block, so its NULL terminator lies inside the BLOCK as
    // well.
    EXPECT_EQ(listing("a, b", CompileList | CompileSlot | CompileDeferred | 6),
              "SLOT 6, BLOCK, PUSH A, PUSH B, NULL, END, END");
    // The two faults differ in what is found where an operand belongs: the end of the text gives
    // 0x4008, another comma gives 0x400F.
    EXPECT_EQ(compileError("a,", CompileList), 0x4008);
    EXPECT_EQ(compileError("a,,b", CompileList), 0x400F);
}

TEST_F(CompilerTest, CompileErrors) {
    // The type errors all involve literals or functions with a known result type. A bare name can
    // hold any type at run time, so `x.AND.y` compiles while `1 .AND. .T.` does not. Bracket
    // faults have separate codes: 0x401A for the wrong kind of closer, 0x400D and 0x401B for a
    // closer with no opener, 0x4048 and 0x4049 for one never closed.
    const std::pair<const char*, int> cases[] = {
        {"", 0x4008},
        {"   ", 0x4008},
        {"(a+)", 0x4008},
        {"()", 0x4008},
        {"a[]", 0x4008},
        {"a +", 0x4008},
        {"a b", 0x4006},
        {";", 0x4007},
        {"a # ~", 0x4007},
        {"STUFF('a',1,2,'b',5)", 0x4009},
        {"DATE(1)", 0x4009},
        {"SUBSTR('a')", 0x400A},
        {"STUFF('a',1,2)", 0x400A},
        {"1(2)", 0x400B},
        {"(a+b)(2)", 0x400B},
        {"a)", 0x400D},
        {"a .NOT. b", 0x400E},
        {"a ! b", 0x400E},
        {"* 2", 0x400F},
        {".AND. a", 0x400F},
        {"1[2]", 0x4018},
        {"a()", 0x4018},
        {"a[1][2]", 0x4018},
        {"(a]", 0x401A},
        {"a[1)", 0x401A},
        {"a]", 0x401B},
        {"a[1,2,3,4,5,6,7,8]", 0x4033},
        {"a[1", 0x4048},
        {"(a", 0x4049},
        {"UPPER('a'", 0x4049},
        {"'abc", 0x404A},
        {"[abc", 0x404A},
        // compile-time types
        {"1 + 'a'", 0x4002},
        {".NOT. 1", 0x4002},
        {"UPPER(1)", 0x4002},
        {"'a' * 2", 0x4002},
        {"1 .AND. .T.", 0x4002},
        {"a[1, 'x']", 0x4002},
        {"3 $ 'abc'", 0x4002},
        {"DATE() + DATE() > 'x'", 0x4002},
        {"1->a", 0x4002},
        {"1 = 'a'", 0x4002},
        // 1.AND.y splits into 1 .AND. y (not "1." and a name, 0x4006) and
        // then fails the type check; sub( is an array, so 'abc' is a subscript.
        {"1.AND.y", 0x4002},
        {"1.OR.x", 0x4002},
        {"sub('abc',2)", 0x4002},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(compileError(text), code) << text;
    // Seven subscripts are the most allowed; the table above has the same text with an eighth,
    // which raises 0x4033.
    EXPECT_EQ(listing("a[1,2,3,4,5,6,7]"),
              "PUSH A, PUSH 1, PUSH 2, PUSH 3, PUSH 4, PUSH 5, PUSH 6, PUSH 7, INDEX 6, END");
    // A failed compilation leaves no mark and no stream behind.
    EXPECT_EQ(tempDepth(), 0);
    // Checked once after the whole table, so a stream leaked by any of the failed compilations
    // would show up here.
    EXPECT_EQ(memUsage(TagDcode).count, 0);
}

TEST_F(CompilerTest, NestingLimit) {
    auto nested = [](int n) { return std::string(n, '(') + "1" + std::string(n, ')'); };
    // 31 and 32 lie on either side of the limit. The parentheses themselves add no code, so even
    // the deepest accepted text lists as a single PUSH.
    EXPECT_EQ(listing(nested(31).c_str()), "PUSH 1, END");
    EXPECT_EQ(compileError(nested(32).c_str()), 0x404C);
    // The operand area above the evaluation stack's top is bounded too.
    std::string many = "a[1";
    // Builds 81 subscripts, far above the limit of seven. The error is still 0x404C and not
    // 0x4033, so the operand area runs out before the subscripts are counted.
    for (int i = 0; i < 80; ++i) many += ",1";
    EXPECT_EQ(compileError((many + "]").c_str()), 0x404C);
}

TEST_F(CompilerTest, NameLists) {
    // The point is not in this set, so people.dbf stays one name.
    const char* delimiters = ",=|\";<>[] \t";
    const char* text = "  people.dbf , Ages.ndx  TO x";
    const char* cursor = text;
    // Names are taken as typed, without the upper-casing that expressions get. The blanks around
    // them are dropped, and the cursor moves past the list: with no comma after Ages.ndx, it stops
    // at TO.
    CodeStream* s = compileNameList(&cursor, delimiters, CompileList | CompileSlot | 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(disassemble(s), "SLOT 2, PUSH <people.dbf>, PUSH <Ages.ndx>, NULL, END");
    EXPECT_STREQ(cursor, "TO x");
    releaseStream(s);

    cursor = "rest of line  ";
    s = compileNameList(&cursor, "", 0);
    ASSERT_NE(s, nullptr);
    // The trailing blanks belong to the name here, unlike in the list above.
    EXPECT_EQ(disassemble(s), "PUSH <rest of line  >, END");
    EXPECT_STREQ(cursor, "");
    releaseStream(s);

    // With no name before the comma the result is null rather than an error. The cursor stays
    // where it was, with even the leading blanks unread, so the caller can try another reading of
    // the text.
    cursor = "  , x";
    EXPECT_EQ(compileNameList(&cursor, delimiters, CompileList), nullptr);
    EXPECT_STREQ(cursor, "  , x");
    EXPECT_EQ(memUsage(TagDcode).count, 0);
}

TEST_F(CompilerTest, AppendStreamCopiesToTheClosingEnd) {
    CodeStream* dest = compileExpression("1", nullptr, CompileSlot | 0);
    CodeStream* arg = compileExpression("a > 1", nullptr, CompileSlot | CompileDeferred | 7);
    // The END inside the block is at level 1 and is copied along; only the one at level 0 stops
    // the copy.
    appendStream(dest, arg);
    std::uint8_t record[1] = {5};
    emitCommand(dest, 1, record);
    EXPECT_EQ(disassemble(dest),
              "SLOT 0, PUSH 1, SLOT 7, BLOCK, PUSH A, PUSH 1, CMP 4, END, CMD 1 05, END");
    // Code after the END that closes the source at level 0 is not copied:
    // `two` holds END (from its creation), NULL, END.
    CodeStream* two = createStream(kMemoryStreamHandle, false);
    emitOp(two, opByte(OpNull));
    emitOp(two, opByte(OpEnd));
    // The first byte of `two` already closes level 0, so nothing is copied and the destination
    // must list exactly as before, with a single closing END.
    appendStream(dest, two);
    EXPECT_EQ(disassemble(dest),
              "SLOT 0, PUSH 1, SLOT 7, BLOCK, PUSH A, PUSH 1, CMP 4, END, CMD 1 05, END");
    releaseStream(two);
    releaseStream(arg);
    releaseStream(dest);
}

// A memory stream's literal may be longer than a code block: appending
// it once overran a block-sized copy buffer.
TEST_F(CompilerTest, AppendStreamCopiesLiteralsLongerThanABlock) {
    // The literal takes 1 + 1 + 2 + 1001 = 1005 bytes with opcode, type, count and NUL, nearly two
    // blocks of 512.
    const std::string chars(1000, 'x');
    const std::string text = "\"" + chars + "\"";
    CodeStream* dest = compileExpression("1", nullptr, CompileSlot | 0);
    CodeStream* arg = compileExpression(text.c_str(), nullptr, 0);
    appendStream(dest, arg);
    EXPECT_EQ(disassemble(dest), "SLOT 0, PUSH 1, PUSH " + text + ", END");
    releaseStream(arg);
    releaseStream(dest);
}

// Every opcode with argument 1, listed and measured from its row: reserved
// ones by number, operand bytes as their layout says.
TEST(OpcodeTable, EveryOpcodeIsListedAndMeasuredFromItsRow) {
    std::vector<std::uint8_t> code;
    std::vector<std::size_t> lengths;
    for (unsigned op = 0; op < 32; ++op) {
        // Without this gap the listing would stop at that opcode and the later ones would go
        // unchecked.
        if (op == OpEob) continue;  // ends a listing of a paged stream
        std::size_t start = code.size();
        code.push_back(static_cast<std::uint8_t>(op | (1u << 5)));
        // CALL is followed by a byte with the function number; its own argument is the number of
        // values passed.
        if (op == OpCall) code.push_back(5);  // CHR
        // Argument 1 announces a record of one byte, so exactly one has to follow.
        if (op == OpCmd) code.push_back(0x11);
        if (op == OpXseg)
            for (std::uint8_t b = 1; b <= 8; ++b) code.push_back(b);
        // Type byte and value for .T.; the argument bits of PUSH do not appear in its listing.
        if (op == OpPush) code.insert(code.end(), {LitLogical, 1});
        lengths.push_back(code.size() - start);
    }
    std::string listing;
    std::size_t at = 0;
    for (std::size_t expected : lengths) {
        std::size_t size = 0;
        if (!listing.empty()) listing += ", ";
        // The length is measured twice, once by the lister through `size` and once by
        // instructionLength. Both must agree with the bytes built above, or walking a stream and
        // listing it would drift apart.
        listing += instructionText(code.data() + at, code.size() - at, &size);
        EXPECT_EQ(size, expected) << listing;
        EXPECT_EQ(static_cast<std::size_t>(instructionLength(code.data() + at)), expected);
        // A size of zero has already failed the check above; moving on by one byte keeps the loop
        // from reading the same instruction again.
        at += size ? size : 1;
    }
    EXPECT_EQ(listing,
              "OP0 1, CMP 1, CONTAINS/1, MULDIV 1, ADDSUB 1, ALIAS/1, ANDOR 1, NOT/1, INDEX 1, "
              "CALL 1 CHR, PUSH .T., NEG/1, END/1, CMD 1 11, STMT 1, XSEG 1 67305985 1541 2055, "
              "BLOCK/1, OP18 1, SLOT 1, SLOTHI 1, NULL/1, INC 1, DEC 1, CMPX 1, OP25 1, OP26 1, "
              "OP27 1, OP28 1, OP29 1, OP30 1, OP31 1");
    // A cut-off instruction has no length.
    EXPECT_EQ(boundedInstructionLength(code.data(), 0), 0u);
    // CALL needs its function number as a second byte. With one byte available the bounded form
    // answers 0 instead of a length that runs past the end.
    const std::uint8_t call[] = {opByte(OpCall, 1)};
    EXPECT_EQ(boundedInstructionLength(call, 1), 0u);
}

// A signature in letters: result types, then each argument's types, an
// optional one in brackets.
std::string signatureText(const FunctionSignature& sig) {
    // Bit i of the mask stands for letter i of "NSDLCMA", so a mask with bits 0 and 4 set prints
    // as NC.
    auto letters = [](TypeMask mask) {
        std::string out;
        const char* names = "NSDLCMA";
        for (int bit = 0; bit < 7; ++bit)
            if (mask & (1u << bit)) out += names[bit];
        return out;
    };
    std::string out = letters(sig.result) + "(";
    // There is no stored argument count: the loop ends at the first position whose arity is
    // ArityNone. arityOf must therefore accept an index one past the last argument.
    for (int i = 0; arityOf(sig, i) != ArityNone; ++i) {
        if (i) out += ' ';
        bool optional = arityOf(sig, i) == ArityOptional;
        out += (optional ? "[" : "") + letters(sig.args[i]) + (optional ? "]" : "");
    }
    return out + ")";
}

// Every function's number, name and signature: compiled programs carry the
// numbers, and the compiler checks calls against the signatures.
TEST(FunctionTable, NumbersNamesAndSignaturesAreAStoredContract) {
    // The row's position is the function number, so the order matters as much as the text. A row
    // put in the middle would shift all later numbers, and programs already compiled would call
    // the wrong functions.
    const std::pair<const char*, const char*> table[] = {
        {"ABS", "N(N)"},
        {"ASC", "N(C)"},
        {"AT", "N(NDLC CA)"},
        {"BOF", "L()"},
        {"CDOW", "C(D)"},
        {"CHR", "C(N)"},
        {"CMDLEVEL", "N()"},
        {"CMONTH", "C(D)"},
        {"COL", "N()"},
        {"CTOD", "D(C)"},
        {"DATE", "D()"},
        {"DAY", "N(D)"},
        {"DBF", "C()"},
        {"DELETED", "L()"},
        {"DISKSPACE", "N()"},
        {"DOW", "N(D)"},
        {"DTOC", "C(D)"},
        {"EOF", "L()"},
        {"ERROR", "N()"},
        {"EVAL", "NDLC(C)"},
        {"EXP", "N(N)"},
        {"FEOF", "L(N)"},
        {"FIELD", "C(N)"},
        {"FILE", "L(C)"},
        {"FKLABEL", "C(N)"},
        {"FKMAX", "N()"},
        {"FOUND", "L()"},
        {"GETENV", "C(C)"},
        {"IIF", "NSDLCM(L NSDLCM NSDLCM)"},
        {"INKEY", "N()"},
        {"INT", "N(N)"},
        {"ISALPHA", "L(C)"},
        {"ISCOLOR", "L()"},
        {"ISDIGIT", "L(C)"},
        {"ISLOWER", "L(C)"},
        {"ISRESIDENT", "L()"},
        {"ISUPPER", "L(C)"},
        {"KEYEXP", "C([N])"},
        {"LASTKEY", "N()"},
        {"LEFT", "C(C N)"},
        {"LEN", "N(CA)"},
        {"LOG", "N(N)"},
        {"LOWER", "C(C)"},
        {"LTRIM", "C(C)"},
        {"LUPDATE", "D()"},
        {"MAX", "N(N N)"},
        {"MEMORY", "N()"},
        {"MESSAGE", "C()"},
        {"MIN", "N(N N)"},
        {"MOD", "N(N N)"},
        {"MONTH", "N(D)"},
        {"NDX", "C([N])"},
        {"OS", "C()"},
        {"PCOL", "N()"},
        {"PROCLEVEL", "N()"},
        {"PROCLINE", "N()"},
        {"PROCNAME", "C()"},
        {"PROW", "N()"},
        {"RADIX", "C(N [N] [N])"},
        {"RAWKEY", "N()"},
        {"READKEY", "N()"},
        {"RECCOUNT", "N()"},
        {"RECNO", "N()"},
        {"RECSIZE", "N()"},
        {"REPLICATE", "C(C N)"},
        {"RIGHT", "C(C N)"},
        {"ROUND", "N(N N)"},
        {"ROW", "N()"},
        {"RTRIM", "C(C)"},
        {"SCOPE", "L()"},
        {"SPACE", "C(N)"},
        {"SPAN", "N(C C)"},
        {"SQRT", "N(N)"},
        {"STR", "C(N [N] [N])"},
        {"STUFF", "C(C N N C)"},
        {"SUBSTR", "C(C N [N])"},
        {"TIME", "C()"},
        {"TRANSFORM", "C(NDLC C)"},
        {"TRIM", "C(C)"},
        {"TYPE", "C(C)"},
        {"UPPER", "C(C)"},
        {"VAL", "N(C)"},
        {"VERSION", "C()"},
        {"WCOL", "N()"},
        {"WHEIGHT", "N()"},
        {"WINDOW", "C()"},
        {"WROW", "N()"},
        {"WWIDTH", "N()"},
        {"YEAR", "N(D)"},
    };
    // This must be a fatal check, since the loop below indexes the table by function number and
    // would run past its end if the counts differed.
    ASSERT_EQ(kFunctionCount, static_cast<int>(std::size(table)));
    for (int n = 0; n < kFunctionCount; ++n) {
        EXPECT_STREQ(functionName(n), table[n].first) << n;
        EXPECT_EQ(signatureText(*functionSignature(n)), table[n].second) << table[n].first;
    }
    // Only these five have no body.
    std::string missing;
    // Lists the functions without a body in number order, so giving one a body, or removing one,
    // changes this string.
    for (int n = 0; n < kFunctionCount; ++n)
        if (!functionRow(n)->body) missing += std::string(functionName(n)) + " ";
    EXPECT_EQ(missing, "DISKSPACE FKLABEL FKMAX PCOL PROW ");
}

TEST(FunctionTable, LookupAndSignatures) {
    // Four letters or more may abbreviate a name; shorter ones must match in full, so SUB finds
    // nothing. If several names fit, the lowest number wins: PROC gives PROCLEVEL, ahead of
    // PROCLINE and PROCNAME, and PROCN is needed for the last. Letters beyond the full name, as in
    // DATEX, rule it out.
    const std::pair<const char*, const char*> cases[] = {
        {"ABS", "ABS"},        {"YEAR", "YEAR"},    {"SUBS", "SUBSTR"},    {"SUBST", "SUBSTR"},
        {"TRAN", "TRANSFORM"}, {"DELE", "DELETED"}, {"PROC", "PROCLEVEL"}, {"ISRE", "ISRESIDENT"},
        {"SUB", nullptr},      {"STRX", nullptr},   {"ZZZZ", nullptr},     {"TRANSFORMS", nullptr},
        {"PROCN", "PROCNAME"}, {"MESS", "MESSAGE"}, {"DATEX", nullptr},    {"A", nullptr},
    };
    for (const auto& [name, meaning] : cases) {
        int f = lookupFunction(name);
        if (!meaning) EXPECT_EQ(f, -1) << name;
        else EXPECT_STREQ(functionName(f), meaning) << name;
    }
    // The same 75 appears as the byte after CALL in the ExpressionBytes test.
    EXPECT_EQ(lookupFunction("SUBSTR"), 75);
    EXPECT_EQ(lookupFunction("IIF"), 28);
    const FunctionSignature* iif = functionSignature(28);
    // Argument positions count from zero, so 2 is the third and last argument of IIF, and 3 is
    // already past the end.
    EXPECT_EQ(arityOf(*iif, 2), ArityRequired);
    EXPECT_EQ(arityOf(*iif, 3), ArityNone);
    EXPECT_EQ(arityOf(*functionSignature(73), 1), ArityOptional);  // STR
    // Numbers run from 0 to 88, so 89 is the first invalid one and gives null, not an error.
    EXPECT_EQ(functionSignature(89), nullptr);
}

}  // namespace
}  // namespace qb
