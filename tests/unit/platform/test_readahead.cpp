// The read-ahead window against a model of the file: random reads and
// writes of every size around a small window (inside it, extending it,
// straddling it, larger than it, past the end of the file) must read what
// was last written, and the file must hold exactly the model after close.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/readahead.h"

namespace qb {
namespace {

TEST(ReadAhead, MatchesAModelOfTheFileThroughRandomReadsAndWrites) {
    char name[] = "/tmp/qbraXXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    std::vector<unsigned char> model(300);
    for (std::size_t i = 0; i < model.size(); ++i) model[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(write(fd, model.data(), model.size()), static_cast<ssize_t>(model.size()));

    RaFile* f = raOpen(fd, 64);
    ASSERT_NE(f, nullptr);
    std::mt19937 rng(12345);
    for (int step = 0; step < 20000; ++step) {
        std::size_t offset = rng() % (model.size() + 40);
        std::size_t n = 1 + rng() % 100;
        if (rng() % 3 == 0) {
            if (offset > model.size()) offset = model.size();  // no holes
            std::vector<unsigned char> data(n);
            for (auto& b : data) b = static_cast<unsigned char>(rng());
            ASSERT_EQ(raWrite(f, offset, data.data(), n), static_cast<long long>(n));
            if (offset + n > model.size()) model.resize(offset + n);
            std::copy(data.begin(), data.end(), model.begin() + static_cast<long>(offset));
        } else {
            std::vector<unsigned char> got(n, 0xEE);
            long long r = raRead(f, offset, got.data(), n);
            std::size_t expect = offset >= model.size() ? 0 : std::min(n, model.size() - offset);
            ASSERT_EQ(r, static_cast<long long>(expect)) << "step " << step;
            for (std::size_t i = 0; i < expect; ++i)
                ASSERT_EQ(got[i], model[offset + i]) << "step " << step;
        }
        ASSERT_EQ(raSize(f), static_cast<long long>(model.size()));
    }
    ASSERT_EQ(raClose(f), 0);
    std::vector<unsigned char> file(model.size() + 10);
    ASSERT_EQ(pread(fd, file.data(), file.size(), 0), static_cast<ssize_t>(model.size()));
    file.resize(model.size());
    EXPECT_EQ(file, model);
    close(fd);
    std::remove(name);
}

}  // namespace
}  // namespace qb
