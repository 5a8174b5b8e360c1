// cp437: the PC character set (code page 437) as Unicode, both ways.
//
// Every byte has a glyph, control characters included (0x01 is a smiling
// face, 0x7F a house); 0x00 shows as a space.  The reverse lookup covers
// exactly the 256 glyphs of the table.
#pragma once
#include <cstdint>

namespace qb {

std::uint16_t cp437ToUnicode(std::uint8_t byte);
// The byte whose glyph is `codePoint`, or -1.  Plain ASCII 0x20..0x7E maps to
// itself.
int unicodeToCp437(std::uint32_t codePoint);
// Writes the UTF-8 form of `codePoint` (below 0x10000) into out; returns the
// byte count (1..3).
int utf8Encode(std::uint32_t codePoint, char out[4]);

}  // namespace qb
