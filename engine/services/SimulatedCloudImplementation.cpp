/*
 * Keeps named byte values in a list and writes the whole list to one file whenever a value is set.
 * At start the file is read into memory and parsed entry by entry; a file that is foreign or
 * damaged is set aside before a later write could replace it. The file holds a 16-byte mark, an
 * entry count, and then for each entry the key, a zero byte, the value's length and its bytes. The
 * public store operations take the lock, and the private helpers rely on their callers for it.
 */
#include "services/SimulatedCloudImplementation.h"

#include <string.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"

namespace {

const char kMagic[16] = "SIMULATED_CLOUD";  // 15 characters and the zero byte
const size_t kMagicSize = sizeof kMagic;
const uint32_t kReadChunk = 64 * 1024;

// Copies the number in the machine's own byte order, which GetInt32 reads back the same way.
void PutInt32(std::vector<unsigned char>* image, int32_t value) {
    unsigned char bytes[4];
    memcpy(bytes, &value, 4);
    image->insert(image->end(), bytes, bytes + 4);
}

// Reads an int32 at *at when four bytes remain.
bool GetInt32(const unsigned char* data, size_t size, size_t* at, int32_t* value) {
    // The subtraction is unsigned and needs *at to be no larger than size; each reader keeps this
    // by moving *at only past bytes it has checked.
    if (size - *at < 4) return false;
    memcpy(value, data + *at, 4);
    *at += 4;
    return true;
}

// A zero-terminated key of at most kKeyLimit characters starting at *at; false when the data
// ends first or the key is longer.
bool ReadKey(const unsigned char* data, size_t size, size_t* at, std::string* key) {
    size_t limit = size - *at;
    if (limit > (size_t)SimulatedCloudImplementation::kKeyLimit + 1)
        limit = SimulatedCloudImplementation::kKeyLimit + 1;
    // Looks at no more than 2048 bytes, the longest key of 2047 characters plus its zero byte, so
    // the search stays inside the data.
    const void* zero = memchr(data + *at, 0, limit);
    if (!zero) return false;
    size_t length = (const unsigned char*)zero - (data + *at);
    key->assign((const char*)data + *at, length);
    *at += length + 1;
    return true;
}

}  // namespace

SimulatedCloudImplementation::SimulatedCloudImplementation(const char* path) : path_(path ? path : "") {}

// Takes no lock: SetData, GetData and RemoveData already hold it, and locking a std::mutex twice
// on one thread is not allowed. The same holds for Store and WriteFile.
int SimulatedCloudImplementation::Find(const char* key) const {
    for (size_t i = 0; i < entries_.size(); i++) {
        if (entries_[i].key == key) return (int)i;
    }
    return -1;
}

// An existing key keeps its place in the list and has its whole value replaced; a new key goes to
// the end.
void SimulatedCloudImplementation::Store(const char* key, const void* data, int size) {
    const unsigned char* bytes = (const unsigned char*)data;
    int index = Find(key);
    if (index < 0) {
        entries_.push_back(Entry{key, {}});
        index = (int)entries_.size() - 1;
    }
    entries_[index].value.assign(bytes, bytes + size);
}

// Entries read whole before the damage are kept. A repeated key overwrites the earlier value, so
// the result can be lower than the count in the file. This takes no lock, because Initialize calls
// it with the lock held.
int SimulatedCloudImplementation::LoadImage(const unsigned char* data, size_t size, bool* damaged) {
    *damaged = false;
    entries_.clear();
    if (size < kMagicSize || memcmp(data, kMagic, kMagicSize) != 0) return -1;
    size_t at = kMagicSize;
    int32_t count = 0;
    if (!GetInt32(data, size, &at, &count) || count < 0) {
        *damaged = true;
        return 0;
    }
    // The count only says how many entries to look for: the data bounds what is read.
    for (int32_t i = 0; i < count; i++) {
        std::string key;
        int32_t length = 0;
        // The order matters: each test runs only if the one before it passed and moved the
        // position, so the length is compared with the bytes that really remain.
        if (!ReadKey(data, size, &at, &key) || !GetInt32(data, size, &at, &length) ||
            (length > 0 && (size_t)length > size - at)) {
            *damaged = true;
            break;
        }
        if (length <= 0) continue;  // an empty value is not kept across runs
        Store(key.c_str(), data + at, length);
        at += (size_t)length;
    }
    return (int)entries_.size();
}

