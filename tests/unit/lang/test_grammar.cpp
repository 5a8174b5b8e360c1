// Grammar matcher on its own: which grammar a line reaches, commitment,
// abbreviation, backtracking through groups and sub-grammars.  Arguments are
// taken by a test reader that reads one token (a run of letters, digits, "_",
// "." or a quoted string), so these cases stay free of the expression
// compiler; like the compiler, it leaves the text after trailing blanks.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/settings.h"
#include "dbcmd/auxfile.h"
#include "lang/cmdtable.h"
#include "lang/grammar.h"
#include "lang/listcmds.h"
#include "lang/program.h"
#include "lang/setopts.h"
#include "lang/synonyms.h"
#include "lang/varcmds.h"
#include "resident/rescmds.h"
#include "screen/saycmd.h"
#include "screen/wincmds.h"

namespace qb {
namespace {

// The matcher calls take() wherever a grammar wants an argument. A null result says that none
// starts here; any other result is the place where matching goes on. The slots keep the raw text,
// so a test can check which slot an argument landed in.
struct TokenTaker final : ArgumentTaker {
    std::string slot[kSlotCount];
    const char* take(const GrammarArg& arg, const char* text) override {
        const char* p = text;
        // Rest accepts whatever is left, even nothing, so this way never answers null.
        if (arg.way == ArgWay::Rest) {
            p += std::strlen(p);
        } else {
            for (;;) {
                const char* start = p;
                p = token(p);
                // This also refuses a list that ends in a comma: for "a," the second round finds
                // no token, and the whole argument fails without touching its slot.
                if (p == start) return nullptr;
                // The search for a comma uses a second pointer, so that p stays right behind the
                // token and blanks after the argument do not get into the slot.
                const char* q = skipBlanks(p);
                if (!arg.list || *q != ',') break;
                p = skipBlanks(q + 1);
            }
        }
        // The slot gets the whole stretch from the first token to the last, commas and inner
        // blanks included: "x, y" stays "x, y".
        slot[arg.slot].assign(text, p);
        return skipBlanks(p);  // the compiler leaves the text after blanks
    }
    // Returns p unchanged when no token starts there, which the caller takes as failure. Brackets
    // and operators belong to no token, so "(x > 0)" can only be taken as Rest.
    static const char* token(const char* p) {
        if (*p == '"' || *p == '\'') {
            const char* close = std::strchr(p + 1, *p);
            // A string without its closing quote runs to the end of the line.
            return close ? close + 1 : p + std::strlen(p);
        }
        while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '.') ++p;
        return p;
    }
    static const char* skipBlanks(const char* p) {
        while (*p == ' ' || *p == '\t') ++p;
        return p;
    }
};

// Turns the three ways a parse can end into values: a command number, -1 when parseCommand returns
// false, or 0 with the code of the raised error.
struct Outcome {
    int command;  // 0: raised
    ErrorCode error;
};

Outcome parse(const char* text, ParsedCommand& cmd, TokenTaker& taker) {
    // The frame stands outside the try block because the handler below still needs it; declared
    // inside, it would be gone by then.
    CatchFrame frame;
    try {
        if (!parseCommand(text, cmd, taker)) return {-1, 0};
        return {cmd.command, 0};
    } catch (Raised& r) {
        // An error that this frame does not claim is passed on, so it cannot be mistaken for the
        // outcome of the line.
        if (!frame.caught(r)) throw;
        return {0, frame.code()};
    }
}

TEST(Grammar, EveryTableBuilds) {
    // Command grammars count from 1 and sub-grammars by the byte that calls them; both ranges
    // include their last number.
    for (int n = 1; n <= kCommandGrammars; ++n) ASSERT_NE(commandGrammar(n), nullptr) << n;
    for (int s = kSubGrammarFirst; s <= kSubGrammarLast; ++s)
        ASSERT_NE(subGrammar(s), nullptr) << s;
}

TEST(Grammar, LengthFieldsOfTheByteLanguage) {
    std::uint8_t out[64];
    int n =
        buildGrammar(R"("A" [ "B" ] { "C" | "DE" } #2 +12 1:0 7:6P 9:1* <87>)", out, sizeof out);
    // The '{' group works like the '[' group: 9 is the distance from its first length byte to past
    // '}'. The 3 leads from the first alternative's own length byte to that of the next, behind
    // '|', where 0xFF marks the last alternative. "#2" becomes 4, 3, and "+12" becomes 3, 'L',
    // since 'L' is '@' + 12.
    const std::uint8_t expect[] = {'A', '[', 4,   0, 'B', ']',  // distance from first L to past ']'
                                   '{', 9,   0,   3, 'C', '|', 0xFF, 'D', 'E', '}',  4,
                                   3,   3,   'L', 1, '@', 7,   'P',  9,   'J', 0x87, 0};
    // The length is asserted first because the loop indexes expect by n and would run past its end
    // if n were larger.
    ASSERT_EQ(n, static_cast<int>(sizeof expect));
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], expect[i]) << "byte " << i;
}

