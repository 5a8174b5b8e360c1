// dbhutndx: index files -- creating, opening and closing them, the slots of
// a table, the shared page cache, keys, searching, moving in index order and
// building from sorted keys (see index.h for the layout and the invariants).
//
// Page pointers from the cache are valid only until the next page is
// fetched (the cache may hold just two pages), so no code here keeps one
// across another fetch.
//
// INDEX ON and REINDEX build each new index in a working file beside the
// file it replaces (platform fsCreateReplacement) and rename it over that
// file only once every page and the header are written and flushed to disk.
// Until then the handle is listed in g_working; closing such a handle, on
// any path (a failed build, Esc, the shutdown of a signal), discards its
// writes and removes the working file, so the file of that name is either
// the earlier one byte for byte or the complete new one.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/xfree.h"
#include "db/dbstate.h"
#include "db/index.h"
#include "db/workarea.h"
#include "expr/codestream.h"
#include "expr/compiler.h"
#include "expr/evaluator.h"
#include "expr/tablestate.h"
#include "platform/fs.h"

namespace qb {

namespace {

constexpr int kMinCachePages = 2;

LruPool* g_pages = nullptr;
int g_openIndexes = 0;
bool g_exact = false;
// Set while a page taken from next free page is fetched: it is not read.
IndexHandle* g_freshPageOf = nullptr;
std::uint8_t g_key[kMaxKeyLength];

// An index being built: its working file, and the file it will replace.
struct WorkingFile {
    IndexHandle* index;
    std::string working;
    std::string final;
};
std::vector<WorkingFile> g_working;

WorkingFile* workingFileOf(const IndexHandle* ix) {
    for (WorkingFile& w : g_working)
        if (w.index == ix) return &w;
    return nullptr;
}

void forgetWorkingFile(const IndexHandle* ix) {
    for (auto it = g_working.begin(); it != g_working.end(); ++it) {
        if (it->index == ix) {
            g_working.erase(it);
            return;
        }
    }
}

std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

[[noreturn]] void inconsistent() { raiseError(kErrIndexInconsistent); }

long long pageOffset(std::uint32_t page) { return static_cast<long long>(page) * kIndexPageSize; }

// --- the page cache's callbacks ----------------------------------------------------------

void readIndexPage(void* owner, std::uint8_t* data, std::uint32_t page) {
    auto* ix = static_cast<IndexHandle*>(owner);
    if (g_freshPageOf == ix || page >= ix->header.nextFree) {
        std::memset(data, 0, kIndexPageSize);
        return;
    }
    if (fsSeek(ix->file, pageOffset(page), SEEK_SET) < 0) raiseFileError(ix->name);
    long long got = fsRead(ix->file, data, kIndexPageSize);
    if (got < 0) raiseFileError(ix->name);
    if (got < kIndexPageSize) inconsistent();  // a page the file does not hold
}

void writeIndexPage(void* owner, std::uint8_t* data, std::uint32_t page) {
    auto* ix = static_cast<IndexHandle*>(owner);
    if (ix->discardWrites) return;
    writeExactAt(ix->file, pageOffset(page), data, kIndexPageSize);
}

LruPool* pageCache() {
    if (!g_pages) g_pages = createPool(kIndexPageSize, settings().fileBuffers, kMinCachePages);
    return g_pages;
}

// --- key comparison ------------------------------------------------------------------------

double keyDouble(const std::uint8_t* p) {
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

int compareDoubles(double a, double b) {
    double d = a - b;
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

// Search key against an entry key, as FIND, SEEK and the descent compare.
int compareSearch(const IndexHandle* ix, const SearchKey& key, const std::uint8_t* entryKey) {
    if (ix->header.keyType == 1) return compareDoubles(keyDouble(key.bytes), keyDouble(entryKey));
    int kl = ix->header.keyLength;
    int n = key.length < kl ? key.length : kl;
    int c = std::memcmp(key.bytes, entryKey, static_cast<std::size_t>(n));
    if (c != 0 || !g_exact) return c;
    // Exact: a shorter search text stands for itself padded with blanks.
    for (int i = n; i < kl; ++i)
        if (entryKey[i] != ' ') return ' ' < entryKey[i] ? -1 : 1;
    return 0;
}

// The tree's height (levels) from its leftmost descent, checked.
int treeHeight(IndexHandle* ix) {
    if (ix->height > 0) return ix->height;
    std::uint32_t page = ix->header.root;
    for (int level = 0; level < kMaxIndexDepth; ++level) {
        if (page == 0 || page >= ix->header.nextFree) inconsistent();
        const std::uint8_t* p = getBlock(ix->pages, page);
        if (p[0] > ix->header.keysPerPage) inconsistent();
        if (isLeaf(p)) {
            ix->height = level + 1;
            return ix->height;
        }
        page = get32(p + 4);
    }
    inconsistent();
}

// The controlling index, or 0x3008.
IndexHandle* requireControlling(const TableHandle* t) {
    IndexHandle* ix = controllingIndex(t);
    if (!ix) raiseError(kErrNoIndexInSlot);
    return ix;
}

std::uint32_t checkedRecord(const TableHandle* t, const std::uint8_t* entry) {
    std::uint32_t r = entryRecord(entry);
    if (r == 0 || r > t->recordCount) inconsistent();
    return r;
}

// --- the field-name table while a key is evaluated -----------------------------------------

struct KeyTableScope {
    TableHandle* previous;
    explicit KeyTableScope(TableHandle* t) : previous(swapKeyTable(t)) {}
    ~KeyTableScope() { swapKeyTable(previous); }
    KeyTableScope(const KeyTableScope&) = delete;
    KeyTableScope& operator=(const KeyTableScope&) = delete;
};

void releaseKeyCode(IndexHandle* ix) {
    if (ix->keyCode) releaseStream(ix->keyCode);
    ix->keyCode = nullptr;
}

// Converts a key value into key-length bytes at `out`.
void storeKey(const IndexHandle* ix, Term& value, std::uint8_t* out) {
    int kl = ix->header.keyLength;
    if (value.type == TermType::Character) {
        int n = value.length < kl ? value.length : kl;
        std::memcpy(out, value.chars, static_cast<std::size_t>(n));
        std::memset(out + n, ' ', static_cast<std::size_t>(kl - n));  // blank padding
        return;
    }
    double d = value.type == TermType::Date ? value.date + kJulianOffset : value.number;
    std::memset(out, 0, static_cast<std::size_t>(kl));
    std::memcpy(out, &d,
                sizeof d < static_cast<std::size_t>(kl) ? sizeof d : static_cast<std::size_t>(kl));
}

// The closing of one handle; the first failure is raised after everything
// is released.
void releaseIndex(IndexHandle* ix) {
    // A build that did not complete: nothing of it is worth writing.
    std::string working;
    if (WorkingFile* w = workingFileOf(ix)) {
        working = w->working;
        forgetWorkingFile(ix);
        ix->discardWrites = true;
        ix->modified = false;
    }
    ErrorCode failed = 0;
    char text[kErrorTextMax + 1] = {};
    auto attempt = [&](auto&& work) {
        CatchFrame frame;
        try {
            work();
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            if (!failed) {
                failed = frame.code();
                if (frame.text()) std::snprintf(text, sizeof text, "%s", frame.text());
            }
        }
    };
    if (ix->pages) {
        if (ix->modified && ix->file >= 0) {
            attempt([&] {
                std::uint8_t* p0 = getBlockForWrite(ix->pages, 0);
                put32(ix->raw, ix->header.root);
                put32(ix->raw + 4, ix->header.nextFree);
                std::memcpy(p0, ix->raw, sizeof ix->raw);
            });
        }
        attempt([&] { detachClient(ix->pages); });
        // What could not be written is dropped; the handle goes all the same.
        if (failed) ix->discardWrites = true;
        removeClient(ix->pages);
        ix->pages = nullptr;
        --g_openIndexes;
    }
    releaseKeyCode(ix);
    if (ix->file >= 0) closeFile(ix->file);
    if (!working.empty()) fsRemoveExact(working.c_str());
    memFree(ix->expression);
    memFree(ix->oldKey);
    memFree(ix);
    if (failed) {
        if (text[0]) raiseErrorText(text, failed);
        raiseError(failed);
    }
}

void checkHeader(IndexHandle* ix, const std::uint8_t* p0, long long fileSize) {
    IndexHeader& h = ix->header;
    h.root = get32(p0);
    h.nextFree = get32(p0 + 4);
    h.keyLength = get16(p0 + 12);
    h.keysPerPage = get16(p0 + 14);
    h.keyType = get16(p0 + 16);
    h.entrySize = get16(p0 + 18);
    bool sound = h.keyLength >= 1 && h.keyLength <= kMaxKeyLength && h.keyType <= 1 &&
                 (h.keyType == 0 || h.keyLength == 8) && h.entrySize >= h.keyLength + 8 &&
                 h.keysPerPage >= 2 && h.keysPerPage <= 255 &&
                 static_cast<int>(h.entrySize) * h.keysPerPage <= kIndexPageSize - 8 &&
                 h.nextFree >= 2 && h.root >= 1 && h.root < h.nextFree &&
                 pageOffset(h.nextFree) <= fileSize && std::memchr(p0 + 24, 0, 488) != nullptr &&
                 p0[24] != 0;
    if (!sound) raiseErrorText(ix->name, kErrIndexInconsistent);
}

}  // namespace

// --- page access ---------------------------------------------------------------------------------

std::uint32_t entryChild(const std::uint8_t* entry) { return get32(entry); }
std::uint32_t entryRecord(const std::uint8_t* entry) { return get32(entry + 4); }
void setEntry(std::uint8_t* entry, std::uint32_t child, std::uint32_t record) {
    put32(entry, child);
    put32(entry + 4, record);
}

const std::uint8_t* readPage(IndexHandle* ix, std::uint32_t page, int level) {
    if (level < 0 || level >= kMaxIndexDepth || page == 0 || page >= ix->header.nextFree)
        inconsistent();
    int height = treeHeight(ix);
    const std::uint8_t* p = getBlock(ix->pages, page);
    bool leaf = isLeaf(p);
    if (p[0] > ix->header.keysPerPage || leaf != (level == height - 1) ||
        (leaf && p[0] == 0 && level > 0))
        inconsistent();
    return p;
}

std::uint8_t* writePage(IndexHandle* ix, std::uint32_t page) {
    if (page == 0 || page >= ix->header.nextFree) inconsistent();
    return getBlockForWrite(ix->pages, page);
}

std::uint8_t* newPage(IndexHandle* ix, std::uint32_t page) {
    g_freshPageOf = ix;
    std::uint8_t* p;
    try {
        p = getBlockForWrite(ix->pages, page);
    } catch (...) {
        g_freshPageOf = nullptr;
        throw;
    }
    g_freshPageOf = nullptr;
    std::memset(p, 0, kIndexPageSize);
    return p;
}

int compareFullKeys(const IndexHandle* ix, const std::uint8_t* a, const std::uint8_t* b) {
    if (ix->header.keyType == 1) return compareDoubles(keyDouble(a), keyDouble(b));
    return std::memcmp(a, b, ix->header.keyLength);
}

// --- files and slots -------------------------------------------------------------------------------

namespace {

// The checks of a new index's header, with the file name as text.
void checkNewIndex(const char* name, const char* expression, int keyLength) {
    if (std::strlen(expression) > kMaxKeyExpression) raiseErrorText(name, kErrKeyTooLong);
    if (keyLength <= 0 || keyLength > kMaxKeyLength) raiseErrorText(name, kErrKeySize);
}

// Writes page 0 and an empty root leaf at the file's position.
void writeEmptyIndex(int file, const char* expression, bool numeric, int keyLength) {
    std::uint8_t page[kIndexPageSize] = {};
    int entrySize = (keyLength + 9) & ~1;
    put32(page, 1);
    put32(page + 4, 2);
    put16(page + 12, static_cast<std::uint32_t>(keyLength));
    put16(page + 14, static_cast<std::uint32_t>(504 / entrySize));
    put16(page + 16, numeric ? 1 : 0);
    put16(page + 18, static_cast<std::uint32_t>(entrySize));
    std::memcpy(page + 24, expression, std::strlen(expression) + 1);
    writeExact(file, page, sizeof page);
    std::memset(page, 0, 12);
    writeExact(file, page, sizeof page);
}

// The slot openIndex fills: -1 picks the first free of 1..9.
int slotToFill(const TableHandle* t, int slot, const char* name) {
    if (slot == -1) {
        for (int s = 1; s < kIndexSlots && slot == -1; ++s)
            if (!t->indexSlots[s]) slot = s;
        if (slot == -1) raiseErrorText(name, kErrNoIndexSlot);
    } else if (slot < 0 || slot >= kIndexSlots) {
        raiseError(kErrBadIndexSlot);
    } else if (t->indexSlots[slot]) {
        raiseErrorText(name, kErrIndexAlreadyOpen);
    }
    return slot;
}

// openIndex, with the file either opened here by `name` or, when `adopt`
// is given, the descriptor *adopt, which the handle takes over (*adopt
// becomes -1 then; it stays the caller's when a check fails before).
int attachIndex(TableHandle* t, int slot, const char* name, int* adopt) {
    slot = slotToFill(t, slot, name);
    if (std::strlen(name) >= kTableNameSize) raiseNameTooLong(name);
    LruPool* pool = pageCache();
    auto* ix = static_cast<IndexHandle*>(memAllocZero(1, sizeof(IndexHandle), TagDbhDat));
    ix->file = -1;
    ix->depth = -1;
    std::strcpy(ix->name, name);
    CatchFrame frame;
    try {
        if (adopt) {
            ix->file = *adopt;
            *adopt = -1;
        } else {
            ix->file = openExisting(name, FileAccess::ReadWrite);
        }
        fullPath(ix->name, sizeof ix->name);
        long long size = fsSeek(ix->file, 0, SEEK_END);
        if (size < 0) raiseFileError(ix->name);
        ix->header.nextFree = 1;
        ix->pages = addClient(pool, ix, readIndexPage, writeIndexPage);
        ++g_openIndexes;
        if (size < 2 * kIndexPageSize) raiseErrorText(ix->name, kErrIndexInconsistent);
        const std::uint8_t* p0 = getBlock(ix->pages, 0);
        std::memcpy(ix->raw, p0, sizeof ix->raw);
        std::uint8_t header[kIndexPageSize];
        std::memcpy(header, p0, sizeof header);
        checkHeader(ix, header, size);
        ix->expression = memDup(reinterpret_cast<const char*>(header + 24), TagDbhDat);
        treeHeight(ix);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        ix->modified = false;
        {
            CatchFrame quiet;
            try {
                releaseIndex(ix);
            } catch (Raised& inner) {
                if (!quiet.caught(inner)) throw;
            }
        }
        reraise(frame);
    }
    t->indexSlots[slot] = ix;
    if (slot == t->order) t->pathValid = false;
    return slot;
}

}  // namespace

void createIndex(const char* name, const char* expression, bool numeric, int keyLength) {
    checkNewIndex(name, expression, keyLength);
    int file = createFile(name);
    CatchFrame frame;
    try {
        writeEmptyIndex(file, expression, numeric, keyLength);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        closeFile(file);
        reraise(frame);
    }
    closeFile(file);
}

int openIndex(TableHandle* t, int slot, const char* name) {
    return attachIndex(t, slot, name, nullptr);
}

void closeIndex(IndexHandle* ix) {
    if (ix) releaseIndex(ix);
}

void closeIndexSlot(TableHandle* t, int slot) {
    if (slot < 0 || slot >= kIndexSlots || !t->indexSlots[slot]) return;
    commitChange(t);
    auto* ix = static_cast<IndexHandle*>(t->indexSlots[slot]);
    t->indexSlots[slot] = nullptr;
    if (slot == t->order) t->pathValid = false;
    closeIndex(ix);
}

void closeAllIndexes(TableHandle* t) {
    commitChange(t);
    ErrorCode failed = 0;
    for (int slot = 0; slot < kIndexSlots; ++slot) {
        CatchFrame frame;
        try {
            closeIndexSlot(t, slot);
        } catch (Raised& r) {
            if (!frame.caught(r)) throw;
            if (!failed) failed = frame.code();
        }
    }
    t->order = 1;
    t->pathValid = false;
    if (failed) raiseError(failed);
}

void setOrder(TableHandle* t, int slot) {
    if (slot < 0 || slot >= kIndexSlots) raiseError(kErrBadIndexSlot);
    t->order = static_cast<std::uint16_t>(slot);
    t->pathValid = false;
}

IndexHandle* indexInSlot(const TableHandle* t, int slot) {
    if (slot < 0 || slot >= kIndexSlots) return nullptr;
    return static_cast<IndexHandle*>(t->indexSlots[slot]);
}

IndexHandle* controllingIndex(const TableHandle* t) { return indexInSlot(t, t->order); }

const char* keyExpression(const TableHandle* t, int slot) {
    if (slot < 0 || slot >= kIndexSlots) raiseError(kErrBadIndexSlot);
    IndexHandle* ix = indexInSlot(t, slot);
    return ix ? ix->expression : "";
}

bool indexInfo(const TableHandle* t, int slot, IndexInfo& out) {
    IndexHandle* ix = indexInSlot(t, slot);
    if (!ix) return false;
    out = IndexInfo{ix->name, ix->header.nextFree * static_cast<std::uint32_t>(kIndexPageSize),
                    ix->header.keyType == 1, ix->header.keyLength};
    return true;
}

void setExactKeys(bool on) { g_exact = on; }
bool exactKeys() { return g_exact; }

void setIndexBudget(std::uint32_t bytes) {
    if (g_pages) resizePool(g_pages, bytes);
}

int indexCachePages() { return g_pages ? poolMaxBlocks(g_pages) : 0; }

void releaseIndexCache() {
    if (g_pages && g_openIndexes == 0) destroyPool(g_pages);
    if (g_openIndexes == 0) g_pages = nullptr;
}

// --- keys ----------------------------------------------------------------------------------------

const std::uint8_t* evaluateKey(TableHandle* t, IndexHandle* ix) {
    KeyTableScope scope(t);
    pushTemp();
    CatchFrame frame;
    try {
        if (!ix->keyCode) ix->keyCode = compileExpression(ix->expression, nullptr, 0);
        Term* v = evaluate(ix->keyCode);
        Term& value = resolveTerm(*v, TermType::Character | TermType::Numeric | TermType::Date);
        storeKey(ix, value, g_key);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        popTemp();
        releaseKeyCode(ix);
        reraise(frame);
    }
    popTemp();
    return g_key;
}

SearchKey searchKeyOf(const Term& value, std::uint8_t* buffer) {
    switch (value.type) {
    case TermType::Character:
        return SearchKey{reinterpret_cast<const std::uint8_t*>(value.chars), value.length};
    case TermType::Numeric:
    case TermType::Date: {
        double d = value.type == TermType::Date ? value.date + kJulianOffset : value.number;
        std::memcpy(buffer, &d, sizeof d);
        return SearchKey{buffer, 8};
    }
    default: raiseError(kErrIncompatible);
    }
}

// --- searching -------------------------------------------------------------------------------------

std::uint32_t descend(IndexHandle* ix, const SearchKey& key, KeyMode mode) {
    std::uint32_t page = ix->header.root;
    ix->depth = -1;
    for (int level = 0;; ++level) {
        const std::uint8_t* p = readPage(ix, page, level);
        bool leaf = isLeaf(p);
        int k = p[0];
        int pos = 0, cmp = -1;
        while (pos < k) {
            if (mode == KeyMode::AlwaysLess) cmp = -1;
            else if (mode == KeyMode::AlwaysGreater) cmp = 1;
            else cmp = compareSearch(ix, key, entryAt(p, ix, pos) + 8);
            if (cmp <= 0) break;
            ++pos;
        }
        if (pos == k) cmp = -1;
        ix->path[level] = PathEntry{page, pos, k + (leaf ? 0 : 1)};
        if (leaf) {
            ix->depth = level;
            return cmp == 0 ? entryRecord(entryAt(p, ix, pos)) : 0;
        }
        page = entryChild(entryAt(p, ix, pos));
    }
}

const std::uint8_t* stepPath(IndexHandle* ix, int level, int delta) {
    PathEntry& pe = ix->path[level];
    int np = pe.position + delta;
    if (np >= 0 && np < pe.entries) {
        pe.position = np;
        return entryAt(readPage(ix, pe.page, level), ix, np);
    }
    if (level == 0) return nullptr;
    const std::uint8_t* up = stepPath(ix, level - 1, delta);
    if (!up) return nullptr;
    std::uint32_t child = entryChild(up);
    const std::uint8_t* p = readPage(ix, child, level);
    int entries = pageEntries(p);
    if (entries == 0) inconsistent();
    ix->path[level] = PathEntry{child, delta > 0 ? 0 : entries - 1, entries};
    return entryAt(p, ix, ix->path[level].position);
}

bool findEntry(IndexHandle* ix, const std::uint8_t* key, std::uint32_t record) {
    bool saved = g_exact;
    g_exact = true;
    CatchFrame frame;
    bool found = false;
    try {
        SearchKey sk{key, ix->header.keyLength};
        if (descend(ix, sk, KeyMode::Compare) != 0) {
            const std::uint8_t* e = stepPath(ix, ix->depth, 0);
            while (e && compareFullKeys(ix, key, e + 8) == 0) {
                if (entryRecord(e) == record) {
                    found = true;
                    break;
                }
                e = stepPath(ix, ix->depth, 1);
            }
        }
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        g_exact = saved;
        reraise(frame);
    }
    g_exact = saved;
    return found;
}

void syncPath(TableHandle* t) {
    IndexHandle* ix = requireControlling(t);
    if (t->pathValid && ix->depth >= 0) return;
    std::uint8_t key[kMaxKeyLength];
    std::memcpy(key, evaluateKey(t, ix), ix->header.keyLength);
    if (!findEntry(ix, key, t->recordNumber)) raiseError(kErrRecordNotInIndex);
    ix->pathRecord = t->recordNumber;
    t->pathValid = true;
}

bool seekKey(TableHandle* t, const SearchKey& key) {
    IndexHandle* ix = requireControlling(t);
    commitChange(t);
    std::uint8_t copy[kMaxKeyLength];
    SearchKey k = key;
    if (ix->header.keyType == 1) {
        if (key.length < 8) raiseError(kErrIncompatible);
        std::memcpy(copy, key.bytes, 8);
        k = SearchKey{copy, 8};
    }
    std::uint32_t r = descend(ix, k, KeyMode::Compare);
    bool found = r != 0;
    if (found) {
        if (r > t->recordCount) inconsistent();
        gotoRecord(t, static_cast<std::int32_t>(r), Whence::Absolute);
    } else {
        gotoRecord(t, 1, Whence::FromLast);
    }
    t->found = found;
    t->pathValid = true;
    ix->pathRecord = t->recordNumber;
    return found;
}

std::uint32_t moveInOrderIndexed(TableHandle* t, std::int32_t n, Whence whence) {
    IndexHandle* ix = controllingIndex(t);
    if (!ix) return gotoRecord(t, n, whence);
    commitChange(t);
    bool wasAtBegin = t->state == PositionState::AtBegin;
    const std::uint8_t* e = nullptr;
    switch (whence) {
    case Whence::Absolute:
        descend(ix, SearchKey{nullptr, 0}, KeyMode::AlwaysLess);
        e = stepPath(ix, ix->depth, 0);
        n -= 1;
        break;
    case Whence::Relative:
        // At the end (record number = count + 1) the move counts from the
        // last record, so SKIP -1 lands on it.
        if (t->state == PositionState::AtEnd || t->recordNumber > t->recordCount)
            return moveInOrderIndexed(t, n == INT32_MAX ? n : n + 1, Whence::FromLast);
        syncPath(t);
        break;
    case Whence::FromLast:
        descend(ix, SearchKey{nullptr, 0}, KeyMode::AlwaysGreater);
        e = stepPath(ix, ix->depth, -1);
        break;
    default: raiseError(kErrCallParameter);
    }
    int level = ix->depth;
    bool backward = n < 0;
    if (n > 0) {
        for (std::int32_t i = 0; i < n; ++i)
            if (!(e = stepPath(ix, level, 1))) break;
    } else if (n == 0) {
        e = stepPath(ix, level, 0);
    } else {
        for (std::int64_t i = 0; i < -static_cast<std::int64_t>(n); ++i)
            if (!(e = stepPath(ix, level, -1))) break;
    }
    std::uint32_t target;
    PositionState state;
    ErrorCode pending = 0;
    if (!e && !backward) {
        target = t->recordCount + 1;
        state = PositionState::AtEnd;
    } else if (!e) {
        if (wasAtBegin) pending = kErrBeginningOfFile;
        target = moveInOrderIndexed(t, 1, Whence::Absolute);
        state = PositionState::AtBegin;
    } else {
        target = checkedRecord(t, e);
        state = PositionState::OnRecord;
    }
    gotoRecord(t, static_cast<std::int32_t>(target), Whence::Absolute);
    t->state = state;
    t->pathValid = true;
    if (pending) raiseError(pending);
    ix->pathRecord = target;
    return target;
}

// --- building ------------------------------------------------------------------------------------------

namespace {

// The keys of one index gathered for the sorted build.
struct KeyRun {
    IndexHandle* index;
    std::vector<std::uint8_t> keys;  // keyLength bytes per record, record order
};

// Writes the entries of `order` (record numbers, walk order) into the empty
// index as packed leaves and the inner levels above them.
void writeSorted(IndexHandle* ix, const KeyRun& run, const std::vector<std::uint32_t>& order) {
    const int kl = ix->header.keyLength;
    const int kpp = ix->header.keysPerPage;
    const std::size_t n = order.size();
    if (n == 0) return;
    auto keyOf = [&](std::uint32_t record) {
        return &run.keys[static_cast<std::size_t>(record - 1) * kl];
    };
    // A level: its pages and the largest record (key) under each.
    struct Node {
        std::uint32_t page;
        std::uint32_t lastRecord;
    };
    std::vector<Node> level;
    // Page 1 (the empty root leaf) is reused through the cache; the pages
    // after it are new, so they go straight to the file in runs of pages.
    std::uint32_t nextPage = 1;
    std::vector<std::uint8_t> pending;  // pages from `pendingFirst` on
    pending.reserve(128 * kIndexPageSize);
    std::uint32_t pendingFirst = 2;
    constexpr std::size_t kRunPages = 128;
    auto flush = [&] {
        if (pending.empty()) return;
        writeExactAt(ix->file, pageOffset(pendingFirst), pending.data(), pending.size());
        pendingFirst += static_cast<std::uint32_t>(pending.size() / kIndexPageSize);
        pending.clear();
    };
    std::uint8_t first[kIndexPageSize];
    auto takePage = [&]() -> std::uint8_t* {
        std::uint32_t page = nextPage++;
        if (page == 1) {
            std::memset(first, 0, sizeof first);
            return first;
        }
        if (pending.size() >= kRunPages * kIndexPageSize) flush();
        pending.resize(pending.size() + kIndexPageSize, 0);
        return pending.data() + pending.size() - kIndexPageSize;
    };
    std::size_t leaves = (n + static_cast<std::size_t>(kpp) - 1) / static_cast<std::size_t>(kpp);
    std::size_t at = 0;
    for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
        std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(kpp), n - at);
        std::uint32_t page = nextPage;
        std::uint8_t* p = takePage();
        p[0] = static_cast<std::uint8_t>(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* e = entryAt(p, ix, static_cast<int>(i));
            setEntry(e, 0, order[at + i]);
            std::memcpy(e + 8, keyOf(order[at + i]), static_cast<std::size_t>(kl));
        }
        at += count;
        level.push_back(Node{page, order[at - 1]});
    }
    // Inner levels: up to kpp keyed children plus the rightmost one a page.
    const std::size_t fan = static_cast<std::size_t>(kpp) + 1;
    while (level.size() > 1) {
        std::vector<Node> above;
        std::size_t m = level.size();
        std::size_t pages = (m + fan - 1) / fan;
        std::size_t from = 0;
        for (std::size_t pg = 0; pg < pages; ++pg) {
            // Spread the children evenly so that no page has a single child.
            std::size_t count = (m - from) / (pages - pg);
            std::uint32_t page = nextPage;
            std::uint8_t* p = takePage();
            p[0] = static_cast<std::uint8_t>(count - 1);
            for (std::size_t i = 0; i < count; ++i) {
                const Node& c = level[from + i];
                std::uint8_t* e = entryAt(p, ix, static_cast<int>(i));
                if (i + 1 < count) {
                    setEntry(e, c.page, 0);
                    std::memcpy(e + 8, keyOf(c.lastRecord), static_cast<std::size_t>(kl));
                } else {
                    put32(e, c.page);  // the rightmost child: only its number
                }
            }
            above.push_back(Node{page, level[from + count - 1].lastRecord});
            from += count;
        }
        level.swap(above);
    }
    flush();
    std::memcpy(writePage(ix, 1), first, kIndexPageSize);
    ix->header.nextFree = nextPage;
    ix->header.root = level[0].page;
    ix->modified = true;
    ix->height = 0;
    ix->depth = -1;
}

// Orders the records of one run as inserting them one by one does: by key;
// among equal keys, those inserted while no greater key was in the index
// (records before the first record with a greater key) stand as 2nd, 3rd,
// ..., last, 1st of them, each new one going just before the last entry;
// the later ones follow in record order.
std::vector<std::uint32_t> insertionOrder(const IndexHandle* ix, const KeyRun& run,
                                          std::uint32_t n) {
    const int kl = ix->header.keyLength;
    const bool numeric = ix->header.keyType == 1;
    const std::uint8_t* keys = run.keys.data();
    auto keyAt = [&](std::uint32_t r) { return keys + static_cast<std::size_t>(r - 1) * kl; };
    // Sort items carry the key's first 24 bytes as three numbers that compare
    // as the bytes do (a number's double as a 64-bit order key), so most
    // comparisons touch no key bytes.
    struct Item {
        std::uint64_t high, mid, low;
        std::uint32_t record;
    };
    auto prefix = [&](const std::uint8_t* k, int from) {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | (from + i < kl ? k[from + i] : 0u);
        return v;
    };
    std::vector<Item> items(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* k = keyAt(i + 1);
        Item& it = items[i];
        it.record = i + 1;
        if (numeric) {
            double d = keyDouble(k);
            if (d == 0) d = 0;  // -0 and +0 are equal keys
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            it.high = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
            it.mid = it.low = 0;
        } else {
            it.high = prefix(k, 0);
            it.mid = prefix(k, 8);
            it.low = prefix(k, 16);
        }
    }
    const bool longKeys = !numeric && kl > 24;
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.mid != b.mid) return a.mid < b.mid;
        if (a.low != b.low) return a.low < b.low;
        if (longKeys) {
            int c = std::memcmp(keyAt(a.record) + 24, keyAt(b.record) + 24,
                                static_cast<std::size_t>(kl - 24));
            if (c != 0) return c < 0;
        }
        return a.record < b.record;
    });
    // Groups of equal keys, and the smallest record of any later group.
    auto sameKey = [&](const Item& a, const Item& b) {
        if (a.high != b.high || a.mid != b.mid || a.low != b.low) return false;
        return !longKeys || std::memcmp(keyAt(a.record) + 24, keyAt(b.record) + 24,
                                        static_cast<std::size_t>(kl - 24)) == 0;
    };
    std::vector<std::uint32_t> starts;
    for (std::uint32_t i = 0; i < n; ++i)
        if (i == 0 || !sameKey(items[i - 1], items[i])) starts.push_back(i);
    starts.push_back(n);
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) order[i] = items[i].record;
    items.clear();
    items.shrink_to_fit();
    std::uint32_t laterMin = UINT32_MAX;
    for (std::size_t g = starts.size() - 1; g-- > 0;) {
        std::size_t b = starts[g], e = starts[g + 1];
        std::uint32_t groupMin = order[b];  // records within a group ascend
        // Members inserted before the first greater key: order[b .. split).
        std::size_t split = b;
        while (split < e && order[split] < laterMin) ++split;
        if (split - b >= 2)
            std::rotate(order.begin() + static_cast<std::ptrdiff_t>(b),
                        order.begin() + static_cast<std::ptrdiff_t>(b) + 1,
                        order.begin() + static_cast<std::ptrdiff_t>(split));
        if (groupMin < laterMin) laterMin = groupMin;
    }
    return order;
}

