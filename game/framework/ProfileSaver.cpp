#include "framework/ProfileSaver.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/PlatformServices.h"
#include "core/TextBuffer.h"
#include "core/Threading.h"
#include "data/SaveScrambler.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/VirtualPath.h"
#include "framework/FeatureManager.h"
#include "framework/ProfileFiles.h"
#include "framework/ProfileManager.h"

namespace {

typedef std::chrono::steady_clock Clock;

// Bursts of saves of one file within this time become one write.
const std::chrono::milliseconds kDelay(400);

struct Job {
    ProfileSaver::JobKind kind;
    std::string path;
    TextBuffer* data;  // owned; writes only
    bool scrambled;
    Clock::time_point due;
};

struct SaverState {
    std::mutex mutex;
    std::condition_variable changed;  // the saver's end, for those who wait for it
    // The saver's wake while its first job is not due: a new job, a flush, or the engine's
    // shutdown (which raises every signal), so that it never has to look on its own.
    vq_signal_t* wake = VQI_CreateSignal();
    std::deque<Job*> waiting;
    bool thread_running = false;
    bool running_job = false;
    bool flush = false;
    uint64_t writes = 0;
    bool (*shutdown_query)() = nullptr;
};

SaverState& S() {
    static SaverState* state = new SaverState();  // outlives a saver still running at exit
    return *state;
}

VQMutex* SavingMutex() { return VQ_Threading_CreateMutex("ProfileSaving"); }

bool ShutdownRequested() { return S().shutdown_query ? S().shutdown_query() : VQ_IsShutdownRequested(); }

// This thread holds "ProfileSaving" (loading does): it must not wait for the saver.
thread_local int t_saving_depth = 0;

struct SavingLock {
    SavingLock() {
        VQ_Threading_LockMutex(SavingMutex());
        ++t_saving_depth;
    }
    ~SavingLock() {
        --t_saving_depth;
        VQ_Threading_UnlockMutex(SavingMutex());
    }
};

// The system's reason for a failure, "EACCES: Permission denied"; error 0 when none was given.
std::string SystemReason(int error) {
    if (error == 0) return "no reason given by the system";
    const char* name = strerrorname_np(error);
    char number[16];
    snprintf(number, sizeof(number), "error %d", error);
    return std::string(name ? name : number) + ": " + strerror(error);
}

// What a failed write leaves in place of the new file: the tail of its report.
std::string WhatIsKept(const char* path) {
    if (ProfileManager::UsesCloud()) {
        return VQ_Cloud_IsAvailable() && ProfileFiles::CloudHolds(path) ? "the previous data is kept"
                                                                        : "there was no previous data to keep";
    }
    if (VQ_FileSystem_FileExists(path)) return "the previous file is kept";
    std::string backup = std::string(path) + ".bak";
    if (VQ_FileSystem_FileExists(backup.c_str())) return "the previous file '" + backup + "' is kept";
    return "there was no previous file to keep";
}

// The bytes in place of the file; false with *error the system's reason (0 when it gave none).
bool WriteBytes(const char* path, const void* bytes, size_t length, int* error) {
    *error = 0;
    if (ProfileManager::UsesCloud()) {
        if (!VQ_Cloud_IsAvailable() || length > 0x7FFFFFFF) {
            *error = VQ_Cloud_IsAvailable() ? EFBIG : ENODEV;
            return false;
        }
        return VQ_Cloud_SetData(path, bytes, (int)length) != 0;
    }
    nString folder = PathGetDirectory(path);
    if (folder.Length() > 0) VQ_FileSystem_CreateDirectory(folder.Get());
    if (length > 0xFFFFFFFFu) {
        *error = EFBIG;
        return false;
    }
    errno = 0;
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) {
        *error = errno;
        return false;
    }
    uint32_t written = length ? VQ_FileSystem_WriteFile(bytes, (uint32_t)length, file) : 0;
    if (written != (uint32_t)length) {
        *error = errno;
        VQFileSystem::DiscardFile(file);
        return false;
    }
    errno = 0;
    if (VQFileSystem::CloseFileKeepingReplaced(file) != 0) return true;
    *error = errno;
    return false;
}

bool Write(const char* path, const void* bytes, size_t length, bool scrambled) {
    uint8_t* image = nullptr;
    if (scrambled) {
        image = SaveScrambler::Scramble(bytes ? bytes : "", length, &length);
        if (!image) {
            ProfileSaver::ReportFailedWrite(path, ENOMEM);
            return false;
        }
        bytes = image;
    }
    int error = 0;
    bool ok = WriteBytes(path, bytes, length, &error);
    free(image);
    if (!ok) {
        ProfileSaver::ReportFailedWrite(path, error);
        return false;
    }
    std::lock_guard<std::mutex> lock(S().mutex);
    ++S().writes;
    return true;
}

bool Delete(const char* path) {
    // A profile kept in the cloud store would come back at the next start.
    if (ProfileManager::UsesCloud() && VQ_Cloud_IsAvailable()) VQ_Cloud_RemoveData(path);
    // The .bak goes first: a stop in between leaves the file, never a .bak that would come back.
    std::string backup = std::string(path) + ".bak";
    if (VQ_FileSystem_FileExists(backup.c_str())) VQ_FileSystem_DeleteFile(backup.c_str());
    return VQ_FileSystem_DeleteFile(path) != 0;
}

