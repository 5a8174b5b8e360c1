// dbmodr: index maintenance -- the old-key / new-key protocol around a
// record change, and the B-tree insertion (page splits, new roots),
// deletion (unlinking emptied pages) and separator upkeep (see index.h).
//
// Invariants:
//   - Between beginIndexChange and the commit every open index of the table
//     holds the key the record had before the change (oldKey); a commit
//     inserts the new entry before it deletes the old one, so the tree is
//     never empty while an entry is deleted from it.
//   - Pages are changed through private copies (load / store): the shared
//     cache may hold only two pages, and a split touches three.
//   - A new entry with a key equal to existing ones goes after them, except
//     when they are the last entries of the index: then it goes just before
//     the last one (records 1-4 with equal keys inserted at the end stand 2,
//     3, 4, 1).
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/xfree.h"
#include "db/index.h"

namespace qb {

namespace {

struct Page {
    std::uint8_t b[kIndexPageSize];
};

void load(IndexHandle* ix, std::uint32_t page, int level, Page& out) {
    std::memcpy(out.b, readPage(ix, page, level), kIndexPageSize);
}

void store(IndexHandle* ix, std::uint32_t page, const Page& in) {
    std::memcpy(writePage(ix, page), in.b, kIndexPageSize);
}

[[noreturn]] void inconsistent() { raiseError(kErrIndexInconsistent); }

// Bytes of a page's entries up to its last one (the rightmost child's
// number of an inner page included).
std::size_t usedEnd(const IndexHandle* ix, const Page& p, bool leaf) {
    return 4 + static_cast<std::size_t>(ix->header.entrySize) * p.b[0] + (leaf ? 0 : 4);
}

void releaseOldKeys(TableHandle* t) {
    for (int slot = 0; slot < kIndexSlots; ++slot) {
        if (IndexHandle* ix = indexInSlot(t, slot)) {
            memFree(ix->oldKey);
            ix->oldKey = nullptr;
        }
    }
}

void commitOne(TableHandle* t, IndexHandle* ix) {
    const int kl = ix->header.keyLength;
    std::uint8_t newKey[kMaxKeyLength];
    std::memcpy(newKey, evaluateKey(t, ix), static_cast<std::size_t>(kl));
    if (ix->oldKey && std::memcmp(ix->oldKey, newKey, static_cast<std::size_t>(kl)) == 0) return;
    if (findEntry(ix, newKey, t->recordNumber)) stepPath(ix, ix->depth, 1);
    std::uint8_t entry[kIndexPageSize] = {};
    setEntry(entry, 0, t->recordNumber);
    std::memcpy(entry + 8, newKey, static_cast<std::size_t>(kl));
    insertEntry(ix, entry, ix->depth);
    if (ix->oldKey && findEntry(ix, ix->oldKey, t->recordNumber)) deleteEntry(ix, ix->depth);
    ix->depth = -1;
}

}  // namespace

void beginIndexChange(TableHandle* t) {
    if (t->changePending) return;
    t->changePending = true;
    CatchFrame frame;
    try {
        for (int slot = 0; slot < kIndexSlots; ++slot) {
            IndexHandle* ix = indexInSlot(t, slot);
            if (!ix) continue;
            if (ix->oldKey) internalCheck(kErrTableSystem, "dbmodr", __LINE__);
            const std::uint8_t* key = evaluateKey(t, ix);
            ix->oldKey = static_cast<std::uint8_t*>(memAlloc(ix->header.keyLength, TagDbhDat));
            std::memcpy(ix->oldKey, key, ix->header.keyLength);
        }
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        // The record is not handed out: nothing to bring up to date.
        if (frame.code() != kErrTableSystem) releaseOldKeys(t);
        t->changePending = false;
        reraise(frame);
    }
}

void commitIndexChange(TableHandle* t) {
    if (!t->changePending) return;
    t->changePending = false;
    t->pathValid = false;
    CatchFrame frame;
    try {
        for (int slot = 0; slot < kIndexSlots; ++slot) {
            IndexHandle* ix = indexInSlot(t, slot);
            if (!ix) continue;
            commitOne(t, ix);
            memFree(ix->oldKey);
            ix->oldKey = nullptr;
        }
    } catch (Raised& r) {
        if (!frame.caught(r)) throw;
        releaseOldKeys(t);
        reraise(frame);
    }
}

void forceCommit(TableHandle* t) {
    t->changePending = true;
    commitIndexChange(t);
}

void insertEntry(IndexHandle* ix, const std::uint8_t* entry, int level) {
    PathEntry& pe = ix->path[level];
    const int es = ix->header.entrySize;
    const int kl = ix->header.keyLength;
    Page page;
    load(ix, pe.page, level, page);
    const bool leaf = isLeaf(page.b);
    const int capacity = ix->header.keysPerPage + (leaf ? 0 : 1);
    const int entries = pageEntries(page.b);
    int pos = pe.position;
    if (pos < 0 || pos > entries || (!leaf && pos >= entries)) inconsistent();
    std::uint32_t target = pe.page;
    Page* buffer = &page;
    Page left{};
    if (entries >= capacity) {
        const int half = capacity / 2;
        ix->modified = true;
        const std::uint32_t n = ix->header.nextFree;
        std::memcpy(left.b + 4, page.b + 4, static_cast<std::size_t>(es) * half);
        left.b[0] = static_cast<std::uint8_t>(leaf ? half : half - 1);
        const int remain = capacity - half;
        std::size_t bytes = leaf ? static_cast<std::size_t>(es) * remain
                                 : static_cast<std::size_t>(es) * (remain - 1) + 4;
        std::memmove(page.b + 4, page.b + 4 + static_cast<std::size_t>(es) * half, bytes);
        std::memset(page.b + 4 + bytes, 0, kIndexPageSize - 4 - bytes);
        page.b[0] = static_cast<std::uint8_t>(page.b[0] - half);
        std::memcpy(newPage(ix, n), left.b, kIndexPageSize);
        ix->header.nextFree = n + 1;
        store(ix, pe.page, page);
        // The separator: N's largest key, pointing at N.
        std::uint8_t separator[kIndexPageSize] = {};
        setEntry(separator, n, 0);
        std::memcpy(separator + 8, left.b + 4 + static_cast<std::size_t>(es) * (half - 1) + 8,
                    static_cast<std::size_t>(kl));
        if (level > 0) {
            insertEntry(ix, separator, level - 1);
        } else {
            const std::uint32_t r = ix->header.nextFree;
            Page root{};
            root.b[0] = 1;
            std::memcpy(root.b + 4, separator, static_cast<std::size_t>(es));
            setEntry(root.b + 4 + es, pe.page, 0);
            std::memcpy(newPage(ix, r), root.b, kIndexPageSize);
            ix->header.nextFree = r + 1;
            ix->header.root = r;
            ix->height = 0;  // one level more; found again on the next read
        }
        if (pos >= half) {
            pos -= half;
        } else {
            target = n;
            buffer = &left;
        }
        ix->path[level].page = target;  // `pe` may have moved with the path above
        ix->path[level].position = pos;
    }
    Page& p = *buffer;
    std::size_t from = 4 + static_cast<std::size_t>(es) * pos;
    std::size_t end = usedEnd(ix, p, leaf);
    std::memmove(p.b + from + es, p.b + from, end - from);
    std::memcpy(p.b + from, entry, static_cast<std::size_t>(es));
    p.b[0] = static_cast<std::uint8_t>(p.b[0] + 1);
    store(ix, target, p);
}

void deleteEntry(IndexHandle* ix, int level) {
    const PathEntry pe = ix->path[level];
    const int es = ix->header.entrySize;
    const int kl = ix->header.keyLength;
    Page page;
    load(ix, pe.page, level, page);
    const bool leaf = isLeaf(page.b);
    const int entries = pageEntries(page.b);
    const int pos = pe.position;
    if (pos < 0 || pos >= entries) inconsistent();
    if (entries == 1) {
        if (level == 0) {
            // The last pointer of an inner root never goes (a commit inserts
            // before it deletes); a tree that asks for it is damaged.
            if (!leaf) inconsistent();
            page.b[0] = 0;
            store(ix, pe.page, page);
        } else {
            deleteEntry(ix, level - 1);  // the page is abandoned
        }
        return;
    }
    if (pos == entries - 1 && level > 0) {
        std::uint8_t key[kMaxKeyLength];
        std::memcpy(key, page.b + 4 + static_cast<std::size_t>(es) * (pos - 1) + 8,
                    static_cast<std::size_t>(kl));
        propagateKey(key, ix, level - 1);
    }
    if (pos != entries - 1) {
        std::size_t from = 4 + static_cast<std::size_t>(es) * (pos + 1);
        std::size_t end = usedEnd(ix, page, leaf);
        std::memmove(page.b + from - es, page.b + from, end - from);
    }
    page.b[0] = static_cast<std::uint8_t>(page.b[0] - 1);
    store(ix, pe.page, page);
}

void propagateKey(const std::uint8_t* key, IndexHandle* ix, int level) {
    const PathEntry pe = ix->path[level];
    Page page;
    load(ix, pe.page, level, page);
    if (pe.position != pageEntries(page.b) - 1) {
        std::memcpy(page.b + 4 + static_cast<std::size_t>(ix->header.entrySize) * pe.position + 8,
                    key, ix->header.keyLength);
        store(ix, pe.page, page);
        return;
    }
    if (level > 0) propagateKey(key, ix, level - 1);
}

}  // namespace qb
