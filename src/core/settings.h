// settings: the interpreter's SET options, shared by every subsystem.
//
// The 31 ON/OFF flags live in one table indexed by option number; the value
// settings sit beside them.  The SET command (lang/setopts) writes them and
// acts on changes; everyone else only reads them.  Texts (log file, swap file,
// path list) are arena copies owned by this table (nullptr = none).
#pragma once
#include <cstdint>

namespace qb {

enum SetFlag : int {
    SetAlternate = 0, SetBell, SetCarry, SetCatalog, SetCentury, SetColor,
    SetConfirm, SetConsole, SetDebug, SetDeleted, SetDelimiters, SetDoHistory,
    SetEcho, SetEscape, SetExact, SetFields, SetFixed, SetHeading, SetHelp,
    SetIntensity, SetMenus, SetPrint, SetSafety, SetStatus, SetStep, SetTalk,
    SetTitle, SetUnique, SetTracePrompt, SetKeys, SetProduction,
    kSetFlagCount   // 31
};

struct Settings {
    std::uint8_t flags[kSetFlagCount];
    std::uint8_t decimals;          // SET DECIMALS, default 2
    std::uint8_t colourStandard;    // 07h
    std::uint8_t colourEnhanced;    // 70h
    std::uint8_t colourBorder;      // 07h
    std::int16_t pasteDelay;        // 10
    char* logFile;                  // none
    char* swapFile;                 // none
    std::uint16_t progBuffers;      // 4096
    std::uint16_t fileBuffers;      // 4096
    char* pathList;                 // none
};

Settings& settings();
inline bool setOn(SetFlag f) { return settings().flags[f] != 0; }
// Restores every default (flags and values; texts become none without being
// freed, for use at start-up only).
void resetSettings();

}  // namespace qb
