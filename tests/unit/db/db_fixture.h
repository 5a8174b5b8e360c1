// Table-engine test fixture: a scratch directory, tables written byte by
// byte from a field list and rows (so every test shows its own fixture),
// file contents read back, and a fresh arena, evaluator and work areas.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/settings.h"
#include "core/xfree.h"
#include "db/dbhut.h"
#include "db/dbstate.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "expr/builtins.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "expr/tablestate.h"
#include "unit/support.h"

namespace qb::test {

struct FieldSpec {
    const char* name;
    char type;
    int length;
    int decimals;
};

using Bytes = std::vector<std::uint8_t>;

// A table image: 32-byte header (dated 1999-01-02), descriptors whose
// offset bytes 12-13 hold 0xEE (which the engine must ignore) and whose
// kept bytes hold a marker, the 0x0D terminator, padding up to
// `headerLength` (0: the natural length), the rows (each its field texts
// concatenated; a leading '*' in the row marks it deleted) and an optional
// 0x1A end mark.
inline Bytes tableImage(const std::vector<FieldSpec>& fields, const std::vector<std::string>& rows,
                        bool endMark = true, int headerLength = 0, std::uint8_t version = 0x03) {
    int natural = 32 + 32 * static_cast<int>(fields.size()) + 1;
    int hl = headerLength ? headerLength : natural;
    int rl = 1;
    for (const FieldSpec& f : fields) rl += f.length;
    Bytes b(static_cast<std::size_t>(hl), 0);
    b[0] = version;
    b[1] = 99;
    b[2] = 1;
    b[3] = 2;
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(4, static_cast<std::uint32_t>(rows.size()));
    b[8] = static_cast<std::uint8_t>(hl);
    b[9] = static_cast<std::uint8_t>(hl >> 8);
    b[10] = static_cast<std::uint8_t>(rl);
    b[11] = static_cast<std::uint8_t>(rl >> 8);
    b[20] = 0x5A;  // a kept byte of the header
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::uint8_t* d = &b[32 + 32 * i];
        std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
        d[11] = static_cast<std::uint8_t>(fields[i].type);
        d[12] = 0xEE;
        d[13] = 0xEE;
        d[14] = 0x11;
        d[16] = static_cast<std::uint8_t>(fields[i].length);
        d[17] = static_cast<std::uint8_t>(fields[i].decimals);
        d[20] = 0x77;
    }
    b[static_cast<std::size_t>(natural - 1)] = 0x0D;
    for (const std::string& row : rows) {
        std::string rec = row;
        if (!rec.empty() && rec[0] == '*') rec.erase(0, 1), b.push_back('*');
        else b.push_back(' ');
        rec.resize(static_cast<std::size_t>(rl - 1), ' ');
        b.insert(b.end(), rec.begin(), rec.end());
    }
    if (endMark) b.push_back(0x1A);
    return b;
}

class DbTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override {
        char pattern[] = "/tmp/qbdbXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        setenv("QB_CLOCK", "2026-03-23T10:00:00", 1);
        ASSERT_GT(freshArenaAndSettings(), 0u);
        freshServicesAndKeyboard();
        freshEvaluator();
        forgetWorkAreas();
        setScopeGiven(false);
        services().statementCheck = noCheck;
        installTableState();
        script("");
    }
    void TearDown() override {
        test::Caught closing = catchRaised([] { closeAllAreas(); });
        EXPECT_EQ(closing.code, -1) << closing.text;
        for (CodeStream* s : keep) releaseStream(s);
        keep.clear();
        services().tableState = TableStateHooks{};
        services().fields = FieldHooks{};
        services().statementCheck = nullptr;
        releaseAllLevels();
        destroyCodeCache();
        unsetenv("QB_CLOCK");
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void noCheck() {}

    std::string path(const char* name) const { return dir + "/" + name; }
    std::string write(const char* name, const Bytes& bytes) const {
        std::string p = path(name);
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    static Bytes readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // A compiled condition (the caller releases it).
    static CodeStream* code(const char* text) { return compileExpression(text, nullptr, 0); }
    // A Code term as a command slot holds it; the stream stays in `keep`.
    Term codeTerm(const char* text) {
        CodeStream* s = compileExpression(text, nullptr, CompileDeferred);
        keep.push_back(s);
        pushTemp();
        Term t = *evaluate(s);
        popTemp();
        return t;
    }
    std::vector<CodeStream*> keep;

    // The people table: NAME C(10), AGE N(3) with ages 1..n, names "P1".."Pn".
    std::string people(int n, const char* name = "people.dbf") {
        std::vector<std::string> rows;
        for (int i = 1; i <= n; ++i) {
            char row[32];
            std::snprintf(row, sizeof row, "%-10s%3d", ("P" + std::to_string(i)).c_str(), i);
            rows.push_back(row);
        }
        return write(name, tableImage({{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}}, rows));
    }
};

}  // namespace qb::test
