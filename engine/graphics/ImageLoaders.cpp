/*
 * Connects image files and memory blocks to the format loaders and writers, which are chosen by
 * file extension. CreateImageLoader makes a loader and opens it; the loader's Open comes back to
 * the source functions here, which attach a byte source and check the signature, trying a plain
 * file again as a zlib stream. Size, alpha and level count then go into the target bitmap. In the
 * other direction, WriteImageFile opens the file, picks a writer, hands it rows in the layout it
 * asks for, and closes or discards the file by the result. Sources and writers keep a bare file
 * pointer, so the file must outlive them.
 */
#include "graphics/ImageLoaders.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <zlib.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "graphics/GraphicsContext.h"
#include "renderer_vulkan/RendererImplementation.h"
#include "renderer_vulkan/RendererRecords.h"

// Checking the sides first keeps the product at 2^30 or less, so it can't overflow. 8192x8192 is
// exactly 256 MiB and passes; 16384x16384 has valid sides but needs 1 GiB and fails.
bool VQG_ImageSizeValid(uint64_t width, uint64_t height) {
    if (width < 1 || height < 1 || width > VQ_IMAGE_MAX_SIDE || height > VQ_IMAGE_MAX_SIDE) return false;
    return (size_t)width * (size_t)height * 4 <= VQ_IMAGE_MAX_BYTES;
}

// The result points into path and lives only as long as it does. For "a.b/c" the last dot comes
// before the last slash, so it belongs to a directory and the result is empty.
const char* VQG_PathExtension(const char* path) {
    if (!path) return "";
    const char* dot = strrchr(path, '.');
    const char* slash = strrchr(path, '/');
    if (!dot || (slash && dot < slash)) return "";
    return dot + 1;
}

// ---- Sources ----

const char* FileImageSource::GetName() { return file_ && file_->path ? file_->path : ""; }

// Reads in pieces of at most 1 GiB because the file call takes a 32-bit count. A short piece ends
// the loop, so a result below count means the end of the file or a failed read.
uint64_t FileImageSource::Read(void* destination, uint64_t count) {
    uint64_t done = 0;
    while (done < count) {
        uint32_t chunk = count - done > 0x40000000u ? 0x40000000u : (uint32_t)(count - done);
        uint32_t got = VQ_FileSystem_ReadFile((uint8_t*)destination + done, chunk, file_);
        done += got;
        if (got < chunk) break;
    }
    return done;
}

uint64_t FileImageSource::Remaining() {
    if (!file_) return 0;
    int64_t position = VQ_FileSystem_GetFilePosition(file_);
    // UINT64_MAX stands for an unknown length, so a caller that compares a block's size with it
    // doesn't reject the file for that reason alone.
    if (file_->size <= 0 || position < 0) return UINT64_MAX;
    return position >= file_->size ? 0 : (uint64_t)(file_->size - position);
}

void FileImageSource::Skip(uint64_t count) {
    while (count > 0) {
        // The step is a signed 32-bit value, so a long skip is split: 3 GiB becomes three seeks of
        // 1 GiB.
        int32_t step = count > 0x40000000u ? 0x40000000 : (int32_t)count;
        VQ_FileSystem_SeekFile(file_, step, SEEK_CUR);
        count -= (uint64_t)step;
    }
}

// position_ never passes size_, here or in Skip, so the subtraction can't wrap. A request beyond
// the end is cut to what is left.
uint64_t MemoryImageSource::Read(void* destination, uint64_t count) {
    uint64_t left = size_ - position_;
    uint64_t n = count < left ? count : left;
    if (n) memcpy(destination, data_ + position_, (size_t)n);
    position_ += n;
    return n;
}

void MemoryImageSource::Skip(uint64_t count) {
    uint64_t left = size_ - position_;
    position_ += count < left ? count : left;
}

CompressedFileImageSource::CompressedFileImageSource(vq_file_t* file) : FileImageSource(file) {
    input_ = (uint8_t*)calloc(1, kInputSize);
    // The zeroed structure gives zlib its default allocators and an empty input, which inflateInit
    // expects to find set.
    z_stream* stream = (z_stream*)calloc(1, sizeof(z_stream));
    stream_ = stream;
    // A failure is only logged here. The first inflate call then returns an error, and Read
    // delivers no data.
    if (inflateInit(stream) != Z_OK) VQ_Log(2, "Image loader failed to initialize decompression.");
}

CompressedFileImageSource::~CompressedFileImageSource() {
    if (inflateEnd((z_stream*)stream_) != Z_OK) VQ_Log(2, "Image loader failed to deinitialize decompression.");
    free(stream_);
    free(input_);
}

