// Index files: page layouts and header values, the first split, the
// equal-key order, separator upkeep, index-order moves at both ends, slots
// and errors, blank padding of short keys, damaged files refused, the other
// writer's files, the sorted build against record-by-record insertion, and
// a model-based run of random changes.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "db/index.h"
#include "unit/db/db_fixture.h"

namespace qb {
namespace {

using test::catchRaised;
using V = std::vector<std::uint32_t>;

std::uint32_t le32(const test::Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) |
           (std::uint32_t{b[at + 2]} << 16) | (std::uint32_t{b[at + 3]} << 24);
}
void put32(test::Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t le16(const test::Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

class IndexTest : public test::DbTest {
protected:
    void TearDown() override {
        DbTest::TearDown();
        setExactKeys(false);
        releaseIndexCache();
    }
    TableHandle* open(const std::string& table) {
        useTable(table.c_str(), nullptr);
        return currentTable();
    }
    // A table of one C(n) field KEY with the given values.
    std::string keyed(const std::vector<std::string>& keys, int width = 10,
                      const char* name = "k.dbf") {
        std::vector<std::string> rows;
        for (const std::string& k : keys) rows.push_back(k);
        return write(name, test::tableImage({{"KEY", 'C', width, 0}}, rows));
    }
    // INDEX ON expr TO file on the current table, by insertion or sorted.
    IndexHandle* index(const char* expr, const char* file, bool sorted = true) {
        TableHandle* t = currentTable();
        closeAllIndexes(t);
        gotoRecord(t, 1, Whence::Absolute);
        pushTemp();
        Term& v = resolveTerm(*evaluateText(expr),
                              TermType::Character | TermType::Numeric | TermType::Date);
        bool numeric = v.type != TermType::Character;
        int length = numeric ? 8 : v.length;
        popTemp();
        std::string p = path(file);
        createIndex(p.c_str(), expr, numeric, length);
        int slot = openIndex(t, -1, p.c_str());
        if (sorted) buildIndexes(t, nullptr, nullptr);
        else buildIndexesByInsertion(t, nullptr, nullptr);
        return indexInSlot(t, slot);
    }
    // The records in index order, walked forward with index-order moves.
    V walk() {
        TableHandle* t = currentTable();
        V seen;
        for (moveInOrder(t, 1, Whence::Absolute); onRecord(t);
             moveInOrder(t, 1, Whence::Relative)) {
            seen.push_back(recordNumber(t));
            if (seen.size() > 100000) break;
        }
        return seen;
    }
    V walkBack() {
        TableHandle* t = currentTable();
        V seen;
        for (moveInOrder(t, 0, Whence::FromLast);
             onRecord(t) && positionState(t) != PositionState::AtBegin;
             moveInOrder(t, -1, Whence::Relative))
            seen.push_back(recordNumber(t));
        std::reverse(seen.begin(), seen.end());
        return seen;
    }
    void replaceKey(std::uint32_t record, const char* value) {
        TableHandle* t = currentTable();
        gotoRecord(t, static_cast<std::int32_t>(record), Whence::Absolute);
        Term v = test::str(value);
        putFieldValue(t, *fieldByName(t, "KEY"), v);
    }
    bool seek(const char* text) {
        SearchKey k{reinterpret_cast<const std::uint8_t*>(text),
                    static_cast<int>(std::strlen(text))};
        gotoRecord(currentTable(), 1, Whence::Absolute);  // as FIND does first
        return seekKey(currentTable(), k);
    }
};

TEST_F(IndexTest, HeaderValuesForKeyLengthsAndTheEmptyIndex) {
    struct Case {
        int keyLength;
        int entrySize;
        int keysPerPage;
    };
    for (Case c : {Case{10, 18, 28}, Case{8, 16, 31}, Case{100, 108, 4}, Case{1, 10, 50}}) {
        std::string p = path("h.ndx");
        createIndex(p.c_str(), "KEY", c.keyLength == 8, c.keyLength);
        test::Bytes b = readFile(p);
        ASSERT_EQ(b.size(), 1024u);
        EXPECT_EQ(le32(b, 0), 1u);  // root
        EXPECT_EQ(le32(b, 4), 2u);  // next free page
        EXPECT_EQ(le16(b, 12), c.keyLength);
        EXPECT_EQ(le16(b, 14), c.keysPerPage) << c.keyLength;
        EXPECT_EQ(le16(b, 16), c.keyLength == 8 ? 1 : 0);
        EXPECT_EQ(le16(b, 18), c.entrySize) << c.keyLength;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[24])), "KEY");
        EXPECT_EQ(b[512], 0);  // an empty leaf
        EXPECT_EQ(le32(b, 516), 0u);
    }
    EXPECT_EQ(catchRaised([&] {
                  createIndex(path("x.ndx").c_str(), std::string(488, 'A').c_str(), false, 5);
              }).code,
              kErrKeyTooLong);
    EXPECT_EQ(catchRaised([&] { createIndex(path("x.ndx").c_str(), "KEY", false, 0); }).code,
              kErrKeySize);
    EXPECT_EQ(catchRaised([&] { createIndex(path("x.ndx").c_str(), "KEY", false, 101); }).code,
              kErrKeySize);

