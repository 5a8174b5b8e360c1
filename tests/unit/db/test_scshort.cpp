// The short path of scope conditions against the evaluator: a table of
// conditions (field op constant, both ways round, every operator, numeric,
// character and date constants, mismatched types) over records holding
// blanks and near-equal values, with SET EXACT off and on; which shapes it
// takes; a memory variable of the condition's name, the field-first rule,
// and a binding that goes stale when another area becomes current.
#include "db/scshort.h"

#include "core/bytes.h"
#include "expr/dcode.h"
#include "unit/db/db_fixture.h"

namespace qb {
namespace {

using test::catchRaised;

class ShortConditionTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        std::vector<std::string> rows = {
            "Berlin    "
            "   30.0"
            "20200102"
            "T",
            "Berlinale "
            "   30.5"
            "19991231"
            "F",
            "Bern      "
            "  -12.0"
            "        "
            "T",
            "          "
            "       "
            "20200103"
            "F",
            "berlin    "
            "   31.0"
            "20200101"
            "T",
        };
        useTable(write("staff.dbf", test::tableImage({{"CITY", 'C', 10, 0},
                                                      {"AGE", 'N', 7, 1},
                                                      {"HIRED", 'D', 8, 0},
                                                      {"OK", 'L', 1, 0}},
                                                     rows))
                     .c_str(),
                 nullptr);
        table = currentTable();
    }
    // The evaluator's answer on the current record: 1, 0 or the raised code + 10.
    static int evaluated(CodeStream* c) {
        int result = -1;
        test::Caught caught = catchRaised([&] {
            TempMarkGuard mark;
            result = termLogical(*evaluate(c)) ? 1 : 0;
        });
        return caught.code == -1 ? result : 10 + caught.code;
    }
    // Every record of the table: the short path, where it decides, agrees
    // with the evaluator (and never decides where the evaluator raises).
    // Returns how many records it decided.
    int compareOnEveryRecord(CodeStream* c, const char* text) {
        ShortCondition sc{};
        prepareShortCondition(sc, c);
        int decided = 0;
        for (std::uint32_t r = 1; r <= recordCount(table); ++r) {
            gotoRecord(table, static_cast<std::int32_t>(r), Whence::Absolute);
            int expected = evaluated(c);
            if (sc.shape == ShortShape::None) continue;
            int got = testShortCondition(sc);
            if (got == kShortUndecided) continue;
            ++decided;
            EXPECT_EQ(got, expected) << text << " on record " << r << " exact " << setOn(SetExact);
        }
        return decided;
    }
    // PUSH symbol, PUSH date, CMP mask, END (no date constant is written in source).
    static CodeStream* dateCondition(const char* name, DayNumber day, unsigned mask) {
        CodeStream* s = createStream(kMemoryStreamHandle, true);
        truncateStream(s, 0);  // a new stream holds an END
        std::uint8_t sym[16] = {LitSymbol};
        auto n = static_cast<std::uint16_t>(std::strlen(name) + 1);
        putLe16(sym + 1, n);
        std::memcpy(sym + 3, name, n);
        emitOpBytes(s, opByte(OpPush), sym, static_cast<std::uint16_t>(3 + n));
        std::uint8_t lit[5] = {LitDate};
        putLe32(lit + 1, static_cast<std::uint32_t>(day));
        emitOpBytes(s, opByte(OpPush), lit, 5);
        emitOp(s, opByte(OpCmp, mask));
        emitOp(s, opByte(OpEnd));
        return s;
    }
    TableHandle* table = nullptr;
};

