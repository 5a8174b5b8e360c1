// Tests for xfree: the raw arena (best fit, splitting, merging, resizing) and
// the tagged layer (tags, counters, reserve, errors, the usage listing).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/xfree.h"
#include "unit/core/catch_helper.h"

namespace qb {
namespace {

using test::catchRaised;

// Each block costs a 4-byte header, so a fresh arena offers 1000 - 4 = 996 bytes. The size is
// small enough for tests to work out requests that fill it exactly.
constexpr std::uint32_t kSmallArena = 1000;

class Arena : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(arenaCreate(kSmallArena), kSmallArena); }
    void TearDown() override { arenaDestroy(); }

    static std::uint8_t* alloc(std::uint16_t n) {
        auto* p = static_cast<std::uint8_t*>(arenaAlloc(n));
        EXPECT_NE(p, nullptr) << n;
        return p;
    }
    // One free block of the whole arena, as after creation.
    static void expectPristine() {
        // The free total alone does not show the layout. That a request of 996 fits once proves
        // the space is a single block.
        EXPECT_EQ(arenaFreeBytes(), kSmallArena - 4);
        EXPECT_EQ(arenaFitCount(kSmallArena - 4), 1u);
    }
};

TEST_F(Arena, WholeArenaInOneRequestAndBack) {
    void* all = alloc(kSmallArena - 4);
    EXPECT_EQ(arenaFreeBytes(), 0u);
    // A fit count of 0 for size 0 means there is no free block at all, not even an empty one, so a
    // request for 0 bytes fails as well.
    EXPECT_EQ(arenaFitCount(0), 0u);
    EXPECT_EQ(arenaAlloc(0), nullptr);
    arenaFree(all);
    expectPristine();
}

TEST_F(Arena, BestFitPrefersTheSmallestRemainderThenTheHigherAddress) {
    // Free holes of 100, 60 and 100 bytes, separated by live blocks.
    std::uint8_t* a = alloc(100);
    // The 10-byte blocks stay allocated throughout. Without them the freed neighbours would merge
    // into one hole and there would be nothing to choose between.
    alloc(10);
    std::uint8_t* b = alloc(60);
    alloc(10);
    std::uint8_t* c = alloc(100);
    // The five blocks use 280 bytes and 20 of headers, which leaves a free block of 696. Asking
    // for 692 leaves a remainder of 4, just a header, so an empty free block stays behind and the
    // free total is 0.
    alloc(kSmallArena - 4 - (100 + 10 + 60 + 10 + 100) - 5 * 4 - 4);  // the rest
    ASSERT_EQ(arenaFreeBytes(), 0u);
    arenaFree(a);
    arenaFree(b);
    arenaFree(c);
    EXPECT_EQ(arenaAlloc(50), b);   // remainder 10 beats remainder 50
    EXPECT_EQ(arenaAlloc(100), c);  // equal fit: the later block
    EXPECT_EQ(arenaAlloc(100), a);
}

TEST_F(Arena, RemainderBelowFourGoesToTheCallerFourOrMoreIsSplit) {
    // arenaFitCount tells how many requests of a size could be cut from the free space, headers
    // included. In the last case the remainder of 10 becomes a header and 6 free bytes, and those
    // 10 bytes hold two empty blocks of 4 each, hence 2.
    const struct {
        std::uint16_t ask, got;
        std::uint32_t freeLeft, emptyFits;
    } cases[] = {
        {kSmallArena - 4 - 3, kSmallArena - 4, 0, 0},      // remainder 3: whole block
        {kSmallArena - 4 - 4, kSmallArena - 4 - 4, 0, 1},  // remainder 4: free block of 0
        {kSmallArena - 4 - 10, kSmallArena - 4 - 10, 6, 2},
    };
    for (auto c : cases) {
        arenaCreate(kSmallArena);
        void* p = alloc(c.ask);
        EXPECT_EQ(arenaBlockSize(p), c.got) << c.ask;
        EXPECT_EQ(arenaFreeBytes(), c.freeLeft) << c.ask;
        EXPECT_EQ(arenaFitCount(0), c.emptyFits) << c.ask;
    }
}

