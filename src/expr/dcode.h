// dcode: the DCODE byte code format - opcodes, their 3-bit arguments,
// operand bytes, PUSH literals, packed numbers, statement headers and the
// instruction walker.
//
// DCODE is a stored format (binary program files hold it), so everything
// here is a byte layout contract:
//
//   opcode byte   = opcode (low 5 bits) | argument << 5 (high 3 bits)
//   multi-byte operands are little-endian
//   PUSH          = [op] [TermType code] literal...
//     Numeric     packed number: short form 1 L W W W W D D (bit 7..0) then
//                 2 (L = 0: double bytes 6, 7) or 4 (L = 1: bytes 4..7)
//                 bytes; long form: width (< 0x80), decimals, 8 double bytes
//     Symbol      16-bit count L, L bytes: name + NUL (L counts the NUL)
//     Date        32-bit day number
//     Logical     1 byte, 0 or 1
//     Character   16-bit count L, L bytes: characters + NUL (length L - 1)
//     other code  no operand bytes
//   CALL          [op|argc] [function number]
//   CMD           [op|n] n record bytes (n = 0..7)
//   XSEG          [op|mask] 32-bit value, 16-bit value, 16-bit segment ref
//   EOB           paged streams: continue at the next 512-byte block
//
// Instructions never straddle a 512-byte block of a paged stream (the
// stream's reserve() sees to it), so a decoder never reads across blocks.
//
// Each opcode has one row in kOpcodes: its listing name and its operand
// layout.  The instruction lengths, the evaluator's run loop and the
// disassembler all read the rows; an opcode's operation is its case in the
// evaluator's run loop (Run::execute).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/bytes.h"

