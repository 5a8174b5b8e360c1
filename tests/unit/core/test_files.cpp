// File routines: full paths, search lists, name parts, exact input/output,
// listings and the case-insensitive opening rule, on a scratch directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "core/files.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "unit/core/catch_helper.h"

namespace qb {
namespace {

using test::catchRaised;

// A scratch tree, entered for the test's length:
//   root/work/sub/            (the current directory)
//   root/d/menu.prg  root/progs/  root/Data/Customer.DBF
class FilesTest : public testing::Test {
protected:
    // The arena comes first and is released last in TearDown. The old directory is saved before
    // the test moves into work/sub, as TearDown has to go back there.
    void SetUp() override {
        arenaCreate(65535);
        char tmpl[] = "/tmp/qbfilesXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        char real[4096];
        // Temporary directories can lie behind a symbolic link. Expected paths are built from root
        // and compared with ones built from the current directory, so root must be the resolved
        // form.
        ASSERT_NE(realpath(tmpl, real), nullptr);
        root = real;
        // Parents are listed before their children, because mkdir creates one level only.
        for (const char* d : {"/work", "/work/sub", "/d", "/progs", "/Data"})
            mkdir((root + d).c_str(), 0755);
        touch("/d/menu.prg", "");
        touch("/Data/Customer.DBF", "0123456789");
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        ASSERT_EQ(chdir((root + "/work/sub").c_str()), 0);
    }
    void TearDown() override {
        // Leaves the scratch tree before it is deleted, so that the process is not left in a
        // directory that no longer exists.
        ASSERT_EQ(chdir(saved), 0);
        std::string cmd = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        arenaDestroy();
    }
    // rel is appended directly to root and so must begin with a slash. An existing file is emptied
    // first.
    void touch(const std::string& rel, const std::string& content) {
        FILE* f = std::fopen((root + rel).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    // fullPath on a kPathBufferSize buffer; "<refused>" when it says no.
    std::string full(const std::string& name) {
        char buf[kPathBufferSize];
        std::snprintf(buf, sizeof buf, "%s", name.c_str());
        return fullPath(buf, sizeof buf) ? buf : "<refused>";
    }
    // Resolved path of the scratch tree, without a trailing slash.
    std::string root;
    char saved[4096];
};

// Names are resolved as text and need not exist. From work/sub, "..\data\x.dbf" climbs to work and
// gives work/data/x.dbf, with "data" left in lower case although only root/Data is on disk.
TEST_F(FilesTest, FullPathResolvesDotsDrivesAndBothSeparators) {
    const std::string cwd = root + "/work/sub";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"..\\data\\x.dbf", root + "/work/data/x.dbf"},
        {"x.dbf", cwd + "/x.dbf"},
        {"X.DBF", cwd + "/X.DBF"},  // case kept
        {".\\a/../b", cwd + "/b"},
        {".profile", cwd + "/.profile"},
        {"c:\\work\\X.dbf", "/work/X.dbf"},  // drive ignored
        {"d:rest", cwd + "/rest"},
        {"c:", cwd},
        {"/a/./b/../../c", "/c"},
        {"\\..\\..", "/"},
        {"dir//", cwd + "/dir"},
    };
    for (const Case& c : cases) EXPECT_EQ(full(c.in), c.out) << c.in;

