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
#include "core/errors.h"
#include "core/text.h"

namespace qb {

namespace {

// --- the tables ---------------------------------------------------------------

// Command grammars, numbered from 1 in the order they are tried.
constexpr const char* kCommandNotation[kCommandGrammars + 1] = {
    nullptr,
    /*  1 */ R"("WAIT " [ { "TO " 1:0 ! | 2:1 } ])",
    /*  2 */ R"("USE " [ 9:0 [ { "INDEX " 9:1* | "ALIAS " 8:2 } ] ])",
    /*  3 */ R"("SUSPEND " +12)",
    /*  4 */ R"("SUM " <81>)",
    /*  5 */ R"("STORE " [ "ALL " +13 ] 7:0* "TO " [ "ARRAY " +12 ] 8:1*)",
    /*  6 */ R"("SOUND " 6:0 "," 6:1)",
    /*  7 */ R"("SKIP " [ 7:0 ])",
    /*  8 */ R"("SHOW " { "MEMORY USAGE " #1 ! | "MEMORY STATUS " #2 ! | "INTSTATE " #3 ! })",
    /*  9 */ R"("SET " { <88> ! | <8A> ! })",
    /* 10 */ R"("SELECT " { 8:0 ! | 6:0 ! })",
    /* 11 */ R"("SEEK " 7:0)",
    /* 12 */ R"("RETURN " [ "TO MASTER " +12 ])",
    /* 13 */ R"("RESUME ")",
    /* 14 */ R"("RESIDENT " [ "CLEAR " +12 ])",
    /* 15 */ R"("REPLACE " [ <89> ] 8:0 "WITH " 7:6 [ <89> ])",
    /* 16 */ R"("RELEASE " { "ALL " #0 ! | 8:0* #1 ! })",
    /* 17 */ R"("REINDEX ")",
    /* 18 */ R"("RECALL " [ <89> ])",
    /* 19 */ R"("READ " [ "SAVE " +12 ])",
    /* 20 */ R"("QUIT " [ { "NOCLOSE " +12 ! | "WITH " 8:0 ! } ])",
    /* 21 */ R"("PUBLIC " 8:0*)",
    /* 22 */ R"("PRIVATE " 8:0*)",
    /* 23 */ R"("PASTE " +5 { <89> | 7:6* })",
    /* 24 */ R"("PARAMETERS " 8:0*)",
    /* 25 */ R"("OTHERWISE " +2)",
    /* 26 */ R"("ON ERROR " [ 10:0 ])",
    /* 27 */ R"("LOOP ")",
    /* 28 */ R"("LOCATE " +8 <89>)",
    /* 29 */ R"("LIST " +8 <83>)",
    /* 30 */ R"("KEYBOARD " 2:0)",
    /* 31 */ R"("INPUT " <80> #2)",
    /* 32 */ R"("INDEX ON " 7:6P "TO " 9:0)",
    /* 33 */ R"("IF " 5:6 +1)",
    /* 34 */ R"("GOTO " <85>)",
    /* 35 */ R"("GO " <85>)",
    /* 36 */ R"("FIND " 10:0)",
    /* 37 */ R"("FILE " [ "#" 6:1 ] { "OPEN " [ "NEW " +13 ] [ "BINARY " +12 ] 2:0 #1 !)"
             R"( | "WRITE " <82> 7:0 #2 ! | "READ " [ "LINE " +15 ] <82> 8:0 [ "LENGTH " 6:2 ] #3 !)"
             R"( | "CLOSE " #4 ! | "DELETE " 7:0 #5 ! | "RENAME " 7:0 "TO " 7:1 #6 ! })",
    /* 38 */ R"("EXIT ")",
    /* 39 */ R"("ENDIF " +1 [ 10:0 ])",
    /* 40 */ R"("ENDDO " +0 [ 10:0 ])",
    /* 41 */ R"("ENDCASE " +2 [ 10:0 ])",
    /* 42 */ R"("ELSE " +1)",
    /* 43 */ R"("DO " { "WHILE " 5:6 #1 +0 ! | "CASE " #3 +2 ! | 9:0 <84> #2 ! })",
    /* 44 */ R"("DISPLAY " <83>)",
    /* 45 */ R"("DIR " [ 9:0 ])",
    /* 46 */ R"("DELETE " [ <89> ])",
    /* 47 */ R"("COUNT " +8 [ { "TO " 8:0 | <89> } ])",
    /* 48 */ R"("CONTINUE ")",
    /* 49 */ R"("COMPILE " 9:0)",
    /* 50 */ R"("COMMAND ")",
    /* 51 */ R"("CLOSE " { "WINDOW " [ 2:0 ] #1 ! | "DATABASES " #2 ! | "ALL " #3 ! })",
    /* 52 */ R"("CLEAR " #1 [ { "GETS " #2 ! | "TYPEAHEAD " #3 ! } ])",
    /* 53 */ R"("CASE " 5:6 +2)",
    /* 54 */ R"("CANCEL ")",
    /* 55 */ R"("AVERAGE " <81>)",
    /* 56 */ R"("APPEND " [ { "BLANK " +12 ! | 10:0 } ])",
    /* 57 */ R"("ACCEPT " <80> #1)",
    /* 58 */ R"("@" ~ 6:0 "," 6:1 { { "SAY " 7:4 [ "PICTURE " 2:5 ])"
             R"( | "GET " 8:2 [ { "PICTURE " 2:3 | "VALID " 5:6 } ] } #1 !)"
             R"( | [ "CLEAR " +12 ] [ "TO " 6:2 "," 6:3 [ { "DOUBLE " +13 ! | "SCROLL " [ "BY " ] 6:4 ! } ] ] #2 ! })",
    /* 59 */ R"("??" ~ [ 7:0* ])",
    /* 60 */ R"("?" ~ [ 7:0* ])",
    /* 61 */ R"(~ 8:1 { "=" 7:0 #1 ! | <84> [ 10:0 ] #2 ! })",
};

// Shared sub-grammars 0x80..0x8B.
constexpr const char* kSubNotation[kSubGrammarLast - kSubGrammarFirst + 1] = {
    /* 80 prompt and target */
    R"({ "TO " 1:0 ! | 2:1 })",
    /* 81 SUM, AVERAGE */
    R"(+8 [ { "TO " 8:1* | <89> | 7:6P } ])",
    /* 82 FILE data sizes */
    R"([ "BYTE " +12 ] [ "WORD " +13 ] [ "LONG " +14 ])",
    /* 83 LIST and DISPLAY targets */
    R"({ "MEMORY " #0 ! | "STATUS " #1 ! | "STRUCTURE " #2 ! | "HOTKEYS " #4 ! | "KEYS " #5 !)"
    R"( | [ { "OFF " +12 | <89> | 7:6P } ] #3 ! })",
    /* 84 DO program, synonym call */
    R"(+5 +8 [ { <89> | "WITH " 7:2* } ])",
    /* 85 GO, GOTO */
    R"({ "TOP " #1 ! | "BOTTOM " #2 ! | 6:0 #0 ! })",
    /* 86 hot-key names */
    R"([ { "CTRL" +11 | "ALT" +8 | "LSHIFT" +9 | "RSHIFT" +10 | "SHIFT" +9 +10 } [ "-" ] ] 6:0)",
    /* 87 ON/OFF */
    R"({ "ON " +7 ! | "OFF " ! })",
    /* 88 SET option ON/OFF */
    R"({ "ALTERNATE " #0 ! | "BELL " #1 ! | "CARRY " #2 ! | "CATALOG " #3 ! | "CENTURY " #4 !)"
    R"( | "CONFIRM " #6 ! | "CONSOLE " #7 ! | "DEBUG " #8 ! | "DELETED " #9 !)"
    R"( | "DELIMITERS " #10 ! | "DOHISTORY " #11 ! | "ECHO " #12 ! | "ESCAPE " #13 !)"
    R"( | "EXACT " #14 ! | "FIELDS " #15 ! | "FIXED " #16 ! | "HEADING " #17 ! | "HELP " #18 !)"
    R"( | "INTENSITY " #19 ! | "MENUS " #20 ! | "PRINT " #21 ! | "SAFETY " #22 !)"
    R"( | "STATUS " #23 ! | "STEP " #24 ! | "TALK " #25 ! | "TITLE " #26 ! | "UNIQUE " #27 !)"
    R"( | "TRACEPROMPT " #28 ! | "PRODUCTION " #30 ! } <87>)",
    /* 89 record scope clauses */
    R"(+6 { "FOR " 5:7 | "WHILE " 5:8 | "ALL " +3 | "REST " +4 | "RECORD " 6:5 | "NEXT " 6:4 })",
    /* 8A SET forms with values */
    R"({ "DECIMALS TO " 6:0 #64 ! | "FIELDS TO " 7:6* #65 ! | "FORMAT TO " 8:0 #66 !)"
    R"( | "INDEX TO " [ 9:0* ] #67 ! | "PATH TO " [ 10:0 ] #68 ! | "PROCEDURE TO " 8:0 #69 !)"
    R"( | "PASTEDELAY TO " 6:0 #70 ! | "HOTKEY " <86> "TO " [ 2:1 ] #71 !)"
    R"( | "KEYS " <87> #29 ! | "KEY " 6:0 "TO " [ 2:1 ] #77 !)"
    R"( | "WINDOW " { "TO " 2:0 [ <8B> ] ! | <8B> ! | "SIZE " +12 ! | "POSITION " +13 ! | "NEXT " +14 ! } #72 !)"
    R"( | "FILTER TO " [ 5:6 ] #73 ! | "ORDER TO " 6:0 #75 !)"
    R"( | "SYNONYM " 2:0 "TO " #76 [ { "PROGRAM " 2:1 [ "RESIDENT " +12 ] ! | 2:1 +13 } ] !)"
    R"( | "MESSAGE TO " [ 2:0 ] #78 ! | "LOGFILE TO " [ 2:0 ] #80 ! | "PROGBUFFERS TO " 6:0 #81 !)"
    R"( | "FILEBUFFERS TO " 6:0 #82 ! | "SWAPFILE TO " 2:0 #83 ! | "INTBUFFER TO " 2:0 #84 !)"
    R"( | "COLOR " { "TO " 9:0 [ "," 9:1 [ "," 9:2 ] ] #79 ! | <87> #5 ! } ! })",
    /* 8B SET WINDOW size and position */
    R"({ "SIZE " 6:1 "," 6:2 | "POSITION " 6:3 "," 6:4 })",
};

// --- the builder ----------------------------------------------------------------

class Builder {
public:
    Builder(const char* notation, std::uint8_t* out, int size)
        : p_(notation), out_(out), size_(size) {}

