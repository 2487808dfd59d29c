/*
 * Loads a container of named byte blocks into memory and writes such a set back out. Reading
 * checks the magic, version and stored file size in order, then takes segments until the end mark;
 * a failure closes the container and leaves it without segments. Names pass through a small buffer
 * while segment data goes into its own heap block, and both draw on one count of bytes left.
 * Segments can also be added from memory, copied or borrowed, and closing frees just the owned
 * blocks. After a successful read the file stays open, and writing is refused until the container
 * is closed.
 */
#include "filesystem/ContainerFile.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/Log.h"
#include "filesystem/FileSystemService.h"

namespace {

const char kMagic[] = "OSTREL_CONTAINER";

// Reads a container through the file-system service with a small buffer for the names, so
// names cost no service call per byte; segment data is read straight into its block. Every
// read is bounded by the bytes the file has left.
class ContainerReader {
public:
    // left_ starts at the whole file size, so the handle must stand at the beginning of the file.
    explicit ContainerReader(vq_file_t* file) : file_(file), left_(file->size) {}

    int64_t BytesLeft() const { return left_; }

    // Takes what the buffer still holds first, then reads the rest directly from the file. With
    // 100 bytes buffered and 300 wanted, 100 are copied and 200 read, leaving the buffer empty so
    // that the next name refills it from the right place.
    bool ReadBytes(void* destination, uint32_t count) {
        if ((int64_t)count > left_) return false;
        uint8_t* out = (uint8_t*)destination;
        uint32_t buffered = end_ - start_;
        uint32_t from_buffer = count < buffered ? count : buffered;
        memcpy(out, buffer_ + start_, from_buffer);
        start_ += from_buffer;
        uint32_t rest = count - from_buffer;
        if (rest > 0 && VQ_FileSystem_ReadFile(out + from_buffer, rest, file_) != rest) {
            // A short read ends the input for good: with nothing left, later names come back empty
            // and later non-empty reads fail.
            left_ = 0;
            return false;
        }
        left_ -= count;
        return true;
    }

    // Lowest byte first, whatever the machine's own order: 01 02 00 00 gives 513.
    bool ReadU32(uint32_t* value) {
        uint8_t b[4];
        if (!ReadBytes(b, 4)) return false;
        *value = (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
        return true;
    }

    // The name rule of the format; at the end of the file the name read so far.
    std::string ReadName() {
        std::string name;
        while ((int)name.size() < ContainerFile::kMaxNameLength) {
            int c = NextByte();
            // NUL and CR both end a name and are consumed, while LF is skipped wherever it stands:
            // A, LF, B, NUL reads as "AB".
            if (c < 0 || c == 0 || c == '\r') break;
            if (c == '\n') continue;
            name.push_back((char)c);
        }
        return name;
    }

private:
    // Gives 0 to 255, or -1 at the end, so a zero byte stays distinct from the end of the file.
    int NextByte() {
        if (left_ <= 0) return -1;
        if (start_ == end_) {
            int64_t want = left_ < (int64_t)sizeof(buffer_) ? left_ : (int64_t)sizeof(buffer_);
            start_ = 0;
            end_ = VQ_FileSystem_ReadFile(buffer_, (uint32_t)want, file_);
            if (end_ == 0) {
                left_ = 0;
                return -1;
            }
        }
        // left_ falls when a byte is handed out, not when the buffer is filled, so it still counts
        // buffered bytes.
        --left_;
        return buffer_[start_++];
    }

    vq_file_t* file_;
    int64_t left_;
    uint8_t buffer_[4096];
    uint32_t start_ = 0;
    uint32_t end_ = 0;
};

// Writes through the file-system service and remembers whether every byte went out.
class ContainerWriter {
public:
    explicit ContainerWriter(vq_file_t* file) : file_(file) {}