// Inflates until count bytes are produced or the stream ends, refilling input_ whenever zlib has
// used it up. Input left over stays in the stream for the next call. Once ended_ is set, by the
// end or by an error, every later call returns 0.
uint64_t CompressedFileImageSource::Read(void* destination, uint64_t count) {
    z_stream* stream = (z_stream*)stream_;
    if (!input_ || ended_ || count == 0) return 0;
    uint64_t produced = 0;
    while (produced < count) {
        uint64_t want = count - produced;
        uInt room = want > 0x40000000u ? 0x40000000u : (uInt)want;
        if (stream->avail_in == 0) {
            stream->next_in = input_;
            // The explicit class name reads the raw file bytes; a plain Read would call this same
            // override again.
            stream->avail_in = (uInt)FileImageSource::Read(input_, kInputSize);
        }
        stream->next_out = (Bytef*)destination + produced;
        stream->avail_out = room;
        int result = inflate(stream, Z_NO_FLUSH);
        // Counted before the result is examined, so bytes inflated by a call that ends the stream
        // or fails are still returned.
        produced += room - stream->avail_out;
        if (result == Z_STREAM_END) {
            ended_ = true;
            break;
        }
        // A truncated file ends here too: with no input left and nothing to output, inflate
        // returns Z_BUF_ERROR.
        if (result != Z_OK) {
            VQ_Log(2, "Image loader failed to decompress data.");
            ended_ = true;
            break;
        }
    }
    return produced;
}

// An inflated position can't be reached by a seek, so the bytes are decompressed and thrown away.
// A skip of 2500 runs as 1024, 1024 and 452, and stops early if the stream ends.
void CompressedFileImageSource::Skip(uint64_t count) {
    uint8_t scratch[1024];
    while (count > 0) {
        uint64_t step = count < sizeof scratch ? count : sizeof scratch;
        uint64_t got = Read(scratch, step);
        count -= got;
        if (got < step) break;
    }
}

bool UseCompressedSource(ImageLoaderImplementation* loader, vq_file_t* file) {
    loader->SetSource(new CompressedFileImageSource(file));
    return loader->CheckSignature(false);
}

// With bit 0 of file->value set, the plain attempt is left out and the file is inflated from its
// current position.
bool VQG_OpenImageFileSource(ImageLoaderImplementation* loader, vq_file_t* file) {
    if (!file) return false;
    if (file->value & 1) return UseCompressedSource(loader, file);
    loader->SetSource(new FileImageSource(file));
    if (loader->CheckSignature(true)) return true;
    // The plain check has already consumed bytes, and inflate must see the zlib header first, so
    // the file goes back to its start.
    VQ_FileSystem_SeekFile(file, 0, SEEK_SET);
    return UseCompressedSource(loader, file);
}

bool VQG_OpenImageMemorySource(ImageLoaderImplementation* loader, const void* data, uint64_t size) {
    loader->SetSource(new MemoryImageSource(data, size));
    return loader->CheckSignature(false);
}

// ---- Holder and factory ----

void ImageHolder::DestroyLoader() {
    delete loader;
    loader = nullptr;
}

// The loader and writer go before the file because they work through its pointer. Each pointer is
// cleared, so the destructor can run after an explicit Reset without freeing anything twice.
void ImageHolder::Reset() {
    DestroyLoader();
    delete writer;
    writer = nullptr;
    if (file) VQ_FileSystem_CloseFile(file);
    file = nullptr;
}

// On failure the holder's previous loader is already gone. A loader that was made but failed to
// open stays in the holder until the next DestroyLoader or Reset, and the target's size and flags
// are not updated.
bool CreateImageLoader(ImageHolder* holder, const char* name, const char* extension, const void* data, uint64_t size,
                       vq_bitmap_t* target) {
    if (!extension) extension = "";
    if (!name) name = "";
    RendererImplementation* renderer = VQG_GetRenderer();
    const char* native = renderer ? renderer->GetNativeImageExtension() : nullptr;
    ImageLoaderImplementation* loader = nullptr;
    // Tested before the built-in formats, so the renderer's loader wins if its extension matches
    // one of theirs.
    if (*extension && native && strcasecmp(extension, native) == 0) {
        loader = renderer->CreateNativeImageLoader();
    } else if (strcasecmp(extension, "jpg") == 0) {
        loader = VQG_NewJpegLoader();
    } else if (strcasecmp(extension, "png") == 0) {
        loader = VQG_NewPngLoader();
    } else if (strcasecmp(extension, "tga") == 0) {
        loader = VQG_NewTgaLoader();
    } else if (strcasecmp(extension, "bms") == 0) {
        loader = VQG_NewBmsLoader();
    }
    holder->DestroyLoader();
    if (!loader) {
        VQ_Popup(2, "ImageLoader: unsupported file format '%s' - '%s'.", extension, name);
        return false;
    }
    holder->loader = loader;
    // Set before opening because the loader also receives the target and may store a rate of its
    // own.
    target->frames_per_second = 30.0f;
    bool opened = data ? loader->OpenMemory(data, size, target) : loader->Open(holder->file, target);
    if (!opened) {
        VQ_Popup(2, "ImageLoader: failed to initialize '%s' loader - '%s'.", extension, name);
        return false;
    }
    uint32_t width = 0, height = 0;
    loader->GetSize(&width, &height);
    target->width = target->pixel_width = (int32_t)width;
    target->height = target->pixel_height = (int32_t)height;
    if (loader->HasAlpha())
        target->flags |= VQ_BITMAP_FLAG_ALPHA;
    else
        target->flags &= (uint8_t)~VQ_BITMAP_FLAG_ALPHA;
    uint32_t levels = loader->GetMipLevelCount();
    // A count of 0 leaves the target's mip_levels as it was. The cap is applied before the
    // narrowing to 16 bits.
    if (levels)
        target->mip_levels =
            (int16_t)(levels > (uint32_t)VQ_IMAGE_MAX_MIP_LEVELS ? (uint32_t)VQ_IMAGE_MAX_MIP_LEVELS : levels);
    return true;
}