TEST(Grammar, LinesReachTheirCommand) {
    struct Case {
        const char* text;
        int command;
        ErrorCode error;
    };
    // Four letters are enough for a keyword, so DISP is DISPLAY, while DIS falls through to
    // CmdName like any unknown word. USEX is no USE, yet ?x needs no blank. Once a keyword has
    // matched, the line is committed: SET NOSUCH ON raises 0x6003 and is not tried as a CmdName
    // line. RESUME now raises 0x6004, because the command is complete before the extra word.
    const Case cases[] = {
        {"use", CmdUse, 0},
        {"USE", CmdUse, 0},
        {"USE   ", CmdUse, 0},
        {"USE x INDEX a, b", CmdUse, 0},
        {"USEX", CmdName, 0},
        {"DISP STRU", CmdDisplay, 0},
        {"DIS STRU", CmdName, 0},
        {"disp stru", CmdDisplay, 0},
        {"GO TOP", CmdGo, 0},
        {"GOTO 5", CmdGoto, 0},
        {"??", CmdPrintSameLine, 0},
        {"?", CmdPrint, 0},
        {"?x", CmdPrint, 0},
        {"?   ", 0, 0x6004},
        {"IF", 0, 0x6003},
        {"DO WHILE x", CmdDo, 0},
        {"DO CASE", CmdDo, 0},
        {"DO prog WITH a", CmdDo, 0},
        {"COMP prog", CmdCompile, 0},
        {"COMM", CmdCommand, 0},
        {"ENDDO", CmdEnddo, 0},
        {"x = 5", CmdName, 0},
        {"SET TALK", 0, 0x6003},
        {"SET NOSUCH ON", 0, 0x6003},
        {"RESUME now", 0, 0x6004},
        {"@ 1, 2 SAY a GET b", CmdAt, 0},
    };
    for (const Case& c : cases) {
        // A cleared command and a new taker for each line keep the options, flags and slots of one
        // case out of the next.
        ParsedCommand cmd{};
        TokenTaker taker;
        Outcome o = parse(c.text, cmd, taker);
        EXPECT_EQ(o.command, c.command) << c.text;
        EXPECT_EQ(o.error, c.error) << c.text;
    }
}

