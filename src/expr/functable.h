// functable: the built-in functions, one row each -- name, signature and
// body -- in the order of their numbers (the number a CALL instruction
// carries is the name's index in byte order), name lookup with the 4-letter
// abbreviation rule, and the dispatch of a call to the function's body.
//
// The rows are a stored contract: compiled programs carry the numbers, so a
// new function goes in at its place in byte order only where no compiled
// program can hold the numbers after it.  A row without a body (the five
// unimplemented names), and any number from kFunctionCount up, raises 0x4010
// "Unimplemented function" when called.
#pragma once
#include <cstdint>

#include "expr/term.h"

namespace qb {

// Arity field: two bits per argument, argument i in bits 2i..2i+1.
enum ArgArity : std::uint8_t { ArityNone = 0, ArityRequired = 1, ArityOptional = 2 };

struct FunctionSignature {
    TypeMask result;     // compile-time result types
    std::uint8_t arity;  // 2 bits per argument
    TypeMask args[4];    // type mask per argument (Symbol bit: unresolved)
};

inline ArgArity arityOf(const FunctionSignature& s, int i) {
    return i < 4 ? static_cast<ArgArity>((s.arity >> (2 * i)) & 3) : ArityNone;
}

// A function body: the `argc` arguments are args[0..argc-1], already
// resolved with the signature's masks; the result goes into args[0] (for
// argc 0, args[0] is a fresh slot above the stack top).
using BuiltinFunction = void (*)(Term* args, int argc);

struct FunctionRow {
    const char* name;  // upper case
    const FunctionSignature* signature;
    BuiltinFunction body;  // nullptr: not implemented (0x4010)
};

extern const int kFunctionCount;  // rows in the table (89)

// The row of function `number`, nullptr outside 0 .. kFunctionCount - 1.
const FunctionRow* functionRow(int number);
// The signature of function `number`; nullptr outside the table.
const FunctionSignature* functionSignature(int number);
// The name of function `number`, nullptr outside the table.
const char* functionName(int number);

// The function an upper-case name means: an exact match, or, for a name of
// at least 4 characters that is a prefix of the first table name sorting
// after it, that name.  -1 when the name is no function.  `length` is the
// number of characters of `name` to consider (-1: up to its NUL).
int lookupFunction(const char* name, int length = -1);

// Runs function `number`; 0x4010 when it has no body or the number is
// outside the table.
void callBuiltin(int number, int argc, Term* firstSlot);

}  // namespace qb
