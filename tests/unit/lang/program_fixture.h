// Test fixture for running programs: the language fixture plus a scratch
// directory that is the current directory while a test runs, the program
// commands installed, and helpers to write files and script keys.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/files.h"
#include "dbcmd/auxfile.h"
#include "expr/codestream.h"
#include "expr/swapfile.h"
#include "lang/program.h"
#include "lang/synonyms.h"
#include "unit/lang/lang_fixture.h"

namespace qb::test {

class ProgramTest : public LangTest {
protected:
    void SetUp() override {
        LangTest::SetUp();
        char pattern[] = "/tmp/qb_programs_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        home_ = here;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        // The hooks the application fills at start-up for these modules.
        Services& s = services();
        s.procLevel = programDepth;
        s.procName = currentProgramName;
        s.auxFileAtEnd = auxFileAtEnd;
        s.errorCode = lastErrorCode;
        s.errorMessage = lastErrorMessage;
        s.prompt = synonymPromptHook();
        s.trace = runTraceHook;
        // Keys are typed ahead: an Esc meant for the error window would
        // otherwise interrupt the program first.
        settings().flags[SetEscape] = 0;
        platformSetKeyInput("", 0);
    }
    void TearDown() override {
        closeAuxFiles();
        clearSynonyms();
        closeSwapFile();
        destroyCodeCache();
        setCacheSize(4096);
        settings().swapFile = nullptr;
        settings().logFile = nullptr;
        EXPECT_EQ(currentProgram(), nullptr);
        EXPECT_EQ(programDepth(), 0);
        ASSERT_EQ(chdir(home_.c_str()), 0);
        std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        LangTest::TearDown();
    }

    void write(const std::string& name, const std::string& content) {
        std::ofstream(name, std::ios::binary) << content;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void keys(const std::string& bytes) { script(bytes); }
    static const std::string& out() { return transcript(); }
    // Runs "DO name" and reports what it raised.
    static Caught runProgram(const char* name) {
        std::string line = std::string("DO ") + name;
        return run(line.c_str());
    }

    std::string dir_;
    std::string home_;
};

}  // namespace qb::test
