// Tests of command synonyms (the three kinds, calls with WITH values and
// _ARGS, deleting) and the _PROMPT, _TRACE and _APPEND hooks.
#include <string>

#include "lang/synonyms.h"
#include "unit/lang/program_fixture.h"

using namespace qb;
using qb::test::ProgramTest;
using qb::test::transcript;

namespace {

// Defines synonyms with SET SYNONYM, calls them by name as commands and compares the collected
// output with what the chosen text or program should write. Programs are written as small files
// first, so a test can change or remove one between definition and call. The hook tests give a
// synonym a reserved name, then trigger it directly, by running commands or by APPEND.
TEST_F(ProgramTest, TextSynonymRunsItsCommandAndIgnoresTheRest) {
    ASSERT_EQ(run("SET SYNONYM ll TO '?? \"L\"'").code, -1);
    EXPECT_EQ(run("ll").code, -1);
    EXPECT_EQ(run("LL x y").code, -1);
    EXPECT_EQ(out(), "LL");
}

TEST_F(ProgramTest, ProgramSynonymReceivesValuesAndArgs) {
    // Values after WITH arrive as parameters and leave _ARGS empty, so go2 writes 3[]. Plain text
    // after the name lands in _ARGS instead, so go3 writes [first].
    write("menu.prg", "PARAMETERS n\n?? STR(n, 1) + '[' + _ARGS + ']'\n");
    write("show.prg", "?? '[' + _ARGS + ']'\n");
    ASSERT_EQ(run("SET SYNONYM go2 TO PROGRAM menu").code, -1);
    ASSERT_EQ(run("SET SYNONYM go3 TO PROGRAM show").code, -1);
    EXPECT_EQ(run("go2 WITH 3").code, -1);
    EXPECT_EQ(run("go3 first").code, -1);
    EXPECT_EQ(out(), "3[][first]");
}

TEST_F(ProgramTest, ResidentSynonymIsCompiledOnceAndGuardedWhileRunning) {
    // The program tries to redefine the synonym it is running under, which is refused with 0x603F
    // after the r is written.
    write("rp.prg", "?? 'r'\nSET SYNONYM r TO 'x'\n");
    ASSERT_EQ(run("SET SYNONYM r TO PROGRAM rp RESIDENT").code, -1);
    // Changing the file after the definition has no effect: both calls still write r.
    write("rp.prg", "?? 'changed'\n");
    EXPECT_EQ(run("r").code, 0x603F);
    EXPECT_EQ(run("r").code, 0x603F);  // still defined, not in use any more
    EXPECT_EQ(out(), "rr");
    ASSERT_NE(findSynonym("R"), nullptr);
    // The mark must be cleared even when the program ends in an error.
    EXPECT_FALSE(findSynonym("r")->inUse);
}

TEST_F(ProgramTest, ResidentSynonymOfABinaryProgram) {
    write("b.prg", "?? 'bin'\n");
    ASSERT_EQ(run("COMPILE b").code, -1);
    ASSERT_EQ(run("SET SYNONYM b TO PROGRAM 'b.qbb' RESIDENT").code, -1);
    // With the file gone, the call can only use what was loaded at definition.
    std::remove("b.qbb");
    EXPECT_EQ(run("b").code, -1);
    EXPECT_EQ(out(), "bin");
}

TEST_F(ProgramTest, DeletingAndUndefinedSynonyms) {
    ASSERT_EQ(run("SET SYNONYM x TO '?? 1'").code, -1);
    EXPECT_EQ(run("SET SYNONYM x TO").code, -1);
    EXPECT_EQ(run("SET SYNONYM x TO").code, 0x6013);
    EXPECT_EQ(run("x").code, 0x6013);
    // A command word with a letter added is looked up as a synonym, not run as USE.
    EXPECT_EQ(run("USEX").code, 0x6013);
    // A failed definition leaves nothing behind.
    EXPECT_EQ(run("SET SYNONYM y TO PROGRAM missing RESIDENT").code, 2);
    EXPECT_EQ(findSynonym("Y"), nullptr);
    EXPECT_EQ(run("y").code, 0x6013);
}

TEST_F(ProgramTest, PromptHookWritesThePromptAndGoesWithItsSynonym) {
    ASSERT_EQ(run("SET SYNONYM _PROMPT TO '?? \"P> \"'").code, -1);
    runPromptHook();
    EXPECT_EQ(out(), "P> ");
    ASSERT_EQ(run("SET SYNONYM _PROMPT TO").code, -1);
    runPromptHook();
    EXPECT_EQ(out(), "P> ");
}

TEST_F(ProgramTest, TraceHookRunsAfterEachTopLevelCommandOnly) {
    write("p.prg", "?? 'a'\n?? 'b'\n");
    ASSERT_EQ(run("SET SYNONYM _TRACE TO '?? \"t\"'").code, -1);
    // Drops anything the hook wrote after its own definition.
    transcript().clear();
    EXPECT_EQ(run("?? 'x'").code, -1);
    EXPECT_EQ(runProgram("p").code, -1);
    // The direct command gives xt; the program gives abt, with one t for the whole run, not one
    // per line.
    EXPECT_EQ(out(), "xtabt");
}

TEST_F(ProgramTest, AppendWithoutBlankRunsTheAppendHook) {
    // Without the hook, APPEND text fails like an undefined synonym.
    EXPECT_EQ(run("APPEND hello").code, 0x6013);
    write("ap.prg", "?? '<' + _ARGS + '>'\n");
    ASSERT_EQ(run("SET SYNONYM _APPEND TO PROGRAM ap").code, -1);
    EXPECT_EQ(run("APPEND hello there").code, -1);
    EXPECT_EQ(run("APPEND").code, -1);
    EXPECT_EQ(out(), "<hello there><>");
    EXPECT_EQ(run("APPEND BLANK").code, 0x6009);  // the table command's answer
}

TEST_F(ProgramTest, AssignmentStillWorksBehindTheSynonymCall) {
    EXPECT_EQ(run("v = 5").code, -1);
    ASSERT_NE(variable("V"), nullptr);
    EXPECT_EQ(variable("V")->number, 5);
}

}  // namespace
