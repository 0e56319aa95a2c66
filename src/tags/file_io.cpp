// The portable front of the file layer: every call passes the fault-injection counter and
// then goes to the platform. An injected fault fails the call the way the platform can fail
// it: opening and creating give nothing, a read (positioned or not) gets nothing, a write
// stops half way (the first half of the bytes reach the file, as when a disk fills up),
// positioning, sizing, cutting, flushing, replacing and deleting change nothing. A failed
// close still releases the handle, as CloseHandle and close(2) do. A fault never makes a file seem to be there.
#include "tags/file_io.h"
#include "tags/file_io_platform.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// Atomic: the folder scan's readers call the layer from several threads at once.
std::atomic<int> g_faultAt{0};  // 1-based number of the call that fails; 0 = disarmed
std::atomic<int> g_calls{0};  // calls since the last FileFaultArm
// Calls are counted only once a test has armed the hook: the lock a shared count takes on
// every call is a cost a folder scan of thousands of files would pay for nothing.
std::atomic<bool> g_counting{false};
std::atomic<int> g_openDelayMs{0};
std::atomic<int> g_halfWay{0};  // the next replace fails half way
std::atomic<int> g_moveBackFails{0};  // ... and its original cannot be moved back

// Counts one call; 1 when this call is the one that must fail.
int Faulted() {
    if (!g_counting.load(std::memory_order_relaxed)) return 0;
    int call = ++g_calls;
    int at = g_faultAt.load();
    return at != 0 && call == at && g_faultAt.compare_exchange_strong(at, 0);
}

// A file's size and first bytes: enough to tell the new file of a swap from any other.
struct FileLook {
    uint32_t size;
    std::string head;
};
const uint32_t kLookBytes = 4096;

int LookAt(const char* path, FileLook* look) {
    FileHandle file = PlatformOpenExisting(path, 0);
    if (!file) return 0;
    char bytes[kLookBytes];
    uint32_t got = 0;
    const int ok = PlatformGetSize(file, &look->size) &&
                   PlatformReadAt(file, 0, bytes, sizeof bytes, &got);
    PlatformClose(file);
    look->head.assign(bytes, ok ? got : 0);
    return ok;
}

}  // namespace

FileHandle FileOpenExisting(const char* path, int writable) {
    if (int delay = g_openDelayMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (Faulted()) return nullptr;
    return PlatformOpenExisting(path, writable);
}

FileHandle FileCreateNew(const char* path) {
    if (Faulted()) return nullptr;
    return PlatformCreateNew(path);
}

int FileClose(FileHandle file) {
    if (Faulted()) {
        PlatformClose(file);
        return 0;
    }
    return PlatformClose(file);
}

int FileRead(FileHandle file, void* buffer, uint32_t size, uint32_t* got) {
    if (Faulted()) {
        if (got) *got = 0;
        return 0;
    }
    return PlatformRead(file, buffer, size, got);
}

int FileReadAt(FileHandle file, uint32_t offset, void* buffer, uint32_t size, uint32_t* got) {
    if (Faulted()) {
        if (got) *got = 0;
        return 0;
    }
    return PlatformReadAt(file, offset, buffer, size, got);
}

int FileWrite(FileHandle file, const void* buffer, uint32_t size) {
    if (Faulted()) {
        if (size / 2 > 0) PlatformWrite(file, buffer, size / 2);
        return 0;
    }
    return PlatformWrite(file, buffer, size);
}

int FileSeek(FileHandle file, uint32_t offset) {
    if (Faulted()) return 0;
    return PlatformSeek(file, offset);
}

int FileGetSize(FileHandle file, uint32_t* size) {
    if (Faulted()) return 0;
    return PlatformGetSize(file, size);
}

int FileTruncate(FileHandle file) {
    if (Faulted()) return 0;
    return PlatformTruncate(file);
}

int FileFlush(FileHandle file) {
    if (Faulted()) return 0;
    return PlatformFlush(file);
}

int FileReplace(const char* path, const char* replacement, int* originalAside) {
    if (originalAside) *originalAside = 0;
    if (Faulted() || !path || !replacement) return 0;
    const std::string backup = std::string(replacement) + kReplaceBackupSuffix;
    const int moveBackFails = g_moveBackFails.exchange(0);
    FileLook replacementLook;
    if (!LookAt(replacement, &replacementLook)) return 0;
    const int result = PlatformReplace(path, replacement, backup.c_str(), g_halfWay.exchange(0));
    if (result == kPlatformReplaced) {
        // The original moved aside goes only once the new file is known in place by its
        // bytes; otherwise it stays for the next scan's cleanup, which judges it by its own.
        FileLook now;
        if (PlatformExists(backup.c_str()) && LookAt(path, &now) && now.size == replacementLook.size &&
            now.head == replacementLook.head)
            PlatformDelete(backup.c_str());
        return 1;
    }
    if (result != kPlatformReplaceHalfWay) return 0;
    // The original went to its backup name and the new file stayed where it was. Put the
    // original back, never over a file that took its name meanwhile. When that fails too,
    // neither file is touched again: the caller keeps the new one and tells where the
    // original is.
    if (!moveBackFails && PlatformMove(backup.c_str(), path)) return 0;
    if (originalAside) *originalAside = 1;
    return 0;
}

int FileDelete(const char* path) {
    if (Faulted()) return 0;
    return PlatformDelete(path);
}

int FileMove(const char* from, const char* to) {
    if (Faulted() || !from || !to) return 0;
    return PlatformMove(from, to);
}

int FileExists(const char* path) {
    if (Faulted() || !path || !*path) return 0;
    return PlatformExists(path);
}

int FileListFolder(const char* folder, const char* prefix, FolderNameRoutine routine,
                   void* context) {
    if (Faulted() || !folder || !*folder || !routine) return 0;
    return PlatformListFolder(folder, prefix ? prefix : "", routine, context);
}

void FileFaultArm(int nth) {
    g_faultAt = nth > 0 ? nth : 0;
    g_calls = 0;
    g_counting = true;
}

int FileFaultCalls() { return g_calls; }

void FileOpenDelay(int milliseconds) { g_openDelayMs = milliseconds > 0 ? milliseconds : 0; }

void FileReplaceHalfWayArm(int halfWay, int moveBackFails) {
    g_halfWay = halfWay ? 1 : 0;
    g_moveBackFails = halfWay && moveBackFails ? 1 : 0;
}
