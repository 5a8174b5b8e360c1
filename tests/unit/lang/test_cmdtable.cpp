// The command handlers wired here: ? and ??, assignment, STORE, PUBLIC,
// PRIVATE, RELEASE, SHOW, rows without a handler, and the
// application-layer commands reached through the services record.
#include "unit/lang/lang_fixture.h"

#include <algorithm>

#include "core/services.h"
#include "lang/cmdtable.h"
#include "lang/grammar.h"

namespace qb {
namespace {

// Runs command lines the way the command loop does and checks what each leaves behind: the raised
// code (-1 for none), variables, the transcript and the output window. The fixture starts each
// test with fresh state, but lines within one test build on each other, so their order matters.
// Commands that read keys find them queued beforehand, and application commands are reached by
// filling a hook in the services record. The last test needs no fixture and walks the command
// table itself.
class TableTest : public test::LangTest {
protected:
    static double number(const char* name) {
        // Names are looked up in upper case, although the command lines write them in lower case.
        // A missing variable fails the expectation and yields -1 instead of being dereferenced; a
        // variable of another type also yields -1, a value no test here expects.
        Term* v = variable(name);
        EXPECT_NE(v, nullptr) << name;
        return v && v->type == TermType::Numeric ? v->number : -1;
    }
};

TEST_F(TableTest, PrintCommandsWriteTheirValues) {
    struct Case {
        const char* line;
        const char* out;
    };
    const Case cases[] = {
        {"? 'a', 'b'", "\na\tb"}, {"?", "\n"}, {"?'x'", "\nx"}, {"?? 'y'", "y"},
        {"?? 'y', 'z'", "y\tz"},
    };
    for (const Case& c : cases) {
        test::transcript().clear();
        ASSERT_EQ(run(c.line).code, -1) << c.line;
        EXPECT_EQ(test::transcript(), c.out) << c.line;
    }
    ASSERT_EQ(run("s = 'abc'").code, -1);
    test::transcript().clear();
    ASSERT_EQ(run("? s").code, -1);
    EXPECT_EQ(test::transcript(), "\nabc");
}

TEST_F(TableTest, AssignmentAndStore) {
    ASSERT_EQ(run("x = 5").code, -1);
    EXPECT_EQ(number("X"), 5);
    ASSERT_EQ(run("STORE x + 1 TO a, b").code, -1);  // one value to every name
    EXPECT_EQ(number("A"), 6);
    EXPECT_EQ(number("B"), 6);
    ASSERT_EQ(run("STORE 1, 2 TO a, b, c").code, -1);  // pairs; the last value repeats
    EXPECT_EQ(number("A"), 1);
    EXPECT_EQ(number("B"), 2);
    EXPECT_EQ(number("C"), 2);
}

TEST_F(TableTest, AssignmentsReportNothingTalkOnlyBringsUpTheWindow) {
    // PUBLIC has to come before the array STORE. The array it declares also serves the second
    // loop, which does not declare it again.
    const char* const lines[] = {"x = 1", "STORE 2 TO y", "PUBLIC m[2]", "STORE 3 TO ARRAY m"};
    ASSERT_EQ(run("SET TALK OFF").code, -1);
    for (const char* line : lines) ASSERT_EQ(run(line).code, -1) << line;
    EXPECT_EQ(outputWindow(), nullptr);
    ASSERT_EQ(run("SET TALK ON").code, -1);
    for (const char* line : {"x = 1", "STORE 2 TO y", "STORE 3 TO ARRAY m"}) {
        // Closing the window before each line ties its reappearance to that line and not to the
        // one before.
        ASSERT_EQ(run("CLOSE WINDOW").code, -1);
        ASSERT_EQ(outputWindow(), nullptr);
        ASSERT_EQ(run(line).code, -1) << line;
        EXPECT_NE(outputWindow(), nullptr) << line;
    }
    EXPECT_EQ(test::transcript(), "");
}

TEST_F(TableTest, StoreToArray) {
    ASSERT_EQ(run("PUBLIC m[2, 2]").code, -1);
    // Filling all four elements first makes the next STORE visible: its three values replace the
    // first three in row order and the fourth keeps its 9.
    ASSERT_EQ(run("STORE ALL 9 TO ARRAY m").code, -1);
    ASSERT_EQ(run("STORE 1, 2, 3 TO ARRAY m").code, -1);
    Term* m = variable("M");
    ASSERT_TRUE(m && m->type == TermType::Array && m->count == 2);
    const double want[4] = {1, 2, 3, 9};
    // A two-dimensional array is an array of row arrays, so i / 2 picks the row and i % 2 the
    // column: i = 2 reads row 1, column 0, and expects 3.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m->elements[i / 2].elements[i % 2].number, want[i]) << i;

    EXPECT_EQ(run("STORE 1, 2, 3, 4, 5 TO ARRAY m").code, 0x6029);
    EXPECT_EQ(m->elements[0].elements[0].number, 1);  // nothing stored
    EXPECT_EQ(run("STORE 1 TO ARRAY nosuch").code, 0x402F);
    // The same line gives two errors: 0x402F while x does not exist, and 0x4018 once x is a plain
    // number.
    EXPECT_EQ(run("STORE 1 TO ARRAY x").code, 0x402F);
    ASSERT_EQ(run("x = 1").code, -1);
    EXPECT_EQ(run("STORE 1 TO ARRAY x").code, 0x4018);
}

TEST_F(TableTest, DeclarationsAndRelease) {
    pushLevel("PROG");  // a running program's level
    ASSERT_EQ(run("PRIVATE a, b").code, -1);
    test::Caught again = run("PRIVATE c, a");  // c is declared before a fails
    EXPECT_EQ(again.code, 0x6015);
    EXPECT_EQ(again.text, "A");
    EXPECT_NE(variable("C"), nullptr);

    ASSERT_EQ(run("RELEASE a, c").code, -1);
    EXPECT_EQ(variable("A"), nullptr);
    EXPECT_EQ(variable("C"), nullptr);
    // A released name is unknown again, so a second RELEASE raises an error instead of passing
    // silently.
    EXPECT_EQ(run("RELEASE a").code, 0x4001);

    ASSERT_EQ(run("PUBLIC p").code, -1);
    ASSERT_EQ(run("RELEASE ALL").code, -1);  // the private b goes, p stays
    EXPECT_EQ(variable("B"), nullptr);
    EXPECT_NE(variable("P"), nullptr);
    // RELEASE ALL empties the program's level but does not pop it.
    EXPECT_STREQ(currentLevel()->tag, "PROG");
}

TEST_F(TableTest, ShowMemory) {
    ASSERT_EQ(run("SHOW MEMORY STATUS").code, -1);
    EXPECT_EQ(test::transcript(), "");
    EXPECT_NE(outputWindow(), nullptr);
    // Each blank answers one "Press any key" prompt of the listing that follows.
    platformSetKeyInput("  ", 2);  // two full pages
    ASSERT_EQ(run("SHOW MEMORY USAGE").code, -1);
    const std::string& out = test::transcript();
    EXPECT_EQ(out.rfind("\nType    Count   Storage    Type    Count   Storage", 0), 0u);
    // Two tags a line, in tag order: "%-7s%6u%10ld", four blanks between.
    std::string rows;
    // Collects the table rows, each closed by '|', and drops page prompts and repeated headings,
    // which would upset the row count. For the last line end is npos, and substr then takes the
    // rest.
    for (std::size_t at = 0; (at = out.find('\n', at)) != std::string::npos; ++at) {
        std::size_t end = out.find('\n', at + 1);
        std::string line = out.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        if (line.rfind("Press any key", 0) != 0 && line.rfind("Type ", 0) != 0) rows += line + "|";
    }
    for (unsigned tag = 0; tag < kMemTagCount; ++tag) {
        std::string name = memTagName(tag);
        // The name is padded to 7 characters as in the listing, so a tag whose name merely begins
        // with this one does not match.
        std::size_t row = rows.find(name + std::string(7 - name.size(), ' '));
        ASSERT_NE(row, std::string::npos) << name;
        std::size_t column =
            row - (rows.rfind('|', row) == std::string::npos ? 0 : rows.rfind('|', row) + 1);
        // An entry is 7 + 6 + 10 = 23 characters wide; with four blanks after it the odd tag
        // starts at column 27.
        EXPECT_EQ(column, tag % 2 ? 27u : 0u) << name;
    }
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '|'), 13);
}