    // GO TOP and GO BOTTOM on an empty index end at the end of the file.
    TableHandle* t = open(keyed({}));
    index("KEY", "e.ndx");
    EXPECT_EQ(readFile(path("e.ndx")).size(), 1024u);
    moveInOrder(t, 1, Whence::Absolute);
    EXPECT_EQ(positionState(t), PositionState::AtEnd);
    moveInOrder(t, 1, Whence::Absolute);
    moveInOrder(t, 0, Whence::FromLast);
    EXPECT_EQ(positionState(t), PositionState::AtEnd);
}

TEST_F(IndexTest, FirstSplitOfTheRootLeaf) {
    std::vector<std::string> keys;
    for (int i = 1; i <= 29; ++i)
        keys.push_back("K" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    open(keyed(keys));
    index("KEY", "s.ndx", false);  // record by record
    EXPECT_EQ(walk().size(), 29u);
    closeAllIndexes(currentTable());
    test::Bytes b = readFile(path("s.ndx"));
    ASSERT_EQ(b.size(), 4u * 512);
    EXPECT_EQ(le32(b, 0), 3u);  // root page 3
    EXPECT_EQ(le32(b, 4), 4u);  // next free page 4
    EXPECT_EQ(b[2 * 512], 14);  // page 2: the first half
    EXPECT_EQ(le32(b, 2 * 512 + 8), 1u);
    EXPECT_EQ(b[1 * 512], 15);  // page 1: the rest and the new key
    EXPECT_EQ(le32(b, 512 + 8), 15u);
    EXPECT_EQ(b[3 * 512], 1);             // root: one key ...
    EXPECT_EQ(le32(b, 3 * 512 + 4), 2u);  // ... pointing at page 2,
    EXPECT_EQ(le32(b, 3 * 512 + 8), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[3 * 512 + 12]), 10), "K14       ");
    EXPECT_EQ(le32(b, 3 * 512 + 4 + 18), 1u);  // and page 1 as the rightmost child
}

