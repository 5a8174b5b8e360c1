// cmdtable: the handler table and the handlers of the commands that belong
// to no other subsystem or whose subsystem only needs its arguments decoded
// (see cmdtable.h).
//
// Invariants: every entry of the table is a callable handler at all times;
// a command whose subsystem is missing has a placeholder that raises 0x6037
// with its keyword, never a null entry.  Handlers take their arguments from
// the slots only through the slot helpers, which never resolve a word.
//
// Decisions the command descriptions leave open (kept here and in the
// handoff notes):
//   - STORE v1, ..., vn TO a1, ..., am: ai receives vi, and the names past
//     the last value receive the last value (so one value goes to every
//     name); values past the last name are not used.  TO ARRAY fills the
//     innermost elements of each named array in order with v1, ..., vn
//     (more values than elements: 0x6029, nothing stored); STORE ALL v TO
//     ARRAY a sets every element to v.
//   - RELEASE ALL at the public level (no program running) releases nothing:
//     there are no private variables there.
//   - CLOSE DATABASES / CLOSE ALL close through the close hooks of the
//     services record;
//     until tables and auxiliary files exist nothing can be open, so the
//     defaults do nothing.
//   - PASTE is resident/paste's pasteCommand; slot 6 holds its expression
//     list as one deferred block.
//   - CLEAR GETS does nothing while the full-screen forms are not built (no
//     GET can exist); @ ... GET raises 0x6037 after doing its SAY.
#include "lang/cmdtable.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"
#include "expr/term.h"
#include "lang/grammar.h"
#include "lang/setopts.h"
#include "platform/platform.h"
#include "resident/displays.h"
#include "resident/keyboard.h"
#include "resident/paste.h"
#include "screen/lineedit.h"
#include "screen/output.h"
#include "screen/saycmd.h"
#include "screen/wincmds.h"

