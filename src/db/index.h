// index: index files (.NDX) -- B-trees of 512-byte pages that order the
// records of one table by a key expression -- and their maintenance.
// Implemented by dbhutndx (files, slots, keys, searching, moves in index
// order, building) and dbmodr (the change protocol, insertion with page
// splits, deletion, separator upkeep).
//
// File layout (little-endian).  Page n sits at n * 512.  Page 0: 0 root
// page (u32), 4 next free page (u32, = pages in use), 8 zero, 12 key length
// (1..100), 14 keys per page, 16 key type (1 numeric, 0 character), 18
// entry size, 20 zero, 24 the key expression (NUL-terminated, <= 487
// characters).  A tree page: byte 0 key count k (bytes 1-3 zero), then
// entries from offset 4: child page (u32), record number (u32), key bytes,
// a filler byte when key length + 8 is odd.  A leaf's first child is 0; an
// inner page holds k keyed entries and the rightmost child in entry k (of
// which only the child number is used; it always fits the page because
// entry size * keys per page <= 504).  Inner key i is the largest key of
// child i's subtree; later subtrees hold keys >= it.
//
// Keys: character keys are the value's characters, padded with blanks to
// the key length; numbers are the 8-byte double; dates the Julian day
// number (day number + 1720995) as a double.
//
// Invariants:
//   - Files written here use entry size = (key length + 9) & ~1 and keys per
//     page = 504 / entry size; an opened file is read with the entry size
//     and keys per page of its own header (another writer's may differ), and
//     any header that cannot describe a sound tree is refused with 0x3009.
//   - Every page read is checked (page number below next free page, key
//     count within keys per page, leaf or inner as its depth requires, at
//     most 24 levels), so a damaged file raises 0x3009 instead of a wild
//     read or an endless walk; nothing is written to the table because of
//     it.
//   - All index files share one LruPool of 512-byte pages whose size is SET
//     FILEBUFFERS (at least 2 pages); an index's header stays in memory and
//     reaches page 0 when the file is closed.
//   - Every record of the table has exactly one entry in every open index
//     once a pending change is committed (at every positioning, append and
//     index close).
#pragma once
#include <cstddef>
#include <cstdint>

#include "db/dbhut.h"

