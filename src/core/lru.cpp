// lru: the least-recently-used block cache (LruPool, LruClient).
//
// A pool holds up to maxBlocks blocks of blockSize bytes on one list, most
// recently used first; clients share the pool and name their blocks by a
// 32-bit key.  Pool, clients and blocks are arena memory tagged LRUbuf.
//
// Invariants:
//   - count is the length of the block list; a new block is allocated only
//     while count < maxBlocks or the list is empty (so a pool whose maximum
//     is 0 still holds one block).
//   - A block owned by no client is clean: dirty blocks are written back
//     before they lose their owner.
//   - A callback that raises leaves every block sound: a failed write-back
//     leaves the block dirty and with its owner; a failed read leaves the
//     block owned by no one, so its half-filled data is never found.
//   - A pool's epoch changes whenever one of its blocks may stop holding
//     what it held for its owner (reused, detached, freed, failed read): a
//     data pointer fetched while the epoch had a value is still the same
//     block's data as long as the epoch keeps that value.  the epoch changes
//     with the epoch of every pool but the private ones.
#include <cstring>

#include "core/errcodes.h"
#include "core/errors.h"
#include "core/xfree.h"

namespace qb {

namespace lrudetail {
std::uint32_t epoch = 1;
}

struct LruBlock {
    LruBlock* next;
    LruClient* client;  // nullptr once detached
    std::uint32_t key;
    std::uint8_t dirty;
    // the data follows (8-byte aligned: sizeof(LruBlock) is a multiple of 8)
};

struct LruPool {
    std::uint16_t maxBlocks;
    std::uint16_t count;
    std::uint16_t minBlocks;
    LruBlock* blocks;
    std::uint16_t blockSize;
    bool privateEpoch;  // changes leave the epoch alone
    std::uint32_t epoch;
    LruClient* clients;
};

struct LruClient {
    LruPool* pool;
    LruClient* next;
    void* owner;
    LruCallback read;
    LruCallback write;
    std::uint8_t evicted;
};

namespace {

void bumpEpoch(LruPool* pool) {
    ++pool->epoch;
    if (!pool->privateEpoch) ++lrudetail::epoch;
}

static_assert(sizeof(LruBlock) % 8 == 0, "cache data must stay aligned");

std::uint8_t* dataOf(LruBlock* b) { return reinterpret_cast<std::uint8_t*>(b + 1); }
LruBlock* blockOf(std::uint8_t* data) { return reinterpret_cast<LruBlock*>(data) - 1; }

std::uint16_t maxFor(std::uint16_t blockSize, std::uint32_t budget, std::uint16_t minBlocks) {
    std::uint32_t max = budget / blockSize;
    if (max > 0xFFFF) max = 0xFFFF;
    if (max < minBlocks) max = minBlocks;
    return static_cast<std::uint16_t>(max);
}

void moveToFront(LruPool* pool, LruBlock* b, LruBlock* prev) {
    if (!prev) return;
    prev->next = b->next;
    b->next = pool->blocks;
    pool->blocks = b;
}

// Writes a dirty block back through its owner; stays dirty if that raises.
void writeBack(LruBlock* b) {
    LruClient* c = b->client;
    if (c && c->write) c->write(c->owner, dataOf(b), b->key);
    b->dirty = 0;
}

// The least recently used block, made ready for a new owner.
LruBlock* reuseLast(LruPool* pool) {
    LruBlock* prev = nullptr;
    LruBlock* b = pool->blocks;
    while (b->next) {
        prev = b;
        b = b->next;
    }
    bumpEpoch(pool);
    if (b->client) b->client->evicted = 1;
    if (b->dirty) writeBack(b);
    moveToFront(pool, b, prev);
    return b;
}

LruBlock* newBlock(LruPool* pool) {
    auto* b = static_cast<LruBlock*>(memAlloc(sizeof(LruBlock) + pool->blockSize, TagLruBuf));
    b->client = nullptr;
    b->dirty = 0;
    b->key = 0;
    b->next = pool->blocks;
    pool->blocks = b;
    pool->count++;
    return b;
}

void freeBlocks(LruPool* pool) {
    bumpEpoch(pool);
    while (LruBlock* b = pool->blocks) {
        pool->blocks = b->next;
        memFree(b);
    }
    pool->count = 0;
}

}  // namespace

LruPool* createPool(std::uint16_t blockSize, std::uint32_t budget, std::uint16_t minBlocks) {
    if (blockSize == 0) raiseError(kErrBadInternalArgument);
    auto* pool = static_cast<LruPool*>(memAlloc(sizeof(LruPool), TagLruBuf));
    pool->maxBlocks = maxFor(blockSize, budget, minBlocks);
    pool->count = 0;
    pool->minBlocks = minBlocks;
    pool->blocks = nullptr;
    pool->blockSize = blockSize;
    pool->privateEpoch = false;
    pool->epoch = 1;
    pool->clients = nullptr;
    return pool;
}

LruPool* createPrivatePool(std::uint16_t blockSize, std::uint32_t budget, std::uint16_t minBlocks) {
    LruPool* pool = createPool(blockSize, budget, minBlocks);
    pool->privateEpoch = true;
    return pool;
}

LruClient* addClient(LruPool* pool, void* owner, LruCallback read, LruCallback write) {
    auto* c = static_cast<LruClient*>(memAlloc(sizeof(LruClient), TagLruBuf));
    c->pool = pool;
    c->owner = owner;
    c->read = read;
    c->write = write;
    c->evicted = 0;
    c->next = pool->clients;
    pool->clients = c;
    return c;
}

namespace {

// getBlock past the most recently used block (kept apart so the common
// case stays a small function).
[[gnu::noinline]] std::uint8_t* findOrLoad(LruClient* client, std::uint32_t key) {
    LruPool* pool = client->pool;
    LruBlock* prev = nullptr;
    for (LruBlock* b = pool->blocks; b; prev = b, b = b->next) {
        if (b->client == client && b->key == key) {
            moveToFront(pool, b, prev);
            return dataOf(b);
        }
    }
    LruBlock* b =
        pool->count > 0 && pool->count >= pool->maxBlocks ? reuseLast(pool) : newBlock(pool);
    b->client = client;
    b->key = key;
    b->dirty = 0;
    if (client->read) {
        try {
            client->read(client->owner, dataOf(b), key);
        } catch (...) {
            bumpEpoch(pool);
            b->client = nullptr;
            throw;
        }
    }
    return dataOf(b);
}

}  // namespace

std::uint8_t* getBlock(LruClient* client, std::uint32_t key) {
    LruBlock* front = client->pool->blocks;
    if (front && front->client == client && front->key == key) return dataOf(front);
    return findOrLoad(client, key);
}

std::uint8_t* takeOwnBlock(LruClient* client, std::uint32_t key) {
    LruPool* pool = client->pool;
    LruBlock* b = pool->blocks;
    if (!b || b->next || pool->count < pool->maxBlocks || b->client != client || b->key == key ||
        b->dirty)
        return nullptr;
    // reuseLast and the rest of the miss, for the one clean block.
    bumpEpoch(pool);
    client->evicted = 1;
    b->key = key;
    return dataOf(b);
}

std::uint8_t* getBlockForWrite(LruClient* client, std::uint32_t key) {
    std::uint8_t* data = getBlock(client, key);
    blockOf(data)->dirty = 1;
    return data;
}

void detachClient(LruClient* client) {
    bumpEpoch(client->pool);
    client->evicted = 1;
    for (LruBlock* b = client->pool->blocks; b; b = b->next) {
        if (b->client != client) continue;
        if (b->dirty) writeBack(b);
        b->client = nullptr;
    }
}

void removeClient(LruClient* client) {
    if (!client) return;
    detachClient(client);
    LruClient** link = &client->pool->clients;
    while (*link && *link != client) link = &(*link)->next;
    if (*link) *link = client->next;
    memFree(client);
}

void destroyPool(LruPool* pool) {
    if (!pool) return;
    while (pool->clients) removeClient(pool->clients);
    freeBlocks(pool);
    memFree(pool);
}

void resizePool(LruPool* pool, std::uint32_t budget) {
    for (LruClient* c = pool->clients; c; c = c->next) detachClient(c);
    freeBlocks(pool);
    pool->maxBlocks = maxFor(pool->blockSize, budget, pool->minBlocks);
}

std::uint32_t poolEpoch(const LruPool* pool) { return pool->epoch; }

bool takeEvicted(LruClient* client) {
    bool was = client->evicted != 0;
    client->evicted = 0;
    return was;
}

std::uint16_t poolBlockCount(const LruPool* pool) { return pool->count; }
std::uint16_t poolMaxBlocks(const LruPool* pool) { return pool->maxBlocks; }

}  // namespace qb
