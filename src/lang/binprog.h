// binprog: binary program files (.qbb) and the COMPILE command.
//
// File layout (little-endian): signature 0x5142, format version 0x0112,
// then a file-kind code stream -- the DCODE header 0xDCDE and the code
// length -- and the code in 512-byte blocks, the unused end of the last
// block zero.  The code holds, for each statement of the source in order,
// a STMT header with the statement's class and the statement's code, and
// ends with END; blank and comment lines leave nothing.  Binary programs
// carry no line numbers, so their errors never reach the error window.
//
// A failed COMPILE leaves no output file.  Loading refuses a file shorter
// than its header or than the code length it announces (0x1001), a wrong
// signature (0x600C) or version (0x600D), both with the file name, and a
// wrong DCODE signature (0x4021).
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

struct CodeStream;

constexpr std::uint16_t kBinarySignature = 0x5142;
constexpr std::uint16_t kBinaryVersion = 0x0112;
constexpr int kCompileNameMax = 127;

// COMPILE name (grammar 49).
inline constexpr char kCompileGrammar[] = R"("COMPILE " 9:0)";
constexpr int kCompileNameSlot = 0;
void compileCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void writeBinaryProgram(const char* outputName, const char* sourceName);
// Compiles every statement of a source file onto `stream`.
void compileProgramFile(CodeStream* stream, const char* sourceName);
// A file-kind stream reading the binary program; releasing it closes the file.
CodeStream* loadBinaryProgram(const char* name);

// The source and output names COMPILE derives from its argument: ".prg"
// added when there is no extension; the output takes ".qbb" instead of the
// extension.  False when a name does not fit kCompileNameMax characters.
bool compileNames(const char* name, char* source, char* output, int size);

}  // namespace qb
