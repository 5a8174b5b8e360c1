// Tests for the LRU block cache: sizing, lookup order, eviction, write-back,
// the evicted flag, detaching, resizing, and failing callbacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/xfree.h"
#include "unit/core/catch_helper.h"

namespace qb {
namespace {

using test::catchRaised;

constexpr std::uint16_t kBlock = 16;

// A fake backing store: block `key` holds the key's number in its first
// byte unless it was written; every callback is logged.
struct Store {
    std::map<std::uint32_t, std::vector<std::uint8_t>> written;
    std::vector<std::string> log;
    bool failRead = false;
    bool failWrite = false;
};

void readBlock(void* owner, std::uint8_t* data, std::uint32_t key) {
    auto* s = static_cast<Store*>(owner);
    s->log.push_back("r" + std::to_string(key));
    std::memset(data, 0, kBlock);
    auto it = s->written.find(key);
    if (it != s->written.end()) std::memcpy(data, it->second.data(), kBlock);
    else data[0] = static_cast<std::uint8_t>(key);
    if (s->failRead) raiseError(0x1001);
}

void writeBlock(void* owner, std::uint8_t* data, std::uint32_t key) {
    auto* s = static_cast<Store*>(owner);
    s->log.push_back("w" + std::to_string(key));
    if (s->failWrite) raiseError(28);
    s->written[key].assign(data, data + kBlock);
}

class Lru : public testing::Test {
protected:
    void SetUp() override { ASSERT_GT(arenaCreate(65535), 0u); }
    void TearDown() override { arenaDestroy(); }

