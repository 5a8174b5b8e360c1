// Tests of memory variables: declaration rules, arrays and subscripts,
// storing (widths, shapes, ownership), references, release, name
// resolution with fields, macro substitution and the memory listing.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/services.h"
#include "core/xfree.h"
#include "expr/mvars.h"
#include "expr/term.h"
#include "unit/support.h"

namespace qb {
namespace {

using test::catchRaised;
using test::num;
using test::str;

// Every test runs in its own arena, so block counts can be checked exactly. The tests compare
// memUsage counts with the baselines taken in SetUp, which makes a leaked or doubly freed block
// show up as a wrong difference.
class MvarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(arenaCreate(65535), 0u);
        mvarsInit();
        // The baselines are read after mvarsInit because the public level is already there at that
        // point and its blocks must not count as the test's own.
        baseArrays = memUsage(TagArrays).count;
        baseData = memUsage(TagMvData).count;
    }
    void TearDown() override {
        releaseAllLevels();
        // The hooks are global, so a test that installs fake tables would otherwise change how
        // names resolve in the tests after it.
        services().fields = FieldHooks{};
    }

    // Builds a SymbolRef that only points at its subscripts. The list is therefore moved into
    // subsStore, where it lives until the fixture is destroyed; a pointer into the parameter would
    // dangle on return. A deque keeps references to its elements valid when it grows at the end.
    SymbolRef ref(const char* name, std::vector<std::int16_t> subs = {}) {
        subsStore.push_back(std::move(subs));
        const auto& s = subsStore.back();
        return SymbolRef{name, static_cast<std::uint8_t>(s.size()), nullptr,
                         s.empty() ? nullptr : s.data()};
    }
    // Gives the address of the live value, not a copy, so tests can compare pointers. An unknown
    // name gives nullptr, while a bad subscript raises.
    Term* var(const char* name, std::vector<std::int16_t> subs = {}) {
        return findVariable(ref(name, std::move(subs)));
    }
    void store(const char* name, const Term& v, std::vector<std::int16_t> subs = {}) {
        storeVariable(ref(name, std::move(subs)), v);
    }
    // Returns the code of the error that f raises, or -1 if it raises none.
    int raised(const std::function<void()>& f) { return catchRaised(f).code; }

    std::deque<std::vector<std::int16_t>> subsStore;
    int baseArrays = 0;
    int baseData = 0;
};

// --- declaration rules ---------------------------------------------------------

struct DeclCase {
    const char* what;
    int depth;                                 // levels pushed above the public one
    std::vector<std::pair<int, bool>> before;  // (level, public) declarations of X
    // These dimensions apply to every entry of before; an empty list declares a plain variable.
    std::vector<std::int16_t> beforeDims;
    bool isPublic;  // the declaration under test, at the top
    std::vector<std::int16_t> dims;
    int code;      // -1: no error
    // False together with code -1 means the declaration was accepted as a repeat: declareVariable
    // returns nullptr and the existing variable stays.
    bool creates;  // a new variable was returned
};