TEST_F(TableTest, LineInputAndKeyboardCommands) {
    // Both commands read from this one queue: ACCEPT keeps its line as text, while INPUT evaluates
    // 1+2 and stores the number 3.
    platformSetKeyInput("abc\r1+2\r", 9);
    ASSERT_EQ(run("ACCEPT 'Name? ' TO n").code, -1);
    ASSERT_EQ(run("INPUT TO v").code, -1);
    ASSERT_EQ(variable("N")->type, TermType::Character);
    EXPECT_EQ(std::string(variable("N")->chars, variable("N")->length), "abc");
    EXPECT_EQ(number("V"), 3);
    EXPECT_EQ(test::transcript().rfind("\nName? abc", 0), 0u);
    EXPECT_EQ(run("ACCEPT 'x'").code, 0x6003);  // no variable

    // The key must be queued before WAIT runs, since WAIT takes it from there.
    ASSERT_EQ(run("KEYBOARD 'k'").code, -1);  // typed into our own keys
    ASSERT_EQ(run("WAIT '' TO w").code, -1);
    EXPECT_EQ(std::string(variable("W")->chars, variable("W")->length), "k");
}

TEST_F(TableTest, AtAndWindowCommands) {
    struct Case {
        const char* line;
        int code;
        const char* out;
    };
    // The cases share one screen and run in order. The negative row is refused before any text is
    // written, hence the empty transcript.
    const Case cases[] = {
        {"@ 1, 2 SAY 'hi'", -1, "hi"},
        {"@ 1, 2 SAY 'x' GET g", 0x4001, "x"},  // the SAY happens first; no g
        {"@ -1, 0 SAY 'x'", 0x6033, ""},
        {"@ 1, 0 CLEAR TO 3, 10", -1, ""},
        {"@ 0, 0 TO 2, 2 SCROLL BY 1", -1, ""},
        {"CLEAR", -1, ""},
        {"CLEAR GETS", -1, ""},
        {"CLEAR TYPEAHEAD", -1, ""},
    };
    for (const Case& c : cases) {
        test::transcript().clear();
        EXPECT_EQ(run(c.line).code, c.code) << c.line;
        EXPECT_EQ(test::transcript(), c.out) << c.line;
    }
    // The window is still there after the CLEAR commands; only CLOSE WINDOW removes it.
    ASSERT_NE(outputWindow(), nullptr);
    ASSERT_EQ(run("CLOSE WINDOW").code, -1);
    EXPECT_EQ(outputWindow(), nullptr);
}

