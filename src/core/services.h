// services: the one record of hooks through which a lower layer reaches a
// service of a higher one.  The application layer fills it once at start-up
// (app/lifecycle.cpp, installHooks); test fixtures fill what they need.
// Every hook has a default that does nothing harmful (or raises an internal
// check), so a layer works in a unit test without the layers above it.
//
// Layers and the hooks they declare are grouped below, lowest first.
#pragma once

namespace qb {

struct Services {
    // --- keyboard, screen and displays ------------------------------------

    // --- functions that report higher-layer state ---------------------------

    // --- commands and programs ----------------------------------------------

    // --- tables ---------------------------------------------------------------

    int unused = 0;   // keeps the record non-empty until the first hook lands
};

// The process-wide services record.
Services& services();

}  // namespace qb