TEST_F(MvarsTest, DeclarationRules) {
    const DeclCase cases[] = {
        {"PUBLIC after PRIVATE in this program", 1, {{1, false}}, {}, true, {}, 0x4020, false},
        {"PUBLIC after PRIVATE in a caller", 2, {{1, false}}, {}, true, {}, 0x4020, false},
        {"PUBLIC twice", 1, {{0, true}}, {}, true, {}, -1, false},
        {"PUBLIC x then PUBLIC x[3]", 0, {{0, true}}, {}, true, {3}, 0x4044, false},
        {"PUBLIC x[3] then PUBLIC x", 0, {{0, true}}, {3}, true, {}, 0x4044, false},
        {"PUBLIC x[3] twice", 0, {{0, true}}, {3}, true, {3}, -1, false},
        {"PUBLIC x[3] then x[4]", 0, {{0, true}}, {3}, true, {4}, 0x4044, false},
        {"PUBLIC x[2,3] then x[2]", 0, {{0, true}}, {2, 3}, true, {2}, 0x4044, false},
        {"PUBLIC at the public level", 0, {}, {}, true, {}, -1, true},
        {"PRIVATE twice", 1, {{1, false}}, {}, false, {}, -1, false},
        {"PRIVATE hides a public", 1, {{0, true}}, {}, false, {}, -1, true},
        {"PRIVATE hides a caller's private", 2, {{1, false}}, {}, false, {}, -1, true},
        {"eight dimensions", 0, {}, {}, true, {1, 1, 1, 1, 1, 1, 1, 1}, 0x4033, false},
    };
    for (const DeclCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from nothing, so the public level has to be pushed again as level 0
        // before any declaration.
        releaseAllLevels();
        pushLevel("*");
        for (int d = 1; d <= c.depth; ++d) {
            // A private variable goes to the level that is on top, so declarations for level d - 1
            // must be made before level d is pushed. With depth 2 and {1, false}, the pass d = 2
            // declares X in the caller and then pushes the program under test.
            for (auto [level, pub] : c.before) {
                if (level == d - 1) {
                    ASSERT_NE(declareVariable(ref("X", c.beforeDims), pub), nullptr);
                }
            }
            pushLevel("PROG");
        }
        // The loop above stops after pushing the last level, so declarations that belong to the
        // top level itself are made here. At depth 0 this is the only place where they happen.
        for (auto [level, pub] : c.before) {
            if (level == c.depth) {
                ASSERT_NE(declareVariable(ref("X", c.beforeDims), pub), nullptr);
            }
        }
        // Stays null when the declaration raises, so the creates check below also covers the
        // failing cases.
        Term* made = nullptr;
        test::Caught got =
            catchRaised([&] { made = declareVariable(ref("X", c.dims), c.isPublic); });
        EXPECT_EQ(got.code, c.code);
        // The redeclaration errors carry the variable's name as their text. The dimension-count
        // error 0x4033 is left out of this check.
        if (c.code >= 0x4000 && c.code != 0x4033) {
            EXPECT_EQ(got.text, "X");
        }
        EXPECT_EQ(made != nullptr, c.creates);
    }
}

TEST_F(MvarsTest, NewVariablesAreFalseExceptPublicQuill) {
    Term* q = declareVariable(ref("QUILL"), true);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->type, TermType::Logical);
    EXPECT_EQ(q->logical, 1);
    Term* other = declareVariable(ref("OTHER"), true);
    EXPECT_EQ(other->logical, 0);
    // The private QUILL needs a level of its own to be a new variable that hides the public one.
    // It starts false, which shows that the true start value depends on PUBLIC as well as on the
    // name.
    pushLevel("P");
    Term* privateQuill = declareVariable(ref("QUILL"), false);
    ASSERT_NE(privateQuill, nullptr);
    EXPECT_EQ(privateQuill->logical, 0);
}

TEST_F(MvarsTest, ArraysAreNestedArraysOfFalse) {
    Term* a = declareVariable(ref("A", {2, 3}), false);
    ASSERT_EQ(a->type, TermType::Array);
    ASSERT_EQ(a->count, 2);
    for (int i = 0; i < 2; ++i) {
        const Term& row = a->elements[i];
        ASSERT_EQ(row.type, TermType::Array);
        ASSERT_EQ(row.count, 3);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(row.elements[j].type, TermType::Logical);
            EXPECT_EQ(row.elements[j].logical, 0);
        }
    }
    EXPECT_EQ(arrayDepth(*a), 2);
    // A 2 by 3 array takes three blocks: one for the two rows and one for the elements of each
    // row.
    EXPECT_EQ(memUsage(TagArrays).count, baseArrays + 3);
    Term* sub = var("A", {2});
    EXPECT_EQ(sub, &a->elements[1]);  // fewer subscripts: a sub-array
    // Subscripts count from 1 and elements from 0, so A[2,3] is elements[1].elements[2].
    EXPECT_EQ(var("A", {2, 3}), &a->elements[1].elements[2]);
}

