// tablecmd: what the table commands share -- the progress report of a
// walk, and expression lists (LIST, DISPLAY, SUM, AVERAGE) with the source
// text of each expression.
//
// Progress reports are shown only under SET TALK ON: a line feed before the
// first one, then the count in "%7ld ...\r" form, each report overwriting
// the last on one line.
//
// An expression list is compiled code that pushes, per expression, its
// value and its source text (a Symbol term), then an Empty term.  It is
// either a private copy of a command slot's code or the code of a default
// field list compiled here; either way the list owns it and frees it when
// it goes (also on error).
#pragma once
#include <cstddef>
#include <cstdint>

#include "expr/slots.h"

namespace qb {

struct CodeStream;
struct TableHandle;
struct Term;

class Progress {
public:
    // `format` holds one %ld for the count, e.g. "%7ld records deleted\r".
    explicit Progress(const char* format) : format_(format) {}
    void report(std::uint32_t count);

private:
    const char* format_;
    bool started_ = false;
};

// Up to this many expressions in a list (the evaluation stack holds each
// value with its text; a longer list is refused with 0x404C).
constexpr int kMaxListExpressions = 32;

// A private copy of a slot's Code term, owned by the caller (released with
// releaseStream), so the command's code may change while it runs.
CodeStream* privateCodeCopy(const Term& codeTerm);

class ExpressionList {
public:
    // The list in `codeTerm` (a slot's Code term), or, when it is nullptr,
    // the default field list of `table` (numeric fields only for SUM and
    // AVERAGE).  An empty default list evaluates to no expressions.
    ExpressionList(const Term* codeTerm, TableHandle* table, bool numericOnly);
    ~ExpressionList();
    ExpressionList(const ExpressionList&) = delete;
    ExpressionList& operator=(const ExpressionList&) = delete;

    // Evaluates the list on the current record, under the caller's
    // temporary mark: the values (names resolved to any data type) and the
    // texts (blanks trimmed) stay valid until the next evaluate or until the
    // mark is popped.  Returns the number of expressions.
    int evaluate();
    Term& value(int i) { return *values_[i]; }
    const char* text(int i) const { return texts_[i]; }
    // The list's compiled code (nullptr for an empty default list).
    CodeStream* code() const { return code_; }

private:
    CodeStream* code_ = nullptr;
    Term* values_[kMaxListExpressions] = {};
    const char* texts_[kMaxListExpressions] = {};
};

// The display width of a value (the length of its display text).
int displayWidth(const Term& value);

// The headings line: `prefix`, then each text, separated by one space,
// padded to its value's display width (blanks before the text for numbers,
// after it for the rest).  Shown only under SET HEADING ON.
void printHeadings(const char* prefix, ExpressionList& list, int count);

}  // namespace qb
