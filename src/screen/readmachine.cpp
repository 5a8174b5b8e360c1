// readmachine: the READ state table, its actions and conditions, and the
// interpreter that runs them.
//
// The table below is the machine as designed; nothing else decides where
// READ goes next.  Actions work on the ReadState and the output window;
// loading and storing (and every TempSpace use) happen under their own
// temporary mark, so a long READ never fills the statement's TempSpace.
#include "screen/readmachine.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/keyboard.h"
#include "core/settings.h"
#include "expr/evaluator.h"
#include "expr/format.h"
#include "platform/platform.h"
#include "screen/output.h"
#include "screen/window.h"

namespace qb {

namespace {

// Pitches for platformTone: a8 sounds the first for a refused key or a failed validation, a23 the
// second when the cursor steps past the last character after typing.
constexpr int kErrorTone = 1200;
constexpr int kFullTone = 800;
constexpr int kToneTicks = 4;

// Each value is an index into both ReadState::flag and kReadConditions, so the enumerators and
// that table must stay in the same order.
enum Cond : std::uint8_t {
    C0,
    C1,
    C2,
    C3,
    C4,
    C5,
    C6,
    C7,
    C8,
    C9,
    C10,
    C11,
    C12,
    C13,
    C14,
    C15,
    C16,
    C17,
    C18,
    C19,
    C20,
    C21,
    C22,
    C23,
    C24,
    C25,
    C26,
    C27,
    C28,
    C29,
    C30,
    C31,
    C32,
    C33,
    C34,
    C35,
    C36,
    C37,
    C38,
    C39,
};

// The value stored in a state is used directly as an index into kReadActions, so a new action has
// to take the same position in both.
enum Act : std::uint8_t {
    A0,
    A1,
    A2,
    A3,
    A4,
    A5,
    A6,
    A7,
    A8,
    A9,
    A10,
    A11,
    A12,
    A13,
    A14,
    A15,
    A16,
    A17,
    A18,
    A19,
    A20,
    A21,
    A22,
    A23,
    A24,
    A25,
    A26,
    A27,
};

// --- the state table ---------------------------------------------------------------------

constexpr Transition go(int next) {
    // Unconditional, so it serves as the default at the end of a list; a transition placed after
    // it would never be reached.
    return {TransitionTest::Always, 0, 0, static_cast<std::uint8_t>(next)};
}
constexpr Transition on(Cond c, int next) {
    return {TransitionTest::One, c, 0, static_cast<std::uint8_t>(next)};
}
constexpr Transition both(Cond a, Cond b, int next) {
    return {TransitionTest::Both, a, b, static_cast<std::uint8_t>(next)};
}
constexpr Transition either(Cond a, Cond b, int next) {
    return {TransitionTest::Either, a, b, static_cast<std::uint8_t>(next)};
}
// Entries are copied in the order written, which is the order they are tested in. The list must
// not exceed kMaxTransitions; S39, the longest, uses 13 of the 14.
constexpr MachineState st(Act action, std::initializer_list<Transition> list) {
    MachineState m{action, 0, {}};
    int n = 0;
    for (const Transition& t : list) m.to[n++] = t;
    m.count = static_cast<std::uint8_t>(n);
    return m;
}

}  // namespace

// A row's position is its state number; the S labels are only comments, so inserting a row
// renumbers every target after it. S44 is the hub: it leaves empty fields, steps off literal
// positions in the direction C1 gives, and otherwise goes to S39, which waits for a key. A digit
// typed into a Numeric field runs S39, S3, S41, S13, S20, S12, S15, then S44 again. Specific tests
// precede general ones: in S3 an 'A' position takes a letter through C30 with C31 before C30 alone
// sends the key to the error tone.
const MachineState kReadStates[kReadStateCount] = {
    /* S0  */ st(A3, {on(C4, 7), go(44)}),
    /* S1  */ st(A2, {on(C3, 31), go(44)}),
    /* S2  */ st(A19, {either(C33, C34, 13), either(C31, C35, 52), go(25)}),
    /* S3  */
    st(A0, {on(C24, 17), on(C25, 40), on(C26, 13), on(C19, 41), on(C27, 2), either(C28, C29, 14),
            both(C30, C31, 52), on(C30, 25), go(52)}),
    /* S4  */ st(A3, {on(C23, 44), go(8)}),
    /* S5  */ st(A3, {on(C23, 44), on(C4, 7), go(11)}),
    /* S6  */ st(A11, {on(C8, 53), go(27)}),
    /* S7  */ st(A27, {both(C5, C6, 6), go(29)}),
    /* S8  */ st(A1, {either(C22, C2, 1), go(4)}),
    /* S9  */ st(A1, {on(C2, 10), go(19)}),
    /* S10 */ st(A3, {on(C4, 7), go(9)}),
    /* S11 */ st(A1, {either(C22, C2, 5), on(C23, 44), go(4)}),
    /* S12 */ st(A2, {on(C3, 47), go(15)}),
    /* S13 */ st(A15, {go(20)}),
    /* S14 */ st(A19, {either(C33, C34, 13), on(C35, 13), go(25)}),
    /* S15 */ st(A1, {on(C2, 16), go(44)}),
    /* S16 */ st(A4, {go(20)}),
    /* S17 */ st(A5, {on(C36, 34), on(C37, 25), go(13)}),
    /* S18 */ st(A18, {go(45)}),
    /* S19 */ st(A6, {go(21)}),
    /* S20 */ st(A7, {go(12)}),
    /* S21 */ st(A7, {go(44)}),
    /* S22 */ st(A22, {go(28)}),
    /* S23 */ st(A10, {on(C7, 53), on(C18, 26), on(C3, 22), go(28)}),
    /* S24 */ st(A27, {both(C5, C6, 23), go(29)}),
    /* S25 */ st(A8, {go(44)}),
    /* S26 */ st(A21, {go(44)}),
    /* S27 */ st(A22, {go(44)}),
    /* S28 */ st(A12, {either(C3, C4, 26), on(C2, 26), go(44)}),
    /* S29 */ st(A8, {go(28)}),
    /* S30 */ st(A10, {on(C7, 53), go(26)}),
    /* S31 */ st(A27, {both(C5, C6, 30), go(29)}),
    /* S32 */ st(A2, {on(C3, 31), go(35)}),
    /* S33 */ st(A20, {on(C38, 43), go(25)}),
    /* S34 */ st(A24, {on(C38, 18), go(25)}),
    /* S35 */ st(A1, {either(C22, C2, 36), go(32)}),
    /* S36 */ st(A2, {on(C3, 31), go(37)}),
    /* S37 */ st(A1, {either(C22, C2, 36), go(44)}),
    /* S38 */ st(A14, {go(26)}),
    /* S39 */
    st(A13, {on(C9, 10), on(C10, 48), on(C11, 19), on(C12, 0), on(C13, 1), on(C14, 24), on(C15, 51),
             on(C16, 35), on(C17, 5), both(C18, C19, 42), on(C18, 24), on(C20, 3), on(C21, 53)}),
    /* S40 */ st(A17, {on(C39, 13), go(25)}),
    /* S41 */ st(A19, {on(C35, 33), either(C33, C34, 13), go(25)}),
    /* S42 */ st(A18, {go(24)}),
    /* S43 */ st(A18, {go(46)}),
    /* S44 */ st(A1, {both(C0, C1, 6), on(C0, 30), both(C2, C1, 0), on(C2, 1), go(39)}),
    /* S45 */ st(A25, {go(44)}),
    /* S46 */ st(A25, {go(44)}),
    /* S47 */ st(A23, {go(31)}),
    /* S48 */ st(A16, {go(39)}),
    /* S49 */ st(A26, {go(13)}),
    /* S50 */ st(A11, {on(C8, 53), on(C3, 22), go(28)}),
    /* S51 */ st(A27, {both(C5, C6, 50), go(29)}),
    /* S52 */ st(A0, {on(C32, 49), go(13)}),
    /* S53 */ st(A27, {both(C5, C6, 54), go(29)}),
    /* S54 */ st(A9, {}),
};

// The flags are only read here, so a condition latched several states earlier can still decide:
// C18 is latched in S39 and tested again in S23 after validation has run.
int nextReadState(int state, const bool* flags) {
    const MachineState& m = kReadStates[state];
    for (int i = 0; i < m.count; ++i) {
        const Transition& t = m.to[i];
        bool holds = false;
        switch (t.test) {
        case TransitionTest::Always: holds = true; break;
        case TransitionTest::One: holds = flags[t.a]; break;
        case TransitionTest::Both: holds = flags[t.a] && flags[t.b]; break;
        case TransitionTest::Either: holds = flags[t.a] || flags[t.b]; break;
        }
        if (holds) return t.next;
    }
    // S39 relies on this: a key that meets none of its conditions is dropped, and the state runs
    // again to read another.
    return state;
}

// Flags outlive the state that set them, so they are cleared to keep the previous READ from
// steering this one. The stop flag is cleared as well, or the first action would end the run.
void runMachine(ReadState& s) {
    for (bool& f : s.flag) f = false;
    s.stopped = false;
    int state = kReadStartState;
    for (;;) {
        kReadActions[kReadStates[state].action](s);
        // Tested before a transition is chosen, because S54 has none and would otherwise run a9
        // forever.
        if (s.stopped) return;
        state = nextReadState(state, s.flag);
    }
}

// --- helpers -------------------------------------------------------------------------------

namespace {

// The template character at p; 0 outside the template or the text.
char templateAt(const ReadState& s, int p) {
    if (p < 0 || p >= s.templLength || p >= s.length) return '\0';
    return s.templ[p];
}

bool inputAt(const ReadState& s, int p) {
    return isInputCharacter(s.loaded.type, templateAt(s, p));
}

char upperTemplateAt(const ReadState& s) {
    // The cast keeps characters above 127 from reaching toupper as negative values, for which it
    // is undefined.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(templateAt(s, s.cursor))));
}

bool isWhite(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The answer stands until the same condition is latched again, even when the cursor or key has
// changed since. An action must therefore update the fields a condition reads before latching it.
void latch(ReadState& s, Cond c) { s.flag[c] = kReadConditions[c](s); }

void tone(int frequency) {
    if (setOn(SetBell)) platformTone(frequency, kToneTicks);
}

// The output window, current, for drawing the field.
Window* fieldWindow() {
    useOutputWindow();
    return currentWindow();
}

// Runs `work` under its own temporary mark.
template <class F>
void underMark(F&& work) {
    // Anything still needed after the work has to be copied into ReadState or a captured local
    // before the mark is popped.
    pushTemp();
    CatchFrame frame;
    try {
        work();
    } catch (Raised& r) {
        // When the error belongs to this frame, the mark is popped before the error travels on, so
        // pushes and pops balance on this path as on the normal one.
        if (!frame.caught(r)) throw;
        popTemp();
        reraise(frame);
    }
    frame.pop();
    popTemp();
}

// Rewrites the whole text from the field's origin, whereas a7 redraws only the cells an edit
// touched.
void drawField(ReadState& s) {
    Window* w = fieldWindow();
    setCursor(w, s.get->column, s.get->row);
    writeEnhanced(s.text);
}

// Loading a GET: its text, template and type; C0, C6 and the type
// conditions C19, C24, C25; drawn at its start.
void load(ReadState& s) {
    underMark([&] {
        Term value = fetchGetValue(s.get);
        const char* templ = getTemplate(s.get, value);
        s.length = formatFieldText(value, s.get->functions, templ, s.text);
        s.loaded = value;
        s.loaded.chars = nullptr;  // only type, width and decimals are kept
        s.templ = templ;
        s.templLength = static_cast<int>(std::strlen(templ));
    });
    // Has to follow the formatting above, which sets the length; S44 uses this flag to pass over
    // an empty field.
    latch(s, C0);
    // No action sets the type conditions: they belong to the field loaded.
    latch(s, C19);
    latch(s, C24);
    latch(s, C25);
    // A freshly loaded field counts as unedited, so a27 lets the user leave it without storing or
    // running VALID.
    s.modified = false;
    s.dateAccepted = true;
    // Leaving a field needs C5 and C6 together. Without this latch, a date refused in an earlier
    // field would still block this one.
    latch(s, C6);
    drawField(s);
}

// store(k): the first k characters converted and assigned; a date that is
// not accepted leaves the variable and the typed text alone.
void store(ReadState& s, int k) {
    // The caller may pass the cursor, which can be -1 or lie past the text, so k is brought into
    // 0..length first.
    if (k > s.length) k = s.length;
    if (k < 0) k = 0;
    underMark([&] {
        char kept[kEditBufferSize];
        keptCharacters(s.loaded.type, s.get->functions, s.templ, s.text, k, kept);
        ClockTime now = platformNow();
        Ymd today{now.year, now.month, now.day};
        Term value{};
        s.dateAccepted = convertKept(s.loaded, s.get->functions, kept, today, value);
        // Returns from the lambda only; the latch of C6 below still runs and reports the refusal
        // to the table.
        if (!s.dateAccepted) return;
        assignGetValue(s.get, value);
        // The value is read back and formatted again, so the field shows what the variable now
        // holds and not what was typed. The modified mark stays set, which makes a later a27 store
        // the rewritten text once more.
        Term stored = fetchGetValue(s.get);
        s.length = formatFieldText(stored, s.get->functions, s.templ, s.text);
    });
    latch(s, C6);
    if (s.dateAccepted) drawField(s);
}

bool validHolds(ReadState& s) {
    // A GET without a VALID expression accepts every value.
    if (!s.get->valid) return true;
    bool result = false;
    underMark(
        [&] { result = termLogical(resolveTerm(*evaluate(s.get->valid), TermType::Logical)); });
    return result;
}

// --- actions ---------------------------------------------------------------------------------

void a0(ReadState&) {}

// Tells the word-movement states whether the cursor is on a blank, on a literal or at the start.
// With "AB CD", all input positions and the cursor at 0, S35 and S32 alternate until the blank at
// 2, S36 steps to 3, and S37 finds 'C' and stops there.
void a1(ReadState& s) {
    latch(s, C22);
    latch(s, C2);
    latch(s, C23);
}

// The cursor may come to rest at length; C3 reports that, and the table then leaves the field or
// sounds the full tone.
void a2(ReadState& s) {
    ++s.cursor;
    latch(s, C3);
}

// From 0 the cursor goes to -1, which C4 reports so that states such as S10 can validate and move
// to the previous GET. C23 lets S4 and S5 stop at the first character instead.
void a3(ReadState& s) {
    --s.cursor;
    latch(s, C23);
    latch(s, C4);
}

void a4(ReadState& s) {
    // Puts the template's literal back into the text as typing passes over it. The cursor can be
    // outside either string, hence both upper bounds.
    if (s.cursor >= 0 && s.cursor < s.length && s.cursor < s.templLength)
        s.text[s.cursor] = s.templ[s.cursor];
}

// A slash is also a non-digit, so both flags hold for it; S17 tests C36 first to treat it as a
// jump and not as an error.
void a5(ReadState& s) {
    latch(s, C37);
    latch(s, C36);
}

void a6(ReadState& s) {
    int p = s.cursor;
    // Only the run of input positions from the cursor moves, so literals further on keep their
    // place. Deleting at 0 in a run of four turns "ABCD" into "BCD "; a run of 0 leaves the text
    // as it was.
    int n = runLength(s, p);
    if (n > 1) std::memmove(s.text + p, s.text + p + 1, static_cast<std::size_t>(n - 1));
    if (n >= 1) s.text[p + n - 1] = ' ';
    // Tells a7 in S21 how many cells to redraw.
    s.run = n;
    s.modified = true;
    // load clears the modified mark for each field, but nothing in the machine clears this one, so
    // a single edit anywhere marks the whole READ. It is assigned, not added, and stays 256 after
    // further edits.
    s.changed = kChangedBonus;
}

void a7(ReadState& s) {
    Window* w = fieldWindow();
    int p = s.cursor;
    if (p >= 0 && p < s.length) {
        setCursor(w, s.get->column + p, s.get->row);
        // writeEnhanced takes a terminated string, so each character is sent in its own two-byte
        // buffer. The second test keeps a run from going past the text.
        for (int i = 0; i < s.run && p + i < s.length; ++i) {
            char one[2] = {s.text[p + i], '\0'};
            writeEnhanced(one);
        }
    }
    // Back to one cell, because overwriting in a15 and the literal copy in a4 do not set the run
    // themselves.
    s.run = 1;
}

void a8(ReadState&) { tone(kErrorTone); }

void a9(ReadState& s) { s.stopped = true; }

void a10(ReadState& s) {
    // On the last GET the current field stays loaded, and C7 sends the table to S53, which
    // validates it before READ ends.
    s.noNext = s.get->next == nullptr;
    latch(s, C7);
    if (s.noNext) return;
    s.get = s.get->next;
    load(s);
    // The cursor is carried over from the old field, so it is compared with the new length. Cursor
    // 7 in a field of 5 sets C3, and S22 then moves it to 4.
    latch(s, C3);
}

// Mirrors a10 in the other direction; with no previous GET, C8 leads to S53 and so out of READ
// once the field validates.
void a11(ReadState& s) {
    s.atFirst = s.get->previous == nullptr;
    latch(s, C8);
    if (s.atFirst) return;
    s.get = s.get->previous;
    load(s);
    latch(s, C3);
}

// Checks a cursor carried into another field: outside the text or on a literal, S28 sends it back
// to the start.
void a12(ReadState& s) {
    latch(s, C4);
    latch(s, C3);
    latch(s, C2);
}

void a13(ReadState& s) {
    Window* w = fieldWindow();
    setCursor(w, s.get->column + s.cursor, s.get->row);
    // The template conditions describe the position about to be edited, and S3 and S52 test them
    // before the cursor moves.
    latch(s, C32);
    latch(s, C30);
    latch(s, C27);
    latch(s, C28);
    latch(s, C29);
    s.run = 1;
    int key = readKey();
    // Raised before the key is recorded, so the state still holds the previous key. With SET
    // ESCAPE off, Esc goes on to be classified like other keys.
    if (key == KeyEsc && setOn(SetEscape)) raiseError(kErrInterrupt);
    s.key = key;
    latch(s, C9);
    latch(s, C11);
    latch(s, C10);
    s.keyClass = keyClass(key);
    // Updated at every key, so when the machine stops it describes the key that ended READ, unless
    // a23 has replaced it.
    s.exitClass = s.keyClass;
    // Only an unclassified key below 128 counts as a character: 'A' gives 65, while an editing key
    // gives 0 and fails every character test.
    s.keyChar = s.keyClass == kKeyClassNone && key < 128 ? key : 0;
    latch(s, C20);
    latch(s, C31);
    latch(s, C26);
    // These read the key class and so must follow its assignment. C1 also gives S44 the direction
    // for stepping off literals.
    for (Cond c : {C12, C13, C14, C15, C16, C17, C18, C21, C1}) latch(s, c);
}

// load uses the first GET without testing it, so one must exist before the machine starts.
// Clearing the key class makes C1 false, and S44 then skips leading literals forward.
void a14(ReadState& s) {
    s.cursor = 0;
    s.get = firstGet();
    s.key = 0;
    s.keyChar = 0;
    s.keyClass = kKeyClassNone;
    latch(s, C1);
    load(s);
}

void a15(ReadState& s) {
    int p = s.cursor;
    // Inserting shifts the run right by one and drops its last character: 'X' at 0 in a run of
    // "ABCD" gives "XABC". The run is kept for a7; overwriting leaves it at 1.
    if (windowInsertMode(fieldWindow())) {
        int n = runLength(s, p);
        if (n > 1) std::memmove(s.text + p + 1, s.text + p, static_cast<std::size_t>(n - 1));
        s.run = n;
    }
    if (p >= 0 && p < s.length) s.text[p] = static_cast<char>(s.keyChar);
    s.modified = true;
    s.changed = kChangedBonus;
}

void a16(ReadState&) {
    Window* w = fieldWindow();
    setInsertMode(w, !windowInsertMode(w));
}

void a17(ReadState& s) { latch(s, C39); }

// Cuts the value at the cursor: what stands to the right is not stored, and the reformatted text
// replaces it. An unedited field is left whole.
void a18(ReadState& s) {
    if (s.modified) store(s, s.cursor);
}

void a19(ReadState& s) {
    latch(s, C33);
    latch(s, C35);
    latch(s, C34);
}

// Looks from the cursor onward, so a separator already passed is not found again. Without a match
// the old position stays and C38 sends the table to the error tone.
void search(ReadState& s, char c) {
    s.found = false;
    for (int i = s.cursor < 0 ? 0 : s.cursor; i < s.length; ++i) {
        if (s.text[i] == c) {
            s.found = true;
            s.searched = i;
            break;
        }
    }
    latch(s, C38);
}

void a20(ReadState& s) { search(s, '.'); }
void a21(ReadState& s) { s.cursor = 0; }
// Gives -1 for an empty field; S44 tests C0 before anything else, and S28 catches the case through
// C4.
void a22(ReadState& s) { s.cursor = s.length - 1; }

// A field filled by typing exits with the same class that C18 tests for, so the caller sees it as
// ended by that key class.
void a23(ReadState& s) {
    s.exitClass = 15;
    tone(kFullTone);
}

void a24(ReadState& s) { search(s, '/'); }
// Lands just after the separator that search found: with '.' at index 2, the cursor becomes 3.
void a25(ReadState& s) { s.cursor = s.searched + 1; }

void a26(ReadState& s) { s.keyChar = std::toupper(s.keyChar); }

void a27(ReadState& s) {
    if (s.modified) {
        store(s, s.length);
        // VALID judges a stored value: a refused date stores nothing.
        s.validPassed = s.dateAccepted ? validHolds(s) : false;
    } else {
        s.validPassed = true;
    }
    // C6 was latched by load or store, so after this both flags that decide whether the field may
    // be left are current.
    latch(s, C5);
}

// --- conditions ---------------------------------------------------------------------------

bool keyClassIs(const ReadState& s, int c) { return s.keyClass == c; }
bool typeIs(const ReadState& s, TermType t) { return s.loaded.type == t; }
bool templateIs(const ReadState& s, char c) { return upperTemplateAt(s) == c; }
int ch(const ReadState& s) { return s.keyChar; }

}  // namespace

// Gives 0 at a literal, before the text or past its end, which makes a6 and a15 leave the
// neighbouring characters unshifted.
int runLength(const ReadState& s, int p) {
    if (p < 0) return 0;
    int n = 0;
    while (p + n < s.length && inputAt(s, p + n)) ++n;
    return n;
}

// Indexed by the action number in each state, so the order is that of Act.
const ReadAction kReadActions[kReadActionCount] = {
    a0,  a1,  a2,  a3,  a4,  a5,  a6,  a7,  a8,  a9,  a10, a11, a12, a13,
    a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24, a25, a26, a27,
};

// Indexed by Cond. The tests against a character of 0 matter most in C39, where strchr would
// otherwise match the string's terminator.
const ReadCondition kReadConditions[kReadConditionCount] = {
    /* C0  */ [](const ReadState& s) { return s.length == 0; },
    /* C1  */ [](const ReadState& s) { return s.keyClass == 0 || s.keyClass == 2; },
    /* C2  */ [](const ReadState& s) { return !inputAt(s, s.cursor); },
    /* C3  */ [](const ReadState& s) { return s.cursor >= s.length; },
    /* C4  */ [](const ReadState& s) { return s.cursor < 0; },
    /* C5  */ [](const ReadState& s) { return s.validPassed; },
    /* C6  */ [](const ReadState& s) { return s.dateAccepted; },
    /* C7  */ [](const ReadState& s) { return s.noNext; },
    /* C8  */ [](const ReadState& s) { return s.atFirst; },
    /* C9  */ [](const ReadState& s) { return s.key == KeyBackspace; },
    /* C10 */ [](const ReadState& s) { return s.key == KeyIns; },
    /* C11 */ [](const ReadState& s) { return s.key == KeyDel; },
    /* C12 */ [](const ReadState& s) { return keyClassIs(s, 0); },
    /* C13 */ [](const ReadState& s) { return keyClassIs(s, 1); },
    /* C14 */ [](const ReadState& s) { return keyClassIs(s, 5); },
    /* C15 */ [](const ReadState& s) { return keyClassIs(s, 4); },
    /* C16 */ [](const ReadState& s) { return keyClassIs(s, 3); },
    /* C17 */ [](const ReadState& s) { return keyClassIs(s, 2); },
    /* C18 */ [](const ReadState& s) { return keyClassIs(s, 15); },
    /* C19 */ [](const ReadState& s) { return typeIs(s, TermType::Numeric); },
    /* C20 */
    [](const ReadState& s) {
        // The space is named separately because neither isalnum nor ispunct accepts it.
        return ch(s) != 0 && (std::isalnum(ch(s)) || std::ispunct(ch(s)) || ch(s) == ' ');
    },
    /* C21 */ [](const ReadState& s) { return s.keyClass != kKeyClassNone; },
    /* C22 */
    [](const ReadState& s) {
        return s.cursor >= 0 && s.cursor < s.length && isWhite(s.text[s.cursor]);
    },
    /* C23 */ [](const ReadState& s) { return s.cursor == 0; },
    /* C24 */ [](const ReadState& s) { return typeIs(s, TermType::Date); },
    /* C25 */ [](const ReadState& s) { return typeIs(s, TermType::Logical); },
    /* C26 */ [](const ReadState& s) { return ch(s) != 0 && isWhite(ch(s)); },
    /* C27 */ [](const ReadState& s) { return templateIs(s, 'N'); },
    /* C28 */ [](const ReadState& s) { return templateIs(s, '9'); },
    /* C29 */ [](const ReadState& s) { return templateIs(s, '#'); },
    /* C30 */ [](const ReadState& s) { return templateIs(s, 'A'); },
    /* C31 */ [](const ReadState& s) { return ch(s) != 0 && std::isalpha(ch(s)) != 0; },
    /* C32 */
    [](const ReadState& s) {
        // Upper case can come from this one template position or from a picture function covering
        // the whole field.
        return templateIs(s, '!') || (s.get && (s.get->functions & PicUpper));
    },
    /* C33 */ [](const ReadState& s) { return ch(s) != 0 && std::isdigit(ch(s)) != 0; },
    /* C34 */ [](const ReadState& s) { return ch(s) == '+' || ch(s) == '-'; },
    /* C35 */ [](const ReadState& s) { return ch(s) == '.'; },
    /* C36 */ [](const ReadState& s) { return ch(s) == '/'; },
    /* C37 */ [](const ReadState& s) { return !(ch(s) != 0 && std::isdigit(ch(s))); },
    /* C38 */ [](const ReadState& s) { return s.found; },
    /* C39 */
    [](const ReadState& s) { return ch(s) != 0 && std::strchr("YyNnTtFf", ch(s)) != nullptr; },
};

}  // namespace qb
