#pragma once
// Zip archives written from entries in memory: each entry raw-deflated (zlib, default level)
// under its name, then the central directory and the end record. Plain zip: no zip64, no data
// descriptors, extra fields or comments, times and dates 0.

#include <stdint.h>

#include <vector>

struct vq_named_data_t;
struct vq_file_t;

// 1 when the whole archive was written, else 0 and the file on storage stays as it was.
// Refused with "Zip: cannot store entry '%s'.": more than 65,535 entries, names that are
// empty, longer than 65,535 bytes, start with '/' or hold '\', ':' or "..", and any size or
// offset that needs 4 GiB or more.
int VQ_WriteZipFile(const char* path, const vq_named_data_t* entries, int count);

class ZipWriter {
public:
    int Write(const char* path, const vq_named_data_t* entries, int count);

    // Raw deflate of one entry into output; false unless the stream is complete.
    static bool Deflate(const void* data, uint32_t size, std::vector<uint8_t>* output);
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

    bool WriteBytes(const void* data, uint64_t count);
    bool WriteLocalEntry(const vq_named_data_t& entry, const std::vector<uint8_t>& compressed, uint32_t crc);
    bool WriteCentralDirectory();
    bool WriteEndRecord(uint32_t directory_offset, uint32_t directory_size);

    vq_file_t* file_ = nullptr;
    uint64_t position_ = 0;
    std::vector<CentralRecord> records_;
};
