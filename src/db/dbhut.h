// dbhut: table files -- opening and validating a table, the header copy with
// its decoded field descriptors, the one-record cache, physical positioning,
// the deletion flag, appending, field values, and closing with the header
// update.
//
// Layout contract (little-endian):
//   header 32 bytes: 0 version (accepted when (byte & 0x7F) == 3), 1-3 date
//   of last update (year - 1900, month, day), 4 record count (u32), 8 header
//   length (s16), 10 record length (u16, deletion flag included), 12-31 kept.
//   Descriptors of 32 bytes from offset 32, (header length / 32) - 1 of them:
//   0 name (NUL-terminated, <= 10 chars), 11 type letter, 12-13 offset of the
//   field in the record data (computed at open, stored in the header copy),
//   16 length, 17 decimals; the rest kept.  Byte 32 + 32 * fields is 0x0D.
//   Record n sits at header length + (n - 1) * record length; byte 0 is the
//   deletion flag ('*' deleted).  No 0x1A end mark is ever written.
//
// Invariants:
//   - The file is only ever written when something was handed out for
//     writing or appended: a table opened and closed unchanged stays byte for
//     byte the same.  The header is rewritten (with today's date) only then.
//   - Every record byte goes through the table's private LruPool of one
//     block (key = record number), which sits on a read-ahead window
//     (platform/readahead): a changed record reaches the window when another
//     record is fetched, and the file at the latest when the table closes.
//   - Every field lies inside the record: a table whose fields do not fit
//     its record length is refused at open, so field access needs no check.
//   - A failed open leaves nothing allocated and nothing written.
//
// Index files hang on the handle's ten slots.  With no index hooks set
// (setIndexHooks) the slots stay empty, moves are physical, and the change
// protocol (beginChange / commitChange) only keeps changePending.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/errcodes.h"
#include "core/errors.h"
#include "expr/term.h"