TEST_F(IndexTest, EqualKeysStandInTheInsertionRuleOrder) {
    open(keyed({"SAME", "SAME", "SAME", "SAME"}));
    index("KEY", "e.ndx", false);
    EXPECT_EQ(walk(), (V{2, 3, 4, 1}));
    EXPECT_TRUE(seek("SAME"));
    EXPECT_EQ(recordNumber(currentTable()), 2u);  // FIND finds record 2 first
    index("KEY", "e2.ndx", true);                 // the sorted build agrees
    EXPECT_EQ(walk(), (V{2, 3, 4, 1}));

    // Equal keys followed by a greater key keep their insertion order.
    TableHandle* t = open(keyed({"B", "A", "A", "A", "A"}, 10, "k2.dbf"));
    (void)t;
    index("KEY", "f.ndx", false);
    EXPECT_EQ(walk(), (V{2, 3, 4, 5, 1}));
    index("KEY", "f2.ndx", true);
    EXPECT_EQ(walk(), (V{2, 3, 4, 5, 1}));
    EXPECT_EQ(walkBack(), (V{2, 3, 4, 5, 1}));
}

TEST_F(IndexTest, ReplacingKeysAndTheSeparatorAbove) {
    std::vector<std::string> keys;
    for (int i = 1; i <= 29; ++i)
        keys.push_back("K" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    open(keyed(keys));
    index("KEY", "s.ndx", false);
    closeAllIndexes(currentTable());
    test::Bytes before = readFile(path("s.ndx"));
    openIndex(currentTable(), -1, path("s.ndx").c_str());
    replaceKey(5, "K05");  // the same value: nothing changes
    gotoRecord(currentTable(), 1, Whence::Absolute);
    closeAllIndexes(currentTable());
    EXPECT_EQ(readFile(path("s.ndx")), before);

    // Record 14 holds the largest key of page 2 (a non-root leaf): moving
    // it away makes K13 the separator in the root.
    openIndex(currentTable(), -1, path("s.ndx").c_str());
    replaceKey(14, "Z");
    gotoRecord(currentTable(), 1, Whence::Absolute);
    V order = walk();
    EXPECT_EQ(order.back(), 14u);
    EXPECT_EQ(order.size(), 29u);
    closeAllIndexes(currentTable());
    test::Bytes b = readFile(path("s.ndx"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[3 * 512 + 12]), 10), "K13       ");
    EXPECT_EQ(b[2 * 512], 13);
}

TEST_F(IndexTest, MovesAtBothEndsAndSlots) {
    TableHandle* t = open(keyed({"C", "A", "B"}));
    index("KEY", "a.ndx");
    EXPECT_EQ(walk(), (V{2, 3, 1}));
    EXPECT_EQ(walkBack(), (V{2, 3, 1}));
    // SKIP -1 at the end lands on the last record in index order.
    moveInOrder(t, 1, Whence::FromLast);
    EXPECT_EQ(positionState(t), PositionState::AtEnd);
    moveInOrder(t, -1, Whence::Relative);
    EXPECT_EQ(recordNumber(t), 1u);
    // Moving past the end a second time raises 0x1001, before the
    // beginning 0x3005 (the table stays on the first record).
    moveInOrder(t, 1, Whence::Relative);
    EXPECT_EQ(catchRaised([&] { moveInOrder(t, 1, Whence::Relative); }).code, kErrEndOfFile);
    moveInOrder(t, 1, Whence::Absolute);
    moveInOrder(t, -1, Whence::Relative);
    EXPECT_EQ(positionState(t), PositionState::AtBegin);
    EXPECT_EQ(recordNumber(t), 2u);
    EXPECT_EQ(catchRaised([&] { moveInOrder(t, -1, Whence::Relative); }).code, kErrBeginningOfFile);
    EXPECT_EQ(recordNumber(t), 2u);

    // Slots: nine indexes fill slots 1-9, a tenth raises 0x3006.
    for (int i = 2; i <= 9; ++i) openIndex(t, -1, path("a.ndx").c_str());
    EXPECT_EQ(catchRaised([&] { openIndex(t, -1, path("a.ndx").c_str()); }).code, kErrNoIndexSlot);
    EXPECT_EQ(catchRaised([&] { openIndex(t, 3, path("a.ndx").c_str()); }).code,
              kErrIndexAlreadyOpen);
    EXPECT_EQ(catchRaised([&] { setOrder(t, 10); }).code, kErrBadIndexSlot);
    EXPECT_EQ(catchRaised([&] { keyExpression(t, -1); }).code, kErrBadIndexSlot);
    EXPECT_STREQ(keyExpression(t, 0), "");
    EXPECT_STREQ(keyExpression(t, 4), "KEY");
    IndexInfo info{};
    EXPECT_TRUE(indexInfo(t, 9, info));
    EXPECT_EQ(info.size, 1024u);
    EXPECT_EQ(info.keyLength, 10);
    EXPECT_FALSE(indexInfo(t, 0, info));
    EXPECT_STREQ(tableIndexKey(kControllingIndex), "KEY");
    EXPECT_NE(std::string(tableIndexFile(2)).find("a.ndx"), std::string::npos);
    setOrder(t, 0);  // record-number order
    EXPECT_EQ(walk(), (V{1, 2, 3}));
    EXPECT_EQ(catchRaised([&] { seek("A"); }).code, kErrNoIndexInSlot);
    closeAllIndexes(t);
    EXPECT_EQ(order(t), 1);
}

