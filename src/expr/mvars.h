// mvars: memory variables, arrays, the levelled symbol table, name
// resolution and macro substitution.
//
// Variables live in a stack of SymbolLevels, each a NameTable whose entries
// hold one Term ("MV vars"); level records are "MV data".  The oldest level
// (pushed first, at start-up, tagged "*") is the public level; every newer
// level belongs to a running program and its variables are PRIVATE to it and
// visible to everything it calls.
//
// A variable's Term owns its storage: Character characters (NUL-terminated),
// a symbol term's name, alias and subscript list (a reference variable), an
// Array's element block and, recursively, the elements' storage.  Element
// blocks and subscript lists are tagged "Arrays"; other storage carries the
// tag the caller names ("MV data" for assignments).
//
// Arrays have at most 7 dimensions; subscripts are 1-based 16-bit integers.
// A variable whose Term is a symbol term is a reference: looking it up goes
// on, with the referenced name, in the levels older than the one holding it.
#pragma once
#include <cstdint>

#include "core/services.h"
#include "core/xfree.h"
#include "expr/term.h"

namespace qb {

struct TableHandle;
struct NameTable;

constexpr int kMaxArrayDims = 7;

// The payload of a symbol term: name, subscripts, or alias when there are
// none.  Names are upper case.  symbolRefOf reads one from a symbol term.
struct SymbolRef {
    const char* name;
    std::uint8_t subCount;
    const char* alias;         // meaningful when subCount == 0 (nullptr: none)
    const std::int16_t* subs;  // meaningful when subCount > 0
};
SymbolRef symbolRefOf(const Term& symbol);
inline SymbolRef plainName(const char* name) { return SymbolRef{name, 0, nullptr, nullptr}; }

struct SymbolLevel {
    NameTable* table;
    SymbolLevel* older;
    const char* tag;  // copy owned by the level; nullptr: none
};

// --- levels ----------------------------------------------------------------
void pushLevel(const char* tag);  // the first level pushed is the public one
void popLevel();                  // 0x4012 with no level
SymbolLevel* currentLevel();
SymbolLevel* publicLevel();
int levelCount();

// --- variables -------------------------------------------------------------
// PUBLIC / PRIVATE (a subscripted name declares an array of those
// dimensions).  Returns the new variable, or nullptr when nothing happened.
Term* declareVariable(const SymbolRef& ref, bool isPublic);
// The variable (or element / sub-array) named by `ref`, searching from
// `fromLevel` (nullptr: the current level) towards the public one; nullptr
// when no level holds the name.  `countOut` receives the number of subscripts
// that were applied.
Term* findVariable(const SymbolRef& ref, SymbolLevel* fromLevel = nullptr, int* countOut = nullptr);
// STORE and assignment.
void storeVariable(const SymbolRef& ref, const Term& value);
// Stores into a variable or element already found; `subscripted` is the
// subscript count findVariable reported (the array-depth check applies when
// it is above 0).
void storeInto(Term* target, const Term& value, int subscripted);
// RELEASE of one name.
void releaseVariable(const SymbolRef& ref);

// Applies subscripts to a variable's Term (0x4032, 0x402E).
Term* subscriptTerm(Term* term, int count, const std::int16_t* subs);

// --- terms owned by variables ------------------------------------------------
void copyTermInto(Term* target, const Term& source, MemTag tag);
void releaseTerm(Term* term);
// Makes `target` an array of `n` dimensions (all innermost elements .F.).
// 0x4033 above 7 dimensions; on running out of memory `target` is .F. and
// the error passes on.
void createArray(Term* target, int n, const std::uint16_t* dims);
// Depth of array nesting (0 for a plain value).
int arrayDepth(const Term& term);

// --- enumeration (DISPLAY MEMORY) -------------------------------------------
Term* firstVariable();
Term* nextVariable();
const char* currentEnumLevelTag();  // nullptr when finished or untagged
const char* variableNameOf(const Term* variable);

// --- name resolution -------------------------------------------------------
struct VarRef {
    enum Kind : std::uint8_t { Field, Memvar } kind;
    TableHandle* table;            // Field: the work area's table
    const FieldDescriptor* field;  // Field: its descriptor
    Term* var;                     // Memvar: the variable or element
};

// How the table engine answers field questions: services().fields
// (core/services.h, struct FieldHooks).  Until work areas exist the
// defaults report no current table and treat the letters A to J as areas
// with nothing open (any other alias raises 0x7002).  A hook left nullptr
// keeps its default.

// True and `out` filled when `ref` names a field (0x7002, 0x4016).
bool findField(const SymbolRef& ref, VarRef& out);
// The field or memory variable a symbol term names (0x4015, 0x4016, 0x4001).
VarRef resolveName(const Term& symbolTerm, bool allowMemvar);
// The NameResolver registered with the Term module: overwrites a symbol term
// with the field value or a (non-owning) copy of the variable's Term.
void resolveSymbolTerm(Term& symbol);
// --- use sites -----------------------------------------------------------
// What one place in the code that names a plain variable (no alias, no
// subscripts) learnt about it, kept by the caller beside that code: the
// variable, under the variable epoch and (for reads) the table engine's
// binding epoch it was learnt under.  A site answers only while both are
// unchanged, so it never finds something other than what the name cache and
// the full resolution would.
struct VarSite {
    Term* var = nullptr;
    std::uint32_t varEpoch = 0;
    std::uint32_t fieldEpoch = 0;
};
namespace mvarsdetail {
// Changes whenever what a plain name finds may change (a level pushed or
// popped, a variable declared or released, a reference stored or replaced).
extern std::uint32_t varEpoch;
}  // namespace mvarsdetail
Term* siteVariableSlow(VarSite& site, const char* name);
// The variable a plain `name` reads as when that is certain without a
// search (no field of that name, the variable known to the name cache);
// nullptr sends the caller down the full resolution (resolveSymbolTerm),
// which raises what is wrong.  Never raises.
inline Term* siteVariable(VarSite& site, const char* name) {
    if (site.var && site.varEpoch == mvarsdetail::varEpoch) {
        const FieldHooks& h = services().fields;
        if (h.bindingEpoch ? *h.bindingEpoch == site.fieldEpoch : h.currentTable == nullptr)
            return site.var;
    }
    return siteVariableSlow(site, name);
}
// Assignment to a plain `name` (as storeVariable(plainName(name), value)).
void siteStore(VarSite& site, const char* name, const Term& value);

// Creates the public level ("*") and registers resolveSymbolTerm.
void mvarsInit();

// --- macro substitution ------------------------------------------------------
constexpr int kMacroLineMax = 513;  // characters in a substituted line
// Substitutes "&name" by the value of a Character variable; "&&" ends the
// line.  The result is left in macroResult() and, if `resultOut` is given,
// copied there with `tag`.  True when any "&" was followed by a name.
// A result longer than kMacroLineMax raises 0x401C.
bool expandMacros(const char* text, char** resultOut, MemTag tag);
const char* macroResult();

// --- DISPLAY / LIST MEMORY ---------------------------------------------------
struct ListingOutput {
    void (*print)(const char* text);
    void (*writeChar)(char c);
    void (*printValue)(const Term& value);
    void (*pause)(int* counter);  // the pager; nullptr for LIST
};
// The listing through `out` (resident/displays prints it on the screen).
void listMemory(const ListingOutput& out);

// Drops every level (shutdown and tests).
void releaseAllLevels();

}  // namespace qb