namespace qb {

struct LruPool;
struct LruClient;
struct RaFile;

constexpr int kIndexSlots = 10;
constexpr std::size_t kTableNameSize = 128;
constexpr int kDescriptorSize = 32;

enum class PositionState : std::uint8_t { None = 0, OnRecord = 1, AtEnd = 2, AtBegin = 3 };
enum class Whence : int { Absolute = 0, Relative = 1, FromLast = 2 };

struct TableHandle {
    int file;                   // -1 until open
    RaFile* io;                 // read-ahead window over `file`
    char name[kTableNameSize];  // full path (fullPath)
    bool modified;
    bool found;      // last index search (FIND / SEEK)
    bool pathValid;  // controlling index path is on the record
    bool changePending;
    bool discardWrites;  // closing after a failed write-back
    LruPool* pool;
    LruClient* recordCache;
    std::int16_t fieldCount;
    std::uint32_t recordCount;  // == header bytes 4-7 of the copy
    std::uint16_t recordLength;
    std::int16_t headerLength;
    std::uint8_t* header;           // headerLength bytes ("DBH dat")
    FieldDescriptor* fields;        // fieldCount decoded descriptors ("DBH dat")
    std::uint16_t order;            // controlling index slot; 1 when opened
    void* indexSlots[kIndexSlots];  // index handles (the index engine's)
    PositionState state;
    std::uint32_t recordNumber;  // count + 1 at the end; 1 at the beginning
    // Field lookup cache: the last name pointer asked for and its answer.
    const char* lastLookup;
    const FieldDescriptor* lastField;
    // recordForRead's last answer: the data of record readNumber, valid
    // while the record pool's epoch is still readEpoch (nullptr: none).
    const std::uint8_t* readData;
    std::uint32_t readNumber;
    std::uint32_t readEpoch;
};

// --- index hooks -----------------------------------------------------------------
// How indexes take part in moves and changes; a nullptr member keeps the
// no-index default.
struct IndexHooks {
    void (*closeIndexSlot)(TableHandle* table, int slot);  // default: empty the slot
    void (*beginChange)(TableHandle* table);               // default: nothing
    // Called only while changePending is set; must clear it.  Default:
    // clears changePending.
    void (*commitChange)(TableHandle* table);
    // Index-order move; default gotoRecord.  Called only while the
    // controlling slot (`order`) holds an index: without one, moveInOrder
    // is gotoRecord.
    std::uint32_t (*moveInOrder)(TableHandle* table, std::int32_t n, Whence whence);
};
void setIndexHooks(const IndexHooks& hooks);

// --- opening and closing ----------------------------------------------------------------
// `path` is opened by the name rules of core/files (as written, else without
// regard to case); the handle keeps its full path.  Errors: the file error
// with the path; 0x1001 for a file shorter than 64 bytes, shorter than its
// header, or shorter than its record count says; 0x300E for a wrong version
// byte; 0x3001 for a header length that cannot hold its terminator, a
// missing terminator, a record length of 0 or one too short for the fields.
TableHandle* openTable(const char* path);
// Writes back, rewrites the header when modified, closes and frees.  The
// handle is gone even when writing failed; the error is raised afterwards.
void closeTable(TableHandle* table);

// --- positioning -----------------------------------------------------------------------
std::uint32_t gotoRecord(TableHandle* table, std::int32_t n, Whence whence);
// In index order through IndexHooks::moveInOrder when set, else gotoRecord.
std::uint32_t moveInOrder(TableHandle* table, std::int32_t n, Whence whence);
inline PositionState positionState(const TableHandle* table) { return table->state; }
inline bool onRecord(const TableHandle* table) { return table->state == PositionState::OnRecord; }
inline std::uint32_t recordCount(const TableHandle* table) { return table->recordCount; }
inline std::uint32_t recordLength(const TableHandle* table) { return table->recordLength; }
inline std::uint32_t recordNumber(const TableHandle* table) { return table->recordNumber; }

// --- records ---------------------------------------------------------------------------------
// The current record's bytes after the deletion flag (the flag is at [-1]).
// Valid until the next record of this table is fetched.  At the end
// position it is the blank record.
const std::uint8_t* recordForRead(TableHandle* table);
// 0x1001 at the end position; begins a change and sets modified.
std::uint8_t* recordForWrite(TableHandle* table);
void markDeleted(TableHandle* table);
void recallRecord(TableHandle* table);
bool isDeleted(TableHandle* table);
void appendBlank(TableHandle* table);
// The change protocol through the index hooks (no-ops without indexes).
void beginChange(TableHandle* table);
void commitChange(TableHandle* table);

// --- information -----------------------------------------------------------------------------
struct TableInfo {
    const char* name;
    int year, month, day;  // year = header byte 1 + 1900
    int slotCount;         // always 10
    std::uint32_t recordCount;
    std::uint16_t recordLength;
};
TableInfo tableInfo(const TableHandle* table);
DayNumber lastUpdate(const TableHandle* table);  // blank when the bytes make no date
// The decoded descriptors, in record order; `count` receives the number.
const FieldDescriptor* fieldList(const TableHandle* table, int* count);
// 1-based; nullptr outside 1 .. field count.
const FieldDescriptor* fieldByNumber(const TableHandle* table, int n);
// Exact match of an upper-case name; nullptr when none.  Asking twice in a
// row with the same name pointer costs one comparison.
const FieldDescriptor* fieldByName(TableHandle* table, const char* name);

// --- field values ----------------------------------------------------------------------------
// Character values refer to the record bytes (valid as recordForRead);
// Numeric values carry the field's width and decimals; Date values are day
// numbers; Memo fields read as a Memo term and refuse writing (0x4017).
void getFieldValue(TableHandle* table, const FieldDescriptor& field, Term& out);
// Converts and stores into the current record (0x1001 at the end, 0x4002 on
// a type mismatch).
void putFieldValue(TableHandle* table, const FieldDescriptor& field, Term& value);

// The default field list of LIST (numericOnly false) and SUM / AVERAGE
// (true): field names in order joined by commas, at most 30 names and 511
// characters; later fields are left out.  Returns the length written into
// `out` (NUL-terminated; `size` should be 512).
std::size_t defaultFieldList(const TableHandle* table, bool numericOnly, char* out,
                             std::size_t size);

}  // namespace qb
