// Stored contracts: numbers that compiled programs (.qbb files) carry and
// that therefore never change once released.  A CALL instruction holds a
// function's number and the compiler checks its arguments against the
// signature that number has; a command's statement code holds the command
// number; SET ON/OFF options are stored and dispatched by their number.
//
// The expected tables are written out here as literal data, on purpose: a
// change to any of these tables in the source must fail this test, however
// the tables are organised.  Only the accessors are used (functionName,
// functionSignature, commandKeyword, the SetFlag enumerators), so a new layout
// of the tables needs no edit here.  New functions, commands and options are
// appended at the end of their numbering and added to these tables.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "expr/functable.h"
#include "lang/cmdtable.h"

namespace qb {
namespace {

struct FunctionRow {
    const char* name;
    int signature;
};

// Function number (the row's index) -> name and the number of its signature
// among the 25 shapes (functions with equal numbers share one signature).
constexpr FunctionRow kStoredFunctions[] = {
    /*  0 */ {"ABS", 0},        {"ASC", 1},        {"AT", 2},        {"BOF", 3},
    /*  4 */ {"CDOW", 4},       {"CHR", 5},        {"CMDLEVEL", 6},  {"CMONTH", 4},
    /*  8 */ {"COL", 6},        {"CTOD", 7},       {"DATE", 8},      {"DAY", 9},
    /* 12 */ {"DBF", 10},       {"DELETED", 3},    {"DISKSPACE", 6}, {"DOW", 9},
    /* 16 */ {"DTOC", 4},       {"EOF", 3},        {"ERROR", 6},     {"EVAL", 21},
    /* 20 */ {"EXP", 0},        {"FEOF", 20},      {"FIELD", 5},     {"FILE", 11},
    /* 24 */ {"FKLABEL", 5},    {"FKMAX", 6},      {"FOUND", 3},     {"GETENV", 12},
    /* 28 */ {"IIF", 13},       {"INKEY", 6},      {"INT", 0},       {"ISALPHA", 11},
    /* 32 */ {"ISCOLOR", 3},    {"ISDIGIT", 11},   {"ISLOWER", 11},  {"ISRESIDENT", 3},
    /* 36 */ {"ISUPPER", 11},   {"KEYEXP", 24},    {"LASTKEY", 6},   {"LEFT", 14},
    /* 40 */ {"LEN", 22},       {"LOG", 0},        {"LOWER", 12},    {"LTRIM", 12},
    /* 44 */ {"LUPDATE", 8},    {"MAX", 15},       {"MEMORY", 6},    {"MESSAGE", 10},
    /* 48 */ {"MIN", 15},       {"MOD", 15},       {"MONTH", 9},     {"NDX", 24},
    /* 52 */ {"OS", 10},        {"PCOL", 6},       {"PROCLEVEL", 6}, {"PROCLINE", 6},
    /* 56 */ {"PROCNAME", 10},  {"PROW", 6},       {"RADIX", 16},    {"RAWKEY", 6},
    /* 60 */ {"READKEY", 6},    {"RECCOUNT", 6},   {"RECNO", 6},     {"RECSIZE", 6},
    /* 64 */ {"REPLICATE", 14}, {"RIGHT", 14},     {"ROUND", 15},    {"ROW", 6},
    /* 68 */ {"RTRIM", 12},     {"SCOPE", 3},      {"SPACE", 5},     {"SPAN", 23},
    /* 72 */ {"SQRT", 0},       {"STR", 16},       {"STUFF", 17},    {"SUBSTR", 18},
    /* 76 */ {"TIME", 10},      {"TRANSFORM", 19}, {"TRIM", 12},     {"TYPE", 12},
    /* 80 */ {"UPPER", 12},     {"VAL", 1},        {"VERSION", 10},  {"WCOL", 6},
    /* 84 */ {"WHEIGHT", 6},    {"WINDOW", 10},    {"WROW", 6},      {"WWIDTH", 6},
    /* 88 */ {"YEAR", 9},
};

TEST(StoredContract, FunctionNumbersNamesAndSignatures) {
    constexpr int count = static_cast<int>(sizeof kStoredFunctions / sizeof kStoredFunctions[0]);
    static_assert(count == 89);
    EXPECT_EQ(kFunctionCount, count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message() << "function number " << i);
        const char* name = functionName(i);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, kStoredFunctions[i].name);
        ASSERT_NE(functionSignature(i), nullptr);
        // Functions that shared a signature when the numbers were stored
        // still share one, and no others do.
        for (int j = 0; j < i; ++j) {
            bool storedSame = kStoredFunctions[i].signature == kStoredFunctions[j].signature;
            EXPECT_EQ(functionSignature(i) == functionSignature(j), storedSame) << "and " << j;
        }
    }
    EXPECT_EQ(functionName(count), nullptr);
    EXPECT_EQ(functionSignature(count), nullptr);
    EXPECT_EQ(functionName(-1), nullptr);
}

