// Tests of the sorted name table: ordering, lookup, growth, removal, the
// entry layout and memory accounting.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/xfree.h"
#include "expr/nametable.h"
#include "unit/core/catch_helper.h"

namespace qb {
namespace {

// Each test gets its own table, built in SetUp and destroyed in TearDown. Entries go in mostly
// through insertInt, which copies an int into the new entry's data, and names() reads the table
// back by index so that its order can be compared as a whole. Memory checks compare a tag's usage
// before and after a step, so the baseline has to be read after any earlier inserts. A test that
// destroys the table itself must set the member to null, or TearDown destroys it again.
class NameTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here ends SetUp with the table still null, which is why TearDown
        // tests the pointer.
        ASSERT_GT(arenaCreate(65535), 0u);
        table = nameTableCreate();
    }
    void TearDown() override {
        if (table) nameTableDestroy(table, true);
    }
    void* insertInt(const char* name, int value) {
        // A duplicate name yields null, and the value is then not copied, so the stored int stays
        // as it was.
        void* d = nameTableInsert(table, name, sizeof(int), TagMisc);
        if (d) std::memcpy(d, &value, sizeof value);
        return d;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (std::uint16_t i = 0; i < nameTableCount(table); ++i)
            v.emplace_back(nameTableNameAt(table, i));
        return v;
    }
    NameTable* table = nullptr;
};

TEST_F(NameTableTest, KeepsUnsignedByteOrderWithPrefixesFirst) {
    const char* in[] = {"B", "ABC", "\xC0X", "AB", "A_", "Z", "A", "AC"};
    for (const char* n : in) ASSERT_NE(insertInt(n, 1), nullptr) << n;
    // '_' is 0x5F and sorts after 'C' (0x43), so A_ follows AC. 0xC0 is 192 as an unsigned byte
    // and comes last; as a signed char it would be negative and come first.
    std::vector<std::string> want = {"A", "AB", "ABC", "AC", "A_", "B", "Z", "\xC0X"};
    EXPECT_EQ(names(), want);
}

TEST_F(NameTableTest, FindReturnsDataAndDuplicateInsertChangesNothing) {
    insertInt("X", 7);
    insertInt("Y", 8);
    void* x = nameTableFind(table, "X");
    ASSERT_NE(x, nullptr);
    int v;
    std::memcpy(&v, x, sizeof v);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(nameTableFind(table, "XX"), nullptr);
    EXPECT_EQ(nameTableFind(table, ""), nullptr);

    MemUsage before = memUsage(TagMisc);
    EXPECT_EQ(insertInt("X", 99), nullptr);
    EXPECT_EQ(nameTableCount(table), 2);
    EXPECT_EQ(memUsage(TagMisc).count, before.count);
    std::memcpy(&v, nameTableFind(table, "X"), sizeof v);
    EXPECT_EQ(v, 7);
}

TEST_F(NameTableTest, GrowsByTenAndKeepsEveryEntry) {
    EXPECT_EQ(table->capacity, 10);
    for (int i = 0; i < 25; ++i) {
        // V100 sorts before V99 because '1' is below '9'. From the third insert on, each new name
        // lands at index 1 and moves those behind it.
        std::string n = "V" + std::to_string(100 - i);  // descending inserts
        ASSERT_NE(insertInt(n.c_str(), i), nullptr);
        // At i = 9 the tenth entry still fits in 10; at i = 10 the capacity must be 20, and 25
        // entries end with 30.
        EXPECT_EQ(table->capacity, (i / 10 + 1) * 10);
    }
    for (int i = 0; i < 25; ++i) {
        std::string n = "V" + std::to_string(100 - i);
        void* d = nameTableFind(table, n.c_str());
        ASSERT_NE(d, nullptr) << n;
        int v;
        std::memcpy(&v, d, sizeof v);
        EXPECT_EQ(v, i);
    }
    std::vector<std::string> got = names();
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
}

