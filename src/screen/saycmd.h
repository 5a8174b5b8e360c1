// saycmd: the bodies of @ row, col SAY, the @ box, clear and scroll forms,
// and CLEAR, taking arguments already evaluated by the command handler.
//
// Every function first makes the output window current (useOutputWindow);
// positions are relative to its client area.
#pragma once

namespace qb {

struct Term;

// @ row, col SAY value [PICTURE picture]: 0x6033 when row or col is
// negative; the value (Numeric, Date, Logical or Character) is written with
// the picture (nullptr = none) or as by printValue.
void atSay(double row, double col, const Term& value, const char* picture);

// The forms of @ row, col [CLEAR] [TO row2, col2 [DOUBLE]].  Without TO the
// box reaches the window's bottom-right (CLEAR) or is the rest of the row.
struct AtBox {
    double row, col;
    bool clear;          // CLEAR given
    bool hasTo;          // TO row2, col2 given
    double row2, col2;
    bool doubleFrame;    // DOUBLE given
};
void atBox(const AtBox& box);

// @ row, col TO row2, col2 SCROLL [BY] n: scrolls the rectangle by n lines
// (up for n > 0, down for n < 0).
void atScroll(double row, double col, double row2, double col2, double lines);

// CLEAR: blanks the output window's client area; the cursor stays.
void clearCommand();

}  // namespace qb