    int build() {
        for (skipSpace(); *p_; skipSpace()) token();
        check(depth_ == 0, __LINE__);
        put(0);
        return n_;
    }

private:
    struct Open { char kind; int lenPos; int altPos; };

    static void check(bool ok, int line) {
        if (!ok) internalCheck(0x1000, "grammar", line);
    }
    void put(int b) {
        check(n_ < size_, __LINE__);
        out_[n_++] = static_cast<std::uint8_t>(b);
    }
    void skipSpace() { while (*p_ == ' ') ++p_; }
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

    void token() {
        char c = *p_++;
        switch (c) {
        case '"': literal(); break;
        case '[': open('['); break;
        case '{': open('{'); break;
        case '|': nextAlternative(); break;
        case ']': close('['); break;
        case '}': close('{'); break;
        case '!': put('%'); put('!'); break;
        case '~': put('%'); put('~'); break;
        case '#': {
            int n = number();
            check(n < 255, __LINE__);
            put(4); put(n + 1);
            break;
        }
        case '+': {
            int b = number();
            check(b < 16, __LINE__);
            put(3); put('@' + b);
            break;
        }
        case '<': {
            int hi = hexDigit(*p_++);
            int lo = hexDigit(*p_++);
            int call = hi * 16 + lo;
            check(call >= kSubGrammarFirst && call <= kSubGrammarLast && *p_++ == '>', __LINE__);
            put(call);
            break;
        }
        default:
            --p_;
            argument();
        }
    }

