// fuzz_qbb: the binary program loader and runner on arbitrary .qbb bytes.
//
// The input is written to p.qbb in the scratch directory and run with
// "DO p.qbb", as a user would run a compiled program; the program's keys
// are none (a statement that reads one ends the input).
#include <cstdio>
#include <string>

#include "fuzz/entry.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return -1;
    qbfuzz::runInput("", 0, [&] {
        if (std::FILE* f = std::fopen("p.qbb", "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
        qbfuzz::runLines("DO p.qbb");
    });
    return 0;
}
