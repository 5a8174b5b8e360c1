// getread: GET records, their PICTURE, loading and storing field texts,
// and the READ / CLEAR GETS commands (the editing is screen/readmachine).
//
// Field texts are formatted by the PICTURE formatter (expr/format) from
// the function flags and the template: a picture text "@<letters> <template>"
// is rebuilt for it, so the formatter reads exactly the flags the GET holds
// and the template with any leading blanks it has.
#include "screen/getread.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/keyboard.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/xfree.h"
#include "expr/builtins.h"
#include "expr/codestream.h"
#include "expr/format.h"
#include "expr/mvars.h"
#include "platform/platform.h"
#include "screen/output.h"
#include "screen/readmachine.h"
#include "screen/window.h"

namespace qb {

namespace {

// The function letters in flag-bit order (PictureFlag).
constexpr char kFunctionLetters[] = "!ARDE(BCXZ";
// The types a GET can hold. Memo is left out, so createGet and fetchGetValue refuse a memo value
// as incompatible.
constexpr TypeMask kFieldTypes =
    TermType::Numeric | TermType::Date | TermType::Logical | TermType::Character;

// The GETs in creation order and the state of the last READ.
struct FormsState {
    // Records are linked both ways through `next` and `previous`; `first` and `last` are both null
    // when the list is empty.
    GetRecord* first = nullptr;  // the GET list, oldest first
    GetRecord* last = nullptr;
    int count = 0;
    bool readActive = false;  // a READ is running (0x6023, 0x6024, 0x6025)
    int lastKey = 0;          // LASTKEY(): INKEY code of the key that ended READ
    int exitValue = 0;        // READKEY(): exit class, + 256 after a change
};
FormsState g_forms;

// Also used by createGet on a half-built record, so the picture and the VALID stream may still be
// null. The record must already be off the list, or never have been on it.
void freeRecord(GetRecord* get) {
    releaseTerm(&get->variable);
    if (get->picture) memFree(get->picture);
    if (get->valid) releaseStream(get->valid);
    memFree(get);
}

// The picture text the formatter reads for these flags and template.
const char* pictureText(unsigned functions, const char* templ) {
    if (!templ) templ = "";
    // A template that itself starts with "@" cannot be passed alone, since its characters would be
    // read as function letters; it goes on to get an empty "@ " prefix.
    if (functions == 0 && templ[0] != '@') return templ;
    std::size_t n = std::strlen(templ);
    // Exact room: "@", the ten letters, a blank, the template and the terminator make n + 13, and
    // sizeof counts the letters' own terminator (11) before the 2 is added.
    char* text = termTempAlloc(n + sizeof kFunctionLetters + 2);
    char* p = text;
    *p++ = '@';
    // Bit i stands for letter i, the reverse of parseGetPicture. Flags 3 with the template "99"
    // give "@!A 99".
    for (int bit = 0; kFunctionLetters[bit]; ++bit)
        if (functions & (1u << bit)) *p++ = kFunctionLetters[bit];
    *p++ = ' ';
    std::memcpy(p, templ, n + 1);
    return text;
}

}  // namespace

// --- PICTURE ------------------------------------------------------------------------

GetPicture parseGetPicture(const char* picture) {
    // Splits a picture into function flags and template. "@! XX" gives flag bit 0 and the template
    // "XX"; a picture without "@" is all template, leading blanks included. The template points
    // into `picture`, so the caller must copy it to keep it.
    GetPicture out{0, nullptr};
    if (!picture) return out;
    const char* p = picture;
    if (*p == '@') {
        ++p;
        while (*p && !isBlank(*p)) {
            const char* hit =
                std::strchr(kFunctionLetters, std::toupper(static_cast<unsigned char>(*p)));
            // An unknown letter ends the function part and begins the template: "@!Q 99" yields
            // the "!" flag and the template "Q 99".
            if (!hit) break;
            out.functions |= 1u << (hit - kFunctionLetters);
            ++p;
        }
        while (isBlank(*p)) ++p;
    }
    // A picture with functions only leaves the template null, which lets getTemplate generate one
    // from the value later.
    if (*p) out.templ = p;
    return out;
}

const char* dateTemplate() { return setOn(SetCentury) ? "99/99/9999" : "99/99/99"; }

int generateTemplate(const Term& value, char* out, int size) {
    int n = 0;
    auto put = [&](char c) {
        // Keeps the last byte for the terminator; characters that do not fit are dropped silently,
        // so `size` must be at least 1.
        if (n < size - 1) out[n++] = c;
    };
    switch (value.type) {
    case TermType::Numeric: {
        int width = value.width, decimals = value.decimals < 0 ? 0 : value.decimals;
        int whole = width - decimals;
        // The width includes the decimal point, which takes the last of the whole places. Width 7
        // with 2 decimals has whole = 5 and gives "9999.99".
        for (int i = 0; i < whole; ++i) put(decimals > 0 && i == whole - 1 ? '.' : '9');
        // With no whole places the loop above writes nothing, so the point is added here: width 2
        // with 2 decimals gives ".99".
        if (decimals > 0 && whole <= 0) put('.');
        for (int i = 0; i < decimals; ++i) put('9');
        break;
    }
    case TermType::Logical: put('L'); break;
    case TermType::Character:
        for (int i = 0; i < value.length; ++i) put('X');
        break;
    // A date gets an empty template here; createGet stores dateTemplate() for it instead.
    default: break;
    }
    out[n] = '\0';
    return n;
}

const char* inputCharacters(TermType type) {
    switch (type) {
    case TermType::Numeric:
    case TermType::Date: return "9#*";
    case TermType::Logical: return "YyLl";
    case TermType::Character: return "9#XxAaNnYy!";
    default: return "";
    }
}

bool isInputCharacter(TermType type, char c) {
    // strchr also finds the terminator of the set, so a null character has to be excluded first.
    return c != '\0' && std::strchr(inputCharacters(type), c) != nullptr;
}

// Formats a value into `out`, which must hold kMaxFieldText + 1 bytes. A text too long for the
// formatter and one too long for a field raise the same READ error, and the length is checked
// before anything is copied.
int formatFieldText(const Term& value, unsigned functions, const char* templ, char* out) {
    const char* text = nullptr;
    CatchFrame frame;
    try {
        text = pictureFormat(value, pictureText(functions, templ));
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (frame.code() == kErrStringTooLong) raiseError(kErrReadTooLong);
        reraise(frame);
    }
    std::size_t n = std::strlen(text);
    if (n > static_cast<std::size_t>(kMaxFieldText)) raiseError(kErrReadTooLong);
    std::memcpy(out, text, n + 1);
    return static_cast<int>(n);
}

// --- storing ----------------------------------------------------------------------------

int keptCharacters(TermType type, unsigned functions, const char* templ, const char* text, int k,
                   char* out) {
    int n = 0;
    int templLength = templ ? static_cast<int>(std::strlen(templ)) : 0;
    // Character fields keep everything typed unless PicInsert is set; other fields keep only what
    // stands under an input position of the template.
    bool all = type == TermType::Character && !(functions & PicInsert);
    for (int i = 0; i < k && n < kMaxFieldText; ++i) {
        bool keep = all;
        // Literals are dropped by position: "12/25/99" under "99/99/99" becomes "122599". Text
        // beyond the template's end is dropped as well. A numeric field also keeps its point,
        // which convertKept needs to find the decimals.
        if (!keep && i < templLength) {
            char t = templ[i];
            keep = isInputCharacter(type, t) || (type == TermType::Numeric && t == '.');
        }
        if (keep) out[n++] = text[i];
    }
    out[n] = '\0';
    return n;
}

// Parts that were not entered come from `today`: "12" alone, month first, means December with
// today's day and year. Text without a leading number is a blank date and counts as success; false
// means the date is refused and `out` is untouched.
bool dateFromKept(const char* kept, bool dayFirst, const Ymd& today, DayNumber& out) {
    int month = today.month, day = today.day, year = today.year;
    int first = 0, second = 0, third = 0;
    int read = std::sscanf(kept, "%2d%2d%d", &first, &second, &third);
    if (read < 1) {
        out = kBlankDate;
        return true;
    }
    if (dayFirst) day = first;
    else month = first;
    if (read >= 2) {
        if (dayFirst) month = second;
        else day = second;
    }
    if (read >= 3) year = third;
    // Two-digit years belong to the 1900s: 99 becomes 1999 and 5 becomes 1905.
    if (year < 100) year += 1900;
    // The kept text holds at most the template's digits, but a damaged
    // template must not overflow the day arithmetic.
    if (year > 999999 || year < -999999) return false;
    DayNumber number = dateFromYMD(year, month, day);
    Ymd back = ymdFromDate(number);
    // The day number is converted back and the sums of day, month and year are compared; a
    // difference means the parts did not survive the conversion, and the date is refused.
    if (back.day + back.month + back.year != day + month + year) return false;
    out = number;
    return true;
}

// Turns the text from keptCharacters into a term of the loaded value's type. Only a date can fail;
// the other types accept whatever was kept.
bool convertKept(const Term& loaded, unsigned functions, const char* kept, const Ymd& today,
                 Term& out) {
    switch (loaded.type) {
    case TermType::Numeric: {
        // Width and decimals as for a number literal: the digits, and the
        // digits after the point (storing normalises the width).
        const char* p = kept;
        while (isBlank(*p)) ++p;
        double v = std::strtod(p, nullptr);
        int digits = 0, decimals = 0;
        bool point = false;
        if (*p == '+' || *p == '-') ++p;
        // Counts digits for the width, leaving out the sign and the point, and stops at a second
        // point. "12.50" gives the value 12.5 with 4 digits and 2 decimals, so the trailing zero
        // still counts.
        for (; std::isdigit(static_cast<unsigned char>(*p)) || (*p == '.' && !point); ++p) {
            if (*p == '.') {
                point = true;
                continue;
            }
            ++digits;
            if (point) ++decimals;
        }
        setNumberExact(out, v, digits, decimals);
        return true;
    }
    case TermType::Date: {
        bool dayFirst = dateDayFirst();
        // Function flags override the order given by dateDayFirst(). With both flags set the order
        // is the reverse of that setting.
        if ((functions & PicDayFirst) && !dayFirst) dayFirst = true;
        else if (functions & PicMonthFirst) dayFirst = false;
        DayNumber day;
        if (!dateFromKept(kept, dayFirst, today, day)) return false;
        setDate(out, day);
        return true;
    }
    case TermType::Logical:
        // The empty text is tested first because strchr would match its terminator and make it
        // true. Anything other than Y or T in either case is false.
        setLogical(out, kept[0] != '\0' && std::strchr("YyTt", kept[0]) != nullptr);
        return true;
    default: setStringCopy(out, static_cast<int>(std::strlen(kept)), kept); return true;
    }
}

// --- the GET list -------------------------------------------------------------------------

Term fetchGetValue(GetRecord* get) {
    // Resolves a copy, because the record's own term must remain a symbol for assignGetValue to
    // store through.
    Term value = get->variable;
    resolveTerm(value, kFieldTypes);
    if (!typeIn(value, kFieldTypes)) raiseError(kErrIncompatible);
    return value;
}

// Returns the picture the record holds, or generates one on first use and keeps it in the record,
// which then owns it.
const char* getTemplate(GetRecord* get, const Term& value) {
    if (get->picture) return get->picture;
    // Checked first because generateTemplate would otherwise cut the template short without an
    // error.
    if (value.type == TermType::Character && value.length > kMaxFieldText)
        raiseError(kErrReadTooLong);
    char generated[kEditBufferSize];
    generateTemplate(value, generated, sizeof generated);
    get->picture = memDup(generated, TagAtGet);
    get->templateGenerated = 1;
    return get->picture;
}

void assignGetValue(GetRecord* get, const Term& value) {
    storeVariable(symbolRefOf(get->variable), value);
}

void createGet(double row, double col, const Term& variable, const char* picture,
               const Term* validCode) {
    // These checks come before the allocation, so a refused GET has nothing to free.
    if (g_forms.readActive) raiseError(kErrGetInRead);
    useOutputWindow();
    if (row < 0 || col < 0) raiseError(kErrBadPosition);
    if (variable.type != TermType::Symbol) raiseError(kErrSyntax);
    Term value = variable;
    resolveTerm(value, kFieldTypes);
    if (!typeIn(value, kFieldTypes)) raiseError(kErrIncompatible);

    // Zeroed memory lets the handler below pass the record to freeRecord whichever step raised the
    // error.
    auto* get = static_cast<GetRecord*>(memAllocZero(1, sizeof(GetRecord), TagAtGet));
    char text[kEditBufferSize];
    CatchFrame frame;
    try {
        get->column = static_cast<std::int16_t>(screenPosition(col));
        get->row = static_cast<std::int16_t>(screenPosition(row));
        copyTermInto(&get->variable, variable, TagAtGet);
        if (validCode) {
            // The stream made from the code term is released on both paths; the record owns only
            // the copy.
            CodeStream* view = streamFromCodeTerm(*validCode);
            CatchFrame copying;
            try {
                get->valid = copyStream(view);
            } catch (Raised& r) {
                if (!copying.caught(r)) throw;
                releaseStream(view);
                reraise(copying);
            }
            releaseStream(view);
        }
        GetPicture pic = parseGetPicture(picture);
        get->functions = pic.functions;
        // A date ignores the template part of its picture and follows SET CENTURY, but keeps the
        // function flags.
        const char* templ = value.type == TermType::Date ? dateTemplate() : pic.templ;
        if (templ) {
            get->picture = memDup(templ, TagAtGet);
            get->templateGiven = 1;
        }
        // A trial formatting while the record is still unlinked: a value that cannot be shown
        // raises here, and the GET list stays unchanged.
        formatFieldText(value, get->functions, get->picture, text);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        freeRecord(get);
        reraise(frame);
    }
    frame.pop();

    get->previous = g_forms.last;
    if (g_forms.last) g_forms.last->next = get;
    else g_forms.first = get;
    g_forms.last = get;
    ++g_forms.count;

    setCursor(currentWindow(), get->column, get->row);
    writeEnhanced(text);
}

GetRecord* firstGet() { return g_forms.first; }
int getCount() { return g_forms.count; }

void releaseGets() {
    GetRecord* get = g_forms.first;
    // The list is emptied before the records are freed, so it never refers to freed memory.
    g_forms.first = g_forms.last = nullptr;
    g_forms.count = 0;
    while (get) {
        GetRecord* next = get->next;
        freeRecord(get);
        get = next;
    }
}

void clearGets() {
    // A running READ still works on these records, so they must not be freed under it.
    if (g_forms.readActive) raiseError(kErrClearGetsInRead);
    releaseGets();
}

// Forgets the records without freeing them, unlike releaseGets.
void formsReset() {
    g_forms.first = g_forms.last = nullptr;
    g_forms.count = 0;
    g_forms.readActive = false;
    g_forms.lastKey = 0;
    g_forms.exitValue = 0;
}

// --- READ ----------------------------------------------------------------------------------

void readCommand(std::uint16_t flags, std::uint16_t, ArgSlots&) {
    runRead((flags & kReadSave) != 0);
}

// Runs the READ and publishes its results. Without GETs the machine is skipped, and the results
// are key 0 and the no-GETs exit class. After an error the GETs stay listed and the previous
// results stand.
void runRead(bool save) {
    if (g_forms.readActive) raiseError(kErrReadActive);
    g_forms.readActive = true;
    ReadState s{};
    s.changed = 0;
    s.exitClass = kExitClassNoGets;
    s.key = 0;
    CatchFrame frame;
    try {
        if (g_forms.first) {
            useOutputWindow();
            runMachine(s);
        }
    } catch (Raised& r) {
        // Cleared before the error goes on; otherwise every later READ, new GET and CLEAR GETS
        // would be refused.
        g_forms.readActive = false;
        if (!frame.caught(r)) throw;
        reraise(frame);
    }
    frame.pop();
    g_forms.lastKey = s.key ? normaliseKey(s.key) : 0;
    g_forms.exitValue = s.exitClass + s.changed;
    setReadResults(g_forms.lastKey, g_forms.exitValue);
    // Calls releaseGets directly because clearGets would raise while readActive is still set.
    if (!save) releaseGets();
    g_forms.readActive = false;
}

bool readActive() { return g_forms.readActive; }
int readKeyValue() { return g_forms.exitValue; }
int readLastKey() { return g_forms.lastKey; }

}  // namespace qb
