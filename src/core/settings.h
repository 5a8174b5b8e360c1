// settings: the interpreter's SET options, shared by every subsystem.
//
// The 31 ON/OFF flags live in one table indexed by option number; the value
// settings sit beside them.  The SET command (lang/setopts) writes them and
// acts on changes; everyone else only reads them.  Texts (log file, swap file,
// path list) are arena copies owned by this table (nullptr = none).
//
// kSetFlagRows holds one row per ON/OFF option: its name, its number, its
// default and where SET matches it.  The option numbers are a stored
// contract (compiled programs carry them), so the SetFlag order never
// changes; a new option takes the next number.  SET's ON/OFF sub-grammar
// and the DISPLAY STATUS listing are both made from the rows.
#pragma once
#include <cstdint>

namespace qb {

enum SetFlag : int {
    SetAlternate = 0,
    SetBell,
    SetCarry,
    SetCatalog,
    SetCentury,
    SetColor,
    SetConfirm,
    SetConsole,
    SetDebug,
    SetDeleted,
    SetDelimiters,
    SetDoHistory,
    SetEcho,
    SetEscape,
    SetExact,
    SetFields,
    SetFixed,
    SetHeading,
    SetHelp,
    SetIntensity,
    SetMenus,
    SetPrint,
    SetSafety,
    SetStatus,
    SetStep,
    SetTalk,
    SetTitle,
    SetUnique,
    SetTracePrompt,
    SetKeys,
    SetProduction,
    kSetFlagCount  // 31
};

// Where SET matches an ON/OFF option.
enum class SetFlagForm : std::uint8_t {
    OnOffList,  // "SET name ON|OFF" in SET's ON/OFF sub-grammar
    OwnForm,    // a SET form of its own matches it (SET COLOR, SET KEYS)
};

struct SetFlagRow {
    const char* name;  // as SET and DISPLAY STATUS spell it
    SetFlag flag;      // the option number
    bool on;           // the default
    SetFlagForm form;
    bool listed;  // shown by DISPLAY STATUS
};

// Indexed by option number (checked at compile time).
inline constexpr SetFlagRow kSetFlagRows[kSetFlagCount] = {
    {"ALTERNATE", SetAlternate, false, SetFlagForm::OnOffList, false},
    {"BELL", SetBell, true, SetFlagForm::OnOffList, true},
    {"CARRY", SetCarry, false, SetFlagForm::OnOffList, true},
    {"CATALOG", SetCatalog, false, SetFlagForm::OnOffList, true},
    {"CENTURY", SetCentury, false, SetFlagForm::OnOffList, true},
    {"COLOR", SetColor, false, SetFlagForm::OwnForm, true},
    {"CONFIRM", SetConfirm, false, SetFlagForm::OnOffList, true},
    {"CONSOLE", SetConsole, true, SetFlagForm::OnOffList, true},
    {"DEBUG", SetDebug, false, SetFlagForm::OnOffList, true},
    {"DELETED", SetDeleted, false, SetFlagForm::OnOffList, true},
    {"DELIMITERS", SetDelimiters, false, SetFlagForm::OnOffList, true},
    {"DOHISTORY", SetDoHistory, false, SetFlagForm::OnOffList, true},
    {"ECHO", SetEcho, false, SetFlagForm::OnOffList, true},
    {"ESCAPE", SetEscape, true, SetFlagForm::OnOffList, true},
    {"EXACT", SetExact, false, SetFlagForm::OnOffList, true},
    {"FIELDS", SetFields, false, SetFlagForm::OnOffList, true},
    {"FIXED", SetFixed, false, SetFlagForm::OnOffList, true},
    {"HEADING", SetHeading, true, SetFlagForm::OnOffList, true},
    {"HELP", SetHelp, true, SetFlagForm::OnOffList, true},
    {"INTENSITY", SetIntensity, true, SetFlagForm::OnOffList, true},
    {"MENUS", SetMenus, true, SetFlagForm::OnOffList, true},
    {"PRINT", SetPrint, false, SetFlagForm::OnOffList, true},
    {"SAFETY", SetSafety, true, SetFlagForm::OnOffList, true},
    {"STATUS", SetStatus, true, SetFlagForm::OnOffList, true},
    {"STEP", SetStep, false, SetFlagForm::OnOffList, true},
    {"TALK", SetTalk, true, SetFlagForm::OnOffList, true},
    {"TITLE", SetTitle, false, SetFlagForm::OnOffList, true},
    {"UNIQUE", SetUnique, false, SetFlagForm::OnOffList, true},
    {"TRACEPROMPT", SetTracePrompt, false, SetFlagForm::OnOffList, true},
    {"KEYS", SetKeys, true, SetFlagForm::OwnForm, true},
    {"PRODUCTION", SetProduction, false, SetFlagForm::OnOffList, true},
};

constexpr bool setFlagRowsInOrder() {
    for (int i = 0; i < kSetFlagCount; ++i)
        if (kSetFlagRows[i].flag != i) return false;
    return true;
}
static_assert(setFlagRowsInOrder(), "kSetFlagRows must be indexed by option number");

struct Settings {
    std::uint8_t flags[kSetFlagCount];
    std::uint8_t decimals;        // SET DECIMALS, default 2
    std::uint8_t colourStandard;  // 07h
    std::uint8_t colourEnhanced;  // 70h
    std::uint8_t colourBorder;    // 07h
    std::int16_t pasteDelay;      // 10
    char* logFile;                // none
    char* swapFile;               // none
    std::uint16_t progBuffers;    // 4096
    std::uint16_t fileBuffers;    // 4096
    char* pathList;               // none
};

namespace detail {
extern Settings g_settings;  // settings.cpp; reached through settings()
}  // namespace detail
// Inline: SET flags are tested on every record of a walk.
inline Settings& settings() { return detail::g_settings; }
inline bool setOn(SetFlag f) { return settings().flags[f] != 0; }
// Restores every default (flags and values; texts become none without being
// freed, for use at start-up only).
void resetSettings();

}  // namespace qb
