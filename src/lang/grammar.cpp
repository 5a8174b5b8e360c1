// grammar: the grammar tables (in readable notation), their builder, and the
// matcher that runs the byte language (see grammar.h).
//
// Invariants: the byte strings are built once, on first use, into a fixed
// pool; every length field is computed by the builder, so a table never
// holds a hand-counted distance.  The matcher never scans for structure
// bytes: it moves between alternatives and to group ends only through the
// length fields, so length bytes may hold any value.
#include "lang/grammar.h"

#include <cstring>

#include "core/bytes.h"
#include "core/errcodes.h"
#include "core/errors.h"
#include "core/text.h"
#include "dbcmd/auxfile.h"
#include "dbcmd/movecmds.h"
#include "dbcmd/totalcmds.h"
#include "lang/cmdtable.h"
#include "lang/listcmds.h"
#include "lang/program.h"
#include "lang/setopts.h"
#include "resident/rescmds.h"
#include "screen/lineedit.h"
#include "screen/wincmds.h"

namespace qb {

// Turns the readable grammar notation into byte strings and runs them against a command line. On
// first use, Tables sends each command row and each shared sub-grammar through Builder into one
// pool. parseCommand then tries the command grammars in number order with a fresh Matcher each
// time, and the first match gives the command number. Matcher walks grammar and text together,
// keeps open groups and pending sub-grammar calls on two small stacks, and hands arguments to the
// ArgumentTaker. Before a grammar commits, a wrong literal just rejects it; afterwards a mismatch
// backtracks through the open groups and raises a syntax error when none is left.
static_assert(kCommandGrammars == kCommandCount, "one grammar per command row");

namespace {

// --- the shared sub-grammars -----------------------------------------------------

// Sub-grammars whose options, flags and slots only the parser and the
// dispatcher read; the others live with the handlers that read their names.
constexpr char kOnOffGrammar[] = R"({ "ON " +7 ! | "OFF " ! })";
// The +6 stands before the group, so the scope flag is set even when no clause follows. No
// alternative ends with "!", so the group repeats and clauses may come in any order, as in "WHILE
// ... FOR ...".
constexpr char kScopeGrammar[] =
    R"(+6 { "FOR " 5:7 | "WHILE " 5:8 | "ALL " +3 | "REST " +4 | "RECORD " 6:5 | "NEXT " 6:4 })";

// Sub-grammars 0x80..0x8B; 0x88 and 0x8A are made from SET's option rows.
constexpr const char* kSubNotation[kSubGrammarLast - kSubGrammarFirst + 1] = {
    kPromptTargetGrammar,     // 80 prompt and target of ACCEPT, INPUT
    kSumTargetsGrammar,       // 81 SUM, AVERAGE: fields, targets, scope
    kFileSizesGrammar,        // 82 FILE READ and WRITE data sizes
    kListTargetGrammar,       // 83 LIST and DISPLAY targets
    kProgramArgsGrammar,      // 84 DO program, synonym call
    kGoTargetGrammar,         // 85 GO, GOTO
    kHotKeyNameGrammar,       // 86 hot-key names
    kOnOffGrammar,            // 87 ON/OFF
    nullptr,                  // 88 SET option ON/OFF (setFlagsNotation)
    kScopeGrammar,            // 89 record scope clauses
    nullptr,                  // 8A SET forms with values (setFormsNotation)
    kWindowPlacementGrammar,  // 8B SET WINDOW size and position
};

// --- the builder ----------------------------------------------------------------

class Builder {
public:
    Builder(const char* notation, std::uint8_t* out, int size)
        : p_(notation), out_(out), size_(size) {}

    int build() {
        for (skipSpace(); *p_; skipSpace()) token();
        // A group still open here would keep its zero length placeholders, so an unclosed bracket
        // is refused.
        check(depth_ == 0, __LINE__);
        put(0);
        return n_;
    }

private:
    // An open group remembers where its length placeholders lie, so close and nextAlternative can
    // fill them in once the distances are known. altPos stays -1 for '[', which has no
    // alternatives.
    struct Open {
        char kind;
        int lenPos;
        int altPos;
    };

