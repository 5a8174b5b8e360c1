// replay_main: a plain main for a fuzz target, built in the normal and the
// sanitizer trees (fuzz/CMakeLists.txt), so that every seed -- findings
// among them -- runs as a test without clang's fuzzer runtime, and so that
// the targets can be profiled (perf, callgrind) without the coverage
// instrumentation.
//
// Usage: replay_<target> PATH...  Each PATH is a file or a directory (every
// regular file in it, in name order); each file is one input.  The harness
// aborts on a failed check, so a zero exit status means every input passed.
// QB_REPLAY_ROUNDS=n runs the whole list n times (for profiling).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entry.h"

namespace {

void addPath(const std::string& path, std::vector<std::string>& files) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "replay: no such file: %s\n", path.c_str());
        std::exit(2);
    }
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(path);
        return;
    }
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) files.push_back(path + "/" + n);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) addPath(argv[i], files);
    std::vector<std::string> inputs;
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const char* rounds = std::getenv("QB_REPLAY_ROUNDS");
    long n = rounds ? std::max(1L, std::strtol(rounds, nullptr, 10)) : 1;
    for (long r = 0; r < n; ++r)
        for (const std::string& s : inputs)
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    std::printf("%zu inputs, %ld rounds\n", inputs.size(), n);
    return 0;
}
