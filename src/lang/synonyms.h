// synonyms: command synonyms (SET SYNONYM, the name-led synonym call) and
// the hooks _PROMPT, _TRACE, _APPEND and _INTERACTIVE.
//
// The synonym table is a NameTable created on first use, keyed by the name
// in capitals; each entry's data (tag "Syn") says what the name runs: a
// program (kind 1, its name), a command text (kind 2) or a resident program
// held compiled in a memory stream (kind 3).  A resident synonym is marked
// in use while it runs and cannot be deleted or redefined then (0x603F).
// A hook refers to the entry of its reserved name and is switched off when
// that entry goes.
#pragma once
#include <cstdint>

#include "core/services.h"

namespace qb {

struct ArgSlots;
struct CodeStream;
struct Term;

enum SynonymKind : std::uint16_t { SynonymProgram = 1, SynonymText = 2, SynonymResident = 3 };

struct SynonymEntry {
    std::uint8_t inUse;
    std::uint16_t kind;
    char* text;          // kinds 1 and 2 ("Syn")
    CodeStream* code;    // kind 3
};

// SET SYNONYM name TO [PROGRAM p [RESIDENT] | text]: slot 0 name, slot 1
// target; flag bit 12 RESIDENT, bit 13 a command text.
void setSynonym(std::uint16_t flags, ArgSlots& slots);
void deleteSynonym(const char* name);                 // 0x6013, 0x603F
SynonymEntry* findSynonym(const char* name);          // nullptr when undefined
void runSynonym(SynonymEntry* entry, const Term* values, const char* argText);
// Grammar 61 option 2: name in slot 1, WITH values in slot 2, rest in slot 0.
void callSynonym(ArgSlots& slots);

// Hooks: the prompt hook (services().prompt) and the trace hook
// (services().trace) that the application installs.
void runPromptHook();
void runTraceHook();
PromptHook synonymPromptHook();
// APPEND (grammar 56): BLANK goes to the table handler installed before.
void appendCommand(std::uint16_t flags, ArgSlots& slots);

// Registers SET SYNONYM, the synonym call and APPEND (called by
// installProgramCommands).
void installSynonyms();
// Drops every synonym (tests, shutdown); nothing may be running.
void clearSynonyms();

}  // namespace qb
