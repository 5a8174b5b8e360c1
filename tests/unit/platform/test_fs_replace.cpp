// Replacing a file whole (fsCreateReplacement, fsReplace): which file is
// replaced, where the working file goes, its permissions, and the refusals,
// on a scratch directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs.h"

namespace qb {
namespace {

// Each test works inside a fresh scratch directory holding an ordinary file, a directory and a
// symbolic link to a file in a subdirectory. Replacing goes in steps: fsCreateReplacement resolves
// the name and opens a working file beside the real target, the caller writes and closes it, and
// fsReplace renames it over the target. The tests follow the contents and permissions through
// these steps, then check that refused targets leave nothing behind.
class ReplaceTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qbreplaceXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        char real[PATH_MAX];
        // Resolves links in the scratch path itself, because the tests compare it with resolved
        // final names.
        ASSERT_NE(realpath(tmpl, real), nullptr);
        root = real;
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        ASSERT_EQ(chdir(root.c_str()), 0);
        mkdir("real", 0755);
        mkdir("dir.ndx", 0755);
        write("old.ndx", "earlier");
        // Set explicitly, as the mode given at creation would depend on the umask.
        chmod("old.ndx", 0640);
        write("real/target.ndx", "linked");
        ASSERT_EQ(symlink("real/target.ndx", "link.ndx"), 0);
    }
    void TearDown() override {
        // Leaves the scratch directory before it is deleted.
        ASSERT_EQ(chdir(saved), 0);
        std::string cmd = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void write(const char* name, const std::string& text) {
        FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // A missing file reads as empty text, which is what the cases for new files expect as earlier
    // contents.
    static std::string read(const std::string& name) {
        std::string out;
        if (FILE* f = std::fopen(name.c_str(), "rb")) {
            char buf[256];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
            std::fclose(f);
        }
        return out;
    }
    // Follows links and gives 0 for a missing file.
    static mode_t modeOf(const std::string& name) {
        struct stat st;
        return stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    std::string root;
    char saved[PATH_MAX];
};

TEST_F(ReplaceTest, ReplacesTheFileTheNameMeansThroughAWorkingFileBesideIt) {
    // The umask can only be read by setting it, so it is put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // A new file gets the usual creation mode, for example 0644 under a umask of 022, while an
    // existing one passes on its own mode, such as 0640 for old.ndx.
    struct Case {
        const char* target;
        const char* final;  // relative to the scratch directory
        const char* earlier;
        mode_t mode;
    } cases[] = {
        {"new.ndx", "new.ndx", "", static_cast<mode_t>(0666 & ~mask)},
        {"OLD.NDX", "old.ndx", "earlier", 0640},  // the existing file of another case
        {"link.ndx", "real/target.ndx", "linked",
         static_cast<mode_t>(0666 & ~mask)},  // the file the link leads to
        {"sub/../new2.ndx", "new2.ndx", "", static_cast<mode_t>(0666 & ~mask)},
    };
    // The path sub/../new2.ndx needs sub to exist in order to resolve.
    mkdir("sub", 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The extra 32 bytes leave room for the suffix that starts with a tilde.
        char working[PATH_MAX + 32];
        char final[PATH_MAX + 32];
        int fd = fsCreateReplacement(c.target, working, sizeof working, final, sizeof final);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        std::string expected = root + "/" + c.final;
        EXPECT_EQ(std::string(final), expected);
        // Only the start of the name is fixed; the rest varies to keep working files apart.
        EXPECT_EQ(std::string(working).rfind(expected + "~", 0), 0u) << working;
        EXPECT_EQ(modeOf(working), c.mode);
        // Until the rename the earlier file stays as it was.
        EXPECT_EQ(read(expected), c.earlier);
        // A second working file for the same target gets a name of its own.
        char second[PATH_MAX + 32];
        char final2[PATH_MAX + 32];
        int fd2 = fsCreateReplacement(c.target, second, sizeof second, final2, sizeof final2);
        ASSERT_GE(fd2, 0);
        EXPECT_STRNE(second, working);
        fsClose(fd2);
        // Removing the second working file must leave the first one usable for the replacement
        // below.
        EXPECT_TRUE(fsRemoveExact(second));

        ASSERT_EQ(::write(fd, "new", 3), 3);
        fsClose(fd);
        ASSERT_TRUE(fsReplace(working, final));
        EXPECT_EQ(read(expected), "new");
        EXPECT_EQ(modeOf(expected), c.mode);
        EXPECT_FALSE(fsExists(working));
    }
    struct stat st;
    // lstat looks at the link itself, which must survive while the file behind it is replaced.
    ASSERT_EQ(lstat("link.ndx", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ReplaceTest, RefusesWhatTruncatingWouldRefuseAndLeavesNoFile) {
    struct Case {
        const char* target;
        int err;
    } cases[] = {
        {"dir.ndx", EISDIR},
        {"nodir/x.ndx", ENOENT},
        {"old.ndx/x.ndx", ENOTDIR},
        {"pipe.ndx", EACCES},  // never replaced by a file
    };
    // Made here because only this test needs a target that exists but is no regular file.
    ASSERT_EQ(mkfifo("pipe.ndx", 0644), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        char working[PATH_MAX + 32] = "";
        char final[PATH_MAX + 32];
        // Clears any earlier value, so that the code checked below comes from this call.
        errno = 0;
        EXPECT_EQ(fsCreateReplacement(c.target, working, sizeof working, final, sizeof final), -1);
        EXPECT_EQ(errno, c.err);
    }
    // Nothing was created beside the files.
    EXPECT_EQ(std::system("test -z \"$(find . -name '*~*')\""), 0);
    // The path old.ndx/x.ndx used this file as a directory; the refusal must not have touched it.
    EXPECT_EQ(read("old.ndx"), "earlier");
}

}  // namespace
}  // namespace qb
