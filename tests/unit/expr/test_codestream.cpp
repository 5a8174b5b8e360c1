// Tests of code streams (memory, file and swap kinds), the EOB rule, shared
// views, copies and the swap file's slot list.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/xfree.h"
#include "expr/codestream.h"
#include "expr/swapfile.h"
#include "expr/term.h"
#include "unit/core/catch_helper.h"

using namespace qb;
using qb::test::catchRaised;

namespace {

constexpr std::uint8_t kEnd = 12, kEob = 14, kNull = 21, kBlock = 17, kPush = 10;

class CodeStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        arenaCreate(65535);
        resetSettings();
        char pattern[] = "/tmp/qb_codestream_XXXXXX";
        dir_ = mkdtemp(pattern);
        swapName_ = dir_ + "/code.swp";
        settings().swapFile = const_cast<char*>(swapName_.c_str());
        setCacheSize(1024);  // two blocks: every third block evicts
    }
    void TearDown() override {
        closeSwapFile();
        destroyCodeCache();
        settings().swapFile = nullptr;
        std::string cmd = "rm -rf '" + dir_ + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cleanup";
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }

    std::string dir_;
    std::string swapName_;
};

// Fills the stream with single-byte NULL ops until its length is `length`
// (the creation END removed first).
void fillTo(CodeStream* s, std::uint16_t length) {
    unreserve(s, 1);
    while (s->length < length) emitOp(s, kNull);
}

