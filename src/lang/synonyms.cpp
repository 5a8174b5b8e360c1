// synonyms: the synonym table, SET SYNONYM, synonym calls and the hooks
// (see synonyms.h).
//
// Invariants: a hook reference is either nullptr or the entry of its own
// reserved name; an entry is in the table only when fully defined (a
// failure while defining removes it); in-use is set only while the entry's
// resident code runs.
#include "lang/synonyms.h"

#include <cctype>
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "dbcmd/changecmds.h"
#include "expr/codestream.h"
#include "expr/nametable.h"
#include "lang/binprog.h"
#include "lang/cmdparse.h"
#include "lang/program.h"
#include "lang/varcmds.h"

namespace qb {

namespace {

enum Hook : int { HookTrace, HookPrompt, HookAppend, HookInteractive, kHookCount };
const char* const kHookNames[kHookCount] = {"_TRACE", "_PROMPT", "_APPEND", "_INTERACTIVE"};

// The module's mutable state, one record; clearSynonyms() releases the
// table and resets the rest but the prompt flag, which its PromptRun owns.
struct SynonymState {
    NameTable* table = nullptr;            // name -> SynonymEntry (arena)
    SynonymEntry* hooks[kHookCount] = {};  // the entries of the hook names
    bool tracing = false;                  // the _TRACE program is running
    // True while the _PROMPT program runs (the trace hook stays quiet then
    // unless SET TRACEPROMPT is ON).
    bool inPrompt = false;
};
SynonymState g_synonyms;

// An upper-case arena copy of a name, freed with the object.
struct UpperName {
    char* text;
    explicit UpperName(const char* name) : text(memDup(name, TagTemp)) {
        for (char* c = text; *c; ++c)
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    ~UpperName() { memFree(text); }
    UpperName(const UpperName&) = delete;
    UpperName& operator=(const UpperName&) = delete;
};

void unlinkHooks(const SynonymEntry* entry) {
    for (SynonymEntry*& hook : g_synonyms.hooks)
        if (hook == entry) hook = nullptr;
}

void linkHook(const char* name, SynonymEntry* entry) {
    for (int i = 0; i < kHookCount; ++i)
        if (std::strcmp(name, kHookNames[i]) == 0) g_synonyms.hooks[i] = entry;
}

void removeEntry(const char* name, SynonymEntry* entry) {
    unlinkHooks(entry);
    memFree(entry->text);
    entry->text = nullptr;
    CodeStream* code = entry->code;
    entry->code = nullptr;
    nameTableRemove(g_synonyms.table, name);
    releaseStream(code);
}

// Compiles (source) or loads and copies (binary) a program for a resident
// synonym; the result is a memory stream.
CodeStream* residentCode(const char* program) {
    char path[kPathBufferSize];
    if (programPath(program, path, sizeof path)) {
        StreamRef loaded(loadBinaryProgram(path));
        StreamRef copy(copyStream(loaded));
        loaded.release();  // a file stream: its errors are reported
        return copy.take();
    }
    StreamRef code(createStream(kMemoryStreamHandle, true));
    compileProgramFile(code, path);
    return code.take();
}

void defineEntry(SynonymEntry* entry, const char* name, std::uint16_t flags, const char* target) {
    linkHook(name, entry);
    if (flags & kSynonymText) {
        entry->kind = SynonymText;
        entry->text = memDup(target, TagSyn);
    } else if (flags & kSynonymResident) {
        entry->kind = SynonymResident;
        entry->code = residentCode(target);
    } else {
        entry->kind = SynonymProgram;
        entry->text = memDup(target, TagSyn);
    }
}

bool promptSet() { return g_synonyms.hooks[HookPrompt] != nullptr; }
void promptOff() { g_synonyms.hooks[HookPrompt] = nullptr; }

struct PromptRun {
    PromptRun() { g_synonyms.inPrompt = true; }
    ~PromptRun() { g_synonyms.inPrompt = false; }
    PromptRun(const PromptRun&) = delete;
    PromptRun& operator=(const PromptRun&) = delete;
};

}  // namespace

SynonymEntry* findSynonym(const char* name) {
    if (!g_synonyms.table || !name) return nullptr;
    UpperName key(name);
    return static_cast<SynonymEntry*>(nameTableFind(g_synonyms.table, key.text));
}

void deleteSynonym(const char* name) {
    UpperName key(name);
    SynonymEntry* entry =
        g_synonyms.table ? static_cast<SynonymEntry*>(nameTableFind(g_synonyms.table, key.text))
                         : nullptr;
    if (!entry) raiseError(kErrNoSynonym);
    if (entry->inUse) raiseError(kErrSynonymInUse);
    removeEntry(key.text, entry);
}

void setSynonym(std::uint16_t flags, ArgSlots& slots) {
    const char* raw = slotText(slots, kSynonymNameSlot);
    if (!raw || !*raw) raiseError(kErrSyntax);
    UpperName name(raw);
    if (!g_synonyms.table) g_synonyms.table = nameTableCreate();
    const char* target = slotText(slots, kSynonymTargetSlot);
    // Without a target the name must exist: deleting twice is an error.
    if (!target || nameTableFind(g_synonyms.table, name.text)) deleteSynonym(name.text);
    if (!target) return;
    auto* entry = static_cast<SynonymEntry*>(
        nameTableInsert(g_synonyms.table, name.text, sizeof(SynonymEntry), TagSyn));
    if (!entry) internalCheck(kErrNull, "synonyms", __LINE__);
    *entry = SynonymEntry{};
    CatchFrame frame;
    try {
        defineEntry(entry, name.text, flags, target);
        frame.pop();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        removeEntry(name.text, entry);
        reraise(frame);
    }
}

void runSynonym(SynonymEntry* entry, const Term* values, const char* argText) {
    switch (entry->kind) {
    case SynonymProgram: doProgram(entry->text, values, argText); return;
    case SynonymText: executeCommandText(entry->text, 0); return;
    default: break;
    }
    // A count, not a flag: the code runs again inside itself (a program it
    // calls uses the synonym), and the outer run still needs it when the
    // inner one ends.
    ++entry->inUse;
    CatchFrame frame;
    try {
        runCompiledProgram(entry->code, values, argText);
        frame.pop();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        --entry->inUse;
        reraise(frame);
    }
    --entry->inUse;
}

void callSynonym(ArgSlots& slots) {
    SynonymEntry* entry = findSynonym(slotText(slots, kNameSlot));
    if (!entry) raiseError(kErrNoSynonym);
    const char* rest = slotText(slots, kNameRestSlot);
    runSynonym(entry, withValues(slots, kWithValuesSlot), rest ? rest : "");
}

void runPromptHook() {
    PromptRun running;
    if (SynonymEntry* hook = g_synonyms.hooks[HookPrompt]) runSynonym(hook, nullptr, nullptr);
}

PromptHook synonymPromptHook() { return PromptHook{promptSet, runPromptHook, promptOff}; }

void runTraceHook() {
    SynonymEntry* hook = g_synonyms.hooks[HookTrace];
    if (!hook || g_synonyms.tracing) return;
    if (g_synonyms.inPrompt && !setOn(SetTracePrompt)) return;
    g_synonyms.tracing = true;
    CatchFrame frame;
    try {
        runSynonym(hook, nullptr, nullptr);
        frame.pop();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        g_synonyms.tracing = false;
        reraise(frame);
    }
    g_synonyms.tracing = false;
}

void appendCommand(std::uint16_t, ArgSlots& slots) {
    SynonymEntry* hook = g_synonyms.hooks[HookAppend];
    if (!hook) raiseError(kErrNoSynonym);
    const char* rest = slotText(slots, kAppendTextSlot);
    runSynonym(hook, nullptr, rest ? rest : "");
}

// --- handlers ---------------------------------------------------------------------------

void nameCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots) {
    if (option == NameCall) {
        callSynonym(slots);
        return;
    }
    assignCommand(flags, option, slots);
}

void appendHandler(std::uint16_t flags, std::uint16_t, ArgSlots& slots) {
    if (flags & kAppendBlank) {
        appendBlankCommand();
        return;
    }
    appendCommand(flags, slots);
}

void setSynonymHandler(std::uint16_t flags, std::uint16_t, ArgSlots& slots) {
    setSynonym(flags, slots);
}

void clearSynonyms() {
    for (SynonymEntry*& hook : g_synonyms.hooks) hook = nullptr;
    g_synonyms.tracing = false;
    if (!g_synonyms.table) return;
    while (nameTableCount(g_synonyms.table) > 0) {
        UpperName name(nameTableNameAt(g_synonyms.table, 0));
        auto* entry = static_cast<SynonymEntry*>(nameTableDataAt(g_synonyms.table, 0));
        entry->inUse = 0;
        removeEntry(name.text, entry);
    }
    nameTableDestroy(g_synonyms.table, true);
    g_synonyms.table = nullptr;
}

}  // namespace qb
