// The image codec interface: one loader per image format reads an image's header and pixels
// from a source (a file, a block of memory or a zlib stream). Decoded formats answer
// ReadPixels; the renderer's native compressed format answers the mip operations instead,
// whose data goes to the GPU as it is. The formats and sources themselves belong to the
// graphics front end; renderers only read loaders (CreateTextureFromImageLoader).
#pragma once

#include <stdint.h>

struct vq_bitmap_t;
struct vq_file_t;

// Where ReadPixels writes: one pointer per image row (top row first), 4 bytes a pixel.
struct vq_image_read_target_t {
    uint8_t** rows;
    uint32_t row_pitch;
};

// One level's place for ReadMipLevels (16 bytes).
struct vq_image_level_place_t {
    uint64_t offset;  // inside the caller's buffer
    uint32_t unused;
    uint32_t row_pitch;  // in the caller's buffer
};

// Compressed format codes of GetFormat (0: none, a decoded format).
enum vq_image_format_t {
    VQ_IMAGE_FORMAT_NONE = 0,
    VQ_IMAGE_FORMAT_BC1_RGB = 1,
    VQ_IMAGE_FORMAT_BC3_RGBA = 2,
    VQ_IMAGE_FORMAT_ETC2_RGB8 = 3,
    VQ_IMAGE_FORMAT_ETC2_RGBA8 = 4,
};

// Stored mip levels are bounded wherever a loader's numbers are used.
enum { VQ_IMAGE_MAX_MIP_LEVELS = 15 };

class ImageLoaderImplementation {
public:
    // Where a loader reads its bytes.
    class Source {
    public:
        virtual ~Source() {}
        // For messages: a file's path or "MEMORY".
        virtual const char* GetName() = 0;
        // Up to `count` bytes into `destination`; the number read (0 at the end).
        virtual uint64_t Read(void* destination, uint64_t count) = 0;
        virtual void Skip(uint64_t count) = 0;
        // Bytes still to read when the source knows them (files, memory), else UINT64_MAX:
        // counts in headers are checked against it before anything is allocated from them.
        virtual uint64_t Remaining() { return UINT64_MAX; }
    };

    ImageLoaderImplementation() {}
    ImageLoaderImplementation(const ImageLoaderImplementation&) = delete;
    ImageLoaderImplementation& operator=(const ImageLoaderImplementation&) = delete;
    // Destroys the source.
    virtual ~ImageLoaderImplementation() { delete source_; }

    // Reads the header from an open file (not owned) and fills what the format knows of `target`.
    virtual bool Open(vq_file_t* file, vq_bitmap_t* target) = 0;
    // The same over `size` bytes at `data` (not owned; must outlive the loader).
    virtual bool OpenMemory(const void* data, uint64_t size, vq_bitmap_t* target) = 0;
    // Decodes into the rows; byte order 1: R, G, B, A, 0: B, G, R, A. Compressed formats: false.
    virtual bool ReadPixels(const vq_image_read_target_t* target, int32_t byte_order) { return false; }
    // Every stored level back to back into `buffer` (`size` bytes, at least GetDataSize).
    virtual bool ReadMipData(void* buffer, uint64_t size) { return false; }
    // Every level into its place (rows at the place's pitch).
    virtual bool ReadMipLevels(void* buffer, uint64_t size, const vq_image_level_place_t* places, uint32_t count) {
        return false;
    }
    virtual void GetSize(uint32_t* width, uint32_t* height) = 0;
    // A vq_image_format_t; 0 for decoded formats.
    virtual int32_t GetFormat() { return 0; }
    // Bytes of all stored levels.
    virtual uint64_t GetDataSize() { return 0; }
    virtual uint32_t GetMipLevelCount() { return 0; }
    // Offset inside the ReadMipData layout, size and row pitch of level `level`.
    virtual void GetMipLevel(uint32_t level, uint64_t* offset, uint32_t* size, uint32_t* row_pitch) {
        *offset = 0;
        *size = 0;
        *row_pitch = 0;
    }
    virtual bool HasAlpha() = 0;
    // Whether the source starts with the format's signature; `retry` allows the caller to try
    // the source again as a zlib stream.
    virtual bool CheckSignature(bool retry) { return true; }

    // Takes ownership of the source, destroying the previous one.
    void SetSource(Source* source) {
        if (source_ != source) delete source_;
        source_ = source;
    }
    Source* GetSource() const { return source_; }

protected:
    Source* source_ = nullptr;
};