// A patterned instruction of n bytes: an op byte then n - 1 bytes.
void emitPattern(CodeStream* s, std::uint16_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(n - 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
    emitOpBytes(s, kNull, bytes.data(), static_cast<std::uint16_t>(bytes.size()));
}

// --- memory streams ----------------------------------------------------------------

TEST_F(CodeStreamTest, MemoryStreamStartsWithEndAndGrows) {
    CodeStream* s = createStream(kMemoryStreamHandle, false);
    EXPECT_EQ(s->length, 1);
    EXPECT_EQ(byteAt(s, 0), kEnd);
    for (int i = 0; i < 300; ++i) emitOpBytes(s, kNull, &i, 1);
    EXPECT_EQ(s->length, 1 + 600);
    EXPECT_GT(s->limit, s->length);
    EXPECT_EQ(byteAt(s, 1 + 2 * 299 + 1), 299 & 0xFF);
    CodePos p = beginRead(s);
    EXPECT_EQ(offsetOf(s, p + 5), 5);
    EXPECT_EQ(catchRaised([&] { nextBlock(s); }).code, 0x4023);
    EXPECT_EQ(catchRaised([&] { revalidate(s, p); }).code, 0x4025);
    releaseStream(s);
    EXPECT_EQ(memUsage(TagDcInt).count, 0);
    EXPECT_EQ(memUsage(TagDcode).count, 0);
}

// --- the EOB rule ----------------------------------------------------------------------

TEST_F(CodeStreamTest, ReserveNeverLetsAnInstructionReachTheLastByteOfABlock) {
    struct Case {
        std::uint16_t remaining;
        bool moves;
    } cases[] = {
        {9, true},    // does not fit
        {10, true},   // would end on the last byte
        {11, false},  // exactly n + 1 left: stays
    };
    for (const auto& c : cases) {
        CodeStream* s = createStream(kSwapStreamHandle, false);
        std::uint16_t at = static_cast<std::uint16_t>(kCodeBlockSize - c.remaining);
        fillTo(s, at);
        emitPattern(s, 10, 0x40);
        std::uint16_t placed = c.moves ? kCodeBlockSize : at;
        EXPECT_EQ(s->length, placed + 10) << c.remaining;
        EXPECT_EQ(byteAt(s, at), c.moves ? kEob : kNull) << c.remaining;
        EXPECT_EQ(byteAt(s, placed + 1), 0x40) << c.remaining;
        EXPECT_EQ(s->limit, c.moves ? 2u * kCodeBlockSize : kCodeBlockSize);
        releaseStream(s);
    }
}

TEST_F(CodeStreamTest, ReadingFollowsEobIntoTheNextBlock) {
    CodeStream* s = createStream(kSwapStreamHandle, false);
    fillTo(s, 505);
    emitPattern(s, 10, 0x70);
    emitOp(s, kEnd);
    CodePos p = positionAt(s, 505);
    ASSERT_EQ(*p, kEob);
    p = nextBlock(s);
    EXPECT_EQ(offsetOf(s, p), kCodeBlockSize);
    EXPECT_EQ(p[1], 0x70);
    EXPECT_EQ(p[10], kEnd);
    releaseStream(s);
}

TEST_F(CodeStreamTest, InstructionsLargerThanABlockAreRefused) {
    CodeStream* s = createStream(kSwapStreamHandle, false);
    std::vector<std::uint8_t> big(600, 'x');
    EXPECT_EQ(catchRaised([&] { emitOpBytes(s, kPush, big.data(), 600); }).code, 0x404C);
    releaseStream(s);
}

// --- swap-kind streams through a small cache -------------------------------------

TEST_F(CodeStreamTest, SwapStreamSurvivesEvictionAndRevalidates) {
    CodeStream* s = createStream(kSwapStreamHandle, false);
    unreserve(s, 1);
    for (int i = 0; i < 2000; ++i) emitOpBytes(s, kNull, &i, 1);  // about 8 blocks
    emitOp(s, kEnd);
    EXPECT_TRUE(swapFileOpen());  // evicted blocks went to the swap file

    // Read every instruction back, block by block.
    CodePos p = beginRead(s);
    for (int i = 0; i < 2000; ++i) {
        if (*p == kEob) p = nextBlock(s);
        ASSERT_EQ(p[0], kNull) << i;
        ASSERT_EQ(p[1], i & 0xFF) << i;
        p += 2;
    }
    EXPECT_EQ(*p, kEnd);

    // A position kept across fetches of other blocks is found again.
    p = positionAt(s, 3);
    std::uint8_t expected = *p;
    byteAt(s, 1000);
    byteAt(s, 1600);
    byteAt(s, 2200);
    revalidate(s, p);
    EXPECT_EQ(*p, expected);
    EXPECT_EQ(offsetOf(s, p), 3);
    releaseStream(s);
}

TEST_F(CodeStreamTest, PatchedBytesReachTheSwapFileAndBack) {
    CodeStream* s = createStream(kSwapStreamHandle, false);
    fillTo(s, 1800);
    emitOp(s, kEnd);
    *positionForPatch(s, 7) = 0x99;
    byteAt(s, 1000);
    byteAt(s, 1600);  // block 0 is evicted by now
    EXPECT_EQ(byteAt(s, 7), 0x99);
    releaseStream(s);
}

TEST_F(CodeStreamTest, SwapStreamWithAnEmptySwapFileNameRaises0x402D) {
    settings().swapFile = const_cast<char*>("");  // SET SWAPFILE TO ""
    CodeStream* s = createStream(kSwapStreamHandle, false);
    auto caught = catchRaised([&] {
        fillTo(s, 1800);  // the third block forces a write-back
    });
    EXPECT_EQ(caught.code, 0x402D);
    EXPECT_FALSE(swapFileOpen());
    catchRaised([&] { releaseStream(s); });
}

// With no name ever set, the first write-back creates a private file in
// $TMPDIR (mode 0600, a name of this process), which closing deletes.
TEST_F(CodeStreamTest, WithoutASwapFileNameAPrivateTemporaryFileServes) {
    const char* savedTmp = std::getenv("TMPDIR");
    std::string saved = savedTmp ? savedTmp : "";
    setenv("TMPDIR", dir_.c_str(), 1);
    settings().swapFile = nullptr;
    CodeStream* s = createStream(kSwapStreamHandle, false);
    EXPECT_FALSE(swapFileOpen());  // nothing paged out yet: no file
    fillTo(s, 1800);
    emitOp(s, kEnd);
    ASSERT_TRUE(swapFileOpen());
    std::string name = swapFileOpenedName();
    std::string prefix = dir_ + "/quill-" + std::to_string(getpid()) + "-";
    EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    struct stat st {};
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    byteAt(s, 0);  // read back from the file
    EXPECT_EQ(byteAt(s, 1800), kEnd);
    releaseStream(s);
    closeSwapFile();
    EXPECT_NE(access(name.c_str(), F_OK), 0);
    if (savedTmp) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
}

// Cutting a paged stream back across a block boundary: the next writes go
// where the cut left the write position, and the code reads back whole.
TEST_F(CodeStreamTest, TruncatedPagedStreamIsWrittenOnFromTheCut) {
    CodeStream* s = createStream(kSwapStreamHandle, false);
    fillTo(s, 500);
    for (int i = 0; i < 3; ++i)
        emitPattern(s, 20, static_cast<std::uint8_t>(i));  // crosses into block 1
    EXPECT_GT(s->length, 512);
    truncateStream(s, 500);
    EXPECT_EQ(s->length, 500);
    EXPECT_EQ(s->limit, 512u);
    emitOp(s, kEnd);
    EXPECT_EQ(byteAt(s, 500), kEnd);
    EXPECT_EQ(s->length, 501);
    releaseStream(s);
}

// --- file-kind streams -------------------------------------------------------------

TEST_F(CodeStreamTest, FileStreamWrittenClosedReopenedAndRead) {
    std::string name = path("prog.qbb");
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "QBxx", 4), 4);  // a prefix: the stream begins after it
    CodeStream* s = createStream(fd, true);
    EXPECT_EQ(s->base, 8u);
    unreserve(s, 1);
    for (int i = 0; i < 700; ++i) emitOpBytes(s, kNull, &i, 1);
    emitOp(s, kEnd);
    std::uint16_t length = s->length;
    releaseStream(s);  // writes the blocks and the header, closes the file

    struct stat st {};
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 8 + 3 * 512);
    fd = open(name.c_str(), O_RDONLY);
    std::uint8_t header[8];
    ASSERT_EQ(read(fd, header, 8), 8);
    EXPECT_EQ(header[4], 0xDE);
    EXPECT_EQ(header[5], 0xDC);
    EXPECT_EQ(header[6] | (header[7] << 8), length);

    // Reopen positioned after the prefix.
    lseek(fd, 4, SEEK_SET);
    s = createStream(fd, false);
    EXPECT_EQ(s->length, length);
    CodePos p = beginRead(s);
    for (int i = 0; i < 700; ++i) {
        if (*p == kEob) p = nextBlock(s);
        ASSERT_EQ(p[1], i & 0xFF) << i;
        p += 2;
    }
    EXPECT_EQ(*p, kEnd);
    releaseStream(s);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed by the release
}

