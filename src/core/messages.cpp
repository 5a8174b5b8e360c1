// messages: the compressed message dictionary and messageText.
//
// A message is a byte string: 0x80-0xE9 name a word of kWords, byte 1
// capitalises the next word's first letter, byte 2 writes the next word in
// capitals, and every other byte is a literal.  A word is preceded by one
// space unless it opens the message; literals carry their own spaces.  The
// table is searched linearly; its spare last entry is the sentinel that
// stops the search.  Composition writes into one static 64-byte buffer and
// allocates nothing.
#include <cstdio>
#include <cstring>

#include "core/errors.h"

namespace qb {

namespace {

constexpr unsigned char kCapitalise = 1;
constexpr unsigned char kUpperCase = 2;
constexpr unsigned char kFirstWord = 0x80;
constexpr unsigned char kLastWord = 0xE9;

constexpr const char* kWords[kLastWord - kFirstWord + 1] = {
    "-",  // 80
    "a",  // 81
    "active",  // 82
    "alias",  // 83
    "already",  // 84
    "area",  // 85
    "argument",  // 86
    "arguments",  // 87
    "array",  // 88
    "attempt",  // 89
    "attempted",  // 8A
    "binary",  // 8B
    "brackets",  // 8C
    "call",  // 8D
    "code",  // 8E
    "command",  // 8F
    "data",  // 90
    "database",  // 91
    "date",  // 92
    "dbf",  // 93
    "dcode",  // 94
    "declaration",  // 95
    "definitions",  // 96
    "encountered",  // 97
    "endcase",  // 98
    "enough",  // 99
    "error",  // 9A
    "executed",  // 9B
    "expression",  // 9C
    "extra",  // 9D
    "field",  // 9E
    "file",  // 9F
    "for",  // A0
    "found",  // A1
    "function",  // A2
    "illegal",  // A3
    "in",  // A4
    "inconsistency",  // A5
    "index",  // A6
    "internal",  // A7
    "interrupt",  // A8
    "invalid",  // A9
    "is",  // AA
    "key",  // AB
    "levels",  // AC
    "long",  // AD
    "loss",  // AE
    "many",  // AF
    "memory",  // B0
    "misplaced",  // B1
    "missing",  // B2
    "mode",  // B3
    "more",  // B4
    "negative",  // B5
    "no",  // B6
    "non-lru",  // B7
    "not",  // B8
    "number",  // B9
    "of",  // BA
    "only",  // BB
    "opened",  // BC
    "operation",  // BD
    "operator",  // BE
    "or",  // BF
    "out",  // C0
    "overflow",  // C1
    "parameter",  // C2
    "parenthesis",  // C3
    "passed",  // C4
    "program",  // C5
    "public",  // C6
    "range",  // C7
    "read",  // C8
    "reference",  // C9
    "resident",  // CA
    "result",  // CB
    "right",  // CC
    "significance",  // CD
    "size",  // CE
    "slot",  // CF
    "specified",  // D0
    "stack",  // D1
    "stream",  // D2
    "string",  // D3
    "supported",  // D4
    "symbol",  // D5
    "synonym",  // D6
    "temporary",  // D7
    "term",  // D8
    "this",  // D9
    "to",  // DA
    "too",  // DB
    "type",  // DC
    "unary",  // DD
    "unbalanced",  // DE
    "underflow",  // DF
    "unimplemented",  // E0
    "unrecognized",  // E1
    "use",  // E2
    "valid",  // E3
    "variable",  // E4
    "when",  // E5
    "while",  // E6
    "window",  // E7
    "with",  // E8
    "zero",  // E9
};

struct MessageEntry {
    ErrorCode code;
    const char* bytes;
};

// 140 messages and the sentinel.  Not const: messageText stores the code
// it looks for in the sentinel.
MessageEntry g_messages[] = {
    {0x1000, "Null" "\x9A"},
    {0x1001, "End" "\xBA" "\x9F"},
    {0x1008, "\x01\xB6" "\xB4" "\xB0"},
    {0x1009, "Reallocation failure"},
    {0x100A, "\x01\xA9" "\xA7" "\xA2" "\x86"},
    {0x100B, "\x01\xA8" " occurred"},
    {0x100C, "Exception" "\xD1" "\xC1"},
    {0x3001, "\x01\xA9" " header" "\xA0" "\x02\x93" "\x9F"},
    {0x3004, "\x01\xA2" "\x8D" "\xC2" "\x9A"},
    {0x3005, "Beginning" "\xBA" "\x9F"},
    {0x3006, "\x01\xB6" "\xB4" "\xA6" "\x9F" " slots available"},
    {0x3007, "\x01\xA6" "\x9F" "\x84" "\xBC"},
    {0x3008, "\x01\xB6" "\xBC" "\xA6" "\xA0" "\xD0" "\xCF"},
    {0x3009, "\x01\xA6" "\x9F" "\xA5"},
    {0x300A, "\x01\xA9" "\xA6" "\x9F" "\xCF" "\xB9"},
    {0x300B, "Record" "\xB8" "\xA1" "\xA4" "\xA6" "\x9F"},
    {0x300C, "\x01\xA7" "\x91" "\x9F" " system" "\x9A"},
    {0x300D, "\x01\xAB" "\x9C" "\xDB" "\xAD"},
    {0x300E, "\x01\xB8" "\x81" " KORVA III" "\x91" "\x9F"},
    {0x300F, "\x01\xA6" "\xAB" "\xCE" "\xC0" "\xBA" "\xC7"},
    {0x4001, "\x01\xB0" "\xE4" "\xB8" "\xA1"},
    {0x4002, "Incompatible" "\x90" " types"},
    {0x4003, "\x01\xA3" " comparsion"},
    {0x4004, "\x01\xA9" "\xBD" "\xA0" "\x92"},
    {0x4005, "\x01\xE0" "\xBD"},
    {0x4006, "\x01\xDB" "\xAF" " operands"},
    {0x4007, "\x01\xA3" " character"},
    {0x4008, "\x01\xB2" " operand"},
    {0x4009, "\x01\xDB" "\xAF" "\xA2" "\x87"},
    {0x400A, "\x01\xA2" "\x86" "\xB2"},
    {0x400B, "\x01\xA9" "\xA2" "\x8D"},
    {0x400C, "Unknown" "\xA2"},
    {0x400D, "\x01\x9D" "\xCC" "\xC3"},
    {0x400E, "\x01\xB1" "\xBE" "\x80" "\xDD" "\xBB"},
    {0x400F, "\x01\xB1" "\xBE" "\x80" "\xB8" "\xDD"},
    {0x4010, "\x01\xE0" "\xA2"},
    {0x4012, "\x01\xB6" " previous" "\xD5" " table level"},
    {0x4013, "\x01\xA9" " format" "\xA0" "\x92"},
    {0x4014, "\x01\xA3" " alternate" "\x85" "\xC9"},
    {0x4015, "\x01\xA9" "\xD8" "\xDC" " where" "\xD5" "\xD8" " required"},
    {0x4016, "\x01\x9E" "\xE4" "\xB8" "\xA1"},
    {0x4017, "\x01\xE1" "\x02\x93" "\x9F" "\x9E" "\xDC"},
    {0x4018, "\x01\xA9" "\x88" "\xC9"},
    {0x401A, "Mismatched" "\xC3" "\xBF" "\x8C"},
    {0x401B, "\x01\x9D" "\xCC" " bracket"},
    {0x401C, "\x01\xD3" "\xDB" "\xAD"},
    {0x401D, "\x01\xB8" "\x99" "\xD7" " space" "\xA0" "\xD9" "\xBD"},
    {0x401E, "\x01\xD7" "\xD1" "\xC1"},
    {0x401F, "\x01\xD7" "\xD1" "\xDF"},
    {0x4020, "\x01\xA3" "\xC6" "\xE4" "\x95"},
    {0x4021, "\x02\x94" " signature mismatch" "\x80" " possible" "\x9F" " corruption"},
    {0x4023, "EOB" "\xA1" "\xA4" "\xB7" "\xDC" "\x8E" "\xD2"},
    {0x4024, "\x01\x89" "\xDA" " convert" "\x81" " standard" "\xD8" "\xDA" "\x8E"},
    {0x4025, "\x01\x89" "\xDA" " validate" "\xB7" "\x8E" "\xD2"},
    {0x4028, "XSEG" "\x97" "\xE8" "\xB6" " seg fault handler"},
    {0x4029, "GOTO" "\xA5" "\xA4" "\x94" "\xD2" "\x8F"},
    {0x402A, "\x01\xA9" " indirect" "\xE4" "\xC9"},
    {0x402B, "\x01\xB6" " current segment"},
    {0x402D, "\x01\xB6" "\xB4" "\xB0" " without" "\x81" " swapfile"},
    {0x402E, "Subscript" "\xC0" "\xBA" "\xC7"},
    {0x402F, "Undeclared" "\x88"},
    {0x4030, "Inconsistent" "\xC2" " usage"},
    {0x4031, "\x01\xA9" "\x88" " assignment"},
    {0x4032, "\x01\x88" "\xC9" "\xDA" " non-array" "\xE4"},
    {0x4033, "\x01\xDB" "\xAF" "\x88" " dimensions"},
    {0x4044, "\x01\xC6" "\xE4" " redefinition"},
    {0x4045, "LOG" "\x8A" "\xE8" "\xE9" "\xBF" "\xB5" "\x86"},
    {0x4046, "SQRT" "\x8A" "\xE8" "\xB5" "\x86"},
    {0x4047, "\x01\xA2" "\x86" "\xAA" "\xC0" "\xBA" "\xC7"},
    {0x4048, "\x01\xDE" " square" "\x8C"},
    {0x4049, "\x01\xDE" " parentheses"},
    {0x404A, "Unterminated" "\xD3" " constant"},
    {0x404B, "Swapping" "\xB8" "\xD4"},
    {0x404C, "\x01\x9C" "\xAA" "\xDB" " complex"},
    {0x5000, "\x01\xB6" " parent" "\xE7"},
    {0x5001, "\x01\xC9" "\xDA" " non-existent" "\xE7"},
    {0x5002, "\x01\x89" "\xDA" " draw" "\xA4" " hidden" "\xE7"},
    {0x5004, "\x01\xE7" "\xD1" "\xC1"},
    {0x5005, "\x01\xE7" "\xD1" "\xDF"},
    {0x5006, "Duplicate" "\xE7" " title"},
    {0x5007, "Cannot delete" "\xD0" "\xE7"},
    {0x5008, "\x01\xA9" " attribute" "\xDC"},
    {0x5009, "\x01\xA9" "\xCE" "\xA0" " rectangle" "\xBF" "\xE7"},
    {0x6001, "\x01\x84" "\xA4" "\x8F" "\xB3"},
    {0x6003, "Syntax" "\x9A"},
    {0x6004, "\x01\xE1" "\x8F" " element"},
    {0x6005, "\x01\xB6" "\xC5" " executing"},
    {0x6006, "\x01\xDB" "\xAF" "\xC5" " nesting" "\xAC"},
    {0x6007, "\x01\x9D" " enddo, endif," "\x98" " statement"},
    {0x6009, "\x01\xB6" "\x02\x93" "\x9F" "\xA4" "\xE2"},
    {0x600B, "\x01\x9F" "\xB8" "\xBC"},
    {0x600C, "\x01\xB8" "\x81" "\x8B" "\xC5" "\x9F"},
    {0x600D, "\x01\x8B" "\xC5" "\x9F" "\xAA" " outdated"},
    {0x600E, "\x01\xC5" " step" "\xA8"},
    {0x6010, "\x01\xB6" " locate scope" "\xA0" "\xD9" "\x85"},
    {0x6011, "Paste" "\xAA" "\xE3" "\xBB" "\xE5" "\xA4" "\xCA" "\xB3"},
    {0x6012, "\x01\xBD" "\xE3" "\xBB" "\xE5" "\xCA"},
    {0x6013, "\x01\x8F" "\xD6" "\xB8" "\xA1"},
    {0x6014, "\x01\xC5" " cancelled"},
    {0x6015, "\x01\xA9" " private" "\xE4" "\x95"},
    {0x6016, "\x01\xB6" "\x87" "\xC4" "\xDA" "\xC5"},
    {0x6017, "Insufficient parameters" "\xC4" "\xDA" "\xC5"},
    {0x6018, "\x01\xA9" "\xC2" "\x95"},
    {0x6019, "\x01\xB1" " enddo"},
    {0x601A, "\x01\xB1" " else" "\xBF" " endif"},
    {0x601B, "\x01\xB1" " case, otherwise" "\xBF" "\x98"},
    {0x601C, "Must be last" "\xC5" "\xA4" "\xB0"},
    {0x601D, "Divide by" "\xE9"},
    {0x601E, "\x01\xA9" "\x8B" "\xB9"},
    {0x601F, "Denormal" "\xCB" " (FP error)"},
    {0x6020, "\x01\xCB" "\xC1"},
    {0x6021, "\x01\xCB" "\xDF"},
    {0x6022, "Inexact" "\xCB" "\x9A"},
    {0x6023, "\x02\xC8" "\x9B" "\xE6" "\x84" "\x82"},
    {0x6024, "AT-GET" "\x9B" "\xE6" "\x02\xC8" "\x82"},
    {0x6025, "CLEAR GETS" "\x9B" "\xE6" "\x02\xC8" "\x82"},
    {0x6026, "\x01\xA9" " color selection"},
    {0x6027, "QUIT" "\x97"},
    {0x6028, "\x01\xDB" "\xAF" " nested operations"},
    {0x6029, "\x01\xDB" "\xAF" " initializers" "\xA0" "\x88"},
    {0x6030, "Unsupported SET option"},
    {0x6031, "\x01\xA9" " sound" "\xC2"},
    {0x6032, "\x01\xB8" "\x99" "\xB0" "\xDA" " run" "\xC5"},
    {0x6033, "\x01\xA9" " row" "\xBF" " column position"},
    {0x6034, "\x01\xB6" " startup commands provided" "\xDA" "\xC5"},
    {0x6035, "\x01\xDB" "\xAF" " hotkey" "\x96"},
    {0x6036, "\x01\xDB" "\xAF" "\xAB" "\x96"},
    {0x6037, "\x01\x8F" "\xB8" "\xD4" "\xA4" " runtime"},
    {0x6038, "\x01\x91" "\x84" "\xBC"},
    {0x6039, "Math" "\x86" "\xC7" "\x9A"},
    {0x603A, "Singularity" "\x9A"},
    {0x603B, "Total" "\xAE" "\xBA" "\xCD"},
    {0x603C, "Partial" "\xAE" "\xBA" "\xCD"},
    {0x603D, "\x01\xDB" "\xAF" "\x8F" "\xAC"},
    {0x603E, "\x01\x90" " length" "\xDB" " large" "\xA0" "\x02\xC8"},
    {0x603F, "\x01\x89" "\xDA" " reset" "\x81" "\xD6" "\xE6" " still" "\xA4" "\xE2"},
    {0x6040, "\x01\x83" " name" "\x84" "\xA4" "\xE2"},
    {0x7000, "\x01\x85" " selector" "\xC0" "\xBA" "\xC7"},
    {0x7001, "\x01\xA9" " auxiliary" "\x9F" "\xB9"},
    {0x7002, "\x01\xB6" "\x85" "\xE8" "\xD0" "\x83"},
    {0, nullptr},   // sentinel
};
constexpr int kMessageCount = sizeof g_messages / sizeof g_messages[0] - 1;

// The run-time library's texts for the operating-system numbers below 37.
constexpr int kOsCodes = 37;
const char* osText(int code) {
    switch (code) {
    case 0: return "Error 0";
    case 2: return "No such file or directory";
    case 7: return "Arg list too long";
    case 8: return "Exec format error";
    case 9: return "Bad file number";
    case 12: return "Not enough core";
    case 13: return "Permission denied";
    case 17: return "File exists";
    case 18: return "Cross-device link";
    case 22: return "Invalid argument";
    case 24: return "Too many open files";
    case 28: return "No space left on device";
    case 33: return "Math argument";
    case 34: return "Result too large";
    case 36: return "Resource deadlock would occur";
    default: return "";
    }
}

constexpr std::size_t kMessageMax = 64;
char g_message[kMessageMax];

// Appends to g_message, keeping room for the terminating NUL.
struct Composer {
    std::size_t len = 0;
    void put(char c) {
        if (len + 1 < kMessageMax) g_message[len++] = c;
    }
};

void decode(const unsigned char* p) {
    Composer out;
    bool first = true;
    unsigned char modifier = 0;
    for (; *p; ++p) {
        unsigned char b = *p;
        if (b == kCapitalise || b == kUpperCase) {
            modifier = b;
            continue;
        }
        if (b >= kFirstWord && b <= kLastWord) {
            if (!first) out.put(' ');
            const char* w = kWords[b - kFirstWord];
            for (int i = 0; w[i]; ++i) {
                char c = w[i];
                bool up = modifier == kUpperCase || (modifier == kCapitalise && i == 0);
                if (up && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                out.put(c);
            }
        } else {
            out.put(static_cast<char>(b));
        }
        first = false;
        modifier = 0;
    }
    g_message[out.len] = '\0';
}

}  // namespace

const char* messageText(ErrorCode code) {
    if (code < kOsCodes) {
        std::snprintf(g_message, kMessageMax, "%s", osText(code));
        return g_message;
    }
    g_messages[kMessageCount].code = code;
    int i = 0;
    while (g_messages[i].code != code) ++i;
    if (i == kMessageCount) {
        std::snprintf(g_message, kMessageMax, "Unknown exception: %X", code);
    } else {
        decode(reinterpret_cast<const unsigned char*>(g_messages[i].bytes));
    }
    return g_message;
}

}  // namespace qb
