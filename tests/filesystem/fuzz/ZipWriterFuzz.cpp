// Splits the input into named entries and writes them as a zip archive; every entry of the
// archive written must inflate back to its input, and refused archives write nothing.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "FuzzFileSystem.h"
#include "core/vq_api.h"
#include "filesystem/ZipWriter.h"

namespace {

uint32_t Get16(const std::string& b, size_t at) { return (uint8_t)b[at] | ((uint32_t)(uint8_t)b[at + 1] << 8); }
uint32_t Get32(const std::string& b, size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }

std::string Inflate(const std::string& compressed, size_t expected) {
    std::string out(expected, '\0');
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    if (inflateInit2(&stream, -15) != Z_OK) abort();
    stream.next_in = (Bytef*)compressed.data();
    stream.avail_in = (uInt)compressed.size();
    stream.next_out = (Bytef*)&out[0];
    stream.avail_out = (uInt)out.size();
    int result = inflate(&stream, Z_FINISH);
    if (result != Z_STREAM_END || stream.total_out != expected) abort();
    inflateEnd(&stream);
    return out;
}

}  // namespace

// Input: entries separated by 0xFF bytes, each "name\0data" (no zero: the name is empty).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzfs::SetUpFileSystems();
    std::vector<std::string> names, payloads;
    std::string text((const char*)data, size);
    size_t start = 0;
    while (start <= text.size() && names.size() < 64) {
        size_t end = text.find('\xff', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        size_t zero = piece.find('\0');
        names.push_back(zero == std::string::npos ? std::string() : piece.substr(0, zero));
        payloads.push_back(zero == std::string::npos ? piece : piece.substr(zero + 1));
        start = end + 1;
    }
    std::vector<vq_named_data_t> entries(names.size());
    bool storable = true;
    for (size_t i = 0; i < names.size(); ++i) {
        entries[i].name.Set(names[i].c_str());
        entries[i].data = payloads[i].data();
        entries[i].size = (uint32_t)payloads[i].size();
        storable = storable && ZipWriter::IsStorableName(names[i].c_str(), (int)strlen(names[i].c_str()));
    }
    // A name cut at an inner zero is what the entry is stored under.
    for (size_t i = 0; i < names.size(); ++i) names[i] = entries[i].name.Get();
    fuzzfs::WriteMemoryFile("mem://fuzz.zip", "old", 3);
    int written = VQ_WriteZipFile("mem://fuzz.zip", entries.data(), (int)entries.size());
    std::string archive;
    if (!fuzzfs::ReadWholeFile("mem://fuzz.zip", &archive)) abort();
    if (written != (storable ? 1 : 0)) abort();
    if (!written) {
        if (archive != "old") abort();  // the old file stays
        return 0;
    }
    // Walk the central directory from the end record and inflate every entry.
    if (archive.size() < 22 || Get32(archive, archive.size() - 22) != 0x06054b50u) abort();
    size_t count = Get16(archive, archive.size() - 12);
    size_t at = Get32(archive, archive.size() - 6);
    if (count != entries.size()) abort();
    for (size_t i = 0; i < count; ++i) {
        if (at + 46 > archive.size() || Get32(archive, at) != 0x02014b50u) abort();
        uint32_t crc = Get32(archive, at + 16), compressed = Get32(archive, at + 20), plain = Get32(archive, at + 24);
        uint32_t name_length = Get16(archive, at + 28), local = Get32(archive, at + 42);
        if (archive.compare(at + 46, name_length, names[i]) != 0 || plain != payloads[i].size()) abort();
        size_t body = local + 30 + name_length;
        if (body + compressed > archive.size()) abort();
        std::string inflated = Inflate(archive.substr(body, compressed), plain);
        if (inflated != payloads[i]) abort();
        if (crc != (uint32_t)crc32(0L, (const Bytef*)inflated.data(), (uInt)inflated.size())) abort();
        at += 46 + name_length;
    }
    return 0;
}