// Two errors are kept apart: 0x402E for a subscript outside 1 to count, and 0x4032 for more
// subscripts than the value has dimensions. A plain variable has none, so P[1] gives 0x4032.
TEST_F(MvarsTest, SubscriptErrors) {
    declareVariable(ref("A", {3}), false);
    declareVariable(ref("M", {2, 2}), false);
    store("P", num(1));
    struct Case {
        const char* name;
        std::vector<std::int16_t> subs;
        int code;
    } cases[] = {
        {"A", {0}, 0x402E},       {"A", {4}, 0x402E}, {"A", {-1}, 0x402E},
        {"A", {2, 1}, 0x4032},    {"P", {1}, 0x4032}, {"M", {2, 3}, 0x402E},
        {"M", {2, 2, 1}, 0x4032}, {"A", {3}, -1},     {"M", {1, 2}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.subs[0]));
        // Reading and storing must reject the same subscripts, so each case goes through both
        // paths.
        EXPECT_EQ(raised([&] { var(c.name, c.subs); }), c.code);
        EXPECT_EQ(raised([&] { store(c.name, num(5), c.subs); }), c.code);
    }
    EXPECT_EQ(catchRaised([&] { store("NOARR", num(5), {2}); }).text, "NOARR");
    // Storing to an element cannot create the variable, as a plain store would. The unknown name
    // raises and, as the next check shows, nothing is left behind.
    EXPECT_EQ(raised([&] { store("NOARR", num(5), {2}); }), 0x402F);
    EXPECT_EQ(var("NOARR"), nullptr);
}

// --- storing ------------------------------------------------------------------------

TEST_F(MvarsTest, StoredNumbersGetTheStoredWidth) {
    // The width passed in is replaced for small values by 10 plus the decimals: -3.25 with 2
    // decimals gets 12. For 1e25 the passed width 5 is dropped too, and 22 is 20 plus 2 decimals.
    struct Case {
        double value;
        int width, decimals;
        int storedWidth;
    } cases[] = {
        {12, 2, 0, 10},
        {1.5, 3, 1, 11},
        {-3.25, 4, 2, 12},
        {9999999999.0, 10, 0, 10},
        {123456789012.0, 15, 0, 15},  // 11 to 20 digits keep their width
        {1e25, 5, 2, 22},
    };
    declareVariable(ref("A", {2}), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        store("N", num(c.value, c.width, c.decimals));
        EXPECT_EQ(var("N")->width, c.storedWidth);
        EXPECT_EQ(var("N")->decimals, c.decimals);
        // Array elements follow the same width rule as whole variables.
        store("A", num(c.value, c.width, c.decimals), {2});
        EXPECT_EQ(var("A", {2})->width, c.storedWidth);
    }
}

TEST_F(MvarsTest, StoredCharactersAreOwnedTerminatedCopies) {
    const char source[] = "abcdef";
    Term t;
    setStringCounted(t, 3, source);  // not NUL-terminated
    store("S", t);
    Term* s = var("S");
    ASSERT_EQ(s->type, TermType::Character);
    EXPECT_NE(s->chars, source);
    EXPECT_EQ(s->length, 3);
    EXPECT_STREQ(s->chars, "abc");
    EXPECT_EQ(memUsage(TagMvData).count, baseData + 1);

    // The source is the variable's own text, so the store must finish its copy before it frees the
    // old block; otherwise it would read freed memory.
    store("S", *s);  // x = x
    EXPECT_STREQ(var("S")->chars, "abc");
    store("S", num(1));
    // Replacing text by a number must give the text block back.
    EXPECT_EQ(memUsage(TagMvData).count, baseData);
}

// A store to an element or sub-array must keep the nesting depth, while a store to the whole
// variable may change its type and shape freely.
TEST_F(MvarsTest, ArrayAssignmentShapes) {
    declareVariable(ref("A", {3}), false);
    declareVariable(ref("B", {2}), false);
    declareVariable(ref("G", {2, 3}), false);
    EXPECT_EQ(raised([&] { store("A", *var("B"), {1}); }), 0x4031);  // element <- array
    EXPECT_EQ(raised([&] { store("G", num(5), {1}); }), 0x4031);     // sub-array <- value
    // Only the depth is compared, not the length: row G[1] had three elements and takes B's two.
    EXPECT_EQ(raised([&] { store("G", *var("B"), {1}); }), -1);      // equal depths
    EXPECT_EQ(var("G", {1})->count, 2);

    store("A", num(5));  // the whole array replaced
    EXPECT_EQ(var("A")->type, TermType::Numeric);
    store("N", num(1));
    store("N", *var("B"));  // a value replaced by an array
    EXPECT_EQ(var("N")->type, TermType::Array);
    // The array is copied, so a later change to N does not reach B.
    EXPECT_NE(var("N")->elements, var("B")->elements);
    EXPECT_EQ(memUsage(TagArrays).count, baseArrays + 5);  // B, G (3 blocks, one replaced), N
}

