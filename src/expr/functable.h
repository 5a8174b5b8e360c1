// functable: the 89 built-in function names with their numbers (the number
// a CALL instruction carries is the name's index in byte order), their 25
// signatures, name lookup with the 4-letter abbreviation rule, and the
// dispatch of a call to the function's body.
//
// Bodies are installed with setBuiltin; until then (and for ever for the
// five unimplemented names and any number from 89 up) a call raises 0x4010
// "Unimplemented function".  The number -> name -> signature tables are a
// stored contract: compiled programs carry the numbers.
#pragma once
#include <cstdint>

#include "expr/term.h"

namespace qb {

constexpr int kFunctionCount = 89;

// Arity field: two bits per argument, argument i in bits 2i..2i+1.
enum ArgArity : std::uint8_t { ArityNone = 0, ArityRequired = 1, ArityOptional = 2 };

struct FunctionSignature {
    TypeMask result;          // compile-time result types
    std::uint8_t arity;       // 2 bits per argument
    TypeMask args[4];         // type mask per argument (Symbol bit: unresolved)
};
constexpr int kSignatureCount = 25;

inline ArgArity arityOf(const FunctionSignature& s, int i) {
    return i < 4 ? static_cast<ArgArity>((s.arity >> (2 * i)) & 3) : ArityNone;
}

// The signature of function `number` (0..88); nullptr outside that range.
const FunctionSignature* functionSignature(int number);
// The signature number (0..24) of a function, -1 outside 0..88.
int signatureNumber(int number);
// The name of function `number`, nullptr outside 0..88.
const char* functionName(int number);

// The function an upper-case name means: an exact match, or, for a name of
// at least 4 characters that is a prefix of the first table name sorting
// after it, that name.  -1 when the name is no function.  `length` is the
// number of characters of `name` to consider (-1: up to its NUL).
int lookupFunction(const char* name, int length = -1);

// A function body: the `argc` arguments are args[0..argc-1], already
// resolved with the signature's masks; the result goes into args[0] (for
// argc 0, args[0] is a fresh slot above the stack top).
using BuiltinFunction = void (*)(Term* args, int argc);

// Installs the body of function `number` (nullptr restores the 0x4010
// raiser).  Numbers outside 0..88 are ignored.
void setBuiltin(int number, BuiltinFunction body);
// Runs function `number`; 0x4010 when it has no body or the number is
// outside the table.
void callBuiltin(int number, int argc, Term* firstSlot);

}  // namespace qb
