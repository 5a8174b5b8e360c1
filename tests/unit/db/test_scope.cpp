// Record scopes: walks through ranges and conditions stacked on a filter,
// where the table stays after a walk, stepping back and forth past the ends,
// skipping with and without conditions, SET DELETED, the command scope's
// defaulting rules and its removal, the stack's internal checks, and Esc.
#include "unit/db/db_fixture.h"

namespace qb {
namespace {

using test::catchRaised;

// Runs scopes over a ten-record table whose AGE equals the record number, so a list of visited
// records shows directly which conditions passed. SetUp opens the table in the current area and
// keeps its handle; condition and push then shape that area's scope stack, walk drives it, and pop
// goes back to the scope below. Table position, area scope and settings flags are shared state, so
// many expectations depend on where the preceding walk, skip or gotoRecord left the table.
class ScopeTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        useTable(people(10).c_str(), nullptr);
        table = currentTable();
    }
    // The record numbers a command-style walk of `s` visits.
    std::vector<std::uint32_t> walk(Scope* s) {
        std::vector<std::uint32_t> seen;
        // The number is read inside the callback, while the table still stands on the visited
        // record. Nothing is repositioned afterwards, so callers can check where the walk ended.
        walkScope(s, [&] { seen.push_back(recordNumber(table)); });
        return seen;
    }
    void condition(Scope* s, ScopeCondition which, const char* text) {
        CodeStream* c = code(text);
        // With true the scope can go on using the condition after the caller's stream is released
        // on the next line. With false the stream is only borrowed and must outlive its use.
        setScopeCondition(s, which, c, true);
        releaseStream(c);
    }
    Scope* push() {
        Scope* s = pushScope(currentScope());
        // pushScope returns the new top but does not make it the area's current scope, so that
        // takes this second call.
        setAreaScope(currentArea(), s);
        return s;
    }
    // popScope returns the scope beneath, which has to become the area's current one in place of
    // the scope just popped.
    void pop() { setAreaScope(currentArea(), popScope(currentScope())); }
    TableHandle* table = nullptr;
    using V = std::vector<std::uint32_t>;
};

