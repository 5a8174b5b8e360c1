// tablecmd: progress reports and expression lists of the table commands
// (see tablecmd.h).
//
// Invariant: an ExpressionList owns exactly one code stream (or none for
// an empty default list) and one block of texts, both freed by its
// destructor; the texts are taken from the first evaluation and never
// change, since the code does not.
#include "dbcmd/tablecmd.h"

#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/xfree.h"
#include "db/dbhut.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/evaluator.h"
#include "expr/format.h"
#include "expr/term.h"
#include "screen/output.h"

namespace qb {

namespace {

// Evaluates the expression lists of the table commands and prints their headings and progress
// counts. A list gets its code once, from a command slot or from the table's default fields, and
// runs it again for each record. Every run replaces the value pointers, while the trimmed texts
// are copied on the first run that yields an expression. Headings use both, so evaluate must come
// before them, and the caller's temporary mark must still be in place.
constexpr TypeMask kListValueTypes = TermType::Numeric | TermType::Date | TermType::Logical |
                                     TermType::Character | TermType::Memo | TermType::Array;
constexpr std::size_t kDefaultListSize = 512;

}  // namespace

void Progress::report(std::uint32_t count) {
    if (!setOn(SetTalk)) return;
    // The flag is set only when something is shown, so if TALK is turned on during a walk, the
    // first visible report still gets its line feed.
    if (!started_) {
        writeText("\n");
        started_ = true;
    }
    printText(format_, static_cast<long>(count));
}

CodeStream* privateCodeCopy(const Term& codeTerm) {
    StreamRef view(streamFromCodeTerm(codeTerm));
    StreamRef copy(copyStream(view));
    view.release();
    return copy.take();
}

ExpressionList::ExpressionList(const Term* codeTerm, TableHandle* table, bool numericOnly) {
    if (codeTerm) {
        code_ = privateCodeCopy(*codeTerm);
        return;
    }
    char names[kDefaultListSize];
    // Without default fields code_ stays null, and evaluate then returns 0.
    if (defaultFieldList(table, numericOnly, names, sizeof names) == 0) return;
    code_ = compileExpression(names, nullptr, CompileList | CompileSourceText);
}

ExpressionList::~ExpressionList() {
    if (code_) releaseStream(code_);
    // texts_[0] is the start of the shared block, so this single call frees all the texts.
    if (texts_[0]) memFree(const_cast<char*>(texts_[0]));
}

int ExpressionList::evaluate() {
    if (!code_) return 0;
    Term* t = qb::evaluate(code_);
    Term* end = evalStackEnd();
    int n = 0;
    const char* rawTexts[kMaxListExpressions];
    while (t < end && t->type != TermType::Empty) {
        // Two expressions leave five terms: value, text, value, text, Empty. The test refuses a
        // 33rd expression and also a value with no term after it, before t[1] is read.
        if (n == kMaxListExpressions || t + 1 >= end) raiseError(kErrTooComplex);
        values_[n] = t;
        rawTexts[n] = t[1].type == TermType::Symbol ? t[1].name : "";
        ++n;
        t += 2;
    }
    for (int i = 0; i < n; ++i) resolveTerm(*values_[i], kListValueTypes);
    if (!texts_[0] && n > 0) {
        // The texts, trimmed, in one block: texts_[0] is the block.
        std::size_t total = 0;
        // Lengths are taken before trimming, so the block can only be too large: " AGE " reserves
        // 6 bytes and uses 4.
        for (int i = 0; i < n; ++i) total += std::strlen(rawTexts[i]) + 1;
        char* block = static_cast<char*>(memAlloc(total, TagMisc));
        char* at = block;
        for (int i = 0; i < n; ++i) {
            const char* s = rawTexts[i];
            while (isBlank(*s)) ++s;
            std::size_t len = std::strlen(s);
            while (len > 0 && isBlank(s[len - 1])) --len;
            std::memcpy(at, s, len);
            at[len] = '\0';
            texts_[i] = at;
            at += len + 1;
        }
    }
    return n;
}

int displayWidth(const Term& value) { return displayText(value, -1, -1).length; }

void printHeadings(const char* prefix, ExpressionList& list, int count) {
    if (!setOn(SetHeading)) return;
    writeText(prefix);
    for (int i = 0; i < count; ++i) {
        if (i > 0) writeText(" ");
        const char* text = list.text(i);
        int len = static_cast<int>(std::strlen(text));
        int width = displayWidth(list.value(i));
        // "AGE" over a value 8 wide gets 5 blanks. A text wider than its value gets none and is
        // not cut.
        int pad = width > len ? width - len : 0;
        // Keeps the padding, with its NUL, within the print buffer.
        if (pad > kPrintBufferSize - 1) pad = kPrintBufferSize - 1;
        bool number = list.value(i).type == TermType::Numeric;
        if (number) printText("%*s", pad, "");
        writeText(text);
        if (!number) printText("%*s", pad, "");
    }
}

}  // namespace qb