    static void check(bool ok, int line) {
        if (!ok) internalCheck(kErrNull, "grammar", line);
    }
    void put(int b) {
        check(n_ < size_, __LINE__);
        out_[n_++] = static_cast<std::uint8_t>(b);
    }
    void skipSpace() {
        while (*p_ == ' ') ++p_;
    }
    int number() {
        check(*p_ >= '0' && *p_ <= '9', __LINE__);
        int v = 0;
        while (*p_ >= '0' && *p_ <= '9') v = v * 10 + (*p_++ - '0');
        return v;
    }
    int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        check(c >= 'A' && c <= 'F', __LINE__);
        return c - 'A' + 10;
    }

    // Consumes one character and dispatches on it; the helpers start just after it. Only the
    // default case steps back, because an argument begins with its kind number.
    void token() {
        char c = *p_++;
        switch (c) {
        case '"': literal(); break;
        case '[': open('['); break;
        case '{': open('{'); break;
        case '|': nextAlternative(); break;
        case ']': close('['); break;
        case '}': close('{'); break;
        case '!':
            put('%');
            put('!');
            break;
        case '~':
            put('%');
            put('~');
            break;
        case '#': {
            int n = number();
            check(n < 255, __LINE__);
            put(4);
            // The operand is stored one higher, so it is never 0: #5 becomes the bytes 4 and 6.
            // The limit of 254 keeps n + 1 within a byte.
            put(n + 1);
            break;
        }
        case '+': {
            int b = number();
            check(b < 16, __LINE__);
            put(3);
            // Bit 7 is stored as 'G' ('@' + 7). Bits above 15 are refused because the flag word
            // has 16.
            put('@' + b);
            break;
        }
        case '<': {
            int hi = hexDigit(*p_++);
            int lo = hexDigit(*p_++);
            int call = hi * 16 + lo;
            // The closing '>' is consumed inside this condition, so the range tests must come
            // before it. "<87>" gives 8 * 16 + 7 = 0x87.
            check(call >= kSubGrammarFirst && call <= kSubGrammarLast && *p_++ == '>', __LINE__);
            put(call);
            break;
        }
        default: --p_; argument();
        }
    }

    void literal() {
        for (; *p_ != '"'; ++p_) {
            unsigned char ch = static_cast<unsigned char>(*p_);
            // Refuses characters the matcher would read as structure, control bytes that are
            // opcodes, and lower case, which could never match since the text is capitalised
            // before comparing. A missing closing quote is caught too, because the final NUL is
            // below 0x20.
            check(ch >= 0x20 && ch < 0x7F && std::strchr("%[]{|}", ch) == nullptr &&
                      !(ch >= 'a' && ch <= 'z'),
                  __LINE__);
            put(ch);
        }
        ++p_;
    }

    void argument() {
        int kind = number();
        // The kind is written as the opcode itself, so it must be below 0x20 and may not be 3 or
        // 4, which mean flag and option.
        check(kind >= 1 && kind < 0x20 && kind != 3 && kind != 4 && *p_++ == ':', __LINE__);
        int slot = number();
        int letter;
        if (*p_ == '*') {
            ++p_;
            // List slots stop at 6 because 'I' + 6 is 'O'; the next letter, 'P', is reserved for
            // slot 6 with its source texts kept. So 7:6* ends in 'O' and 7:6P in 'P'.
            check(slot <= 6, __LINE__);
            letter = 'I' + slot;
        } else if (*p_ == 'P') {
            ++p_;
            check(slot == 6, __LINE__);
            letter = 'P';
        } else {
            check(slot < kSlotCount, __LINE__);
            letter = '@' + slot;
        }
        put(kind);
        put(letter);
    }

