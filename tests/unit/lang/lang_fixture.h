// Test fixture for the command language: a fresh arena, evaluator, variable
// levels and screen for each test, the parser wired in as the evaluator's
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
        ASSERT_GT(arenaCreate(65535), 0u);
        resetSettings();
        setTempSpaceSize(kDefaultTempSpace);
        resetEvaluator();
        mvarsInit();
        pushBackKey(0);
        services() = Services{};
        freshScreen();
        services().dispatchCommand = dispatchCommand;
        resetCommandDepth();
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