namespace qb {

struct LruClient;
struct CodeStream;

constexpr int kIndexPageSize = 512;
constexpr int kMaxKeyLength = 100;
constexpr std::size_t kMaxKeyExpression = 487;
constexpr int kMaxIndexDepth = 24;
constexpr double kJulianOffset = 1720995.0;

struct IndexHeader {
    std::uint32_t root;
    std::uint32_t nextFree;
    std::uint16_t keyLength;
    std::uint16_t keysPerPage;
    std::uint16_t keyType;  // 1 numeric, 0 character
    std::uint16_t entrySize;
};

struct PathEntry {
    std::uint32_t page;
    int position;
    int entries;  // inner pages count the rightmost entry
};

struct IndexHandle {
    int file;                   // -1 until open
    char name[kTableNameSize];  // full path
    bool modified;              // root or next free page changed
    bool discardWrites;         // closing after a failed write-back
    IndexHeader header;         // working copy of page 0's numbers
    std::uint8_t raw[24];       // page 0's first 24 bytes as read (kept bytes)
    char* expression;           // key expression text ("DBH dat")
    CodeStream* keyCode;        // its compiled code, made once
    LruClient* pages;
    std::uint8_t* oldKey;  // saved key of a pending change, or nullptr
    PathEntry path[kMaxIndexDepth];
    int depth;   // deepest valid level; -1: invalid
    int height;  // levels of the tree; 0: not yet known
    std::uint32_t pathRecord;
};

// A key to search for: `length` bytes (character keys may be shorter than
// the key length: a prefix search unless the exact flag is on).
struct SearchKey {
    const std::uint8_t* bytes;
    int length;
};

// --- files and slots (dbhutndx) -----------------------------------------------------------
// Writes an empty index (page 0 and an empty root leaf).  0x300D for an
// expression over 487 characters, 0x300F for a key length outside 1..100
// (both with the file name); the file error when it cannot be created.
void createIndex(const char* name, const char* expression, bool numeric, int keyLength);
// Opens `name` into `slot` (-1: the first free of 1..9; 0x3006 when none,
// 0x3007 when the given slot is taken) and returns the slot.  The file
// error when it cannot be opened; 0x3009 for a header that describes no
// sound tree.  A failed open leaves nothing behind.
int openIndex(TableHandle* table, int slot, const char* name);
void closeIndex(IndexHandle* index);
// Ignores slots outside 0..9 and empty ones; commits a pending change first.
void closeIndexSlot(TableHandle* table, int slot);
// Commits, closes slots 0..9, order becomes 1.
void closeAllIndexes(TableHandle* table);
// 0x300A outside 0..9; clears pathValid.
void setOrder(TableHandle* table, int slot);
inline int order(const TableHandle* table) { return table->order; }
IndexHandle* indexInSlot(const TableHandle* table, int slot);  // nullptr: none or outside 0..9
IndexHandle* controllingIndex(const TableHandle* table);
// 0x300A outside 0..9; "" for an empty slot.
const char* keyExpression(const TableHandle* table, int slot);
struct IndexInfo {
    const char* name;
    std::uint32_t size;  // next free page * 512
    bool numeric;
    int keyLength;
};
// False for a slot outside 0..9 or empty.
bool indexInfo(const TableHandle* table, int slot, IndexInfo& out);

// The engine's copy of SET EXACT (off at start).
void setExactKeys(bool on);
bool exactKeys();
// SET FILEBUFFERS TO: the page cache's byte budget (pages = bytes / 512, at
// least 2); applied at once when the cache exists (dirty pages written).
void setIndexBudget(std::uint32_t bytes);
// Pages the shared cache may hold now (for tests and listings); 0 before
// the first index is opened.
int indexCachePages();
// Closes the shared cache when no index is open (tests, panic recovery).
void releaseIndexCache();

// --- keys ---------------------------------------------------------------------------------------
// The key of `index` for the table's current record, with field names
// referring to `table` whatever area is current.  Key-length bytes, valid
// until the next key evaluation.  Errors of the expression pass on; a value
// of another type than Character, Numeric or Date raises 0x4002.
const std::uint8_t* evaluateKey(TableHandle* table, IndexHandle* index);
// Search-key bytes of a value as keys are made: characters as they are
// (not padded), a number's double, a date's Julian day number.  `buffer`
// holds 8 bytes at least for numbers and dates; characters refer to the
// value.  0x4002 for another type.
SearchKey searchKeyOf(const Term& value, std::uint8_t* buffer);

// --- searching and moving (dbhutndx) -------------------------------------------------------------
enum class KeyMode : std::uint8_t { Compare, AlwaysLess, AlwaysGreater };
// Descends from the root to the first entry not less than the key; the path
// ends at that leaf position.  Returns its record number on an equal key,
// else 0.
std::uint32_t descend(IndexHandle* index, const SearchKey& key, KeyMode mode);
// Steps the path at `level` by delta (-1, 0, +1) across pages; the entry's
// bytes, or nullptr when the walk runs off the tree (path unchanged).
const std::uint8_t* stepPath(IndexHandle* index, int level, int delta);
// Full-key search for the entry (key, record); true with the path on it,
// false with the path where such an entry belongs.
bool findEntry(IndexHandle* index, const std::uint8_t* key, std::uint32_t record);
// Rebuilds the controlling index's path from the current record's key
// (0x300B when the entry is missing).
void syncPath(TableHandle* table);
// FIND / SEEK: 0x3008 without a controlling index; positions the table on
// the first matching record or at the end; sets table->found.
bool seekKey(TableHandle* table, const SearchKey& key);
// The index-order counterpart of gotoRecord (gotoRecord itself without a
// controlling index).
std::uint32_t moveInOrderIndexed(TableHandle* table, std::int32_t n, Whence whence);

// --- maintenance (dbmodr) -------------------------------------------------------------------------
void beginIndexChange(TableHandle* table);
void commitIndexChange(TableHandle* table);
// Inserts the current record's keys into every open index.
void forceCommit(TableHandle* table);
// Inserts the entry (entry-size bytes) before the path position at `level`.
void insertEntry(IndexHandle* index, const std::uint8_t* entry, int level);
// Removes the entry at the path position at `level`.
void deleteEntry(IndexHandle* index, int level);
void propagateKey(const std::uint8_t* key, IndexHandle* index, int level);

// --- page access shared by dbhutndx and dbmodr --------------------------------------------------
// Reads page `page` expected at `level` of the tree, checks it and returns
// its bytes (0x3009 when it cannot belong there).
const std::uint8_t* readPage(IndexHandle* index, std::uint32_t page, int level);
std::uint8_t* writePage(IndexHandle* index, std::uint32_t page);
// Page bytes for a page taken from next free page (not read).
std::uint8_t* newPage(IndexHandle* index, std::uint32_t page);
inline bool isLeaf(const std::uint8_t* page) {
    return page[4] == 0 && page[5] == 0 && page[6] == 0 && page[7] == 0;
}
// Entries a page holds: keys, plus the rightmost for an inner page.
inline int pageEntries(const std::uint8_t* page) { return page[0] + (isLeaf(page) ? 0 : 1); }
inline std::uint8_t* entryAt(std::uint8_t* page, const IndexHandle* index, int i) {
    return page + 4 + index->header.entrySize * i;
}
inline const std::uint8_t* entryAt(const std::uint8_t* page, const IndexHandle* index, int i) {
    return page + 4 + index->header.entrySize * i;
}
std::uint32_t entryChild(const std::uint8_t* entry);
std::uint32_t entryRecord(const std::uint8_t* entry);
void setEntry(std::uint8_t* entry, std::uint32_t child, std::uint32_t record);
// Compares a full key (key-length bytes) with an entry's key: <0, 0, >0,
// exactly (all bytes, or the doubles).
int compareFullKeys(const IndexHandle* index, const std::uint8_t* a, const std::uint8_t* b);

// --- building (INDEX ON, REINDEX) -----------------------------------------------------------------
// Fills every open index of the table, all of them empty, with an entry for
// every record (deleted or not, whatever the filter) and leaves the table at
// the end of the file.  `perRecord` runs after each record (keyboard poll,
// progress).  The entries stand in exactly the order that inserting the
// records one by one in record order gives (the equal-key rule of
// commitIndexChange included); the pages are written from sorted keys.
void buildIndexes(TableHandle* table, void (*perRecord)(void* context), void* context);
// The same by inserting record after record (forceCommit): the reference
// the sorted build is tested against.
void buildIndexesByInsertion(TableHandle* table, void (*perRecord)(void* context), void* context);

// INDEX ON's build: a new index (key expression text, key type and length
// as createIndex takes them, with its errors) of every record, opened into
// the first free slot, which it returns.  The table must have no other index
// open.  The index is written to a working file beside the file `name`
// means and renamed over it only once complete and flushed to disk; until
// then an earlier file of that name stays as it was.  On any failure (a file
// error, an error of the key, an Esc raised by `perRecord`) the working file
// is removed, the earlier file is left byte for byte and no slot is filled.
int buildNewIndex(TableHandle* table, const char* name, const char* expression, bool numeric,
                  int keyLength, void (*perRecord)(void* context), void* context);
// REINDEX's build: every open index made anew from its own key expression,
// type and length, in the same slots, each through a working file as above
// (all are complete and flushed before the first rename).  On a failure the
// files stay as they were and the earlier indexes stay open, usable, in
// their slots; should a rename fail, the indexes renamed before it are the
// new ones and the rest the earlier ones.  False, with nothing done, when no
// index is open.
bool rebuildIndexes(TableHandle* table, void (*perRecord)(void* context), void* context);

// Fills the table's index hooks (dbhut) with this engine; idempotent.
void installIndexEngine();

}  // namespace qb
