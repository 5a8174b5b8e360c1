// Test fixture for the command language: a fresh arena, keyboard, hot keys,
// evaluator, variable levels, screen and program state for each test (the
// modules' own resets, see unit/support.h), the parser wired in as the evaluator's
// command dispatcher, and the headless transcript captured.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "expr/term.h"
#include "lang/cmdparse.h"
#include "lang/program.h"
#include "lang/setopts.h"
#include "platform/platform.h"
#include "resident/keyboard.h"
#include "screen/output.h"
#include "screen/window.h"
#include "unit/support.h"

namespace qb::test {

class LangTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(freshArenaAndSettings(), 0u);
        freshServicesAndKeyboard();
        hotKeysReset();
        freshEvaluator();
        freshScreen();
        services().dispatchCommand = dispatchCommand;
        resetCommandDepth();
        resetProgramState();
        captureFreshTranscript();
    }
    void TearDown() override {
        setTranscriptSink(nullptr);
        clearHotKeys();
        clearKeyDefinitions();
        releaseAllLevels();
    }

    // Runs one line as the command loop does.
    static Caught run(const char* line) {
        return catchRaised([&] { executeCommandText(line, 0); });
    }
    static Term* variable(const char* name) { return findVariable(plainName(name)); }
};

}  // namespace qb::test
