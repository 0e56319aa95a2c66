// A critical section held for a scope: entered when the guard is made, left however the scope
// ends, early returns included. Win32 only; it lives at the lowest layer so that the program's
// threads and the plug-ins alike hold their locks through one guard.
#pragma once
#include <windows.h>

// Holds section from construction to destruction.
struct SectionLock {
    explicit SectionLock(CRITICAL_SECTION* section) : held(section) { EnterCriticalSection(held); }
    ~SectionLock() { LeaveCriticalSection(held); }
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;
    CRITICAL_SECTION* held;
};
