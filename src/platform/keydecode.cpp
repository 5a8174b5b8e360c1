// keydecode: terminal bytes -> PC key codes and hot-key words (keydecode.h).
//
// Tables as data: the US-layout scan code of every printable character, and
// for each extended key its physical make code and the BIOS scan codes it
// yields plain, shifted, with Ctrl and with Alt.  The parsers only find the
// key and its modifiers; the tables give the numbers.
#include "platform/keydecode.h"

#include <cstring>

#include "platform/cp437.h"

namespace qb {

namespace {

// Scan code of each printable ASCII character 0x20..0x7E; bit 7 = needs Shift.
constexpr std::uint8_t S = 0x80;
const std::uint8_t kCharScan[95] = {
    57,     2 | S,  40 | S, 4 | S,  5 | S,  6 | S,  8 | S,  40,      // ' '..'\''
    10 | S, 11 | S, 9 | S,  13 | S, 51,     12,     52,     53,      // '('..'/'
    11,     2,      3,      4,      5,      6,      7,      8,       // '0'..'7'
    9,      10,     39 | S, 39,     51 | S, 13,     52 | S, 53 | S,  // '8'..'?'
    3 | S,  30 | S, 48 | S, 46 | S, 32 | S, 18 | S, 33 | S, 34 | S,  // '@'..'G'
    35 | S, 23 | S, 36 | S, 37 | S, 38 | S, 50 | S, 49 | S, 24 | S,  // 'H'..'O'
    25 | S, 16 | S, 19 | S, 31 | S, 20 | S, 22 | S, 47 | S, 17 | S,  // 'P'..'W'
    45 | S, 21 | S, 44 | S, 26,     43,     27,     7 | S,  12 | S,  // 'X'..'_'
    41,     30,     48,     46,     32,     18,     33,     34,      // '`'..'g'
    35,     23,     36,     37,     38,     50,     49,     24,      // 'h'..'o'
    25,     16,     19,     31,     20,     22,     47,     17,      // 'p'..'w'
    45,     21,     44,     26 | S, 43 | S, 27 | S, 41 | S,          // 'x'..'~'
};

constexpr int kScanEsc = 1, kScanBackspace = 14, kScanTab = 15, kScanEnter = 28;

// Extended keys: physical make code and the BIOS scan code per modifier.
struct ExtKey {
    std::uint8_t phys, plain, shift, ctrl, alt;
};
enum Ext {
    XUp,
    XDown,
    XLeft,
    XRight,
    XHome,
    XEnd,
    XPgUp,
    XPgDn,
    XIns,
    XDel,
    XF1,
    XF2,
    XF3,
    XF4,
    XF5,
    XF6,
    XF7,
    XF8,
    XF9,
    XF10,
    XF11,
    XF12,
    XBackTab,
    kExtCount
};
const ExtKey kExt[kExtCount] = {
    {72, 72, 72, 141, 152},   {80, 80, 80, 145, 160}, {75, 75, 75, 115, 155},
    {77, 77, 77, 116, 157},   {71, 71, 71, 119, 151}, {79, 79, 79, 117, 159},
    {73, 73, 73, 132, 153},   {81, 81, 81, 118, 161}, {82, 82, 82, 146, 162},
    {83, 83, 83, 147, 163},   {59, 59, 84, 94, 104},  {60, 60, 85, 95, 105},
    {61, 61, 86, 96, 106},    {62, 62, 87, 97, 107},  {63, 63, 88, 98, 108},
    {64, 64, 89, 99, 109},    {65, 65, 90, 100, 110}, {66, 66, 91, 101, 111},
    {67, 67, 92, 102, 112},   {68, 68, 93, 103, 113}, {87, 133, 135, 137, 139},
    {88, 134, 136, 138, 140}, {15, 15, 15, 148, 165},
};

// "CSI n ~" numbers: index = n, value = Ext + 1 (0 = unknown).
const std::uint8_t kTildeKeys[25] = {
    0,       XHome + 1, XIns + 1, XDel + 1, XEnd + 1, XPgUp + 1, XPgDn + 1, XHome + 1, XEnd + 1,
    0,       0,         XF1 + 1,  XF2 + 1,  XF3 + 1,  XF4 + 1,   XF5 + 1,   0,         XF6 + 1,
    XF7 + 1, XF8 + 1,   XF9 + 1,  XF10 + 1, 0,        XF11 + 1,  XF12 + 1,
};

// Final byte of "CSI [mods] X" and "SS3 X" forms.
int letterKey(unsigned char c) {
    switch (c) {
    case 'A': return XUp;
    case 'B': return XDown;
    case 'C': return XRight;
    case 'D': return XLeft;
    case 'H': return XHome;
    case 'F': return XEnd;
    case 'P': return XF1;
    case 'Q': return XF2;
    case 'R': return XF3;
    case 'S': return XF4;
    case 'Z': return XBackTab;
    default: return -1;
    }
}

KeyEvent extKey(int ext, std::uint16_t mods) {
    const ExtKey& k = kExt[ext];
    int scan = k.plain;
    if (mods & kHotAlt) scan = k.alt;
    else if (mods & kHotCtrl) scan = k.ctrl;
    else if (mods & kHotShift) scan = k.shift;
    if (ext == XBackTab) mods |= kHotShift;
    return {128 + scan, static_cast<std::uint16_t>((mods << 8) | k.phys)};
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
std::uint16_t modsFromParam(int p) {
    if (p < 2) return 0;
    int m = p - 1;
    std::uint16_t mods = 0;
    if (m & 1) mods |= kHotShift;
    if (m & (2 | 8)) mods |= kHotAlt;
    if (m & 4) mods |= kHotCtrl;
    return mods;
}

DecodedKey result(KeyEvent k, int used) { return {k, used, false}; }
DecodedKey needMore() { return {{kKeyNone, 0}, 0, false}; }
DecodedKey ignored(int used) { return {{kKeyNone, 0}, used, false}; }
DecodedKey refused(int used) { return {{kKeyNone, 0}, used, true}; }

// Alt + character: letters, digits, '-' and '=' have their own BIOS codes;
// other keys give 128 + their scan code as well.
KeyEvent altChar(unsigned char c) {
    KeyEvent base = charKey(c);
    int scan = base.hotWord & 0xFF;
    std::uint16_t mods = static_cast<std::uint16_t>((base.hotWord >> 8) | kHotAlt);
    if (scan >= 2 && scan <= 13) scan += 118;  // Alt-1 .. Alt-= are 120..131
    return {128 + scan, static_cast<std::uint16_t>((mods << 8) | (base.hotWord & 0xFF))};
}

// A character key with xterm modifiers (CSI code;mods u, CSI 27;mods;code ~):
// Alt gives the Alt code of the key, Ctrl with a letter its control
// character, anything else the character itself.
DecodedKey modifiedChar(int code, std::uint16_t mods, int used) {
    if (code < 1 || code > 0x7E) return ignored(used);
    auto c = static_cast<unsigned char>(code);
    if ((mods & kHotAlt) && c >= 0x20) return result(altChar(c), used);
    if ((mods & kHotCtrl) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
        return result(charKey(static_cast<unsigned char>(c & 0x1F)), used);
    return result(charKey(c), used);
}

// CSI: ESC [ params intermediates final; the scan starts after the '['.
DecodedKey decodeCsi(const unsigned char* b, std::size_t n, bool complete) {
    std::size_t i = 2;
    if (i < n && b[i] == '[') {  // Linux console F1..F5
        if (i + 1 >= n) return complete ? ignored(static_cast<int>(n)) : needMore();
        unsigned char c = b[i + 1];
        if (c >= 'A' && c <= 'E') return result(extKey(XF1 + (c - 'A'), 0), 4);
        return ignored(4);
    }
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    bool any = false;
    for (; i < n; ++i) {
        unsigned char c = b[i];
        if (c >= '0' && c <= '9') {
            if (count < 4 && params[count] < 1000) params[count] = params[count] * 10 + (c - '0');
            any = true;
        } else if (c == ';') {
            if (count < 4) ++count;
        } else if (c >= 0x20 && c <= 0x3F) {
            // other parameter or intermediate bytes: kept for skipping only
        } else {
            break;
        }
    }
    if (i >= n) return complete ? ignored(static_cast<int>(n)) : needMore();
    unsigned char fin = b[i];
    int used = static_cast<int>(i + 1);
    if (fin < 0x40 || fin > 0x7E) return ignored(static_cast<int>(i));  // broken
    int nparams = any || count ? count + 1 : 0;
    if (fin == 'u' && nparams >= 1)
        return modifiedChar(params[0], modsFromParam(nparams > 1 ? params[1] : 0), used);
    if (fin == '~' && params[0] == 27 && nparams >= 3)
        return modifiedChar(params[2], modsFromParam(params[1]), used);
    if (fin == '~') {
        int k = params[0];
        if (k <= 0 || k >= 25 || !kTildeKeys[k]) return ignored(used);
        return result(extKey(kTildeKeys[k] - 1, modsFromParam(nparams > 1 ? params[1] : 0)), used);
    }
    int ext = letterKey(fin);
    if (ext < 0) return ignored(used);
    return result(extKey(ext, modsFromParam(nparams > 1 ? params[1] : 0)), used);
}

// ESC followed by a byte that does not continue a sequence: Alt with that
// byte on an interactive terminal, else the Esc key alone.
DecodedKey escapeThen(unsigned char c, bool escAlt) {
    if (escAlt) return result(altChar(c), 2);
    return result(charKey(27), 1);
}

// SS3: ESC O [mods] final.
DecodedKey decodeSs3(const unsigned char* b, std::size_t n, bool complete, bool escAlt) {
    std::size_t i = 2;
    int mods = 0;
    while (i < n && b[i] >= '0' && b[i] <= '9') {
        if (mods < 1000) mods = mods * 10 + (b[i] - '0');  // bounded as in CSI
        ++i;
    }
    if (i >= n) return complete ? escapeThen('O', escAlt) : needMore();
    unsigned char fin = b[i];
    int used = static_cast<int>(i + 1);
    if (fin == 'M') return result(charKey('\r'), used);
    int ext = letterKey(fin);
    if (ext < 0 || ext == XBackTab) return escapeThen('O', escAlt);  // then the rest
    return result(extKey(ext, modsFromParam(mods)), used);
}

// Extra key strings: a full match, or a proper prefix that asks for more.
bool matchExtra(const unsigned char* b, std::size_t n, bool complete, const DecodeOptions& o,
                DecodedKey& out) {
    bool prefix = false;
    for (int k = 0; k < o.extraCount; ++k) {
        const char* s = o.extra[k].bytes;
        std::size_t len = std::strlen(s);
        if (len == 0) continue;
        if (len <= n && std::memcmp(b, s, len) == 0) {
            out = result({o.extra[k].code, o.extra[k].hotWord}, static_cast<int>(len));
            return true;
        }
        if (len > n && std::memcmp(b, s, n) == 0) prefix = true;
    }
    if (prefix && !complete) {
        out = needMore();
        return true;
    }
    return false;
}

DecodedKey decodeEscape(const unsigned char* b, std::size_t n, bool complete, bool escAlt) {
    if (n == 1) return complete ? result(charKey(27), 1) : needMore();
    unsigned char c = b[1];
    if (c == '[') return decodeCsi(b, n, complete);
    if (c == 'O') return decodeSs3(b, n, complete, escAlt);
    if (c == 27 || c < 0x20 || c >= 0x7F) {
        // ESC ESC and ESC + control: Esc, then the next byte on its own.
        return result(charKey(27), 1);
    }
    return escapeThen(c, escAlt);
}

// UTF-8 lead byte in b[0] (0xC2..0xF4).
DecodedKey decodeUtf8(const unsigned char* b, std::size_t n, bool complete) {
    int len = b[0] >= 0xF0 ? 4 : b[0] >= 0xE0 ? 3 : 2;
    std::uint32_t cp = b[0] & (0x3F >> (len - 1));
    for (int i = 1; i < len; ++i) {
        if (static_cast<std::size_t>(i) >= n)
            return complete ? result(charKey(b[0]), 1) : needMore();
        if ((b[i] & 0xC0) != 0x80) return result(charKey(b[0]), 1);
        cp = (cp << 6) | (b[i] & 0x3F);
    }
    int byte = unicodeToCp437(cp);
    // A character the PC set lacks is refused; so are the glyphs of the
    // control bytes, which typed would act as control keys.
    if (byte < 0x20 || byte == 0x7F) return refused(len);
    return result(charKey(static_cast<unsigned char>(byte)), len);
}

}  // namespace

KeyEvent charKey(unsigned char c) {
    auto word = [](int mods, int scan) { return static_cast<std::uint16_t>((mods << 8) | scan); };
    switch (c) {
    case 0x08:
    case 0x7F: return {8, word(0, kScanBackspace)};
    case 0x09: return {9, word(0, kScanTab)};
    case 0x0A: return {10, word(kHotCtrl, kScanEnter)};
    case 0x0D: return {13, word(0, kScanEnter)};
    case 0x1B: return {27, word(0, kScanEsc)};
    case 0x1C: return {28, word(kHotCtrl, 43)};
    case 0x1D: return {29, word(kHotCtrl, 27)};
    case 0x1E: return {30, word(kHotCtrl, 7)};
    case 0x1F: return {31, word(kHotCtrl, 12)};
    default: break;
    }
    if (c >= 1 && c <= 26) {
        std::uint8_t s = kCharScan['a' + c - 1 - 0x20];
        return {c, word(kHotCtrl, s & 0x7F)};
    }
    if (c >= 0x20 && c < 0x7F) {
        std::uint8_t s = kCharScan[c - 0x20];
        return {c, word(s & S ? kHotShift : 0, s & 0x7F)};
    }
    return {c, 0};
}

DecodedKey decodeKey(const unsigned char* b, std::size_t n, bool complete,
                     const DecodeOptions& opts) {
    DecodedKey out;
    if (opts.extraCount && matchExtra(b, n, complete, opts, out)) return out;
    unsigned char c = b[0];
    if (c == 27) return decodeEscape(b, n, complete, opts.escAlt);
    if (c == 0) return ignored(1);
    if (opts.utf8 && c >= 0xC2 && c <= 0xF4) return decodeUtf8(b, n, complete);
    return result(charKey(c), 1);
}

}  // namespace qb
