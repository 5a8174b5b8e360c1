// Tests of running programs: control flow, RETURN and CANCEL, parameters,
// ON ERROR, line numbers, the block errors, the nesting limit, reading
// logical lines and programs longer than the program-code cache.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "unit/lang/program_fixture.h"

using namespace qb;
using qb::test::ProgramTest;
using qb::test::transcript;

namespace {

// The names in a directory but "." and "..", sorted.
std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    // A directory that cannot be opened gives an empty list, the same as an empty one.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order, and the callers compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

// --- control flow: each program prints what ran ------------------------------------

struct FlowCase {
    const char* name;
    const char* program;
    const char* transcript;
};

const FlowCase kFlowCases[] = {
    {"nested IF in a skipped branch, then ELSE",
     "IF .F.\n ?? 'a'\n IF .T.\n  ?? 'b'\n ELSE\n  ?? 'c'\n ENDIF\nELSE\n ?? 'd'\nENDIF\n?? 'e'\n",
     "de"},
    {"DO WHILE .T. with EXIT ends after its ENDDO",
     "i = 0\nDO WHILE .T.\n i = i + 1\n IF i = 3\n  EXIT\n ENDIF\n ?? 'x'\nENDDO\n?? 'end'\n",
     "xxend"},
    {"LOOP inside an IF re-evaluates the condition and drops the IF block",
     "i = 0\nDO WHILE i < 4\n i = i + 1\n IF i = 2\n  LOOP\n ENDIF\n ?? 'n'\nENDDO\n?? 'end'\n",
     "nnnend"},
    {"a loop whose condition is false at once skips nested loops",
     "DO WHILE .F.\n DO WHILE .T.\n  ?? 'no'\n ENDDO\n ?? 'no'\nENDDO\n?? 'ok'\n", "ok"},
    {"DO CASE runs only the first true CASE",
     "DO CASE\nCASE .T.\n ?? '1'\nCASE .T.\n ?? '2'\nOTHERWISE\n ?? 'o'\nENDCASE\n?? 'e'\n", "1e"},
    {"OTHERWISE runs when no CASE was true; a statement before the first CASE runs",
     "DO CASE\n?? 'pre'\nCASE .F.\n ?? '1'\nOTHERWISE\n ?? 'o'\nENDCASE\n", "preo"},
    {"a nested DO CASE inside a skipped branch does not disturb the outer one",
     "DO CASE\nCASE .F.\n DO CASE\n CASE .T.\n  ?? 'no'\n ENDCASE\nCASE .T.\n ?? 'yes'\nENDCASE\n",
     "yes"},
    {"a nested DO CASE inside the taken branch ends the outer choice",
     "DO CASE\nCASE .T.\n DO CASE\n CASE .F.\n OTHERWISE\n  ?? 'in'\n ENDCASE\nCASE .T.\n ?? "
     "'no'\nENDCASE\n",
     "in"},
    {"continuation lines form one statement", "?? 'a' + ;\n 'b' +  ;  \n 'c'\n", "abc"},
    {"comments and blank lines compile to nothing", "* note\n\n&& more\n?? 'x'\n", "x"},
};

class FlowTest : public ProgramTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowTest, PrintsWhatRan) {
    SCOPED_TRACE(GetParam().name);
    write("p.prg", GetParam().program);
    auto caught = runProgram("p");
    // A caught code of -1 means that the program ended without an error; the failure message shows
    // other codes in hex.
    EXPECT_EQ(caught.code, -1) << std::hex << caught.code;
    EXPECT_EQ(out(), GetParam().transcript);
}

// Cases are named by their position, so test names stay the same from run
// to run (the case text is in the failure message).
INSTANTIATE_TEST_SUITE_P(Programs, FlowTest, ::testing::ValuesIn(kFlowCases),
                         [](const ::testing::TestParamInfo<FlowCase>& param) {
                             // Test names may hold only letters, digits and underscores, which
                             // rules out the case text itself. A row added in the middle renames
                             // the cases after it.
                             return "Case" + std::to_string(param.index);
                         });

// --- RETURN, CANCEL, nesting ------------------------------------------------------------

TEST_F(ProgramTest, ReturnToMasterFromThreeLevelsResumesTheTopProgram) {
    write("p.prg", "?? 'p1'\nDO a\n?? 'p2'\n");
    write("a.prg", "?? 'a1'\nDO b\n?? 'a2'\n");
    write("b.prg", "?? 'b1'\nDO c\n?? 'b2'\n");
    write("c.prg", "?? 'c1'\nRETURN TO MASTER\n?? 'c2'\n");
    EXPECT_EQ(runProgram("p").code, -1);
    // The rest of c, b and a is dropped (no c2, b2 or a2), and p goes on behind its DO a.
    EXPECT_EQ(out(), "p1a1b1c1p2");
}