bool emptyIndex(IndexHandle* ix) {
    if (ix->header.nextFree != 2 || ix->header.root != 1) return false;
    const std::uint8_t* p = readPage(ix, 1, 0);
    return p[0] == 0;
}

}  // namespace

void buildIndexesByInsertion(TableHandle* t, void (*perRecord)(void*), void* context) {
    gotoRecord(t, 1, Whence::Absolute);
    while (t->state != PositionState::AtEnd) {
        forceCommit(t);
        gotoRecord(t, 1, Whence::Relative);
        if (perRecord) perRecord(context);
    }
}

void buildIndexes(TableHandle* t, void (*perRecord)(void*), void* context) {
    std::vector<KeyRun> runs;
    for (int slot = 0; slot < kIndexSlots; ++slot) {
        IndexHandle* ix = indexInSlot(t, slot);
        if (!ix) continue;
        if (!emptyIndex(ix)) return buildIndexesByInsertion(t, perRecord, context);
        runs.push_back(KeyRun{ix, {}});
    }
    commitChange(t);
    for (KeyRun& run : runs)
        run.keys.reserve(static_cast<std::size_t>(t->recordCount) * run.index->header.keyLength);
    gotoRecord(t, 1, Whence::Absolute);
    while (t->state != PositionState::AtEnd) {
        for (KeyRun& run : runs) {
            const std::uint8_t* k = evaluateKey(t, run.index);
            run.keys.insert(run.keys.end(), k, k + run.index->header.keyLength);
        }
        gotoRecord(t, 1, Whence::Relative);
        if (perRecord) perRecord(context);
    }
    std::uint32_t n = t->recordCount;
    for (KeyRun& run : runs) {
        if (run.index->header.keyType == 1) {
            for (std::uint32_t r = 0; r < n; ++r) {
                if (std::isnan(keyDouble(&run.keys[static_cast<std::size_t>(r) * 8])))
                    inconsistent();
            }
        }
        std::vector<std::uint32_t> order = insertionOrder(run.index, run, n);
        writeSorted(run.index, run, order);
        run.keys.clear();
        run.keys.shrink_to_fit();
    }
    t->pathValid = false;
}