    EXPECT_EQ(full(std::string(120, 'n')), "<refused>");  // fits only before
    // At the root the current directory already ends in a slash, so the join must not yield
    // "//x.dbf", and ".." has nowhere higher to go.
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(full("x.dbf"), "/x.dbf");
    EXPECT_EQ(full(".."), "/");
    ASSERT_EQ(chdir("/tmp"), 0);
    char small[8] = "abc";  // "/tmp/abc" needs 9 bytes
    EXPECT_FALSE(fullPath(small, sizeof small));
    EXPECT_STREQ(small, "abc");  // left as it was
}

TEST_F(FilesTest, SearchPathAlongAList) {
    char name[kPathBufferSize] = "menu.prg";
    // The first directory has no menu.prg, so the search has to go on to the second, whose
    // trailing slash must not be doubled in the result.
    std::string list = root + "/progs;" + root + "/d/";
    ASSERT_TRUE(searchPath(name, sizeof name, list.c_str()));
    EXPECT_EQ(std::string(name), root + "/d/menu.prg");

    std::strcpy(name, "MENU.PRG");  // case-blind match, colon list
    list = root + "/progs:" + root + "/d";
    ASSERT_TRUE(searchPath(name, sizeof name, list.c_str()));
    // The result keeps the spelling that was asked for, MENU.PRG, although the file on disk is
    // menu.prg. Opening it therefore needs the case-insensitive routines.
    EXPECT_EQ(std::string(name), root + "/d/MENU.PRG");

    touch("/work/sub/menu.prg", "");  // found as written: unchanged
    std::strcpy(name, "menu.prg");
    EXPECT_TRUE(searchPath(name, sizeof name, list.c_str()));
    EXPECT_STREQ(name, "menu.prg");

    std::strcpy(name, "none.prg");
    EXPECT_FALSE(searchPath(name, sizeof name, list.c_str()));
    EXPECT_FALSE(searchPath(name, sizeof name, nullptr));
    std::string abs = root + "/progs/menu.prg";  // absolute: checked, not searched
    // progs has no menu.prg but d, the listed directory, does. The call must fail, which shows
    // that an absolute name is not looked up by its last part.
    std::snprintf(name, sizeof name, "%s", abs.c_str());
    EXPECT_FALSE(searchPath(name, sizeof name, (root + "/d").c_str()));

    std::strcpy(name, "only.prg");  // a hit too long for the buffer
    // With a root such as /tmp/qbfilesXXXXXX, 18 characters, the hit is 18 + 1 + 100 + 9 = 128
    // characters and needs 129 bytes with its terminator.
    std::string deep = root + "/" + std::string(100, 'q');
    mkdir(deep.c_str(), 0755);
    touch("/" + std::string(100, 'q') + "/only.prg", "");
    EXPECT_FALSE(searchPath(name, sizeof name, deep.c_str()));
    EXPECT_STREQ(name, "only.prg");
}

// Both functions return offsets into the name. The extension offset is that of its dot, or the
// name's length when there is none: "a.b.c" gives 3, while ".profile" gives 8 because a leading
// dot starts a name, not an extension. A dot in a directory part, as in "dir.x/name", does not
// count either.
TEST_F(FilesTest, NameParts) {
    struct Case {
        const char* name;
        std::size_t file, ext;
    } cases[] = {
        {"a.b.c", 0, 3},       {".profile", 0, 8},  {"a..b", 0, 4},
        {"x", 0, 1},           {"c:x.dbf", 2, 3},   {"a\\b/c.prg", 4, 5},
        {"dir.x/name", 6, 10}, {"../data/x", 8, 9}, {"dir/.rc", 4, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileNamePart(c.name), c.file) << c.name;
        EXPECT_EQ(extensionPart(c.name), c.ext) << c.name;
    }
    EXPECT_TRUE(hasExtension("a.b.c"));
    EXPECT_FALSE(hasExtension("a..b"));
}

TEST_F(FilesTest, ExactReadsAndWrites) {
    int fd = openExisting("../../data/customer.dbf", FileAccess::Read);
    char buf[16];
    readExact(fd, buf, 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    // The file has 10 bytes and 4 are already read, so 16 cannot be supplied and the short read
    // raises end of file.
    EXPECT_EQ(catchRaised([&] { readExact(fd, buf, 16); }).code, 0x1001);
    closeFile(fd);
    EXPECT_EQ(catchRaised([&] { readExact(fd, buf, 1); }).code, 9);  // closed: bad file number

    // This Linux device fails every write with ENOSPC, which gives a full disk without filling
    // one.
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(catchRaised([&] { writeExact(full, "abc", 3); }).code, 28);
    close(full);

    // A pipe that takes part of the data and then would block: a short count.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    fcntl(p[1], F_SETFL, O_NONBLOCK);
    // One megabyte is far more than a Linux pipe holds by default, so part is accepted and the
    // rest would block. The incomplete write has to be reported as 28, like a full disk.
    std::vector<char> big(1 << 20, 'z');
    EXPECT_EQ(catchRaised([&] { writeExact(p[1], big.data(), big.size()); }).code, 28);
    close(p[0]);
    close(p[1]);
}

// The write at offset 6 makes the file 9 bytes long. Reading 12 bytes from offset 4 then gives 2
// zeros from the gap, "xyz", and 7 zeros for what lies past the end.
TEST_F(FilesTest, ReadsAndWritesAtAnOffset) {
    int fd = createFile("at.bin");
    writeExactAt(fd, 6, "xyz", 3);  // the gap before it reads as zeros
    char buf[12];
    // Filled with a visible character so that zeros in the result must have come from the read.
    std::memset(buf, '?', sizeof buf);
    readZeroFilledAt(fd, 4, buf, sizeof buf);  // past the end: zeros too
    EXPECT_EQ(std::string(buf, sizeof buf), std::string("\0\0xyz", 5) + std::string(7, '\0'));
    readZeroFilledAt(fd, 100, buf, 4);
    EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
    EXPECT_EQ(catchRaised([&] { seekFile(fd, -1); }).code, 22);
    closeFile(fd);
    // Only the end of the file is filled with zeros; a real failure, here a closed descriptor,
    // must still raise.
    EXPECT_EQ(catchRaised([&] { readZeroFilledAt(fd, 0, buf, 1); }).code, 9);
    EXPECT_EQ(catchRaised([&] { writeExactAt(fd, 0, "a", 1); }).code, 9);
}

TEST_F(FilesTest, OpeningMatchesCaseAndCreatingHonoursUmask) {
    for (const char* name :
         {"../../Data/Customer.DBF", "..\\..\\DATA\\customer.dbf", "c:../../data/CUSTOMER.dbf"}) {
        // Stays -1 if the open raises, so a failed case never leaves a descriptor from the
        // previous round in use.
        int fd = -1;
        EXPECT_EQ(catchRaised([&] { fd = openExisting(name, FileAccess::ReadWrite); }).code, -1)
            << name;
        closeFile(fd);
    }
    test::Caught c = catchRaised([] { openExisting("nosuch.dbf", FileAccess::Read); });
    EXPECT_EQ(c.code, 2);
    EXPECT_EQ(c.text, "nosuch.dbf");

    EXPECT_TRUE(fileExists("../../DATA/CUSTOMER.DBF"));
    EXPECT_FALSE(fileExists("../../DATA/CUSTOMER.NDX"));
    char real[kPathBufferSize];
    // Unlike searchPath, this returns the spelling found on disk, for the directory as well as the
    // file.
    ASSERT_TRUE(realFilePath("../../data/customer.dbf", real, sizeof real));
    EXPECT_EQ(std::string(real), root + "/Data/Customer.DBF");

    // New files are asked for with mode 0666, and 0666 without the bits of 027 is 0640. The old
    // mask is put back straight after the call so that later files are not affected.
    mode_t old = umask(027);
    int fd = createFile("../../DATA/new.ndx");  // into the existing Data/
    umask(old);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    closeFile(fd);
    EXPECT_EQ(access((root + "/Data/new.ndx").c_str(), F_OK), 0);
    // Must reuse and empty the 10-byte Customer.DBF instead of adding a second file whose name
    // differs only in case.
    fd = createFile("../../data/CUSTOMER.dbf");  // an existing file of other case
    closeFile(fd);
    ASSERT_EQ(stat((root + "/Data/Customer.DBF").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(FilesTest, ListingMatchesPatternsInNameOrder) {
    touch("/Data/b.dbf", "12345");
    touch("/Data/A.dbf", "");
    touch("/Data/.hidden.dbf", "");
    touch("/Data/c.txt", "");
    mkdir((root + "/Data/sub.DBF").c_str(), 0755);
    std::tm tm{};
    tm.tm_year = 121, tm.tm_mon = 2, tm.tm_mday = 4, tm.tm_hour = 5, tm.tm_min = 6, tm.tm_sec = 9;
    tm.tm_isdst = -1;
    // Gives b.dbf a known local time, 4 March 2021 05:06:09, for the packed values checked below.
    utimbuf times{mktime(&tm), mktime(&tm)};
    utime((root + "/Data/b.dbf").c_str(), &times);

    DirEntry e;
    std::vector<std::string> names;
    for (int st = findFirstFile("../../DATA/*.dbf", &e); st == 0; st = findNextFile(&e)) {
        names.push_back(e.name);
        if (names.back().ends_with("b.dbf")) {
            EXPECT_EQ(e.size(), 5u);
            EXPECT_EQ(e.flags, 0);
            // DOS packing: hours times 2048, minutes times 32, and seconds halved, so 9 seconds
            // are stored as 4.
            EXPECT_EQ(e.time, 5 * 2048 + 6 * 32 + 4);
            // Years count from 1980, so 2021 is 41; the month counts from 1, so tm_mon 2 becomes
            // 3.
            EXPECT_EQ(e.date, 41 * 512 + 3 * 32 + 4);
        }
        if (names.back().ends_with("sub.DBF")) {
            EXPECT_EQ(e.flags, kDirFlagDirectory);
        }
    }
    const std::string d = root + "/Data/";
    // Sorted without regard to case: by byte value Customer would come before b. Names are full
    // paths in their spelling on disk, directories are included, and the hidden file and c.txt are
    // left out.
    EXPECT_EQ(names, (std::vector<std::string>{d + "A.dbf", d + "b.dbf", d + "Customer.DBF",
                                               d + "sub.DBF"}));
    EXPECT_NE(findNextFile(&e), 0);         // ended, and stays ended
    EXPECT_EQ(memUsage(TagTemp).count, 0);  // the kept pattern is freed

    ASSERT_EQ(findFirstFile("../../data/?.txt", &e), 0);
    EXPECT_EQ(std::string(e.name), d + "c.txt");
    EXPECT_NE(findFirstFile("../../data/*.ndx", &e), 0);
    EXPECT_NE(findFirstFile("../../nodir/*.*", &e), 0);
    // The "?.txt" search was never run to its end, yet its pattern must not remain allocated once
    // the later searches on the same entry have failed.
    EXPECT_EQ(memUsage(TagTemp).count, 0);
}

TEST_F(FilesTest, ResolveWithSetPath) {
    char list[256];
    std::snprintf(list, sizeof list, "%s/progs;%s/d", root.c_str(), root.c_str());
    // Points into this test's local buffer, so it has to be cleared again before the test returns.
    settings().pathList = list;
    char name[kPathBufferSize] = "menu.prg";
    resolveWithSetPath(name, sizeof name);
    EXPECT_EQ(std::string(name), root + "/d/menu.prg");
    std::strcpy(name, "new.dbf");  // not found: made full anyway
    resolveWithSetPath(name, sizeof name);
    EXPECT_EQ(std::string(name), root + "/work/sub/new.dbf");
    settings().pathList = nullptr;

    std::string longName(100, 'w');
    std::snprintf(name, sizeof name, "%s", longName.c_str());
    // The name is not found and its full path does not fit the buffer. Any code will do here; -1
    // would mean that nothing was raised.
    EXPECT_NE(catchRaised([&] { resolveWithSetPath(name, sizeof name); }).code, -1);
}

}  // namespace
}  // namespace qb
