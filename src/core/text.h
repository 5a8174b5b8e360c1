// text: character classes shared by the scanners of command lines,
// expressions, programs and the string functions.
#pragma once

namespace qb {

// A blank separates words on a line: space or tab (not line ends).
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace qb
