// fuzz_table: the table opener and record reader on arbitrary .dbf bytes.
//
// The input is written to t.dbf in the scratch directory and opened through
// the engine (useTable, as USE does), then worked on by a fixed session of
// steps, each what one command does and each under its own catch frame, as
// separate command lines would be: GO TOP, LIST (every record, every
// field), GO BOTTOM, SKIP -1, GO n, REPLACE of every field, APPEND BLANK
// with a REPLACE, DELETE and RECALL; then the table is closed (header
// rewritten) and opened again and listed, so what the engine wrote is read
// back.
//
// When the table commands are in, each step becomes its command line
// (kSession's text) run through qbfuzz::runLines; the engine calls stay the
// reference of what each line does.
#include <cstdio>

#include "db/dbhut.h"
#include "db/dbstate.h"
#include "db/workarea.h"
#include "expr/evaluator.h"
#include "expr/format.h"
#include "expr/term.h"
#include "fuzz/entry.h"
#include "fuzz/harness.h"

namespace {

using qb::TableHandle;
using qb::Whence;

// Reads every field of the current record and gives each its display text.
void readRecord(TableHandle* t) {
    qb::recordForRead(t);
    (void)qb::isDeleted(t);
    int count = 0;
    const qb::FieldDescriptor* fields = qb::fieldList(t, &count);
    for (int i = 0; i < count; ++i) {
        qb::TempMarkGuard mark;
        qb::Term v{};
        qb::getFieldValue(t, fields[i], v);
        if (v.type != qb::TermType::Memo) qb::displayText(v, -1, -1);
    }
}

// LIST: from the top through at most 200 records in order.
void listAll(TableHandle* t) {
    qb::moveInOrder(t, 1, Whence::Absolute);
    for (int i = 0; i < 200 && qb::onRecord(t); ++i) {
        readRecord(t);
        qb::moveInOrder(t, 1, Whence::Relative);
    }
}

// REPLACE every field of the current record with a value of its type.
void replaceAll(TableHandle* t) {
    int count = 0;
    const qb::FieldDescriptor* fields = qb::fieldList(t, &count);
    for (int i = 0; i < count; ++i) {
        qb::Term v{};
        switch (fields[i].type) {
        case 'N':
        case 'n': qb::setNumberExact(v, -42.5, 10, 2); break;
        case 'D':
        case 'd': qb::setDate(v, qb::DayNumber{2461123}); break;
        case 'L':
        case 'l': qb::setLogical(v, true); break;
        default: qb::setStringRef(v, "Quillbarrow fuzz value"); break;
        }
        qb::CatchFrame frame;
        try {
            qb::putFieldValue(t, fields[i], v);
        } catch (qb::Raised& r) {
            if (!frame.caught(r)) throw;
        }
    }
}

template <class Step>
void step(Step&& s) {
    TableHandle* t = qb::currentTable();
    if (!t) return;
    qb::CatchFrame frame;
    try {
        s(t);
    } catch (qb::Raised& r) {
        if (!frame.caught(r)) throw;
    }
}

void session() {
    qb::useTable("t.dbf", nullptr);
    step([](TableHandle* t) { qb::moveInOrder(t, 1, Whence::Absolute); });  // GO TOP
    step(listAll);                                                          // LIST
    step([](TableHandle* t) {
        qb::moveInOrder(t, 0, Whence::FromLast);
        readRecord(t);
    });  // GO BOTTOM
    step([](TableHandle* t) {
        qb::moveInOrder(t, -1, Whence::Relative);
        readRecord(t);
    });                        // SKIP -1
    step([](TableHandle* t) {  // GO n
        qb::gotoRecord(t, static_cast<std::int32_t>(qb::recordCount(t) / 2 + 1), Whence::Absolute);
        readRecord(t);
    });
    step([](TableHandle* t) {
        qb::moveInOrder(t, 1, Whence::Absolute);
        replaceAll(t);
    });  // REPLACE
    step([](TableHandle* t) {
        qb::appendBlank(t);
        replaceAll(t);
        readRecord(t);
    });  // APPEND BLANK
    step([](TableHandle* t) {
        qb::markDeleted(t);
        qb::recallRecord(t);
        qb::markDeleted(t);
    });
    qb::closeCurrentArea();  // USE
    qb::useTable("t.dbf", nullptr);
    step(listAll);
    qb::closeCurrentArea();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return -1;
    qbfuzz::runInput("", 0, [&] {
        qb::installTableState();
        if (std::FILE* f = std::fopen("t.dbf", "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
        session();
    });
    return 0;
}