TEST_F(CodeStreamTest, EmptyProgramFileHoldsOneEnd) {
    std::string name = path("empty.qbb");
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    releaseStream(createStream(fd, true));
    struct stat st {};
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4 + 512);
    fd = open(name.c_str(), O_RDONLY);
    CodeStream* s = createStream(fd, false);
    EXPECT_EQ(s->length, 1);
    EXPECT_EQ(*beginRead(s), kEnd);
    releaseStream(s);
}

TEST_F(CodeStreamTest, WrongSignatureIsRefusedAndTheFileStaysOpen) {
    struct Case {
        const char* bytes;
        std::size_t n;
    } cases[] = {
        {"\x34\x12\x01\x00", 4}, {"\xDE", 1},  // too short for a header
    };
    for (const auto& c : cases) {
        std::string name = path("bad.qbb");
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(write(fd, c.bytes, c.n), static_cast<ssize_t>(c.n));
        lseek(fd, 0, SEEK_SET);
        EXPECT_EQ(catchRaised([&] { createStream(fd, false); }).code, 0x4021);
        EXPECT_NE(fcntl(fd, F_GETFD), -1);  // the caller closes its file
        close(fd);
    }
    EXPECT_EQ(memUsage(TagDcode).count, 0);
}

TEST_F(CodeStreamTest, ReadingPastTheEndOfTheFileGivesZeros) {
    std::string name = path("short.qbb");
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    const std::uint8_t header[] = {0xDE, 0xDC, 0x58, 0x02, kNull, kNull};  // claims 600 bytes
    ASSERT_EQ(write(fd, header, sizeof header), 6);
    lseek(fd, 0, SEEK_SET);
    CodeStream* s = createStream(fd, false);
    EXPECT_EQ(byteAt(s, 1), kNull);
    EXPECT_EQ(byteAt(s, 2), 0);    // past the end of the file, same block
    EXPECT_EQ(byteAt(s, 550), 0);  // a block the file does not have
    releaseStream(s);
}

// --- views and copies -----------------------------------------------------------------

TEST_F(CodeStreamTest, SharedViewFromCodeTerm) {
    CodeStream* s = createStream(kMemoryStreamHandle, false);
    unreserve(s, 1);
    emitOp(s, kNull);
    emitOp(s, kBlock);
    emitOp(s, kNull);
    emitOp(s, kEnd);
    emitOp(s, kEnd);
    Term code{};
    setCode(code, s, 2);
    CodeStream* view = streamFromCodeTerm(code);
    EXPECT_TRUE(view->shared);
    EXPECT_EQ(offsetOf(view, beginRead(view)), 2);
    releaseStream(view);
    EXPECT_EQ(byteAt(s, 1), kBlock);  // the original is untouched
    emitOp(s, kEnd);
    releaseStream(s);

    Term standard{};
    setNumber(standard, 1);
    EXPECT_EQ(catchRaised([&] { streamFromCodeTerm(standard); }).code, 0x4024);
}

