// optable: the expression operators as data - text, unary/binary use,
// precedence, the instruction emitted in each use, the operand types
// checked at compile time and the result types.
//
// Invariant: the order of kOperators is the matching order and the
// operator code; a longer operator sharing a prefix with a shorter one
// ("**" "*", "<=" "<>" "<", "==" "=", ">=" ">", "!==" "!=" "!") comes
// first, so the first whole match is the longest.
#include <cctype>

#include "expr/compiler.h"
#include "expr/dcode.h"

namespace qb {

namespace {

constexpr std::uint8_t N = 1, S = 2, D = 4, L = 8, C = 16, A = 64;
constexpr std::uint8_t U = UseUnary, B = UseBinary;
constexpr std::uint8_t kNone = kNoOpcode;

constexpr std::uint8_t cmp(unsigned mask) { return opByte(OpCmp, mask); }
constexpr std::uint8_t cmpx(unsigned mask) { return opByte(OpCmpx, mask); }

constexpr OperatorInfo kOperators[kOperatorCount] = {
    {"#", 1, B, 30, cmp(5), kNone, N | D | C, L},
    {"$", 1, B, 30, opByte(OpContains), kNone, N | D | L | C | A, L},
    {"(", 1, U | B, 5, kNone, kNone, 0, 0},
    {")", 1, B, 5, kNone, kNone, 0, 0},
    {"**", 2, B, 45, opByte(OpMulDiv, ArgPower), kNone, N, N},
    {"*", 1, B, 40, opByte(OpMulDiv, ArgMultiply), kNone, N, N},
    {"+", 1, U | B, 35, opByte(OpAddSub, ArgAdd), kEmitNothing, N | D | C, N | D | C},
    {",", 1, B, 10, kNone, kNone, 0, 0},
    {"->", 2, B, 55, opByte(OpAlias), kNone, S, S},
    {"-", 1, U | B, 35, opByte(OpAddSub, ArgSubtract), opByte(OpNeg), N | D | C, N | D | C},
    {".AND.", 5, B, 20, opByte(OpAndOr, ArgAnd), kNone, L, L},
    {".NOT.", 5, U, 25, kNone, opByte(OpNot), L, L},
    {".OR.", 4, B, 15, opByte(OpAndOr, ArgOr), kNone, L, L},
    {"[", 1, B, 5, kNone, kNone, N | S, S},
    {"]", 1, B, 5, kNone, kNone, 0, 0},
    {"/", 1, B, 40, opByte(OpMulDiv, ArgDivide), kNone, N, N},
    {"<=", 2, B, 30, cmp(3), kNone, N | D | C, L},
    {"<>", 2, B, 30, cmp(5), kNone, N | D | C, L},
    {"<", 1, B, 30, cmp(1), kNone, N | D | C, L},
    {"==", 2, B, 30, cmpx(2), kNone, N | D | C, L},
    {"=", 1, B, 30, cmp(2), kNone, N | D | C, L},
    {">=", 2, B, 30, cmp(6), kNone, N | D | C, L},
    {">", 1, B, 30, cmp(4), kNone, N | D | C, L},
    {"^", 1, B, 45, opByte(OpMulDiv, ArgPower), kNone, N, N},
    {"!==", 3, B, 30, cmpx(5), kNone, N | D | C, L},
    {"!=", 2, B, 30, cmp(5), kNone, N | D | C, L},
    {"!", 1, U, 25, kNone, opByte(OpNot), L, L},
};

bool matchesAt(const char* text, const OperatorInfo& op) {
    for (int i = 0; i < op.length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == 0 || std::toupper(c) != static_cast<unsigned char>(op.text[i])) return false;
    }
    return true;
}

}  // namespace

const OperatorInfo& operatorInfo(int code) { return kOperators[code]; }

int matchOperator(const char* text, bool assignmentMode) {
    for (int code = 0; code < kOperatorCount; ++code) {
        if (assignmentMode && (code == OprExactEqual || code == OprEqual)) continue;
        if (matchesAt(text, kOperators[code])) return code;
    }
    return -1;
}

}  // namespace qb