    void Bytes(const void* data, uint32_t count) {
        // After the first failed write nothing more is sent, so callers can write a whole run and
        // test ok() once.
        if (ok_ && count > 0) ok_ = VQ_FileSystem_WriteFile(data, count, file_) == count;
    }
    // The extra byte is the terminating NUL, which ends the name for ReadName.
    void Name(const char* name) { Bytes(name, (uint32_t)strlen(name) + 1); }
    void U32(uint32_t value) {
        uint8_t b[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
        Bytes(b, 4);
    }
    bool ok() const { return ok_; }

private:
    vq_file_t* file_;
    bool ok_ = true;
};

// A name the reader gives back unchanged: no CR or LF, at most 511 characters.
bool IsStorableName(const nString& name) {
    return name.Length() <= ContainerFile::kMaxNameLength && !strpbrk(name.Get(), "\r\n");
}

}  // namespace

ContainerFile::ContainerFile() {}

ContainerFile::~ContainerFile() { Close(); }

void ContainerFile::Close() {
    for (int i = 0; i < segments_.Count(); ++i) {
        ContainerSegment* segment = segments_[i];
        // Borrowed data belongs to whoever passed it to AddSegment. Pointers handed out by
        // GetSegment die here too.
        if (segment->owns_data) free((void*)segment->data);
        delete segment;
    }
    while (segments_.Count() > 0) segments_.RemoveAt(segments_.Count() - 1);
    if (file_) VQ_FileSystem_CloseFile(file_);
    file_ = nullptr;
}

ContainerSegment* ContainerFile::GetSegment(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < segments_.Count(); ++i) {
        // With duplicate names the segment added first wins.
        if (segments_[i]->name == name) return segments_[i];
    }
    return nullptr;
}

// Without copy the caller's bytes must stay alive and unmoved for as long as the segment is used,
// including by Write. If the copy cannot be allocated, the failure is logged and no segment is
// added.
void ContainerFile::AddSegment(const char* name, const void* data, uint32_t size, int copy) {
    ContainerSegment* segment = new ContainerSegment();
    segment->name.Set(name ? name : "");
    segment->data_size = size;
    // Counts the name, its NUL and the data: "abc" with 10 bytes gives 14.
    segment->block_length = size + (uint32_t)segment->name.Length() + 1;
    if (copy) {
        uint8_t* block = (uint8_t*)malloc(size ? size : 1);
        if (!block) {
            VQ_Log(2, "Failed to allocate %u bytes of memory.", size);
            delete segment;
            return;
        }
        if (size && data) memcpy(block, data, size);
        segment->data = block;
        segment->owns_data = 1;
    } else {
        segment->data = (const uint8_t*)data;
    }
    segments_.Add(segment);
}

int ContainerFile::Read(const char* path) {
    Close();
    // Set only where a popup is shown, which separates failures the user has seen from silent
    // ones.
    reported_ = false;
    file_ = VQ_FileSystem_OpenFile(path, "r");
    if (!file_) return 0;
    // The magic alone is 16 characters and needs its terminator, so a valid file is longer.
    if (file_->size <= 16) {
        Close();
        return 0;
    }
    ContainerReader reader(file_);
    std::string block = reader.ReadName();
    if (block != kMagic) {
        Close();
        return 0;
    }
    block = reader.ReadName();
    if (block != "VERSION") {
        reported_ = true;
        VQ_Popup(1, "Expected block 'VERSION', found '%s' instead.", block.c_str());
        Close();
        return 0;
    }
    uint32_t version = 0;
    if (!reader.ReadU32(&version) || version != 1) {
        Close();
        return 0;
    }
    block = reader.ReadName();
    if (block != "FILE_SIZE") {
        reported_ = true;
        VQ_Popup(1, "Expected block 'FILE_SIZE', found '%s' instead.", block.c_str());
        Close();
        return 0;
    }
    uint32_t stored_size = 0;
    if (!reader.ReadU32(&stored_size)) {
        reported_ = true;
        VQ_Popup(1, "Unexpected end of file in '%s'.", path);
        Close();
        return 0;
    }
    // Zero means the size was not recorded and skips the check; Write always stores zero.
    if (stored_size != 0 && (int64_t)stored_size != file_->size) {
        reported_ = true;
        VQ_Popup(1, "File size doesn't match the size reported in file. %d != %d.", (int)file_->size, (int)stored_size);
        Close();
        return 0;
    }
    while (true) {
        block = reader.ReadName();
        if (block == "CONTAINER_END") return 1;
        if (block != "SEGMENT") {
            reported_ = true;
            VQ_Popup(1, "Unexpected string '%s' found instead of 'SEGMENT'.", block.c_str());
            Close();
            return 0;
        }
        ContainerSegment* segment = new ContainerSegment();
        segment->owns_data = 1;
        // Added before it is filled, so that Close frees it on each failure below.
        segments_.Add(segment);
        uint32_t size = 0;
        bool whole = reader.ReadU32(&segment->block_length);
        if (whole) segment->name.Set(reader.ReadName().c_str());
        // The size is checked against what the file holds before anything is allocated.
        whole = whole && reader.ReadU32(&size) && (int64_t)size <= reader.BytesLeft();
        // An empty segment still gets a one-byte block, so null here means only a bad header or a
        // failed allocation.
        uint8_t* data = whole ? (uint8_t*)malloc(size ? size : 1) : nullptr;
        segment->data = data;
        segment->data_size = data ? size : 0;
        if (!data || !reader.ReadBytes(data, size)) {
            reported_ = true;
            VQ_Popup(1, "Unexpected end of file in '%s'.", path);
            Close();
            return 0;
        }
        block = reader.ReadName();
        if (block != "SEGMENT_END") {
            reported_ = true;
            VQ_Popup(1, "Unexpected string '%s' found instead of 'SEGMENT_END'.", block.c_str());
            Close();
            return 0;
        }
        // Another segment or the end mark must follow, and neither fits in two bytes.
        if (reader.BytesLeft() <= 2) {
            reported_ = true;
            VQ_Popup(1, "Unexpected end of file in '%s'.", path);
            Close();
            return 0;
        }
    }
}

int ContainerFile::Write(const char* path) {
    if (file_) return 0;
    // All segments are checked before the file is opened, so one bad segment means nothing is
    // written.
    for (int i = 0; i < segments_.Count(); ++i) {
        const ContainerSegment* segment = segments_[i];
        // Summed in 64 bits because a 32-bit sum could wrap: 3 + 1 + 0xFFFFFFFF is 0x100000003,
        // which is refused.
        uint64_t block_length = (uint64_t)segment->name.Length() + 1 + segment->data_size;
        if (!IsStorableName(segment->name) || block_length > 0xFFFFFFFFull ||
            (!segment->data && segment->data_size > 0)) {
            VQ_Popup(1, "ContainerFile: cannot store segment '%s'.", segment->name.Get());
            return 0;
        }
    }
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "w");
    if (!file) return 0;
    ContainerWriter out(file);
    out.Name(kMagic);
    out.Name("VERSION");
    out.U32(1);
    out.Name("FILE_SIZE");
    out.U32(0);
    for (int i = 0; i < segments_.Count() && out.ok(); ++i) {
        const ContainerSegment* segment = segments_[i];
        out.Name("SEGMENT");
        out.U32((uint32_t)segment->name.Length() + 1 + segment->data_size);
        out.Name(segment->name.Get());
        out.U32(segment->data_size);
        out.Bytes(segment->data, segment->data_size);
        out.Name("SEGMENT_END");
    }
    out.Name("CONTAINER_END");
    if (!out.ok()) {
        VQ_Popup(1, "ContainerFile: failed to write '%s'.", path ? path : "");
        VQFileSystem::DiscardFile(file);
        return 0;
    }
    // Success also depends on the close, so its result becomes the result of Write.
    return VQFileSystem::CloseFileChecked(file);
}
