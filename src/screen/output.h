// output: console output routing.
//
// Owns the output window (its name, "Command" at start, and the window that
// carries it), the output primitives writeText / writeChar / printText with
// their control-character rules and the colour escape parser, value
// printing, the ? and ?? bodies and the pager.  All text goes to
// currentWindow; every character processed is mirrored to the headless
// transcript with escape sequences removed (TAB as one TAB byte).
#pragma once
#include <cstdarg>
#include <cstdint>

#include "expr/slots.h"
#include "screen/window.h"

namespace qb {

struct Term;
struct Window;

// --- the output window ------------------------------------------------------
// Makes the output window exist, open and current: the window that carries
// the output name, else the window titled so, else a new 70 x 8 double
// framed window at row 5, column 0 of the desktop.
void useOutputWindow();
// The output window is open, shown, on top and current already (so
// useOutputWindow would change nothing but the cursor's place).  The last
// answer holds while the window manager's change count stays and neither
// the output window nor the output name changed (they clear `window`).
namespace outputdetail {
struct Answer {
    const Window* window;  // nullptr: no answer kept
    std::uint32_t changes;
    bool current;
};
extern Answer lastAnswer;
}  // namespace outputdetail
bool outputWindowCurrentNow();
inline bool outputWindowCurrent() {
    const outputdetail::Answer& a = outputdetail::lastAnswer;
    if (a.window && a.changes == windowChanges()) return a.current;
    return outputWindowCurrentNow();
}
// The first three steps only: the output window exists (not opened or
// selected).  A failure while creating leaves no half-made window.
Window* makeOutputWindow();
Window* outputWindow();  // nullptr when none
void setOutputWindow(Window* w);
const char* outputName();
void setOutputName(const char* name);  // copied
// Back to the start state ("Command", no window); for start-up and tests
// (call after windowsInit).
void outputReset();
// The window-delete hook (services().windowDeleted): forgets the output
// window when it is the one deleted.
void outputWindowDeleted(Window* w);

// The key list given to every new output window: LF, CR, Esc, Up, Down.
extern const std::uint8_t kCommandTerminators[6];

// --- output primitives -------------------------------------------------------
constexpr int kPrintBufferSize = 256;  // formatted text is cut to 255

// Formats into a 256-byte buffer and writes it; returns the length written.
int printText(const char* format, ...) __attribute__((format(printf, 1, 2)));
int vprintText(const char* format, va_list args);
void writeText(const char* text);
void writeChar(int ch);
// useAttribute(1), writeText, useAttribute(0).
void writeEnhanced(const char* text);
// ESC "[1m", the formatted text, ESC "[0m".
void highlightText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The display text of a value, at most 255 characters.
void printValue(const Term& term);
// As printValue, padded to the length of fieldName when SET HEADING is ON.
void printValuePadded(const Term& term, const char* fieldName);

// ? (newLine true) and ?? bodies: the values, already evaluated, separated
// by one TAB; ? starts with "\n".
void printValuesCommand(bool newLine, const Term* values, int count);

// ? (grammar 60) and ?? (59): the value list in slot kPrintValuesSlot.
inline constexpr char kPrintGrammar[] = R"("?" ~ [ 7:0* ])";
inline constexpr char kPrintSameLineGrammar[] = R"("??" ~ [ 7:0* ])";
constexpr int kPrintValuesSlot = 0;
void printCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void printSameLineCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

// The pager: call before each line of a listing with a counter starting at
// 0.  Waits with "\nPress any key to continue ..." when the window is full;
// Esc with SET ESCAPE ON raises 0x100B.
void pause(int& counter);

}  // namespace qb
