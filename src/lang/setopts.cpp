// setopts: the SET handler, its table of SET forms, the effects of the
// ON/OFF options, and the STATUS listing (see setopts.h).
//
// Invariants: texts the settings hold (path list, log file, swap file) are
// arena copies replaced as a whole - the new copy is made before the old one
// is freed, so a failed allocation leaves the old setting in place.  The
// notations of SET's sub-grammars are made once, from the rows.
#include "lang/setopts.h"

#include <cstring>
#include <string>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "dbcmd/indexcmds.h"
#include "dbcmd/usecmd.h"
#include "expr/codestream.h"
#include "lang/grammar.h"
#include "lang/synonyms.h"
#include "resident/kernel.h"
#include "resident/rescmds.h"
#include "screen/output.h"
#include "screen/wincmds.h"

namespace qb {

namespace {

// The value of a form with one value (DECIMALS, PATH, LOGFILE, ...).
constexpr int kSetValueSlot = 0;

// --- ON/OFF ---------------------------------------------------------------------

// The ON/OFF options whose change does more than store the flag.
struct SetFlagEffect {
    SetFlag flag;
    void (*apply)(bool on);
};
constexpr SetFlagEffect kFlagEffects[] = {
    {SetExact, setExactKeys},       // the database engine is told at once
    {SetStatus, setStatusCommand},  // brings the output window up as well
};

void setFlag(int option, bool on) {
    settings().flags[option] = on ? 1 : 0;
    for (const SetFlagEffect& e : kFlagEffects)
        if (e.flag == option) e.apply(on);
}

// --- helpers for the SET ... TO actions ----------------------------------------

// Replaces an owned setting text by a copy of `text` (nullptr clears it).
void replaceText(char*& setting, const char* text, MemTag tag) {
    char* copy = text ? memDup(text, tag) : nullptr;
    if (setting) memFree(setting);
    setting = copy;
}

// --- the actions ------------------------------------------------------------------

void setDecimals(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    settings().decimals = static_cast<std::uint8_t>(slotInteger(slots, kSetValueSlot) & 0xFF);
}

void unsupported(std::uint16_t, std::uint16_t, ArgSlots&) { raiseError(kErrUnsupportedSet); }

// The list is kept with ";" between its elements (a "," is taken as one).
void setPath(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    char*& list = settings().pathList;
    replaceText(list, slotText(slots, kSetValueSlot), TagDbenv);
    for (char* p = list; p && *p; ++p)
        if (*p == ',') *p = ';';
}

void setPasteDelay(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    settings().pasteDelay = static_cast<std::int16_t>(slotInteger(slots, kSetValueSlot));
}

void setLogFile(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    replaceText(settings().logFile, slotString(slots, kSetValueSlot), TagMisc);
}

void setProgBuffers(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    std::uint16_t n = static_cast<std::uint16_t>(slotInteger(slots, kSetValueSlot));
    settings().progBuffers = n;
    setCacheSize(n);
}

void setFileBuffers(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    std::uint16_t n = static_cast<std::uint16_t>(slotInteger(slots, kSetValueSlot));
    settings().fileBuffers = n;
    if (auto changed = services().fileBuffersChanged) changed(n);
}

void setSwapFile(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    replaceText(settings().swapFile, slotString(slots, kSetValueSlot), TagMisc);
}

void setIntBuffer(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    const char* text = slotString(slots, kSetValueSlot);
    if (!text) raiseError(kErrDamagedCode);  // the grammar requires it: damaged code
    char* buffer = popUpBuffer();
    std::size_t n = std::strlen(text);
    if (n > kPopUpBufferSize - 1) n = kPopUpBufferSize - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

// The SET forms with values, in the order sub-grammar 0x8A tries them.
constexpr SetFormRow kSetForms[] = {
    {SetToDecimals, R"("DECIMALS TO " 6:0 #64)", setDecimals},
    {SetToFields, R"("FIELDS TO " 7:6* #65)", unsupported},
    {SetToFormat, R"("FORMAT TO " 8:0 #66)", unsupported},
    {SetToIndex, kSetIndexForm, setIndexHandler},
    {SetToPath, R"("PATH TO " [ 10:0 ] #68)", setPath},
    {SetToProcedure, R"("PROCEDURE TO " 8:0 #69)", unsupported},
    {SetToPasteDelay, R"("PASTEDELAY TO " 6:0 #70)", setPasteDelay},
    {SetToHotKey, kSetHotKeyForm, setHotKeyHandler},
    {SetKeys, R"("KEYS " <87> #29)", nullptr},
    {SetToKey, kSetKeyForm, setKeyHandler},
    {SetToWindow, kSetWindowForm, setWindowHandler},
    {SetToFilter, kSetFilterForm, setFilterHandler},
    {SetToOrder, kSetOrderForm, setOrderHandler},
    {SetToSynonym, kSetSynonymForm, setSynonymHandler},
    {SetToMessage, kSetMessageForm, setMessageHandler},
    {SetToLogFile, R"("LOGFILE TO " [ 2:0 ] #80)", setLogFile},
    {SetToProgBuffers, R"("PROGBUFFERS TO " 6:0 #81)", setProgBuffers},
    {SetToFileBuffers, R"("FILEBUFFERS TO " 6:0 #82)", setFileBuffers},
    {SetToSwapFile, R"("SWAPFILE TO " 2:0 #83)", setSwapFile},
    {SetToIntBuffer, R"("INTBUFFER TO " 2:0 #84)", setIntBuffer},
    {SetToColor, kSetColorForm, setColorHandler},
};

const SetFormRow* findForm(int option) {
    for (const SetFormRow& row : kSetForms)
        if (row.option == option && row.handler) return &row;
    return nullptr;
}

std::string makeFlagsNotation() {
    std::string n = "{";
    const char* sep = " ";
    for (const SetFlagRow& row : kSetFlagRows) {
        if (row.form != SetFlagForm::OnOffList) continue;
        n += sep;
        n += std::string("\"") + row.name + " \" #" + std::to_string(row.flag) + " !";
        sep = " | ";
    }
    return n + " } <87>";
}

std::string makeFormsNotation() {
    std::string n = "{";
    const char* sep = " ";
    for (const SetFormRow& row : kSetForms) {
        n += sep;
        n += row.form;
        n += " !";
        sep = " | ";
    }
    return n + " }";
}

}  // namespace

void setCommand(std::uint16_t flags, std::uint16_t option, ArgSlots& slots) {
    if (option < kSetToFirst) {
        if (option >= kSetFlagCount) raiseError(kErrUnsupportedSet);
        setFlag(option, (flags & FlagOn) != 0);
        return;
    }
    const SetFormRow* row = findForm(option);
    if (row == nullptr) raiseError(kErrUnsupportedSet);
    row->handler(flags, option, slots);
}

const SetFormRow* setFormRows(int& count) {
    count = static_cast<int>(sizeof kSetForms / sizeof kSetForms[0]);
    return kSetForms;
}

const char* setFlagsNotation() {
    static const std::string notation = makeFlagsNotation();
    return notation.c_str();
}

const char* setFormsNotation() {
    static const std::string notation = makeFormsNotation();
    return notation.c_str();
}

}  // namespace qb
