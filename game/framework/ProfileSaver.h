#pragma once
// The profile saver: folder creations, file deletions and file writes of the profiles run as jobs
// on one "ProfileSave" thread, first in, first out, each due 400 ms after it was queued, so a
// delete and the write after it, or a write and its folder, always land in that order. A job of
// the same kind and path queued while another waits replaces it (the newer data wins, at the old
// one's due time, so a steady stream of saves still writes every 400 ms). Each job runs under the
// named mutex "ProfileSaving", which profile loading also holds.
//
// Writes go through the replacing open and the keeping close: the file or its "<name>.bak" is
// whole at every moment, and a failed write is reported with the system's reason and keeps the
// previous file.
#include <stddef.h>
#include <stdint.h>

struct TextBuffer;

namespace ProfileSaver {

enum JobKind : uint32_t { kMakeDirectory = 0, kDeleteFile = 1, kWrite = 2 };

// Queues a job (data: the bytes of a write, taken over; null otherwise). With threaded saving
// off, or once the engine shuts down, it runs here and now, after every job still waiting.
// scrambled: a write is stored in the scrambled save form.
void Queue(JobKind kind, const char* path, TextBuffer* data, bool scrambled);

// Runs one job on the calling thread now (under "ProfileSaving"): true when it did its work.
// Inline writes log "Profile DB %s saving took %d msecs".
bool RunInline(JobKind kind, const char* path, const void* bytes, size_t length, bool scrambled);

// Writes every waiting job at once, in order, and waits for the saver thread to end.
void Flush();
// Waits until no job waits or runs (tests, benchmarks).
void WaitUntilIdle();
// Jobs waiting or running.
int GetPendingCount();
// Files the saver has written since program start.
uint64_t GetWriteCount();

// Reports a write of path that failed with the system's error (0: it gave none), and what is kept
// in its place: "Profile save of '<path>' failed (EACCES: Permission denied); the previous file
// is kept." (or that there was none).
void ReportFailedWrite(const char* path, int error);

// What tells the waiting saver that the engine shuts down (VQ_IsShutdownRequested unless a test
// sets another); null restores the default.
void SetShutdownQuery(bool (*query)());

}  // namespace ProfileSaver
