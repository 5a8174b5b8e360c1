// Table files: the byte contract (unchanged files stay unchanged, the header
// rewrite with today's date and computed offsets, appending over an end
// mark), physical positioning with its beginning and end rules, damaged
// files refused without writing or leaking, field values of every type,
// and the read-ahead window (writes seen and kept, few system calls).
#include "unit/db/db_fixture.h"

#include "platform/readahead.h"

namespace qb {
namespace {

using test::Bytes;
using test::catchRaised;
using test::tableImage;

class TableFileTest : public test::DbTest {};

// Two passes over one file: the first only reads, so closing must not even refresh the date; the
// second marks a record deleted, which also brings the header rewrite.
TEST_F(TableFileTest, UnchangedTableStaysByteForByteAndChangedHeaderGetsTodayAndOffsets) {
    Bytes image =
        tableImage({{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}}, {"Ada        36", "Bram       52"});
    std::string p = write("t.dbf", image);
    TableHandle* t = openTable(p.c_str());
    EXPECT_EQ(recordCount(t), 2u);
    getBlock(t->recordCache, 2);  // reads only
    isDeleted(t);
    gotoRecord(t, 2, Whence::Absolute);
    closeTable(t);
    EXPECT_EQ(readFile(p), image);

    t = openTable(p.c_str());
    gotoRecord(t, 2, Whence::Absolute);
    markDeleted(t);
    closeTable(t);
    Bytes after = readFile(p);
    Bytes expected = image;
    // The year byte counts from 1900, so 126 means 2026. These constants hold only while the code
    // under test sees 2026-03-23 as today.
    expected[1] = 126;
    expected[2] = 3;
    expected[3] = 23;  // 2026-03-23
    // Descriptors are 32 bytes each and start at byte 32; a field's offset sits in bytes 12 and 13
    // of its descriptor, low byte first.
    expected[32 + 12] = 0;
    expected[32 + 13] = 0;  // NAME at 0
    expected[64 + 12] = 10;
    expected[64 + 13] = 0;                                    // AGE at 10
    // Record 2 starts one record length past the header: 1 flag byte + 10 + 3 = 14. Reading only
    // the low byte of the header length is enough for a header this small.
    expected[static_cast<std::size_t>(image[8]) + 14] = '*';  // record 2's flag
    EXPECT_EQ(after, expected);
}

// With no records the end position is count + 1 = 1, so going to record 1 succeeds but lands on no
// record, and write access raises 0x1001.
TEST_F(TableFileTest, EmptyTableSitsAtEndOnRecordOne) {
    std::string p = write("e.dbf", tableImage({{"NAME", 'C', 4, 0}}, {}, false));
    TableHandle* t = openTable(p.c_str());
    EXPECT_EQ(positionState(t), PositionState::AtEnd);
    EXPECT_EQ(recordNumber(t), 1u);
    EXPECT_EQ(gotoRecord(t, 1, Whence::Absolute), 1u);
    EXPECT_EQ(gotoRecord(t, 1, Whence::Absolute), 1u);
    EXPECT_EQ(catchRaised([&] { recordForWrite(t); }).code, 0x1001);
    gotoRecord(t, 0, Whence::Absolute);  // the beginning of an empty table
    EXPECT_EQ(positionState(t), PositionState::AtBegin);
    EXPECT_EQ(catchRaised([&] { markDeleted(t); }).code, 0x1001);
    closeTable(t);
    // 32 bytes of header, one 32-byte descriptor and the terminator make 65; closing adds no end
    // mark.
    EXPECT_EQ(readFile(p).size(), 65u);  // nothing was written
}

TEST_F(TableFileTest, PositioningRules) {
    TableHandle* t = openTable(people(3).c_str());
    // A relative move of 0 stays on record 1, while an absolute 0 also reports record 1 but sets
    // the beginning state, so the number alone does not tell the two apart.
    EXPECT_EQ(gotoRecord(t, 0, Whence::Relative), 1u);
    EXPECT_EQ(gotoRecord(t, 0, Whence::Absolute), 1u);
    EXPECT_EQ(positionState(t), PositionState::AtBegin);
    EXPECT_EQ(catchRaised([&] { gotoRecord(t, -5, Whence::Absolute); }).code, 0x3005);
    EXPECT_EQ(positionState(t), PositionState::AtBegin);
    // The beginning counts as record 1 for a relative move: 1 + 2 = 3.
    EXPECT_EQ(gotoRecord(t, 2, Whence::Relative), 3u);
    EXPECT_EQ(positionState(t), PositionState::OnRecord);
    EXPECT_EQ(gotoRecord(t, 1, Whence::Relative), 4u);
    EXPECT_EQ(positionState(t), PositionState::AtEnd);
    const std::uint8_t* blank = recordForRead(t);
    // The returned pointer addresses the first field, so the deletion flag is one byte before it;
    // 1 + 10 + 3 = 14 blanks cover the whole record.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blank) - 1, 14), std::string(14, ' '));
    EXPECT_FALSE(isDeleted(t));
    EXPECT_EQ(catchRaised([&] { gotoRecord(t, 1, Whence::Relative); }).code, 0x1001);
    EXPECT_EQ(recordNumber(t), 4u);
    // FromLast counts from the last record, not from the end position: 3 - 1 = 2. It also shows
    // that the refused move before it left the table usable.
    EXPECT_EQ(gotoRecord(t, -1, Whence::FromLast), 2u);
    EXPECT_EQ(catchRaised([&] { gotoRecord(t, 1, static_cast<Whence>(3)); }).code, 0x3004);
    closeTable(t);
}

// Three descriptors end at 32 + 3 * 32 = 128, which leaves two bytes, 0x0D and 0x00; the extra
// byte must not be taken for part of a fourth field.
TEST_F(TableFileTest, HeaderOf130BytesHoldsThreeFields) {
    Bytes image =
        tableImage({{"A", 'C', 1, 0}, {"B", 'C', 2, 0}, {"C", 'C', 3, 0}}, {"abbccc"}, true, 130);
    ASSERT_EQ(image[128], 0x0D);
    ASSERT_EQ(image[129], 0x00);
    TableHandle* t = openTable(write("h.dbf", image).c_str());
    int n = 0;
    const FieldDescriptor* f = fieldList(t, &n);
    EXPECT_EQ(n, 3);
    // Offsets leave out the deletion flag: A is at 0, B at 1 and C at 1 + 2 = 3.
    EXPECT_EQ(f[2].offset, 3);
    Term v{};
    getFieldValue(t, f[2], v);
    EXPECT_EQ(std::string(v.chars, v.length), "ccc");
    closeTable(t);
}

TEST_F(TableFileTest, DamagedTablesAreRefusedWithoutWritingOrLeaking) {
    Bytes good = tableImage({{"NAME", 'C', 10, 0}}, {"x", "y"});
    // Each damaged image is a fresh copy of the good one with a single byte changed, so a case
    // fails for one reason only.
    auto with = [&](std::size_t at, std::uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    Bytes shortFile(good.begin(), good.begin() + 40);
    // With one field the terminator belongs at 32 + 32 = 64.
    Bytes noTerminator = with(64, 0x20);
    Bytes header64 = with(8, 64);  // terminator would sit on record bytes
    Bytes header20 = with(8, 20);
    // Byte 9 is the high byte of the header length; 0x80 there sets the sign bit of a 16-bit
    // value.
    Bytes headerNegative = with(9, 0x80);
    Bytes tooManyRecords = with(4, 3);   // two records in the file
    // The fields need 1 + 10 = 11 bytes with the deletion flag, more than the 5 claimed.
    Bytes recordTooShort = with(10, 5);  // NAME (10) does not fit
    Bytes recordZero = with(10, 0);
    // Three fields need a header of 129 bytes; cut to 100, the file ends inside the descriptors,
    // which gives the end-of-file code 0x1001 and not 0x3001.
    Bytes truncatedHeader =
        tableImage({{"A", 'C', 1, 0}, {"B", 'C', 1, 0}, {"C", 'C', 1, 0}}, {}, false);
    truncatedHeader.resize(100);
    struct Case {
        const char* what;
        Bytes bytes;
        int code;
    } cases[] = {
        {"short", shortFile, 0x1001},
        {"version 4", with(0, 0x04), 0x300E},
        {"no terminator", noTerminator, 0x3001},
        {"header 64", header64, 0x3001},
        {"header 20", header20, 0x3001},
        {"header negative", headerNegative, 0x3001},
        {"count beyond file", tooManyRecords, 0x1001},
        {"record too short", recordTooShort, 0x3001},
        {"record length 0", recordZero, 0x3001},
        {"header cut short", truncatedHeader, 0x1001},
    };
    // Baselines for the two memory tags: after each refused open the block counts must be back at
    // these values, or the error path has kept a buffer.
    MemUsage dat = memUsage(TagDbhDat), lru = memUsage(TagLruBuf);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string p = write("bad.dbf", c.bytes);
        EXPECT_EQ(catchRaised([&] { openTable(p.c_str()); }).code, c.code);
        EXPECT_EQ(readFile(p), c.bytes);
        EXPECT_EQ(memUsage(TagDbhDat).count, dat.count);
        EXPECT_EQ(memUsage(TagLruBuf).count, lru.count);
    }
    test::Caught missing = catchRaised([&] { openTable(path("none.dbf").c_str()); });
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.text, path("none.dbf"));

