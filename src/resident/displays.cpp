// displays: the listings of memory variables, SET status, hot keys and key
// definitions, printed in the current window.
//
// The texts and their layout are part of the interpreter's output: each
// line starts with "\n", the pager runs before each entry (before each
// line of four flags in the status listing).
#include "resident/displays.h"

#include <cstdint>
#include <cstring>

#include "core/keyboard.h"
#include "core/services.h"
#include "core/settings.h"
#include "db/dbhut.h"
#include "db/workarea.h"
#include "expr/mvars.h"
#include "resident/kernel.h"
#include "resident/keyboard.h"
#include "screen/output.h"

namespace qb {

namespace {

// The cast keeps a character above 0x7F from being sign-extended to a negative value where char is
// signed.
void screenChar(char c) { writeChar(static_cast<unsigned char>(c)); }
// Matches the pause callback of ListingOutput, which passes the counter by address, to the pager,
// which takes the counter itself.
void screenPause(int* counter) { pause(*counter); }

// Builds the modifier prefix of a hot-key line; each name brings its own leading blank, so the
// parts join without separators. A word with 0x0500 set gives " Ctrl RightShift". The longest
// result, " Ctrl Alt RightShift", is 20 characters plus the terminator, and `out` must have room
// for it.
void hotKeyModifierText(std::uint16_t word, char* out) {
    out[0] = '\0';
    if (word & 0x0400) std::strcat(out, " Ctrl");
    if (word & 0x0800) std::strcat(out, " Alt");
    // The two shift bits are read as one value, so a word with both set prints a single " Shift"
    // instead of both side names.
    switch (word & 0x0300) {
    case 0x0100: std::strcat(out, " RightShift"); break;
    case 0x0200: std::strcat(out, " LeftShift"); break;
    case 0x0300: std::strcat(out, " Shift"); break;
    default: break;
    }
}

}  // namespace

void listMemory(bool paged) {
    // A null pause callback is how the unpaged listing is requested from the memory variable
    // module.
    listMemory(ListingOutput{writeText, screenChar, printValue, paged ? screenPause : nullptr});
}

void listStatus(bool paged) {
    int counter = 0;
    int listed = 0;
    for (const SetFlagRow& row : kSetFlagRows) {
        if (!row.listed) continue;
        // Counts printed rows only, so a row that is not listed leaves no gap: lines start at
        // listed rows 0, 4, 8 and so on, whatever their index in the table.
        if (listed++ % 4 == 0) {
            if (paged) pause(counter);
            printText("\n");
        }
        printText("%-11.11s - %s  ", row.name, setOn(row.flag) ? " ON" : "OFF");
    }
    const Settings& s = settings();
    printText("\n\nDECIMALS = %d", s.decimals);
    if (s.pathList) printText("\nPATH     = %s", s.pathList);
}

void listHotKeys(bool paged) {
    useOutputWindow();
    const HotKeyTable t = getHotKeys();
    if (t.count == 0) {
        printText("\nNo hot keys currently defined.");
        return;
    }
    int counter = 0;
    char mods[40];
    for (int i = 0; i < t.count; ++i) {
        if (paged) pause(counter);
        hotKeyModifierText(t.keys[i], mods);
        // hotKeyText gives null for an index outside the table, and %s must not receive null,
        // hence the empty string below.
        const char* text = hotKeyText(i);
        // The scan code is the low byte of the word; the modifier bits above it are already
        // spelled out in `mods`.
        printText("\n%s %d = \"%s\"", mods, t.keys[i] & 0xFF, text ? text : "");
    }
}

void listKeys(bool paged) {
    useOutputWindow();
    int count = keyDefinitionCount();
    if (count == 0) {
        printText("\nNo keys currently defined.");
        return;
    }
    int counter = 0;
    for (int i = 0; i < count; ++i) {
        if (paged) pause(counter);
        printText("\nKey %2d = \"%s\"", keyDefinitionCodeAt(i), keyDefinitionTextAt(i));
    }
}

void listStructure(bool paged) {
    TableHandle* t = requireTable();
    useOutputWindow();
    int lines = 0;
    int count = 0;
    const FieldDescriptor* fields = fieldList(t, &count);
    for (int i = 0; i < count; ++i) {
        const FieldDescriptor& f = fields[i];
        if (paged) pause(lines);
        printText("\n%-10s    %c   %5d", f.name, f.type, static_cast<int>(f.length));
        // The decimals column ends the line for N fields only; other types leave it off instead of
        // printing a zero.
        if (f.type == 'N') printText("   %5d", static_cast<int>(f.decimals));
    }
}

}  // namespace qb
