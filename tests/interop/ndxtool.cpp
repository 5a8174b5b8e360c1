// ndxtool: drives the index engine for the interoperability test with
// another reader of index files.
//   ndxtool index TABLE EXPR OUT.NDX     build a new index (as INDEX ON)
//   ndxtool churn TABLE NDX SEED N       N random changes and appends, kept
//                                        up to date by insertion
//   ndxtool walk TABLE NDX               the walk: record TAB key, one a line
//                                        (numbers and dates as the double)
// Exit status 0 on success, 2 on an error (reported on stderr).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "db/dbstate.h"
#include "db/index.h"
#include "db/workarea.h"
#include "expr/evaluator.h"
#include "expr/mvars.h"

using namespace qb;

namespace {

// The table is opened last, on top of the freshly created state; index, churn and walk take no
// table argument and pick it up through currentTable().
void setUp(const char* table) {
    arenaCreate(65535);
    forgetWorkAreas();
    resetSettings();
    setTempSpaceSize(kDefaultTempSpace);
    mvarsInit();
    installTableState();
    useTable(table, nullptr);
}

// The key's type and length come from evaluating expr on record 1. A character result of 10 bytes
// gives a key length of 10; a number or date gives 8, the size of a double.
int index(const char* expr, const char* out) {
    TableHandle* t = currentTable();
    gotoRecord(t, 1, Whence::Absolute);
    pushTemp();
    Term& v =
        resolveTerm(*evaluateText(expr), TermType::Character | TermType::Numeric | TermType::Date);
    bool numeric = v.type != TermType::Character;
    int length = numeric ? 8 : v.length;
    // numeric and length were copied out of v above, so nothing reads the temporary result once
    // its mark is popped.
    popTemp();
    createIndex(out, expr, numeric, length);
    openIndex(t, -1, out);
    buildIndexes(t, nullptr, nullptr);
    return 0;
}

// The index is opened before the first change, so each change meets an open index. With one C
// library the same seed repeats the same sequence.
int churn(const char* ndx, unsigned seed, int n) {
    TableHandle* t = currentTable();
    openIndex(t, -1, ndx);
    std::srand(seed);
    int fieldCount = 0;
    const FieldDescriptor* fields = fieldList(t, &fieldCount);
    for (int i = 0; i < n; ++i) {
        // About one round in five appends. The others pick a record from 1 to the current count,
        // which is read anew each time, so appended records can be changed later.
        if (std::rand() % 5 == 0) appendBlank(t);
        else gotoRecord(t, 1 + std::rand() % static_cast<int>(recordCount(t)), Whence::Absolute);
        for (int f = 0; f < fieldCount; ++f) {
            Term v{};
            char text[16];
            pushTemp();
            switch (fields[f].type) {
            case 'C':
                // Only K000 to K089 can occur, so larger tables are bound to hold duplicate keys.
                std::snprintf(text, sizeof text, "K%03d", std::rand() % 90);
                setStringFromC(v, text);
                break;
            case 'N': setNumber(v, std::rand() % 60); break;
            case 'D':
                // Years run from 1950 to 1989, and days stop at 28 so that every month has the
                // day.
                setDate(v, dateFromYMD(1950 + std::rand() % 40, 1 + std::rand() % 12,
                                       1 + std::rand() % 28));
                break;
            // Field types other than C, N and D stay as they are. The continue skips the popTemp
            // below, so the mark is popped here.
            default: popTemp(); continue;
            }
            putFieldValue(t, fields[f], v);
            popTemp();
        }
    }
    gotoRecord(t, 1, Whence::Absolute);
    return 0;
}

int walk(const char* ndx) {
    TableHandle* t = currentTable();
    int slot = openIndex(t, -1, ndx);
    IndexHandle* ix = indexInSlot(t, slot);
    setOrder(t, slot);
    for (moveInOrder(t, 1, Whence::Absolute); onRecord(t); moveInOrder(t, 1, Whence::Relative)) {
        const std::uint8_t* k = evaluateKey(t, ix);
        if (ix->header.keyType == 1) {
            double d;
            // k is a byte pointer with no promised alignment, so the double is copied out, not
            // read through a cast.
            std::memcpy(&d, k, sizeof d);
            std::printf("%u\t%.1f\n", recordNumber(t), d);
        } else {
            // The precision limits the output to keyLength bytes, so the key needs no terminating
            // NUL.
            std::printf("%u\t%.*s\n", recordNumber(t), ix->header.keyLength,
                        reinterpret_cast<const char*>(k));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: ndxtool index|churn|walk TABLE ...\n");
        return 2;
    }
    std::string mode = argv[1];
    // Stays 2 when the mode is unknown or its argument count is wrong: walk needs argc 4, index 5,
    // churn 6.
    int rc = 2;
    // Declared outside the try block so that the handler can still ask it for the code and text.
    CatchFrame frame;
    try {
        setUp(argv[2]);
        if (mode == "index" && argc == 5) rc = index(argv[3], argv[4]);
        else if (mode == "churn" && argc == 6)
            rc = churn(argv[3], static_cast<unsigned>(std::atoi(argv[4])), std::atoi(argv[5]));
        else if (mode == "walk" && argc == 4) rc = walk(argv[3]);
        // Inside the try block, so an error raised while closing also ends in status 2.
        closeAllAreas();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        std::fprintf(stderr, "ndxtool: error 0x%04X %s\n", frame.code(),
                     frame.text() ? frame.text() : "");
        return 2;
    }
    return rc;
}
