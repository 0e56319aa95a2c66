// The readers of a folder scan: the window's thread hands the pool the files the folder search
// finds, a few worker threads read them with the tag engine (each file's reads are its own),
// so that the disk or share always has more than one request in flight, and the window's
// thread takes the finished rows back without waiting, in the order it gave the files, so the
// list fills as the search found them. Workers read ahead of the taker by a bounded number of
// rows and wait when they are that far ahead.
#pragma once
#include <string>

#include "browser/row_record.h"

const int kScanMostDefaultWorkers = 4;  // at most, on a machine of that many cores or more
const int kScanFewestWorkers = 2;  // so that more than one request is always in flight
const int kScanDefaultReadAhead = 2048;  // rows finished or in hand ahead of the taker, at most
const int kScanDefaultMissLimit = 256;  // bytes of junk the scan skips before a first frame
const int kScanMostWorkers = 16;

// Reads one file into record for the pool, on a worker thread; ReadRowRecord's contract.
typedef int (*ScanReader)(RowRecord* record, const char* path, int missLimit, AudioFile* work,
                          void* context);
// Told on a worker thread that rows wait to be taken; once until the next TakeScanRows. It
// must not wait for the taker's thread (post a message, never send one): the taker may be
// stopping the pool, which waits for the workers.
typedef void (*ScanRowsReady)(void* context);

struct ScanPoolOptions {
    int workers;  // threads reading at once, 1..kScanMostWorkers; 0: ScanDefaultWorkers()
    int readAhead;  // 0: kScanDefaultReadAhead
    int missLimit;  // 0: kScanDefaultMissLimit
    ScanReader reader;  // nullptr: ReadRowRecord
    void* readerContext;
    ScanRowsReady rowsReady;  // nullptr: not told (e.g. a window's thread that polls)
    void* readyContext;
};

// One file as the pool hands it back.
struct ScanRow {
    std::string path;  // as it was given
    RowRecord* record;  // the taker's from now on (FreeRowRecord); nullptr when memory ran out
};

struct ScanProgress {
    int given;  // files handed to the pool
    int taken;  // rows taken back
    int ready;  // rows finished and waiting, in order or not
};

struct ScanPool;

// The readers a scan starts: one per core, kScanFewestWorkers to kScanMostDefaultWorkers. More
// threads than cores leave the window's thread waiting for its turn.
int ScanDefaultWorkers();
// Starts the workers; nullptr when no thread could be started (the caller then reads the
// files itself with ReadRowRecord) or memory ran out.
ScanPool* StartScanPool(const ScanPoolOptions& options);
// Queues a file (its full path) found in folder (one more reference to it); never waits. 0
// when memory ran out, the file then not queued.
int GiveScanFile(ScanPool* pool, const char* path, RowFolder* folder);
// Moves up to most finished rows, in the order their files were given, into rows without
// waiting for any; how many. Taking rows lets the workers read further. A taker that adds
// rows within a time budget takes small batches and looks at its clock between them.
int TakeScanRows(ScanPool* pool, ScanRow* rows, int most);
// Waits up to milliseconds for the next row in order to be finished; 1 when it is, 0 on
// timeout or when nothing given is left to take.
int WaitScanRows(ScanPool* pool, int milliseconds);
// The counts of the scan so far.
ScanProgress ScanPoolProgress(ScanPool* pool);
// StopScanPool's wait for every worker, however long the files in hand take.
const int kScanWaitForAll = -1;
// Ends the scan and frees the pool: no file is started any more and each worker finishes the
// file in hand. Waits up to milliseconds (kScanWaitForAll: without bound) for every worker
// to end; 1 when all did and the rows not taken are freed. 0 when a worker is still in a read
// it cannot leave (a dead share): it goes on alone and frees what is left, rows and pool, once
// it ends; its reader and readerContext must stay valid until then. rowsReady is never called
// after the return. Rows taken before stay the taker's. nullptr is ignored (1).
int StopScanPool(ScanPool* pool, int milliseconds = kScanWaitForAll);
