// BMS, the engine's bitmap-sequence file: a list of frames, each a rectangle of one atlas image,
// followed by the atlas as an embedded PNG stream (written) or run-length RGBA (read only).
// Integers and floats are stored little-endian. A frame's size must be that of an image (1 to
// 16,384 a side), its rate 0 to 1,000 frames a second and its texture coordinates 0 to 1.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/CoreServices.h"
#include "core/Log.h"
#include "filesystem/FileSystemService.h"
#include "graphics/BitmapLoader.h"
#include "graphics/Bitmaps.h"
#include "graphics/ImageLoaders.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {

// All 13 bytes, the closing zero included, are written and compared, so the frame count begins at
// offset 13.
const char kSignature[13] = {'V', 'Q', '_', 'B', 'm', '_', 'S', 'e', 'q', '_', 'v', '1', 0};
const char kChunk[8] = {'A', 'T', 'L', 'A', 'S', 0, 0, 0};
// A frame info is eight 4-byte fields, which makes 32 bytes: width, height, frame index, rate,
// then u_min, v_min, u_max and v_max.
enum { kFrameInfoBytes = 32, kMaxFrames = 4096, kAtlasPng = 8, kAtlasRle = 9 };
const float kMaxFrameRate = 1000.0f;

// Each byte is widened before its shift, since a top byte of 128 or more shifted by 24 would
// overflow an int. Bytes 01 02 00 00 give 1 + 512 = 513, whatever the byte order of the machine.
uint32_t GetU32(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

float GetF32(const uint8_t* p) {
    uint32_t bits = GetU32(p);
    float value;
    // The bits go through memcpy because reading an integer through a float pointer would break
    // the aliasing rules.
    memcpy(&value, &bits, 4);
    return value;
}

void PutU32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8), p[2] = (uint8_t)(v >> 16), p[3] = (uint8_t)(v >> 24);
}

void PutF32(uint8_t* p, float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    PutU32(p, bits);
}