bool g_suspended;
// Takes the place of the application's command loop and records its argument: SUSP passes true,
// COMM false.
void countingLoop(bool suspend) { g_suspended = suspend; }

TEST_F(TableTest, ApplicationCommandsGoThroughTheServicesRecord) {
    test::Caught e = run("COMMAND");  // nothing filled in: not supported
    EXPECT_EQ(e.code, 0x6037);
    EXPECT_EQ(e.text, "COMMAND");
    EXPECT_EQ(run("QUIT").text, "QUIT");
    void (*saved)(bool) = services().commandLoop;
    services().commandLoop = countingLoop;
    // Starting from false, the flag can turn true only through the hook; COMM must then turn it
    // back, so both calls are proved.
    g_suspended = false;
    EXPECT_EQ(run("SUSP").code, -1);
    EXPECT_TRUE(g_suspended);
    EXPECT_EQ(run("COMM").code, -1);
    EXPECT_FALSE(g_suspended);
    services().commandLoop = saved;
}

// Every command has its handler: none is left raising "not supported".
TEST(CommandRows, EveryCommandHasItsHandler) {
    // Command numbers start at 1 and include kCommandCount. On failure the keyword names the row
    // that lacks a handler.
    for (int n = 1; n <= kCommandCount; ++n) {
        EXPECT_NE(commandRow(n).handler, nullptr) << commandKeyword(n);
    }
}

}  // namespace
}  // namespace qb
