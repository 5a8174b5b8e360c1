// services: the one record of hooks through which a lower layer reaches a
// service of a higher one.  The application layer fills it once at start-up
// (app/lifecycle.cpp, installHooks); test fixtures fill what they need.
// Every hook has a default that does nothing harmful (or raises an internal
// check), so a layer works in a unit test without the layers above it.
//
// Layers and the hooks they declare are grouped below, lowest first.
#pragma once
#include <cstdint>

namespace qb {

// The current window as COL(), ROW(), WCOL(), WROW(), WWIDTH() and WHEIGHT()
// report it: the cursor within the window, the window's top-left corner on
// the screen, and its size inside the frame.
struct WindowGeometry {
    int cursorColumn = 0, cursorRow = 0;
    int column = 0, row = 0;
    int innerWidth = 0, innerHeight = 0;
};

struct Services {
    // --- keyboard, screen and displays ------------------------------------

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

    // --- commands and programs ----------------------------------------------

    // --- tables ---------------------------------------------------------------

};

// The process-wide services record.
Services& services();

}  // namespace qb
