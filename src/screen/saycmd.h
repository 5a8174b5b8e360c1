// saycmd: the bodies of @ row, col SAY, the @ box, clear and scroll forms,
// and CLEAR, taking arguments already evaluated by the command handler.
//
// Every function first makes the output window current (useOutputWindow);
// positions are relative to its client area.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// --- @ (grammar 58) and its names ---------------------------------------------
inline constexpr char kAtGrammar[] =
    R"("@" ~ 6:0 "," 6:1 { { "SAY " 7:4 [ "PICTURE " 2:5 ])"
    R"( | "GET " 8:2 [ { "PICTURE " 2:3 | "VALID " 5:6 } ] } #1 !)"
    R"( | [ "CLEAR " +12 ] [ "TO " 6:2 "," 6:3 [ { "DOUBLE " +13 ! | "SCROLL " [ "BY " ] 6:4 ! } ] ] #2 ! })";
enum AtOption : std::uint16_t { AtSayGet = 1, AtRegion = 2 };
enum AtSlot : int {
    AtRow = 0,
    AtColumn = 1,
    AtGetName = 2,
    AtGetPicture = 3,
    AtSayValue = 4,
    AtSayPicture = 5,
    AtValid = 6,  // #1
    AtToRow = 2,
    AtToColumn = 3,
    AtScrollLines = 4,  // #2
};
constexpr std::uint16_t kAtClear = flagBit(12);
constexpr std::uint16_t kAtDouble = flagBit(13);

// The handler of @.
void atCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

struct Term;

// @ row, col SAY value [PICTURE picture]: 0x6033 when row or col is
// negative; the value (Numeric, Date, Logical or Character) is written with
// the picture (nullptr = none) or as by printValue.
void atSay(double row, double col, const Term& value, const char* picture);

// The forms of @ row, col [CLEAR] [TO row2, col2 [DOUBLE]].  Without TO the
// box reaches the window's bottom-right (CLEAR) or is the rest of the row.
struct AtBox {
    double row, col;
    bool clear;  // CLEAR given
    bool hasTo;  // TO row2, col2 given
    double row2, col2;
    bool doubleFrame;  // DOUBLE given
};
void atBox(const AtBox& box);

// @ row, col TO row2, col2 SCROLL [BY] n: scrolls the rectangle by n lines
// (up for n > 0, down for n < 0).
void atScroll(double row, double col, double row2, double col2, double lines);

// CLEAR: blanks the output window's client area; the cursor stays.
void clearCommand();

}  // namespace qb
