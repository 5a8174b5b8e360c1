// scshort: the short path of a scope condition -- a field compared with a
// constant (`name op literal` or `literal op name`, op one of = # <> < <= >
// >=, a numeric, character or date literal) tested straight on the record
// through a field binding, without running the evaluator.
//
// Invariants:
//   - prepareShortCondition only recognises the exact compiled shape
//     PUSH a, PUSH b, CMP/CMPX mask, END of a memory stream; anything else
//     leaves the condition without a short path.
//   - testShortCondition answers only where the evaluator would give the
//     same value without raising: the name is a field of the table field
//     names refer to (the field-first rule), its value has the literal's
//     type, and the comparison is compareTerms with the evaluator's
//     exactness.  Otherwise it returns kShortUndecided and the caller runs
//     the evaluator, which raises or answers as it always does.
//   - A binding is used only while fieldBindingEpoch() is the one it was
//     made under; a name found to be no field is looked up again when the
//     epoch changes.
#pragma once
#include <cstdint>

#include "db/dbstate.h"
#include "expr/term.h"

namespace qb {

struct CodeStream;

constexpr int kShortTextMax = 255;  // longest character literal kept (a field's longest value)

enum class ShortShape : std::uint8_t { None = 0, FieldLeft = 1, FieldRight = 2 };

struct ShortCondition {
    ShortShape shape;
    std::uint8_t mask;      // the CMP relation mask
    std::uint8_t exact;     // CMPX: strings always exact; CMP: SET EXACT decides
    std::uint8_t notField;  // the name named no field under notFieldEpoch
    std::uint32_t notFieldEpoch;
    char name[11];         // upper case, NUL-terminated
    Term literal;          // Character: chars are set from `text` at each test
    FieldBinding binding;  // table == nullptr: not bound yet
    char text[kShortTextMax + 1];
};

// Decodes `code` (nullptr: none) into `out`; out.shape is None when the
// code has another shape.
void prepareShortCondition(ShortCondition& out, CodeStream* code);

constexpr int kShortUndecided = -1;
// 1 when the condition holds on the current record, 0 when not,
// kShortUndecided when the evaluator must decide.
int testShortCondition(ShortCondition& condition);

}  // namespace qb