namespace qb {

namespace {

constexpr ErrorCode kErrSyntax = 0x6003;
constexpr ErrorCode kErrNoTable = 0x6009;
constexpr ErrorCode kErrNoSynonym = 0x6013;
constexpr ErrorCode kErrPrivate = 0x6015;
constexpr ErrorCode kErrTooManyInitialisers = 0x6029;
constexpr ErrorCode kErrSound = 0x6031;
constexpr ErrorCode kErrNotSupported = 0x6037;
constexpr ErrorCode kErrUndeclaredArray = 0x402F;
constexpr ErrorCode kErrBadArrayReference = 0x4018;

// Every data type a value argument may have (a Symbol is looked up).
constexpr TypeMask kValueTypes = TermType::Numeric | TermType::Date | TermType::Logical |
                                 TermType::Character | TermType::Memo | TermType::Array;

constexpr const char* kKeywords[kHandlerCount] = {
    "(error)", "WAIT", "USE", "SUSPEND", "SUM", "STORE", "SOUND", "SKIP", "SHOW",
    "SET", "SELECT", "SEEK", "RETURN", "RESUME", "RESIDENT", "REPLACE",
    "RELEASE", "REINDEX", "RECALL", "READ", "QUIT", "PUBLIC", "PRIVATE",
    "PASTE", "PARAMETERS", "OTHERWISE", "ON ERROR", "LOOP", "LOCATE", "LIST",
    "KEYBOARD", "INPUT", "INDEX ON", "IF", "GOTO", "GO", "FIND", "FILE",
    "EXIT", "ENDIF", "ENDDO", "ENDCASE", "ELSE", "DO", "DISPLAY", "DIR",
    "DELETE", "COUNT", "CONTINUE", "COMPILE", "COMMAND", "CLOSE", "CLEAR",
    "CASE", "CANCEL", "AVERAGE", "APPEND", "ACCEPT", "@", "??", "?", "=",
};

// --- names in slots ---------------------------------------------------------------

// A name argument: anything but a symbol term cannot be stored into.
SymbolRef nameRefOf(const Term& t) {
    if (t.type != TermType::Symbol) raiseError(kErrSyntax);
    return symbolRefOf(t);
}

// The first value of a list slot and the number of values in it.
Term* listOf(ArgSlots& slots, int k, int& count) {
    count = slotListCount(slots, k);
    return slotTerm(slots, k);
}

// --- 0: the error command -----------------------------------------------------------

void cmdErrorLine(std::uint16_t, std::uint16_t option, ArgSlots& slots) {
    if (slotGiven(slots, 0)) raiseErrorText(slotText(slots, 0), option);
    raiseError(option);
}

// --- placeholders -------------------------------------------------------------------

template <int N>
void cmdMissing(std::uint16_t, std::uint16_t, ArgSlots&) {
    raiseNotSupported(kKeywords[N]);
}

// --- variables ------------------------------------------------------------------------

// Calls `visit` for each innermost element of an array term, in order.
template <typename Visit>
void forEachElement(Term& array, Visit&& visit) {
    for (int i = 0; i < array.count; ++i) {
        Term& e = array.elements[i];
        if (e.type == TermType::Array) forEachElement(e, visit);
        else visit(e);
    }
}

int elementCount(Term& array) {
    int n = 0;
    forEachElement(array, [&](Term&) { ++n; });
    return n;
}

Term& arrayVariable(const SymbolRef& ref) {
    Term* v = findVariable(ref);
    if (v == nullptr) raiseErrorText(ref.name, kErrUndeclaredArray);
    if (v->type != TermType::Array) raiseErrorText(ref.name, kErrBadArrayReference);
    return *v;
}

// An assignment or STORE reports nothing; with SET TALK ON it only brings
// the output window up.
void talkWindow() {
    if (setOn(SetTalk)) useOutputWindow();
}

void storeIntoArrays(bool all, Term* values, int nv, Term* names, int nn) {
    for (int i = 0; i < nn; ++i) {
        Term& array = arrayVariable(nameRefOf(names[i]));
        if (!all && nv > elementCount(array)) raiseError(kErrTooManyInitialisers);
        int next = 0;
        forEachElement(array, [&](Term& e) {
            if (all) storeInto(&e, values[0], 1);
            else if (next < nv) storeInto(&e, values[next++], 1);
        });
    }
}

void cmdStore(std::uint16_t flags, std::uint16_t, ArgSlots& slots) {
    int nv, nn;
    Term* values = listOf(slots, 0, nv);
    Term* names = listOf(slots, 1, nn);
    if (nv == 0 || nn == 0) raiseError(kErrSyntax);
    for (int i = 0; i < nv; ++i) resolveTerm(values[i], kValueTypes);
    if (flags & FlagSwitch12) {
        storeIntoArrays((flags & FlagSwitch13) != 0, values, nv, names, nn);
        talkWindow();
        return;
    }
    for (int i = 0; i < nn; ++i) storeVariable(nameRefOf(names[i]), values[i < nv ? i : nv - 1]);
    talkWindow();
}

void cmdPublic(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    int n;
    Term* names = listOf(slots, 0, n);
    for (int i = 0; i < n; ++i) declareVariable(nameRefOf(names[i]), true);
}

void cmdPrivate(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    int n;
    Term* names = listOf(slots, 0, n);
    for (int i = 0; i < n; ++i) {
        SymbolRef ref = nameRefOf(names[i]);
        if (declareVariable(ref, false) == nullptr) raiseErrorText(ref.name, kErrPrivate);
    }
}

// RELEASE ALL closes the current program level and opens an empty one with
// the same tag in its place.
void releaseAllPrivate() {
    SymbolLevel* level = currentLevel();
    if (level == nullptr || level == publicLevel()) return;
    char* tag = level->tag ? memDup(level->tag, TagMisc) : nullptr;
    popLevel();
    CatchFrame frame;
    try {
        pushLevel(tag);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (tag) memFree(tag);
        reraise(frame);
    }
    if (tag) memFree(tag);
}

void cmdRelease(std::uint16_t, std::uint16_t option, ArgSlots& slots) {
    if (option == 0) {
        releaseAllPrivate();
        return;
    }
    int n;
    Term* names = listOf(slots, 0, n);
    for (int i = 0; i < n; ++i) releaseVariable(nameRefOf(names[i]));
}

// --- grammar 61: assignment and synonym calls ---------------------------------

void cmdName(std::uint16_t, std::uint16_t option, ArgSlots& slots) {
    if (option == 1) {
        SymbolRef ref = nameRefOf(requiredSlot(slots, 1));
        storeVariable(ref, slotValue(slots, 0));
        talkWindow();
        return;
    }
    // Without a synonym table no name is a synonym.
    raiseError(kErrNoSynonym);
}

// --- output ----------------------------------------------------------------------------

void printList(bool newLine, ArgSlots& slots) {
    int n = 0;
    Term* values = slotGiven(slots, 0) ? listOf(slots, 0, n) : nullptr;
    for (int i = 0; i < n; ++i) resolveTerm(values[i], kValueTypes);
    printValuesCommand(newLine, values, n);
}

void cmdPrint(std::uint16_t, std::uint16_t, ArgSlots& slots) { printList(true, slots); }
void cmdPrintSameLine(std::uint16_t, std::uint16_t, ArgSlots& slots) { printList(false, slots); }

int g_usageLines = 0;
void usagePrint(const char* text) { writeText(text); }
void usageNewLine() {
    pause(g_usageLines);
    writeText("\n");
}

void cmdShow(std::uint16_t, std::uint16_t option, ArgSlots&) {
    useOutputWindow();
    if (option != 1) return;          // MEMORY STATUS, INTSTATE: nothing
    g_usageLines = 0;
    memoryUsageListing(usagePrint, usageNewLine);
}

// LIST and DISPLAY: option 0 MEMORY, 1 STATUS, 2 STRUCTURE, 3 records,
// 4 HOTKEYS, 5 KEYS.  Records and structures need a table.
void listOrDisplay(bool paged, std::uint16_t option) {
    switch (option) {
    case 0: useOutputWindow(); listMemory(paged); return;
    case 1: useOutputWindow(); listStatus(paged); return;
    case 4: useOutputWindow(); listHotKeys(paged); return;
    case 5: useOutputWindow(); listKeys(paged); return;
    default: raiseError(kErrNoTable);
    }
}

void cmdList(std::uint16_t, std::uint16_t option, ArgSlots&) { listOrDisplay(false, option); }
void cmdDisplay(std::uint16_t, std::uint16_t option, ArgSlots&) { listOrDisplay(true, option); }

// --- @ and CLEAR -------------------------------------------------------------------------

double slotNumber(ArgSlots& slots, int k) {
    return termNumber(resolveTerm(requiredSlot(slots, k), TermType::Numeric));
}

// Option 1: SAY (value slot 4, PICTURE slot 5) and GET (slot 2); option 2:
// CLEAR (flag 12), TO row2, col2 (slots 2, 3), DOUBLE (flag 13), SCROLL n
// (slot 4).
void cmdAt(std::uint16_t flags, std::uint16_t option, ArgSlots& slots) {
    double row = slotNumber(slots, 0), col = slotNumber(slots, 1);
    if (option == 1) {
        if (slotGiven(slots, 4)) {
            atSay(row, col, slotValue(slots, 4), slotGiven(slots, 5) ? slotString(slots, 5) : nullptr);
        }
        if (slotGiven(slots, 2)) raiseNotSupported("@ GET");
        return;
    }
    if (slotGiven(slots, 4)) {
        atScroll(row, col, slotNumber(slots, 2), slotNumber(slots, 3), slotNumber(slots, 4));
        return;
    }
    AtBox box{};
    box.row = row;
    box.col = col;
    box.clear = (flags & FlagSwitch12) != 0;
    box.hasTo = slotGiven(slots, 2);
    if (box.hasTo) {
        box.row2 = slotNumber(slots, 2);
        box.col2 = slotNumber(slots, 3);
    }
    box.doubleFrame = (flags & FlagSwitch13) != 0;
    atBox(box);
}

// Option 1 CLEAR, 2 CLEAR GETS, 3 CLEAR TYPEAHEAD.
void cmdClear(std::uint16_t, std::uint16_t option, ArgSlots&) {
    if (option == 1) clearCommand();
    else if (option == 3) clearAllTypeahead();
}

// The close hooks of the services record (nothing is open without them).
void closeTables() {
    if (auto close = services().closeTables) close();
}
void closeFiles() {
    if (auto close = services().closeFiles) close();
}

// Option 1 CLOSE WINDOW [name], 2 CLOSE DATABASES, 3 CLOSE ALL.
void cmdClose(std::uint16_t, std::uint16_t option, ArgSlots& slots) {
    switch (option) {
    case 1: closeWindowCommand(slotGiven(slots, 0) ? slotString(slots, 0) : nullptr); break;
    case 2: closeTables(); break;
    default: closeFiles(); closeTables(); break;
    }
}

// --- keyboard and line input -------------------------------------------------------------

void storeText(ArgSlots& slots, int k, const char* chars, int length) {
    Term value;
    setStringCopy(value, length, chars);
    storeVariable(nameRefOf(requiredSlot(slots, k)), value);
}

void cmdWait(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    const char* prompt = slotGiven(slots, 1) ? slotString(slots, 1) : nullptr;
    char key = static_cast<char>(waitForKey(prompt, prompt ? static_cast<int>(std::strlen(prompt)) : 0));
    if (slotGiven(slots, 0)) storeText(slots, 0, &key, 1);
}

// ACCEPT (option 1) and INPUT (option 2): prompt slot 1, variable slot 0.
void cmdAcceptInput(std::uint16_t, std::uint16_t option, ArgSlots& slots) {
    char line[256];
    const char* prompt = slotGiven(slots, 1) ? slotString(slots, 1) : nullptr;
    int length = acceptLine(prompt, slotGiven(slots, 0), line);
    if (option == 1) {
        storeText(slots, 0, line, length);
        return;
    }
    SymbolRef ref = nameRefOf(requiredSlot(slots, 0));
    CodeStream* code = compileExpression(line, nullptr, 0);
    CatchFrame frame;
    try {
        Term& value = resolveTerm(*evaluate(code), kValueTypes);
        storeVariable(ref, value);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        releaseStream(code);
        reraise(frame);
    }
    releaseStream(code);
}

void cmdPaste(std::uint16_t, std::uint16_t, ArgSlots& slots) { pasteCommand(slotTerm(slots, 6)); }

void cmdKeyboard(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    keyboardCommand(slotValue(slots, 0));
}

// --- SOUND -------------------------------------------------------------------

// SOUND frequency, seconds: 1..1092 ticks of 1/18.2 s; frequency 0 (a pause)
// or at least 19 Hz.
void cmdSound(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    double frequency = slotNumber(slots, 0);
    double ticks = std::trunc(slotNumber(slots, 1) * 18.2);
    if (!(ticks >= 1 && ticks <= 1092)) raiseError(kErrSound);
    if (!(frequency == 0 || (frequency >= 19 && frequency <= INT_MAX))) raiseError(kErrSound);
    platformTone(static_cast<int>(frequency), static_cast<int>(ticks));
}

// APPEND BLANK needs a table; APPEND text needs the _APPEND hook, which only
// a synonym can set.
void cmdAppend(std::uint16_t flags, std::uint16_t, ArgSlots&) {
    raiseError((flags & FlagSwitch12) ? kErrNoTable : kErrNoSynonym);
}

CommandHandler g_handlers[kHandlerCount] = {
    cmdErrorLine,      // 0
    cmdWait,           // 1 WAIT
    cmdMissing<2>,     // 2 USE
    cmdMissing<3>,     // 3 SUSPEND (application)
    cmdMissing<4>,     // 4 SUM
    cmdStore,          // 5 STORE
    cmdSound,          // 6 SOUND
    cmdMissing<7>,     // 7 SKIP
    cmdShow,           // 8 SHOW
    setCommand,        // 9 SET
    cmdMissing<10>,    // 10 SELECT
    cmdMissing<11>,    // 11 SEEK
    cmdMissing<12>,    // 12 RETURN
    cmdMissing<13>,    // 13 RESUME (application)
    cmdMissing<14>,    // 14 RESIDENT (application)
    cmdMissing<15>,    // 15 REPLACE
    cmdRelease,        // 16 RELEASE
    cmdMissing<17>,    // 17 REINDEX
    cmdMissing<18>,    // 18 RECALL
    cmdMissing<19>,    // 19 READ
    cmdMissing<20>,    // 20 QUIT (application)
    cmdPublic,         // 21 PUBLIC
    cmdPrivate,        // 22 PRIVATE
    cmdPaste,          // 23 PASTE
    cmdMissing<24>,    // 24 PARAMETERS
    cmdMissing<25>,    // 25 OTHERWISE
    cmdMissing<26>,    // 26 ON ERROR
    cmdMissing<27>,    // 27 LOOP
    cmdMissing<28>,    // 28 LOCATE
    cmdList,           // 29 LIST
    cmdKeyboard,       // 30 KEYBOARD
    cmdAcceptInput,    // 31 INPUT
    cmdMissing<32>,    // 32 INDEX ON
    cmdMissing<33>,    // 33 IF
    cmdMissing<34>,    // 34 GOTO
    cmdMissing<35>,    // 35 GO
    cmdMissing<36>,    // 36 FIND
    cmdMissing<37>,    // 37 FILE
    cmdMissing<38>,    // 38 EXIT
    cmdMissing<39>,    // 39 ENDIF
    cmdMissing<40>,    // 40 ENDDO
    cmdMissing<41>,    // 41 ENDCASE
    cmdMissing<42>,    // 42 ELSE
    cmdMissing<43>,    // 43 DO
    cmdDisplay,        // 44 DISPLAY
    cmdMissing<45>,    // 45 DIR
    cmdMissing<46>,    // 46 DELETE
    cmdMissing<47>,    // 47 COUNT
    cmdMissing<48>,    // 48 CONTINUE
    cmdMissing<49>,    // 49 COMPILE
    cmdMissing<50>,    // 50 COMMAND (application)
    cmdClose,          // 51 CLOSE
    cmdClear,          // 52 CLEAR
    cmdMissing<53>,    // 53 CASE
    cmdMissing<54>,    // 54 CANCEL
    cmdMissing<55>,    // 55 AVERAGE
    cmdAppend,         // 56 APPEND
    cmdAcceptInput,    // 57 ACCEPT
    cmdAt,             // 58 @
    cmdPrintSameLine,  // 59 ??
    cmdPrint,          // 60 ?
    cmdName,           // 61 assignment, synonym call
};

}  // namespace

CommandHandler commandHandler(int number) {
    if (number < 0 || number >= kHandlerCount) internalCheck(0x1000, "cmdtable", __LINE__);
    return g_handlers[number];
}

void registerCommandHandler(int number, CommandHandler handler) {
    if (number < 0 || number >= kHandlerCount || handler == nullptr)
        internalCheck(0x1000, "cmdtable", __LINE__);
    g_handlers[number] = handler;
}

const char* commandKeyword(int number) {
    return number >= 0 && number < kHandlerCount ? kKeywords[number] : "";
}

void raiseNotSupported(const char* what) { raiseErrorText(what, kErrNotSupported); }

}  // namespace qb