namespace qb {

// --- opcodes ------------------------------------------------------------------
// The opcode numbers (a stored contract); each has its row in kOpcodes below.
enum Opcode : std::uint8_t {
    OpReserved0 = 0,
    OpCmp = 1,
    OpContains = 2,
    OpMulDiv = 3,
    OpAddSub = 4,
    OpAlias = 5,
    OpAndOr = 6,
    OpNot = 7,
    OpIndex = 8,
    OpCall = 9,
    OpPush = 10,
    OpNeg = 11,
    OpEnd = 12,
    OpCmd = 13,
    OpEob = 14,
    OpStmt = 15,
    OpXseg = 16,
    OpBlock = 17,
    OpReserved18 = 18,
    OpSlot = 19,
    OpSlotHi = 20,
    OpNull = 21,
    OpInc = 22,
    OpDec = 23,
    OpCmpx = 24,
    kOpcodeCount = 25  // 25..31 never appear in a stream
};

constexpr std::uint8_t kOpMask = 0x1F;
constexpr std::uint8_t opByte(Opcode op, unsigned arg = 0) {
    return static_cast<std::uint8_t>(op | ((arg & 7u) << 5));
}
constexpr std::uint8_t opOf(std::uint8_t byte) { return byte & kOpMask; }
constexpr unsigned argOf(std::uint8_t byte) { return byte >> 5; }

// Arguments with names.
enum : unsigned {
    ArgDivide = 0,
    ArgMultiply = 1,
    ArgPower = 2,
    ArgAdd = 3,
    ArgSubtract = 4,
    ArgAnd = 0,
    ArgOr = 1,
    RelMaskLess = 1,
    RelMaskEqual = 2,
    RelMaskGreater = 4,
};

constexpr int kArgSlotCount = 12;     // SLOT 0..7, SLOTHI 8..11
constexpr int kMaxCommandRecord = 7;  // CMD record bytes
constexpr int kXsegOperandBytes = 8;
constexpr int kMaxCallArgs = 4;

// --- the opcode rows -------------------------------------------------------------
// What follows an opcode byte.  The instruction-length functions below, the
// evaluator's run loop and the disassembler read only this.
enum class Operands : std::uint8_t {
    None,      // no argument, no operand bytes
    Arg,       // the 3-bit argument, no operand bytes
    Literal,   // PUSH: a literal type byte and the literal
    Function,  // CALL: argument = argument count; one byte, the function number
    Record,    // CMD: argument = n; n record bytes (the command record)
    Header,    // XSEG: argument = class mask; kXsegOperandBytes operand bytes
    Reserved,  // never written; running it raises 0x4005 (listed with its argument)
};

constexpr bool hasOperandBytes(Operands o) {
    return o == Operands::Literal || o == Operands::Function || o == Operands::Record ||
           o == Operands::Header;
}

struct OpcodeRow {
    Opcode op;
    const char* name;  // listing name; nullptr for a reserved opcode ("OP<n>")
    Operands operands;
};

// One row per opcode, in opcode order; the comment says what the argument is.
inline constexpr OpcodeRow kOpcodes[kOpcodeCount] = {
    {OpReserved0, nullptr, Operands::Reserved},
    {OpCmp, "CMP", Operands::Arg},             // relation mask 1 less, 2 equal, 4 greater
    {OpContains, "CONTAINS", Operands::None},  // $
    {OpMulDiv, "MULDIV", Operands::Arg},       // 0 divide, 1 multiply, 2 power
    {OpAddSub, "ADDSUB", Operands::Arg},       // 3 add, 4 subtract
    {OpAlias, "ALIAS", Operands::None},        // ->
    {OpAndOr, "ANDOR", Operands::Arg},         // 0 and, 1 or
    {OpNot, "NOT", Operands::None},
    {OpIndex, "INDEX", Operands::Arg},     // subscripts - 1
    {OpCall, "CALL", Operands::Function},  // argument count
    {OpPush, "PUSH", Operands::Literal},
    {OpNeg, "NEG", Operands::None},
    {OpEnd, "END", Operands::None},
    {OpCmd, "CMD", Operands::Record},    // record length 0..7
    {OpEob, "EOB", Operands::None},      // paged: go on at the next block
    {OpStmt, "STMT", Operands::Arg},     // statement class mask
    {OpXseg, "XSEG", Operands::Header},  // statement class mask
    {OpBlock, "BLOCK", Operands::None},  // deferred code up to its END
    {OpReserved18, nullptr, Operands::Reserved},
    {OpSlot, "SLOT", Operands::Arg},      // slot 0..7
    {OpSlotHi, "SLOTHI", Operands::Arg},  // slot - 8 (slots 8..11)
    {OpNull, "NULL", Operands::None},
    {OpInc, "INC", Operands::Arg},    // k - 1
    {OpDec, "DEC", Operands::Arg},    // k - 1
    {OpCmpx, "CMPX", Operands::Arg},  // relation mask; strings compared exactly
};

constexpr bool opcodeRowsInOrder() {
    for (int i = 0; i < kOpcodeCount; ++i)
        if (kOpcodes[i].op != i) return false;
    return true;
}
static_assert(opcodeRowsInOrder(), "kOpcodes is indexed by opcode");

// The row of the opcode in `byte` (its low 5 bits); 25..31 share a reserved row.
inline constexpr OpcodeRow kUnusedOpcode{static_cast<Opcode>(kOpcodeCount), nullptr,
                                         Operands::Reserved};
constexpr const OpcodeRow& opcodeRow(std::uint8_t byte) {
    return opOf(byte) < kOpcodeCount ? kOpcodes[opOf(byte)] : kUnusedOpcode;
}

// --- literal type codes of PUSH (TermType codes) -------------------------------
enum LiteralType : std::uint8_t {
    LitEmpty = 0,
    LitNumeric = 1,
    LitSymbol = 2,
    LitDate = 4,
    LitLogical = 8,
    LitCharacter = 16,
};

// --- packed numbers ----------------------------------------------------------------
constexpr int kMaxPackedNumber = 10;

// Writes the packed form of (value, width, decimals) to out and returns its
// size: 3 or 5 (short form) or 10 (long form).  Width is limited to 0..127,
// decimals to 0..255 (callers pass what a Term can hold).
inline int packNumber(double value, int width, int decimals, std::uint8_t* out) {
    std::uint8_t b[8];
    putLeDouble(b, value);  // IEEE double, little-endian
    if (width < 0) width = 0;
    if (decimals < 0) decimals = 0;
    bool lowZero = (b[0] | b[1] | b[2] | b[3]) == 0;
    if (width < 16 && decimals < 4 && lowZero) {
        bool four = (b[4] | b[5]) != 0;
        out[0] = static_cast<std::uint8_t>(0x80 | (four ? 0x40 : 0) | (width << 2) | decimals);
        if (four) {
            std::memcpy(out + 1, b + 4, 4);
            return 5;
        }
        out[1] = b[6];
        out[2] = b[7];
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(width > 127 ? 127 : width);
    out[1] = static_cast<std::uint8_t>(decimals > 255 ? 255 : decimals);
    std::memcpy(out + 2, b, 8);
    return 10;
}

// Size of the packed number starting with byte `first`.
constexpr int packedSize(std::uint8_t first) {
    return (first & 0x80) ? ((first & 0x40) ? 5 : 3) : 10;
}

struct PackedNumber {
    double value;
    int width;
    int decimals;
};
inline PackedNumber unpackNumber(const std::uint8_t* p) {
    std::uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    PackedNumber n{};
    if (p[0] & 0x80) {
        n.width = (p[0] >> 2) & 0x0F;
        n.decimals = p[0] & 0x03;
        if (p[0] & 0x40) std::memcpy(b + 4, p + 1, 4);
        else {
            b[6] = p[1];
            b[7] = p[2];
        }
    } else {
        n.width = p[0];
        n.decimals = p[1];
        std::memcpy(b, p + 2, 8);
    }
    n.value = getLeDouble(b);
    return n;
}

// --- instruction sizes -----------------------------------------------------------------
// Size of the literal after the PUSH type byte at p (p points at the type).
inline int literalSize(const std::uint8_t* type) {
    switch (type[0]) {
    case LitNumeric: return packedSize(type[1]);
    case LitSymbol:
    case LitCharacter: return 2 + getLe16(type + 1);
    case LitDate: return 4;
    case LitLogical: return 1;
    default: return 0;
    }
}

// Size of the whole instruction whose opcode byte is at p, from its row.
// The bytes after the opcode byte that decide the size (PUSH type and
// count) must be readable: they are, because an instruction never leaves
// its block.
inline int instructionLength(const std::uint8_t* p) {
    switch (opcodeRow(p[0]).operands) {
    case Operands::Literal: return 2 + literalSize(p + 1);
    case Operands::Function: return 2;
    case Operands::Record: return 1 + static_cast<int>(argOf(p[0]));
    case Operands::Header: return 1 + kXsegOperandBytes;
    case Operands::None:
    case Operands::Arg:
    case Operands::Reserved: break;
    }
    return 1;
}

// The length of the instruction at p when all of it lies within the
// `available` bytes from p, else 0 (a cut-off instruction: damaged code).
// Reads only bytes within `available`.
inline std::size_t boundedInstructionLength(const std::uint8_t* p, std::size_t available) {
    if (available == 0) return 0;
    if (opcodeRow(p[0]).operands == Operands::Literal) {
        if (available < 2) return 0;
        std::size_t head = p[1] == LitNumeric                            ? 3
                           : (p[1] == LitSymbol || p[1] == LitCharacter) ? 4
                                                                         : 2;
        if (available < head) return 0;
    }
    auto n = static_cast<std::size_t>(instructionLength(p));
    return n <= available ? n : 0;
}

// A statement header (STMT or XSEG)?
constexpr bool isStatementHeader(std::uint8_t byte) {
    return opOf(byte) == OpStmt || opOf(byte) == OpXseg;
}

// --- XSEG operands -----------------------------------------------------------------------
struct XsegOperands {
    std::uint32_t value32;  // the program runner's (file position)
    std::uint16_t value16;  // the program runner's (line number)
    std::uint16_t segment;  // 0, or the replacement code's reference
};
inline XsegOperands readXseg(const std::uint8_t* operands) {
    return XsegOperands{getLe32(operands), getLe16(operands + 4), getLe16(operands + 6)};
}
inline void writeXseg(std::uint8_t* operands, const XsegOperands& x) {
    putLe32(operands, x.value32);
    putLe16(operands + 4, x.value16);
    putLe16(operands + 6, x.segment);
}

}  // namespace qb
