// varcmds: the commands that work on memory variables -- STORE, PUBLIC,
// PRIVATE, RELEASE and the assignment form of grammar 61 -- with their
// grammars and the names of the grammars' options, flags and slots.
//
// Decisions the command descriptions leave open:
//   - STORE v1, ..., vn TO a1, ..., am: ai receives vi, and the names past
//     the last value receive the last value (so one value goes to every
//     name); values past the last name are not used.  TO ARRAY fills the
//     innermost elements of each named array in order with v1, ..., vn
//     (more values than elements: 0x6029, nothing stored); STORE ALL v TO
//     ARRAY a sets every element to v.
//   - RELEASE ALL at the public level (no program running) releases nothing:
//     there are no private variables there.
//   - An assignment or STORE reports nothing; with SET TALK ON it only
//     brings the output window up.
#pragma once
#include <cstdint>

#include "core/settings.h"
#include "expr/slots.h"
#include "screen/output.h"

namespace qb {

inline constexpr char kStoreGrammar[] =
    R"("STORE " [ "ALL " +13 ] 7:0* "TO " [ "ARRAY " +12 ] 8:1*)";
constexpr std::uint16_t kStoreToArray = flagBit(12);
constexpr std::uint16_t kStoreAll = flagBit(13);
enum StoreSlot : int { StoreValues = 0, StoreNames = 1 };

inline constexpr char kPublicGrammar[] = R"("PUBLIC " 8:0*)";
inline constexpr char kPrivateGrammar[] = R"("PRIVATE " 8:0*)";
inline constexpr char kReleaseGrammar[] = R"("RELEASE " { "ALL " #0 ! | 8:0* #1 ! })";
enum ReleaseOption : std::uint16_t { ReleaseAll = 0, ReleaseNames = 1 };
constexpr int kVariableNamesSlot = 0;  // PUBLIC, PRIVATE, RELEASE

void storeCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void publicCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void privateCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
void releaseCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);
// After a variable was stored: under SET TALK the output window becomes
// the current one (when it is not already).
inline void talkWindow() {
    if (setOn(SetTalk) && !outputWindowCurrent()) useOutputWindow();
}
// name = value (grammar 61, NameAssign of lang/synonyms.h).
void assignCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots);

}  // namespace qb