TEST_F(CodeStreamTest, CopyStreamDropsEobsAndStopsAtTheClosingEnd) {
    CodeStream* s = createStream(kSwapStreamHandle, false);
    fillTo(s, 500);
    emitOp(s, kBlock);
    const std::uint8_t literal[] = {16, 4, 0, 'a', 'b', 'c', 0};  // Character "abc"
    emitOpBytes(s, kPush, literal, sizeof literal);
    emitOpBytes(s, kPush, literal, sizeof literal);  // crosses into block 1
    emitOp(s, kEnd);                                 // closes the BLOCK
    emitOp(s, kEnd);                                 // closes the code
    emitOp(s, kNull);                                // beyond: not copied

    CodeStream* copy = copyStream(s);
    EXPECT_FALSE(copy->paged);
    ASSERT_EQ(copy->length, 500 + 1 + 8 + 8 + 2);
    for (std::uint16_t i = 0; i < copy->length; ++i) ASSERT_NE(byteAt(copy, i), kEob) << i;
    EXPECT_EQ(byteAt(copy, 500), kBlock);
    EXPECT_EQ(byteAt(copy, 509), kPush);
    EXPECT_EQ(byteAt(copy, copy->length - 1), kEnd);
    releaseStream(copy);
    releaseStream(s);
}

// --- the swap file -----------------------------------------------------------------------

TEST_F(CodeStreamTest, SwapSlotsAreReusedLastFreedFirst) {
    EXPECT_EQ(allocSwapSlot(), 0);
    EXPECT_EQ(allocSwapSlot(), 512);
    EXPECT_EQ(allocSwapSlot(), 1024);
    freeSwapSlot(0);
    freeSwapSlot(1024);
    EXPECT_EQ(allocSwapSlot(), 1024);
    EXPECT_EQ(allocSwapSlot(), 0);
    EXPECT_EQ(allocSwapSlot(), 1536);  // list empty: the file grows
    EXPECT_EQ(swapFileEnd(), 2048);
}

TEST_F(CodeStreamTest, ReleasingASwapStreamReturnsItsSlots) {
    CodeStream* s = createStream(kSwapStreamHandle, false);
    fillTo(s, 1800);
    releaseStream(s);
    std::int32_t end = swapFileEnd();
    ASSERT_GT(end, 0);
    EXPECT_LT(allocSwapSlot(), end);  // a returned slot, not a new one
}

TEST_F(CodeStreamTest, SwapFileLifecycle) {
    EXPECT_EQ(catchRaised([] { freeSwapSlot(0); }).code, 0x402C);
    allocSwapSlot();
    std::string first = swapName_;
    EXPECT_EQ(access(first.c_str(), F_OK), 0);
    // A new name while the file is open: the open file keeps its name.
    std::string second = path("other.swp");
    settings().swapFile = const_cast<char*>(second.c_str());
    allocSwapSlot();
    closeSwapFile();
    EXPECT_NE(access(first.c_str(), F_OK), 0);   // deleted under its own name
    EXPECT_NE(access(second.c_str(), F_OK), 0);  // never touched
    EXPECT_EQ(swapFileEnd(), 0);
    EXPECT_EQ(allocSwapSlot(), 0);  // reopened under the new name
    EXPECT_EQ(access(second.c_str(), F_OK), 0);

    settings().swapFile = const_cast<char*>("");  // SET SWAPFILE TO "": none
    closeSwapFile();
    EXPECT_EQ(catchRaised([] { allocSwapSlot(); }).code, 0x402D);
}

TEST_F(CodeStreamTest, BlocksOfAClosedSwapFileAreLostNotTakenFromTheNextOne) {
    CodeStream* old = createStream(kSwapStreamHandle, false);
    fillTo(old, 1800);  // blocks 0 and 1 now live in the swap file
    closeSwapFile();
    CodeStream* next = createStream(kSwapStreamHandle, false);
    fillTo(next, 1800);  // a new swap file: its slots start at 0 again
    EXPECT_EQ(catchRaised([&] { byteAt(old, 7); }).code, 0x402C);
    releaseStream(old);  // must not hand the new file's slots back
    CodeStream* other = createStream(kSwapStreamHandle, false);
    unreserve(other, 1);
    while (other->length < 1800) emitOp(other, kBlock);
    for (std::uint16_t at = 0; at < 1800; at += 100) ASSERT_EQ(byteAt(next, at), kNull) << at;
    releaseStream(other);
    releaseStream(next);
}

TEST_F(CodeStreamTest, ReopenedSwapFileKeepsItsSlots) {
    std::int32_t slot = allocSwapSlot();
    std::uint8_t data[512];
    std::memset(data, 0x5A, sizeof data);
    writeSwapSlot(slot, data);
    reopenSwapFile();
    std::uint8_t back[512] = {};
    readSwapSlot(slot, back);
    EXPECT_EQ(std::memcmp(data, back, sizeof data), 0);
}

}  // namespace