TEST_F(Arena, FreeingThreeAdjacentBlocksInAnyOrderMergesThem) {
    // next_permutation visits all six orders only when it starts from the sorted one.
    std::array<int, 3> order = {0, 1, 2};
    do {
        arenaCreate(kSmallArena);
        // A braced list is evaluated from left to right, so the three blocks are laid out in the
        // order of their indexes. The last one borders the remaining free space, which has to
        // merge as well.
        std::array<void*, 3> blocks = {alloc(40), alloc(8), alloc(200)};
        for (int i : order) arenaFree(blocks[i]);
        expectPristine();
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(Arena, ResizeInPlaceAndByMoving) {
    std::uint8_t* a = alloc(100);
    std::uint8_t* b = alloc(100);
    std::memset(a, 'x', 100);

    // No free neighbour: shrinking by 4 or less changes nothing, by more
    // splits off a free block.
    EXPECT_EQ(arenaResize(a, 97), a);
    EXPECT_EQ(arenaBlockSize(a), 100);
    std::uint32_t before = arenaFreeBytes();
    EXPECT_EQ(arenaResize(a, 90), a);
    EXPECT_EQ(arenaBlockSize(a), 90);
    // Shrinking from 100 to 90 releases 10 bytes, of which 4 become the header of the new free
    // block and 6 are usable.
    EXPECT_EQ(arenaFreeBytes(), before + 6);

    // b is followed by the big free block: shrinking feeds it, growing eats it.
    EXPECT_EQ(arenaResize(b, 50), b);
    // No new header is needed here, because the 50 bytes join the free block that already follows
    // b.
    EXPECT_EQ(arenaFreeBytes(), before + 6 + 50);
    EXPECT_EQ(arenaResize(b, 400), b);
    EXPECT_EQ(arenaBlockSize(b), 400);

    // a is now followed by the 6-byte hole: growing beyond it moves a and
    // keeps its contents.
    std::uint8_t* moved = static_cast<std::uint8_t*>(arenaResize(a, 120));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_EQ(std::count(moved, moved + 90, 'x'), 90);

    // Growing past everything fails and leaves the block alone.
    EXPECT_EQ(arenaResize(moved, 2000), nullptr);
    EXPECT_EQ(arenaBlockSize(moved), 120);
    EXPECT_EQ(std::count(moved, moved + 90, 'x'), 90);
}

TEST_F(Arena, GrowingIntoANeighbourTooSmallForAHeaderTakesItWhole) {
    std::uint8_t* a = alloc(100);
    std::uint8_t* hole = alloc(2);
    // The first two blocks take 102 bytes and 8 of headers, leaving 886. Asking for 882 leaves a
    // remainder of 4, an empty free block, so the hole of 2 is the only free space counted later.
    alloc(kSmallArena - 4 - 100 - 2 - 2 * 4 - 4);
    arenaFree(hole);
    ASSERT_EQ(arenaFreeBytes(), 2u);
    // The merged space is 106 bytes and 105 are wanted. One byte left over cannot hold a header,
    // so it goes to the caller.
    EXPECT_EQ(arenaResize(a, 105), a);  // 100 + 4 + 2 = 106 bytes
    EXPECT_EQ(arenaBlockSize(a), 106);
    EXPECT_EQ(arenaFreeBytes(), 0u);
}

TEST(ArenaCreate, SizesAreCappedAndTooSmallGivesNone) {
    EXPECT_EQ(arenaCreate(100000), 65535u);
    EXPECT_EQ(arenaFreeBytes(), 65531u);
    // Three bytes cannot hold even one block header. The result is 0, and after that every request
    // fails, including one for 0 bytes.
    EXPECT_EQ(arenaCreate(3), 0u);
    EXPECT_EQ(arenaAlloc(0), nullptr);
    arenaDestroy();
}

// --- tagged layer ------------------------------------------------------------

class Tagged : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(arenaCreate(65535), 65535u); }
    void TearDown() override { arenaDestroy(); }
};

