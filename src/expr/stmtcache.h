// stmtcache: what the statement runner learns about the statements of a
// program's code, kept beside the code; the code bytes and the binary
// program format stay as they are.
//
// One entry per statement header, by the owner stream and the header's
// offset, in a direct-mapped table of kStatementSlots entries.  An entry
// holds:
//   - `next`, the offset of the following statement header or of the END
//     that closes the code: a statement that a skip mode passes over is
//     stepped over without walking its instructions;
//   - for the shapes the runner runs itself, the decoded statement: its
//     command kind (services().statements.kindOf) and flags, the XSEG
//     operands, and its expression -- a DO WHILE or IF condition, or the
//     value of an assignment -- as a short list of operations whose
//     literals are decoded already (texts copied into the entry) and whose
//     plain variable reads carry a use site (mvars VarSite).
//
// Invariants:
//   - an entry holds while codeChangeEpoch() is the one it was decoded
//     under (a stream created, released, cut back or patched moves it);
//     nothing in it points into the code, so paging the code out does not
//     touch it;
//   - an entry pinned by a running statement (StatementPin) is never
//     overwritten: a statement met while its slot is pinned gets no entry;
//   - decoding reads the code with bounds checks and never raises: code it
//     does not understand, damaged code included, is left to the general
//     path (ShapeGeneral, `next` 0 when even the walk failed);
//   - decoding may fetch code blocks: the caller finds its position again.
#pragma once
#include <cstddef>
#include <cstdint>

#include "expr/codestream.h"
#include "expr/dcode.h"
#include "expr/functable.h"
#include "expr/mvars.h"
#include "expr/term.h"

namespace qb {

// The operations of a decoded expression: the operator opcodes of the
// code (their DCODE numbers and 3-bit argument, CALL with the function in
// `index`), and three pushes of its own.
enum FastOpCode : std::uint8_t {
    FastConst = 0x20,  // push consts[index] (a literal, NULL's Empty)
    FastVar,           // push the value of plain variable names[index]
                       // (its consumer resolves it), else the name
    FastName,          // push the name names[index] as a symbol term
    // Fused pairs and triples (what they replace runs as those would):
    FastCmpVarConst,   // FastVar index, FastConst extra, CMP arg
    FastCmpxVarConst,  // FastVar index, FastConst extra, CMPX arg
    FastIncVar,        // FastVar index, INC arg
    FastDecVar,        // FastVar index, DEC arg
    FastCall,          // CALL arg index whose argument count was checked; its row is calls[extra]
};
struct FastOp {
    std::uint8_t code;   // FastOpCode or an Opcode
    std::uint8_t arg;    // the instruction's 3-bit argument
    std::uint8_t index;  // consts / names index; CALL: the function
    std::uint8_t extra;  // the fused operations: the second operand's index
};

enum StatementShape : std::uint8_t {
    ShapeGeneral = 0,  // run by the general path (only `next` is known)
    ShapeAssign,       // name = value
    ShapeCondition,    // DO WHILE / IF with a condition
    ShapeBare,         // a block statement that takes nothing
};

// Statements whose one operation the runner does in place (their shape's
// general run gives the same result; it takes over whenever a check fails).
enum StatementForm : std::uint8_t {
    FormPlain = 0,
    FormCount,         // ShapeAssign: `name = name + k` / `name - k` (one FastIncVar / FastDecVar
                       // of the target's own name)
    FormCompareNum,    // ShapeCondition: one FastCmpVarConst / FastCmpxVarConst with a number
    FormCompareWhole,  // FormCompareNum with a small whole number (isSmallWhole)
};

constexpr int kMaxFastOps = 16;
constexpr int kMaxFastConsts = 6;
constexpr int kMaxFastNames = 4;
constexpr int kMaxFastCalls = 4;
constexpr int kFastTextBytes = 64;
constexpr int kStatementSlots = 512;

struct DecodedStatement {
    const CodeStream* owner;
    std::uint32_t epoch;
    std::uint16_t header;     // offset of the statement header
    std::uint16_t next;       // the following header or the closing END; 0: unknown
    std::uint8_t headerByte;  // STMT or XSEG with its class mask
    std::uint8_t shape;
    std::uint8_t form;        // StatementForm
    std::uint8_t xsegHeader;  // the header is an XSEG
    std::uint8_t direct;      // the runner runs it itself (a shape, no replacement segment)
    std::uint8_t kind;        // StatementKind (core/services.h)
    std::uint8_t pins;        // running statements using the entry
    std::uint8_t opCount;
    std::uint16_t flags;         // the command record's flags
    XsegOperands xseg;           // XSEG headers: the operands
    DecodedStatement* nextSlot;  // the table slot of `next` (whatever it holds now)
    std::uint8_t target;         // ShapeAssign: names index of the target
    std::uint8_t nameCount;
    FastOp ops[kMaxFastOps];
    Term consts[kMaxFastConsts];
    const FunctionRow* calls[kMaxFastCalls];  // the rows of the FastCall operations
    std::uint8_t nameAt[kMaxFastNames];       // offsets in `text`
    VarSite sites[kMaxFastNames + 1];         // reads, and [kMaxFastNames]: the store
    char text[kFastTextBytes];

    const char* name(int i) const { return text + nameAt[i]; }
};

namespace stmtdetail {
extern DecodedStatement table[kStatementSlots];  // stmtcache.cpp: the entries
DecodedStatement* decodeInto(DecodedStatement& d, CodeStream* stream, std::uint16_t header);
inline DecodedStatement& slotOf(const CodeStream* owner, std::uint16_t header) {
    auto key = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(owner) >> 4);
    return table[(header ^ key ^ (key >> 9)) % kStatementSlots];
}
}  // namespace stmtdetail

// The entry of the statement whose header is at `header` of `stream`,
// decoded now when the table holds none for it (`decodedNow` is then set:
// code blocks may have been fetched).  nullptr when its slot is pinned.
inline DecodedStatement* decodedStatement(CodeStream* stream, std::uint16_t header,
                                          bool& decodedNow) {
    const CodeStream* owner = stream->origin ? stream->origin : stream;
    DecodedStatement& d = stmtdetail::slotOf(owner, header);
    decodedNow = false;
    if (d.owner == owner && d.header == header && d.epoch == codeChangeEpoch()) return &d;
    if (d.pins) return nullptr;
    decodedNow = true;
    return stmtdetail::decodeInto(d, stream, header);
}
// Forgets every entry (tests, interpreter reset: no statement runs then).
void resetStatementCache();

// Pins an entry while a statement runs from it (an error passing through
// unpins it too).
class StatementPin {
public:
    explicit StatementPin(DecodedStatement& d) : d_(d) { ++d_.pins; }
    ~StatementPin() { --d_.pins; }
    StatementPin(const StatementPin&) = delete;
    StatementPin& operator=(const StatementPin&) = delete;

private:
    DecodedStatement& d_;
};

}  // namespace qb