TEST_F(IndexTest, SearchesWithAndWithoutExact) {
    TableHandle* t = open(keyed({"SMITHSON", "JONES", "SMITH"}));
    index("KEY", "n.ndx");
    EXPECT_TRUE(seek("SMI"));
    EXPECT_EQ(recordNumber(t), 3u);  // SMITH (padded) sorts first
    EXPECT_TRUE(seek("SMITHS"));
    EXPECT_EQ(recordNumber(t), 1u);
    EXPECT_FALSE(seek("SMITHX"));
    EXPECT_EQ(positionState(t), PositionState::AtEnd);
    setExactKeys(true);
    EXPECT_FALSE(seek("SMI"));
    EXPECT_TRUE(seek("SMITH"));  // padded with blanks
    EXPECT_EQ(recordNumber(t), 3u);
}

TEST_F(IndexTest, ShortCharacterKeysArePaddedWithBlanks) {
    // TRIM(KEY) of record 1 fixes the key length at 6; shorter values are
    // padded with blanks, never with what follows them in memory.
    open(keyed({"ZZZZZZ", "AB", "ABC"}));
    index("TRIM(KEY)", "t.ndx", false);
    EXPECT_EQ(walk(), (V{2, 3, 1}));
    closeAllIndexes(currentTable());
    test::Bytes b = readFile(path("t.ndx"));
    EXPECT_EQ(le16(b, 12), 6);
    std::string keys;
    for (int i = 0; i < 3; ++i)
        keys += std::string(reinterpret_cast<const char*>(&b[512 + 4 + 14 * i + 8]), 6) + "|";
    EXPECT_EQ(keys, "AB    |ABC   |ZZZZZZ|");
}

TEST_F(IndexTest, DateAndNumericKeys) {
    std::string p =
        write("d.dbf", test::tableImage({{"BORN", 'D', 8, 0}, {"N", 'N', 5, 1}},
                                        {"19900101  2.5", "19851231 -1.0", "19900101100.0"}));
    TableHandle* t = open(p);
    index("BORN", "d.ndx");
    EXPECT_EQ(walk(), (V{2, 3, 1}));  // 1 and 3 equal, last in the index
    closeAllIndexes(t);
    test::Bytes b = readFile(path("d.ndx"));
    double d;
    std::memcpy(&d, &b[512 + 4 + 16 + 8], 8);  // second entry: record 3
    EXPECT_EQ(d, 2447893.0);
    openIndex(t, -1, path("d.ndx").c_str());
    Term date{};
    setDate(date, dateFromYMD(1990, 1, 1));
    std::uint8_t buffer[8];
    gotoRecord(t, 1, Whence::Absolute);
    EXPECT_TRUE(seekKey(t, searchKeyOf(date, buffer)));
    EXPECT_EQ(recordNumber(t), 3u);
    index("N", "n.ndx");
    EXPECT_EQ(walk(), (V{2, 1, 3}));
    Term hundred = test::num(100);
    gotoRecord(t, 1, Whence::Absolute);
    EXPECT_TRUE(seekKey(t, searchKeyOf(hundred, buffer)));
    EXPECT_EQ(recordNumber(t), 3u);
}

