// Tests of the FILE command: opening, text and binary writes and reads,
// end-of-file behaviour, slot errors, deleting and renaming.
#include <string>

#include "dbcmd/auxfile.h"
#include "unit/lang/program_fixture.h"

using namespace qb;
using qb::test::ProgramTest;

namespace {

// Runs FILE commands as program lines and checks the outcome through file contents on disk,
// program variables and raised codes. Commands without a number use slot 1, and an open slot keeps
// its stream and position from one command to the next, so the order of lines within a test
// matters.
class AuxFileTest : public ProgramTest {
protected:
    // Runs the lines, failing the test at the first that raises.
    void lines(std::initializer_list<const char*> commands) {
        // A code of -1 means nothing was raised. ASSERT_EQ returns from this helper only, so the
        // remaining commands are skipped but the calling test goes on.
        for (const char* c : commands) ASSERT_EQ(run(c).code, -1) << c;
    }
    std::string text(const char* name) {
        Term* v = variable(name);
        // The marker keeps a missing or non-Character variable apart from one that holds an empty
        // string.
        if (!v || v->type != TermType::Character) return "<not text>";
        return std::string(v->chars, v->length);
    }
    double number(const char* name) {
        Term* v = variable(name);
        return v && v->type == TermType::Numeric ? v->number : -9999;
    }
};

TEST_F(AuxFileTest, WritesTextAndBinaryIntegers) {
    lines({"FILE OPEN NEW 'log.txt'", "FILE WRITE 'abc'", "FILE CLOSE"});
    EXPECT_EQ(read("log.txt"), "abc");
    lines({"FILE #3 OPEN NEW BINARY 'b.bin'", "FILE #3 WRITE WORD 258", "FILE #3 WRITE BYTE 300",
           "FILE #3 WRITE LONG -2", "FILE #3 WRITE BYTE WORD 7.9", "FILE #3 WRITE .T.",
           "FILE #3 CLOSE"});
    // Integers are stored low byte first: 258 gives 02 01 and -2 as LONG gives FE FF FF FF. BYTE
    // keeps the low eight bits, so 300 becomes 2C. BYTE WORD 7.9 writes one byte, 07, and .T. goes
    // out as text, eleven bytes in all.
    EXPECT_EQ(read("b.bin"), std::string("\x02\x01\x2C\xFE\xFF\xFF\xFF\x07.T.", 11));
}

TEST_F(AuxFileTest, ReadsLinesAndIntegers) {
    write("in.bin", std::string("\xFF\xFF\x80\xFE\xFF\xFF\xFF", 7));
    lines(
        {"FILE OPEN BINARY 'in.bin'", "FILE READ WORD w", "FILE READ BYTE b", "FILE READ LONG l"});
    // WORD and LONG are read as signed and BYTE as unsigned, so FF FF is -1 but 80 is 128.
    EXPECT_EQ(number("W"), -1);
    EXPECT_EQ(number("B"), 128);
    EXPECT_EQ(number("L"), -2);
    // The three reads use up exactly seven bytes, and the end is reported without another read
    // having to fail first.
    EXPECT_TRUE(auxFileAtEnd(1));

    write("t.txt", "abc\r\nsecond\nlast");
    lines({"FILE #2 OPEN 't.txt'", "FILE #2 READ LINE a", "FILE #2 READ b", "FILE #2 READ LINE c"});
    EXPECT_EQ(text("A"), "abc");
    EXPECT_EQ(text("B"), "second");
    EXPECT_EQ(text("C"), "last");
    EXPECT_TRUE(auxFileAtEnd(2));
    // Opening the slot again starts from the top of the file. Binary mode keeps the carriage
    // return that text mode removed.
    lines({"FILE #2 OPEN BINARY 't.txt'", "FILE #2 READ LINE a"});
    EXPECT_EQ(text("A"), "abc\r");
    EXPECT_FALSE(auxFileAtEnd(2));
}

TEST_F(AuxFileTest, ReadsAtTheEndOfTheFile) {
    write("s.txt", "ab");
    lines({"FILE OPEN 's.txt'", "FILE READ x LENGTH 5", "FILE READ LINE y", "FILE READ WORD z",
           "FILE READ q LENGTH 0"});
    // A short read is padded with blanks to the requested length. Later reads at the end raise
    // nothing and give an empty string or zero.
    EXPECT_EQ(text("X"), "ab   ");
    EXPECT_EQ(text("Y"), "");
    EXPECT_EQ(number("Z"), 0);
    EXPECT_EQ(text("Q"), "");
    EXPECT_EQ(run("FILE READ r LENGTH 40000").code, 0x401C);
}

TEST_F(AuxFileTest, ReadingAndWritingTheSameStreamInTurn) {
    write("h.txt", "hello");
    lines({"FILE OPEN 'h.txt'", "FILE READ x LENGTH 2", "FILE WRITE 'XY'", "FILE READ y LENGTH 1",
           "FILE CLOSE"});
    // The position is shared by reads and writes: "he" is read, XY replaces "ll", and the next
    // read gets the "o". Opening without NEW keeps the old contents.
    EXPECT_EQ(read("h.txt"), "heXYo");
    EXPECT_EQ(text("Y"), "o");
}

TEST_F(AuxFileTest, OpeningAnOpenNumberClosesTheOldStream) {
    lines({"FILE OPEN NEW 'a.txt'", "FILE WRITE 'x'", "FILE OPEN NEW 'b.txt'"});
    // The text is on disk although no FILE CLOSE was given, since opening slot 1 again closed its
    // first stream.
    EXPECT_EQ(read("a.txt"), "x");
    lines({"FILE WRITE 'y'"});
    closeAuxFiles();
    EXPECT_EQ(read("b.txt"), "y");
    EXPECT_FALSE(auxFileOpen(1));
}

TEST_F(AuxFileTest, SlotAndFileErrors) {
    // The order counts: the last line needs slot 1 open, which the OPEN NEW before it provides,
    // while slot 2 stays closed throughout.
    struct Case {
        const char* line;
        int code;
    } cases[] = {
        {"FILE #11 CLOSE", 0x7001},
        {"FILE #0 OPEN 'x'", 0x7001},
        {"FILE #2 READ x", 0x600B},
        {"FILE #2 WRITE 'x'", 0x600B},
        {"FILE OPEN 'missing.txt'", 2},
        {"FILE DELETE 'missing.txt'", 2},
        {"FILE RENAME 'missing.txt' TO 'other.txt'", 2},
        {"FILE OPEN NEW 'r.txt'", -1},
        {"FILE READ 5", 0x6003},  // the target is not a name
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.line).code, c.code) << c.line;
    EXPECT_EQ(run("FILE OPEN 'missing.txt'").text, "missing.txt");
}

TEST_F(AuxFileTest, DeleteAndRename) {
    // Rename and delete work on file names alone, with no slot opened.
    write("a.txt", "1");
    lines({"FILE RENAME 'a.txt' TO 'b.txt'"});
    EXPECT_FALSE(fileExists("a.txt"));
    EXPECT_EQ(read("b.txt"), "1");
    lines({"FILE DELETE 'b.txt'"});
    EXPECT_FALSE(fileExists("b.txt"));
}

}  // namespace
