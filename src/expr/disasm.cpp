// disasm: DCODE listings (see disasm.h for the listing form).
//
// Invariant: the walker reads each instruction whole from one block (an
// instruction never straddles a block), and a cut-off instruction ends the
// listing with "?" rather than reading beyond the bytes it was given.
#include "expr/disasm.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "expr/codestream.h"
#include "expr/dcode.h"
#include "expr/functable.h"

namespace qb {

namespace {

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
    // The buffer bounds one formatted piece, not the listing: vsnprintf cuts anything beyond 95
    // characters. Symbol and character texts can be longer, so appendText adds them to the string
    // directly.
    char buffer[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
}

bool isPlainName(const char* s, std::size_t n) {
    // The cast keeps bytes above 127 from reaching isalpha as negative values, which is undefined
    // behaviour. An empty name is not plain, so it lists as <>.
    if (n == 0 || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) return false;
    return true;
}

void appendNumber(std::string& out, const PackedNumber& n, bool details) {
    // The limits keep the fixed form short: at most a sign, 15 digits, a point and 15 decimals.
    // The long packed form can carry up to 255 decimals, which would overrun appendf's buffer. 1
    // with one decimal prints 1.0, while 1e15 falls through to %g and prints 1e+15.
    if (std::isfinite(n.value) && std::fabs(n.value) < 1e15 && n.decimals <= 15)
        appendf(out, "%.*f", n.decimals, n.value);
    else appendf(out, "%g", n.value);
    if (details) appendf(out, " (w%d d%d)", n.width, n.decimals);
}

void appendText(std::string& out, std::uint8_t type, const char* s, std::size_t n) {
    if (type == LitSymbol) {
        bool plain = isPlainName(s, n);
        if (!plain) out += '<';
        out.append(s, n);
        if (!plain) out += '>';
        return;
    }
    // Double quotes are the default; a text holding " switches to single quotes, and one holding
    // both kinds to brackets.
    char open = '"', close = '"';
    if (std::memchr(s, '"', n)) open = close = '\'';
    if (open == '\'' && std::memchr(s, '\'', n)) open = '[', close = ']';
    out += open;
    out.append(s, n);
    out += close;
}

// The literal of a PUSH whose type byte is at p (with `left` bytes from p).
bool appendLiteral(std::string& out, const std::uint8_t* p, std::size_t left, bool details) {
    // The fixed-size reads below rely on instructionText having already checked the whole
    // instruction with boundedInstructionLength.
    switch (p[0]) {
    case LitNumeric: appendNumber(out, unpackNumber(p + 1), details); return true;
    case LitSymbol:
    case LitCharacter: {
        std::size_t count = getLe16(p + 1);
        // The 3 covers the type byte and the 16-bit count. "abc" has count 4 with its NUL, so it
        // needs 7 bytes and prints 3 characters; a count of 0 prints none instead of wrapping
        // round.
        if (3 + count > left) return false;
        appendText(out, p[0], reinterpret_cast<const char*>(p + 3), count ? count - 1 : 0);
        return true;
    }
    case LitDate:
        // Going through int32 keeps the sign: stored FFFFFFFF lists as -1.
        appendf(out, "DATE %ld", static_cast<long>(static_cast<std::int32_t>(getLe32(p + 1))));
        return true;
    case LitLogical: out += p[1] ? ".T." : ".F."; return true;
    case LitEmpty: out += "EMPTY"; return true;
    // An unknown type has no operand bytes for literalSize either, so the listing goes on right
    // after the type byte.
    default: appendf(out, "?%u", p[0]); return true;
    }
}

}  // namespace

std::string instructionText(const std::uint8_t* code, std::size_t available, std::size_t* size,
                            bool details) {
    std::string out;
    *size = 0;
    if (available == 0) return out;
    std::uint8_t byte = code[0];
    std::uint8_t op = opOf(byte);
    unsigned arg = argOf(byte);
    std::size_t n = boundedInstructionLength(code, available);
    if (n == 0) return "?";
    *size = n;
    const OpcodeRow& row = opcodeRow(byte);
    // Opcodes 25..31 share one nameless row, so the number shown comes from the byte itself, not
    // from row.op.
    if (row.name) out = row.name;
    else appendf(out, "OP%u", static_cast<unsigned>(op));
    switch (row.operands) {
    case Operands::Literal:
        out += ' ';
        if (!appendLiteral(out, code + 1, available - 1, details)) return *size = 0, "?";
        break;
    case Operands::Function: {
        const char* name = functionName(code[1]);
        if (name) appendf(out, " %u %s", arg, name);
        else appendf(out, " %u #%u", arg, code[1]);
        break;
    }
    case Operands::Record:
        appendf(out, " %u", arg);
        for (unsigned i = 0; i < arg; ++i) appendf(out, " %02X", code[1 + i]);
        break;
    case Operands::Header: {
        XsegOperands x = readXseg(code + 1);
        appendf(out, " %u %lu %u %u", arg, static_cast<unsigned long>(x.value32), x.value16,
                x.segment);
        break;
    }
    case Operands::Arg:
    case Operands::Reserved: appendf(out, " %u", arg); break;
    case Operands::None:
        if (arg) appendf(out, "/%u", arg);
        break;
    }
    return out;
}

std::string disassemble(CodeStream* stream, const DisasmOptions& options) {
    std::string out;
    std::uint32_t end = streamLength(stream);
    std::uint32_t at = stream->start;
    std::uint8_t bytes[kCodeBlockSize];
    bool first = true;
    while (at < end) {
        const std::uint8_t* code;
        std::uint32_t room, blockEnd = end;
        if (stream->paged) {
            // With 512-byte blocks, offset 600 gives block end 1024. The room is then also capped
            // by the stream's end, so it never exceeds the local array.
            blockEnd = (at / kCodeBlockSize + 1) * kCodeBlockSize;
            room = (blockEnd < end ? blockEnd : end) - at;
            for (std::uint32_t i = 0; i < room; ++i)
                bytes[i] = byteAt(stream, static_cast<std::uint16_t>(at + i));
            code = bytes;
        } else {
            room = end - at;
            code = positionAt(stream, static_cast<std::uint16_t>(at));  // no side effects in memory
        }
        std::size_t size = 0;
        std::string text = instructionText(code, room, &size, options.details);
        if (!first) out += options.separator;
        first = false;
        if (options.offsets) appendf(out, "%04X: ", static_cast<unsigned>(at));
        out += text;
        // A cut-off instruction has size 0; without this stop the offset would never advance.
        if (size == 0) break;
        // In a paged stream the bytes after EOB up to the block end are not code, so the walk
        // jumps over them. In memory EOB is an ordinary one-byte instruction.
        if (opOf(code[0]) == OpEob && stream->paged) at = blockEnd;
        else at += static_cast<std::uint32_t>(size);
    }
    return out;
}

}  // namespace qb
