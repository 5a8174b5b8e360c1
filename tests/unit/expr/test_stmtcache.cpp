// Tests of the table of decoded statements: the shapes it decodes, the
// successor it records, and code it must leave to the general path
// (damaged, cut off, or of a shape it does not know) without raising.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/codestream.h"
#include "expr/dcode.h"
#include "expr/functable.h"
#include "expr/stmtcache.h"

using namespace qb;

namespace {

// Command records as the tests' own kinds know them: command 1 is an
// assignment, 2 DO WHILE, 3 ENDDO; anything else is general.
std::uint8_t testKind(const std::uint8_t* record) {
    switch (record[0]) {
    case 1: return KindAssign;
    case 2: return KindDoWhile;
    case 3: return KindEnddo;
    default: return KindGeneral;
    }
}
bool noControl(std::uint8_t, std::uint16_t, bool) { return false; }

using Bytes = std::vector<std::uint8_t>;

void add(Bytes& b, std::initializer_list<std::uint8_t> bytes) { b.insert(b.end(), bytes); }
void cmd(Bytes& b, std::uint8_t command) { add(b, {opByte(OpCmd, 5), command, 0, 0, 0, 0}); }
void number(Bytes& b, double value) {
    std::uint8_t packed[kMaxPackedNumber];
    int n = packNumber(value, 10, 0, packed);
    add(b, {opByte(OpPush), LitNumeric});
    b.insert(b.end(), packed, packed + n);
}
void name(Bytes& b, const char* text) {
    auto n = static_cast<std::uint16_t>(std::strlen(text) + 1);
    add(b, {opByte(OpPush), LitSymbol, static_cast<std::uint8_t>(n),
            static_cast<std::uint8_t>(n >> 8)});
    b.insert(b.end(), text, text + n);
}

// STMT, SLOT 0, value, SLOT 1, PUSH target, CMD 1: `target = value`.
Bytes assignment(const char* target, void (*value)(Bytes&)) {
    Bytes b;
    add(b, {opByte(OpStmt), opByte(OpSlot, 0)});
    value(b);
    add(b, {opByte(OpSlot, 1)});
    name(b, target);
    cmd(b, 1);
    return b;
}

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        arenaCreate(65535);
        resetSettings();
        saved_ = services().statements;
        services().statements = StatementHooks{testKind, nullptr, noControl, nullptr};
        resetStatementCache();
    }
    void TearDown() override {
        if (stream_) releaseStream(stream_);
        services().statements = saved_;
        resetStatementCache();
    }
    // A memory stream holding `code` and an END.
    CodeStream* streamOf(const Bytes& code) {
        if (stream_) releaseStream(stream_);
        stream_ = createStream(kMemoryStreamHandle, true);
        unreserve(stream_, 1);
        emitOpBytes(stream_, code[0], code.data() + 1, static_cast<std::uint16_t>(code.size() - 1));
        emitOp(stream_, opByte(OpEnd));
        return stream_;
    }
    DecodedStatement* decode(const Bytes& code) {
        bool now = false;
        return decodedStatement(streamOf(code), 0, now);
    }

    StatementHooks saved_{};
    CodeStream* stream_ = nullptr;
};

TEST_F(StatementCacheTest, DecodesAssignmentsConditionsAndBareBlockWords) {
    Bytes counter = assignment("I", [](Bytes& b) {
        name(b, "I");
        add(b, {opByte(OpInc, 0)});
    });
    DecodedStatement* d = decode(counter);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->shape, ShapeAssign);
    EXPECT_EQ(d->next, counter.size());  // the END after it
    ASSERT_EQ(d->opCount, 1);
    EXPECT_EQ(d->ops[0].code, FastIncVar);
    EXPECT_STREQ(d->name(d->target), "I");
    EXPECT_EQ(d->form, FormCount);
    // Another variable's counter is stored, not stepped in place.
    d = decode(assignment("J", [](Bytes& b) {
        name(b, "I");
        add(b, {opByte(OpInc, 0)});
    }));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->form, FormPlain);

    Bytes loop;
    add(loop, {opByte(OpStmt), opByte(OpSlot, 6), opByte(OpBlock)});
    name(loop, "I");
    number(loop, 10);
    add(loop, {opByte(OpCmp, RelLess), opByte(OpEnd)});
    cmd(loop, 2);
    d = decode(loop);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->shape, ShapeCondition);
    EXPECT_EQ(d->kind, KindDoWhile);
    ASSERT_EQ(d->opCount, 1);
    EXPECT_EQ(d->ops[0].code, FastCmpVarConst);
    EXPECT_EQ(d->form, FormCompareWhole);

    Bytes enddo;
    add(enddo, {opByte(OpStmt)});
    cmd(enddo, 3);
    d = decode(enddo);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->shape, ShapeBare);
    EXPECT_EQ(d->next, enddo.size());
}

