// varcmds: the handlers of STORE, PUBLIC, PRIVATE, RELEASE and assignment
// (see varcmds.h).
//
// Invariant: a failed declaration or store leaves the variables declared or
// stored before it in place.
#include "lang/varcmds.h"

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "expr/mvars.h"
#include "expr/term.h"
#include "lang/synonyms.h"
#include "screen/output.h"

namespace qb {

namespace {

// Calls `visit` for each innermost element of an array term, in order.
template <typename Visit>
void forEachElement(Term& array, Visit&& visit) {
    // An array of two arrays of three elements gives six visits, the first inner array's elements
    // before the second's, and none for the inner arrays themselves.
    for (int i = 0; i < array.count; ++i) {
        Term& e = array.elements[i];
        if (e.type == TermType::Array) forEachElement(e, visit);
        else visit(e);
    }
}

int elementCount(Term& array) {
    int n = 0;
    forEachElement(array, [&](Term&) { ++n; });
    return n;
}

// Returns the variable itself, not a copy, so storeIntoArrays writes straight into it. An
// undeclared name and a name that holds something other than an array raise different errors.
Term& arrayVariable(const SymbolRef& ref) {
    Term* v = findVariable(ref);
    if (v == nullptr) raiseErrorText(ref.name, kErrUndeclaredArray);
    if (v->type != TermType::Array) raiseErrorText(ref.name, kErrArrayReference);
    return *v;
}

void storeIntoArrays(bool all, Term* values, int nv, Term* names, int nn) {
    for (int i = 0; i < nn; ++i) {
        Term& array = arrayVariable(nameOf(names[i]));
        // Tested before this array's first element is written, so an array that is too small stays
        // as it was. The test runs per array: three values into arrays of 4 and 2 elements fill
        // the first, then raise the error at the second.
        if (!all && nv > elementCount(array)) raiseError(kErrTooManyInitialisers);
        int next = 0;
        // Elements past the last value keep what they held. The use of values[0] relies on
        // storeCommand having refused an empty value list.
        forEachElement(array, [&](Term& e) {
            if (all) storeInto(&e, values[0], 1);
            else if (next < nv) storeInto(&e, values[next++], 1);
        });
    }
}

// RELEASE ALL closes the current program level and opens an empty one with
// the same tag in its place.
void releaseAllPrivate() {
    SymbolLevel* level = currentLevel();
    if (level == nullptr || level == publicLevel()) return;
    // The tag is copied before popLevel closes the level that holds it, since pushLevel still
    // needs the text.
    ArenaPtr<char> tag(level->tag ? memDup(level->tag, TagMisc) : nullptr);
    popLevel();
    pushLevel(tag.get());
}

}  // namespace

void storeCommand(std::uint16_t flags, std::uint16_t, ArgSlots& slots) {
    int nv = slotListCount(slots, StoreValues);
    Term* values = slotTerm(slots, StoreValues);
    int nn = slotListCount(slots, StoreNames);
    Term* names = slotTerm(slots, StoreNames);
    if (nv == 0 || nn == 0) raiseError(kErrSyntax);
    // Values are resolved before the first store, so one that raises an error leaves the variables
    // as they were.
    for (int i = 0; i < nv; ++i) resolveValue(values[i]);
    if (flags & kStoreToArray) {
        storeIntoArrays((flags & kStoreAll) != 0, values, nv, names, nn);
        talkWindow();
        return;
    }
    // With two values and three names, i = 2 is not below nv = 2, so the third name takes
    // values[1].
    for (int i = 0; i < nn; ++i) storeVariable(nameOf(names[i]), values[i < nv ? i : nv - 1]);
    talkWindow();
}

void publicCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    int n = slotListCount(slots, kVariableNamesSlot);
    Term* names = slotTerm(slots, kVariableNamesSlot);
    for (int i = 0; i < n; ++i) declareVariable(nameOf(names[i]), true);
}

void privateCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    int n = slotListCount(slots, kVariableNamesSlot);
    Term* names = slotTerm(slots, kVariableNamesSlot);
    for (int i = 0; i < n; ++i) {
        SymbolRef ref = nameOf(names[i]);
        if (declareVariable(ref, false) == nullptr) raiseErrorText(ref.name, kErrPrivate);
    }
}

void releaseCommand(std::uint16_t, std::uint16_t option, ArgSlots& slots) {
    // The ALL branch of the grammar fills no name slot, so it is handled before the slot is read.
    if (option == ReleaseAll) {
        releaseAllPrivate();
        return;
    }
    int n = slotListCount(slots, kVariableNamesSlot);
    Term* names = slotTerm(slots, kVariableNamesSlot);
    for (int i = 0; i < n; ++i) releaseVariable(nameOf(names[i]));
}

void assignCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    SymbolRef ref = slotName(slots, kNameSlot);
    storeVariable(ref, slotValue(slots, kNameValueSlot));
    talkWindow();
}

}  // namespace qb