bool RunJob(ProfileSaver::JobKind kind, const char* path, const void* bytes, size_t length, bool scrambled) {
    switch (kind) {
        case ProfileSaver::kWrite:
            return Write(path, bytes, length, scrambled);
        case ProfileSaver::kDeleteFile:
            return Delete(path);
        case ProfileSaver::kMakeDirectory:
            return VQ_FileSystem_CreateDirectory(path) != 0;
    }
    return false;
}

void RunQueued(Job* job) {
    SavingLock lock;
    uint32_t started = VQ_GetTime();
    const void* bytes = job->data ? job->data->data : nullptr;
    size_t length = job->data ? (size_t)job->data->length : 0;
    RunJob(job->kind, job->path.c_str(), bytes, length, job->scrambled);
    if (job->kind == ProfileSaver::kWrite) {
        VQ_Print("DB %s saving thread completed in %d msecs", job->path.c_str(), (int)(VQ_GetTime() - started));
    }
}

void FreeJob(Job* job) {
    delete job->data;
    delete job;
}

void SaverThread(void*) {
    SaverState& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        if (s.waiting.empty()) break;
        Job* head = s.waiting.front();
        if (!s.flush && !ShutdownRequested()) {
            Clock::time_point now = Clock::now();
            if (now < head->due) {
                int32_t wait_ms = (int32_t)std::chrono::ceil<std::chrono::milliseconds>(head->due - now).count();
                lock.unlock();
                VQI_WaitForSignal(s.wake, wait_ms);
                lock.lock();
                continue;
            }
        }
        s.waiting.pop_front();
        s.running_job = true;
        lock.unlock();
        RunQueued(head);
        FreeJob(head);
        lock.lock();
        s.running_job = false;
    }
    s.thread_running = false;
    s.flush = false;
    s.changed.notify_all();
}

// Takes the waiting job of the same kind and path out; its due time, or none.
bool TakeReplaced(SaverState& s, ProfileSaver::JobKind kind, const std::string& path, Clock::time_point* due) {
    for (auto it = s.waiting.begin(); it != s.waiting.end(); ++it) {
        if ((*it)->kind == kind && (*it)->path == path) {
            *due = (*it)->due;
            FreeJob(*it);
            s.waiting.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace

namespace ProfileSaver {

void Queue(JobKind kind, const char* path, TextBuffer* data, bool scrambled) {
    if (!path) {
        delete data;
        return;
    }
    SaverState& s = S();
    bool inline_run = !FeatureManager::IsMultithreadedSaving() || ShutdownRequested();
    if (inline_run) {
        // In order: what still waits is written first, unless this thread holds the saving lock
        // the saver needs (then the job joins the queue, which is flushed at once).
        bool can_wait;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            can_wait = !s.thread_running || t_saving_depth == 0;
        }
        if (can_wait) {
            Flush();
            const void* bytes = data ? data->data : nullptr;
            size_t length = data ? (size_t)data->length : 0;
            {
                SavingLock lock;
                RunJob(kind, path, bytes, length, scrambled);
            }
            delete data;
            return;
        }
    }
    Job* job = new Job{kind, path, data, scrambled, Clock::now() + kDelay};
    std::unique_lock<std::mutex> lock(s.mutex);
    Clock::time_point due;
    if (TakeReplaced(s, kind, job->path, &due)) job->due = due;
    s.waiting.push_back(job);
    if (inline_run) s.flush = true;
    if (!s.thread_running) {
        s.thread_running = true;
        if (!VQ_Threading_CreateThread("ProfileSave", SaverThread, nullptr, 0)) {
            // No thread to be had: the jobs run here, in order, at once.
            s.flush = true;
            lock.unlock();
            SaverThread(nullptr);
            return;
        }
    }
    VQI_RaiseSignal(s.wake);
}

bool RunInline(JobKind kind, const char* path, const void* bytes, size_t length, bool scrambled) {
    if (!path) return false;
    Flush();
    SavingLock lock;
    uint32_t started = VQ_GetTime();
    bool ok = RunJob(kind, path, bytes, length, scrambled);
    if (kind == kWrite) VQ_Print("Profile DB %s saving took %d msecs", path, (int)(VQ_GetTime() - started));
    return ok;
}

void Flush() {
    SaverState& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.thread_running) return;
    if (t_saving_depth > 0) {
        s.flush = true;  // the saver needs the lock this thread holds: it writes once that is free
        VQI_RaiseSignal(s.wake);
        return;
    }
    s.flush = true;
    VQI_RaiseSignal(s.wake);
    s.changed.wait(lock, [&s] { return !s.thread_running; });
}

void WaitUntilIdle() {
    SaverState& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&s] { return !s.thread_running && s.waiting.empty(); });
}

int GetPendingCount() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return (int)S().waiting.size() + (S().running_job ? 1 : 0);
}

uint64_t GetWriteCount() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().writes;
}

void SetShutdownQuery(bool (*query)()) { S().shutdown_query = query; }

void ReportFailedWrite(const char* path, int error) {
    VQ_Popup(2, "Profile save of '%s' failed (%s); %s.", path, SystemReason(error).c_str(), WhatIsKept(path).c_str());
}

}  // namespace ProfileSaver