TEST(Grammar, OptionsFlagsAndSlots) {
    struct Case {
        const char* text;
        int command;
        int option;
        unsigned flags;
        // -1 leaves the slots unchecked. Only then may slotText be null, as a std::string must not
        // be compared with a null pointer.
        int slot;
        const char* slotText;
    };
    // OFF shows as a missing FlagOn, not as a flag of its own. STORE 1 TO arrays checks that the
    // keyword ARRAY does not match the start of a longer name. "x rest" sets FlagRest, while "x
    // first of all" is no scope clause and goes to slot 0 as text.
    const Case cases[] = {
        {"SET TALK OFF", CmdSet, 25, 0, -1, nullptr},
        {"SET TALK ON", CmdSet, 25, FlagOn, -1, nullptr},
        {"SET DELE ON", CmdSet, 9, FlagOn, -1, nullptr},
        {"SET KEYS OFF", CmdSet, 29, 0, -1, nullptr},
        {"SET COLOR ON", CmdSet, 5, FlagOn, -1, nullptr},
        {"SET COLOR TO W", CmdSet, 79, 0, 0, "W"},
        {"SET DECIMALS TO 4", CmdSet, 64, 0, 0, "4"},
        {"SET KEY 5 TO 'x'", CmdSet, 77, 0, 1, "'x'"},
        {"SET HOTKEY ALT-59 TO 'c'", CmdSet, 71, kHotKeyAlt, 0, "59"},
        {"SET HOTKEY CTRL 30 TO", CmdSet, 71, kHotKeyCtrl, 0, "30"},
        {"SET HOTKEY SHIFT 30 TO", CmdSet, 71, kHotKeyLeftShift | kHotKeyRightShift, 0, "30"},
        {"SET WINDOW SIZE 5, 10", CmdSet, 72, 0, 2, "10"},
        {"SET WINDOW SIZE", CmdSet, 72, kSetWindowSizeKeys, -1, nullptr},
        {"SET WINDOW TO w POSITION 1, 2", CmdSet, 72, 0, 4, "2"},
        {"SET SYNONYM a TO PROGRAM p RESIDENT", CmdSet, 76, kSynonymResident, 1, "p"},
        {"SET PATH TO a,b", CmdSet, 68, 0, 0, "a,b"},
        {"SHOW MEMORY STATUS", CmdShow, 2, 0, -1, nullptr},
        {"SHOW MEMO USAGE", CmdShow, 1, 0, -1, nullptr},
        {"LIST MEMORY", CmdList, 0, FlagAllByDefault, -1, nullptr},
        {"DISPLAY STATUS", CmdDisplay, 1, 0, -1, nullptr},
        {"LIST", CmdList, 3, FlagAllByDefault | FlagScope, -1, nullptr},
        {"LIST OFF NEXT 5 FOR a", CmdList, 3, FlagAllByDefault | FlagScope | kListOff, 7, "a"},
        // A clause after a scope clause that followed an expression list.
        {"LIST a FOR b OFF", CmdList, 3, FlagAllByDefault | FlagScope | kListOff, 7, "b"},
        {"SUM a NEXT 2 TO x", CmdSum, 0, FlagAllByDefault | FlagScope, 1, "x"},
        {"AVERAGE a, b FOR c ALL TO x, y", CmdAverage, 0, FlagAllByDefault | FlagScope | FlagAll, 1,
         "x, y"},
        {"DELETE ALL", CmdDelete, 0, FlagScope | FlagAll, -1, nullptr},
        {"CLEAR", CmdClear, 1, 0, -1, nullptr},
        {"CLEAR TYPEAHEAD", CmdClear, 3, 0, -1, nullptr},
        {"x = 5", CmdName, 1, 0, 0, "5"},
        {"x WITH 1", CmdName, 2, FlagNoTable | FlagAllByDefault | FlagScope, 2, "1"},
        {"x first of all", CmdName, 2, FlagNoTable | FlagAllByDefault | FlagScope, 0,
         "first of all"},
        {"x rest", CmdName, 2, FlagNoTable | FlagAllByDefault | FlagScope | FlagRest, -1, nullptr},
        {"@ 1, 2 CLEAR TO 3, 4 DOUBLE", CmdAt, 2, kAtClear | kAtDouble, 3, "4"},
        {"RETURN TO MASTER", CmdReturn, 0, kReturnToMaster, -1, nullptr},
        {"QUIT WITH v", CmdQuit, 0, 0, 0, "v"},
        {"STORE 1 TO ARRAY a", CmdStore, 0, kStoreToArray, 1, "a"},
        {"STORE 1 TO arrays", CmdStore, 0, 0, 1, "arrays"},
        {"FILE #2 READ LINE WORD v", CmdFile, 3, kFileLine | kFileWord, 0, "v"},
        // Text after the closing words is a comment, taken as a text nobody reads.
        {"ENDIF", CmdEndif, 0, FlagIf, -1, nullptr},
        {"ENDIF (x > 0)", CmdEndif, 0, FlagIf, 0, "(x > 0)"},
        {"ENDDO while not at the end", CmdEnddo, 0, FlagLoop, 0, "while not at the end"},
        {"ENDCASE choice", CmdEndcase, 0, FlagCase, 0, "choice"},
    };
    for (const Case& c : cases) {
        ParsedCommand cmd{};
        TokenTaker taker;
        Outcome o = parse(c.text, cmd, taker);
        // An assertion, since the option, flags and slots of a line that reached the wrong command
        // say nothing.
        ASSERT_EQ(o.command, c.command) << c.text << " error " << std::hex << o.error;
        EXPECT_EQ(cmd.option, c.option) << c.text;
        // The whole flag word is compared, so a bit set by a wrong or abandoned branch fails the
        // case too.
        EXPECT_EQ(cmd.flags, c.flags) << c.text;
        if (c.slot >= 0) {
            EXPECT_EQ(taker.slot[c.slot], c.slotText) << c.text;
        }
    }
}