// --- building into working files ---------------------------------------------------------------------

namespace {

constexpr std::size_t kWorkingPathSize = 4096 + 32;

[[noreturn]] void raiseErrno(int err, const char* name) {
    osErrorFromErrno(err);
    raiseFileError(name);
}

// Opens into `slot` a new, empty index that is to replace the file `name`
// (the handle's name): its pages go to a working file beside that file.
int openWorkingIndex(TableHandle* t, int slot, const char* name, const char* expression,
                     bool numeric, int keyLength) {
    checkNewIndex(name, expression, keyLength);
    slot = slotToFill(t, slot, name);
    char working[kWorkingPathSize];
    char final[kWorkingPathSize];
    int fd = -1;
    bool made = false;
    CatchFrame frame;
    try {
        fd = fsCreateReplacement(name, working, sizeof working, final, sizeof final);
        if (fd < 0) raiseErrno(errno, name);
        made = true;
        writeEmptyIndex(fd, expression, numeric, keyLength);
        slot = attachIndex(t, slot, name, &fd);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (fd >= 0) fsClose(fd);  // else the failed handle closed it
        if (made) fsRemoveExact(working);
        reraise(frame);
    }
    g_working.push_back(WorkingFile{indexInSlot(t, slot), working, final});
    return slot;
}

// Writes the header and every cached page of an index being built and
// flushes its file to disk.
void flushWorkingIndex(IndexHandle* ix) {
    if (ix->modified) {
        std::uint8_t* p0 = getBlockForWrite(ix->pages, 0);
        put32(ix->raw, ix->header.root);
        put32(ix->raw + 4, ix->header.nextFree);
        std::memcpy(p0, ix->raw, sizeof ix->raw);
    }
    detachClient(ix->pages);
    ix->modified = false;
    if (!fsSync(ix->file)) raiseErrno(errno, ix->name);
}

// Renames the working file of a flushed index over the file it replaces;
// from then on the handle is an ordinary open index of that file.  False
// (errno set) when the rename fails.
bool replaceWithWorking(IndexHandle* ix) {
    WorkingFile* w = workingFileOf(ix);
    if (!w) return true;
    if (!fsReplace(w->working.c_str(), w->final.c_str())) return false;
    forgetWorkingFile(ix);
    return true;
}

void closeQuietly(IndexHandle* ix) {
    CatchFrame quiet;
    try {
        closeIndex(ix);
    } catch (Raised& r) {
        if (!quiet.caught(r)) throw;
    }
}

// Empties a slot and closes its index, whatever fails (a working file is
// removed).
void dropSlot(TableHandle* t, int slot) {
    IndexHandle* ix = indexInSlot(t, slot);
    if (!ix) return;
    t->indexSlots[slot] = nullptr;
    t->pathValid = false;
    closeQuietly(ix);
}

}  // namespace