TEST_F(ProgramTest, ReturnEndsOnlyTheCurrentProgramAndCancelReachesTheCaller) {
    write("p.prg", "DO a\n?? 'back'\nCANCEL\n?? 'never'\n");
    write("a.prg", "?? 'a'\nRETURN\n?? 'no'\n");
    auto caught = runProgram("p");
    // CANCEL travels to the caller as a raised code without a message text, unlike RETURN in
    // a.prg, after which p prints 'back'.
    EXPECT_EQ(caught.code, 0x6014);
    EXPECT_FALSE(caught.hadText);
    EXPECT_EQ(out(), "aback");
    EXPECT_STREQ(currentProgramName(), "");
}

TEST_F(ProgramTest, ProgramLevelNameAndVariablesAreRestored) {
    write("p.prg", "PRIVATE v\nv = 1\n?? PROCNAME()\nDO a\n?? PROCNAME()\n");
    write("a.prg", "?? PROCNAME() + STR(PROCLEVEL(), 2)\n");
    // Taken before the run, so that the check below finds a level which p or a failed to give
    // back.
    int levels = levelCount();
    EXPECT_EQ(runProgram("p").code, -1);
    // "p", then "a" with level 2 in two places, then "p" again: the name must be put back when a
    // ends.
    EXPECT_EQ(out(), "pa 2p");
    EXPECT_EQ(levelCount(), levels);
    EXPECT_EQ(variable("V"), nullptr);
}

TEST_F(ProgramTest, TooDeepNestingRaises0x6028) {
    // Each level keeps a cache block: beyond eight levels code pages out.
    settings().swapFile = const_cast<char*>("code.swp");
    write("r.prg", "ON ERROR ?? '|' + STR(ERROR(), 6)\n?? STR(PROCLEVEL(), 3)\nDO r\n");
    EXPECT_EQ(runProgram("r").code, -1);
    // Eleven levels run, and the twelfth DO fails with 0x6028, which is 24616 in decimal. The
    // command of level 11 prints it once; after that each level goes on behind its DO and ends
    // normally, so no error reaches the caller.
    EXPECT_EQ(out(), "  1  2  3  4  5  6  7  8  9 10 11| 24616");
    EXPECT_EQ(programDepth(), 0);
}

TEST_F(ProgramTest, MissingProgramReportsTheFileError) {
    auto caught = runProgram("nothere");
    EXPECT_EQ(caught.code, 2);
    EXPECT_NE(caught.text.find("nothere.prg"), std::string::npos) << caught.text;
    // A name longer than 79 characters is refused the same way.
    EXPECT_EQ(runProgram(std::string(80, 'n').c_str()).code, 2);
    EXPECT_STREQ(currentProgramName(), "");
}

TEST_F(ProgramTest, ProductionLooksForTheBinaryProgram) {
    write("p.prg", "?? 'source'\n");
    // p.prg exists on purpose: in production mode it must not be used in place of the missing
    // p.qbb.
    settings().flags[SetProduction] = 1;
    auto caught = runProgram("p");
    EXPECT_EQ(caught.code, 2);
    EXPECT_NE(caught.text.find("p.qbb"), std::string::npos) << caught.text;
}

// --- parameters -------------------------------------------------------------------------------

TEST_F(ProgramTest, ParametersTakeValuesAndNamesByReference) {
    // x + 0 is an expression and passes a value, so n = 5 leaves x at 1. The bare name y is passed
    // by reference, so t = 'b' changes it. The third argument 7 has no parameter and raises
    // nothing.
    write("p.prg", "x = 1\ny = 'a'\nDO s WITH x + 0, y, 7\n?? STR(x, 1) + y\n");
    write("s.prg", "PARAMETERS n, t\nn = 5\nt = 'b'\n");
    EXPECT_EQ(runProgram("p").code, -1);
    EXPECT_EQ(out(), "1b");
}

TEST_F(ProgramTest, ParameterErrors) {
    struct Case {
        const char* call;
        const char* callee;
        int code;
    } cases[] = {
        {"DO s", "PARAMETERS a\n", 0x6016},
        {"DO s WITH 1", "PARAMETERS a, b\n", 0x6017},
        {"DO s WITH 1", "PARAMETERS 5\n", 0x6018},  // not a name
        {"PARAMETERS a", nullptr, 0x6005},
    };
    // Passing no arguments and passing too few have codes of their own. The last row has no
    // callee: PARAMETERS is run directly, outside any program.
    for (const auto& c : cases) {
        if (c.callee) write("s.prg", c.callee);
        EXPECT_EQ(run(c.call).code, c.code) << c.call;
    }
}