TEST_F(Tagged, BlocksAreAlignedAndCountedPerTag) {
    std::vector<void*> blocks;
    for (std::size_t n : {0, 1, 7, 13, 64, 333}) {
        void* p = memAlloc(n, TagMvData);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << n;
        blocks.push_back(p);
    }
    MemUsage u = memUsage(TagMvData);
    EXPECT_EQ(u.count, 6);
    std::int32_t storage = 0;
    for (void* p : blocks) {
        // The tag takes the 2 bytes before the pointer handed out, so the arena's own block starts
        // at p - 2. The counters drop the lowest bit of its size, and the sum here has to do the
        // same to match.
        std::uint16_t size = arenaBlockSize(static_cast<std::uint8_t*>(p) - 2);
        storage += size & ~1;
    }
    EXPECT_EQ(u.storage, storage);
    for (void* p : blocks) memFree(p);
    EXPECT_EQ(memUsage(TagMvData).count, 0);
    EXPECT_EQ(memUsage(TagMvData).storage, 0);
    // The reserve taken by the first allocation is not counted under Misc either.
    EXPECT_EQ(memUsage(TagMisc).count, 0);
}

TEST_F(Tagged, ErrorsOfTheTaggedCalls) {
    // The lambdas capture nothing, so they convert to plain function pointers. In the second case
    // 0x101 * 0x100 is 65792, just over the 16-bit limit of 65535.
    const struct {
        const char* what;
        void (*call)();
        int code;
    } cases[] = {
        {"size beyond the arena", [] { memAlloc(70000, TagMisc); }, 0x1008},
        {"product over 16 bits", [] { memAllocZero(0x101, 0x100, TagMisc); }, 0x1008},
        {"huge product", [] { memAllocZero(SIZE_MAX / 2, 4, TagMisc); }, 0x1008},
        {"usage of tag 25", [] { memUsage(25); }, 0x100A},
        {"resize beyond the arena", [] { memResize(memAlloc(8, TagTemp), 70000); }, 0x1008},
    };
    for (auto c : cases) EXPECT_EQ(catchRaised(c.call).code, c.code) << c.what;

    void* p = memAlloc(20, TagTemp);
    memFree(p);
    auto twice = catchRaised([&] { memFree(p); });
    EXPECT_EQ(twice.code, 0x1000);
    EXPECT_EQ(twice.text, "Source file xfree, Line 52");
}

TEST_F(Tagged, ZeroDupAndResizeKeepContentsAndTag) {
    auto* z = static_cast<std::uint8_t*>(memAllocZero(10, 30, TagArrays));
    EXPECT_EQ(std::count(z, z + 300, 0), 300);
    char* d = memDup("hello", TagSyn);
    EXPECT_STREQ(d, "hello");
    EXPECT_EQ(memUsage(TagSyn).count, 1);

    memAlloc(100, TagMisc);  // so growing d has to move it
    char* grown = static_cast<char*>(memResize(d, 5000));
    EXPECT_STREQ(grown, "hello");
    EXPECT_EQ(memUsage(TagSyn).count, 1);
    // The move must carry the tag along and replace the old size in the counters, not add to it.
    // Count stays 1 and storage is that of the new block alone.
    EXPECT_EQ(memUsage(TagSyn).storage, arenaBlockSize(grown - 2) & ~1);
    memFree(grown);
    EXPECT_EQ(memUsage(TagSyn).storage, 0);
}

TEST_F(Tagged, FailedResizeLeavesTheOldBlockValid) {
    char* d = memDup("keep me", TagTemp);
    // Less than 26000 bytes remain, so 30000 cannot be met even with the reserve given back. A
    // failed resize raises 0x1009, unlike the 0x1008 of a failed allocation.
    memAlloc(40000, TagMisc);
    auto failed = catchRaised([&] { memResize(d, 30000); });
    EXPECT_EQ(failed.code, 0x1009);
    EXPECT_STREQ(d, "keep me");
    memFree(d);
}

// Fills the arena until not even a 12-byte block fits.
void fillArena() {
    while (arenaFitCount(1000) > 0) memAlloc(996, TagTemp);
    while (arenaFitCount(20) > 0) memAlloc(12, TagTemp);
    // A failed ASSERT in a helper returns from the helper only, so the calling test would still go
    // on.
    ASSERT_LT(arenaFreeBytes(), 100u);
}