    // Writes the opening byte and zero placeholders: two for the group length and, for a choice,
    // one more for the first alternative's length.
    void open(char kind) {
        check(depth_ < kMaxDepth, __LINE__);
        put(kind);
        Open& o = stack_[depth_++];
        o.kind = kind;
        o.lenPos = n_;
        put(0);
        put(0);
        o.altPos = -1;
        if (kind == '{') {
            o.altPos = n_;
            put(0);
        }
    }
    void nextAlternative() {
        check(depth_ > 0 && stack_[depth_ - 1].kind == '{', __LINE__);
        Open& o = stack_[depth_ - 1];
        // The '|' goes out first, so that n_ is the position of the next alternative's length
        // byte, the point the previous distance must reach.
        put('|');
        setAltLength(o, n_);
        o.altPos = n_;
        put(0);
    }
    void setAltLength(Open& o, int next) {
        int distance = next - o.altPos;
        // 0xFF marks the last alternative, so a real distance has to stay below it.
        check(distance < 0xFF, __LINE__);
        out_[o.altPos] = static_cast<std::uint8_t>(distance);
    }
    void close(char kind) {
        check(depth_ > 0 && stack_[depth_ - 1].kind == kind, __LINE__);
        Open& o = stack_[--depth_];
        put(kind == '[' ? ']' : '}');
        if (kind == '{') out_[o.altPos] = 0xFF;
        // For [ "ON " ] built at position 0 the length field is at 1, the text at 3 to 5 and ']'
        // at 6; n_ is then 7 and the distance 6, which groupEnd adds to 1 to land just past the
        // bracket.
        int distance = n_ - o.lenPos;
        putLe16(out_ + o.lenPos, static_cast<std::uint16_t>(distance));
    }

    static constexpr int kMaxDepth = 16;
    const char* p_;
    std::uint8_t* out_;
    int size_;
    int n_ = 0;
    Open stack_[kMaxDepth];
    int depth_ = 0;
};

// The pointers lead into the object's own pool, so a copy would still point into the original;
// tables() therefore hands out a reference.
struct Tables {
    std::uint8_t pool[6144];
    const std::uint8_t* command[kCommandGrammars + 1];
    const std::uint8_t* sub[kSubGrammarLast - kSubGrammarFirst + 1];