TEST_F(ProgramTest, ArgsVariableHoldsTheArgumentText) {
    write("s.prg", "?? '[' + _ARGS + ']'\n");
    Term values[1];
    // The list holds nothing but an empty term, so no value is passed and _ARGS can only come from
    // the text argument.
    setEmpty(values[0]);
    doProgram("s", values, "first");
    EXPECT_EQ(out(), "[first]");
}

// --- ON ERROR ---------------------------------------------------------------------------------

TEST_F(ProgramTest, OnErrorRunsItsCommandAndContinuesWithTheNextStatement) {
    write("p.prg", "ON ERROR ?? 'E' + STR(ERROR(), 5)\n? nosuch\n?? '|' + MESSAGE()\nDO s\n");
    write("s.prg", "? alsonot\n?? '.'\nON ERROR\n?? 'end'\n");
    EXPECT_EQ(runProgram("p").code, -1);
    // 16385 is 0x4001. The failing ? prints nothing itself, not even its line break. MESSAGE()
    // still knows the error one statement later, and s, which has set no command of its own, uses
    // the one of its caller.
    EXPECT_EQ(out(), "E16385|Memory variable not foundE16385.end");
    // The code outlives the program, although the error was handled.
    EXPECT_EQ(lastErrorCode(), 0x4001);
}

TEST_F(ProgramTest, OnErrorWithoutTextRestoresTheCallersCommand) {
    write("p.prg", "ON ERROR ?? 'outer'\nDO s\n");
    write("s.prg", "ON ERROR ?? 'inner'\n? a1\nON ERROR\n? a2\n");
    EXPECT_EQ(runProgram("p").code, -1);
    // a1 fails under the command of s; the bare ON ERROR brings back that of p, which then handles
    // a2.
    EXPECT_EQ(out(), "innerouter");
}

// --- line numbers and block errors ---------------------------------------------------------

TEST_F(ProgramTest, StatementOverThreeLinesGetsTheNumberOfItsLast) {
    write("p.prg", "?? 'a'\n? 1 + ;\n  2 + ;\n  nosuch\n");
    keys("\x1b");
    EXPECT_EQ(runProgram("p").code, 0x4001);
    EXPECT_NE(out().find("Error in p, line number 4\n"), std::string::npos) << out();
}

TEST_F(ProgramTest, BlockStatementErrors) {
    struct Case {
        const char* program;
        int code;
    } cases[] = {
        {"ENDDO\n", 0x6007},         {"DO WHILE .T.\nENDIF\n", 0x601A},
        {"IF .T.\nENDDO\n", 0x6019}, {"IF .T.\nENDCASE\n", 0x601B},
        {"LOOP\n", 0x6007},          {"IF 1\nENDIF\n", 0x4002},
    };
    // Closing commands are checked against the innermost open block: ENDDO has one code when no
    // loop is open and another when an IF stands in the way. IF 1 fails with a type error, as its
    // condition is not logical.
    for (const auto& c : cases) {
        write("p.prg", c.program);
        EXPECT_EQ(runProgram("p").code, c.code) << c.program;
    }
}

TEST_F(ProgramTest, TwentyFirstBlockRaises0x6006) {
    std::string program;
    // None of the blocks is closed, so twenty are open when the last IF is reached.
    for (int i = 0; i < 21; ++i) program += "IF .T.\n";
    write("p.prg", program);
    EXPECT_EQ(runProgram("p").code, 0x6006);
}

TEST_F(ProgramTest, BlockCommandsNeedAProgram) {
    for (const char* line : {"IF .T.", "ENDIF", "ELSE", "DO WHILE .T.", "ENDDO", "DO CASE",
                             "CASE .T.", "ENDCASE", "OTHERWISE", "EXIT", "LOOP", "ON ERROR x"})
        EXPECT_EQ(run(line).code, 0x6005) << line;
}

// --- paging through the program-code cache -----------------------------------------------

TEST_F(ProgramTest, LongProgramPagesThroughTheSwapFile) {
    // The result proves that no statement was lost or run twice while paging: 150 single steps and
    // two passes of 100 make 350. The loop also has to find its way back after the jump.
    std::string program = "n = 0\n";
    for (int i = 0; i < 150; ++i) program += "n = n + 1\n";
    program += "i = 0\nDO WHILE i < 2\n i = i + 1\n n = n + 100\nENDDO\n?? STR(n, 3)\n";
    write("p.prg", program);
    // Far too small for this program, so its code has to leave the cache during the run.
    setCacheSize(1024);
    settings().swapFile = const_cast<char*>("");  // SET SWAPFILE TO "": none
    EXPECT_EQ(runProgram("p").code, 0x402D);
    // The failed run may have written to the transcript, and the next check compares all of it.
    transcript().clear();
    settings().swapFile = const_cast<char*>("code.swp");
    EXPECT_EQ(runProgram("p").code, -1);
    EXPECT_EQ(out(), "350");
    // The file stays open after the program has ended, and the next run uses it again.
    EXPECT_TRUE(swapFileOpen());
    // A new name does not touch the open swap file, which is deleted under
    // its own name when it is closed.
    settings().swapFile = const_cast<char*>("other.swp");
    transcript().clear();
    EXPECT_EQ(runProgram("p").code, -1);
    EXPECT_EQ(out(), "350");
    closeSwapFile();
    EXPECT_FALSE(fileExists("code.swp"));
    EXPECT_FALSE(fileExists("other.swp"));
}

