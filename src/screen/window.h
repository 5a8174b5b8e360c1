// window: the window manager and the screen primitives.
//
// Owns the 25 x 80 text screen (through platform videoMemory()), the global
// clip rectangle, the window tree (screenWindow -> desktopWindow -> user
// windows), the raised list, the window-name table, the 20-deep window
// stack and currentWindow.
//
// Invariants:
//   - a window is shown only if its parent is shown;
//   - a shown window that saves its background is in the raised list exactly
//     once, most recently raised first; while shown its background buffer
//     holds the cells it covers, while hidden it holds its own image;
//   - a child's visible rectangle lies inside its parent's;
//   - every cell write goes through putCells and is limited by the clip
//     rectangle; every operation checks before it changes anything.
// Window records live in the arena ("WN data"); backgrounds are "WN back";
// titles, frame texts and terminator sets are "WN aux".
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace qb {

// A rectangle as absolute left, top, width, height.  Width or height <= 0 is
// empty.
struct Rect {
    std::int16_t left, top, width, height;
};

enum WindowFlag : std::uint16_t {
    WinOpen = 0x0001,           // wanted on screen
    WinShown = 0x0002,          // on screen now
    WinCurrent = 0x0004,        // output goes here
    WinSavesBack = 0x0008,      // keeps the cells it covers
    WinProtected = 0x0020,      // cannot be deleted
    WinStatusInFrame = 0x0040,  // "[Ins ]"/"[Over]" tag in the bottom line
    WinInsert = 0x0080,         // insert mode of the line editor and READ
    WinInEscape = 0x0100,       // inside an escape sequence (output)
};

// Frame byte: bits 0-1 style, bit 2 highlighted.
enum FrameStyle : std::uint8_t {
    FrameNone = 0,
    FrameSingle = 1,
    FrameDouble = 2,
    FrameShaded = 3,
    FrameHighlight = 0x04,
};

// createWindow options.
constexpr unsigned WinOptNoSave = 0x08;  // no background saving
constexpr unsigned WinOptClosed = 0x10;  // created closed

// drawBox style bit: frame only, interior untouched.
constexpr unsigned kBoxFrameOnly = 0x20;

// Attribute indexes.
enum AttrIndex : int { AttrStandard = 0, AttrEnhanced = 1, AttrBorder = 2 };

constexpr int kWindowStackDepth = 20;
constexpr int kTitleKeyMax = 79;

struct Window {
    std::uint16_t flags;
    std::uint8_t frame;
    std::uint8_t attrs[3];  // standard, enhanced, border
    std::uint8_t currentAttr;
    std::uint8_t selected;                 // index of the attribute in use
    std::uint8_t escParam;                 // escape parser accumulator
    std::uint8_t escAttr;                  // attribute the escape parser builds
    std::int16_t column, row;              // outer top-left, relative to parent client
    std::int16_t width, height;            // outer size, frame included
    Rect client;                           // absolute, inside the frame
    Rect visible;                          // client ∩ parent's visible
    Rect outer;                            // absolute, frame included
    std::int16_t cursorColumn, cursorRow;  // relative to the client area
    std::int16_t cursorStart, cursorEnd;   // hardware cursor scan lines
    Cell* background;                      // covered cells (shown) / own image (hidden)
    Rect swap;                             // the area `background` describes
    Window* parent;
    Window* firstChild;
    Window* nextSibling;
    std::uint8_t* terminators;  // 256-bit key set
    std::uint16_t lastKey;      // the key that ended the last line input
    Window* nextRaised;
    char* title;
    char* frameText;
};

// A row or column number of @ SAY, @ GET and the box forms as an integer,
// truncated toward zero and clamped to a range no screen exceeds, so that
// huge values cannot overflow the conversion; a number that is none (NaN,
// from damaged compiled code) raises 0x6033 like a position off the screen.
int screenPosition(double v);

// --- start and activation --------------------------------------------------
// Creates screenWindow and desktopWindow and selects screenWindow.  Resets
// every global of the manager, so tests call it after arenaCreate.
void windowsInit();
// Activation: screenWindow's cursor from the BIOS cursor, desktop opened.
void windowsActivate();
// Return to the program underneath: desktop closed, screenWindow selected.
void windowsDeactivate();

// Shutdown and panic recovery: screenWindow selected, every window deleted
// (protection ignored), the screen shows what it showed before.
void windowsShutdown();

Window* screenWindow();
Window* desktopWindow();
Window* currentWindow();
Window* raisedListHead();

// --- life cycle --------------------------------------------------------------
Window* createWindow(unsigned options);
void attachWindow(Window* parent, Window* child);
void detachWindow(Window* w);
void openWindow(Window* w);
void closeWindow(Window* w);
void showWindow(Window* w);
void hideWindow(Window* w);
void raiseWindow(Window* w);
void deleteWindow(Window* w);                         // 0x5007 when protected
void resizeWindow(Window* w, int width, int height);  // 0x5009 outside 2..80 x 2..25
void moveWindow(Window* w, int column, int row);
// Every window about to be deleted is passed to services().windowDeleted
// (the output window forgets itself there).

// --- getters (0x5001 for no window) --------------------------------------------
void windowSize(const Window* w, int& width, int& height);
void windowPosition(const Window* w, int& column, int& row);
void windowCursor(const Window* w, int& column, int& row);
bool windowShown(const Window* w);
bool windowInsertMode(const Window* w);
const char* windowTitle(const Window* w);  // "" when none
// Changes whenever a window is made or destroyed, gets a title, changes its
// state flags, is raised or lowered, or another window becomes current.
namespace windowdetail {
extern std::uint32_t changes;  // window.cpp: what windowChanges() reads
}
inline std::uint32_t windowChanges() { return windowdetail::changes; }
Window* windowParent(const Window* w);  // 0x5000 when none

// --- current window and stack --------------------------------------------------
void selectWindow(Window* w);  // w may be nullptr
void pushWindow();             // 0x5004 at depth 20
void popWindow();              // 0x5005 at depth 0
void pushAndSelect(Window* w);
// 0x5001 for no window; with mustBeShown, 0x5002 when hidden, else raises w
// and sets the clip rectangle to its visible rectangle.
void useWindow(Window* w, bool mustBeShown);

// --- names ----------------------------------------------------------------------
void setTitle(Window* w, const char* text);  // 0x5006 on a duplicate
Window* findWindow(const char* text);        // letter case ignored

// --- appearance -------------------------------------------------------------------
void setAttribute(Window* w, int index, std::uint8_t value);  // 0x5008
void useAttribute(int index);                                 // on currentWindow
std::uint8_t attribute(int index);                            // of currentWindow
void setFrameText(Window* w, const char* text);               // nullptr = none
void setStatusInFrame(Window* w, bool on);
void setInsertMode(Window* w, bool on);
void setProtected(Window* w, bool on);
void setHighlight(Window* w, bool on);  // 0x5002 when hidden
// Builds a new key set from a NUL-terminated list of key codes 1..255.
void setTerminators(Window* w, const std::uint8_t* keys);
bool isTerminator(int key);  // on currentWindow
void drawFrame(Window* w, bool fillInterior);

// --- drawing in a window (client-relative, clipped) ---------------------------------
void setCursor(Window* w, int column, int row);
void placeCursor(Window* w);
void drawBox(int row, int column, int height, int width, unsigned style);
void scrollArea(int row, int column, int height, int width, int lines);
void scrollWindow(int lines);
void clearToEndOfLine(Window* w = currentWindow());

// --- screen primitives (absolute coordinates) ----------------------------------------
enum PutMode : unsigned {
    PutMoveCursor = 0x01,  // hardware cursor to the cell after the run
    PutPairs = 0x02,       // source holds (character, attribute) pairs
    PutCharsOnly = 0x04,   // attribute bytes on screen left alone
};
void putCells(unsigned mode, int column, int row, const void* source, int count,
              std::uint8_t attribute);
void getCells(int column, int row, Cell* destination, int count);
void swapCells(int column, int row, Cell* buffer, int count);
void scrollRect(int lines, std::uint8_t attribute, int left, int top, int width, int height);
// The clip rectangle (kept inside the screen).
void setClipRect(const Rect& r);

// The general box routine at absolute coordinates (style bits 0-1, bit 5
// frame only): frame cells in frameAttr, interior spaces in fillAttr.
// 0x5009 unless 1 <= width <= 80 and 1 <= height <= 25.
void boxAt(int left, int top, int width, int height, unsigned style, std::uint8_t frameAttr,
           std::uint8_t fillAttr);

// Rectangle intersection; the result may be empty.
Rect intersectRect(const Rect& a, const Rect& b);
inline bool rectEmpty(const Rect& r) { return r.width <= 0 || r.height <= 0; }

}  // namespace qb