// A name given to something that keeps it as a name (here the alias
// operator) is pushed as a name, not read as a variable; an operator the
// table does not know leaves the whole statement to the general path.
TEST_F(StatementCacheTest, KeepsNamesItsConsumerNeedsAndLeavesUnknownShapes) {
    Bytes alias = assignment("X", [](Bytes& b) {
        name(b, "A");
        name(b, "B");
        add(b, {opByte(OpAlias)});
    });
    DecodedStatement* d = decode(alias);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->shape, ShapeGeneral);  // ALIAS is not decoded
    EXPECT_EQ(d->next, alias.size());   // but the successor is known

    Bytes sum = assignment("X", [](Bytes& b) {
        name(b, "A");
        name(b, "B");
        add(b, {opByte(OpAddSub, ArgAdd)});
    });
    d = decode(sum);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->shape, ShapeAssign);
    ASSERT_EQ(d->opCount, 3);
    EXPECT_EQ(d->ops[0].code, FastVar);
    EXPECT_EQ(d->ops[1].code, FastVar);

    // A name pushed before a call is read after it, as the general path does.
    Bytes call = assignment("X", [](Bytes& b) {
        name(b, "A");
        number(b, 1);
        add(b, {opByte(OpCall, 1), static_cast<std::uint8_t>(lookupFunction("CHR", 3))});
        add(b, {opByte(OpAddSub, ArgAdd)});
    });
    d = decode(call);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->shape, ShapeAssign);
    EXPECT_EQ(d->ops[0].code, FastName);

    Bytes other;
    add(other, {opByte(OpStmt)});
    cmd(other, 9);  // a command of no decoded kind
    d = decode(other);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->shape, ShapeGeneral);
}

// Every cut-off prefix and every single-byte change of a valid statement
// decodes without raising; what cannot be walked gets no successor.
TEST_F(StatementCacheTest, DamagedCodeNeverRaises) {
    Bytes good = assignment("COUNTER", [](Bytes& b) {
        name(b, "COUNTER");
        number(b, 2.5);
        add(b, {opByte(OpMulDiv, ArgMultiply)});
    });
    for (std::size_t n = 1; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_NO_THROW(decode(cut)) << n;
    }
    for (std::size_t at = 1; at < good.size(); ++at) {
        for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{0xFF}, std::uint8_t{0x7F}}) {
            Bytes bad = good;
            bad[at] = v;
            DecodedStatement* d = nullptr;
            EXPECT_NO_THROW(d = decode(bad)) << at;
            if (d && d->next) {
                EXPECT_LE(d->next, bad.size()) << at;
            }
        }
    }
}

TEST_F(StatementCacheTest, AnEntryHoldsUntilTheCodeChanges) {
    Bytes enddo;
    add(enddo, {opByte(OpStmt)});
    cmd(enddo, 3);
    CodeStream* s = streamOf(enddo);
    bool now = false;
    DecodedStatement* first = decodedStatement(s, 0, now);
    EXPECT_TRUE(now);
    decodedStatement(s, 0, now);
    EXPECT_FALSE(now);       // found again
    positionForPatch(s, 0);  // the code may read differently now
    decodedStatement(s, 0, now);
    EXPECT_TRUE(now);
    {
        StatementPin pin(*first);
        positionForPatch(s, 0);
        EXPECT_EQ(decodedStatement(s, 0, now), nullptr);  // pinned: not decoded over
    }
}

}  // namespace
