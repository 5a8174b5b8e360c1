// grammar: the command grammars and the small machine that matches them.
//
// A grammar is a byte string ending with 0.  Its bytes are:
//   0                    end of the grammar / return from a sub-grammar
//   3 c                  set flag bit (c - '@')
//   4 n                  set the option to n - 1
//   k s (k = 1, 2, 5-31) an argument of kind k into the slot letter s
//   ' '                  one or more blanks or tabs, or the end of the text
//   '%' '!'              end the innermost open group now
//   '%' '~'              commit this grammar
//   '[' L L ... ']'      optional group; L L = little-endian distance from the
//                        first L to just past the ']'
//   '{' L L a ... '|' a ... '}'   repeated choice group; L L as for '[', each
//                        a = distance from that byte to the next
//                        alternative's length byte, 0xFF for the last
//   0x80-0x8B            call a shared sub-grammar
//   any other byte       a character the text must hold (capitals)
//
// The grammars are written in a readable notation and built into byte
// strings on first use (buildGrammar): a command's grammar is the text in
// its row of the command table (cmdtable.h), a shared sub-grammar's the
// text in the sub-grammar table of grammar.cpp.  The notation is:
//   "TEXT "  literal text (a blank stands for the blank byte)
//   [ ]  { | }  groups;  !  ~  the two '%' forms
//   #n option n;  +b flag bit b;  <8x> sub-grammar call
//   k:s  argument of kind k into slot s;  k:s*  a list into slot s;
//   7:6P the expression list whose source texts are kept
//
// Matching keeps at most kMaxOpenGroups groups and kMaxPendingCalls calls;
// the tables stay within both (a grammar that does not is an internal
// error).  Arguments are handed to an ArgumentTaker, which compiles them:
// the matcher itself knows nothing of expressions.
#pragma once
#include <cstdint>

namespace qb {

constexpr int kSlotCount = 9;
constexpr int kCommandGrammars = 61;
constexpr int kSubGrammarFirst = 0x80;
constexpr int kSubGrammarLast = 0x8B;
constexpr int kMaxOpenGroups = 9;
constexpr int kMaxPendingCalls = 10;

// The flag-word bits every command shares.  Bits 8-11 also name the
// modifier words of a hot-key name (resident/rescmds.h) and bits 12-15 are
// each command's own (named next to its grammar).
enum CommandFlag : std::uint16_t {
    FlagLoop = 0x0001,
    FlagIf = 0x0002,
    FlagCase = 0x0004,
    FlagClassMask = 0x0007,
    FlagAll = 0x0008,
    FlagRest = 0x0010,
    FlagNoTable = 0x0020,
    FlagScope = 0x0040,
    FlagOn = 0x0080,
    FlagAllByDefault = 0x0100,
};

struct ParsedCommand {
    std::uint8_t command;
    std::uint16_t option;
    std::uint16_t flags;
};

// How an argument is taken from the text.
enum class ArgWay : std::uint8_t {
    Name,        // kinds 1, 8: an expression without "=" operators
    Expression,  // 2, 5, 6, 7 and other codes
    Word,        // 9: up to the next of ,=|";<>[] blank or tab
    Rest,        // 10: everything to the end of the text
};

struct GrammarArg {
    std::uint8_t kind;
    std::uint8_t slot;  // 0..8
    bool list;          // slot letters 'I'..'P'
    bool keepText;      // 'P'
    ArgWay way;
    std::uint16_t compileFlags;  // the expression compiler's flags
};

// Decodes an argument's kind byte and slot letter (false for a bad letter).
bool decodeArgument(std::uint8_t kind, std::uint8_t letter, GrammarArg& out);

// Compiles arguments for the matcher.
class ArgumentTaker {
public:
    // `text` is at a non-blank character.  Compiles the argument found there,
    // stores its code in slot arg.slot (releasing any code already there)
    // and returns the text position after it; nullptr when no argument of
    // that kind stands there (the matcher treats it as a mismatch).
    virtual const char* take(const GrammarArg& arg, const char* text) = 0;

protected:
    ~ArgumentTaker() = default;
};

// The byte strings: command grammars 1..61, sub-grammars 0x80..0x8B.
const std::uint8_t* commandGrammar(int number);
const std::uint8_t* subGrammar(int number);
// The notation a sub-grammar is built from.
const char* subGrammarNotation(int number);

// Builds the byte string of a notation text into `out` (capacity `size`);
// returns its length including the final 0.  A malformed notation raises
// internalCheck(0x1000, "grammar", ...).
int buildGrammar(const char* notation, std::uint8_t* out, int size);

// Matches one grammar against `text`.  `cmd`'s option and flags are updated
// in place (failed attempts leave what they set).  Returns false when the
// grammar does not apply; raises 0x6003 when a committed grammar cannot be
// matched and 0x6004 when text is left after a complete match.
bool matchGrammar(const std::uint8_t* grammar, const char* text, ParsedCommand& cmd,
                  ArgumentTaker& taker);

// Tries grammars 1..61 in order; true with cmd.command set on a match.
bool parseCommand(const char* text, ParsedCommand& cmd, ArgumentTaker& taker);

}  // namespace qb