// Damaged index files are refused with 0x3009 (or the file error), at open
// or at the first walk, and the table's file stays as it was.
TEST_F(IndexTest, DamagedFilesAreRefused) {
    std::vector<std::string> keys;
    for (int i = 0; i < 60; ++i) keys.push_back("K" + std::to_string(100 + i));
    std::string table = keyed(keys);
    open(table);
    index("KEY", "good.ndx", false);  // a root over three leaves
    closeAllAreas();
    const test::Bytes good = readFile(path("good.ndx"));
    const test::Bytes tableBytes = readFile(table);
    ASSERT_GE(good.size(), 5u * 512);
    std::uint32_t root = le32(good, 0);
    struct Case {
        const char* what;
        void (*damage)(test::Bytes&, std::uint32_t root);
    };
    const Case cases[] = {
        {"key length 0",
         [](test::Bytes& b, std::uint32_t) {
             b[12] = 0;
             b[13] = 0;
         }},
        {"key length 101", [](test::Bytes& b, std::uint32_t) { b[12] = 101; }},
        {"entry size below key + 8", [](test::Bytes& b, std::uint32_t) { b[18] = 12; }},
        {"keys per page 0", [](test::Bytes& b, std::uint32_t) { b[14] = 0; }},
        {"pages beyond the entry room", [](test::Bytes& b, std::uint32_t) { b[14] = 40; }},
        {"root at next free page", [](test::Bytes& b, std::uint32_t) { put32(b, 0, le32(b, 4)); }},
        {"next free page beyond the file", [](test::Bytes& b, std::uint32_t) { put32(b, 4, 99); }},
        {"no key expression", [](test::Bytes& b, std::uint32_t) { b[24] = 0; }},
        {"child beyond the file",
         [](test::Bytes& b, std::uint32_t r) { put32(b, r * 512 + 4, 77); }},
        {"a cycle", [](test::Bytes& b, std::uint32_t r) { put32(b, r * 512 + 4, r); }},
        {"key count above keys per page",
         [](test::Bytes& b, std::uint32_t r) { b[r * 512] = 200; }},
        {"a leaf's key count above keys per page",
         [](test::Bytes& b, std::uint32_t) { b[512] = 29; }},
        {"an empty leaf below the root", [](test::Bytes& b, std::uint32_t) { b[512] = 0; }},
        {"a record number of 0", [](test::Bytes& b, std::uint32_t) { put32(b, 512 + 8, 0); }},
        {"a short file", [](test::Bytes& b, std::uint32_t) { b.resize(700); }},
    };
    for (const Case& c : cases) {
        test::Bytes bad = good;
        c.damage(bad, root);
        std::string p = write("bad.ndx", bad);
        TableHandle* t = open(table);
        test::Caught e = catchRaised([&] {
            openIndex(t, -1, p.c_str());
            walk();
            seek("K150");
            moveInOrder(t, 0, Whence::FromLast);
        });
        EXPECT_EQ(e.code, kErrIndexInconsistent) << c.what;
        // The table works on in record order; nothing was written to it.
        setOrder(t, 0);
        EXPECT_EQ(walk().size(), 60u) << c.what;
        closeAllAreas();
        EXPECT_EQ(readFile(table), tableBytes) << c.what;
    }
    TableHandle* t = open(table);
    EXPECT_EQ(catchRaised([&] { openIndex(t, -1, path("missing.ndx").c_str()); }).code, 2);
}

