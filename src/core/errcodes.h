// errcodes: every error code of the interpreter, its C++ name and its plain
// message text, in one list.
//
// Codes below 37 are operating-system error numbers (their texts come from
// the run-time library table in messages.cpp); the interpreter's own codes
// are grouped by their high hexadecimal digit: 0x1000 general and internal,
// 0x3000 database engine, 0x4000 expressions, variables and code streams,
// 0x5000 windows, 0x6000 commands and programs, 0x7000 work areas.
//
// Each row is X(code, name, text).  The text is the message exactly as
// messageText composes it; nullptr means the code has no dictionary entry
// (it is shown as "Unknown exception: %X").  The compressed dictionary in
// messages.cpp is encoded from these texts at compile time, in the order of
// this list, which is also the order of the lookup.
//
// Adding an error code: add its row here (in code order within its group),
// then raise it by its name.  A text must use single spaces between words;
// words of the dictionary's word list are stored as one byte each.
#pragma once
#include <cstdint>

namespace qb {

using ErrorCode = std::uint16_t;

// Keeps the constants and the message texts in step by writing each row once and expanding the
// list twice, first into named constants and then into the table that findErrorCodeRow searches. A
// row changed here changes both, so no constant made from the list lacks a table entry. Each macro
// line but the last needs its closing backslash, and the group headings have to be block comments,
// because a // comment would run on across the joined lines and swallow the rows after it. The
// codes have gaps, such as 0x4011, so a row's position cannot be worked out from its code.
#define QB_ERROR_CODES(X)                                                             \
    /* general and internal */                                                        \
    X(0x1000, kErrNull, "Null error")                                                 \
    X(0x1001, kErrEndOfFile, "End of file")                                           \
    X(0x1008, kErrNoMemory, "No more memory")                                         \
    X(0x1009, kErrReallocation, "Reallocation failure")                               \
    X(0x100A, kErrBadInternalArgument, "Invalid internal function argument")          \
    X(0x100B, kErrInterrupt, "Interrupt occurred")                                    \
    X(0x100C, kErrFrameOverflow, "Exception stack overflow")                          \
    /* database engine */                                                             \
    X(0x3001, kErrBadTableHeader, "Invalid header for DBF file")                      \
    X(0x3004, kErrCallParameter, "Function call parameter error")                     \
    X(0x3005, kErrBeginningOfFile, "Beginning of file")                               \
    X(0x3006, kErrNoIndexSlot, "No more index file slots available")                  \
    X(0x3007, kErrIndexAlreadyOpen, "Index file already opened")                      \
    X(0x3008, kErrNoIndexInSlot, "No opened index for specified slot")                \
    X(0x3009, kErrIndexInconsistent, "Index file inconsistency")                      \
    X(0x300A, kErrBadIndexSlot, "Invalid index file slot number")                     \
    X(0x300B, kErrRecordNotInIndex, "Record not found in index file")                 \
    X(0x300C, kErrTableSystem, "Internal database file system error")                 \
    X(0x300D, kErrKeyTooLong, "Key expression too long")                              \
    X(0x300E, kErrNotATable, "Not a KORVA III database file")                         \
    X(0x300F, kErrKeySize, "Index key size out of range")                             \
    /* expressions, variables and code streams */                                     \
    X(0x4001, kErrVarNotFound, "Memory variable not found")                           \
    X(0x4002, kErrIncompatible, "Incompatible data types")                            \
    X(0x4003, kErrComparison, "Illegal comparsion")                                   \
    X(0x4004, kErrDateOperation, "Invalid operation for date")                        \
    X(0x4005, kErrUnimplemented, "Unimplemented operation")                           \
    X(0x4006, kErrTooManyOperands, "Too many operands")                               \
    X(0x4007, kErrIllegalCharacter, "Illegal character")                              \
    X(0x4008, kErrMissingOperand, "Missing operand")                                  \
    X(0x4009, kErrTooManyArguments, "Too many function arguments")                    \
    X(0x400A, kErrArgumentMissing, "Function argument missing")                       \
    X(0x400B, kErrInvalidCall, "Invalid function call")                               \
    X(0x400C, kErrUnknownFunction, "Unknown function")                                \
    X(0x400D, kErrExtraParen, "Extra right parenthesis")                              \
    X(0x400E, kErrUnaryOnly, "Misplaced operator - unary only")                       \
    X(0x400F, kErrNotUnary, "Misplaced operator - not unary")                         \
    X(0x4010, kErrUnimplementedFunction, "Unimplemented function")                    \
    X(0x4012, kErrNoLevel, "No previous symbol table level")                          \
    X(0x4013, kErrDateFormat, "Invalid format for date")                              \
    X(0x4014, kErrAlternateArea, "Illegal alternate area reference")                  \
    X(0x4015, kErrNotSymbol, "Invalid term type where symbol term required")          \
    X(0x4016, kErrFieldNotFound, "Field variable not found")                          \
    X(0x4017, kErrFieldType, "Unrecognized DBF file field type")                      \
    X(0x4018, kErrArrayReference, "Invalid array reference")                          \
    X(0x401A, kErrMismatched, "Mismatched parenthesis or brackets")                   \
    X(0x401B, kErrExtraBracket, "Extra right bracket")                                \
    X(0x401C, kErrStringTooLong, "String too long")                                   \
    X(0x401D, kErrTempSpace, "Not enough temporary space for this operation")         \
    X(0x401E, kErrTempOverflow, "Temporary stack overflow")                           \
    X(0x401F, kErrTempUnderflow, "Temporary stack underflow")                         \
    X(0x4020, kErrIllegalPublic, "Illegal public variable declaration")               \
    X(0x4021, kErrDamagedCode, "DCODE signature mismatch - possible file corruption") \
    X(0x4023, kErrEobInMemory, "EOB found in non-lru type code stream")               \
    X(0x4024, kErrNotCode, "Attempt to convert a standard term to code")              \
    X(0x4025, kErrValidateMemory, "Attempt to validate non-lru code stream")          \
    X(0x4026, kErrCommandRecordTooLong, nullptr)                                      \
    X(0x4027, kErrRetryNotXseg, nullptr)                                              \
    X(0x4028, kErrNoSegHandler, "XSEG encountered with no seg fault handler")         \
    X(0x4029, kErrGotoStream, "GOTO inconsistency in dcode stream command")           \
    X(0x402A, kErrIndirect, "Invalid indirect variable reference")                    \
    X(0x402B, kErrNoSegment, "No current segment")                                    \
    X(0x402C, kErrSwapNotOpen, nullptr)                                               \
    X(0x402D, kErrNoSwapFile, "No more memory without a swapfile")                    \
    X(0x402E, kErrSubscript, "Subscript out of range")                                \
    X(0x402F, kErrUndeclaredArray, "Undeclared array")                                \
    X(0x4030, kErrParamUsage, "Inconsistent parameter usage")                         \
    X(0x4031, kErrArrayAssign, "Invalid array assignment")                            \
    X(0x4032, kErrNotArray, "Array reference to non-array variable")                  \
    X(0x4033, kErrTooManyDims, "Too many array dimensions")                           \
    X(0x4044, kErrPublicRedef, "Public variable redefinition")                        \
    X(0x4045, kErrLogDomain, "LOG attempted with zero or negative argument")          \
    X(0x4046, kErrSqrtDomain, "SQRT attempted with negative argument")                \
    X(0x4047, kErrOutOfRange, "Function argument is out of range")                    \
    X(0x4048, kErrOpenBracket, "Unbalanced square brackets")                          \
    X(0x4049, kErrOpenParen, "Unbalanced parentheses")                                \
    X(0x404A, kErrUnterminated, "Unterminated string constant")                       \
    X(0x404B, kErrNoSwapping, "Swapping not supported")                               \
    X(0x404C, kErrTooComplex, "Expression is too complex")                            \
    /* windows */                                                                     \
    X(0x5000, kErrNoParent, "No parent window")                                       \
    X(0x5001, kErrNoWindow, "Reference to non-existent window")                       \
    X(0x5002, kErrHiddenWindow, "Attempt to draw in hidden window")                   \
    X(0x5004, kErrWindowStackOverflow, "Window stack overflow")                       \
    X(0x5005, kErrWindowStackUnderflow, "Window stack underflow")                     \
    X(0x5006, kErrDuplicateTitle, "Duplicate window title")                           \
    X(0x5007, kErrCannotDelete, "Cannot delete specified window")                     \
    X(0x5008, kErrAttributeType, "Invalid attribute type")                            \
    X(0x5009, kErrBadSize, "Invalid size for rectangle or window")                    \
    /* commands and programs */                                                       \
    X(0x6001, kErrInCommandMode, "Already in command mode")                           \
    X(0x6003, kErrSyntax, "Syntax error")                                             \
    X(0x6004, kErrUnrecognizedElement, "Unrecognized command element")                \
    X(0x6005, kErrNoProgram, "No program executing")                                  \
    X(0x6006, kErrTooManyBlocks, "Too many program nesting levels")                   \
    X(0x6007, kErrExtraEnd, "Extra enddo, endif, endcase statement")                  \
    X(0x6009, kErrNoTable, "No DBF file in use")                                      \
    X(0x600B, kErrNotOpened, "File not opened")                                       \
    X(0x600C, kErrNotBinary, "Not a binary program file")                             \
    X(0x600D, kErrOutdated, "Binary program file is outdated")                        \
    X(0x600E, kErrStepInterrupt, "Program step interrupt")                            \
    X(0x6010, kErrNoLocateScope, "No locate scope for this area")                     \
    X(0x6011, kErrPasteNotResident, "Paste is valid only when in resident mode")      \
    X(0x6012, kErrNotResident, "Operation valid only when resident")                  \
    X(0x6013, kErrNoSynonym, "Command synonym not found")                             \
    X(0x6014, kErrCancelled, "Program cancelled")                                     \
    X(0x6015, kErrPrivate, "Invalid private variable declaration")                    \
    X(0x6016, kErrNoArguments, "No arguments passed to program")                      \
    X(0x6017, kErrTooFewArguments, "Insufficient parameters passed to program")       \
    X(0x6018, kErrBadParameter, "Invalid parameter declaration")                      \
    X(0x6019, kErrMisplacedEnddo, "Misplaced enddo")                                  \
    X(0x601A, kErrMisplacedEndif, "Misplaced else or endif")                          \
    X(0x601B, kErrMisplacedCase, "Misplaced case, otherwise or endcase")              \
    X(0x601C, kErrNotLastProgram, "Must be last program in memory")                   \
    X(0x601D, kErrDivideByZero, "Divide by zero")                                     \
    X(0x601E, kErrInvalidNumber, "Invalid binary number")                             \
    X(0x601F, kErrDenormal, "Denormal result (FP error)")                             \
    X(0x6020, kErrOverflow, "Result overflow")                                        \
    X(0x6021, kErrUnderflow, "Result underflow")                                      \
    X(0x6022, kErrInexact, "Inexact result error")                                    \
    X(0x6023, kErrReadActive, "READ executed while already active")                   \
    X(0x6024, kErrGetInRead, "AT-GET executed while READ active")                     \
    X(0x6025, kErrClearGetsInRead, "CLEAR GETS executed while READ active")           \
    X(0x6026, kErrBadColour, "Invalid color selection")                               \
    X(0x6027, kErrQuit, "QUIT encountered")                                           \
    X(0x6028, kErrTooDeep, "Too many nested operations")                              \
    X(0x6029, kErrTooManyInitialisers, "Too many initializers for array")             \
    X(0x6030, kErrUnsupportedSet, "Unsupported SET option")                           \
    X(0x6031, kErrSound, "Invalid sound parameter")                                   \
    X(0x6032, kErrNoRunMemory, "Not enough memory to run program")                    \
    X(0x6033, kErrBadPosition, "Invalid row or column position")                      \
    X(0x6034, kErrNoStartupCommands, "No startup commands provided to program")       \
    X(0x6035, kErrTooManyHotKeys, "Too many hotkey definitions")                      \
    X(0x6036, kErrTooManyKeys, "Too many key definitions")                            \
    X(0x6037, kErrNotSupported, "Command not supported in runtime")                   \
    X(0x6038, kErrTableAlreadyOpen, "Database already opened")                        \
    X(0x6039, kErrMathDomain, "Math argument range error")                            \
    X(0x603A, kErrSingularity, "Singularity error")                                   \
    X(0x603B, kErrTotalLoss, "Total loss of significance")                            \
    X(0x603C, kErrPartialLoss, "Partial loss of significance")                        \
    X(0x603D, kErrTooManyCommandLevels, "Too many command levels")                    \
    X(0x603E, kErrReadTooLong, "Data length too large for READ")                      \
    X(0x603F, kErrSynonymInUse, "Attempt to reset a synonym while still in use")      \
    X(0x6040, kErrAliasInUse, "Alias name already in use")                            \
    /* work areas */                                                                  \
    X(0x7000, kErrAreaRange, "Area selector out of range")                            \
    X(0x7001, kErrBadAuxNumber, "Invalid auxiliary file number")                      \
    X(0x7002, kErrNoArea, "No area with specified alias")

// Turns a row into a constant and ignores its text: the row of 0x6003 becomes inline constexpr
// ErrorCode kErrSyntax = 0x6003. With inline, the files that include this header share one
// variable; with constexpr alone each would have its own copy. The semicolon belongs to the macro
// because the rows follow one another with nothing between them. The results are constant
// expressions, so they can serve as case labels and in static_assert as well as in plain
// comparisons such as the test for kErrQuit in runReported.
#define QB_ERROR_CODE_CONSTANT(code, name, text) inline constexpr ErrorCode name = code;
// The list receives the helper macro by name, and each X(...) in it becomes a call of that helper.
// No semicolon follows, since the last row brings its own. Two rows with the same name stop the
// build here as a redefinition. Two rows with the same code do not: their constants would simply
// be equal, and a handler comparing codes could not tell the errors apart. The helper is undefined
// straight afterwards to keep it out of the including files, while QB_ERROR_CODES stays defined
// for further expansions.
QB_ERROR_CODES(QB_ERROR_CODE_CONSTANT)
#undef QB_ERROR_CODE_CONSTANT

// One row of the list, for code that walks all codes (the dictionary, tests).
struct ErrorCodeRow {
    // The key of the lookup, which has to be unique although the table does not check it. The type
    // holds values up to 0xFFFF, and the highest code in the list is 0x7002. The table fills this
    // member inside braces, where C++ rejects a constant that does not fit, so a row with the code
    // 0x10000 fails to compile instead of being cut down to 0.
    ErrorCode code;
    // Made by the # operator from the name column, so it is spelled exactly like the constant and
    // follows a renaming by itself. It is set in every row, including those without a message, and
    // so can still identify an error when text is null. It points to a string literal, which lasts
    // for the whole run and is never freed.
    const char* name;  // the C++ name, e.g. "kErrSyntax"
    // Null in the rows of 0x4026, 0x4027 and 0x402C, so code that walks the table has to test it
    // before measuring, comparing or printing the string. This differs from a code without a row:
    // for 0x4026 findErrorCodeRow returns a row with the null inside it, while for 0x4011 it
    // returns no row at all. An empty string is not null and would count as a text, so a row
    // without a message has to say nullptr.
    const char* text;  // the plain message text, or nullptr
};

// The second expansion: the row of 0x6027 becomes {0x6027, "kErrQuit", "QUIT encountered"}, and
// the comma left after the last row is allowed in an initializer. The compiler works out the
// length, so a new row needs no count changed elsewhere. Commas inside a text, as in that of
// 0x6007, do not split the macro's arguments because they lie within a string literal. constexpr
// makes the rows readable at compile time, and inline makes this one table for the whole program,
// so a row has the same address in each source file.
inline constexpr ErrorCodeRow kErrorCodeRows[] = {
#define QB_ERROR_CODE_ROW(code, name, text) {code, #name, text},
    QB_ERROR_CODES(QB_ERROR_CODE_ROW)
#undef QB_ERROR_CODE_ROW
};

// The row of a code, or nullptr when the list has none.
constexpr const ErrorCodeRow* findErrorCodeRow(ErrorCode code) {
    // Goes through the rows from the top and stops at the first match, so it does not depend on
    // the codes being sorted, and of two rows with the same code it would only ever find the
    // earlier. For 0x1008 it passes 0x1000 and 0x1001 and returns the third row. The loop variable
    // has to stay a reference: the address of a copy would point to an object that is gone once
    // the function returns. As it is, the pointer leads into the table itself, stays valid for the
    // whole run and leaves the caller nothing to free.
    for (const ErrorCodeRow& row : kErrorCodeRows)
        if (row.code == code) return &row;
    // Reached for numbers that have no row: operating-system errors such as 2, and gaps in the
    // list such as 0x4011 or 0x6008. A caller therefore has to test the result before it reads
    // name or text. In a constant expression, reading through this null pointer is a compile
    // error; at run time it is undefined behaviour, so the test cannot be left out there.
    return nullptr;
}

}  // namespace qb
