// cmdparse: turning a command line into compiled code, and running the
// compiled command.
//
// compileCommandLine matches the line against the grammars (grammar.h),
// compiles each argument into its slot with the expression compiler and
// appends the slots' code and a CMD instruction to a stream.  A line that
// does not compile becomes an error command (number 0, the ErrorCode as
// option, the error text in slot 0), so compilation itself never fails on
// bad input.  A program line that needed macro substitution is kept as its
// raw text (command 0xFF, class 7) and compiled anew each time it runs.
//
// dispatchCommand is the evaluator's CMD operation: it builds the record
// scope through the scope hook, calls the handler of the command's row
// (cmdtable.h) and keeps the command depth, after which the trace hook runs
// at depth 0.
#pragma once
#include <cstdint>

#include "core/services.h"
#include "expr/slots.h"

namespace qb {

struct CodeStream;
struct Term;

// Result: 0 nothing appended (blank or comment); 0x80 + class for a
// command (class = flag bits 0-2, 0 for an error command); 0x87 for a
// deferred line (only when `immediate` is false).
std::uint16_t compileCommandLine(CodeStream* stream, const char* text, bool immediate);
// Appends a statement that raises `code` when it runs, as a line that does
// not compile does; returns 0x80.
std::uint16_t compileErrorLine(CodeStream* stream, ErrorCode code);

// Compiles `text` into a temporary stream and runs it when `mask` is 0 or
// shares a bit with the compile result.  The command depth is 0 while it
// runs and restored afterwards.
void executeCommandText(const char* text, std::uint8_t mask);

// The CMD operation: `record` holds `n` bytes (1 for a deferred line, else
// 5: command, option low/high, flags low/high).  Calls the handler of the
// command's row in the command table.
void dispatchCommand(const std::uint8_t* record, int n, ArgSlots& slots);
// As dispatchCommand with `handler` in place of the row's (nullptr: 0x6037
// with the command's keyword); for dispatchers that stand in front of the
// table, such as test doubles.
void dispatchCommandWith(const std::uint8_t* record, int n, ArgSlots& slots,
                         CommandHandler handler);

// The statements the runner runs without dispatching them (the hooks of
// services().statements): the kind of a command record, whether a kind
// evaluates its condition, and what follows a stored assignment (with the
// trace hook, as dispatch runs it after a command).  The block logic of a
// kind is lang/program's runStatementKind.
std::uint8_t statementKindOf(const std::uint8_t* record);
bool statementWantsCondition(std::uint8_t kind);
bool afterAssignment();

// Commands in progress (0 at the command loop).
namespace cmdparsedetail {
extern int depth;  // cmdparse.cpp: commandDepth()
}  // namespace cmdparsedetail
int commandDepth();
// What dispatch does around a command it does not run itself: the command
// depth, restored on every way out, and the trace hook after a command at
// the command loop.
class CommandDepth {
public:
    CommandDepth() { ++cmdparsedetail::depth; }
    ~CommandDepth() { --cmdparsedetail::depth; }
    CommandDepth(const CommandDepth&) = delete;
    CommandDepth& operator=(const CommandDepth&) = delete;
};
// True when it ran the hook.
inline bool traceAfterCommand() {
    if (cmdparsedetail::depth != 0 || !services().trace) return false;
    services().trace();
    return true;
}
void resetCommandDepth();  // panic recovery

// --- record scopes (a hook of the services record) --------------------------------
// Record scopes.  build() is called for a command whose grammar reached its
// scope clause; it returns an opaque token for the scope it installed (or
// nullptr for none).  remove() undoes it after the handler; saveFlag() and
// restoreFlag() keep the scope-in-use flag across the command.  The default
// builder knows no tables: it raises 0x6009 unless the command works without
// a table (flag bit 5).  A null member of the hooks given restores that
// default.
struct ScopeRequest {
    const Term* next;             // slot 4 (NEXT n) or nullptr
    const Term* recordNumber;     // slot 5 (RECORD n) or nullptr
    const Term* forCond;          // slot 7 (a Code term) or nullptr
    const Term* whileCond;        // slot 8 (a Code term) or nullptr
    bool all, rest;               // flag bits 3, 4
    bool allByDefault;            // flag bit 8
    bool worksWithoutTable;       // flag bit 5
    const std::uint8_t* command;  // the command's 5-byte record (scope owner)
};
// The hooks are services().scope (core/services.h); the _TRACE hook run
// after a command started at depth 0 is services().trace.

}  // namespace qb