struct SetFlagRow {
    SetFlag flag;
    int number;
};

// SET ON/OFF option -> its number.
constexpr SetFlagRow kStoredSetFlags[] = {
    {SetAlternate, 0},    {SetBell, 1},     {SetCarry, 2},       {SetCatalog, 3},
    {SetCentury, 4},      {SetColor, 5},    {SetConfirm, 6},     {SetConsole, 7},
    {SetDebug, 8},        {SetDeleted, 9},  {SetDelimiters, 10}, {SetDoHistory, 11},
    {SetEcho, 12},        {SetEscape, 13},  {SetExact, 14},      {SetFields, 15},
    {SetFixed, 16},       {SetHeading, 17}, {SetHelp, 18},       {SetIntensity, 19},
    {SetMenus, 20},       {SetPrint, 21},   {SetSafety, 22},     {SetStatus, 23},
    {SetStep, 24},        {SetTalk, 25},    {SetTitle, 26},      {SetUnique, 27},
    {SetTracePrompt, 28}, {SetKeys, 29},    {SetProduction, 30},
};

TEST(StoredContract, SetOptionNumbers) {
    constexpr int count = static_cast<int>(sizeof kStoredSetFlags / sizeof kStoredSetFlags[0]);
    static_assert(count == 31);
    EXPECT_EQ(static_cast<int>(kSetFlagCount), count);
    for (const SetFlagRow& row : kStoredSetFlags) EXPECT_EQ(static_cast<int>(row.flag), row.number);
}

// Command number (the row's index + 1) -> keyword.
constexpr const char* kStoredCommands[] = {
    /*  1 */ "WAIT",
    "USE",
    "SUSPEND",
    "SUM",
    "STORE",
    "SOUND",
    "SKIP",
    "SHOW",
    /*  9 */ "SET",
    "SELECT",
    "SEEK",
    "RETURN",
    "RESUME",
    "RESIDENT",
    "REPLACE",
    "RELEASE",
    /* 17 */ "REINDEX",
    "RECALL",
    "READ",
    "QUIT",
    "PUBLIC",
    "PRIVATE",
    "PASTE",
    "PARAMETERS",
    /* 25 */ "OTHERWISE",
    "ON ERROR",
    "LOOP",
    "LOCATE",
    "LIST",
    "KEYBOARD",
    "INPUT",
    "INDEX ON",
    /* 33 */ "IF",
    "GOTO",
    "GO",
    "FIND",
    "FILE",
    "EXIT",
    "ENDIF",
    "ENDDO",
    /* 41 */ "ENDCASE",
    "ELSE",
    "DO",
    "DISPLAY",
    "DIR",
    "DELETE",
    "COUNT",
    "CONTINUE",
    /* 49 */ "COMPILE",
    "COMMAND",
    "CLOSE",
    "CLEAR",
    "CASE",
    "CANCEL",
    "AVERAGE",
    "APPEND",
    /* 57 */ "ACCEPT",
    "@",
    "??",
    "?",
    "=",
};

TEST(StoredContract, CommandKeywordsByNumber) {
    constexpr int count = static_cast<int>(sizeof kStoredCommands / sizeof kStoredCommands[0]);
    static_assert(count == 61);
    for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(testing::Message() << "command number " << n);
        const char* keyword = commandKeyword(n);
        ASSERT_NE(keyword, nullptr);
        EXPECT_STREQ(keyword, kStoredCommands[n - 1]);
    }
}

}  // namespace
}  // namespace qb
