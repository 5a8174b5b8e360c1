// format: the standard display text, the date text and PICTURE formatting.
//
// displayText writes into one static area (g_format.area) and returns a counted
// text that stays valid until the next call; a Character value that needs
// no padding is returned as its own characters.  The picture engine works
// on plain texts (a starting text, a template, the function flags) and only
// the final copy goes to TempSpace.  Every write into a fixed buffer is
// bounded: texts that would not fit raise 0x401C "String too long".
#include "expr/format.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/settings.h"
#include "expr/term.h"

namespace qb {

namespace {

// The module's mutable state, one record: the static result areas and the
// SET DATE order (setDateDayFirst(false) is the reset).
struct FormatState {
    // displayText's result; large enough for any double printed with a
    // sensible precision, checked on every write.
    char area[kDisplayAreaSize];
    char dateArea[16];      // dateText's result
    bool dayFirst = false;  // dates shown day before month
};
FormatState g_format;

// --- bounded text building ---------------------------------------------------

struct TextBuf {
    char* data;
    int cap;  // usable characters (excluding the NUL)
    int len;
};

void bufPut(TextBuf& b, char c) {
    if (b.len >= b.cap) raiseError(kErrStringTooLong);
    b.data[b.len++] = c;
    b.data[b.len] = '\0';
}

void bufAppend(TextBuf& b, const char* s, int n) {
    for (int i = 0; i < n; ++i) bufPut(b, s[i]);
}

void bufAppendC(TextBuf& b, const char* s) { bufAppend(b, s, static_cast<int>(std::strlen(s))); }

// Pads the area text on the right with blanks to `width` (no-op when
// already as wide); a width above 256 raises 0x401C.
CountedText padArea(int len, int width) {
    if (width > len) {
        if (width > kMaxPadWidth) raiseError(kErrStringTooLong);
        std::memset(g_format.area + len, ' ', width - len);
        len = width;
    }
    g_format.area[len] = '\0';
    return {len, g_format.area};
}

// Copies `n` characters into the area and pads them.
CountedText areaText(const char* s, int n, int width) {
    if (n > kDisplayAreaSize - 1) raiseError(kErrStringTooLong);
    std::memmove(g_format.area, s, n);
    return padArea(n, width);
}

// --- standard display text, by type ----------------------------------------------

CountedText numericText(const Term& t, int width, int precision) {
    const Settings& s = settings();
    if (setOn(SetFixed)) {
        precision = s.decimals;
        long long w = static_cast<long long>(width) + s.decimals - t.decimals;
        width = w > INT_MAX ? INT_MAX : static_cast<int>(w);
    } else if (precision < 0) {
        precision = t.decimals;
    }
    if (width < 0) width = t.width;
    if (precision < 0) precision = 0;
    // A width or precision the area cannot hold is refused before the text
    // is made: formatting it first would take time and memory by the size.
    if (width >= static_cast<int>(sizeof g_format.area) ||
        precision >= static_cast<int>(sizeof g_format.area))
        raiseError(kErrStringTooLong);
    // "%*.*f" by std::to_chars, which gives printf's digits, when they fit a
    // small buffer; others (infinities, NaNs, long numbers) through snprintf.
    if (std::isfinite(t.number) && width >= 0) {
        char digits[64];
        auto r = std::to_chars(digits, digits + sizeof digits, t.number, std::chars_format::fixed,
                               precision);
        if (r.ec == std::errc()) {
            auto len = static_cast<int>(r.ptr - digits);
            int pad = width > len ? width - len : 0;
            if (pad + len < static_cast<int>(sizeof g_format.area)) {
                std::memset(g_format.area, ' ', static_cast<std::size_t>(pad));
                std::memcpy(g_format.area + pad, digits, static_cast<std::size_t>(len));
                g_format.area[pad + len] = '\0';
                return {pad + len, g_format.area};
            }
        }
    }
    int n = std::snprintf(g_format.area, sizeof g_format.area, "%*.*f", width, precision, t.number);
    if (n < 0 || n >= static_cast<int>(sizeof g_format.area)) raiseError(kErrStringTooLong);
    return {n, g_format.area};
}

CountedText characterText(const Term& t, int width) {
    int len = t.length;
    if (len >= width) return {len, t.chars};
    if (width > kMaxPadWidth) raiseError(kErrStringTooLong);
    return areaText(t.chars, len, width);
}

CountedText symbolText(const Term& t, int width) {
    TextBuf b{g_format.area, kDisplayAreaSize - 1, 0};
    bufAppendC(b, "@ ");
    if (t.subCount == 0) {
        if (t.alias) {
            bufAppendC(b, t.alias);
            bufAppendC(b, "->");
        }
        bufAppendC(b, t.name);
    } else {
        bufAppendC(b, t.name);
        char num[16];
        for (int i = 0; i < t.subCount; ++i) {
            std::snprintf(num, sizeof num, "%c%d", i == 0 ? '(' : ',', t.subscripts[i]);
            bufAppendC(b, num);
        }
        bufPut(b, ')');
    }
    return padArea(b.len, width);
}

CountedText arrayText(const Term& t, int width) {
    TextBuf b{g_format.area, kDisplayAreaSize - 1, 0};
    const Term* a = &t;
    char num[16];
    bool first = true;
    for (;;) {
        std::snprintf(num, sizeof num, "%c%u", first ? '[' : ',', static_cast<unsigned>(a->count));
        bufAppendC(b, num);
        first = false;
        if (a->count == 0 || a->elements[0].type != TermType::Array) break;
        a = &a->elements[0];
    }
    bufPut(b, ']');
    return padArea(b.len, width);
}

// --- picture formatting ----------------------------------------------------------

constexpr char kFunctionLetters[] = "!ARDE(BCXZ";

bool isDigitPosition(char c) { return c == '#' || c == '9' || c == '*' || c == '$' || c == '.'; }

// The digits of a number laid out as in a "%65.32f" text: the point sits at
// index 32, blanks stand left of the printed number and zeros right of it,
// so no template can read outside the text.  Digits beyond the template's
// decimals are cut, not rounded (2.999 through "9.99" shows 2.99), but the
// text cut is the value's decimal rendering rounded to 15 significant
// digits, not its exact binary expansion: 0.3 is 0.29999... in binary and
// would otherwise show as 0.2 through "9.9".  A cut never carries into a
// digit left of the template, so 9.999 through "9.99" stays 9.99.
struct NumberSource {
    static constexpr int kMaxDecimals = 32;
    static constexpr int kSignificant = 15;
    char text[kDisplayAreaSize + 64];
    int pointAt;  // index of the point in text (its length when none)
    int length;