    Tables() : pool{}, command{}, sub{} {
        int used = 0;
        auto add = [&](const char* notation) {
            std::uint8_t* at = pool + used;
            // Passing the room left in the pool makes an overfull pool fail in Builder::put
            // instead of writing past the end.
            used += buildGrammar(notation, at, static_cast<int>(sizeof pool) - used);
            return static_cast<const std::uint8_t*>(at);
        };
        // Starts at 1 because row 0 has no grammar; command[0] stays nullptr.
        for (int i = 1; i <= kCommandGrammars; ++i) command[i] = add(commandRow(i).grammar);
        for (int i = 0; i <= kSubGrammarLast - kSubGrammarFirst; ++i)
            sub[i] = add(subGrammarNotation(kSubGrammarFirst + i));
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// --- the matcher ----------------------------------------------------------------

bool isGrammarLetter(std::uint8_t b) { return b >= 'A' && b <= 'Z'; }
bool isTextLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct Group {
    std::uint8_t kind;           // '[' or '{'
    const std::uint8_t* lenPos;  // the L L field
    const std::uint8_t* alt;     // choice: the current alternative's length byte
    // The text position a mismatch returns to. It moves forward as repetitions and inner groups
    // complete, so text they matched is kept.
    const char* restart;
    const char* iterationStart;  // choice: where the current repetition began
    bool matchedOnce;
    // Leaving the group cuts the call stack back to this height, which drops sub-grammar calls
    // made inside it.
    std::uint8_t calls;  // call-stack height when opened
};

const std::uint8_t* groupEnd(const Group& g) { return g.lenPos + getLe16(g.lenPos); }

class Matcher {
public:
    Matcher(const std::uint8_t* grammar, const char* text, ParsedCommand& cmd, ArgumentTaker& taker)
        : g_(grammar), t_(text), cmd_(cmd), taker_(taker) {}

    bool run();

private:
    // Mismatch leads to backtracking, Fail rejects the whole grammar so that the next one can be
    // tried, and Done is a complete match.
    enum class Step { Next, Mismatch, Fail, Done };

    Step step();
    Step literal(std::uint8_t b);
    Step blank();
    Step argument(std::uint8_t kind);
    void openGroup(std::uint8_t kind);
    void endInnermostGroup();
    void alternativeMatched();
    void backtrack();

    Group& top() { return groups_[ngroups_ - 1]; }

    const std::uint8_t* g_;
    const char* t_;
    ParsedCommand& cmd_;
    ArgumentTaker& taker_;
    bool committed_ = false;
    // Letters matched so far in the current keyword; literal uses it to accept abbreviations.
    int letters_ = 0;
    Group groups_[kMaxOpenGroups];
    int ngroups_ = 0;
    const std::uint8_t* calls_[kMaxPendingCalls];
    int ncalls_ = 0;
};

bool Matcher::run() {
    for (;;) {
        switch (step()) {
        case Step::Next: break;
        case Step::Mismatch: backtrack(); break;
        case Step::Fail: return false;
        case Step::Done: return true;
        }
    }
}

Matcher::Step Matcher::step() {
    std::uint8_t b = *g_++;
    // A byte that is not a capital ends the keyword, so each word has to reach the abbreviation
    // minimum by itself.
    if (!isGrammarLetter(b)) letters_ = 0;
    switch (b) {
    case 0:
        if (ncalls_ > 0) {
            g_ = calls_[--ncalls_];
            return Step::Next;
        }
        // Text left over raises here instead of returning false, so no later grammar is tried.
        if (*t_) raiseError(kErrUnrecognizedElement);
        return Step::Done;
    case 3:
        cmd_.flags = static_cast<std::uint16_t>(cmd_.flags | (1u << ((*g_++ - '@') & 15)));
        return Step::Next;
    case 4: cmd_.option = static_cast<std::uint16_t>(*g_++ - 1); return Step::Next;
    case '%': {
        std::uint8_t c = *g_++;
        if (c == '!') endInnermostGroup();
        else if (c == '~') committed_ = true;
        return Step::Next;
    }
    case '[':
    case '{': openGroup(b); return Step::Next;
    case '|':
    case '}': alternativeMatched(); return Step::Next;
    // g_ is already past the ']', so leaving the stack is enough. The enclosing group's restart is
    // not moved: a later mismatch there gives this text back as well.
    case ']': --ngroups_; return Step::Next;
    case ' ': return blank();
    default: break;
    }
    if (b >= kSubGrammarFirst && b <= kSubGrammarLast) {
        if (ncalls_ == kMaxPendingCalls) internalCheck(kErrNull, "cmdparse", __LINE__);
        // g_ has already passed the call byte, so it is the place to continue when the
        // sub-grammar's 0 is reached.
        calls_[ncalls_++] = g_;
        g_ = subGrammar(b);
        return Step::Next;
    }
    // 0, 3 and 4 were handled above, so a remaining byte below 0x20 is an argument kind.
    if (b < 0x20) return argument(b);
    return literal(b);
}

Matcher::Step Matcher::literal(std::uint8_t b) {
    char c = upper(*t_);
    if (c != '\0' && static_cast<std::uint8_t>(c) == b) {
        ++t_;
        if (isGrammarLetter(b)) ++letters_;
        return Step::Next;
    }
    // Once four letters have matched, a word that stops in the text counts as the whole keyword.
    // For "RECORD " and the text "RECO 5", the second R meets the blank, the D is skipped and the
    // blank byte comes next. "RECOX" is refused because X is a letter.
    if (isGrammarLetter(b) && letters_ >= 4 && !isTextLetter(*t_)) {
        while (isGrammarLetter(*g_)) ++g_;  // an abbreviated keyword
        return Step::Next;
    }
    return committed_ ? Step::Mismatch : Step::Fail;
}

// A blank after the literals so far also commits the grammar: from here on a mismatch is an error
// in this command rather than a reason to try another. The end of the text counts as a blank, so a
// bare keyword matches too.
Matcher::Step Matcher::blank() {
    const char* p = t_;
    while (isBlank(*p)) ++p;
    if (p != t_ || *p == '\0') {
        t_ = p;
        committed_ = true;
        return Step::Next;
    }
    return committed_ ? Step::Mismatch : Step::Fail;
}

Matcher::Step Matcher::argument(std::uint8_t kind) {
    GrammarArg arg;
    if (!decodeArgument(kind, *g_++, arg)) internalCheck(kErrNull, "cmdparse", __LINE__);
    while (isBlank(*t_)) ++t_;
    // A missing argument is a mismatch even before the grammar commits, so it backtracks, and
    // raises a syntax error if no group is open.
    if (*t_ == '\0') return Step::Mismatch;
    const char* after = taker_.take(arg, t_);
    if (after == nullptr) return Step::Mismatch;
    t_ = after;
    return Step::Next;
}

void Matcher::openGroup(std::uint8_t kind) {
    if (ngroups_ == kMaxOpenGroups) internalCheck(kErrNull, "cmdparse", __LINE__);
    Group& grp = groups_[ngroups_++];
    grp.kind = kind;
    // g_ is just past the opening byte, at the length field. It then moves over the two length
    // bytes and, for a choice, the first alternative's length byte.
    grp.lenPos = g_;
    g_ += 2;
    grp.alt = nullptr;
    if (kind == '{') {
        grp.alt = g_;
        ++g_;
    }
    grp.restart = t_;
    grp.iterationStart = t_;
    grp.matchedOnce = false;
    grp.calls = static_cast<std::uint8_t>(ncalls_);
}

void Matcher::endInnermostGroup() {
    if (ngroups_ == 0) internalCheck(kErrNull, "cmdparse", __LINE__);
    Group& grp = top();
    g_ = groupEnd(grp);
    // The "!" may stand in a sub-grammar called from inside the group; its pending return is
    // dropped because g_ continues after the group.
    ncalls_ = grp.calls;
    --ngroups_;
    // Moves the enclosing group's restart past the finished group, so a later mismatch there does
    // not give back the text just matched.
    if (ngroups_ > 0) top().restart = t_;
}

// '|' or '}': the group repeats from its first alternative.  An alternative
// that matched without taking any text a second time would repeat for ever;
// the group then ends as if its last alternative had failed.  Progress is
// measured from where the repetition began: an inner group that ended moves
// `restart` on, which is no sign of an empty match.
void Matcher::alternativeMatched() {
    Group& grp = top();
    if (grp.matchedOnce && grp.iterationStart == t_) {
        endInnermostGroup();
        return;
    }
    grp.matchedOnce = true;
    grp.restart = t_;
    grp.iterationStart = t_;
    // Back to the first alternative, whose length byte follows the two group length bytes. The
    // repetition ends when no alternative matches and backtrack sees matchedOnce.
    grp.alt = grp.lenPos + 2;
    g_ = grp.alt + 1;
}

// Finds the next place to go on after a mismatch. An optional group is skipped, and a choice moves
// to its next alternative. A choice with none left ends successfully if it matched before;
// otherwise the search passes to the enclosing group.
void Matcher::backtrack() {
    letters_ = 0;
    for (;;) {
        if (ngroups_ == 0) raiseError(kErrSyntax);
        Group& grp = top();
        ncalls_ = grp.calls;
        // Text taken since the last restart point is given back; flags, options and arguments
        // already stored are not undone.
        t_ = grp.restart;
        if (grp.kind == '[') {
            g_ = groupEnd(grp);
            --ngroups_;
            return;
        }
        if (*grp.alt != 0xFF) {
            // The stored distance runs from one length byte to the next, so adding it lands on the
            // next alternative's length byte and its grammar starts one further.
            grp.alt += *grp.alt;
            g_ = grp.alt + 1;
            return;
        }
        g_ = groupEnd(grp);
        bool matched = grp.matchedOnce;
        --ngroups_;
        if (matched) {
            if (ngroups_ > 0) top().restart = t_;
            return;
        }
    }
}

}  // namespace

bool decodeArgument(std::uint8_t kind, std::uint8_t letter, GrammarArg& out) {
    // '@' to 'H' are the nine single slots 0 to 8, and 'I' to 'O' the list slots 0 to 6. These
    // ranges must agree with the letters Builder::argument writes.
    if (letter >= '@' && letter <= 'H') {
        out.slot = static_cast<std::uint8_t>(letter - '@');
        out.list = false;
        out.keepText = false;
    } else if (letter >= 'I' && letter <= 'O') {
        out.slot = static_cast<std::uint8_t>(letter - 'I');
        out.list = true;
        out.keepText = false;
    } else if (letter == 'P') {
        out.slot = 6;
        out.list = true;
        out.keepText = true;
    } else {
        return false;
    }
    out.kind = kind;
    switch (kind) {
    case 1:
    case 8: out.way = ArgWay::Name; break;
    case 9: out.way = ArgWay::Word; break;
    case 10: out.way = ArgWay::Rest; break;
    default: out.way = ArgWay::Expression; break;
    }
    // Built up from the slot number: 5:7 gives 0x1007 | 0x0400 = 0x1407, and 7:6P gives 0x1006 |
    // 0x8000 | 0x4000 | 0x0400 = 0xD406.
    unsigned flags = 0x1000u + out.slot;
    if (out.list) flags |= 0x8000;
    if (out.keepText) flags |= 0x4000;
    if (out.slot >= 6) flags |= 0x0400;
    if (out.way == ArgWay::Name) flags |= 0x2000;
    out.compileFlags = static_cast<std::uint16_t>(flags);
    return true;
}

int buildGrammar(const char* notation, std::uint8_t* out, int size) {
    return Builder(notation, out, size).build();
}

const std::uint8_t* commandGrammar(int number) {
    if (number < 1 || number > kCommandGrammars) internalCheck(kErrNull, "cmdparse", __LINE__);
    return tables().command[number];
}

const char* subGrammarNotation(int number) {
    if (number < kSubGrammarFirst || number > kSubGrammarLast)
        internalCheck(kErrNull, "cmdparse", __LINE__);
    // These two have nullptr in kSubNotation, so they must be answered before the table is read.
    if (number == 0x88) return setFlagsNotation();
    if (number == 0x8A) return setFormsNotation();
    return kSubNotation[number - kSubGrammarFirst];
}

const std::uint8_t* subGrammar(int number) {
    if (number < kSubGrammarFirst || number > kSubGrammarLast)
        internalCheck(kErrNull, "cmdparse", __LINE__);
    return tables().sub[number - kSubGrammarFirst];
}

bool matchGrammar(const std::uint8_t* grammar, const char* text, ParsedCommand& cmd,
                  ArgumentTaker& taker) {
    return Matcher(grammar, text, cmd, taker).run();
}

bool parseCommand(const char* text, ParsedCommand& cmd, ArgumentTaker& taker) {
    // Cleared once, before the first grammar and not between tries. cmd.command is written on a
    // match alone, so it is not meaningful after false.
    cmd.option = 0;
    cmd.flags = 0;
    for (int n = 1; n <= kCommandGrammars; ++n) {
        if (matchGrammar(commandGrammar(n), text, cmd, taker)) {
            cmd.command = static_cast<std::uint8_t>(n);
            return true;
        }
    }
    return false;
}

}  // namespace qb
