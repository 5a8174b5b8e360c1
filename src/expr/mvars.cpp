// mvars: the levelled symbol table, variables and arrays, name resolution,
// macro substitution and the memory listing (see mvars.h).
//
// Invariants:
//   - g_mvars.current is the newest level, g_mvars.publicLevel the oldest; both are nullptr
//     together when no level exists.
//   - every entry of a level's table holds one Term that owns its storage;
//     releaseTerm frees exactly what copyTermInto / createArray allocated.
//   - a value is copied completely before the old value of its target is
//     released, so storing a value that lives inside the target (a = a[1],
//     x = x) is safe and a failed copy leaves the target as it was.
//   - mvarsdetail::varEpoch changes whenever what a plain name finds may change: a
//     level pushed or popped, a variable declared or released, a store that
//     makes or unmakes a reference variable.  A name cache entry is used
//     only while the epochs it was filled under still hold.
#include "expr/mvars.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/services.h"
#include "expr/nametable.h"

namespace qb {

namespace mvarsdetail {
std::uint32_t varEpoch = 1;
}

namespace {

// The module's mutable state, one record: the level chain, the enumeration
// cursor and the macro result area.  mvarsInit() opens the public level
// when there is none; releaseAllLevels() releases every level and empties
// the chain.
struct MvarState {
    SymbolLevel* current = nullptr;      // the newest level
    SymbolLevel* publicLevel = nullptr;  // the oldest, public level ("*")
    int levelCount = 0;
    // Enumeration state: the level being walked and the index in it.
    SymbolLevel* enumLevel = nullptr;
    std::uint16_t enumIndex = 0;
    char macroArea[kMacroLineMax + 1];  // expandMacros' result
};
MvarState g_mvars;

// --- the name cache ---------------------------------------------------------------
// What a plain name (no alias, no subscripts) resolved to, so that a loop
// reading and storing the same variables does not search the levels and
// the current table's fields on every use.

constexpr int kNameCacheSlots = 64;
constexpr std::size_t kNameCacheKey = 16;  // longer names are not cached

struct NameCacheEntry {
    char key[kNameCacheKey];   // the name, NUL-terminated
    std::uint32_t varEpoch;    // mvarsdetail::varEpoch when `var` was learnt
    Term* var;                 // the variable the name finds (nullptr: not known)
    std::uint32_t fieldEpoch;  // binding epoch when `noField` was learnt
    bool noField;              // no field of the current table has the name
};

// The name cache's own record: the entries (they check mvarsdetail::varEpoch).
struct NameCacheState {
    NameCacheEntry entries[kNameCacheSlots];
};
NameCacheState g_names;

// The entry for `name`, or nullptr when the name is too long to cache.
NameCacheEntry* cacheSlot(const char* name) {
    unsigned h = 0;
    std::size_t n = 0;
    for (; name[n]; ++n) {
        if (n + 1 >= kNameCacheKey) return nullptr;
        h = h * 31u + static_cast<unsigned char>(name[n]);
    }
    return &g_names.entries[(h ^ (h >> 7) ^ n) % kNameCacheSlots];
}

// Names are short: compared inline rather than through a library call.
bool keyIs(const NameCacheEntry& e, const char* name) {
    for (std::size_t i = 0; i < kNameCacheKey; ++i) {
        if (e.key[i] != name[i]) return false;
        if (name[i] == 0) return true;
    }
    return false;
}

// Makes `e` the entry of `name` (dropping what it knew of another name).
void claim(NameCacheEntry& e, const char* name) {
    if (keyIs(e, name) && e.varEpoch == mvarsdetail::varEpoch) return;
    std::strcpy(e.key, name);
    e.varEpoch = mvarsdetail::varEpoch;
    e.var = nullptr;
    e.noField = false;
}

Term* levelFind(const SymbolLevel* level, const char* name) {
    return static_cast<Term*>(nameTableFind(level->table, name));
}

// --- default field hooks (no table open) -------------------------------------

TableHandle* noCurrentTable() { return nullptr; }

TableHandle* noAliasTable(const char* alias) {
    bool areaLetter = alias[0] >= 'A' && alias[0] <= 'J' && alias[1] == '\0';
    if (!areaLetter) raiseErrorText(alias, kErrNoArea);
    return nullptr;
}

const FieldDescriptor* noField(TableHandle*, const char*) { return nullptr; }
const std::uint8_t* noRecord(TableHandle*) { return nullptr; }

const FieldHooks kDefaultHooks = {noCurrentTable, noAliasTable, noField,
                                  noRecord,       nullptr,      nullptr};

// The field hooks of the services record, each member defaulted.
FieldHooks fieldHooks() {
    const FieldHooks& h = services().fields;
    return FieldHooks{h.currentTable ? h.currentTable : kDefaultHooks.currentTable,
                      h.aliasTable ? h.aliasTable : kDefaultHooks.aliasTable,
                      h.findFieldIn ? h.findFieldIn : kDefaultHooks.findFieldIn,
                      h.recordData ? h.recordData : kDefaultHooks.recordData,
                      h.readNamedField,
                      h.bindingEpoch};
}

// --- owning copies ---------------------------------------------------------------

char* copyChars(const char* chars, std::size_t length, MemTag tag) {
    auto* p = static_cast<char*>(memAlloc(length + 1, tag));
    if (length) std::memcpy(p, chars, length);
    p[length] = '\0';
    return p;
}

void freeConst(const void* p) { memFree(const_cast<void*>(p)); }

Term deepCopy(const Term& source, MemTag tag);

// Releases elements [0, built) and the block of a partly built array.
void releaseElements(Term* elements, std::uint16_t built) {
    for (std::uint16_t i = 0; i < built; ++i) releaseTerm(&elements[i]);
    if (elements) memFree(elements);
}

Term* allocElements(std::uint16_t count) {
    if (count == 0) return nullptr;
    return static_cast<Term*>(memAllocZero(count, sizeof(Term), TagArrays));
}

// The elements of an array being built: the destructor releases the first
// `built` of them and the block, unless take() handed them on.
struct PartialElements {
    Term* elements;
    std::uint16_t built = 0;
    explicit PartialElements(std::uint16_t count) : elements(allocElements(count)) {}
    ~PartialElements() {
        if (elements) releaseElements(elements, built);
    }
    PartialElements(const PartialElements&) = delete;
    PartialElements& operator=(const PartialElements&) = delete;
    Term* take() { return std::exchange(elements, nullptr); }
};

Term copyArray(const Term& source, MemTag tag) {
    PartialElements part(source.count);
    for (; part.built < source.count; ++part.built)
        part.elements[part.built] = deepCopy(source.elements[part.built], tag);
    Term t;
    setArray(t, part.take(), source.count);
    return t;
}

Term copySymbol(const Term& source, MemTag tag) {
    Term t = source;
    ArenaPtr<char> name(copyChars(source.name, std::strlen(source.name), tag));
    if (source.subCount > 0) {
        auto* subs = static_cast<std::int16_t*>(
            memAllocZero(source.subCount, sizeof(std::int16_t), TagArrays));
        std::memcpy(subs, source.subscripts, source.subCount * sizeof(std::int16_t));
        t.subscripts = subs;
    } else if (source.alias) {
        t.alias = copyChars(source.alias, std::strlen(source.alias), tag);
    }
    t.name = name.release();
    return t;
}

// A complete owning copy of `source`; on failure nothing is left allocated.
Term deepCopy(const Term& source, MemTag tag) {
    switch (source.type) {
    case TermType::Character: {
        Term t = source;
        t.chars = copyChars(source.chars, source.length, tag);
        return t;
    }
    case TermType::Symbol: return copySymbol(source, tag);
    case TermType::Array: return copyArray(source, tag);
    default: return source;
    }
}

// --- arrays ---------------------------------------------------------------------------

// An array of dims[0] x ... x dims[n-1]; on failure nothing is left allocated.
Term buildArray(int n, const std::uint16_t* dims) {
    PartialElements part(dims[0]);
    for (; part.built < dims[0]; ++part.built) {
        if (n > 1) part.elements[part.built] = buildArray(n - 1, dims + 1);
        else setLogical(part.elements[part.built], false);
    }
    Term t;
    setArray(t, part.take(), dims[0]);
    return t;
}

// Same shape as dims[0 .. n): plain when n is 0, else an array of dims[0]
// elements each of the shape dims[1 .. n).
bool sameShape(const Term& term, int n, const std::uint16_t* dims) {
    if (n == 0) return term.type != TermType::Array;
    if (term.type != TermType::Array || term.count != dims[0]) return false;
    for (std::uint16_t i = 0; i < term.count; ++i)
        if (!sameShape(term.elements[i], n - 1, dims + 1)) return false;
    return true;
}

int dimsOf(const SymbolRef& ref, std::uint16_t* dims) {
    if (ref.subCount > kMaxArrayDims) raiseError(kErrTooManyDims);
    for (int i = 0; i < ref.subCount; ++i) dims[i] = static_cast<std::uint16_t>(ref.subs[i]);
    return ref.subCount;
}

void initNewVariable(Term* v, const char* name, bool isPublic, int n, const std::uint16_t* dims) {
    setLogical(*v, isPublic && std::strcmp(name, "QUILL") == 0);
    if (n > 0) createArray(v, n, dims);
}

void requireLevel() {
    if (!g_mvars.current) raiseError(kErrNoLevel);
}

// --- macro substitution -------------------------------------------------------------

bool isNameChar(unsigned char c) { return std::isalnum(c) || c == '_'; }

struct MacroOut {
    char* buf;
    std::size_t used;
    void put(const char* s, std::size_t n) {
        if (used + n > kMacroLineMax) raiseError(kErrStringTooLong);
        std::memcpy(buf + used, s, n);
        used += n;
    }
};

// The Character variable named by the `n` name characters at `s`, or nullptr.
const Term* macroVariable(const char* s, std::size_t n) {
    char name[kMacroLineMax + 1];
    if (n > kMacroLineMax) raiseError(kErrStringTooLong);
    for (std::size_t i = 0; i < n; ++i)
        name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    name[n] = '\0';
    const Term* v = g_mvars.current ? findVariable(plainName(name)) : nullptr;
    return v && v->type == TermType::Character ? v : nullptr;
}

// --- memory listing -------------------------------------------------------------------

const char* scopeText(const char* tag) {
    if (!tag) return "Private";
    if (tag[0] == '*') return "Public";
    const char* part = std::strrchr(tag, '\\');
    const char* slash = std::strrchr(tag, '/');
    if (slash && (!part || slash > part)) part = slash;
    if (!part) part = std::strrchr(tag, ':');
    return part ? part + 1 : tag;
}

// The type column of a listing: blank for a value without a letter.
const char* listedTypeLetter(TermType type) {
    const char* letter = typeLetter(type);
    return letter ? letter : " ";
}

Term* enumSettle() {
    while (g_mvars.enumLevel && g_mvars.enumIndex >= nameTableCount(g_mvars.enumLevel->table)) {
        g_mvars.enumLevel = g_mvars.enumLevel->older;
        g_mvars.enumIndex = 0;
    }
    return g_mvars.enumLevel
               ? static_cast<Term*>(nameTableDataAt(g_mvars.enumLevel->table, g_mvars.enumIndex))
               : nullptr;
}

}  // namespace

// --- symbol references ----------------------------------------------------------------

SymbolRef symbolRefOf(const Term& symbol) {
    SymbolRef r{symbol.name, symbol.subCount, nullptr, nullptr};
    if (symbol.subCount > 0) r.subs = symbol.subscripts;
    else r.alias = symbol.alias;
    return r;
}

// --- levels ------------------------------------------------------------------------------

void pushLevel(const char* tag) {
    std::size_t tagLen = tag ? std::strlen(tag) + 1 : 0;
    auto owned = memAllocOwned<SymbolLevel>(sizeof(SymbolLevel) + tagLen, TagMvData);
    SymbolLevel* level = owned.get();
    level->tag = nullptr;
    if (tag) {
        char* copy = reinterpret_cast<char*>(level + 1);
        std::memcpy(copy, tag, tagLen);
        level->tag = copy;
    }
    level->table = nameTableCreate();
    owned.release();
    level->older = g_mvars.current;
    g_mvars.current = level;
    if (!g_mvars.publicLevel) g_mvars.publicLevel = level;
    ++g_mvars.levelCount;
    ++mvarsdetail::varEpoch;
}

void popLevel() {
    SymbolLevel* level = g_mvars.current;
    if (!level) raiseError(kErrNoLevel);
    ++mvarsdetail::varEpoch;
    if (g_mvars.enumLevel == level) g_mvars.enumLevel = nullptr;
    for (std::uint16_t i = 0; i < nameTableCount(level->table); ++i)
        releaseTerm(static_cast<Term*>(nameTableDataAt(level->table, i)));
    nameTableDestroy(level->table, true);
    g_mvars.current = level->older;
    if (!g_mvars.current) g_mvars.publicLevel = nullptr;
    --g_mvars.levelCount;
    memFree(level);
}

SymbolLevel* currentLevel() { return g_mvars.current; }
SymbolLevel* publicLevel() { return g_mvars.publicLevel; }
int levelCount() { return g_mvars.levelCount; }

void releaseAllLevels() {
    while (g_mvars.current) popLevel();
}

// --- declaring, finding, storing, releasing -------------------------------------------

Term* declareVariable(const SymbolRef& ref, bool isPublic) {
    requireLevel();
    std::uint16_t dims[kMaxArrayDims];
    int n = dimsOf(ref, dims);
    SymbolLevel* into = g_mvars.current;
    if (isPublic) {
        for (SymbolLevel* l = g_mvars.current; l != g_mvars.publicLevel; l = l->older)
            if (levelFind(l, ref.name)) raiseErrorText(ref.name, kErrIllegalPublic);
        into = g_mvars.publicLevel;
    }
    auto* v = static_cast<Term*>(nameTableInsert(into->table, ref.name, sizeof(Term), TagMvVars));
    if (v) ++mvarsdetail::varEpoch;
    if (!v) {
        if (isPublic && !sameShape(*levelFind(into, ref.name), n, dims))
            raiseErrorText(ref.name, kErrPublicRedef);
        return nullptr;
    }
    initNewVariable(v, ref.name, isPublic, n, dims);
    return v;
}

Term* subscriptTerm(Term* term, int count, const std::int16_t* subs) {
    for (int i = 0; i < count; ++i) {
        if (term->type != TermType::Array) raiseError(kErrNotArray);
        int s = subs[i];
        if (s < 1 || s > term->count) raiseError(kErrSubscript);
        term = &term->elements[s - 1];
    }
    return term;
}

Term* findVariable(const SymbolRef& ref, SymbolLevel* fromLevel, int* countOut) {
    for (SymbolLevel* l = fromLevel ? fromLevel : g_mvars.current; l; l = l->older) {
        Term* v = levelFind(l, ref.name);
        if (!v) continue;
        if (v->type != TermType::Symbol) {
            if (countOut) *countOut = ref.subCount;
            return subscriptTerm(v, ref.subCount, ref.subs);
        }
        SymbolRef target = symbolRefOf(*v);  // a reference variable
        if (ref.subCount > 0) {
            if (target.subCount > 0) raiseErrorText(ref.name, kErrParamUsage);
            target.subCount = ref.subCount;
            target.subs = ref.subs;
        }
        target.alias = nullptr;
        Term* found = l->older ? findVariable(target, l->older, countOut) : nullptr;
        if (!found) raiseErrorText(target.name, kErrIndirect);
        return found;
    }
    return nullptr;
}

void storeInto(Term* target, const Term& value, int subscripted) {
    if (subscripted > 0 && arrayDepth(*target) != arrayDepth(value)) raiseError(kErrArrayAssign);
    copyTermInto(target, value, TagMvData);
}

void storeVariable(const SymbolRef& ref, const Term& value) {
    requireLevel();
    NameCacheEntry* e = ref.subCount == 0 && !ref.alias ? cacheSlot(ref.name) : nullptr;
    if (e && e->var && e->varEpoch == mvarsdetail::varEpoch && keyIs(*e, ref.name)) {
        storeInto(e->var, value, 0);
        return;
    }
    int count = 0;
    Term* v = findVariable(ref, nullptr, &count);
    if (!v) {
        if (ref.subCount > 0) raiseErrorText(ref.name, kErrUndeclaredArray);
        v = declareVariable(plainName(ref.name), false);
        if (!v) internalCheck(kErrNull, "mvars", __LINE__);
        count = 0;
    }
    if (e && v->type != TermType::Symbol) {
        claim(*e, ref.name);
        e->var = v;
    }
    storeInto(v, value, count);
}

void releaseVariable(const SymbolRef& ref) {
    if (ref.subCount > 0) raiseError(kErrArrayReference);
    for (SymbolLevel* l = g_mvars.current; l; l = l->older) {
        Term* v = levelFind(l, ref.name);
        if (!v) continue;
        if (g_mvars.enumLevel == l) g_mvars.enumLevel = nullptr;
        ++mvarsdetail::varEpoch;
        releaseTerm(v);
        nameTableRemove(l->table, ref.name);
        return;
    }
    raiseErrorText(ref.name, kErrVarNotFound);
}

// --- owned terms ------------------------------------------------------------------------

void copyTermInto(Term* target, const Term& source, MemTag tag) {
    // A variable holding a symbol is a reference: names through it resolve anew.
    if (target->type == TermType::Symbol || source.type == TermType::Symbol)
        ++mvarsdetail::varEpoch;
    Term copy = deepCopy(source, tag);
    releaseTerm(target);
    *target = copy;
    if (target->type == TermType::Numeric) normaliseStoredWidth(*target);
}

void releaseTerm(Term* term) {
    switch (term->type) {
    case TermType::Character: freeConst(term->chars); break;
    case TermType::Symbol:
        freeConst(term->name);
        if (term->subCount > 0) freeConst(term->subscripts);
        else if (term->alias) freeConst(term->alias);
        break;
    case TermType::Array: releaseElements(term->elements, term->count); break;
    default: break;
    }
    setEmpty(*term);
}

void createArray(Term* target, int n, const std::uint16_t* dims) {
    if (n > kMaxArrayDims) raiseError(kErrTooManyDims);
    if (n < 1) {
        releaseTerm(target);
        setLogical(*target, false);
        return;
    }
    CatchFrame frame;
    try {
        Term built = buildArray(n, dims);
        releaseTerm(target);
        *target = built;
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        releaseTerm(target);
        setLogical(*target, false);
        reraise(frame);
    }
}

int arrayDepth(const Term& term) {
    int depth = 0;
    for (const Term* t = &term; t->type == TermType::Array; t = &t->elements[0]) {
        ++depth;
        if (t->count == 0) break;
    }
    return depth;
}

// --- enumeration ---------------------------------------------------------------------------

Term* firstVariable() {
    g_mvars.enumLevel = g_mvars.current;
    g_mvars.enumIndex = 0;
    return enumSettle();
}

Term* nextVariable() {
    if (!g_mvars.enumLevel) return nullptr;
    ++g_mvars.enumIndex;
    return enumSettle();
}

const char* currentEnumLevelTag() { return g_mvars.enumLevel ? g_mvars.enumLevel->tag : nullptr; }

const char* variableNameOf(const Term* variable) { return nameTableNameOfData(variable); }

// --- name resolution -------------------------------------------------------------------------

bool findField(const SymbolRef& ref, VarRef& out) {
    if (ref.subCount > 0) return false;
    TableHandle* table;
    if (ref.alias) {
        if (std::strcmp(ref.alias, "M") == 0) return false;
        table = fieldHooks().aliasTable(ref.alias);
    } else {
        table = fieldHooks().currentTable();
    }
    if (!table) return false;
    const FieldDescriptor* field = fieldHooks().findFieldIn(table, ref.name);
    if (!field) {
        if (ref.alias) raiseErrorText(ref.name, kErrFieldNotFound);
        return false;
    }
    out = VarRef{VarRef::Field, table, field, nullptr};
    return true;
}

// The field epoch of the table engine; false when it keeps none (field
// answers are then never cached).
static bool fieldEpochNow(std::uint32_t& epoch) {
    const FieldHooks& h = services().fields;
    if (h.bindingEpoch) {
        epoch = *h.bindingEpoch;
        return true;
    }
    epoch = 0;
    return h.currentTable == nullptr;  // the default hooks: never a field
}

// The variable a plain name finds by the name cache when the cache holds a
// current answer for it (no field of that name, the variable known), else
// nullptr.
static Term* cachedPlainVariable(const char* name, NameCacheEntry* e) {
    std::uint32_t fieldEpoch = 0;
    if (e && e->var && e->noField && e->varEpoch == mvarsdetail::varEpoch &&
        fieldEpochNow(fieldEpoch) && e->fieldEpoch == fieldEpoch && keyIs(*e, name))
        return e->var;
    return nullptr;
}

VarRef resolveName(const Term& symbolTerm, bool allowMemvar) {
    if (symbolTerm.type != TermType::Symbol) raiseError(kErrNotSymbol);
    SymbolRef ref = symbolRefOf(symbolTerm);
    NameCacheEntry* e =
        allowMemvar && ref.subCount == 0 && !ref.alias ? cacheSlot(ref.name) : nullptr;
    if (Term* known = cachedPlainVariable(ref.name, e))
        return VarRef{VarRef::Memvar, nullptr, nullptr, known};
    std::uint32_t fieldEpoch = 0;
    bool epochKept = e && fieldEpochNow(fieldEpoch);
    VarRef out{};
    if (findField(ref, out)) return out;
    if (!allowMemvar) raiseErrorText(ref.name, kErrFieldNotFound);
    Term* v = g_mvars.current ? findVariable(ref) : nullptr;
    if (!v) raiseErrorText(ref.name, kErrVarNotFound);
    if (e && v->type != TermType::Symbol) {
        claim(*e, ref.name);
        e->var = v;
        e->noField = epochKept;
        e->fieldEpoch = fieldEpoch;
    }
    return VarRef{VarRef::Memvar, nullptr, nullptr, v};
}

void resolveSymbolTerm(Term& symbol) {
    if (symbol.subCount == 0 && !symbol.alias) {
        // A name the cache knows is no field: the field look-up is skipped.
        if (Term* known = cachedPlainVariable(symbol.name, cacheSlot(symbol.name))) {
            symbol = *known;
            return;
        }
    }
    if (symbol.subCount == 0) {
        auto readNamed = services().fields.readNamedField;
        if (readNamed && readNamed(symbol.name, symbol.alias, symbol)) return;
    }
    VarRef r = resolveName(symbol, true);
    if (r.kind == VarRef::Field) readField(fieldHooks().recordData(r.table), *r.field, symbol);
    else symbol = *r.var;
}

Term* siteVariableSlow(VarSite& site, const char* name) {
    NameCacheEntry* e = cacheSlot(name);
    Term* known = cachedPlainVariable(name, e);
    if (known) site = VarSite{known, e->varEpoch, e->fieldEpoch};
    return known;
}

void siteStore(VarSite& site, const char* name, const Term& value) {
    if (site.var && site.varEpoch == mvarsdetail::varEpoch) {
        Term* target = site.var;
        if (target->type == TermType::Numeric && value.type == TermType::Numeric) {
            *target = value;  // what copyTermInto does for two numbers
            normaliseStoredWidth(*target);
        } else if (target->type == TermType::Character && value.type == TermType::Character &&
                   target->length == value.length) {
            // A text of the same length goes into the storage the variable
            // owns (the value may lie in it: a part of the variable itself).
            std::memmove(const_cast<char*>(target->chars), value.chars, value.length);
        } else {
            storeInto(target, value, 0);
        }
        return;
    }
    storeVariable(plainName(name), value);
    NameCacheEntry* e = cacheSlot(name);
    if (e && e->var && e->varEpoch == mvarsdetail::varEpoch && keyIs(*e, name))
        site = VarSite{e->var, e->varEpoch, 0};
}

void mvarsInit() {
    if (!g_mvars.publicLevel) pushLevel("*");
    setNameResolver(resolveSymbolTerm);
}

// --- macro substitution -----------------------------------------------------------------------

bool expandMacros(const char* text, char** resultOut, MemTag tag) {
    MacroOut out{g_mvars.macroArea, 0};
    bool substituted = false;
    const char* p = text;
    while (*p) {
        if (p[0] == '&' && p[1] == '&') break;
        if (p[0] != '&' || !isNameChar(static_cast<unsigned char>(p[1]))) {
            out.put(p++, 1);
            continue;
        }
        substituted = true;
        const char* name = p + 1;
        std::size_t n = 0;
        while (isNameChar(static_cast<unsigned char>(name[n]))) ++n;
        if (const Term* v = macroVariable(name, n)) {
            out.put(v->chars, v->length);
            p = name + n;
            if (*p == '.') ++p;
        } else {
            out.put(p, 1 + n);
            p = name + n;
        }
    }
    g_mvars.macroArea[out.used] = '\0';
    if (resultOut) *resultOut = copyChars(g_mvars.macroArea, out.used, tag);
    return substituted;
}

const char* macroResult() { return g_mvars.macroArea; }

// --- DISPLAY / LIST MEMORY -------------------------------------------------------------------

void listMemory(const ListingOutput& out) {
    int counter = 0;
    char line[256];
    for (Term* v = firstVariable(); v; v = nextVariable()) {
        if (out.pause) out.pause(&counter);
        const char* letter = listedTypeLetter(v->type);
        std::snprintf(line, sizeof line, "\n%-15s %-12s %s   ", variableNameOf(v),
                      scopeText(currentEnumLevelTag()), letter);
        out.print(line);
        bool quoted = letter[0] == 'C';
        if (quoted) out.writeChar('"');
        out.printValue(*v);
        if (quoted) out.writeChar('"');
    }
}

}  // namespace qb
