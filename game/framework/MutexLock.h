#pragma once
// Holds an engine mutex for a scope; a null mutex (not created yet, or destroyed) holds nothing.
#include "core/Threading.h"

class MutexLock {
public:
    explicit MutexLock(VQMutex* mutex) : mutex_(mutex) {
        if (mutex_) VQ_Threading_LockMutex(mutex_);
    }
    ~MutexLock() {
        if (mutex_) VQ_Threading_UnlockMutex(mutex_);
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    VQMutex* mutex_;
};
