// The folder scan's readers: rows come back in the order the files were given whatever order
// the workers finish in, more than one file is read at a time, the workers stay within their
// read-ahead, a stop mid-scan ends every thread quickly and keeps the rows taken, and the tag
// engine's shared counters count every worker's calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "browser/scan_pool.h"
#include "tags/file_io.h"
#include "test_support.h"

using namespace vt;

namespace {

const int kScanMissLimit = 256;
const int kTakeBatch = 32;
const int kWaitMs = 20;
typedef std::chrono::steady_clock Clock;

// Song n: its own title, and a size that tells it apart.
Bytes Song(int n) {
    return Cat({Tag(3, 0, Frame23("TIT2", TextBody("Song " + std::to_string(n)))),
                MpegFrames(kMp3Header128, 1 + n % 5)});
}

std::string Title(const RowRecord* record) {
    char text[kPathSize];
    RowColumnText(record, 't', text, sizeof text);
    return text;
}

std::vector<std::string> MakeSongs(const TempDir& dir, int count) {
    std::vector<std::string> paths;
    for (int n = 0; n < count; ++n) {
        paths.push_back(dir.Path("song" + std::to_string(n) + ".mp3"));
        WriteBytes(paths.back(), Song(n));
    }
    return paths;
}

// A reader slowed by a pseudo-random pause per file, which counts the reads in hand at once.
struct SlowReads {
    int mostPauseUs = 0;
    int pauseMs = 0;  // a pause of this much for every file besides
    std::atomic<int> started{0}, inHand{0}, mostInHand{0};
    std::mutex lock;
    int highestFinished = -1;  // the highest song number finished so far
    int finishedEarly = 0;  // songs finished after a later one
};

int SongNumber(const std::string& path) {
    return atoi(path.c_str() + path.rfind("song") + strlen("song"));
}

int SlowRead(RowRecord* record, const char* path, int missLimit, AudioFile* work, void* context) {
    SlowReads* reads = (SlowReads*)context;
    reads->started++;
    int now = ++reads->inHand;
    for (int most = reads->mostInHand; now > most;)
        if (reads->mostInHand.compare_exchange_weak(most, now)) break;
    if (reads->pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(reads->pauseMs));
    if (reads->mostPauseUs) {
        uint32_t mix = (uint32_t)std::hash<std::string>()(path) * 2654435761u;
        std::this_thread::sleep_for(std::chrono::microseconds(mix % reads->mostPauseUs));
    }
    int opened = ReadRowRecord(record, path, missLimit, work);
    {
        std::lock_guard<std::mutex> hold(reads->lock);
        int song = SongNumber(path);
        if (song < reads->highestFinished) reads->finishedEarly++;
        else reads->highestFinished = song;
    }
    reads->inHand--;
    return opened;
}

ScanPoolOptions SlowOptions(SlowReads* reads) {
    ScanPoolOptions options = {};
    options.reader = SlowRead;
    options.readerContext = reads;
    return options;
}

// Takes every row as a window's thread would: short waits, batches.
std::vector<ScanRow> TakeAll(ScanPool* pool, int count) {
    std::vector<ScanRow> rows;
    ScanRow batch[kTakeBatch];
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while ((int)rows.size() < count && Clock::now() < deadline) {
        WaitScanRows(pool, kWaitMs);
        int taken = TakeScanRows(pool, batch, kTakeBatch);
        for (int i = 0; i < taken; ++i) rows.push_back(std::move(batch[i]));
    }
    return rows;
}

void FreeRows(std::vector<ScanRow>* rows) {
    for (ScanRow& row : *rows) FreeRowRecord(row.record);
    rows->clear();
}

// Waits until the pool has been still (no read started) for a while; the reads started.
int WhenStill(const SlowReads& reads) {
    int last = -1;
    while (reads.started != last) {
        last = reads.started;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return last;
}

class ScanPoolTest : public ::testing::Test {
  protected:
    void SetUp() override { SetLanguageIndex(kLanguageEnglish); }
};

// Workers finish in any order; the rows come back in the order given, each with its own file.
TEST_F(ScanPoolTest, RowsComeBackInTheOrderGiven) {
    TempDir dir;
    std::vector<std::string> paths = MakeSongs(dir, 300);
    SlowReads reads;
    reads.mostPauseUs = 3000;
    ScanPool* pool = StartScanPool(SlowOptions(&reads));
    ASSERT_TRUE(pool);
    for (const std::string& path : paths) ASSERT_EQ(1, GiveScanFile(pool, path.c_str(), nullptr));
    std::vector<ScanRow> rows = TakeAll(pool, (int)paths.size());
    ASSERT_EQ(paths.size(), rows.size());
    for (size_t n = 0; n < rows.size(); ++n) {
        EXPECT_EQ(paths[n], rows[n].path);
        ASSERT_TRUE(rows[n].record);
        EXPECT_EQ("Song " + std::to_string(n), Title(rows[n].record));
        EXPECT_EQ(Song((int)n).size(), rows[n].record->size);
    }
    EXPECT_GT(reads.finishedEarly, 0) << "the workers never finished out of order";
    EXPECT_GE(reads.mostInHand.load(), 2) << "files read at once";
    EXPECT_LE(reads.mostInHand.load(), ScanDefaultWorkers());
    ScanProgress progress = ScanPoolProgress(pool);
    EXPECT_EQ(300, progress.given);
    EXPECT_EQ(300, progress.taken);
    EXPECT_EQ(0, progress.ready);
    EXPECT_EQ(0, WaitScanRows(pool, kWaitMs)) << "nothing left to wait for";
    StopScanPool(pool);
    FreeRows(&rows);
}

// A few thousand files, from two folders: every row in order, with its size and folder.
TEST_F(ScanPoolTest, ManyFiles) {
    const int kFiles = 2000, kFirstFolder = 700;
    TempDir dir;
    std::vector<std::string> paths = MakeSongs(dir, kFiles);
    RowFolder* folders[] = {NewRowFolder("CD1"), NewRowFolder("CD2")};
    ScanPoolOptions options = {};
    ScanPool* pool = StartScanPool(options);
    ASSERT_TRUE(pool);
    for (int n = 0; n < kFiles; ++n)
        GiveScanFile(pool, paths[n].c_str(), folders[n < kFirstFolder ? 0 : 1]);
    for (RowFolder* folder : folders) ReleaseRowFolder(folder);
    std::vector<ScanRow> rows = TakeAll(pool, kFiles);
    StopScanPool(pool);
    ASSERT_EQ((size_t)kFiles, rows.size());
    for (int n = 0; n < kFiles; ++n) {
        ASSERT_EQ(paths[n], rows[n].path);
        EXPECT_EQ(Song(n).size(), rows[n].record->size);
        char folder[kPathSize];
        RowColumnText(rows[n].record, 'f', folder, sizeof folder);
        EXPECT_STREQ(n < kFirstFolder ? "CD1" : "CD2", folder);
    }
    FreeRows(&rows);
}

// Rows not taken hold the workers back: no more files are read than the read-ahead, and
// taking rows lets them go on by as many.
TEST_F(ScanPoolTest, ReadAheadIsBounded) {
    const int kReadAhead = 8, kTaken = 3;
    TempDir dir;
    std::vector<std::string> paths = MakeSongs(dir, 60);
    SlowReads reads;
    ScanPoolOptions options = SlowOptions(&reads);
    options.readAhead = kReadAhead;
    ScanPool* pool = StartScanPool(options);
    ASSERT_TRUE(pool);
    for (const std::string& path : paths) GiveScanFile(pool, path.c_str(), nullptr);
    EXPECT_EQ(kReadAhead, WhenStill(reads));
    EXPECT_EQ(kReadAhead, ScanPoolProgress(pool).ready);

    ScanRow rows[kTaken];
    ASSERT_EQ(kTaken, TakeScanRows(pool, rows, kTaken));
    for (int n = 0; n < kTaken; ++n) EXPECT_EQ(paths[n], rows[n].path);
    EXPECT_EQ(kReadAhead + kTaken, WhenStill(reads));
    for (ScanRow& row : rows) FreeRowRecord(row.record);
    StopScanPool(pool);  // the rows not taken are freed here (the sanitizer sees any leak)
}

// Stopping a slow scan half way: it ends at once whatever is left, every thread with it, no
// file is read after, and the rows taken stay whole.
TEST_F(ScanPoolTest, StopMidScan) {
    const int kFiles = 400, kTakeFirst = 50;
    TempDir dir;
    std::vector<std::string> paths = MakeSongs(dir, kFiles);
    RowFolder* folder = NewRowFolder("Disc 1");
    SlowReads reads;
    reads.mostPauseUs = 4000;
    ScanPool* pool = StartScanPool(SlowOptions(&reads));
    ASSERT_TRUE(pool);
    for (const std::string& path : paths) GiveScanFile(pool, path.c_str(), folder);
    std::vector<ScanRow> rows = TakeAll(pool, kTakeFirst);
    ASSERT_GE(rows.size(), (size_t)kTakeFirst);
    auto start = Clock::now();
    StopScanPool(pool);
    auto stopped = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_LT(stopped.count(), 200) << "a stop waits only for the files in hand";
    int readAtStop = reads.started;
    EXPECT_LT(readAtStop, kFiles);
    EXPECT_EQ(0, reads.inHand.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(readAtStop, reads.started.load()) << "a read started after the stop";
    for (size_t n = 0; n < rows.size(); ++n) {
        EXPECT_EQ(paths[n], rows[n].path);
        EXPECT_EQ("Song " + std::to_string(n), Title(rows[n].record));
        char text[kPathSize];
        RowColumnText(rows[n].record, 'f', text, sizeof text);
        EXPECT_STREQ("Disc 1", text);
    }
    ReleaseRowFolder(folder);  // the rows taken still hold it
    FreeRows(&rows);

    // A pool stopped before anything was given, and one stopped with nothing taken.
    StopScanPool(StartScanPool(ScanPoolOptions{}));
    pool = StartScanPool(SlowOptions(&reads));
    for (const std::string& path : paths) GiveScanFile(pool, path.c_str(), nullptr);
    StopScanPool(pool);
}

// A worker takes several files at once; a stop still waits only for the one it is reading.
TEST_F(ScanPoolTest, AStopWaitsOnlyForTheFileInHand) {
    const int kFiles = 64, kPauseMs = 60;
    TempDir dir;
    std::vector<std::string> paths = MakeSongs(dir, kFiles);
    SlowReads reads;
    reads.pauseMs = kPauseMs;
    ScanPoolOptions options = SlowOptions(&reads);
    options.workers = 1;
    ScanPool* pool = StartScanPool(options);
    ASSERT_TRUE(pool);
    for (const std::string& path : paths) GiveScanFile(pool, path.c_str(), nullptr);
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (reads.started < 2 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int startedBefore = reads.started;
    auto start = Clock::now();
    StopScanPool(pool);
    auto stopped = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_LE(reads.started.load(), startedBefore + 1) << "files started after the stop";
    EXPECT_LT(stopped.count(), 2 * kPauseMs + 50);
}

// A reader stuck in a file until the test lets it go, as one on a dead share is. Shared with
// the reader, which may outlive the pool's taker.
struct StuckReads {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    int inRead = 0;  // readers waiting to be let go
    int finished = 0;  // reads that ran to their end after being let go
    std::atomic<int> told{0};  // calls of rowsReady
};

int StuckRead(RowRecord* record, const char* path, int missLimit, AudioFile* work, void* context) {
    StuckReads* reads = (StuckReads*)context;
    std::unique_lock<std::mutex> hold(reads->lock);
    reads->inRead++;
    reads->changed.notify_all();
    reads->changed.wait(hold, [reads] { return reads->released; });
    hold.unlock();
    // The record is written after the taker gave up on the worker: it must still be the
    // worker's (the sanitizer sees a write into a freed one).
    const int opened = ReadRowRecord(record, path, missLimit, work);
    hold.lock();
    reads->finished++;
    reads->changed.notify_all();
    return opened;
}

void TellRows(void* context) { ((StuckReads*)context)->told++; }

// A stop waits a bounded time for readers stuck in a read and leaves them behind; each goes on
// with its own share of the pool, frees it when it ends, and nobody is told of rows after the
// stop. Without a bound the stop returns as soon as the readers end.
TEST_F(ScanPoolTest, AStopLeavesAStuckReaderBehindWithinItsBound) {
    const int kBoundMs = 100;
    TempDir dir;
    std::vector<std::string> paths = MakeSongs(dir, 8);
    RowFolder* folder = NewRowFolder("Disc 2");
    std::shared_ptr<StuckReads> reads = std::make_shared<StuckReads>();
    ScanPoolOptions options = {};
    options.workers = 2;
    options.reader = StuckRead;
    options.readerContext = reads.get();
    options.rowsReady = TellRows;
    options.readyContext = reads.get();
    ScanPool* pool = StartScanPool(options);
    ASSERT_TRUE(pool);
    for (const std::string& path : paths) GiveScanFile(pool, path.c_str(), folder);
    {
        std::unique_lock<std::mutex> hold(reads->lock);
        ASSERT_TRUE(reads->changed.wait_for(hold, std::chrono::seconds(10),
                                            [&] { return reads->inRead == 2; }));
    }
    const auto start = Clock::now();
    EXPECT_EQ(0, StopScanPool(pool, kBoundMs));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(waited, kBoundMs - 5);
    EXPECT_LT(waited, kBoundMs + 400) << "the stop waited for the stuck readers";
    ReleaseRowFolder(folder);  // the readers' entries still hold it
    {
        std::unique_lock<std::mutex> hold(reads->lock);
        reads->released = true;
        reads->changed.notify_all();
        ASSERT_TRUE(reads->changed.wait_for(hold, std::chrono::seconds(10),
                                            [&] { return reads->finished == 2; }));
    }
    // Given time to hand their rows in and leave: nobody is told, and no third file starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(0, reads->told.load());
    EXPECT_EQ(2, reads->inRead);

    // Unbounded, and bounded with readers that end in time: every thread has ended.
    for (int bound : {kScanWaitForAll, 5000}) {
        SCOPED_TRACE(bound);
        std::shared_ptr<StuckReads> quick = std::make_shared<StuckReads>();
        quick->released = true;
        options.readerContext = quick.get();
        options.readyContext = quick.get();
        pool = StartScanPool(options);
        ASSERT_TRUE(pool);
        for (const std::string& path : paths) GiveScanFile(pool, path.c_str(), nullptr);
        EXPECT_EQ(1, StopScanPool(pool, bound));
        const int finished = quick->finished;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(finished, quick->finished) << "a read went on after the stop";
    }
}

// The file layer's call counter and the engine's allocation counter are shared by every
// reader: many workers at once lose none of their calls.
TEST_F(ScanPoolTest, SharedCountersCountEveryWorker) {
    const int kFiles = 400;
    TempDir dir;
    std::vector<std::string> paths = MakeSongs(dir, kFiles);
    ScanPoolOptions options = {};
    options.workers = 8;
    FileFaultArm(0);
    ScanPool* pool = StartScanPool(options);
    ASSERT_TRUE(pool);
    for (const std::string& path : paths) GiveScanFile(pool, path.c_str(), nullptr);
    std::vector<ScanRow> rows = TakeAll(pool, kFiles);
    StopScanPool(pool);
    int calls = FileFaultCalls();
    FreeRows(&rows);

    // The same files read one at a time.
    FileFaultArm(0);
    for (const std::string& path : paths) {
        RowRecord* record = NewRowRecord(nullptr);
        ReadRowRecord(record, path.c_str(), kScanMissLimit, nullptr);
        FreeRowRecord(record);
    }
    EXPECT_EQ(FileFaultCalls(), calls);
}

}  // namespace
