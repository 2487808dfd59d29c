#pragma once
// Zip archives written from entries in memory: each entry raw-deflated (zlib, default level)
// under its name, then the central directory and the end record. Plain zip: no zip64, no data
// descriptors, extra fields or comments, times and dates 0. One writer keeps one deflate state
// and one output buffer for all its entries: an archive of many small files pays for them once.

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct vq_named_data_t;
struct vq_file_t;
struct z_stream_s;

// 1 when the whole archive was written, else 0 and the file on storage stays as it was.
// Refused with "Zip: cannot store entry '%s'.": more than 65,535 entries, names that are
// empty, longer than 65,535 bytes, start with '/' or hold '\', ':' or "..", and any size or
// offset that needs 4 GiB or more.
int VQ_WriteZipFile(const char* path, const vq_named_data_t* entries, int count);

class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    int Write(const char* path, const vq_named_data_t* entries, int count);

    // Raw deflate of one entry into the writer's buffer (Compressed()); false unless the stream
    // is complete. The deflate state is made on the first call and reset for each later one.
    bool Deflate(const void* data, uint32_t size);
    const uint8_t* Compressed() const { return compressed_.data(); }
    size_t CompressedSize() const { return compressed_size_; }
    // Blocks the deflate state has taken from the allocator over the writer's life (its
    // buffers: a handful, however many entries are written).
    int DeflateAllocations() const { return allocations_; }
    // A name a zip reader extracts where it is meant to go.
    static bool IsStorableName(const char* name, int length);

private:
    struct CentralRecord {
        uint32_t crc;
        uint32_t compressed_size;
        uint32_t size;
        uint32_t offset;
        const char* name;
        uint16_t name_length;
    };

    static void* Allocate(void* self, unsigned items, unsigned size);
    static void Free(void* self, void* block);

    bool WriteBytes(const void* data, uint64_t count);
    bool WriteLocalEntry(const vq_named_data_t& entry, uint32_t crc);
    bool WriteCentralDirectory();
    bool WriteEndRecord(uint32_t directory_offset, uint32_t directory_size);

    vq_file_t* file_ = nullptr;
    uint64_t position_ = 0;
    std::vector<CentralRecord> records_;
    z_stream_s* stream_ = nullptr;  // made on the first entry
    int allocations_ = 0;
    std::vector<uint8_t> compressed_;  // grows to the largest entry's bound, never shrinks
    size_t compressed_size_ = 0;
    std::vector<uint8_t> headers_;  // a local header with its name; the whole central directory
};
