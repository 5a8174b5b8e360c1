// dbhut: table files (see dbhut.h for the layout and the invariants).
//
// Reads and writes of record and header bytes go through the handle's
// read-ahead window; the window and the file descriptor are the only
// resources outside the arena.
#include "db/dbhut.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "core/bytes.h"
#include "core/files.h"
#include "core/xfree.h"
#include "platform/platform.h"
#include "platform/readahead.h"

namespace qb {

namespace {

// The probe covers the fixed 32-byte header and the 32 bytes after it. A file shorter than 64
// bytes fails in readAt with kErrEndOfFile before its version byte is looked at.
constexpr std::size_t kProbeBytes = 64;
constexpr std::uint8_t kTerminator = 0x0D;
constexpr int kMaxListNames = 30;

// --- index hooks -----------------------------------------------------------------------

void noIndexClose(TableHandle* t, int slot) { t->indexSlots[slot] = nullptr; }
void noBeginChange(TableHandle*) {}
// The flag must be cleared here: while it stays set, gotoRecord cannot take its short path and
// commitChange calls the hook again on each move.
void noCommitChange(TableHandle* t) { t->changePending = false; }

// Initializers follow the member order of IndexHooks. g_index is shared by all open tables, and
// setIndexHooks puts a default in place of each null member, so callers use its members without a
// check.
const IndexHooks kNoIndexes = {noIndexClose, noBeginChange, noCommitChange, gotoRecord};
IndexHooks g_index = kNoIndexes;

// --- raw file access through the window ------------------------------------------------

[[noreturn]] void raiseFromErrno() {
    osErrorFromErrno(errno);
    raiseOsError();
}

// Delivers all n bytes or raises: a failed read becomes the system error, a short one
// kErrEndOfFile.
void readAt(TableHandle* t, std::uint64_t offset, void* buffer, std::size_t n) {
    long long got = raRead(t->io, offset, buffer, n);
    if (got < 0) raiseFromErrno();
    if (static_cast<std::size_t>(got) < n) raiseError(kErrEndOfFile);
}

void writeAt(TableHandle* t, std::uint64_t offset, const void* buffer, std::size_t n) {
    if (raWrite(t->io, offset, buffer, n) < 0) raiseFromErrno();
}

// Precondition: number is at least 1, since number - 1 would wrap for 0. The casts make the
// product 64-bit, so large tables do not overflow. With header length 97 and record length 24,
// record 3 starts at 97 + 2 * 24 = 145.
std::uint64_t recordOffset(const TableHandle* t, std::uint32_t number) {
    return static_cast<std::uint64_t>(t->headerLength) +
           static_cast<std::uint64_t>(number - 1) * t->recordLength;
}

// --- the record cache's callbacks ------------------------------------------------------

void readRecord(void* owner, std::uint8_t* data, std::uint32_t key) {
    auto* t = static_cast<TableHandle*>(owner);
    // Keys outside 1 .. recordCount have no bytes in the file and read as blanks. Both the blank
    // record at the end position and the new record of appendBlank come from this case.
    if (key > t->recordCount || key == 0) {
        std::memset(data, ' ', t->recordLength);
        return;
    }
    readAt(t, recordOffset(t, key), data, t->recordLength);
}

void writeRecord(void* owner, std::uint8_t* data, std::uint32_t key) {
    auto* t = static_cast<TableHandle*>(owner);
    // discardWrites turns the write-back into a success that writes nothing, which lets
    // releaseHandle destroy a pool whose changed record cannot or must not reach the file.
    if (key == 0 || t->discardWrites) return;
    writeAt(t, recordOffset(t, key), data, t->recordLength);
}

// --- opening -----------------------------------------------------------------------------

void decodeDescriptor(const std::uint8_t* d, std::uint16_t offset, FieldDescriptor& f) {
    std::size_t n = 0;
    // A name may fill all 10 bytes without a NUL, so the loop stops at 10 and the terminator goes
    // to f.name[10] at the latest. Upper-casing here is what lets fieldByName use an exact
    // comparison.
    while (n < 10 && d[n] != 0) {
        f.name[n] = static_cast<char>(std::toupper(d[n]));
        ++n;
    }
    f.name[n] = '\0';
    f.type = static_cast<char>(std::toupper(d[11]));
    f.offset = offset;
    f.length = d[16];
    f.decimals = d[17];
}

// Reads and checks the header into `t` (file and window already open).
void loadHeader(TableHandle* t) {
    std::uint8_t probe[kProbeBytes];
    readAt(t, 0, probe, sizeof probe);
    // The high bit is masked off, so both 0x03 and 0x83 are accepted.
    if ((probe[0] & 0x7F) != 3) raiseError(kErrNotATable);
    // The length is read as signed, so values from 0x8000 up turn negative and fail the check
    // below.
    auto headerLength = static_cast<std::int16_t>(getLe16(probe + 8));
    // Example: length 97 gives 97 / 32 - 1 = 2 fields with the terminator at offset 96, the last
    // header byte. Length 96 also gives 2 fields, but offset 96 then lies outside the header and
    // the table is refused.
    int fieldCount = headerLength / kDescriptorSize - 1;
    // The terminator must lie inside the header.
    if (headerLength < kDescriptorSize + 1 || kDescriptorSize * (fieldCount + 1) >= headerLength)
        raiseError(kErrBadTableHeader);
    t->headerLength = headerLength;
    t->fieldCount = static_cast<std::int16_t>(fieldCount);
    // Each block is stored in the handle as soon as it is allocated, so when a later check raises,
    // openTable's catch frame can free it through releaseHandle.
    t->header =
        static_cast<std::uint8_t*>(memAlloc(static_cast<std::size_t>(headerLength), TagDbhDat));
    readAt(t, 0, t->header, static_cast<std::size_t>(headerLength));
    // A table without fields still gets one descriptor, so the request is never for zero bytes.
    t->fields = static_cast<FieldDescriptor*>(
        memAllocZero(static_cast<std::size_t>(fieldCount > 0 ? fieldCount : 1),
                     sizeof(FieldDescriptor), TagDbhDat));

    // Offsets count from the byte after the deletion flag. Lengths 10, 5 and 8 give offsets 0, 10
    // and 15 and a total of 23, so the record length must be at least 24. The sum is kept in 32
    // bits so that a total above 65535 is caught instead of wrapping.
    std::uint32_t running = 0;
    for (int i = 0; i < fieldCount; ++i) {
        std::uint8_t* d = t->header + kDescriptorSize * (i + 1);
        // Changes only the copy in memory; the file receives these bytes only if the table is
        // modified and closeTable rewrites the header.
        putLe16(d + 12, static_cast<std::uint16_t>(running));
        decodeDescriptor(d, static_cast<std::uint16_t>(running), t->fields[i]);
        running += d[16];
        if (running > 0xFFFF) raiseError(kErrBadTableHeader);
    }
    if (t->header[kDescriptorSize * (fieldCount + 1)] != kTerminator)
        raiseError(kErrBadTableHeader);

    t->recordCount = getLe32(t->header + 4);
    t->recordLength = getLe16(t->header + 10);
    // Every field must lie inside the record, after the deletion flag.
    if (t->recordLength == 0 || running + 1 > t->recordLength) raiseError(kErrBadTableHeader);
    // The file may be longer than the header and the counted records need, but not shorter. Header
    // 97 with 10 records of 24 bytes needs 337 bytes. A size that cannot be had is reported the
    // same way.
    long long size = raSize(t->io);
    std::uint64_t needed = static_cast<std::uint64_t>(headerLength) +
                           static_cast<std::uint64_t>(t->recordCount) * t->recordLength;
    if (size < 0 || static_cast<std::uint64_t>(size) < needed) raiseError(kErrEndOfFile);
}

// The first error of a release that goes on after failures.
struct FirstError {
    ErrorCode code = 0;
    char text[kErrorTextMax + 1] = {};
    bool any() const { return code != 0; }
};

// Runs one step of a release and swallows its error, so the next step still runs. Only the first
// error is recorded. Its text is copied because the frame ends with this function, and the last
// byte is set because strncpy leaves a cut text unterminated.
template <class F>
void attempt(FirstError& first, F&& work) {
    CatchFrame frame;
    try {
        work();
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (!first.any()) {
            first.code = frame.code();
            const char* text = frame.text();
            if (text) {
                std::strncpy(first.text, text, kErrorTextMax);
                first.text[kErrorTextMax] = '\0';
            }
        }
    }
}

void stampToday(std::uint8_t* header) {
    ClockTime now = platformNow();
    // The byte counts years from 1900, so 2025 is stored as 125; lastUpdate and tableInfo add the
    // 1900 back.
    header[1] = static_cast<std::uint8_t>((now.year - 1900) & 0xFF);
    header[2] = static_cast<std::uint8_t>(now.month);
    header[3] = static_cast<std::uint8_t>(now.day);
}

// Frees whatever the handle holds.  Nothing is written unless `writeBack`;
// with it, the first failure is kept in `first` and the release goes on.
void releaseHandle(TableHandle* t, bool writeBack, FirstError& first) {
    // The order matters. Index slots close while the handle is still whole, the pool writes its
    // record through t->io, the header follows, and only then are the window, the descriptor and
    // the memory given up. The handle itself goes last because the steps before it read its
    // members.
    if (writeBack) {
        for (int slot = 0; slot < kIndexSlots; ++slot) {
            if (t->indexSlots[slot]) attempt(first, [&] { g_index.closeIndexSlot(t, slot); });
        }
    }
    if (t->pool) {
        if (!writeBack) t->discardWrites = true;
        // A separate record tells whether this step failed, even when `first` already holds an
        // error from an index slot.
        FirstError step;
        attempt(step, [&] { destroyPool(t->pool); });
        if (step.any()) {
            // The record could not be written back: keep the error, drop
            // the record and free the pool all the same.
            if (!first.any()) first = step;
            // destroyPool stops at a failing write-back and leaves the pool valid, so it can be
            // called again; with discardWrites set, writeRecord no longer fails.
            t->discardWrites = true;
            destroyPool(t->pool);
        }
        t->pool = nullptr;
        t->recordCache = nullptr;
    }
    if (writeBack && t->header && t->modified && t->io) {
        stampToday(t->header);
        attempt(first,
                [&] { writeAt(t, 0, t->header, static_cast<std::size_t>(t->headerLength)); });
    }
    // raClose stands before the test of `first` so that the window is closed even after an earlier
    // error; only the reporting of its failure is skipped then.
    if (t->io && raClose(t->io) != 0 && !first.any()) {
        attempt(first, [] { raiseFromErrno(); });
    }
    t->io = nullptr;
    closeFile(t->file);
    memFree(t->fields);
    memFree(t->header);
    memFree(t);
}

}  // namespace

void setIndexHooks(const IndexHooks& hooks) {
    // A null member restores the default rather than keeping the hook set before, so passing all
    // nulls switches indexes off again.
    g_index.closeIndexSlot =
        hooks.closeIndexSlot ? hooks.closeIndexSlot : kNoIndexes.closeIndexSlot;
    g_index.beginChange = hooks.beginChange ? hooks.beginChange : kNoIndexes.beginChange;
    g_index.commitChange = hooks.commitChange ? hooks.commitChange : kNoIndexes.commitChange;
    g_index.moveInOrder = hooks.moveInOrder ? hooks.moveInOrder : kNoIndexes.moveInOrder;
}

TableHandle* openTable(const char* path) {
    // Checked before anything is allocated, and it guarantees that the strcpy below fits with its
    // NUL.
    if (std::strlen(path) >= kTableNameSize) raiseNameTooLong(path);
    auto* t = static_cast<TableHandle*>(memAllocZero(1, sizeof(TableHandle), TagDbhDat));
    // The zeroed handle would otherwise name descriptor 0, which is a valid one, if opening fails
    // and releaseHandle closes t->file.
    t->file = -1;
    std::strcpy(t->name, path);
    t->order = 1;
    CatchFrame frame;
    try {
        t->file = openExisting(path, FileAccess::ReadWrite);
        fullPath(t->name, sizeof t->name);
        t->io = raOpen(t->file);
        if (!t->io) raiseFromErrno();
        loadHeader(t);
        // Must follow loadHeader, which supplies the record length. The pool is private so that
        // walking through records leaves lruEpoch alone and pointers into other pools stay good.
        t->pool = createPrivatePool(t->recordLength, 0, 0);
        t->recordCache = addClient(t->pool, t, readRecord, writeRecord);
        // In an empty table record 1 is past the count, so the table opens at the end position
        // with record number 1.
        gotoRecord(t, 1, Whence::Absolute);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        FirstError ignored;
        releaseHandle(t, false, ignored);
        reraise(frame);
    }
    return t;
}

void closeTable(TableHandle* table) {
    if (!table) return;
    FirstError first;
    releaseHandle(table, true, first);
    // The error is raised only after everything is freed, from the copy held in `first`.
    if (first.any()) {
        if (first.text[0]) raiseErrorText(first.text, first.code);
        raiseError(first.code);
    }
}

// --- change protocol -------------------------------------------------------------------------

void beginChange(TableHandle* table) { g_index.beginChange(table); }

void commitChange(TableHandle* table) {
    if (table->changePending) g_index.commitChange(table);
}

// --- positioning -------------------------------------------------------------------------------

std::uint32_t gotoRecord(TableHandle* t, std::int32_t n, Whence whence) {
    // The step of a walk: a relative move to a record, nothing to commit.
    if (whence == Whence::Relative && n != 0 && !t->changePending) {
        // The sum is 64-bit, so a negative step cannot wrap the unsigned number. A target outside
        // the table falls through to the general path, which handles both ends.
        std::int64_t next = static_cast<std::int64_t>(t->recordNumber) + n;
        if (next >= 1 && next <= static_cast<std::int64_t>(t->recordCount)) {
            t->pathValid = false;
            t->recordNumber = static_cast<std::uint32_t>(next);
            t->state = PositionState::OnRecord;
            return t->recordNumber;
        }
    }
    std::int64_t target;
    switch (whence) {
    case Whence::Absolute: target = n; break;
    case Whence::Relative:
        // A zero step returns at once: nothing is committed and the state stays as it is.
        if (n == 0) return t->recordNumber;
        target = static_cast<std::int64_t>(t->recordNumber) + n;
        break;
    case Whence::FromLast: target = static_cast<std::int64_t>(t->recordCount) + n; break;
    default: raiseError(kErrCallParameter);
    }
    // Commits before the position changes, so the hook still finds the changed record as the
    // current one.
    commitChange(t);
    t->pathValid = false;
    // Moving before the first record stops at record 1 in state AtBegin; only a second such move
    // raises.
    if (target <= 0) {
        if (t->state == PositionState::AtBegin) raiseError(kErrBeginningOfFile);
        gotoRecord(t, 1, Whence::Absolute);
        t->state = PositionState::AtBegin;
    } else if (target > static_cast<std::int64_t>(t->recordCount)) {
        // With 5 records, a step of 1 from record 5 gives number 6 at the end, and another step
        // raises. Target 1 is exempt because an empty table already at its end reaches this point
        // through the recursive call above when it is moved backwards.
        if (t->state == PositionState::AtEnd && target != 1) raiseError(kErrEndOfFile);
        t->recordNumber = t->recordCount + 1;
        t->state = PositionState::AtEnd;
    } else {
        t->recordNumber = static_cast<std::uint32_t>(target);
        t->state = PositionState::OnRecord;
    }
    return t->recordNumber;
}

std::uint32_t moveInOrder(TableHandle* table, std::int32_t n, Whence whence) {
    // Without a controlling index the order is the record order.
    if (table->order >= kIndexSlots || !table->indexSlots[table->order])
        return gotoRecord(table, n, whence);
    return g_index.moveInOrder(table, n, whence);
}

// --- records ---------------------------------------------------------------------------------

const std::uint8_t* recordForRead(TableHandle* t) {
    // The block fetched last for this record, while the pool has not moved
    // any block since: what getBlock would give again.
    if (t->readData && t->readNumber == t->recordNumber && t->readEpoch == poolEpoch(t->pool))
        return t->readData;
    const std::uint8_t* data = nullptr;
    // The next record of a walk, in the read-ahead window: the one clean
    // block takes its bytes straight from the window.
    std::uint32_t n = t->recordNumber;
    // The end position is left out because its number has no bytes in the file; getBlock then
    // supplies blanks. The window is asked before the block is taken, since takeOwnBlock relabels
    // the block without filling it and the copy must follow at once.
    if (n >= 1 && n <= t->recordCount) {
        if (const unsigned char* bytes =
                raWindowBytes(t->io, recordOffset(t, n), t->recordLength)) {
            if (std::uint8_t* block = takeOwnBlock(t->recordCache, n)) {
                std::memcpy(block, bytes, t->recordLength);
                data = block + 1;
            }
        }
    }
    // Reached when the window lacks the record or the block is changed or already holds it. The 1
    // added skips the deletion flag.
    if (!data) data = getBlock(t->recordCache, n) + 1;
    t->readData = data;
    t->readNumber = t->recordNumber;
    // Taken after the fetch, because the fetch itself may change the epoch; an earlier value would
    // not match on the next call.
    t->readEpoch = poolEpoch(t->pool);
    return data;
}

std::uint8_t* recordForWrite(TableHandle* t) {
    // Also refused on the beginning position of an empty table, whose record
    // number 1 names no record: writing it would leave an uncounted record.
    if (t->state == PositionState::AtEnd || t->recordNumber > t->recordCount)
        raiseError(kErrEndOfFile);
    // Called before the bytes are handed out, so an index hook can still see the record's old
    // contents.
    beginChange(t);
    t->modified = true;
    return getBlockForWrite(t->recordCache, t->recordNumber) + 1;
}

// recordForWrite returns the address after the flag, so [-1] is the flag itself, and setting it
// passes through the change protocol like any other write.
void markDeleted(TableHandle* t) { recordForWrite(t)[-1] = '*'; }
void recallRecord(TableHandle* t) { recordForWrite(t)[-1] = ' '; }
bool isDeleted(TableHandle* t) { return recordForRead(t)[-1] == '*'; }

void appendBlank(TableHandle* t) {
    commitChange(t);
    t->pathValid = false;
    // Must come before the count is raised: with 5 records, key 6 is still past the count and
    // readRecord gives blanks, whereas after the increment it would try to read record 6 from the
    // file. If the fetch raises, the count is still right.
    getBlockForWrite(t->recordCache, t->recordCount + 1);  // read as blanks
    ++t->recordCount;
    putLe32(t->header + 4, t->recordCount);
    t->recordNumber = t->recordCount;
    t->state = PositionState::OnRecord;
    // Makes the next move go through commitChange, so index hooks get to see the new record.
    t->changePending = true;
    t->modified = true;
}

// --- information -------------------------------------------------------------------------------

TableInfo tableInfo(const TableHandle* t) {
    // The name points into the handle and is valid only until the table closes.
    return TableInfo{t->name,     t->header[1] + 1900, t->header[2],   t->header[3],
                     kIndexSlots, t->recordCount,      t->recordLength};
}

DayNumber lastUpdate(const TableHandle* t) {
    int month = t->header[2], day = t->header[3];
    // A zeroed or damaged date gives kBlankDate instead of reaching dateFromYMD.
    if (month < 1 || month > 12 || day < 1 || day > 31) return kBlankDate;
    return dateFromYMD(t->header[1] + 1900, month, day);
}

const FieldDescriptor* fieldList(const TableHandle* t, int* count) {
    if (count) *count = t->fieldCount;
    return t->fields;
}

const FieldDescriptor* fieldByNumber(const TableHandle* t, int n) {
    return n >= 1 && n <= t->fieldCount ? &t->fields[n - 1] : nullptr;
}

const FieldDescriptor* fieldByName(TableHandle* t, const char* name) {
    // The same pointer may hold a different name by now, so the text is compared too. A name not
    // found leaves lastField null and is searched for again next time.
    if (name == t->lastLookup && t->lastField && std::strcmp(t->lastField->name, name) == 0)
        return t->lastField;
    const FieldDescriptor* found = nullptr;
    for (int i = 0; i < t->fieldCount; ++i) {
        if (std::strcmp(t->fields[i].name, name) == 0) {
            found = &t->fields[i];
            break;
        }
    }
    t->lastLookup = name;
    t->lastField = found;
    return found;
}

void getFieldValue(TableHandle* t, const FieldDescriptor& field, Term& out) {
    readField(recordForRead(t), field, out);
}

void putFieldValue(TableHandle* t, const FieldDescriptor& field, Term& value) {
    writeField(recordForWrite(t), field, value);
}

std::size_t defaultFieldList(const TableHandle* t, bool numericOnly, char* out, std::size_t size) {
    std::size_t used = 0;
    int names = 0;
    if (size == 0) return 0;
    out[0] = '\0';
    for (int i = 0; i < t->fieldCount && names < kMaxListNames; ++i) {
        const FieldDescriptor& f = t->fields[i];
        if (numericOnly && f.type != 'N') continue;
        std::size_t n = std::strlen(f.name);
        // The comma counts for every name but the first. NAME and AGE need 4 and 1 + 3 bytes plus
        // the NUL, so size 9 holds both and size 8 only NAME.
        std::size_t need = n + (names ? 1 : 0);
        // Stops rather than skips, so a shorter later field cannot appear after a gap in the list.
        if (used + need + 1 > size) break;
        if (names) out[used++] = ',';
        std::memcpy(out + used, f.name, n);
        used += n;
        out[used] = '\0';
        ++names;
    }
    return used;
}

}  // namespace qb