    NumberSource(double v, int decimals) {
        if (decimals > kMaxDecimals) decimals = kMaxDecimals;
        v += 0.0;  // never a "-0"
        if (!std::isfinite(v)) {
            length = std::snprintf(text, sizeof text, "%f", v);
            pointAt = length;
            return;
        }
        // "-d.dddddddddddddde+XXX": the sign, 15 digits and the exponent.
        char sci[40];
        std::snprintf(sci, sizeof sci, "%.*e", kSignificant - 1, v);
        const char* p = sci;
        bool negative = *p == '-';
        if (negative) ++p;
        char digits[kSignificant];
        int nd = 0;
        for (; *p && *p != 'e'; ++p)
            if (*p != '.') digits[nd++] = *p;
        int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
        // The digit at index k of `digits` stands for 10^(exponent - k).
        auto digitAt = [&](int power) {
            int k = exponent - power;
            return k >= 0 && k < nd ? digits[k] : '0';
        };
        length = 0;
        if (negative) text[length++] = '-';
        int top = exponent > 0 ? exponent : 0;
        if (top + decimals + 4 > static_cast<int>(sizeof text)) raiseError(kErrStringTooLong);
        for (int power = top; power >= 0; --power) text[length++] = digitAt(power);
        pointAt = length;
        if (decimals > 0) {
            text[length++] = '.';
            for (int power = -1; power >= -decimals; --power) text[length++] = digitAt(power);
        }
        text[length] = '\0';
    }
    char at(int index) const {
        int i = index - 32 + pointAt;
        if (i < 0) return ' ';
        if (i >= length) return '0';
        return text[i];
    }
};

// Steps 2 and 3 of number pictures: the template filled right to left.
void numberTemplate(TextBuf& out, double value, const char* tpl) {
    int n = static_cast<int>(std::strlen(tpl));
    int last = -1, firstPoint = -1;
    for (int i = 0; i < n; ++i) {
        if (isDigitPosition(tpl[i])) last = i;
        if (tpl[i] == '.' && firstPoint < 0) firstPoint = i;
    }
    if (last < 0) {
        bufAppend(out, tpl, n);
        return;
    }
    int dec = 0;
    if (firstPoint >= 0)
        for (int i = firstPoint; i < n; ++i) dec += isDigitPosition(tpl[i]);
    if (last + 1 > out.cap) raiseError(kErrStringTooLong);
    NumberSource src(value, dec > 0 ? dec - 1 : 0);
    int s = 31 + dec;
    for (int i = last; i >= 0; --i) {
        char t = tpl[i], c = src.at(s), o;
        switch (t) {
        case '#':
        case '9':
            o = c;
            --s;
            break;
        case '*':
        case '$':
            if (c == ' ') o = t;
            else {
                o = c;
                --s;
            }
            break;
        case ',':
            if (c == ' ' || c == '-') {
                o = c;
                --s;
            } else o = ',';
            break;
        case '.':
            o = '.';
            --s;
            break;
        default: o = t; break;
        }
        out.data[i] = o;
    }
    out.len = last + 1;
    out.data[out.len] = '\0';
    bufAppend(out, tpl + last + 1, n - last - 1);
}

// Step 4 of number pictures: the function flags, in their fixed order.
void numberFlags(TextBuf& out, double value, unsigned flags) {
    if ((flags & PicZeroBlank) && value == 0) {
        std::memset(out.data, ' ', out.len);
        return;
    }
    if (flags & (PicParens | PicDebit)) {
        if (char* minus = std::strchr(out.data, '-')) *minus = ' ';
    }
    if (flags & PicLeft) {
        int lead = 0;
        while (lead < out.len && out.data[lead] == ' ') ++lead;
        std::memmove(out.data, out.data + lead, out.len - lead);
        std::memset(out.data + out.len - lead, ' ', lead);
    }
    if (value < 0) {
        if (flags & PicParens) {
            bufPut(out, ' ');
            std::memmove(out.data + 1, out.data, out.len - 1);
            out.data[0] = '(';
            bufPut(out, ')');
        }
        if (flags & PicDebit) bufAppendC(out, " DB");
    } else if (flags & PicCredit) {
        bufAppendC(out, " CR");
    }
}

void numberPicture(TextBuf& out, const Term& t, const char* tpl, unsigned flags) {
    if (*tpl == '\0') {
        CountedText d = displayText(t, -1, -1);
        bufAppend(out, d.chars, d.length);
    } else {
        numberTemplate(out, t.number, tpl);
    }
    numberFlags(out, t.number, flags);
}

// Pictures of every type but Numeric: the template walked with the text.
void otherPicture(TextBuf& out, const Term& t, const char* tpl, unsigned flags) {
    const char* text;
    int textLen;
    char logical[2] = {0, 0};
    bool isLogical = t.type == TermType::Logical;
    if (t.type == TermType::Date) {
        bool dayFirst = g_format.dayFirst;
        if ((flags & PicDayFirst) && !g_format.dayFirst) dayFirst = true;
        else if (flags & PicMonthFirst) dayFirst = false;
        text = dateText(t.date, dayFirst);
        textLen = static_cast<int>(std::strlen(text));
    } else if (isLogical) {
        logical[0] = t.logical ? 'T' : 'F';
        text = logical;
        textLen = 1;
    } else if (t.type == TermType::Character) {
        text = t.chars;
        textLen = t.length;
    } else {
        CountedText d = displayText(t, -1, -1);
        text = d.chars;
        textLen = d.length;
    }
    if (*tpl == '\0') {
        bufAppend(out, text, textLen);
    } else {
        int pos = 0;
        for (const char* p = tpl; *p && pos < textLen; ++p) {
            char u = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
            bool value = isLogical && t.logical;
            if (u == 'L') {
                bufPut(out, isLogical ? (value ? 'T' : 'F') : 'T');
            } else if (u == 'Y' && isLogical) {
                bufPut(out, value ? 'Y' : 'N');
            } else if (!isLogical && (u == '!' || u == 'Y')) {
                bufPut(out,
                       static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos++]))));
            } else if (!isLogical && std::strchr("#9ANX", u)) {
                bufPut(out, text[pos++]);
            } else {
                bufPut(out, *p);
                if (!isLogical && !(flags & PicInsert)) ++pos;
            }
        }
    }
    if (flags & PicUpper)
        for (int i = 0; i < out.len; ++i)
            out.data[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out.data[i])));
}

}  // namespace

