#include "browser/scan_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

enum EntryState { kWaiting, kReading, kFinished };

// A file given and not yet taken back.
struct Entry {
    std::string path;
    RowFolder* folder;  // one reference, held until the row is taken or the pool stops
    EntryState state;
    RowRecord* record;  // once finished
};

int ReadWithEngine(RowRecord* record, const char* path, int missLimit, AudioFile* work, void*) {
    return ReadRowRecord(record, path, missLimit, work);
}

int OrDefault(int value, int fallback) { return value > 0 ? value : fallback; }

}  // namespace

struct ScanPool {
    ScanPoolOptions options;
    std::mutex lock;
    std::condition_variable workGiven;  // a file may be started, or the pool stops
    std::condition_variable rowFinished;  // the next row in order is finished
    // Every file given and not taken, in the order given. Entries are added at the back and
    // removed at the front only, so a worker's pointer to the entry in hand stays valid.
    std::deque<Entry> entries;
    size_t started = 0;  // entries[0, started) are in hand or finished
    ScanProgress progress = {};
    std::atomic<bool> stopping{false};  // set under the lock; read without it between files
    bool told = false;  // rowsReady was called since the last take
    // Threads asleep on workGiven and on rowFinished: a notice goes out only when somebody
    // waits for it, since on some systems every notice is a call into the kernel even then.
    int idleWorkers = 0;
    int waitingTakers = 0;
    std::vector<std::thread> threads;
};

namespace {

// A worker may start the next file when one waits and the rows in hand or finished ahead of
// the taker stay within the read-ahead.
bool CanStart(const ScanPool* pool) {
    return pool->started < pool->entries.size() && pool->started < (size_t)pool->options.readAhead;
}

bool NextFinished(const ScanPool* pool) {
    return !pool->entries.empty() && pool->entries.front().state == kFinished;
}

// Files a worker takes in hand at once, at most: each taking and each handing back locks the
// pool, and where the lock is contended that costs a call into the kernel.
const size_t kClaimMost = 8;

// How many waiting files a worker takes now: a fair share of those waiting, at least one.
size_t ClaimSize(const ScanPool* pool) {
    const size_t limit = std::min(pool->entries.size(), (size_t)pool->options.readAhead);
    const size_t waiting = limit - pool->started;
    const size_t workers = (size_t)pool->options.workers;
    return std::max<size_t>(1, std::min(kClaimMost, (waiting + workers - 1) / workers));
}

void Work(ScanPool* pool) {
    // One scratch record per worker, reused for every file (nullptr: the reader makes one).
    AudioFile* work = (AudioFile*)calloc(1, sizeof(AudioFile));
    Entry* claimed[kClaimMost];
    std::unique_lock<std::mutex> hold(pool->lock);
    for (;;) {
        if (!pool->stopping && !CanStart(pool)) {
            pool->idleWorkers++;
            pool->workGiven.wait(hold, [pool] { return pool->stopping || CanStart(pool); });
            pool->idleWorkers--;
        }
        if (pool->stopping) break;
        // Entries are added at the back and removed at the front once finished, so the
        // pointers to the ones in hand stay valid while the lock is let go.
        const size_t count = ClaimSize(pool);
        for (size_t k = 0; k < count; k++) {
            claimed[k] = &pool->entries[pool->started++];
            claimed[k]->state = kReading;
        }
        hold.unlock();
        RowRecord* records[kClaimMost];
        for (size_t k = 0; k < count; k++) {
            // A stop lets the worker finish the file in hand only, not the rest it took.
            records[k] = nullptr;
            if (k > 0 && pool->stopping.load(std::memory_order_relaxed)) continue;
            records[k] = NewRowRecord(claimed[k]->folder);
            if (records[k])
                pool->options.reader(records[k], claimed[k]->path.c_str(), pool->options.missLimit,
                                     work, pool->options.readerContext);
        }
        hold.lock();
        for (size_t k = 0; k < count; k++) {
            claimed[k]->record = records[k];
            claimed[k]->state = kFinished;
        }
        pool->progress.ready += (int)count;
        if (!NextFinished(pool)) continue;
        if (pool->waitingTakers) pool->rowFinished.notify_all();
        if (pool->options.rowsReady && !pool->told) {
            pool->told = true;
            hold.unlock();
            pool->options.rowsReady(pool->options.readyContext);
            hold.lock();
        }
    }
    hold.unlock();
    free(work);
}

}  // namespace