TEST_F(ScopeTest, RangesAndConditionsOnTopOfTheFilter) {
    Scope* base = currentScope();
    condition(base, ScopeCondition::For, "AGE > 3");
    EXPECT_EQ(walk(base), (V{4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(scopeAtEnd(base));

    Scope* s = push();
    // Both levels must pass: the base keeps AGE above 3 and this one AGE below 7, which leaves 4,
    // 5 and 6.
    condition(s, ScopeCondition::For, "AGE < 7");
    EXPECT_EQ(walk(s), (V{4, 5, 6}));
    pop();

    gotoRecord(table, 2, Whence::Absolute);  // a NEXT range starts here, untested by the filter
    s = push();
    // Record 2 is taken as the start. Record 3 fails the filter and does not use up the count, so
    // the three records are 2, 4 and 5.
    setScopeRange(s, ScopeRange::Next, 3);
    EXPECT_EQ(walk(s), (V{2, 4, 5}));
    EXPECT_EQ(recordNumber(table), 5u);  // on the last record of the range
    pop();
    EXPECT_FALSE(scopeAtEnd(currentScope()));  // EOF() false after NEXT 3

    gotoRecord(table, 4, Whence::Absolute);
    s = push();
    setScopeRange(s, ScopeRange::Next, 5);  // five records examined, FOR takes some
    // The count covers records examined, not records taken: 4 to 8 are looked at, 5 and 8 match,
    // and 9 would match but is the sixth.
    condition(s, ScopeCondition::For, "AGE = 5 .OR. AGE = 8 .OR. AGE = 9");
    EXPECT_EQ(walk(s), (V{5, 8}));
    pop();

    s = push();
    setScopeRange(s, ScopeRange::Record, 7);
    EXPECT_EQ(walk(s), (V{7}));
    // A RECORD range still obeys FOR, so the single record 7 can be rejected and the walk is
    // empty.
    condition(s, ScopeCondition::For, "AGE <> 7");
    EXPECT_EQ(walk(s), V{});
    pop();

    gotoRecord(table, 5, Whence::Absolute);
    s = push();
    setScopeRange(s, ScopeRange::Rest, 0);
    // A failed WHILE ends the walk, where a failed FOR would only pass over the record.
    condition(s, ScopeCondition::While, "AGE < 8");
    EXPECT_EQ(walk(s), (V{5, 6, 7}));
    EXPECT_EQ(recordNumber(table), 8u);  // on the record that failed WHILE
    pop();

    condition(base, ScopeCondition::For, "AGE > 20");  // nothing passes
    EXPECT_EQ(walk(base), V{});
    EXPECT_TRUE(scopeAtEnd(base));
    EXPECT_EQ(positionState(table), PositionState::AtEnd);
}

TEST_F(ScopeTest, SteppingPastBothEnds) {
    Scope* base = currentScope();
    condition(base, ScopeCondition::For, "AGE > 3 .AND. AGE < 9");
    ASSERT_TRUE(scopeFirst(base));
    EXPECT_EQ(recordNumber(table), 4u);
    // Nothing before record 4 is in scope, so the step fails and marks the beginning. Only a
    // further step back from that state raises.
    EXPECT_FALSE(scopeSkip(base, -1));
    EXPECT_TRUE(scopeAtBegin(base));
    EXPECT_EQ(recordNumber(table), 4u);  // BOF() true on the first record in scope
    EXPECT_EQ(catchRaised([&] { scopeSkip(base, -1); }).code, 0x3005);

    ASSERT_TRUE(scopeLast(base));
    EXPECT_EQ(recordNumber(table), 8u);
    // Skips count records in scope, so two back from 8 is 6 and two forward is 8 again. One more
    // forward finds nothing and sets the end state, from which another step raises.
    EXPECT_TRUE(scopeSkip(base, -2));
    EXPECT_EQ(recordNumber(table), 6u);
    EXPECT_TRUE(scopeSkip(base, 2));
    EXPECT_FALSE(scopeSkip(base, 1));
    EXPECT_TRUE(scopeAtEnd(base));
    EXPECT_EQ(catchRaised([&] { scopeSkip(base, 1); }).code, 0x1001);

    gotoRecord(table, 2, Whence::Absolute);  // moved directly, then synced
    // The scope was left at its end by the skips above, so its state is brought in line with the
    // table before the next skip. Records 2 and 3 then fail the condition and 4 is the first to
    // pass.
    syncScopeStates(currentScope());
    EXPECT_TRUE(scopeSkip(base, 0) && recordNumber(table) == 4u);  // re-test moves on
}

TEST_F(ScopeTest, PlainSkipIsOneMoveAndDeletedRecordsArePassedOver) {
    Scope* base = currentScope();
    ASSERT_TRUE(scopeFirst(base));
    EXPECT_TRUE(scopeSkip(base, 9));
    EXPECT_EQ(recordNumber(table), 10u);
    EXPECT_FALSE(scopeSkip(base, 5));
    // Past the end of ten records the table reports the record count plus one.
    EXPECT_EQ(recordNumber(table), 11u);

    // Deletes two records at the start and one in the middle, so both finding the first record and
    // stepping over a gap are covered.
    for (int r : {1, 2, 5}) {
        gotoRecord(table, r, Whence::Absolute);
        markDeleted(table);
    }
    settings().flags[SetDeleted] = 1;
    EXPECT_EQ(walk(base), (V{3, 4, 6, 7, 8, 9, 10}));
    ASSERT_TRUE(scopeFirst(base));
    EXPECT_EQ(recordNumber(table), 3u);
    EXPECT_TRUE(scopeSkip(base, 1));
    EXPECT_EQ(recordNumber(table), 4u);
    EXPECT_TRUE(scopeSkip(base, 1));
    EXPECT_EQ(recordNumber(table), 6u);
    // From record 6 only 4 and 3 are left going back, so the third step fails and the table stays
    // on 3, the first record not deleted.
    EXPECT_FALSE(scopeSkip(base, -3));
    EXPECT_EQ(recordNumber(table), 3u);
    settings().flags[SetDeleted] = 0;
}

TEST_F(ScopeTest, CommandScopeDefaults) {
    Term forAge = codeTerm("AGE > 8");
    Term whileAge = codeTerm("AGE < 4");
    // The fraction is dropped, not rounded: NEXT takes three records and RECORD goes to 3, where
    // rounding would give 4.
    Term three = test::num(3.7);
    Scope* base = currentScope();
    gotoRecord(table, 2, Whence::Absolute);
    // Each case states whether a scope is pushed, whether the command counts as having been given
    // one, and the records visited starting from record 2. LIST and DISPLAY ALL visit the same
    // records without pushing, but only ALL counts as given.
    struct Case {
        const char* what;
        CommandScopeRequest rq;
        bool pushes, given;
        V visits;
    } cases[] = {
        {"DISPLAY", {}, true, false, V{2}},
        {"LIST",
         {nullptr, nullptr, nullptr, nullptr, false, false, true, false},
         false,
         false,
         V{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"DISPLAY ALL",
         {nullptr, nullptr, nullptr, nullptr, true, false, false, false},
         false,
         true,
         V{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"NEXT 3.7",
         {&three, nullptr, nullptr, nullptr, false, false, false, false},
         true,
         true,
         V{2, 3, 4}},
        {"RECORD 3",
         {nullptr, &three, nullptr, nullptr, false, false, false, false},
         true,
         true,
         V{3}},
        {"REST",
         {nullptr, nullptr, nullptr, nullptr, false, true, false, false},
         true,
         true,
         V{2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"FOR alone means ALL",
         {nullptr, nullptr, &forAge, nullptr, false, false, false, false},
         true,
         true,
         V{9, 10}},
        {"WHILE alone means REST",
         {nullptr, nullptr, nullptr, &whileAge, false, false, false, false},
         true,
         true,
         V{2, 3}},
        {"ALL WHILE starts at the top",
         {nullptr, nullptr, nullptr, &whileAge, true, false, false, false},
         true,
         true,
         V{1, 2, 3}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's walk moved the table, so each case starts again from record 2 with
        // the scope state refreshed.
        gotoRecord(table, 2, Whence::Absolute);
        syncScopeStates(currentScope());
        void* token = buildCommandScope(c.rq);
        EXPECT_EQ(token != nullptr, c.pushes);
        EXPECT_EQ(scopeGiven(), c.given);
        EXPECT_EQ(scopeInUse(), c.given);
        EXPECT_EQ(walk(currentScope()), c.visits);
        // The token is null when nothing was pushed, and ending the command must accept that too
        // and leave the base scope current.
        endCommandScope(token);
        EXPECT_EQ(currentScope(), base);
    }

    CommandScopeRequest bad{};
    Term text = test::str("x");
    bad.next = &text;
    EXPECT_EQ(catchRaised([&] { buildCommandScope(bad); }).code, 0x4002);
    EXPECT_EQ(currentScope(), base);  // nothing left pushed

    // A detached scope is not popped by the command's end.
    void* token = buildCommandScope(
        CommandScopeRequest{nullptr, nullptr, &forAge, nullptr, false, false, true, false});
    Scope* locate = currentScope();
    // detachScope returns the scope below, here the base, which becomes current before the
    // detached one is handed to the area.
    setAreaScope(currentArea(), detachScope(locate));
    endCommandScope(token);
    EXPECT_EQ(currentScope(), base);
    setLocateScope(currentArea(), locate);  // closing the area frees it

    closeCurrentArea();
    CommandScopeRequest none{};
    EXPECT_EQ(catchRaised([&] { buildCommandScope(none); }).code, 0x6009);
    // Without an open table the request raises unless this flag is set, and then there is no scope
    // to push and the token is null.
    none.worksWithoutTable = true;
    EXPECT_EQ(buildCommandScope(none), nullptr);
}

TEST_F(ScopeTest, StackRulesAndOwnership) {
    Scope* base = currentScope();
    // The bottom scope cannot be popped, and neither can one that has another above it; both raise
    // the same code.
    EXPECT_EQ(catchRaised([&] { popScope(base); }).code, 0x1000);
    Scope* s = push();
    // Not made the area's scope, so s stays current there while no longer being the top of the
    // stack.
    Scope* above = pushScope(s);
    EXPECT_EQ(catchRaised([&] { popScope(s); }).code, 0x1000);  // not the top
    EXPECT_EQ(popScope(above), s);
    EXPECT_EQ(bottomScope(s), base);
    EXPECT_EQ(catchRaised([&] { setScopeRange(s, 7, 0); }).code, 0x100A);
    EXPECT_EQ(catchRaised([&] { setScopeCondition(s, 2, nullptr, false); }).code, 0x100A);

    int streams = memUsage(TagDcode).count;
    CodeStream* c = code("AGE > 5");
    setScopeCondition(s, ScopeCondition::For, c, false);  // borrowed
    EXPECT_EQ(memUsage(TagDcode).count, streams + 1);
    // Detaching copies the borrowed condition, hence the second extra stream, and only after that
    // may the caller release its own.
    setAreaScope(currentArea(), detachScope(s));  // now a private copy
    EXPECT_EQ(memUsage(TagDcode).count, streams + 2);
    releaseStream(c);
    // currentScope() is still the base here, so s has to be reattached on top of it before it
    // becomes current itself.
    reattachScope(s, currentScope());
    setAreaScope(currentArea(), s);
    EXPECT_EQ(walk(s), (V{6, 7, 8, 9, 10}));
    pop();
    // Popping frees the private copy as well, bringing the stream count back to where it started.
    EXPECT_EQ(memUsage(TagDcode).count, streams);
}

TEST_F(ScopeTest, EscInterruptsAWalkWhenEscapeIsOn) {
    settings().flags[SetEscape] = 1;
    test::script("\x1b");
    EXPECT_EQ(catchRaised([&] { walk(currentScope()); }).code, 0x100B);
    settings().flags[SetEscape] = 0;
    // A fresh Esc is scripted so that this walk has one too; with the flag off it must not stop
    // any of the ten records.
    test::script("\x1b");
    EXPECT_EQ(walk(currentScope()).size(), 10u);
}

TEST_F(ScopeTest, ConditionsLeaveTheCallersTemporariesAlone) {
    pushTemp();
    char* mine = tempAlloc(16);
    std::strcpy(mine, "kept");
    std::size_t used = tempSpaceUsed();
    Term* top = evalTop();
    // TRIM and the concatenation need temporary space for each record tested, and all of it must
    // be given back for the checks below to hold.
    condition(currentScope(), ScopeCondition::For, "TRIM(NAME) + 'x' = 'P5x'");
    EXPECT_EQ(walk(currentScope()), V{5});
    EXPECT_EQ(tempSpaceUsed(), used);
    EXPECT_EQ(evalTop(), top);
    EXPECT_STREQ(mine, "kept");
    condition(currentScope(), ScopeCondition::For, "NAME");  // not Logical
    EXPECT_EQ(catchRaised([&] { walk(currentScope()); }).code, 0x4002);
    // The error leaves the walk midway, yet the temporary depth must still be just the one level
    // pushed at the top of this test.
    EXPECT_EQ(tempDepth(), 1);
    popTemp();
}

}  // namespace
}  // namespace qb