TEST_F(MvarsTest, StoringPartOfAnArrayIntoItselfIsSafe) {
    declareVariable(ref("G", {2, 3}), false);
    store("S", str("keep"));
    store("G", *var("S"), {2, 3});
    // The source lies inside the value being replaced. The row must be copied before G's old
    // blocks are released. G then goes from three array blocks to one, and its third element holds
    // its own copy of the text.
    store("G", *var("G", {2}));  // g = g[2]
    Term* g = var("G");
    ASSERT_EQ(g->type, TermType::Array);
    ASSERT_EQ(g->count, 3);
    EXPECT_STREQ(g->elements[2].chars, "keep");
    EXPECT_EQ(memUsage(TagArrays).count, baseArrays + 1);
    EXPECT_EQ(memUsage(TagMvData).count, baseData + 2);  // S and the copied element
}

TEST_F(MvarsTest, FailedCopyKeepsTheOldValueAndLeaksNothing) {
    // Twelve texts of 900 characters need over 10,800 bytes. With at most 6000 left free below,
    // copying BIG has to fail after some blocks may already have been allocated.
    declareVariable(ref("BIG", {12}), false);
    std::string text(900, 'x');
    for (std::int16_t i = 1; i <= 12; ++i) store("BIG", str(text.c_str()), {i});
    store("T", str("old"));
    std::vector<void*> filler;
    while (arenaFreeBytes() > 6000) filler.push_back(memAlloc(1000, TagMisc));
    // Taken after the arena is filled and just before the failing calls, so any difference comes
    // from them alone.
    MemUsage arrays = memUsage(TagArrays), data = memUsage(TagMvData);

    // The new value is built completely before the old one is dropped. On failure the partial copy
    // is released and T still holds its text.
    EXPECT_EQ(raised([&] { store("T", *var("BIG")); }), 0x1008);
    EXPECT_STREQ(var("T")->chars, "old");
    EXPECT_EQ(memUsage(TagArrays).count, arrays.count);
    EXPECT_EQ(memUsage(TagMvData).count, data.count);

    // createArray behaves differently from a store: the old value is released first, so after the
    // failure T is a Logical and its text is gone. The 1,600 elements of 40 by 40 cannot fit in
    // the remaining space.
    EXPECT_EQ(raised([&] {
                  createArray(var("T"), 2, std::vector<std::uint16_t>{40, 40}.data());
              }),
              0x1008);
    EXPECT_EQ(var("T")->type, TermType::Logical);
    EXPECT_EQ(memUsage(TagArrays).count, arrays.count);
    EXPECT_EQ(memUsage(TagMvData).count, data.count - 1);  // "old" released
    for (void* p : filler) memFree(p);
}

// --- references (parameters) ---------------------------------------------------------

TEST_F(MvarsTest, ReferenceVariablesReachTheCallersVariable) {
    declareVariable(ref("A", {3}), false);
    store("X", num(1));
    pushLevel("CALLED");
    Term r;
    setSymbol(r, "X");
    store("PX", r);  // PX refers to X of the caller
    // Storing to a reference writes to the variable it names, so X becomes 7 and PX remains a
    // reference.
    store("PX", num(7));
    EXPECT_EQ(var("PX"), var("X"));
    EXPECT_EQ(var("X")->number, 7);

    setSymbol(r, "A");
    store("PA", r);
    EXPECT_EQ(var("PA", {2}), var("A", {2}));  // subscripts pass through
    std::int16_t two = 2;
    r.subCount = 1;
    r.subscripts = &two;
    // The subscript list is copied into an array block owned by PE, which the count at the end of
    // the test relies on.
    store("PE", r);  // refers to the element A[2]
    store("PE", str("e"));
    EXPECT_STREQ(var("A", {2})->chars, "e");
    // PE already stands for one element, so further subscripts are refused, unlike PA, which names
    // the whole array.
    EXPECT_EQ(raised([&] { var("PE", {1}); }), 0x4030);

    // A reference to a missing variable can be stored without an error. It raises only when used,
    // and the text names the target, not PG.
    setSymbol(r, "GONE");
    store("PG", r);
    test::Caught c = catchRaised([&] { var("PG"); });
    EXPECT_EQ(c.code, 0x402A);
    EXPECT_EQ(c.text, "GONE");
    popLevel();
    EXPECT_EQ(var("X")->number, 7);
    EXPECT_EQ(memUsage(TagArrays).count, baseArrays + 1);  // PE's subscript list freed
}

