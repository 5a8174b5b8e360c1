// binprog: writing and loading binary program files (see binprog.h).
//
// Invariants: every path out of writeBinaryProgram either leaves a complete
// file (header, code, DCODE length rewritten) or the output as it was
// before (an earlier file untouched, else none) and no working file; the file a
// loaded stream reads stays open exactly as long as the stream lives.
#include "lang/binprog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/bytes.h"
#include "core/errcodes.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/keyboard.h"
#include "core/xfree.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "lang/cmdparse.h"
#include "lang/program.h"
#include "platform/fs.h"

namespace qb {

namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr long long kCodeStart = 8;

// Releases a stream whose error is already being reported.
void releaseQuietly(CodeStream* stream) {
    CatchFrame frame;
    try {
        releaseStream(stream);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
    }
}

// Compiles statements of `source` until one yields code; false at the end.
bool compileOneStatement(std::FILE* source, char* line, CodeStream* statement,
                         std::uint16_t& result) {
    for (;;) {
        bool tooLong = false;
        if (readLogicalLine(line, kLineBufferSize, source, &tooLong) == 0) return false;
        result = tooLong ? compileErrorLine(statement, kErrStringTooLong)
                         : compileCommandLine(statement, line, false);
        if (result != 0) return true;
    }
}

}  // namespace

bool compileNames(const char* name, char* source, char* output, int size) {
    std::size_t n = std::strlen(name);
    if (n > static_cast<std::size_t>(kCompileNameMax) || n + 5 > static_cast<std::size_t>(size))
        return false;
    std::strcpy(source, name);
    if (!hasExtension(source)) std::strcat(source, ".prg");
    // A name ending in a dot keeps ".prg" as part of its name (a dot after a
    // dot starts no extension): the output is then 4 longer than the source.
    std::size_t stem = extensionPart(source);
    if (stem + 5 > static_cast<std::size_t>(size)) return false;
    std::memcpy(output, source, stem);
    std::strcpy(output + stem, ".qbb");
    return std::strlen(source) <= static_cast<std::size_t>(kCompileNameMax) &&
           stem + 4 <= static_cast<std::size_t>(kCompileNameMax);
}

void compileCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    const char* name = slotText(slots, kCompileNameSlot);
    if (!name) raiseError(kErrSyntax);
    char source[kCompileNameMax + 6];
    char output[kCompileNameMax + 6];
    if (!compileNames(name, source, output, sizeof source)) raiseNameTooLong(name);
    writeBinaryProgram(output, source);
}

void compileProgramFile(CodeStream* stream, const char* sourceName) {
    pollKeyboard();
    SourceFile source(openProgramSource(sourceName));
    auto line = memAllocOwned<char>(kLineBufferSize, TagTemp);
    for (;;) {
        StreamRef statement(createStream(kMemoryStreamHandle, true));
        std::uint16_t result = 0;
        if (!compileOneStatement(source.get(), line.get(), statement, result)) break;
        emitStatement(stream, static_cast<std::uint8_t>(result & 7));
        appendStream(stream, statement);
    }
}

// The code is written under a working name beside the output ("<output>$")
// and renamed over the output only when it is complete, so a failed COMPILE
// (a full disk, a bad source) leaves an earlier program of the same name as
// it was and no half-written file.
void writeBinaryProgram(const char* outputName, const char* sourceName) {
    std::string working = std::string(outputName) + "$";
    int fd = createFile(working.c_str());
    CodeStream* stream = nullptr;
    bool fileClosed = false;
    CatchFrame frame;
    try {
        const std::uint8_t header[kHeaderSize] = {kBinarySignature & 0xFF, kBinarySignature >> 8,
                                                  kBinaryVersion & 0xFF, kBinaryVersion >> 8};
        writeExact(fd, header, sizeof header);
        stream = createStream(fd, true);
        compileProgramFile(stream, sourceName);
        CodeStream* done = stream;
        stream = nullptr;
        fileClosed = true;  // release closes the file, also when it fails
        releaseStream(done);
        // An existing output of another letter case is the one replaced.
        char existing[4096];
        const char* target =
            fsResolveExisting(outputName, existing, sizeof existing) ? existing : outputName;
        if (!fsRename(working.c_str(), target)) raiseFileError(outputName);
        frame.pop();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (stream) {
            fileClosed = true;
            releaseQuietly(stream);
        }
        if (!fileClosed) fsClose(fd);
        fsRemove(working.c_str());
        reraise(frame);
    }
}

CodeStream* loadBinaryProgram(const char* name) {
    int fd = openExisting(name, FileAccess::Read);
    CodeStream* stream = nullptr;
    CatchFrame frame;
    try {
        std::uint8_t header[kHeaderSize];
        readExact(fd, header, sizeof header);
        if (getLe16(header) != kBinarySignature) raiseErrorText(name, kErrNotBinary);
        if (getLe16(header + 2) != kBinaryVersion) raiseErrorText(name, kErrOutdated);
        stream = createStream(fd, false);
        long long size = fsSeek(fd, 0, SEEK_END);
        if (size < kCodeStart + stream->length) raiseErrorText(name, kErrEndOfFile);
        frame.pop();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (stream) releaseQuietly(stream);  // closes the file
        else fsClose(fd);
        reraise(frame);
    }
    return stream;
}

}  // namespace qb