// --- public interface --------------------------------------------------------------

bool dateDayFirst() { return g_format.dayFirst; }
void setDateDayFirst(bool dayFirst) { g_format.dayFirst = dayFirst; }

const char* dateText(DayNumber dayNumber, bool dayFirst) {
    bool century = setOn(SetCentury);
    if (dayNumber == 0) {
        std::strcpy(g_format.dateArea, century ? "  /  /    " : "  /  /  ");
        return g_format.dateArea;
    }
    Ymd ymd = ymdFromDate(dayNumber);
    int y = ymd.year;
    int a = dayFirst ? ymd.day : ymd.month, b = dayFirst ? ymd.month : ymd.day;
    if (century)
        std::snprintf(g_format.dateArea, sizeof g_format.dateArea, "%02d/%02d/%04d", a, b, y);
    else
        std::snprintf(g_format.dateArea, sizeof g_format.dateArea, "%02d/%02d/%02d", a, b,
                      ((y % 100) + 100) % 100);
    return g_format.dateArea;
}

CountedText displayText(const Term& term, int width, int precision) {
    switch (term.type) {
    case TermType::Numeric: return numericText(term, width, precision);
    case TermType::Character: return characterText(term, width);
    case TermType::Date: {
        const char* d = dateText(term.date, g_format.dayFirst);
        return areaText(d, static_cast<int>(std::strlen(d)), width);
    }
    case TermType::Logical: return areaText(term.logical ? ".T." : ".F.", 3, width);
    case TermType::Memo: return areaText("Memo", 4, width);
    case TermType::Symbol: return symbolText(term, width);
    case TermType::Array: return arrayText(term, width);
    default: return areaText("", 0, width);
    }
}

unsigned parseFunctionLetters(const char*& picture) {
    if (!picture || *picture != '@') return 0;
    const char* p = picture + 1;
    unsigned flags = 0;
    while (*p) {
        if (*p == ' ') {
            ++p;
            break;
        }
        const char* hit =
            std::strchr(kFunctionLetters, std::toupper(static_cast<unsigned char>(*p)));
        if (!hit) break;
        flags |= 1u << (hit - kFunctionLetters);
        ++p;
    }
    picture = p;
    return flags;
}

char* pictureFormat(const Term& term, const char* picture) {
    const char* tpl = picture ? picture : "";
    unsigned flags = parseFunctionLetters(tpl);
    char work[kDisplayAreaSize + 8];
    TextBuf out{work, kDisplayAreaSize - 1, 0};
    work[0] = '\0';
    if (term.type == TermType::Numeric) numberPicture(out, term, tpl, flags);
    else otherPicture(out, term, tpl, flags);
    char* result = termTempAlloc(static_cast<std::size_t>(out.len) + 1);
    std::memcpy(result, work, out.len + 1);
    return result;
}

}  // namespace qb
