// Compiling command lines and dispatching them: compile results, errors
// that surface when the line runs, the slots and flags a handler receives,
// deferred program lines, the command depth and the trace hook.
#include "core/services.h"
#include "unit/lang/lang_fixture.h"

#include "expr/codestream.h"
#include "expr/compiler.h"
#include "lang/cmdtable.h"
#include "lang/grammar.h"

namespace qb {
namespace {

using test::Caught;

class ParseTest : public test::LangTest {};

TEST_F(ParseTest, CompileResultTellsNothingCommandOrClass) {
    struct Case {
        const char* line;
        int result;
    };
    const Case cases[] = {
        {"", 0},
        {" \t\n ", 0},
        {"* a comment", 0},
        {"  && a note", 0},
        {"? 1", 0x80},
        {"IF x", 0x82},
        {"ENDDO", 0x81},
        {"DO CASE", 0x84},
        {"OTHERWISE", 0x84},
        {"IF", 0x80},  // the error command has class 0
    };
    for (const Case& c : cases) {
        CodeStream* s = createStream(kMemoryStreamHandle, true);
        EXPECT_EQ(compileCommandLine(s, c.line, true), c.result) << c.line;
        if (c.result == 0) {
            EXPECT_EQ(s->length, 1) << c.line;  // still just END
        }
        releaseStream(s);
    }
}

TEST_F(ParseTest, ErrorsSurfaceWhenTheLineRuns) {
    struct Case {
        const char* line;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"IF", 0x6003, ""},    // the condition is missing
        {"?   ", 0x6004, ""},  // the blanks are given back
        {"RESUME now", 0x6004, ""},
        {"USEX", 0x6013, ""},      // a name: a synonym call
        {"DIS STRU", 0x6013, ""},  // three letters are no abbreviation
        {"? 1 +", 0x4008, ""},     // the expression's own error
        {"? nosuch", 0x4001, "NOSUCH"},
        {"SKIP", 0x6009, ""},
        {"LIST", 0x6009, ""},  // a scope needs a table
        {"LIST STRUCTURE", 0x6009, ""},
        {"SOUND 440, 0", 0x6031, ""},   // 0 ticks
        {"SOUND 18, 1", 0x6031, ""},    // below 19 Hz
        {"SOUND 440, 61", 0x6031, ""},  // 1110 ticks
        {"APPEND BLANK", 0x6009, ""},
        {"APPEND", 0x6013, ""},
        {"5 = 3", 0x6003, ""},  // nothing to store into
    };
    for (const Case& c : cases) {
        Caught e = run(c.line);
        EXPECT_EQ(e.code, c.code) << c.line;
        EXPECT_EQ(e.text, c.text) << c.line;
        EXPECT_EQ(commandDepth(), 0) << c.line;
        EXPECT_EQ(tempDepth(), 0) << c.line;
    }
}

// What the LIST handler and the scope builder receive.
struct Seen {
    std::uint16_t flags = 0, option = 0;
    bool given[kSlotCount] = {};
    TermType type[kSlotCount] = {};
    double next = 0;
    int builds = 0, removes = 0;
    std::string texts;
} g_seen;

void captureList(std::uint16_t flags, std::uint16_t option, ArgSlots& slots) {
    g_seen.flags = flags;
    g_seen.option = option;
    for (int k = 0; k < kSlotCount; ++k) {
        g_seen.given[k] = slotGiven(slots, k);
        if (g_seen.given[k]) g_seen.type[k] = slotTerm(slots, k)->type;
    }
    g_seen.next = termNumber(*slotTerm(slots, 4));
    // The field list's code leaves each expression followed by its text.
    Term* v = evaluateCode(*slotTerm(slots, 6));
    for (; v->type != TermType::Empty; ++v)
        if (v->type == TermType::Symbol) g_seen.texts += std::string("[") + v->name + "]";
}
int g_scopeToken;
void* buildScope(const ScopeRequest& r) {
    ++g_seen.builds;
    EXPECT_TRUE(r.allByDefault);
    EXPECT_FALSE(r.worksWithoutTable);
    EXPECT_NE(r.forCond, nullptr);
    EXPECT_EQ(r.whileCond, nullptr);
    return &g_scopeToken;
}
void removeScope(void* scope) {
    EXPECT_EQ(scope, &g_scopeToken);
    ++g_seen.removes;
}

// A dispatcher in front of the command table: `g_standIn` replaces the
// handler of command `g_standInFor`.
int g_standInFor = -1;
CommandHandler g_standIn = nullptr;
void standInDispatch(const std::uint8_t* record, int n, ArgSlots& slots) {
    if (n == 5 && record[0] == g_standInFor) dispatchCommandWith(record, n, slots, g_standIn);
    else dispatchCommand(record, n, slots);
}
void standIn(int command, CommandHandler handler) {
    g_standInFor = command;
    g_standIn = handler;
    services().dispatchCommand = handler ? standInDispatch : dispatchCommand;
}

TEST_F(ParseTest, ListFillsFieldListConditionAndCount) {
    standIn(CmdList, captureList);
    services().scope = ScopeHooks{buildScope, removeScope, nullptr, nullptr};
    g_seen = Seen{};

    Caught e = run("LIST name, age FOR age > 30 NEXT 5");

    standIn(CmdList, nullptr);
    services().scope = ScopeHooks{};
    ASSERT_EQ(e.code, -1) << std::hex << e.code;
    EXPECT_EQ(g_seen.flags, FlagScope | FlagAllByDefault);
    EXPECT_EQ(g_seen.option, 3);
    for (int k = 0; k < kSlotCount; ++k)
        EXPECT_EQ(g_seen.given[k], k == 4 || k == 6 || k == 7) << k;
    EXPECT_EQ(g_seen.type[6], TermType::Code);
    EXPECT_EQ(g_seen.type[7], TermType::Code);
    EXPECT_EQ(g_seen.next, 5);
    EXPECT_EQ(g_seen.texts.rfind("[NAME][name][AGE][ age", 0), 0u) << g_seen.texts;
    EXPECT_EQ(g_seen.builds, 1);
    EXPECT_EQ(g_seen.removes, 1);
}

TEST_F(ParseTest, MacroLineIsDeferredInProgramsAndExpandedWhenTyped) {
    ASSERT_EQ(run("cmd = 'x = 7'").code, -1);

    CodeStream* program = createStream(kMemoryStreamHandle, true);
    emitStatement(program, 7);
    EXPECT_EQ(compileCommandLine(program, "&cmd", false), 0x87);
    EXPECT_EQ(variable("X"), nullptr);
    runCode(program);  // substituted now
    releaseStream(program);
    ASSERT_NE(variable("X"), nullptr);
    EXPECT_EQ(variable("X")->number, 7);

    ASSERT_EQ(run("cmd = 'IF x'").code, -1);
    CodeStream* typed = createStream(kMemoryStreamHandle, true);
    EXPECT_EQ(compileCommandLine(typed, "&cmd", true), 0x82);  // compiled as the IF
    releaseStream(typed);
}

TEST_F(ParseTest, DoubleAmpersandEndsEveryLine) {
    // Also without a substitution the line is cut at "&&", strings included.
    ASSERT_EQ(run("x = 2 && x = 3").code, -1);
    EXPECT_EQ(variable("X")->number, 2);
    test::transcript().clear();
    ASSERT_EQ(run("? 'a' && comment").code, -1);
    EXPECT_EQ(test::transcript(), "\na");
    EXPECT_EQ(run("? 'a&&b'").code, 0x404A);  // left with an open string
}

int g_traces;
void countTrace() { ++g_traces; }
void nestedCommand(std::uint16_t, std::uint16_t, ArgSlots&) {
    EXPECT_EQ(commandDepth(), 1);
    executeCommandText("y = 2", 0);
    EXPECT_EQ(commandDepth(), 1);
}

TEST_F(ParseTest, TraceRunsAfterEachCommandStartedAtDepthZero) {
    g_traces = 0;
    services().trace = countTrace;
    standIn(CmdRead, nestedCommand);

    EXPECT_EQ(run("x = 1").code, -1);
    EXPECT_EQ(g_traces, 1);
    EXPECT_EQ(run("READ").code, -1);  // the inner line runs at depth 0 too
    EXPECT_EQ(g_traces, 3);
    standIn(CmdRead, nullptr);
    EXPECT_EQ(run("SKIP").code, 0x6009);  // no trace after an error
    EXPECT_EQ(g_traces, 3);
    EXPECT_EQ(commandDepth(), 0);
    services().trace = nullptr;
}

}  // namespace
}  // namespace qb
