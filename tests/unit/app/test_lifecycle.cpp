// resetInterpreter: what panic recovery brings back and what it keeps, and
// that rounds of work each followed by a reset leave the arena exactly as
// the round before did.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/cmdloop.h"
#include "app/lifecycle.h"
#include "core/keyboard.h"
#include "db/workarea.h"
#include "dbcmd/auxfile.h"
#include "expr/codestream.h"
#include "expr/swapfile.h"
#include "lang/cmdparse.h"
#include "lang/program.h"
#include "lang/synonyms.h"
#include "resident/keyboard.h"
#include "unit/support.h"

namespace qb {
namespace {

// A clean interpreter as start-up leaves it, made by resetInterpreter on top
// of the lower layers' fresh state, in a scratch directory.
class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qb_lifecycle_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        home_ = here;
        ASSERT_EQ(chdir(dir_.c_str()), 0);

        ASSERT_GT(test::freshArenaAndSettings(), 0u);
        test::freshServicesAndKeyboard();
        hotKeysReset();
        test::freshEvaluator();
        test::freshScreen();
        installHooks();
        services().endOfInput = nullptr;  // no exit when the scripted keys run out
        setTerminationHandler(nullptr);
        settings().flags[SetEscape] = 0;
        platformSetKeyInput("", 0);
        test::captureFreshTranscript();
        resetInterpreter();
    }
    void TearDown() override {
        resetInterpreter();
        clearSynonyms();
        destroyCodeCache();
        releaseAllLevels();
        deleteScreenWindows();
        setTranscriptSink(nullptr);
        services() = Services{};
        settings().swapFile = nullptr;
        ASSERT_EQ(chdir(home_.c_str()), 0);
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    static void run(const char* line) {
        test::Caught c = test::catchRaised([&] { executeCommandText(line, 0); });
        EXPECT_EQ(c.code, -1) << line << ": " << c.text;
    }
    // Live blocks and their bytes per arena tag (the free bytes also depend
    // on how the free space is cut up, so they are not compared).
    static std::vector<std::uint32_t> arenaPicture() {
        std::vector<std::uint32_t> v;
        for (unsigned tag = 0; tag < kMemTagCount; ++tag) {
            MemUsage u = memUsage(tag);
            v.push_back(static_cast<std::uint32_t>(u.count));
            v.push_back(static_cast<std::uint32_t>(u.storage));
        }
        return v;
    }
    // Variables, a window name, an open FILE, a program run through the swap
    // file, bigger caches: something of every kind resetInterpreter undoes.
    void work() {
        std::ofstream("p.prg") << "STORE 2 TO inner\nPUBLIC kept\nkept = 3\n";
        run("STORE 1 TO x");
        run("PUBLIC y");
        run("SET WINDOW TO \"Elsewhere\" SIZE 4, 30");
        run("FILE OPEN NEW \"log.txt\"");
        run("FILE WRITE \"abc\"");
        run("DO p");
        settings().progBuffers = 4096;
        settings().fileBuffers = 4096;
    }

    std::string dir_;
    std::string home_;
};

TEST_F(InterpreterTest, ResetUndoesVariablesWindowsFilesAndSizes) {
    work();
    ASSERT_NE(findVariable(plainName("X")), nullptr);
    ASSERT_TRUE(auxFileOpen(1));
    resetInterpreter();
    EXPECT_EQ(findVariable(plainName("X")), nullptr);
    EXPECT_EQ(findVariable(plainName("KEPT")), nullptr);
    EXPECT_EQ(levelCount(), 1);
    EXPECT_STREQ(outputName(), "Command");
    EXPECT_EQ(settings().progBuffers, 2048);
    EXPECT_EQ(settings().fileBuffers, 2048);
    EXPECT_EQ(cacheSize(), 2048u);
    EXPECT_FALSE(auxFileOpen(1));
    EXPECT_FALSE(swapFileOpen());
    EXPECT_EQ(currentTable(), nullptr);
    EXPECT_EQ(currentProgram(), nullptr);
    EXPECT_EQ(programDepth(), 0);
    EXPECT_EQ(commandLoopDepth(), 0);
    EXPECT_EQ(commandDepth(), 0);
    EXPECT_EQ(outputWindow(), nullptr);  // made again on the next output
    run("? 1");
    EXPECT_NE(outputWindow(), nullptr);
}

TEST_F(InterpreterTest, KeyDefinitionsHotKeysAndSynonymsOutliveTheReset) {
    run("SET KEY -1 TO \"? 1\"");
    run("SET SYNONYM ll TO '?? \"L\"'");
    resetInterpreter();
    EXPECT_NE(keyDefinitionTextAt(0), nullptr);
    test::transcript().clear();
    run("ll");
    EXPECT_EQ(test::transcript(), "L");
}

// Each reset once lost the output name it had just made (the window
// manager's re-creation forgot it unreleased): one arena block per panic.
TEST_F(InterpreterTest, RoundsOfWorkAndResetLeaveTheArenaAsTheRoundBefore) {
    work();
    resetInterpreter();
    const std::vector<std::uint32_t> first = arenaPicture();
    for (int round = 0; round < 3; ++round) {
        work();
        resetInterpreter();
        EXPECT_EQ(arenaPicture(), first) << "round " << round;
    }
}

}  // namespace
}  // namespace qb