// The other writer's files: entry size 20 for a 10-byte key, walks as its
// lists give them, every key found, and changes keep them consistent.
TEST_F(IndexTest, OtherWritersFiles) {
    std::string src = std::string(std::getenv("QB_TEST_SOURCE_DIR")) +
                      "/tests/unit/db/fixtures/ndx-other-writer/";
    for (const char* f : {"PEOPLE3.DBF", "NAME.NDX", "AGE.NDX", "BORN.NDX"}) {
        std::ifstream in(src + f, std::ios::binary);
        write(f, test::Bytes(std::istreambuf_iterator<char>(in), {}));
    }
    TableHandle* t = open(path("PEOPLE3.DBF"));
    for (const char* name : {"NAME", "AGE", "BORN"})
        openIndex(t, -1, path((std::string(name) + ".NDX").c_str()).c_str());
    EXPECT_EQ(indexInSlot(t, 1)->header.entrySize, 20);
    EXPECT_EQ(indexInSlot(t, 1)->header.keysPerPage, 25);
    auto expected = [&](const char* name) {
        std::ifstream in(src + "walk_" + name + ".txt");
        V records;
        std::string line;
        while (std::getline(in, line))
            records.push_back(static_cast<std::uint32_t>(std::stoul(line)));
        return records;
    };
    const char* names[] = {"NAME", "AGE", "BORN"};
    for (int slot = 1; slot <= 3; ++slot) {
        setOrder(t, slot);
        EXPECT_EQ(walk(), expected(names[slot - 1])) << names[slot - 1];
    }
    // SEEK of every name finds a record with that name.
    setOrder(t, 1);
    const FieldDescriptor* nameField = fieldByName(t, "NAME");
    for (std::uint32_t r = 1; r <= 300; ++r) {
        gotoRecord(t, static_cast<std::int32_t>(r), Whence::Absolute);
        std::string key(reinterpret_cast<const char*>(recordForRead(t)) + nameField->offset, 10);
        setExactKeys(true);
        ASSERT_TRUE(seek(key.c_str())) << key;
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(recordForRead(t)) + nameField->offset, 10),
            key);
    }
    setExactKeys(false);
    // REPLACE and APPEND BLANK keep all three consistent.
    std::mt19937 rng(5);
    for (int i = 0; i < 200; ++i) {
        if (i % 7 == 0) appendBlank(t);
        else gotoRecord(t, 1 + static_cast<std::int32_t>(rng() % recordCount(t)), Whence::Absolute);
        char text[12];
        std::snprintf(text, sizeof text, "N%02u", static_cast<unsigned>(rng() % 40));
        Term v = test::str(text);
        putFieldValue(t, *nameField, v);
        Term age = test::num(static_cast<double>(rng() % 30));
        putFieldValue(t, *fieldByName(t, "AGE"), age);
    }
    gotoRecord(t, 1, Whence::Absolute);
    for (int slot = 1; slot <= 3; ++slot) {
        setOrder(t, slot);
        V w = walk();
        EXPECT_EQ(w.size(), recordCount(t));
        EXPECT_EQ(std::set<std::uint32_t>(w.begin(), w.end()).size(), recordCount(t));
    }
}

// The sorted build gives exactly the walk of record-by-record insertion,
// equal keys included, for tables with many repeated keys.
TEST_F(IndexTest, SortedBuildMatchesInsertion) {
    std::mt19937 rng(11);
    for (int round = 0; round < 6; ++round) {
        int n = 1 + static_cast<int>(rng() % 700);
        int spread = 1 + static_cast<int>(rng() % 40);
        std::vector<std::string> rows;
        for (int i = 0; i < n; ++i) {
            char row[32];
            std::snprintf(row, sizeof row, "K%03u%5u", static_cast<unsigned>(rng() % spread),
                          static_cast<unsigned>(rng() % spread));
            rows.push_back(row);
        }
        std::string name = "r" + std::to_string(round) + ".dbf";
        TableHandle* t = open(
            write(name.c_str(), test::tableImage({{"KEY", 'C', 4, 0}, {"N", 'N', 5, 0}}, rows)));
        (void)t;
        for (const char* expr : {"KEY", "N"}) {
            index(expr, "i.ndx", false);
            V inserted = walk();
            index(expr, "s.ndx", true);
            V sorted = walk();
            EXPECT_EQ(sorted, inserted) << expr << " round " << round;
            EXPECT_EQ(walkBack(), inserted);
        }
    }
}

