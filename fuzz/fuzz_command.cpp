// fuzz_command: the command parser and dispatcher on arbitrary command
// lines, in the scratch directory (no file outside it can be reached: the
// harness confines every name to the current directory).
//
// Input: command lines separated by newlines; after the first NUL byte, the
// key input the commands read (ACCEPT, WAIT, READ, SUSPEND's dot prompt).
// Lines starting "!file name" followed by text up to a line "!end" write
// that file first, so DO, COMPILE and FILE have programs and data to read.
#include <string>

#include "fuzz/entry.h"
#include "fuzz/harness.h"
#include "platform/fs.h"

namespace {

// Takes the "!file" blocks out of `text`, writing their files; returns the
// remaining command lines.
std::string writeFiles(const std::string& text) {
    std::string lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("!file ", 0) != 0) {
            lines += line;
            lines += '\n';
            continue;
        }
        std::string name = line.substr(6);
        std::string body;
        while (pos < text.size()) {
            std::size_t e = text.find('\n', pos);
            if (e == std::string::npos) e = text.size();
            std::string l = text.substr(pos, e - pos);
            pos = e + 1;
            if (l == "!end") break;
            body += l;
            body += '\n';
        }
        if (name.empty() || name.find('/') != std::string::npos || !qb::fsAllowed(name.c_str()))
            continue;
        if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
            std::fwrite(body.data(), 1, body.size(), f);
            std::fclose(f);
        }
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return -1;
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t nul = input.find('\0');
    std::string commands = input.substr(0, nul);
    std::string keys = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    qbfuzz::runInput(keys.data(), keys.size(), [&] { qbfuzz::runLines(writeFiles(commands)); });
    return 0;
}
