// readmachine: the editor READ runs -- a fixed machine of 55 states, each
// running one of 28 actions and then taking the first of its ordered
// transitions whose conditions hold.  The states are const data
// (kReadStates); actions (A0..A27) and conditions (C0..C39) are two tables
// of small functions; runMachine is the only control flow.
//
// Conditions are flags: an action latches a condition by evaluating its
// function over the READ state at that moment; transitions only test the
// latched flags.  A state none of whose transitions applies runs again.
//
// Invariants: the edit text is NUL-terminated, at most 511 characters;
// every access at the cursor index is bounds-checked (positions outside the
// text read as a literal template position and a non-blank character).
#pragma once
#include <cstdint>

#include "expr/term.h"
#include "screen/getread.h"

namespace qb {

constexpr int kReadStateCount = 55;
constexpr int kReadActionCount = 28;
constexpr int kReadConditionCount = 40;
constexpr int kReadStartState = 38;
constexpr int kReadStopState = 54;
constexpr int kExitClassNoGets = 16;
constexpr int kChangedBonus = 256;

struct ReadState {
    char text[kEditBufferSize];  // the field's edit text
    int length;
    int cursor;         // index into text; may go to -1
    GetRecord* get;     // the current GET
    Term loaded;        // the value loaded (type, width, decimals)
    const char* templ;  // the current GET's template (never nullptr)
    int templLength;
    int key;        // the last key (raw), 0 = none
    int keyChar;    // its character, or 0
    int keyClass;   // its editing class, 255 = none
    int run;        // n, the run length
    bool modified;  // this field
    int changed;    // 0 or 256, READ-wide
    int exitClass;
    int searched;  // where A20 / A24 found their character
    bool found;
    bool noNext;        // A10
    bool atFirst;       // A11
    bool validPassed;   // A27
    bool dateAccepted;  // the last store
    bool stopped;       // A9
    bool flag[kReadConditionCount];
};

// --- the table -------------------------------------------------------------------------
enum class TransitionTest : std::uint8_t { Always, One, Both, Either };
struct Transition {
    TransitionTest test;
    std::uint8_t a, b;  // condition numbers
    std::uint8_t next;  // state number
};
constexpr int kMaxTransitions = 14;
struct MachineState {
    std::uint8_t action;
    std::uint8_t count;
    Transition to[kMaxTransitions];
};
extern const MachineState kReadStates[kReadStateCount];

using ReadAction = void (*)(ReadState&);
using ReadCondition = bool (*)(const ReadState&);
extern const ReadAction kReadActions[kReadActionCount];
extern const ReadCondition kReadConditions[kReadConditionCount];

// The next state after `state` ran, from the latched flags (`state` itself
// when no transition applies).
int nextReadState(int state, const bool* flags);

// Runs the machine from S38 until A9 stops it.  The READ state is reset
// first (changed 0, exit class 16 are the caller's: they are kept).
void runMachine(ReadState& s);

// --- pieces the actions use, open for tests --------------------------------------------
// run(p): the smaller of (length - p) and the number of consecutive input
// positions of the template from p.
int runLength(const ReadState& s, int p);

}  // namespace qb