TEST_F(Tagged, ExhaustionReleasesTheReserveBeforeRaising) {
    memAlloc(10, TagMisc);  // the first allocation takes the reserve
    fillArena();
    std::uint32_t full = arenaFreeBytes();

    // The error is raised even though the released reserve would now hold 200 bytes. The space is
    // meant for the error path, not for the request that failed.
    auto out = catchRaised([] { memAlloc(200, TagTemp); });
    EXPECT_EQ(out.code, 0x1008);
    std::uint32_t released = arenaFreeBytes() - full;
    // The reserve is two blocks of 2052 bytes. Each may give back 4 more when its header
    // disappears in a merge with free space beside it.
    EXPECT_GE(released, 2u * 2052);
    EXPECT_LE(released, 2u * (2052 + 4));

    // The error path has room now; two reserve blocks do not fit again, so
    // the reserve stays away.
    memAlloc(200, TagTemp);
    // The 200-byte block costs less than 300 in all. Had the reserve been taken again, the free
    // total would have dropped by more than 4100.
    EXPECT_GT(arenaFreeBytes(), full + released - 300);
}

TEST_F(Tagged, ReserveReturnsOnceMoreThanTwoBlocksFit) {
    void* big = memAlloc(50000, TagTemp);
    fillArena();
    EXPECT_EQ(catchRaised([] { memAlloc(200, TagTemp); }).code, 0x1008);
    // Freeing the large block makes room for far more than the two reserve blocks, so the next
    // allocation takes them again along with its own block.
    memFree(big);
    std::uint32_t roomy = arenaFreeBytes();
    memAlloc(8, TagMisc);  // a 12-byte block, plus the two reserve blocks
    std::uint32_t taken = roomy - arenaFreeBytes();
    // The lower bound is 12 + 4104 = 4116 bytes. The upper one adds a 4-byte header for each of
    // the three blocks and gives 4128.
    EXPECT_GE(taken, 12u + 2 * 2052);
    EXPECT_LE(taken, 16u + 2 * (2052 + 4));
}

// --- fault injection ------------------------------------------------------------

TEST_F(Tagged, InjectedFailureTakesTheOutOfMemoryPathOnce) {
    memAlloc(10, TagMisc);  // takes the reserve
    std::uint32_t before = arenaFreeBytes();
    // The third allocation from here fails. memAlloc and memDup use up the first two, and
    // memAllocZero meets the failure although the arena has plenty of room.
    memFailAfter(3);
    void* first = memAlloc(10, TagTemp);
    void* second = memDup("x", TagTemp);
    EXPECT_FALSE(memFailFired());
    auto failed = catchRaised([] { memAllocZero(4, 4, TagTemp); });
    EXPECT_EQ(failed.code, 0x1008);
    EXPECT_TRUE(memFailFired());
    // As when the arena is full: the reserve was given back first.
    EXPECT_GE(arenaFreeBytes(), before + 2 * 2052 - 2 * 16);
    EXPECT_EQ(memUsage(TagTemp).count, 2);
    void* after = memAlloc(10, TagTemp);  // the failure came only once
    EXPECT_TRUE(memFailFired());
    for (void* p : {first, second, after}) memFree(p);

    // Arming again clears the fired flag left from the first part.
    memFailAfter(5);
    memFree(memAlloc(1, TagTemp));
    EXPECT_FALSE(memFailFired());
    // The reset has to cancel the countdown as well. One of the five allocations was used above,
    // so without it the fourth round of the loop would fail.
    memFailReset();
    for (int i = 0; i < 6; ++i) memFree(memAlloc(1, TagTemp));
    EXPECT_FALSE(memFailFired());
}

// --- owners ---------------------------------------------------------------------

TEST_F(Tagged, ArenaPtrFreesOnEveryWayOut) {
    {
        ArenaPtr<char> text(memDup("scoped", TagTemp));
        EXPECT_STREQ(text.get(), "scoped");
        EXPECT_EQ(text[0], 's');
        EXPECT_EQ(memUsage(TagTemp).count, 1);
    }
    EXPECT_EQ(memUsage(TagTemp).count, 0);

    // The error leaves the lambda while block still owns its memory. The count of 0 afterwards
    // shows that the owner's destructor ran on the way out.
    auto raised = catchRaised([] {
        auto block = memAllocOwned<std::uint32_t>(64, TagTemp);
        block[3] = 7;
        raiseError(0x6003);
    });
    EXPECT_EQ(raised.code, 0x6003);
    EXPECT_EQ(memUsage(TagTemp).count, 0);

    ArenaPtr<char> a(memDup("a", TagTemp));
    ArenaPtr<char> b(std::move(a));
    EXPECT_FALSE(a);
    a = std::move(b);
    a.reset(memDup("b", TagTemp));  // frees "a"
    EXPECT_EQ(memUsage(TagTemp).count, 1);
    // release hands the block over without freeing it, so the reset that follows has nothing to
    // free. The count stays 1, and kept must be freed by hand.
    char* kept = a.release();
    a.reset();
    EXPECT_EQ(memUsage(TagTemp).count, 1);
    memFree(kept);
    ArenaPtr<void> none;
    EXPECT_FALSE(none);
}

