// services: the one record of hooks through which a lower layer reaches a
// service of a higher one.  The application layer fills it once at start-up
// (app/lifecycle.cpp, installHooks); test fixtures fill what they need.
// Every hook has a default that does nothing harmful (or raises an internal
// check), so a layer works in a unit test without the layers above it.
//
// Layers and the hooks they declare are grouped below, lowest first.
#pragma once

namespace qb {

// Defaults of the command hooks: each raises 0x6037 ("Command not supported
// in runtime") with its command's keyword.
namespace commandDefaults {
void commandLoop(bool suspend);
void resume();
void goResident(bool clear);
void quit(bool noClose, const char* withName);
}  // namespace commandDefaults

struct Services {
    // --- keyboard, screen and displays ------------------------------------

    // --- functions that report higher-layer state ---------------------------

    // --- commands and programs ----------------------------------------------
    // The commands of the application layer; their rows in lang/cmdtable
    // decode the slots and call these.
    void (*commandLoop)(bool suspend) = commandDefaults::commandLoop;    // COMMAND, SUSPEND
    void (*resume)() = commandDefaults::resume;                          // RESUME
    void (*goResident)(bool clear) = commandDefaults::goResident;        // RESIDENT [CLEAR]
    // QUIT [NOCLOSE | WITH name]: withName nullptr when not given.
    void (*quit)(bool noClose, const char* withName) = commandDefaults::quit;

    // --- tables ---------------------------------------------------------------

    int unused = 0;   // keeps the record non-empty until the first hook lands
};

// The process-wide services record.
Services& services();

}  // namespace qb
