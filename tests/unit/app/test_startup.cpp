// Start-up: the two switch passes and the start-up command text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/startup.h"

namespace qb {
namespace {

// Runs parseSwitches on a made-up command line. The strings and the pointer array are static, so
// pointers into them stay valid after the return, but only until the next call; a result has to be
// checked before parse runs again.
SwitchResult parse(std::vector<std::string> args, bool (*isFile)(const char*) = nullptr) {
    static std::vector<std::string> keep;
    keep = std::move(args);
    // Fills the argv[0] place, so the arguments under test start at argv[1].
    keep.insert(keep.begin(), "quill");
    static std::vector<char*> argv;
    argv.clear();
    // The pointers are taken only after the insert, which can move the strings and would leave
    // earlier pointers dangling.
    for (auto& a : keep) argv.push_back(a.data());
    return parseSwitches(static_cast<int>(argv.size()), argv.data(), isFile);
}

TEST(Switches, MemoryFloorCeilingAndGroups) {
    struct Case {
        std::vector<std::string> args;
        std::uint32_t memory;
        std::int32_t temp;
        bool f, g, r;
    };
    // Memory is held between 20000 and 65535: 5000 and -5 are raised to the floor, 70000 is
    // lowered to the ceiling. Letters work in either case, may be grouped, and may follow a
    // number, as the r in -m30000r. When a switch is repeated, the last one counts.
    const Case cases[] = {
        {{}, 40000, 1252, false, false, false},
        {{"-m5000"}, 20000, 1252, false, false, false},
        {{"-m30000r"}, 30000, 1252, false, false, true},
        {{"-M70000"}, 65535, 1252, false, false, false},
        {{"-fg"}, 40000, 1252, true, true, false},
        {{"/t2000", "-x"}, 40000, 2000, false, false, false},
        {{"-m-5"}, 20000, 1252, false, false, false},
        {{"-m25000", "-m30000"}, 30000, 1252, false, false, false},
    };
    for (const Case& c : cases) {
        SwitchResult r = parse(c.args);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(r.badArgument, nullptr);
        EXPECT_EQ(r.settings.memorySize, c.memory);
        EXPECT_EQ(r.settings.tempStackSize, c.temp);
        EXPECT_EQ(r.settings.fastScreen, c.f);
        EXPECT_EQ(r.settings.anyVideoMode, c.g);
        EXPECT_EQ(r.settings.keyboardGuard, c.r);
    }
}

TEST(Switches, UnknownLetterNamesTheWholeArgument) {
    EXPECT_STREQ(parse({"-q"}).badArgument, "-q");
    // The f is a known switch, yet the report holds the whole argument and not just the q.
    EXPECT_STREQ(parse({"-fq"}).badArgument, "-fq");
    EXPECT_STREQ(parse({"-m30000z"}).badArgument, "-m30000z");
    EXPECT_STREQ(parse({"--frobnicate"}).badArgument, "--frobnicate");
    EXPECT_EQ(parse({"--headless", "--screen=s.txt"}).badArgument, nullptr);
}

TEST(Switches, ProgramNameIsTheLastNonSwitch) {
    EXPECT_STREQ(parse({"a.prg", "-f", "b.prg"}).settings.programName, "b.prg");
    // "/" with another "/" in it is a path, not a switch group.
    EXPECT_STREQ(parse({"/home/u/p.prg"}).settings.programName, "/home/u/p.prg");
    // A "/" name of an existing file is a program too.
    auto exists = [](const char* n) { return std::strcmp(n, "/fq") == 0; };
    // The callback compares with the slash included, so it must be handed the argument unchanged.
    // Without a callback the same text is read as a switch group and rejected, as the last check
    // shows.
    SwitchResult r = parse({"/fq"}, exists);
    EXPECT_EQ(r.badArgument, nullptr);
    EXPECT_STREQ(r.settings.programName, "/fq");
    EXPECT_STREQ(parse({"/fq"}).badArgument, "/fq");
}

// Each test runs inside its own scratch directory and may change PATH, which is put back
// afterwards.
class StartupFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qb-startup-XXXXXX";
        // mkdtemp writes the final name into tmpl, which is why it is a writable array and not a
        // literal.
        dir_ = mkdtemp(tmpl);
        ASSERT_EQ(0, chdir(dir_.c_str()));
        const char* p = std::getenv("PATH");
        oldPath_ = p ? p : "";
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        // Leaves the scratch directory before it is removed, so that the process is not left in a
        // deleted directory.
        ASSERT_EQ(0, chdir("/"));
        std::string cmd = "rm -rf " + dir_;
        ASSERT_EQ(0, std::system(cmd.c_str()));
    }
    void touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "* x\n"; }
    std::string dir_, oldPath_;
};

TEST_F(StartupFile, SearchesCurrentDirectoryThenPath) {
    char text[300];
    // Neither directory exists yet, so the first lookup has to fail.
    setenv("PATH", (dir_ + "/bin1:" + dir_ + "/bin2").c_str(), 1);
    EXPECT_FALSE(startupCommandText("qb.ini", true, text, sizeof text));
    ASSERT_EQ(0, mkdir((dir_ + "/bin1").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir_ + "/bin2").c_str(), 0755));
    // Only bin2 gets the file, so finding it proves that the search goes on past bin1.
    touch("bin2/qb.ini");
    ASSERT_TRUE(startupCommandText("qb.ini", true, text, sizeof text));
    EXPECT_EQ(std::string(text), "DO " + dir_ + "/bin2/qb.ini");
    // Now both places hold the file. The current directory wins, and the command then carries the
    // bare name without a directory.
    touch("qb.ini");
    ASSERT_TRUE(startupCommandText("qb.ini", true, text, sizeof text));
    EXPECT_STREQ(text, "DO qb.ini");
    // Without the search the command is always built.
    ASSERT_TRUE(startupCommandText("missing.prg", false, text, sizeof text));
    EXPECT_STREQ(text, "DO missing.prg");
}

TEST_F(StartupFile, LongNamesAreNeverCut) {
    char text[300];
    std::string name(200, 'p');
    // The command takes 3 + 200 characters and a NUL, 204 bytes: it fits in 300, while a size of
    // 100 must give false and not a shortened command.
    ASSERT_TRUE(startupCommandText(name.c_str(), false, text, sizeof text));
    EXPECT_EQ(std::string(text), "DO " + name);
    EXPECT_FALSE(startupCommandText(name.c_str(), false, text, 100));
    touch(name.substr(0, 127));  // what a cut name would find
    // Only the file with the 127-character name exists, so a search for the full 200 characters
    // must find nothing.
    EXPECT_FALSE(startupCommandText(name.c_str(), true, text, sizeof text));
}

}  // namespace
}  // namespace qb