// Returns a malloc copy that its holder must release with free, or null when memory runs out.
char* CopyText(const char* text) {
    size_t length = strlen(text);
    char* copy = (char*)malloc(length + 1);
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

// Empties a frame record for reuse: names, pixels and nested records go, every field is cleared.
void EmptyFrameRecord(vq_bitmap_t* frame) {
    // A duplicate's pixels are left alone here, so that pixels reached through duplicate_of are
    // not freed a second time. The memset below also clears duplicate_of, so this test has to come
    // first.
    if (!frame->duplicate_of) VQ_FreeMemory(frame->pixels);
    frame->pixels = nullptr;
    if (frame->name) FreeBitmapFrames(frame, true);
    free(frame->name);
    free(frame->source_path);
    memset(frame, 0, sizeof *frame);
}

// Reads in one forward pass. Open or OpenMemory keeps the target, attaches the source and consumes
// the signature; ReadPixels then carries on from the byte after it, so it needs a successful open
// first and cannot be repeated on the same source. The results go into the target bitmap: its
// frame list, and one atlas record that all the frames share.
class ImageLoaderBms : public ImageLoaderImplementation {
public:
    bool Open(vq_file_t* file, vq_bitmap_t* target) override {
        // Kept because ReadPixels ignores its own read target and fills this bitmap instead.
        target_ = target;
        return VQG_OpenImageFileSource(this, file) && ReadSignature();
    }
    bool OpenMemory(const void* data, uint64_t size, vq_bitmap_t* target) override {
        target_ = target;
        return VQG_OpenImageMemorySource(this, data, size) && ReadSignature();
    }
    bool ReadPixels(const vq_image_read_target_t*, int32_t) override;
    // No single size exists at this point: each frame has its own, and they are read only in
    // ReadPixels.
    void GetSize(uint32_t* width, uint32_t* height) override { *width = *height = 0; }
    bool HasAlpha() override { return false; }

private:
    bool ReadSignature() {
        char signature[13];
        if (source_->Read(signature, 13) != 13 || memcmp(signature, kSignature, 13) != 0)
            return Fail("failed to read signature, or signature is invalid");
        return true;
    }
    // The result is false in every case, so that callers can report and leave in one return
    // statement. source_ may still be null here, hence the empty name.
    bool Fail(const char* text) {
        VQ_Popup(2, "ImageLoaderBms: %s - '%s'.", text, source_ ? source_->GetName() : "");
        return false;
    }
    // On a short read the value stays untouched, which is why callers set theirs to zero
    // beforehand.
    bool ReadU32(uint32_t* value) {
        uint8_t bytes[4];
        if (source_->Read(bytes, 4) != 4) return false;
        *value = GetU32(bytes);
        return true;
    }
    bool FrameValid(int32_t index, const vq_bitmap_t* frame);
    vq_bitmap_t* PrepareAtlas();
    bool ReadPngAtlas(vq_bitmap_t* atlas);
    bool ReadRleAtlas(vq_bitmap_t* atlas);

    vq_bitmap_t* target_ = nullptr;
    int32_t frame_count_ = 0;
};

// Gives the target a blank atlas record with the fixed fields set; size and pixels come later from
// one of the two atlas readers. An existing record is emptied and reused in place, so its address
// stays the same. The record hangs on target_->packed, also when a later step of the load fails.
vq_bitmap_t* ImageLoaderBms::PrepareAtlas() {
    vq_bitmap_t* atlas = target_->packed;
    if (!atlas) {
        atlas = new vq_bitmap_t();
        target_->packed = atlas;
    } else {
        VQ_FreeMemory(atlas->pixels);
        atlas->pixels = nullptr;
        if (atlas->name) FreeBitmapFrames(atlas, true);
        free(atlas->name);
        free(atlas->source_path);
        memset(atlas, 0, sizeof *atlas);
    }
    char name[600];
    // A longer source name is cut to fit 600 bytes with the terminator. Name, hash and source path
    // are all made from this one buffer, so they agree even then.
    snprintf(name, sizeof name, "atlas:%s", source_->GetName());
    atlas->name = CopyText(name);
    atlas->name_hash = VQG_HashBitmapName(name);
    atlas->reserved0 = 1;
    atlas->ref_count = 1;
    atlas->state = 1;
    // A second copy, not the same pointer as name, because the two are freed separately.
    atlas->source_path = CopyText(name);
    atlas->depth = 1;
    atlas->format = 7;
    atlas->type = 1;
    atlas->mip_levels = 1;
    atlas->padding_mode = VQ_NO_PADDING;
    return atlas;
}

// A frame a damaged file would hand to drawing and animation: a size outside an image's sides,
// a rate that is negative, huge or not a number, texture coordinates outside the atlas.
bool ImageLoaderBms::FrameValid(int32_t index, const vq_bitmap_t* frame) {
    char text[160];
    // Negative sides turn into huge ones here and are refused with them.
    if (!VQG_ImageSizeValid((uint64_t)(int64_t)frame->width, (uint64_t)(int64_t)frame->height)) {
        snprintf(text, sizeof text, "frame %d has an invalid size (%d x %d)", (int)index, (int)frame->width,
                 (int)frame->height);
        return Fail(text);
    }
    float rate = frame->frames_per_second;
    // Written as a negated range test so that NaN, which fails every comparison, is refused too. A
    // rate of exactly 0 passes.
    if (!(rate >= 0.0f && rate <= kMaxFrameRate)) {
        snprintf(text, sizeof text, "frame %d has an invalid rate (%g frames per second)", (int)index, (double)rate);
        return Fail(text);
    }
    const float uv[4] = {frame->u_min, frame->v_min, frame->u_max, frame->v_max};
    for (float value : uv) {
        // NaN fails both comparisons and so falls through to the report.
        if (value >= 0.0f && value <= 1.0f) continue;
        snprintf(text, sizeof text, "frame %d has invalid texture coordinates (%g, %g, %g, %g)", (int)index,
                 (double)uv[0], (double)uv[1], (double)uv[2], (double)uv[3]);
        return Fail(text);
    }
    return true;
}

// Parses everything after the signature in file order: frame count, a skipped tag, chunk name,
// four skipped bytes, frame infos, then the atlas. Both parameters are unused. Any failure past
// the allocation leaves the frame list and atlas record attached to the target.
bool ImageLoaderBms::ReadPixels(const vq_image_read_target_t*, int32_t) {
    if (!target_ || !source_) return false;
    uint32_t raw_count = 0;
    bool counted = ReadU32(&raw_count);
    int32_t count = (int32_t)raw_count;
    // The list is allocated from the count: it must be plausible for the bytes that follow
    // (the last frame info must at least begin inside the file).
    uint64_t left = source_->Remaining();
    // With a count of 3, (3 - 1) * 32 = 64, so more than 64 bytes must remain. A raw count above
    // the signed range turns negative in the cast and is caught by count < 1.
    if (!counted || count < 1 || count > kMaxFrames || (uint64_t)(count - 1) * kFrameInfoBytes >= left)
        return Fail("failed to read frame count, or frame count is invalid");
    frame_count_ = count;
    // Steps over the four bytes where the writer puts "RGBA"; their content is not checked.
    source_->Skip(4);
    char chunk[8];
    if (source_->Read(chunk, 8) != 8 || memcmp(chunk, kChunk, 8) != 0)
        return Fail("failed to read chunk name, or chunk name is unknown");
    source_->Skip(4);

    // The old array is reused when it holds enough frames. Otherwise its records are emptied
    // before the delete, and the new array starts out zeroed.
    if (!target_->frames || target_->frame_count < count) {
        for (int32_t i = 0; target_->frames && i < target_->frame_count; i++) EmptyFrameRecord(&target_->frames[i]);
        delete[] target_->frames;
        target_->frames = new vq_bitmap_t[count]();
    } else {
        // Runs over the old count, not the new one: once frame_count shrinks, nothing would visit
        // the records past it, and what they hold would be lost.
        for (int32_t i = 0; i < target_->frame_count; i++) EmptyFrameRecord(&target_->frames[i]);
    }
    target_->frame_count = count;
    vq_bitmap_t* atlas = PrepareAtlas();

    for (int32_t i = 0; i < count; i++) {
        vq_bitmap_t* frame = &target_->frames[i];
        frame->depth = 1;
        frame->format = 7;
        frame->type = 1;
        frame->mip_levels = 1;
        // Every frame points at the same record, so the atlas has to exist before this loop,
        // though its pixels are read only after it.
        frame->packed = atlas;
        uint8_t info[kFrameInfoBytes];
        if (source_->Read(info, kFrameInfoBytes) != kFrameInfoBytes) return Fail("failed to read frame info");
        // A stored side above the signed range becomes negative here and is refused by FrameValid
        // below.
        frame->width = frame->pixel_width = (int32_t)GetU32(info);
        frame->height = frame->pixel_height = (int32_t)GetU32(info + 4);
        frame->frame_index = (int32_t)GetU32(info + 8);
        frame->frames_per_second = GetF32(info + 12);
        frame->u_min = GetF32(info + 16);
        frame->v_min = GetF32(info + 20);
        frame->u_max = GetF32(info + 24);
        frame->v_max = GetF32(info + 28);
        if (!FrameValid(i, frame)) return false;
    }

    char format[5] = {};
    if (source_->Read(format, 4) != 4) return Fail("failed to read atlas format");
    // Four bytes are compared, so the tag must be the three letters and a zero. The fifth byte of
    // format stays zero and ends the text.
    if (memcmp(format, "PNG", 4) == 0) return ReadPngAtlas(atlas);
    if (memcmp(format, "RLE", 4) == 0) return ReadRleAtlas(atlas);
    char text[64];
    snprintf(text, sizeof text, "unknown atlas format '%.4s'", format);
    return Fail(text);
}

// Reads a 4-byte size and that many bytes of PNG, then has the general bitmap loader decode them
// into the atlas record. The buffer is released whether or not decoding succeeds.
bool ImageLoaderBms::ReadPngAtlas(vq_bitmap_t* atlas) {
    uint32_t size = 0;
    if (!ReadU32(&size)) return Fail("failed to read atlas PNG size");
    // The size is checked against what the source still holds before the buffer is made.
    uint64_t left = source_->Remaining();
    if (size == 0 || size > left || size > VQ_IMAGE_MAX_BYTES) return Fail("failed to read atlas PNG data");
    uint8_t* buffer = (uint8_t*)malloc(size);
    if (!buffer) return Fail("failed to read atlas PNG data");
    if (source_->Read(buffer, size) != size) {
        free(buffer);
        return Fail("failed to read atlas PNG data");
    }
    bool decoded = LoadBitmapFromMemory(atlas, "png", buffer, size);
    free(buffer);
    return decoded;
}

// The data is a series of 5-byte runs: a repeat count, then one RGBA pixel. The bytes 3, 255, 0,
// 0, 255 stand for three opaque red pixels. Runs may cross row ends, but the last must finish
// exactly on the final pixel.
bool ImageLoaderBms::ReadRleAtlas(vq_bitmap_t* atlas) {
    uint32_t width = 0, height = 0;
    if (!ReadU32(&width) || !ReadU32(&height) || !VQG_ImageSizeValid(width, height))
        return Fail("failed to read atlas RLE dimensions");
    atlas->width = atlas->pixel_width = (int32_t)width;
    atlas->height = atlas->pixel_height = (int32_t)height;
    const size_t total = (size_t)width * height;
    // At the largest size, 16,384 * 16,384 * 4 = 1,073,741,824 bytes, which still fits the 32-bit
    // argument.
    atlas->pixels = (uint8_t*)VQ_AllocateMemory((uint32_t)(total * 4));
    if (!atlas->pixels) return false;
    size_t filled = 0;
    while (filled < total) {
        uint8_t run[5];
        // A run longer than the space left, such as 12 with 10 pixels to go, would write past the
        // buffer. A count of 0 adds no pixel but still uses up five bytes, so the loop ends with
        // the source at the latest.
        if (source_->Read(run, 5) != 5 || run[0] > total - filled) {
            VQ_FreeMemory(atlas->pixels);
            // Cleared so that the atlas record, which outlives this failure, does not keep a freed
            // pointer.
            atlas->pixels = nullptr;
            return false;
        }
        for (uint8_t c = 0; c < run[0]; c++, filled++) memcpy(atlas->pixels + filled * 4, run + 1, 4);
    }
    return true;
}

// Takes the whole bitmap through WriteBitmap, since the file needs the frame list as well as
// pixels; the row interface is declined.
class ImageWriterBMS : public ImageWriterImplementation {
public:
    explicit ImageWriterBMS(vq_file_t* file) : ImageWriterImplementation(file) {}
    bool WritesAlpha() override { return true; }
    bool SwapsRedBlue() override { return false; }
    bool WritesRows() override { return false; }
    bool WriteRows(vq_bitmap_t*, uint8_t**, int32_t) override { return false; }
    bool WriteBitmap(vq_bitmap_t* bitmap, int32_t quality) override;

private:
    bool Fail(const char* text) {
        VQ_Popup(2, "ImageWriterBMS: %s - '%s'.", text, Name());
        return false;
    }
    bool Write(const void* data, uint32_t size) {
        return VQ_FileSystem_WriteFile(data, size, file_) == size || Fail("failed to write to destination");
    }
};

// The frame that holds a frame's place in the atlas: duplicate_of links followed to their end.
const vq_bitmap_t* PackedFrame(const vq_bitmap_t* frame, int32_t frame_count) {
    // The step limit ends the walk even if the links form a ring. With frame 5 linked to 2 and 2
    // linked to 0, the result is frame 0.
    for (int32_t steps = 0; frame->duplicate_of && steps <= frame_count; steps++) frame = frame->duplicate_of;
    return frame;
}

// Writes header, frame infos and atlas in the order ReadPixels expects them. The PNG's length is
// known only after encoding, so its size field is written as zero and filled in at the end, which
// needs a destination that can seek. The quality argument is ignored.
bool ImageWriterBMS::WriteBitmap(vq_bitmap_t* bitmap, int32_t) {
    vq_bitmap_t* atlas = bitmap ? bitmap->packed : nullptr;
    if (!atlas || !atlas->pixels || atlas->pixel_width < 1 || atlas->pixel_height < 1)
        return Fail("bitmap has no atlas");
    if (!bitmap->frames || bitmap->frame_count < 1 || bitmap->frame_count > kMaxFrames)
        return Fail("bitmap has no frames");
    // Offsets: signature 0, frame count 13, "RGBA" 17, chunk name 21, four zero bytes 29; 33 bytes
    // in all.
    uint8_t header[13 + 4 + 4 + 8 + 4];
    memcpy(header, kSignature, 13);
    PutU32(header + 13, (uint32_t)bitmap->frame_count);
    memcpy(header + 17, "RGBA", 4);
    memcpy(header + 21, kChunk, 8);
    PutU32(header + 29, 0);
    if (!Write(header, sizeof header)) return false;
    for (int32_t i = 0; i < bitmap->frame_count; i++) {
        const vq_bitmap_t* frame = &bitmap->frames[i];
        // Size, index and rate are the frame's own, but the texture coordinates come from the
        // frame that was actually placed in the atlas.
        const vq_bitmap_t* place = PackedFrame(frame, bitmap->frame_count);
        uint8_t info[kFrameInfoBytes];
        PutU32(info, (uint32_t)frame->width);
        PutU32(info + 4, (uint32_t)frame->height);
        PutU32(info + 8, (uint32_t)frame->frame_index);
        PutF32(info + 12, frame->frames_per_second);
        PutF32(info + 16, place->u_min);
        PutF32(info + 20, place->v_min);
        PutF32(info + 24, place->u_max);
        PutF32(info + 28, place->v_max);
        if (!Write(info, sizeof info)) return false;
    }
    uint8_t png_header[8] = {'P', 'N', 'G', 0, 0, 0, 0, 0};
    if (!Write(png_header, 4)) return false;
    // Taken between the tag and the size field, so it is the position of the size field itself.
    int64_t size_position = VQ_FileSystem_GetFilePosition(file_);
    if (size_position < 0 || !Write(png_header + 4, 4)) return false;

    const size_t width = (size_t)atlas->pixel_width, height = (size_t)atlas->pixel_height;
    uint8_t** rows = (uint8_t**)malloc(height * sizeof(uint8_t*));
    if (!rows) return false;
    // The rows point into the atlas pixels without a copy, so these must be tightly packed at four
    // bytes a pixel.
    for (size_t y = 0; y < height; y++) rows[y] = atlas->pixels + y * width * 4;
    ImageWriterImplementation* png = VQG_NewPngWriter(file_);
    bool encoded = png->WriteRows(atlas, rows, 100);
    delete png;
    free(rows);
    if (!encoded) return false;

    int64_t end = VQ_FileSystem_GetFilePosition(file_);
    // The 4 is the size field. For one frame in a file begun at 0, the field sits at 33 + 32 + 4 =
    // 69 and the PNG starts at 73; an end of 1073 gives 1073 - 69 - 4 = 1000.
    int64_t size = end - size_position - 4;
    if (end < 0 || size <= 0 || size > INT32_MAX) return Fail("failed to write to destination");
    uint8_t bytes[4];
    PutU32(bytes, (uint32_t)size);
    if (VQ_FileSystem_SeekFile(file_, (int32_t)size_position, SEEK_SET) != 0)
        return Fail("failed to write to destination");
    if (!Write(bytes, 4)) return false;
    // After the size is rewritten the position is at the start of the PNG, so moving on by its
    // size returns to the end of the data.
    if (VQ_FileSystem_SeekFile(file_, (int32_t)size, SEEK_CUR) != 0) return Fail("failed to write to destination");
    return true;
}

}  // namespace

// The caller owns the returned object and must delete it, as WriteBitmap does with its PNG writer.
ImageLoaderImplementation* VQG_NewBmsLoader() { return new ImageLoaderBms(); }
ImageWriterImplementation* VQG_NewBmsWriter(vq_file_t* file) { return new ImageWriterBMS(file); }