int buildNewIndex(TableHandle* t, const char* name, const char* expression, bool numeric,
                  int keyLength, void (*perRecord)(void*), void* context) {
    int slot = -1;
    CatchFrame frame;
    try {
        slot = openWorkingIndex(t, -1, name, expression, numeric, keyLength);
        IndexHandle* ix = indexInSlot(t, slot);
        buildIndexes(t, perRecord, context);
        flushWorkingIndex(ix);
        if (!replaceWithWorking(ix)) raiseErrno(errno, ix->name);
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        if (slot >= 0) dropSlot(t, slot);
        reraise(frame);
    }
    return slot;
}

bool rebuildIndexes(TableHandle* t, void (*perRecord)(void*), void* context) {
    bool any = false;
    for (int slot = 0; slot < kIndexSlots; ++slot) any = any || indexInSlot(t, slot);
    if (!any) return false;
    commitChange(t);
    CatchFrame frame;  // pushed before the handles move: nothing raises until the try
    // The open indexes stand aside, still open, until their files are replaced.
    IndexHandle* earlier[kIndexSlots] = {};
    for (int slot = 0; slot < kIndexSlots; ++slot) {
        earlier[slot] = indexInSlot(t, slot);
        t->indexSlots[slot] = nullptr;
    }
    t->pathValid = false;
    auto restore = [&](int slot) {
        dropSlot(t, slot);
        t->indexSlots[slot] = earlier[slot];
        earlier[slot]->depth = -1;
        t->pathValid = false;
    };
    try {
        for (int slot = 0; slot < kIndexSlots; ++slot) {
            IndexHandle* e = earlier[slot];
            if (e)
                openWorkingIndex(t, slot, e->name, e->expression, e->header.keyType == 1,
                                 e->header.keyLength);
        }
        buildIndexes(t, perRecord, context);
        for (int slot = 0; slot < kIndexSlots; ++slot)
            if (earlier[slot]) flushWorkingIndex(indexInSlot(t, slot));
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        for (int slot = 0; slot < kIndexSlots; ++slot)
            if (earlier[slot]) restore(slot);
        reraise(frame);
    }
    frame.pop();
    // A rename that fails keeps that index and the ones after it as they were.
    int failed = 0;
    char failedName[kTableNameSize] = {};
    for (int slot = 0; slot < kIndexSlots; ++slot) {
        if (!earlier[slot]) continue;
        if (!failed) {
            IndexHandle* ix = indexInSlot(t, slot);
            if (replaceWithWorking(ix)) {
                closeQuietly(earlier[slot]);
                continue;
            }
            failed = errno;
            std::snprintf(failedName, sizeof failedName, "%s", ix->name);
        }
        restore(slot);
    }
    if (failed) raiseErrno(failed, failedName);
    return true;
}

// --- hooks -----------------------------------------------------------------------------------------------

namespace {

void closeSlotHook(TableHandle* t, int slot) { closeIndexSlot(t, slot); }

const char* indexKeyHook(int slot) {
    TableHandle* t = currentTable();
    if (!t) return nullptr;
    IndexHandle* ix = slot == kControllingIndex ? controllingIndex(t) : indexInSlot(t, slot);
    return ix ? ix->expression : nullptr;
}

const char* indexFileHook(int slot) {
    TableHandle* t = currentTable();
    if (!t) return nullptr;
    IndexHandle* ix = slot == kControllingIndex ? controllingIndex(t) : indexInSlot(t, slot);
    return ix ? ix->name : nullptr;
}

void fileBuffersHook(std::uint16_t bytes) { setIndexBudget(bytes); }

}  // namespace

void installIndexEngine() {
    setIndexHooks(
        IndexHooks{closeSlotHook, beginIndexChange, commitIndexChange, moveInOrderIndexed});
    services().tableState.indexKey = indexKeyHook;
    services().tableState.indexFile = indexFileHook;
    services().fileBuffersChanged = fileBuffersHook;
}

}  // namespace qb