// --- poisoning (sanitizer build) --------------------------------------------------

#ifdef QB_ASAN
using TaggedDeathTest = Tagged;

// The volatile access keeps the compiler from dropping a write whose value is never read, so the
// sanitizer sees each one.
void touch(volatile std::uint8_t* p) { *p = 1; }

TEST_F(TaggedDeathTest, OverrunsInsideTheArenaAreReported) {
    auto* p = static_cast<std::uint8_t*>(memAlloc(13, TagTemp));
    auto* q = static_cast<std::uint8_t*>(memAlloc(16, TagTemp));
    for (int i = 0; i < 13; ++i) touch(p + i);        // the bytes asked for are fine
    // The sanitizer tracks memory in units of 8 bytes and can mark only the tail of a unit as
    // forbidden. Byte 13 is caught because p is aligned to 8, which makes the second unit 5 usable
    // bytes followed by slack. EXPECT_DEATH runs the write in a child process, so the arena here
    // stays intact.
    EXPECT_DEATH(touch(p + 13), "use-after-poison");  // the block's slack
    EXPECT_DEATH(touch(q - 1), "use-after-poison");   // the next tag
    EXPECT_DEATH(touch(q - 4), "use-after-poison");   // the next header
    EXPECT_DEATH(touch(q + 16), "use-after-poison");  // free space
    memFree(q);
    EXPECT_DEATH(touch(q), "use-after-poison");  // a freed block
    // Growing must lift the poison from the added bytes, and the new end at 40 must be guarded in
    // turn.
    auto* r = static_cast<std::uint8_t*>(memResize(p, 40));
    for (int i = 0; i < 40; ++i) touch(r + i);
    EXPECT_DEATH(touch(r + 40), "use-after-poison");
    memFree(r);
}
#endif

std::string g_listing;
void record(const char* text) { g_listing += text; }
// The bar tells breaks made through this callback from newlines inside the listed text, so the
// test can count them.
void lineBreak() { g_listing += "|\n"; }

TEST_F(Tagged, UsageListingLaysOutTwoTagsPerLine) {
    memAlloc(10, TagTemp);   // a 12-byte block
    memAlloc(3, TagLruBuf);  // a 12-byte block
    memAlloc(3, TagLruBuf);
    g_listing.clear();
    memoryUsageListing(record, lineBreak);
    std::string expected =
        "\nType    Count   Storage    Type    Count   Storage"
        "|\nMisc        0         0    Temp        1        12";
    EXPECT_EQ(g_listing.substr(0, expected.size()), expected);
    EXPECT_NE(g_listing.find("|\nProg        0         0    PG tmp      0         0"),
              std::string::npos);
    EXPECT_NE(g_listing.find("|\nAtGet       0         0    LRUbuf      2        24"),
              std::string::npos);
    EXPECT_TRUE(g_listing.ends_with("|\nSyn         0         0")) << g_listing;
    // The 25 tags are printed two to a line, which makes 12 full lines and a last one with Syn
    // alone. A break precedes each, hence 13.
    EXPECT_EQ(std::count(g_listing.begin(), g_listing.end(), '|'), 13);
}

TEST(MemTagName, NamesOfTheTags) {
    EXPECT_STREQ(memTagName(TagMisc), "Misc");
    EXPECT_STREQ(memTagName(TagWnBack), "WN back");
    EXPECT_STREQ(memTagName(TagDcode), "DCODE");
    EXPECT_STREQ(memTagName(TagSyn), "Syn");
    // kMemTagCount is one past the last tag and yields an empty name, not a null pointer.
    EXPECT_STREQ(memTagName(kMemTagCount), "");
}

}  // namespace
}  // namespace qb