// --- release and levels ----------------------------------------------------------------

TEST_F(MvarsTest, ReleaseTakesTheInnermostOnly) {
    declareVariable(ref("X"), true);
    store("X", num(1));
    pushLevel("P");
    declareVariable(ref("X"), false);
    store("X", str("inner"));
    releaseVariable(ref("X"));
    EXPECT_EQ(var("X")->type, TermType::Numeric);        // the public one is visible again
    EXPECT_EQ(memUsage(TagMvData).count, baseData + 1);  // only the level record
    releaseVariable(ref("X"));
    EXPECT_EQ(var("X"), nullptr);
    test::Caught c = catchRaised([&] { releaseVariable(ref("X")); });
    EXPECT_EQ(c.code, 0x4001);
    EXPECT_EQ(c.text, "X");
    // X no longer exists here, yet the error is 0x4018 and not 0x4001, so the subscript is refused
    // before the name is looked up.
    EXPECT_EQ(raised([&] { releaseVariable(ref("X", {1})); }), 0x4018);
}

TEST_F(MvarsTest, PopLevelReleasesEverythingItHeld) {
    // The level pushed next holds nested arrays, text and a reference with an alias, so that
    // popLevel has each kind of owned block to free.
    MemUsage vars = memUsage(TagMvVars), tab = memUsage(TagSyTab);
    pushLevel("C:\\APPS\\REPORT.PRG");
    declareVariable(ref("G", {4, 4}), false);
    store("S", str("text"));
    Term r;
    setSymbol(r, "S", "M");
    store("R", r);
    popLevel();
    EXPECT_EQ(memUsage(TagMvVars).count, vars.count);
    EXPECT_EQ(memUsage(TagSyTab).count, tab.count);
    EXPECT_EQ(memUsage(TagArrays).count, baseArrays);
    EXPECT_EQ(memUsage(TagMvData).count, baseData);
    EXPECT_EQ(levelCount(), 1);
    // The last level is the public one. Popping it is allowed, but another pop with no level left
    // raises.
    popLevel();
    EXPECT_EQ(publicLevel(), nullptr);
    EXPECT_EQ(raised([] { popLevel(); }), 0x4012);
}

// --- name resolution --------------------------------------------------------------------

struct FakeTable {
    // The descriptors must match the record bytes: NAME takes offsets 0 to 5 and AGE offsets 6 to
    // 8, which read "Smith " and " 42".
    FieldDescriptor fields[2] = {{"NAME", 'C', 0, 6, 0}, {"AGE", 'N', 6, 3, 0}};
    std::uint8_t record[9] = {'S', 'm', 'i', 't', 'h', ' ', ' ', '4', '2'};
};
FakeTable g_cust;
bool g_custOpen = true;

// The handle is really a FakeTable, so it may be passed only to hooks that cast it back to that
// type.
TableHandle* custHandle() { return reinterpret_cast<TableHandle*>(&g_cust); }
TableHandle* fakeCurrent() { return g_custOpen ? custHandle() : nullptr; }
// Gives the three possible answers for an alias: an open table, a valid area with no table
// (nullptr), or an unknown alias, which raises.
TableHandle* fakeAlias(const char* alias) {
    if (std::strcmp(alias, "CUST") == 0) return custHandle();
    if (std::strcmp(alias, "B") == 0) return nullptr;
    raiseErrorText(alias, 0x7002);
}
const FieldDescriptor* fakeField(TableHandle* t, const char* name) {
    for (const FieldDescriptor& f : reinterpret_cast<FakeTable*>(t)->fields)
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}
const std::uint8_t* fakeRecord(TableHandle* t) { return reinterpret_cast<FakeTable*>(t)->record; }

