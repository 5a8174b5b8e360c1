// qbdis: compiles an expression given on the command line, or reads a DCODE
// file, and prints its instruction list (the listing form of expr/disasm.h).
//
//   qbdis [-p] [-l] [-s] [-a] [-d] [-S slot] [-o FILE] [-x] [-v] EXPRESSION
//   qbdis -f FILE [-x] [-v]
//
// A DCODE file is a 4-byte header (0xDCDE, code length; little-endian) and
// the code, as binary program files and -o write it.  Exit status 0, or 1
// with "Error: <message>" when the expression does not compile or the file
// cannot be read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/xfree.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/disasm.h"
#include "expr/evaluator.h"
#include "platform/fs.h"

namespace {

// Goes to stderr, so that a listing redirected from stdout never contains it.
void usage() {
    std::fputs(
        "usage: qbdis [options] EXPRESSION\n"
        "       qbdis -f FILE [-x] [-v]\n"
        "  -p       partial mode: print where the expression ended\n"
        "  -l       list mode (commas separate items; NULL after the last)\n"
        "  -s       keep each list item's source text (with -l)\n"
        "  -a       assignment mode (\"=\" and \"==\" are not operators)\n"
        "  -d       deferred: wrap the code as BLOCK ... END\n"
        "  -S slot  begin with the slot mark for argument slot 0..11\n"
        "  -o FILE  also write the code to FILE as a DCODE file\n"
        "  -f FILE  list the code of a DCODE file\n"
        "  -x       offsets, one instruction per line\n"
        "  -v       widths and decimals of numeric literals\n",
        stderr);
}

// The three pointers refer to strings in argv and are not owned. flags is handed to the compiler
// unchanged, while the booleans steer only this program.
struct Options {
    unsigned flags = 0;
    bool partial = false;
    bool offsets = false;
    bool details = false;
    const char* output = nullptr;
    const char* input = nullptr;
    const char* expression = nullptr;
};

// Returns false for a bad command line and for a help request alike. An argument that matches no
// option is taken as the expression even if it starts with a minus sign, so "-5+3" works; a second
// one is refused.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Steps i past the value, so the loop does not read it again as an option. Gives null when
        // the option is the last argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (!std::strcmp(a, "-p")) o.partial = true;
        else if (!std::strcmp(a, "-l")) o.flags |= qb::CompileList;
        else if (!std::strcmp(a, "-s")) o.flags |= qb::CompileSourceText;
        else if (!std::strcmp(a, "-a")) o.flags |= qb::CompileAssignment;
        else if (!std::strcmp(a, "-d")) o.flags |= qb::CompileDeferred;
        else if (!std::strcmp(a, "-x")) o.offsets = true;
        else if (!std::strcmp(a, "-v")) o.details = true;
        else if (!std::strcmp(a, "-S")) {
            const char* v = value();
            // A missing value becomes -1 and is refused by the range check below.
            int slot = v ? std::atoi(v) : -1;
            if (slot < 0 || slot > 11) return false;
            // The slot number travels in the low bits of the flags, beside the bit that says a
            // slot was given.
            o.flags |= qb::CompileSlot | static_cast<unsigned>(slot);
        } else if (!std::strcmp(a, "-o")) {
            if (!(o.output = value())) return false;
        } else if (!std::strcmp(a, "-f")) {
            if (!(o.input = value())) return false;
        } else if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help")) {
            return false;
        } else if (!o.expression) {
            o.expression = a;
        } else {
            return false;
        }
    }
    // Exactly one source is required: a file and an expression together are refused, and so is
    // neither.
    return (o.input != nullptr) != (o.expression != nullptr);
}

void print(qb::CodeStream* s, const Options& o) {
    qb::DisasmOptions d;
    d.offsets = o.offsets;
    d.details = o.details;
    d.separator = o.offsets ? "\n" : ", ";
    std::printf("%s\n", qb::disassemble(s, d).c_str());
}

// The caller keeps ownership of code; only the stream opened here on the new file is released.
void writeFile(qb::CodeStream* code, const char* path) {
    int fd = qb::fsCreate(path);
    if (fd < 0) qb::raiseFileError(path);
    qb::CodeStream* file = qb::createStream(fd, true);
    qb::appendStream(file, code);
    qb::releaseStream(file);
}

int run(const Options& o) {
    if (o.input) {
        int fd = qb::fsOpenExisting(o.input, false);
        if (fd < 0) qb::raiseFileError(o.input);
        qb::CodeStream* s = qb::createStream(fd, false);
        print(s, o);
        qb::releaseStream(s);
        return 0;
    }
    const char* end = nullptr;
    // A null second argument asks for ordinary mode. In partial mode end is set to a place inside
    // o.expression, which is why the subtraction below gives a character offset.
    qb::CodeStream* s = qb::compileExpression(o.expression, o.partial ? &end : nullptr, o.flags);
    print(s, o);
    if (o.partial)
        std::printf("ended at %ld: \"%s\"\n", static_cast<long>(end - o.expression), end);
    // Comes after the printing, so the listing is already out if the file cannot be created.
    if (o.output) writeFile(s, o.output);
    qb::releaseStream(s);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) {
        usage();
        // A status of its own keeps a wrong command line apart from a compile or file error, which
        // gives 1.
        return 2;
    }
    // The arena must exist before the temporary space is set up, and both must be ready before
    // anything is compiled or read.
    qb::arenaCreate(65535);
    qb::setTempSpaceSize(qb::kDefaultTempSpace);
    qb::CatchFrame frame;
    try {
        return run(o);
    } catch (qb::Raised& r) {
        // An error that does not belong to this frame is passed on instead of being reported here.
        if (!frame.caught(r)) throw;
        std::printf("Error: %s", qb::messageText(frame.code()));
        // The extra text is optional, so the comma is printed only when there is some.
        if (frame.text()) std::printf(", %s", frame.text());
        std::printf("\n");
        return 1;
    }
}
