// Work areas and the evaluator's view of tables: selection by number,
// letter and alias, USE's alias and already-open checks, closing every area
// (changes reach the files, nothing stays allocated), and the table-state
// and field hooks answering for the current area.
#include "unit/db/db_fixture.h"

namespace qb {
namespace {

using test::catchRaised;

class WorkAreaTest : public test::DbTest {};

TEST_F(WorkAreaTest, SelectionByNumberLetterAndAlias) {
    useTable(people(3, "customer.dbf").c_str(), nullptr);
    EXPECT_STREQ(areaAlias(1), "CUSTOMER");
    selectArea(3);
    EXPECT_EQ(catchRaised([&] { useTable(people(2, "b.dbf").c_str(), "b"); }).code, 0x6040);
    EXPECT_EQ(currentTable(), nullptr);  // the letter B is area 2's
    EXPECT_EQ(catchRaised([&] { useTable(path("b.dbf").c_str(), "Customer"); }).code, 0x6040);
    useTable(path("b.dbf").c_str(), "orders");
    EXPECT_STREQ(areaAlias(3), "ORDERS");

    EXPECT_EQ(areaByName("b"), 2);
    EXPECT_EQ(areaByName("J"), 10);
    EXPECT_EQ(areaByName("customer"), 1);
    EXPECT_EQ(areaByName("Orders"), 3);
    test::Caught unknown = catchRaised([] { areaByName("NOSUCH"); });
    EXPECT_EQ(unknown.code, 0x7002);
    EXPECT_EQ(unknown.text, "NOSUCH");
    for (int bad : {0, 21}) EXPECT_EQ(catchRaised([&] { selectArea(bad); }).code, 0x7000);
    EXPECT_EQ(currentArea(), 3);

    // Working copies: area 1's table is reached from area 3 and back.
    TableHandle* orders = currentTable();
    selectArea(1);
    EXPECT_EQ(recordCount(currentTable()), 3u);
    EXPECT_EQ(areaTable(3), orders);
    selectArea(3);
    EXPECT_EQ(currentTable(), orders);

    // The same file under another spelling is already open.
    std::string other = dir + "/../" + dir.substr(dir.rfind('/') + 1) + "/CUSTOMER.DBF";
    selectArea(4);
    EXPECT_EQ(catchRaised([&] { useTable(other.c_str(), nullptr); }).code, 0x6038);
    EXPECT_EQ(currentTable(), nullptr);
}

TEST_F(WorkAreaTest, CloseAllAreasWritesAndFreesEverything) {
    MemUsage env = memUsage(TagDbenv), scope = memUsage(TagScope), dat = memUsage(TagDbhDat);
    std::string a = people(3, "a.dbf"), b = people(4, "b.dbf");
    useTable(a.c_str(), nullptr);
    markDeleted(currentTable());
    selectArea(5);
    useTable(b.c_str(), nullptr);
    appendBlank(currentTable());
    Term v = test::str("NEW");
    putFieldValue(currentTable(), *fieldByName(currentTable(), "NAME"), v);
    void* token = buildCommandScope(CommandScopeRequest{});  // a command scope left pushed
    (void)token;
    closeAllAreas();
    EXPECT_EQ(currentArea(), 5);
    EXPECT_EQ(currentTable(), nullptr);
    EXPECT_EQ(currentScope(), nullptr);
    EXPECT_EQ(memUsage(TagDbenv).count, env.count);
    EXPECT_EQ(memUsage(TagScope).count, scope.count);
    EXPECT_EQ(memUsage(TagDbhDat).count, dat.count);
    test::Bytes fa = readFile(a), fb = readFile(b);
    EXPECT_EQ(fa[static_cast<std::size_t>(fa[8])], '*');
    EXPECT_EQ(fb[4], 5);
    EXPECT_EQ(std::string(fb.end() - 14, fb.end()), " NEW          ");
}

TEST_F(WorkAreaTest, TableStateAndFieldsThroughTheEvaluatorHooks) {
    EXPECT_EQ(tableRecordCount(), 0u);
    EXPECT_STREQ(tableFileName(), "");
    EXPECT_FALSE(tableAfterLast());
    std::string p = people(4);
    useTable(p.c_str(), nullptr);
    scopeFirst(currentScope());
    EXPECT_EQ(tableRecordCount(), 4u);
    EXPECT_EQ(tableRecordNumber(), 1u);
    EXPECT_EQ(tableRecordSize(), 14u);
    EXPECT_STREQ(tableFileName(), p.c_str());
    EXPECT_STREQ(tableFieldName(2), "AGE");
    EXPECT_STREQ(tableFieldName(3), "");
    EXPECT_EQ(tableLastUpdate(), dateFromYMD(1999, 1, 2));
    EXPECT_FALSE(tableRecordDeleted());
    markDeleted(currentTable());
    EXPECT_TRUE(tableRecordDeleted());
    EXPECT_FALSE(tableBeforeFirst());
    scopeSkip(currentScope(), -1);
    EXPECT_TRUE(tableBeforeFirst());
    walkScope(currentScope(), [] {});
    EXPECT_TRUE(tableAfterLast());

    // Field first, M-> for the variable, alias->name for another area.
    gotoRecord(currentTable(), 3, Whence::Absolute);
    storeVariable(plainName("AGE"), test::num(100));
    pushTemp();
    EXPECT_DOUBLE_EQ(evaluateText("AGE + 1")->number, 4);
    EXPECT_DOUBLE_EQ(evaluateText("M->AGE + 1")->number, 101);
    selectArea(2);
    EXPECT_DOUBLE_EQ(evaluateText("AGE + 0")->number, 100);  // no table here: the variable
    EXPECT_EQ(catchRaised([] { evaluateText("NAME + ''"); }).code, 0x4001);
    EXPECT_DOUBLE_EQ(evaluateText("PEOPLE->AGE + 3")->number, 6);
    Term sym{};
    setSymbol(sym, "NOSUCH", "PEOPLE");
    EXPECT_EQ(catchRaised([&] { resolveName(sym, true); }).code, 0x4016);
    setSymbol(sym, "AGE", "X");
    EXPECT_EQ(catchRaised([&] { resolveName(sym, true); }).code, 0x7002);
    setSymbol(sym, "AGE", "a");  // letters name areas whatever their case
    EXPECT_EQ(resolveName(sym, true).kind, VarRef::Field);
    popTemp();

    FieldBinding b{};
    ASSERT_TRUE(bindField("NAME", "PEOPLE", b));
    EXPECT_TRUE(bindingCurrent(b));
    Term v{};
    readBoundField(b, v);
    EXPECT_EQ(std::string(v.chars, v.length), "P3        ");
    EXPECT_FALSE(bindField("NAME", nullptr, b));  // area 2 has no table
    selectArea(1);
    EXPECT_FALSE(bindingCurrent(b));  // the current area changed
}

}  // namespace
}  // namespace qb