int ScanDefaultWorkers() {
    const int cores = (int)std::thread::hardware_concurrency();
    return std::max(kScanFewestWorkers, std::min(kScanMostDefaultWorkers, cores));
}

ScanPool* StartScanPool(const ScanPoolOptions& options) {
    ScanPool* pool = new (std::nothrow) ScanPool;
    if (!pool) return nullptr;
    pool->options = options;
    int workers = OrDefault(options.workers, ScanDefaultWorkers());
    if (workers > kScanMostWorkers) workers = kScanMostWorkers;
    pool->options.workers = workers;
    pool->options.readAhead = OrDefault(options.readAhead, kScanDefaultReadAhead);
    pool->options.missLimit = OrDefault(options.missLimit, kScanDefaultMissLimit);
    if (!pool->options.reader) pool->options.reader = ReadWithEngine;
    // A thread that cannot be started leaves the others to do the work.
    try {
        pool->threads.reserve((size_t)workers);
        for (int i = 0; i < workers; ++i) pool->threads.emplace_back(Work, pool);
    } catch (...) {}
    if (pool->threads.empty()) {
        delete pool;
        return nullptr;
    }
    return pool;
}

int GiveScanFile(ScanPool* pool, const char* path, RowFolder* folder) {
    if (!pool || !path) return 0;
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        try {
            pool->entries.push_back(Entry{path, folder, kWaiting, nullptr});
        } catch (...) {
            return 0;
        }
        RetainRowFolder(folder);
        pool->progress.given++;
        wake = pool->idleWorkers > 0;
    }
    if (wake) pool->workGiven.notify_one();
    return 1;
}

int TakeScanRows(ScanPool* pool, ScanRow* rows, int most) {
    if (!pool || !rows) return 0;
    int count = 0;
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        while (count < most && NextFinished(pool)) {
            Entry& entry = pool->entries.front();
            rows[count].path.swap(entry.path);
            rows[count].record = entry.record;
            ReleaseRowFolder(entry.folder);
            pool->entries.pop_front();
            pool->started--;
            pool->progress.ready--;
            pool->progress.taken++;
            count++;
        }
        // A taker that got as many rows as it asked for takes again without being told.
        pool->told = NextFinished(pool);
        wake = count && pool->idleWorkers > 0;
    }
    if (wake) pool->workGiven.notify_all();
    return count;
}

int WaitScanRows(ScanPool* pool, int milliseconds) {
    if (!pool) return 0;
    std::unique_lock<std::mutex> hold(pool->lock);
    pool->waitingTakers++;
    pool->rowFinished.wait_for(hold, std::chrono::milliseconds(milliseconds), [pool] {
        return pool->stopping || pool->entries.empty() || NextFinished(pool);
    });
    pool->waitingTakers--;
    return NextFinished(pool);
}

ScanProgress ScanPoolProgress(ScanPool* pool) {
    if (!pool) return ScanProgress{};
    std::lock_guard<std::mutex> hold(pool->lock);
    return pool->progress;
}

void StopScanPool(ScanPool* pool) {
    if (!pool) return;
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        pool->stopping = true;
    }
    pool->workGiven.notify_all();
    pool->rowFinished.notify_all();
    for (std::thread& thread : pool->threads) thread.join();
    for (Entry& entry : pool->entries) {
        FreeRowRecord(entry.record);
        ReleaseRowFolder(entry.folder);
    }
    delete pool;
}