    LruClient* client(LruPool* pool, Store& s) {
        return addClient(pool, &s, readBlock, writeBlock);
    }
    // The keys read and written since the last call, as one string.
    static std::string drain(Store& s) {
        std::string out;
        for (auto& e : s.log) out += (out.empty() ? "" : " ") + e;
        s.log.clear();
        return out;
    }
};

TEST_F(Lru, MaximumIsBudgetOverBlockSizeButAtLeastTheMinimum) {
    const struct {
        std::uint16_t size;
        std::uint32_t budget;
        std::uint16_t min, max;
    } cases[] = {
        {512, 8192, 3, 16}, {512, 0, 0, 0},         {512, 1000, 3, 3},
        {512, 1023, 0, 1},  {1, 100000, 0, 0xFFFF},
    };
    for (auto c : cases) {
        LruPool* p = createPool(c.size, c.budget, c.min);
        EXPECT_EQ(poolMaxBlocks(p), c.max) << c.size << " " << c.budget;
        EXPECT_EQ(poolBlockCount(p), 0);
        destroyPool(p);
    }
    EXPECT_EQ(catchRaised([] { createPool(0, 100, 1); }).code, 0x100A);
}

TEST_F(Lru, PoolWithMaximumZeroStillHoldsOneBlock) {
    Store s;
    LruPool* pool = createPool(kBlock, 0, 0);
    LruClient* c = client(pool, s);
    EXPECT_EQ(getBlock(c, 1)[0], 1);
    EXPECT_EQ(getBlock(c, 1)[0], 1);  // a hit
    EXPECT_EQ(getBlock(c, 2)[0], 2);
    EXPECT_EQ(poolBlockCount(pool), 1);
    EXPECT_EQ(drain(s), "r1 r2");
    destroyPool(pool);
}

TEST_F(Lru, LeastRecentlyUsedBlockIsTheOneReused) {
    Store s;
    LruPool* pool = createPool(kBlock, 2 * kBlock, 0);
    LruClient* c = client(pool, s);
    getBlock(c, 1);
    getBlock(c, 2);
    getBlock(c, 1);  // 2 is now the oldest
    getBlock(c, 3);
    EXPECT_EQ(drain(s), "r1 r2 r3");
    getBlock(c, 1);
    getBlock(c, 2);
    EXPECT_EQ(drain(s), "r2");
    EXPECT_EQ(poolBlockCount(pool), 2);
    destroyPool(pool);
}

TEST_F(Lru, DirtyBlocksAreWrittenBackOnEvictionAndSetTheEvictedFlag) {
    Store a, b;
    LruPool* pool = createPool(kBlock, kBlock, 1);
    LruClient* ca = client(pool, a);
    LruClient* cb = client(pool, b);
    getBlockForWrite(ca, 7)[0] = 70;
    EXPECT_FALSE(takeEvicted(ca));
    getBlock(cb, 7);  // same key, other client: a different block
    EXPECT_EQ(drain(a), "r7 w7");
    EXPECT_EQ(a.written[7][0], 70);
    EXPECT_TRUE(takeEvicted(ca));
    EXPECT_FALSE(takeEvicted(ca));
    getBlock(ca, 7);  // clean eviction of b's block still flags b
    EXPECT_TRUE(takeEvicted(cb));
    EXPECT_EQ(drain(b), "r7");
    EXPECT_EQ(drain(a), "r7");
    EXPECT_EQ(getBlock(ca, 7)[0], 70);
    destroyPool(pool);
}

// The short miss of a one-block pool (a table's record block): given only
// when getBlock would reuse that block without a write-back, counted by the
// pool's epoch alone when the pool is private.
TEST_F(Lru, TakeOwnBlockIsTheCleanMissOfAOneBlockPool) {
    Store a, b;
    LruPool* pool = createPrivatePool(kBlock, 0, 0);
    LruClient* ca = client(pool, a);
    EXPECT_EQ(takeOwnBlock(ca, 1), nullptr);  // no block yet
    std::uint8_t* data = getBlock(ca, 1);
    drain(a);
    EXPECT_EQ(takeOwnBlock(ca, 1), nullptr);  // already that key
    std::uint32_t global = lruEpoch(), own = poolEpoch(pool);
    EXPECT_EQ(takeOwnBlock(ca, 2), data);
    EXPECT_EQ(lruEpoch(), global);
    EXPECT_NE(poolEpoch(pool), own);
    EXPECT_TRUE(takeEvicted(ca));
    data[0] = 99;  // the caller fills it
    EXPECT_EQ(getBlock(ca, 2)[0], 99);
    EXPECT_EQ(drain(a), "");  // nothing read or written
    getBlockForWrite(ca, 2);
    EXPECT_EQ(takeOwnBlock(ca, 3), nullptr);  // dirty: getBlock must write it back
    LruClient* cb = client(pool, b);
    EXPECT_EQ(takeOwnBlock(cb, 3), nullptr);  // another client's block
    destroyPool(pool);
    LruPool* two = createPool(kBlock, 2 * kBlock, 0);
    LruClient* c2 = client(two, a);
    getBlock(c2, 1);
    EXPECT_EQ(takeOwnBlock(c2, 2), nullptr);  // room for a second block
    destroyPool(two);
}

TEST_F(Lru, DetachWritesBackAndDisowns) {
    Store s;
    LruPool* pool = createPool(kBlock, 2 * kBlock, 0);
    LruClient* c = client(pool, s);
    getBlockForWrite(c, 1)[1] = 11;
    getBlock(c, 2);
    drain(s);
    detachClient(c);
    EXPECT_EQ(drain(s), "w1");
    EXPECT_TRUE(takeEvicted(c));
    EXPECT_EQ(getBlock(c, 1)[1], 11);  // read again, from the store
    EXPECT_EQ(drain(s), "r1");
    EXPECT_EQ(poolBlockCount(pool), 2);  // a disowned block was reused...
    EXPECT_FALSE(takeEvicted(c));        // ...without flagging anybody
    destroyPool(pool);
}

TEST_F(Lru, ResizeWritesBackEveryDirtyBlockFirstAndStartsEmpty) {
    Store a, b;
    LruPool* pool = createPool(kBlock, 4 * kBlock, 2);
    LruClient* ca = client(pool, a);
    LruClient* cb = client(pool, b);
    getBlockForWrite(ca, 1);
    getBlockForWrite(cb, 2);
    getBlockForWrite(ca, 3);
    drain(a);
    drain(b);
    resizePool(pool, 0);
    EXPECT_EQ(drain(a), "w3 w1");
    EXPECT_EQ(drain(b), "w2");
    EXPECT_EQ(poolBlockCount(pool), 0);
    EXPECT_EQ(poolMaxBlocks(pool), 2);  // its own minimum
    getBlock(ca, 1);                    // the clients stay registered
    EXPECT_EQ(drain(a), "r1");
    destroyPool(pool);
}

TEST_F(Lru, RemovingAndDestroyingFreeEverything) {
    Store a, b;
    LruPool* pool = createPool(kBlock, 8 * kBlock, 0);
    LruClient* ca = client(pool, a);
    LruClient* cb = client(pool, b);
    getBlockForWrite(ca, 1);
    getBlockForWrite(cb, 1);
    removeClient(ca);
    EXPECT_EQ(drain(a), "r1 w1");
    destroyPool(pool);
    EXPECT_EQ(drain(b), "r1 w1");
    EXPECT_EQ(memUsage(TagLruBuf).count, 0);
    EXPECT_EQ(memUsage(TagLruBuf).storage, 0);
}

TEST_F(Lru, FailedWriteBackKeepsTheBlockDirtyAndCached) {
    Store s;
    LruPool* pool = createPool(kBlock, kBlock, 1);
    LruClient* c = client(pool, s);
    getBlockForWrite(c, 1)[0] = 99;
    s.failWrite = true;
    EXPECT_EQ(catchRaised([&] { getBlock(c, 2); }).code, 28);
    EXPECT_EQ(catchRaised([&] { detachClient(c); }).code, 28);
    EXPECT_EQ(catchRaised([&] { resizePool(pool, kBlock); }).code, 28);
    s.failWrite = false;
    drain(s);
    EXPECT_EQ(getBlock(c, 1)[0], 99);  // still cached, no read
    EXPECT_EQ(drain(s), "");
    getBlock(c, 2);  // and still dirty
    EXPECT_EQ(drain(s), "w1 r2");
    EXPECT_EQ(s.written[1][0], 99);
    destroyPool(pool);
}

TEST_F(Lru, FailedReadLeavesNoHalfFilledBlockBehind) {
    Store s;
    LruPool* pool = createPool(kBlock, 2 * kBlock, 0);
    LruClient* c = client(pool, s);
    s.failRead = true;
    EXPECT_EQ(catchRaised([&] { getBlock(c, 5); }).code, 0x1001);
    s.failRead = false;
    EXPECT_EQ(getBlock(c, 5)[0], 5);  // read again, not found half-filled
    EXPECT_EQ(drain(s), "r5 r5");
    destroyPool(pool);
}

}  // namespace
}  // namespace qb
