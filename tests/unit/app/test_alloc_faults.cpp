// Allocation faults: representative commands run with the n-th arena
// allocation failing, for n = 1, 2, ... until a run no longer meets the
// failure.  Every run must either succeed or raise "No more memory", and
// must leave the arena (free bytes and the usage of every tag), the catch
// frames and the temporary marks as a successful run leaves them.
//
// The interpreter is set up as start-up does: the language fixture plus
// the services record filled by installHooks (the end-of-input hook, which
// ends the process, is left out: a test has no more keys to give).  The
// baseline is taken after one successful warm-up run and the command's
// undo step, so that what a first run creates once (the output window, the
// synonym table, the code cache) is part of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/lifecycle.h"
#include "core/errcodes.h"
#include "core/keyboard.h"
#include "core/xfree.h"
#include "expr/evaluator.h"
#include "unit/lang/program_fixture.h"

namespace qb::test {
namespace {

struct ArenaState {
    MemUsage usage[kMemTagCount] = {};
    int frames = 0;
    int marks = 0;
};

// Two things differ after a failure without being leaks: a failed
// allocation gives the emergency reserve back to the arena (the next one
// that succeeds takes it again), and the program-code cache keeps as many
// blocks as its history asked for, up to its budget.  One allocation and
// dropping the cache (no paged stream is alive between commands) make the
// states comparable.  The free byte count is not compared: the same blocks
// in use can leave the free space in more pieces, each with its header;
// the usage of every tag counts every block the interpreter holds.
ArenaState arenaState() {
    memFree(memAlloc(1, TagTemp));
    destroyCodeCache();
    ArenaState s;
    for (unsigned tag = 0; tag < kMemTagCount; ++tag) s.usage[tag] = memUsage(tag);
    s.frames = catchFrameDepth();
    s.marks = tempDepth();
    return s;
}

// Names the first difference, empty when there is none.
std::string difference(const ArenaState& before, const ArenaState& after) {
    if (before.frames != after.frames)
        return "catch frames " + std::to_string(before.frames) + " -> " +
               std::to_string(after.frames);
    if (before.marks != after.marks)
        return "temporary marks " + std::to_string(before.marks) + " -> " +
               std::to_string(after.marks);
    for (unsigned tag = 0; tag < kMemTagCount; ++tag) {
        const MemUsage& b = before.usage[tag];
        const MemUsage& a = after.usage[tag];
        if (b.count != a.count || b.storage != a.storage)
            return std::string("tag ") + memTagName(tag) + ": " + std::to_string(b.count) +
                   " blocks/" + std::to_string(b.storage) + " bytes -> " + std::to_string(a.count) +
                   "/" + std::to_string(a.storage);
    }
    return "";
}

class AllocFaultTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        installHooks();
        services().endOfInput = nullptr;
        // No file of the terminal driver is wanted in a test.
        services().lastResort = nullptr;
        // The error window puts the output window's name back as a copy
        // held from then on; a run that met it would otherwise seem to
        // keep a block.
        setOutputName(outputName());
    }
    void TearDown() override {
        memFailReset();
        ProgramTest::TearDown();
    }

    // One run of `line` with the error window's answer (Esc) typed ahead;
    // keys the run did not read are dropped.
    static Caught runOnce(const char* line) {
        keys("\x1b");
        Caught c = run(line);
        platformSetKeyInput("", 0);
        pushBackKey(0);
        return c;
    }

    // The sweep: `undo` removes what a successful run keeps (a variable, a
    // synonym), and runs after every attempt, failed or not.
    void sweep(
        const char* line, const std::function<void()>& undo = [] {}) {
        SCOPED_TRACE(line);
        Caught warm = runOnce(line);
        ASSERT_EQ(warm.code, -1) << "warm-up: " << std::hex << warm.code << " " << warm.text;
        undo();
        const ArenaState baseline = arenaState();
        int failures = 0;
        for (int n = 1;; ++n) {
            ASSERT_LT(n, 5000) << "the command never ran through";
            memFailAfter(n);
            Caught c = runOnce(line);
            bool fired = memFailFired();
            memFailReset();
            if (fired) {
                ++failures;
                EXPECT_TRUE(c.code == -1 || c.code == kErrNoMemory)
                    << "allocation " << n << " failed: raised 0x" << std::hex << c.code << " "
                    << c.text;
            } else {
                EXPECT_EQ(c.code, -1) << "allocation " << n << " did not fail: raised 0x"
                                      << std::hex << c.code << " " << c.text;
            }
            undo();
            std::string diff = difference(baseline, arenaState());
            EXPECT_EQ(diff, "") << "after failing allocation " << n;
            if (!fired || !diff.empty() || HasFailure()) break;
        }
        EXPECT_GT(failures, 0) << "the command allocated nothing";
    }
};

TEST_F(AllocFaultTest, DoOfAProgram) {
    write("p.prg",
          "PARAMETERS n\n"
          "PRIVATE a[3]\n"
          "STORE 'x' TO a[2]\n"
          "m = 'n + 1'\n"
          "y = &m\n"
          "IF y > 1\n"
          "  DO q WITH y\n"
          "ENDIF\n");
    write("q.prg", "PARAMETERS k\n?? STR(k, 3)\n");
    sweep("DO p WITH 1");
}

TEST_F(AllocFaultTest, DoOfACompiledProgram) {
    write("c.prg", "s = 'ab'\ni = 0\nDO WHILE i < 3\n  i = i + 1\n  s = s + 'c'\nENDDO\n?? s\n");
    ASSERT_EQ(run("COMPILE c").code, -1);
    sweep("DO c.qbb");
}

TEST_F(AllocFaultTest, StoreToAnArrayElement) {
    ASSERT_EQ(run("PUBLIC a[2,3]").code, -1);
    sweep("STORE 'abc' TO a[1,2]");
    sweep("a[2,3] = a[1,2] + 'def'");
}

TEST_F(AllocFaultTest, PublicArray) {
    // A failed run may have left no b to release.
    sweep("PUBLIC b[3,4]", [] {
        int code = run("RELEASE b").code;
        EXPECT_TRUE(code == -1 || code == kErrVarNotFound) << std::hex << code;
    });
}

TEST_F(AllocFaultTest, CompileOfAProgram) {
    write("p.prg", "x = 1\nDO WHILE x < 3\n  x = x + 1\nENDDO\n? x, 'done'\n");
    sweep("COMPILE p");
}

TEST_F(AllocFaultTest, SetSynonym) {
    auto drop = [] {
        int code = run("SET SYNONYM hi TO").code;
        EXPECT_TRUE(code == -1 || code == kErrNoSynonym) << std::hex << code;
    };
    sweep("SET SYNONYM hi TO \"?? 'hello'\"", drop);
    write("s.prg", "?? 'resident'\n");
    sweep("SET SYNONYM hi TO PROGRAM s RESIDENT", drop);
}

TEST_F(AllocFaultTest, MacroExpansion) {
    ASSERT_EQ(run("PUBLIC m, t, u").code, -1);
    ASSERT_EQ(run("m = 'UPPER(t) + \"!\"'").code, -1);
    ASSERT_EQ(run("t = 'abc'").code, -1);
    sweep("?? &m");
    sweep("STORE &m TO u");
}

}  // namespace
}  // namespace qb::test
