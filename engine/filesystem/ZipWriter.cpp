#include "filesystem/ZipWriter.h"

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

bool ZipWriter::IsStorableName(const char* name, int length) {
    if (!name || length <= 0 || length > kMaxNameLength || name[0] == '/') return false;
    return !strchr(name, '\\') && !strchr(name, ':') && !strstr(name, "..");
}

bool ZipWriter::Deflate(const void* data, uint32_t size, std::vector<uint8_t>* output) {
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        VQ_Log(1, "deflate compression initialization failed");
        return false;
    }
    uLong bound = deflateBound(&stream, size);
    output->resize(bound);
    stream.next_in = (Bytef*)data;
    stream.avail_in = size;
    stream.next_out = output->data();
    stream.avail_out = (uInt)(bound < 0xFFFFFFFFul ? bound : 0xFFFFFFFFul);
    int result = deflate(&stream, Z_FINISH);
    output->resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

bool ZipWriter::WriteBytes(const void* data, uint64_t count) {
    const uint8_t* p = (const uint8_t*)data;
    while (count > 0) {
        uint32_t piece = count > 0x40000000ull ? 0x40000000u : (uint32_t)count;
        if (VQ_FileSystem_WriteFile(p, piece, file_) != piece) return false;
        p += piece;
        count -= piece;
        position_ += piece;
    }
    return true;
}

bool ZipWriter::WriteLocalEntry(const vq_named_data_t& entry, const std::vector<uint8_t>& compressed, uint32_t crc) {
    uint16_t name_length = (uint16_t)entry.name.Length();
    if (position_ >= kMaxField || compressed.size() >= kMaxField) return false;
    CentralRecord record{crc,        (uint32_t)compressed.size(), entry.size, (uint32_t)position_, entry.name.Get(),
                         name_length};
    uint8_t header[30];
    Put32(header, 0x04034b50);
    Put16(header + 4, kVersionNeeded);
    Put16(header + 6, 0);
    Put16(header + 8, kMethodDeflate);
    Put16(header + 10, 0);
    Put16(header + 12, 0);
    Put32(header + 14, crc);
    Put32(header + 18, record.compressed_size);
    Put32(header + 22, record.size);
    Put16(header + 26, name_length);
    Put16(header + 28, 0);
    if (!WriteBytes(header, sizeof(header)) || !WriteBytes(record.name, name_length) ||
        !WriteBytes(compressed.data(), compressed.size())) {
        return false;
    }
    records_.push_back(record);
    return true;
}

bool ZipWriter::WriteCentralDirectory() {
    for (const CentralRecord& record : records_) {
        uint8_t header[46];
        memset(header, 0, sizeof(header));
        Put32(header, 0x02014b50);
        Put16(header + 4, 0);
        Put16(header + 6, kVersionNeeded);
        Put16(header + 10, kMethodDeflate);
        Put32(header + 16, record.crc);
        Put32(header + 20, record.compressed_size);
        Put32(header + 24, record.size);
        Put16(header + 28, record.name_length);
        Put32(header + 42, record.offset);
        if (!WriteBytes(header, sizeof(header)) || !WriteBytes(record.name, record.name_length)) return false;
    }
    return true;
}

bool ZipWriter::WriteEndRecord(uint32_t directory_offset, uint32_t directory_size) {
    uint8_t end[22];
    memset(end, 0, sizeof(end));
    Put32(end, 0x06054b50);
    Put16(end + 8, (uint32_t)records_.size());
    Put16(end + 10, (uint32_t)records_.size());
    Put32(end + 12, directory_size);
    Put32(end + 16, directory_offset);
    return WriteBytes(end, sizeof(end));
}

int ZipWriter::Write(const char* path, const vq_named_data_t* entries, int count) {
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
    std::vector<uint8_t> compressed;
    for (int i = 0; ok && i < count; ++i) {
        const vq_named_data_t& entry = entries[i];
        uint32_t crc = (uint32_t)crc32(0L, (const Bytef*)entry.data, entry.size);
        ok = Deflate(entry.data, entry.size, &compressed) && WriteLocalEntry(entry, compressed, crc);
        if (!ok) ReportEntry(entry.name.Get());
    }
    uint64_t directory_offset = position_;
    ok = ok && directory_offset < kMaxField && WriteCentralDirectory();
    uint64_t directory_size = position_ - directory_offset;
    ok = ok && directory_size < kMaxField && position_ < kMaxField &&
         WriteEndRecord((uint32_t)directory_offset, (uint32_t)directory_size);
    vq_file_t* file = file_;
    file_ = nullptr;
    records_.clear();
    if (!ok) {
        VQ_Log(1, "Zip: failed to write '%s'.", path ? path : "");
        VQFileSystem::DiscardFile(file);
        return 0;
    }
    return VQFileSystem::CloseFileChecked(file);
}

int VQ_WriteZipFile(const char* path, const vq_named_data_t* entries, int count) {
    ZipWriter writer;
    return writer.Write(path, entries, count);
}
