// listrecs: record listings and DIR (see listrecs.h).
#include "dbcmd/listrecs.h"

#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/files.h"
#include "db/dbhut.h"
#include "db/scope.h"
#include "db/workarea.h"
#include "dbcmd/tablecmd.h"
#include "expr/evaluator.h"
#include "screen/output.h"

namespace qb {

namespace {

// Produces two kinds of listing: the records of the current scope, and the files or tables of a
// directory. For records, an expression list is evaluated once per record, and the first
// evaluation also supplies the widths for the headings. DIR first decides whether its argument
// means a directory; if so it builds a "*.dbf" pattern and reads each table's header, otherwise it
// prints the matching entries directly. A line counter is passed by reference down to the pager,
// so one count runs through the whole listing.
const char* namePart(const DirEntry& e) { return e.name + fileNamePart(e.name); }

// A record number as "%7ld" writes it (no NUL); the length, 7 to 10.
std::size_t formatRecordNumber(char* out, std::uint32_t number) {
    // Ten digits hold the largest 32-bit value, 4294967295. They are collected lowest first and
    // copied out backwards: 42 gives '2', '4', then five blanks and "42".
    char digits[10];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    std::size_t used = 0;
    for (std::size_t pad = n; pad < 7; ++pad) out[used++] = ' ';
    while (n > 0) out[used++] = digits[--n];
    return used;
}

// The plain file listing of the matches of a pattern already started.
void listFiles(DirEntry& e, int& lines) {
    do {
        // Skipped before the pager is called, so entries that are not shown cannot cause a pause.
        if (e.flags & (kDirFlagDirectory | kDirFlagHidden)) continue;
        pause(lines);
        // Date and time are packed bit fields. A date of 7791 gives 15 + 1980 = 1995, month 3, day
        // 15; a time of 29637 gives 14:30:10, since seconds are stored in units of two.
        int year = (e.date >> 9) + 1980, month = (e.date >> 5) & 15, day = e.date & 31;
        int hours = e.time >> 11, minutes = (e.time >> 5) & 63, seconds = (e.time & 31) * 2;
        printText("\n%-12s %7ld %02d/%02d/%02d %02d:%02d:%02d", namePart(e),
                  static_cast<long>(e.size()), month, day, year - 1900, hours, minutes, seconds);
    } while (findNextFile(&e) == 0);
}

// The table a directory entry names, when some work area has it open: its
// counts are newer than the file's header.
TableHandle* openCopyOf(const char* name) {
    char wanted[kPathBufferSize];
    // Both names are resolved to real paths, so different spellings of one file still match. If
    // the wanted name cannot be resolved, the caller opens the file itself.
    if (!realFilePath(name, wanted, sizeof wanted)) return nullptr;
    for (int n = 1; n <= areaCount(); ++n) {
        TableHandle* t = areaTable(n);
        char open[kPathBufferSize];
        if (t && realFilePath(t->name, open, sizeof open) && std::strcmp(open, wanted) == 0)
            return t;
    }
    return nullptr;
}

void printTableLine(const DirEntry& e, const TableHandle* t, int& lines) {
    TableInfo info = tableInfo(t);
    pause(lines);
    printText("\n%-17s %8ld     %02d/%02d/%02d     %8ld", namePart(e),
              static_cast<long>(info.recordCount), info.month, info.day, info.year - 1900,
              static_cast<long>(e.size()));
}

void listTables(const char* prefix, int& lines) {
    char pattern[kPathBufferSize + 8];
    std::size_t n = std::strlen(prefix);
    // The sizeof of the literal counts its NUL, so this one test covers the prefix, the five
    // pattern characters and the terminator.
    if (n + sizeof "*.dbf" > sizeof pattern) raiseNameTooLong(prefix);
    std::memcpy(pattern, prefix, n);
    std::memcpy(pattern + n, "*.dbf", sizeof "*.dbf");
    DirEntry e;
    if (findFirstFile(pattern, &e) != 0) {
        writeText("\nNo files found.");
        return;
    }
    writeText("\nDatabase Files    # Records    Last Update      Size");
    do {
        if (e.flags & kDirFlagDirectory) continue;
        if (const TableHandle* open = openCopyOf(e.name)) {
            printTableLine(e, open, lines);
            continue;
        }
        TableHandle* t = nullptr;
        CatchFrame frame;
        try {
            t = openTable(e.name);
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            // Only these two errors mean that the file is not a usable table, and they cost one
            // line of the listing. Any other error ends the command.
            if (frame.code() != kErrNotATable && frame.code() != kErrBadTableHeader) reraise(frame);
            printText("\n%-17s Probably not a KORVA database.", namePart(e));
            continue;
        }
        // The first frame is taken off before the next one is set up, so an error while printing
        // reaches the handler that closes the table.
        frame.pop();
        CatchFrame closing;
        try {
            printTableLine(e, t, lines);
        } catch (Raised& r) {
            if (!closing.caught(r)) throw;
            // This table was opened just for its header and belongs to no work area here, so it
            // must be closed on the error path as well.
            closeTable(t);
            reraise(closing);
        }
        closeTable(t);
    } while (findNextFile(&e) == 0);
}

}  // namespace

void listRecords(bool paged, bool withoutNumbers, ArgSlots& slots, int listSlot) {
    useOutputWindow();
    TableHandle* t = requireTable();
    ExpressionList list(slotTerm(slots, listSlot), t, false);
    int lines = 0;
    bool first = true;
    walkScope(currentScope(), [&] {
        // A mark per record frees the temporaries of each evaluation, so a long walk does not pile
        // them up.
        pushTemp();
        CatchFrame frame;
        try {
            int n = list.evaluate();
            // Headings need the values' widths, so they wait for the first evaluation; a scope
            // without records prints none.
            if (first) {
                printHeadings(withoutNumbers ? "\n" : "\nRecord# ", list, n);
                ++lines;
                first = false;
            }
            if (paged) pause(lines);
            // The line start: newline, the record number as "%7ld" (unless
            // left out) and the deletion mark, in one write.
            char start[16];
            // At most 13 of the 16 bytes are used: the newline, ten digits, the mark and the NUL.
            std::size_t used = 0;
            start[used++] = '\n';
            if (!withoutNumbers) used += formatRecordNumber(start + used, recordNumber(t));
            start[used++] = isDeleted(t) ? '*' : ' ';
            start[used] = '\0';
            writeText(start);
            for (int i = 0; i < n; ++i) {
                if (i > 0) writeText(" ");
                printValuePadded(list.value(i), list.text(i));
            }
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            popTemp();
            reraise(frame);
        }
        popTemp();
    });
}

void dirCommand(std::uint16_t, std::uint16_t, ArgSlots& slots) {
    useOutputWindow();
    int lines = 0;
    const char* pattern = slotText(slots, kDirPatternSlot);
    if (!pattern) {
        listTables("", lines);
        return;
    }
    DirEntry e;
    if (findFirstFile(pattern, &e) != 0) {
        writeText("\nNo files found.");
        return;
    }
    std::size_t n = std::strlen(pattern);
    bool wild = std::strpbrk(pattern, "?*") != nullptr;
    bool directory = n > 0 && pattern[n - 1] == ':';
    // A name without wildcards whose first match is a directory asks for the tables inside it.
    // With "*.*" the listing stays one of files, even if a directory comes first.
    if (!wild && (e.flags & kDirFlagDirectory)) directory = true;
    if (!directory) {
        listFiles(e, lines);
        return;
    }
    // Drain the listing of the directory itself before the table listing.
    while (findNextFile(&e) == 0) {
    }
    char prefix[kPathBufferSize];
    if (n + 2 > sizeof prefix) raiseNameTooLong(pattern);
    std::memcpy(prefix, pattern, n + 1);
    // "DATA" becomes "DATA\" and is searched as "DATA\*.dbf"; "C:" gets no separator and gives
    // "C:*.dbf".
    if (pattern[n - 1] != '\\' && pattern[n - 1] != ':' && pattern[n - 1] != '/')
        std::strcat(prefix, "\\");
    listTables(prefix, lines);
}

}  // namespace qb
