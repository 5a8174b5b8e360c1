// The index commands run as command lines: INDEX ON with its report and on
// an empty table, REINDEX, SET INDEX TO and SET ORDER TO, FIND and SEEK with
// SET EXACT, SET DELETED and TALK, KEYEXP() and NDX(), and their errors.
#include <string>

#include "db/dbstate.h"
#include "db/index.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "dbcmd/indexcmds.h"
#include "unit/db/db_fixture.h"
#include "unit/lang/program_fixture.h"

using namespace qb;

namespace {

class IndexCommandTest : public test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        forgetWorkAreas();
        installTableState();
    }
    void TearDown() override {
        test::Caught closing = test::catchRaised([] { closeAllAreas(); });
        EXPECT_EQ(closing.code, -1) << closing.text;
        releaseIndexCache();
        setExactKeys(false);
        ProgramTest::TearDown();
    }
    // NAME C(10), N N(4) rows; "*" first marks a row deleted.
    void use(const std::vector<std::string>& rows, const char* name = "people.dbf") {
        test::Bytes b =
            test::tableImage({{"NAME", 'C', 10, 0}, {"N", 'N', 4, 0}, {"BORN", 'D', 8, 0}}, rows);
        write(name, std::string(b.begin(), b.end()));
        useTable(name, nullptr);
        table = currentTable();
    }
    void lines(std::initializer_list<const char*> commands) {
        for (const char* c : commands) ASSERT_EQ(run(c).code, -1) << c << ": " << run(c).text;
    }
    std::string value(const char* expression) {
        std::string line = std::string("x = ") + expression;
        test::Caught e = run(line.c_str());
        if (e.code != -1) return "error " + std::to_string(e.code);
        Term* v = variable("X");
        if (v->type == TermType::Character) return std::string(v->chars, v->length);
        if (v->type == TermType::Logical) return v->logical ? ".T." : ".F.";
        if (v->type == TermType::Numeric) return std::to_string(static_cast<long>(v->number));
        return "?";
    }
    TableHandle* table = nullptr;
};

TEST_F(IndexCommandTest, IndexOnReportsEveryRecordAndEndsAtTheEnd) {
    use({"SMITHSON     3", "JONES        1", "*SMITH       2"});
    test::transcript().clear();
    lines({"INDEX ON NAME TO byname"});
    EXPECT_EQ(out(),
              "\n      1 records indexed\r      2 records indexed\r      3 records indexed\r");
    EXPECT_EQ(value("EOF()"), ".T.");
    EXPECT_EQ(value("KEYEXP()"), "NAME");
    EXPECT_NE(value("NDX(1)").find("byname.ndx"), std::string::npos);
    EXPECT_EQ(value("KEYEXP(2)"), "");
    // Deleted records are indexed too, whatever SET DELETED says.
    IndexInfo info{};
    ASSERT_TRUE(indexInfo(table, 1, info));
    EXPECT_EQ(info.keyLength, 10);
    lines({"SET TALK OFF", "FIND SMITH"});
    EXPECT_EQ(value("RECNO()"), "3");
    EXPECT_EQ(value("FOUND()"), ".T.");
    lines({"FIND SMITHS"});
    EXPECT_EQ(value("RECNO()"), "1");
}

TEST_F(IndexCommandTest, IndexOnAnEmptyTableAndKeyTypes) {
    use({});
    lines({"SET TALK OFF", "INDEX ON NAME TO e"});
    EXPECT_EQ(read("e.ndx").size(), 1024u);
    EXPECT_EQ(value("EOF()"), ".T.");
    // Numeric and date keys take length 8; a text over 100 characters or
    // none at all is refused.
    test::Caught reopened = test::catchRaised([&] { use({"A          12319900101"}, "one.dbf"); });
    ASSERT_EQ(reopened.code, -1) << reopened.text;
    lines({"INDEX ON N TO num", "INDEX ON BORN TO born.idx"});
    IndexInfo info{};
    ASSERT_TRUE(indexInfo(table, 1, info));
    EXPECT_TRUE(info.numeric);
    EXPECT_NE(std::string(info.name).find("born.idx"), std::string::npos);
    EXPECT_EQ(run("INDEX ON SPACE(101) TO big").code, kErrKeySize);
    EXPECT_EQ(run("INDEX ON TRIM(SPACE(3)) TO none").code, kErrKeySize);
    EXPECT_EQ(run("INDEX ON N > 1 TO bool").code, kErrIncompatible);
}