    void literal() {
        for (; *p_ != '"'; ++p_) {
            unsigned char ch = static_cast<unsigned char>(*p_);
            check(ch >= 0x20 && ch < 0x7F && std::strchr("%[]{|}", ch) == nullptr &&
                      !(ch >= 'a' && ch <= 'z'), __LINE__);
            put(ch);
        }
        ++p_;
    }

    void argument() {
        int kind = number();
        check(kind >= 1 && kind < 0x20 && kind != 3 && kind != 4 && *p_++ == ':', __LINE__);
        int slot = number();
        int letter;
        if (*p_ == '*') {
            ++p_;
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

    void open(char kind) {
        check(depth_ < kMaxDepth, __LINE__);
        put(kind);
        Open& o = stack_[depth_++];
        o.kind = kind;
        o.lenPos = n_;
        put(0); put(0);
        o.altPos = -1;
        if (kind == '{') { o.altPos = n_; put(0); }
    }
    void nextAlternative() {
        check(depth_ > 0 && stack_[depth_ - 1].kind == '{', __LINE__);
        Open& o = stack_[depth_ - 1];
        put('|');
        setAltLength(o, n_);
        o.altPos = n_;
        put(0);
    }
    void setAltLength(Open& o, int next) {
        int distance = next - o.altPos;
        check(distance < 0xFF, __LINE__);
        out_[o.altPos] = static_cast<std::uint8_t>(distance);
    }
    void close(char kind) {
        check(depth_ > 0 && stack_[depth_ - 1].kind == kind, __LINE__);
        Open& o = stack_[--depth_];
        put(kind == '[' ? ']' : '}');
        if (kind == '{') out_[o.altPos] = 0xFF;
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

struct Tables {
    std::uint8_t pool[6144];
    const std::uint8_t* command[kCommandGrammars + 1];
    const std::uint8_t* sub[kSubGrammarLast - kSubGrammarFirst + 1];

    Tables() : pool{}, command{}, sub{} {
        int used = 0;
        auto add = [&](const char* notation) {
            std::uint8_t* at = pool + used;
            used += buildGrammar(notation, at, static_cast<int>(sizeof pool) - used);
            return static_cast<const std::uint8_t*>(at);
        };
        for (int i = 1; i <= kCommandGrammars; ++i) command[i] = add(kCommandNotation[i]);
        for (int i = 0; i <= kSubGrammarLast - kSubGrammarFirst; ++i) sub[i] = add(kSubNotation[i]);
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
    std::uint8_t kind;              // '[' or '{'
    const std::uint8_t* lenPos;     // the L L field
    const std::uint8_t* alt;        // choice: the current alternative's length byte
    const char* restart;
    bool matchedOnce;
    std::uint8_t calls;             // call-stack height when opened
};

const std::uint8_t* groupEnd(const Group& g) {
    return g.lenPos + getLe16(g.lenPos);
}

class Matcher {
public:
    Matcher(const std::uint8_t* grammar, const char* text, ParsedCommand& cmd, ArgumentTaker& taker)
        : g_(grammar), t_(text), cmd_(cmd), taker_(taker) {}

    bool run();

private:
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
    if (!isGrammarLetter(b)) letters_ = 0;
    switch (b) {
    case 0:
        if (ncalls_ > 0) { g_ = calls_[--ncalls_]; return Step::Next; }
        if (*t_) raiseError(0x6004);
        return Step::Done;
    case 3:
        cmd_.flags = static_cast<std::uint16_t>(cmd_.flags | (1u << ((*g_++ - '@') & 15)));
        return Step::Next;
    case 4:
        cmd_.option = static_cast<std::uint16_t>(*g_++ - 1);
        return Step::Next;
    case '%': {
        std::uint8_t c = *g_++;
        if (c == '!') endInnermostGroup();
        else if (c == '~') committed_ = true;
        return Step::Next;
    }
    case '[':
    case '{':
        openGroup(b);
        return Step::Next;
    case '|':
    case '}':
        alternativeMatched();
        return Step::Next;
    case ']':
        --ngroups_;
        return Step::Next;
    case ' ':
        return blank();
    default:
        break;
    }
    if (b >= kSubGrammarFirst && b <= kSubGrammarLast) {
        if (ncalls_ == kMaxPendingCalls) internalCheck(0x1000, "cmdparse", __LINE__);
        calls_[ncalls_++] = g_;
        g_ = subGrammar(b);
        return Step::Next;
    }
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
    if (isGrammarLetter(b) && letters_ >= 4 && !isTextLetter(*t_)) {
        while (isGrammarLetter(*g_)) ++g_;     // an abbreviated keyword
        return Step::Next;
    }
    return committed_ ? Step::Mismatch : Step::Fail;
}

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
    if (!decodeArgument(kind, *g_++, arg)) internalCheck(0x1000, "cmdparse", __LINE__);
    while (isBlank(*t_)) ++t_;
    if (*t_ == '\0') return Step::Mismatch;
    const char* after = taker_.take(arg, t_);
    if (after == nullptr) return Step::Mismatch;
    t_ = after;
    return Step::Next;
}

void Matcher::openGroup(std::uint8_t kind) {
    if (ngroups_ == kMaxOpenGroups) internalCheck(0x1000, "cmdparse", __LINE__);
    Group& grp = groups_[ngroups_++];
    grp.kind = kind;
    grp.lenPos = g_;
    g_ += 2;
    grp.alt = nullptr;
    if (kind == '{') { grp.alt = g_; ++g_; }
    grp.restart = t_;
    grp.matchedOnce = false;
    grp.calls = static_cast<std::uint8_t>(ncalls_);
}

void Matcher::endInnermostGroup() {
    if (ngroups_ == 0) internalCheck(0x1000, "cmdparse", __LINE__);
    Group& grp = top();
    g_ = groupEnd(grp);
    ncalls_ = grp.calls;
    --ngroups_;
    if (ngroups_ > 0) top().restart = t_;
}

// '|' or '}': the group repeats from its first alternative.  An alternative
// that matched without taking any text a second time would repeat for ever;
// the group then ends as if its last alternative had failed.
void Matcher::alternativeMatched() {
    Group& grp = top();
    if (grp.matchedOnce && grp.restart == t_) {
        endInnermostGroup();
        return;
    }
    grp.matchedOnce = true;
    grp.restart = t_;
    grp.alt = grp.lenPos + 2;
    g_ = grp.alt + 1;
}

void Matcher::backtrack() {
    letters_ = 0;
    for (;;) {
        if (ngroups_ == 0) raiseError(0x6003);
        Group& grp = top();
        ncalls_ = grp.calls;
        t_ = grp.restart;
        if (grp.kind == '[') {
            g_ = groupEnd(grp);
            --ngroups_;
            return;
        }
        if (*grp.alt != 0xFF) {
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
    case 1: case 8: out.way = ArgWay::Name; break;
    case 9: out.way = ArgWay::Word; break;
    case 10: out.way = ArgWay::Rest; break;
    default: out.way = ArgWay::Expression; break;
    }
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
    if (number < 1 || number > kCommandGrammars) internalCheck(0x1000, "cmdparse", __LINE__);
    return tables().command[number];
}

const std::uint8_t* subGrammar(int number) {
    if (number < kSubGrammarFirst || number > kSubGrammarLast) internalCheck(0x1000, "cmdparse", __LINE__);
    return tables().sub[number - kSubGrammarFirst];
}

bool matchGrammar(const std::uint8_t* grammar, const char* text, ParsedCommand& cmd,
                  ArgumentTaker& taker) {
    return Matcher(grammar, text, cmd, taker).run();
}

bool parseCommand(const char* text, ParsedCommand& cmd, ArgumentTaker& taker) {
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
