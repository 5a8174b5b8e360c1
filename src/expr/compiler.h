// compiler: turns expression text (a single expression, a comma-separated
// list, or a list of plain names) into DCODE in a new memory CodeStream,
// and the emitters that the command parser and the program runner use to
// build whole statements.
//
// The compiler is an operator-precedence parser: an operator stack of
// 4-byte OpEntry records on the machine stack and an operand stack of Terms
// laid above the current top of the evaluation stack (so it can run while
// DCODE runs, e.g. for EVAL).  Names are upper-cased into TempSpace under a
// temporary mark that the compilation pushes and pops; string literals are
// read from the source text in place.  On any error the stream being built
// is released, the temporary stack is put back and the error passes on with
// its code and text: a failed compilation leaves nothing behind.
//
// Every stream these functions produce or extend ends with END.
#pragma once
#include <cstddef>
#include <cstdint>

#include "expr/term.h"

namespace qb {

struct CodeStream;

// --- compile flags ----------------------------------------------------------------
enum CompileFlags : unsigned {
    CompileList = 0x8000,        // commas at top level separate list items; NULL after the last
    CompileSourceText = 0x4000,  // (list mode) PUSH each item's source text after its code
    CompileAssignment = 0x2000,  // "=" and "==" are not operators
    CompileSlot = 0x1000,        // begin with SLOT/SLOTHI for slot (flags & 0x0F)
    CompileDeferred = 0x0400,    // wrap the code as BLOCK ... END
    CompileSlotMask = 0x000F,
};

// Compiles the expression at `text`.  With `endOut` the compiler works in
// partial mode: the expression ends where it can no longer continue, and
// *endOut receives that position (after any blanks that follow the last
// element).  Without it the whole text must be consumed.  The caller owns
// the stream (releaseStream).
CodeStream* compileExpression(const char* text, const char** endOut, unsigned flags);

// Names rather than expressions (file names, field lists): from *cursor,
// skips blanks, tabs and newlines, takes the longest run of characters none
// of which is in `delimiters` and emits it, as written, as a PUSH of a
// Symbol literal; then skips blanks; in list mode a following comma starts
// the next name.  CompileSlot and CompileList as above.  Returns nullptr
// (nothing allocated) when no name was found; *cursor is left after the
// last name and the blanks after it.
CodeStream* compileNameList(const char** cursor, const char* delimiters, unsigned flags);

// --- numeric literals ----------------------------------------------------------------
// The one reader of numbers in text, for the compiler's literals and VAL().
struct NumericLiteral {
    double value;
    int width;           // the digits, plus the places a positive exponent adds (<= 127)
    int decimals;        // digits after the point less the exponent, at least 0 (<= 127)
    std::size_t length;  // characters read, the blanks before the number included
};
constexpr std::size_t kUpToNul = static_cast<std::size_t>(-1);
// Reads the number at `text`, looking at no more than `length` characters
// (a NUL ends the text too, so kUpToNul reads a C string): blanks and tabs,
// an optional sign, digits with at most one ".", and an optional exponent
// (E or e, an optional sign, digits).  A "." just before one of "AaOo" is
// left unread: it begins the operator after the number (1.AND. 2.OR.).
// False when there are no digits.  A number of more than 127 characters is
// converted in TempSpace (0x401D when it has no room).
bool scanNumericLiteral(const char* text, std::size_t length, NumericLiteral& out);

// --- literal emitters (no END handling: plain instructions) ------------------------
void emitPushNumber(CodeStream* stream, double value, int width, int decimals);
void emitPushSymbol(CodeStream* stream, const char* name, int length);
void emitPushCharacter(CodeStream* stream, const char* chars, int length);
void emitPushLogical(CodeStream* stream, bool value);
void emitPushDate(CodeStream* stream, DayNumber day);

// --- statement-level emitters ------------------------------------------------------
// Each removes the stream's trailing END, appends, and appends a new END.
void emitCommand(CodeStream* stream, int n, const std::uint8_t* record);  // n > 7: 0x4026
void emitStatement(CodeStream* stream, unsigned classMask);
void emitXsegStatement(CodeStream* stream, unsigned classMask, std::uint32_t value32,
                       std::uint16_t value16);
void emitSlotMark(CodeStream* stream, int slot);  // 0..11
// Copies source's code from its start up to and including the END that
// closes it at nesting level 0 (BLOCKs counted, EOBs followed and not
// copied) onto the end of dest, replacing dest's trailing END.
void appendStream(CodeStream* dest, CodeStream* source);

// --- the operator table (optable.cpp) ----------------------------------------------
// Matched in this order (the first whose whole text matches wins, letters
// case-insensitive); the index is the operator code.
enum OperatorCode : std::uint8_t {
    OprHash = 0,
    OprDollar,
    OprOpenParen,
    OprCloseParen,
    OprPower,
    OprTimes,
    OprPlus,
    OprComma,
    OprArrow,
    OprMinus,
    OprAnd,
    OprNot,
    OprOr,
    OprOpenBracket,
    OprCloseBracket,
    OprSlash,
    OprLessEqual,
    OprNotEqual,
    OprLess,
    OprExactEqual,
    OprEqual,
    OprGreaterEqual,
    OprGreater,
    OprCaret,
    OprNotExactEqual,
    OprBangEqual,
    OprBang,
    kOperatorCount  // 27
};
enum OperatorUse : std::uint8_t { UseUnary = 1, UseBinary = 2 };
constexpr std::uint8_t kNoOpcode = 0xFF;     // no instruction for this use
constexpr std::uint8_t kEmitNothing = 0xFE;  // unary "+": nothing is emitted

struct OperatorInfo {
    const char* text;
    std::uint8_t length;
    std::uint8_t use;  // OperatorUse bits
    std::uint8_t precedence;
    std::uint8_t binaryOp;      // opcode byte emitted in binary use, or kNoOpcode
    std::uint8_t unaryOp;       // opcode byte in unary use, kNoOpcode or kEmitNothing
    std::uint8_t operandTypes;  // TypeMask the operands must share a bit with (0: none)
    std::uint8_t resultTypes;   // TypeMask of the result
};
const OperatorInfo& operatorInfo(int code);
// The operator at `text`, or -1.  In assignment mode "==" and "=" are absent.
int matchOperator(const char* text, bool assignmentMode);
constexpr int kUnaryPlusMinusPrecedence = 55;

}  // namespace qb
