// services: the one record of hooks through which a lower layer reaches a
// service of a higher one.  The application layer fills it once at start-up
// (app/lifecycle.cpp, installHooks); test fixtures fill what they need.
//
// Every hook defaults to nullptr, and nullptr always means the neutral
// behaviour written beside it, which the calling module provides itself: a
// layer works in a unit test without the layers above it.  Hooks that come
// in a group (table state, fields, scopes, the prompt) are member records;
// a member of such a record left nullptr keeps its own default.
//
// Layers and the hooks they declare are grouped below, lowest first.  The
// record only names types; it includes nothing above core.
#pragma once
#include <cstdint>

#include "core/errors.h"

namespace qb {

struct ArgSlots;
struct FieldDescriptor;
struct ScopeRequest;
struct TableHandle;
struct Term;
struct Window;

// --- member records ------------------------------------------------------------

// Table state for the functions that report it (expr/tablestate): BOF(),
// EOF(), ... answer the value after the colon while a member is nullptr.
struct TableStateHooks {
    bool (*beforeFirst)();      // BOF():      .F.
    bool (*afterLast)();        // EOF():      .F.
    bool (*deleted)();          // DELETED():  .F.
    bool (*found)();            // FOUND():    .F.
    const char* (*fileName)();  // DBF():      ""   (nullptr = none)
    // Name of field n, 1-based; nullptr outside 1 .. field count.
    const char* (*fieldName)(int n);  // FIELD(n):   ""
    // Key expression text / file name of index slot n, or of the
    // controlling index for kControllingIndex; nullptr when none.
    const char* (*indexKey)(int slot);   // KEYEXP():   ""
    const char* (*indexFile)(int slot);  // NDX():      ""
    std::int32_t (*lastUpdate)();        // LUPDATE():  blank date (a day number)
    std::uint32_t (*recordCount)();      // RECCOUNT(): 0
    std::uint32_t (*recordNumber)();     // RECNO():    0
    std::uint32_t (*recordSize)();       // RECSIZE():  0
    // The command being executed was given a record scope (the flag the
    // dispatcher saves and restores around each command).
    bool (*scopeInUse)();  // SCOPE():    .F.
};

// How the table engine answers field questions (expr/mvars).  The defaults
// report no current table and treat the letters A
// to J as areas with nothing open (any other alias raises 0x7002).
struct FieldHooks {
    TableHandle* (*currentTable)();                 // nullptr: none open
    TableHandle* (*aliasTable)(const char* alias);  // nullptr: none open; 0x7002
    const FieldDescriptor* (*findFieldIn)(TableHandle* table, const char* name);
    const std::uint8_t* (*recordData)(TableHandle* table);  // after the delete flag
    // The short path of a name read in an expression: when `name` (with
    // `alias`, nullptr for none) is a field, its value into `out` and true;
    // false sends the name down the full resolution (memory variables,
    // errors).  nullptr: always the full resolution.
    bool (*readNamedField)(const char* name, const char* alias, Term& out);
    // A counter that changes whenever a table is opened or closed or
    // another area is selected; nullptr: the answers above may change at
    // any time (nothing learnt from them is kept).
    const std::uint32_t* bindingEpoch;
};

// Record scopes around a command (lang/cmdparse): without a table engine
// a scope raises "no table in use" and the flag stays false.
struct ScopeHooks {
    void* (*build)(const ScopeRequest& request);
    void (*remove)(void* scope);
    bool (*saveFlag)();
    void (*restoreFlag)(bool saved);
};

// The _PROMPT hook (app/cmdloop): `isSet` tells whether a prompt program is
// defined, `run` produces the prompt, `switchOff` removes it after it
// failed.  Without it the prompt is ". ".
struct PromptHook {
    bool (*isSet)();
    void (*run)();
    void (*switchOff)();
};

// The CMD operation of the evaluator: the command's 5-byte record, the
// statement's argument count and its slots.
using CommandDispatcher = void (*)(const std::uint8_t* record, int n, ArgSlots& slots);

// The statements the runner runs without dispatching their command (the
// decoded-statement path of expr/evaluator): an assignment to a plain name,
// DO WHILE and IF with their condition, and the block statements that take
// nothing.  The command layer names the kind of a command record and runs
// the block logic; KindGeneral (and a nullptr hook) sends a statement down
// the dispatcher.
enum StatementKind : std::uint8_t {
    KindGeneral = 0,
    KindAssign,
    KindDoWhile,
    KindIf,
    KindEnddo,
    KindElse,
    KindEndif,
    KindLoop,
    KindExit,
    KindDoCase,
    KindOtherwise,
    KindEndcase,
    KindCase,
};
struct StatementHooks {
    // The kind of a 5-byte command record.
    std::uint8_t (*kindOf)(const std::uint8_t* record);
    // Whether the command of `kind` evaluates its condition now (DO WHILE
    // and IF always; CASE only while no earlier CASE was taken); nullptr:
    // always.
    bool (*wantsCondition)(std::uint8_t kind);
    // Runs a block statement of `kind` as its command does, with the value
    // its condition had (false when it has none or was not evaluated), and
    // what the dispatcher does around a command.  True when that ran the
    // user's code (the trace hook), which may change settings and code.
    bool (*control)(std::uint8_t kind, std::uint16_t flags, bool condition);
    // Runs after the runner stored an assignment: the rest of what the
    // command does (the output window under SET TALK, the trace hook); true
    // as for control.
    bool (*assigned)();
};

// The current window as COL(), ROW(), WCOL(), WROW(), WWIDTH() and WHEIGHT()
// report it: the cursor within the window, the window's top-left corner on
// the screen, and its size inside the frame.
struct WindowGeometry {
    int cursorColumn = 0, cursorRow = 0;
    int column = 0, row = 0;
    int innerWidth = 0, innerHeight = 0;
};

// Defaults of the command hooks: each raises 0x6037 ("Command not supported
// in runtime") with its command's keyword.
namespace commandDefaults {
void commandLoop(bool suspend);
void resume();
void goResident(bool clear);
void quit(bool noClose, const char* withName);
}  // namespace commandDefaults

// --- the record ------------------------------------------------------------------

struct Services {
    // --- core ----------------------------------------------------------------------
    // Run by the last-resort report before the process ends (writes the
    // screen dumps, restores the terminal); run at most once.
    void (*lastResort)() = nullptr;
    // Runs a command line for a key definition (core/keyboard); while
    // nullptr, defined keys are ordinary keys.
    void (*runKeyCommand)(const char* text) = nullptr;
    // Called when headless input is exhausted, by readKey (default: raise
    // 0x1001 "End of file") and by the resident wait (default: exit 0);
    // must not return.
    void (*endOfInput)() = nullptr;
    // Called when the program underneath the resident interpreter has
    // ended, with its exit status (resident/kernel; default: exit with that
    // status); must not return.
    void (*hostEnded)(int status) = nullptr;

