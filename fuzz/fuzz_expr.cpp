// fuzz_expr: the expression compiler and evaluator on arbitrary text.
//
// The input up to its first newline is compiled as one expression (the
// rest, if any, as a comma-separated list in partial mode, as command
// arguments are), evaluated, and the result given its display text, all
// with a variable of each type defined first.
#include <cstdio>
#include <string>

#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/evaluator.h"
#include "expr/format.h"
#include "fuzz/entry.h"
#include "fuzz/harness.h"

namespace {

void evaluateText(const std::string& text, unsigned flags, bool partial) {
    qb::TempMarkGuard mark;
    const char* end = nullptr;
    qb::StreamRef code(qb::compileExpression(text.c_str(), partial ? &end : nullptr, flags));
    qb::Term* result = qb::evaluate(code);
    if (result && !(flags & qb::CompileList)) {
        qb::CountedText shown = qb::displayText(*result, -1, -1);
        if (qbfuzz::echoing()) std::fprintf(stderr, "= %.*s\n", shown.length, shown.chars);
    }
}

// N, C, D, L and an array A[3], stored directly (no command parsing, which
// the command target covers).
void defineVariables() {
    qb::Term t{};
    qb::setNumberExact(t, 12.5, 10, 2);
    qb::storeVariable(qb::plainName("N"), t);
    qb::setStringRef(t, "Quill");
    qb::storeVariable(qb::plainName("C"), t);
    qb::setDate(t, 2461123);
    qb::storeVariable(qb::plainName("D"), t);
    qb::setLogical(t, true);
    qb::storeVariable(qb::plainName("L"), t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return -1;
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t nl = input.find('\n');
    std::string first = input.substr(0, nl);
    std::string rest = nl == std::string::npos ? std::string() : input.substr(nl + 1);
    qbfuzz::runInput("", 0, [&] {
        defineVariables();
        {
            qb::CatchFrame frame;
            try {
                evaluateText(first, 0, false);
            } catch (qb::Raised& r) {
                if (!frame.caught(r)) throw;
            }
        }
        if (!rest.empty()) evaluateText(rest, qb::CompileList, true);
    });
    return 0;
}