TEST_F(NameTableTest, RemoveClosesTheGapAndFreesTheEntry) {
    for (const char* n : {"A", "B", "C", "D"}) insertInt(n, 0);
    MemUsage before = memUsage(TagMisc);
    EXPECT_TRUE(nameTableRemove(table, "B"));
    EXPECT_FALSE(nameTableRemove(table, "B"));
    EXPECT_FALSE(nameTableRemove(table, "E"));
    // Three removals were tried but one succeeded, so exactly one block may be gone.
    EXPECT_EQ(memUsage(TagMisc).count, before.count - 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_TRUE(nameTableRemove(table, "A"));
    EXPECT_TRUE(nameTableRemove(table, "D"));
    EXPECT_EQ(names(), (std::vector<std::string>{"C"}));
}

TEST_F(NameTableTest, EntryLayoutLinksDataAndNameBothWays) {
    void* d = nameTableInsert(table, "TITLE", 11, TagSyn);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d) % 8, 0u);  // fit for any record
    const char* name = nameTableNameOfData(d);
    EXPECT_STREQ(name, "TITLE");
    EXPECT_EQ(name, static_cast<char*>(d) + 11 + 2);  // s + 2 after the data
    EXPECT_EQ(nameTableDataOfName(name), d);
    EXPECT_EQ(nameTableDataSize(d), 11);
    std::uint16_t lead, trail;
    std::memcpy(&lead, static_cast<char*>(d) - 2, 2);
    // The odd size 11 puts this word at an odd address, so it is copied out with memcpy instead of
    // being read through a pointer.
    std::memcpy(&trail, static_cast<char*>(d) + 11, 2);
    EXPECT_EQ(lead, 11);
    EXPECT_EQ(trail, 11);
    EXPECT_EQ(memUsage(TagSyn).count, 1);
}

TEST_F(NameTableTest, NamesCompareOverAtMost2048Bytes) {
    // Both names end up 2049 bytes long and differ only in the last byte, just past the compared
    // part.
    std::string a(2048, 'N'), b = a;
    a += "A";
    b += "B";
    ASSERT_NE(insertInt(a.c_str(), 1), nullptr);
    EXPECT_EQ(insertInt(b.c_str(), 2), nullptr);  // same name as far as compared
    EXPECT_NE(nameTableFind(table, b.c_str()), nullptr);
}

TEST_F(NameTableTest, OutOfMemoryLeavesTableUnchanged) {
    insertInt("KEEP", 1);
    std::uint16_t count = nameTableCount(table);
    // HUGE sorts before KEEP, so an insert that moved entries before its allocation failed would
    // show up in the checks below.
    EXPECT_EQ(test::catchRaised([&] { nameTableInsert(table, "HUGE", 65000, TagMisc); }).code,
              0x1008);
    EXPECT_EQ(nameTableCount(table), count);
    EXPECT_EQ(nameTableFind(table, "HUGE"), nullptr);
    EXPECT_NE(nameTableFind(table, "KEEP"), nullptr);
}

TEST_F(NameTableTest, DestroyReturnsAllMemory) {
    nameTableDestroy(table, true);
    table = nullptr;
    MemUsage tab0 = memUsage(TagSyTab), int0 = memUsage(TagSyInt), misc0 = memUsage(TagMisc);
    std::uint32_t free0 = arenaFreeBytes();
    NameTable* t = nameTableCreate();
    EXPECT_EQ(memUsage(TagSyTab).count, tab0.count + 1);
    EXPECT_EQ(memUsage(TagSyInt).count, int0.count + 1);
    // Fifteen entries exceed the first capacity of 10, so the balance below covers a table that
    // has grown.
    for (int i = 0; i < 15; ++i) nameTableInsert(t, ("N" + std::to_string(i)).c_str(), 4, TagMisc);
    EXPECT_EQ(memUsage(TagMisc).count, misc0.count + 15);
    nameTableDestroy(t, true);
    EXPECT_EQ(memUsage(TagSyTab).count, tab0.count);
    EXPECT_EQ(memUsage(TagSyInt).count, int0.count);
    EXPECT_EQ(memUsage(TagMisc).count, misc0.count);
    EXPECT_EQ(arenaFreeBytes(), free0);
}

}  // namespace
}  // namespace qb
