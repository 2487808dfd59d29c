#pragma once
// PAK archives: the on-disk format, reading and validating the index (ReadPAK).
//
// Layout (little-endian): "PAK\0V11\0", index offset (u32, < 2^31), total size (u32, equal
// to the file size), entry data, then at the index offset: entry count (s32) and per entry
// a zero-terminated name (at most 510 bytes), data offset, size, time stamp, stored value.

#include <stdint.h>

#include <string>
#include <unordered_map>

#include "core/nString.h"

#define VQ_PAK_MAGIC_SIZE 8
#define VQ_PAK_HEADER_SIZE 16
#define VQ_PAK_MAX_NAME 510

extern const unsigned char kPakMagic[VQ_PAK_MAGIC_SIZE];

struct PakEntry {
    nString name;  // as stored, for listings
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t time = 0;
    uint32_t value = 0;
};

// Where ReadPAK reads from: the archive file, or memory (tests, the fuzzer).
struct PakByteSource {
    // Reads up to count bytes at offset; returns the bytes read (0 at or past the end).
    virtual int64_t ReadAt(uint64_t offset, void* buffer, int64_t count) = 0;
    virtual uint64_t Size() = 0;
    virtual ~PakByteSource() {}
};

struct PakMemorySource : PakByteSource {
    PakMemorySource(const void* data, uint64_t size) : data_((const uint8_t*)data), size_(size) {}
    int64_t ReadAt(uint64_t offset, void* buffer, int64_t count) override;
    uint64_t Size() override { return size_; }

private:
    const uint8_t* data_;
    uint64_t size_;
};

struct PakFdSource : PakByteSource {
    explicit PakFdSource(int fd) : fd_(fd) {}
    int64_t ReadAt(uint64_t offset, void* buffer, int64_t count) override;
    uint64_t Size() override;

private:
    int fd_;
};

// One archive that was read successfully. The descriptor is opened once and shared by
// every reader of the archive: entries are read with pread, so readers keep their own
// positions and never disturb each other.
struct PakArchive {
    std::unordered_map<std::string, PakEntry> index;  // key: name with A-Z lower-cased
    int fd = -1;
    uint64_t file_size = 0;

    ~PakArchive();
    const PakEntry* Find(const char* lower_name) const;
};

// Reads and checks the index; null when the archive is rejected. The messages name
// archive_path. The caller sets the archive's descriptor.
PakArchive* ReadPAK(PakByteSource* source, const char* archive_path);

// The one rule for entry names, kept by the writer and the reader alike: a relative virtual
// path (no scheme, no leading or trailing '/', no "..", no empty folder level, path characters
// only), 1 to 510 bytes.
bool PakIsValidEntryName(const char* name, size_t length);

// Lower-cases A-Z only (names are matched without regard to ASCII case).
std::string PakLowerName(const char* name, size_t length);
