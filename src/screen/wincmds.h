// wincmds: the bodies of the window commands, taking decoded arguments.
//
// SET WINDOW (TO name, SIZE, POSITION, the interactive SIZE and POSITION
// forms, NEXT), CLOSE WINDOW, SET COLOR, SET MESSAGE and SET STATUS.  They
// work on the output window of output.h through the operations of window.h;
// the command table calls them after decoding the slots.
#pragma once
#include <cstdint>

#include "expr/slots.h"

namespace qb {

// --- SET WINDOW, SET MESSAGE, SET COLOR: their SET forms and names -----------
// Each form is one alternative of SET's value sub-grammar (lang/setopts).
// Sub-grammar 0x8B: SET WINDOW's SIZE and POSITION clauses.
inline constexpr char kWindowPlacementGrammar[] =
    R"({ "SIZE " 6:1 "," 6:2 | "POSITION " 6:3 "," 6:4 })";
inline constexpr char kSetWindowForm[] =
    R"("WINDOW " { "TO " 2:0 [ <8B> ] ! | <8B> ! | "SIZE " +12 ! | "POSITION " +13 ! | "NEXT " +14 ! } #72)";
enum SetWindowSlot : int {
    SetWindowName = 0,
    SetWindowRows = 1,
    SetWindowColumns = 2,
    SetWindowRow = 3,
    SetWindowColumn = 4,
};
constexpr std::uint16_t kSetWindowSizeKeys = flagBit(12);      // SIZE without numbers
constexpr std::uint16_t kSetWindowPositionKeys = flagBit(13);  // POSITION without numbers
constexpr std::uint16_t kSetWindowNext = flagBit(14);

inline constexpr char kSetMessageForm[] = R"("MESSAGE TO " [ 2:0 ] #78)";
constexpr int kSetMessageTextSlot = 0;

// SET COLOR TO ... (#79) and SET COLOR ON/OFF (the ON/OFF option 5).
inline constexpr char kSetColorForm[] =
    R"("COLOR " { "TO " 9:0 [ "," 9:1 [ "," 9:2 ] ] #79 ! | <87> #5 ! })";
enum SetColorSlot : int { SetColorStandard = 0, SetColorEnhanced = 1, SetColorBorder = 2 };

// The handlers of the forms.
void setWindowHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void setMessageHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void setColorHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// SET WINDOW TO name (no SIZE, no POSITION): the window of that name becomes
// the output window when it exists and is shown.
void setWindowTo(const char* name);
// SET WINDOW [TO name] SIZE rows, columns.  name may be nullptr.
void setWindowSize(const char* name, int rows, int columns);
// SET WINDOW [TO name] POSITION row, column: 0x6033 for a negative number.
void setWindowPosition(const char* name, int row, int column);
// SET WINDOW SIZE / SET WINDOW POSITION without numbers: the rubber band on
// the current window, driven by the arrow keys.
void setWindowSizeInteractive();
void setWindowPositionInteractive();
// SET WINDOW NEXT: the bottom-most raised window becomes the output window.
void setWindowNext();
// CLOSE WINDOW [name]: name nullptr means the output window's name.
void closeWindowCommand(const char* name);
// SET COLOR TO standard [, enhanced [, border]]: nullptr for a part not
// given; 0x6026 when a given one does not convert (nothing is changed).
void setColorCommand(const char* standard, const char* enhanced, const char* border);
// SET MESSAGE TO [text]: nullptr removes the frame text.
void setMessageCommand(const char* text);
// SET STATUS ON/OFF: the setting and the output window's status tag.
void setStatusCommand(bool on);

}  // namespace qb