// Random REPLACE, DELETE and APPEND BLANK on a table with two indexes and a
// two-page cache: afterwards every index walk finds every record exactly
// once, in key order, and every key is found by a search.
TEST_F(IndexTest, ModelBasedRandomChanges) {
    settings().fileBuffers = 1024;
    std::vector<std::string> rows;
    for (int i = 0; i < 150; ++i) rows.push_back("A00  0");
    TableHandle* t =
        open(write("m.dbf", test::tableImage({{"KEY", 'C', 3, 0}, {"N", 'N', 3, 0}}, rows)));
    createIndex(path("k.ndx").c_str(), "KEY", false, 3);
    createIndex(path("n.ndx").c_str(), "N", true, 8);
    openIndex(t, -1, path("k.ndx").c_str());
    openIndex(t, -1, path("n.ndx").c_str());
    buildIndexes(t, nullptr, nullptr);
    EXPECT_EQ(indexCachePages(), 2);
    std::map<std::uint32_t, std::pair<std::string, int>> model;
    for (std::uint32_t r = 1; r <= 150; ++r) model[r] = {"A00", 0};
    std::mt19937 rng(3);
    const FieldDescriptor* kf = fieldByName(t, "KEY");
    const FieldDescriptor* nf = fieldByName(t, "N");
    for (int step = 0; step < 3000; ++step) {
        unsigned op = static_cast<unsigned>(rng() % 10);
        if (op == 0) {
            appendBlank(t);
            model[recordCount(t)] = {"   ", 0};
        } else {
            std::uint32_t r = static_cast<std::uint32_t>(1 + rng() % recordCount(t));
            if (rng() % 2)
                catchRaised([&] {
                    moveInOrder(t, static_cast<std::int32_t>(rng() % 5) - 2, Whence::Relative);
                });
            gotoRecord(t, static_cast<std::int32_t>(r), Whence::Absolute);
        }
        std::uint32_t r = recordNumber(t);
        if (op < 7) {
            char key[8];
            std::snprintf(key, sizeof key, "%c%02u", 'A' + static_cast<int>(rng() % 3),
                          static_cast<unsigned>(rng() % 12));
            Term v = test::str(key);
            putFieldValue(t, *kf, v);
            model[r].first = key;
            if (rng() % 2) {
                int n = static_cast<int>(rng() % 50);
                Term nv = test::num(n);
                putFieldValue(t, *nf, nv);
                model[r].second = n;
            }
        } else if (op < 9) {
            markDeleted(t);
        }
    }
    gotoRecord(t, 1, Whence::Absolute);
    for (int slot = 1; slot <= 2; ++slot) {
        setOrder(t, slot);
        V w = walk();
        ASSERT_EQ(w.size(), model.size()) << slot;
        EXPECT_EQ(std::set<std::uint32_t>(w.begin(), w.end()).size(), model.size());
        for (std::size_t i = 1; i < w.size(); ++i) {
            if (slot == 1) EXPECT_LE(model[w[i - 1]].first, model[w[i]].first) << i;
            else EXPECT_LE(model[w[i - 1]].second, model[w[i]].second) << i;
        }
    }
    setOrder(t, 1);
    setExactKeys(true);
    for (auto& [r, v] : model) {
        ASSERT_TRUE(seek(v.first.c_str())) << v.first;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(recordForRead(t)) + kf->offset, 3),
                  v.first);
    }
}

}  // namespace
}  // namespace qb
