// colour: the colour-specification routine (see colour.h).
//
// One left-to-right pass.  Letters OR colour bits into a 7-bit accumulator
// (R 40h, G 20h, B and U 10h, W 70h); "/" moves the letters read so far to
// the foreground nibble and starts the background part; a decimal number
// names the background; "+" and "*" add the intensity and blink bits to the
// result wherever they stand.  A background number above 15 would not fit
// the attribute byte and makes the colour text invalid.
#include "screen/colour.h"

namespace qb {

namespace {

constexpr int kIntensityBit = 0x08;
constexpr int kBlinkBit = 0x80;
constexpr int kMaxBackground = 15;

int letterBits(char c) {
    switch (c) {
    case 'R': return 0x40;
    case 'G': return 0x20;
    case 'B':
    case 'U': return 0x10;
    case 'W': return 0x70;
    default: return 0;
    }
}

}  // namespace

int colourFromSpec(const char* text) {
    int acc = 0, extra = 0, number = -1;
    bool slash = false, letterInPart = false;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (int bits = letterBits(c)) {
            acc |= bits;
            letterInPart = true;
        } else if (c == '+') {
            extra |= kIntensityBit;
        } else if (c == '*') {
            extra |= kBlinkBit;
        } else if (c == '/') {
            if (slash || number >= 0) return -1;
            slash = true;
            acc >>= 4;
            letterInPart = false;
        } else if (c >= '0' && c <= '9') {
            if (letterInPart) return -1;
            number = (number < 0 ? 0 : number) * 10 + (c - '0');
            if (number > kMaxBackground) return -1;
        } else {
            return -1;
        }
    }
    if (number >= 0) acc += number << 4;  // letters after a number add to it
    else if (!slash) acc >>= 4;
    return ((acc | extra) & 0xFF);
}

}  // namespace qb
