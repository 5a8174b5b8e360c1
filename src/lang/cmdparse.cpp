// cmdparse: compiling command lines and dispatching compiled commands (see
// cmdparse.h).
//
// Invariants:
//   - compileCommandLine appends exactly one statement's code (or nothing)
//     and never raises for bad input: every error of substitution, matching
//     or argument compilation becomes an error command;
//   - the nine argument codes of a line are owned by the SlotTaker that made
//     them and released on every path;
//   - dispatchCommand leaves the command depth, the temporary mark, the
//     scope and the scope-in-use flag as it found them, also on error.
#include "lang/cmdparse.h"

#include <cstring>

#include "core/bytes.h"
#include "core/errcodes.h"
#include "core/errors.h"
#include "core/services.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/dcode.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "expr/term.h"
#include "lang/cmdtable.h"
#include "lang/grammar.h"
#include "lang/program.h"
#include "lang/synonyms.h"
#include "lang/varcmds.h"

namespace qb {

namespace cmdparsedetail {
int depth = 0;
}  // namespace cmdparsedetail

namespace {

// Characters that end a word argument (besides blank and tab).
constexpr const char kWordDelimiters[] = ",=|\";<>[] \t";

void* noTableScope(const ScopeRequest& request) {
    if (request.worksWithoutTable) return nullptr;
    raiseError(kErrNoTable);
}
void noScopeRemove(void*) {}
bool noScopeFlag() { return false; }
void noScopeRestore(bool) {}

// The scope hooks of the services record, each member defaulted.
ScopeHooks scopeHooks() {
    const ScopeHooks& h = services().scope;
    return ScopeHooks{h.build ? h.build : noTableScope, h.remove ? h.remove : noScopeRemove,
                      h.saveFlag ? h.saveFlag : noScopeFlag,
                      h.restoreFlag ? h.restoreFlag : noScopeRestore};
}

bool isLineSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// --- argument code ------------------------------------------------------------

// A memory stream holding SLOT k and a Character literal of `text`.
CodeStream* textConstant(int slot, const char* text) {
    std::size_t n = std::strlen(text);
    if (n > kMaxStringLength) n = kMaxStringLength;
    StreamRef s(createStream(kMemoryStreamHandle, true));
    emitSlotMark(s, slot);
    unreserve(s, 1);  // the trailing END
    emitPushCharacter(s, text, static_cast<int>(n));
    emitOp(s, OpEnd);
    return s.take();
}

class SlotTaker final : public ArgumentTaker {
public:
    SlotTaker() = default;
    SlotTaker(const SlotTaker&) = delete;
    SlotTaker& operator=(const SlotTaker&) = delete;
    ~SlotTaker() { releaseAll(); }

    const char* take(const GrammarArg& arg, const char* text) override {
        const char* end = text;
        CodeStream* code;
        std::uint16_t nameFlags = static_cast<std::uint16_t>(arg.compileFlags & 0x900F);
        switch (arg.way) {
        case ArgWay::Word: code = compileNameList(&end, kWordDelimiters, nameFlags); break;
        case ArgWay::Rest: code = compileNameList(&end, "", nameFlags); break;
        default: code = compileExpression(text, &end, arg.compileFlags); break;
        }
        if (code == nullptr) return nullptr;
        put(arg.slot, code);
        return end;
    }

    void put(int slot, CodeStream* code) {
        if (code_[slot]) releaseStream(code_[slot]);
        code_[slot] = code;
    }

    // Appends every slot's code to `stream`, releasing it.
    void appendTo(CodeStream* stream) {
        for (int k = 0; k < kSlotCount; ++k) {
            if (!code_[k]) continue;
            appendStream(stream, code_[k]);
            releaseStream(code_[k]);
            code_[k] = nullptr;
        }
    }

