/*
 * Builds a zip archive from memory blocks, front to back, without seeking. Write checks all
 * entries first, then for each one computes the CRC, deflates it into a shared buffer and writes
 * the local header and data, keeping a record for later. The central directory and the end record
 * are made from those records and from position_, the count of bytes written so far. Deflate must
 * run just before WriteLocalEntry, which takes its data and size from the shared buffer. A failure
 * at any step discards the file instead of closing it normally.
 */
#include "filesystem/ZipWriter.h"

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "core/Log.h"
#include "core/vq_api.h"
#include "filesystem/FileSystemService.h"

namespace {

const uint16_t kVersionNeeded = 20;
const uint16_t kMethodDeflate = 8;
const uint64_t kMaxField = 0xFFFFFFFFull;  // 4 GiB - 1 is zip64's marker: stay below it
const int kMaxEntries = 65535;
const int kMaxNameLength = 65535;

// Bytes are stored low first whatever the processor's order, so 0x1234 becomes 34 12. Higher bits
// of v are dropped, which Put32 relies on for its lower half.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

void ReportEntry(const char* name) { VQ_Popup(1, "Zip: cannot store entry '%s'.", name); }

}  // namespace

// The length limit comes from the 16-bit name field in the headers. The searches read the name as
// terminated text, and ".." is refused anywhere in it, so "a..b" fails too.
bool ZipWriter::IsStorableName(const char* name, int length) {
    if (!name || length <= 0 || length > kMaxNameLength || name[0] == '/') return false;
    return !strchr(name, '\\') && !strchr(name, ':') && !strstr(name, "..");
}

ZipWriter::ZipWriter() {}

ZipWriter::~ZipWriter() {
    // stream_ is set only after a successful initialization, so deflateEnd never meets a half-made
    // state.
    if (!stream_) return;
    deflateEnd(stream_);
    delete stream_;
}

void* ZipWriter::Allocate(void* self, unsigned items, unsigned size) {
    ((ZipWriter*)self)->allocations_++;
    return calloc(items, size);
}

void ZipWriter::Free(void*, void* block) { free(block); }