    // --- keyboard, screen and displays -------------------------------------------
    // Called with every window about to be deleted (screen/window; the
    // output window forgets itself there).
    void (*windowDeleted)(Window* w) = nullptr;

    // --- functions that report higher-layer state ---------------------------
    // Each answers one built-in function (expr/builtins_state.cpp); the
    // default is the value reported when the layer above is absent.

    // COL() .. WHEIGHT(): the current window (screen); the screen's error
    // when there is none.  Default: all 0.
    WindowGeometry (*currentWindowGeometry)() = [] { return WindowGeometry{}; };
    // WINDOW(): the current window's title, "" when it has none.
    const char* (*currentWindowTitle)() = [] { return ""; };
    // ISRESIDENT(): the interpreter has been made resident.  Default: .F.
    bool (*hasBeenResident)() = [] { return false; };
    // CMDLEVEL(): nested command loops.  Default: 0.
    int (*commandLevel)() = [] { return 0; };
    // PROCLEVEL() and PROCNAME(): the running program's depth and name.
    // Default: 0 and "".
    int (*procLevel)() = [] { return 0; };
    const char* (*procName)() = [] { return ""; };
    // FEOF(n): auxiliary file n (1..10) is at its end.  Default: .F.
    bool (*auxFileAtEnd)(int slot) = [](int) { return false; };
    // ERROR() and MESSAGE(): the error that ON ERROR last handled.
    // Default: 0 and "".
    std::uint16_t (*errorCode)() = [] { return std::uint16_t{0}; };
    const char* (*errorMessage)() = [] { return ""; };

    // --- commands and programs ---------------------------------------------------
    // CMD raises 0x4005 while nullptr.
    CommandDispatcher dispatchCommand = nullptr;
    // The statement check run by STMT and XSEG; nullptr runs the keyboard's
    // pollKeyboard.
    void (*statementCheck)() = nullptr;
    // Runs after a command that was started at depth 0 (the _TRACE hook).
    void (*trace)() = nullptr;
    StatementHooks statements{};
    PromptHook prompt{};
    // The commands of the application layer; their rows in lang/cmdtable
    // decode the slots and call these.
    void (*commandLoop)(bool suspend) = commandDefaults::commandLoop;  // COMMAND, SUSPEND
    void (*resume)() = commandDefaults::resume;                        // RESUME
    void (*goResident)(bool clear) = commandDefaults::goResident;      // RESIDENT [CLEAR]
    // QUIT [NOCLOSE | WITH name]: withName nullptr when not given.
    void (*quit)(bool noClose, const char* withName) = commandDefaults::quit;

    // --- tables --------------------------------------------------------------------
    TableStateHooks tableState{};
    FieldHooks fields{};
    ScopeHooks scope{};
    // Called after SET FILEBUFFERS TO stored its value (the index page cache
    // resizes itself there).
    void (*fileBuffersChanged)(std::uint16_t bytes) = nullptr;
};

// The process-wide services record.
// The process's one record (a function-local static: usable from any
// static initialiser).
inline Services& services() {
    static Services record;
    return record;
}

}  // namespace qb
