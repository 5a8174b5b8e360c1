// lineedit: editLine / readLine and the screen side of ACCEPT, INPUT, WAIT.
//
// The editor keeps a position table: pos[i] is the window cursor column at
// which character i is drawn, pos[n] the column after the text.  Characters
// are drawn with writeChar, so a TAB takes the columns writeChar gives it
// and the table stays true to the screen.  Before every key the line is
// cleared from pos[n] to the edge of the client area, which erases what a
// longer earlier state left behind.  Only the text from the first changed
// index is redrawn.  Nothing here raises on a bad key: keys that cannot act
// are ignored.
#include "screen/lineedit.h"

#include <cctype>
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/keyboard.h"
#include "core/settings.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "expr/term.h"
#include "platform/platform.h"
#include "screen/output.h"
#include "screen/window.h"

namespace qb {

namespace {

constexpr int kMaxCapacity = 255;

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

struct LineEditor {
    Window* w;
    char* buf;
    int n;  // length
    int k;  // cursor index
    int m;  // capacity
    int pos[kMaxCapacity + 2];

    void moveTo(int index) { setCursor(w, pos[index], w->cursorRow); }

    // Draws characters from index `from` to the end, recording positions.
    void redrawFrom(int from) {
        moveTo(from);
        for (int i = from; i < n; ++i) {
            writeChar(static_cast<unsigned char>(buf[i]));
            pos[i + 1] = w->cursorColumn;
        }
    }

    void remove(int at) {
        std::memmove(buf + at, buf + at + 1, n - at - 1);
        --n;
        redrawFrom(at);
    }

    void put(int ch) {
        if (k >= m) return;
        if (windowInsertMode(w)) {
            if (n >= m) return;
            std::memmove(buf + k + 1, buf + k, n - k);
            ++n;
        } else if (k == n) {
            ++n;
        }
        buf[k] = static_cast<char>(ch);
        redrawFrom(k);
        ++k;
    }

    void wordLeft() {
        while (k > 0 && isWhite(buf[k - 1])) --k;
        while (k > 0 && !isWhite(buf[k - 1])) --k;
    }

    void wordRight() {
        while (k < n && isWhite(buf[k])) ++k;
        while (k < n && !isWhite(buf[k])) ++k;
        while (k < n && isWhite(buf[k])) ++k;
    }

    void act(int key) {
        switch (key) {
        case KeyBackspace:
            if (k > 0) {
                remove(k - 1);
                --k;
            }
            break;
        case KeyDel:
            if (k < n) remove(k);
            break;
        case KeyHome: k = 0; break;
        case KeyEnd: k = n; break;
        case KeyLeft:
            if (k > 0) --k;
            break;
        case KeyRight:
            if (k < n) ++k;
            break;
        case KeyCtrlLeft: wordLeft(); break;
        case KeyCtrlRight: wordRight(); break;
        case KeyIns: setInsertMode(w, !windowInsertMode(w)); break;
        default:
            if (key > 0 && key < 128) put(key);
            else if (platformTypedCharacter(key)) put(key);  // é, £, ½ typed
            break;
        }
    }
};

}  // namespace

char* editLine(char* buffer, int initialLength, int size) {
    Window* w = currentWindow();
    useWindow(w, true);
    LineEditor e;
    e.w = w;
    e.buf = buffer;
    e.m = size < kMaxCapacity + 2 ? size - 1 : kMaxCapacity;
    if (e.m < 0) e.m = 0;
    e.n = initialLength < 0 ? 0 : (initialLength > e.m ? e.m : initialLength);
    e.k = 0;
    e.pos[0] = w->cursorColumn;
    e.redrawFrom(0);
    e.k = e.n;
    for (;;) {
        e.moveTo(e.n);
        clearToEndOfLine(w);
        e.moveTo(e.k);
        int key = readKey();
        if (isTerminator(key)) {
            w->lastKey = static_cast<std::uint16_t>(key);
            // Enter and LF leave the line: the cursor goes to the start of
            // the next one.
            if (key == KeyEnter || key == KeyLineFeed) writeChar('\n');
            buffer[e.n] = '\0';
            return buffer;
        }
        e.act(key);
    }
}

char* readLine(char* buffer) { return editLine(buffer, 0, 256); }

int lastLineKey() {
    Window* w = currentWindow();
    return w ? w->lastKey : 0;
}

int acceptLine(const char* prompt, bool hasVariable, char* buffer) {
    useOutputWindow();
    if (!hasVariable) raiseError(kErrSyntax);
    if (prompt) printText("\n%s", prompt);
    readLine(buffer);
    if (lastLineKey() == KeyEsc && setOn(SetEscape)) raiseError(kErrInterrupt);
    return static_cast<int>(std::strlen(buffer));
}

int waitForKey(const char* prompt, int promptLength) {
    useOutputWindow();
    if (prompt) printText("\n%-.*s", promptLength, prompt);
    else printText("\nPress any key to continue...");
    int key = readKey();
    if (key == KeyEsc && setOn(SetEscape)) raiseError(kErrInterrupt);
    if (key < 128 && (std::isalnum(key) || std::ispunct(key) || key == ' ')) {
        writeChar(key);
        return key;
    }
    return 0;
}

// --- WAIT, ACCEPT and INPUT -------------------------------------------------------

namespace {
void storeText(ArgSlots& slots, int k, const char* chars, int length) {
    Term value;
    setStringCopy(value, length, chars);
    storeVariable(slotName(slots, k), value);
}
}  // namespace

void waitCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    const char* prompt = slotString(slots, kLinePromptSlot);
    char key =
        static_cast<char>(waitForKey(prompt, prompt ? static_cast<int>(std::strlen(prompt)) : 0));
    if (slotGiven(slots, kLineTargetSlot)) storeText(slots, kLineTargetSlot, &key, 1);
}

void acceptInputCommand(std::uint16_t, std::uint16_t option, ArgSlots& slots) {
    char line[256];
    const char* prompt = slotString(slots, kLinePromptSlot);
    int length = acceptLine(prompt, slotGiven(slots, kLineTargetSlot), line);
    if (option == LineAccept) {
        storeText(slots, kLineTargetSlot, line, length);
        return;
    }
    SymbolRef ref = slotName(slots, kLineTargetSlot);
    StreamRef code(compileExpression(line, nullptr, 0));
    Term& value = resolveValue(*evaluate(code));
    storeVariable(ref, value);
}

}  // namespace qb
