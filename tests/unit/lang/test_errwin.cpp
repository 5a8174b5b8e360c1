// Tests of the program error window (its texts and the four answers), the
// change records it makes and the change summary in the log file.
#include <string>

#include "lang/errwin.h"
#include "unit/lang/program_fixture.h"

using namespace qb;
using qb::test::ProgramTest;

namespace {

// The tests build each expected window as message, this text, then the statement offered for
// editing, so every blank and line break in it counts.
const char* const kPrompt = "\nChange command; ESC to cancel; F1 to ignore\n\n> ";

// A program whose line 12 fails (the first eleven lines are comments).
std::string lineTwelve(const std::string& statement, const std::string& after = "") {
    std::string program;
    for (int i = 0; i < 11; ++i) program += "* c\n";
    return program + statement + "\n" + after;
}

TEST_F(ProgramTest, ErrorWindowShowsTheErrorTheLineAndTheStatement) {
    write("p.prg", lineTwelve("? nosuch"));
    keys("\x1b");
    EXPECT_EQ(runProgram("p").code, 0x4001);
    EXPECT_EQ(out(),
              std::string("Error: Memory variable not found, NOSUCH\nError in p, line number 12") +
                  kPrompt + "? nosuch");
    EXPECT_EQ(findWindow("@errwin001"), nullptr);  // deleted after the question
    // Deleting the window is not enough: output must be back on "Command" as well, where the rest
    // of the run is written.
    EXPECT_STREQ(outputName(), "Command");
}

TEST_F(ProgramTest, F1SkipsTheStatement) {
    write("p.prg", lineTwelve("? nosuch", "?? 'next'\n"));
    // ESC O P is the terminal sequence for F1. It starts with the same byte as the Esc key, so the
    // input has to tell the two apart.
    keys("\x1bOP");
    EXPECT_EQ(runProgram("p").code, -1);
    EXPECT_EQ(out().substr(out().size() - 12), "? nosuchnext");
}

TEST_F(ProgramTest, EnterWithTheTextUnchangedRunsTheStatementAgain) {
    settings().logFile = const_cast<char*>("log.txt");
    write("p.prg", "?? 'a'\n? zz\n");
    // Enter runs the statement again, it fails a second time, and Esc then ends the program with
    // the error.
    keys("\r\x1b");
    EXPECT_EQ(runProgram("p").code, 0x4001);
    std::string asked = std::string("line number 2") + kPrompt + "? zz";
    // Only a second window with the same line number proves that the statement really ran again;
    // the later search starts at first + 1 to pass over this one.
    std::size_t first = out().find(asked);
    ASSERT_NE(first, std::string::npos) << out();
    EXPECT_NE(out().find(asked, first + 1), std::string::npos) << out();
    EXPECT_EQ(read("log.txt"), "");  // a retry makes no correction
}

TEST_F(ProgramTest, AStatementLongerThanTheEditorRunsAgainWhenLeftAsOffered) {
    settings().logFile = const_cast<char*>("log.txt");
    // The statement has 12 + 280 + 1 = 293 characters and must stay longer than kErrorEditMax. The
    // cut loses the closing quote, so running the offered text instead of the stored statement
    // would give a syntax error and not 0x4001.
    std::string statement = "? nosuch + '" + std::string(280, 'x') + "'";
    write("p.prg", statement + "\n");
    keys("\r\x1b");
    EXPECT_EQ(runProgram("p").code, 0x4001);  // not the cut text's syntax error
    std::string offered = kPrompt + statement.substr(0, kErrorEditMax);
    std::size_t first = out().find(offered);
    ASSERT_NE(first, std::string::npos) << out();
    EXPECT_NE(out().find(offered, first + 1), std::string::npos);
    EXPECT_EQ(read("log.txt"), "");
}

TEST_F(ProgramTest, AnEditedLineReplacesTheStatementAndIsLogged) {
    settings().logFile = const_cast<char*>("log.txt");
    write("p.prg", lineTwelve("? nosuch", "?? '!'\n"));
    // Six deletes remove "nosuch" and leave "? " in front of the typed text. The transcript still
    // shows the deleted word, since it keeps what was written. Of the two line breaks that follow,
    // one comes from Enter and one from the ? command.
    keys(std::string(6, '\x7f') + "'ok'\r");
    EXPECT_EQ(runProgram("p").code, -1);
    EXPECT_EQ(out().substr(out().find("> ")), "> ? nosuch'ok'\n\nok!");
    EXPECT_EQ(read("log.txt"),
              "----------\nProgram: p    Normal Completion\n\nChange summary:\n\nL12  :? 'ok'\n");
}

TEST_F(ProgramTest, ACorrectionIsRenewedInPlaceAndLastsForTheRun) {
    settings().logFile = const_cast<char*>("log.txt");
    write("p.prg", "i = 0\nDO WHILE i < 2\n? v\ni = i + 1\nENDDO\n");
    // "? v" becomes "? w" (still failing), then "?? 'x'"; the second pass of
    // the loop runs the correction without asking.
    keys("\x7fw\r" + std::string(3, '\x7f') + "?? 'x'\r");
    EXPECT_EQ(runProgram("p").code, -1);
    EXPECT_EQ(out().substr(out().size() - 2), "xx");
    // L3 appears once although it was corrected twice. The number is padded to four places, as "L3
    // :" here and "L12  :" for a two-digit line.
    EXPECT_EQ(read("log.txt"),
              "----------\nProgram: p    Normal Completion\n\nChange summary:\n\nL3   :?? 'x'\n");
    // Without a log file nothing is written, and the records still go.
    settings().logFile = nullptr;
    // The summary of the first run is still on disk and would hide whether the second run wrote
    // one.
    std::remove("log.txt");
    keys("\x7fw\r" + std::string(3, '\x7f') + "?? 'x'\r");
    EXPECT_EQ(runProgram("p").code, -1);
    EXPECT_EQ(read("log.txt"), "");
}

TEST_F(ProgramTest, TheSummaryOfAProgramEndedByAnErrorNamesTheError) {
    settings().logFile = const_cast<char*>("log.txt");
    write("p.prg", "? a\n? b\n");
    // The literal is split because "\x7f1" would be read as one hex escape that takes in the
    // digit.
    keys(
        "\x7f"
        "1\r\x1b");
    EXPECT_EQ(runProgram("p").code, 0x4001);
    // The summary gives the message without the variable name that the window adds, and it lists
    // the correction made before the error.
    EXPECT_EQ(read("log.txt"),
              "----------\nProgram: p    Terminated with error: "
              "\"Memory variable not found\"\n\nChange summary:\n\nL1   :? 1\n");
}

TEST_F(ProgramTest, AProgramLeftByReturnCompletesNormally) {
    settings().logFile = const_cast<char*>("log.txt");
    write("p.prg", "DO s\n");
    write("s.prg", "? a\nRETURN\n");
    keys(
        "\x7f"
        "1\r");
    EXPECT_EQ(runProgram("p").code, -1);
    // The entry stands under s, where the correction was made; the calling program p changed
    // nothing and gets no entry.
    EXPECT_EQ(read("log.txt"),
              "----------\nProgram: s    Normal Completion\n\nChange summary:\n\nL1   :? 1\n");
}

TEST_F(ProgramTest, SingleSteppingStopsOnceAtEveryStatement) {
    settings().flags[SetStep] = 1;
    write("p.prg", "?? 'a'\n?? 'b'\n?? 'c'\n");
    keys("\r\x1bOP\r");
    EXPECT_EQ(runProgram("p").code, -1);
    std::string step = "*** PROGRAM STEP ***\nIn p, line number ";
    EXPECT_EQ(out(), step + "1" + kPrompt + "?? 'a'\na" + step + "2" + kPrompt + "?? 'b'" + step +
                         "3" + kPrompt + "?? 'c'\nc");
}

TEST_F(ProgramTest, EscTypedAheadInterruptsAndEnterResumes) {
    settings().flags[SetEscape] = 1;
    // The first statement takes the "z" typed ahead; the Esc behind it
    // interrupts the second.
    write("p.prg", "k = RAWKEY()\n?? 'a'\n");
    keys("z\x1b\r");
    EXPECT_EQ(runProgram("p").code, -1);
    EXPECT_EQ(out(),
              std::string("*** INTERRUPTED ***\nIn p, line number 2") + kPrompt + "?? 'a'\na");
}

TEST_F(ProgramTest, SyntaxErrorsAreRaisedWhenTheStatementIsReached) {
    // 'before' has to appear first: the bad IF must not keep the statements ahead of it from
    // running.
    write("p.prg", "?? 'before'\nIF\n");
    keys("\x1b");
    EXPECT_EQ(runProgram("p").code, 0x6003);
    EXPECT_EQ(out(),
              std::string("beforeError: Syntax error\nError in p, line number 2") + kPrompt + "IF");
}

}  // namespace