    // Version byte 0x83 is accepted as well as the usual one, in contrast to 0x04 above.
    TableHandle* t = openTable(write("v83.dbf", with(0, 0x83)).c_str());
    closeTable(t);
}

TEST_F(TableFileTest, AppendOverwritesEndMarkAndWritesNone) {
    Bytes image = tableImage({{"NAME", 'C', 4, 0}}, {"abcd"}, true);
    std::string p = write("a.dbf", image);
    TableHandle* t = openTable(p.c_str());
    appendBlank(t);
    EXPECT_EQ(recordNumber(t), 2u);
    EXPECT_EQ(recordCount(t), 2u);
    EXPECT_FALSE(isDeleted(t));
    Term v{};
    setStringRef(v, "wxyz");
    // This must come before the second append, which makes the new blank record the current one.
    putFieldValue(t, *fieldByName(t, "NAME"), v);
    appendBlank(t);
    closeTable(t);
    Bytes after = readFile(p);
    // The one-byte end mark is overwritten by the first new record and not written again, so the
    // file grows by two 5-byte records less 1.
    ASSERT_EQ(after.size(), image.size() - 1 + 10);
    EXPECT_EQ(after[4], 3);
    // The last 15 bytes are all three records, each a blank flag followed by four characters.
    EXPECT_EQ(std::string(after.end() - 15, after.end()), " abcd wxyz     ");
}

TEST_F(TableFileTest, FieldValuesOfEveryType) {
    // The lower-case type letter is deliberate: the field must load as an ordinary 'C' field,
    // checked below through fieldByNumber, which counts from 1. The second row has text that is no
    // valid number, date or logical.
    Bytes image = tableImage({{"NAME", 'c', 6, 0},
                              {"PAY", 'N', 7, 2},
                              {"BORN", 'D', 8, 0},
                              {"OK", 'L', 1, 0},
                              {"NOTES", 'M', 10, 0},
                              {"RATE", 'F', 4, 0}},
                             {"Ada     12.5019900312y0000000001 1.5", "Bo         xx  1990  ?"});
    std::string p = write("f.dbf", image);
    TableHandle* t = openTable(p.c_str());
    auto field = [&](const char* n) { return *fieldByName(t, n); };
    Term v{};
    getFieldValue(t, field("NAME"), v);
    EXPECT_EQ(v.type, TermType::Character);
    EXPECT_EQ(std::string(v.chars, v.length), "Ada   ");
    getFieldValue(t, field("PAY"), v);
    EXPECT_DOUBLE_EQ(v.number, 12.5);
    EXPECT_EQ(v.width, 7);
    EXPECT_EQ(v.decimals, 2);
    getFieldValue(t, field("BORN"), v);
    EXPECT_EQ(v.date, dateFromYMD(1990, 3, 12));
    getFieldValue(t, field("OK"), v);
    EXPECT_TRUE(v.logical);
    getFieldValue(t, field("NOTES"), v);
    EXPECT_EQ(v.type, TermType::Memo);
    // A memo field can be read as a term but not stored, and type F cannot even be read; both
    // raise 0x4017. Field names are matched by case, so "name" finds nothing.
    EXPECT_EQ(catchRaised([&] { putFieldValue(t, field("NOTES"), v); }).code, 0x4017);
    EXPECT_EQ(catchRaised([&] { getFieldValue(t, field("RATE"), v); }).code, 0x4017);
    EXPECT_EQ(fieldByName(t, "name"), nullptr);
    EXPECT_EQ(fieldByNumber(t, 1)->type, 'C');

    gotoRecord(t, 2, Whence::Absolute);
    getFieldValue(t, field("BORN"), v);
    // Eight characters that do not form a full date read as the blank date rather than raising an
    // error, and '?' reads as false.
    EXPECT_EQ(v.date, kBlankDate);
    getFieldValue(t, field("OK"), v);
    EXPECT_FALSE(v.logical);

    // PAY is 7 wide with 2 decimals, so 1234.567 is rounded to 1234.57, which fills the field
    // exactly.
    Term n = test::num(1234.567);
    putFieldValue(t, field("PAY"), n);
    Term d{};
    setDate(d, dateFromYMD(2001, 2, 3));
    putFieldValue(t, field("BORN"), d);
    Term l = test::logical(true);
    putFieldValue(t, field("OK"), l);
    // A number cannot go into a logical field; the T stored just before must survive the refusal,
    // as the bytes compared below show.
    EXPECT_EQ(catchRaised([&] { putFieldValue(t, field("OK"), n); }).code, 0x4002);
    closeTable(t);
    Bytes after = readFile(p);
    // A record is 1 + 6 + 7 + 8 + 1 + 10 + 4 = 37 bytes. Bytes 7 to 22 of record 2, after the flag
    // and NAME, are PAY, BORN and OK.
    std::size_t rec2 = static_cast<std::size_t>(after[8] | (after[9] << 8)) + 37;
    EXPECT_EQ(std::string(after.begin() + static_cast<long>(rec2) + 7,
                          after.begin() + static_cast<long>(rec2) + 23),
              "1234.5720010203T");
}

TEST_F(TableFileTest, WritesAreSeenAndKeptThroughTheReadAheadWindow) {
    constexpr int kRecords = 20000;  // 280 KB: the window moves several times
    std::string p = people(kRecords);
    TableHandle* t = openTable(p.c_str());
    const FieldDescriptor& age = *fieldByName(t, "AGE");
    for (std::uint32_t r = 1; r <= kRecords; ++r) {
        gotoRecord(t, static_cast<std::int32_t>(r), Whence::Absolute);
        // The values run from 1 to 997, so each fits the three digits of AGE, and neighbouring
        // records differ, which exposes a read from the wrong record.
        Term v = test::num(static_cast<double>(r % 997 + 1));
        putFieldValue(t, age, v);
        // The flag and the field are changed in the same record, so neither write may undo the
        // other.
        if (r % 7 == 0) markDeleted(t);
    }
    // Read back in reverse (every window refilled after the writes).
    for (std::uint32_t r = kRecords; r >= 1; --r) {
        gotoRecord(t, static_cast<std::int32_t>(r), Whence::Absolute);
        Term v{};
        getFieldValue(t, age, v);
        ASSERT_DOUBLE_EQ(v.number, r % 997 + 1) << r;
        ASSERT_EQ(isDeleted(t), r % 7 == 0) << r;
    }
    closeTable(t);
    t = openTable(p.c_str());
    // The counter is cumulative, so its value after opening is subtracted to count the scan alone.
    std::uint64_t calls = raSystemCalls(t->io);
    for (std::uint32_t r = 1; r <= kRecords; ++r) {
        gotoRecord(t, static_cast<std::int32_t>(r), Whence::Absolute);
        Term v{};
        getFieldValue(t, age, v);
        ASSERT_DOUBLE_EQ(v.number, r % 997 + 1);
    }
    // 20000 * 14 = 280000 bytes need five windows of 65536; the limit leaves some room but fails
    // if records are read one by one.
    EXPECT_LT(raSystemCalls(t->io) - calls, 10u);  // 280 KB in 64 KB windows
    closeTable(t);
}

TEST_F(TableFileTest, InformationAndDefaultFieldList) {
    std::vector<test::FieldSpec> fields;
    std::vector<std::string> names;
    // All names are stored before any c_str() is taken, because growth of the vector could move
    // the strings and invalidate the pointers.
    for (int i = 0; i < 34; ++i) names.push_back("F" + std::to_string(i));
    for (int i = 0; i < 34; ++i)
        fields.push_back({names[static_cast<std::size_t>(i)].c_str(), i % 2 ? 'N' : 'C', 2, 0});
    TableHandle* t = openTable(write("wide.dbf", tableImage(fields, {})).c_str());
    TableInfo info = tableInfo(t);
    EXPECT_EQ(info.year, 1999);
    EXPECT_EQ(info.month, 1);
    EXPECT_EQ(info.day, 2);
    EXPECT_EQ(info.slotCount, 10);
    // 34 fields of 2 bytes plus the deletion flag make 69.
    EXPECT_EQ(info.recordLength, 69);
    EXPECT_EQ(lastUpdate(t), dateFromYMD(1999, 1, 2));
    char list[512];
    defaultFieldList(t, false, list, sizeof list);
    EXPECT_EQ(std::string(list).substr(0, 9), "F0,F1,F2,");
    // The list stops at 30 names although the table has 34 fields.
    EXPECT_EQ(std::count(list, list + std::strlen(list), ','), 29);  // 30 names
    defaultFieldList(t, true, list, sizeof list);
    EXPECT_EQ(std::string(list).substr(0, 9), "F1,F3,F5,");
    // With the numeric-only argument the 17 odd-numbered fields stay under that limit, so none is
    // dropped.
    EXPECT_EQ(std::count(list, list + std::strlen(list), ','), 16);  // all 17 numeric fields
    closeTable(t);
}

}  // namespace
}  // namespace qb