// Walks a built grammar and the sub-grammars it calls, collecting the flag
// bits it can set and whether it reaches the scope clause (0x89).
void reach(const std::uint8_t* g, unsigned& flags, bool& scope, int depth) {
    // Stops the recursion if sub-grammars should ever call each other in a circle. The assertion
    // only leaves this one call, and it needs a function returning void, which is why the results
    // come back through references.
    ASSERT_LT(depth, 8);
    for (int i = 0; g[i] != 0;) {
        std::uint8_t b = g[i];
        if (b == 3) {
            // The operand is '@' plus the bit number, so 'L' sets bit 12.
            flags |= 1u << (g[i + 1] - '@');
            i += 2;
            continue;
        }
        // These codes carry one operand byte, which must be stepped over and not read as a code.
        // In the bytes 4, 3, 3, 'L' a single step after the 4 would take its operand 3 for a flag
        // code and the next 3 for a bit number.
        if (b == 4 || b == '%' || b == '|' || (b < 0x20 && b != ' ')) {
            i += 2;
            continue;
        }
        // Passes the code and its two length bytes but not the body, as flags inside an optional
        // part count as well.
        if (b == '[') {
            i += 3;
            continue;
        }
        // One byte more than for '[': the first alternative's length byte follows the two of the
        // group. Later alternatives have theirs behind '|', which is passed above.
        if (b == '{') {
            i += 4;
            continue;
        }
        if (b >= kSubGrammarFirst && b <= kSubGrammarLast) {
            if (b == 0x89) scope = true;
            // The flags of all branches and called grammars are joined, so the result is what some
            // line could set, not what one line does set.
            reach(subGrammar(b), flags, scope, depth + 1);
        }
        ++i;
    }
}

TEST(CommandTable, RowPropertiesMatchTheirGrammars) {
    for (int n = 1; n <= kCommandCount; ++n) {
        const CommandRow& row = commandRow(n);
        // The row found under n must carry the number n, or the properties would be compared with
        // another command's grammar.
        ASSERT_EQ(row.number, n);
        ASSERT_NE(row.grammar, nullptr) << n;
        unsigned flags = 0;
        bool scope = false;
        reach(commandGrammar(n), flags, scope, 0);
        // The low three property bits repeat the class flags of the grammar. Equality catches both
        // a missing bit and one left behind after the grammar changed.
        EXPECT_EQ(row.properties & 7u, flags & FlagClassMask) << row.keyword;
        EXPECT_EQ((row.properties & PropScope) != 0, scope) << row.keyword;
    }
}

