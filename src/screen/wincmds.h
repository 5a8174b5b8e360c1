// wincmds: the bodies of the window commands, taking decoded arguments.
//
// SET WINDOW (TO name, SIZE, POSITION, the interactive SIZE and POSITION
// forms, NEXT), CLOSE WINDOW, SET COLOR, SET MESSAGE and SET STATUS.  They
// work on the output window of output.h through the operations of window.h;
// the command table calls them after decoding the slots.
#pragma once

namespace qb {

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
