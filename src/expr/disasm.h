// disasm: readable listings of DCODE, for tests and the qbdis tool.
//
// Listing form: instructions separated by ", " (or one per line), each the
// opcode name and its argument or operands:
//
//   PUSH 1           numeric literal, printed with its decimals (PUSH 1.0);
//                    with `details` also its width and decimals: PUSH 1.0 (w2 d1)
//   PUSH A           symbol literal that is a plain name; any other symbol
//                    text (kept source texts) in angle brackets: PUSH < age>
//   PUSH "abc"       character literal (in '...' or [...] when it holds ")
//   PUSH .T.         logical literal;  PUSH DATE 730550  date literal
//   CMP 5, CMPX 2    relation mask;  MULDIV 1, ADDSUB 3, ANDOR 0, INDEX 1,
//   INC 0, DEC 0     the raw 3-bit argument
//   CALL 2 SUBSTR    argument count and function name (CALL 2 #95 beyond
//                    the table)
//   SLOT 3, SLOTHI 1, STMT 2
//   XSEG 1 4096 12 0 class mask, 32-bit value, 16-bit value, segment
//   CMD 5 01 00 00 40 00   record length and bytes in hex
//   CONTAINS ALIAS NOT NEG END EOB BLOCK NULL
//   OP0, OP18, OP25  reserved or unused opcodes
// An argument on an opcode that takes none is shown as NAME/arg.  This is a
// developer tool: it builds std::strings and is never used while code runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qb {

struct CodeStream;

struct DisasmOptions {
    bool offsets = false;  // prefix each instruction with its offset "0012: "
    bool details = false;  // widths and decimals of numeric literals
    const char* separator = ", ";
};

// The instructions of a stream from its start to its length; paged streams
// are followed across EOB.
std::string disassemble(CodeStream* stream, const DisasmOptions& options = {});
// One instruction; `available` bytes may be read.  *size receives its
// length (0 when it is cut off).
std::string instructionText(const std::uint8_t* code, std::size_t available, std::size_t* size,
                            bool details = false);

}  // namespace qb