bool SimulatedCloudImplementation::Initialize() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    vq_file_t* file = VQ_FileSystem_OpenFile(path_.c_str(), "r");
    if (!file) return true;  // no file yet: an empty store
    std::vector<unsigned char> image;
    for (;;) {
        // Grows by one chunk, reads, then shrinks to what arrived. A file of 100000 bytes takes
        // reads of 65536 and 34464; one of exactly 65536 needs a second read that returns 0.
        size_t used = image.size();
        image.resize(used + kReadChunk);
        uint32_t got = VQ_FileSystem_ReadFile(image.data() + used, kReadChunk, file);
        image.resize(used + got);
        if (got < kReadChunk) break;
    }
    // Closed before parsing, so the file is no longer open here if it has to be set aside.
    VQ_FileSystem_CloseFile(file);
    bool damaged = false;
    int kept = LoadImage(image.data(), image.size(), &damaged);
    if (kept < 0 || damaged) {
        // The next write would replace it: the file is set aside first, the entries read are kept.
        const std::string aside = VQFileSystem::SetAsideDamaged(path_.c_str());
        const char* kept_as = aside.empty() ? "(could not be set aside)" : aside.c_str();
        if (kept < 0)
            VQ_Log(1,
                   "Simulated cloud file '%s' is not a simulated cloud file; the store starts empty; the file is kept "
                   "as %s.",
                   path_.c_str(), kept_as);
        else
            VQ_Log(1, "Simulated cloud file damaged; %d entries kept; the file is kept as %s.", kept, kept_as);
    }
    return true;
}

// An entry with key "ab" and three value bytes makes an image of 30 bytes: 16 for the mark, 4 for
// the count, 3 for the key with its zero, 4 for the length and 3 for the value.
std::vector<unsigned char> SimulatedCloudImplementation::BuildImage() {
    std::vector<unsigned char> image(kMagic, kMagic + kMagicSize);
    PutInt32(&image, (int32_t)entries_.size());
    for (const Entry& entry : entries_) {
        image.insert(image.end(), entry.key.begin(), entry.key.end());
        image.push_back(0);
        PutInt32(&image, (int32_t)entry.value.size());
        image.insert(image.end(), entry.value.begin(), entry.value.end());
    }
    return image;
}

bool SimulatedCloudImplementation::WriteFile() {
    std::vector<unsigned char> image = BuildImage();
    // "w" writes a temporary file that replaces the old one only when closed whole.
    vq_file_t* file = VQ_FileSystem_OpenFile(path_.c_str(), "w");
    bool saved = false;
    if (file) {
        // The size check comes first because the write takes a 32-bit size, and a larger image
        // would be cut by the cast. A short write discards the new file, so the old one stays.
        if (image.size() <= 0xFFFFFFFFu &&
            VQ_FileSystem_WriteFile(image.data(), (uint32_t)image.size(), file) == image.size()) {
            // Writing all bytes is not enough: the save counts only when the close succeeds too.
            saved = VQFileSystem::CloseFileChecked(file) == 1;
        } else {
            VQFileSystem::DiscardFile(file);
        }
    }
    // Reported once per instance, since every later SetData could fail for the same reason and
    // fill the log.
    if (!saved && !writeFailureReported_) {
        writeFailureReported_ = true;
        VQ_Log(2, "Simulated cloud file '%s' could not be written; changes are kept in memory for this run.",
               path_.c_str());
    }
    return saved;
}

int SimulatedCloudImplementation::SetData(const char* key, const void* data, int size) {
    if (!key || size < 0 || (size > 0 && !data)) {
        VQ_Log(1, "Simulated cloud: SetData without a key or with a bad size refused.");
        return 0;
    }
    // Counting stops at 2048, so an overlong key is recognised without walking to its end.
    size_t length = strnlen(key, kKeyLimit + 1);
    if (length > (size_t)kKeyLimit) {
        VQ_Log(1, "Simulated cloud: a key of more than %d characters refused.", kKeyLimit);
        return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Memory is changed before the file, so GetData sees the new value even when this returns 0.
    Store(key, data, size);
    return WriteFile() ? 1 : 0;
}

// Returns a new buffer with a copy made under the lock, so later changes to the store do not reach
// it. Null stands for a missing key or a failed allocation.
vq_buffer_t* SimulatedCloudImplementation::GetData(const char* key) {
    if (!key) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    int index = Find(key);
    if (index < 0) return nullptr;
    const std::vector<unsigned char>& value = entries_[index].value;
    vq_buffer_t* buffer = VQ_CreateByteBuffer((int)value.size());
    if (!buffer) return nullptr;
    // A buffer without storage for a non-empty value is freed here, as the caller gets null and
    // could not free it.
    if (!value.empty() && !buffer->data) {
        VQ_FreeByteBuffer(buffer);
        return nullptr;
    }
    if (!value.empty()) memcpy(buffer->data, value.data(), value.size());
    buffer->length = (uint32_t)value.size();
    return buffer;
}

int SimulatedCloudImplementation::RemoveData(const char* key) {
    if (!key) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    int index = Find(key);
    if (index < 0) return 0;
    // Later entries move down by one, so indexes obtained before the removal no longer fit GetKey.
    entries_.erase(entries_.begin() + index);
    return 1;
}

// The lock ends with the call, so another thread may change the list before GetKey is used; GetKey
// checks the index again for itself.
int SimulatedCloudImplementation::GetEntryCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return (int)entries_.size();
}

std::string SimulatedCloudImplementation::GetKey(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, which stays valid after the lock is released and the entry changes.
    return index >= 0 && index < (int)entries_.size() ? entries_[index].key : std::string();
}