bool ZipWriter::Deflate(const void* data, uint32_t size) {
    compressed_size_ = 0;
    if (!stream_) {
        z_stream* stream = new z_stream();
        stream->zalloc = Allocate;
        stream->zfree = Free;
        // zlib hands this pointer back to Allocate, so the writer must stay at its address while
        // the stream lives.
        stream->opaque = this;
        // Negative window bits give raw deflate without zlib's header and checksum, the form a zip
        // entry holds; the CRC goes into the zip headers instead.
        if (deflateInit2(stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            delete stream;
            VQ_Log(1, "deflate compression initialization failed");
            return false;
        }
        stream_ = stream;
    } else if (deflateReset(stream_) != Z_OK) {
        return false;
    }
    // The bound is the worst case for this size, so a single Z_FINISH call can complete the
    // stream. It must fit the 32-bit avail_out.
    uLong bound = deflateBound(stream_, size);
    if (bound > 0xFFFFFFFFul) return false;
    // Bytes of an earlier, larger entry may remain past the end, so only compressed_size_ tells
    // how much is valid.
    if (compressed_.size() < bound) compressed_.resize(bound);
    stream_->next_in = (Bytef*)data;
    stream_->avail_in = size;
    stream_->next_out = compressed_.data();
    stream_->avail_out = (uInt)bound;
    int result = deflate(stream_, Z_FINISH);
    compressed_size_ = stream_->total_out;
    return result == Z_STREAM_END;
}

bool ZipWriter::WriteBytes(const void* data, uint64_t count) {
    const uint8_t* p = (const uint8_t*)data;
    while (count > 0) {
        // Pieces are at most 1 GiB, so each count fits 32 bits: 2.5 GiB goes out as 1, 1 and 0.5.
        // A short write ends the loop, and position_ then covers only the full pieces.
        uint32_t piece = count > 0x40000000ull ? 0x40000000u : (uint32_t)count;
        if (VQ_FileSystem_WriteFile(p, piece, file_) != piece) return false;
        p += piece;
        count -= piece;
        position_ += piece;
    }
    return true;
}

bool ZipWriter::WriteLocalEntry(const vq_named_data_t& entry, uint32_t crc) {
    uint16_t name_length = (uint16_t)entry.name.Length();
    // Tested before the casts below, which would otherwise cut the values to 32 bits.
    if (position_ >= kMaxField || compressed_size_ >= kMaxField) return false;
    // The offset is taken before the header is written, so it marks the entry's start. The name is
    // only pointed to: the caller's entries must live until the central directory is written.
    CentralRecord record{crc,        (uint32_t)compressed_size_, entry.size, (uint32_t)position_, entry.name.Get(),
                         name_length};
    // The header and the name go out in one write.
    headers_.resize(30 + (size_t)name_length);
    uint8_t* header = headers_.data();
    Put32(header, 0x04034b50);
    Put16(header + 4, kVersionNeeded);
    Put16(header + 6, 0);
    Put16(header + 8, kMethodDeflate);
    Put16(header + 10, 0);
    Put16(header + 12, 0);
    // CRC and sizes can stand in the header, ahead of the data, because the entry is already
    // deflated in memory.
    Put32(header + 14, crc);
    Put32(header + 18, record.compressed_size);
    Put32(header + 22, record.size);
    Put16(header + 26, name_length);
    Put16(header + 28, 0);
    memcpy(header + 30, record.name, name_length);
    if (!WriteBytes(headers_.data(), headers_.size()) || !WriteBytes(compressed_.data(), compressed_size_)) {
        return false;
    }
    records_.push_back(record);
    return true;
}

bool ZipWriter::WriteCentralDirectory() {
    // Built whole in memory and written at once.
    size_t size = 0;
    // Each record is 46 fixed bytes plus its name: names of 5 and 7 bytes make 104.
    for (const CentralRecord& record : records_) size += 46 + (size_t)record.name_length;
    if (size >= kMaxField) return false;
    // Zeroing clears the last local header and sets the fields not written below, among them
    // flags, time and date.
    headers_.assign(size, 0);
    uint8_t* header = headers_.data();
    for (const CentralRecord& record : records_) {
        Put32(header, 0x02014b50);
        Put16(header + 4, 0);
        Put16(header + 6, kVersionNeeded);
        Put16(header + 10, kMethodDeflate);
        Put32(header + 16, record.crc);
        Put32(header + 20, record.compressed_size);
        Put32(header + 24, record.size);
        Put16(header + 28, record.name_length);
        Put32(header + 42, record.offset);
        memcpy(header + 46, record.name, record.name_length);
        header += 46 + (size_t)record.name_length;
    }
    return size == 0 || WriteBytes(headers_.data(), size);
}

bool ZipWriter::WriteEndRecord(uint32_t directory_offset, uint32_t directory_size) {
    uint8_t end[22];
    memset(end, 0, sizeof(end));
    Put32(end, 0x06054b50);
    // Write admits at most 65,535 entries, so the count fits 16 bits. Both count fields are equal
    // because the archive is a single volume.
    Put16(end + 8, (uint32_t)records_.size());
    Put16(end + 10, (uint32_t)records_.size());
    Put32(end + 12, directory_size);
    Put32(end + 16, directory_offset);
    return WriteBytes(end, sizeof(end));
}

int ZipWriter::Write(const char* path, const vq_named_data_t* entries, int count) {
    // A count of 0 is valid, even with null entries, and gives an archive of just the end record.
    if (count < 0 || (count > 0 && !entries)) return 0;
    // Everything that can be refused is refused before the old file is touched.
    for (int i = 0; i < count; ++i) {
        const vq_named_data_t& entry = entries[i];
        if (i >= kMaxEntries || !IsStorableName(entry.name.Get(), entry.name.Length()) ||
            (!entry.data && entry.size > 0) || entry.size >= kMaxField) {
            ReportEntry(entry.name.Get());
            return 0;
        }
    }
    file_ = VQ_FileSystem_OpenFile(path, "w");
    if (!file_) {
        VQ_Log(1, "Can't create \"%s\" for writing zip\n", path ? path : "");
        return 0;
    }
    position_ = 0;
    records_.clear();
    records_.reserve((size_t)count);
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        const vq_named_data_t& entry = entries[i];
        // The CRC covers the uncompressed bytes. For an empty entry with null data zlib returns 0,
        // which is also the CRC of no bytes.
        uint32_t crc = (uint32_t)crc32(0L, (const Bytef*)entry.data, entry.size);
        ok = Deflate(entry.data, entry.size) && WriteLocalEntry(entry, crc);
        if (!ok) ReportEntry(entry.name.Get());
    }
    uint64_t directory_offset = position_;
    ok = ok && directory_offset < kMaxField && WriteCentralDirectory();
    // position_ has moved by exactly the directory's length since the offset was taken.
    uint64_t directory_size = position_ - directory_offset;
    ok = ok && directory_size < kMaxField && position_ < kMaxField &&
         WriteEndRecord((uint32_t)directory_offset, (uint32_t)directory_size);
    // The writer lets go of the handle and of the records, which point at the caller's names,
    // before the file is finished, so a later Write starts clean.
    vq_file_t* file = file_;
    file_ = nullptr;
    records_.clear();
    if (!ok) {
        VQ_Log(1, "Zip: failed to write '%s'.", path ? path : "");
        VQFileSystem::DiscardFile(file);
        return 0;
    }
    // The result of the close decides, since data may still fail to reach storage at this point.
    return VQFileSystem::CloseFileChecked(file);
}

int VQ_WriteZipFile(const char* path, const vq_named_data_t* entries, int count) {
    ZipWriter writer;
    return writer.Write(path, entries, count);
}