TEST_F(MvarsTest, ResolutionPrefersFieldsUnlessMemvarAsked) {
    services().fields = FieldHooks{fakeCurrent, fakeAlias, fakeField, fakeRecord, nullptr, nullptr};
    g_custOpen = true;
    store("NAME", str("memvar"));  // STORE goes to the variable
    store("AGE", num(3));
    struct Case {
        const char* name;
        const char* alias;
        std::int16_t sub;  // 0: none
        bool allowMemvar;
        int code;  // -1: resolved
        bool field;
    } cases[] = {
        {"NAME", nullptr, 0, true, -1, true},
        {"NAME", "M", 0, true, -1, false},
        {"NAME", "CUST", 0, true, -1, true},
        {"NAME", "B", 0, true, -1, false},  // area without a table
        {"NOSUCH", "CUST", 0, true, 0x4016, false},
        {"NAME", "ZZ", 0, true, 0x7002, false},
        {"NOSUCH", nullptr, 0, true, 0x4001, false},
        {"NOSUCH", nullptr, 0, false, 0x4016, false},
        {"NAME", "M", 0, false, 0x4016, false},
        {"NAME", nullptr, 1, true, 0x4032, false},  // subscripted: never a field
    };
    // A plain name tries the current table's field first and then the variable. Alias M skips the
    // fields, and an alias with an open table skips the variables, so CUST->NOSUCH raises 0x4016.
    // With allowMemvar false, only a field will do.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias ? c.alias : "") + "->" + c.name);
        Term t;
        setSymbol(t, c.name, c.alias);
        if (c.sub) {
            t.subCount = 1;
            t.subscripts = &c.sub;
        }
        VarRef out{};
        test::Caught got = catchRaised([&] { out = resolveName(t, c.allowMemvar); });
        EXPECT_EQ(got.code, c.code);
        if (c.code == 0x4016 || c.code == 0x4001) {
            EXPECT_EQ(got.text, c.name);
        }
        if (c.code == -1) {
            EXPECT_EQ(out.kind == VarRef::Field, c.field);
        }
    }
    Term n;
    setNumber(n, 1);
    EXPECT_EQ(raised([&] { resolveName(n, true); }), 0x4015);

    Term t;
    setSymbol(t, "NAME");
    resolveTerm(t, TermType::Character);  // through the registered resolver
    // The field text is compared by length because the bytes of AGE follow it directly in the
    // record, with no terminator between them.
    EXPECT_EQ(std::string(t.chars, t.length), "Smith ");
    setSymbol(t, "NAME", "M");
    resolveTerm(t, TermType::Character);
    EXPECT_STREQ(t.chars, "memvar");
    // With no current table, the same plain name now falls through to the variable.
    g_custOpen = false;
    setSymbol(t, "NAME");
    resolveTerm(t, TermType::Character);
    EXPECT_STREQ(t.chars, "memvar");
}

// Without installed hooks, the single letter C still passes as an alias and the lookup reaches the
// variable, while CUST is unknown and raises.
TEST_F(MvarsTest, DefaultHooksKnowNoFieldsButCheckAliases) {
    store("X", num(2));
    Term t;
    setSymbol(t, "X", "C");
    EXPECT_EQ(resolveName(t, true).kind, VarRef::Memvar);
    setSymbol(t, "X", "CUST");
    EXPECT_EQ(raised([&] { resolveName(t, true); }), 0x7002);
}

// --- macro substitution -------------------------------------------------------------------

TEST_F(MvarsTest, MacroSubstitution) {
    store("FNAME", str("CUST"));
    store("A", str("&B"));
    store("B", str("X"));
    store("N", num(3));
    store("E", str(""));
    struct Case {
        const char* in;
        const char* out;
        // True once an "&" is followed by a name, even if the text stays the same, as with
        // "&undefined". A lone "&" or a "&&" comment does not count.
        bool substituted;
    } cases[] = {
        {"USE &fname.", "USE CUST", true},
        {"USE &FNAME", "USE CUST", true},
        {"? 'a' && comment", "? 'a' ", false},
        {"&undefined", "&undefined", true},
        {"&undefined.x", "&undefined.x", true},
        {"&n", "&n", true},  // not a Character variable
        {"a & b &", "a & b &", false},
        {"&fname.dbf", "CUSTdbf", true},
        {"&fname..dbf", "CUST.dbf", true},
        {"x&fname&&y", "xCUST", true},
        {"&a", "&B", true},  // no second pass
        {"[&e]", "[]", true},
        {"", "", false},
    };
    // One period after a replaced name ends it and is dropped, so "&fname..dbf" becomes
    // "CUST.dbf". After a name that is not replaced the period stays. Text from "&&" on is cut
    // off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(expandMacros(c.in, nullptr, TagMisc), c.substituted);
        EXPECT_STREQ(macroResult(), c.out);
    }
    char* copy = nullptr;
    int before = memUsage(TagParTmp).count;
    // With a target pointer, the result is also copied into a block with the given tag, which the
    // caller must free.
    expandMacros("? &fname", &copy, TagParTmp);
    EXPECT_STREQ(copy, "? CUST");
    EXPECT_EQ(memUsage(TagParTmp).count, before + 1);
    memFree(copy);
}