TEST_F(IndexCommandTest, ReindexAndSetIndexAndOrder) {
    use({"B            2", "A            3", "C            1"});
    lines({"SET TALK OFF", "INDEX ON NAME TO byname", "INDEX ON N TO byn"});
    test::transcript().clear();
    lines({"SET TALK ON", "REINDEX"});  // one index: byn
    EXPECT_EQ(
        out(),
        "\n      1 records reindexed\r      2 records reindexed\r      3 records reindexed\r");
    lines({"SET TALK OFF", "SET INDEX TO byname, byn"});
    EXPECT_EQ(value("RECNO()"), "4");  // the pointer did not move
    gotoRecord(table, 1, Whence::Absolute);
    EXPECT_EQ(moveInOrder(table, 1, Whence::Absolute), 2u);  // A first
    lines({"SET ORDER TO 2"});
    EXPECT_EQ(moveInOrder(table, 1, Whence::Absolute), 3u);  // N = 1 first
    lines({"SET ORDER TO 0"});
    EXPECT_EQ(moveInOrder(table, 1, Whence::Absolute), 1u);
    EXPECT_EQ(run("SET ORDER TO 10").code, kErrBadIndexSlot);
    EXPECT_EQ(run("FIND A").code, kErrNoIndexInSlot);
    lines({"SET INDEX TO"});
    IndexInfo none{};
    EXPECT_FALSE(indexInfo(table, 1, none));
    test::transcript().clear();
    lines({"SET TALK ON", "REINDEX"});  // no index: nothing shown
    EXPECT_EQ(out(), "");
    EXPECT_EQ(run("SET INDEX TO nosuch").code, 2);
    closeAllAreas();
    EXPECT_EQ(run("SET INDEX TO byname").code, kErrNoTable);
    EXPECT_EQ(run("SET ORDER TO 1").code, kErrNoTable);
    EXPECT_EQ(run("INDEX ON NAME TO x").code, kErrNoTable);
    EXPECT_EQ(run("REINDEX").code, kErrNoTable);
    EXPECT_EQ(run("SEEK 1").code, kErrNoTable);
}

TEST_F(IndexCommandTest, FindAndSeekUnderExactDeletedAndTalk) {
    use({"SMITHSON     3", "JONES      10019900101", "*SMITH       2"});
    lines({"SET TALK OFF", "INDEX ON NAME TO byname"});
    lines({"SET EXACT ON", "FIND SMITHS"});
    EXPECT_EQ(value("FOUND()"), ".F.");
    EXPECT_EQ(value("EOF()"), ".T.");
    lines({"SET EXACT OFF", "FIND SMI"});
    EXPECT_EQ(value("RECNO()"), "3");
    // The only SMITH is deleted: under SET DELETED ON the pointer moves on
    // to SMITHSON, whose key differs with EXACT on.
    lines({"SET DELETED ON", "SET EXACT ON", "FIND SMITH"});
    EXPECT_EQ(value("FOUND()"), ".F.");
    EXPECT_EQ(value("EOF()"), ".T.");
    lines({"SET EXACT OFF", "FIND SMITH"});  // SMITHSON begins with SMITH
    EXPECT_EQ(value("FOUND()"), ".T.");
    EXPECT_EQ(value("RECNO()"), "1");
    test::transcript().clear();
    lines({"FIND NOBODY"});
    EXPECT_EQ(out(), "");  // TALK off: nothing shown
    lines({"SET TALK ON", "FIND NOBODY"});
    EXPECT_EQ(out(), "\nKey not found.");
    lines({"SET TALK OFF", "SET DELETED OFF"});

    lines({"INDEX ON N TO byn", "SEEK 100"});
    EXPECT_EQ(value("RECNO()"), "2");
    lines({"SEEK 5"});
    EXPECT_EQ(value("FOUND()"), ".F.");
    lines({"INDEX ON BORN TO byborn", "SEEK CTOD('01/01/90')"});
    EXPECT_EQ(value("FOUND()"), ".T.");
    EXPECT_EQ(value("RECNO()"), "2");
    EXPECT_EQ(run("SEEK .T.").code, kErrIncompatible);
}

// INDEX ON over an earlier index and REINDEX of it, with the n-th allocation
// failing (0x1008), for every n until a run needs no more: a run either
// succeeds or leaves the earlier file byte for byte, no working file beside
// it and no index handle behind; after a failed REINDEX the earlier index is
// still open and serves a walk.
TEST_F(IndexCommandTest, BuildsFailingAtAnyAllocationKeepTheEarlierIndex) {
    use({"B            2", "A            3", "C            1"});
    lines({"SET TALK OFF", "INDEX ON NAME TO byname", "SET INDEX TO"});
    const std::string earlier = read("byname.ndx");
    const int noIndex = memUsage(TagDbhDat).count;
    lines({"SET INDEX TO byname"});
    const int oneIndex = memUsage(TagDbhDat).count;
    auto workingFiles = [] { return std::system("test -z \"$(ls -A | grep '~')\"") != 0; };
    for (const char* command : {"INDEX ON N TO byname", "REINDEX"}) {
        SCOPED_TRACE(command);
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            lines({"SET INDEX TO byname"});
            memFailAfter(n);
            test::Caught c = run(command);
            bool fired = memFailFired();
            memFailReset();
            if (!fired) {
                ASSERT_EQ(c.code, -1) << c.text;
                break;
            }
            ASSERT_EQ(c.code, kErrNoMemory) << c.text;
            EXPECT_EQ(read("byname.ndx"), earlier);
            EXPECT_FALSE(workingFiles());
            IndexInfo info{};
            bool open = indexInfo(table, 1, info);
            EXPECT_EQ(memUsage(TagDbhDat).count, open ? oneIndex : noIndex);
            if (std::string(command) == "REINDEX") {
                ASSERT_TRUE(open);
                EXPECT_EQ(moveInOrder(table, 1, Whence::Absolute), 2u);  // A first
            }
        }
        EXPECT_FALSE(workingFiles());
        EXPECT_EQ(value("KEYEXP(1)"), command[0] == 'R' ? "NAME" : "N");
        lines({"INDEX ON NAME TO byname"});
    }
    EXPECT_EQ(read("byname.ndx"), earlier);
}

}  // namespace
