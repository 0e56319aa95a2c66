#include "browser/scan_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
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

// What the workers and the taker share. Each worker holds a share of it, and so does the
// taker until it stops the pool: a worker left behind in a read it cannot leave still owns the
// entries it writes into, and the last owner frees them.
struct ScanShared {
    ScanPoolOptions options;
    std::mutex lock;
    std::condition_variable workGiven;  // a file may be started, or the pool stops
    std::condition_variable rowFinished;  // the next row in order is finished
    std::condition_variable workerEnded;  // a worker left, or a call of rowsReady returned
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
    int running = 0;  // workers that have not left
    int telling = 0;  // calls of rowsReady under way
    ~ScanShared() {
        for (Entry& entry : entries) {
            FreeRowRecord(entry.record);
            ReleaseRowFolder(entry.folder);
        }
    }
};

struct ScanPool {
    std::shared_ptr<ScanShared> shared;
    std::vector<std::thread> threads;
};

namespace {

// A worker may start the next file when one waits and the rows in hand or finished ahead of
// the taker stay within the read-ahead.
bool CanStart(const ScanShared* pool) {
    return pool->started < pool->entries.size() && pool->started < (size_t)pool->options.readAhead;
}

bool NextFinished(const ScanShared* pool) {
    return !pool->entries.empty() && pool->entries.front().state == kFinished;
}

// Files a worker takes in hand at once, at most: each taking and each handing back locks the
// pool, and where the lock is contended that costs a call into the kernel.
const size_t kClaimMost = 8;

// How many waiting files a worker takes now: a fair share of those waiting, at least one.
size_t ClaimSize(const ScanShared* pool) {
    const size_t limit = std::min(pool->entries.size(), (size_t)pool->options.readAhead);
    const size_t waiting = limit - pool->started;
    const size_t workers = (size_t)pool->options.workers;
    return std::max<size_t>(1, std::min(kClaimMost, (waiting + workers - 1) / workers));
}

void Work(std::shared_ptr<ScanShared> share) {
    ScanShared* pool = share.get();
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
        // Once the pool stops nobody is told any more: the taker may be gone.
        if (pool->options.rowsReady && !pool->told && !pool->stopping) {
            pool->told = true;
            pool->telling++;
            hold.unlock();
            pool->options.rowsReady(pool->options.readyContext);
            hold.lock();
            pool->telling--;
            if (pool->stopping) pool->workerEnded.notify_all();
        }
    }
    pool->running--;
    hold.unlock();
    pool->workerEnded.notify_all();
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
    try {
        pool->shared = std::make_shared<ScanShared>();
    } catch (...) {
        delete pool;
        return nullptr;
    }
    ScanShared* shared = pool->shared.get();
    shared->options = options;
    int workers = OrDefault(options.workers, ScanDefaultWorkers());
    if (workers > kScanMostWorkers) workers = kScanMostWorkers;
    shared->options.workers = workers;
    shared->options.readAhead = OrDefault(options.readAhead, kScanDefaultReadAhead);
    shared->options.missLimit = OrDefault(options.missLimit, kScanDefaultMissLimit);
    if (!shared->options.reader) shared->options.reader = ReadWithEngine;
    // A thread that cannot be started leaves the others to do the work.
    try {
        pool->threads.reserve((size_t)workers);
        for (int i = 0; i < workers; ++i) {
            {
                std::lock_guard<std::mutex> hold(shared->lock);
                shared->running++;
            }
            try {
                pool->threads.emplace_back(Work, pool->shared);
            } catch (...) {
                std::lock_guard<std::mutex> hold(shared->lock);
                shared->running--;
                throw;
            }
        }
    } catch (...) {}
    if (pool->threads.empty()) {
        delete pool;
        return nullptr;
    }
    return pool;
}

int GiveScanFile(ScanPool* handle, const char* path, RowFolder* folder) {
    if (!handle || !path) return 0;
    ScanShared* pool = handle->shared.get();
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

int TakeScanRows(ScanPool* handle, ScanRow* rows, int most) {
    if (!handle || !rows) return 0;
    ScanShared* pool = handle->shared.get();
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

int WaitScanRows(ScanPool* handle, int milliseconds) {
    if (!handle) return 0;
    ScanShared* pool = handle->shared.get();
    std::unique_lock<std::mutex> hold(pool->lock);
    pool->waitingTakers++;
    pool->rowFinished.wait_for(hold, std::chrono::milliseconds(milliseconds), [pool] {
        return pool->stopping || pool->entries.empty() || NextFinished(pool);
    });
    pool->waitingTakers--;
    return NextFinished(pool);
}

ScanProgress ScanPoolProgress(ScanPool* handle) {
    if (!handle) return ScanProgress{};
    ScanShared* pool = handle->shared.get();
    std::lock_guard<std::mutex> hold(pool->lock);
    return pool->progress;
}

int StopScanPool(ScanPool* handle, int milliseconds) {
    if (!handle) return 1;
    ScanShared* pool = handle->shared.get();
    int ended = 1;
    {
        std::unique_lock<std::mutex> hold(pool->lock);
        pool->stopping = true;
        pool->workGiven.notify_all();
        pool->rowFinished.notify_all();
        const auto allLeft = [pool] { return pool->running == 0; };
        if (milliseconds < 0) pool->workerEnded.wait(hold, allLeft);
        else ended = pool->workerEnded.wait_for(hold, std::chrono::milliseconds(milliseconds), allLeft);
        // A call of rowsReady never waits for the taker, so it is always waited for: nobody
        // is told after the stop returns.
        pool->workerEnded.wait(hold, [pool] { return pool->telling == 0; });
    }
    // The workers that left are joined; one still in a read goes on alone with its share of
    // the pool, which the last of them frees.
    for (std::thread& thread : handle->threads) {
        if (ended) thread.join();
        else thread.detach();
    }
    delete handle;
    return ended;
}
