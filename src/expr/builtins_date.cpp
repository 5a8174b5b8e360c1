// builtins_date: the date and time functions -- CDOW, CMONTH, CTOD, DATE,
// DAY, DOW, DTOC, MONTH, TIME and YEAR.
//
// A blank date (day number 0) gives 0 from DAY, DOW, MONTH and YEAR and
// "Unknown" from CDOW and CMONTH.  CTOD always reads month, day, year in that
// order, whatever the date-order setting.  DATE() and TIME() read the
// platform clock (QB_CLOCK fixes it).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/errcodes.h"
#include "core/errors.h"
#include "expr/builtins.h"
#include "expr/format.h"
#include "expr/term.h"
#include "platform/platform.h"

namespace qb {

namespace {

const char* const kDayNames[7] = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
};
const char* const kMonthNames[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};
const char kUnknown[] = "Unknown";

// 1 = Sunday ... 7 = Saturday; 0 for the blank date.
int dayOfWeek(DayNumber day) {
    if (day == kBlankDate) return 0;
    int r = static_cast<int>((static_cast<long long>(day) + 4) % 7);
    return (r < 0 ? r + 7 : r) + 1;
}

// One integer as the standard string-to-integer conversion reads it
// (leading blanks, optional sign); false when no digit follows.
bool readInteger(const char*& p, int& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    out = static_cast<int>(v);
    p = end;
    return true;
}

}  // namespace

// --- bodies --------------------------------------------------------------------

void fnCdow(Term* a, int) {
    int dow = dayOfWeek(a[0].date);
    setStringRef(a[0], dow ? kDayNames[dow - 1] : kUnknown);
}

void fnCmonth(Term* a, int) {
    int month = a[0].date == kBlankDate ? 0 : ymdFromDate(a[0].date).month;
    setStringRef(a[0], month >= 1 && month <= 12 ? kMonthNames[month - 1] : kUnknown);
}

// "month/day/year"; a year below 100 is in the 1900s when month and day are
// both non-zero; 0/0/0 is the blank date.
void fnCtod(Term* a, int) {
    const char* p = termCString(a[0]);
    int month = 0, day = 0, year = 0;
    if (!readInteger(p, month) || *p++ != '/') raiseError(kErrDateFormat);
    if (!readInteger(p, day) || *p++ != '/') raiseError(kErrDateFormat);
    if (!readInteger(p, year)) raiseError(kErrDateFormat);
    if (year < 100 && month != 0 && day != 0) year += 1900;
    setDate(a[0], dateFromYMD(year, month, day));
}

void fnDate(Term* a, int) {
    ClockTime now = platformNow();
    setDate(a[0], dateFromYMD(now.year, now.month, now.day));
}

void fnTime(Term* a, int) {
    ClockTime now = platformNow();
    char text[16];
    int n = std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour % 100, now.minute % 100,
                          now.second % 100);
    setStringCopy(a[0], n, text);
}

void fnDay(Term* a, int) { setNumber(a[0], ymdFromDate(a[0].date).day); }
void fnMonth(Term* a, int) { setNumber(a[0], ymdFromDate(a[0].date).month); }
void fnYear(Term* a, int) { setNumber(a[0], ymdFromDate(a[0].date).year); }
void fnDow(Term* a, int) { setNumber(a[0], dayOfWeek(a[0].date)); }

void fnDtoc(Term* a, int) {
    CountedText text = displayText(a[0], -1, -1);
    setStringCopy(a[0], text.length, text.chars);
}

}  // namespace qb
