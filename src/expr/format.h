// format: the standard display text of a Term, the date text, and PICTURE
// formatting (function letters and templates).
//
// displayText builds its result in one static area (or returns a Character
// value's own characters when no padding is needed); the next call
// overwrites it.  The area holds any double printed in full; a text that
// would still not fit raises 0x401C "String too long".  pictureFormat returns a fresh NUL-terminated text in
// TempSpace.  Settings read: SET CENTURY, SET FIXED, SET DECIMALS and the
// date-order flag kept here (false = month first).
#pragma once
#include <cstdint>

#include "expr/term.h"

namespace qb {

// PICTURE function-letter flags (the letters after a leading "@").
enum PictureFlag : unsigned {
    PicUpper = 0x0001,       // !  result upper-cased
    PicAlpha = 0x0002,       // A  input only
    PicInsert = 0x0004,      // R  template literals inserted, not replacing
    PicMonthFirst = 0x0008,  // D
    PicDayFirst = 0x0010,    // E
    PicParens = 0x0020,      // (  negatives in parentheses
    PicLeft = 0x0040,        // B  numbers left-justified
    PicCredit = 0x0080,      // C  " CR" after numbers >= 0
    PicDebit = 0x0100,       // X  " DB" after negatives
    PicZeroBlank = 0x0200,   // Z  zero shown as blanks
};

// A counted text: `length` characters at `chars` (not necessarily
// NUL-terminated when it is a Character value's own storage).
struct CountedText {
    int length;
    const char* chars;
};

constexpr int kDisplayAreaSize = 512;  // the static result area
constexpr int kMaxPadWidth = 256;      // wider padding of a string: 0x401C

// The standard display text of `term`; a width or precision of -1 asks for
// the value's own.  Raises 0x401C when a string would be padded above 256.
CountedText displayText(const Term& term, int width, int precision);

// "MM/DD/YY", "MM/DD/YYYY" (SET CENTURY ON) or day first; blanks for day 0.
// Returns a static buffer overwritten by the next call.
const char* dateText(DayNumber dayNumber, bool dayFirst);

// Formats `term` with `picture` (may be nullptr or empty).  The result is a
// NUL-terminated text in TempSpace (0x401D when it does not fit).
char* pictureFormat(const Term& term, const char* picture);

// When `picture` starts with "@", reads the function letters after it and
// leaves `picture` at the template (possibly ""); otherwise returns 0 and
// leaves `picture` alone (the whole text is the template).
unsigned parseFunctionLetters(const char*& picture);

// The date-order flag: false = month first (the default).
bool dateDayFirst();
void setDateDayFirst(bool dayFirst);

}  // namespace qb
