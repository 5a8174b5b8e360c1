// Tests of the evaluator: results with their widths and decimals, strings,
// dates, comparisons and $, floating-point faults, the stacks and their
// limits, the SegFaultHandler protocol (end of code, error recovery, XSEG
// replacement, echo and step), skip modes and gotoOffset, CMD and its
// slots, evaluateText / evaluateCode, and a file-kind stream written,
// reopened and run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/builtins.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/dcode.h"
#include "expr/disasm.h"
#include "expr/evaluator.h"
#include "expr/functable.h"
#include "expr/mvars.h"
#include "expr/slots.h"
#include "platform/fs.h"
#include "unit/core/catch_helper.h"
#include "unit/support.h"

// C++ heap allocations made while g_countHeap is set (the test of running
// code without allocating switches it on around its evaluations).
namespace {
bool g_countHeap = false;
long g_heapAllocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (g_countHeap) ++g_heapAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Out of line, so that the compiler does not pair an inlined free with new.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace qb {
namespace {

using test::catchRaised;

// A value copied out of the evaluation stack.
struct Value {
    int error = -1;
    TermType type = TermType::Empty;
    double number = 0;
    int width = 0, decimals = 0;
    std::string text;  // Character; Symbol: name, "alias->name" or name[subs]
    DayNumber date = 0;
    bool logical = false;
};

Value snapshot(const Term& t) {
    Value v;
    v.type = t.type;
    switch (t.type) {
    case TermType::Numeric:
        v.number = t.number;
        v.width = t.width;
        v.decimals = t.decimals;
        break;
    case TermType::Character: v.text.assign(t.chars, t.length); break;
    case TermType::Date: v.date = t.date; break;
    case TermType::Logical: v.logical = t.logical != 0; break;
    case TermType::Symbol:
        v.text = t.name;
        if (t.subCount) {
            for (int i = 0; i < t.subCount; ++i)
                v.text += (i ? "," : "[") + std::to_string(t.subscripts[i]);
            v.text += "]";
        } else if (t.alias) {
            v.text = std::string(t.alias) + "->" + v.text;
        }
        break;
    default: break;
    }
    return v;
}

void noCheck() {}

class EvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(test::freshArenaAndSettings(), 0u);
        test::freshServicesAndKeyboard();
        test::freshEvaluator();
        services().statementCheck = noCheck;
    }
    void TearDown() override {
        services().dispatchCommand = nullptr;
        services().statementCheck = nullptr;
        releaseAllLevels();
        destroyCodeCache();
    }

    // Compiles and evaluates `text`; a name left on top is resolved when
    // `resolve` is set.
    static Value eval(const char* text, bool resolve = true) {
        Value v;
        CodeStream* s = nullptr;
        auto caught = catchRaised([&] {
            s = compileExpression(text, nullptr, 0);
            pushTemp();
            Term* t = evaluate(s);
            if (resolve) resolveTerm(*t, kAnyDataType | typeBit(TermType::Array));
            v = snapshot(*t);
        });
        if (tempDepth() > 0) popTemp();
        releaseStream(s);
        v.error = caught.code;
        return v;
    }
    static int evalError(const char* text) { return eval(text).error; }

    // A memory stream holding exactly `bytes`.
    static CodeStream* code(std::initializer_list<std::uint8_t> bytes) {
        CodeStream* s = createStream(kMemoryStreamHandle, false);
        unreserve(s, 1);
        for (std::uint8_t b : bytes) emitOp(s, b);
        return s;
    }
    static void storeNumber(const char* name, double x) {
        Term t;
        setNumber(t, x);
        storeVariable(plainName(name), t);
    }
    static void storeDate(const char* name, DayNumber d) {
        Term t;
        setDate(t, d);
        storeVariable(plainName(name), t);
    }
};

// --- values -------------------------------------------------------------------------------

struct NumberCase {
    const char* text;
    double value;
    int width, decimals;
};

TEST_F(EvaluatorTest, NumbersCarryWidthAndDecimals) {
    settings().decimals = 2;
    const NumberCase cases[] = {
        {"10 / 4", 2.5, 6, 2},  // 2 + 1 + 1 - 0 = 4, then 2 more for SET DECIMALS
        {"10 * 0.5", 5, 5, 1},  // no SET DECIMALS after a multiplication
        {"1 + 2.25", 3.25, 6, 2},
        {"7 - 10", -3, 3, 0},    // right wider: right width + left decimals + 1
        {"123 - 4", 119, 4, 0},  // DEC 3
        {"-5", -5, 2, 0},
        {"-2^2", 4, 12, 2},
        {"2**3**2", 64, 10, 2},  // the second power keeps its left decimals
        {"0 ** 0", 1, 12, 2},
        {"1.5 ** 2", 2.25, 11, 2},
        {"123.45", 123.45, 5, 2},
        {"(1 + 2) * 3", 9, 4, 0},  // INC widens by 1
    };
    for (const auto& c : cases) {
        Value v = eval(c.text);
        ASSERT_EQ(v.error, -1) << c.text;
        EXPECT_EQ(v.type, TermType::Numeric) << c.text;
        EXPECT_DOUBLE_EQ(v.number, c.value) << c.text;
        EXPECT_EQ(v.width, c.width) << c.text;
        EXPECT_EQ(v.decimals, c.decimals) << c.text;
    }
    EXPECT_DOUBLE_EQ(eval("2 ** 0.5").number, std::sqrt(2.0));
    settings().decimals = 5;
    EXPECT_EQ(eval("10 * 0.5").decimals, 1);
    EXPECT_EQ(eval("10 / 4").decimals, 5);
}

TEST_F(EvaluatorTest, Strings) {
    const std::pair<const char*, const char*> cases[] = {
        {"'abc  ' - 'de'", "abcde  "},
        {"'   ' - 'x'", "x   "},
        {"'a' + ''", "a"},
        {"'ab' + 'cd' + 'ef' - 'g'", "abcdefg"},
        {"[x ] - [y ] + \"z\"", "xy  z"},
    };
    for (const auto& [text, result] : cases) {
        Value v = eval(text);
        EXPECT_EQ(v.type, TermType::Character) << text;
        EXPECT_EQ(v.text, result) << text;
    }
    // A result built on its left operand reuses that operand's space.
    pushTemp();
    std::size_t before = tempSpaceUsed();
    CodeStream* s = compileExpression("('a' + 'b') + 'c' + 'd'", nullptr, 0);
    evaluate(s);
    EXPECT_EQ(tempSpaceUsed() - before, 5u);  // "ab", then "abc", then "abcd" in the same place
    popTemp();
    releaseStream(s);
}

TEST_F(EvaluatorTest, DatesAndBlankDates) {
    DayNumber d1 = dateFromYMD(1980, 1, 1), d2 = dateFromYMD(2000, 1, 1);
    storeDate("D1", d1);
    storeDate("D2", d2);
    storeDate("BD", kBlankDate);
    struct Case {
        const char* text;
        TermType type;
        double value;  // day number for dates
    } cases[] = {
        {"BD + 1", TermType::Date, 1},  // a blank date is day 0
        {"D1 + 1", TermType::Date, d1 + 1.0},
        {"D1 + 10", TermType::Date, d1 + 10.0},
        {"10.7 + D1", TermType::Date, d1 + 10.0},
        {"D1 - 2.9", TermType::Date, d1 - 2.0},
        {"D2 - D1", TermType::Numeric, 7305},
        {"BD - BD", TermType::Numeric, 0},
    };
    for (const auto& c : cases) {
        Value v = eval(c.text);
        ASSERT_EQ(v.error, -1) << c.text;
        EXPECT_EQ(v.type, c.type) << c.text;
        EXPECT_EQ(c.type == TermType::Date ? double(v.date) : v.number, c.value) << c.text;
    }
    EXPECT_EQ(eval("D2 - D1").width, 10);
    EXPECT_EQ(evalError("10 - D1"), 0x4004);
    EXPECT_EQ(evalError("D1 + D2"), 0x4004);
    EXPECT_EQ(evalError("D1 + 1E12"), 0x6020);
}

TEST_F(EvaluatorTest, ComparisonsAndContains) {
    storeDate("D1", dateFromYMD(1980, 1, 1));
    storeDate("BD", kBlankDate);
    std::int16_t dim[1] = {3}, sub2[1] = {2};
    ASSERT_NE(declareVariable(SymbolRef{"ARR", 1, nullptr, dim}, false), nullptr);
    Term three;
    setNumber(three, 3);
    storeVariable(SymbolRef{"ARR", 1, nullptr, sub2}, three);

    const std::pair<const char*, bool> cases[] = {
        {"'ABC' = 'AB'", true},
        {"'AB' = 'ABC'", false},
        {"'' = 'ABC'", false},
        {"'ABC' = ''", true},
        {"'ABC' == 'AB'", false},
        {"'AB' < 'AB '", true},
        {"0.1 + 0.2 = 0.3", true},
        {"1 = 1.000000000001", false},
        {"1 = 1.00000000000001", true},
        {"1 = 1.0000000000001", false},  // 5e-15, 5e-14 apart
        {"BD = BD", true},
        {"BD < BD", true},
        {"BD <> BD", true},
        {"BD = D1", false},
        {"BD <> D1", false},
        {"BD # D1", false},
        {"BD < D1", false},
        {"D1 > BD", false},
        {"D1 >= D1", true},
        {"'AB' $ 'XABY'", true},
        {"'' $ 'X'", true},
        {"'ABC' $ 'AB'", false},
        {"3 $ ARR", true},
        {"4 $ ARR", false},
        {"'3' $ ARR", false},
        {".F. $ ARR", true},
        {"!(1 < 2) .OR. 2 > 1", true},
    };
    for (const auto& [text, result] : cases) {
        Value v = eval(text);
        ASSERT_EQ(v.error, -1) << text;
        EXPECT_EQ(v.type, TermType::Logical) << text;
        EXPECT_EQ(v.logical, result) << text;
    }
    settings().flags[SetExact] = 1;
    EXPECT_FALSE(eval("'ABC' = 'AB'").logical);
    EXPECT_TRUE(eval("'AB' < 'AB '").logical);
    Term yes;
    setLogical(yes, true);
    storeVariable(plainName("LV"), yes);
    EXPECT_EQ(evalError("LV = LV"), 0x4003);  // literals would fail to compile (0x4002)
    EXPECT_EQ(evalError(".T. = .T."), 0x4002);
    EXPECT_EQ(evalError("ARR = 1"), 0x4002);
}

TEST_F(EvaluatorTest, SymbolsAliasAndSubscripts) {
    storeNumber("I", 2.9);
    EXPECT_EQ(eval("m->x", false).text, "M->X");
    EXPECT_EQ(eval("a[i, -3]", false).text, "A[2,-3]");
    EXPECT_EQ(eval("a[1]->x", false).error, 0x4014);
    EXPECT_EQ(eval("a->b->c", false).error, 0x4014);
    // INDEX on a name that already has an alias (hand-made: the compiler refuses it).
    CodeStream* s = createStream(kMemoryStreamHandle, false);
    unreserve(s, 1);
    emitPushSymbol(s, "M", 1);
    emitPushSymbol(s, "X", 1);
    emitOp(s, opByte(OpAlias));
    emitPushNumber(s, 1, 1, 0);
    emitOp(s, opByte(OpIndex, 0));
    emitOp(s, opByte(OpEnd));
    EXPECT_EQ(catchRaised([&] { runCode(s); }).code, 0x4018);
    releaseStream(s);
}

TEST_F(EvaluatorTest, FloatingPointFaults) {
    const std::pair<const char*, int> cases[] = {
        {"1 / 0", 0x601D},         {"0 / 0", 0x601E},          {"1E300 * 1E300", 0x6020},
        {"1E308 + 1E308", 0x6020}, {"-1E308 - 1E308", 0x6020}, {"(-8) ^ (1/3)", 0x6039},
        {"0 ^ -1", 0x603A},        {"10 ^ 400", 0x6020},       {"10 ^ -400", 0x6021},
        {"'a' - 1", 0x4002},       {"-'a'", 0x4002},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(evalError(text), code) << text;
    EXPECT_DOUBLE_EQ(eval("(-8) ^ 2").number, 64);
    // Nothing is left behind by a failed evaluation.
    EXPECT_EQ(tempDepth(), 0);
    EXPECT_EQ(evalTop(), evalStackEnd() - kEvalStackSlots);
}

TEST_F(EvaluatorTest, ReservedOpcodesAndEmptyStreams) {
    for (std::uint8_t op :
         {std::uint8_t{0}, std::uint8_t{18}, std::uint8_t{25}, std::uint8_t{31}}) {
        CodeStream* s = code({op, opByte(OpEnd)});
        EXPECT_EQ(catchRaised([&] { runCode(s); }).code, 0x4005) << int(op);
        releaseStream(s);
    }
    CodeStream* empty = createStream(kMemoryStreamHandle, false);
    pushTemp();
    EXPECT_EQ(evaluate(empty)->type, TermType::Empty);
    popTemp();
    releaseStream(empty);
    // A command with no dispatcher installed.
    CodeStream* s = code({opByte(OpCmd, 1), 1, opByte(OpEnd)});
    EXPECT_EQ(catchRaised([&] { runCode(s); }).code, 0x4005);
    releaseStream(s);
}

// Code from a damaged program file: a clear error, never a read outside
// the code or the stack, nor a function body missing its arguments.
TEST_F(EvaluatorTest, DamagedCodeIsRefused) {
    const auto stuff = static_cast<std::uint8_t>(lookupFunction("STUFF"));
    const auto date = static_cast<std::uint8_t>(lookupFunction("DATE"));
    const std::uint8_t one[] = {opByte(OpPush), LitNumeric, 0x84, 0xF0, 0x3F};
    const struct {
        std::vector<std::uint8_t> bytes;
        int code;
    } cases[] = {
        {{opByte(OpAddSub, ArgAdd), opByte(OpEnd)}, 0x4021},  // nothing to add
        {{opByte(OpPush), LitNumeric, 0x84}, 0x4021},         // cut-off literal
        {{opByte(OpXseg), 0, 0}, 0x4021},                     // cut-off header
        {{opByte(OpCall, 0)}, 0x4021},                        // no function number
        {{opByte(OpCmd, 3), 1, 2}, 0x4021},                   // cut-off record
        {{one[0], one[1], one[2], one[3], one[4]}, 0x4021},   // no END
        {{one[0], one[1], one[2], one[3], one[4], opByte(OpCall, 1), stuff, opByte(OpEnd)}, 0x400A},
        {{one[0], one[1], one[2], one[3], one[4], opByte(OpCall, 1), date, opByte(OpEnd)}, 0x4009},
        {{opByte(OpCall, 5), date, opByte(OpEnd)}, 0x4009},
    };
    for (const auto& c : cases) {
        CodeStream* s = createStream(kMemoryStreamHandle, false);
        unreserve(s, 1);
        for (std::uint8_t b : c.bytes) emitOp(s, b);
        EXPECT_EQ(catchRaised([&] { runCode(s); }).code, c.code) << disassemble(s);
        EXPECT_EQ(tempDepth(), 0);
        releaseStream(s);
    }
    // A name literal without its closing NUL (a damaged file copied into
    // memory) reads as its counted characters, as from a paged stream.
    CodeStream* s =
        code({opByte(OpPush), LitSymbol, 3, 0, 'A', 'B', 'C', opByte(OpNot), opByte(OpEnd)});
    auto caught = catchRaised([&] { runCode(s); });
    EXPECT_EQ(caught.code, 0x4001);
    EXPECT_EQ(caught.text, "AB");
    releaseStream(s);
}

// --- stacks ----------------------------------------------------------------------------------

TEST_F(EvaluatorTest, TempStackLimits) {
    for (int i = 0; i < 29; ++i) pushTemp();
    EXPECT_EQ(catchRaised([] { pushTemp(); }).code, 0x401E);
    EXPECT_EQ(tempDepth(), 29);
    for (int i = 0; i < 29; ++i) popTemp();
    EXPECT_EQ(catchRaised([] { popTemp(); }).code, 0x401F);

    // popTemp drops the stack and TempSpace above the mark.
    Term* floor = evalTop();
    pushTemp();
    setNumber(*evalPush(), 1);
    tempAlloc(100);
    popTemp();
    EXPECT_EQ(evalTop(), floor);
    EXPECT_EQ(tempSpaceUsed(), 0u);
}

TEST_F(EvaluatorTest, TempSpaceAndEvalStackOverflow) {
    setTempSpaceSize(12);
    EXPECT_EQ(evalError("'abcdef' + 'ghijkl'"), 0x401D);  // 13 bytes
    EXPECT_EQ(eval("'abcde' + 'fghij'").text, "abcdefghij");

    setTempSpaceSize(kDefaultTempSpace);
    CodeStream* s = createStream(kMemoryStreamHandle, false);
    unreserve(s, 1);
    for (int i = 0; i < kEvalStackSlots; ++i) emitPushLogical(s, true);
    emitOp(s, opByte(OpEnd));
    Term* top = evalTop();
    EXPECT_EQ(catchRaised([&] { runCode(s); }).code, 0x404C);
    EXPECT_EQ(evalTop(), top);
    releaseStream(s);
}

// Running compiled code allocates nothing: with the arena filled to the
// last byte any memAlloc would raise 0x1008, and the C++ heap is counted.
TEST_F(EvaluatorTest, RunningCodeAllocatesNothing) {
    storeNumber("A", 3);
    storeNumber("B", 4);
    storeDate("D1", dateFromYMD(1988, 6, 15));
    Term text;
    setStringRef(text, "abc  ");
    storeVariable(plainName("S"), text);
    std::int16_t dim[1] = {3};
    ASSERT_NE(declareVariable(SymbolRef{"ARR", 1, nullptr, dim}, false), nullptr);
    const char* texts[] = {
        "a * 2 + b > 5 .AND. a # 0 .OR. !(b <= a)",
        "s - 'de' + \"x\" = 'abcde' .AND. 'bc' $ s",
        "UPPER(SUBSTR(s, 2, 3)) + STR(a / 7, 8, 3)",
        "D1 + 30 - D1 > 10 .AND. DTOC(D1 - 1) # ''",
        "ARR[2] $ ARR .AND. IIF(a > b, a, b) ** 2 = 16",
    };
    std::vector<CodeStream*> streams;
    for (const char* t : texts) streams.push_back(compileExpression(t, nullptr, 0));
    CodeStream* deferred = compileExpression("a + b", nullptr, CompileDeferred);
    pushTemp();
    Term block = *evaluate(deferred);

    std::vector<void*> filler;
    filler.reserve(1024);
    for (unsigned n = 8192; n > 0; n /= 2)
        while (void* p = arenaAlloc(static_cast<std::uint16_t>(n))) filler.push_back(p);
    std::uint32_t freeBytes = arenaFreeBytes();
    g_heapAllocations = 0;
    g_countHeap = true;
    auto caught = catchRaised([&] {
        for (int round = 0; round < 50; ++round) {
            for (CodeStream* s : streams) {
                pushTemp();
                resolveTerm(*evaluate(s), kAnyDataType);
                popTemp();
            }
            pushTemp();
            evaluateCode(block);
            popTemp();
        }
    });
    g_countHeap = false;
    EXPECT_EQ(caught.code, -1);
    EXPECT_EQ(g_heapAllocations, 0);
    EXPECT_EQ(arenaFreeBytes(), freeBytes);
    for (void* p : filler) arenaFree(p);
    popTemp();
    releaseStream(deferred);
    for (CodeStream* s : streams) releaseStream(s);
}

// --- statements, handlers and commands -------------------------------------------------------

struct Program {
    std::vector<int> commands;      // record[0] of every CMD run, in order
    std::vector<int> handlerCalls;  // handler codes, in order
    int failCommand = -1;           // this command raises 0x6003 ...
    int failTimes = 0;              // ... this many times
    int errorAnswer = SegRethrow;
    int endCalls = 0;
    CodeStream* stream = nullptr;
    std::uint16_t loopStart = 0;
    double slot0 = 0;
};
Program* g_program = nullptr;

void recordCommand(const std::uint8_t* record, int, ArgSlots& slots) {
    Program& p = *g_program;
    int command = record[0];
    p.commands.push_back(command);
    if (slots.slot[0] && slots.slot[0]->type == TermType::Numeric) p.slot0 = slots.slot[0]->number;
    if (command == p.failCommand && p.failTimes > 0) {
        --p.failTimes;
        raiseError(0x6003);
    }
    if (command == 10) setSkipMode(2);  // skip statements without class 2
    if (command == 11) setSkipMode(0);
    if (command == 12 && p.commands.size() < 5) gotoOffset(p.stream, p.loopStart);
}

int recordHandler(int code, ErrorCode, const char*) {
    Program& p = *g_program;
    p.handlerCalls.push_back(code);
    if (code == SegError && p.errorAnswer == SegRetryReplacement) {
        currentFrame()->segment = 7;
        currentFrame()->skipMode = 1;
    }
    if (code == SegError) return p.errorAnswer;
    if (code == SegEndOfCode) ++p.endCalls;
    return 0;
}

class StatementTest : public EvaluatorTest {
protected:
    void SetUp() override {
        EvaluatorTest::SetUp();
        g_program = &program;
        services().dispatchCommand = recordCommand;
    }
    void TearDown() override {
        releaseStream(program.stream);
        g_program = nullptr;
        EvaluatorTest::TearDown();
    }
    // Appends a statement: XSEG (class, line) or STMT, then CMD `command`.
    void statement(unsigned classMask, int command, bool xseg = true) {
        if (!program.stream) program.stream = createStream(kMemoryStreamHandle, false);
        if (xseg)
            emitXsegStatement(program.stream, classMask, 1000u + command,
                              static_cast<std::uint16_t>(command));
        else emitStatement(program.stream, classMask);
        std::uint8_t record[1] = {static_cast<std::uint8_t>(command)};
        emitCommand(program.stream, 1, record);
    }
    std::uint16_t here() const { return static_cast<std::uint16_t>(program.stream->length - 1); }
    Program program;
};

TEST_F(StatementTest, CommandsReceiveTheirSlots) {
    program.stream = compileExpression("2 * 21", nullptr, CompileSlot | 0);
    CodeStream* list = compileExpression("1, 'x'", nullptr, CompileSlot | CompileList | 1);
    appendStream(program.stream, list);
    releaseStream(list);
    static std::vector<std::string> seen;
    seen.clear();
    services().dispatchCommand = [](const std::uint8_t*, int n, ArgSlots& slots) {
        seen.push_back(std::to_string(n) + ":" + std::to_string(slots.slot[0]->number) + ":" +
                       std::to_string(slots.slot[1][0].number) + ":" +
                       std::string(slots.slot[1][1].chars, slots.slot[1][1].length) + ":" +
                       std::to_string(int(slots.slot[1][2].type)) + ":" +
                       (slots.slot[2] ? "set" : "none"));
    };
    std::uint8_t record[5] = {2, 0, 0, 0, 0};
    emitCommand(program.stream, 5, record);
    Term* top = evalTop();
    runCode(program.stream);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "5:42.000000:1.000000:x:0:none");
    EXPECT_EQ(evalTop(), top);
}

// Damaged code that marks a slot and pushes nothing after it, or ends a
// list without its Empty, must not hand the command the stale terms above
// the top of the stack: an earlier run left them there, and the text they
// point at may have been freed since.
TEST_F(StatementTest, SlotsNeverReachAboveTheTop) {
    Term* top = evalTop();
    for (int i = 0; i < 3; ++i) setSymbol(*evalPush(), "STALE");
    setEvalTop(top);
    static std::string seen;
    seen.clear();
    services().dispatchCommand = [](const std::uint8_t*, int, ArgSlots& slots) {
        seen = "count " + std::to_string(slotListCount(slots, 0));
        if (slots.slot[1] && slots.slot[1]->type == TermType::Symbol)
            seen += std::string(" slot 1 ") + slots.slot[1]->name;
    };
    const std::uint8_t record[5] = {2, 0, 0, 0, 0};
    for (bool markAfter : {false, true}) {
        seen.clear();
        // SLOT 0, PUSH 1 and no NULL: a list without its end; then (second
        // round) SLOT 1 with nothing pushed after it.
        CodeStream* s = compileExpression("1", nullptr, CompileSlot | 0);
        if (markAfter) emitSlotMark(s, 1);
        emitCommand(s, 5, record);
        EXPECT_EQ(catchRaised([&] { runCode(s); }).code, 0x4021) << disassemble(s);
        EXPECT_EQ(seen, "") << disassemble(s);
        EXPECT_EQ(evalTop(), top);
        EXPECT_EQ(tempDepth(), 0);
        releaseStream(s);
    }
    // A list that ends where it should is counted as before.
    CodeStream* s = compileExpression("1, 2", nullptr, CompileSlot | CompileList | 0);
    emitCommand(s, 5, record);
    runCode(s);
    EXPECT_EQ(seen, "count 2");
    releaseStream(s);
}

TEST_F(StatementTest, LazyCodeAtTheEnd) {
    // The handler appends one statement per END, as a program runner does.
    static int next;
    next = 1;
    services().dispatchCommand = recordCommand;
    program.stream = createStream(kMemoryStreamHandle, false);
    auto handler = [](int code, ErrorCode, const char*) -> int {
        g_program->handlerCalls.push_back(code);
        if (code != SegEndOfCode) return SegRethrow;
        if (next > 3) return SegSkip;
        emitXsegStatement(g_program->stream, 0, 0, static_cast<std::uint16_t>(next));
        std::uint8_t record[1] = {static_cast<std::uint8_t>(next++)};
        emitCommand(g_program->stream, 1, record);
        return SegContinue;
    };
    runStatementCode(program.stream, handler);
    EXPECT_EQ(program.commands, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(program.handlerCalls, (std::vector<int>{4, 4, 4, 4}));
    EXPECT_EQ(tempDepth(), 0);
}

TEST_F(StatementTest, ErrorRecovery) {
    struct Case {
        int answer;
        std::vector<int> commands;
        int raised;
    } cases[] = {
        {SegSkip, {1, 2, 3}, -1},         // the failing statement is skipped
        {SegContinue, {1, 2, 2, 3}, -1},  // run again as it is
        {SegRethrow, {1, 2}, 0x6003},
    };
    for (const auto& c : cases) {
        program = Program{};
        statement(0, 1);
        statement(0, 2);
        statement(0, 3);
        program.failCommand = 2;
        program.failTimes = 1;
        program.errorAnswer = c.answer;
        Term* top = evalTop();
        int raised = catchRaised([&] { runStatementCode(program.stream, recordHandler); }).code;
        EXPECT_EQ(raised, c.raised) << c.answer;
        EXPECT_EQ(program.commands, c.commands) << c.answer;
        EXPECT_EQ(program.handlerCalls[0], SegError) << c.answer;
        EXPECT_EQ(tempDepth(), 0);
        EXPECT_EQ(evalTop(), top);
        EXPECT_EQ(currentContext(), nullptr);
        releaseStream(program.stream);
        program.stream = nullptr;
    }
}

TEST_F(StatementTest, RetryWithReplacementPatchesTheHeader) {
    statement(0, 1);
    std::uint16_t second = here();
    statement(0, 2);
    statement(0, 3);
    program.failCommand = 2;
    program.failTimes = 1;
    program.errorAnswer = SegRetryReplacement;
    runStatementCode(program.stream, recordHandler);
    // The handler ran the replacement (code 1); the statement's own code did not run again.
    EXPECT_EQ(program.commands, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(program.handlerCalls, (std::vector<int>{SegError, SegReplaced, SegEndOfCode}));
    EXPECT_EQ(byteAt(program.stream, second), opByte(OpXseg, 1));
    EXPECT_EQ(byteAt(program.stream, static_cast<std::uint16_t>(second + 7)), 7);

    // Without a handler a replaced statement cannot run; a STMT header cannot be patched.
    EXPECT_EQ(catchRaised([&] { runCode(program.stream); }).code, 0x4028);
    releaseStream(program.stream);
    program = Program{};
    statement(0, 1, false);
    statement(0, 2, false);
    program.failCommand = 2;
    program.failTimes = 1;
    program.errorAnswer = SegRetryReplacement;
    EXPECT_EQ(catchRaised([&] { runStatementCode(program.stream, recordHandler); }).code, 0x4027);
    EXPECT_EQ(tempDepth(), 0);
}

TEST_F(StatementTest, EchoAndStepEvents) {
    statement(0, 1);
    statement(0, 2, false);  // a STMT header raises no events
    settings().flags[SetEcho] = 1;
    settings().flags[SetStep] = 1;
    runStatementCode(program.stream, recordHandler);
    EXPECT_EQ(program.handlerCalls, (std::vector<int>{SegEcho, SegStep, SegEndOfCode}));
    EXPECT_EQ(program.commands, (std::vector<int>{1, 2}));
}

TEST_F(StatementTest, SkipModesAndGoto) {
    statement(7, 10);  // sets skip mode 2
    statement(1, 2);   // skipped: class 1
    // A skipped statement with a code block inside: the block's END does not end the skip.
    emitStatement(program.stream, 4);
    CodeStream* block = compileExpression("1 + 2", nullptr, CompileSlot | CompileDeferred | 6);
    appendStream(program.stream, block);
    releaseStream(block);
    std::uint8_t record[1] = {3};
    emitCommand(program.stream, 1, record);
    statement(2, 11);  // runs (class 2) and clears the skip mode
    program.loopStart = here();
    statement(0, 4);
    statement(0, 12);  // jumps back to statement 4 while fewer than 5 commands ran
    runStatementCode(program.stream, recordHandler);
    EXPECT_EQ(program.commands, (std::vector<int>{10, 11, 4, 12, 4, 12}));

    // Run services need a run that has started a statement.
    EXPECT_EQ(catchRaised([] { currentFrame(); }).code, 0x402B);
    EXPECT_EQ(catchRaised([] { setSkipMode(1); }).code, 0x402B);
    releaseStream(program.stream);
    program = Program{};
    statement(0, 12);
    CodeStream* other = createStream(kMemoryStreamHandle, false);
    program.loopStart = 0;
    std::swap(program.stream, other);
    // gotoOffset with a stream that is not the run's stream.
    EXPECT_EQ(catchRaised([&] { runStatementCode(other, recordHandler); }).code, 0x4029);
    std::swap(program.stream, other);
    releaseStream(other);
}

TEST_F(StatementTest, StatementFrameHoldsTheXsegValues) {
    static StatementFrame seen;
    services().dispatchCommand = [](const std::uint8_t*, int, ArgSlots&) {
        seen = *currentFrame();
    };
    statement(0, 9);
    runCode(program.stream);
    EXPECT_EQ(seen.value32, 1009u);
    EXPECT_EQ(seen.value16, 9);
    EXPECT_EQ(seen.statementStart, 0);
}

// --- evaluateText, evaluateCode, file streams -----------------------------------------------------

TEST_F(EvaluatorTest, EvaluateTextAndCode) {
    pushTemp();
    Term* t = evaluateText("'ab' + 'c' rest is ignored");
    EXPECT_EQ(std::string(t->chars, t->length), "abc");
    // A literal result outlives the stream it came from.
    t = evaluateText("'literal'");
    memAlloc(200, TagMisc);
    EXPECT_TRUE(inTempSpace(t->chars));
    EXPECT_EQ(std::string(t->chars, t->length), "literal");
    EXPECT_EQ(catchRaised([] { evaluateText("1 +"); }).code, 0x4008);
    popTemp();
    EXPECT_EQ(memUsage(TagDcode).count, 0);

    CodeStream* s = compileExpression("6 * 7", nullptr, CompileDeferred);
    pushTemp();
    Term code = *evaluate(s);
    ASSERT_EQ(code.type, TermType::Code);
    int streams = memUsage(TagDcode).count;
    for (int i = 0; i < 3; ++i) {
        pushTemp();
        EXPECT_DOUBLE_EQ(evaluateCode(code)->number, 42);
        popTemp();
    }
    EXPECT_EQ(memUsage(TagDcode).count, streams);  // no view was allocated
    Term number;
    setNumber(number, 1);
    EXPECT_EQ(catchRaised([&] { evaluateCode(number); }).code, 0x4024);
    popTemp();
    releaseStream(s);
}

// Writes the compiled `text` as a file-kind stream at `path` and returns
// the file's first 6 bytes (header and first opcode) and the code length.
std::vector<std::uint8_t> writeCodeFile(const std::string& path, const char* text,
                                        std::uint16_t* length) {
    CodeStream* compiled = compileExpression(text, nullptr, 0);
    int fd = fsCreate(path.c_str());
    EXPECT_GE(fd, 0);
    CodeStream* file = createStream(fd, true);
    appendStream(file, compiled);
    releaseStream(compiled);
    *length = file->length;
    if (file->length > 512) {
        EXPECT_EQ(byteAt(file, 511), opByte(OpEob));  // no instruction on a block's last byte
    }
    releaseStream(file);
    std::vector<std::uint8_t> head(6);
    std::FILE* raw = std::fopen(path.c_str(), "rb");
    EXPECT_NE(raw, nullptr);
    if (raw) {
        EXPECT_EQ(std::fread(head.data(), 1, 6, raw), 6u);
        std::fclose(raw);
    }
    return head;
}

TEST_F(EvaluatorTest, FileStreamWrittenReopenedAndRun) {
    std::string path = ::testing::TempDir() + "qb_evaluator_stream.bin";
    std::string chain = "1";
    for (int i = 0; i < 600; ++i) chain += "+1";  // PUSH 1 and 600 INCs: crosses a block
    chain += " = 601 .AND. 'ab' + 'c' = 'abc'";
    const struct {
        const char* text;
        std::uint16_t length;
        TermType type;
    } cases[] = {
        {chain.c_str(), 512 + (600 - 506) + 33, TermType::Logical},  // 94 INCs after the EOB
        {"'xyz'", 9, TermType::Character},
    };
    for (const auto& c : cases) {
        std::uint16_t length = 0;
        std::vector<std::uint8_t> head = writeCodeFile(path, c.text, &length);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(head, (std::vector<std::uint8_t>{0xDE, 0xDC, static_cast<std::uint8_t>(length),
                                                   static_cast<std::uint8_t>(length >> 8),
                                                   opByte(OpPush), head[5]}));
        int fd = fsOpenExisting(path.c_str(), false);
        ASSERT_GE(fd, 0);
        CodeStream* file = createStream(fd, false);
        pushTemp();
        Term* t = evaluate(file);
        ASSERT_EQ(t->type, c.type);
        if (c.type == TermType::Logical) EXPECT_TRUE(t->logical);
        // A literal from a paged stream is a copy: its block may be evicted.
        else EXPECT_TRUE(inTempSpace(t->chars));
        popTemp();
        releaseStream(file);
    }
    fsRemove(path.c_str());
}

}  // namespace
}  // namespace qb
