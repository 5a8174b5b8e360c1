// Tests of COMPILE and binary program files: names, layout, running them,
// and refusing damaged files.
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lang/binprog.h"
#include "unit/lang/program_fixture.h"

using namespace qb;
using qb::test::ProgramTest;
using qb::test::transcript;

namespace {

// Compiles small programs from the scratch directory with COMPILE, runs the resulting .qbb files
// with DO, and compares the transcript, the raised code (-1 for none) and the file bytes with what
// is expected. Deriving the file names is checked directly, without the fixture. Other tests read
// the output file back for its header and zero padding, damage it, or make a compile fail and look
// at what is left on disk.
const char* const kProgram =
    "PRIVATE i\ni = 0\nDO WHILE i < 3\n i = i + 1\n IF i = 2\n  LOOP\n ENDIF\n"
    " DO CASE\n CASE i = 1\n  ?? 'one'\n OTHERWISE\n  ?? 'other'\n ENDCASE\nENDDO\n"
    "DO s WITH i\n?? 'end'\n";
const char* const kSub = "PARAMETERS n\n?? STR(n, 2)\nRETURN\n?? 'never'\n";

TEST(CompileNames, SourceAndOutputNames) {
    struct Case {
        const char* name;
        const char* source;
        const char* output;
    } cases[] = {
        {"menu", "menu.prg", "menu.qbb"},
        {"menu.txt", "menu.txt", "menu.qbb"},
        {"dir/a.b.prg", "dir/a.b.prg", "dir/a.b.qbb"},
        {".hidden", ".hidden.prg", ".hidden.qbb"},
        {"a..", "a...prg", "a...prg.qbb"},  // a dot after a dot starts no extension
    };
    for (const auto& c : cases) {
        char source[140], output[140];
        ASSERT_TRUE(compileNames(c.name, source, output, sizeof source)) << c.name;
        EXPECT_STREQ(source, c.source);
        EXPECT_STREQ(output, c.output);
    }
    char source[140], output[140];
    // With .prg and a terminator this needs 130 bytes and would fit in 140, so the refusal comes
    // from a limit on the name, not from the buffer size.
    EXPECT_FALSE(compileNames(std::string(125, 'n').c_str(), source, output, sizeof source));
    // The buffers COMPILE gives: a name of dots whose output outgrows them is
    // refused before anything is written past them.
    char shortSource[kCompileNameMax + 6], shortOutput[kCompileNameMax + 6];
    // Exactly kCompileNameMax characters. The dots start no extension, so the source adds .prg and
    // needs 5 of the 6 spare bytes, while the output adds .prg.qbb and needs 9.
    std::string dots = "c" + std::string(kCompileNameMax - 1, '.');
    EXPECT_FALSE(compileNames(dots.c_str(), shortSource, shortOutput, sizeof shortSource));
}

TEST_F(ProgramTest, CompiledProgramRunsLikeItsSource) {
    write("p.prg", kProgram);
    write("s.prg", kSub);
    ASSERT_EQ(runProgram("p").code, -1);
    std::string fromSource = out();
    // Pass 1 prints 'one', pass 2 leaves through LOOP before the CASE, pass 3 prints 'other'; s
    // then gets 3, which STR pads to two characters.
    EXPECT_EQ(fromSource, "oneother 3end");
    ASSERT_EQ(run("COMPILE p").code, -1);
    ASSERT_EQ(run("COMPILE s").code, -1);
    transcript().clear();
    ASSERT_EQ(runProgram("p.qbb").code, -1);
    EXPECT_EQ(out(), fromSource);
}

TEST_F(ProgramTest, BinaryProgramLayout) {
    write("c.prg", "* only\n&& comments\n\n");
    ASSERT_EQ(run("COMPILE c").code, -1);
    std::string file = read("c.qbb");
    ASSERT_EQ(file.size(), 8u + 512u);
    // Signature, version, DCODE signature and code length take two bytes each; the length is 1 for
    // the lone END. The explicit 8 keeps the final zero byte in the string.
    EXPECT_EQ(file.substr(0, 8), std::string("\x42\x51\x12\x01\xDE\xDC\x01\x00", 8));
    EXPECT_EQ(file[8], '\x0C');  // END
    EXPECT_EQ(file.find_first_not_of('\0', 9), std::string::npos);

    write("p.prg", std::string(kProgram) + std::string(40, '\n') + "?? 'x'\n");
    ASSERT_EQ(run("COMPILE p.prg").code, -1);
    file = read("p.qbb");
    EXPECT_EQ((file.size() - 8) % 512, 0u);
    // The length is stored low byte first. Without the casts a byte of 0x80 or more would be
    // sign-extended where char is signed.
    unsigned length =
        static_cast<unsigned char>(file[6]) | (static_cast<unsigned char>(file[7]) << 8);
    EXPECT_LE(length, file.size() - 8);
    EXPECT_EQ(file.find_first_not_of('\0', 8 + length), std::string::npos);
}

TEST_F(ProgramTest, DamagedBinaryProgramsAreRefused) {
    write("s.prg", kSub);
    ASSERT_EQ(run("COMPILE s").code, -1);
    std::string good = read("s.qbb");
    // Each entry keeps the bytes before the damage, so the earlier checks still pass. The last one
    // has the full 8-byte header but only four bytes of code.
    struct Case {
        const char* what;
        std::string bytes;
        int code;
        bool named;
    } cases[] = {
        {"version", good.substr(0, 2) + "\x13\x01" + good.substr(4), 0x600D, true},
        {"signature", "QB" + good.substr(2), 0x600C, true},
        {"DCODE signature", good.substr(0, 4) + "\xDE\xDD" + good.substr(6), 0x4021, false},
        {"shorter than its header", good.substr(0, 3), 0x1001, false},
        {"code cut short", good.substr(0, 12), 0x1001, true},
    };
    for (const auto& c : cases) {
        write("d.qbb", c.bytes);
        auto caught = runProgram("d.qbb");
        EXPECT_EQ(caught.code, c.code) << c.what;
        if (c.named) {
            EXPECT_NE(caught.text.find("d.qbb"), std::string::npos) << c.what;
        }
    }
}

TEST_F(ProgramTest, FailedCompileLeavesNoFile) {
    EXPECT_EQ(run("COMPILE absent").code, 2);
    EXPECT_FALSE(fileExists("absent.qbb"));
}

TEST_F(ProgramTest, CompiledStatementsRaiseTheirErrorsWhenReached) {
    // An IF without a condition still compiles; its error waits in the code until control reaches
    // it, after 'a' is out.
    write("p.prg", "?? 'a'\nIF\n?? 'b'\n");
    ASSERT_EQ(run("COMPILE p").code, -1);
    auto caught = runProgram("p.qbb");
    EXPECT_EQ(caught.code, 0x6003);
    EXPECT_EQ(out(), "a");  // no error window for a binary program

    // The ON ERROR command handles the unknown zz, so DO reports nothing and the next statement
    // runs. The ? writes no newline because its expression fails first.
    write("q.prg", "ON ERROR ?? 'E'\n? zz\n?? 'b'\n");
    ASSERT_EQ(run("COMPILE q").code, -1);
    transcript().clear();
    EXPECT_EQ(runProgram("q.qbb").code, -1);
    EXPECT_EQ(out(), "Eb");
}

TEST_F(ProgramTest, LongBinaryProgramPagesFromItsFile) {
    std::string program = "n = 0\n";
    for (int i = 0; i < 150; ++i) program += "n = n + 1\n";
    program += "?? STR(n, 3)\n";
    write("p.prg", program);
    ASSERT_EQ(run("COMPILE p").code, -1);
    // Code pages come back from p.qbb itself, so even this small cache must open no swap file. The
    // count of 150 shows that no statement was lost or repeated.
    setCacheSize(1024);
    EXPECT_EQ(runProgram("p.qbb").code, -1);
    EXPECT_EQ(out(), "150");
    EXPECT_FALSE(swapFileOpen());
}

}  // namespace

// A full disk while COMPILE writes (here a file-size limit, in a child
// process): the operating-system error is raised, the earlier p.qbb keeps
// its bytes and no working file is left.
TEST_F(ProgramTest, CompileOnAFullDiskKeepsTheEarlierProgram) {
    std::string program;
    for (int i = 0; i < 400; ++i) program += "? 'line " + std::to_string(i) + "'\n";
    write("p.prg", program);
    write("p.qbb", "earlier");
    // Unflushed stdio output would otherwise be copied into the child along with its buffers.
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ would kill the child; ignored, it lets the write past 1024
        // bytes fail with an error that COMPILE can raise.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        test::Caught c = run("COMPILE p");
        bool ok =
            c.code > 0 && c.code < 0x100 && read("p.qbb") == "earlier" && !fileExists("p.qbb$");
        // _exit skips the fixture's TearDown, which would delete the directory the parent still
        // uses. The verdict travels in the exit status because a failed expectation in the child
        // would not reach the parent.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read("p.qbb"), "earlier");
    // Without the limit the same COMPILE replaces it.
    ASSERT_EQ(run("COMPILE p").code, -1);
    EXPECT_NE(read("p.qbb"), "earlier");
    EXPECT_FALSE(fileExists("p.qbb$"));
}
