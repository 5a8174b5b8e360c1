// Virtual screen: initial state, BIOS-style scrolling with clipping, and the
// --screen / --attrs dump formats.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/errors.h"
#include "core/services.h"
#include "platform/platform.h"

namespace qb {
namespace {

Cell& at(int row, int col) { return videoMemory()[row * kScreenCols + col]; }

// Fills rows 0..4 with the row letter and attribute 0x10 + row.
void markRows() {
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < kScreenCols; ++c)
            at(r, c) = {static_cast<std::uint8_t>('A' + r), static_cast<std::uint8_t>(0x10 + r)};
}

std::string column(int col, int rows) {
    std::string s;
    for (int r = 0; r < rows; ++r) s += static_cast<char>(at(r, col).ch);
    return s;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(VirtualScreen, StartsBlankInAttribute07) {
    platformResetScreen();
    for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
        ASSERT_EQ(videoMemory()[i].ch, ' ');
        ASSERT_EQ(videoMemory()[i].attr, 0x07);
    }
    EXPECT_EQ(videoMode(), 3);
    int s, e;
    screenGetCursorShape(s, e);
    EXPECT_LE(s, e);  // visible by default
}

TEST(VirtualScreen, ScrollRectangle) {
    struct Case {
        int lines, left, top, width, height;
        const char* col2;  // rows 0..4 of column 2 afterwards
        const char* col0;  // column 0 (outside the rectangle unless left < 1)
    };
    const Case cases[] = {
        {1, 1, 0, 3, 5, "BCDE ", "ABCDE"},    // up one, vacated bottom line
        {-2, 1, 0, 3, 5, "  ABC", "ABCDE"},   // down two
        {0, 1, 1, 3, 3, "A   E", "ABCDE"},    // 0 blanks the rectangle
        {9, 1, 1, 3, 3, "A   E", "ABCDE"},    // more than the height: blank too
        {1, -1, -1, 4, 4, "BC DE", "BC DE"},  // clipped to the screen's corner
        {1, 1, 0, 0, 5, "ABCDE", "ABCDE"},    // empty rectangle: nothing
        {1, 1, 0, 3, -1, "ABCDE", "ABCDE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " " << c.left << "," << c.top << " "
                                        << c.width << "x" << c.height);
        platformResetScreen();
        markRows();
        screenScroll(c.lines, 0x4E, c.left, c.top, c.width, c.height);
        EXPECT_EQ(column(2, 5), c.col2);
        EXPECT_EQ(column(0, 5), c.col0);
        EXPECT_EQ(column(4, 5), "ABCDE");  // right of every rectangle
    }
    platformResetScreen();
    markRows();
    screenScroll(1, 0x4E, 1, 0, 3, 5);
    EXPECT_EQ(at(4, 2).attr, 0x4E);  // vacated cells take the attribute
    EXPECT_EQ(at(0, 2).attr, 0x11);  // moved cells keep theirs
}

TEST(VirtualScreen, DumpsHoldRawCharactersAndHexAttributes) {
    char dir[] = "/tmp/qbscreenXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string screen = std::string(dir) + "/s.txt", attrs = std::string(dir) + "/a.txt";
    PlatformOptions opts;
    opts.headless = true;
    opts.screenDump = screen.c_str();
    opts.attrsDump = attrs.c_str();
    platformInit(opts);
    platformResetScreen();
    at(0, 0) = {'x', 0x1F};
    at(0, 79) = {0xC9, 0xA0};
    at(24, 1) = {0x00, 0x70};
    platformWriteDumps();

    std::string s = slurp(screen), a = slurp(attrs);
    ASSERT_EQ(s.size(), 25u * 81u);
    ASSERT_EQ(a.size(), 25u * 161u);
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(s[r * 81 + 80], '\n');
        EXPECT_EQ(a[r * 161 + 160], '\n');
    }
    EXPECT_EQ(s[0], 'x');
    EXPECT_EQ(static_cast<unsigned char>(s[79]), 0xC9);
    EXPECT_EQ(s[24 * 81 + 1], '\0');
    EXPECT_EQ(s[1], ' ');
    EXPECT_EQ(a.substr(0, 4), "1F07");
    EXPECT_EQ(a.substr(158, 2), "A0");
    EXPECT_EQ(a.substr(24 * 161, 4), "0770");

    at(0, 0) = {'y', 0x07};  // a second call writes nothing
    platformWriteDumps();
    EXPECT_EQ(slurp(screen)[0], 'x');
    std::remove(screen.c_str());
    std::remove(attrs.c_str());
    rmdir(dir);
    platformShutdown();
}

// An error no frame catches ends the run; the dump asked for is still written.
TEST(VirtualScreen, LastResortReportWritesTheDumps) {
    char dir[] = "/tmp/qbscreenXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string screen = std::string(dir) + "/s.txt";
    EXPECT_EXIT(
        {
            PlatformOptions opts;
            opts.headless = true;
            opts.screenDump = screen.c_str();
            platformInit(opts);
            services().lastResort = platformLastResort;  // as start-up installs it
            platformResetScreen();
            at(3, 4).ch = 'z';
            lastResortReport(0x1008, nullptr);
        },
        testing::ExitedWithCode(1), "");
    std::string s = slurp(screen);
    ASSERT_EQ(s.size(), 25u * 81u);
    EXPECT_EQ(s[3 * 81 + 4], 'z');
    std::remove(screen.c_str());
    rmdir(dir);
}

}  // namespace
}  // namespace qb
