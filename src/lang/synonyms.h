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
#include "expr/slots.h"

namespace qb {

struct CodeStream;
struct Term;

enum SynonymKind : std::uint16_t { SynonymProgram = 1, SynonymText = 2, SynonymResident = 3 };

struct SynonymEntry {
    std::uint16_t inUse;  // runs of its resident code in progress (a nested run counts too)
    std::uint16_t kind;
    char* text;        // kinds 1 and 2 ("Syn")
    CodeStream* code;  // kind 3
};

// --- grammars and their names ----------------------------------------------------
// Grammar 61, tried last: a line that starts with a name is an assignment
// (name = value, the same as STORE value TO name) or a synonym call
// (name [scope | WITH values] [rest of the line]).
inline constexpr char kNameGrammar[] = R"(~ 8:1 { "=" 7:0 #1 ! | <84> [ 10:0 ] #2 ! })";
enum NameOption : std::uint16_t { NameAssign = 1, NameCall = 2 };
constexpr int kNameSlot = 1;       // the name
constexpr int kNameValueSlot = 0;  // NameAssign: the value
constexpr int kNameRestSlot = 0;   // NameCall: the rest of the line (WITH values: slot 2)

// APPEND (grammar 56): BLANK (a table command) or the text for the _APPEND hook.
inline constexpr char kAppendGrammar[] = R"("APPEND " [ { "BLANK " +12 ! | 10:0 } ])";
constexpr std::uint16_t kAppendBlank = flagBit(12);
constexpr int kAppendTextSlot = 0;

// SET SYNONYM name TO [PROGRAM p [RESIDENT] | text], a form of SET's value
// sub-grammar.
inline constexpr char kSetSynonymForm[] =
    R"("SYNONYM " 2:0 "TO " #76 [ { "PROGRAM " 2:1 [ "RESIDENT " +12 ] ! | 2:1 +13 } ])";
constexpr int kSynonymNameSlot = 0;
constexpr int kSynonymTargetSlot = 1;
constexpr std::uint16_t kSynonymResident = flagBit(12);
constexpr std::uint16_t kSynonymText = flagBit(13);

// The handlers of grammar 61, APPEND and SET SYNONYM.
void nameCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void appendHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void setSynonymHandler(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

void setSynonym(std::uint16_t flags, ArgSlots& slots);
void deleteSynonym(const char* name);         // 0x6013, 0x603F
SynonymEntry* findSynonym(const char* name);  // nullptr when undefined
void runSynonym(SynonymEntry* entry, const Term* values, const char* argText);
// Grammar 61 option 2: name in slot 1, WITH values in slot 2, rest in slot 0.
void callSynonym(ArgSlots& slots);

// Hooks: the prompt hook (services().prompt) and the trace hook
// (services().trace) that the application installs.
void runPromptHook();
void runTraceHook();
PromptHook synonymPromptHook();
// APPEND text: runs the _APPEND hook with the text (0x6013 without one).
void appendCommand(std::uint16_t flags, ArgSlots& slots);

// Drops every synonym (tests, shutdown); nothing may be running.
void clearSynonyms();

}  // namespace qb
