// Image codecs of the graphics front end: the sources a loader reads from (file, memory, zlib
// stream), the factory that picks a loader by extension, the writers and WriteImageFile. The
// formats themselves live in ImageTga.cpp, ImagePng.cpp and ImageJpeg.cpp.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "renderer_vulkan/ImageLoaderImplementation.h"

struct vq_bitmap_t;
struct vq_file_t;

// Largest side and largest RGBA image any loader accepts.
enum : uint64_t { VQ_IMAGE_MAX_SIDE = 16384, VQ_IMAGE_MAX_BYTES = 256ull << 20 };

// Sides 1..16384 and width x height x 4 within 256 MiB (computed in size_t).
bool VQG_ImageSizeValid(uint64_t width, uint64_t height);

class FileImageSource : public ImageLoaderImplementation::Source {
public:
    explicit FileImageSource(vq_file_t* file) : file_(file) {}
    const char* GetName() override;
    uint64_t Read(void* destination, uint64_t count) override;
    void Skip(uint64_t count) override;
    uint64_t Remaining() override;

protected:
    vq_file_t* file_;
};

class MemoryImageSource : public ImageLoaderImplementation::Source {
public:
    MemoryImageSource(const void* data, uint64_t size) : data_((const uint8_t*)data), size_(size) {}
    const char* GetName() override { return "MEMORY"; }
    uint64_t Read(void* destination, uint64_t count) override;
    void Skip(uint64_t count) override;
    uint64_t Remaining() override { return size_ - position_; }

private:
    const uint8_t* data_;
    uint64_t position_ = 0;
    uint64_t size_;
};

// Inflates a zlib stream read from the file through a fixed 256 KiB input buffer.
class CompressedFileImageSource : public FileImageSource {
public:
    explicit CompressedFileImageSource(vq_file_t* file);
    ~CompressedFileImageSource() override;
    uint64_t Read(void* destination, uint64_t count) override;
    void Skip(uint64_t count) override;
    // The inflated length is not known ahead.
    uint64_t Remaining() override { return UINT64_MAX; }

private:
    enum { kInputSize = 262144 };
    uint8_t* input_;
    void* stream_;  // z_stream
    bool ended_ = false;
};

// The first steps of every format's Open and OpenMemory: the source, and the signature check
// with a retry through inflate for files.
bool VQG_OpenImageFileSource(ImageLoaderImplementation* loader, vq_file_t* file);
bool VQG_OpenImageMemorySource(ImageLoaderImplementation* loader, const void* data, uint64_t size);
// A compressed source over the file; the loader's signature check (retry not allowed) decides.
bool UseCompressedSource(ImageLoaderImplementation* loader, vq_file_t* file);

class ImageWriterImplementation {
public:
    explicit ImageWriterImplementation(vq_file_t* file) : file_(file) {}
    ImageWriterImplementation(const ImageWriterImplementation&) = delete;
    ImageWriterImplementation& operator=(const ImageWriterImplementation&) = delete;
    virtual ~ImageWriterImplementation() {}
    virtual bool WritesAlpha() = 0;
    virtual bool SwapsRedBlue() = 0;
    virtual bool WritesRows() { return true; }
    virtual bool WriteBitmap(vq_bitmap_t* bitmap, int32_t quality) { return false; }
    // pixel_height rows of pixel_width pixels (3 or 4 bytes each, as the writer asked).
    virtual bool WriteRows(vq_bitmap_t* bitmap, uint8_t** rows, int32_t quality) = 0;

protected:
    // The destination's path, or "MEMORY".
    const char* Name() const;
    vq_file_t* file_;
};

// An open image: the file it came from and the loader (owned) or writer (owned).
struct ImageHolder {
    vq_file_t* file = nullptr;
    ImageLoaderImplementation* loader = nullptr;
    ImageWriterImplementation* writer = nullptr;
    ImageHolder() {}
    ImageHolder(const ImageHolder&) = delete;
    ImageHolder& operator=(const ImageHolder&) = delete;
    ~ImageHolder() { Reset(); }
    void DestroyLoader();
    // Destroys the loader and writer and closes the file.
    void Reset();
};

// Chooses, makes and opens the loader for the extension; copies size, alpha flag and mip level
// count into the target. With data null the holder's file is the source.
bool CreateImageLoader(ImageHolder* holder, const char* name, const char* extension, const void* data, uint64_t size,
                       vq_bitmap_t* target);
bool CreateImageWriter(ImageHolder* holder, vq_file_t* file);
// Writes the bitmap's pixels to the path in the format of its extension. A failed write
// discards what was written: the old file, if any, stays.
bool WriteImageFile(const char* path, vq_bitmap_t* bitmap, int32_t quality);

// The formats (one factory each, in their files).
ImageLoaderImplementation* VQG_NewTgaLoader();
ImageLoaderImplementation* VQG_NewPngLoader();
ImageLoaderImplementation* VQG_NewJpegLoader();
ImageWriterImplementation* VQG_NewTgaWriter(vq_file_t* file);
ImageWriterImplementation* VQG_NewPngWriter(vq_file_t* file);
ImageWriterImplementation* VQG_NewJpegWriter(vq_file_t* file);
ImageLoaderImplementation* VQG_NewBmsLoader();
ImageWriterImplementation* VQG_NewBmsWriter(vq_file_t* file);
// The renderer's native format; installed as the renderer's native loader factory.
ImageLoaderImplementation* VQG_NewKtxLoader();

// Extension text after the last '.' that follows the last '/', or "" when none.
const char* VQG_PathExtension(const char* path);
