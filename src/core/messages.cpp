// messages: the compressed message dictionary and messageText.
//
// A message is a byte string: 0x80-0xE9 name a word of kWords, byte 1
// capitalises the next word's first letter, byte 2 writes the next word in
// capitals, and every other byte is a literal.  A word is preceded by one
// space unless it opens the message; literals carry their own spaces.
//
// The dictionary is encoded at compile time from the plain texts of the
// error-code list (core/errcodes.h): each space-separated piece of a text
// that is a word of kWords, as written, capitalised or in capitals, becomes
// its (modifier and) word byte; every other piece stays literal, with the
// space before it unless it opens the message.  The build checks that every
// encoded message decodes to its plain text and fits the 64-byte buffer.
// The table is searched linearly from the start; a code it does not hold
// gets "Unknown exception: %X".  Composition writes into one static 64-byte
// buffer and allocates nothing.
#include <cstddef>
#include <cstdio>

#include "core/errcodes.h"
#include "core/errors.h"

namespace qb {

namespace {

constexpr unsigned char kCapitalise = 1;
constexpr unsigned char kUpperCase = 2;
constexpr unsigned char kFirstWord = 0x80;
constexpr unsigned char kLastWord = 0xE9;
constexpr int kWordCount = kLastWord - kFirstWord + 1;

constexpr const char* kWords[kWordCount] = {
    /* 80 */ "-",
    "a",
    "active",
    "alias",
    "already",
    "area",
    /* 86 */ "argument",
    "arguments",
    "array",
    "attempt",
    "attempted",
    "binary",
    /* 8C */ "brackets",
    "call",
    "code",
    "command",
    "data",
    "database",
    /* 92 */ "date",
    "dbf",
    "dcode",
    "declaration",
    "definitions",
    "encountered",
    /* 98 */ "endcase",
    "enough",
    "error",
    "executed",
    "expression",
    "extra",
    /* 9E */ "field",
    "file",
    "for",
    "found",
    "function",
    "illegal",
    /* A4 */ "in",
    "inconsistency",
    "index",
    "internal",
    "interrupt",
    "invalid",
    /* AA */ "is",
    "key",
    "levels",
    "long",
    "loss",
    "many",
    /* B0 */ "memory",
    "misplaced",
    "missing",
    "mode",
    "more",
    "negative",
    /* B6 */ "no",
    "non-lru",
    "not",
    "number",
    "of",
    "only",
    /* BC */ "opened",
    "operation",
    "operator",
    "or",
    "out",
    "overflow",
    /* C2 */ "parameter",
    "parenthesis",
    "passed",
    "program",
    "public",
    "range",
    /* C8 */ "read",
    "reference",
    "resident",
    "result",
    "right",
    "significance",
    /* CE */ "size",
    "slot",
    "specified",
    "stack",
    "stream",
    "string",
    /* D4 */ "supported",
    "symbol",
    "synonym",
    "temporary",
    "term",
    "this",
    /* DA */ "to",
    "too",
    "type",
    "unary",
    "unbalanced",
    "underflow",
    /* E0 */ "unimplemented",
    "unrecognized",
    "use",
    "valid",
    "variable",
    "when",
    /* E6 */ "while",
    "window",
    "with",
    "zero",
};

constexpr std::size_t kMessageMax = 64;

constexpr std::size_t textLength(const char* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether piece[0..n) is `word` written with `modifier` (0, kCapitalise or
// kUpperCase).
constexpr bool spells(const char* piece, std::size_t n, const char* word, unsigned char modifier) {
    if (textLength(word) != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        bool up = modifier == kUpperCase || (modifier == kCapitalise && i == 0);
        if (piece[i] != (up ? upper(word[i]) : word[i])) return false;
    }
    return true;
}

// Appends to a bounded buffer, keeping room for the terminating NUL; a null
// buffer only counts.
struct Sink {
    unsigned char* out;
    std::size_t cap;
    std::size_t len = 0;
    constexpr void put(unsigned char b) {
        if (out && len + 1 < cap) out[len] = b;
        ++len;
    }
};

// The encoded form of a plain text (without its NUL); returns the length.
// A text with a leading, trailing or double space, or with a byte the
// encoding reserves, is refused (a compile-time error when evaluated there).
constexpr std::size_t encodeMessage(const char* text, unsigned char* out, std::size_t cap) {
    Sink sink{out, cap};
    std::size_t pos = 0;
    bool first = true;
    while (text[pos]) {
        std::size_t start = pos;
        while (text[pos] && text[pos] != ' ') ++pos;
        std::size_t n = pos - start;
        if (n == 0) throw "message texts separate words by single spaces";
        int word = -1;
        unsigned char modifier = 0;
        constexpr unsigned char kForms[] = {0, kCapitalise, kUpperCase};
        for (unsigned char m : kForms) {
            for (int w = 0; w < kWordCount && word < 0; ++w) {
                if (spells(text + start, n, kWords[w], m)) {
                    word = w;
                    modifier = m;
                }
            }
            if (word >= 0) break;
        }
        if (word >= 0) {
            if (modifier) sink.put(modifier);
            sink.put(static_cast<unsigned char>(kFirstWord + word));
        } else {
            if (!first) sink.put(' ');
            for (std::size_t i = start; i < pos; ++i) {
                auto b = static_cast<unsigned char>(text[i]);
                if (b == kCapitalise || b == kUpperCase || b >= kFirstWord)
                    throw "message texts are plain ASCII";
                sink.put(b);
            }
        }
        first = false;
        if (text[pos] == ' ') {
            ++pos;
            if (!text[pos]) throw "message texts do not end in a space";
        }
    }
    return sink.len;
}

// Decodes an encoded message into out (cap bytes, NUL-terminated, cut to
// fit); returns the full decoded length.
constexpr std::size_t decodeMessage(const unsigned char* p, char* out, std::size_t cap) {
    std::size_t len = 0;
    auto put = [&](char c) {
        if (len + 1 < cap) out[len] = c;
        ++len;
    };
    bool first = true;
    unsigned char modifier = 0;
    for (; *p; ++p) {
        unsigned char b = *p;
        if (b == kCapitalise || b == kUpperCase) {
            modifier = b;
            continue;
        }
        if (b >= kFirstWord && b <= kLastWord) {
            if (!first) put(' ');
            const char* w = kWords[b - kFirstWord];
            for (int i = 0; w[i]; ++i) {
                bool up = modifier == kUpperCase || (modifier == kCapitalise && i == 0);
                put(up ? upper(w[i]) : w[i]);
            }
        } else {
            put(static_cast<char>(b));
        }
        first = false;
        modifier = 0;
    }
    out[len < cap ? len : cap - 1] = '\0';
    return len;
}

constexpr std::size_t countMessages() {
    std::size_t n = 0;
    for (const ErrorCodeRow& row : kErrorCodeRows)
        if (row.text) ++n;
    return n;
}

constexpr std::size_t dictionaryBytes() {
    std::size_t n = 0;
    for (const ErrorCodeRow& row : kErrorCodeRows)
        if (row.text) n += encodeMessage(row.text, nullptr, 0) + 1;
    return n;
}

constexpr std::size_t kMessageCount = countMessages();
constexpr std::size_t kDictionaryBytes = dictionaryBytes();

struct MessageEntry {
    ErrorCode code;
    std::uint16_t offset;  // of the encoded message in Dictionary::bytes
};

struct Dictionary {
    MessageEntry entries[kMessageCount];
    unsigned char bytes[kDictionaryBytes];
};

constexpr Dictionary buildDictionary() {
    Dictionary d{};
    std::size_t at = 0, i = 0;
    for (const ErrorCodeRow& row : kErrorCodeRows) {
        if (!row.text) continue;
        d.entries[i++] = MessageEntry{row.code, static_cast<std::uint16_t>(at)};
        at += encodeMessage(row.text, d.bytes + at, kDictionaryBytes - at) + 1;  // NUL kept
    }
    return d;
}

constexpr Dictionary kDictionary = buildDictionary();

// Every encoded message decodes to its plain text and fits the buffer.
constexpr bool dictionaryRoundTrips() {
    std::size_t i = 0;
    for (const ErrorCodeRow& row : kErrorCodeRows) {
        if (!row.text) continue;
        char decoded[kMessageMax] = {};
        std::size_t n = decodeMessage(kDictionary.bytes + kDictionary.entries[i++].offset, decoded,
                                      kMessageMax);
        if (n >= kMessageMax || n != textLength(row.text)) return false;
        for (std::size_t k = 0; k < n; ++k)
            if (decoded[k] != row.text[k]) return false;
    }
    return true;
}

static_assert(kMessageCount == 140, "the dictionary holds 140 messages");
static_assert(dictionaryRoundTrips(), "every message decodes to its plain text");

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

char g_message[kMessageMax];

}  // namespace

const unsigned char* messageDictionaryBytes(ErrorCode code) {
    for (const MessageEntry& e : kDictionary.entries)
        if (e.code == code) return kDictionary.bytes + e.offset;
    return nullptr;
}

const char* messageText(ErrorCode code) {
    if (code < kOsCodes) {
        std::snprintf(g_message, kMessageMax, "%s", osText(code));
        return g_message;
    }
    const unsigned char* bytes = messageDictionaryBytes(code);
    if (!bytes) {
        std::snprintf(g_message, kMessageMax, "Unknown exception: %X", code);
    } else {
        decodeMessage(bytes, g_message, kMessageMax);
    }
    return g_message;
}

}  // namespace qb