    void releaseAll() {
        for (CodeStream*& c : code_) {
            if (c) releaseStream(c);
            c = nullptr;
        }
    }

private:
    CodeStream* code_[kSlotCount] = {};
};

void emitRecord(CodeStream* stream, const ParsedCommand& cmd) {
    std::uint8_t record[5] = {cmd.command};
    putLe16(record + 1, cmd.option);
    putLe16(record + 3, cmd.flags);
    emitCommand(stream, 5, record);
}

// A program line that needed substitution: its raw text, compiled anew each
// time it runs.
std::uint16_t emitDeferred(CodeStream* stream, const char* text) {
    SlotTaker slots;
    slots.put(0, textConstant(0, text));
    slots.appendTo(stream);
    std::uint8_t record = CmdDeferred;
    emitCommand(stream, 1, &record);
    return 0x87;
}

std::uint16_t emitErrorCommand(CodeStream* stream, ErrorCode code, const char* text) {
    SlotTaker slots;
    if (text) slots.put(0, textConstant(0, text));
    slots.appendTo(stream);
    emitRecord(stream, ParsedCommand{CmdError, code, 0});
    return 0x80;
}

// Substitutes and parses `text`; on success the slots hold the arguments.
// Returns 0 for a deferred line (already emitted), else 1.
int parseLine(CodeStream* stream, const char* text, bool immediate, ParsedCommand& cmd,
              SlotTaker& slots) {
    bool substituted = expandMacros(text, nullptr, TagParTmp);
    if (substituted && !immediate) {
        emitDeferred(stream, text);
        return 0;
    }
    // The working copy, also without a substitution: "&&" ends every line.
    if (!parseCommand(macroResult(), cmd, slots)) internalCheck(kErrNull, "cmdparse", 335);
    return 1;
}

}  // namespace

std::uint16_t compileCommandLine(CodeStream* stream, const char* text, bool immediate) {
    while (isLineSpace(*text)) ++text;
    if (*text == '\0' || *text == '*' || (text[0] == '&' && text[1] == '&')) return 0;

    ParsedCommand cmd{};
    SlotTaker slots;
    bool failed = false;
    ErrorCode code = 0;
    char failedText[kErrorTextMax + 1] = "";
    bool hasText = false;
    {
        CatchFrame frame;
        try {
            if (parseLine(stream, text, immediate, cmd, slots) == 0) return 0x87;
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            failed = true;
            code = frame.code();
            if (frame.text()) {
                std::strncpy(failedText, frame.text(), kErrorTextMax);
                hasText = true;
            }
        }
    }
    if (failed) {
        slots.releaseAll();
        return emitErrorCommand(stream, code, hasText ? failedText : nullptr);
    }
    slots.appendTo(stream);
    emitRecord(stream, cmd);
    return static_cast<std::uint16_t>(0x80 + (cmd.flags & FlagClassMask));
}

std::uint16_t compileErrorLine(CodeStream* stream, ErrorCode code) {
    return emitErrorCommand(stream, code, nullptr);
}

void executeCommandText(const char* text, std::uint8_t mask) {
    CodeStream* stream = createStream(kMemoryStreamHandle, true);
    int savedDepth = cmdparsedetail::depth;
    cmdparsedetail::depth = 0;
    CatchFrame frame;
    try {
        std::uint16_t result = compileCommandLine(stream, text, true);
        if (result != 0 && (mask == 0 || (mask & result) != 0)) runCode(stream);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        cmdparsedetail::depth = savedDepth;
        releaseStream(stream);
        reraise(frame);
    }
    cmdparsedetail::depth = savedDepth;
    releaseStream(stream);
}

namespace {

struct CommandState {
    void* scope = nullptr;
    bool scopeFlag = false;
};

ScopeRequest scopeRequestOf(std::uint16_t flags, ArgSlots& slots, const std::uint8_t* record) {
    ScopeRequest r{};
    r.next = slotTerm(slots, 4);
    r.recordNumber = slotTerm(slots, 5);
    r.forCond = slotTerm(slots, 7);
    r.whileCond = slotTerm(slots, 8);
    r.all = (flags & FlagAll) != 0;
    r.rest = (flags & FlagRest) != 0;
    r.allByDefault = (flags & FlagAllByDefault) != 0;
    r.worksWithoutTable = (flags & FlagNoTable) != 0;
    r.command = record;
    return r;
}

// A command without a record scope: its mark, the command depth and the
// scope-in-use flag are put back by a guard on every way out, with no catch
// frame of its own (none of those steps can raise once the mark exists).
class PlainCommand {
public:
    PlainCommand() : hooks_(services().scope) {
        pushTemp();
        ++cmdparsedetail::depth;
        flag_ = hooks_.saveFlag ? hooks_.saveFlag() : false;
    }
    ~PlainCommand() {
        if (tempDepth() > 0) popTemp();
        if (hooks_.restoreFlag) hooks_.restoreFlag(flag_);
        --cmdparsedetail::depth;
    }
    PlainCommand(const PlainCommand&) = delete;
    PlainCommand& operator=(const PlainCommand&) = delete;

private:
    const ScopeHooks& hooks_;  // the services record lives for the process
    bool flag_ = false;
};

void runPlainCommand(std::uint8_t command, std::uint16_t flags, std::uint16_t option,
                     ArgSlots& slots, CommandHandler handler) {
    {
        PlainCommand guard;
        if (handler == nullptr) raiseNotSupported(commandKeyword(command));
        handler(flags, option, slots);
    }
    traceAfterCommand();
}

void endCommand(CommandState& state) {
    ScopeHooks scope = scopeHooks();
    if (state.scope) scope.remove(state.scope);
    state.scope = nullptr;
    popTemp();
    scope.restoreFlag(state.scopeFlag);
    --cmdparsedetail::depth;
}

}  // namespace

void dispatchCommand(const std::uint8_t* record, int n, ArgSlots& slots) {
    CommandHandler handler = nullptr;
    if (n == 5) handler = commandRow(record[0] <= kCommandCount ? record[0] : 0).handler;
    dispatchCommandWith(record, n, slots, handler);
}

void dispatchCommandWith(const std::uint8_t* record, int n, ArgSlots& slots,
                         CommandHandler handler) {
    if (n < 1) internalCheck(kErrNull, "cmdparse", __LINE__);
    if (record[0] == CmdDeferred) {
        const char* line = slotText(slots, 0);
        if (line == nullptr) raiseError(kErrDamagedCode);  // damaged compiled code
        executeCommandText(line, currentFrame()->skipMode);
        return;
    }
    if (n != 5) internalCheck(kErrNull, "cmdparse", __LINE__);
    std::uint8_t command = record[0];
    std::uint16_t option = getLe16(record + 1);
    std::uint16_t flags = getLe16(record + 3);
    if (command > kCommandCount) internalCheck(kErrNull, "cmdparse", __LINE__);
    if (!(flags & FlagScope)) {
        runPlainCommand(command, flags, option, slots, handler);
        return;
    }

    pushTemp();
    CommandState state;
    ++cmdparsedetail::depth;
    state.scopeFlag = scopeHooks().saveFlag();
    CatchFrame frame;
    try {
        if (flags & FlagScope)
            state.scope = scopeHooks().build(scopeRequestOf(flags, slots, record));
        if (handler == nullptr) raiseNotSupported(commandKeyword(command));
        handler(flags, option, slots);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        endCommand(state);
        reraise(frame);
    }
    endCommand(state);
    // The trace hook runs after the command: its errors go to the caller's
    // frames, not to this command's frame (no longer in its try block).
    frame.pop();
    traceAfterCommand();
}

// --- statements the runner runs without dispatching them ----------------------------

std::uint8_t statementKindOf(const std::uint8_t* record) {
    std::uint16_t option = getLe16(record + 1);
    std::uint16_t flags = getLe16(record + 3);
    if (flags & FlagScope) return KindGeneral;
    switch (record[0]) {
    case CmdName: return option == NameAssign ? KindAssign : KindGeneral;
    case CmdDo:
        return option == DoWhile ? KindDoWhile : option == DoCase ? KindDoCase : KindGeneral;
    case CmdIf: return KindIf;
    case CmdEnddo: return KindEnddo;
    case CmdElse: return KindElse;
    case CmdEndif: return KindEndif;
    case CmdLoop: return KindLoop;
    case CmdExit: return KindExit;
    case CmdOtherwise: return KindOtherwise;
    case CmdEndcase: return KindEndcase;
    case CmdCase: return KindCase;
    default: return KindGeneral;
    }
}

bool statementWantsCondition(std::uint8_t kind) { return kind != KindCase || caseWantsCondition(); }

bool afterAssignment() {
    talkWindow();
    return traceAfterCommand();
}

int commandDepth() { return cmdparsedetail::depth; }
void resetCommandDepth() { cmdparsedetail::depth = 0; }

}  // namespace qb