TEST_F(ShortConditionTest, AgreesWithTheEvaluatorOnEveryShapeItTakes) {
    enum Path { Evaluator, Decided, TypesDiffer };  // not taken / every record / none
    struct Case {
        const char* text;
        Path path;
    };
    const Case cases[] = {
        {"AGE > 30", Decided},           {"AGE >= 30", Decided},
        {"AGE < 30.5", Decided},         {"AGE <= 30.5", Decided},
        {"AGE = 30", Decided},           {"AGE # 31", Decided},
        {"AGE <> 0", Decided},           {"AGE = 0", Decided},
        {"30 < AGE", Decided},           {"AGE = 30.00000000000001", Decided},
        {"CITY = 'Berlin'", Decided},    {"CITY == 'Berlin'", Decided},
        {"'Berlin' = CITY", Decided},    {"CITY > 'Berlin'", Decided},
        {"CITY < 'b'", Decided},         {"CITY = ''", Decided},
        {"'' = CITY", Decided},          {"CITY = 'Berlin    '", Decided},
        {"CITY # 'Bern'", Decided},      {"'Bern' > CITY", Decided},
        {"AGE = 'Berlin'", TypesDiffer}, {"'Berlin' = AGE", TypesDiffer},
        {"CITY = 30", TypesDiffer},      {"OK = 1", TypesDiffer},
        {"HIRED > 3", TypesDiffer},      {"-12 = AGE", Evaluator},
        {"AGE + 0 > 30", Evaluator},     {"AGE > 30 .AND. AGE < 40", Evaluator},
        {"STAFF->AGE > 30", Evaluator},  {"CITY $ 'Berlin'", Evaluator},
        {"AGE > AGE", Evaluator},        {"OK", Evaluator},
    };
    for (int exact = 0; exact <= 1; ++exact) {
        settings().flags[SetExact] = static_cast<std::uint8_t>(exact);
        for (const Case& k : cases) {
            CodeStream* c = code(k.text);
            ShortCondition sc{};
            prepareShortCondition(sc, c);
            EXPECT_EQ(sc.shape != ShortShape::None, k.path != Evaluator) << k.text;
            int decided = compareOnEveryRecord(c, k.text);
            if (k.path != Evaluator) {
                EXPECT_EQ(decided, k.path == Decided ? 5 : 0) << k.text;
            }
            releaseStream(c);
        }
    }
    settings().flags[SetExact] = 0;

    // Date constants, the blank date among the records.
    DayNumber day = dateFromYMD(2020, 1, 2);
    for (unsigned mask = 1; mask <= 7; ++mask) {
        for (DayNumber d : {day, kBlankDate}) {
            CodeStream* c = dateCondition("HIRED", d, mask);
            EXPECT_EQ(compareOnEveryRecord(c, "HIRED op date"), 5) << mask;
            releaseStream(c);
        }
    }
}

TEST_F(ShortConditionTest, NamesThatAreNoFieldAndStaleBindingsGoToTheEvaluator) {
    storeVariable(plainName("LIMIT"), test::num(30));
    storeVariable(plainName("AGE"), test::num(100));
    CodeStream* byVariable = code("LIMIT > 20");
    ShortCondition sc{};
    prepareShortCondition(sc, byVariable);
    ASSERT_EQ(sc.shape, ShortShape::FieldLeft);
    gotoRecord(table, 1, Whence::Absolute);
    EXPECT_EQ(testShortCondition(sc), kShortUndecided);
    EXPECT_EQ(testShortCondition(sc), kShortUndecided);  // remembered as no field
    EXPECT_EQ(evaluated(byVariable), 1);
    releaseStream(byVariable);

    // AGE is both a field and a variable: the field wins, on both paths.
    CodeStream* byField = code("AGE > 50");
    prepareShortCondition(sc, byField);
    EXPECT_EQ(testShortCondition(sc), 0);
    EXPECT_EQ(evaluated(byField), 0);

    // Another area current: the binding is stale, AGE is now the variable.
    selectArea(2);
    EXPECT_EQ(testShortCondition(sc), kShortUndecided);
    EXPECT_EQ(evaluated(byField), 1);
    selectArea(1);
    EXPECT_EQ(testShortCondition(sc), 0);
    releaseStream(byField);
}

TEST_F(ShortConditionTest, ScopeWalksAndErrorsAreTheEvaluatorsOwn) {
    auto walk = [&](const char* text) {
        CodeStream* c = code(text);
        setScopeCondition(currentScope(), ScopeCondition::For, c, true);
        releaseStream(c);
        std::vector<std::uint32_t> seen;
        walkScope(currentScope(), [&] { seen.push_back(recordNumber(table)); });
        return seen;
    };
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(walk("CITY = 'Berlin'"), (V{1, 2}));
    settings().flags[SetExact] = 1;
    EXPECT_EQ(walk("CITY = 'Berlin'"), V{});  // the field's blanks count
    EXPECT_EQ(walk("CITY = 'Berlin    '"), (V{1}));
    settings().flags[SetExact] = 0;
    EXPECT_EQ(walk("AGE > 30"), (V{2, 5}));
    EXPECT_EQ(catchRaised([&] { walk("AGE = 'x'"); }).code, 0x4002);
    EXPECT_EQ(catchRaised([&] { walk("'x' < AGE"); }).code, 0x4002);
    setScopeCondition(currentScope(), ScopeCondition::For, nullptr, false);
    EXPECT_EQ(currentScope()->forShort.shape, ShortShape::None);
}

}  // namespace
}  // namespace qb