// ---- Writers ----

const char* ImageWriterImplementation::Name() const { return file_ && file_->path ? file_->path : "MEMORY"; }

// The previous writer is destroyed even when the new extension is unsupported. The file is not
// stored in the holder, so closing it remains the caller's job.
bool CreateImageWriter(ImageHolder* holder, vq_file_t* file) {
    const char* path = file && file->path ? file->path : "";
    const char* extension = VQG_PathExtension(path);
    ImageWriterImplementation* writer = nullptr;
    if (strcasecmp(extension, "bms") == 0) {
        writer = VQG_NewBmsWriter(file);
    } else if (strcasecmp(extension, "png") == 0) {
        writer = VQG_NewPngWriter(file);
    } else if (strcasecmp(extension, "jpg") == 0) {
        writer = VQG_NewJpegWriter(file);
    } else if (strcasecmp(extension, "tga") == 0) {
        writer = VQG_NewTgaWriter(file);
    }
    delete holder->writer;
    holder->writer = writer;
    if (!writer) {
        VQ_Popup(2, "ImageWriter: unsupported file format '%s' - '%s'.", extension, path);
        return false;
    }
    return true;
}

// Builds the row pointers a writer asks for from the bitmap's packed 4-byte pixels. A writer that
// doesn't take rows gets the bitmap itself, before any of the checks here.
static bool WriteWithWriter(ImageWriterImplementation* writer, vq_bitmap_t* bitmap, int32_t quality) {
    if (!writer->WritesRows()) return writer->WriteBitmap(bitmap, quality);
    // Each writer checks the sides its format can hold; here only the buffer's size.
    if (!bitmap->pixels || bitmap->pixel_width < 1 || bitmap->pixel_height < 1 ||
        (size_t)bitmap->pixel_width * (size_t)bitmap->pixel_height * 4 > VQ_IMAGE_MAX_BYTES)
        return false;
    size_t width = (size_t)bitmap->pixel_width, height = (size_t)bitmap->pixel_height;
    uint8_t** rows = (uint8_t**)malloc(height * sizeof(uint8_t*));
    if (!rows) return false;
    bool alpha = writer->WritesAlpha(), swap = writer->SwapsRedBlue();
    uint8_t* converted = nullptr;
    if (alpha && !swap) {
        // No copy is made: the rows point into the bitmap's own pixels, so a writer must not
        // change them. At width 2, row 1 starts at byte 8.
        for (size_t y = 0; y < height; y++) rows[y] = bitmap->pixels + y * width * 4;
    } else {
        size_t bytes = alpha ? 4 : 3;
        converted = (uint8_t*)malloc(width * height * bytes);
        if (!converted) {
            free(rows);
            return false;
        }
        const uint8_t* in = bitmap->pixels;
        uint8_t* out = converted;
        // Pixels shrink to 3 bytes when the writer takes no alpha. With swap set, the input bytes
        // 10 20 30 255 become 30 20 10, and converted rows of width 2 lie 6 bytes apart.
        for (size_t i = 0; i < width * height; i++, in += 4, out += bytes) {
            out[0] = swap ? in[2] : in[0];
            out[1] = in[1];
            out[2] = swap ? in[0] : in[2];
            if (alpha) out[3] = in[3];
        }
        for (size_t y = 0; y < height; y++) rows[y] = converted + y * width * bytes;
    }
    bool written = writer->WriteRows(bitmap, rows, quality);
    free(converted);
    free(rows);
    return written;
}

bool WriteImageFile(const char* path, vq_bitmap_t* bitmap, int32_t quality) {
    vq_file_t* file = VQ_FileSystem_OpenFile(path, "wb");
    if (!file) {
        VQ_Popup(2, "ImageWriter: failed to open file '%s'.", path ? path : "");
        return false;
    }
    // holder.file stays null on purpose of ownership: the holder's destructor then doesn't close
    // the file, which is closed or discarded explicitly below.
    ImageHolder holder;
    bool written = CreateImageWriter(&holder, file) && WriteWithWriter(holder.writer, bitmap, quality);
    // The writer still holds the file pointer, so it is destroyed before the file is closed.
    delete holder.writer;
    holder.writer = nullptr;
    // A failed write keeps the old file instead of leaving a partial one.
    if (written)
        written = VQFileSystem::CloseFileChecked(file) != 0;
    else
        VQFileSystem::DiscardFile(file);
    return written;
}