TEST(CommandTable, KeywordsAndNumbersAreAStoredContract) {
    // The position in this list is the command number, so a new command in the middle would shift
    // all later numbers. If kCommandCount grows without a new name here, the last entry is null
    // and the comparison fails.
    const char* const keywords[kCommandCount + 1] = {
        "(error)",  "WAIT",    "USE",      "SUSPEND",    "SUM",       "STORE",    "SOUND",
        "SKIP",     "SHOW",    "SET",      "SELECT",     "SEEK",      "RETURN",   "RESUME",
        "RESIDENT", "REPLACE", "RELEASE",  "REINDEX",    "RECALL",    "READ",     "QUIT",
        "PUBLIC",   "PRIVATE", "PASTE",    "PARAMETERS", "OTHERWISE", "ON ERROR", "LOOP",
        "LOCATE",   "LIST",    "KEYBOARD", "INPUT",      "INDEX ON",  "IF",       "GOTO",
        "GO",       "FIND",    "FILE",     "EXIT",       "ENDIF",     "ENDDO",    "ENDCASE",
        "ELSE",     "DO",      "DISPLAY",  "DIR",        "DELETE",    "COUNT",    "CONTINUE",
        "COMPILE",  "COMMAND", "CLOSE",    "CLEAR",      "CASE",      "CANCEL",   "AVERAGE",
        "APPEND",   "ACCEPT",  "@",        "??",         "?",         "=",
    };
    for (int n = 0; n <= kCommandCount; ++n) EXPECT_STREQ(commandKeyword(n), keywords[n]) << n;
    // Each keyword (but "=") starts its grammar's text.
    for (int n = 1; n < CmdName; ++n) {
        std::string grammar = commandRow(n).grammar;
        // rfind from position 0 tests for a prefix. The closing quote is left out, so the quoted
        // word in the grammar may go on after the keyword.
        EXPECT_EQ(grammar.rfind(std::string("\"") + keywords[n], 0), 0u) << grammar;
    }
}

TEST(SetOptions, RowsSetTheirOwnOptionNumbers) {
    int count = 0;
    const SetFormRow* rows = setFormRows(count);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        // The added blank ends a number at the end of the form, and searching with a blank behind
        // it keeps "#7 " from matching "#79 ".
        std::string form = std::string(rows[i].form) + " ";
        EXPECT_NE(form.find("#" + std::to_string(rows[i].option) + " "), std::string::npos) << form;
        // Checked both ways: a row below kSetToFirst must have no handler, and a row from there on
        // must have one.
        EXPECT_EQ(rows[i].handler == nullptr, rows[i].option < kSetToFirst) << form;
    }
    // Every ON/OFF option is reachable: by the list or by a form of its own.
    std::string flags = setFlagsNotation();
    std::string forms = setFormsNotation();
    for (const SetFlagRow& row : kSetFlagRows) {
        std::string number = "#" + std::to_string(row.flag) + " ";
        bool inList =
            flags.find(std::string("\"") + row.name + " \" " + number) != std::string::npos;
        // An option marked as OnOffList must be in the list, and one with another form must not
        // be, or it would be defined twice.
        EXPECT_EQ(inList, row.form == SetFlagForm::OnOffList) << row.name;
        if (!inList) {
            // Only the number is looked for here; the test below parses the actual lines.
            EXPECT_NE(forms.find(number), std::string::npos) << row.name;
        }
    }
}

TEST(SetOptions, EveryOnOffOptionParsesToItsNumber) {
    for (const SetFlagRow& row : kSetFlagRows) {
        for (const char* state : {" ON", " OFF"}) {
            std::string line = std::string("SET ") + row.name + state;
            ParsedCommand cmd{};
            TokenTaker taker;
            Outcome o = parse(line.c_str(), cmd, taker);
            ASSERT_EQ(o.command, CmdSet) << line;
            EXPECT_EQ(cmd.option, row.flag) << line;
            // Position 2 tells the two states apart: it is 'N' in " ON" and 'F' in " OFF".
            EXPECT_EQ((cmd.flags & FlagOn) != 0, state[2] == 'N') << line;
        }
    }
}

}  // namespace
}  // namespace qb