TEST_F(MvarsTest, MacroResultIsLimited) {
    std::string half(kMacroLineMax / 2, 'y');  // 256 characters
    store("H", str(half.c_str()));
    EXPECT_EQ(raised([] { expandMacros("&h&h", nullptr, TagMisc); }), -1);    // 512
    EXPECT_EQ(raised([] { expandMacros("&h&h.z", nullptr, TagMisc); }), -1);  // 513
    // The 513-character expansion raises nothing, but the result holds 512 characters. One more
    // character raises, as the next line shows.
    EXPECT_EQ(std::strlen(macroResult()), static_cast<std::size_t>(kMacroLineMax));
    EXPECT_EQ(raised([] { expandMacros("&h&h.zz", nullptr, TagMisc); }), 0x401C);
    std::string longLine(kMacroLineMax + 1, 'q');
    EXPECT_EQ(raised([&] { expandMacros(longLine.c_str(), nullptr, TagMisc); }), 0x401C);
    // The limit also applies to a name that is never replaced.
    std::string longName = "&" + longLine;
    EXPECT_EQ(raised([&] { expandMacros(longName.c_str(), nullptr, TagMisc); }), 0x401C);
}

// --- enumeration and the memory listing ---------------------------------------------------

std::string g_listing;
int g_pauses = 0;
void capturePrint(const char* s) { g_listing += s; }
void captureChar(char c) { g_listing += c; }
// Text is added by its length, and types other than text and numbers appear as "?", which the
// expected listing uses for the Empty value and the array.
void captureValue(const Term& t) {
    if (t.type == TermType::Character) g_listing.append(t.chars, t.length);
    else if (t.type == TermType::Numeric) g_listing += std::to_string(static_cast<int>(t.number));
    else g_listing += "?";
}
// Counts its calls in g_pauses, so the test can check for one pause per listed variable.
void countPause(int* counter) {
    ++*counter;
    ++g_pauses;
}

TEST_F(MvarsTest, ListMemoryWalksLevelsNewestFirstInNameOrder) {
    store("PUB", num(1));
    pushLevel("C:\\APPS\\REPORT.PRG");
    store("ZED", str("abc"));
    store("ALPHA", num(42));
    // A level without variables must add no line and must not stop the walk to older levels.
    pushLevel(nullptr);  // an empty untagged level
    pushLevel("/home/u/progs/sub.prg");
    declareVariable(ref("ARR", {2}), false);
    pushLevel("A:MENU.PRG");
    store("L", Term{});  // an Empty value shows no letter

    g_listing.clear();
    g_pauses = 0;
    listMemory(ListingOutput{capturePrint, captureChar, captureValue, countPause});
    // The name is padded to 16 columns and the program to 13, followed by the type letter. Only
    // the file name of a path is shown, whether it ends after a backslash, a slash or a drive
    // colon.
    EXPECT_EQ(g_listing,
              "\nL               MENU.PRG         ?"
              "\nARR             sub.prg      A   ?"
              "\nALPHA           REPORT.PRG   N   42"
              "\nZED             REPORT.PRG   C   \"abc\""
              "\nPUB             Public       N   1");
    EXPECT_EQ(g_pauses, 5);

    popLevel();
    popLevel();
    // After two pops the untagged level is on top, so P is listed as "Private" instead of under a
    // program name.
    store("P", num(0));
    g_listing.clear();
    // The pause hook is optional.
    listMemory(ListingOutput{capturePrint, captureChar, captureValue, nullptr});
    EXPECT_EQ(g_listing.substr(0, 32), "\nP               Private      N ");
    // The listing uses the shared enumeration state, which must be at its end afterwards: there is
    // no current level tag and nextVariable gives nullptr.
    EXPECT_EQ(currentEnumLevelTag(), nullptr);  // finished
    EXPECT_EQ(nextVariable(), nullptr);
}

}  // namespace
}  // namespace qb