// No SET SWAPFILE: the code pages out to a private file in $TMPDIR, nothing
// appears in the current directory, and closing deletes the file.
TEST_F(ProgramTest, WithoutSetSwapfileCodePagesToAPrivateTemporaryFile) {
    const char* savedTmp = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer from getenv. The pointer
    // itself is then only used to tell whether the variable was set.
    std::string saved = savedTmp ? savedTmp : "";
    std::string tmp = dir_ + "/tmp";
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    setenv("TMPDIR", tmp.c_str(), 1);
    std::string program = "n = 0\n";
    for (int i = 0; i < 300; ++i) program += "n = n + 1\n";
    program += "?? STR(n, 3)\n";
    write("p.prg", program);
    // Null means that SET SWAPFILE was never given and leads to the private file, while the empty
    // name in the test above means no swap file at all.
    settings().swapFile = nullptr;
    EXPECT_EQ(runProgram("p").code, -1);
    EXPECT_EQ(out(), "300");
    ASSERT_TRUE(swapFileOpen());
    std::string name = swapFileOpenedName();
    // The slash belongs to the prefix, so a neighbour whose name merely starts with "tmp" does not
    // pass.
    EXPECT_EQ(name.compare(0, tmp.size() + 1, tmp + "/"), 0) << name;
    // The complete listing is compared, so a stray swap file under whatever name is noticed.
    EXPECT_EQ(entriesOf("."), (std::vector<std::string>{"p.prg", "tmp"}));
    closeSwapFile();
    EXPECT_TRUE(entriesOf(tmp).empty());
    // A variable that was not set before must be removed again, since an empty TMPDIR is not the
    // same as none.
    if (savedTmp) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
}

TEST_F(ProgramTest, EchoShowsEachStatementBeforeItRuns) {
    settings().flags[SetEcho] = 1;
    write("p.prg", "?? 'a'\n?? 'b' + ;\n 'c'\n");
    EXPECT_EQ(runProgram("p").code, -1);
    // Each echo starts a new line, and the output follows it directly. The continued statement is
    // shown once and joined, with two blanks before 'c': one from before the ";" and one from the
    // start of the next line.
    EXPECT_EQ(out(), "\n?? 'a'a\n?? 'b' +  'c'bc");
}

// --- logical lines -------------------------------------------------------------------------

TEST_F(ProgramTest, ReadLogicalLine) {
    // lines is the number of physical lines read, not of statements: "a ;", " b;" and "c" count as
    // 3 and join to "a  bc". 0 means the end of the file. A ";" inside a line, as in "semi; x",
    // continues nothing.
    struct Case {
        const char* file;
        int lines;
        const char* text;
    } cases[] = {
        {"", 0, ""},         {"abc\r\nnext\n", 1, "abc"}, {"a ;\n b;\t \nc\n", 3, "a  bc"},
        {"last", 1, "last"}, {"semi; x\n", 1, "semi; x"}, {"cut\x1ahidden\nmore\n", 1, "cut"},
    };
    for (const auto& c : cases) {
        write("l.txt", c.file);
        // Binary mode hands the carriage return and the 0x1A byte to the reader unchanged.
        std::FILE* f = std::fopen("l.txt", "rb");
        char buffer[512];
        EXPECT_EQ(readLogicalLine(buffer, sizeof buffer, f), c.lines) << c.file;
        EXPECT_STREQ(buffer, c.text);
        if (std::string(c.file).find('\x1a') != std::string::npos) {
            // 0x1A ends the file for good: the line "more" behind it is not delivered.
            EXPECT_EQ(readLogicalLine(buffer, sizeof buffer, f), 0);
        }
        std::fclose(f);
    }
}

TEST_F(ProgramTest, ReadLogicalLineStopsAtTheBufferEnd) {
    write("l.txt", std::string(40, 'x') + ";\n" + std::string(40, 'y') + "\n");
    std::FILE* f = std::fopen("l.txt", "rb");
    char buffer[64];
    readLogicalLine(buffer, sizeof buffer, f);
    // The 64 bytes hold 63 characters and the closing zero: 40 from the first line and 23 from its
    // continuation.
    EXPECT_EQ(std::string(buffer), std::string(40, 'x') + std::string(23, 'y'));
    std::fclose(f);
}

}  // namespace
